/*
 * Runs a fireplace that recharges, is lit by a visit and then gives off warmth. Update counts
 * mTimer up to the recharge time and sets mReady; ArrivedAtStation then lights the fire, restarts
 * the timer and makes a warmth object, which waits in mPendingWarmth until OrphanWarmthInteraction
 * hands it over. The fire and fizzle animations take turns, and Draw picks its picture by whether
 * the fizzle is playing. While mEnabled is false, nothing is updated or drawn.
 */
#include "stations/fireplace_station.h"

#include <cmath>

#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "people/fireplace_warmth.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/kitchen_assets.h"

namespace {

char const* const kOwner = "Fireplace";
char const* const kSound = "audio/sfx/fireplace_activate.ogg";
// The fire starts to die down at this share of the recharge time.
float const kFizzleShare = 0.95f;
int const kStandBelowPile = 15;

float SceneScale() { return gSettings ? gSettings->mDrawScale : 1.0f; }

// The fire's art places itself: it is drawn at the animation's own registration point.
// Restaurants without a fireplace have no fire: it loads quietly, and Draw names what is
// missing once an enabled fireplace would show it.
boost::shared_ptr<TAnimatedSprite> FireSprite(str const& animation) {
    if (!TFile::Exists(animation)) {
        boost::shared_ptr<TAnimatedSprite> none = TAnimatedSprite::Create(0);
        if (gSettings) {
            none->SetClock(&gSettings->mGameClock);
        }
        return none;
    }
    boost::shared_ptr<TAnimatedSprite> sprite = kitchen::Sprite(kOwner, animation);
    if (kitchen::HasArt(sprite)) {
        TPoint reg = sprite->GetAnimatedTexture()->GetRegistrationPoint();
        sprite->mDrawSpec = TDrawSpec(TVec2(float(reg.x), float(reg.y)), 1.0f, 1.0f, 0);
    }
    return sprite;
}

bool Playing(boost::shared_ptr<TAnimatedSprite> const& sprite) {
    return kitchen::HasArt(sprite) && sprite->IsPlaying(-1);
}

void StopSprite(boost::shared_ptr<TAnimatedSprite> const& sprite) {
    if (kitchen::HasArt(sprite)) {
        sprite->Stop();
    }
}

}  // namespace

TFireplaceStation::TFireplaceStation(TVec2 location) : mLocation(location) {
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    if (settings) {
        mFireArt = settings->GetStationAsset(TRestaurantSettings::kFireplaceStation);
        mPileArt = settings->GetStationAsset(TRestaurantSettings::kFireplaceLogPile);
    }
    mFire = FireSprite(mFireArt + ".anm");
    mFizzle = FireSprite(mFireArt + "_fizzle.anm");
    // Most restaurants have no fireplace: the looks load quietly and are named only when an
    // enabled fireplace would draw without them.
    mReadyLook = TTexture::Get(mPileArt + "_a", 0);
    mHighlightLook = TTexture::Get(mPileArt + "_b", 0);
    mSpentLook = TTexture::Get(mPileArt + "_c", 0);
    if (settings) {
        mLogPile = settings->GetStandLocation(TRestaurantSettings::kFireplaceLogPile, 0);
    }
    mSound = kitchen::Sound(kOwner, kSound);
    // Fetched only where there is a fire to light, so other restaurants do not ask for the ring.
    if (kitchen::HasArt(mFire)) {
        mHeatRingSheet = TFireplaceWarmth::HeatRingSheet();
    }
}

TFireplaceStation::~TFireplaceStation() {
    // Nobody took it: it is still ours.
    delete mPendingWarmth;
}

// Reset clears the ready flag and timer but not mEnabled. A station set up here has a whole
// recharge ahead of it before its first use.
void TFireplaceStation::SetupStation(float rechargeTime, int mood, float lifetime,
                                     float reactionDelay, float range) {
    Reset();
    mState.mEnabled = true;
    mState.mReady = false;
    mState.mRechargeTime = rechargeTime;
    mState.mMood = mood;
    mState.mWarmthLifetime = lifetime;
    mState.mReactionDelay = reactionDelay;
    mState.mRange = range;
}

void TFireplaceStation::Reset() {
    mState.mReady = false;
    mState.mTimer = 0;
    PutOutFire();
}

void TFireplaceStation::ForceActive() {
    if (!mState.mEnabled) {
        return;
    }
    mState.mReady = true;
    if (!Playing(mFire)) {
        LightFire();
    }
}

void TFireplaceStation::LightFire() {
    kitchen::Animate(mFire, "DoAnim");
    // Stopping the fizzle matters for the picture: Draw shows the burning fire only when the
    // fizzle is not playing.
    StopSprite(mFizzle);
}

// Update calls this on each pass through the last stretch of the recharge; the check keeps a
// running fizzle from starting over.
void TFireplaceStation::PutOutFire() {
    if (!Playing(mFizzle)) {
        kitchen::Animate(mFizzle, "DoAnim");
        StopSprite(mFire);
    }
}

void TFireplaceStation::Update(float dt, TTutorial* tutorial) {
    (void)tutorial;
    TFireplaceStationState& st = mState;
    if (!st.mEnabled) {
        return;
    }
    // The timer goes on counting after the station is ready, and PulseAlpha takes the glow from
    // its fraction.
    st.mTimer += dt;
    if (st.mTimer > st.mRechargeTime) {
        st.mReady = true;
    }
    // With a recharge time of 20 the fizzle starts once the timer passes 19.
    if (!st.mReady && st.mTimer > kFizzleShare * st.mRechargeTime) {
        PutOutFire();
    }
}

