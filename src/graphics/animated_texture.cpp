/*
 * Loads frame animations from XML or binary ".anm" descriptions and draws single frames out of one
 * sheet image. Get returns the texture the asset manager already holds; otherwise InternalNew
 * makes one, ParseAnimation fills its TAnimation through one of the two parsers, and LoadTextures
 * then loads the sheet named there. Coordinates are held in range during parsing, so the rectangle
 * sums later need no checks. The current frame is state shared by all users of a texture:
 * DrawSprite, GetWidth, GetHeight and the shorter GetAnchorPoint read it, so SetCurrentFrame has
 * to come before them.
 */
#include "graphics/animated_texture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/debug.h"
#include "files/asset_manager.h"
#include "files/file.h"
#include "files/xml_node.h"
#include "lua/script.h"

namespace {

// The smallest ".anm" frame: six integers, six transform floats, an empty name and no anchors;
// a version 2 frame adds its alpha.
constexpr long kMinAnmFrameBytes = 6 * 4 + 6 * 4 + 4 + 4;
// The smallest anchor: two integers and an empty name.
constexpr long kMinAnmAnchorBytes = 4 + 4 + 4;

// Reads the little-endian fields of an ".anm" file. A field cut off by the end of the file
// reads as zeros; a count or length that the rest of the file could not fill is refused, so no
// damaged file makes a large allocation.
class TAnmReader {
public:
    // The unread byte count is taken once, from the current position to the end, and Take counts
    // it down from there.
    TAnmReader(TFile* file, str const& name)
        : mFile(file), mName(name), mRemaining(file->Size() - file->Tell()) {}
    // The reader owns the handle from construction on, so every early return in ParseFromANM
    // closes the file.
    ~TAnmReader() { qz_close(mFile); }
    // A copy would close the same handle a second time.
    TAnmReader(TAnmReader const&) = delete;
    TAnmReader& operator=(TAnmReader const&) = delete;

    // Puts the bytes together lowest first, whatever the byte order of the machine: 01 02 00 00
    // gives 513. Each byte is widened to unsigned before the shift, because moving a byte of 128
    // or more up by 24 bits does not fit a signed int.
    int32_t Int() {
        unsigned char bytes[4] = {0, 0, 0, 0};
        Take(bytes, 4);
        return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                       uint32_t(bytes[3]) << 24);
    }

