// Packs named byte blocks, or every file below a folder, into one flat archive (".qzp").
#pragma once

#include <vector>

#include "base/str.h"

class TFlatArchiveWriter {
public:
    // False, with a debug line, for an empty name or one longer than an entry can hold.
    bool AddEntry(str name, void const* data, unsigned long size);
    // Adds every file below the folder, named by its path below it with "/" between folders.
    bool AddFolder(str folder);
    unsigned int Count() const { return static_cast<unsigned int>(mEntries.size()); }

    // Writes the archive, entries in byte-wise order of their names, data after the
    // directory. The file is written beside the target and moved over it when complete, so a
    // failed write leaves an older archive as it was.
    bool Write(str path) const;

private:
    struct TEntry {
        str name;
        std::vector<unsigned char> bytes;
    };
    bool AddFolderBelow(str folder, str namePrefix);

    std::vector<TEntry> mEntries;
};
