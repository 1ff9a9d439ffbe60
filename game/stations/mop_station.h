// The mop by its bucket. When a party spills something the waitress fetches the mop here and
// mops the spill at the table. She keeps it while spills remain in her zone, puts it back by
// clicking the station again, and drops it by herself once no spill is left. While the mop is
// out only the bucket stands by the wall.
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>

#include "base/vec.h"
#include "stations/station.h"

class TSound;
class TTexture;

class TMopStation : public IStation {
public:
    static char const* const kDefaultArt;

    struct TMopState {
        bool mMopOut = false;
        float mMopFactor = 1.0f;
        float mWaitTime = 0;
        bool mSpill[2] = {false, false};
        bool mEnabled = false;
    };

    TMopStation();
    ~TMopStation() override;

    // tables may be null; waitresses holds two slots, either may be null.
    void Update(float dt, std::list<TEatingStation*>* tables, TYoz** waitresses, bool zoned,
                int localPlayer);
    bool Spill(int player) const { return (player == 0 || player == 1) && mState.mSpill[player]; }
    bool Mirrored() const { return mBucketLocation.x < 400.0f; }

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
    TVec2 mBucketLocation;
    TVec2 mStandLocation;
    boost::shared_ptr<TTexture> mBaseTexture;
    boost::shared_ptr<TTexture> mHighlightTexture;
    boost::shared_ptr<TTexture> mBucketTexture;
    boost::shared_ptr<TSound> mPickupSound;
    TMopState mState;
};
