// Window styles read from real Lua tables in the window script's state: the window's own
// table, then the default style and its chain of parents.
#include "ui/window_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "lua/lua_object_wrapper.h"
#include "lua/lua_table.h"
#include "window_fixture.h"

// Hands out styles over tables made in the window script's own Lua state, so gCurrentDefaultStyle
// set by Run is a global of the state the style reads from.
class WindowStyleLookupTest : public qztest::WindowTest {
protected:
    lua_State* L() { return Script()->GetState(); }
    // A failed ASSERT ends only this helper, not the calling test. The text printed with it is the
    // Lua error message, which luaL_dostring leaves on top of the stack.
    void Run(char const* code) { ASSERT_EQ(luaL_dostring(L(), code), 0) << lua_tostring(L(), -1); }
    // A style on the table the expression gives.
    TWindowStyle& Style(char const* expression) {
        int top = lua_gettop(L());
        EXPECT_EQ(luaL_dostring(L(), (std::string("return ") + expression).c_str()), 0);
        // TLuaTable is given nothing but the state and works on the value on top of the stack, so
        // the chunk must leave exactly one result there.
        EXPECT_EQ(lua_gettop(L()), top + 1);
        // Each call replaces the table and style of the call before, so a reference returned
        // earlier must not be used after the next call.
        mTable.reset(new TLuaTable(L()));
        mStyle.reset(new TWindowStyle(mTable.get()));
        return *mStyle;
    }

    std::unique_ptr<TLuaTable> mTable;
    std::unique_ptr<TWindowStyle> mStyle;
};

TEST_F(WindowStyleLookupTest, OwnTableThenDefaultStyleAndItsParents) {
    Run("grand = {font = 'grand', size = 3, deep = 'found'}"
        "base = {parent = grand, size = 2}"
        "gCurrentDefaultStyle = {parent = base, colour = 'default'}"
        "other = {hidden = 'other'}");
    // The key "size" is in this table, in base and in grand, so the expected 1 shows which comes
    // first. "hidden" can be reached only through this table's parent.
    TWindowStyle& style = Style("{parent = other, size = 1}");
    EXPECT_EQ(style.GetNumber("size", 0), 1);  // the window's own value wins
    EXPECT_EQ(style.GetString("colour", ""), str("default"));
    EXPECT_EQ(style.GetString("font", ""), str("grand"));
    EXPECT_EQ(style.GetString("deep", ""), str("found"));  // two parents up the default style
    // The window's own "parent" is not followed.
    EXPECT_EQ(style.GetString("hidden", "none"), str("none"));
    EXPECT_EQ(style.GetString("missing", "none"), str("none"));

    Run("gCurrentDefaultStyle = nil");
    TWindowStyle& plain = Style("{size = 4}");
    EXPECT_EQ(plain.GetNumber("size", 0), 4);
    EXPECT_EQ(plain.GetNumber("deep", 9), 9);
}

