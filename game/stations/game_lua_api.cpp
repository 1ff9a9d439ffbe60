/*
 * Runs the game's Lua script and gives it native functions for the clock, the shake, heart boosts
 * and sounds. Reset builds a fresh Lua state and must come before scripted stations can run;
 * Update then copies the waitress into that state, updates the stations and moves the heart boosts
 * along. Running out of memory can remove one station from the state or end the whole state until
 * the next Reset. Heart boosts have scripts of their own, so they go on without the game's state.
 */
#include "stations/game_lua_api.h"

#include "base/debug.h"
#include "base/vec.h"
#include "levels/level_manager.h"
#include "lua/lua_memory.h"
#include "lua/script.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"
#include "people/yoz.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/simple_station.h"
#include "stations/table.h"

TGameLuaAPI* TGameLuaAPI::sSingleton = nullptr;

namespace {

char const kGameScript[] = "scripts/gameapi.lua";
char const kHeartBoostEffect[] = "fx/heartboost.lua";
// Player 0's waitress into "yozs[1]": x, y, current station, next station.
char const kCopyWaitress[] =
    "local x, y, current, destination = ...;\nlocal yoz = yozs[1];\n"
    "if (not(yoz == nil)) then\n\tyoz.position = {x,y};\n\tyoz.currentStation = current;\n"
    "\tyoz.destinationStation = destination;end\n";

// Takes the closure off the stack and stores it as a global, leaving the stack as it was before
// the closure was pushed.
void Bind(lua_State* L, char const* name) {
    // The closure is on top of the stack.
    lua_pushstring(L, name);
    // lua_settable wants the key below the value, so the name goes under the closure.
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

// An effect lives while its script emits and while any of its particles is still alive.
bool StillShowing(TLuaParticleSystem* system) {
    if (system->GetCollection() && system->GetCollection()->GetCount() > 0) {
        return true;
    }
    TScript* script = system->GetScript();
    if (!script) {
        return false;
    }
    lua_State* L = script->GetState();
    lua_getglobal(L, "gEmitParticles");
    // A flag that was never set reads as nil and counts as false, but in Lua the number 0 would
    // count as true.
    bool emitting = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return emitting;
}

}  // namespace

TGameLuaAPI* TGameLuaAPI::CreateInstance() {
    if (!sSingleton) {
        sSingleton = new TGameLuaAPI();
    }
    return sSingleton;
}

void TGameLuaAPI::DestroyInstance() {
    delete sSingleton;
    sSingleton = nullptr;
}

TGameLuaAPI::TGameLuaAPI() : mScript(nullptr), mGameData(nullptr) {}

// The effects are held by plain pointers, so they are deleted one by one before the list is
// cleared.
TGameLuaAPI::~TGameLuaAPI() {
    for (auto& boost : mHeartBoosts) {
        delete boost.second;
    }
    mHeartBoosts.clear();
    delete mScript;
    mScript = nullptr;
    if (sSingleton == this) {
        sSingleton = nullptr;
    }
}

void TGameLuaAPI::Reset() {
    delete mScript;
    mScript = new TScript(nullptr);
    lua_State* L = mScript->GetState();
    // The refusals of the new state are counted afresh, so the old total must not be compared with
    // them.
    mRefusalsSeen = 0;
    lua_checkstack(L, 3);
    lua_pushdirectclosure(L, this, &TGameLuaAPI::Now);
    Bind(L, "_Internal_Now");
    lua_pushdirectclosure(L, this, &TGameLuaAPI::StartShake);
    Bind(L, "_Internal_StartShake");
    lua_pushdirectclosure(L, this, &TGameLuaAPI::EndShake);
    Bind(L, "_Internal_EndShake");
    lua_pushdirectclosure(L, this, &TGameLuaAPI::DoHeartBoost);
    Bind(L, "_Internal_DoHeartBoost");
    lua_pushdirectclosure(L, this, &TGameLuaAPI::PlaySoundA);
    Bind(L, "_Internal_PlaySound");
    // Run after the functions are bound, so that the script can already call them while it loads.
    if (!mScript->RunScript(kGameScript)) {
        WriteDbg("TGameLuaAPI: \"%s\" did not run", kGameScript);
    }
}

unsigned TGameLuaAPI::Now() { return gSettings ? gSettings->mGameClock.GetTime() : 0; }

void TGameLuaAPI::StartShake() {
    if (!mGameData) {
        return;
    }
    mGameData->mState.mShaking = true;
    // Spills need a mop to clean them up: without one in the layout nothing is drawn.
    TLevelManager* level = mGameData->mLevelManager;
    if (!level || !level->mHasMopStation || !gSettings) {
        return;
    }
    for (TTable* table : mGameData->mTables) {
        if (!table->mParty || table->mState.mSpilled) {
            continue;
        }
        // The roll is 0 to 99, so mShakeSpill works as a percentage: 25 spills on rolls 0 to 24, 0
        // never spills and 100 always does. Tables skipped above use up no random number, so
        // changing those checks shifts the rolls of the tables after them.
        unsigned roll = gSettings->mRandom.Rand32() % 100u;
        if (mGameData->mState.mShakeSpill > float(roll)) {
            table->DoSpill();
        }
    }
}

// Ends only the shaking; spills already made stay on their tables.
void TGameLuaAPI::EndShake() {
    if (!mGameData) {
        return;
    }
    mGameData->mState.mShaking = false;
}

void TGameLuaAPI::DoHeartBoost(int x, int y) {
    TLuaParticleSystem* system = new TLuaParticleSystem(nullptr);
    // An effect that failed to load would never clear its flag and would live on unseen.
    if (!system->Init(kHeartBoostEffect) || !system->GetScript()) {
        WriteDbg("TGameLuaAPI: the effect \"%s\" did not load; no heart boost is shown",
                 kHeartBoostEffect);
        delete system;
        return;
    }
    // Set before the first Update, because StillShowing would otherwise find no particles and no
    // flag, and the effect would be deleted at once.
    system->GetScript()->DoLuaString("gEmitParticles = true;", -1, 0);
    mHeartBoosts.push_back(std::make_pair(TPoint{x, y}, system));
}

void TGameLuaAPI::PlaySoundA(str name) {
    // A rollback replays the level silently: the sound was heard on the first run.
    if (gSettings && gSettings->mReplaying) {
        return;
    }
    boost::shared_ptr<TSound> sound = TSound::Get(name, true, 1000);
    if (sound) {
        sound->Play(false);
    }
}

void TGameLuaAPI::StopStation(int stationId) {
    if (!mScript) {
        return;
    }
    lua_State* L = mScript->GetState();
    int const top = lua_gettop(L);
    // Nothing here allocates: the name is the global's own and a nil store frees.
    lua_checkstack(L, 3);
    lua_getglobal(L, "stations");
    if (lua_istable(L, -1)) {
        lua_pushnumber(L, lua_Number(stationId));
        lua_pushnil(L);
        // A raw store calls no metamethod, so no script code runs in a state that is short of
        // memory.
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
    // Collected after the entry is gone, so that what only this station used can be freed before
    // CheckMemory measures the state.
    mScript->CollectGarbage();
    WriteDbg("TGameLuaAPI: the Lua of station %d ran out of memory; the station does nothing "
             "further",
             stationId);
}

void TGameLuaAPI::CheckMemory() {
    TLuaMemoryBudget const* budget = mScript ? TLuaMemoryBudget::Of(mScript->GetState()) : nullptr;
    // Each new refusal is judged once; with none since the last look there is nothing to do.
    if (!budget || budget->GetRefusals() == mRefusalsSeen) {
        return;
    }
    mRefusalsSeen = budget->GetRefusals();
    // A state that has shrunk to half its limit or less goes on. With a limit of 64 MB, 30 MB in
    // use keeps the scripts and 40 MB ends them.
    if (budget->GetInUse() <= budget->GetLimit() / 2) {
        return;
    }
    WriteDbg("TGameLuaAPI: the game's Lua state still holds %u of its %u MB after running out "
             "of memory; its scripts stop until the next level",
             unsigned(budget->GetInUse() >> 20), unsigned(budget->GetLimit() >> 20));
    // Deleted after the message, which still reads the budget found through this state. With
    // mScript null, Update skips the stations until Reset.
    delete mScript;
    mScript = nullptr;
}

void TGameLuaAPI::Update(unsigned int ms) {
    // Checked before this Update runs any of the game's Lua, so the state is not deleted in the
    // middle of one of its calls.
    CheckMemory();
    // The stations stand still during the tutorial, while the heart boosts below keep moving.
    if (mGameData && !mGameData->mTutorial.IsActive() && mScript) {
        // Player 0's waitress into "yozs[1]", then the scripted stations.
        if (TYoz* yoz = mGameData->mYoz[0]) {
            IStation* next = yoz->GetNextDestination();
            // The whole numbers the text once had printed into it.
            lua_Number const values[4] = {
                lua_Number(int(yoz->mState.mPosition.x)), lua_Number(int(yoz->mState.mPosition.y)),
                lua_Number(int(yoz->mState.mCurrentStation)),
                lua_Number(next ? int(next->GetStationId()) : -1)};
            // Copied before the stations run, so that their scripts see this frame's position.
            // Fractions are cut off, 103.8 becoming 103, and -1 stands for no next station.
            mScript->RunChunk(kCopyWaitress, values, 4);
        }
        for (TSimpleStation* station : mGameData->mSimpleStations) {
            station->Update(ms);
        }
    }
    for (auto& boost : mHeartBoosts) {
        boost.second->Update(int(ms));
    }
    for (auto it = mHeartBoosts.begin(); it != mHeartBoosts.end();) {
        if (StillShowing(it->second)) {
            ++it;
        } else {
            delete it->second;
            // The effect is deleted first, since erase drops the list's pointer to it; erase
            // returns the next entry, so the loop does not step again.
            it = mHeartBoosts.erase(it);
        }
    }
}

void TGameLuaAPI::DrawOverlays() {
    for (auto& boost : mHeartBoosts) {
        boost.second->Draw(TVec3(float(boost.first.x), float(boost.first.y), 1.0f));
    }
}
