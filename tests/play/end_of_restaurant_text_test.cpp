// The Lua texts that end a restaurant: exactly the fixed statements and separators for
// ordinary names, and a name or folder holding quotes, backslashes or line breaks stays one
// string value when the text runs.
#include <gtest/gtest.h>

#include <string>

#include "lua/lua_compat.h"
#include "play/game.h"

namespace {

// A null c_str() becomes an empty string, because building a std::string from a null pointer is
// undefined.
std::string S(str const& text) { return text.c_str() ? text.c_str() : ""; }

TEST(EndOfRestaurantText, OrdinaryNamesGiveTheFixedStatements) {
    // Seven tabs and a space stand between the statements. The comparisons are exact, so a change
    // of whitespace in the built text fails here as surely as a changed call.
    std::string const tabs = "\t\t\t\t\t\t\t ";
    EXPECT_EQ(S(TGame::OutroText("downloads/r/diner/comics/outro.swf", "diner")),
              "SetDefaultStyle(ComicStyle);" + tabs + "ActivateMovieClock(true);" + tabs +
                  "movieName = ConvertSWFPath('downloads/r/diner/comics/outro.swf');" + tabs +
                  "PlayMovieMusic(GetRestaurantMovieMusic('diner', 'outro'));" + tabs +
                  "DisplaySplash(movieName, '',1);" + tabs + "PlayMainMenuMusic();" + tabs +
                  "ActivateMovieClock(false);" + tabs + "SetDefaultStyle(DefaultStyle);" + tabs +
                  "PopModal('scripts/game.lua');" + tabs + "LaunchMapScreen(false);");
    // Here each separator has one more space before the tabs than in the outro text. A movie path
    // goes with LaunchMapScreen(true), while the text below with an empty path goes with false.
    EXPECT_EQ(S(TGame::MapText("downloads/r/cafe/comics/intro.swf")),
              "PopModal('scripts/game.lua'); " + tabs +
                  "SetStrSetting('incrementrestaurant_mapscreenmovie', "
                  "'downloads/r/cafe/comics/intro.swf'); " +
                  tabs + "LaunchMapScreen(true);");
    EXPECT_EQ(S(TGame::EndOfRestaurantText()),
              "PopModal('scripts/game.lua'); SetStrSetting('incrementrestaurant_mapscreenmovie', "
              "''); LaunchMapScreen(false);");
}

// Runs the text with recording stand-ins for the functions it calls; what reached them, one
// call a line.
std::string RunText(str const& text) {
    // Each run gets a fresh state, so gCalls starts empty and one text cannot leave anything
    // behind for the next.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Each recorder logs its name and arguments joined by '|' and returns its own name. A nested
    // call is therefore logged before the outer one and appears in it as a plain value:
    // DisplaySplash(movieName, '',1) gives "DisplaySplash|ConvertSWFPath||1".
    char const* recorders =
        "gCalls = {} "
        "local function Record(name) return function(...) "
        "  local parts = {name} "
        "  for i = 1, select('#', ...) do table.insert(parts, tostring((select(i, ...)))) end "
        "  table.insert(gCalls, table.concat(parts, '|')) "
        "  return name end end "
        "for _, name in ipairs({'SetDefaultStyle', 'ActivateMovieClock', 'ConvertSWFPath', "
        "'PlayMovieMusic', 'GetRestaurantMovieMusic', 'DisplaySplash', 'PlayMainMenuMusic', "
        "'PopModal', 'LaunchMapScreen', 'SetStrSetting'}) do _G[name] = Record(name) end";
    std::string calls = "<error>";
    // The chunks run in this order and stop at the first that fails, which leaves its error
    // message on top of the stack.
    if (luaL_dostring(L, recorders) == 0 && luaL_dostring(L, text.c_str()) == 0 &&
        luaL_dostring(L, "return table.concat(gCalls, '\\n')") == 0) {
        calls = lua_tostring(L, -1);
    } else {
        // lua_tostring gives null for an error value that is neither string nor number, and
        // appending null would be undefined.
        calls += lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    }
    // The result was copied into calls beforehand, since closing the state frees the strings Lua
    // owns.
    lua_close(L);
    return calls;
}

TEST(EndOfRestaurantText, ValuesFromDataStayStringValues) {
    struct Case {
        char const* value;
    } const cases[] = {
        {"Bob's Diner"},
        {"x'); PopModal('scripts/other.lua'); --"},
        {"back\\slash\\"},
        {"two\nlines\r"},
    };
    // Pasted between quotes unescaped, the second value would end its string early and run a
    // PopModal of its own.
    for (Case const& c : cases) {
        std::string value = c.value;
        std::string outro = RunText(TGame::OutroText(str(c.value), str(c.value)));
        // The newline at the end of the searched text marks the end of the call, so the value must
        // arrive whole with nothing after it.
        EXPECT_NE(outro.find("ConvertSWFPath|" + value + "\n"), std::string::npos) << outro;
        EXPECT_NE(outro.find("GetRestaurantMovieMusic|" + value + "|outro\n"), std::string::npos)
            << outro;
        EXPECT_NE(outro.find("\nLaunchMapScreen|false"), std::string::npos) << outro;

        std::string map = RunText(TGame::MapText(str(c.value)));
        // The whole log is compared, so an additional call slipped in by a value fails too.
        EXPECT_EQ(map, "PopModal|scripts/game.lua\nSetStrSetting|incrementrestaurant_"
                       "mapscreenmovie|" +
                           value + "\nLaunchMapScreen|true");
    }
}

}  // namespace
