// Lua chunks loaded through the file layer: loose files, archive entries, memory files.
#include <gtest/gtest.h>

#include <string>

#include "lua/lua_compat.h"
#include "support/file_fixture.h"

namespace {

// Joins the file layer's fixture with a Lua state. The state is opened after the base is set up
// and closed before it is torn down, so the file layer is there for as long as the state lives.
class LuaLoad : public FileLayerTest {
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

    // Runs Lua text and returns "ok" or the error message.
    std::string Run(std::string const& text) {
        int top = lua_gettop(L);
        std::string result = "ok";
        // The leading = makes Lua use the rest of the name as it stands in messages. lua_pcall
        // runs only if the text compiled, and either failure leaves its message on top of the
        // stack.
        if (luaL_loadbuffer(L, text.data(), text.size(), "=test") != 0 ||
            lua_pcall(L, 0, 0, 0) != 0) {
            // Copied before lua_settop removes the message from the stack.
            result = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return result;
    }

    // Gives a global as text: strings and numbers as Lua writes them (7 gives "7"), booleans as
    // true or false, anything else as its type name, so an unset global reads "nil".
    std::string Global(char const* name) {
        lua_getglobal(L, name);
        char const* text = lua_tostring(L, -1);
        std::string value = text                  ? text
                            : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                   : lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
};

TEST_F(LuaLoad, FilesFromDiskArchivesAndMemory) {
    Write("assets/loose.lua", "loose = 'disk'");
    Pack("assets/scripts.qzp", {{"packed/inner.lua", "packed = 'archive'\r\nreturn 7"}});
    // Comes after the files are written and packed, so that the scan can find them.
    TFile::ScanForResources();
    static char const memory[] = "memory = 'block'";
    // The size leaves out the terminating zero, so the file holds exactly the Lua text.
    TFile::AddMemoryFile("mem.lua", const_cast<char*>(memory), sizeof memory - 1);

    EXPECT_EQ(Run("dofile('loose.lua')"), "ok");
    EXPECT_EQ(Global("loose"), "disk");
    // The case differs from the packed name and the file must still be found; dofile also passes
    // on the chunk's return value.
    EXPECT_EQ(Run("r = dofile('Packed/Inner.lua')"), "ok");
    EXPECT_EQ(Global("packed"), "archive");
    EXPECT_EQ(Global("r"), "7");
    EXPECT_EQ(Run("f = loadfile('mem.lua'); f()"), "ok");
    EXPECT_EQ(Global("memory"), "block");
}

TEST_F(LuaLoad, ErrorsNameTheFileAndLine) {
    Write("assets/bad.lua", "#!/usr/bin/lua first line skipped\nx = 1\ny = = 2\n");
    Write("assets/continue.lua", "for i = 1, 2 do\n  continue\nend\n");
    Write("assets/bits.lua", "x = 1 & 2\n");
    TFile::ScanForResources();
    // loadfile returns nil and a message instead of raising, so Run reports "ok"; dofile, further
    // down, raises.
    EXPECT_EQ(Run("f, message = loadfile('bad.lua')"), "ok");
    EXPECT_EQ(Global("f"), "nil");
    EXPECT_NE(Global("message").find("bad.lua:3:"), std::string::npos) << Global("message");
    // The dialect additions are not part of the language: a syntax error names the line.
    EXPECT_EQ(Run("f, message = loadfile('continue.lua')"), "ok");
    EXPECT_NE(Global("message").find("continue.lua:3:"), std::string::npos) << Global("message");
    EXPECT_EQ(Run("f, message = loadfile('bits.lua')"), "ok");
    EXPECT_NE(Global("message").find("bits.lua:1:"), std::string::npos) << Global("message");
    EXPECT_EQ(Run("f, message = loadfile('missing.lua')"), "ok");
    EXPECT_EQ(Global("message"), "cannot open missing.lua");
    EXPECT_NE(Run("dofile('missing.lua')").find("cannot open missing.lua"), std::string::npos);
}

TEST_F(LuaLoad, PrecompiledChunksAreRefused) {
    // A real chunk, dumped by Lua itself.
    ASSERT_EQ(luaL_loadstring(L, "compiled = true"), 0);
    std::string bytes;
    lua_dump(
        L,
        [](lua_State*, void const* p, size_t n, void* out) {
            // lua_dump may deliver the chunk in several pieces, so they are appended; returning 0
            // lets it go on.
            static_cast<std::string*>(out)->append(static_cast<char const*>(p), n);
            return 0;
        },
        &bytes);
    lua_pop(L, 1);
    Write("assets/compiled.lua", bytes);
    // The same bytes behind a skipped first line: the refusal must look at what follows that line
    // too.
    Write("assets/hashed.lua", "#!comment\n" + bytes);
    TFile::ScanForResources();
    for (char const* name : {"compiled.lua", "hashed.lua"}) {
        EXPECT_EQ(qzLuaLoadFile(L, name), LUA_ERRSYNTAX) << name;
        EXPECT_NE(std::string(lua_tostring(L, -1)).find("precompiled"), std::string::npos);
        lua_pop(L, 1);
    }
    EXPECT_NE(Run("require('compiled.lua')").find("precompiled"), std::string::npos);
    // Still nil, so the chunk's assignment never ran.
    EXPECT_EQ(Global("compiled"), "nil");
}

TEST_F(LuaLoad, RequireReadsLuaPathAtEachCall) {
    // count goes up each time the file runs, which tells a second load from a recorded result.
    Write("assets/lib/mod.lua", "count = (count or 0) + 1; return { name = _REQUIREDNAME }");
    Write("assets/other/mod.lua", "return 'other'");
    Write("assets/plain.lua", "plain = true");
    TFile::ScanForResources();

    // The templates are tried in order: nowhere/mod does not exist, so lib/mod.lua is loaded. The
    // second require returns the recorded table, leaving count at 1.
    EXPECT_EQ(Run("LUA_PATH = 'nowhere/?;lib/?.lua'; a = require('mod'); b = require('mod')"),
              "ok");
    EXPECT_EQ(Global("count"), "1");
    EXPECT_EQ(Run("same = (a == b); name = a.name"), "ok");
    EXPECT_EQ(Global("same"), "true");
    EXPECT_EQ(Global("name"), "mod");

    // A chunk that returns nothing is recorded as true.
    EXPECT_EQ(Run("LUA_PATH = '?'; p = require('plain.lua')"), "ok");
    EXPECT_EQ(Global("p"), "true");
    // Clearing the record forces a new search; otherwise require would return the table from lib.
    EXPECT_EQ(Run("LUA_PATH = 'other/?.lua'; _LOADED.mod = nil; o = require('mod')"), "ok");
    EXPECT_EQ(Global("o"), "other");

    std::string error = Run("LUA_PATH = 'x/?;y/?'; require('absent')");
    EXPECT_NE(error.find("could not load package 'absent' from path 'x/?;y/?'"), std::string::npos)
        << error;
}

}  // namespace
