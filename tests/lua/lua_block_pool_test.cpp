// A Lua state on the block pool: the same results and the same byte counts as on malloc,
// blocks that keep their bytes when they change class, and freed blocks used again.
#include "lua/lua_block_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds and drops strings and tables of many sizes (some past the pooled sizes), with the
// collector running, and leaves a text of what it computed and what Lua counted.
char const kChurn[] =
    "local kept = {}\n"
    "for round = 1, 40 do\n"
    "  local t = {}\n"
    "  for i = 1, round * 3 do t[i] = string.rep('x', (i * 7 + round) % 300) .. i end\n"
    "  local h = {}\n"
    "  for i = 1, round do h['k' .. i] = t[i] end\n"
    "  kept[round % 5 + 1] = t\n"
    "  collectgarbage('step')\n"
    "end\n"
    "local sum = 0\n"
    "for _, t in pairs(kept) do for _, s in ipairs(t) do sum = sum + #s end end\n"
    "collectgarbage('collect')\n"
    "result = sum .. ' ' .. collectgarbage('count')\n";

std::string Churn(lua_State* L) {
    luaL_openlibs(L);
    if (luaL_dostring(L, kChurn) != 0) {
        return std::string("error: ") + lua_tostring(L, -1);
    }
    lua_getglobal(L, "result");
    std::string result = lua_tostring(L, -1);
    lua_pop(L, 1);
    return result;
}

TEST(LuaBlockPool, AStateComputesAndCountsAsOnMalloc) {
    lua_State* plain = luaL_newstate();
    std::string expected = Churn(plain);
    lua_close(plain);

    TLuaBlockPool pool;
    lua_State* pooled = pool.NewState();
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(Churn(pooled), expected);
    lua_close(pooled);

    // A second state on the same pool finds the blocks of the first on its lists.
    std::size_t chunks = pool.GetChunkCount();
    EXPECT_GT(chunks, 0u);
    lua_State* again = pool.NewState();
    EXPECT_EQ(Churn(again), expected);
    lua_close(again);
    EXPECT_EQ(pool.GetChunkCount(), chunks);
}

TEST(LuaBlockPool, ResizedBlocksKeepTheirBytesAcrossClasses) {
    TLuaBlockPool pool;
    // Within a class, to a larger class, past the pooled sizes and back down to the smallest.
    std::vector<std::size_t> const sizes = {5, 12, 40, 200, 256, 257, 1000, 300, 100, 1};
    std::size_t size = sizes[0];
    auto* block = static_cast<unsigned char*>(pool.Reallocate(nullptr, 0, size));
    ASSERT_NE(block, nullptr);
    for (std::size_t i = 0; i < size; ++i) {
        block[i] = static_cast<unsigned char>(i * 31 + 7);
    }
    std::size_t filled = size;
    for (std::size_t next : sizes) {
        block = static_cast<unsigned char*>(pool.Reallocate(block, size, next));
        ASSERT_NE(block, nullptr) << next;
        std::size_t kept = filled < next ? filled : next;
        for (std::size_t i = 0; i < kept; ++i) {
            ASSERT_EQ(block[i], static_cast<unsigned char>(i * 31 + 7)) << size << " to " << next;
        }
        for (std::size_t i = kept; i < next; ++i) {
            block[i] = static_cast<unsigned char>(i * 31 + 7);
        }
        filled = next;
        size = next;
    }
    EXPECT_EQ(pool.Reallocate(block, size, 0), nullptr);

    // Blocks of one class freed and taken again come from the same memory.
    std::vector<void*> first;
    for (int i = 0; i < 2000; ++i) {
        first.push_back(pool.Reallocate(nullptr, 0, 48));
    }
    std::size_t chunks = pool.GetChunkCount();
    for (void* b : first) {
        pool.Reallocate(b, 48, 0);
    }
    for (int i = 0; i < 2000; ++i) {
        // 33 to 48 bytes share the class.
        first[i] = pool.Reallocate(nullptr, 0, 33 + i % 16);
        std::memset(first[i], 0xAB, 33 + i % 16);
    }
    EXPECT_EQ(pool.GetChunkCount(), chunks);
    for (int i = 0; i < 2000; ++i) {
        pool.Reallocate(first[i], 33 + i % 16, 0);
    }
}

}  // namespace