    // Reuses Int for the byte order, then copies the bits; memcpy avoids reading an integer
    // through a float pointer, which the aliasing rules forbid. The bits 0x3F800000 give 1.0.
    float Float() {
        uint32_t bits = uint32_t(Int());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // False at the end of the file or for other bytes.
    bool Tag(char const* tag) {
        // The bytes are consumed even when they do not match, so a failed tag cannot be followed
        // by a try for another one at the same place.
        char bytes[4] = {0, 0, 0, 0};
        return Take(bytes, 4) == 4 && std::memcmp(bytes, tag, 4) == 0;
    }

    // An int32 length and that many bytes; a length of 0 or less is the empty text.
    bool String(str* out) {
        int32_t length = Int();
        if (length <= 0) {
            *out = str();
            return true;
        }
        // This has to precede the allocation: a damaged length of two billion is refused here
        // instead of being reserved. The caller's text is left as it was.
        if (length > mRemaining) {
            return Damaged("a text longer than the rest of the file");
        }
        // The length is at least 1 here, so the address of the first byte is valid.
        std::string bytes(size_t(length), '\0');
        Take(&bytes[0], static_cast<unsigned long>(length));
        *out = str(bytes.data(), static_cast<unsigned long>(length));
        return true;
    }

    // False when count items of at least itemBytes each cannot fit in the rest of the file.
    bool Fits(int32_t count, long itemBytes, char const* what) {
        // Dividing the remaining bytes avoids the overflow that count * itemBytes could run into.
        // With 600 bytes left and 60 per item, 10 items pass and 11 are refused. A negative count
        // passes too, so callers test for count > 0 before they resize.
        if (count > 0 && count > mRemaining / itemBytes) {
            return Damaged(what);
        }
        return true;
    }

    // The result is always false, which lets a caller log and fail in a single return statement.
    bool Damaged(char const* what) {
        WriteDbg("Animation %s is damaged: %s", mName.c_str(), what);
        return false;
    }

private:
    // All reading goes through here; a read that bypassed it would leave mRemaining too high and
    // weaken the checks in String and Fits.
    unsigned long Take(void* buffer, unsigned long count) {
        unsigned long read = qz_read(mFile, buffer, count);
        mRemaining -= long(read);
        return read;
    }

    TFile* mFile;
    str mName;
    // Bytes between the file position and the end, the upper bound for any length or count still
    // to be read.
    long mRemaining;
};

// Text that does not start with a number gives 0, and anything after the number is ignored: "12px"
// gives 12.
int Int(TXmlNode const* node, char const* attribute) {
    return atoi(node->GetAttribute(attribute).c_str());
}

// Int gives 0 both for empty text and for "0"; this test tells them apart where an unset attribute
// has a default of its own.
bool Empty(TXmlNode const* node, char const* attribute) {
    return node->GetAttribute(attribute).length() == 0;
}

// Up to six numbers separated by single spaces, into a, b, c, d, tx, ty; the rest keep the
// defaults.
void ReadTransform(str const& text, float* transform) {
    char const* p = text.c_str();
    // Stops early when the text runs out: "2 0 0 2" sets a to d and leaves tx and ty alone.
    for (int i = 0; i < 6 && *p; ++i) {
        transform[i] = float(atof(p));
        // atof does not report where it stopped, so the next number is found by looking for the
        // space before it.
        char const* space = strchr(p, ' ');
        if (!space) {
            break;
        }
        p = space + 1;
    }
}

// Frame rectangles, registration points and anchors are held within this many pixels of 0:
// far beyond any sheet (kImageMaxSide) or offset an animation uses, and near enough that the
// sums the frame and bounding boxes take cannot overflow.
constexpr int kAnmCoordinateLimit = 1 << 20;

// Clamps in place and tells whether it had to: 3000000 becomes 1048576 and gives true, while a
// value exactly at the limit stays and gives false.
bool Hold(int* value) {
    if (*value > kAnmCoordinateLimit) {
        *value = kAnmCoordinateLimit;
        return true;
    }
    if (*value < -kAnmCoordinateLimit) {
        *value = -kAnmCoordinateLimit;
        return true;
    }
    return false;
}

// Holds every coordinate of the animation in range, with one debug line when any was not.
void HoldCoordinates(TAnimation& anim) {
    bool held = false;
    for (int* value : {&anim.regX, &anim.regY, &anim.imageWidth, &anim.imageHeight}) {
        // Hold must stay on the left of ||. The other way round, the first value out of range
        // would short-circuit the rest and leave them unclamped.
        held = Hold(value) || held;
    }
    for (TAnimationFrame& frame : anim.frames) {
        for (int* value : {&frame.x, &frame.y, &frame.width, &frame.height, &frame.regX,
                           &frame.regY}) {
            held = Hold(value) || held;
        }
        for (TAnimationAnchor& anchor : frame.anchors) {
            held = Hold(&anchor.x) || held;
            held = Hold(&anchor.y) || held;
        }
    }
    if (held) {
        WriteDbg("Animation %s: coordinates beyond %d are held at that limit",
                 anim.animationFile.c_str(), kAnmCoordinateLimit);
    }
}

}  // namespace

int TAnimatedTexture::ClassId() {
    // The number is drawn on the first call and stays the same for the rest of the run.
    static int const sId = qzNewClassId();
    return sId;
}

// Records the name only. Until a parser has run there are no frames, so Frame gives null and
// DrawSprite does nothing.
TAnimatedTexture::TAnimatedTexture(str animation)
    : mAnimation(new TAnimation), mScriptCode(new TCompiledText) {
    mAnimation->animationFile = animation;
}

