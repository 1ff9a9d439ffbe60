// The scripted station's Lua side without a display: its table saved as Lua text and read
// back, and the restaurant settings that make the stations and install their hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "graphics/animated_sprite.h"
#include "graphics/draw_spec.h"
#include "graphics/sprite.h"
#include "levels/restaurant_settings.h"
#include "lua/script.h"
#include "stations/game_lua_api.h"
#include "stations/simple_station.h"
#include "sound/sound.h"
#include "support/ogg_tools.h"
#include "support/test_support.h"
#include "../levels/levels_fixture.h"

namespace qztest {
namespace {

// A str may hand out a null pointer, which neither std::string nor a stream of text can take; null
// becomes an empty text here.
char const* Text(str const& s) { return s.c_str() ? s.c_str() : ""; }

// Both the text runner's report and `_ALERT`'s.
bool HasLuaError(std::string const& out) {
    // The two reports differ in the case of one letter and find is case sensitive, so both
    // spellings are looked for.
    return out.find("Lua Error") != std::string::npos ||
           out.find("Lua error") != std::string::npos;
}

std::string GameApiScript() {
    return ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/assets/scripts/gameapi.lua");
}

// Gives each test a fresh game Lua state loaded with the real gameapi.lua, and no display.
// Stations made in a test enter their tables in that state under `stations[id]`, and the tests
// reach them there through Game and Do.
class SimpleStationLua : public LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        std::string api = GameApiScript();
        ASSERT_FALSE(api.empty());
        mPlatform.WriteAsset("scripts/gameapi.lua", api);
        mApi = TGameLuaAPI::CreateInstance();
        mApi->Reset();
        ASSERT_NE(mApi->GetScript(), nullptr);
        // The counter is static and would carry on from the test before; reset, each test hands
        // out its ids from the same start.
        IStation::mStationIdCounter = 0;
    }
    void TearDown() override {
        TGameLuaAPI::DestroyInstance();
        LevelsTest::TearDown();
    }

