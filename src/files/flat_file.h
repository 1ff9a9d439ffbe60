// Flat archives (".qzp"): the reader of their directories and the slice of one entry.
//
// Layout, integers little-endian: "QZPK", a signed 32-bit entry count, then per entry a name
// length byte, the name, the data's signed 32-bit offset from the start of the file and its
// signed 32-bit size. The data may lie anywhere in the file.
#pragma once

#include <map>
#include <vector>

#include "base/str.h"
#include "files/file.h"
#include "files/file_data.h"

extern char const kFlatFileMagic[4];

class TFlatFile : public TFileData {
public:
    TFlatFile() : mMode(kFileRead), mOffset(0), mSize(0), mPosition(0), mEOF(false) {}

    bool Open(str location, eFileMode mode) override;
    void Close() override;
    void Unget() override;
    void Seek(long offset, eFileSeek origin) override;
    long Size() override { return mSize; }
    long Tell() override { return mPosition; }
    unsigned long Read(void* buffer, unsigned long count) override;
    unsigned long Write(void const*, unsigned long) override { return 0; }
    bool AtEOF() override { return mEOF; }

    // Reads the directories of every archive among a folder's files (listed by the caller), in
    // byte-wise order of their names.
    static void InitFlatFiles(str folder, std::vector<str> files,
                              std::map<str, str>& resourceMap);
    static void ReadFlatFile(std::map<str, str>& resourceMap, str archiveName);

    // Names the archives are opened by; an "@" location's index points here.
    static std::vector<str> mFlatFiles;

private:
    // Puts the archive stream where the slice position says.
    void SyncArchive();

    TFile mArchive;
    eFileMode mMode;
    unsigned long mOffset;
    unsigned int mSize;
    unsigned int mPosition;
    bool mEOF;
};
