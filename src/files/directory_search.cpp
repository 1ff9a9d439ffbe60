// Folder listings over POSIX directory streams.
#include "files/directory_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

void (*TDirectorySearch::mListingHook)(char const* path) = nullptr;

// The hook runs before opendir, so a folder that cannot be opened is reported to it too. An empty
// path starts no listing and does not reach the hook.
TDirectorySearch::TDirectorySearch(char const* path) : mListing(nullptr), mPath(path) {
    if (path && path[0]) {
        if (mListingHook) {
            mListingHook(path);
        }
        mListing = opendir(path);
    }
}

TDirectorySearch::~TDirectorySearch() { Finish(); }

// Clearing the handle lets the destructor run after a finished listing without closing the stream
// a second time.
void TDirectorySearch::Finish() {
    if (mListing) {
        closedir(static_cast<DIR*>(mListing));
        mListing = nullptr;
    }
}

bool TDirectorySearch::GetNextFile(str* name, bool* isFolder) {
    while (mListing) {
        dirent* entry = readdir(static_cast<DIR*>(mListing));
        if (!entry) {
            // Closing here, not only in the destructor, makes IsOpen false at once and lets later
            // calls return false without touching the stream.
            Finish();
            return false;
        }
        char const* entryName = entry->d_name;
        if (strcmp(entryName, ".") == 0 || strcmp(entryName, "..") == 0) {
            continue;
        }
        bool folder;
        switch (entry->d_type) {
        case DT_DIR:
            folder = true;
            break;
        case DT_REG:
            folder = false;
            break;
        case DT_UNKNOWN:
        case DT_LNK: {
            // Some file systems do not report types, and links name what they point at.
            struct stat info;
            // An entry name is relative to the listed folder, so the folder goes in front. stat
            // follows links: a link to a folder counts as a folder, and a link whose target is
            // gone is skipped.
            str full = mPath + "/" + entryName;
            if (stat(full.c_str(), &info) != 0) {
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                folder = true;
            } else if (S_ISREG(info.st_mode)) {
                folder = false;
            } else {
                continue;
            }
            break;
        }
        default:
            continue;
        }
        if (folder && !isFolder) {
            continue;
        }
        if (isFolder) {
            *isFolder = folder;
        }
        *name = entryName;
        return true;
    }
    return false;
}
