// One pass over the entries of a folder, in the order the system lists them.
#pragma once

#include "base/str.h"

class TDirectorySearch {
public:
    explicit TDirectorySearch(char const* path);
    ~TDirectorySearch();
    TDirectorySearch(TDirectorySearch const&) = delete;
    TDirectorySearch& operator=(TDirectorySearch const&) = delete;

    // The next entry other than "." and "..", spelled as on disk. With isFolder null only
    // files are returned. Entries that are neither files nor folders (pipes, sockets,
    // devices) are never returned: opening one could block. False at the end.
    bool GetNextFile(str* name, bool* isFolder);
    // False when the folder could not be opened or the listing has ended.
    bool IsOpen() const { return mListing != nullptr; }

    // Called with the path of every listing begun, when set (tests count them).
    static void (*mListingHook)(char const* path);

private:
    void Finish();

    void* mListing;
    str mPath;
};
