/*
 * Keeps preferences as byte values under text keys, in one slot per user, with the slots grouped
 * by install key. The constructor loads the whole file into mGroups and points mSlots at the
 * current install key's group; getters and setters work on that group, while a save writes all
 * groups. The file is a run of tagged chunks read as a small state machine: IKEY chooses the
 * group, USER the slot and KVPR adds one record to it. An older XML form is recognised by its
 * first two bytes and rewritten as chunks once it has been read. Saves can be held for all stores
 * together through the static waiting list.
 */
#include "files/prefs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/debug.h"
#include "files/file.h"
#include "files/xml_node.h"
#include "platform/platform.h"

namespace {

constexpr char kPrefsFile[] = "user:prefs.dat";
constexpr char kInstallFile[] = "install.txt";
// A chunk is a 4-byte tag and a u32 length before its payload.
constexpr unsigned kTagLength = 4;
constexpr unsigned kChunkHeaderLength = 8;
// The u16 in front of a record's key.
constexpr unsigned kKeyCountLength = 2;
// A USER payload is a bare u16 slot index and is not enciphered, so its length is not padded to a
// multiple of 8.
constexpr unsigned kUserPayloadLength = 2;

str Lower(str text) {
    text.downcase();
    return text;
}

// The next multiple of 8 strictly above n: what the cipher makes of n plain bytes.
unsigned long long PaddedLength(unsigned long long n) { return (n & ~7ull) + 8; }

void PutU16(TPrefs::TBytes& out, unsigned value) {
    out.push_back(static_cast<signed char>(value & 0xFF));
    out.push_back(static_cast<signed char>((value >> 8) & 0xFF));
}

void PutU32(TPrefs::TBytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<signed char>((value >> shift) & 0xFF));
    }
}

// Reads through unsigned char: the stored bytes are signed, and one of 0x80 or more would
// otherwise spread its sign over the higher bits.
unsigned GetU16(void const* data) {
    unsigned char const* p = static_cast<unsigned char const*>(data);
    return p[0] | (p[1] << 8);
}

// The top byte is widened to uint32_t before its shift, since a value of 0x80 or more shifted by
// 24 does not fit a signed int.
uint32_t GetU32(void const* data) {
    unsigned char const* p = static_cast<unsigned char const*>(data);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Stored bytes as text, up to the first NUL or their end.
str TextOf(TPrefs::TBytes const& bytes) {
    return str(reinterpret_cast<char const*>(bytes.data()), bytes.size());
}

// Every byte of a file; false when it does not open.
bool ReadBytes(char const* name, std::vector<char>* bytes) {
    TFile file;
    if (!file.Open(name, kFileRead)) {
        return false;
    }
    long size = file.Size();
    bytes->resize(size > 0 ? static_cast<size_t>(size) : 0);
    // Shrinks the buffer to what Read delivered, which may be less than Size promised. An empty
    // file still counts as read and gives true with no bytes.
    bytes->resize(bytes->empty() ? 0 : file.Read(bytes->data(), bytes->size()));
    return true;
}

bool ReadText(char const* name, str* text) {
    std::vector<char> bytes;
    if (!ReadBytes(name, &bytes)) {
        return false;
    }
    *text = str(bytes.data(), bytes.size());
    return true;
}

// The older form was written from an unnamed root, which opens with "<>" and closes with
// "</>". The reader would take that ">" for a tag name and fold the first element into it, so
// the root's start tag is skipped and its elements become the document's own.
void ParseDocument(TXmlNode& document, char const* text, unsigned long length) {
    if (length >= 2 && text[0] == '<' && text[1] == '>') {
        text += 2;
        length -= 2;
    }
    if (length > 0) {
        document.ParseString(text, length);
    }
}

// The older form's check over its deciphered text: each byte, sign-extended and shifted by
// 8 * (i mod 4) bits, combined by exclusive or.
int32_t CheckNumber(str const& text) {
    // For "AB" this is 0x41 ^ (0x42 << 8) = 0x4241, or 16961. The sign extension matters: a byte
    // 0xFF at index 0 flips all 32 bits, not just the lowest 8.
    uint32_t check = 0;
    unsigned length = text.length();
    char const* bytes = text.c_str();
    for (unsigned i = 0; i < length; ++i) {
        int32_t widened = static_cast<signed char>(bytes[i]);
        check ^= static_cast<uint32_t>(widened) << (8 * (i % 4));
    }
    return static_cast<int32_t>(check);
}

}  // namespace

