// The disk stream and memory block behind a TFile.
#include "files/file_data.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/debug.h"

namespace {

// Where a seek of a block of known size lands: before the start is the start, past the end
// is the end.
uint32_t SeekTarget(eFileSeek origin, long offset, uint32_t position, uint32_t size) {
    // Offsets beyond the size become size + 1 before any addition, so a huge one cannot overflow
    // the sum; the last line then cuts it to the size. With size 10 and position 4, a seek from
    // the current position by 3 gives 7, by -9 gives -5 and so 0, and by 20 gives 11 and so 10.
    long long base = origin == kSeekCurrent ? position : origin == kSeekEnd ? size : 0;
    long long target = offset > static_cast<long>(size) ? static_cast<long long>(size) + 1
                                                         : base + offset;
    if (target < 0) {
        return 0;
    }
    return target > size ? size : static_cast<uint32_t>(target);
}

// A decimal number without sign; false when there is none or it does not fit.
bool ParseUnsigned(char const* text, char const** end, unsigned long long* value) {
    // strtoull itself would skip spaces and accept a minus sign, wrapping "-1" to a huge number,
    // so the first character must be a digit.
    if (!isdigit(static_cast<unsigned char>(*text))) {
        return false;
    }
    char* stop;
    // strtoull reports overflow through errno but does not clear it on success, so an old error
    // would look like a failure.
    errno = 0;
    *value = strtoull(text, &stop, 10);
    *end = stop;
    return errno == 0;
}

}  // namespace

TDiskFileData::~TDiskFileData() { Close(); }

bool TDiskFileData::Open(str location, eFileMode mode) {
    Close();
    if (location.length() == 0) {
        return false;
    }
    // Indexed by eFileMode, so the mode must be in range; TFile::Open checks it. Text and binary
    // modes share a stream mode, and carriage returns are kept here, unlike in a memory block read
    // as text.
    static char const* const kStreamModes[] = {"r", "r", "w", "w", "a", "a"};
    mStream = fopen(location.c_str(), kStreamModes[mode]);
    if (!mStream) {
        return false;
    }
    // A folder opens as a stream on Linux but has no bytes to give.
    struct stat info;
    if (fstat(fileno(mStream), &info) == 0 && S_ISDIR(info.st_mode)) {
        Close();
        return false;
    }
    return true;
}

void TDiskFileData::Close() {
    if (mStream) {
        fclose(mStream);
        mStream = nullptr;
    }
    // Open starts with Close, so a byte remembered from one file cannot be pushed back into the
    // next.
    mLastByte = -1;
}

unsigned long TDiskFileData::Read(void* buffer, unsigned long count) {
    if (!mStream || count == 0) {
        return 0;
    }
    unsigned long delivered = fread(buffer, 1, count, mStream);
    if (delivered > 0) {
        // ungetc needs the byte's value, so the last one delivered is kept for Unget.
        mLastByte = static_cast<unsigned char*>(buffer)[delivered - 1];
    }
    return delivered;
}

// Goes back one byte at most: the remembered byte is used up, and a second call does nothing until
// another read delivers something.
void TDiskFileData::Unget() {
    if (mStream && mLastByte >= 0) {
        ungetc(mLastByte, mStream);
        mLastByte = -1;
    }
}

void TDiskFileData::Seek(long offset, eFileSeek origin) {
    if (!mStream) {
        return;
    }
    int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
    fseek(mStream, offset, whence);
    // The remembered byte no longer lies before the position.
    mLastByte = -1;
}

// Measures by seeking to the end and then returning to the old position. On a stream being
// written, the seek also flushes buffered bytes, so they are counted.
long TDiskFileData::Size() {
    if (!mStream) {
        return 0;
    }
    long here = ftell(mStream);
    fseek(mStream, 0, SEEK_END);
    long size = ftell(mStream);
    fseek(mStream, here < 0 ? 0 : here, SEEK_SET);
    return size < 0 ? 0 : size;
}

