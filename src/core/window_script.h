// Stand-in for the window system's script: a script with a Lua state of its own, where the
// engine registers its functions, and a record of the string-table switch, the window types,
// the window stack and the messages it is offered. Button commands run: a coroutine that
// waits receives nil and the command, as the window language's wait expects; otherwise the
// command is called at once.
#pragma once

#include <map>
#include <vector>

#include "core/script.h"
#include "core/str.h"

class TLuaFunction;
class TMessage;
class TWindow;

class TWindowScript : public TScript {
public:
    // A null state opens a new one.
    explicit TWindowScript(lua_State* state) : TScript(state) {}

    // Returns the previous setting.
    bool EnableStringTable(bool enable) {
        bool previous = mStringTableEnabled;
        mStringTableEnabled = enable;
        return previous;
    }
    bool IsStringTableEnabled() const { return mStringTableEnabled; }
    // No movie ever plays in the stand-in.
    void CloseRequested() {}

    void AddWindowType(str name, int id) { mWindowTypes[name] = id; }
    // The window that new windows become children of is the last one.
    void NewModalWindow(TWindow* window) {
        mWindows.clear();
        mWindows.push_back(window);
    }
    void PushWindow(TWindow* window) { mWindows.push_back(window); }
    // The bottom entry stays.
    void PopWindow() {
        if (mWindows.size() > 1) {
            mWindows.pop_back();
        }
    }
    // Records the message and takes nothing: the caller deletes the message. A command is
    // run.
    bool OnMessage(TMessage* message, TLuaFunction* command);

    struct TOffered {
        int mType;
        str mName;
        bool mCommand;
    };

    std::map<str, int> mWindowTypes;
    std::vector<TWindow*> mWindows;
    std::vector<TOffered> mOffered;

private:
    void RunCommand(TLuaFunction* command);

    bool mStringTableEnabled = false;
};
