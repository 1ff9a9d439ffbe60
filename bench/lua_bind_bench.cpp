// Cost of a call from Lua into a bound member (liveness test, argument conversion, result)
// against a hand-written lua_CFunction doing the same work.
#include <benchmark/benchmark.h>

#include "lua/lua_bind.h"
#include "lua/script.h"

namespace {

class TCounter : public TLuaBoundObject {
public:
    int Add(int v) { return mTotal += v; }
    int mTotal = 0;
};

TCounter sPlainCounter;

int PlainAdd(lua_State* L) {
    lua_pushnumber(L, sPlainCounter.Add(static_cast<int>(lua_tonumber(L, 1))));
    return 1;
}

void RunLoop(benchmark::State& state, lua_State* L) {
    luaL_loadstring(L, "for i = 1, 1000 do Add(i) end");
    int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_call(L, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_BoundMemberCall(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    qzLuaOpenLibs(L);
    TCounter counter;
    lua_pushdirectclosure(L, &counter, &TCounter::Add);
    lua_setglobal(L, "Add");
    RunLoop(state, L);
    lua_close(L);
}
BENCHMARK(BM_BoundMemberCall);

void BM_PlainCFunctionCall(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    qzLuaOpenLibs(L);
    lua_register(L, "Add", PlainAdd);
    RunLoop(state, L);
    lua_close(L);
}
BENCHMARK(BM_PlainCFunctionCall);

}  // namespace

// A new coroutine script on a state that already holds a script's globals, as an animation
// restart makes one.
void BM_ScriptNewThread(benchmark::State& state) {
    TScript root(nullptr);
    int made = 0;
    for (auto _ : state) {
        delete root.NewThread();
        if (++made % 256 == 0) {
            state.PauseTiming();
            root.CollectGarbage();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ScriptNewThread);
