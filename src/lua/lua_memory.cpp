/*
 * Meters a Lua state's memory from inside the allocator callback. A request is first put to the
 * budget, then passed to the inner allocator, and booked only if that succeeds, so the count
 * follows the blocks that exist. NewState and CloseState tie a limiter to a state that it must
 * outlive. The configured limit and the high-water mark are shared between budgets.
 */
#include "lua/lua_memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/debug.h"
#include "lua/lua_block_pool.h"
#include "platform/platform.h"

char const* const TLuaMemoryBudget::kSettingKey = "luamemorylimit";

std::size_t TLuaMemoryBudget::sSettingLimit = TLuaMemoryBudget::kDefaultLimitMB << 20;

namespace {

std::atomic<std::size_t> sHighWater{0};

// Size 0 is handled apart because realloc's result for it varies, while Lua expects the block
// freed and null returned.
void* PlainAllocate(void*, void* block, std::size_t, std::size_t newSize) {
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, newSize);
}

}  // namespace

int qzLuaPlainPanic(lua_State* L) {
    char const* message = lua_tostring(L, -1);
    fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n",
            message ? message : "(not a text)");
    return 0;
}

bool TLuaMemoryBudget::Allows(std::size_t oldSize, std::size_t newSize) {
    if (newSize <= oldSize) {
        return true;
    }
    std::size_t limit = GetLimit();
    // With the 256 MB default, allocations outside protected calls may reach 272 MB.
    if (mProtected == 0) {
        limit += limit / 16;
    }
    std::size_t const growth = newSize - oldSize;
    // The first test keeps the unsigned subtraction from wrapping when use already exceeds the
    // limit, as after the setting is lowered. With a limit of 256 MB and 250 in use, growth by 6
    // MB passes and one byte more is refused.
    if (mInUse > limit || growth > limit - mInUse) {
        ++mRefusals;
        return false;
    }
    return true;
}

void TLuaMemoryBudget::Changed(std::size_t oldSize, std::size_t newSize) {
    mInUse = mInUse - oldSize + newSize;
    if (mInUse > mPeak) {
        mPeak = mInUse;
        std::size_t seen = sHighWater.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once this peak is stored or another at
        // least as large is found.
        while (mPeak > seen &&
               !sHighWater.compare_exchange_weak(seen, mPeak, std::memory_order_relaxed)) {
        }
    }
}

void TLuaMemoryBudget::ReadSetting() {
    str const text = TPlatform::GetConfig(kSettingKey, "");
    if (text.length() == 0) {
        sSettingLimit = kDefaultLimitMB << 20;
        return;
    }
    char const* digits = text.c_str();
    bool whole = true;
    for (char const* c = digits; *c; ++c) {
        whole = whole && *c >= '0' && *c <= '9';
    }
    // The digit scan keeps out signs and spaces, which strtoul accepts, and five digits cannot
    // overflow it. Rejected text becomes 0 and fails the range test; "512" gives 536870912 bytes.
    unsigned long const megabytes = whole && text.length() <= 5 ? std::strtoul(digits, nullptr, 10) : 0;
    if (megabytes < 1 || megabytes > kLargestLimitMB) {
        WriteDbg("The setting %s=\"%s\" is not a whole number of megabytes from 1 to %u: Lua "
                 "states keep the limit of %u MB",
                 kSettingKey, digits, unsigned(kLargestLimitMB), unsigned(kDefaultLimitMB));
        sSettingLimit = kDefaultLimitMB << 20;
        return;
    }
    sSettingLimit = std::size_t(megabytes) << 20;
}

std::size_t TLuaMemoryBudget::GetHighWater() { return sHighWater.load(); }

void TLuaMemoryBudget::ResetHighWater() { sHighWater.store(0); }

TLuaMemoryBudget* TLuaMemoryBudget::Of(lua_State* L) {
    void* data = nullptr;
    lua_Alloc const allocate = lua_getallocf(L, &data);
    if (allocate == &TLuaMemoryLimit::Allocate) {
        return &static_cast<TLuaMemoryLimit*>(data)->Budget();
    }
    if (allocate == &TLuaBlockPool::Allocate) {
        return &static_cast<TLuaBlockPool*>(data)->Budget();
    }
    return nullptr;
}

TLuaMemoryLimit::TLuaMemoryLimit(lua_Alloc inner, void* innerData, std::size_t limitBytes,
                                 std::size_t inUse)
    : mInner(inner), mInnerData(innerData), mBudget(limitBytes) {
    // Bytes already held are booked now, or freeing them later would wrap the count below zero.
    mBudget.Changed(0, inUse);
}

void* TLuaMemoryLimit::Allocate(void* data, void* block, std::size_t oldSize,
                                std::size_t newSize) {
    auto* self = static_cast<TLuaMemoryLimit*>(data);
    // Lua passes 0 as the old size of a new block.
    if (!block) {
        oldSize = 0;
    }
    if (!self->mBudget.Allows(oldSize, newSize)) {
        return nullptr;
    }
    void* result = self->mInner(self->mInnerData, block, oldSize, newSize);
    // Null for a nonzero size is a failure: the old block still exists, so the count must stay.
    if (result || newSize == 0) {
        self->mBudget.Changed(oldSize, newSize);
    }
    return result;
}

lua_State* TLuaMemoryLimit::NewState() {
    auto* limit = new TLuaMemoryLimit(&PlainAllocate, nullptr);
    limit->mOwnedByState = true;
    lua_State* L = lua_newstate(&TLuaMemoryLimit::Allocate, limit);
    if (!L) {
        delete limit;
        return nullptr;
    }
    lua_atpanic(L, qzLuaPlainPanic);
    return L;
}

void TLuaMemoryLimit::CloseState(lua_State* L) {
    if (!L) {
        return;
    }
    void* data = nullptr;
    TLuaMemoryLimit* owned = nullptr;
    if (lua_getallocf(L, &data) == &TLuaMemoryLimit::Allocate &&
        static_cast<TLuaMemoryLimit*>(data)->mOwnedByState) {
        owned = static_cast<TLuaMemoryLimit*>(data);
    }
    // lua_close frees blocks through the limiter, so that is deleted afterwards; its pointer is
    // fetched earlier because L is then gone.
    lua_close(L);
    delete owned;
}
