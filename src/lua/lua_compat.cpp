#include "lua/lua_compat.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "files/file.h"
#include "lua/lua_memory.h"

namespace {

// Registry keys: addresses of these statics.
char sMainThreadKey;
char sCoroutinesKey;
char sBodyChangesKey;
// The library image: the globals and library entries a fresh state was opened with.
char sLibraryImageKey;

int sNativeDepth = 0;

// Engine protected calls in progress, per thread. Lua work runs on one OS thread, and few
// calls nest at a time, so a short list beats a map.
std::vector<std::pair<lua_State*, int>> sProtectedDepths;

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

// Engine calls in progress per state (by main thread). The collector runs only while one is:
// a `__gc` metamethod that raises an error then fails a protected call instead of reaching
// Lua's panic from an unprotected push of the engine. Restarting it makes it step at its
// first allocation, so a call restarts it only when there is garbage worth the step: the
// state has grown by kCollectAfterBytes since the collector last ran, or the call itself
// allocates that much (seen by a count hook).
constexpr std::size_t kCollectAfterBytes = 1024;
// Instructions between two looks at what the call has allocated.
constexpr int kAllocationCheckInstructions = 256;

char sCollectedAtKey;

struct TStateCalls {
    lua_State* main;
    int depth;
    // The state's size when the outermost call began.
    std::size_t startBytes;
    // The collector was restarted during this call.
    bool collecting;
};
std::vector<TStateCalls> sStateCalls;

// What EnterEngineCall hands to LeaveEngineCall.
struct TEngineCall {
    lua_State* main;
    // The thread that got the allocation hook from this call, or null.
    lua_State* hooked;
};

TStateCalls* CallsOf(lua_State* main) {
    for (auto& entry : sStateCalls) {
        if (entry.main == main) {
            return &entry;
        }
    }
    return nullptr;
}

std::size_t StateBytes(lua_State* L) {
    return std::size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + std::size_t(lua_gc(L, LUA_GCCOUNTB, 0));
}

// The state's size after the collector last ran; 0 before it ever ran.
std::size_t CollectedAt(lua_State* L) {
    lua_pushlightuserdata(L, &sCollectedAtKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    std::size_t bytes = std::size_t(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return bytes;
}

void SetCollectedAt(lua_State* L, std::size_t bytes) {
    lua_pushlightuserdata(L, &sCollectedAtKey);
    lua_pushnumber(L, lua_Number(bytes));
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void StartCollecting(lua_State* L, TStateCalls* calls) {
    lua_gc(L, LUA_GCRESTART, 0);
    calls->collecting = true;
}

void AllocationHook(lua_State* L, lua_Debug*) {
    TStateCalls* calls = CallsOf(qzLuaMainThread(L));
    if (calls && !calls->collecting) {
        if (StateBytes(L) < calls->startBytes + kCollectAfterBytes) {
            return;
        }
        StartCollecting(L, calls);
    }
    // Collecting now, or a thread made during a call that has ended: no more looks.
    lua_sethook(L, nullptr, 0, 0);
}

// running: the thread the call runs Lua on (L, or the body thread of a resume).
TEngineCall EnterEngineCall(lua_State* L, lua_State* running) {
    lua_checkstack(L, 2);
    lua_State* main = qzLuaMainThread(L);
    TStateCalls* calls = CallsOf(main);
    if (!calls) {
        sStateCalls.push_back({main, 0, 0, false});
        calls = &sStateCalls.back();
    }
    if (calls->depth++ == 0) {
        calls->startBytes = StateBytes(L);
        calls->collecting = false;
        if (calls->startBytes >= CollectedAt(L) + kCollectAfterBytes) {
            StartCollecting(L, calls);
        }
    }
    TEngineCall call{main, nullptr};
    if (TLuaMemoryBudget* budget = TLuaMemoryBudget::Of(main)) {
        budget->EnterProtected();
    }
    if (!calls->collecting) {
        if (!lua_gethook(running)) {
            lua_sethook(running, AllocationHook, LUA_MASKCOUNT, kAllocationCheckInstructions);
            call.hooked = running;
        } else if (lua_gethook(running) != AllocationHook) {
            // A hook of someone else's stays; the collector runs as it always could.
            StartCollecting(L, calls);
        }
    }
    return call;
}

void LeaveEngineCall(lua_State* L, TEngineCall const& call) {
    if (call.hooked && lua_gethook(call.hooked) == AllocationHook) {
        lua_sethook(call.hooked, nullptr, 0, 0);
    }
    if (TLuaMemoryBudget* budget = TLuaMemoryBudget::Of(call.main)) {
        budget->LeaveProtected();
    }
    for (std::size_t i = 0; i < sStateCalls.size(); ++i) {
        if (sStateCalls[i].main == call.main) {
            if (--sStateCalls[i].depth <= 0) {
                bool collected = sStateCalls[i].collecting;
                sStateCalls[i] = sStateCalls.back();
                sStateCalls.pop_back();
                // Also after a script's own collectgarbage(), which restarts the collector.
                lua_gc(L, LUA_GCSTOP, 0);
                if (collected) {
                    lua_checkstack(L, 2);
                    SetCollectedAt(L, StateBytes(L));
                }
            }
            return;
        }
    }
}

bool IsMainThread(lua_State* L) {
    lua_checkstack(L, 1);
    bool isMain = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    return isMain;
}

// Pushes the table that maps a thread to the thread its coroutine bodies run on. Its keys
// are weak, so a coroutine state that is collected takes its body thread with it.
void PushCoroutineTable(lua_State* L) {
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

// The state's count of changes to its table of body threads, in a userdata that lives as
// long as the state, so that a holder of the address reads it without a lookup.
unsigned long long* BodyChanges(lua_State* L) {
    lua_checkstack(L, 2);
    lua_pushlightuserdata(L, &sBodyChangesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* changes = static_cast<unsigned long long*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!changes) {
        changes = static_cast<unsigned long long*>(lua_newuserdata(L, sizeof *changes));
        *changes = 0;
        lua_pushlightuserdata(L, &sBodyChangesKey);
        lua_insert(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return changes;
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

lua_State* NewCoroutine(lua_State* L) {
    ++*BodyChanges(L);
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

// Source handed to lua_load from a file-layer handle.
struct TFileSource {
    TFile* file;
    bool feedNewline;  // a skipped '#' line still counts as a line
    char buffer[LUAL_BUFFERSIZE];
};

char const* ReadSource(lua_State*, void* data, size_t* size) {
    auto* source = static_cast<TFileSource*>(data);
    if (source->feedNewline) {
        source->feedNewline = false;
        *size = 1;
        return "\n";
    }
    *size = qz_read(source->file, source->buffer, sizeof source->buffer);
    return *size > 0 ? source->buffer : nullptr;
}

// The program's own fixed names ("::" and a disk path) are not for scripts: through them a
// script could run or probe any file on the disk. They fail as a missing file does.
int LoadScriptFile(lua_State* L, char const* name) {
    if (name[0] == ':' && name[1] == ':') {
        lua_pushfstring(L, "cannot open %s", name);
        return LUA_ERRFILE;
    }
    return qzLuaLoadFile(L, name);
}

int EngineLoadFile(lua_State* L) {
    char const* name = luaL_checkstring(L, 1);
    if (LoadScriptFile(L, name) == 0) {
        return 1;
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int EngineDoFile(lua_State* L) {
    char const* name = luaL_checkstring(L, 1);
    int top = lua_gettop(L);
    if (LoadScriptFile(L, name) != 0) {
        return lua_error(L);
    }
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - top;
}

char const kDefaultLuaPath[] = "?;?.lua";

// The next entry of a ';'-separated path list, with '?' replaced by the name, pushed; returns
// the rest of the list, or null when the list is used up.
char const* PushNextCandidate(lua_State* L, char const* path, char const* name) {
    if (*path == '\0') {
        return nullptr;
    }
    char const* end = std::strchr(path, ';');
    size_t length = end ? static_cast<size_t>(end - path) : std::strlen(path);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < length; ++i) {
        if (path[i] == '?') {
            luaL_addstring(&b, name);
        } else {
            luaL_addchar(&b, path[i]);
        }
    }
    luaL_pushresult(&b);
    return end ? end + 1 : path + length;
}

// require as 5.0 had it: the global LUA_PATH read at each call, '?' replaced by the name as
// given, the first file that opens is run, and its result is recorded in `_LOADED`.
int EngineRequire(lua_State* L) {
    char const* name = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    lua_getglobal(L, "_LOADED");
    if (!lua_istable(L, 2)) {
        return luaL_error(L, "'_LOADED' is not a table");
    }
    lua_pushvalue(L, 1);
    lua_rawget(L, 2);
    if (lua_toboolean(L, -1)) {
        return 1;
    }
    lua_pop(L, 1);

    lua_getglobal(L, "LUA_PATH");  // index 3, keeps the list alive while it is walked
    char const* path = lua_isstring(L, 3) ? lua_tostring(L, 3) : kDefaultLuaPath;
    int status = LUA_ERRFILE;
    while (status == LUA_ERRFILE) {
        lua_settop(L, 3);
        path = PushNextCandidate(L, path, name);
        if (!path) {
            break;
        }
        status = LoadScriptFile(L, lua_tostring(L, -1));
    }
    if (status == LUA_ERRFILE) {
        lua_getglobal(L, "LUA_PATH");
        return luaL_error(L, "could not load package '%s' from path '%s'", name,
                          lua_isstring(L, -1) ? lua_tostring(L, -1) : kDefaultLuaPath);
    }
    if (status != 0) {
        return luaL_error(L, "error loading package '%s' (%s)", name, lua_tostring(L, -1));
    }

    // Stack: name, _LOADED, LUA_PATH, candidate, chunk.
    lua_getglobal(L, "_REQUIREDNAME");
    lua_insert(L, -2);
    lua_pushvalue(L, 1);
    lua_setglobal(L, "_REQUIREDNAME");
    lua_call(L, 0, 1);
    lua_insert(L, -2);
    lua_setglobal(L, "_REQUIREDNAME");
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, -2);
    lua_rawset(L, 2);
    return 1;
}

// unpack as the base library has it, with the size check done without overflow: the
// library's own relies on signed wrap-around and writes past the stack when it happens.
int SafeUnpack(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    int first = qzLuaNumberTo<int>(luaL_optnumber(L, 2, 1));
    int last;
    if (lua_isnoneornil(L, 3)) {
        std::size_t length = lua_objlen(L, 1);
        last = length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
    } else {
        last = qzLuaNumberTo<int>(luaL_checknumber(L, 3));
    }
    if (first > last) {
        return 0;
    }
    long long count = static_cast<long long>(last) - first + 1;
    if (count >= INT_MAX || !lua_checkstack(L, static_cast<int>(count))) {
        return luaL_error(L, "too many results to unpack");
    }
    for (long long i = 0; i < count; ++i) {
        lua_rawgeti(L, 1, static_cast<int>(first + i));
    }
    return static_cast<int>(count);
}

// The string library's matcher recurses once per pattern item on the C stack; a pattern
// longer than this is refused before it runs.
constexpr std::size_t kMaxPatternBytes = 4096;

// string.find, match, gmatch and gsub: the pattern's length is checked, then the library's
// own function runs in this same call, so its messages name the function as before.
int CheckedPatternCall(lua_State* L) {
    std::size_t length = 0;
    if (lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER) {
        lua_tolstring(L, 2, &length);
    }
    if (length > kMaxPatternBytes) {
        return luaL_error(L, "pattern too long (%d bytes, at most %d)", static_cast<int>(length),
                          static_cast<int>(kMaxPatternBytes));
    }
    lua_CFunction library = lua_tocfunction(L, lua_upvalueindex(1));
    return library(L);
}

void CheckPatternsOf(lua_State* L, char const* name) {
    lua_getglobal(L, "string");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, name);
    if (lua_iscfunction(L, -1)) {
        lua_pushcclosure(L, CheckedPatternCall, 1);
        lua_setfield(L, -2, name);
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

char const kPrecompiledMessage[] = "%s: precompiled chunks are not loaded";

bool IsPrecompiled(char const* text, std::size_t size) {
    return size > 0 && text[0] == LUA_SIGNATURE[0];
}

// loadstring as the base library has it, for text only.
int EngineLoadString(lua_State* L) {
    std::size_t size;
    char const* text = luaL_checklstring(L, 1, &size);
    char const* name = luaL_optstring(L, 2, text);
    int status;
    if (IsPrecompiled(text, size)) {
        lua_pushfstring(L, kPrecompiledMessage, lua_isnoneornil(L, 2) ? "loadstring" : name);
        status = LUA_ERRSYNTAX;
    } else {
        status = luaL_loadbuffer(L, text, size, name);
    }
    if (status == 0) {
        return 1;
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// The reader of load: the function at index 1 is called for each piece, the piece kept at
// index 3. A first piece that begins a precompiled chunk ends the input.
struct TPieceReader {
    bool first;
    bool precompiled;
};

char const* ReadPiece(lua_State* L, void* data, std::size_t* size) {
    auto* reader = static_cast<TPieceReader*>(data);
    if (reader->precompiled) {
        // The parser may ask again after the end; the rest is never read.
        *size = 0;
        return nullptr;
    }
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) {
        luaL_error(L, "reader function must return a string");
    }
    lua_replace(L, 3);
    char const* piece = lua_tolstring(L, 3, size);
    if (reader->first && *size > 0) {
        reader->first = false;
        if (IsPrecompiled(piece, *size)) {
            reader->precompiled = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

// load as the base library has it, for text only.
int EngineLoad(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    char const* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 3);
    TPieceReader reader = {true, false};
    int status = lua_load(L, ReadPiece, &reader, name);
    if (status == 0 && reader.precompiled) {
        lua_pop(L, 1);
        lua_pushfstring(L, kPrecompiledMessage, lua_isnoneornil(L, 2) ? "load" : name);
        status = LUA_ERRSYNTAX;
    }
    if (status == 0) {
        return 1;
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// Lua's panic: an error outside every protected call. Returning would let Lua end the
// process with exit(), running static destructors over a state left mid-error, so the
// cause is written and the process stops here.
int Panic(lua_State* L) {
    char const* message = lua_tostring(L, -1);
    WriteDbg("Lua panic, an error outside any protected call: %s",
             message ? message : "(not a text)");
    std::abort();
}

int CollectAll(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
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

    lua_register(L, "unpack", SafeUnpack);
    for (char const* name : {"find", "match", "gmatch", "gsub"}) {
        CheckPatternsOf(L, name);
    }
    lua_register(L, "loadstring", EngineLoadString);
    lua_register(L, "load", EngineLoad);
    // The base library's own loadfile and dofile read the disk directly.
    lua_register(L, "loadfile", EngineLoadFile);
    lua_register(L, "dofile", EngineDoFile);
    lua_register(L, "require", EngineRequire);
    lua_getglobal(L, "_LOADED");
    bool haveLoaded = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!haveLoaded) {
        lua_newtable(L);
        lua_setglobal(L, "_LOADED");
    }

    lua_atpanic(L, Panic);
    // Made now, so that the registry's entries stay as they are from here on. Opening the
    // libraries again on a thread leaves the collector's record alone.
    lua_pushlightuserdata(L, &sCollectedAtKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool recorded = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!recorded) {
        SetCollectedAt(L, 0);
    }
    if (!CallsOf(qzLuaMainThread(L))) {
        lua_gc(L, LUA_GCSTOP, 0);
    }
}

namespace {

// The image's slots: the tables as they were opened, then their entries as arrays of keys and
// values in turn, then the image's Lua functions (the engine's own texts).
enum {
    kImageGlobals = 1,
    kImageString,
    kImageTable,
    kImageCoroutine,
    kImageGlobalEntries,
    kImageStringEntries,
    kImageTableEntries,
    kImageCoroutineEntries,
    kImageLuaFunctions,
    kImageSlots = kImageLuaFunctions
};

// Globals that opening the libraries sets only when they are missing (the library tables and
// the require list), so the image never puts them back.
bool SetOnlyWhenMissing(lua_State* L, int key) {
    if (lua_type(L, key) != LUA_TSTRING) {
        return false;
    }
    char const* name = lua_tostring(L, key);
    return std::strcmp(name, "string") == 0 || std::strcmp(name, "table") == 0 ||
           std::strcmp(name, "coroutine") == 0 || std::strcmp(name, "_LOADED") == 0;
}

// A stack index that stays put while values are pushed (pseudo-indices are left as they are).
int AbsoluteIndex(lua_State* L, int index) {
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// Pushes the entries of the table at index as one array, key and value in turn, leaving out
// the set-when-missing globals when asked. Lua functions among the values are appended to
// the array at functions (an index, or 0).
void PushEntriesOf(lua_State* L, int index, bool globals, int functions) {
    index = AbsoluteIndex(L, index);
    lua_checkstack(L, 4);
    lua_newtable(L);
    int entries = lua_gettop(L);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        if (!(globals && SetOnlyWhenMissing(L, -2))) {
            if (functions && lua_isfunction(L, -1) && !lua_iscfunction(L, -1)) {
                lua_pushvalue(L, -1);
                lua_rawseti(L, functions, int(lua_objlen(L, functions)) + 1);
            }
            lua_pushvalue(L, -2);
            lua_rawseti(L, entries, ++count);
            lua_pushvalue(L, -1);
            lua_rawseti(L, entries, ++count);
        }
        lua_pop(L, 1);
    }
}

// Sets, raw, every key and value of the array on top of the stack into the table at index,
// and pops the array.
void PutEntriesBack(lua_State* L, int index) {
    index = AbsoluteIndex(L, index);
    int entries = lua_gettop(L);
    int count = int(lua_objlen(L, entries));
    for (int i = 1; i < count; i += 2) {
        lua_rawgeti(L, entries, i);
        lua_rawgeti(L, entries, i + 1);
        lua_rawset(L, index);
    }
    lua_pop(L, 1);
}

// The library table the image holds at slot, when the globals still name it under name and
// nothing but raw sets could reach it (no metatable): pushed, true. Otherwise nothing pushed.
bool PushKeptLibrary(lua_State* L, int image, int slot, char const* name) {
    lua_rawgeti(L, image, slot);
    if (!lua_istable(L, -1) || lua_getmetatable(L, -1)) {
        lua_settop(L, image);
        return false;
    }
    if (name) {
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        bool same = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 1);
        if (!same) {
            lua_settop(L, image);
            return false;
        }
    }
    return true;
}

}  // namespace

void qzLuaKeepLibraryImage(lua_State* L) {
    if (!IsMainThread(L)) {
        return;
    }
    lua_checkstack(L, 8);
    int top = lua_gettop(L);
    lua_createtable(L, kImageSlots, 0);
    int image = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_rawseti(L, image, kImageGlobals);
    int slot = kImageString;
    for (char const* name : {"string", "table", "coroutine"}) {
        lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
        if (!lua_istable(L, -1)) {
            lua_settop(L, top);
            return;
        }
        lua_getfield(L, -1, name);
        if (!lua_istable(L, -1)) {
            lua_settop(L, top);
            return;
        }
        lua_rawseti(L, image, slot++);
        lua_pop(L, 1);
    }
    lua_newtable(L);
    int functions = lua_gettop(L);
    PushEntriesOf(L, LUA_GLOBALSINDEX, true, functions);
    lua_rawseti(L, image, kImageGlobalEntries);
    lua_rawseti(L, image, kImageLuaFunctions);
    for (int lib = kImageString; lib <= kImageCoroutine; ++lib) {
        lua_rawgeti(L, image, lib);
        PushEntriesOf(L, -1, false, 0);
        lua_rawseti(L, image, lib - kImageString + kImageStringEntries);
        lua_pop(L, 1);
    }
    lua_pushlightuserdata(L, &sLibraryImageKey);
    lua_pushvalue(L, image);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_settop(L, top);
}

bool qzLuaRestoreLibraryImage(lua_State* L) {
    lua_checkstack(L, 8);
    int top = lua_gettop(L);
    lua_pushlightuserdata(L, &sLibraryImageKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    int image = lua_gettop(L);
    // The thread must start in the globals the image was taken from, with no metatable, so
    // that every set the libraries' opening makes is a raw one into a known table.
    lua_rawgeti(L, image, kImageGlobals);
    bool sameGlobals = lua_rawequal(L, -1, LUA_GLOBALSINDEX) != 0;
    lua_pop(L, 1);
    if (!sameGlobals || lua_getmetatable(L, LUA_GLOBALSINDEX)) {
        lua_settop(L, top);
        return false;
    }
    if (!PushKeptLibrary(L, image, kImageString, "string") ||
        !PushKeptLibrary(L, image, kImageTable, "table") ||
        !PushKeptLibrary(L, image, kImageCoroutine, nullptr)) {
        lua_settop(L, top);
        return false;
    }
    // Lua functions of the image (the engine's own texts) must still run in these globals.
    lua_rawgeti(L, image, kImageLuaFunctions);
    int functions = lua_gettop(L);
    int count = int(lua_objlen(L, functions));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, functions, i);
        lua_getfenv(L, -1);
        bool home = lua_rawequal(L, -1, LUA_GLOBALSINDEX) != 0;
        lua_pop(L, 2);
        if (!home) {
            lua_settop(L, top);
            return false;
        }
    }
    lua_pop(L, 1);

    lua_rawgeti(L, image, kImageGlobalEntries);
    PutEntriesBack(L, LUA_GLOBALSINDEX);
    for (int lib = kImageString; lib <= kImageCoroutine; ++lib) {
        lua_rawgeti(L, image, lib - kImageString + kImageStringEntries);
        PutEntriesBack(L, image + 1 + (lib - kImageString));
    }
    // Strings get a new metatable, as opening the string library gives them.
    lua_createtable(L, 0, 1);
    lua_pushvalue(L, image + 1);
    lua_setfield(L, -2, "__index");
    lua_pushliteral(L, "");
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, "_LOADED");
    bool haveLoaded = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!haveLoaded) {
        lua_newtable(L);
        lua_setfield(L, LUA_GLOBALSINDEX, "_LOADED");
    }
    lua_settop(L, top);
    if (!CallsOf(qzLuaMainThread(L))) {
        lua_gc(L, LUA_GCSTOP, 0);
    }
    return true;
}

bool qzLuaIsPrecompiled(char const* text, std::size_t size) { return IsPrecompiled(text, size); }

int qzLuaCollectGarbage(lua_State* L) {
    lua_checkstack(L, 1);
    // The collector's closure is the engine's own block, made before the protected call: a
    // state left a few bytes short of its limit must still start the collection that frees it.
    lua_pushcfunction(L, CollectAll);
    TEngineCall call = EnterEngineCall(L, L);
    StartCollecting(L, CallsOf(call.main));
    int status = lua_pcall(L, 0, 0, 0);
    LeaveEngineCall(L, call);
    return status;
}

int qzLuaLoadFile(lua_State* L, char const* name) {
    lua_checkstack(L, 2);
    TFileSource source;
    source.file = qz_open(name, kFileReadText);
    source.feedNewline = false;
    if (!source.file) {
        lua_pushfstring(L, "cannot open %s", name);
        return LUA_ERRFILE;
    }
    int first = qz_getc(source.file);
    if (first == '#') {
        int c;
        do {
            c = qz_getc(source.file);
        } while (c != -1 && c != '\n');
        source.feedNewline = true;
        first = qz_getc(source.file);
    }
    if (first == LUA_SIGNATURE[0]) {
        qz_close(source.file);
        lua_pushfstring(L, kPrecompiledMessage, name);
        return LUA_ERRSYNTAX;
    }
    if (first != -1) {
        qz_ungetc(source.file);
    }
    lua_pushfstring(L, "@%s", name);
    int status = lua_load(L, ReadSource, &source, lua_tostring(L, -1));
    lua_remove(L, -2);
    bool readFailed = qz_error(source.file) != 0;
    qz_close(source.file);
    if (status == 0 && readFailed) {
        lua_pop(L, 1);
        lua_pushfstring(L, "cannot read %s", name);
        return LUA_ERRFILE;
    }
    return status;
}

int qzLuaPCall(lua_State* L, int nargs, int nresults, int errfunc) {
    int native = sNativeDepth;
    ++ProtectedDepth(L);
    TEngineCall call = EnterEngineCall(L, L);
    int status = lua_pcall(L, nargs, nresults, errfunc);
    LeaveEngineCall(L, call);
    LeaveProtected(L);
    sNativeDepth = native;
    return status;
}

void qzLuaEnterNative() { ++sNativeDepth; }

void qzLuaLeaveNative() { --sNativeDepth; }

int qzLuaNativeDepth() { return sNativeDepth; }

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
        int native = sNativeDepth;
        TEngineCall call = EnterEngineCall(L, L);
        int status = lua_resume(L, nargs);
        LeaveEngineCall(L, call);
        sNativeDepth = native;
        return status == LUA_YIELD ? 0 : status;
    } else {
        if (co && IsRunning(co)) {
            return ResumeError(L, "cannot resume non-suspended coroutine");
        }
        if (lua_gettop(L) < nargs + 1) {
            return ResumeError(L, "resume: no function to start");
        }
        if (!co || lua_status(co) != 0) {
            co = NewCoroutine(L);
        }
        lua_settop(co, 0);
        if (!lua_checkstack(co, nargs + 1)) {
            return ResumeError(L, "resume: stack overflow");
        }
        lua_xmove(L, co, nargs + 1);
    }

    int native = sNativeDepth;
    TEngineCall call = EnterEngineCall(L, co);
    int status = lua_resume(co, nargs);
    LeaveEngineCall(L, call);
    sNativeDepth = native;
    if (status == LUA_YIELD) {
        return 0;
    }
    if (status == 0) {
        lua_settop(co, 0);
        return 0;
    }
    lua_checkstack(L, 1);
    lua_xmove(co, L, 1);
    qzLuaReleaseCoroutine(L);
    return status;
}

bool qzLuaSuspended(lua_State* L) {
    lua_State* co = CoroutineOf(L);
    return lua_status(co ? co : L) == LUA_YIELD;
}

lua_State* qzLuaBodyOf(lua_State* L) { return CoroutineOf(L); }

unsigned long long const* qzLuaBodyChanges(lua_State* L) { return BodyChanges(L); }

bool qzLuaCanYield(lua_State* L) {
    return lua_status(L) == 0 && !IsMainThread(L) && !InProtectedCall(L);
}

void qzLuaReleaseCoroutine(lua_State* L) {
    ++*BodyChanges(L);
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
    lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
    if (lua_isnumber(L, -1)) {
        int n = qzLuaNumberTo<int>(lua_tonumber(L, -1));
        lua_pop(L, 1);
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