    // The one result of the text in the game's Lua state as text; "<error>" on an error.
    std::string Game(std::string const& text) {
        // The stack height is kept and put back on both ways out, so a failing text leaves nothing
        // behind for the next call.
        lua_State* L = mApi->GetScript()->GetState();
        int top = lua_gettop(L);
        // The second call runs only if the text compiled. Either failure leaves its message on top
        // of the stack, where the next line reads it.
        if (luaL_loadstring(L, text.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            ADD_FAILURE() << text << ": " << lua_tostring(L, -1);
            lua_settop(L, top);
            return "<error>";
        }
        // Nil and booleans are sorted out first because lua_tostring gives null for them, and a
        // std::string cannot be built from null. For the same reason a text may not return a table
        // or a function.
        std::string value = lua_isnil(L, -1)       ? "nil"
                            : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                   : lua_tostring(L, -1);
        lua_settop(L, top);
        return value;
    }
    // The added `return 0` gives Game a result it can turn into text. It must be the chunk's last
    // statement, so the text itself may not end in a return.
    void Do(std::string const& text) { EXPECT_NE(Game(text + "\nreturn 0"), "<error>"); }

    TGameLuaAPI* mApi = nullptr;
};

TEST_F(SimpleStationLua, TheTableIsWrittenOneStatementPerFieldInLuasOrder) {
    lua_State* L = mApi->GetScript()->GetState();
    // The returned table is left on top of the stack, which is the -1 passed below; the pop
    // afterwards takes it off again.
    luaL_dostring(L, "return {ordinal = 2, name = 'bell', sub = {1, 2}}");
    std::string text = TSimpleStation::toCompilableCode(L, -1, 1).c_str();
    lua_pop(L, 1);
    // Each level of nesting adds one tab, and number keys go in brackets. The third argument is
    // the depth to begin at: 1 gives one tab here, 2 gives two tabs further down.
    std::vector<std::string> parts = {"\tordinal = 2;\n", "\tname = \"bell\";\n",
                                      "\tsub = {\n\t\t[1] = 1;\n\t\t[2] = 2;\n\n\t};\n"};
    // The order is Lua's own: the text is one of the orders of the three statements.
    std::sort(parts.begin(), parts.end());
    bool found = false;
    do {
        found = found || parts[0] + parts[1] + parts[2] == text;
    } while (std::next_permutation(parts.begin(), parts.end()));
    EXPECT_TRUE(found) << text;

    // Whole numbers and short decimals keep Lua's text; a string of digits goes unquoted.
    luaL_dostring(L, "return {a = 0.5}");
    EXPECT_STREQ(TSimpleStation::toCompilableCode(L, -1, 2).c_str(), "\t\ta = 0.5;\n");
    lua_pop(L, 1);
    // The digits are written bare, so the leading zeros are kept in the text but the value would
    // be read back as the number 42.
    luaL_dostring(L, "return {a = '0042'}");
    EXPECT_STREQ(TSimpleStation::toCompilableCode(L, -1, 1).c_str(), "\ta = 0042;\n");
    lua_pop(L, 1);
    // Booleans and functions are left out, whatever their key, and a table holding nothing else
    // gives an empty text.
    luaL_dostring(L, "return {[3] = true, f = print}");
    EXPECT_STREQ(Text(TSimpleStation::toCompilableCode(L, -1, 1)), "");
    lua_pop(L, 1);
}

// One case of the round trip. Setup and check run as separate chunks, so a local made in setup is
// gone by the check; only what was put on `s` can come back.
struct TRoundTrip {
    char const* what;
    char const* setup;  // run with `s` the station's table
    char const* check;  // true after the restore, with `s` the station's table
};

TEST_F(SimpleStationLua, SavedTablesComeBackAsTheyWere) {
    // Backslashes pass through C++ first and Lua second: four of them here are two in the Lua text
    // and one in the string. Not every value returns unchanged. Digit strings and digit keys come
    // back as numbers, references back to a table already being written are dropped, and of the 40
    // nested tables the first 31 survive.
    TRoundTrip const cases[] = {
        {"a quote", "s.x = 'say \"hi\"'", "s.x == 'say \"hi\"'"},
        {"a backslash", "s.x = 'a\\\\b'", "s.x == 'a\\\\b'"},
        {"line breaks", "s.x = 'one\\ntwo\\r'", "s.x == 'one\\ntwo\\r'"},
        {"a zero byte", "s.x = 'a\\0b'", "s.x == 'a\\0b'"},
        {"a sum that prints short", "s.x = 0.1 + 0.2", "s.x == 0.1 + 0.2"},
        {"a third", "s.x = 1 / 3", "s.x == 1 / 3"},
        {"a key with a space", "s['my key'] = 4", "s['my key'] == 4"},
        {"a reserved word as key", "s['end'] = 5", "s['end'] == 5"},
        {"a cycle", "s.x = {v = 6}; s.x.me = s.x; s.x.up = s",
         "s.x.v == 6 and s.x.me == nil and s.x.up == nil"},
        {"deep nesting",
         "local t = s; for i = 1, 40 do t.n = {d = i}; t = t.n end",
         "(function () local t, d = s, 0; while t.n do t = t.n; d = t.d end; return d end)()"
         " == 31"},
        {"an empty subtable", "s.x = {}", "type(s.x) == 'table' and next(s.x) == nil"},
        {"a string of digits", "s.x = '123'", "s.x == 123"},
        {"a key of digits", "s['7'] = 'seven'", "s[7] == 'seven' and s['7'] == nil"},
        {"a number key", "s[2.5] = 'half'", "s[2.5] == 'half'"},
        {"the ordinal", "", "s.ordinal == 3"},
    };
    for (TRoundTrip const& c : cases) {
        SCOPED_TRACE(c.what);
        // The ordinal is put into the table by the constructor, without Init, which is what the
        // last case relies on.
        TSimpleStation station(3);
        std::string s = "stations[" + std::to_string(station.GetStationId()) + "]";
        Do("local s = " + s + "\n" + c.setup);
        // SaveState adds buffers made on the heap, and they belong to the test. They are deleted
        // at the end of the round, after the restore has read them through the cursor.
        TStateList records;
        station.SaveState(records);
        // The fields go, then the restore brings them back.
        Do("local s = " + s + "\nfor k in pairs(s) do if type(s[k]) ~= 'function' then "
           "s[k] = nil end end");
        // Errors in the Lua text are printed and need not show in the result, so the output is
        // searched as well. The capture has to be ended in each round before the next one begins.
        testing::internal::CaptureStderr();
        TStateCursor at(records);
        EXPECT_TRUE(station.RestoreState(at));
        std::string out = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(HasLuaError(out)) << out;
        EXPECT_EQ(Game("local s = " + s + "\nreturn " + c.check), "true");
        for (TStateBufferBase* record : records) {
            delete record;
        }
    }
}

// The restore builds the table from the saved text itself: it must be the table Lua's own
// reading of the text gives, walked in the same order (the saved text is hashed on both
// machines), and forms it does not read go to Lua.
TEST_F(SimpleStationLua, ARestoreBuildsTheTableLuaBuildsFromTheSavedText) {
    struct TCase {
        char const* what;
        char const* setup;  // run with `s` the station's table
    };
    // The numbers cover values whose short print would lose digits, very large and very small
    // ones, and infinity. Zero and minus zero compare equal in Lua though they are different
    // values, so both orders are tried. The 45 fields make the table grow several times, which
    // affects the walking order, and the digit strings hold forms Lua can read as numbers: hex,
    // padded and with an exponent.
    TCase const cases[] = {
        {"escapes", "s.a = 'q\"b\\\\n\\nr\\rz\\0t\\tx\\200'; s.b = ''"},
        {"numbers", "s.a = 0.1 + 0.2; s.b = 1 / 3; s.c = 1e300; s.d = -2.5e-300; s.e = 2^53; "
                    "s.f = -7; s.g = 1e14; s.h = 123456789012345; s.i = 1 / 0"},
        {"zero then minus zero", "local z = 0; s.a = 0; s.b = -z; s.c = {-z, 0}"},
        {"minus zero first", "local z = 0; s.a = {-z}; s.b = 0"},
        {"keys", "s['my key'] = 1; s['end'] = 2; s['7'] = 3; s[2.5] = 4; s[-3] = 5; s[0] = 6"},
        {"many fields", "for i = 1, 45 do s['f' .. i] = i end"},
        {"nested", "s.t = {a = {b = {c = 'd'}}, 1, 2, 3}; s.u = {}"},
        {"digit strings", "s.a = '0x10'; s.b = ' 12 '; s.c = '1e2'"},
    };
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.what);
        // All three have ordinal 1. It is a saved field, so different ordinals would make the
        // final texts differ for no other reason. The first is filled and saved, the second
        // restores from the records, the third gets the same text through Lua.
        TSimpleStation source(1);
        TSimpleStation read(1);
        TSimpleStation compiled(1);
        Do("local s = stations[" + std::to_string(source.GetStationId()) + "]\n" + c.setup);
        TStateList records;
        source.SaveState(records);
        // A cursor of its own reads the text, the first record, so that the one given to
        // RestoreState still starts at the beginning.
        TStateCursor saved(records);
        unsigned count = 0;
        std::string text = saved.ReadArray<char>(&count);
        testing::internal::CaptureStderr();
        TStateCursor at(records);
        EXPECT_TRUE(read.RestoreState(at));
        std::string out = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(HasLuaError(out)) << out;
        // Lua itself compiles the saved text into tmpTable. The first loop clears numbers, strings
        // and tables that the text does not have, the second copies the rest over. Values of other
        // types are not cleared, so the station's functions stay.
        Do("local station = stations[" + std::to_string(compiled.GetStationId()) +
           "]\nlocal tmpTable = " + text +
           ";\nfor k,v in pairs(station) do\n\tlocal t = type(v);\n"
           "\tif (tmpTable[k] == nil and (t == 'number' or t == 'string' or t == 'table')) "
           "then\n\t\tstation[k] = nil;\n\tend\nend\n"
           "for k,v in pairs(tmpTable) do\n\tstation[k] = v;\nend");
        TStateList fromRead;
        TStateList fromLua;
        // Saving both tables again compares values and order at once: fields are written as Lua
        // walks them, so equal texts need equal contents in the same sequence.
        read.SaveState(fromRead);
        compiled.SaveState(fromLua);
        TStateCursor readText(fromRead);
        TStateCursor luaText(fromLua);
        EXPECT_STREQ(readText.ReadArray<char>(&count), luaText.ReadArray<char>(&count));
        // The three saves made in this round are freed together, once nothing reads them any more.
        for (TStateList* list : {&records, &fromRead, &fromLua}) {
            for (TStateBufferBase* record : *list) {
                delete record;
            }
        }
    }
}

