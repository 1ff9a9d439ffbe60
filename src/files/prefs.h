// TPrefs: the player's persistent preferences. Per install key a list of slots (0 global,
// user u in slot u + 1), each a map from key text to raw bytes, kept enciphered in
// "user:prefs.dat" as tagged chunks. Also imports "install.txt" and the older XML form.
#pragma once

#include <map>
#include <vector>

#include "base/encrypt.h"
#include "base/str.h"

class TFile;

class TPrefs {
public:
    typedef std::vector<signed char> TBytes;
    typedef std::map<str, TBytes> TSlot;
    typedef std::vector<TSlot> TSlotList;

    // The reader ends at a chunk longer than this; the setters refuse values that would make one.
    static constexpr unsigned kMaxChunkLength = 4194304;
    // The highest slot index the reader accepts; the setters refuse users beyond it.
    static constexpr unsigned kMaxSlot = 1024;
    // Record keys are counted in 16 bits, with their NUL.
    static constexpr unsigned kMaxKeyLength = 0xFFFE;

    // Keys the cipher from the configuration value "encryptionkey", takes the install key
    // from "installkey" ("unknown" when empty) and loads the file.
    explicit TPrefs(bool saveEnabled);
    ~TPrefs();
    TPrefs(TPrefs const&) = delete;
    TPrefs& operator=(TPrefs const&) = delete;

    unsigned GetNumUsers();

    // user -1 is the global slot.
    str GetStr(str key, str defaultValue, int user);
    int GetInt(str key, int defaultValue, int user);
    // 0 when the slot does not exist, -1 when it lacks the key, the stored length when the
    // buffer is null or too small (nothing copied), 0 after copying.
    int GetBinary(str key, void* buffer, unsigned size, int user);

    void SetStr(str key, str value, int user, bool save);
    void SetInt(str key, int value, int user, bool save);
    void SetBinary(str key, void const* data, unsigned size, int user, bool save);

    // Later users move down one index; the global slot stays.
    void DeleteUser(unsigned user);

    // False, with a debug line, when the file could not be replaced; the old one then stays.
    // A file that already holds these bytes is left alone. A file that was damaged when it
    // was loaded is first kept as "prefs.dat.damaged", once.
    bool SavePrefs();
    // While held, saves wait; released, every store that saved meanwhile saves once. The
    // game's start holds them until its window is open, so that a start that cannot show one
    // leaves the player's folder as it found it.
    static void HoldSaves(bool hold);

    // True while the file as loaded could not be read whole; the next save clears it.
    bool WasDamaged() const { return mDamaged; }

    void LoadPrefs();
    // True when a document was read (for an enciphered file: when its check number matched).
    bool LoadXMLPrefs();

    void AppendEncrypted(TBytes& out, TBytes& plain);
    void GetChunk(TSlot const& slot, TBytes& out);
    bool ReadChunk(TFile& file, TBytes& payload, char* tag);
    static TBytes ToVec(str const& text);

private:
    // The slot of a user, or null.
    TSlot* FindSlot(int user);
    // The slot a setter writes to, grown when needed; null, with a debug line, when the value
    // could not be read back.
    TSlot* SlotForWrite(str const& key, unsigned size, int user);
    void AppendChunk(char const* tag, TBytes& plain, TBytes& out);
    void SelectInstallKey();

    TEncrypt mCipher;
    std::map<str, TSlotList> mGroups;
    // Points into mGroups; map nodes do not move.
    TSlotList* mSlots;
    str mKeyText;
    str mFileName;
    str mInstallKey;
    bool mSaveEnabled;
    // The file on disk could not be read whole: the next save keeps it aside first.
    bool mDamaged;

    static bool sSavesHeld;
    // The stores whose saves wait for the release.
    static std::vector<TPrefs*> sWaiting;
};
