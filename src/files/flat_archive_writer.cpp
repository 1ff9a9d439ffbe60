// Writing flat archives, for the packing tool and for tests.
#include "files/flat_archive_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/debug.h"
#include "files/directory_search.h"
#include "files/flat_file.h"

namespace {

// An entry's name length is one byte.
unsigned long const kMaxEntryName = 255;
// Offsets and sizes are signed 32-bit fields.
unsigned long long const kMaxArchiveSize = INT32_MAX;

// Goes out least significant byte first whatever the host's byte order, as ReadInt32 in
// flat_file.cpp puts it together again: 300 (0x12C) becomes 2C 01 00 00.
void PutInt32(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

// Appends to bytes chunk by chunk and gives up once they exceed what a whole archive may hold, so
// a huge file is not read to its end. On false, bytes may hold a part of the file; AddFolderBelow
// then drops the entry.
bool ReadWholeFile(str path, std::vector<unsigned char>* bytes) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    bool ok = true;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes->insert(bytes->end(), chunk, chunk + n);
        if (bytes->size() > kMaxArchiveSize) {
            ok = false;
            break;
        }
    }
    if (ferror(file)) {
        ok = false;
    }
    fclose(file);
    return ok;
}

}  // namespace

// Copies the data, so the caller may free its block afterwards. The name is checked for length
// alone; TFlatFile::ReadFlatFile skips entries whose names IsAssetName refuses, such as "../a" or
// "user:a".
bool TFlatArchiveWriter::AddEntry(str name, void const* data, unsigned long size) {
    if (name.length() == 0 || name.length() > kMaxEntryName) {
        WriteDbg("Archive entry name must be 1 to %lu bytes: %s", kMaxEntryName, name.c_str());
        return false;
    }
    TEntry entry;
    entry.name = name;
    unsigned char const* bytes = static_cast<unsigned char const*>(data);
    entry.bytes.assign(bytes, bytes + size);
    mEntries.push_back(entry);
    return true;
}

bool TFlatArchiveWriter::AddFolder(str folder) { return AddFolderBelow(folder, ""); }

// Recurses into subfolders with the prefix growing by "name/". A failure does not end the walk:
// false means that something was left out, while the entries that could be read stay in mEntries.
bool TFlatArchiveWriter::AddFolderBelow(str folder, str namePrefix) {
    TDirectorySearch search(folder.c_str());
    if (!search.IsOpen()) {
        WriteDbg("Archive: cannot list the folder %s", folder.c_str());
        return false;
    }
    str name;
    bool isFolder;
    bool ok = true;
    while (search.GetNextFile(&name, &isFolder)) {
        str path = folder + "/" + name;
        if (isFolder) {
            // The call stands before "&& ok" so that a subfolder is still packed after an earlier
            // failure.
            ok = AddFolderBelow(path, namePrefix + name + "/") && ok;
            continue;
        }
        TEntry entry;
        entry.name = namePrefix + name;
        if (!ReadWholeFile(path, &entry.bytes)) {
            WriteDbg("Archive: cannot read %s", path.c_str());
            ok = false;
            continue;
        }
        if (entry.name.length() > kMaxEntryName) {
            WriteDbg("Archive: name longer than %lu bytes left out: %s", kMaxEntryName,
                     entry.name.c_str());
            ok = false;
            continue;
        }
        mEntries.push_back(std::move(entry));
    }
    return ok;
}

bool TFlatArchiveWriter::Write(str path) const {
    std::vector<TEntry const*> order;
    for (TEntry const& entry : mEntries) {
        order.push_back(&entry);
    }
    // Entries of equal name stay in the order they were added. The reader assigns them to its map
    // in directory order, so the one added last wins.
    std::stable_sort(order.begin(), order.end(),
                     [](TEntry const* a, TEntry const* b) { return a->name < b->name; });

    // 8 bytes for magic and count, then per entry a length byte, the name and two 4-byte integers.
    // One entry "a.txt" of 10 bytes gives 8 + 1 + 5 + 8 = 22 for the directory and 32 in all.
    unsigned long long directorySize = 8;
    unsigned long long total = 0;
    for (TEntry const* entry : order) {
        directorySize += 1 + entry->name.length() + 8;
        total += entry->bytes.size();
    }
    // The sums are 64-bit and checked here, before the casts below narrow sizes and offsets to 32
    // bits.
    if (directorySize + total > kMaxArchiveSize) {
        WriteDbg("Archive %s: %llu bytes is more than an archive can hold", path.c_str(),
                 directorySize + total);
        return false;
    }

    std::vector<unsigned char> head(kFlatFileMagic, kFlatFileMagic + 4);
    PutInt32(head, static_cast<uint32_t>(order.size()));
    // The first data block follows the directory directly, so its offset is the directory's size.
    // The data must be written below in this same order, or the offsets would point at other
    // entries.
    uint32_t offset = static_cast<uint32_t>(directorySize);
    for (TEntry const* entry : order) {
        head.push_back(static_cast<unsigned char>(entry->name.length()));
        head.insert(head.end(), entry->name.c_str(), entry->name.c_str() + entry->name.length());
        PutInt32(head, offset);
        PutInt32(head, static_cast<uint32_t>(entry->bytes.size()));
        offset += static_cast<uint32_t>(entry->bytes.size());
    }

    str partial = path + ".partial";
    FILE* file = fopen(partial.c_str(), "wb");
    if (!file) {
        WriteDbg("Archive %s: cannot create %s", path.c_str(), partial.c_str());
        return false;
    }
    bool ok = fwrite(head.data(), 1, head.size(), file) == head.size();
    for (TEntry const* entry : order) {
        if (ok && !entry->bytes.empty()) {
            ok = fwrite(entry->bytes.data(), 1, entry->bytes.size(), file) == entry->bytes.size();
        }
    }
    // Closing writes out what is still buffered and can fail on a full disk, so its result counts.
    // It stands first so that the file is closed after a failed write too.
    ok = fclose(file) == 0 && ok;
    if (!ok || rename(partial.c_str(), path.c_str()) != 0) {
        WriteDbg("Archive %s: writing failed", path.c_str());
        remove(partial.c_str());
        return false;
    }
    return true;
}
