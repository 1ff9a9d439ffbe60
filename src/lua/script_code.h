// The compiled bytecode of one Lua file, held as an asset: each file is compiled once while
// some holder keeps its chunk, and later runs only load the stored bytes.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "files/asset.h"

class TScriptCode : public TAsset {
public:
    // The chunk registered under the file name while it is alive; otherwise the file is
    // compiled (through the file layer) and the new chunk registered. Empty for an empty
    // name, and on a compile failure, with the Lua message in *error when error is given.
    // The path list is the caller's; compiling does not consult it.
    static boost::shared_ptr<TScriptCode> Get(str file, str path, str* error);

    static int ClassId();
    char const* GetTypeName() const override { return "TScriptCode"; }
    bool IsKindOf(int classId) const override {
        return classId == ClassId() || TAsset::IsKindOf(classId);
    }

    // Lua 5.1 bytecode as this program's Lua wrote it (debug information kept). The text
    // holds NUL bytes: always use it with GetSize, never with its own length.
    str const& GetChunk() const { return mBytes; }
    unsigned GetSize() const { return mSize; }

private:
    TScriptCode(char const* bytes, unsigned size) : mBytes(bytes, size), mSize(size) {}

    str mBytes;
    unsigned mSize;
};
