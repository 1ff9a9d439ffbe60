// Scripts on a real platform: files from the asset folder and its archives, chunks cached in
// the asset manager, coroutines run as tasks on a clock driven by hand.
#include "lua/script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "files/asset_manager.h"
#include "files/file.h"
#include "files/flat_archive_writer.h"
#include "files/flat_file.h"
#include "lua/lua_bind.h"
#include "lua/lua_table.h"
#include "lua/script_code.h"
#include "lua_test_state.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "support/manual_timer.h"
#include "support/test_support.h"

namespace {

// A wait function as the animation and window scripts have: it reschedules the script task
// and yields, or returns at once where it cannot yield.
class TWaiter : public TLuaBoundObject {
public:
    explicit TWaiter(TScript* script) : mScript(script) {}
    int Wait(lua_State* L) {
        if (lua_gettop(L) == 1) {
            mScript->SetDelay(qzLuaNumberTo<unsigned>(lua_tonumber(L, 1)), true, true, false);
        } else {
            mScript->Pause();
        }
        if (!qzLuaCanYield(L)) {
            ++mNotYielded;
            return 0;
        }
        return lua_yield(L, 0);
    }

    TScript* mScript;
    int mNotYielded = 0;
};

// Reads a table argument after running Lua text in the same script: the handle it was given
// must survive the deferred deletions of that nested run.
class TTableReader : public TLuaBoundObject {
public:
    explicit TTableReader(TScript* script) : mScript(script) {}
    double Read(TLuaTable* table) {
        mScript->DoLuaString("nested = true", -1, 0);
        return table->GetNumber("value", -1);
    }
    TScript* mScript;
};

class ScriptTest : public testing::Test {
protected:
    void SetUp() override {
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        std::filesystem::create_directories(mRoot.Join("res/assets"));
        std::filesystem::create_directories(mRoot.Join("user"));
        mFolders.mResource = mRoot.Join("res");
        mFolders.mUser = mRoot.Join("user");
        mFolders.mCommon = mRoot.Join("user");
        mFolders.mDesktop = mRoot.Join("user");
        testing::internal::CaptureStderr();
        mPlatform = new TPlatform(new TPlatformData(mFolders, &mTimer));
        testing::internal::GetCapturedStderr();
    }

    void TearDown() override {
        delete mPlatform;
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TFile::mIgnoredFiles.clear();
        TFlatFile::mFlatFiles.clear();
        TConfig::mConfigMap.clear();
    }

    // Writes an asset and makes the file layer see it.
    void WriteAsset(std::string const& name, std::string const& bytes) {
        mRoot.WriteFile("res/assets/" + name, bytes);
        TFile::ScanForResources();
    }

    void Bind(TScript& script, char const* name, TWaiter* waiter) {
        lua_pushdirectclosure(script.GetState(), waiter, &TWaiter::Wait);
        lua_setglobal(script.GetState(), name);
    }

    static std::string Global(TScript& script, char const* name) {
        lua_State* L = script.GetState();
        lua_getglobal(L, name);
        char const* text = lua_tostring(L, -1);
        std::string value = text                  ? text
                            : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                   : lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return value;
    }

