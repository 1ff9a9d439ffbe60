// A Lua state with the engine's libraries, for the Lua tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lua/lua_compat.h"

namespace qztest {

// Lua's own code is not instrumented, so the sanitizer misses its reads of freed memory.
// This allocator fills every freed block with garbage and keeps it until the test ends: a
// Lua call on a freed thread or object then reads wild pointers and crashes the test.
class TPoisoningAllocator {
public:
    ~TPoisoningAllocator() {
        for (void* block : mFreed) {
            std::free(block);
        }
    }

    static void* Alloc(void* self, void* block, size_t oldSize, size_t newSize) {
        auto* allocator = static_cast<TPoisoningAllocator*>(self);
        if (newSize == 0) {
            allocator->Retire(block, oldSize);
            return nullptr;
        }
        void* fresh = std::malloc(newSize);
        if (fresh && block) {
            std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
            allocator->Retire(block, oldSize);
        }
        return fresh;
    }

private:
    void Retire(void* block, size_t size) {
        if (block) {
            std::memset(block, 0xDB, size);
            mFreed.push_back(block);
        }
    }

    std::vector<void*> mFreed;
};

class LuaStateTest : public testing::Test {
protected:
    LuaStateTest() : L(lua_newstate(&TPoisoningAllocator::Alloc, &mAllocator)) {
        qzLuaOpenLibs(L);
    }
    ~LuaStateTest() override {
        if (L) {
            lua_close(L);
        }
    }

    // Runs Lua text; fails the test on an error.
    void Run(std::string const& text) {
        int top = lua_gettop(L);
        if (luaL_loadbuffer(L, text.data(), text.size(), "test") != 0 ||
            lua_pcall(L, 0, 0, 0) != 0) {
            ADD_FAILURE() << "Lua: " << lua_tostring(L, -1);
        }
        lua_settop(L, top);
    }

    double GlobalNumber(char const* name) {
        lua_getglobal(L, name);
        double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    std::string GlobalString(char const* name) {
        lua_getglobal(L, name);
        char const* text = lua_tostring(L, -1);
        std::string value = text ? text : "(not a string)";
        lua_pop(L, 1);
        return value;
    }

    // Number of registry entries under light-userdata keys, where handles anchor values;
    // compared before and after, it counts the anchors a test left behind.
    int CountAnchors() {
        int count = 0;
        lua_pushnil(L);
        while (lua_next(L, LUA_REGISTRYINDEX)) {
            if (lua_type(L, -2) == LUA_TLIGHTUSERDATA) {
                ++count;
            }
            lua_pop(L, 1);
        }
        return count;
    }

    TPoisoningAllocator mAllocator;
    lua_State* L;
};

}  // namespace qztest