// The configured install key is a starting value that LoadPrefs may replace. Loading comes last
// because it needs the cipher, the file name and the install key in place.
TPrefs::TPrefs(bool saveEnabled)
    : mCipher(TPlatform::GetConfig(TPlatform::kEncryptionKey, "")),
      mSlots(nullptr),
      mKeyText(TPlatform::GetConfig(TPlatform::kEncryptionKey, "")),
      mFileName(kPrefsFile),
      mInstallKey(TPlatform::GetConfig(TPlatform::kInstallKey, "")),
      mSaveEnabled(saveEnabled),
      mDamaged(false) {
    if (mKeyText.length() == 0) {
        WriteDbg("ERROR: No encryption key set before TPrefs construction!");
    }
    if (mInstallKey.length() == 0) {
        mInstallKey = "unknown";
    }
    if (mSaveEnabled) {
        // A save killed before its rename left its temporary file; it goes at the next start.
        TFile::RemoveStaleReplacements(mFileName);
    }
    LoadPrefs();
}

bool TPrefs::sSavesHeld = false;
std::vector<TPrefs*> TPrefs::sWaiting;

// Leaves the waiting list so that HoldSaves does not call a destroyed store. A save still held at
// this point is not carried out.
TPrefs::~TPrefs() {
    sWaiting.erase(std::remove(sWaiting.begin(), sWaiting.end(), this), sWaiting.end());
}

// The flag must be cleared before the loop, or SavePrefs would just queue each store again.
// Swapping the list out leaves sWaiting empty for the next hold.
void TPrefs::HoldSaves(bool hold) {
    sSavesHeld = hold;
    if (hold) {
        return;
    }
    std::vector<TPrefs*> waiting;
    waiting.swap(sWaiting);
    for (TPrefs* prefs : waiting) {
        prefs->SavePrefs();
    }
}

unsigned TPrefs::GetNumUsers() {
    if (!mSlots || mSlots->empty()) {
        return 0;
    }
    // Slot 0 belongs to user -1 and is not counted: three slots mean two users, 0 and 1.
    return static_cast<unsigned>(mSlots->size() - 1);
}

// Maps user n to slot n + 1, so user -1 has slot 0. Gives null for a slot that does not exist and
// creates nothing, unlike SlotForWrite.
TPrefs::TSlot* TPrefs::FindSlot(int user) {
    if (!mSlots || user < -1) {
        return nullptr;
    }
    size_t index = static_cast<size_t>(user + 1);
    return index < mSlots->size() ? &(*mSlots)[index] : nullptr;
}

str TPrefs::GetStr(str key, str defaultValue, int user) {
    TSlot* slot = FindSlot(user);
    if (!slot) {
        return defaultValue;
    }
    auto it = slot->find(key);
    return it == slot->end() ? defaultValue : TextOf(it->second);
}

int TPrefs::GetInt(str key, int defaultValue, int user) {
    // Integers are stored as decimal text, so the default travels as text too and comes back
    // through the same conversion.
    return GetStr(key, str::getFormatted("%d", defaultValue), user).to_int();
}

// Returns 0 once the value is copied, and also when the user has no slot; -1 when the slot lacks
// the key; and the stored size, copying nothing, when the buffer is null or too small. A caller
// can thus ask for the size with a null buffer first.
int TPrefs::GetBinary(str key, void* buffer, unsigned size, int user) {
    TSlot* slot = FindSlot(user);
    if (!slot) {
        return 0;
    }
    auto it = slot->find(key);
    if (it == slot->end()) {
        return -1;
    }
    unsigned stored = static_cast<unsigned>(it->second.size());
    if (!buffer || size < stored) {
        return static_cast<int>(stored);
    }
    if (stored > 0) {
        memcpy(buffer, it->second.data(), stored);
    }
    return 0;
}

