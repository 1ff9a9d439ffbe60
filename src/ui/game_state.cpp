/*
 * Stores named text values and lets native code and Lua read and write them through one instance.
 * A write resolves the "++" prefix, stores the value, offers it to the handlers and last applies
 * "mute" to the sound manager. A read takes the stored value and passes it through the handlers'
 * filters. The Lua functions are registered only in the constructor, so the window script must
 * exist when the instance is first created; later GetInstance calls do not try again.
 */
#include "ui/game_state.h"

#include <cstring>

#include "base/debug.h"
#include "platform/platform.h"
#include "sound/sound_manager.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

TGameState* TGameStateData::mGameState = nullptr;
std::vector<TGameStateHandler*> TGameStateData::mHandlers;

char const* const TGameState::kMute = "mute";

namespace {

constexpr char kIncrementPrefix[] = "++";

TSoundManager* SoundManager() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetSoundManager() : nullptr;
}

}  // namespace

TGameState* TGameState::GetInstance() {
    if (!TGameStateData::mGameState && TPlatform::GetInstance()) {
        // The result can be dropped because the constructor stores itself in mGameState.
        new TGameState();
    }
    return TGameStateData::mGameState;
}

TGameState::TGameState() : mData(new TGameStateData) {
    TGameStateData::mGameState = this;
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    if (!script) {
        WriteDbg("TGameState: there is no window script to give its Lua functions to");
        return;
    }
    lua_State* L = script->GetState();
    lua_pushdirectclosure(L, this, &TGameState::GetState);
    lua_setglobal(L, "GetState");
    // The "::" selects the free function; a plain SetState would name the member here.
    lua_pushdirectclosure(L, &::SetState);
    lua_setglobal(L, "_SetState");
    lua_pushdirectclosure(L, this, &TGameState::QueryMuteGame);
    lua_setglobal(L, "QueryMuteGame");
    lua_pushdirectclosure(L, this, &TGameState::QueryRestartMode);
    lua_setglobal(L, "QueryRestartMode");
    lua_pushdirectclosure(L, this, &TGameState::QueryJumpToMenu);
    lua_setglobal(L, "QueryJumpToMenu");
}

TGameState::~TGameState() {
    for (TGameStateHandler* handler : TGameStateData::mHandlers) {
        delete handler;
    }
    TGameStateData::mHandlers.clear();
    delete mData;
    // A later instance may have taken the slot, so only this object's own entry is cleared.
    if (TGameStateData::mGameState == this) {
        TGameStateData::mGameState = nullptr;
    }
}

str TGameState::GetState(str name) {
    str value = mData->mValues[name];
    // Each handler receives the previous one's result, so the last one has the final word.
    for (TGameStateHandler* handler : TGameStateData::mHandlers) {
        value = handler->FilterGetState(name.c_str(), value.c_str());
    }
    return value;
}

void TGameState::SetState(str name, str value) {
    if (strncmp(name.c_str(), kIncrementPrefix, strlen(kIncrementPrefix)) == 0) {
        // The prefix is dropped first, so the map and the handlers see the bare name: "++lives"
        // over a stored "2" writes "3" under "lives". The old number is read through GetState and
        // so includes the handlers' filtering.
        name = name.substr(strlen(kIncrementPrefix));
        // Counted in unsigned arithmetic, so the largest int wraps instead of overflowing.
        unsigned next = static_cast<unsigned>(GetState(name).to_int()) + 1u;
        value = str::getFormatted("%d", static_cast<int>(next));
    }
    str& stored = mData->mValues[name];
    // A copy, since the next line overwrites what the reference points to and the mute test needs
    // the old value.
    str previous = stored;
    stored = value;

    for (TGameStateHandler* handler : TGameStateData::mHandlers) {
        // The value is already stored by now; returning true only keeps it from later handlers and
        // from the mute step.
        if (handler->OnSetState(name.c_str(), value.c_str())) {
            return;
        }
    }

    if (name != kMute) {
        return;
    }
    bool was = previous.to_int() != 0;
    bool now = value.to_int() != 0;
    TSoundManager* sound = SoundManager();
    if (!sound) {
        return;
    }
    // Acts on changes only. Writing "1" twice must not save the volume again, since the second
    // reading would be the muted 0 and the real level would be lost.
    if (now && !was) {
        mData->mSavedVolume = sound->GetVolume(-1);
        sound->SetVolume(0.0f);
    } else if (was && !now) {
        sound->SetVolume(mData->mSavedVolume);
        mData->mSavedVolume = 0.0f;
    }
}

bool TGameState::QueryMuteGame() {
    for (TGameStateHandler* handler : TGameStateData::mHandlers) {
        if (handler->QueryMuteGame()) {
            return true;
        }
    }
    // Reached when no handler says yes; the value still passes through their filters.
    return GetState(kMute).to_int() != 0;
}

bool TGameState::QueryRestartMode() {
    for (TGameStateHandler* handler : TGameStateData::mHandlers) {
        if (handler->QueryRestartMode()) {
            return true;
        }
    }
    return false;
}

bool TGameState::QueryJumpToMenu() {
    for (TGameStateHandler* handler : TGameStateData::mHandlers) {
        if (handler->QueryJumpToMenu()) {
            return true;
        }
    }
    return false;
}

void SetState(str name, str value) {
    TGameState* state = TGameState::GetInstance();
    if (state) {
        state->SetState(name, value);
    }
}
