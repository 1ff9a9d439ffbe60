// The fireplace: a station with a recharge timer. When it is ready the waitress throws logs on
// the fire, which makes a warmth effect that cheers the tables near it in height; the world
// takes the warmth into its list of effects. The fire fizzles out shortly before the next
// load of logs is due, and the log pile pulses while it is.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "base/vec.h"
#include "stations/station.h"

class TAnimatedSprite;
class TFireplaceWarmth;
class TSound;
class TTexture;

class TFireplaceStation : public IStation {
public:
    struct TFireplaceStationState {
        float mRechargeTime = 0;
        int32_t mMood = 0;
        float mTimer = 0;
        bool mEnabled = false;
        bool mReady = false;
        float mWarmthLifetime = 0;
        float mReactionDelay = 0;
        float mRange = 0;
    };

    explicit TFireplaceStation(TVec2 location);
    ~TFireplaceStation() override;

    // On, recharging, with the level's warmth tuning.
    void SetupStation(float rechargeTime, int mood, float lifetime, float reactionDelay,
                      float range);
    // Not ready, the timer back at 0, the fire out.
    void Reset();
    // Ready at once with the fire burning, when the fireplace is on.
    void ForceActive();
    void Update(float dt, TTutorial* tutorial);
    // The warmth the last use made, or null; the caller owns it from now on.
    TFireplaceWarmth* OrphanWarmthInteraction();
    // The alpha of the ready pile's highlight: a one-second triangle wave of the timer.
    float PulseAlpha() const;
    // The log pile's box at the scene scale; empty without its ready look.
    TRect Box() const;
    // Whether the restaurant has the fire and the pile to draw.
    bool HasLooks() const;

    // IStation.
    int GetSortValue() override { return 0; }
    void Draw() override;
    TPoint GetStandingSpot() override;
    TPoint GetCheckmarkSpot() override;
    bool HitTest(int player, TPoint const& point, TTutorial* tutorial,
                 unsigned char* detail) override;
    bool ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                          unsigned char detail) override;
    void SaveState(TStateList& records) override { SaveStateRecord(records, mState); }
    bool RestoreState(TStateCursor& at) override;

    TVec2 mLocation;
    TVec2 mLogPile;
    // The restaurant's fire animation and log-pile look, without their endings.
    str mFireArt;
    str mPileArt;
    boost::shared_ptr<TAnimatedSprite> mFire;
    boost::shared_ptr<TAnimatedSprite> mFizzle;
    boost::shared_ptr<TSound> mSound;
    boost::shared_ptr<TTexture> mReadyLook;
    boost::shared_ptr<TTexture> mHighlightLook;
    boost::shared_ptr<TTexture> mSpentLook;
    boost::shared_ptr<TTexture> mHeatRingSheet;
    TFireplaceWarmth* mPendingWarmth = nullptr;
    TFireplaceStationState mState;

private:
    void LightFire();
    void PutOutFire();
};
