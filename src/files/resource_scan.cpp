// The resource scan: the mask list and the walk that fills the resource map from the asset
// folder, its archives and the user's folders.
#include <sys/stat.h>

#include <cstring>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "files/directory_search.h"
#include "files/file.h"
#include "files/flat_file.h"
#include "platform/platform.h"

namespace {

// A larger mask file is ignored as a whole.
long const kMaxMaskFileSize = 99999;

// Folders being scanned right now, by device and inode: a link back to one of them would make
// the walk endless.
std::vector<std::pair<dev_t, ino_t>> sFoldersInScan;

void ReadMaskFile() {
    TFile file;
    if (!file.Open(TFile::mFirstPeek ? "::firstpeek.txt" : "::final.txt", kFileRead)) {
        return;
    }
    file.Seek(0, kSeekEnd);
    long size = file.Tell();
    file.Seek(0, kSeekStart);
    if (size < 0 || size > kMaxMaskFileSize) {
        return;
    }
    unsigned long count = static_cast<unsigned long>(size);
    std::vector<char> text(count + 1);
    if (file.Read(text.data(), count) != count) {
        return;
    }
    text[count] = 0;
    TFile::InternalAddFileMask(text.data(), true);
}

void ScanUserFolders() {
    if (TPlatform::GetConfig("activex", "") == "1") {
        return;
    }
    if (TFile::mUserDir.length() != 0) {
        TFile::ScanFolderForResources(TFile::mUserDir, "user:");
    }
    if (TFile::mCommonDir.length() != 0) {
        TFile::ScanFolderForResources(TFile::mCommonDir, "common:");
    }
}

}  // namespace

void TFile::ScanForResources() {
    ReadMaskFile();
    ScanFolderForResources("assets", "");
    ScanUserFolders();
}

void TFile::ScanFolderForResources(str folder, str prefix) {
    struct stat info;
    bool known = stat(folder.c_str(), &info) == 0;
    if (known) {
        for (auto const& inScan : sFoldersInScan) {
            if (inScan.first == info.st_dev && inScan.second == info.st_ino) {
                WriteDbg("Resource scan: %s leads back to a folder being scanned, skipped",
                         folder.c_str());
                return;
            }
        }
        sFoldersInScan.emplace_back(info.st_dev, info.st_ino);
    }

    // One listing serves both passes: the folder's archives are read first, so that its loose
    // files, mapped after them, win.
    std::vector<std::pair<str, bool>> entries;
    std::vector<str> files;
    {
        TDirectorySearch search(folder.c_str());
        str name;
        bool isFolder;
        while (search.GetNextFile(&name, &isFolder)) {
            entries.emplace_back(name, isFolder);
            if (!isFolder) {
                files.push_back(name);
            }
        }
    }
    TFlatFile::InitFlatFiles(folder, std::move(files), mResourceMap);

    // Keys are lower case; paths keep the spelling found on disk.
    str lowerFolder = folder;
    lowerFolder.downcase();
    str lead = prefix;
    lead.downcase();
    bool prefixed = lead.length() != 0;
    if (lead == ".") {
        lead = "";
    }
    str stem;
    if (!prefixed) {
        // Below the asset folder, keys leave out the folder's own name.
        if (lowerFolder == "assets") {
            stem = "";
        } else if (strncmp(lowerFolder.c_str(), "assets/", 7) == 0) {
            stem = lowerFolder.substr(7);
        } else {
            stem = lowerFolder;
        }
        if (stem.length() != 0) {
            stem += '/';
        }
    }

    for (auto const& [name, isFolder] : entries) {
        // A ":" would make the key a folder prefix or a fixed name ("user:prefs.dat" at the
        // top of the assets would stand for the player's file), as archive entries may not.
        if (strchr(name.c_str() ? name.c_str() : "", ':')) {
            WriteDbg("Resource scan: %s/%s is skipped, a name may not hold \":\"",
                     folder.c_str(), name.c_str());
            continue;
        }
        str lowerName = name;
        lowerName.downcase();
        str key = lead + stem + lowerName;
        if (mIgnoredFiles.count(key) != 0) {
            continue;
        }
        if (isFolder) {
            if (lowerName == ".svn") {
                continue;
            }
            str path = folder + "/" + name;
            ScanFolderForResources(path, prefixed ? lead + lowerName + "/" : str());
        } else {
            mResourceMap[key] = folder + "/" + name;
        }
    }

    if (known) {
        sFoldersInScan.pop_back();
    }
}

bool TFile::InternalAddFileMask(char const* text, bool add) {
    if (!text) {
        return false;
    }
    bool clearedAll = false;
    char const* const kSeparators = " \t\n\r";
    char const* p = text;
    while (*p) {
        p += strspn(p, kSeparators);
        size_t n = strcspn(p, kSeparators);
        if (n == 0) {
            break;
        }
        str token(p, n);
        token.downcase();
        p += n;
        if (token == "-*") {
            mIgnoredFiles.clear();
            clearedAll = true;
        } else if (add) {
            mIgnoredFiles.insert(token);
        } else {
            mIgnoredFiles.erase(token);
        }
    }
    return clearedAll;
}

void TFile::AddFileMask(char const* text, bool add) {
    bool clearedAll = InternalAddFileMask(text, add);
    mResourceMap.clear();
    if (clearedAll) {
        // The mask file puts its own masks back.
        ScanForResources();
        return;
    }
    ScanFolderForResources("assets", "");
    ScanUserFolders();
}

void TFile::ShutDownFileSystem() { mResourceMap.clear(); }
