#include "lua/lua_block_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "lua/lua_bind.h"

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

// Chunks of pools that went, kept for the next pools: effects come and go with the game's
// events, and malloc's free of a chunk this large costs more than the chunk's use. At most
// kSpareChunks are kept (a megabyte).
constexpr std::size_t kSpareChunks = 64;
std::mutex sSpareLock;
void* sSpare = nullptr;
std::size_t sSpareCount = 0;

void* TakeSpareChunk() {
    std::lock_guard<std::mutex> hold(sSpareLock);
    void* chunk = sSpare;
    if (chunk) {
        QZ_POOL_UNPOISON(chunk, sizeof(void*));
        sSpare = *static_cast<void**>(chunk);
        --sSpareCount;
    }
    return chunk;
}

// False when the spares are full: the caller frees the chunk.
bool GiveSpareChunk(void* chunk) {
    std::lock_guard<std::mutex> hold(sSpareLock);
    if (sSpareCount >= kSpareChunks) {
        return false;
    }
    *static_cast<void**>(chunk) = sSpare;
    sSpare = chunk;
    ++sSpareCount;
    // The link stays readable: a leak checker skips pointers in poisoned memory.
    QZ_POOL_POISON(static_cast<char*>(chunk) + sizeof(void*),
                   TLuaBlockPool::kChunkBytes - sizeof(void*));
    return true;
}

// newproxy, noting first that the proxy may get a finalizer: newproxy(true) makes a
// metatable a script can give `__gc`, and newproxy(proxy) shares one.
int WatchedNewProxy(lua_State* L) {
    if (lua_toboolean(L, 1)) {
        if (TLuaBlockPool* pool = TLuaBlockPool::Of(L)) {
            pool->NoteFinalizer();
        }
    }
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    int status = lua_pcall(L, 1, 1, 0);
    if (status == LUA_ERRRUN) {
        // Its one error, raised here so that the message names the function as the caller
        // called it, as the library's own raise does.
        return luaL_argerror(L, 1, "boolean or proxy expected");
    }
    if (status != 0) {
        return lua_error(L);
    }
    return 1;
}

}  // namespace

TLuaBlockPool::~TLuaBlockPool() { FreeAll(); }

void TLuaBlockPool::FreeAll() {
    while (mChunks) {
        TChunk* next = mChunks->mNext;
        QZ_POOL_UNPOISON(mChunks, kChunkBytes);
        if (!GiveSpareChunk(mChunks)) {
            std::free(mChunks);
        }
        mChunks = next;
    }
    while (mLarge) {
        TLarge* next = mLarge->mNext;
        std::free(mLarge);
        mLarge = next;
    }
    mLargeCount = 0;
    std::fill(std::begin(mFree), std::end(mFree), nullptr);
    mCursor = nullptr;
    mEnd = nullptr;
    mChunkCount = 0;
    mBudget.Clear();
}

TLuaBlockPool* TLuaBlockPool::Of(lua_State* L) {
    void* pool = nullptr;
    if (lua_getallocf(L, &pool) != &TLuaBlockPool::Allocate) {
        return nullptr;
    }
    return static_cast<TLuaBlockPool*>(pool);
}

void TLuaBlockPool::NoteRecord(TLuaLife* life, int change) {
    auto entry = std::find_if(mRecordLives.begin(), mRecordLives.end(),
                              [life](auto const& e) { return e.first == life; });
    if (change > 0) {
        if (entry == mRecordLives.end()) {
            mRecordLives.emplace_back(life, 1u);
        } else {
            ++entry->second;
        }
    } else if (entry != mRecordLives.end() && --entry->second == 0) {
        mRecordLives.erase(entry);
    }
}

void TLuaBlockPool::WatchProxies(lua_State* L) {
    lua_checkstack(L, 2);
    lua_getglobal(L, "newproxy");
    if (!lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, WatchedNewProxy, 1);
    lua_setglobal(L, "newproxy");
}