// Defined here and not in the header because destroying mScriptCode needs the complete
// TCompiledText, which the header only declares.
TAnimatedTexture::~TAnimatedTexture() { delete mAnimation; }

bool TAnimatedTexture::IsKindOf(int classId) const {
    return classId == ClassId() || TTexture::IsKindOf(classId);
}

// Uses the names as passed, before any extension is tried, so "walk" and "walk.xml" are two
// entries even when they lead to the same file. Empty arguments keep their colons: "walk" alone
// gives "walk::".
str TAnimatedTexture::GetHandle(str animation, str image, str mask) {
    return animation + ":" + image + ":" + mask;
}

boost::shared_ptr<TAnimatedTexture> TAnimatedTexture::InternalGet(str handle) {
    TAssetManager* manager = TAssetManager::GetInstance();
    // Without a manager nothing is shared: this lookup is empty, InternalNew registers nothing,
    // and each Get loads a texture of its own.
    if (!manager) {
        return boost::shared_ptr<TAnimatedTexture>();
    }
    return TAsset::GetCast<TAnimatedTexture>(manager->GetAsset(handle));
}

// What comes back knows only its animation's name; the caller still has to parse and load it, as
// Get does.
boost::shared_ptr<TAnimatedTexture> TAnimatedTexture::InternalNew(str animation, str image,
                                                                  str mask) {
    boost::shared_ptr<TAnimatedTexture> texture(new TAnimatedTexture(animation));
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager) {
        manager->AddAsset(GetHandle(animation, image, mask), texture);
    }
    return texture;
}

boost::shared_ptr<TAnimatedTexture> TAnimatedTexture::Get(str animation, str image, str mask) {
    boost::shared_ptr<TAnimatedTexture> texture = InternalGet(GetHandle(animation, image, mask));
    if (texture) {
        return texture;
    }
    texture = InternalNew(animation, image, mask);
    // The order matters: LoadTextures builds its file names from the path, image and mask that
    // parsing fills in. A failed parse skips the load.
    if (!texture->ParseAnimation(image, mask) || !texture->LoadTextures()) {
        return boost::shared_ptr<TAnimatedTexture>();
    }
    texture->MarkMemoryUsed();
    return texture;
}

bool TAnimatedTexture::ParseAnimation(str image, str mask) {
    str given = mAnimation->animationFile;
    str file;
    // The exact name wins, then XML, then binary: with both walk.xml and walk.anm present, "walk"
    // reads the XML one.
    if (TFile::Exists(given)) {
        file = given;
    } else if (TFile::Exists(given + ".xml")) {
        file = given + ".xml";
    } else if (TFile::Exists(given + ".anm")) {
        file = given + ".anm";
    } else {
        return false;
    }

    bool parsed = false;
    // The name alone picks the parser, in any letter case. An existing file whose name holds
    // neither extension is not read, and the result is false.
    if (file.find(str(".xml"), str::kIgnoreCase) >= 0) {
        parsed = ParseFromXML(file);
    } else if (file.find(str(".anm"), str::kIgnoreCase) >= 0) {
        parsed = ParseFromANM(file);
    }
    if (!parsed) {
        return false;
    }

    // Either kind of separator may end the folder, so the later of the two counts. For
    // "anims/walk" the slash is at 5 and the path becomes "anims/"; a bare name gives an empty
    // path.
    int slash = given.find('/', str::kBackwards);
    int backslash = given.find('\\', str::kBackwards);
    int separator = slash > backslash ? slash : backslash;
    mAnimation->path = separator >= 0 ? given.substr(0, separator + 1) : str();
    // Replacing comes after parsing because the parsers write image and mask themselves and would
    // undo it.
    if (image.length() != 0) {
        mAnimation->image = image;
    }
    if (mask.length() != 0) {
        mAnimation->mask = mask;
    }
    return true;
}

