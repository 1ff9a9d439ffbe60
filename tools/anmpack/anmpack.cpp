// anmpack DESCRIPTION.xml SCRIPT.lua OUT.anm: converts an animation description in the XML
// "sequence" form into the binary ".anm" form (version 2), with the script taken from its own
// file: the XML reader joins content into one line, which would break a Lua text.
// A data tool: it reads and writes plain paths. Same input, same bytes; the output goes through
// a temporary file renamed into place, and nothing is written for damaged input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/xml_node.h"

namespace {

struct Anchor {
    std::string name;
    int32_t x = 0, y = 0;
};

// The initial values are what gets written for attributes the description leaves out. Alpha starts
// at 1 for every frame, whereas the registration point and the transform are taken over from the
// frame before.
struct Frame {
    std::string name;
    int32_t x = 0, y = 0, width = 0, height = 0, regX = 0, regY = 0;
    float alpha = 1.0f;
    float transform[6] = {-10000000.0f, 0, 0, 0, 0, 0};
    std::vector<Anchor> anchors;
};

// ReadDescription fills everything but `script`, which ReadScript supplies from the second file.
struct Animation {
    std::string name, source, image, mask, script;
    int32_t regX = 0, regY = 0, width = 0, height = 0;
    std::vector<Frame> frames;
};

std::string Attr(TXmlNode const* node, char const* name) {
    return std::string(node->GetAttribute(name).c_str());
}

// An attribute present but empty counts as not given.
bool HasAttr(TXmlNode const* node, char const* name) { return !Attr(node, name).empty(); }

// Follows atoi: "12px" gives 12, and text that does not start with a number gives 0. The size
// check on frames relies on that to catch unusable widths and heights.
int32_t Int(TXmlNode const* node, char const* name) {
    return int32_t(atoi(node->GetAttribute(name).c_str()));
}

// Up to six numbers separated by single spaces; missing ones keep their defaults.
void ReadTransform(std::string const& text, float* transform) {
    char const* p = text.c_str();
    // "1 0 0 1" sets the first four values and leaves the last two alone. The test on *p ends the
    // loop after a trailing space. Separators must be single: in "1  2" the second space would
    // start another value, giving 1, 2, 2.
    for (int i = 0; i < 6 && *p; ++i) {
        transform[i] = float(atof(p));
        char const* space = strchr(p, ' ');
        if (!space) {
            break;
        }
        p = space + 1;
    }
}

// One line naming the file and the fault; false for the caller to return.
bool Refuse(char const* file, std::string const& what) {
    fprintf(stderr, "anmpack: %s: %s\n", file, what.c_str());
    return false;
}

// Fills `anim` as it goes, so after a false return it may be half filled and must not be encoded.
bool ReadDescription(char const* file, Animation* anim) {
    // Read from the plain path: the file layer's names belong to the game's asset folder.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Refuse(file, "cannot be read");
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string const text = bytes.str();
    TXmlNode root;
    root.ParseString(text.data(), static_cast<unsigned long>(text.size()));
    TXmlNode* sequence = root.GetChild("sequence");
    if (!sequence) {
        return Refuse(file, "no \"sequence\" element");
    }
    anim->name = Attr(sequence, "name");
    anim->source = Attr(sequence, "source");
    TXmlNode* img = sequence->GetChild("img");
    if (!img) {
        return Refuse(file, "no \"img\" element");
    }
    // The two coordinates form a pair switched by "regx": a "regy" on its own is ignored and both
    // stay 0.
    if (HasAttr(img, "regx")) {
        anim->regX = Int(img, "regx");
        anim->regY = Int(img, "regy");
    }
    anim->width = Int(img, "w");
    anim->height = Int(img, "h");
    anim->image = Attr(img, "name");
    anim->mask = Attr(img, "mask");
    // The image is required, while the mask may be empty and is then written as a string of length
    // 0.
    if (anim->image.empty()) {
        return Refuse(file, "the \"img\" element names no image");
    }
    TXmlNode* framelist = sequence->GetChild("framelist");
    if (!framelist) {
        return Refuse(file, "no \"framelist\" element");
    }
    str childName;
    TXmlNode* child = nullptr;
    // Rewinds the child iteration, so that the loop starts at the first child.
    framelist->ResetChildren();
    while (framelist->GetNextChild(&childName, &child)) {
        if (!(childName == "frame")) {
            continue;
        }
        Frame frame;
        // The frame is appended only at the end of the loop body, so this is its own position,
        // counted from 0 over "frame" elements alone, and index - 1 is the previous frame.
        size_t index = anim->frames.size();
        frame.name = Attr(child, "name");
        frame.x = Int(child, "x");
        frame.y = Int(child, "y");
        frame.width = Int(child, "w");
        frame.height = Int(child, "h");
        if (frame.width <= 0 || frame.height <= 0) {
            return Refuse(file,
                          "frame " + std::to_string(index) + " (" + frame.name + ") has no size");
        }
        if (HasAttr(child, "alpha")) {
            frame.alpha = float(atof(Attr(child, "alpha").c_str()));
        }
        // The reader carries registration points and transforms over from the previous frame.
        if (HasAttr(child, "regx")) {
            frame.regX = Int(child, "regx");
            frame.regY = Int(child, "regy");
        } else if (index > 0) {
            // Since the copied value may itself have been copied, it carries through gaps: frames
            // with regx 5, none, none, 8 end up with 5, 5, 5, 8.
            frame.regX = anim->frames[index - 1].regX;
            frame.regY = anim->frames[index - 1].regY;
        }
        if (HasAttr(child, "xform")) {
            // An xform with fewer than six numbers is completed from the defaults in Frame, not
            // from the previous frame's transform.
            ReadTransform(Attr(child, "xform"), frame.transform);
        } else if (index > 0) {
            memcpy(frame.transform, anim->frames[index - 1].transform, sizeof frame.transform);
        }
        str anchorName;
        TXmlNode* anchorNode = nullptr;
        child->ResetChildren();
        while (child->GetNextChild(&anchorName, &anchorNode)) {
            if (!(anchorName == "anchor")) {
                continue;
            }
            Anchor anchor;
            anchor.name = Attr(anchorNode, "name");
            if (anchor.name.empty()) {
                return Refuse(file, "an anchor of frame " + std::to_string(index) + " (" +
                                        frame.name + ") has no name");
            }
            anchor.x = Int(anchorNode, "x");
            anchor.y = Int(anchorNode, "y");
            frame.anchors.push_back(anchor);
        }
        // Reached only once the size and all anchors have passed, so the list never holds a
        // rejected frame.
        anim->frames.push_back(frame);
    }
    if (anim->frames.empty()) {
        return Refuse(file, "the \"framelist\" holds no frames");
    }
    return true;
}

// Collects the output in memory as little-endian bytes whatever the host's byte order, which keeps
// the result identical across machines.
class Writer {
public:
    // Takes exactly four characters and writes neither a length nor a terminator; a shorter
    // literal would be read past its end.
    void Tag(char const* tag) { mBytes.append(tag, 4); }
    void Int(int32_t value) {
        // Going through unsigned keeps sign bits out of the shifts. The lowest byte goes first:
        // 258 becomes 02 01 00 00, and -1 becomes ff ff ff ff.
        uint32_t bits = uint32_t(value);
        for (int i = 0; i < 4; ++i) {
            mBytes.push_back(char((bits >> (8 * i)) & 0xff));
        }
    }
    void Float(float value) {
        uint32_t bits;
        // Copies the bit pattern instead of converting the number: 1.0f is 0x3f800000 and is
        // written as 00 00 80 3f.
        memcpy(&bits, &value, sizeof bits);
        Int(int32_t(bits));
    }
    void String(std::string const& text) {
        // The length is in bytes and no terminator follows, so an empty string takes four zero
        // bytes.
        Int(int32_t(text.size()));
        mBytes += text;
    }
    std::string const& Bytes() const { return mBytes; }

private:
    std::string mBytes;
};

// The order of these calls is the file format: there are no field names, so a reader must take the
// values in the same sequence. Lists are preceded by their count.
std::string Encode(Animation const& anim) {
    Writer out;
    out.Tag("ANIM");
    out.Int(0);
    out.Int(2);
    out.String(anim.name);
    out.String(anim.source);
    out.Tag("IMGN");
    out.Int(anim.regX);
    out.Int(anim.regY);
    out.Int(anim.width);
    out.Int(anim.height);
    out.String(anim.image);
    out.String(anim.mask);
    out.Tag("FRMS");
    out.Int(int32_t(anim.frames.size()));
    for (Frame const& frame : anim.frames) {
        // Six integers, alpha and six transform values make 13 four-byte fields, so 52 bytes
        // precede each frame's name.
        out.Int(frame.regX);
        out.Int(frame.regY);
        out.Int(frame.x);
        out.Int(frame.y);
        out.Int(frame.width);
        out.Int(frame.height);
        out.Float(frame.alpha);
        for (float value : frame.transform) {
            out.Float(value);
        }
        out.String(frame.name);
        out.Int(int32_t(frame.anchors.size()));
        for (Anchor const& anchor : frame.anchors) {
            out.Int(anchor.x);
            out.Int(anchor.y);
            out.String(anchor.name);
        }
    }
    out.Tag("SCRP");
    out.String(anim.script);
    return out.Bytes();
}

bool ReadScript(char const* file, std::string* text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Refuse(file, "cannot be read");
    }
    std::ostringstream bytes;
    // Copied byte for byte, so the line breaks of the Lua text survive.
    bytes << in.rdbuf();
    *text = bytes.str();
    if (text->empty()) {
        return Refuse(file, "the script is empty");
    }
    return true;
}

bool WriteAtomically(char const* file, std::string const& bytes) {
    // The temporary file sits beside the target, which keeps both on one file system, as rename
    // needs.
    std::string temporary = std::string(file) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Closing flushes the buffered bytes, so the check has to come after it to notice a failed
        // final write. The same check covers a file that could not be opened.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return Refuse(file, "cannot be written");
        }
    }
    if (std::rename(temporary.c_str(), file) != 0) {
        // Leaves no stray temporary file behind when the rename fails.
        std::remove(temporary.c_str());
        return Refuse(file, "cannot be written");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The exit status is 2 for wrong usage, 1 for a refused input or a failed write, and 0 on
    // success.
    if (argc != 4) {
        fprintf(stderr, "usage: %s DESCRIPTION.xml SCRIPT.lua OUT.anm\n", argv[0]);
        return 2;
    }
    Animation anim;
    // The || chain fixes the order: Encode runs only after both readers have succeeded, so a
    // refused input ends the program before the output path is touched.
    if (!ReadDescription(argv[1], &anim) || !ReadScript(argv[2], &anim.script) ||
        !WriteAtomically(argv[3], Encode(anim))) {
        return 1;
    }
    return 0;
}
