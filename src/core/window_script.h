// Stand-in for the window system's script: a script with a Lua state of its own, where the
// engine registers its functions, and a record of the string-table switch.
#pragma once

#include "core/script.h"

class TWindowScript : public TScript {
public:
    // A null state opens a new one.
    explicit TWindowScript(lua_State* state) : TScript(state) {}

    bool EnableStringTable(bool enable) {
        mStringTableEnabled = enable;
        return true;
    }
    bool IsStringTableEnabled() const { return mStringTableEnabled; }
    // No movie ever plays in the stand-in.
    void CloseRequested() {}

private:
    bool mStringTableEnabled = false;
};
