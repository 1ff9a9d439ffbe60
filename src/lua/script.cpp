#include "lua/script.h"

#include <boost/shared_ptr.hpp>

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "embedded/lua/dump_table.lua.h"
#include "files/file.h"
#include "lua/lua_bind.h"
#include "lua/lua_block_pool.h"
#include "lua/lua_memory.h"
#include "lua/lua_object_wrapper.h"
#include "lua/lua_table.h"
#include "lua/script_code.h"

str TScript::mLuaPath = "assets/?;?;../?;../../?";

namespace {

// Registry key of the script that owns the state (light userdata): `_SCRIPT` falls back to
// it when the thread script it named is deleted.
char sRootScriptKey;
// Registry key of the DumpTable chunk, loaded once per state.
char sDumpTableKey;

char const kGetClosure[] =
    "function GetClosure( f, ... ) local arg = {n = select('#', ...), ...} "
    "return function() return f( arg[1], arg[2], arg[3], arg[4], arg[5], arg[6] ); end; end";

// The engine reads and writes its own globals raw: a metatable a script put on the globals
// table must not run, or fail, inside native code.
void PushGlobal(lua_State* L, char const* name) {
    lua_checkstack(L, 2);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Sets the global name to the value on top of the stack, which is popped.
void SetGlobal(lua_State* L, char const* name) {
    lua_checkstack(L, 2);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

char const* TextOf(lua_State* L, int index) {
    char const* text = lua_tostring(L, index);
    return text ? text : lua_typename(L, lua_type(L, index));
}

// A failed call's status in words; the Lua message itself went to `_ALERT`.
char const* StatusText(int status) {
    switch (status) {
    case LUA_ERRRUN:
        return "it stopped with the Lua error above";
    case LUA_ERRMEM:
        return "Lua ran out of memory";
    case LUA_ERRERR:
        return "the Lua error handler failed";
    default:
        return "Lua gave an unknown failure";
    }
}

// `_ALERT`: the default error handler and message sink.
int LuaError(lua_State* L) {
    WriteDbg("Lua error: %s", TextOf(L, -1));
    return 0;
}

// `DebugOut`: script diagnostics go nowhere in this engine.
void LuaDebugOut(str) {}

TScript* ScriptNamed(lua_State* L, char const* global) {
    PushGlobal(L, global);
    void* script = lua_islightuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return static_cast<TScript*>(script);
}

TScript* RootScript(lua_State* L) {
    lua_checkstack(L, 1);
    lua_pushlightuserdata(L, &sRootScriptKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    void* script = lua_touserdata(L, -1);
    lua_pop(L, 1);
    return static_cast<TScript*>(script);
}

char const kPrecompiledText[] = "Lua text: precompiled chunks are not loaded";

// Registry field (a string key, out of the scripts' reach) of the table of RunChunk's
// functions by text.
char const kRunChunksField[] = "qzRunChunks";

// lua_dump hands the chunk over block by block.
int AppendBlock(lua_State*, void const* block, size_t size, void* data) {
    try {
        static_cast<std::string*>(data)->append(static_cast<char const*>(block), size);
    } catch (std::bad_alloc const&) {
        return 1;
    }
    return 0;
}

// Loads the engine's text as a chunk and runs it under a protected call; false (with a debug
// line) when either fails.
bool RunText(lua_State* L, char const* text, size_t length, char const* name) {
    int top = lua_gettop(L);
    bool ok = TScript::LoadEngineText(L, text, length, name) == 0 &&
              qzLuaPCall(L, 0, 0, 0) == 0;
    if (!ok) {
        WriteDbg("Lua error: %s", TextOf(L, -1));
    }
    lua_settop(L, top);
    return ok;
}

// Runs the DumpTable chunk as a fresh load of its text would: in L's globals, defining its
// functions anew. The state keeps the loaded chunk, so each new thread only runs it.
void DefineDumpTable(lua_State* L) {
    int top = lua_gettop(L);
    lua_checkstack(L, 3);
    lua_pushlightuserdata(L, &sDumpTableKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isfunction(L, -1)) {
        // A load gives the chunk the loading thread's globals.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_setfenv(L, -2);
    } else {
        lua_pop(L, 1);
        if (TScript::LoadEngineText(L, kEmbedded_dump_table, sizeof kEmbedded_dump_table - 1,
                                    "DumpTable") != 0) {
            WriteDbg("Lua error: %s", TextOf(L, -1));
            lua_settop(L, top);
            return;
        }
        lua_pushlightuserdata(L, &sDumpTableKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    if (qzLuaPCall(L, 0, 0, 0) != 0) {
        WriteDbg("Lua error: %s", TextOf(L, -1));
    }
    lua_settop(L, top);
}

}  // namespace

TLuaThread::~TLuaThread() { delete mAnchor; }

TScript::TScript(lua_State* L) : TScript(L ? L : TLuaMemoryLimit::NewState(), nullptr) {}

TScript::TScript(lua_State* L, TLuaThread* thread) : TAnimTask(nullptr), mState(L), mThread(thread) {
    Pause();
    LuaInit();
}

TScript::~TScript() {
    lua_State* L = mState;
    if (mThread) {
        // Tables of a call still running go on to the root script, which outlives this one.
        TScript* root = RootScript(L);
        if (qzLuaNativeDepth() > 0 && root && root != this) {
            root->mDeferred.insert(root->mDeferred.end(), mDeferred.begin(), mDeferred.end());
            mDeferred.clear();
        }
    }
    for (TLuaTable* table : mDeferred) {
        delete table;
    }
    mDeferred.clear();
    if (mThread) {
        // The state goes on without this script; a closed or dropped one takes them along.
        ReleaseKept();
    }

    if (mThread) {
        if (ScriptNamed(L, "_SCRIPT") == this) {
            TScript* root = RootScript(L);
            if (root && root != this) {
                lua_pushlightuserdata(L, root);
            } else {
                lua_pushnil(L);
            }
            SetGlobal(L, "_SCRIPT");
        }
        qzLuaReleaseCoroutine(L);
        delete mThread;
    } else if (!mLeftToPool) {
        TLuaMemoryLimit::CloseState(L);
    }
}

void TScript::LuaInit() {
    lua_State* L = mState;
    lua_checkstack(L, 4);
    if (mThread) {
        // The libraries a thread gets back include the library's own newproxy, which the
        // pool does not watch: its state may no longer be dropped whole.
        if (TLuaBlockPool* pool = TLuaBlockPool::Of(L)) {
            pool->NoteFinalizer();
        }
    }
    // A thread shares its state's globals, which go back to what the state was opened with:
    // taken from the state's image, much cheaper than making every function again.
    if (mThread && qzLuaRestoreLibraryImage(L)) {
        lua_pushlightuserdata(L, this);
        SetGlobal(L, "_SCRIPT");
        return;
    }
    bool fresh = false;
    if (!mThread) {
        lua_pushnil(L);
        fresh = lua_next(L, LUA_GLOBALSINDEX) == 0;
        if (!fresh) {
            lua_pop(L, 2);
        }
    }
    qzLuaOpenLibs(L);
    if (!mThread) {
        lua_pushlightuserdata(L, &sRootScriptKey);
        lua_pushlightuserdata(L, this);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }

    lua_pushcfunction(L, LuaError);
    SetGlobal(L, "_ALERT");
    lua_pushdirectclosure(L, &LuaDebugOut);
    SetGlobal(L, "DebugOut");
    DefineDumpTable(L);
    if (fresh) {
        qzLuaKeepLibraryImage(L);
    }
    lua_pushlightuserdata(L, this);
    SetGlobal(L, "_SCRIPT");
}

TScript* TScript::NewThread() {
    lua_State* coroutine = lua_newthread(mState);
    auto* anchor = new TLuaObjectWrapper(mState);
    return new TScript(coroutine, new TLuaThread(anchor, coroutine));
}

void TScript::DeleteDeferredTables() {
    // A bound function still running may be using a table queued during its call.
    if (qzLuaNativeDepth() > 0) {
        return;
    }
    std::vector<TLuaTable*> tables;
    tables.swap(mDeferred);
    for (TLuaTable* table : tables) {
        delete table;
    }
}

void TScript::DeferDeleteTable(TLuaTable* table) { mDeferred.push_back(table); }

int TScript::Resume(int nargs) {
    DeleteDeferredTables();
    int status = qzLuaResume(mState, nargs);
    if (status != 0) {
        WriteDbg("lua_resume ERROR: %s", TextOf(mState, -1));
        AfterError(status);
        lua_pop(mState, 1);
        mFailed = true;
    }
    return status;
}

bool TScript::Animate() {
    if (Resume(0) == 0 && CoroutineActive()) {
        return true;
    }
    Pause();
    return true;
}

bool TScript::CoroutineActive() {
    // Asked every step for every sprite: the body thread is looked up again only when some
    // thread of the state has changed its body since.
    if (!mBodyChanges) {
        mBodyChanges = qzLuaBodyChanges(mState);
        mBody = qzLuaBodyOf(mState);
        mBodySeen = *mBodyChanges;
    } else if (*mBodyChanges != mBodySeen) {
        mBody = qzLuaBodyOf(mState);
        mBodySeen = *mBodyChanges;
    }
    return lua_status(mBody ? mBody : mState) == LUA_YIELD;
}

bool TScript::InjectFunction() {
    lua_pop(mState, 1);
    return false;
}

int TScript::RunFunction(int nargs, int nresults) {
    lua_State* L = mState;
    DeleteDeferredTables();
    if (nargs < 0 || lua_gettop(L) < nargs + 1) {
        WriteDbg("TScript::RunFunction: no function below %d arguments", nargs);
        lua_pushliteral(L, "no function to run");
        return LUA_ERRRUN;
    }
    lua_checkstack(L, 4);

    if (CoroutineActive() && nresults <= 1) {
        PushKept(mAlertName, "_ALERT");
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_insert(L, 1);
        PushGlobal(L, "GetClosure");
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            RunText(L, kGetClosure, sizeof kGetClosure - 1, "GetClosure");
            PushGlobal(L, "GetClosure");
        }
        lua_insert(L, -(nargs + 2));
        int status = qzLuaPCall(L, nargs + 1, 1, 1);
        lua_remove(L, 1);
        if (status != 0) {
            AfterError(status);
            return status;
        }
        auto* closure = new TLuaFunction(L);
        closure->Push();
        bool injected = InjectFunction();
        if (!injected) {
            closure->Push();
        }
        delete closure;
        if (injected) {
            // The caller still finds the results it asked for.
            for (int i = 0; i < nresults; ++i) {
                lua_pushnil(L);
            }
            return 0;
        }
        nargs = 0;
    }

    PushKept(mAlertName, "_ALERT");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_insert(L, 1);
    int status = qzLuaPCall(L, nargs, nresults, 1);
    lua_remove(L, 1);

    if (status != 0) {
        AfterError(status);
        if (nresults >= 2) {
            WriteDbg("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)",
                     nresults, status);
        }
        return status;
    }
    if (CoroutineActive()) {
        return 0;
    }
    if (nresults == 1 && lua_isfunction(L, -1)) {
        if (GetTimeUntilReady() == -1) {
            SetDelay(0, true, true, false);
        }
        // The result stays where the caller expects it; a copy starts the body.
        lua_pushvalue(L, -1);
        int const resumed = qzLuaResume(L, 0);
        if (resumed != 0) {
            WriteDbg("lua_resume error: %s", TextOf(L, -1));
            AfterError(resumed);
            lua_pop(L, 1);
            mFailed = true;
            // The body is dead: resuming it on the next step would only report that there is
            // no function to start.
            Pause();
        }
    }
    return 0;
}

void TScript::AfterError(int status) {
    if (status != LUA_ERRMEM) {
        return;
    }
    // What the script made and nothing holds goes now, not at some later call.
    CollectGarbage();
    TLuaMemoryBudget const* budget = TLuaMemoryBudget::Of(mState);
    WriteDbg("Lua: not enough memory (the state's limit is %u MB); after a collection it "
             "holds %u KB",
             budget ? unsigned(budget->GetLimit() >> 20) : 0u,
             budget ? unsigned(budget->GetInUse() >> 10) : 0u);
}

bool TScript::CollectGarbage() {
    lua_State* L = mState;
    int top = lua_gettop(L);
    bool ok = qzLuaCollectGarbage(L) == 0;
    if (!ok) {
        WriteDbg("Lua error: %s", TextOf(L, -1));
    }
    lua_settop(L, top);
    return ok;
}

void TScript::PushKept(TKeptString& kept, char const* text) {
    lua_State* L = mState;
    if (kept.mRef != LUA_NOREF && kept.mText == text) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, kept.mRef);
        return;
    }
    lua_pushstring(L, text);
    if (kept.mRef != LUA_NOREF) {
        luaL_unref(L, LUA_REGISTRYINDEX, kept.mRef);
    }
    lua_pushvalue(L, -1);
    kept.mRef = luaL_ref(L, LUA_REGISTRYINDEX);
    kept.mText = text;
}

void TScript::ReleaseKept() {
    for (TKeptString* kept : {&mAlertName, &mPathName, &mPathText, &mCalledName}) {
        if (kept->mRef != LUA_NOREF) {
            luaL_unref(mState, LUA_REGISTRYINDEX, kept->mRef);
            kept->mRef = LUA_NOREF;
        }
    }
}

void TScript::SetLuaPath() {
    lua_checkstack(mState, 3);
    PushKept(mPathName, "LUA_PATH");
    PushKept(mPathText, mLuaPath.c_str() ? mLuaPath.c_str() : "");
    lua_rawset(mState, LUA_GLOBALSINDEX);
}

bool TScript::RunScript(str file) {
    lua_State* L = mState;
    if (file.length() == 0 || !TFile::Exists(file)) {
        return false;
    }
    int top = lua_gettop(L);
    lua_checkstack(L, 3);
    SetLuaPath();

    bool ran = false;
    str error;
    boost::shared_ptr<TScriptCode> code = TScriptCode::Get(file, mLuaPath, &error);
    int loaded = code ? luaL_loadbuffer(L, code->GetChunk().c_str(), code->GetSize(), file.c_str()) : -1;
    if (loaded == 0) {
        int status = RunFunction(0, 1);
        ran = status == 0;
        if (!ran) {
            WriteDbg("Failed to run script %s: %s", file.c_str(), StatusText(status));
        }
    } else {
        // `_ALERT` is the script's to define: call it protected.
        PushGlobal(L, "_ALERT");
        if (error.length() > 0) {
            lua_pushstring(L, error.c_str());
        } else if (loaded > 0) {
            lua_pushvalue(L, -2);
        } else {
            lua_pushstring(L, file.c_str());
        }
        if (qzLuaPCall(L, 1, 0, 0) != 0) {
            WriteDbg("_ALERT failed: %s", TextOf(L, -1));
        }
    }
    lua_settop(L, top);
    return ran;
}

int TScript::LoadText(lua_State* L, TCompiledText* cache, char const* text, size_t length,
                      char const* name) {
    lua_checkstack(L, 2);
    if (qzLuaIsPrecompiled(text, length)) {
        lua_pushstring(L, kPrecompiledText);
        return LUA_ERRSYNTAX;
    }
    if (cache && !cache->bytes.empty() && cache->text.size() == length &&
        cache->text.compare(0, length, text, length) == 0) {
        // The dump keeps the chunk's name and lines, so errors read as the text's would.
        return luaL_loadbuffer(L, cache->bytes.data(), cache->bytes.size(), name);
    }
    int status = luaL_loadbuffer(L, text, length, name);
    if (status == 0 && cache) {
        std::string bytes;
        if (lua_dump(L, AppendBlock, &bytes) == 0 && !bytes.empty()) {
            try {
                cache->text.assign(text, length);
                cache->bytes.swap(bytes);
            } catch (std::bad_alloc const&) {
                cache->bytes.clear();
            }
        }
    }
    return status;
}

int TScript::LoadEngineText(lua_State* L, char const* text, size_t length, char const* name) {
    // By name and text, so that texts of one name (a renderer's start-up text) each keep
    // theirs. Lua runs on one thread only.
    static std::map<std::string, TCompiledText> sTexts;
    // Most are constants, met again at the same address: those are found without building
    // the key, once their text is seen to be the one compiled.
    struct TSeen {
        char const* text;
        size_t length;
        std::string name;
        TCompiledText* compiled;
    };
    static std::vector<TSeen> sSeen;
    constexpr size_t kMaxSeen = 16;
    char const* label = name ? name : "";
    for (TSeen const& seen : sSeen) {
        if (seen.text == text && seen.length == length && seen.name == label &&
            seen.compiled->text.size() == length &&
            std::memcmp(seen.compiled->text.data(), text, length) == 0) {
            return LoadText(L, seen.compiled, text, length, name);
        }
    }
    std::string key = label;
    key.push_back('\0');
    key.append(text, length);
    TCompiledText* compiled = &sTexts[key];
    int status = LoadText(L, compiled, text, length, name);
    if (status == 0 && !compiled->bytes.empty()) {
        TSeen entry{text, length, label, compiled};
        if (sSeen.size() < kMaxSeen) {
            sSeen.push_back(std::move(entry));
        } else {
            static size_t sNext = 0;
            sSeen[sNext] = std::move(entry);
            sNext = (sNext + 1) % kMaxSeen;
        }
    }
    return status;
}

int TScript::PushRunChunk(char const* source) {
    lua_State* L = mState;
    lua_pushstring(L, kRunChunksField);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, kRunChunksField);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushstring(L, source);
    lua_rawget(L, -2);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        int loaded = LoadText(L, nullptr, source, std::strlen(source), source);
        if (loaded != 0) {
            lua_remove(L, -2);
            return loaded;
        }
        lua_pushstring(L, source);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    return 0;
}

void TScript::RunChunk(char const* text, lua_Number const* args, int count) {
    lua_State* L = mState;
    SetLuaPath();
    int top = lua_gettop(L);
    char const* source = text ? text : "";
    if (count < 0 || !lua_checkstack(L, count + 4)) {
        DoLuaString(source, -1, 0);
        return;
    }
    if (PushRunChunk(source) != 0) {
        ReportFailure("parsing", source, top, 0);
        return;
    }
    for (int i = 0; i < count; ++i) {
        lua_pushnumber(L, args[i]);
    }
    if (RunFunction(count, 1) == 0) {
        lua_settop(L, top);
        return;
    }
    ReportFailure("running", source, top, 0);
}

void TScript::RunChunkWith(char const* text, int nargs) {
    lua_State* L = mState;
    SetLuaPath();
    if (nargs < 0 || lua_gettop(L) < nargs) {
        WriteDbg("TScript::RunChunkWith: fewer than %d values on the stack", nargs);
        return;
    }
    int top = lua_gettop(L) - nargs;
    char const* source = text ? text : "";
    if (!lua_checkstack(L, 4)) {
        lua_settop(L, top);
        WriteDbg("TScript::RunChunkWith: no room on the stack for %s", source);
        return;
    }
    if (PushRunChunk(source) != 0) {
        ReportFailure("parsing", source, top, 0);
        return;
    }
    lua_insert(L, top + 1);
    if (RunFunction(nargs, 1) == 0) {
        lua_settop(L, top);
        return;
    }
    ReportFailure("running", source, top, 0);
}

void TScript::DoEngineText(char const* text) {
    SetLuaPath();
    int top = lua_gettop(mState);
    char const* source = text ? text : "";
    RunLoaded(LoadEngineText(mState, source, std::strlen(source), source), source, top, 0);
}

void TScript::DoCachedText(TCompiledText* cache, str text) {
    SetLuaPath();
    int top = lua_gettop(mState);
    char const* source = text.c_str() ? text.c_str() : "";
    RunLoaded(LoadText(mState, cache, source, text.c_str() ? text.length() : 0, source), source,
              top, 0);
}

void TScript::RunLoaded(int loaded, char const* source, int top, int nresults) {
    lua_State* L = mState;
    char const* phase = "parsing";
    AfterError(loaded);
    if (loaded == 0) {
        phase = "running";
        if (RunFunction(0, nresults == 0 ? 1 : nresults) == 0) {
            if (nresults == 0) {
                lua_pop(L, 1);
            }
            return;
        }
    }
    ReportFailure(phase, source, top, nresults);
}

void TScript::DoLuaString(str text, int length, int nresults, bool precompiled) {
    lua_State* L = mState;
    SetLuaPath();
    int top = lua_gettop(L);
    if (nresults < 0) {
        nresults = 0;
    }
    size_t size = length < 0 ? text.length() : static_cast<size_t>(length);
    // Never read past the text's buffer.
    size_t held = text._capacity() > 0 ? text._capacity() - 1 : 0;
    if (size > held) {
        size = held;
    }
    char const* source = text.c_str() ? text.c_str() : "";

    int loaded;
    if (!precompiled && qzLuaIsPrecompiled(source, size)) {
        lua_pushstring(L, kPrecompiledText);
        loaded = LUA_ERRSYNTAX;
    } else {
        loaded = luaL_loadbuffer(L, source, size, source);
    }
    RunLoaded(loaded, source, top, nresults);
}

void TScript::CallGlobal(char const* name, lua_Number const* args, int count, char const* text) {
    lua_State* L = mState;
    SetLuaPath();
    int top = lua_gettop(L);
    // GetClosure packs at most six arguments for a suspended coroutine.
    bool direct = name && count >= 0 && count <= 6 && lua_checkstack(L, count + 2);
    if (direct) {
        PushKept(mCalledName, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        direct = lua_isfunction(L, -1);
    }
    if (!direct) {
        lua_settop(L, top);
        DoLuaString(text ? text : "", -1, 0);
        return;
    }
    for (int i = 0; i < count; ++i) {
        lua_pushnumber(L, args[i]);
    }
    if (RunFunction(count, 0) != 0) {
        ReportFailure("running", text ? text : "", top, 0);
    }
}

void TScript::ReportFailure(char const* phase, char const* source, int top, int nresults) {
    lua_State* L = mState;
    int errorTop = lua_gettop(L);
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        str message = str::getFormatted("Lua Error: %s\n\twhen %s", lua_tostring(L, -1), phase);
        WriteDbg("DoLuaString %s %s", message.c_str(), source);
        PushGlobal(L, "LuaErrorMessage");
        if (!lua_isnil(L, -1)) {
            lua_pushstring(L, message.c_str());
            if (qzLuaPCall(L, 1, 0, 0) != 0) {
                WriteDbg("LuaErrorMessage failed: %s", TextOf(L, -1));
            }
        }
    }
    // Leave exactly what a caller asked for: nothing, or nresults values with the error on
    // top (a failed text must not grow the stack, since texts run once a frame).
    lua_settop(L, errorTop);
    lua_insert(L, top + 1);
    lua_settop(L, top + 1);
    for (int i = 1; i < nresults; ++i) {
        lua_pushnil(L);
        lua_insert(L, top + 1);
    }
    if (nresults == 0) {
        lua_settop(L, top);
    }
}

void TScript::SetGlobalString(str name, str value) {
    lua_checkstack(mState, 1);
    lua_pushstring(mState, value.c_str() ? value.c_str() : "");
    SetGlobal(mState, name.c_str() ? name.c_str() : "");
}

TLuaTable* TScript::GetGlobalTable(str name) {
    PushGlobal(mState, name.c_str() ? name.c_str() : "");
    if (!lua_istable(mState, -1)) {
        lua_pop(mState, 1);
        return nullptr;
    }
    return new TLuaTable(mState);
}

double TScript::GetGlobalNumber(str name) {
    PushGlobal(mState, name.c_str() ? name.c_str() : "");
    double value = lua_isnil(mState, -1) ? 0 : lua_tonumber(mState, -1);
    lua_pop(mState, 1);
    return value;
}

str TScript::PopString(lua_State* L) {
    size_t length = 0;
    char const* text = lua_tolstring(L, -1, &length);
    str value = text ? str(text, length) : str();
    lua_pop(L, 1);
    return value;
}

TColor TScript::PopColor(lua_State* L) {
    TColor color;
    if (lua_istable(L, -1)) {
        lua_checkstack(L, 1);
        float* parts[] = {&color.r, &color.g, &color.b, &color.a};
        for (int i = 0; i < 4; ++i) {
            lua_rawgeti(L, -1, i + 1);
            *parts[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return color;
}

bool TLuaTable::DeferDelete(TLuaTable* table) {
    if (!table) {
        return false;
    }
    TScript* script = ScriptNamed(table->GetState(), "_SCRIPT");
    if (!script) {
        return false;
    }
    script->DeferDeleteTable(table);
    return true;
}

namespace qzlua {

TLuaTable* NewTableArg(lua_State* L, int index, bool* owned) {
    lua_checkstack(L, 1);
    lua_pushvalue(L, index);
    auto* table = new TLuaTable(L);
    *owned = !TLuaTable::DeferDelete(table);
    return table;
}

void DeleteTableArg(TLuaTable* table) { delete table; }

}  // namespace qzlua
