// A party: customers who arrive together, wait in line, are dragged to a table, order, eat,
// perhaps have dessert, pay and leave. They share one state, one patience (hearts) and one set
// of timers; the party decides every change of state and tells its figures what to play.
// Every gameplay choice draws from the profile's generator in a fixed order, so that a level
// replays identically; cosmetic choices use the platform's generator.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <list>
#include <vector>

#include "base/rect.h"
#include "people/customer_settings.h"
#include "people/customer_types.h"
#include "people/interaction.h"
#include "play/state_buffer.h"

class TAnimatedSprite;
class TBench;
class TCustomer;
class TEatingStation;
class TLuaParticleSystem;
class TScoreManager;
class TSound;
class TTexture;

// One heart slot turning into a coin while the party pays.
class THeartFlip {
public:
    struct THeartFlipState {
        float mX = 0;
        float mY = 0;
        float mTime = 0;
        float mDelay = 0;
        bool mWaiting = false;
        float mHomeX = 0;
        float mHomeY = 0;
        bool mDone = false;
        // The coin is in the air. Kept here rather than asked of the sprite, so that a flip
        // without art runs, and a restored flip plays on from where it was.
        bool mPlaying = false;
    };

    THeartFlip();

    bool IsPlaying();
    void Update(float seconds);
    void Draw();
    void SaveState(TStateList& records) { SaveStateRecord(records, mState); }
    bool RestoreState(TStateCursor& at);

    boost::shared_ptr<TAnimatedSprite> mSprite;
    THeartFlipState mState;
};

class TParty {
public:
    static constexpr int kNumHeartFlips = 5;
    static constexpr int kMaxHearts = 10;
    static constexpr int kStartHearts = 6;

    enum ESound {
        kSoundGainHeart = 0,
        kSoundCellphone1,
        kSoundCellphone2,
        kSoundTeenTalk,
        kSoundBabyCry,
        kSoundSmooch,
        kSoundMenuDown,
        kSoundTip1,
        kSoundTip2,
        kSoundTip3,
        kSoundStarStruck,
        kNumSounds
    };

    // Reaction lengths in seconds, by substate.
    static float const kSubstateLength[9];

    // The snapshot record: every value that changes during play.
    struct TPartyState {
        uint8_t mStartSeat = 0;
        int32_t mState = 0;
        int32_t mSubstate = 0;
        float mSubstateTime = 0;
        TPoint mLocation;
        TPoint mNoiseLocation;
        // Points into the party's own customers, which outlive every snapshot of it.
        TCustomer* mHeldCustomer = nullptr;
        bool mPickingSeats = false;
        int32_t mTableNumber = 0;
        float mPeriodTime = 0;
        float mStateTime = 0;
        float mAge = 0;
        int32_t mHearts = kStartHearts;
        TPoint mHeartSpot;
        bool mHeartsInColumn = false;
        bool mPickedUp = false;
        int32_t mPickingPlayer = 0;
        float mStateLength = 0;
        float mTimeFactor = 1.0f;
        float mWaitFactor = 1.0f;
        float mLineFactor = 1.0f;
        int32_t mSnackChance = 0;
        bool mSnackPending = false;
        bool mPhotoAsked = false;
        bool mPhotoPending = false;
        bool mSnackShown = false;
        bool mPhotoShown = false;
        bool mSmoochPending = false;
        float mSmoochTime = 0;
        float mRequestLength = 0;
        float mRequestLeft = 0;
        float mRequestStart = 0;
        int32_t mRequestCustomer = 0;
        int32_t mTipPlayer = 0;
        int32_t mDrinkHearts = 0;
        bool mWantsCleanUp = false;
        float mCleanUpTime = 0;
        float mNoiseCounter = 0;
        bool mNoiseReaction = false;
        int32_t mNoiseHearts = 0;
        TPoint mNoiseSource;
        float mNoiseScale = 1.0f;
        bool mOnBench = false;
        float mWaveDelay = 0;
        float mWaveTime = 0;
        bool mHandHolders = false;
        int32_t mMealsEaten = 0;
        int32_t mReservation = -1;
        int32_t mChainStep = 0;
        int32_t mSeatingPlayer = -1;
        bool mGone = false;
        int32_t mGoneTime = 0;
        uint16_t mId = 0;
    };

    TParty(unsigned short id, int count, eCustomerColors* colours, TCustomerDef& type,
           int snackChance, int reservation);
    ~TParty();
    TParty(TParty const&) = delete;
    TParty& operator=(TParty const&) = delete;

    // Life.
    void ResetStateTimer();
    void Leave();
    bool Leaving() const;
    eCustomerStates GetState() const { return eCustomerStates(mState.mState); }
    TPoint GetLocation() const { return mState.mLocation; }
    float GetStagePercent() const;
    bool IsAngry() const;

    // The state machine.
    void SetState(eCustomerStates state);
    float GetAdjustedTimeForState(eCustomerStates state, bool happy) const;
    // False in the frame in which the party leaves for good. A null tutorial means none runs.
    bool Update(float seconds, TEatingStation* table, TTableList& tables, TScoreManager* score,
                TTutorial* tutorial, TInteractionList& interactions, bool tableSpilled,
                bool dessertAvailable);