// Reads the file strictly front to back: ANIM header, IMGN sheet data, FRMS frames and an optional
// SCRP script. No field carries its position, so a read added, dropped or moved shifts everything
// behind it. On failure the animation keeps whatever was read up to then.
bool TAnimatedTexture::ParseFromANM(str file) {
    TFile* handle = qz_open(file.c_str(), kFileRead);
    if (!handle) {
        return false;
    }
    TAnmReader in(handle, mAnimation->animationFile);
    TAnimation& anim = *mAnimation;

    if (!in.Tag("ANIM")) {
        return in.Damaged("it does not begin with ANIM");
    }
    // Not used, but it has to be read to reach the version.
    in.Int();
    int32_t version = in.Int();
    if (!in.String(&anim.name) || !in.String(&anim.source)) {
        return false;
    }
    if (!in.Tag("IMGN")) {
        return in.Damaged("IMGN expected");
    }
    anim.regX = in.Int();
    anim.regY = in.Int();
    anim.imageWidth = in.Int();
    anim.imageHeight = in.Int();
    // Version 1 holds four more integers here; skipping these 16 bytes brings the reader to the
    // sheet's name.
    if (version == 1) {
        for (int i = 0; i < 4; ++i) {
            in.Int();
        }
    }
    if (!in.String(&anim.image) || !in.String(&anim.mask)) {
        return false;
    }
    if (!in.Tag("FRMS")) {
        return in.Damaged("FRMS expected");
    }

    // Frames left from an earlier parse go first, so that resize gives each one its default
    // values.
    anim.frames.clear();
    int32_t count = in.Int();
    bool hasAlpha = version >= 2;
    // A frame takes at least 56 bytes, or 60 with its alpha, and the count is checked against that
    // before memory is reserved.
    if (!in.Fits(count, kMinAnmFrameBytes + (hasAlpha ? 4 : 0),
                 "more frames than the file holds")) {
        return false;
    }
    if (count > 0) {
        anim.frames.resize(size_t(count));
    }
    for (TAnimationFrame& frame : anim.frames) {
        frame.regX = in.Int();
        frame.regY = in.Int();
        frame.x = in.Int();
        frame.y = in.Int();
        frame.width = in.Int();
        frame.height = in.Int();
        // The alpha stands before the transform. Older files lack it, and their frames keep the
        // default of 1.
        if (hasAlpha) {
            frame.alpha = in.Float();
        }
        // All six values are present for every frame; one without a transform is marked by
        // kNoFrameTransform in the first.
        for (float& value : frame.transform) {
            value = in.Float();
        }
        if (!in.String(&frame.name)) {
            return false;
        }
        int32_t anchors = in.Int();
        // Checked again for each frame, since the bytes left shrink as frames are read.
        if (!in.Fits(anchors, kMinAnmAnchorBytes, "more anchors than the file holds")) {
            return false;
        }
        if (anchors > 0) {
            frame.anchors.resize(size_t(anchors));
        }
        for (TAnimationAnchor& anchor : frame.anchors) {
            anchor.x = in.Int();
            anchor.y = in.Int();
            if (!in.String(&anchor.name)) {
                return false;
            }
        }
    }

    // Done before the script is read because both ways out below return directly.
    HoldCoordinates(anim);
    // The script is the last thing read, so the bytes used up by a failed tag are not missed.
    if (in.Tag("SCRP")) {
        return in.String(&anim.script);
    }
    SetDefaultScript();
    return true;
}

