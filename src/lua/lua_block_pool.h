// The memory of one Lua state in size classes carved from large chunks. Lua tells the
// allocator every block's size when it frees or resizes it, so a freed block goes straight
// onto its class's list. Only where the memory comes from changes: Lua counts its own bytes,
// so the collector runs when it ran before and a script sees the same numbers.
//
// Since the pool holds all of the state's memory, a state whose close would run no
// finalizer but the engine's binding records can be dropped whole: the records' lives are
// released as their finalizers would, and the memory goes back in a few frees, without
// lua_close visiting every object.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "lua/lua_compat.h"
#include "lua/lua_memory.h"

struct TLuaLife;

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

    // Lua's allocator interface (lua_Alloc) on this pool, within the pool's budget.
    void* Reallocate(void* block, std::size_t oldSize, std::size_t newSize);
    static void* Allocate(void* pool, void* block, std::size_t oldSize, std::size_t newSize);

    // Chunks taken from malloc so far (they are kept until the pool goes or its state is
    // dropped).
    std::size_t GetChunkCount() const { return mChunkCount; }
    // Blocks larger than kLargestPooled in use.
    std::size_t GetLargeBlockCount() const { return mLargeCount; }
    // The state's bytes against the limit every state has (lua_memory.h).
    TLuaMemoryBudget& Budget() { return mBudget; }

    // The pool of a state made by NewState (or of one of its threads), or null.
    static TLuaBlockPool* Of(lua_State* L);

    // A binding record holding a reference to life was made in the state (+1) or collected
    // from it (-1).
    void NoteRecord(TLuaLife* life, int change);
    // Something in the state may have a finalizer of its own (a proxy, or a metatable a
    // script can reach): closing the state may run Lua, so it must be closed by lua_close.
    void NoteFinalizer() { mMayFinalize = true; }
    bool MayFinalize() const { return mMayFinalize; }
    // Replaces the state's `newproxy` with one that notes a possible finalizer first (a
    // proxy's metatable can be given `__gc`). Call after the libraries are opened.
    static void WatchProxies(lua_State* L);

    // Ends the pool's state, which its owner must no longer use or close: the lives of the
    // records still in it are released as their finalizers would, and all its memory is
    // freed. Refused (false, nothing done) when MayFinalize. The pool is empty afterwards
    // and can hold a new state.
    bool DropState();

private:
    static constexpr std::size_t kClasses = kLargestPooled / kGrain;

    struct TFree {
        TFree* mNext;
    };
    struct TChunk {
        TChunk* mNext;
    };
    // Ahead of every block larger than kLargestPooled, which comes from malloc: the list
    // lets a dropped state's large blocks be freed. Two pointers keep blocks aligned.
    struct TLarge {
        TLarge* mPrev;
        TLarge* mNext;
    };

    static std::size_t ClassOf(std::size_t size) { return (size - 1) / kGrain; }
    void* Resize(void* block, std::size_t oldSize, std::size_t newSize);
    void* Take(std::size_t size);
    void Give(void* block, std::size_t size);
    void* TakeLarge(std::size_t size);
    void* ResizeLarge(void* block, std::size_t size);
    void GiveLarge(void* block);
    void Link(TLarge* large);
    void Unlink(TLarge* large);
    void FreeAll();

    TFree* mFree[kClasses] = {};
    TChunk* mChunks = nullptr;
    char* mCursor = nullptr;
    char* mEnd = nullptr;
    std::size_t mChunkCount = 0;
    TLarge* mLarge = nullptr;
    std::size_t mLargeCount = 0;
    // Records in the state by the life they reference, with their count.
    std::vector<std::pair<TLuaLife*, unsigned>> mRecordLives;
    bool mMayFinalize = false;
    TLuaMemoryBudget mBudget;
};