    qztest::TempDir mRoot;
    TPlatformFolders mFolders;
    qztest::ManualTimer mTimer{1000};
    TPlatform* mPlatform = nullptr;
    std::string mOldCwd;
};

TEST_F(ScriptTest, ArchivedFileReturningAFunctionRunsAsACoroutineTaskOnAClock) {
    TFlatArchiveWriter writer;
    std::string const body =
        "step = 1\n"
        "return function()\n"
        "  step = 2; Wait(100)\n"
        "  step = 3; Wait(50)\n"
        "  step = 4\n"
        "end\n";
    ASSERT_TRUE(writer.AddEntry("scripts/screen.lua", body.data(), body.size()));
    ASSERT_TRUE(writer.Write(mRoot.Join("res/assets/scripts.qzp").c_str()));
    TFile::ScanForResources();

    auto* script = new TScript(nullptr);
    TClock clock;
    clock.Start();
    script->SetClock(&clock);
    mPlatform->AdoptTask(script);
    TWaiter waiter(script);
    Bind(*script, "Wait", &waiter);
    EXPECT_EQ(script->GetTimeUntilReady(), -1);

    int const top = lua_gettop(script->GetState());
    ASSERT_TRUE(script->RunScript("scripts/screen.lua"));
    EXPECT_EQ(lua_gettop(script->GetState()), top);
    EXPECT_EQ(Global(*script, "step"), "2");
    EXPECT_TRUE(script->CoroutineActive());

    TTaskList* tasks = mPlatform->GetTaskList();
    mTimer.Advance(99);
    tasks->DoAll(TTask::kContextIdle);
    EXPECT_EQ(Global(*script, "step"), "2");
    mTimer.Advance(1);
    tasks->DoAll(TTask::kContextIdle);
    EXPECT_EQ(Global(*script, "step"), "3");

    // A paused clock holds the coroutine.
    clock.Pause();
    mTimer.Advance(500);
    tasks->DoAll(TTask::kContextIdle);
    EXPECT_EQ(Global(*script, "step"), "3");
    clock.Start();
    mTimer.Advance(50);
    tasks->DoAll(TTask::kContextIdle);
    EXPECT_EQ(Global(*script, "step"), "4");

    // The finished body leaves the script paused in the task list.
    EXPECT_FALSE(script->CoroutineActive());
    EXPECT_EQ(script->GetTimeUntilReady(), -1);
    EXPECT_TRUE(mPlatform->OrphanTask(script));
    delete script;
}

TEST_F(ScriptTest, ChunkIsCompiledOnceWhileHeld) {
    WriteAsset("counter.lua", "version = 1");
    TScript script(nullptr);

    boost::shared_ptr<TScriptCode> held = TScriptCode::Get("counter.lua", "", nullptr);
    ASSERT_TRUE(held);
    EXPECT_STREQ(held->GetTypeName(), "TScriptCode");
    EXPECT_TRUE(held->IsKindOf(TScriptCode::ClassId()));
    EXPECT_TRUE(held->IsKindOf(TAsset::ClassId()));
    EXPECT_EQ(TScriptCode::Get("counter.lua", "", nullptr), held);
    // The bytes, NULs and all, also run as a text of known length, said to be the engine's.
    EXPECT_GT(held->GetSize(), held->GetChunk().length() + 1);
    script.DoLuaString(held->GetChunk(), static_cast<int>(held->GetSize()), 0, true);
    EXPECT_EQ(Global(script, "version"), "1");
    script.DoLuaString("version = nil", -1, 0);

    // While held, a changed file is not compiled again.
    WriteAsset("counter.lua", "version = 2");
    ASSERT_TRUE(script.RunScript("counter.lua"));
    EXPECT_EQ(Global(script, "version"), "1");

    // Without a holder every run compiles the file.
    held.reset();
    ASSERT_TRUE(script.RunScript("counter.lua"));
    EXPECT_EQ(Global(script, "version"), "2");
    WriteAsset("counter.lua", "version = 3");
    ASSERT_TRUE(script.RunScript("counter.lua"));
    EXPECT_EQ(Global(script, "version"), "3");
}

TEST_F(ScriptTest, RunScriptFailures) {
    WriteAsset("broken.lua", "x = = 1");
    WriteAsset("fails.lua", "error('run failed')");
    TScript script(nullptr);
    lua_State* L = script.GetState();
    int const top = lua_gettop(L);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(script.RunScript(""));
    EXPECT_FALSE(script.RunScript("missing.lua"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lua_gettop(L), top);

    script.DoLuaString("function _ALERT(m) alerted = m end", -1, 0);
    EXPECT_FALSE(script.RunScript("broken.lua"));
    EXPECT_NE(Global(script, "alerted").find("broken.lua:1:"), std::string::npos)
        << Global(script, "alerted");
    EXPECT_EQ(lua_gettop(L), top);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(script.RunScript("fails.lua"));
    std::string err = testing::internal::GetCapturedStderr();
    // The message went to the script's own _ALERT; the line says how the run ended in words.
    EXPECT_EQ(err, "Failed to run script fails.lua: it stopped with the Lua error above\n");
    EXPECT_NE(Global(script, "alerted").find("fails.lua:1: run failed"), std::string::npos)
        << Global(script, "alerted");
    EXPECT_EQ(lua_gettop(L), top);

    // An _ALERT that is not a function is a Lua error, not a crash.
    script.DoLuaString("_ALERT = 5", -1, 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(script.RunScript("broken.lua"));
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("_ALERT failed"), std::string::npos) << err;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(script.RunScript("fails.lua"));
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Failed to run script fails.lua: the Lua error handler failed\n");
    EXPECT_EQ(lua_gettop(L), top);

    str message;
    EXPECT_FALSE(TScriptCode::Get("broken.lua", "", &message));
    EXPECT_NE(std::string(message.c_str()).find("broken.lua:1:"), std::string::npos);
    EXPECT_FALSE(TScriptCode::Get("", "", &message));
    EXPECT_FALSE(mPlatform->GetAssetManager()->GetAsset("broken.lua"));
}

TEST_F(ScriptTest, DoLuaStringReportsErrorsAndKeepsTheStack) {
    TScript script(nullptr);
    lua_State* L = script.GetState();
    int const top = lua_gettop(L);

    script.DoLuaString("function LuaErrorMessage(m) hooked = m end", -1, 0);
    testing::internal::CaptureStderr();
    script.DoLuaString("x = = 1", -1, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("DoLuaString Lua Error: "), std::string::npos) << err;
    EXPECT_NE(err.find("\n\twhen parsing x = = 1"), std::string::npos) << err;
    EXPECT_NE(Global(script, "hooked").find("\twhen parsing"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), top);

    // A run-time error with the default _ALERT: only its own line, and nothing for the hook.
    script.DoLuaString("hooked = nil", -1, 0);
    testing::internal::CaptureStderr();
    script.DoLuaString("error('at run time')", -1, 0);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Lua error: [string \"error('at run time')\"]:1: at run time\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("DoLuaString"), std::string::npos) << err;
    EXPECT_EQ(Global(script, "hooked"), "nil");

    // Texts that fail every frame must not grow the stack.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 500; ++i) {
        script.DoLuaString("Update(0.016)", -1, 0);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(lua_gettop(L), top);

    // Results stay for the caller; a failure leaves as many values, the error on top.
    script.DoLuaString("return 1, 'two'", -1, 2);
    EXPECT_EQ(lua_gettop(L), top + 2);
    EXPECT_STREQ(script.PopString().c_str(), "two");
    EXPECT_STREQ(script.PopString().c_str(), "1");
    testing::internal::CaptureStderr();
    script.DoLuaString("x = = 1", -1, 2);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(lua_gettop(L), top + 2);
    EXPECT_NE(std::string(script.PopString().c_str()).find("near '='"), std::string::npos);
    lua_settop(L, top);

    // A length shorter than the text runs only that part.
    script.DoLuaString("cut = 1; cut = 2", 7, 0);
    EXPECT_EQ(Global(script, "cut"), "1");
}

TEST_F(ScriptTest, GlobalsAndPops) {
    TScript script(nullptr);
    lua_State* L = script.GetState();
    script.DoLuaString("n = 4; t = { a = 1 }; s = '7'; c = { 0.5, 1, 0.25 }", -1, 0);
    EXPECT_EQ(script.GetGlobalNumber("n"), 4);
    EXPECT_EQ(script.GetGlobalNumber("s"), 7);
    EXPECT_EQ(script.GetGlobalNumber("undefined"), 0);
    EXPECT_EQ(script.GetGlobalNumber("t"), 0);
    EXPECT_EQ(script.GetGlobalTable("n"), nullptr);
    std::unique_ptr<TLuaTable> t(script.GetGlobalTable("t"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetNumber("a", 0), 1);
    script.SetGlobalString("greeting", "hi");
    EXPECT_EQ(Global(script, "greeting"), "hi");

    int const top = lua_gettop(L);
    lua_getglobal(L, "c");
    TColor c = script.PopColor();
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 1);
    EXPECT_FLOAT_EQ(c.b, 0.25f);
    EXPECT_FLOAT_EQ(c.a, 0);
    lua_pushnumber(L, 3);
    c = script.PopColor();
    EXPECT_FLOAT_EQ(c.r + c.g + c.b + c.a, 0);
    lua_pushnumber(L, 12);
    EXPECT_STREQ(script.PopString().c_str(), "12");
    lua_pushboolean(L, 1);
    EXPECT_STREQ(script.PopString().c_str(), "");
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(ScriptTest, DumpTable) {
    TScript script(nullptr);
    script.DoLuaString(
        "DebugOut = function(s) dumped = s end\n"
        "DumpTable({ key = 'v' }); flat = dumped\n"
        "DumpTable({ inner = { [1] = true } }); nested = dumped\n"
        "local loop = {}; loop.self = loop; DumpTable(loop); deep = dumped",
        -1, 0);
    EXPECT_EQ(Global(script, "flat"), "Dump Table: \n  key -> v\n");
    EXPECT_EQ(Global(script, "nested"), "Dump Table: \n  inner -> {\n    1 -> true\n  }\n");
    std::string const deep =
        "Dump Table: \n"
        "  self -> {\n"
        "    self -> {\n"
        "      self -> {\n"
        "        self -> {\n"
        "          self -> {\n"
        "            ...\n"
        "          }\n"
        "        }\n"
        "      }\n"
        "    }\n"
        "  }\n";
    EXPECT_EQ(Global(script, "deep"), deep);
    EXPECT_EQ(Global(script, "_accumulated_table_data"), "");
}

// What a script could change of the globals a state was opened with: replaced, removed and
// added entries of the globals and the libraries, the strings' metatable, the require list.
char const kChangedGlobals[] =
    "original_print = print; print = nil; tostring = 'x'; unpack = 'u'; _VERSION = nil\n"
    "string.find = function() return 'mine' end; string.trim = function(s) return s end\n"
    "table.getn = nil; coroutine.wrap = nil; DumpTable = 'gone'; _Internal_DumpEntry = nil\n"
    "_G._G = nil; myglobal = 1; getmetatable('').__index = nil; _LOADED = nil\n";

// Every key of the globals and of the string, table and coroutine libraries with its value's
// type, sorted; then what the restored entries do.
char const kShapeOfGlobals[] =
    "local out = {}\n"
    "for _, name in ipairs({'_G', 'string', 'table', 'coroutine'}) do\n"
    "  local t = name == '_G' and getfenv(0) or rawget(getfenv(0), name)\n"
    "  if type(t) == 'table' then\n"
    "    for k, v in pairs(t) do out[#out + 1] = name .. '.' .. tostring(k) .. ':' .. type(v) end\n"
    "  end\n"
    "end\n"
    "table.sort(out)\n"
    "local long = pcall(string.find, 'a', string.rep('a', 5000))\n"
    "DebugOut = function(s) dumped = s end; DumpTable({ k = 1 })\n"
    "shape = table.concat(out, ' ') .. ' | ' .. tostring(string.find('abc', 'b')) .. ' ' ..\n"
    "  ('x'):upper() .. ' ' .. tostring(table.getn({ n = 3 })) .. ' ' .. tostring(_G == getfenv(0)) ..\n"
    "  ' ' .. tostring(long) .. ' ' .. unpack({ 'u1' }) .. ' ' .. tostring(dumped) .. ' ' ..\n"
    "  type(_LOADED) .. ' ' .. tostring(myglobal) .. ' ' .. _VERSION .. ' ' .. tostring(print == original_print)\n";

// A new thread puts back every global and library entry the state was opened with, and only
// those, as opening the libraries again does; its functions are the ones the state opened with.
TEST_F(ScriptTest, ANewThreadPutsBackTheGlobalsTheStateWasOpenedWith) {
    auto shapeAfterNewThread = [](bool metatableOnGlobals) {
        auto* root = new TScript(nullptr);
        root->DoLuaString(kChangedGlobals, -1, 0);
        if (metatableOnGlobals) {
            // A metatable without __newindex changes no set, but the opening then runs for real.
            root->DoLuaString("setmetatable(getfenv(0), {})", -1, 0);
        }
        TScript* thread = root->NewThread();
        thread->DoLuaString(kShapeOfGlobals, -1, 0);
        std::string shape = Global(*root, "shape");
        delete thread;
        delete root;
        return shape;
    };
    std::string const kept = shapeAfterNewThread(false);
    std::string const reopened = shapeAfterNewThread(true);
    // All alike but the last word: whether print is the function the state opened with.
    EXPECT_EQ(kept.substr(0, kept.rfind(' ')), reopened.substr(0, reopened.rfind(' ')));
    EXPECT_NE(kept.find("_G.print:function"), std::string::npos) << kept;
    EXPECT_NE(kept.find("string.trim:function"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("coroutine.wrap:nil"), std::string::npos) << kept;
    EXPECT_NE(kept.find("coroutine.wrap:function"), std::string::npos) << kept;
    EXPECT_NE(kept.find("_G.myglobal:number"), std::string::npos) << kept;
    std::string const behaviour = kept.substr(kept.find(" | ") + 3);
    EXPECT_EQ(behaviour.substr(0, behaviour.rfind(' ')),
              "2 X 3 true false u1 Dump Table: \n  k -> 1\n table 1 Lua 5.1");
    EXPECT_EQ(kept.substr(kept.rfind(' ') + 1), "true");
    EXPECT_EQ(reopened.substr(reopened.rfind(' ') + 1), "false");
}

// Where the image cannot stand for the opening (the globals have a metatable that sees sets,
// or the thread starts in other globals), the libraries are opened for real.
TEST_F(ScriptTest, ANewThreadOpensTheLibrariesForRealWhereTheImageCannotStand) {
    auto* root = new TScript(nullptr);
    root->DoLuaString(
        "print = nil; seen = 0\n"
        "setmetatable(_G, { __newindex = function(t, k, v) seen = seen + 1; rawset(t, k, v) end })",
        -1, 0);
    TScript* watched = root->NewThread();
    EXPECT_EQ(Global(*root, "seen"), "1");
    root->DoLuaString("restored = type(print); setmetatable(_G, nil)", -1, 0);
    EXPECT_EQ(Global(*root, "restored"), "function");

    // The root moves to globals of its own; a thread made now starts in them.
    root->DoLuaString("second = DumpTable; setfenv(0, { back = _G, setfenv = setfenv })", -1, 0);
    TScript* moved = root->NewThread();
    lua_State* L = moved->GetState();
    lua_getglobal(L, "back");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_getglobal(L, "DumpTable");
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 2);
    root->DoLuaString("setfenv(0, back)", -1, 0);
    root->DoLuaString("kept = DumpTable == second", -1, 0);
    EXPECT_EQ(Global(*root, "kept"), "true");
    delete moved;
    delete watched;
    delete root;
}

TEST_F(ScriptTest, RunFunctionOnASuspendedCoroutineCarriesSixArguments) {
    TScript script(nullptr);
    lua_State* L = script.GetState();
    TWaiter waiter(&script);
    Bind(script, "Wait", &waiter);
    script.DoLuaString(
        "function Seven(...) count = select('#', ...); last = tostring((select(7, ...))); "
        "sixth = tostring((select(6, ...))); return 'r' end\n"
        "return function() Wait() end",
        -1, 0);
    ASSERT_TRUE(script.CoroutineActive());
    int const top = lua_gettop(L);

    auto call = [&](int nresults) {
        lua_getglobal(L, "Seven");
        for (int i = 1; i <= 7; ++i) {
            lua_pushinteger(L, i);
        }
        return script.RunFunction(7, nresults);
    };
    EXPECT_EQ(call(1), 0);
    EXPECT_EQ(Global(script, "count"), "6");
    EXPECT_EQ(Global(script, "sixth"), "6");
    EXPECT_EQ(Global(script, "last"), "nil");
    EXPECT_STREQ(script.PopString().c_str(), "r");

    EXPECT_EQ(call(2), 0);
    EXPECT_EQ(Global(script, "count"), "7");
    EXPECT_EQ(Global(script, "last"), "7");
    lua_settop(L, top);
    EXPECT_TRUE(script.CoroutineActive());

    // A wait called outside the coroutine, here under the engine's protected call, returns.
    script.DoLuaString("Wait(10); after = true", -1, 0);
    EXPECT_EQ(Global(script, "after"), "true");
    EXPECT_EQ(waiter.mNotYielded, 1);
}

class TInjectingScript : public TScript {
public:
    TInjectingScript() : TScript(nullptr) {}
    // Hands the closure to the suspended coroutine, as the window script does.
    bool InjectFunction() override {
        lua_pushnil(mState);
        lua_insert(mState, -2);
        return Resume(2) == 0;
    }
};

TEST_F(ScriptTest, InjectedClosureRunsInsideTheCoroutine) {
    TInjectingScript script;
    lua_State* L = script.GetState();
    TWaiter waiter(&script);
    Bind(script, "Wait", &waiter);
    script.DoLuaString(
        "return function() while true do local _, f = Wait(); if f then f() end end end", -1, 0);
    ASSERT_TRUE(script.CoroutineActive());
    int const top = lua_gettop(L);
    script.DoLuaString("function Where(v) ran = v; inside = coroutine.running() ~= nil end", -1,
                       0);
    lua_getglobal(L, "Where");
    lua_pushstring(L, "yes");
    EXPECT_EQ(script.RunFunction(1, 1), 0);
    EXPECT_EQ(lua_gettop(L), top + 1);
    lua_settop(L, top);
    EXPECT_EQ(Global(script, "ran"), "yes");
    EXPECT_EQ(Global(script, "inside"), "true");
    EXPECT_TRUE(script.CoroutineActive());
}

// Globals the calls below set, read as one line, to compare two scripts.
std::string CallGlobals(TScript& script) {
    lua_State* L = script.GetState();
    std::string line;
    for (char const* name : {"got", "second", "count", "hooked", "ran", "path", "inside", "after"}) {
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        char const* text = lua_tostring(L, -1);
        line += std::string(name) + "=" +
                (text ? text
                 : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                        : lua_typename(L, lua_type(L, -1))) +
                " ";
        lua_pop(L, 1);
    }
    return line;
}

// Each case runs on two scripts set up alike: the text of the call through DoLuaString, the
// numbers through CallGlobal. What they write, leave on the stack and set must be the same.
TEST_F(ScriptTest, CallGlobalDoesWhatTheTextOfTheCallDoes) {
    struct Case {
        char const* setup;
        char const* name;
        std::vector<lua_Number> args;
        char const* text;
        char const* output;  // a part of what both write; "" when nothing is written
    };
    std::vector<Case> const cases = {
        {"function Update(s) got = s end", "Update", {0.016}, "Update(0.016000);", ""},
        {"function Move(...) got, second = ...; count = select('#', ...) end", "Move",
         {1.5, -2, 3}, "Move(1.5, -2, 3)", ""},
        {"function Tick(...) count = select('#', ...) end", "Tick", {}, "Tick()", ""},
        // More than a suspended coroutine's closure carries: the text runs.
        {"function Seven(...) count = select('#', ...); got = (select(7, ...)) end", "Seven",
         {1, 2, 3, 4, 5, 6, 7}, "Seven(1, 2, 3, 4, 5, 6, 7)", ""},
        {"", "Update", {0.016}, "Update(0.016000);",
         "Lua error: [string \"Update(0.016000);\"]:1: attempt to call global 'Update' (a nil "
         "value)\n"},
        {"Update = 5", "Update", {0.016}, "Update(0.016000);", "(a number value)"},
        {"Update = setmetatable({}, {__call = function(self, s) got = s end})", "Update",
         {0.25}, "Update(0.250000);", ""},
        {"setmetatable(_G, {__index = function(t, k) "
         "if k == 'Update' then return function(s) got = s end end end})",
         "Update", {0.5}, "Update(0.500000);", ""},
        {"setmetatable(_G, {__index = function(t, k) error('undeclared ' .. k, 2) end})",
         "Update", {0.016}, "Update(0.016000);",
         "[string \"Update(0.016000);\"]:1: undeclared Update\n"},
        {"function Update(s) error('update failed') end", "Update", {0.016}, "Update(0.016000);",
         ":1: update failed\n"},
        {"function Update(s) error({}) end", "Update", {0.016}, "Update(0.016000);",
         "Lua error: table\n"},
        // An _ALERT that hands the message on: the DoLuaString line and the hook.
        {"function _ALERT(m) return m end function LuaErrorMessage(m) hooked = m end "
         "function Update(s) error('update failed') end",
         "Update", {0.016}, "Update(0.016000);",
         ":1: update failed\n\twhen running Update(0.016000);\n"},
        {"function _ALERT(m) return m end function LuaErrorMessage(m) error('hook failed') end "
         "function Update(s) error('update failed') end",
         "Update", {0.016}, "Update(0.016000);", "LuaErrorMessage failed: "},
        {"_ALERT = 5 function Update(s) error('update failed') end", "Update", {0.016},
         "Update(0.016000);", "error in error handling"},
        // A function returned is dropped, not started as the coroutine's body.
        {"function Update(s) return function() ran = true end end", "Update", {0.016},
         "Update(0.016000);", ""},
        {"LUA_PATH = 'other' function Update(s) path = LUA_PATH end", "Update", {0.016},
         "Update(0.016000);", ""},
    };
    for (Case const& c : cases) {
        std::string outputs[2];
        std::string globals[2];
        for (int way = 0; way < 2; ++way) {
            TScript script(nullptr);
            lua_State* L = script.GetState();
            script.DoLuaString(c.setup, -1, 0);
            lua_pushliteral(L, "below");
            int const top = lua_gettop(L);
            testing::internal::CaptureStderr();
            if (way == 0) {
                script.DoLuaString(c.text, -1, 0);
            } else {
                script.CallGlobal(c.name, c.args.data(), int(c.args.size()), c.text);
            }
            outputs[way] = testing::internal::GetCapturedStderr();
            EXPECT_EQ(lua_gettop(L), top) << c.setup << (way ? " (call)" : " (text)");
            EXPECT_STREQ(lua_tostring(L, -1), "below");
            EXPECT_FALSE(script.CoroutineActive());
            globals[way] = CallGlobals(script);
        }
        SCOPED_TRACE(c.setup);
        EXPECT_EQ(outputs[1], outputs[0]);
        EXPECT_EQ(globals[1], globals[0]);
        if (*c.output) {
            EXPECT_NE(outputs[1].find(c.output), std::string::npos) << outputs[1];
        } else {
            EXPECT_EQ(outputs[1], "");
        }
    }
}

// The names a call gives Lua are kept between calls: each call must still name what its
// arguments and the engine's path say at that call.
TEST_F(ScriptTest, RepeatedCallsNameWhatTheyNameNow) {
    str const savedPath = TScript::mLuaPath;
    TScript script(nullptr);
    script.DoLuaString("function A(x) got = 'A' .. x path = LUA_PATH LUA_PATH = 'changed' end "
                       "function B(x) got = 'B' .. x path = LUA_PATH end",
                       -1, 0);
    char name[8] = "A";
    lua_Number one = 1;
    TScript::mLuaPath = "first/?";
    script.CallGlobal(name, &one, 1, "A(1)");
    EXPECT_EQ(Global(script, "got"), "A1");
    EXPECT_EQ(Global(script, "path"), "first/?");
    // The same buffer naming another function; the script changed the path meanwhile.
    std::strcpy(name, "B");
    script.CallGlobal(name, &one, 1, "B(1)");
    EXPECT_EQ(Global(script, "got"), "B1");
    EXPECT_EQ(Global(script, "path"), "first/?");
    TScript::mLuaPath = "second/?";
    script.CallGlobal(name, &one, 1, "B(1)");
    EXPECT_EQ(Global(script, "path"), "second/?");
    // An _ALERT the script put in place meanwhile is the one a failure reaches.
    script.DoLuaString("function _ALERT(m) alerted = m end function B(x) error('broken') end", -1,
                       0);
    testing::internal::CaptureStderr();
    script.CallGlobal(name, &one, 1, "B(1)");
    testing::internal::GetCapturedStderr();
    EXPECT_NE(Global(script, "alerted").find("broken"), std::string::npos);
    TScript::mLuaPath = savedPath;
}

// A suspended coroutine: the call is packed into a closure and offered to InjectFunction, as
// the text is; the base runs it at once, an injecting script inside the coroutine, where the
// function may wait.
TEST_F(ScriptTest, CallGlobalFollowsTheCoroutineRules) {
    char const* const setup =
        "function Where(v) ran = v; inside = coroutine.running() ~= nil; Wait(); after = true end "
        "return function() while true do local _, f = Wait(); if f then f() end end end";
    for (bool injecting : {false, true}) {
        std::string globals[2];
        for (int way = 0; way < 2; ++way) {
            std::unique_ptr<TScript> script(injecting ? new TInjectingScript()
                                                      : new TScript(nullptr));
            lua_State* L = script->GetState();
            TWaiter waiter(script.get());
            Bind(*script, "Wait", &waiter);
            script->DoLuaString(setup, -1, 0);
            ASSERT_TRUE(script->CoroutineActive());
            int const top = lua_gettop(L);
            testing::internal::CaptureStderr();
            if (way == 0) {
                script->DoLuaString("Where(2)", -1, 0);
            } else {
                lua_Number const two = 2;
                script->CallGlobal("Where", &two, 1, "Where(2)");
            }
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(lua_gettop(L), top);
            EXPECT_TRUE(script->CoroutineActive());
            globals[way] = CallGlobals(*script);
        }
        EXPECT_EQ(globals[1], globals[0]) << injecting;
        EXPECT_NE(globals[1].find(injecting ? "inside=true after=nil" : "inside=false after=true"),
                  std::string::npos)
            << globals[1];
        EXPECT_NE(globals[1].find("ran=2"), std::string::npos) << globals[1];
    }
}

// Each case runs on two scripts set up alike: the chunk with its numbers through RunChunk, and
// a text with the same numbers written into it through DoLuaString (the chunk itself when it
// takes no numbers, so that errors name the same source). Both must write the same lines,
// leave the same stack and set the same globals.
TEST_F(ScriptTest, RunChunkDoesWhatDoLuaStringDoes) {
    struct Case {
        char const* setup;
        char const* chunk;
        std::vector<lua_Number> args;
        char const* text;    // null: the chunk
        char const* output;  // a part of what both write; "" when nothing is written
    };
    std::string const compiled = [] {
        lua_State* L = luaL_newstate();
        luaL_loadstring(L, "ran = true");
        std::string bytes;
        lua_dump(
            L,
            [](lua_State*, void const* p, size_t n, void* out) {
                static_cast<std::string*>(out)->append(static_cast<char const*>(p), n);
                return 0;
            },
            &bytes);
        lua_close(L);
        return bytes;
    }();
    std::vector<Case> const cases = {
        {"", "got, second = ...; count = select('#', ...)", {1.5, -2, 3},
         "got, second = 1.5, -2; count = 3", ""},
        {"yozs = {{}}",
         "local x, y = ...; local yoz = yozs[1]; if yoz then yoz.position = {x, y} end "
         "got = yozs[1].position[1] .. ',' .. yozs[1].position[2]",
         {120, -4}, "local yoz = yozs[1]; if yoz then yoz.position = {120, -4} end "
         "got = yozs[1].position[1] .. ',' .. yozs[1].position[2]", ""},
        {"", "count = select('#', ...)", {}, nullptr, ""},
        {"", "x = = 1", {}, nullptr, "DoLuaString Lua Error: "},
        {"function LuaErrorMessage(m) hooked = m end", "x = = 1", {}, nullptr,
         "\n\twhen parsing x = = 1"},
        {"", "error('chunk failed')", {}, nullptr, ":1: chunk failed\n"},
        {"function _ALERT(m) return m end function LuaErrorMessage(m) hooked = m end",
         "error('chunk failed')", {}, nullptr, "\twhen running error('chunk failed')"},
        // A function returned starts as the coroutine's body, as DoLuaString starts it.
        {"", "return function() ran = true end", {}, nullptr, ""},
        {"LUA_PATH = 'other'", "path = LUA_PATH", {}, nullptr, ""},
        {"", compiled.c_str(), {}, nullptr, "precompiled chunks are not loaded"},
    };
    for (Case const& c : cases) {
        std::string outputs[2];
        std::string globals[2];
        for (int way = 0; way < 2; ++way) {
            TScript script(nullptr);
            lua_State* L = script.GetState();
            script.DoLuaString(c.setup, -1, 0);
            lua_pushliteral(L, "below");
            int const top = lua_gettop(L);
            testing::internal::CaptureStderr();
            // Twice: the second run takes the function the first compiled.
            for (int run = 0; run < 2; ++run) {
                if (way == 0) {
                    script.DoLuaString(c.text ? c.text : c.chunk, -1, 0);
                } else {
                    script.RunChunk(c.chunk, c.args.data(), int(c.args.size()));
                }
            }
            outputs[way] = testing::internal::GetCapturedStderr();
            EXPECT_EQ(lua_gettop(L), top) << c.chunk << (way ? " (chunk)" : " (text)");
            EXPECT_STREQ(lua_tostring(L, -1), "below");
            globals[way] = CallGlobals(script);
        }
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(outputs[1], outputs[0]);
        EXPECT_EQ(globals[1], globals[0]);
        if (*c.output) {
            EXPECT_NE(outputs[1].find(c.output), std::string::npos) << outputs[1];
        } else {
            EXPECT_EQ(outputs[1], "");
        }
    }

    // Two chunks in one state keep their own functions; new numbers reach the kept one.
    TScript script(nullptr);
    lua_Number one = 1, two = 2;
    script.RunChunk("got = ...", &one, 1);
    script.RunChunk("second = ...", &two, 1);
    script.RunChunk("got = ...", &two, 1);
    EXPECT_NE(CallGlobals(script).find("got=2 second=2"), std::string::npos)
        << CallGlobals(script);

    // While the coroutine is suspended the numbers are packed into the call, as for a text.
    TWaiter waiter(&script);
    Bind(script, "Wait", &waiter);
    script.DoLuaString("return function() while true do local _, f = Wait(); if f then f() end "
                       "end end",
                       -1, 0);
    ASSERT_TRUE(script.CoroutineActive());
    lua_Number const three[3] = {7, 8, 9};
    script.RunChunk("got, second, count = ...", three, 3);
    EXPECT_TRUE(script.CoroutineActive());
    EXPECT_NE(CallGlobals(script).find("got=7 second=8 count=9"), std::string::npos)
        << CallGlobals(script);
}

// The dump of the function on top of L.
std::string DumpOf(lua_State* L) {
    std::string bytes;
    lua_dump(
        L,
        [](lua_State*, void const* p, size_t n, void* out) {
            static_cast<std::string*>(out)->append(static_cast<char const*>(p), n);
            return 0;
        },
        &bytes);
    return bytes;
}

// Engine texts are found again by their address: a text changed in place, or the same text
// under another name, is still loaded as what it is now.
TEST_F(ScriptTest, EngineTextAtTheSameAddressIsLoadedAsItIsNow) {
    lua_State* L = luaL_newstate();
    qzLuaOpenLibs(L);
    char text[] = "error('one')";
    auto run = [&](char const* name) {
        EXPECT_EQ(TScript::LoadEngineText(L, text, sizeof text - 1, name), 0);
        EXPECT_EQ(qzLuaPCall(L, 0, 0, 0), LUA_ERRRUN);
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    };
    EXPECT_EQ(run("first"), "[string \"first\"]:1: one");
    EXPECT_EQ(run("first"), "[string \"first\"]:1: one");
    EXPECT_EQ(run("other"), "[string \"other\"]:1: one");
    std::memcpy(text, "error('two')", sizeof text);
    EXPECT_EQ(run("first"), "[string \"first\"]:1: two");
    std::memcpy(text, "error('one')", sizeof text);
    EXPECT_EQ(run("first"), "[string \"first\"]:1: one");
    lua_close(L);
}

TEST_F(ScriptTest, EngineTextCompiledOnceLoadsTheSameFunction) {
    std::string const text = "local n = ...\nif n < 0 then error('below zero') end\nreturn n * 2";
    lua_State* first = luaL_newstate();
    lua_State* second = luaL_newstate();
    qzLuaOpenLibs(first);
    qzLuaOpenLibs(second);
    ASSERT_EQ(TScript::LoadEngineText(first, text.data(), text.size(), "engine text"), 0);
    ASSERT_EQ(TScript::LoadEngineText(second, text.data(), text.size(), "engine text"), 0);
    // The same function as the text's own compile, debug information included.
    ASSERT_EQ(luaL_loadbuffer(first, text.data(), text.size(), "engine text"), 0);
    std::string const own = DumpOf(first);
    lua_pop(first, 1);
    EXPECT_EQ(DumpOf(first), own);
    EXPECT_EQ(DumpOf(second), own);
    for (lua_State* L : {first, second}) {
        lua_pushvalue(L, -1);
        lua_pushnumber(L, 21);
        ASSERT_EQ(qzLuaPCall(L, 1, 1, 0), 0);
        EXPECT_EQ(lua_tonumber(L, -1), 42);
        lua_pop(L, 1);
        lua_pushnumber(L, -1);
        ASSERT_EQ(qzLuaPCall(L, 1, 1, 0), LUA_ERRRUN);
        EXPECT_STREQ(lua_tostring(L, -1), "[string \"engine text\"]:2: below zero");
        lua_pop(L, 1);
    }

    // Another text under the same name is its own function, and the first stays as it was.
    std::string const other = "return 'other'";
    ASSERT_EQ(TScript::LoadEngineText(second, other.data(), other.size(), "engine text"), 0);
    ASSERT_EQ(qzLuaPCall(second, 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(second, -1), "other");
    lua_pop(second, 1);
    ASSERT_EQ(TScript::LoadEngineText(second, text.data(), text.size(), "engine text"), 0);
    EXPECT_EQ(DumpOf(second), own);
    lua_pop(second, 1);

    // A text that fails to compile fails each time, and one that is precompiled is refused.
    std::string const broken = "return = 1";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(TScript::LoadEngineText(second, broken.data(), broken.size(), "broken"),
                  LUA_ERRSYNTAX);
        EXPECT_NE(std::string(lua_tostring(second, -1)).find("[string \"broken\"]:1:"),
                  std::string::npos);
        lua_pop(second, 1);
    }
    EXPECT_EQ(TScript::LoadEngineText(second, own.data(), own.size(), "compiled"),
              LUA_ERRSYNTAX);
    EXPECT_STREQ(lua_tostring(second, -1), "Lua text: precompiled chunks are not loaded");
    lua_close(first);
    lua_close(second);
}

TEST_F(ScriptTest, ThreadScriptsShareGlobalsAndEndPaused) {
    auto* root = new TScript(nullptr);
    TScript* thread = root->NewThread();
    mPlatform->AdoptTask(thread);
    TWaiter waiter(thread);
    Bind(*thread, "Wait", &waiter);
    lua_State* L = thread->GetState();
    EXPECT_EQ(thread->GetTimeUntilReady(), -1);

    lua_getglobal(L, "_SCRIPT");
    EXPECT_EQ(lua_touserdata(L, -1), thread);
    lua_pop(L, 1);

    root->DoLuaString("shared = 'root'", -1, 0);
    thread->DoLuaString("return function() seen = shared; Wait(10); done = true end", -1, 0);
    EXPECT_EQ(Global(*root, "seen"), "root");
    EXPECT_TRUE(thread->CoroutineActive());
    EXPECT_FALSE(root->CoroutineActive());
    EXPECT_EQ(thread->GetTimeUntilReady(), -10);

    mTimer.Advance(10);
    mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
    EXPECT_EQ(Global(*root, "done"), "true");
    EXPECT_FALSE(thread->CoroutineActive());
    EXPECT_EQ(thread->GetTimeUntilReady(), -1);

    // The thread goes first; `_SCRIPT` then names the root again.
    EXPECT_TRUE(mPlatform->OrphanTask(thread));
    delete thread;
    lua_State* rootState = root->GetState();
    lua_getglobal(rootState, "_SCRIPT");
    EXPECT_EQ(lua_touserdata(rootState, -1), root);
    lua_pop(rootState, 1);
    delete root;
}

TEST_F(ScriptTest, FailingBodyPausesTheTaskAndAnotherCanStart) {
    auto* script = new TScript(nullptr);
    mPlatform->AdoptTask(script);
    TWaiter waiter(script);
    Bind(*script, "Wait", &waiter);
    script->DoLuaString("return function() Wait(5); error('body failed') end", -1, 0);
    mTimer.Advance(5);
    testing::internal::CaptureStderr();
    mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lua_resume ERROR: "), std::string::npos) << err;
    EXPECT_NE(err.find("body failed"), std::string::npos) << err;
    EXPECT_EQ(script->GetTimeUntilReady(), -1);
    EXPECT_TRUE(script->HasFailed());

    script->DoLuaString("return function() second = true; Wait(5) end", -1, 0);
    EXPECT_EQ(Global(*script, "second"), "true");
    EXPECT_TRUE(script->CoroutineActive());
    EXPECT_TRUE(mPlatform->OrphanTask(script));
    delete script;
}

// CoroutineActive keeps the body thread it looked up; a body started or dropped by anyone,
// here by resumes made on the state directly (as an animated sprite starts its animation),
// makes it look again. Without that it would read a released, perhaps collected, thread.
TEST_F(ScriptTest, CoroutineActiveFollowsBodiesChangedOutsideTheScript) {
    auto* root = new TScript(nullptr);
    TScript* thread = root->NewThread();
    TWaiter waiter(thread);
    Bind(*thread, "Wait", &waiter);
    lua_State* L = thread->GetState();
    auto start = [&](char const* body) {
        luaL_loadstring(L, body);
        return qzLuaResume(L, 0);
    };

    EXPECT_FALSE(thread->CoroutineActive());
    ASSERT_EQ(start("Wait(5); error('first failed')"), 0);
    EXPECT_TRUE(thread->CoroutineActive());
    EXPECT_EQ(qzLuaResume(L, 0), LUA_ERRRUN);
    lua_pop(L, 1);
    EXPECT_FALSE(thread->CoroutineActive());
    root->CollectGarbage();

    ASSERT_EQ(start("Wait(5); second = true"), 0);
    EXPECT_TRUE(thread->CoroutineActive());
    EXPECT_EQ(qzLuaResume(L, 0), 0);
    EXPECT_FALSE(thread->CoroutineActive());
    EXPECT_EQ(Global(*root, "second"), "true");

    // A release made on the state directly counts as a change too.
    ASSERT_EQ(start("Wait(5)"), 0);
    EXPECT_TRUE(thread->CoroutineActive());
    qzLuaReleaseCoroutine(L);
    EXPECT_FALSE(thread->CoroutineActive());
    delete thread;
    delete root;
}

// A body that fails before its first yield is reported once: the task is paused at once, so
// the next step does not resume the dead body (which only said "no function to start").
TEST_F(ScriptTest, BodyFailingAtItsFirstStepIsReportedOnceAndRecorded) {
    WriteAsset("screen.lua", "return function()\n  local t = nil\n  t.x = 1\nend\n");
    auto* script = new TScript(nullptr);
    mPlatform->AdoptTask(script);
    EXPECT_FALSE(script->HasFailed());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(script->RunScript("screen.lua"));
    mTimer.Advance(20);
    mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
    mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "lua_resume error: screen.lua:3: attempt to index local 't' (a nil value)\n");
    EXPECT_TRUE(script->HasFailed());
    EXPECT_EQ(script->GetTimeUntilReady(), -1);
    EXPECT_TRUE(mPlatform->OrphanTask(script));
    delete script;

    // A body that runs to its end is no failure.
    auto* good = new TScript(nullptr);
    good->DoLuaString("return function() done = true end", -1, 0);
    EXPECT_EQ(Global(*good, "done"), "true");
    EXPECT_FALSE(good->HasFailed());
    delete good;
}

TEST_F(ScriptTest, TableArgumentsLiveUntilTheCallsUsingThemReturn) {
    qztest::TPoisoningAllocator allocator;
    TScript script(lua_newstate(&qztest::TPoisoningAllocator::Alloc, &allocator));
    lua_State* L = script.GetState();
    TTableReader reader(&script);
    lua_pushdirectclosure(L, &reader, &TTableReader::Read);
    lua_setglobal(L, "Read");

    script.DoLuaString("got = Read({ value = 8 })", -1, 0);
    EXPECT_EQ(Global(script, "got"), "8");
    EXPECT_EQ(Global(script, "nested"), "true");

    // Handed to the script, the handle goes at the next run from native code.
    lua_pushnil(L);
    int anchors = 0;
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        anchors += lua_type(L, -2) == LUA_TLIGHTUSERDATA;
        lua_pop(L, 1);
    }
    script.DoLuaString("x = 1", -1, 0);
    lua_pushnil(L);
    int after = 0;
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        after += lua_type(L, -2) == LUA_TLIGHTUSERDATA;
        lua_pop(L, 1);
    }
    EXPECT_EQ(after, anchors - 1);
}

}  // namespace
