// The vase of flowers that refills itself. The waitress takes a bunch and puts it on an
// empty, clean table; the next party seated there is cheered by it. The vase shows flowers
// only while they are ready and some table could take them, and pulses while a table of the
// local player's could.
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>

#include "base/vec.h"
#include "stations/station.h"

class TTexture;

class TFlowerStation : public IStation {
public:
    struct TFlowerState {
        float mRefreshTime = 0;
        bool mReady = false;
        float mRefreshTimer = 0;
        float mWaitTime = 0;
        bool mEnabled = false;
        int32_t mMoodPoints = 0;
        int32_t mWantCount[2] = {0, 0};
        bool mHighlight = false;
    };

    explicit TFlowerStation(TVec2 location);
    ~TFlowerStation() override;

    void Reset();
    // open is false once the restaurant has closed and nobody waits in line any more.
    void Update(float dt, std::list<TEatingStation*>* tables, TYoz** waitresses, bool zoned,
                int localPlayer, bool open);
    // Whether a table could take flowers: no party, clean, shown, and without flowers.
    static bool WantsFlowers(TEatingStation* table);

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

    TVec2 mLocation;
    TVec2 mStandLocation;
    boost::shared_ptr<TTexture> mReadyTexture;
    boost::shared_ptr<TTexture> mHighlightTexture;
    boost::shared_ptr<TTexture> mRefillTexture;
    TFlowerState mState;
};