// Checks user, key and size, then gives the slot, creating it if needed; null means that nothing
// may be stored. Use the pointer at once, since adding or deleting slots can move them.
TPrefs::TSlot* TPrefs::SlotForWrite(str const& key, unsigned size, int user) {
    // Whatever is stored must read back: the reader stops at a slot index above kMaxSlot and
    // at a chunk above kMaxChunkLength, and everything after that point would be lost.
    if (user < -1 || static_cast<unsigned>(user + 1) > kMaxSlot) {
        WriteDbg("Preference %s not stored: user %d is out of range", key.c_str(), user);
        return nullptr;
    }
    unsigned keyLength = key.length();
    if (keyLength > kMaxKeyLength) {
        WriteDbg("Preference not stored: its key is %u bytes long", keyLength);
        return nullptr;
    }
    // The record as GetChunk lays it out: key "volume" with the text "80" takes 2 + 6 + 1 + 3 = 12
    // bytes, which the cipher pads to 16. The 1ull makes the sum 64-bit, so a huge size cannot
    // wrap round and pass the check.
    unsigned long long record = kKeyCountLength + keyLength + 1ull + size;
    if (PaddedLength(record) > kMaxChunkLength) {
        WriteDbg("Preference %s not stored: its value of %u bytes is too long", key.c_str(),
                 size);
        return nullptr;
    }
    if (!mSlots) {
        SelectInstallKey();
    }
    size_t index = static_cast<size_t>(user + 1);
    // Skipped users get empty slots: writing for user 4 when two slots exist leaves six, and
    // GetNumUsers then says 5.
    if (mSlots->size() <= index) {
        mSlots->resize(index + 1);
    }
    return &(*mSlots)[index];
}

void TPrefs::SetStr(str key, str value, int user, bool save) {
    // The extra byte is the closing NUL that ToVec stores with the text.
    TSlot* slot = SlotForWrite(key, value.length() + 1, user);
    if (!slot) {
        return;
    }
    (*slot)[key] = ToVec(value);
    if (save) {
        SavePrefs();
    }
}

void TPrefs::SetInt(str key, int value, int user, bool save) {
    SetStr(key, str::getFormatted("%d", value), user, save);
}

// Stores the bytes as given, without the NUL that SetStr adds. Null data is accepted when the size
// is 0 and makes an empty value.
void TPrefs::SetBinary(str key, void const* data, unsigned size, int user, bool save) {
    if (!data && size > 0) {
        WriteDbg("Preference %s not stored: no data", key.c_str());
        return;
    }
    TSlot* slot = SlotForWrite(key, size, user);
    if (!slot) {
        return;
    }
    signed char const* bytes = static_cast<signed char const*>(data);
    (*slot)[key] = size > 0 ? TBytes(bytes, bytes + size) : TBytes();
    if (save) {
        SavePrefs();
    }
}

// Later users move down by one: after DeleteUser(0) the former user 1 is user 0. User -1's slot
// cannot be deleted this way, and nothing is saved here.
void TPrefs::DeleteUser(unsigned user) {
    if (!mSlots || mSlots->empty() || user >= mSlots->size() - 1) {
        return;
    }
    mSlots->erase(mSlots->begin() + static_cast<long>(user) + 1);
}

TPrefs::TBytes TPrefs::ToVec(str const& text) {
    char const* bytes = text.c_str();
    return TBytes(bytes, bytes + text.length() + 1);
}

// Grows out first and takes the target address afterwards, because growing may move the buffer.
// The padding is at least one byte: 5 plain bytes take 8, and 8 take 16.
void TPrefs::AppendEncrypted(TBytes& out, TBytes& plain) {
    unsigned length = static_cast<unsigned>(plain.size());
    unsigned padded = static_cast<unsigned>(PaddedLength(length));
    size_t at = out.size();
    out.resize(at + padded);
    mCipher.EncryptBinary(plain.data(), length, out.data() + at, padded, false);
}

