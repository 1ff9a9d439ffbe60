// Running Lua: TScript wraps one Lua state, or one coroutine of another script's state, and is
// an animation task, so a suspended coroutine advances on a clock, one resume per due time.
// TLuaThread keeps a coroutine alive for its script.
//
// Every script's globals: `_ALERT` (writes "Lua error: %s"), `DebugOut` (does nothing),
// `DumpTable` and its helpers, and `_SCRIPT` naming the most recently constructed script on
// the global table; base, string and table libraries only (see lua_compat.h).
//
// A state a script opens has the memory limit of lua_memory.h: a run that goes past it fails
// with Lua's "not enough memory", and the state is then collected at once, with a debug line.
//
// Deferred table handles (table arguments of bound functions) are deleted at the next Resume
// or RunFunction made while no bound function is running, and with the script.
#pragma once

#include <string>
#include <vector>

#include "base/anim_task.h"
#include "base/color.h"
#include "base/str.h"
#include "lua/lua_compat.h"

class TLuaObjectWrapper;
class TLuaTable;

// Lua text and the bytecode it compiled to, so that loading the same text again skips the
// compiler. Filled by TScript::LoadText.
struct TCompiledText {
    std::string text;
    std::string bytes;
};

class TLuaThread {
public:
    // Takes ownership of the anchor that keeps the coroutine alive.
    TLuaThread(TLuaObjectWrapper* anchor, lua_State* coroutine)
        : mAnchor(anchor), mCoroutine(coroutine) {}
    // Releases the anchor, so the collector may free the coroutine.
    virtual ~TLuaThread();
    TLuaThread(TLuaThread const&) = delete;
    TLuaThread& operator=(TLuaThread const&) = delete;

    lua_State* GetState() const { return mCoroutine; }

private:
    TLuaObjectWrapper* mAnchor;
    lua_State* mCoroutine;
};

class TScript : public TAnimTask {
public:
    // Opens a new state when L is null. A script not made by NewThread owns its state and
    // closes it when destroyed. The script starts paused.
    explicit TScript(lua_State* L);
    // Deletes the deferred tables, then releases the coroutine or closes the state. Thread
    // scripts of a state are deleted before the script that owns the state.
    ~TScript() override;
    TScript(TScript const&) = delete;
    TScript& operator=(TScript const&) = delete;

    // A new script on a new coroutine of this state (the caller owns it and adopts it as a
    // task). It starts paused.
    TScript* NewThread();

    // Resumes the coroutine with the nargs values on top of the stack. Returns the Lua status
    // (0 after a yield or a return); an error is written and popped.
    int Resume(int nargs);
    // The task step: one resume; a body that returned or failed pauses the task.
    bool Animate() override;
    // True while the coroutine is suspended in a yield and can be resumed.
    bool CoroutineActive();

    // Calls the function below the nargs arguments on top of the stack in protected mode with
    // `_ALERT` as handler, leaving nresults results. A single function result becomes the
    // coroutine's body and starts at once. While the coroutine is suspended and at most one
    // result is wanted, the call is packed into a closure (at most six arguments) and offered
    // to InjectFunction first. Returns the Lua status.
    int RunFunction(int nargs, int nresults);
    // Runs a Lua file through the compiled-chunk cache. False for an empty name, a missing
    // file (nothing reported), a compile error (handed to `_ALERT`) or a run error.
    bool RunScript(str file);
    // Compiles and runs Lua text (length -1: the whole text); nresults results are left on
    // the stack. Errors are written, and handed to the Lua function `LuaErrorMessage` when
    // there is one; after a failure the stack holds nresults values, the error on top.
    // A precompiled chunk is refused as an error unless `precompiled` says the engine made it.
    void DoLuaString(str text, int length, int nresults, bool precompiled = false);
    // Runs the call that text writes out (the global function name with these numbers,
    // text being, say, "Update(0.016000);" for 0.016) as DoLuaString(text, -1, 0) would, without
    // compiling text: LUA_PATH is set, RunFunction's coroutine rules apply, the results are
    // dropped and a failure is reported as DoLuaString reports it, text as its source. When the
    // global is not itself a function (missing, another value, reached only through a
    // metatable) or there are more than six numbers, text runs through DoLuaString, so Lua
    // words the error as it always has. What differs: no Lua frame of text calls the
    // function, so `error(message, 2)` inside it adds no position to its message, and for a
    // suspended coroutine the function is looked up when the call is packed, not when it runs.
    void CallGlobal(char const* name, lua_Number const* args, int count, char const* text);
    // Runs text as DoLuaString(text, -1, 0) would, with the numbers as the chunk's `...`
    // (at most six while the coroutine is suspended, as RunFunction packs them). The text is
    // compiled on its first run in this state and the function kept for later runs.
    void RunChunk(char const* text, lua_Number const* args, int count);
    // RunChunk with the nargs values on top of the stack (any kind, popped) as the chunk's
    // `...`.
    void RunChunkWith(char const* text, int nargs);
    // DoLuaString(text, -1, 0) for the engine's own texts, loaded through LoadEngineText.
    void DoEngineText(char const* text);
    // DoLuaString(text, -1, 0) with the compile kept in cache, shared by the states that run
    // the same text (every sprite of one animation); a changed text compiles again.
    void DoCachedText(TCompiledText* cache, str text);

