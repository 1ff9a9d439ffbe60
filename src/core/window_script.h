// Stand-in for the window system's script: a task that records the string-table switch.
#pragma once

#include "core/task.h"

struct lua_State;

class TWindowScript : public TTask {
public:
    explicit TWindowScript(lua_State*) {}

    bool DoTask() override { return true; }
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
