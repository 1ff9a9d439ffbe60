// The implementations behind a TFile: a disk stream and a block of memory. Archive slices are
// in flat_file.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>

#include "base/str.h"
#include "files/file.h"

class TFileData {
public:
    virtual ~TFileData() {}
    virtual bool Open(str location, eFileMode mode) = 0;
    virtual void Close() = 0;
    // Steps back over the last byte read.
    virtual void Unget() = 0;
    virtual void Seek(long offset, eFileSeek origin) = 0;
    virtual long Size() = 0;
    virtual long Tell() = 0;
    virtual unsigned long Read(void* buffer, unsigned long count) = 0;
    virtual unsigned long Write(void const* buffer, unsigned long count) = 0;
    virtual bool AtEOF() = 0;
    // Hands what was written on to the system; nothing is held back by default.
    virtual void Flush() {}
};

class TDiskFileData : public TFileData {
public:
    TDiskFileData() : mStream(nullptr), mLastByte(-1) {}
    ~TDiskFileData() override;

    bool Open(str location, eFileMode mode) override;
    void Close() override;
    void Unget() override;
    void Seek(long offset, eFileSeek origin) override;
    long Size() override;
    long Tell() override;
    unsigned long Read(void* buffer, unsigned long count) override;
    unsigned long Write(void const* buffer, unsigned long count) override;
    bool AtEOF() override;
    void Flush() override;

private:
    FILE* mStream;
    // The last byte Read delivered, for Unget; -1 when there is none.
    int mLastByte;
};

// A read-only view of memory registered with TFile::AddMemoryFile; it never frees the block.
class TMemoryFile : public TFileData {
public:
    TMemoryFile() : mBase(0), mPosition(0), mSize(0), mMode(kFileRead) {}

    bool Open(str location, eFileMode mode) override;
    void Close() override;
    void Unget() override;
    void Seek(long offset, eFileSeek origin) override;
    long Size() override { return mSize; }
    long Tell() override { return mPosition; }
    unsigned long Read(void* buffer, unsigned long count) override;
    unsigned long Write(void const*, unsigned long) override { return 0; }
    bool AtEOF() override { return mPosition == mSize; }

    static void AddFile(std::map<str, str>& map, str name, void* data, unsigned int size);

private:
    uintptr_t mBase;
    uint32_t mPosition;
    uint32_t mSize;
    eFileMode mMode;
};