// A missing sequence node ends the parse at once. A missing img or framelist only turns the result
// false and reading goes on, so one run logs every such problem.
bool TAnimatedTexture::ParseFromXML(str file) {
    TAnimation& anim = *mAnimation;
    // This points into animationFile, which must not be changed while the messages below still use
    // it.
    char const* name = anim.animationFile.c_str();
    TXmlNode root;
    root.ParseFile(file.c_str());
    TXmlNode* sequence = root.GetChild("sequence");
    if (!sequence) {
        WriteDbg("Animation %s does not contain a sequence node", name);
        return false;
    }
    anim.name = sequence->GetAttribute("name");
    anim.source = sequence->GetAttribute("source");

    bool result = true;
    TXmlNode* img = sequence->GetChild("img");
    if (img) {
        // regx decides for the pair: without it both stay as they were, and regy by itself is not
        // looked at.
        if (!Empty(img, "regx")) {
            anim.regX = Int(img, "regx");
            anim.regY = Int(img, "regy");
        }
        anim.imageWidth = Int(img, "w");
        anim.imageHeight = Int(img, "h");
        anim.image = img->GetAttribute("name");
        anim.mask = img->GetAttribute("mask");
    } else {
        WriteDbg("Animation %s does not contain an img node", name);
        result = false;
    }

    TXmlNode* framelist = sequence->GetChild("framelist");
    if (!framelist) {
        WriteDbg("Animation %s does not contain a framelist node", name);
        result = false;
    } else {
        // The nodes are gathered first so that the frame list gets its final size in one step;
        // references to a frame and its predecessor then stay valid throughout the loop.
        std::vector<TXmlNode*> frameNodes;
        str childName;
        TXmlNode* child = nullptr;
        framelist->ResetChildren();
        while (framelist->GetNextChild(&childName, &child)) {
            if (childName == "frame") {
                frameNodes.push_back(child);
            }
        }
        // An empty list is an error here, whereas ParseFromANM accepts a count of 0.
        if (frameNodes.empty()) {
            WriteDbg("Animation %s does not contain any frames!", name);
            result = false;
        } else {
            anim.frames.clear();
            anim.frames.resize(frameNodes.size());
            for (size_t i = 0; i < frameNodes.size(); ++i) {
                TXmlNode* node = frameNodes[i];
                TAnimationFrame& frame = anim.frames[i];
                frame.x = Int(node, "x");
                frame.y = Int(node, "y");
                frame.width = Int(node, "w");
                frame.height = Int(node, "h");
                frame.name = node->GetAttribute("name");
                // Unlike the registration point, alpha does not carry over: a frame without one is
                // opaque even after a frame at 0.5.
                frame.alpha = Empty(node, "alpha")
                                  ? 1.0f
                                  : float(atof(node->GetAttribute("alpha").c_str()));
                // Registration point and transform carry over from the previous frame.
                if (Empty(node, "regx")) {
                    // The first frame has no predecessor and keeps (0, 0). Frames with regx 8,
                    // none and 3 end up with 8, 8 and 3.
                    if (i > 0) {
                        frame.regX = anim.frames[i - 1].regX;
                        frame.regY = anim.frames[i - 1].regY;
                    }
                } else {
                    frame.regX = Int(node, "regx");
                    frame.regY = Int(node, "regy");
                }
                if (Empty(node, "xform")) {
                    // A first frame without xform keeps kNoFrameTransform and so has no transform;
                    // later ones copy even that marker.
                    if (i > 0) {
                        std::memcpy(frame.transform, anim.frames[i - 1].transform,
                                    sizeof frame.transform);
                    }
                } else {
                    // Numbers missing from a short text take the defaults, not the previous
                    // frame's values.
                    ReadTransform(node->GetAttribute("xform"), frame.transform);
                }
                node->ResetChildren();
                // childName and child can be used again because the walk over the framelist is
                // over. Anchors keep document order, on which GetAnchorPoint relies for repeated
                // names.
                while (node->GetNextChild(&childName, &child)) {
                    if (childName == "anchor") {
                        TAnimationAnchor anchor;
                        anchor.name = child->GetAttribute("name");
                        anchor.x = Int(child, "x");
                        anchor.y = Int(child, "y");
                        frame.anchors.push_back(anchor);
                    }
                }
            }
        }
    }

    TXmlNode* script = sequence->GetChild("script");
    if (script) {
        // The attribute wins over the node's own text when both are given.
        anim.script = Empty(script, "luascript") ? script->GetContent()
                                                 : script->GetAttribute("luascript");
    } else {
        // Needs the frames in place, because the default script lists them by count.
        SetDefaultScript();
    }
    // Runs for a failed parse as well, so the values left behind are in range either way.
    HoldCoordinates(anim);
    return result;
}

