// The memory of one Lua state in size classes carved from large chunks. Lua tells the
// allocator every block's size when it frees or resizes it, so a freed block goes straight
// onto its class's list and closing the state frees a few chunks instead of every object one
// by one. Only where the memory comes from changes: Lua counts its own bytes, so the
// collector runs when it ran before and a script sees the same numbers.
#pragma once

#include <cstddef>

#include "lua/lua_compat.h"

class TLuaBlockPool {
public:
    // Blocks up to this many bytes come from the pool; larger ones from malloc.
    static constexpr std::size_t kLargestPooled = 256;
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kChunkBytes = 16384;

    TLuaBlockPool() = default;
    ~TLuaBlockPool();
    TLuaBlockPool(TLuaBlockPool const&) = delete;
    TLuaBlockPool& operator=(TLuaBlockPool const&) = delete;

    // A new state whose memory comes from this pool, with the panic handler luaL_newstate
    // would give it; null when there is no memory. The state must be closed before the pool
    // is destroyed.
    lua_State* NewState();

    // Lua's allocator interface (lua_Alloc) on this pool.
    void* Reallocate(void* block, std::size_t oldSize, std::size_t newSize);
    static void* Allocate(void* pool, void* block, std::size_t oldSize, std::size_t newSize);

    // Chunks taken from malloc so far (they are kept until the pool goes).
    std::size_t GetChunkCount() const { return mChunkCount; }

private:
    static constexpr std::size_t kClasses = kLargestPooled / kGrain;

    struct TFree {
        TFree* mNext;
    };
    struct TChunk {
        TChunk* mNext;
    };

    static std::size_t ClassOf(std::size_t size) { return (size - 1) / kGrain; }
    void* Take(std::size_t size);
    void Give(void* block, std::size_t size);

    TFree* mFree[kClasses] = {};
    TChunk* mChunks = nullptr;
    char* mCursor = nullptr;
    char* mEnd = nullptr;
    std::size_t mChunkCount = 0;
};
