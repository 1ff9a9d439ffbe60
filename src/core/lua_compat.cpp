/*
 * Lets the engine start, resume and suspend Lua functions from C++ and tracks its own protected
 * calls. A function started through qzLuaResume does not run on the caller's state L but on a
 * separate body thread, which a weak-keyed registry table ties to L. Later resumes, the suspended
 * test and the release all find the body through that table. qzLuaPCall counts its nesting per
 * thread, and qzLuaCanYield reads that count. The main thread is kept in the registry, so it
 * should be registered from the main thread before other threads ask for it.
 */
#include "core/lua_compat.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace {

// Registry keys: addresses of these statics.
char sMainThreadKey;
char sCoroutinesKey;

// Engine protected calls in progress, per thread. Lua work runs on one OS thread, and few
// calls nest at a time, so a short list beats a map.
std::vector<std::pair<lua_State*, int>> sProtectedDepths;

// Finds or adds the thread's counter. The reference is good only until the list next changes, so
// callers use it at once and look it up again after running Lua.
int& ProtectedDepth(lua_State* L) {
    for (auto& entry : sProtectedDepths) {
        if (entry.first == L) {
            return entry.second;
        }
    }
    sProtectedDepths.emplace_back(L, 0);
    return sProtectedDepths.back().second;
}

void LeaveProtected(lua_State* L) {
    for (std::size_t i = 0; i < sProtectedDepths.size(); ++i) {
        if (sProtectedDepths[i].first == L) {
            if (--sProtectedDepths[i].second <= 0) {
                // The last entry fills the gap, as order does not matter. Dropping entries at zero
                // also keeps a later thread at the same address from inheriting an old count.
                sProtectedDepths[i] = sProtectedDepths.back();
                sProtectedDepths.pop_back();
            }
            return;
        }
    }
}

bool InProtectedCall(lua_State* L) {
    for (auto const& entry : sProtectedDepths) {
        if (entry.first == L) {
            return entry.second > 0;
        }
    }
    return false;
}

bool IsMainThread(lua_State* L) {
    lua_checkstack(L, 1);
    // lua_pushthread returns 1 only for the main thread of the state; the pushed value itself is
    // not needed.
    bool isMain = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    return isMain;
}