TEST_F(WindowStyleLookupTest, ValuesConvertByKind) {
    Run("gCurrentDefaultStyle = {inherited = 5}");
    TWindowStyle& style = Style(
        "{up = 2.9, down = -2.9, text = '12.5', word = 'abc', flag = true, off = false,"
        " zero = 0, two = 2, nan = 0/0, yes = 'yes', tab = {}, fn = function() return 3 end,"
        " colour = {0.25, 0.5}, notcolour = 7}");
    // Fractions are cut toward zero: -2.9 gives -2, where rounding down would give -3.
    EXPECT_EQ(style.GetInt("up", 0), 2);
    EXPECT_EQ(style.GetInt("down", 0), -2);
    EXPECT_EQ(style.GetInt("missing", 7), 7);
    EXPECT_EQ(style.GetInt("inherited", 0), 5);
    // The default stands in only for an absent key. 'abc' is present and gives 0, not the 3 passed
    // in; the numeric text '12.5' is converted.
    EXPECT_EQ(style.GetNumber("text", 0), 12.5);
    EXPECT_EQ(style.GetNumber("word", 3), 0);  // present but not a number
    EXPECT_EQ(style.GetString("up", ""), str("2.9"));
    EXPECT_EQ(style.GetString("flag", "x"), str(""));  // no text form
    TColor colour = style.GetColor("colour", TColor(1, 1, 1, 1));
    EXPECT_EQ(colour.r, 0.25f);
    EXPECT_EQ(colour.g, 0.5f);
    EXPECT_EQ(colour.b, 0.0f);  // missing components are 0, not the default's
    EXPECT_EQ(colour.a, 0.0f);
    EXPECT_EQ(style.GetColor("notcolour", TColor(1, 1, 1, 1)).r, 0.0f);
    EXPECT_EQ(style.GetColor("missing", TColor(0.5f, 1, 1, 1)).r, 0.5f);

    // Each present key gets the default opposite to its expected result, so falling back to the
    // default would fail the case. Zero reads as false, unlike in Lua itself, and "missing" is
    // tried with both defaults.
    struct Case {
        char const* key;
        bool defaultValue;
        bool expected;
        char const* line;  // expected in the debug output, or null
    } const bools[] = {
        {"flag", false, true, nullptr},   {"off", true, false, nullptr},
        {"zero", true, false, nullptr},   {"two", false, true, nullptr},
        {"nan", false, true, nullptr},    {"missing", true, true, nullptr},
        {"missing", false, false, nullptr},
        {"yes", true, false, "PopBool used on lua string yes"},
        {"text", true, false, "PopBool used on lua string 12.5"},
        {"tab", true, false,
         "PopBool used on a type that isn't a number, a boolean, or nil. (type: 5)"},
    };
    for (Case const& c : bools) {
        // Captured afresh for each case, so a message cannot be credited to another key, and a
        // case without a line must stay silent.
        testing::internal::CaptureStderr();
        EXPECT_EQ(style.GetBool(c.key, c.defaultValue), c.expected) << c.key;
        std::string err = testing::internal::GetCapturedStderr();
        if (c.line) {
            EXPECT_NE(err.find(c.line), std::string::npos) << c.key << ": " << err;
        } else {
            EXPECT_EQ(err, "") << c.key;
        }
    }

    // Handles on values of any type, owned by the caller.
    std::unique_ptr<TLuaFunction> fn(style.GetFunction("fn"));
    ASSERT_TRUE(fn);
    fn->Push();
    ASSERT_EQ(lua_pcall(L(), 0, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(L(), -1), 3);
    lua_pop(L(), 1);
    // GetFunction does not check the type: the number 2 comes back as a handle that reports
    // IsNumber, and nullptr means only that the key is absent.
    std::unique_ptr<TLuaFunction> notFunction(style.GetFunction("two"));
    ASSERT_TRUE(notFunction);
    EXPECT_TRUE(notFunction->IsNumber());
    EXPECT_EQ(style.GetFunction("missing"), nullptr);
    std::unique_ptr<TLuaTable> colourTable(style.GetTable("colour"));
    ASSERT_TRUE(colourTable);
    EXPECT_EQ(colourTable->GetNumber(2, 0), 0.5);
    EXPECT_EQ(style.GetTable("missing"), nullptr);
}

TEST_F(WindowStyleLookupTest, EveryReadLeavesTheStackAsItWas) {
    Run("gCurrentDefaultStyle = {parent = {parent = {deep = 1}}}");
    TWindowStyle& style = Style("{own = 1}");
    // The marker lies under the reads: a matching stack height alone would not show that a read
    // had popped one value and pushed another.
    lua_pushstring(L(), "marker");
    int top = lua_gettop(L());
    // The keys end the search at different places: in the window's table, two parents above the
    // default style, and nowhere.
    for (char const* key : {"own", "deep", "missing"}) {
        style.GetNumber(key, 0);
        style.GetInt(key, 0);
        style.GetString(key, "");
        style.GetColor(key, TColor());
        style.GetBool(key, false);
        delete style.GetFunction(key);
        delete style.GetTable(key);
        EXPECT_EQ(lua_gettop(L()), top) << key;
    }
    EXPECT_STREQ(lua_tostring(L(), -1), "marker");
    lua_pop(L(), 1);
}

TEST_F(WindowStyleLookupTest, BadTablesReadAsAbsent) {
    // A chain of parents that loops ends the search instead of recursing forever.
    Run("loop = {}; loop.parent = loop; gCurrentDefaultStyle = loop");
    // The empty table sends the search into the loop, and once it gives up the caller's default of
    // 4 is returned.
    TWindowStyle& style = Style("{}");
    testing::internal::CaptureStderr();
    EXPECT_EQ(style.GetNumber("size", 4), 4);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Style chain deeper than 64"),
              std::string::npos);

    // A metamethod that fails reads as nil, without a Lua error escaping.
    Run("gCurrentDefaultStyle = {size = 6}");
    // The table has no fields of its own, so reading "size" calls __index and raises the error.
    // The search then goes on to the default style and finds 6, not the 0 passed in.
    TWindowStyle& angry = Style("setmetatable({}, {__index = function() error('no') end})");
    testing::internal::CaptureStderr();
    EXPECT_EQ(angry.GetNumber("size", 0), 6);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Reading a style field failed"),
              std::string::npos);

    // A style without a table gives every default.
    TWindowStyle none(nullptr);
    EXPECT_EQ(none.GetInt("x", 3), 3);
    EXPECT_EQ(none.GetTable("x"), nullptr);
}
