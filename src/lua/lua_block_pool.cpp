#include "lua/lua_block_pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A block on a free list or not yet handed out is poisoned, so that a use after free still
// shows, as it would with malloc.
#define QZ_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QZ_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QZ_POOL_POISON(p, n) ((void)(p), (void)(n))
#define QZ_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// What luaL_newstate's own handler does.
int Panic(lua_State* L) {
    char const* message = lua_tostring(L, -1);
    fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n",
            message ? message : "(not a text)");
    return 0;
}

}  // namespace

TLuaBlockPool::~TLuaBlockPool() {
    while (mChunks) {
        TChunk* next = mChunks->mNext;
        QZ_POOL_UNPOISON(mChunks, kChunkBytes);
        std::free(mChunks);
        mChunks = next;
    }
}

lua_State* TLuaBlockPool::NewState() {
    lua_State* L = lua_newstate(&TLuaBlockPool::Allocate, this);
    if (L) {
        lua_atpanic(L, Panic);
    }
    return L;
}

void* TLuaBlockPool::Allocate(void* pool, void* block, std::size_t oldSize,
                              std::size_t newSize) {
    return static_cast<TLuaBlockPool*>(pool)->Reallocate(block, oldSize, newSize);
}

void* TLuaBlockPool::Reallocate(void* block, std::size_t oldSize, std::size_t newSize) {
    // Lua passes 0 as the old size of a new block.
    if (!block) {
        oldSize = 0;
    }
    bool oldPooled = oldSize > 0 && oldSize <= kLargestPooled;
    bool newPooled = newSize > 0 && newSize <= kLargestPooled;
    if (newSize == 0) {
        if (oldPooled) {
            Give(block, oldSize);
        } else {
            std::free(block);
        }
        return nullptr;
    }
    if (!oldPooled && !newPooled) {
        return std::realloc(block, newSize);
    }
    if (oldPooled && newPooled && ClassOf(oldSize) == ClassOf(newSize)) {
        // Same block; only the part in use changes.
        QZ_POOL_POISON(block, (ClassOf(oldSize) + 1) * kGrain);
        QZ_POOL_UNPOISON(block, newSize);
        return block;
    }
    void* moved = newPooled ? Take(newSize) : std::malloc(newSize);
    if (!moved) {
        // Lua keeps the old block when a resize fails.
        return nullptr;
    }
    if (block) {
        std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
        if (oldPooled) {
            Give(block, oldSize);
        } else {
            std::free(block);
        }
    }
    return moved;
}

void* TLuaBlockPool::Take(std::size_t size) {
    std::size_t type = ClassOf(size);
    std::size_t bytes = (type + 1) * kGrain;
    TFree* head = mFree[type];
    if (head) {
        QZ_POOL_UNPOISON(head, sizeof(TFree));
        mFree[type] = head->mNext;
        QZ_POOL_POISON(head, bytes);
        QZ_POOL_UNPOISON(head, size);
        return head;
    }
    if (static_cast<std::size_t>(mEnd - mCursor) < bytes) {
        // The rest of the old chunk stays unused: it is smaller than the block.
        auto* chunk = static_cast<TChunk*>(std::malloc(kChunkBytes));
        if (!chunk) {
            return nullptr;
        }
        chunk->mNext = mChunks;
        mChunks = chunk;
        ++mChunkCount;
        // The chunk's link takes the first grain, which keeps the blocks aligned.
        mCursor = reinterpret_cast<char*>(chunk) + kGrain;
        mEnd = reinterpret_cast<char*>(chunk) + kChunkBytes;
        QZ_POOL_POISON(mCursor, static_cast<std::size_t>(mEnd - mCursor));
    }
    void* block = mCursor;
    mCursor += bytes;
    QZ_POOL_UNPOISON(block, size);
    return block;
}

void TLuaBlockPool::Give(void* block, std::size_t size) {
    std::size_t type = ClassOf(size);
    QZ_POOL_POISON(block, (type + 1) * kGrain);
    QZ_POOL_UNPOISON(block, sizeof(TFree));
    auto* entry = static_cast<TFree*>(block);
    entry->mNext = mFree[type];
    mFree[type] = entry;
    QZ_POOL_POISON(block, (type + 1) * kGrain);
}
