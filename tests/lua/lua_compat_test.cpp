/*
 * Checks the engine's layer over the Lua 5.1 API: the libraries it opens, resuming and yielding,
 * protected calls, garbage collection, table sizes and number narrowing. A resume test pushes a
 * compiled chunk, starts it with qzLuaResume and then looks at the status, the stack height and
 * the globals the chunk set. Small C functions registered as globals let a chunk suspend itself or
 * report what the engine sees from inside a running body. A body that yields stays suspended until
 * the next qzLuaResume on the same state.
 */
#include "lua/lua_compat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "lua_test_state.h"

namespace {

using LuaCompat = qztest::LuaStateTest;

// Lua 5.1 requires lua_yield to be the return expression of a C function; the 0 hands no values to
// the resumer.
int Yield(lua_State* L) { return lua_yield(L, 0); }

// -1 means that Check has not run yet, which keeps it apart from the answers 0 and 1.
int sCanYieldSeen = -1;
int RecordCanYield(lua_State* L) {
    sCanYieldSeen = qzLuaCanYield(L) ? 1 : 0;
    return 0;
}

// Pushes a function compiled from text.
void PushChunk(lua_State* L, char const* text) {
    // ASSERT_EQ leaves only this helper: after a compile error the calling test goes on, with the
    // message on the stack where the function should be.
    ASSERT_EQ(luaL_loadstring(L, text), 0) << lua_tostring(L, -1);
}

TEST_F(LuaCompat, OpensOnlyTheEngineLibraries) {
    for (char const* absent : {"io", "os", "debug", "package", "loadlib", "math"}) {
        lua_getglobal(L, absent);
        EXPECT_TRUE(lua_isnil(L, -1)) << absent;
        lua_pop(L, 1);
    }
    Run("ok = type(string.format) == 'function' and type(table.insert) == 'function' "
        "and type(coroutine.create) == 'function' and type(require) == 'function' "
        "and type(_LOADED) == 'table'");
    lua_getglobal(L, "ok");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST_F(LuaCompat, YieldAndReturnBothCountAsSuccess) {
    lua_register(L, "Yield", Yield);
    PushChunk(L, "steps = 1; Yield(); steps = 2; Yield(); steps = 3");
    // The status is 0 for a yield as well as for a return, so only qzLuaSuspended tells the two
    // apart.
    EXPECT_EQ(qzLuaResume(L, 0), 0);
    EXPECT_TRUE(qzLuaSuspended(L));
    EXPECT_EQ(GlobalNumber("steps"), 1);
    EXPECT_EQ(qzLuaResume(L, 0), 0);
    EXPECT_EQ(GlobalNumber("steps"), 2);
    EXPECT_EQ(qzLuaResume(L, 0), 0);
    EXPECT_EQ(GlobalNumber("steps"), 3);
    EXPECT_FALSE(qzLuaSuspended(L));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaCompat, ResumeHandsValuesToTheSuspendedBody) {
    lua_register(L, "Yield", Yield);
    PushChunk(L, "got = table.getn({Yield()})");
    ASSERT_EQ(qzLuaResume(L, 0), 0);
    // The two values become the results of the pending Yield(). The leading nil must count as
    // well: the table is {nil, 'x'} and its size is 2.
    lua_pushnil(L);
    lua_pushstring(L, "x");
    ASSERT_EQ(qzLuaResume(L, 2), 0);
    EXPECT_EQ(GlobalNumber("got"), 2);
}

// 5.1 leaves a thread that failed dead, with its stack view shifted: the body runs on a
// thread of its own, so the caller's stack is intact and a new body can start.
TEST_F(LuaCompat, FailedBodyLeavesTheStateUsable) {
    lua_register(L, "Yield", Yield);
    // Two marker values below the body show whether a resume disturbs the part of the stack that
    // belongs to the caller.
    lua_pushinteger(L, 111);
    lua_pushinteger(L, 222);
    PushChunk(L, "local function g() Yield(); error('boom') end g()");
    ASSERT_EQ(qzLuaResume(L, 0), 0);
    // The function has left the caller's stack although its body is only suspended.
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(qzLuaResume(L, 0), LUA_ERRRUN);
    // The failure adds exactly one value, the error message, above the markers.
    ASSERT_EQ(lua_gettop(L), 3);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("boom"), std::string::npos);
    lua_pop(L, 1);
    EXPECT_EQ(lua_tointeger(L, 1), 111);
    EXPECT_EQ(lua_tointeger(L, 2), 222);
    EXPECT_FALSE(qzLuaSuspended(L));

    PushChunk(L, "again = true; Yield()");
    EXPECT_EQ(qzLuaResume(L, 0), 0);
    EXPECT_TRUE(qzLuaSuspended(L));
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(LuaCompat, ResumeWithoutAFunctionFails) {
    // With nothing to call, the resume still leaves one value on the stack, which the next case
    // has to clear.
    EXPECT_EQ(qzLuaResume(L, 0), LUA_ERRRUN);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
    lua_pushnumber(L, 4);
    EXPECT_NE(qzLuaResume(L, 0), 0);
    lua_settop(L, 0);
    // Claims three arguments on an empty stack, which must be refused rather than read below the
    // stack's bottom.
    EXPECT_NE(qzLuaResume(L, 3), 0);
}

// Runs inside a body and tries to resume the main thread that is already running it. L is the
// body's own thread, so the status stays on L's stack while main's is cleared; were the two the
// same, lua_settop would drop the result.
int ResumeSelf(lua_State* L) {
    lua_State* main = qzLuaMainThread(L);
    lua_pushnil(main);
    int status = qzLuaResume(main, 0);
    lua_pushinteger(L, status);
    lua_settop(main, 0);
    return 1;
}

TEST_F(LuaCompat, RunningBodyCannotBeResumedFromInside) {
    lua_register(L, "ResumeSelf", ResumeSelf);
    PushChunk(L, "status = ResumeSelf()");
    // The outer resume succeeds: the refusal reaches the script as a plain status and does not end
    // the body.
    EXPECT_EQ(qzLuaResume(L, 0), 0);
    EXPECT_EQ(GlobalNumber("status"), LUA_ERRRUN);
}

TEST_F(LuaCompat, YieldIsAllowedOnlyInAResumedBodyOutsideEngineCalls) {
    lua_register(L, "Check", RecordCanYield);

    Run("Check()");
    EXPECT_EQ(sCanYieldSeen, 0);  // the main thread

    PushChunk(L, "Check()");
    ASSERT_EQ(qzLuaResume(L, 0), 0);
    EXPECT_EQ(sCanYieldSeen, 1);

    // A thread other than the main one, so the 0 expected below comes from the protected call
    // alone.
    lua_State* co = lua_newthread(L);
    PushChunk(co, "Check()");
    EXPECT_EQ(qzLuaPCall(co, 0, 0, 0), 0);
    EXPECT_EQ(sCanYieldSeen, 0);  // under the engine's protected call
    lua_pop(L, 1);

    Run("coroutine.wrap(function() Check() end)()");
    EXPECT_EQ(sCanYieldSeen, 1);  // a script's own coroutine
}

TEST_F(LuaCompat, CoroutineThreadIsCollectedWithItsState) {
    lua_register(L, "Yield", Yield);
    lua_State* co = lua_newthread(L);
    // luaL_ref pops the thread and leaves the registry reference as what keeps it alive; co must
    // not be used after the luaL_unref below.
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    PushChunk(co, "local big = string.rep('x', 1000000); Yield()");
    ASSERT_EQ(qzLuaResume(co, 0), 0);
    ASSERT_TRUE(qzLuaSuspended(co));
    // Collects first, so that held counts what is still reachable and not leftover garbage.
    lua_gc(L, LUA_GCCOLLECT, 0);
    int held = lua_gc(L, LUA_GCCOUNT, 0);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    // Two cycles: the weak entry goes in the first, the thread it held in the second.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // LUA_GCCOUNT is in kilobytes. The string of 1,000,000 bytes is about 976 KB, so a drop of
    // more than 500 shows that the suspended body and its local are gone.
    EXPECT_LT(lua_gc(L, LUA_GCCOUNT, 0), held - 500);
}

TEST_F(LuaCompat, ACallThatBeginsOwingNothingCollectsWhatItDrops) {
    // Right after a full collection the state owes nothing, so the call starts with the
    // collector stopped; the 200,000 tables it drops (about 8 MB) are collected while it runs.
    PushChunk(L, "for i = 1, 200000 do local t = {i} end");
    ASSERT_EQ(qzLuaCollectGarbage(L), 0);
    int const before = lua_gc(L, LUA_GCCOUNT, 0);
    ASSERT_EQ(qzLuaPCall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    // Allows 1 MB of growth, far below the 8 MB or so that would pile up if nothing were collected
    // during the call.
    EXPECT_LT(lua_gc(L, LUA_GCCOUNT, 0), before + 1024);

    // The same from a coroutine's body, and from a resume after a yield.
    lua_register(L, "Yield", Yield);
    lua_State* co = lua_newthread(L);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    PushChunk(co, "Yield() for i = 1, 200000 do local t = {i} end");
    ASSERT_EQ(qzLuaCollectGarbage(L), 0);
    ASSERT_EQ(qzLuaResume(co, 0), 0);
    ASSERT_TRUE(qzLuaSuspended(co));
    // Collects again while the body is suspended, so that the resume also begins with nothing
    // owed.
    ASSERT_EQ(qzLuaCollectGarbage(L), 0);
    int const suspended = lua_gc(L, LUA_GCCOUNT, 0);
    ASSERT_EQ(qzLuaResume(co, 0), 0);
    EXPECT_FALSE(qzLuaSuspended(co));
    EXPECT_LT(lua_gc(L, LUA_GCCOUNT, 0), suspended + 1024);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);

    // Outside the engine's calls nothing is collected, and the call's looks at its
    // allocations end with it.
    int const outside = lua_gc(L, LUA_GCCOUNT, 0);
    // Makes garbage through plain API calls; more than 500 KB of it must still be there
    // afterwards, which a running collector would not leave.
    for (int i = 0; i < 20000; ++i) {
        lua_newtable(L);
        lua_pop(L, 1);
    }
    EXPECT_GT(lua_gc(L, LUA_GCCOUNT, 0), outside + 500);
    EXPECT_EQ(lua_gethook(L), nullptr);
    EXPECT_EQ(lua_gethook(co), nullptr);
}

TEST_F(LuaCompat, GetNHonoursTheNField) {
    // A numeric n that is not negative wins over the elements, even when written as text: {1, 2, n
    // = 1} gives 1 and n = '4' gives 4. With n = 'x' or n = -1 the elements are counted instead,
    // and 1e300 clamps to the largest int.
    struct Case {
        char const* table;
        int size;
    } const cases[] = {
        {"{1, 2, 3}", 3}, {"{n = 5}", 5},           {"{1, 2, n = 1}", 1},
        {"{}", 0},        {"{1, 2, n = 'x'}", 2},   {"{1, n = -1}", 1},
        {"{n = '4'}", 4}, {"{n = 1e300}", 2147483647},
    };
    for (auto const& c : cases) {
        // Each table is measured twice, by the script's table.getn and by qzLuaGetN, and the two
        // must agree.
        Run(std::string("t = ") + c.table + "; viaLua = table.getn(t)");
        lua_getglobal(L, "t");
        EXPECT_EQ(qzLuaGetN(L, -1), c.size) << c.table;
        lua_pop(L, 1);
        EXPECT_EQ(GlobalNumber("viaLua"), c.size) << c.table;
    }
    // A value that is not a table has size 0 and raises no error.
    lua_pushnumber(L, 3);
    EXPECT_EQ(qzLuaGetN(L, -1), 0);
    lua_pop(L, 1);
}

TEST(LuaNumbers, NarrowingClampsInsteadOfOverflowing) {
    double const nan = std::nan("");
    double const inf = std::numeric_limits<double>::infinity();
    // The fraction is cut before the range matters: 4294967295.5 still fits unsigned as
    // 4294967295. Negative numbers become 0 for unsigned, infinities go to the limits, and NaN
    // gives 0.
    struct Case {
        double in;
        int asInt;
        unsigned asUnsigned;
    } const cases[] = {
        {2.9, 2, 2},
        {-2.9, -2, 0},
        {-5, -5, 0},
        {1e12, 2147483647, 4294967295u},
        {-1e12, -2147483647 - 1, 0},
        {nan, 0, 0},
        {inf, 2147483647, 4294967295u},
        {-inf, -2147483647 - 1, 0},
        {4294967295.5, 2147483647, 4294967295u},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(qzLuaNumberTo<int>(c.in), c.asInt) << c.in;
        EXPECT_EQ(qzLuaNumberTo<unsigned>(c.in), c.asUnsigned) << c.in;
    }
    EXPECT_EQ(qzLuaNumberTo<int64_t>(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(qzLuaNumberTo<int64_t>(-1e300), std::numeric_limits<int64_t>::min());
    // Clamped to 255; a wrapping conversion would give 300 - 256 = 44.
    EXPECT_EQ(qzLuaNumberTo<unsigned char>(300), 255);
}

}  // namespace
