// TWindowScript: the one Lua state in which every screen and dialog script runs. It offers the
// window system to Lua as global functions, builds window trees from Lua tables through the
// window-type registry, keeps a stack of the windows being built (the last is the current
// window, parent of the next one made), carries window messages and button commands into the
// script's one coroutine, and holds the movie that scripts start.
//
// A script that waits for a message is the coroutine suspended in "HandleGetMessage"; a
// message or command resumes it with the message (and the command). While nothing waits,
// messages and commands queue in the Lua tables "gMessageQueue" and "gCommandQueue".
//
// Messages reach Lua as full userdata boxing the TMessage pointer, with the metatable kept in
// the registry under "qzMessageMetatable" (fields "type" and "name"; collection deletes the
// message). A message posted from Lua travels as a TLuaMessageWrapper holding that value, and
// the very value comes back when the message returns to the script.
#pragma once

#include <map>
#include <vector>

#include "base/str.h"
#include "lua/lua_bind.h"
#include "lua/script.h"

class TFlashHost;
class TLuaFunction;
class TLuaTable;
class TMessage;
class TModalWindow;
class TWindow;
class TWindowManager;

class TWindowScript : public TScript, public TLuaBoundObject {
public:
    // mWaitState values.
    enum {
        kWaitFailed = 0,     // a resume from OnMessage failed
        kWaitCreated = 1,    // after construction
        kWaitForMessage = 3  // suspended in HandleGetMessage
    };

    // A null state opens a new one. Registers the Lua functions and the built-in window
    // types, then runs the window language.
    explicit TWindowScript(lua_State* state);
    // Stops a held movie and collects every message Lua still holds before the state closes.
    ~TWindowScript() override;

    // Defines the Lua constructor of the type and maps the name to the class's factory id (0:
    // none, such tables create nothing). A later registration replaces the earlier one.
    void AddWindowType(str name, int factory);
    // The factory id registered under the name; 0 when there is none.
    int GetWindowType(str name) const;

    // The window stack. NewModalWindow empties it and pushes the window (null too); the bottom
    // entry is never popped.
    void NewModalWindow(TWindow* window);
    void PushWindow(TWindow* window);
    void PopWindow();
    std::vector<TWindow*> const& GetWindowStack() const { return mWindowStack; }
    // The last entry of the stack; null when it is empty.
    TWindow* GetCurrentWindow() const;

    // Adopts a new window into the current window and initialises it from the Lua table on
    // top of the stack; then it becomes the current window. False when there is no current
    // window or the adoption was refused; the window is then still the caller's.
    bool InitWindow(TWindow* window);

    // Hands a message, a button command, or both to the script. True when taken: a plain
    // message then belongs to Lua, and a TLuaMessageWrapper has been deleted after its Lua
    // value was handed over. False leaves the message to the caller; a command is then run
    // at once when the coroutine is suspended elsewhere.
    bool OnMessage(TMessage* message, TLuaFunction* command);
    // With a closure on top of the stack while the coroutine is suspended: resumes it with
    // nil and the closure. True when that resume succeeded.
    bool InjectFunction() override;
    // The user asks to close the application: a held movie is stopped and the waiting
    // script resumed. Without a movie nothing happens.
    void CloseRequested();

    // Returns the previous setting.
    bool EnableStringTable(bool enable);
    bool IsStringTableEnabled() const { return mStringTableEnabled; }
    int GetWaitState() const { return mWaitState; }
    TFlashHost* GetMovie() const { return mMovie; }

    // The functions Lua calls, in the order they are registered.
    void PostChildCreate(TLuaTable* table, str typeName);
    str GetLabel(str name);
    void RegisterHotkey(str hotkey, str buttonName);
    void SetLabel(str name, str text);
    str TagHotKey(str hotkey, str label, str ignored);
    void SetBitmap(str name, str texture, float scale);
    void SetPosition(str name, int x, int y);
    int SetCommand(lua_State* L);
    int StripKeyFromLabel(lua_State* L);
    void SetWindowName(str name);
    void FillRect(TLuaTable* rect, TLuaTable* color);
    unsigned GetTimer();
    void SelectLayer(int layer);
    bool EnableWindow(str name, bool on);
    bool GetButtonToggleState(str name);
    void SetButtonToggleState(str name, bool on);
    void SetFocus(str name);
    bool StringToClipboard(str text);
    void UpdateWindow();
    str PushModal(str name);
    void ClearModalChildren();
    int GetWindowDepth();
    void DoPopModal(str nameOrId);
    int HandleGetMessage(lua_State* L);
    int CreateCustomWindow(lua_State* L);
    TMessage* CreateCloseMessage();
    int PostWindowMessage(lua_State* L);
    int PostWindowMessageToParent(lua_State* L);
    str LookupString(str id, str p1, str p2, str p3, str p4, str p5);
    bool StartMovie(str name, bool translate, bool allowInput);
    bool IsMoviePlaying();
    void StopMovie();
    bool ImageLoaded(str name);
    void DestroyWindow(str name);
    void FitToChildren();

    // The label without its "&" mark, and the hotkey: "@" and the byte after the mark, or
    // empty when there is no mark or a multi-byte character follows it.
    static void SplitHotkey(str label, str* stripped, str* hotkey);

private:
    // The Lua functions in their order, then the built-in window types.
    void RegisterFunctionsAndTypes();
    // The built-in window language, chunk "gScreenInit".
    void RunWindowLanguage();
    bool InitWindow(TWindow* window, TLuaTable* table);
    // Pushes the message for Lua on the main thread: a wrapper's own value (the wrapper is
    // deleted), a plain message boxed (Lua owns it), and without one a new kCommandOnly.
    void PushMessage(TMessage* message);
    void PushCommand(TLuaFunction* command);
    // Queues the value on top of the stack by the Lua text that appends it to the list.
    void Enqueue(char const* global, char const* text);
    // Runs the window system's own Lua text at once, on the main thread; a script that waits
    // is not resumed for it.
    void RunText(str const& text);
    // After a resume that ended the coroutine, its task has nothing left to resume.
    void PauseWhenFinished();
    int PostFromLua(lua_State* L, bool toParent);
    TWindow* FindInTopModal(str const& name);
    TWindow* FindInCurrent(str const& name);
    TModalWindow* TopModal();
    void ForgetWindowsBelow(TWindow* window);

    std::vector<TWindow*> mWindowStack;  // not owned
    std::map<str, int> mWindowTypes;
    int mWaitState;
    bool mStringTableEnabled;
    TFlashHost* mMovie;
};

// A new message of that type and name with no target, for Lua.
TMessage* CreateNamedMessage(int type, str name);