// The length field holds the padded size, since the reader needs to know how many bytes to fetch.
// The plain size is not written; ReadChunk gets it from the cipher.
void TPrefs::AppendChunk(char const* tag, TBytes& plain, TBytes& out) {
    out.insert(out.end(), tag, tag + kTagLength);
    PutU32(out, static_cast<uint32_t>(PaddedLength(plain.size())));
    AppendEncrypted(out, plain);
}

// Writes one KVPR chunk per key: a u16 counting the key with its NUL, the key, the NUL, then the
// value up to the end. "volume" = "80" starts with 07 00 and is 12 bytes long. The value needs no
// length of its own because deciphering gives back the record's exact size.
void TPrefs::GetChunk(TSlot const& slot, TBytes& out) {
    for (auto const& entry : slot) {
        TBytes record;
        unsigned keyLength = entry.first.length();
        record.reserve(kKeyCountLength + keyLength + 1 + entry.second.size());
        PutU16(record, keyLength + 1);
        char const* key = entry.first.c_str();
        record.insert(record.end(), key, key + keyLength + 1);
        record.insert(record.end(), entry.second.begin(), entry.second.end());
        AppendChunk("KVPR", record, out);
    }
}

// Builds the whole file in memory, then replaces the old one if the bytes differ. True does not
// prove a write: it is also returned when saving is off, when saves are held and when the file
// already matches.
bool TPrefs::SavePrefs() {
    if (!mSaveEnabled) {
        return true;
    }
    if (sSavesHeld) {
        if (std::find(sWaiting.begin(), sWaiting.end(), this) == sWaiting.end()) {
            sWaiting.push_back(this);
        }
        return true;
    }
    TBytes out;
    TBytes installKey = ToVec(mInstallKey);
    // The current install key comes first, ahead of the groups, so that LoadPrefs can take it from
    // there when install.txt is empty.
    AppendChunk("IKEY", installKey, out);
    for (auto& group : mGroups) {
        TBytes groupKey = ToVec(group.first);
        AppendChunk("IKEY", groupKey, out);
        for (size_t i = 0; i < group.second.size(); ++i) {
            // Written by hand because AppendChunk would encipher the payload. Empty slots get
            // their USER chunk as well, which keeps the number of users across a reload.
            out.insert(out.end(), {'U', 'S', 'E', 'R'});
            PutU32(out, kUserPayloadLength);
            PutU16(out, static_cast<unsigned>(i));
            GetChunk(group.second[i], out);
        }
    }
    // Start-up saves what it has just read several times over, and each replacement waits
    // for two disk syncs; a file changed or removed meanwhile no longer matches.
    std::vector<char> held;
    // This can match only while the cipher gives the same output for the same input.
    if (ReadBytes(mFileName.c_str(), &held) && held.size() == out.size() &&
        (out.empty() || memcmp(held.data(), out.data(), out.size()) == 0)) {
        return true;
    }
    if (mDamaged) {
        // What could not be read stays for the player to recover; the store goes on with
        // what it has.
        mDamaged = false;
        // Must come before ReplaceFile, which puts the new contents under this name. The flag was
        // cleared above, so later saves do not do this again.
        str kept = TFile::KeepDamagedFile(mFileName);
        if (kept.length() != 0) {
            WriteDbg("Preferences file %s was damaged: it is kept as %s, and a new one is "
                     "written",
                     mFileName.c_str(), kept.c_str());
        }
    }
    return TFile::ReplaceFile(mFileName, out.data(), out.size());
}