long TDiskFileData::Tell() {
    if (!mStream) {
        return 0;
    }
    long position = ftell(mStream);
    return position < 0 ? 0 : position;
}

unsigned long TDiskFileData::Write(void const* buffer, unsigned long count) {
    if (!mStream || count == 0) {
        return 0;
    }
    return fwrite(buffer, 1, count, mStream);
}

// feof turns true only after a read has tried to pass the end: taking exactly 5 bytes from a
// 5-byte file leaves it false, and the next read sets it.
bool TDiskFileData::AtEOF() { return !mStream || feof(mStream); }

void TDiskFileData::Flush() {
    if (mStream) {
        fflush(mStream);
    }
}

bool TMemoryFile::Open(str location, eFileMode mode) {
    Close();
    mMode = mode;
    if (mode > kFileReadText) {
        return false;
    }
    char const* text = location.c_str();
    char const* end;
    unsigned long long address, size;
    // Parses what AddFile writes: "&4096,20" gives address 4096 and size 20. The final test for
    // the terminator refuses trailing text such as "&4096,20x".
    if (text[0] != '&' || !ParseUnsigned(text + 1, &end, &address) || *end != ',' ||
        !ParseUnsigned(end + 1, &end, &size) || *end != 0) {
        WriteDbg("Memory file location is damaged: %s", text);
        Close();
        return false;
    }
    // The size is held in 32 bits, as AddMemoryFile takes it.
    if (address == 0 || address > UINTPTR_MAX || size > UINT32_MAX) {
        Close();
        return false;
    }
    mBase = static_cast<uintptr_t>(address);
    mSize = static_cast<uint32_t>(size);
    mPosition = 0;
    return true;
}

void TMemoryFile::Close() {
    // A zero base marks the closed state, which is why Open refuses address 0.
    mBase = 0;
    mPosition = 0;
    mSize = 0;
}

unsigned long TMemoryFile::Read(void* buffer, unsigned long count) {
    if (!mBase) {
        return 0;
    }
    unsigned char const* source = reinterpret_cast<unsigned char const*>(mBase) + mPosition;
    // Cannot wrap below zero, because Open, Read, Seek and Unget all keep the position within the
    // size.
    unsigned long left = mSize - mPosition;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    if (mMode == kFileReadText) {
        // Carriage returns are dropped, so more bytes may be consumed than are stored.
        unsigned long stored = 0;
        unsigned long consumed = 0;
        // Reading 3 bytes of "a\r\nb" stores "a\nb" and moves the position by 4. The loop stops as
        // soon as the buffer is full, leaving a carriage return that follows for the next read.
        while (stored < count && consumed < left) {
            unsigned char byte = source[consumed++];
            if (byte != '\r') {
                out[stored++] = byte;
            }
        }
        mPosition += static_cast<uint32_t>(consumed);
        return stored;
    }
    unsigned long n = count < left ? count : left;
    if (n > 0) {
        memcpy(out, source, n);
    }
    mPosition += static_cast<uint32_t>(n);
    return n;
}

void TMemoryFile::Seek(long offset, eFileSeek origin) {
    mPosition = SeekTarget(origin, offset, mPosition, mSize);
}

void TMemoryFile::Unget() {
    if (mPosition > 0) {
        --mPosition;
    }
}

// Enters the block's address and size as text, without copying its bytes. The name is lowered
// because lookups use lower-case keys; a name already in the map gets the new location.
void TMemoryFile::AddFile(std::map<str, str>& map, str name, void* data, unsigned int size) {
    name.downcase();
    if (!data) {
        map.erase(name);
        return;
    }
    map[name] = str::getFormatted("&%lu,%lu", static_cast<unsigned long>(
                                                   reinterpret_cast<uintptr_t>(data)),
                                  static_cast<unsigned long>(size));
}
