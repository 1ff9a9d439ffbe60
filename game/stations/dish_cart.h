// The cart where the waitress drops the dirty dishes she cleared, and anything else she no
// longer needs. It fills up visibly and empties itself a second after it holds two or more
// loads. The level draws it among the background items.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "base/vec.h"
#include "stations/station.h"

class TAnimatedSprite;
class TSound;

class TDishCart : public IStation {
public:
    static char const* const kDefaultArt;
    // A full cart empties once this many seconds have passed since its last load.
    static constexpr float kEmptyDelay = 1.0f;

    struct TDishCartState {
        int32_t mLoads = 0;
        float mCarryTime = 0;
        float mEmptyTime = 0;
    };

    explicit TDishCart(TVec2 location);
    ~TDishCart() override;

    // Start of a level: empty.
    void Reset();
    // The bus boy unloads his tray.
    void DropOffDishes(int loads);
    void Update(float dt, TYoz** waitresses, int localPlayer);
    // Frame 0 empty, 2 one load, 4 full.
    int LoadFrame() const;

    // IStation.
    int GetSortValue() override { return 0; }
    void Draw() override;
    TPoint GetStandingSpot() override {
        return TPoint(int32_t(mStandLocation.x), int32_t(mStandLocation.y));
    }
    bool HitTest(int player, TPoint const& point, TTutorial* tutorial,
                 unsigned char* detail) override;
    bool ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                          unsigned char detail) override;
    void SaveState(TStateList& records) override { SaveStateRecord(records, mState); }
    bool RestoreState(TStateCursor& at) override;

    boost::shared_ptr<TAnimatedSprite> mSprite;
    TVec2 mLocation;
    TVec2 mStandLocation;
    boost::shared_ptr<TSound> mDishSounds[2];
    boost::shared_ptr<TSound> mDrinkSounds[2];
    TDishCartState mState;

private:
    // Shows the look of the loads; a cart holding two or more starts its wait again.
    void ShowLoads(bool restartWait);
};
