// TFile: name resolution, the static operations on names and the plain-function interface.
#include "files/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/debug.h"
#include "files/file_data.h"
#include "files/flat_file.h"

std::map<str, str> TFile::mResourceMap;
std::set<str> TFile::mIgnoredFiles;
str TFile::mUserDir;
str TFile::mCommonDir;
str TFile::mDesktopDir;
bool TFile::mFirstPeek = false;

namespace {

bool StartsWith(str const& text, char const* prefix) {
    return strncmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

str Lower(str text) {
    text.downcase();
    return text;
}

// The rest of a "user:", "common:" or "desktop:" name comes from data, peers and scripts:
// it must stay below its folder.
bool StaysInFolder(char const* rest) {
    if (rest[0] == '/') {
        return false;
    }
    for (char const* part = rest;;) {
        char const* slash = strchr(part, '/');
        size_t n = slash ? static_cast<size_t>(slash - part) : strlen(part);
        if (n == 2 && part[0] == '.' && part[1] == '.') {
            return false;
        }
        if (!slash) {
            return true;
        }
        part = slash + 1;
    }
}

bool IsUsableFolder(str const& path) { return access(path.c_str(), R_OK | W_OK) == 0; }

// Makes the missing folders on the way to a file about to be written. Below the user and
// common folders only the part under them is walked: those folders themselves are made by the
// platform layer.
void MakeFoldersFor(str const& path) {
    char const* text = path.c_str();
    size_t length = strlen(text);
    size_t start = 0;
    mode_t permissions = 0777;
    str const* bases[] = {&TFile::mUserDir, &TFile::mCommonDir};
    for (str const* base : bases) {
        size_t n = base->length();
        if (n > 0 && strncmp(text, base->c_str(), n) == 0 && text[n] == '/') {
            start = n + 1;
            // The common folder is shared: never world-writable.
            if (base == &TFile::mCommonDir) {
                permissions = 0755;
            }
            break;
        }
    }
    for (size_t i = start; i < length; ++i) {
        if (text[i] != '/' || i == 0) {
            continue;
        }
        str folder(text, i);
        if (!IsUsableFolder(folder)) {
            mkdir(folder.c_str(), permissions);
        }
    }
}

// Writes every byte, through short writes and interruptions.
bool WriteAll(int fd, void const* data, unsigned long size) {
    char const* next = static_cast<char const*>(data);
    while (size > 0) {
        ssize_t n = write(fd, next, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        next += n;
        size -= static_cast<unsigned long>(n);
    }
    return true;
}

str FolderOf(str const& path) {
    int slash = path.find('/', str::kBackwards);
    if (slash < 0) {
        return ".";
    }
    return slash == 0 ? str("/") : path.substr(0, slash);
}

// True for the name mkstemp gives a replacement of `leaf`: the leaf, a dot and six letters
// or digits.
bool IsReplacementOf(char const* entry, char const* leaf, size_t leafLength) {
    if (std::strncmp(entry, leaf, leafLength) != 0 || entry[leafLength] != '.') {
        return false;
    }
    char const* suffix = entry + leafLength + 1;
    for (int i = 0; i < 6; ++i) {
        if (!isalnum(static_cast<unsigned char>(suffix[i]))) {
            return false;
        }
    }
    return suffix[6] == '\0';
}

// Removes what saves of the file at `location` that were cut short between writing and
// renaming left behind: its replacements, nothing else of the folder.
void RemoveStaleReplacements(str const& name, str const& location) {
    str folder = FolderOf(location);
    int slash = location.find('/', str::kBackwards);
    str leaf = slash >= 0 ? location.substr(slash + 1) : location;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return;
    }
    std::vector<str> stale;
    while (dirent* entry = readdir(dir)) {
        if (IsReplacementOf(entry->d_name, leaf.c_str(), leaf.length())) {
            stale.push_back(folder + "/" + entry->d_name);
        }
    }
    closedir(dir);
    int removed = 0;
    for (str const& path : stale) {
        if (unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    if (removed > 0) {
        WriteDbg("File %s: removed %d unfinished earlier saves", name.c_str(), removed);
    }
}

}  // namespace

TFile::TFile() : mData(nullptr) {}

TFile::~TFile() { Close(); }

str TFile::Resolve(str name, bool forReading, str* enteredKey) {
    str key = Lower(name);
    auto hit = mResourceMap.find(key);
    if (hit != mResourceMap.end()) {
        return hit->second;
    }

    // The program's own fixed names, relative to the resource folder or absolute; they keep
    // their spelling because the disk honours case.
    if (StartsWith(key, "::")) {
        str path = name.substr(2);
        return access(path.c_str(), R_OK) == 0 ? path : str();
    }

    if (forReading && mIgnoredFiles.count(key) != 0) {
        return str();
    }

    struct TPrefixedFolder {
        char const* prefix;
        str const* folder;
    };
    TPrefixedFolder const kPrefixedFolders[] = {
        {"user:", &mUserDir},
        {"common:", &mCommonDir},
        {"desktop:", &mDesktopDir},
    };
    for (TPrefixedFolder const& entry : kPrefixedFolders) {
        if (!StartsWith(key, entry.prefix)) {
            continue;
        }
        char const* rest = key.c_str() + strlen(entry.prefix);
        if (entry.folder->length() == 0) {
            return str();
        }
        if (!StaysInFolder(rest)) {
            WriteDbg("File name refused, it leads outside its folder: %s", name.c_str());
            return str();
        }
        str path = *entry.folder + "/" + rest;
        if (forReading && access(path.c_str(), R_OK | W_OK) != 0) {
            return str();
        }
        mResourceMap[key] = path;
        if (enteredKey) {
            *enteredKey = key;
        }
        return path;
    }

    // The asset folder's own name may lead a logical name; it never leads a fixed name.
    if (StartsWith(key, "assets/") || StartsWith(key, "assets\\")) {
        str rest = key.substr(7);
        if (StartsWith(rest, "::")) {
            return str();
        }
        return Resolve(rest, false, enteredKey);
    }
    return str();
}

str TFile::TranslateResource(str name, bool forReading) {
    return Resolve(name, forReading, nullptr);
}

bool TFile::Exists(str name) { return TranslateResource(name, true).length() != 0; }

bool TFile::Open(str name, eFileMode mode) {
    Close();
    if (mode < kFileRead || mode > kFileAppendText) {
        WriteDbg("File %s: unknown mode %d", name.c_str(), static_cast<int>(mode));
        return false;
    }
    bool forReading = mode <= kFileReadText;
    str enteredKey;
    str location = Resolve(name, forReading, &enteredKey);
    if (location.length() == 0) {
        return false;
    }

    TFileData* data;
    if (location[0] == '@') {
        data = new TFlatFile;
    } else if (location[0] == '&') {
        data = new TMemoryFile;
    } else {
        if (!forReading) {
            MakeFoldersFor(location);
        }
        data = new TDiskFileData;
    }
    if (!data->Open(location, mode)) {
        delete data;
        // A name entered only for this write must not exist afterwards.
        if (enteredKey.length() != 0) {
            mResourceMap.erase(enteredKey);
        }
        return false;
    }
    mData = data;
    return true;
}

void TFile::Close() {
    delete mData;
    mData = nullptr;
}

unsigned long TFile::Read(void* buffer, unsigned long count) {
    return mData ? mData->Read(buffer, count) : 0;
}

unsigned long TFile::Write(void const* buffer, unsigned long count) {
    return mData ? mData->Write(buffer, count) : 0;
}

void TFile::Flush() {
    if (mData) {
        mData->Flush();
    }
}

void TFile::Seek(long offset, eFileSeek origin) {
    if (mData) {
        mData->Seek(offset, origin);
    }
}

void TFile::Unget() {
    if (mData) {
        mData->Unget();
    }
}

long TFile::Tell() { return mData ? mData->Tell() : -1; }

long TFile::Size() { return mData ? mData->Size() : 0; }

bool TFile::AtEOF() { return mData ? mData->AtEOF() : true; }

bool TFile::DeleteFile(str name) {
    str location = TranslateResource(name, true);
    if (location.length() == 0 || location[0] == '@') {
        return false;
    }
    str key = Lower(name);
    if (location[0] == '&') {
        mResourceMap.erase(key);
        return true;
    }
    if ((!StartsWith(name, "user:") && !StartsWith(name, "common:")) || name.find("..") >= 0) {
        return false;
    }
    if (unlink(location.c_str()) != 0) {
        return false;
    }
    mResourceMap.erase(key);
    return true;
}

str TFile::KeepDamagedFile(str name) {
    str kept = name + ".damaged";
    if ((!StartsWith(Lower(name), "user:") && !StartsWith(Lower(name), "common:")) ||
        name.find("..") >= 0) {
        WriteDbg("File %s is not kept: only a player's files are", name.c_str());
        return str();
    }
    str from = TranslateResource(name, false);
    str to = TranslateResource(kept, false);
    if (from.length() == 0 || to.length() == 0 || from[0] == '@' || from[0] == '&') {
        WriteDbg("File %s is not kept: it has no place on disk", name.c_str());
        return str();
    }
    // One step within the folder, replacing an older kept file.
    if (rename(from.c_str(), to.c_str()) != 0) {
        WriteDbg("File %s could not be kept as %s: %s", name.c_str(), kept.c_str(),
                 strerror(errno));
        return str();
    }
    mResourceMap.erase(Lower(name));
    return kept;
}

void TFile::RemoveStaleReplacements(str name) {
    str enteredKey;
    str location = Resolve(name, false, &enteredKey);
    if (enteredKey.length() != 0) {
        mResourceMap.erase(enteredKey);
    }
    if (location.length() != 0 && location[0] != '@' && location[0] != '&') {
        ::RemoveStaleReplacements(name, location);
    }
}

bool TFile::ReplaceFile(str name, void const* data, unsigned long size) {
    str enteredKey;
    str location = Resolve(name, false, &enteredKey);
    if (location.length() == 0 || location[0] == '@' || location[0] == '&') {
        WriteDbg("File %s not saved: it has no place on disk", name.c_str());
        if (enteredKey.length() != 0) {
            mResourceMap.erase(enteredKey);
        }
        return false;
    }
    MakeFoldersFor(location);
    ::RemoveStaleReplacements(name, location);

    // The new version is written under a unique name in the same folder, so that the rename
    // below stays on one file system and replaces the old file in one step.
    str pattern = location + ".XXXXXX";
    std::vector<char> temporary(pattern.c_str(), pattern.c_str() + pattern.length() + 1);
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        WriteDbg("File %s not saved: %s", name.c_str(), strerror(errno));
        if (enteredKey.length() != 0) {
            mResourceMap.erase(enteredKey);
        }
        return false;
    }
    // A replaced file keeps its permissions; a new one stays private to its owner.
    struct stat old;
    if (stat(location.c_str(), &old) == 0) {
        fchmod(fd, old.st_mode & 07777);
    }
    bool written = WriteAll(fd, data, size) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(temporary.data(), location.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary.data());
        WriteDbg("File %s not saved, the old version is kept: %s", name.c_str(),
                 strerror(error));
        if (enteredKey.length() != 0) {
            mResourceMap.erase(enteredKey);
        }
        return false;
    }

    // The rename itself lasts only once the folder is on disk.
    str folder = FolderOf(location);
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    bool synced = folderFd >= 0 && fsync(folderFd) == 0;
    error = errno;
    if (folderFd >= 0) {
        close(folderFd);
    }
    if (!synced) {
        WriteDbg("File %s written, but its folder could not be synced: %s", name.c_str(),
                 strerror(error));
        return false;
    }
    return true;
}

bool TFile::GetNextFile(str folder, str* name, bool recurse) {
    if (!name) {
        return false;
    }
    // Names of a folder start with the folder and a separator, so that "audio" lists neither
    // "audio.ogg" nor "audiobook.txt".
    str base = Lower(folder);
    unsigned int baseLength = base.length();
    if (baseLength > 0 && base[baseLength - 1] != '/' && base[baseLength - 1] != ':') {
        base += '/';
        ++baseLength;
    }
    str cursor = name->length() != 0 ? *name : base;
    for (auto it = mResourceMap.upper_bound(cursor); it != mResourceMap.end(); ++it) {
        char const* key = it->first.c_str();
        if (strncmp(key, base.c_str(), baseLength) != 0) {
            return false;
        }
        if (!recurse && strchr(key + baseLength, '/')) {
            continue;
        }
        *name = it->first;
        return true;
    }
    return false;
}

void TFile::AddMemoryFile(str name, void* data, unsigned int size) {
    TMemoryFile::AddFile(mResourceMap, name, data, size);
}

TFile* qz_open(char const* name, int mode) {
    if (!name) {
        return nullptr;
    }
    if (mode < kFileRead || mode > kFileAppendText) {
        WriteDbg("qz_open %s: unknown mode %d", name, mode);
        return nullptr;
    }
    TFile* file = new TFile;
    if (!file->Open(name, static_cast<eFileMode>(mode))) {
        delete file;
        return nullptr;
    }
    return file;
}

void qz_close(TFile* file) { delete file; }

unsigned long qz_read(TFile* file, void* buffer, unsigned long count) {
    return file ? file->Read(buffer, count) : 0;
}

unsigned long qz_write(TFile* file, void const* buffer, unsigned long count) {
    return file ? file->Write(buffer, count) : 0;
}

void qz_seek(TFile* file, long offset, int origin) {
    if (file) {
        file->Seek(offset, static_cast<eFileSeek>(origin));
    }
}

long qz_tell(TFile* file) { return file ? file->Tell() : -1; }

int qz_getc(TFile* file) {
    if (!file || !file->IsValid() || file->AtEOF()) {
        return -1;
    }
    unsigned char byte;
    return file->Read(&byte, 1) == 1 ? byte : -1;
}

void qz_ungetc(TFile* file) {
    if (file) {
        file->Unget();
    }
}

char* qz_gets(TFile* file, char* buffer, int size) {
    if (!file || !file->IsValid() || !buffer || size < 1) {
        return nullptr;
    }
    int stored = 0;
    bool delivered = true;
    while (stored < size - 1) {
        unsigned char byte;
        if (file->Read(&byte, 1) != 1) {
            delivered = false;
            break;
        }
        buffer[stored++] = static_cast<char>(byte);
        if (byte == '\n' || byte == '\r') {
            break;
        }
    }
    buffer[stored] = 0;
    // A last line without a line end is still a line; only a call that found nothing fails.
    if (stored == 0 && (!delivered || file->AtEOF())) {
        return nullptr;
    }
    return buffer + stored;
}

int qz_eof(TFile* file) { return !file || file->AtEOF() ? 1 : 0; }

int qz_error(TFile* file) { return !file || !file->IsValid() ? 1 : 0; }