// A rollback goes back to the saved table: data set after the snapshot goes; booleans and
// functions, never saved, stay as they are.
TEST_F(SimpleStationLua, ARestoreDropsTheDataSetAfterTheSnapshot) {
    TSimpleStation station(1);
    std::string s = "local s = stations[" + std::to_string(station.GetStationId()) + "]\n";
    Do(s + "s.kept = 'k'; s.t = {1}");
    TStateList records;
    station.SaveState(records);
    // One change of each kind: a saved field overwritten, a number and a table added, and a
    // boolean and a function added, which the text cannot describe.
    Do(s + "s.kept = 'changed'; s.later = 5; s.more = {2}; s.flag = false; "
           "s.Hook = function () end");
    TStateCursor at(records);
    EXPECT_TRUE(station.RestoreState(at));
    // The result reads in order: kept is "k" again, later and more are nil, t[1] is 1, flag is
    // still false, Hook is still a function, and the ordinal is 1.
    EXPECT_EQ(Game(s + "return s.kept .. tostring(s.later) .. tostring(s.more) .. s.t[1] .. "
                       "tostring(s.flag) .. type(s.Hook) .. s.ordinal"),
              "knilnil1falsefunction1");
    for (TStateBufferBase* record : records) {
        delete record;
    }
}

TEST_F(SimpleStationLua, AStationWithoutATableSavesTheEmptyFormAndRestoresIt) {
    TSimpleStation station(0);
    int id = station.GetStationId();
    // The station object stays alive while its Lua table is gone, so SaveState finds nothing to
    // walk.
    Do("stations[" + std::to_string(id) + "] = nil");
    TStateList records;
    station.SaveState(records);
    TStateCursor read(records);
    unsigned count = 0;
    char const* text = read.ReadArray<char>(&count);
    ASSERT_NE(text, nullptr);
    // Even then a text is written, one that Lua can read as an empty table, so the record is there
    // for the restore to read.
    EXPECT_STREQ(text, "{ }");
    // The restore gets a table to work on again; the saved form has no fields to put in it and
    // must raise no Lua error.
    Do("stations[" + std::to_string(id) + "] = {}");
    testing::internal::CaptureStderr();
    TStateCursor at(records);
    EXPECT_TRUE(station.RestoreState(at));
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(HasLuaError(out)) << out;
    for (TStateBufferBase* record : records) {
        delete record;
    }
}

