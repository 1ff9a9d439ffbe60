// A Lua state on the block pool: the same results and the same byte counts as on malloc,
// blocks that keep their bytes when they change class, freed blocks used again, and a state
// dropped whole only where its close would run no finalizer but the engine's records.
#include "lua/lua_block_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lua/lua_bind.h"
#include "lua/script.h"

namespace {

class TCounted : public TLuaBoundObject {
public:
    int Get() { return 7; }
    unsigned Refs() { return GetLuaLife()->refs; }
};

int sFinalized = 0;

int Finalized(lua_State*) {
    ++sFinalized;
    return 0;
}

std::string RunText(lua_State* L, char const* text) {
    if (luaL_dostring(L, text) != 0) {
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return "error: " + error;
    }
    return "";
}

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
    EXPECT_EQ(pool.GetLargeBlockCount(), 0u);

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

TEST(LuaBlockPool, ADroppedStateReleasesItsRecordsAndAllItsMemory) {
    TCounted object;
    TLuaBlockPool pool;
    for (int round = 0; round < 2; ++round) {
        lua_State* L = pool.NewState();
        ASSERT_NE(L, nullptr);
        luaL_openlibs(L);
        for (char const* name : {"a", "b", "c"}) {
            lua_pushdirectclosure(L, &object, &TCounted::Get);
            lua_setglobal(L, name);
        }
        EXPECT_EQ(object.Refs(), 4u);
        // One record collected while the state lives, blocks past the pooled sizes kept.
        EXPECT_EQ(RunText(L, "b = nil collectgarbage('collect') "
                         "big = {string.rep('x', 5000), {}} for i = 1, 300 do big[2][i] = i end "
                         "result = a() + c()"),
                  "");
        EXPECT_EQ(object.Refs(), 3u);
        lua_getglobal(L, "result");
        EXPECT_EQ(lua_tonumber(L, -1), 14);
        EXPECT_FALSE(pool.MayFinalize());
        EXPECT_GT(pool.GetLargeBlockCount(), 0u);
        EXPECT_TRUE(pool.DropState());
        EXPECT_EQ(object.Refs(), 1u) << round;
        EXPECT_EQ(pool.GetChunkCount(), 0u);
        EXPECT_EQ(pool.GetLargeBlockCount(), 0u);
    }
    // The pool holds a new state as it held the first.
    lua_State* plain = luaL_newstate();
    std::string expected = Churn(plain);
    lua_close(plain);
    lua_State* again = pool.NewState();
    EXPECT_EQ(Churn(again), expected);
    lua_close(again);
}

TEST(LuaBlockPool, AStateWhoseCloseMayRunLuaIsClosedAndItsFinalizersRun) {
    struct TCase {
        char const* text;
        bool mayFinalize;
    };
    TCase const cases[] = {
        {"p = newproxy(false)", false},
        {"p = newproxy()", false},
        {"p = newproxy(true) getmetatable(p).__gc = Finalized", true},
        {"local first = newproxy(true) p = newproxy(first) getmetatable(p).__gc = Finalized",
         true},
    };
    for (TCase const& c : cases) {
        TLuaBlockPool pool;
        lua_State* L = pool.NewState();
        luaL_openlibs(L);
        TLuaBlockPool::WatchProxies(L);
        lua_register(L, "Finalized", Finalized);
        EXPECT_EQ(RunText(L, c.text), "") << c.text;
        EXPECT_EQ(pool.MayFinalize(), c.mayFinalize) << c.text;
        sFinalized = 0;
        if (c.mayFinalize) {
            EXPECT_FALSE(pool.DropState()) << c.text;
            lua_close(L);
            EXPECT_GT(sFinalized, 0) << c.text;
        } else {
            EXPECT_TRUE(pool.DropState()) << c.text;
        }
    }
}

// A thread opens the libraries again, unwatched: its proxies could get finalizers unseen.
TEST(LuaBlockPool, AStateWithAScriptThreadIsNotDropped) {
    TLuaBlockPool pool;
    auto* script = new TScript(pool.NewState());
    TLuaBlockPool::WatchProxies(script->GetState());
    EXPECT_FALSE(pool.MayFinalize());
    TScript* thread = script->NewThread();
    EXPECT_TRUE(pool.MayFinalize());
    EXPECT_FALSE(pool.DropState());
    delete thread;
    delete script;
}

TEST(LuaBlockPool, AWatchedNewproxyAnswersAsTheLibrarysOwn) {
    char const kCalls[] =
        "local out = {}\n"
        "for _, arg in ipairs({'1', '{}', 'newproxy()', 'true'}) do\n"
        "  local f = loadstring('return newproxy(' .. arg .. ')')\n"
        "  local ok, e = pcall(f)\n"
        "  out[#out + 1] = tostring(ok) .. ' ' .. (ok and type(e) or e)\n"
        "end\n"
        "local p = newproxy(true)\n"
        "out[#out + 1] = type(getmetatable(newproxy(p))) .. tostring(getmetatable(newproxy(p)) == getmetatable(p))\n"
        "result = table.concat(out, '|')\n";
    auto answers = [&](bool watched) {
        TLuaBlockPool pool;
        lua_State* L = pool.NewState();
        luaL_openlibs(L);
        if (watched) {
            TLuaBlockPool::WatchProxies(L);
        }
        std::string error = RunText(L, kCalls);
        lua_getglobal(L, "result");
        std::string result = error + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
        lua_close(L);
        return result;
    };
    std::string library = answers(false);
    EXPECT_NE(library.find("bad argument #1 to 'newproxy' (boolean or proxy expected)"),
              std::string::npos)
        << library;
    EXPECT_EQ(answers(true), library);
}

}  // namespace