    // Pushes text as a function, or the error: the Lua status of the load. Text that begins
    // as a precompiled chunk is refused. When cache holds this text, its bytecode is loaded;
    // otherwise the text is compiled and, when cache is given, kept there.
    static int LoadText(lua_State* L, TCompiledText* cache, char const* text, size_t length,
                        char const* name);
    // LoadText with a cache per process, for the engine's own texts (DumpTable, the animation
    // library, the particle language): each is compiled once for every state.
    static int LoadEngineText(lua_State* L, char const* text, size_t length, char const* name);

    // A full collection of the state, protected; an error a `__gc` metamethod raises is
    // written as this script's Lua error. False after such an error.
    bool CollectGarbage();

    void SetGlobalString(str name, str value);
    // A new handle (the caller deletes it), or null when the global is not a table.
    TLuaTable* GetGlobalTable(str name);
    // 0 for nil or a value that does not convert.
    double GetGlobalNumber(str name);
    // The top value as text (empty when it does not convert), popped.
    str PopString() { return PopString(mState); }
    static str PopString(lua_State* L);
    // The table on top read as {red, green, blue, alpha} (missing components 0), popped.
    TColor PopColor() { return PopColor(mState); }
    static TColor PopColor(lua_State* L);
    void DeferDeleteTable(TLuaTable* table);

    // Offered a closure on top of the stack while the coroutine is suspended; true when it
    // took it. The base pops it and returns false, so RunFunction calls it itself.
    virtual bool InjectFunction();

    lua_State* GetState() const { return mState; }
    // For an owner that drops its pooled state whole (TLuaBlockPool::DropState) after this
    // script is deleted: the destructor then leaves the state unclosed.
    void LeaveStateToPool() { mLeftToPool = true; }
    // True once a resume of this script's coroutine has ended in an error.
    bool HasFailed() const { return mFailed; }

    // Given to the global LUA_PATH before RunScript and DoLuaString run code.
    static str mLuaPath;

protected:
    lua_State* mState;

private:
    TScript(lua_State* L, TLuaThread* thread);
    void LuaInit();
    void DeleteDeferredTables();
    void SetLuaPath();
    // A run that failed for memory: the state is collected at once, with a debug line.
    void AfterError(int status);
    // DoLuaString's report of a failure whose error is on top of the stack, top being the
    // height before the text ran: the line, `LuaErrorMessage`, and the stack left holding
    // nresults values, the error on top.
    void ReportFailure(char const* phase, char const* source, int top, int nresults);
    // DoLuaString's run of a loaded text: loaded is the load's status, the function or the
    // error on top; the stack was top high before the load.
    void RunLoaded(int loaded, char const* source, int top, int nresults);
    // Pushes RunChunk's function of source, compiled on its first use: the load's status, the
    // error on top after a failure.
    int PushRunChunk(char const* source);

    // A name the engine gives Lua on every call, kept as a Lua string in the registry so
    // that a call does not hash it again: the reference and the text it holds.
    struct TKeptString {
        int mRef = LUA_NOREF;
        std::string mText;
    };
    // Pushes the Lua string of text, through kept while it still holds that text.
    void PushKept(TKeptString& kept, char const* text);
    void ReleaseKept();

    TLuaThread* mThread;
    std::vector<TLuaTable*> mDeferred;
    TKeptString mAlertName;
    TKeptString mPathName;
    TKeptString mPathText;
    TKeptString mCalledName;
    bool mFailed = false;
    bool mLeftToPool = false;
    // CoroutineActive's look-up, kept while the state's count of body changes stays.
    unsigned long long const* mBodyChanges = nullptr;
    unsigned long long mBodySeen = 0;
    lua_State* mBody = nullptr;
};
