// The engine's one view of Lua. The engine links Debian's Lua 5.1 but was designed for the
// 5.0 family; every difference between the two is handled here, so the rest of the engine
// uses these calls instead of the raw ones where they differ:
// - resuming: a yield counts as success, and a coroutine that fails can be started again;
// - yielding: wait functions ask qzLuaCanYield, since 5.1 cannot yield across a C call;
// - table size: an `n` field is honoured, as 5.0's getn did;
// - libraries: base, string and table only, with 5.0's `table.getn`; files load through the
//   engine's file layer, and `require` is 5.0's (it reads the global LUA_PATH);
// - numbers printed into Lua text: the program never sets LC_NUMERIC, so printf formats them
//   in the C locale, as Lua reads them.
// 5.1 is a C library: its errors longjmp over C++ frames, so code that may raise a Lua error
// reads its arguments first and keeps no C++ object with a destructor alive across it.
#pragma once

#include <cstddef>
#include <limits>
#include <type_traits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

// Opens the libraries the engine's states have: base, string, table, and `table.getn`
// redefined to honour `n`; `loadfile`, `dofile` and a 5.0-style `require` that load through
// the file layer and refuse the program's fixed "::" names. Against hostile scripts: `unpack`
// checks its range without overflow, string.find, match, gmatch and gsub refuse patterns
// longer than 4096 bytes, `loadstring` and `load` refuse precompiled chunks, and the state
// gets a panic handler that writes the error and stops the process. The collector runs only
// during the engine's protected calls and resumes (and qzLuaCollectGarbage), so a failing
// `__gc` is an error of a protected call; within them it is restarted only once the state has
// grown by 1 KB since it last ran, or once the call itself has allocated 1 KB (a count hook
// on the call's thread looks, unless the thread has a hook of its own). Registers L's main
// thread (see qzLuaMainThread).
void qzLuaOpenLibs(lua_State* L);

// A state's library image: called on a fresh state's main thread once its libraries and the
// engine's own globals are set, it keeps what its globals and its string, table and coroutine
// libraries then hold. Opening the libraries again on a thread of that state puts back
// those same entries; qzLuaRestoreLibraryImage does it without making them anew: each entry
// the opening writes gets the value it had when the image was kept (a script's replacement
// or removal of one is undone, its own additions stay), strings get a new metatable whose
// `__index` is the string library, and a missing `_LOADED` table is made. It acts only while
// the thread's globals are those of the image, the globals, string and table libraries are
// still where the globals had them and none has a metatable, and the image's Lua functions
// still run in those globals; otherwise it changes nothing and answers false, and the caller
// opens the libraries for real.
void qzLuaKeepLibraryImage(lua_State* L);
bool qzLuaRestoreLibraryImage(lua_State* L);

// A full collection, protected: 0, or the Lua status with the error (of a `__gc`
// metamethod) on top of L.
int qzLuaCollectGarbage(lua_State* L);

// True when the bytes begin as a precompiled chunk does.
bool qzLuaIsPrecompiled(char const* text, std::size_t size);

// Loads a Lua source file through the file layer (archives, memory files and logical names
// work) and pushes the chunk, or the error message. A first line starting with '#' is
// skipped. Precompiled chunks are refused: 5.1 has no bytecode verifier, and a damaged or
// hostile chunk could break memory. Returns 0, LUA_ERRFILE (cannot open or read),
// LUA_ERRSYNTAX (does not compile, or precompiled) or LUA_ERRMEM.
int qzLuaLoadFile(lua_State* L, char const* name);

// The main thread of L's state. Known once the main thread has been seen by qzLuaOpenLibs,
// qzLuaRegisterMainThread or this function; until then a coroutine answers itself.
lua_State* qzLuaMainThread(lua_State* L);
void qzLuaRegisterMainThread(lua_State* L);

// Protected call that the engine counts, so that wait functions know they cannot yield.
int qzLuaPCall(lua_State* L, int nargs, int nresults, int errfunc);

// Native functions called from Lua that have not returned yet (the binding's dispatchers
// count themselves). Objects handed to such a call, like table arguments, must not be
// deleted while it runs. A Lua error that unwinds a dispatcher is accounted for when the
// protected call or resume that catches it returns.
void qzLuaEnterNative();
void qzLuaLeaveNative();
int qzLuaNativeDepth();

// Resumes the coroutine of L, or starts one: when L's coroutine is suspended it receives the
// nargs values on top of L; otherwise the function below those values becomes its body. The
// body runs on a thread of its own that L keeps, never on L itself, so that a body that fails
// leaves L usable and the next body can start (5.1 leaves a failed thread dead). Returns 0
// after a yield or a return; otherwise the Lua status with the error value on top of L.
int qzLuaResume(lua_State* L, int nargs);
// True while L's coroutine is suspended in a yield and can be resumed.
bool qzLuaSuspended(lua_State* L);
// The thread L's coroutine bodies run on, or null before the first and after a release.
lua_State* qzLuaBodyOf(lua_State* L);
// The count of changes to which thread runs the bodies, for every thread of L's state: while
// it stays, qzLuaBodyOf gives what it gave, and lua_status of that thread (L itself when there
// is none) answers qzLuaSuspended. The address stays valid until the state is closed.
unsigned long long const* qzLuaBodyChanges(lua_State* L);
// True when code running on L may yield: L is a coroutine being resumed and is not inside a
// protected call of the engine.
bool qzLuaCanYield(lua_State* L);
// Lets L's coroutine thread be collected; the next resume of L starts a fresh one.
void qzLuaReleaseCoroutine(lua_State* L);

// The array size of the table at index: its `n` field when that is a number, else its
// length. 0 for a value that is not a table.
int qzLuaGetN(lua_State* L, int index);

// A Lua number narrowed to an integer type without undefined behaviour: truncated toward
// zero, held at the type's limits, NaN read as 0.
template <class T>
T qzLuaNumberTo(lua_Number n) {
    static_assert(std::is_integral<T>::value && !std::is_same<T, bool>::value, "integers only");
    if (n != n) {
        return 0;
    }
    if (n <= static_cast<lua_Number>(std::numeric_limits<T>::min())) {
        return std::numeric_limits<T>::min();
    }
    if (n >= static_cast<lua_Number>(std::numeric_limits<T>::max())) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(n);
}