bool TAnimatedTexture::LoadTextures() {
    TTextureData* data = GetTextureData();
    if (!data) {
        return false;
    }
    data->mFlags |= TTextureData::kAlpha;
    data->mFlags &= uint8_t(~TTextureData::kAlphaFromFile);
    TAnimation const& anim = *mAnimation;
    bool loaded;
    // Image and mask are looked for as a pair, both in the animation's folder or both by their
    // bare names, never one from each. With path "anims/" and image "walk.png", "anims/walk.png"
    // is tried before "walk.png".
    if (anim.mask.length() == 0) {
        loaded = data->LoadFile((anim.path + anim.image).c_str(), nullptr) ||
                 data->LoadFile(anim.image.c_str(), nullptr);
    } else {
        loaded = data->LoadFile((anim.path + anim.image).c_str(),
                                (anim.path + anim.mask).c_str()) ||
                 data->LoadFile(anim.image.c_str(), anim.mask.c_str());
    }
    if (!loaded) {
        WriteDbg("Animation %s: its image %s could not be loaded", anim.animationFile.c_str(),
                 anim.image.c_str());
    }
    return loaded;
}

// For three frames the body is delay(60); frames{1,2,3}; and without frames only the delay
// remains. The numbers in the script start at 1, while Frame counts from 0.
void TAnimatedTexture::SetDefaultScript() {
    str script = "function DoAnim()\n    delay(60);\n";
    int count = GetNumFrames();
    if (count > 0) {
        script += "    frames{";
        for (int i = 1; i <= count; ++i) {
            script += str::getFormatted(i == 1 ? "%d" : ",%d", i);
        }
        script += "};\n";
    }
    script += "end\n";
    mAnimation->script = script;
}

void TAnimatedTexture::SetCurrentFrame(int frame) {
    // A number out of range leaves the current frame unchanged. GetNumFrames returns an int, which
    // keeps the comparison with -1 signed.
    if (frame >= -1 && frame < GetNumFrames()) {
        mAnimation->currentFrame = frame;
    }
}

// The one range check behind the frame getters; -1, meaning no current frame, gives null too. The
// pointer is good only until the frame list is next cleared or resized.
TAnimationFrame const* TAnimatedTexture::Frame(int frame) const {
    if (frame < 0 || frame >= GetNumFrames()) {
        return nullptr;
    }
    return &mAnimation->frames[size_t(frame)];
}

unsigned int TAnimatedTexture::GetWidth() const {
    TAnimationFrame const* frame = Frame(mAnimation->currentFrame);
    return frame ? unsigned(frame->width) : 0;
}

unsigned int TAnimatedTexture::GetHeight() const {
    TAnimationFrame const* frame = Frame(mAnimation->currentFrame);
    return frame ? unsigned(frame->height) : 0;
}

TRect TAnimatedTexture::GetFrameRect(int index) const {
    TAnimationFrame const* frame = Frame(index);
    if (!frame) {
        return TRect();
    }
    return TRect(frame->x, frame->y, frame->x + frame->width, frame->y + frame->height);
}

TRect TAnimatedTexture::GetBoundingBox(int index) const {
    TAnimationFrame const* frame = Frame(index);
    if (!frame) {
        return TRect();
    }
    // A 40 by 60 frame registered at (20, 50) gives (-20, -50, 20, 10).
    return TRect(-frame->regX, -frame->regY, frame->width - frame->regX,
                 frame->height - frame->regY);
}

TRect TAnimatedTexture::GetAnimationBoundingBox() const {
    // Starting from frame 0 keeps the union to real frames. Without frames this box is already the
    // empty one and the loop does not run.
    TRect box = GetBoundingBox(0);
    for (int i = 1; i < GetNumFrames(); ++i) {
        box.Union(box, GetBoundingBox(i));
    }
    return box;
}

