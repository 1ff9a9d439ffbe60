// Scripts written to break the engine: the range of unpack, huge patterns, precompiled chunks
// handed to loadstring and load, failing finalizers, and fixed names given to the loaders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/lua_compat.h"
#include "lua/script.h"
#include "lua_test_state.h"
#include "support/file_fixture.h"

namespace {

using HostileScript = qztest::LuaStateTest;

// Runs text under a protected call; "ok" or the error.
std::string RunIn(lua_State* L, std::string const& text) {
    // The stack is put back to this height on both paths, so callers can run any number of scripts
    // without leaving values behind.
    int top = lua_gettop(L);
    std::string result = "ok";
    // A failed load skips the call, and either failure leaves one error value on top. Its text is
    // copied before lua_settop removes it; an error value that is not a string has no text.
    if (luaL_loadbuffer(L, text.data(), text.size(), "=test") != 0 ||
        qzLuaPCall(L, 0, 0, 0) != 0) {
        result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
    }
    lua_settop(L, top);
    return result;
}

// The values a call leaves, written out by tostring and joined with spaces, or its error.
std::string Results(lua_State* L, std::string const& call) {
    // select('#', ...) counts nils that a table length could miss, so unpack({'a', nil, 'c'}, 1,
    // 3) is reported as "a nil c (3)". An error raised by the call is caught by the inner pcall
    // and becomes the result, while a syntax error in it comes back through RunIn's status.
    std::string text =
        "local function pack(...) return {n = select('#', ...), ...} end "
        "local ok, r = pcall(function() return pack(" + call + ") end) "
        "if not ok then gResult = r return end "
        "local out = {} for i = 1, r.n do out[i] = tostring(r[i]) end "
        "gResult = table.concat(out, ' ') .. ' (' .. r.n .. ')'";
    std::string status = RunIn(L, text);
    if (status != "ok") {
        return status;
    }
    lua_getglobal(L, "gResult");
    std::string result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(none)";
    lua_pop(L, 1);
    return result;
}

TEST_F(HostileScript, UnpackGivesTheLibrarysResultsAndRefusesHugeRanges) {
    // The library's own unpack on a plain state gives the expected results of sound calls.
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    // These include a fractional start, numbers given as strings, an end past the table and empty
    // ranges. The range from 2147483647 to itself holds a single index, so it counts as sound
    // despite its size.
    char const* const sound[] = {
        "unpack({1, 2, 3})",        "unpack({1, 2, 3}, 2)",      "unpack({1, 2, 3}, 2, 5)",
        "unpack({}, 1, 0)",         "unpack({1, 2}, -1, 1)",     "unpack({1, 2, 3}, 2.7)",
        "unpack({n = 5, 1, 2})",    "unpack({'a', nil, 'c'}, 1, 3)", "unpack({}, 5, 4)",
        "unpack({}, 2147483647, 2147483647)", "unpack({1}, '1', '1')",
    };
    for (char const* call : sound) {
        EXPECT_EQ(Results(L, call), Results(plain, call)) << call;
    }
    // Wrong arguments have to fail with the library's own message. Both states run the text under
    // the same chunk name, so any position in the message agrees too.
    for (char const* call : {"unpack()", "unpack(1)", "unpack({}, 'x')"}) {
        EXPECT_EQ(Results(L, call), Results(plain, call)) << call;
    }
    lua_close(plain);

    // The first three spans hold more indices than a 32-bit int can count: 0 to 2147483647 is
    // 2147483648 values. 1e300 does not fit an int at all, and 100000 does fit but is still
    // refused.
    for (char const* call : {"unpack({}, 0, 2147483647)", "unpack({}, -2147483648, 2147483647)",
                             "unpack({}, -2147483647, 1)", "unpack({}, 1, 1e300)",
                             "unpack({}, 1, 100000)"}) {
        EXPECT_NE(Results(L, call).find("too many results to unpack"), std::string::npos) << call;
    }
}

TEST_F(HostileScript, PatternsBeyondTheLimitAreRefusedBeforeMatching) {
    // The limit is inclusive: 2048 repeats of two characters make 4096, which is accepted, and one
    // more character makes "over" too long.
    Run("huge = string.rep('a?', 400000) limit = string.rep('a?', 2048) "
        "over = limit .. 'a'");
    // The last two calls reach the functions through a string value's methods, so the limit must
    // hold on that route as well as through the string table.
    for (char const* call :
         {"string.find('aaa', huge)", "string.match('aaa', huge)",
          "string.gmatch('aaa', huge)", "string.gsub('aaa', huge, '')", "('aaa'):find(huge)",
          "('aaa'):gsub(over, '')"}) {
        std::string result = Results(L, call);
        EXPECT_NE(result.find("pattern too long"), std::string::npos) << call << ": " << result;
    }
    // At the limit the matcher runs, and its own messages still name the function.
    EXPECT_EQ(Results(L, "string.find('aaa', limit)"), "1 3 (2)");
    EXPECT_EQ(Results(L, "string.gsub('hello world', 'o', '0')"), "hell0 w0rld 2 (2)");
    EXPECT_EQ(Results(L, "string.match('key=42', '(%w+)=(%d+)')"), "key 42 (2)");
    // The fourth argument turns patterns off, so the dot is found literally at 2; as a pattern it
    // would match the first character.
    EXPECT_EQ(Results(L, "string.find('a.b', '.', 1, true)"), "2 2 (2)");
    EXPECT_EQ(Results(L, "string.find(12345, 34)"), "3 4 (2)");
    EXPECT_NE(Results(L, "string.find()").find("bad argument #1 to 'find'"), std::string::npos);
    // In a method call Lua does not count the string itself, so the missing pattern is reported as
    // argument 1 and not 2.
    EXPECT_NE(Results(L, "('x'):gsub()").find("bad argument #1 to 'gsub'"), std::string::npos);
    Run("n = 0 for w in string.gmatch('one two', '%a+') do n = n + 1 end");
    EXPECT_EQ(GlobalNumber("n"), 2);
}

TEST_F(HostileScript, LoadstringAndLoadRefusePrecompiledChunks) {
    Run("dumped = string.dump(function() return 42 end)");
    // The refusal is a nil and a message, not a raised error. The message starts with the chunk
    // name if one is given, otherwise with the function's name.
    EXPECT_EQ(Results(L, "loadstring(dumped)"),
              "nil loadstring: precompiled chunks are not loaded (2)");
    EXPECT_EQ(Results(L, "loadstring(dumped, 'anim')"),
              "nil anim: precompiled chunks are not loaded (2)");
    // Handed over whole, byte by byte, or after empty pieces.
    Run("function Pieces(list) local i = 0 return function() i = i + 1 return list[i] end end "
        "bytes = {} for i = 1, #dumped do bytes[i] = dumped:sub(i, i) end");
    // The first piece may hold a single byte or none, so the kind of chunk has to be judged from
    // the first byte that really arrives.
    for (char const* call : {"load(Pieces({dumped}))", "load(Pieces(bytes))",
                             "load(Pieces({'', dumped}))"}) {
        EXPECT_EQ(Results(L, call), "nil load: precompiled chunks are not loaded (2)") << call;
    }
    EXPECT_EQ(Results(L, "load(Pieces({dumped}), 'x')"),
              "nil x: precompiled chunks are not loaded (2)");

    // Text loads as before, its name and its errors too.
    EXPECT_EQ(Results(L, "loadstring('return 6 * 7')()"), "42 (1)");
    EXPECT_EQ(Results(L, "load(Pieces({'return ', '6 * 7'}))()"), "42 (1)");
    // The leading "=" makes Lua show the rest of the name as it is, hence "chunk:1:".
    EXPECT_EQ(Results(L, "loadstring('x = ', '=chunk')"),
              "nil chunk:1: unexpected symbol near '<eof>' (2)");
    EXPECT_EQ(Results(L, "load(Pieces({'return 1'}), '=(mine)')()"), "1 (1)");
    EXPECT_NE(Results(L, "load(function() return {} end)").find("must return a string"),
              std::string::npos);
    // The engine itself still runs the chunks it compiles.
    lua_getglobal(L, "dumped");
    size_t size;
    // The pointer leads into the Lua string, so that string stays on the stack until the chunk is
    // loaded. The size is passed along because compiled code can contain zero bytes.
    char const* bytes = lua_tolstring(L, -1, &size);
    ASSERT_EQ(luaL_loadbuffer(L, bytes, size, "compiled"), 0);
    ASSERT_EQ(qzLuaPCall(L, 0, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 42);
    // Removes the call's result and the dumped string beneath it.
    lua_pop(L, 2);
}

// A proxy whose finalizer raises an error, left for the collector.
char const kFailingFinalizer[] =
    "local p = newproxy(true) getmetatable(p).__gc = function() error('finalizer boom') end "
    "p = nil";

TEST_F(HostileScript, FailingFinalizersAreErrorsOfProtectedCalls) {
    Run(kFailingFinalizer);
    // The engine's own pushes outside any call never run the collector, so never the
    // finalizer and never Lua's panic.
    for (int i = 0; i < 20000; ++i) {
        lua_newtable(L);
        lua_pushstring(L, "garbage outside any call");
        lua_pop(L, 2);
    }
    // An explicit collection runs protected and hands the error back.
    ASSERT_EQ(qzLuaCollectGarbage(L), LUA_ERRRUN);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("finalizer boom"), std::string::npos);
    lua_pop(L, 1);
    EXPECT_EQ(qzLuaCollectGarbage(L), 0);

    // During a call the collector runs, and the finalizer's error ends that call.
    Run(kFailingFinalizer);
    // The loop itself is faultless; it only makes enough garbage for a collection to reach the
    // proxy while the call is running.
    std::string result = RunIn(L, "for i = 1, 200000 do local t = {i} end");
    EXPECT_NE(result.find("finalizer boom"), std::string::npos) << result;
    // After the failure the state still runs scripts normally.
    EXPECT_EQ(RunIn(L, "x = 1"), "ok");
}

TEST(HostileScriptOwner, AFinalizerErrorIsTheScriptsLuaErrorAndTheStateCloses) {
    testing::internal::CaptureStderr();
    {
        TScript script(nullptr);
        script.DoLuaString(kFailingFinalizer, -1, 0);
        // The first collection meets the failing finalizer and reports false; the next has nothing
        // left to fail.
        EXPECT_FALSE(script.CollectGarbage());
        EXPECT_TRUE(script.CollectGarbage());
        // This proxy is still waiting when the block ends, so its finalizer fails while the script
        // is being destroyed, which has to finish normally. The capture spans the block to include
        // that.
        script.DoLuaString(kFailingFinalizer, -1, 0);
    }
    std::string debug = testing::internal::GetCapturedStderr();
    EXPECT_NE(debug.find("Lua error: [string \"local p = newproxy(true)"), std::string::npos)
        << debug;
    EXPECT_NE(debug.find("finalizer boom"), std::string::npos) << debug;
}

TEST(HostileScriptOwner, ScriptTextThatIsPrecompiledIsRefusedUnlessTheEngineMadeIt) {
    TScript script(nullptr);
    lua_State* L = script.GetState();
    // Compiled but not run. The script counts its own runs, so the checks below can tell a refused
    // chunk from an executed one.
    ASSERT_EQ(luaL_loadstring(L, "gRan = (gRan or 0) + 1"), 0);
    std::string bytes;
    // lua_dump passes the code in pieces, and the writer returns 0 to go on. The lambda captures
    // nothing so that it converts to a plain function pointer; the string reaches it through the
    // last argument.
    lua_dump(
        L,
        [](lua_State*, void const* p, size_t n, void* out) {
            static_cast<std::string*>(out)->append(static_cast<char const*>(p), n);
            return 0;
        },
        &bytes);
    lua_pop(L, 1);
    // Built with an explicit length, since zero bytes in the chunk would otherwise cut it short.
    str chunk(bytes.data(), static_cast<unsigned long>(bytes.size()));
    testing::internal::CaptureStderr();
    script.DoLuaString(chunk, int(bytes.size()), 0);
    std::string debug = testing::internal::GetCapturedStderr();
    EXPECT_NE(debug.find("Lua text: precompiled chunks are not loaded"), std::string::npos)
        << debug;
    // The global was never set, which reads as 0. With the last argument true the same bytes run
    // once.
    EXPECT_EQ(script.GetGlobalNumber("gRan"), 0);
    script.DoLuaString(chunk, int(bytes.size()), 0, true);
    EXPECT_EQ(script.GetGlobalNumber("gRan"), 1);
}

// The death test runs its block in a child process, so the panic ends that process and not the
// test program.
TEST(HostileScriptPanic, PanicWritesTheErrorAndStops) {
    EXPECT_DEATH(
        {
            lua_State* L = luaL_newstate();
            qzLuaOpenLibs(L);
            lua_pushstring(L, "unprotected trouble");
            lua_error(L);
        },
        "Lua panic, an error outside any protected call: unprotected trouble");
}

// Adds a Lua state with the engine's libraries to the file fixture. The base is set up first and
// torn down last, so the state lives entirely within the file layer's lifetime.
class FixedNames : public FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        L = luaL_newstate();
        qzLuaOpenLibs(L);
    }
    void TearDown() override {
        lua_close(L);
        FileLayerTest::TearDown();
    }
    lua_State* L = nullptr;
};