    // Hearts.
    bool LoseHeart(int hearts, int direction, TInteractionList& interactions);
    void HeartBoost(int hearts, bool withSound);
    void ApplyPatience(float factor);
    void SetHeartLocation(TPoint spot, bool column);

    // Snapshots.
    void SaveState(TStateList& records);
    // Consumes the party's records only when the next one carries its own id.
    bool RestoreState(TStateCursor& at);

    // The line and the mouse.
    void SetInLine(TPoint const& spot, bool cancelWave);
    void StartWave(float delay);
    void CancelWave();
    bool PickupParty(TPoint const& point);
    void SetPickedUp(bool picked, int player);
    void ResetPartyMouseState();
    bool PartyRollover(TPoint const& point);
    bool CheckClick(TPoint const& point);
    void SetVisible(bool visible);
    bool IsPickingSeats() const { return mState.mPickingSeats; }

    // Seating at a table and on the bench (party_seating.cpp).
    // The held customer takes the chair nearest the point; the result is the next one's.
    int PickSeats(TPoint const& point, TEatingStation* table);
    // Consecutive chairs from the start seat; how many customers sit on their own colour.
    int PickSeats(unsigned char startSeat, TEatingStation* table, bool walk);
    // The seat rule of the call above, touching nothing: the chair each customer takes from
    // the start seat, in customer order (outside: a wrapping table's start seat was out of
    // range and its first seat is used).
    std::vector<int> SeatsFrom(int startSeat, TEatingStation* table, bool* outside) const;
    // How many customers would sit on a chair of their own colour from that start seat.
    int CountSeatMatches(int startSeat, TEatingStation* table) const;
    void FinalSitAtTable(int player, TEatingStation* table, TScoreManager* score);
    // Right after seating, a celebrity or a flirt looks for a target at once.
    void CheckInitialInteractions(TEatingStation* table, TTableList& tables,
                                  TInteractionList& interactions);
    bool AllColorsMatch(TEatingStation* table);
    // False on a bench another party holds.
    bool SitOnBench(TBench* bench, int boost, float factor, bool preview);
    void GetOffBench(TBench* bench);

    // High chairs and babies.
    int NumHighChairsWanted() const;
    void SeatBaby();
    eCustomerColors GetBabyColor() const;

    // Requests and reactions.
    void DeliverSnack();
    void TakePicture();
    void TakeDrink(int hearts);
    void GetStarStruck();
    void ShootStars(int direction);
    void Flirt(int direction);
    void CancelSubstate();
    void CheckForSmooch();
    bool DoSpill();

    // Noise.
    void TriggerNoiseReaction(TPoint source, bool smooch);
    bool IgnoreNoise() const { return mType.noiseEffect <= 0; }
    void SetNoiseLocation(TPoint point) { mState.mNoiseLocation = point; }
    void ResetNoiseCounter(float factor);

    void CreateDrawList();

    // Drawing: the customers in draw-list order (only the request customer shows the
    // party's request), their legs, the hearts with the coins of a paying party and the
    // heart-boost burst, and whether the table shows the menus lying down.
    void Draw(bool foodComing, bool drawShadows);
    void DrawLegs();
    void DrawHearts();
    bool DrawMenuDown();
    // Builds the burst a boost is waiting for (a Lua state, too dear for the play step) and
    // starts it; called by DrawHearts, so a party that is never drawn never builds one.
    void PrepareHeartBoost();

    boost::shared_ptr<TTexture> mHeartTextures[3];
    boost::shared_ptr<TSound> mSounds[kNumSounds];
    THeartFlip* mHeartFlips;
    TPartyState mState;
    // Made when the party is first drawn after its first boost (a Lua state of its own, and
    // nothing to draw before); null until then, and when the effect does not load.
    TLuaParticleSystem* mHeartBoost;
    // From a boost until the burst has stopped emitting and its last particle is gone: the
    // effect is updated only then (its update does nothing while it neither emits nor shows).
    bool mHeartBoostShowing = false;
    TCustomerDef mType;
    std::list<TCustomer*> mCustomers;
    std::list<TCustomer*> mDrawList;

private:
    bool Reacting() const { return mState.mState >= kStatePaying; }
    // The burst still emits or has particles alive.
    bool HeartBoostShowing() const;
    void MakeHeartBoost();
    bool mHeartBoostMade = false;
    // A live boost came before the burst was built: the next draw builds and starts it.
    bool mHeartBoostWanted = false;
    void PlaySound(ESound sound);
    void GrantDrink();
    bool HasGraphic(char const* part) const;
    bool IsWaitState(int state) const;
    // The next draw of the profile's gameplay generator.
    static unsigned Rand();
    unsigned Cosmetic() const;
    // The state's own timing; false when the party left.
    bool StateTiming(TEatingStation* table, TScoreManager* score, TTutorial* tutorial,
                     TInteractionList& interactions, bool dessertAvailable);
    void AllStartAnimation(eCustomerStates state);
};