// Adds the way from a restaurant's setup.xml to finished stations, with their images, animations
// and hooks.
class SimpleStationSetup : public SimpleStationLua {
protected:
    // The order matters: the files are written before they are parsed, and the restaurant is
    // chosen by name before its settings are initialized, since the stations are made from the
    // current restaurant's setup. The caller owns the stations and keeps them in mMade, where
    // TearDown deletes them.
    std::list<TSimpleStation*> Make(std::string const& stations) {
        WriteInfo("medieval", Info("medieval", 1));
        mPlatform.WriteAsset(Folder("medieval") + "/setup.xml",
                             "<restaurant>" + stations + "</restaurant>");
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName("medieval");
        TRestaurantSettings::InitializeRestaurantSettings();
        std::list<TSimpleStation*> made;
        TRestaurantSettings::GetInstance()->CreateSimpleStations(made);
        return made;
    }
    void TearDown() override {
        // The stations go before the base class destroys the Lua state that holds their tables.
        for (TSimpleStation* station : mMade) {
            delete station;
        }
        SimpleStationLua::TearDown();
    }
    // Evaluates one expression with `s` as the station's table. To call a hook and then read a
    // field, the tests write `(call or 0) and field`: a hook without a result gives nil, `or 0`
    // turns that into 0, which counts as true in Lua, and the field's value comes out.
    std::string Of(TSimpleStation* station, std::string const& expression) {
        return Game("local s = stations[" + std::to_string(station->GetStationId()) +
                    "]\nreturn " + expression);
    }

    std::list<TSimpleStation*> mMade;
};

