// Writes the seed corpus of one fuzz target with the engine's own writers: XML documents,
// compressed containers, archives, PNG and JPEG images; fonts and animations come from the
// test support's writers of those layouts; the partner's records, link frames and a hiscore
// file from the game's writers. Targets whose seeds are committed samples (Lua, particles,
// Ogg, string sheets, the event log's setting) and the preferences (make_prefs_seeds) are
// not made here.
// Usage: make_seeds <name> <folder>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/color.h"
#include "files/file.h"
#include "files/flat_archive_writer.h"
#include "files/xml_node.h"
#include "files/zxml.h"
#include "graphics/image_file.h"
#include "levels/my_diner.h"
#include "multiplayer/lan_link.h"
#include "multiplayer/loopback_link.h"
#include "multiplayer/mp_records.h"
#include "online/hiscores.h"
#include "base/encrypt.h"
#include "game_readers.h"
#include "support/asset_files.h"
#include "support/mvec_image.h"

namespace fs = std::filesystem;

namespace {

// The folder every seed goes into; main sets it before it calls any of the builders below.
fs::path sOut;

// Binary mode keeps the bytes exactly as given, and the length comes from the string, so zero
// bytes inside a seed survive. An existing file of the same name is replaced.
bool Save(char const* name, std::string const& bytes) {
    std::ofstream file(sOut / name, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    if (!file) {
        fprintf(stderr, "make_seeds: cannot write %s\n", name);
        return false;
    }
    return true;
}

// The sample holds text and number attributes, a nested child, content with an ampersand, which
// XML has to escape, and an element with nothing in it. The result is copied into a std::string
// before the temporary from AsString goes away.
std::string Document() {
    TXmlNode root("level");
    TXmlNode* level = &root;
    level->SetAttribute("name", "Lunch rush");
    level->SetAttribute("goal", 1200);
    TXmlNode* table = level->CreateChild("table");
    table->SetAttribute("x", 120);
    table->SetAttribute("seats", 4);
    table->CreateChild("note")->SetContent("by the window & door");
    level->CreateChild("empty");
    return root.AsString().c_str();
}

// Saves the same document twice, plain and packed, so this target starts from both forms. The
// steps are chained, so a failure stops the ones after it.
bool Xml() {
    std::string packed;
    std::string text = Document();
    return Save("level.xml", text) && qzZxmlPack(text.data(), text.size(), &packed) &&
           Save("level.zxml", packed);
}

bool Zxml() {
    std::string text = Document();
    std::string packed;
    // The buffer is saved before it is used again for the second seed, which packs a document of
    // no bytes at all.
    return qzZxmlPack(text.data(), text.size(), &packed) && Save("level.zxml", packed) &&
           qzZxmlPack("", 0, &packed) && Save("empty.zxml", packed);
}

bool Archive() {
    TFlatArchiveWriter writer;
    std::string text = Document();
    // Entries are added first and the archive is written only if all of them were accepted. The 12
    // is the length of the readme text counted by hand (5 + 2 + 4 + 1) and must follow any change
    // to it. The last entry covers a file of length zero.
    bool ok = writer.AddEntry("levels/one.xml", text.data(), text.size()) &&
              writer.AddEntry("readme.txt", "plain\r\ntext\n", 12) &&
              writer.AddEntry("empty.bin", "", 0) && writer.Write((sOut / "three.qzp").string().c_str());
    return ok;
}

bool Font() {
    using qztest::TMvecGlyph;
    // The first two glyphs have an empty outline; the third has a code too large for one byte and
    // a box outline whose corners repeat its own bounds, -1, -7, 6 and 2. The second seed reuses
    // only the first glyph.
    std::vector<TMvecGlyph> glyphs = {
        {'A', 0, 4, -6, 0, 5, {}},
        {'b', 0.5f, 3, -5, 1, 4, {}},
        {0x263A, -1, 6, -7, 2, 7, qztest::BoxStream(-1, -7, 6, 2)},
    };
    return Save("three-glyphs.mvec", qztest::MvecImage(glyphs)) &&
           Save("one-glyph.mvec", qztest::MvecImage({glyphs[0]}));
}

bool Animation() {
    qztest::TAnmFile anm;
    anm.name = "walk";
    anm.source = "walk.psd";
    anm.regX = 7;
    anm.regY = 8;
    anm.imageWidth = 128;
    anm.imageHeight = 32;
    anm.image = "sheet.png";
    // The frames must exist before they are filled in below. The first carries the name and the
    // anchor, the second the sheet offset, alpha and transform, so each optional part is present
    // in one frame and left at its default in the other.
    anm.frames.resize(2);
    anm.frames[0].width = 40;
    anm.frames[0].height = 30;
    anm.frames[0].regX = 10;
    anm.frames[0].name = "step1";
    anm.frames[0].anchors = {{"hand", 3, 4}};
    anm.frames[1].x = 80;
    anm.frames[1].width = 40;
    anm.frames[1].height = 30;
    anm.frames[1].alpha = 0.5f;
    anm.frames[1].transform = {{1, 0, 0, 1, 10, -2}};
    anm.hasScript = true;
    anm.script = "function DoAnim() delay(60); frames{1,2}; end";
    bool ok = Save("walk.anm", qztest::AnmBytes(anm));
    // The same animation is written again as version 1 with the script switched off; the script
    // text stays set in the structure, and only the flag changes.
    anm.version = 1;
    anm.hasScript = false;
    ok = Save("walk-v1.anm", qztest::AnmBytes(anm)) && ok;

    // The second half builds an animation as an XML document, a different input from the binary
    // files above.
    TXmlNode root("sequence");
    TXmlNode* sequence = &root;
    sequence->SetAttribute("name", "wave");
    TXmlNode* img = sequence->CreateChild("img");
    img->SetAttribute("name", "sheet.png");
    img->SetAttribute("w", 64);
    img->SetAttribute("h", 32);
    img->SetAttribute("regx", 2);
    img->SetAttribute("regy", 3);
    TXmlNode* frames = sequence->CreateChild("framelist");
    // Two frames 32 wide, at x 0 and 32, exactly fill the image width of 64 given above.
    for (int i = 0; i < 2; ++i) {
        TXmlNode* frame = frames->CreateChild("frame");
        frame->SetAttribute("x", i * 32);
        frame->SetAttribute("w", 32);
        frame->SetAttribute("h", 32);
        // Only the first frame gets the registration point, transform and alpha, so the seed also
        // shows a frame that leaves them out.
        if (i == 0) {
            frame->SetAttribute("regx", 16);
            frame->SetAttribute("regy", 30);
            frame->SetAttribute("xform", "1 0 0 1 4 -4");
            frame->SetAttribute("alpha", "0.75");
        }
        TXmlNode* anchor = frame->CreateChild("anchor");
        anchor->SetAttribute("name", "hand");
        anchor->SetAttribute("x", 5 + i);
        anchor->SetAttribute("y", 6);
    }
    sequence->CreateChild("script")->SetAttribute("luascript", "function DoAnim() end");
    // Saved before the earlier result is looked at, so a failed .anm file does not keep this one
    // from being written.
    return Save("wave.xml", root.AsString().c_str()) && ok;
}

bool Images(bool png) {
    bool ok = true;
    // A single pixel, an odd-sized oblong and a square, so that row lengths and edges differ
    // between the seeds.
    int const sizes[][2] = {{1, 1}, {5, 3}, {16, 16}};
    for (auto const& size : sizes) {
        int w = size[0], h = size[1];
        std::vector<TColor32> pixels(size_t(w * h));
        for (int i = 0; i < w * h; ++i) {
            // The casts keep only the low eight bits, which gives varied pixels without random
            // numbers. Pixel 7 has 280 - 256 = 24, then 255 - 49 = 206, 90 and 91. The same bytes
            // come out on every run.
            pixels[size_t(i)] = TColor32(uint8_t(i * 40), uint8_t(255 - i * 7), 90, uint8_t(i * 13));
        }
        std::string name = std::to_string(w) + "x" + std::to_string(h) + (png ? ".png" : ".jpg");
        // The "user:" prefix leads to TFile::mUserDir, which main points at the seed folder; these
        // images therefore do not pass through Save.
        std::string path = "user:" + name;
        unsigned char const* bytes = reinterpret_cast<unsigned char const*>(pixels.data());
        // The row length of w * 4 relies on TColor32 taking exactly four bytes, as does the cast
        // above.
        ok = (png ? EzPngSaveImage(path.c_str(), 1, w, h, w * 4, bytes)
                  : EzJpegSaveImage(path.c_str(), 0.8f, w, h, w * 4, bytes)) &&
             ok;
    }
    return ok;
}

// Every record the partner's game sends, encoded as it travels, with game times the reader's
// clock accepts.
std::vector<std::string> Records() {
    char record[16];
    std::vector<std::string> texts;
    // The Create call in the argument fills the shared buffer first, then this encodes that many
    // bytes into a string of its own. That is why one buffer can serve every record, and why a
    // record has to be kept before the next is created.
    auto keep = [&](int length) { texts.push_back(QzBinaryEncode(record, length).c_str()); };
    keep(CreateStationClick(record, sizeof(record), 1024, 3, 1));
    keep(CreatePartySeated(record, sizeof(record), 2048, 256, 7, 2));
    keep(CreatePartyPickup(record, sizeof(record), 0, 1));
    keep(CreatePartyRelease(record, sizeof(record), 4096, 513));
    keep(CreatePartyBenched(record, sizeof(record), 60000, 2));
    keep(CreateHeartbeat(record, sizeof(record), 320));
    keep(CreatePing(record, sizeof(record), 0x01000100, 1, 1));
    return texts;
}

bool MpRecords() {
    std::vector<std::string> const texts = Records();
    bool ok = true;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The number in the name is the record's place in Records, so inserting one there renames
        // the seeds after it.
        ok = Save(("record" + std::to_string(i) + ".txt").c_str(), texts[i]) && ok;
    }
    return ok;
}

// A frame of the link's input: two bytes of length, then the frame.
std::string Frame(std::string const& bytes) {
    // The low byte of the length comes first: "\x02@IAMREADY" has 10 bytes and gets 0A 00, and a
    // frame of 300 bytes would get 2C 01. Two bytes can hold no length above 65535.
    return std::string(1, char(bytes.size() & 0xFF)) + char(bytes.size() >> 8) + bytes;
}

// Each seed is one control byte followed by frames, starting with the partner's hello. The control
// byte is built with std::string(1, ...) because a zero in a plain literal would end the string
// and be lost.
bool Link() {
    // The game is the joiner (the first byte's lowest bit clear): its partner hosts.
    std::string const hello = std::string(1, char(TLoopbackLink::kHello)) +
                              char(TLoopbackLink::kHostId) + "Partner";
    std::string game;
    for (std::string const& text : Records()) {
        // Inside the length-prefixed frame, the kind byte comes first and the encoded record
        // follows it.
        game += Frame(std::string(1, char(TLoopbackLink::kMessage)) + text);
    }
    std::string const commands = Frame("\x02@IAMREADY") + Frame("\x02@GAMESEED=12345") +
                                 Frame("\x02@PING0");
    std::string const bye(1, char(TLoopbackLink::kBye));
    // The joiner's partner playing; the host's leaving with a bye; one that goes unread.
    // (The game hosts in the second.)
    return Save("joiner.bin", std::string(1, '\0') + Frame(hello) + game + commands) &&
           Save("host-bye.bin", std::string(1, '\1') + Frame(std::string(1, char(TLoopbackLink::kHello)) + char(TLoopbackLink::kJoinerId) + "Joiner") + commands + Frame(bye)) &&
           Save("gone.bin", std::string(1, '\2') + Frame(hello) + game);
}

// What a TCP partner sends, written by the LAN link's own frame writer.
bool Peer() {
    // Uses the link's own writer, so the seeds follow its frame layout if that changes; only the
    // kind and body are chosen here.
    auto frame = [](TPeerLink::EFrameKind kind, std::string const& body) {
        return TLanLink::WriteFrame(kind, body.data(), unsigned(body.size()));
    };
    std::string game;
    for (std::string const& text : Records()) {
        game += frame(TPeerLink::kMessage, text);
    }
    // The pre-game loader's lists, as the loader writes them.
    str const items[MPLoaderLists::kClothingSlots] = {
        "downloads/_default/paperdoll/yoz_shoes1/shoes1", "<off>",
        "downloads/_default/paperdoll/yoz_top2/top2", "", "", "", ""};
    // Runs parallel to the items: "red" belongs to the shoes in slot 0 and "blue" to the top in
    // slot 2, while slot 1, switched off, has no colour.
    str const colours[MPLoaderLists::kClothingSlots] = {"red", "", "blue", "", "", "", ""};
    str choices[MPLoaderLists::kDinerOptions];
    // Takes the game's default for each option, so the list keeps its full length if the number of
    // options changes.
    for (int option = 0; option < MPLoaderLists::kDinerOptions; ++option) {
        choices[option] = TMyDiner::kMyDinerDefaults[option];
    }
    // The lists come after the records and before @IAMREADY, so a reader has met both by the time
    // the partner says it is ready.
    game += frame(TPeerLink::kMessage,
                  std::string("@CLOTHING=") +
                      MPLoaderLists::WriteClothingList("yoz", items, colours).c_str()) +
            frame(TPeerLink::kMessage,
                  std::string("@MYDINER=") +
                      MPLoaderLists::WriteDinerList(1, 2, true, choices).c_str());
    // The keepalive has an empty body, which puts a frame with nothing after its header into the
    // stream.
    game += frame(TPeerLink::kMessage, "@IAMREADY") + frame(TPeerLink::kMessage, "@GAMESEED=12345") +
            frame(TPeerLink::kChat, "good luck") + frame(TPeerLink::kKeepalive, "");
    // An offer is three fields joined by colons, starting with a level's file name. The names are
    // taken from PeerLevels, which must hold at least two entries for this line and the next.
    std::string const offer = qzfuzz::PeerLevels()[0].mFile.c_str() + std::string(":prehistoric:1,0,2");
    std::string const diner = qzfuzz::PeerLevels()[1].mFile.c_str() + std::string(":mydiner:0,1,0");
    // The hello body is one id byte and then the name. The id is the sender's: a joining game is
    // greeted with the host's id, a hosting game with the joiner's.
    std::string const hostHello = frame(TPeerLink::kHello, std::string(1, char(TPeerLink::kHostId)) + "Partner");
    std::string const joinHello = frame(TPeerLink::kHello, std::string(1, char(TPeerLink::kJoinerId)) + "Joiner");
    // The game joins (the first byte's lowest bit clear) and takes the stream in pieces of
    // 128 bytes, or hosts and takes it a byte at a time.
    return Save("joiner.bin", "\xfe" + hostHello + frame(TPeerLink::kOffer, offer) + game +
                                   frame(TPeerLink::kBye, "")) &&
           Save("joiner-diner.bin", "\x0e" + hostHello + frame(TPeerLink::kOffer, diner) + game) &&
           Save("host.bin", std::string(1, '\1') + joinHello + game + frame(TPeerLink::kBye, ""));
}

// A hiscore file as a save writes it, and the plaintext of one.
bool Hiscores() {
    // Three elements stand side by side with no common root. The second score row leaves out most
    // of the attributes the first one has, so both full and sparse rows are covered.
    std::string const text =
        "<user player=\"Ann\" name=\"ann\" pass=\"secret\"/>"
        "<score table=\"prehistoric\" user=\"Ann\"><row rank=\"1\" score=\"5200\" "
        "name=\"Ann\" anonymous=\"0\" submit=\"0\" guid=\"g1\" gameData=\"l1\" "
        "version=\"0.2\"/><row rank=\"2\" score=\"900\" name=\"Bo\"/></score>"
        "<medals user=\"Ann\"><medal medalname=\"gold\" type=\"level\" mode=\"career\" "
        "gameData=\"\" submit=\"0\"/></medals>";
    TEncrypt cipher(qzfuzz::kHiscoreKey);
    // An empty result counts as a failure and is tested before anything is saved, so in that case
    // neither file is written.
    std::vector<char> const file = QzHiscoreFileBytes(&cipher, text.c_str());
    return !file.empty() && Save("plain.txt", "\x01" + text) &&
           Save("stored.dat", "\x00" + std::string(file.data(), file.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: make_seeds <name> <folder>\n");
        return 2;
    }
    std::string name = argv[1];
    sOut = argv[2];
    // Comes before the name is looked at, so the folder exists for every builder, and is created
    // even when the name turns out to be unknown.
    fs::create_directories(sOut);
    // The engine's writers write through the file layer, here into the seed folder.
    TFile::mUserDir = sOut.string().c_str();
    bool ok;
    if (name == "xml") {
        ok = Xml();
    } else if (name == "zxml") {
        ok = Zxml();
    } else if (name == "archive") {
        ok = Archive();
    } else if (name == "font") {
        ok = Font();
    } else if (name == "animation") {
        ok = Animation();
    } else if (name == "png" || name == "jpeg") {
        // Both image targets share one builder; the comparison tells it which format to write.
        ok = Images(name == "png");
    } else if (name == "mprecords") {
        ok = MpRecords();
    } else if (name == "link") {
        ok = Link();
    } else if (name == "peer") {
        ok = Peer();
    } else if (name == "hiscores") {
        ok = Hiscores();
    } else {
        // An unknown name ends here too, with the same exit code 2 as wrong usage; 1 is kept for a
        // seed that could not be made.
        fprintf(stderr, "make_seeds: the seeds of %s are committed samples\n", name.c_str());
        return 2;
    }
    return ok ? 0 : 1;
}
