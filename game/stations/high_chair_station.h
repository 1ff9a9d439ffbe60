// The stack of high chairs. A party with a baby needs one at its table: the waitress fetches
// it here and the table seats the baby in it. The stack glows while some waitress carries
// fewer high chairs than her tables need.
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>

#include "base/vec.h"
#include "stations/station.h"

class TSound;
class TTexture;

class THighChairStation : public IStation {
public:
    static char const* const kDefaultArt;

    struct THighChairState {
        float mPatience = 1.0f;
        float mWaitTime = 0;
        bool mNeeded[2] = {false, false};
        bool mEnabled = false;
    };

    THighChairStation();
    ~THighChairStation() override;

    // tables may be null; waitresses holds two slots, either may be null.
    void Update(float dt, std::list<TEatingStation*>* tables, TYoz** waitresses, bool zoned,
                int localPlayer);
    bool Needed(int player) const { return (player == 0 || player == 1) && mState.mNeeded[player]; }
    bool Mirrored() const { return mLocation.x < 400.0f; }

    // IStation.
    int GetSortValue() override { return int(mLocation.y); }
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

    TVec2 mLocation;
    TVec2 mStandLocation;
    boost::shared_ptr<TTexture> mBaseTexture;
    boost::shared_ptr<TTexture> mHighlightTexture;
    boost::shared_ptr<TSound> mPickupSound;
    THighChairState mState;
};
