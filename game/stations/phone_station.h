// The phone: a one-shot power-up of a level. The waitress walks to it and picks it up; a card
// of helper buttons opens beside it; a button calls that helper (the bus boy, the drink
// server, the hostess or the live entertainer) for a while, and the phone vanishes in a puff,
// used up until the next level. A button's press travels as a game event, so that the call
// plays at the same game time on both machines and in every replay.
#pragma once

#include <cstdint>
#include <functional>

#include <boost/shared_ptr.hpp>

#include "base/vec.h"
#include "lua/lua_bind.h"
#include "stations/station.h"

class TAnimatedSprite;
class TBusBoy;
class TDrinkServer;
class TEntertainer;
class THostess;
class TSound;

class TPhoneStation : public IStation, public TLuaBoundObject {
public:
    enum EPhoneCall : int32_t {
        kBusBoy = 0,
        kDrinkServer = 1,
        kHostess = 2,
        kEntertainer = 3,
        kNobody = 4
    };
    static constexpr int kNumSlots = 4;
    // A station click whose detail has this bit is a call of the helper in the low bits.
    static constexpr uint8_t kCallDetail = 0x80;
    // The dialog's visible flag.
    static constexpr unsigned kVisibleFlag = 0x100;
    static constexpr float kDefaultHelperSeconds = 60.0f;

    struct TPhoneState {
        bool mEnabled = false;
        float mHelperDuration = kDefaultHelperSeconds;
    };

    TPhoneStation();
    ~TPhoneStation() override;

    void SetPowerups(TYoz** waitresses, TBusBoy* busBoy, TDrinkServer* drinkServer,
                     THostess* hostess, TEntertainer* entertainer);
    void Reset();
    void Update(TYoz** waitresses, float dt);
    // Hides the dialog, or fills its slots from the available helpers, moves it beside the
    // phone and shows it when show is set.
    void SetButtons(bool on);
    void SetButtons(bool on, bool show);
    // The Lua global "PhoneButton": the slot's helper (kNobody for an empty slot or one
    // outside 0..3) goes to the call handler, which makes it a game event.
    void PhoneButton(int slot);
    // The call as its event plays: the helper comes for the helper duration and the phone is
    // used up. player: the caller, whom the bus boy collects checks for.
    void CallHelper(int helper, int player);
    // How many helpers the restaurant and the level offer now.
    int AvailableHelpers();
    int GetSlot(int slot) const { return slot >= 0 && slot < kNumSlots ? mSlots[slot] : kNobody; }

    // The game window's handler of a pressed button; none outside a game window.
    std::function<void(int helper)> mCallHandler;
    // The world's local player: only her waitress opens the dialog on this screen.
    int mLocalPlayer;

    // IStation.
    int GetSortValue() override { return 0; }
    void Draw() override;
    TPoint GetStandingSpot() override;
    bool HitTest(int player, TPoint const& point, TTutorial* tutorial,
                 unsigned char* detail) override;
    bool ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                          unsigned char detail) override;
    void LeavingStation(TYoz* yoz) override;
    void SaveState(TStateList& records) override { SaveStateRecord(records, mState); }
    bool RestoreState(TStateCursor& at) override;

    TBusBoy* mBusBoy;
    TDrinkServer* mDrinkServer;
    THostess* mHostess;
    TEntertainer* mEntertainer;
    TYoz** mWaitresses;
    TVec2 mLocation;
    TVec2 mStandSpot;
    boost::shared_ptr<TAnimatedSprite> mPhone;
    boost::shared_ptr<TAnimatedSprite> mPoof;
    TPhoneState mState;
    boost::shared_ptr<TSound> mPowerupSound;
    boost::shared_ptr<TSound> mPickupSound;
    int32_t mSlots[kNumSlots];

private:
    bool IsAvailable(int helper);
};
