// Flat archives: reading their directories into the resource map, and slices of one entry.
#include "files/flat_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/debug.h"
#include "files/directory_search.h"

char const kFlatFileMagic[4] = {'Q', 'Z', 'P', 'K'};

std::vector<str> TFlatFile::mFlatFiles;

namespace {

// A signed decimal number; false when there is none or it does not fit.
bool ParseLong(char const* text, char const** end, long* value) {
    char const* digits = text[0] == '-' ? text + 1 : text;
    if (!isdigit(static_cast<unsigned char>(*digits))) {
        return false;
    }
    char* stop;
    errno = 0;
    *value = strtol(text, &stop, 10);
    *end = stop;
    return errno == 0;
}

bool ReadInt32(TFile& file, int32_t* value) {
    unsigned char bytes[4];
    if (file.Read(bytes, 4) != 4) {
        return false;
    }
    uint32_t word = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                    static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    *value = static_cast<int32_t>(word);
    return true;
}

// True for a name of the asset tree: no folder prefix or fixed name (":"), no NUL, not
// absolute and no ".." component, so that an entry cannot stand for a player's file or a
// file outside the tree.
bool IsAssetName(char const* text, size_t length) {
    if (length == 0 || std::memchr(text, '\0', length) || std::memchr(text, ':', length) ||
        text[0] == '/' || text[0] == '\\') {
        return false;
    }
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i == length || text[i] == '/' || text[i] == '\\') {
            if (i - start == 2 && text[start] == '.' && text[start + 1] == '.') {
                return false;
            }
            start = i + 1;
        }
    }
    return true;
}

}  // namespace

bool TFlatFile::Open(str location, eFileMode mode) {
    Close();
    char const* text = location.c_str();
    char const* end;
    long index, offset, size;
    if (text[0] != '@' || !ParseLong(text + 1, &end, &index) || *end != ':' ||
        !ParseLong(end + 1, &end, &offset) || *end != ',' ||
        !ParseLong(end + 1, &end, &size) || *end != 0) {
        WriteDbg("Archive slice location is damaged: %s", text);
        return false;
    }
    if (index < 0 || index >= static_cast<long>(mFlatFiles.size()) || offset < 0 || size < 0 ||
        size > INT32_MAX) {
        WriteDbg("Archive slice location is out of range: %s", text);
        return false;
    }
    if (!mArchive.Open(mFlatFiles[index], kFileRead)) {
        return false;
    }
    mMode = mode;
    mEOF = false;
    mOffset = static_cast<unsigned long>(offset);
    mSize = static_cast<unsigned int>(size);
    mPosition = 0;
    SyncArchive();
    return true;
}

void TFlatFile::Close() {
    mSize = 0;
    mPosition = 0;
    mArchive.Close();
    mEOF = true;
}

void TFlatFile::SyncArchive() { mArchive.Seek(static_cast<long>(mOffset + mPosition), kSeekStart); }

unsigned long TFlatFile::Read(void* buffer, unsigned long count) {
    if (!mArchive.IsValid()) {
        return 0;
    }
    unsigned long left = mSize - mPosition;
    if (count > left) {
        count = left;
        mEOF = true;
    }
    if (count == 0) {
        return 0;
    }
    unsigned char* out = static_cast<unsigned char*>(buffer);
    if (mMode == kFileReadText) {
        // Carriage returns are dropped, so more bytes may be consumed than are stored.
        unsigned long stored = 0;
        while (stored < count && mPosition < mSize) {
            unsigned char byte;
            if (mArchive.Read(&byte, 1) != 1) {
                mEOF = true;
                break;
            }
            ++mPosition;
            if (byte != '\r') {
                out[stored++] = byte;
            }
        }
        return stored;
    }
    // The archive may be shorter than its directory says: report what really came.
    unsigned long delivered = mArchive.Read(out, count);
    mPosition += static_cast<unsigned int>(delivered);
    if (delivered < count) {
        mEOF = true;
    }
    return delivered;
}

void TFlatFile::Seek(long offset, eFileSeek origin) {
    if (!mArchive.IsValid()) {
        return;
    }
    long long base = origin == kSeekCurrent ? mPosition : origin == kSeekEnd ? mSize : 0;
    long long target = offset > static_cast<long>(mSize) ? static_cast<long long>(mSize) + 1
                                                          : base + offset;
    if (target < 0) {
        target = 0;
    }
    if (target > mSize) {
        // Past the end: the end-of-file flag stays as it was.
        mPosition = mSize;
    } else {
        mPosition = static_cast<unsigned int>(target);
        mEOF = false;
    }
    SyncArchive();
}

void TFlatFile::Unget() {
    if (mPosition == 0) {
        return;
    }
    --mPosition;
    // Seeking rather than pushing a byte back keeps the stream right after any earlier seek.
    SyncArchive();
    mEOF = false;
}

void TFlatFile::InitFlatFiles(str folder, std::vector<str> files,
                              std::map<str, str>& resourceMap) {
    std::vector<str> archives;
    for (str& file : files) {
        if (file.find(".qzp") >= 0) {
            archives.push_back(std::move(file));
        }
    }
    std::sort(archives.begin(), archives.end());
    // Each archive is opened from its own folder by a fixed name, not through the map, which
    // during the first scan does not hold it yet.
    for (str const& archive : archives) {
        ReadFlatFile(resourceMap, "::" + folder + "/" + archive);
    }
}

void TFlatFile::ReadFlatFile(std::map<str, str>& resourceMap, str archiveName) {
    int index = static_cast<int>(mFlatFiles.size());
    TFile archive;
    if (!archive.Open(archiveName, kFileRead)) {
        return;
    }
    char magic[4];
    if (archive.Read(magic, 4) != 4 || memcmp(magic, kFlatFileMagic, 4) != 0) {
        return;
    }
    mFlatFiles.push_back(archiveName);

    long long archiveSize = archive.Size();
    int32_t count;
    if (!ReadInt32(archive, &count)) {
        WriteDbg("Archive %s: the entry count is cut short", archiveName.c_str());
        return;
    }
    int outside = 0;
    str firstOutside;
    int foreign = 0;
    str firstForeign;
    for (int32_t i = 0; i < count; ++i) {
        unsigned char length;
        char name[256];
        int32_t offset, size;
        if (archive.Read(&length, 1) != 1 || archive.Read(name, length) != length ||
            !ReadInt32(archive, &offset) || !ReadInt32(archive, &size)) {
            WriteDbg("Archive %s: the directory ends after %d of %d entries", archiveName.c_str(),
                     static_cast<int>(i), static_cast<int>(count));
            break;
        }
        str key(name, length);
        if (!IsAssetName(name, length)) {
            if (foreign++ == 0) {
                // A NUL would cut the name short in the debug line.
                firstForeign = str(name, static_cast<unsigned long>(strnlen(name, length)));
            }
            continue;
        }
        if (offset < 0 || size < 0 || static_cast<long long>(offset) + size > archiveSize) {
            if (outside++ == 0) {
                firstOutside = key;
            }
            continue;
        }
        key.downcase();
        resourceMap[key] = str::getFormatted("@%d:%ld,%ld", index, static_cast<long>(offset),
                                             static_cast<long>(size));
    }
    if (outside > 0) {
        WriteDbg("Archive %s: %d entries lie outside the file and are left out, the first "
                 "is %s",
                 archiveName.c_str(), outside, firstOutside.c_str());
    }
    if (foreign > 0) {
        WriteDbg("Archive %s: %d entries are not named as files of the asset tree and are "
                 "left out, the first is %s",
                 archiveName.c_str(), foreign, firstForeign.c_str());
    }
}