TPoint TAnimatedTexture::GetRegistrationPoint(int index) const {
    TAnimationFrame const* frame = Frame(index);
    return frame ? TPoint(frame->regX, frame->regY) : TPoint();
}

TPoint TAnimatedTexture::GetRegistrationPoint() const {
    return TPoint(mAnimation->regX, mAnimation->regY);
}

// x and y are written only when the anchor is found; otherwise they keep the caller's values.
bool TAnimatedTexture::GetAnchorPoint(int index, str name, int* x, int* y) const {
    TAnimationFrame const* frame = Frame(index);
    if (!frame) {
        return false;
    }
    for (TAnimationAnchor const& anchor : frame->anchors) {
        if (anchor.name == name) {
            if (x) {
                *x = anchor.x;
            }
            if (y) {
                *y = anchor.y;
            }
            return true;
        }
    }
    return false;
}

bool TAnimatedTexture::GetAnchorPoint(str name, int* x, int* y) const {
    return GetAnchorPoint(mAnimation->currentFrame, name, x, y);
}

// Works on a copy of the caller's spec, turning it step by step into a draw of one part of the
// sheet, which the base class then carries out.
void TAnimatedTexture::DrawSprite(TDrawSpec const& given) {
    TAnimationFrame const* frame = Frame(mAnimation->currentFrame);
    if (!frame) {
        return;
    }
    TDrawSpec spec = given;
    // A centre chosen by the caller is kept as it is, without any mirror adjustment.
    if (!(spec.mFlags & TDrawSpec::kUseCenter)) {
        spec.mFlags |= TDrawSpec::kUseCenter;
        spec.mCenter = TVec2(float(frame->regX), float(frame->regY));
        // Mirroring swaps the edges, so the point is measured from the other side: 10 in a frame
        // 40 wide becomes 30.
        if (spec.mFlags & TDrawSpec::kMirrorX) {
            spec.mCenter.x = float(GetWidth()) - float(frame->regX);
        }
        if (spec.mFlags & TDrawSpec::kMirrorY) {
            spec.mCenter.y = float(GetHeight()) - float(frame->regY);
        }
    }
    if (frame->HasTransform()) {
        // Points multiply as rows, as CreateVertsFromRect does with its corners, so the left
        // factor applies first and the translation sits in the third row.
        float const* t = frame->transform;
        // The frame's transform acts first, in the sprite's own space.
        spec.mMatrix = TMat3(t[0], t[1], 0, t[2], t[3], 0, t[4], t[5], 1) * spec.mMatrix;
    }
    if (frame->width == 0) {
        return;
    }
    TRect frameRect = GetFrameRect(mAnimation->currentFrame);
    TRect source = frameRect;
    // The caller's rectangle counts from the frame's corner. It is moved to sheet coordinates and
    // cut to the frame so that neighbouring frames do not show: 16 to 48 in a frame at 64, 32
    // wide, becomes 80 to 112 and is cut to 80 to 96.
    if (spec.mFlags & TDrawSpec::kUseSourceRect) {
        TRect moved(spec.mSourceRect[0] + frame->x, spec.mSourceRect[1] + frame->y,
                    spec.mSourceRect[2] + frame->x, spec.mSourceRect[3] + frame->y);
        source.Intersect(moved, frameRect);
    }
    // Set even when the caller gave no rectangle, since the base class would otherwise not know
    // which part of the sheet is meant.
    spec.mFlags |= TDrawSpec::kUseSourceRect;
    spec.mSourceRect[0] = source.left;
    spec.mSourceRect[1] = source.top;
    spec.mSourceRect[2] = source.right;
    spec.mSourceRect[3] = source.bottom;
    spec.mAlpha *= frame->alpha;
    // The qualified name is required; a plain call would come back to this override.
    TTexture::DrawSprite(spec);
}