// Passes ownership to the caller, who has to see to its deletion. Clearing the member keeps the
// destructor from deleting it too; null means nothing is waiting.
TFireplaceWarmth* TFireplaceStation::OrphanWarmthInteraction() {
    TFireplaceWarmth* warmth = mPendingWarmth;
    mPendingWarmth = nullptr;
    return warmth;
}

// A triangle wave that repeats with each whole unit of the timer: 7.25 gives f = 0.5 and alpha
// 0.5, 7.5 gives 1, and 7.75 gives f = 1.5 and alpha 0.5 again.
float TFireplaceStation::PulseAlpha() const {
    float f = 2.0f * (mState.mTimer - std::trunc(mState.mTimer));
    float p = f <= 1.0f ? f : 2.0f - f;
    return p < 0.0f ? 0.0f : p > 1.0f ? 1.0f : p;
}

// Centred on the pile: at (400, 300) with an 80 by 40 texture and scale 1 it runs from (360, 280)
// to (440, 320).
TRect TFireplaceStation::Box() const {
    if (!mReadyLook) {
        return TRect(0, 0, 0, 0);
    }
    float const s = SceneScale();
    float const w = float(mReadyLook->GetWidth());
    float const h = float(mReadyLook->GetHeight());
    int const x = int(mLogPile.x);
    int const y = int(mLogPile.y);
    return TRect(x + int(-w * s * 0.5f), y + int(-h * s * 0.5f), x + int(w * s * 0.5f),
                 y + int(h * s * 0.5f));
}

TPoint TFireplaceStation::GetStandingSpot() {
    return TPoint(int32_t(mLogPile.x), int32_t(mLogPile.y) + kStandBelowPile);
}

// With no ready look the box is empty and this comes out as (0, 0).
TPoint TFireplaceStation::GetCheckmarkSpot() {
    TRect box = Box();
    return TPoint(box.left + (box.right - box.left) / 2, (box.top + box.bottom) / 2);
}

bool TFireplaceStation::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                                unsigned char* detail) {
    (void)player, (void)tutorial;
    if (detail) {
        *detail = 0;
    }
    // A pile still recharging takes the click too: the waitress walks there for nothing.
    return mState.mEnabled && kitchen::Inside(Box(), point);
}

bool TFireplaceStation::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                         unsigned char detail) {
    (void)tutorial, (void)detail;
    // An early visit changes nothing: the chain stays unbroken and the recharge goes on.
    if (!mState.mReady) {
        return false;
    }
    if (score && yoz) {
        score->BreakChain(yoz->mPlayer, TScoreManager::kActionNone);
    }
    kitchen::Play(mSound);
    // A warmth nobody collected is replaced, and deleted first so it does not leak; deleting null
    // does nothing.
    delete mPendingWarmth;
    mPendingWarmth = new TFireplaceWarmth(mLocation, mState.mRange, mState.mReactionDelay,
                                          mState.mWarmthLifetime);
    mState.mReady = false;
    mState.mTimer = 0;
    LightFire();
    return true;
}

bool TFireplaceStation::HasLooks() const {
    return kitchen::HasArt(mFire) && kitchen::HasArt(mFizzle) && mReadyLook && mSpentLook;
}

void TFireplaceStation::Draw() {
    TFireplaceStationState const& st = mState;
    if (!st.mEnabled) {
        return;
    }
    if (!kitchen::HasArt(mFire) || !kitchen::HasArt(mFizzle)) {
        kitchen::ReportMissing(kOwner, mFireArt + ".anm");
        return;
    }
    if (!mReadyLook || !mSpentLook) {
        kitchen::ReportMissing(kOwner, mPileArt + (mReadyLook ? "_c" : "_a"));
        return;
    }
    float const s = SceneScale();
    TDrawSpec pile(TVec2(s * mLogPile.x, s * mLogPile.y), 1.0f, s, 0);
    // A playing fizzle means the fire is out, so the pile shows as ready or spent; beside a
    // burning fire the logs are drawn spent.
    if (mFizzle->IsPlaying(-1)) {
        mFizzle->Draw(TDrawSpec(), -1);
        if (st.mReady) {
            mReadyLook->DrawSprite(pile);
            if (mHighlightLook) {
                TDrawSpec glow = pile;
                glow.mAlpha = PulseAlpha();
                mHighlightLook->DrawSprite(glow);
            }
            mReadyLook->DrawSprite(pile);
        } else {
            mSpentLook->DrawSprite(pile);
        }
    } else {
        mFire->Draw(TDrawSpec(), -1);
        mSpentLook->DrawSprite(pile);
    }
}

// The record is read before anything changes, so a failed read keeps the current state. A warmth
// waiting in mPendingWarmth is not touched.
bool TFireplaceStation::RestoreState(TStateCursor& at) {
    TFireplaceStationState const* saved = at.ReadOne<TFireplaceStationState>();
    if (!saved) {
        return false;
    }
    mState = *saved;
    // The animations are not saved: show the one the restored timer implies.
    if (mState.mEnabled) {
        // Same threshold as in Update: with a recharge time of 20 and the station not ready, a
        // timer of 19.5 calls for the fizzle and 8 for the fire.
        bool const out = mState.mReady || mState.mTimer > kFizzleShare * mState.mRechargeTime;
        if (out) {
            PutOutFire();
        } else if (!Playing(mFire)) {
            LightFire();
        }
    }
    return true;
}
