// The tray of drinks on the counter. While enabled it refills itself a fixed time after each
// pick-up; the waitress serves the drinks at a table, where they cheer the party by the
// station's mood points. The counter draws it; it is not in the depth sort.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "base/vec.h"
#include "stations/station.h"

class TSound;
class TTexture;

class TDrinkStation : public IStation {
public:
    struct TDrinkStationState {
        float mRefreshTime = 0;
        int32_t mMoodPoints = 0;
        float mRefreshTimer = 0;
        bool mEnabled = false;
        bool mReady = false;
        float mWaitTime = 0;
    };

    explicit TDrinkStation(TVec2 location);
    ~TDrinkStation() override;

    // Start of a level: not ready, both timers 0; the switch and the upgrade values stay.
    void Reset();
    void Update(float dt, TTutorial* tutorial);
    // Someone took the drinks: the refill starts over.
    void PickupDrink();
    // Drinks ready at once, when the station is on.
    void ForceActive();
    // On, drinks not ready, with these values (the layout's or an upgrade's).
    void SwitchOn(float refreshTime, int moodPoints);
    // The highlight's alpha, from the refill timer.
    float HighlightAlpha() const;
    // The ready look's box about the truncated location; empty without that look.
    TRect Box() const;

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

    TVec2 mLocation;
    TVec2 mStandLocation;
    str mArt;
    boost::shared_ptr<TTexture> mReadyTexture;
    boost::shared_ptr<TTexture> mHighlightTexture;
    boost::shared_ptr<TTexture> mRefillTexture;
    boost::shared_ptr<TSound> mPickupSound;
    boost::shared_ptr<TTexture> mCheckmark;
    TDrinkStationState mState;
};
