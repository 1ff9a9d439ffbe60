// One guest of a party: the figure that stands in line, walks to its chair, reads, eats, asks
// for things, gets angry and leaves. The party decides every change; the figure chooses and
// plays the animations, walks towards its target and answers hit tests.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "base/str.h"
#include "base/vec.h"
#include "people/customer_animations.h"
#include "people/customer_types.h"
#include "play/state_buffer.h"

class TAnimatedSprite;
class TTexture;

class TCustomer {
public:
    enum EThought {
        kThoughtNone = 0,
        kThoughtDessert,
        kThoughtCleanUp,
        kThoughtSnack,
        kThoughtCamera,
        kNumThoughts
    };

    // Walking speed on each axis, pixels per second.
    static constexpr float kWalkSpeed = 700.0f;

    // The snapshot record.
    struct TCustomerState {
        int32_t mState = 0;
        int32_t mHearts = 0;
        bool mAngry = false;
        int32_t mColor = 0;
        TVec2 mPosition;
        TVec2 mTarget;
        bool mPreFood = false;
        bool mMirrored = false;
        bool mTargetMirrored = false;
        bool mCarriesBaby = false;
        bool mBabyArt = false;
        bool mLeaveSmokeStarted = false;
        float mTurnX = 0;
        bool mRollover = false;
        int32_t mSeat = 0;
        bool mStanding = true;
        int32_t mHalfHeight = 0;
    };

    TCustomer(eCustomerColors colour, str outfitFolder, str graphic, int hearts);
    ~TCustomer();
    TCustomer(TCustomer const&) = delete;
    TCustomer& operator=(TCustomer const&) = delete;

    // State animations.
    void StartAnimation(eCustomerStates state);
    void RestartLasTAnimatedSpriteRef() { StartAnimation(eCustomerStates(mState.mState)); }
    void PlayIdle();
    void PlayStandingAnimation(bool force);
    void StartScoringAnimation();
    void SetRollover(bool on);
    void SeatBaby();
    void PlayBabyAnim(bool happy);
    void TriggerWantCleanUp(bool on);
    void TriggerAngerSmoke(bool loop, int direction);
    void KillAngerSmoke();
    void LeanIn();
    void SmileForCamera();
    void TriggerFlirtAnimation(int direction);
    void TriggerShootStars(int direction);
    void TriggerStarStruckAnimation();
    void TriggerDrinkingAnimation();
    void TriggerHeartGrow() {}

    // Place and movement.
    void SetLocation(TPoint const& point, bool mirrored, bool walk);
    void SetStandLocation(TPoint const& point);
    // False when the figure already stands on its target.
    bool UpdateMovement(float seconds);

    // Drawing, in the party's order: the figure with its items, and the legs in a pass of
    // their own.
    void Draw(eCustomerStates state, bool foodComing, EThought thought, bool drawShadow);
    void DrawLegs();
    // The body reads the menu: "ReadMenu" in state 1, or "ReadMenu_Baby".
    bool DrawMenu(eCustomerStates state);

    // Hit tests and anchors.
    TPoint GetFlippedAnchorPoint(str name);
    TRect BoundingBox(int frame);
    bool CheckClick(TPoint const& point, bool withBubble);
    int GetCurrentFrame();
    void SetVisible(bool visible);

    void SaveState(TStateList& records);
    // False, changing nothing, when the cursor holds no figure record.
    bool RestoreState(TStateCursor& at);

    // The party's accessors.
    void SetHearts(int hearts) { mState.mHearts = hearts; }
    eCustomerColors GetColor() const { return eCustomerColors(mState.mColor); }
    bool CarriesBaby() const { return mState.mCarriesBaby; }
    bool IsAngry() const { return mState.mAngry; }
    TVec2 GetPosition() const { return mState.mPosition; }
    str GetArtFolder() const { return mArtFolder; }
    str GetCurrentAnimation() const { return mAnimations.mCurrentAnimation; }
    int GetHalfHeight() const { return mState.mHalfHeight; }

    TCustomerState mState;
    TCustomerAnimations mAnimations;
    str mLastStandAnimation;
    int32_t mSitOffsetX;
    int32_t mSitOffsetY;
    boost::shared_ptr<TTexture> mRequestBubble;
    boost::shared_ptr<TTexture> mRequestIcons[kNumThoughts];
    boost::shared_ptr<TTexture> mDropShadow;
    // Empty without baby art.
    boost::shared_ptr<TAnimatedSprite> mBaby;
    boost::shared_ptr<TAnimatedSprite> mBabyTint;
    str mArtFolder;
    // Links within the party, never owned.
    TCustomer* mLeader;
    TCustomer* mFollower;

private:
    // The name, or its "_Baby" form while the figure carries a baby.
    str WithBaby(char const* name) const;
    void Play(str name);
};
