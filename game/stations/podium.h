// The podium at the head of the waiting line. A worker standing at it charges a mood boost for
// the first parties in line: charging (the heart meter fills), active (the boost is given and
// eight small hearts float up and fade), then a delay in which it cannot be used. A worker who
// stays starts the next charge when the delay is over.
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>

#include "base/vec.h"
#include "stations/station.h"

class TAnimatedSprite;
class TParty;
class TTexture;
class TXmlNode;

class TPodium : public IStation {
public:
    static constexpr int kNumMiniHearts = 8;
    static char const* const kDefaultArt;

    enum EWorker : int32_t { kNoWorker = 0, kWaitress = 1, kHostess = 2 };

    struct TPodiumState {
        int32_t mWorker = kNoWorker;
        // Outlives every snapshot of the level; the hostess is never recorded here.
        TYoz* mWorkerYoz = nullptr;
        bool mEnabled = false;
        bool mCharging = false;
        bool mActive = false;
        bool mDelay = false;
        float mChargeTimer = 0;
        float mActiveTimer = 0;
        float mDelayTimer = 0;
        float mChargeTime = 0;
        float mActiveTime = 0;
        float mDelayTime = 0;
        int32_t mMoodBoost = 0;
        int32_t mPartiesToBoost = 8;
    };

    TPodium();
    ~TPodium() override;

    // The level's "podium..." values under "dataroot"/"globals"; a missing one stays.
    void SetDefaults(TXmlNode* document);
    // Seconds, seconds, seconds, hearts, parties; enables the podium.
    void Setup(float chargeTime, float activeTime, float delayTime, int moodBoost,
               int partiesToBoost);
    void Reset();
    // Starts a charge by the waitress (true) or the hostess (false).
    void Activate(bool waitress);
    bool Ready() const;
    // The hostess leaving (true: only a worker other than the waitress goes; the charge runs
    // on) or any worker leaving with the charge stopped.
    void Cancel(bool keepCharge);
    // True in the call in which a charge completes; line is in line order.
    bool Update(float dt, std::list<TParty*>* line);
    int PartiesToBoost() const { return mState.mPartiesToBoost; }

    // IStation.
    int GetSortValue() override { return int(mLocation.y); }
    void Draw() override;
    TPoint GetStandingSpot() override { return TPoint(int(mStandSpot.x), int(mStandSpot.y)); }
    bool HitTest(int player, TPoint const& point, TTutorial* tutorial,
                 unsigned char* detail) override;
    bool ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                          unsigned char detail) override;
    void LeavingStation(TYoz* yoz) override;
    void SaveState(TStateList& records) override { SaveStateRecord(records, mState); }
    bool RestoreState(TStateCursor& at) override;

    TVec2 mMiniHearts[kNumMiniHearts];
    TVec2 mMiniHeartBase[kNumMiniHearts];
    TVec2 mLocation;
    TVec2 mStandSpot;
    boost::shared_ptr<TTexture> mTexture;
    boost::shared_ptr<TTexture> mHeartTexture;
    boost::shared_ptr<TAnimatedSprite> mHeartMeter;
    TPodiumState mState;

private:
    void ResetMiniHearts();
    void UpdateMiniHearts();
    void ShowMeterFrame(int frame);
    void Boost(std::list<TParty*>* line);
};
