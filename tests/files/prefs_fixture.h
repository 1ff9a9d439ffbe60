// A scratch user folder for the preferences store, the configured keys, and an independent
// reader of the chunk file so that tests can see what was written.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/encrypt.h"
#include "files/file.h"
#include "files/prefs.h"
#include "platform/platform.h"
#include "support/test_support.h"

// The store under test is configured with this key, and the helpers below use it by default, so
// both sides agree unless a test passes another one.
constexpr char kTestKey[] = "UHJlZnNUZXN0";

struct TChunk {
    std::string tag;
    // The length as the file states it. Enciphered chunks are padded, so it can exceed the
    // payload's size: a record of 6 bytes has length 8.
    uint32_t length;
    // Deciphered, except for "USER", whose payload is plain.
    std::string payload;
    // Offset of the byte after the chunk.
    size_t end;
};

// Starts at the highest byte and shifts down to the lowest. The unsigned cast keeps bytes of 0x80
// and above from being sign-extended into the rest. The caller makes sure that four bytes are
// there.
inline uint32_t ReadU32(std::string const& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// The inverse of ReadU32, lowest byte first: U32(64) is 40 00 00 00.
inline std::string U32(uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    }
    return out;
}

// Keeps the low 16 bits, so 200 becomes C8 00.
inline std::string U16(unsigned value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

// The chunks of a whole, undamaged file.
inline std::vector<TChunk> DecodeChunks(std::string const& bytes, char const* key) {
    TEncrypt cipher(key);
    std::vector<TChunk> chunks;
    size_t at = 0;
    // Tag and length take 8 bytes; a shorter rest ends the loop.
    while (at + 8 <= bytes.size()) {
        TChunk chunk;
        chunk.tag = bytes.substr(at, 4);
        chunk.length = ReadU32(bytes, at + 4);
        std::string payload = bytes.substr(at + 8, chunk.length);
        if (chunk.tag != "USER") {
            std::vector<char> plain(payload.size());
            cipher.DecryptBinary(payload.data(), static_cast<unsigned>(payload.size()),
                                 plain.data(), static_cast<unsigned>(plain.size()), false);
            // The buffer has the padded size. GetLastSize gives the length without the padding.
            payload.assign(plain.data(), cipher.GetLastSize());
        }
        chunk.payload = payload;
        // Steps by the stored length, since the deciphered payload may be shorter.
        at += 8 + chunk.length;
        chunk.end = at;
        chunks.push_back(chunk);
    }
    return chunks;
}

// A chunk as the writer makes it: tag, padded length, cipher text of the plain bytes.
inline std::string EncipheredChunk(char const* tag, std::string const& plain,
                                   char const* key = kTestKey) {
    // The first call has no buffer and asks for the padded size; the second fills a buffer of that
    // size.
    TEncrypt cipher(key);
    unsigned size = cipher.EncryptBinary(plain.data(), static_cast<unsigned>(plain.size()),
                                         nullptr, 0, false);
    std::vector<char> out(size);
    cipher.EncryptBinary(plain.data(), static_cast<unsigned>(plain.size()), out.data(), size,
                         false);
    return std::string(tag, 4) + U32(size) + std::string(out.data(), size);
}

// The count covers the key and its NUL. The value has no length of its own and runs to the end of
// the record: key "b" with the bytes 0 and 1 gives 02 00 'b' 00 00 01.
inline std::string Record(std::string const& key, std::string const& value) {
    return U16(static_cast<unsigned>(key.size() + 1)) + key + std::string(1, '\0') + value;
}

// Slot 0 holds the global values, and user n has slot n + 1.
inline std::string UserChunk(unsigned index) { return "USER" + U32(2) + U16(index); }

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        mOldDir = here;
        ASSERT_EQ(chdir(mRoot.Path().c_str()), 0);
        // Reset blanks the folders, so it has to run before the user folder is set.
        Reset();
        mRoot.WriteFile("home/user/.keep", "");
        TFile::mUserDir = mRoot.Join("home/user").c_str();
        TPlatform::SetConfig("encryptionkey", kTestKey);
        TPlatform::SetConfig("installkey", "");
    }

    void TearDown() override {
        Reset();
        TPlatform::SetConfig("encryptionkey", "");
        TPlatform::SetConfig("installkey", "");
        // Leaves the scratch folder before mRoot goes away with the fixture.
        ASSERT_EQ(chdir(mOldDir.c_str()), 0);
    }

    // These are static members shared by the whole process, so a test would otherwise see what the
    // one before it left.
    static void Reset() {
        TFile::mResourceMap.clear();
        TFile::mIgnoredFiles.clear();
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
    }

    // "install.txt" as the resource scan would have found it in the asset folder.
    void WriteInstallFile(std::string const& content) {
        // Maps the file by hand, so no scan is needed.
        mRoot.WriteFile("assets/install.txt", content);
        TFile::mResourceMap["install.txt"] = mRoot.Join("assets/install.txt").c_str();
    }

    std::string PrefsPath() const { return mRoot.Join("home/user/prefs.dat"); }
    bool PrefsExist() const { return std::filesystem::exists(PrefsPath()); }
    std::string ReadPrefs() const { return mRoot.ReadFile("home/user/prefs.dat"); }
    void WritePrefs(std::string const& bytes) const {
        mRoot.WriteFile("home/user/prefs.dat", bytes);
    }
    std::vector<TChunk> Chunks(char const* key = kTestKey) const {
        return DecodeChunks(ReadPrefs(), key);
    }

    qztest::TempDir mRoot;
    std::string mOldDir;
};
