/*
 * Checks native reads of Lua tables against a live Lua state: a script text sets up globals,
 * Handle wraps one of them, and the values read back are compared with what the script stored.
 * Several tests also watch two things that reads share with the state, the stack height and the
 * registry anchors. The baseline for either is taken once the handle exists, so that only the
 * later calls are measured. Errors raised during a read must come back as a default or null, with
 * the message on stderr.
 */
#include "lua/lua_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "lua_test_state.h"

namespace {

class LuaTable : public qztest::LuaStateTest {
protected:
    // A handle on the global name, whatever its type.
    std::unique_ptr<TLuaTable> Handle(char const* name) {
        lua_getglobal(L, name);
        return std::make_unique<TLuaTable>(L);
    }
};

TEST_F(LuaTable, ReadsWithDefaults) {
    Run("t = { 10, {}, 'x', num = 3, text = 'abc', numtext = '12', no = false, yes = 0 }");
    auto t = Handle("t");
    int const top = lua_gettop(L);

    // The default stands in only for an absent key. A value that is present but not numeric gives
    // 0, so 'abc' reads as 0 and not 5, while '12' converts to 12.
    EXPECT_EQ(t->GetNumber("missing", 5), 5);
    EXPECT_EQ(t->GetNumber("text", 5), 0);
    EXPECT_EQ(t->GetNumber("numtext", 5), 12);
    EXPECT_EQ(t->GetNumber("num", 5), 3);
    EXPECT_EQ(t->GetNumber(1, 5), 10);
    EXPECT_EQ(t->GetNumber(2, 5), 0);

    EXPECT_STREQ(t->GetString(1, "d").c_str(), "10");
    EXPECT_STREQ(t->GetString(2, "d").c_str(), "");
    EXPECT_STREQ(t->GetString(9, "d").c_str(), "d");
    EXPECT_STREQ(t->GetString("text", "d").c_str(), "abc");

    EXPECT_FALSE(t->GetBoolean("no", true));
    EXPECT_TRUE(t->GetBoolean("missing", true));
    // Lua's truth rule applies, not C's: 0 is true.
    EXPECT_TRUE(t->GetBoolean("yes", false));

    // The caller owns the returned handle, so it goes straight into a unique_ptr.
    std::unique_ptr<TLuaTable> sub(t->GetTable(2));
    EXPECT_NE(sub, nullptr);
    EXPECT_EQ(t->GetTable("num"), nullptr);
    EXPECT_EQ(t->GetTable("missing"), nullptr);
    EXPECT_EQ(t->GetTable(3), nullptr);

    EXPECT_TRUE(t->PushValue("num"));
    EXPECT_EQ(lua_tonumber(L, -1), 3);
    lua_pop(L, 1);
    // A failed push leaves nothing behind, so it needs no pop; the height check below would catch
    // a stray nil.
    EXPECT_FALSE(t->PushValue("missing"));
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaTable, ColoursFallBackPerComponent) {
    Run("t = { {0.5, 0.25, 1}, 'not a table', {'x', nil, 0.5, 0.75} }; e = {}");
    TColor const white(1, 1, 1, 1);
    auto t = Handle("t");
    TColor c = t->GetColor(1, white);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.b, 1);
    EXPECT_FLOAT_EQ(c.a, 1);
    // Four different defaults show which component each fallback came from: 'x' is present but no
    // number and gives 0, the nil second entry takes 0.2.
    c = t->GetColor(3, TColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(c.r, 0);
    EXPECT_FLOAT_EQ(c.g, 0.2f);
    EXPECT_FLOAT_EQ(c.b, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 0.75f);
    c = t->GetColor(2, white);
    EXPECT_FLOAT_EQ(c.r + c.g + c.b + c.a, 4);
    c = Handle("e")->GetColor(1, white);
    EXPECT_FLOAT_EQ(c.r + c.g + c.b + c.a, 4);
}

TEST_F(LuaTable, FullTraversalReleasesEveryAnchor) {
    Run("t = { alpha = 1, beta = 'two' }");
    auto t = Handle("t");
    // Counted with t's own anchor included, so an equal count at the end means the traversal's
    // keys and values were all released.
    int const anchors = CountAnchors();
    int const top = lua_gettop(L);

    TLuaObjectWrapper* key = nullptr;
    // Lua promises no traversal order, hence a set.
    std::set<std::string> seen;
    int values = 0;
    // A null key starts the traversal; each call moves key on, and the last one sets it back to
    // null. The value belongs to the caller.
    while (TLuaObjectWrapper* value = t->GetNext(&key)) {
        ASSERT_NE(key, nullptr);
        seen.insert(key->AsString().c_str());
        // Holds for alpha = 1 too, since Lua counts numbers as strings.
        EXPECT_TRUE(value->IsString());
        ++values;
        delete value;
    }
    EXPECT_EQ(values, 2);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(seen, (std::set<std::string>{"alpha", "beta"}));
    EXPECT_EQ(CountAnchors(), anchors);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaTable, TraversalOfATableChangedUnderItEnds) {
    Run("t = { a = 1 }");
    auto t = Handle("t");
    TLuaObjectWrapper* key = nullptr;
    std::unique_ptr<TLuaObjectWrapper> value(t->GetNext(&key));
    ASSERT_NE(value, nullptr);
    // Remove the key and force a rehash, so that it is no longer in the table.
    Run("t.a = nil; for i = 1, 100 do t['k' .. i] = i end");
    testing::internal::CaptureStderr();
    // Lua raises an error when asked for the successor of a key it cannot find. The call must turn
    // that into a normal end, with key cleared.
    EXPECT_EQ(t->GetNext(&key), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(key, nullptr);
    EXPECT_NE(err.find("traversal failed"), std::string::npos) << err;
}

TEST_F(LuaTable, SizeHonoursN) {
    Run("a = {1, 2, 3}; b = {1, 2, 3, n = 2}; c = 7");
    EXPECT_EQ(Handle("a")->GetSize(), 3);
    // The n field wins over the three stored elements.
    EXPECT_EQ(Handle("b")->GetSize(), 2);
    EXPECT_EQ(Handle("c")->GetSize(), 0);
}

TEST_F(LuaTable, MetamethodsApplyAndTheirErrorsStayInLua) {
    Run("base = { inherited = 4 }; t = setmetatable({}, { __index = base }); "
        "bad = setmetatable({}, { __index = function() error('no field') end })");
    EXPECT_EQ(Handle("t")->GetNumber("inherited", 0), 4);
    auto bad = Handle("bad");
    int const top = lua_gettop(L);
    testing::internal::CaptureStderr();
    // The error raised by __index is caught during the read, so the default 9 comes back;
    // uncaught, it would end the process.
    EXPECT_EQ(bad->GetNumber("x", 9), 9);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no field"), std::string::npos) << err;
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaTable, HandleOnAValueThatIsNotATableReadsAsEmpty) {
    Run("n = 3");
    for (char const* name : {"n", "undefined"}) {
        auto t = Handle(name);
        int const top = lua_gettop(L);
        EXPECT_EQ(t->GetNumber("x", 5), 5) << name;
        EXPECT_STREQ(t->GetString(1, "d").c_str(), "d");
        EXPECT_EQ(t->GetTable(1), nullptr);
        TLuaObjectWrapper* key = nullptr;
        EXPECT_EQ(t->GetNext(&key), nullptr);
        EXPECT_EQ(t->GetSize(), 0);
        EXPECT_EQ(lua_gettop(L), top);
    }
}

TEST_F(LuaTable, HandleKeepsTheTableAlive) {
    Run("t = { v = 'kept' }");
    auto t = Handle("t");
    auto copy = std::make_unique<TLuaTable>(*t);
    Run("t = nil; collectgarbage(); collectgarbage()");
    // With the global gone and the first handle deleted, only the copy's own anchor can keep the
    // table through the next collection.
    t.reset();
    Run("collectgarbage()");
    EXPECT_STREQ(copy->GetString("v", "gone").c_str(), "kept");
}

TEST_F(LuaTable, WrapperTypeTests) {
    Run("s = 'x'; ns = '12'; n = 4; t = {}");
    struct Case {
        char const* name;
        bool isString, isNumber, isTable;
        char const* text;
    } const cases[] = {
        {"s", true, false, false, "x"},
        {"ns", true, true, false, "12"},
        {"n", true, true, false, "4"},
        {"t", false, false, true, ""},
        {"none", false, false, false, ""},
    };
    for (auto const& c : cases) {
        lua_getglobal(L, c.name);
        TLuaObjectWrapper w(L);
        int const top = lua_gettop(L);
        EXPECT_EQ(w.IsString(), c.isString) << c.name;
        EXPECT_EQ(w.IsNumber(), c.isNumber) << c.name;
        EXPECT_EQ(w.IsTable(), c.isTable) << c.name;
        EXPECT_STREQ(w.AsString().c_str(), c.text) << c.name;
        EXPECT_EQ(lua_gettop(L), top);
    }
}

// A handle made on a coroutine may be deleted after the coroutine has been collected.
TEST_F(LuaTable, HandleOutlivesTheCoroutineItWasMadeOn) {
    lua_State* co = lua_newthread(L);
    Run("t = { 1 }");
    lua_getglobal(co, "t");
    auto t = std::make_unique<TLuaTable>(co);
    // Run restored the stack height, so the thread is on top again. Popping it drops the reference
    // that kept the coroutine alive.
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Counted after the collection, so the drop by one comes from deleting the handle alone. The
    // fixture's allocator has overwritten the freed thread, so a deletion that still used it would
    // read garbage.
    int const anchors = CountAnchors();
    t.reset();
    EXPECT_EQ(CountAnchors(), anchors - 1);
}

}  // namespace
