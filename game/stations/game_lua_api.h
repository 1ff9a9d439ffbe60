// The game's own Lua state, apart from the window scripts: the level's scripted content runs
// in it, stations announce their creation and destruction to it, and it keeps the heart-boost
// effects the scripts start. One instance for the process.
#pragma once

#include <list>
#include <utility>

#include "base/str.h"
#include "base/rect.h"
#include "lua/lua_bind.h"

class TGameData;
class TLuaParticleSystem;
class TScript;

class TGameLuaAPI : public TLuaBoundObject {
public:
    // Makes the instance when there is none.
    static TGameLuaAPI* CreateInstance();
    // Null until created.
    static TGameLuaAPI* GetInstance() { return sSingleton; }
    static void DestroyInstance();

    virtual ~TGameLuaAPI();
    TGameLuaAPI(TGameLuaAPI const&) = delete;
    TGameLuaAPI& operator=(TGameLuaAPI const&) = delete;

    // A fresh Lua state with the five internal functions, then "scripts/gameapi.lua".
    void Reset();

    void StartShake();
    void EndShake();
    void DoHeartBoost(int x, int y);
    void PlaySoundA(str name);
    // One play step of ms, after the game clock advanced.
    virtual void Update(unsigned int ms);
    // A station's Lua ran out of memory: its entry in `stations` goes, so that the station
    // does nothing further, and the state is collected; one debug line.
    void StopStation(int stationId);
    void DrawOverlays();

    // The game clock's time in ms.
    unsigned Now();

    // Null until the first Reset, and after the state ran out of memory for good until the
    // next Reset.
    TScript* GetScript() const { return mScript; }
    void SetGameData(TGameData* world) { mGameData = world; }
    TGameData* GetGameData() const { return mGameData; }
    size_t GetHeartBoostCount() const { return mHeartBoosts.size(); }

private:
    TGameLuaAPI();
    // After a script ran out of memory the state was collected. When it still holds half its
    // limit, something keeps the garbage (a global, say) and every later run would fail: the
    // state goes, and the level plays on without its scripts until the next Reset.
    void CheckMemory();

    TScript* mScript;
    TGameData* mGameData;
    // The refusals of the state's memory budget already looked at.
    unsigned mRefusalsSeen = 0;
    std::list<std::pair<TPoint, TLuaParticleSystem*>> mHeartBoosts;

    static TGameLuaAPI* sSingleton;
};