// Fetches one chunk, deciphered unless it is a USER. On false the payload is unchanged, but tag
// and file position may have moved on. The end of the file gives false too, so LoadPrefs tests for
// it before calling.
bool TPrefs::ReadChunk(TFile& file, TBytes& payload, char* tag) {
    unsigned char header[kChunkHeaderLength];
    if (file.Read(header, kChunkHeaderLength) != kChunkHeaderLength) {
        return false;
    }
    // The tag is four characters without a NUL, so it must not be used as a string; the readers
    // compare its first letter.
    memcpy(tag, header, kTagLength);
    uint32_t length = GetU32(header + kTagLength);
    if (length == 0 || length > kMaxChunkLength) {
        return false;
    }
    // A length beyond the end of the file is damage; nothing is allocated for it.
    long left = file.Size() - file.Tell();
    if (left < static_cast<long>(length)) {
        return false;
    }
    // Every payload gets a buffer of exactly its size, so that a read past its end is caught
    // by the sanitizers instead of landing in the bytes of an earlier, longer payload.
    TBytes bytes(length);
    if (file.Read(bytes.data(), length) != length) {
        return false;
    }
    if (tag[0] == 'U') {
        payload.swap(bytes);
        return true;
    }
    if (mCipher.DecryptBinary(bytes.data(), length, bytes.data(), length, false) != 0) {
        return false;
    }
    // The size without padding, for example 12 of 16 bytes. It describes the cipher's latest
    // operation, so it must be asked for before the cipher is used again.
    unsigned plain = mCipher.GetLastSize();
    if (plain == 0 || plain > length) {
        return false;
    }
    payload = TBytes(bytes.begin(), bytes.begin() + plain);
    return true;
}

// Lower-cases the key because the loaders file their groups under lower-case keys. A key without a
// group gets an empty one, so mSlots is never null afterwards.
void TPrefs::SelectInstallKey() {
    mInstallKey.downcase();
    mSlots = &mGroups[mInstallKey];
}

// A non-empty install.txt decides the install key; an empty one means the key that opens the
// preferences file; without install.txt the configured key stands. Damage ends the loading, but
// the records read before it stay in use.
void TPrefs::LoadPrefs() {
    str content;
    bool keyFromFile = false;
    if (ReadText(kInstallFile, &content)) {
        if (content.length() == 0) {
            keyFromFile = true;
        } else {
            mInstallKey = content;
        }
    }
    // Done before the file is opened so that the early returns below leave a usable, perhaps
    // empty, group selected.
    SelectInstallKey();

    TFile file;
    if (!file.Open(mFileName, kFileRead)) {
        return;
    }
    char head[2];
    if (file.Read(head, 2) == 2 && head[0] == '<' && head[1] == '>') {
        file.Close();
        // Rewritten in the chunk form at once; a file that could not be read stays as it is.
        if (LoadXMLPrefs()) {
            SavePrefs();
        }
        return;
    }

    long size = file.Size();
    // Goes back over the two bytes read to tell the forms apart, since they are the start of the
    // first chunk's tag.
    file.Seek(0, kSeekStart);
    TBytes payload;
    char tag[kTagLength];
    if (!ReadChunk(file, payload, tag) || tag[0] != 'I') {
        WriteDbg("Preferences file %s does not begin with an install key: nothing loaded",
                 mFileName.c_str());
        // An empty file holds nothing to keep.
        mDamaged = size > 0;
        return;
    }
    str groupKey = Lower(TextOf(payload));
    if (keyFromFile) {
        mInstallKey = groupKey;
    }
    SelectInstallKey();

    size_t slotIndex = 0;
    for (;;) {
        long at = file.Tell();
        // Ending exactly between two chunks is the regular end of the file; leftover bytes too few
        // for a chunk count as damage in ReadChunk.
        if (at >= size) {
            return;
        }
        bool damaged = !ReadChunk(file, payload, tag);
        if (!damaged && tag[0] == 'K') {
            // The count includes the key's NUL: for "volume" it is 7, so the key is 6 bytes long
            // and the value starts at byte 9. The size is tested first so that GetU16 does not
            // read past a payload of one byte.
            unsigned keyBytes = payload.size() >= kKeyCountLength ? GetU16(payload.data()) : 0;
            damaged = payload.size() < kKeyCountLength ||
                      keyBytes + kKeyCountLength > payload.size();
            TSlotList& slots = mGroups[groupKey];
            // A record whose slot does not exist in this group is passed over without being
            // treated as damage.
            if (!damaged && slotIndex < slots.size()) {
                char const* record = reinterpret_cast<char const*>(payload.data());
                str key(record + kKeyCountLength, keyBytes > 0 ? keyBytes - 1 : 0);
                slots[slotIndex][key] =
                    TBytes(payload.begin() + kKeyCountLength + keyBytes, payload.end());
            }
        } else if (!damaged && tag[0] == 'U') {
            damaged = payload.size() < kUserPayloadLength || GetU16(payload.data()) > kMaxSlot;
            if (!damaged) {
                slotIndex = GetU16(payload.data());
                TSlotList& slots = mGroups[groupKey];
                // Slots are added but never cut, so a repeated USER chunk goes on filling the slot
                // it names.
                if (slots.size() <= slotIndex) {
                    slots.resize(slotIndex + 1);
                }
            }
        } else if (!damaged && tag[0] == 'I') {
            groupKey = Lower(TextOf(payload));
        } else {
            damaged = true;
        }
        if (damaged) {
            WriteDbg("Preferences file %s is damaged at byte %ld: what came before is kept",
                     mFileName.c_str(), at);
            mDamaged = true;
            return;
        }
    }
}

