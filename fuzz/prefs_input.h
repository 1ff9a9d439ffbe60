// One input through the preferences reader, shared by the fuzz target and the test that
// replays the corpus: the bytes are served as "user:prefs.dat" from memory and read by a
// store that never saves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/file.h"
#include "files/prefs.h"
#include "platform/platform.h"

namespace qzfuzz {

// The key the seed corpus is enciphered with.
constexpr char kPrefsKey[] = "Rm9yVGVzdHMA";

// Loads the bytes and reads what they hold; returns the number of users found.
inline unsigned ReadPrefsInput(uint8_t const* data, size_t size) {
    // A memory file of no bytes still needs an address.
    static uint8_t sNothing = 0;
    void* bytes = size > 0 ? const_cast<uint8_t*>(data) : &sNothing;
    TFile::AddMemoryFile("user:prefs.dat", bytes, static_cast<unsigned>(size));
    TPlatform::SetConfig("encryptionkey", kPrefsKey);
    unsigned users;
    {
        TPrefs prefs(false);
        users = prefs.GetNumUsers();
        for (int user = -1; user < static_cast<int>(users); ++user) {
            prefs.GetStr("name", "", user);
            prefs.GetBinary("progress", nullptr, 0, user);
        }
    }
    TFile::AddMemoryFile("user:prefs.dat", nullptr, 0);
    return users;
}

}  // namespace qzfuzz