TEST_F(FixedNames, ScriptLoadersRefuseThemAsMissingFilesWhileTheProgramLoadsThem) {
    Write("outside/secret.lua", "secret = 'read'");
    Write("assets/mine.lua", "mine = 'loaded'");
    // The scan follows the writes so that it can find mine.lua, which the scripts later load by
    // its logical name.
    TFile::ScanForResources();
    std::string present = "::" + Path("outside/secret.lua");
    std::string absent = "::" + Path("outside/absent.lua");
    for (std::string const& name : {present, absent}) {
        // The file that exists and the one that does not must give the same words, so a script
        // cannot learn which is there. loadfile returns the message after nil, while dofile raises
        // it.
        EXPECT_EQ(Results(L, "loadfile('" + name + "')"), "nil cannot open " + name + " (2)");
        EXPECT_EQ(RunIn(L, "dofile('" + name + "')"), "cannot open " + name);
    }
    // require puts the package name in place of "?", so this path leads to the existing
    // secret.lua. With LUA_PATH set to "?" alone, the package name is the whole path.
    std::string folder = "::" + Path("outside/");
    std::string error = RunIn(L, "LUA_PATH = '" + folder + "?.lua' require('secret')");
    EXPECT_NE(error.find("could not load package 'secret'"), std::string::npos) << error;
    EXPECT_NE(RunIn(L, "LUA_PATH = '?' require('" + present + "')").find("could not load"),
              std::string::npos);
    // Still nil, so none of the attempts above ran the file.
    lua_getglobal(L, "secret");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    // Logical names still load from scripts, and the program loads its fixed names.
    EXPECT_EQ(RunIn(L, "dofile('mine.lua') LUA_PATH = '?.lua' require('mine')"), "ok");
    // The same name that scripts were refused loads through the engine's own function, which
    // leaves the compiled chunk on the stack for the call that follows.
    ASSERT_EQ(qzLuaLoadFile(L, present.c_str()), 0);
    ASSERT_EQ(qzLuaPCall(L, 0, 0, 0), 0);
    lua_getglobal(L, "secret");
    EXPECT_STREQ(lua_tostring(L, -1), "read");
    lua_pop(L, 1);
}

}  // namespace