// Pushes the table that maps a thread to the thread its coroutine bodies run on. Its keys
// are weak, so a coroutine state that is collected takes its body thread with it.
void PushCoroutineTable(lua_State* L) {
    // Five slots cover the four needed while building the table and also the few values that
    // callers push on top of it without checking again.
    lua_checkstack(L, 5);
    lua_pushlightuserdata(L, &sCoroutinesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        return;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "__mode");
    lua_pushliteral(L, "k");
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, &sCoroutinesKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The thread L's bodies run on, or null. The table keeps it alive while L lives.
lua_State* CoroutineOf(lua_State* L) {
    PushCoroutineTable(L);
    lua_pushthread(L);
    lua_rawget(L, -2);
    lua_State* co = lua_tothread(L, -1);
    lua_pop(L, 2);
    return co;
}

// Stores the new thread under L, replacing an earlier body. The table entry keeps the thread from
// being collected once it is popped off L's stack.
lua_State* NewCoroutine(lua_State* L) {
    PushCoroutineTable(L);
    lua_pushthread(L);
    lua_State* co = lua_newthread(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return co;
}

// True while a thread runs, or has resumed another and waits for it.
bool IsRunning(lua_State* co) {
    lua_Debug ar;
    return lua_status(co) == 0 && lua_getstack(co, 0, &ar) != 0;
}

int ResumeError(lua_State* L, char const* message) {
    lua_pushstring(L, message);
    return LUA_ERRRUN;
}

// table.getn as 5.0 had it.
int TableGetN(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushinteger(L, qzLuaGetN(L, 1));
    return 1;
}

void OpenLibrary(lua_State* L, lua_CFunction open) {
    lua_pushcfunction(L, open);
    lua_call(L, 0, 0);
}

}  // namespace

void qzLuaRegisterMainThread(lua_State* L) {
    if (!IsMainThread(L)) {
        return;
    }
    lua_checkstack(L, 2);
    lua_pushlightuserdata(L, &sMainThreadKey);
    lua_pushthread(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

lua_State* qzLuaMainThread(lua_State* L) {
    lua_checkstack(L, 1);
    lua_pushlightuserdata(L, &sMainThreadKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    if (main) {
        return main;
    }
    qzLuaRegisterMainThread(L);
    return L;
}

void qzLuaOpenLibs(lua_State* L) {
    lua_checkstack(L, 4);
    qzLuaRegisterMainThread(L);
    OpenLibrary(L, luaopen_base);
    OpenLibrary(L, luaopen_string);
    OpenLibrary(L, luaopen_table);

    lua_getglobal(L, "table");
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "getn");
        lua_pushcfunction(L, TableGetN);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

int qzLuaPCall(lua_State* L, int nargs, int nresults, int errfunc) {
    ++ProtectedDepth(L);
    int status = lua_pcall(L, nargs, nresults, errfunc);
    // A Lua error comes back from lua_pcall as a status and does not jump past this line, so the
    // count goes down on failure too.
    LeaveProtected(L);
    return status;
}

// Takes nargs arguments from the top of L, with the function below them when nothing is suspended.
// Returns 0 both for a yield and for a normal end, which qzLuaSuspended tells apart; on failure it
// returns an error status with the message on top of L.
int qzLuaResume(lua_State* L, int nargs) {
    if (nargs < 0 || lua_gettop(L) < nargs) {
        return ResumeError(L, "resume: fewer values on the stack than arguments");
    }
    lua_State* co = CoroutineOf(L);
    if (co && lua_status(co) == LUA_YIELD) {
        if (!lua_checkstack(co, nargs)) {
            return ResumeError(L, "resume: stack overflow");
        }
        lua_xmove(L, co, nargs);
    } else if (lua_status(L) == LUA_YIELD) {
        // A coroutine that a script made and yielded: resume it where it is.
        int status = lua_resume(L, nargs);
        return status == LUA_YIELD ? 0 : status;
    } else {
        if (co && IsRunning(co)) {
            return ResumeError(L, "cannot resume non-suspended coroutine");
        }
        if (lua_gettop(L) < nargs + 1) {
            return ResumeError(L, "resume: no function to start");
        }
        // A body that ended normally has status 0 and is reused for the next function; one that
        // stopped with an error cannot be resumed and is replaced.
        if (!co || lua_status(co) != 0) {
            co = NewCoroutine(L);
        }
        lua_settop(co, 0);
        if (!lua_checkstack(co, nargs + 1)) {
            return ResumeError(L, "resume: stack overflow");
        }
        // The function travels with its arguments: with nargs 2, three values move.
        lua_xmove(L, co, nargs + 1);
    }

    int status = lua_resume(co, nargs);
    if (status == LUA_YIELD) {
        return 0;
    }
    if (status == 0) {
        lua_settop(co, 0);
        return 0;
    }
    lua_checkstack(L, 1);
    lua_xmove(co, L, 1);
    // The message must be moved off the failed thread first, because releasing the entry may leave
    // that thread open to collection.
    qzLuaReleaseCoroutine(L);
    return status;
}

bool qzLuaSuspended(lua_State* L) {
    lua_State* co = CoroutineOf(L);
    return lua_status(co ? co : L) == LUA_YIELD;
}

// Lua cannot yield across a C call boundary, so a thread inside qzLuaPCall must not yield, nor may
// the main thread or one that is not in a normal state.
bool qzLuaCanYield(lua_State* L) {
    return lua_status(L) == 0 && !IsMainThread(L) && !InProtectedCall(L);
}

void qzLuaReleaseCoroutine(lua_State* L) {
    PushCoroutineTable(L);
    lua_pushthread(L);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int qzLuaGetN(lua_State* L, int index) {
    if (!lua_istable(L, index)) {
        return 0;
    }
    lua_checkstack(L, 1);
    lua_pushliteral(L, "n");
    // The pushed key shifts relative indices by one, so -1 becomes -2; positive indices and
    // pseudo-indices stay as they are.
    lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
    if (lua_isnumber(L, -1)) {
        int n = qzLuaNumberTo<int>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        // A field "n" of zero or more overrides the real length, and a numeric string counts as a
        // number too. A negative one falls through to the measured length, which is capped at the
        // largest int.
        if (n >= 0) {
            return n;
        }
    } else {
        lua_pop(L, 1);
    }
    std::size_t length = lua_objlen(L, index);
    return length > static_cast<std::size_t>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(length);
}