TEST_F(SimpleStationSetup, TheElementsMakeStationsWithTheirNumbersAndHooks) {
    // Two files named oven.lua define the same module with different hooks, one in the
    // restaurant's folder and one under lib. Which hook works shows which file was loaded.
    mPlatform.WriteAsset(Folder("medieval") + "/scripts/oven.lua",
                         "oven = {}\nfunction oven.OnUpdate(self, ms) self.ticked = ms end\n"
                         "return oven\n");
    mPlatform.WriteAsset("lib/oven.lua",
                         "oven = {}\nfunction oven.OnLevelInit(self) self.lib = 1 end\n"
                         "return oven\n");
    // The setup reports its problems on stderr while the stations are made, so the capture
    // encloses Make and the text is checked further down.
    testing::internal::CaptureStderr();
    mMade = Make(
        "<simplestation type=\"bell\" flipped=\"1\">"
        "  <luascript hook=\"OnEnter\">self.met = yoz</luascript>"
        "  <luascript hook=\"OnExit\"><a>self.first = 1</a><b></b><c>self.last = 2</c>"
        "  </luascript>"
        "  <luascript hook=\"OnUpdate\" external=\"scripts/oven.lua\"/>"
        "</simplestation>"
        "<simplestation12 type=\"oven\">"
        "  <image name=\"pic\" layer=\"foreground3\"/>"
        "  <anim name=\"a\" layer=\"floor\"/>"
        "  <anim name=\"b\" layer=\"floor2\" usecenter=\"false\"/>"
        "  <luascript hook=\"OnLevelInit\" external=\"lib/oven.lua\"/>"
        "  <luascript>self.never = 1</luascript>"
        "</simplestation12>"
        "<simplestationx type=\"x\">"
        "  <luascript hook=\"OnHit\">this is not Lua</luascript>"
        "</simplestationx>"
        "<simplestation3 flipped=\"1\"/>"
        "<other type=\"bell\"/>");
    std::string out = testing::internal::GetCapturedStderr();
    // Three of the five elements count: simplestation3 has no type and `other` is no station. The
    // assert also guards the three iterator steps that follow.
    ASSERT_EQ(mMade.size(), 3u);
    auto it = mMade.begin();
    TSimpleStation* first = *it++;
    TSimpleStation* second = *it++;
    TSimpleStation* third = *it;
    // The ordinal is the number behind "simplestation": 12 for the second, and 0 for the first
    // without digits and the third with a letter.
    EXPECT_EQ(first->mOrdinal, 0);
    EXPECT_EQ(first->mFlipped, 1);
    EXPECT_EQ(second->mOrdinal, 12);
    EXPECT_EQ(second->mFlipped, 0);
    EXPECT_EQ(third->mOrdinal, 0);

    // The text hook takes the station's table first, then the waitress.
    EXPECT_EQ(Of(first, "(s:OnEnter(7) or 0) and s.met"), "7");
    // Of the children's texts the last non-empty one wins.
    EXPECT_EQ(Of(first, "(s:OnExit() or 0) and tostring(s.first) .. tostring(s.last)"),
              "nil2");
    // The external file found in the restaurant's folder, its module "oven".
    EXPECT_EQ(Of(first, "(s:OnUpdate(16) or 0) and s.ticked"), "16");
    // Not there: the path as written; Init ran the hook already.
    EXPECT_EQ(Of(second, "s.lib"), "1");
    // A script element without a hook attribute is reported and its text is never run, so the
    // field stays nil.
    EXPECT_EQ(Of(second, "tostring(s.never)"), "nil");
    EXPECT_NE(out.find("no hook"), std::string::npos) << out;
    // The broken hook is reported; the station is made without it.
    EXPECT_TRUE(HasLuaError(out)) << out;
    // The report names the hook by its place in Lua, station id included, so that the faulty
    // element can be found.
    EXPECT_NE(out.find("stations[" + std::to_string(third->GetStationId()) + "].OnHit"),
              std::string::npos)
        << out;
    // Only the hook is dropped; the table and its ordinal are there as for the other stations.
    EXPECT_EQ(Of(third, "tostring(s.OnHit)"), "nil");
    EXPECT_EQ(Of(third, "s.ordinal"), "0");

    // Layers split at the first digit; the centre is used unless "usecenter" says otherwise.
    EXPECT_TRUE(second->LayerExists("foreground"));
    // "floor" and "floor2" both end up in the layer "floor"; the digits are not part of the name.
    EXPECT_TRUE(second->LayerExists("floor"));
    EXPECT_FALSE(second->LayerExists("foreground3"));
    ASSERT_EQ(second->GetLayerSuperSprite("foreground")->GetChildren().size(), 1u);
    // The digits split off "foreground3" become the picture's own layer inside the group.
    EXPECT_EQ(second->GetLayerSuperSprite("foreground")->GetChildren().front()->GetLayer(), 3);
    ASSERT_EQ(second->mAnimations.size(), 2u);
    EXPECT_NE(second->mAnimations["a"]->mDrawSpec.mFlags & TDrawSpec::kUseCenter, 0u);
    EXPECT_EQ(second->mAnimations["b"]->mDrawSpec.mFlags & TDrawSpec::kUseCenter, 0u);
    // The 2 comes from "floor2" and is kept next to the cleared centre flag, so the two attributes
    // do not disturb each other.
    EXPECT_EQ(second->mAnimations["b"]->GetLayer(), 2);
    // An unknown layer is not made by asking for it.
    EXPECT_FALSE(second->GetLayerSuperSprite("nowhere"));
    EXPECT_FALSE(second->LayerExists("nowhere"));
    EXPECT_TRUE(first->LayerExists(""));
}

