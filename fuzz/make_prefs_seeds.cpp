// Writes the fuzz target's seed corpus: preferences files as the store itself saves them, and
// one in the older enciphered XML form.
// Usage: make_prefs_seeds <folder>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/encrypt.h"
#include "files/file.h"
#include "files/prefs.h"
#include "files/xml_node.h"
#include "platform/platform.h"
#include "prefs_input.h"

namespace fs = std::filesystem;

namespace {

// The store saves prefs.dat here, because main gives TFile::mUserDir the same folder; Keep then
// moves the file out to sOut. Both paths have to be set before Store or Keep runs.
fs::path sScratch;
fs::path sOut;

// Moves the saved file instead of copying it, so the next Store starts with no prefs.dat in the
// scratch folder. A rename works only within one file system, so the output folder has to share
// one with /tmp; otherwise the error is printed and false returned.
bool Keep(char const* name) {
    std::error_code error;
    fs::rename(sScratch / "prefs.dat", sOut / name, error);
    if (error) {
        fprintf(stderr, "make_prefs_seeds: %s: %s\n", name, error.message().c_str());
        return false;
    }
    return true;
}

void Store(char const* installKey, int users) {
    // The key is set before the TPrefs is built, so each call can save under an installation of
    // its own.
    TPlatform::SetConfig("installkey", installKey);
    TPrefs prefs(true);
    prefs.SetInt("volume", 70, -1, false);
    // With users at 0 the loop is skipped and only the global volume is saved, which gives the
    // smallest seed.
    for (int user = 0; user < users; ++user) {
        prefs.SetStr("name", ("player" + std::to_string(user)).c_str(), user, false);
        prefs.SetInt("level", user * 3, user, false);
        // The zero in the middle and the 0xFF make this a value that text handling would cut short
        // or alter. User 2 gets 01 00 02 FF.
        unsigned char const progress[] = {1, 0, static_cast<unsigned char>(user), 0xFF};
        prefs.SetBinary("progress", progress, sizeof progress, user, false);
    }
    prefs.SavePrefs();
}

// The older form: an unnamed root holding "data1" (the inner document enciphered) and
// "data2" (its check number).
bool WriteOldXml(char const* name) {
    TXmlNode inner;
    TXmlNode* install = inner.CreateChild("install");
    install->SetAttribute("qzinstallkey", "seeds");
    install->CreateChild("global")->SetAttribute("volume", "40");
    install->CreateChild("user")->SetAttribute("name", "Ann");
    str text = inner.AsString();
    // The check number is taken over the plain text, before it is enciphered.
    uint32_t check = 0;
    for (unsigned i = 0; i < text.length(); ++i) {
        // Each character is sign-extended, then XORed in at byte position i % 4. For "abcde" the
        // first four give 0x64636261, and the "e" folds back onto the lowest byte: 0x61 ^ 0x65
        // leaves 0x64636204. A negative character also flips the bits above its own byte.
        check ^= static_cast<uint32_t>(static_cast<int32_t>(text[i])) << (8 * (i % 4));
    }
    TEncrypt cipher(qzfuzz::kPrefsKey);
    TXmlNode outer;
    outer.CreateChild("data1")->SetAttribute("data", cipher.EncryptStr(text).c_str());
    // Written as a signed number, so a check with its top bit set appears negative: 0xFFFFFFFF is
    // stored as -1.
    outer.CreateChild("data2")->SetAttribute("data", static_cast<int>(check));
    str document = outer.AsString();
    std::ofstream file(sOut / name, std::ios::binary);
    file.write(document.c_str(), document.length());
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_prefs_seeds <folder>\n");
        return 2;
    }
    sOut = argv[1];
    fs::create_directories(sOut);
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/prefs-seeds-XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("make_prefs_seeds");
        return 1;
    }
    sScratch = pattern;
    TFile::mUserDir = pattern;
    TPlatform::SetConfig("encryptionkey", qzfuzz::kPrefsKey);

    bool ok = true;
    Store("unknown", 0);
    // Keep stands before "&& ok" so that it still runs after an earlier failure; the other way
    // round, the old file would stay in the scratch folder and leak into the next seed.
    ok = Keep("global-only.dat") && ok;
    Store("shop", 1);
    ok = Keep("one-user.dat") && ok;
    // Two installations sharing one file.
    Store("shopone", 3);
    // No Keep comes between these two calls, so this save meets the file that "shopone" left, with
    // its three users.
    Store("shoptwo", 2);
    ok = Keep("two-groups.dat") && ok;
    ok = WriteOldXml("old-xml.dat") && ok;

    fs::remove_all(sScratch);
    return ok ? 0 : 1;
}
