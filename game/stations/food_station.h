// The kitchen counter's places where cooked dishes wait for the waitress (TFoodStation) and
// the tray drawn under a dish with its number tag (TFoodTray), which the waitress also draws
// for every dish in her hands. A food station holds a dish or one of the oven's two power-ups,
// never both.
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "base/str.h"
#include "base/vec.h"
#include "stations/station.h"

class TAnimatedSprite;
class TSound;
class TTextGraphic;
class TTexture;

class TFoodTray {
public:
    // Plain, player 0's, player 1's.
    static constexpr int kNumTrays = 3;
    static char const* const kDefaultTray;

    TFoodTray();
    ~TFoodTray();
    TFoodTray(TFoodTray const&) = delete;
    TFoodTray& operator=(TFoodTray const&) = delete;

    // The tray centred at the position, its tag above right with the number. With perPlayer
    // the tray of the player (a negative player: the plain one).
    void Draw(TVec2 position, int number, bool perPlayer, int player);
    // Relative to the tray's centre.
    TRect BoundingBox();
    void Reset() {}

    // "1".."100"; larger numbers are bar stools and show a letter.
    static str Label(int number);
    // The art the restaurant's "foodstation" file names when all three trays exist, else
    // the default.
    static str TrayArt();

    boost::shared_ptr<TTexture> mTrayTextures[kNumTrays];
    boost::shared_ptr<TTexture> mNumberTag;
    TTextGraphic* mNumberText;
};

class TFoodStation : public IStation {
public:
    enum ESound { kReady1 = 0, kReady2, kPickup, kNumSounds };

    struct TFoodStationState {
        uint8_t mActive = 0;
        uint8_t mHasDashBar = 0;
        float mDashPower = 0;
        float mDashLength = 0;
        float mDashAvail = 0;
        uint8_t mHas4Hand = 0;
        float mHandLife = 0;
        float mHandAvail = 0;
        int32_t mTable = 0;
        int32_t mZone = -1;
        int32_t mPlayer = 0;
        float mDishTime = 0;
        uint8_t mPerPlayer = 0;
    };

    TFoodStation(TPoint location, TVec2 standLocation, bool perPlayer);
    ~TFoodStation() override;

    // A cooked dish arrives from the oven.
    void PlaceOrder(int player, int table, int zone);
    void DoDashBar(float power, float length, float avail);
    void Do4Hand(float life, float avail);
    void CancelOrder() { mState.mActive = 0; }
    bool IsActive() const { return mState.mActive != 0; }
    int GetTable() const { return mState.mTable; }
    void Update(float dt);

    // IStation.
    int GetSortValue() override { return 0; }
    void Draw() override;
    TPoint GetStandingSpot() override {
        return TPoint(int32_t(mStandLocation.x), int32_t(mStandLocation.y));
    }
    TPoint GetCheckmarkSpot() override;
    bool HitTest(int player, TPoint const& point, TTutorial* tutorial,
                 unsigned char* detail) override;
    bool ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                          unsigned char detail) override;
    void SaveState(TStateList& records) override { SaveStateRecord(records, mState); }
    bool RestoreState(TStateCursor& at) override;

    boost::shared_ptr<TAnimatedSprite> mSprite;
    TFoodTray mTray;
    TPoint mLocation;
    TVec2 mStandLocation;
    boost::shared_ptr<TTexture> mDashBarTexture;
    boost::shared_ptr<TTexture> m4HandTexture;
    boost::shared_ptr<TSound> mSounds[kNumSounds];
    TFoodStationState mState;

private:
    // A dish for the other player's zone in a level of assigned tables.
    bool OtherPlayersDish(int player) const;
};