TEST_F(SimpleStationSetup, TheModuleNameIsTheFilesBaseName) {
    mPlatform.WriteAsset("deep/er/stove.lua",
                         "stove = {}\nfunction stove.OnLevelInit(self) self.deep = 1 end\n"
                         "return stove\n");
    // The path has two folders, but the hook is looked up in the table `stove`: folders and
    // extension are cut off to get the module's name.
    mMade = Make("<simplestation type=\"s\"><luascript hook=\"OnLevelInit\" "
                 "external=\"deep/er/stove.lua\"/></simplestation>");
    ASSERT_EQ(mMade.size(), 1u);
    // OnLevelInit has already run while the station was being made, so the field is there without
    // a call from the test.
    EXPECT_EQ(Of(mMade.front(), "s.deep"), "1");
}

// Every animated sprite's script sets LUA_PATH as well: it holds the bare "?" either way,
// so that a hook's file is found by the path the hook names.
bool HoldsBareName(str const& path) {
    // With a semicolon on either side, an entry at the start or the end of the path is found like
    // one in the middle, and a "?" inside a longer pattern such as "lib/?.lua" does not match.
    std::string p = ";" + std::string(Text(path)) + ";";
    return p.find(";?;") != std::string::npos;
}

TEST_F(SimpleStationLua, TheLuaPathHoldsTheExactName) {
    EXPECT_TRUE(HoldsBareName(TScript::mLuaPath)) << Text(TScript::mLuaPath);
    // The path is static and shared by all scripts, so it is checked once for the game's script
    // and again after a sprite's script has been made and has run a line.
    boost::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
    sprite->NewScript();
    sprite->GetScript()->DoLuaString("x = 1", -1, 0);
    EXPECT_TRUE(HoldsBareName(TScript::mLuaPath)) << Text(TScript::mLuaPath);
}

// The scripts' sounds were heard on the first run: a rollback's replay plays none of them.
TEST_F(SimpleStationLua, ScriptSoundsAreSilentWhileALevelReplays) {
    mPlatform.WriteAsset("sounds/ding.ogg", "");
    ASSERT_TRUE(MakeTone(mPlatform.AssetPath("sounds/ding.ogg"), 22050, 1, 0.5, 440));
    // Taken before the scripts play it, so that the test can count the instances under the same
    // path's shared data.
    boost::shared_ptr<TSound> sound = TSound::Get("sounds/ding.ogg", true, 1000);
    ASSERT_TRUE(sound);
    // Both ways to a sound are tried during the replay, the function the Lua scripts call and the
    // C++ method, and neither may start an instance.
    gSettings->mReplaying = true;
    mApi->GetScript()->DoLuaString("_Internal_PlaySound('sounds/ding.ogg')", -1, 0);
    mApi->PlaySoundA("sounds/ding.ogg");
    EXPECT_EQ(sound->GetData()->mInstances.size(), 0u);
    // The same Lua call now starts one instance, which shows that the flag and not a missing sound
    // kept it silent before. The flag is also back at false for whatever runs next.
    gSettings->mReplaying = false;
    mApi->GetScript()->DoLuaString("_Internal_PlaySound('sounds/ding.ogg')", -1, 0);
    EXPECT_EQ(sound->GetData()->mInstances.size(), 1u);
    // Ends the instance just started, so that nothing is left playing when the fixture is torn
    // down.
    sound->Kill();
}

}  // namespace
}  // namespace qztest