bool TLuaBlockPool::DropState() {
    if (mMayFinalize) {
        return false;
    }
    std::vector<std::pair<TLuaLife*, unsigned>> lives;
    lives.swap(mRecordLives);
    for (auto const& entry : lives) {
        for (unsigned i = 0; i < entry.second; ++i) {
            qzlua::ReleaseRecordLife(entry.first);
        }
    }
    FreeAll();
    return true;
}

lua_State* TLuaBlockPool::NewState() {
    // The pool holds one state at a time: what it noted of an earlier one is gone.
    mMayFinalize = false;
    mRecordLives.clear();
    mBudget.Clear();
    lua_State* L = lua_newstate(&TLuaBlockPool::Allocate, this);
    if (L) {
        lua_atpanic(L, qzLuaPlainPanic);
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
    if (!mBudget.Allows(oldSize, newSize)) {
        return nullptr;
    }
    void* result = Resize(block, oldSize, newSize);
    if (result || newSize == 0) {
        mBudget.Changed(oldSize, newSize);
    }
    return result;
}

void* TLuaBlockPool::Resize(void* block, std::size_t oldSize, std::size_t newSize) {
    bool oldPooled = oldSize > 0 && oldSize <= kLargestPooled;
    bool newPooled = newSize > 0 && newSize <= kLargestPooled;
    if (newSize == 0) {
        if (oldPooled) {
            Give(block, oldSize);
        } else {
            GiveLarge(block);
        }
        return nullptr;
    }
    if (!oldPooled && !newPooled) {
        return block ? ResizeLarge(block, newSize) : TakeLarge(newSize);
    }
    if (oldPooled && newPooled && ClassOf(oldSize) == ClassOf(newSize)) {
        // Same block; only the part in use changes.
        QZ_POOL_POISON(block, (ClassOf(oldSize) + 1) * kGrain);
        QZ_POOL_UNPOISON(block, newSize);
        return block;
    }
    void* moved = newPooled ? Take(newSize) : TakeLarge(newSize);
    if (!moved) {
        // Lua keeps the old block when a resize fails.
        return nullptr;
    }
    if (block) {
        std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
        if (oldPooled) {
            Give(block, oldSize);
        } else {
            GiveLarge(block);
        }
    }
    return moved;
}

void TLuaBlockPool::Link(TLarge* large) {
    ++mLargeCount;
    large->mPrev = nullptr;
    large->mNext = mLarge;
    if (mLarge) {
        mLarge->mPrev = large;
    }
    mLarge = large;
}

void TLuaBlockPool::Unlink(TLarge* large) {
    --mLargeCount;
    if (large->mPrev) {
        large->mPrev->mNext = large->mNext;
    } else {
        mLarge = large->mNext;
    }
    if (large->mNext) {
        large->mNext->mPrev = large->mPrev;
    }
}

void* TLuaBlockPool::TakeLarge(std::size_t size) {
    if (size > SIZE_MAX - sizeof(TLarge)) {
        return nullptr;
    }
    auto* large = static_cast<TLarge*>(std::malloc(sizeof(TLarge) + size));
    if (!large) {
        return nullptr;
    }
    Link(large);
    return large + 1;
}

void* TLuaBlockPool::ResizeLarge(void* block, std::size_t size) {
    if (size > SIZE_MAX - sizeof(TLarge)) {
        return nullptr;
    }
    TLarge* large = static_cast<TLarge*>(block) - 1;
    Unlink(large);
    auto* moved = static_cast<TLarge*>(std::realloc(large, sizeof(TLarge) + size));
    if (!moved) {
        // Lua keeps the old block when a resize fails.
        Link(large);
        return nullptr;
    }
    Link(moved);
    return moved + 1;
}

void TLuaBlockPool::GiveLarge(void* block) {
    if (!block) {
        return;
    }
    TLarge* large = static_cast<TLarge*>(block) - 1;
    Unlink(large);
    std::free(large);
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
        void* memory = TakeSpareChunk();
        auto* chunk = static_cast<TChunk*>(memory ? memory : std::malloc(kChunkBytes));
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