// Reads the older form into the same groups. The result tells LoadPrefs whether to rewrite the
// file as chunks; it is false when the file does not open or fails its check.
bool TPrefs::LoadXMLPrefs() {
    std::vector<char> bytes;
    if (!ReadBytes(mFileName.c_str(), &bytes)) {
        return false;
    }
    TXmlNode document;
    bool read = false;
    if (mKeyText.length() == 0) {
        ParseDocument(document, bytes.data(), bytes.size());
        read = true;
    } else {
        TXmlNode outer;
        ParseDocument(outer, bytes.data(), bytes.size());
        // With a key set, the outer document is a wrapper: data1 carries the enciphered inner
        // document and data2 its CheckNumber in decimal.
        TXmlNode* data1 = outer.GetChild("data1");
        TXmlNode* data2 = outer.GetChild("data2");
        if (data1 && data2) {
            str plain = mCipher.DecryptStr(data1->GetAttribute("data"));
            long expected = strtol(data2->GetAttribute("data").c_str(), nullptr, 10);
            // An empty text is what a failed decipher gives.
            if (plain.length() != 0 && expected == CheckNumber(plain)) {
                ParseDocument(document, plain.c_str(), plain.length());
                read = true;
            }
        }
        if (!read) {
            WriteDbg("Preferences file %s fails its check: no users loaded", mFileName.c_str());
            mDamaged = true;
        }
    }

    str content;
    // The same choice as in LoadPrefs, except that an empty install.txt takes the key of the first
    // install element.
    if (ReadText(kInstallFile, &content)) {
        if (content.length() != 0) {
            mInstallKey = Lower(content);
        } else if (TXmlNode* first = document.GetChild("install")) {
            mInstallKey = Lower(first->GetAttribute("qzinstallkey"));
        }
    }

    str name;
    TXmlNode* install;
    document.ResetChildren();
    while (document.GetNextChild(&name, &install)) {
        if (name != "install") {
            continue;
        }
        // Elements whose keys differ only in case share a group. Their slots are merged by
        // position, and a later value replaces an earlier one of the same name.
        TSlotList& slots = mGroups[Lower(install->GetAttribute("qzinstallkey"))];
        size_t index = 0;
        str slotName;
        TXmlNode* slotNode;
        install->ResetChildren();
        // The position among the children gives the slot, not the element's name: the first child
        // is slot 0, which is user -1.
        while (install->GetNextChild(&slotName, &slotNode)) {
            if (index > kMaxSlot) {
                WriteDbg("Preferences file %s: users beyond %u are not loaded",
                         mFileName.c_str(), kMaxSlot);
                break;
            }
            if (slots.size() <= index) {
                slots.resize(index + 1);
            }
            str attribute, value;
            slotNode->ResetAttributes();
            while (slotNode->GetNextAttribute(&attribute, &value)) {
                // Stored with its NUL, just as SetStr stores text.
                slots[index][attribute] = ToVec(value);
            }
            ++index;
        }
    }
    // mInstallKey may have changed since LoadPrefs selected a group, so mSlots has to be pointed
    // at the right one again.
    SelectInstallKey();
    return read;
}
