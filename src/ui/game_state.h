// TGameState: a process-wide blackboard of named text values shared by native code and the
// screen scripts. The window system's Lua state gets GetState, _SetState and the Query
// functions; writing "mute" mutes or restores the game's sound. Optional handlers may watch
// and override it.
#pragma once

#include <map>
#include <vector>

#include "base/str.h"
#include "lua/lua_bind.h"

class TGameState;

class TGameStateHandler {
public:
    virtual ~TGameStateHandler() {}
    // True ends the processing of the write.
    virtual bool OnSetState(char const* name, char const* value) = 0;
    // Replaces the value being read.
    virtual str FilterGetState(char const* name, char const* value) = 0;
    virtual bool QueryRestartMode() = 0;
    virtual bool QueryJumpToMenu() = 0;
    virtual bool QueryMuteGame() = 0;
};

struct TGameStateData {
    std::map<str, str> mValues;
    // The master volume from before "mute" was switched on; 0 otherwise.
    float mSavedVolume = 0.0f;

    // The single instance: null until first asked for with a platform, and after deletion.
    static TGameState* mGameState;
    // Asked in order; the blackboard deletes them with itself. Nothing in the program adds one.
    static std::vector<TGameStateHandler*> mHandlers;
};

class TGameState : public TLuaBoundObject {
public:
    static char const* const kMute;

    // Creates the instance on first call while the platform exists; without a platform the
    // current instance, possibly null.
    static TGameState* GetInstance();

    // Registers the Lua functions in the window system's script.
    TGameState();
    // Deletes the handlers and the values.
    virtual ~TGameState();
    TGameState(TGameState const&) = delete;
    TGameState& operator=(TGameState const&) = delete;

    // A name never written is stored with an empty value and reads as empty.
    str GetState(str name);
    // A name beginning with "++" increments the value under the rest of the name; the given
    // value is then ignored.
    void SetState(str name, str value);
    bool QueryMuteGame();
    bool QueryRestartMode();
    bool QueryJumpToMenu();

private:
    TGameStateData* mData;
};

// Writes through the instance, creating it when needed (Lua's _SetState).
void SetState(str name, str value);
