// Files opened by logical name: over the asset folder, flat archives, memory blocks and the
// user's folders.
#pragma once

#include <map>
#include <set>

#include "base/str.h"

enum eFileMode {
    kFileRead = 0,
    kFileReadText = 1,
    kFileWrite = 2,
    kFileWriteText = 3,
    kFileAppend = 4,
    kFileAppendText = 5,
};

enum eFileSeek {
    kSeekCurrent = 0,
    kSeekStart = 1,
    kSeekEnd = 2,
};

class TFileData;

// A handle on one file, opened by logical name. Physical locations are a disk path, an
// archive slice ("@index:offset,size") or a memory block ("&address,size").
class TFile {
public:
    TFile();
    ~TFile();
    TFile(TFile const&) = delete;
    TFile& operator=(TFile const&) = delete;

    bool Open(str name, eFileMode mode);
    void Close();
    bool IsValid() const { return mData != nullptr; }

    unsigned long Read(void* buffer, unsigned long count);
    unsigned long Write(void const* buffer, unsigned long count);
    // What was written reaches the file now, not when the buffer fills or the file closes.
    void Flush();
    void Seek(long offset, eFileSeek origin);
    void Unget();
    long Tell();
    long Size();
    // True on a closed handle.
    bool AtEOF();

    // Names to physical locations; empty when the name does not resolve.
    static str TranslateResource(str name, bool forReading);
    static bool Exists(str name);
    static bool DeleteFile(str name);
    // Writes a whole file beside the old one, makes it durable and only then puts it in the
    // old one's place, so that a failed write leaves the old file whole. Disk files only;
    // failures are reported on the debug output.
    // It first removes what earlier replacements of the same file that were cut short left
    // behind (the name, a dot and six letters or digits), and only those.
    static bool ReplaceFile(str name, void const* data, unsigned long size);
    // The same removal alone, for a program starting up.
    static void RemoveStaleReplacements(str name);
    // Puts a player's file that could not be read aside under its name with ".damaged"
    // appended (an older file of that name is replaced), so that a new save does not destroy
    // what may still be recovered by hand. The name it was kept under; empty, with a debug
    // line, when it could not be moved. Files of the "user:" and "common:" folders only.
    static str KeepDamagedFile(str name);
    // Walks the logical names below a folder; start with an empty *name.
    static bool GetNextFile(str folder, str* name, bool recurse);
    // The memory stays the caller's and must outlive every reader; null data forgets the name.
    static void AddMemoryFile(str name, void* data, unsigned int size);

    // The resource scan.
    static void ScanForResources();
    static void ScanFolderForResources(str folder, str prefix);
    static void AddFileMask(char const* text, bool add);
    static bool InternalAddFileMask(char const* text, bool add);
    static void ShutDownFileSystem();

    // Lower-case logical name to physical location.
    static std::map<str, str> mResourceMap;
    // Masked lower-case logical names: skipped by the scan, refused for reading.
    static std::set<str> mIgnoredFiles;
    // Folders behind "user:", "common:" and "desktop:", without a trailing "/".
    static str mUserDir;
    static str mCommonDir;
    static str mDesktopDir;
    // Chooses "firstpeek.txt" over "final.txt" as the mask file.
    static bool mFirstPeek;

private:
    static str Resolve(str name, bool forReading, str* enteredKey);

    TFileData* mData;
};

// Plain-function interface over TFile, used by the loaders.
TFile* qz_open(char const* name, int mode);
void qz_close(TFile* file);
unsigned long qz_read(TFile* file, void* buffer, unsigned long count);
unsigned long qz_write(TFile* file, void const* buffer, unsigned long count);
void qz_seek(TFile* file, long offset, int origin);
long qz_tell(TFile* file);
int qz_getc(TFile* file);
void qz_ungetc(TFile* file);
char* qz_gets(TFile* file, char* buffer, int size);
int qz_eof(TFile* file);
int qz_error(TFile* file);
