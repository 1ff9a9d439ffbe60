/*
 * Runs the drink tray's cycle: a timer grows past the refill time, the drinks become ready, and a
 * pick-up starts it over. SwitchOn or a restored state has to enable the station first; until then
 * it neither refills, draws nor takes hits. ArrivedAtStation gives the drinks and their mood
 * points to the waitress and ends in PickupDrink. While a tutorial is active, its current step
 * decides about readiness in place of the timer.
 */
#include "stations/drink_station.h"

#include <algorithm>

#include "files/file.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "play/tutorial.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/eating_station.h"
#include "stations/kitchen_assets.h"

namespace {

char const* const kOwner = "Drink station";
char const* const kPickupSound = "audio/sfx/sfx_get_drinks_1_snd.ogg";

float DrawScale() { return gSettings ? gSettings->mDrawScale : 1.0f; }

void DrawLook(boost::shared_ptr<TTexture> const& look, TVec2 at, float alpha, float scale,
              str const& name) {
    if (look) {
        // The position is scaled along with the art: at scale 0.5 a look located at (200, 80) is
        // drawn at (100, 40).
        look->DrawSprite(TDrawSpec(TVec2(at.x * scale, at.y * scale), alpha, scale, 0));
    } else {
        kitchen::ReportMissing(kOwner, name);
    }
}

}  // namespace

TDrinkStation::TDrinkStation(TVec2 location) : mLocation(location) {
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    str art;
    if (settings) {
        mStandLocation = settings->GetStandLocation(TRestaurantSettings::kDrinkStation, 0);
        art = settings->GetStationAsset(TRestaurantSettings::kDrinkStation);
    }
    // Every restaurant has the station but not every one has its art: what is missing is
    // named once the station is on and would draw it.
    mArt = art;
    mReadyTexture = TTexture::Get(art + "_a", 0);
    mHighlightTexture = TTexture::Get(art + "_b", 0);
    mRefillTexture = TTexture::Get(art + "_c", 0);
    mPickupSound = TFile::Exists(kPickupSound) ? TSound::Get(kPickupSound, true, 1000)
                                               : boost::shared_ptr<TSound>();
}

TDrinkStation::~TDrinkStation() {}

void TDrinkStation::Reset() {
    mState.mReady = false;
    mState.mRefreshTimer = 0;
    mState.mWaitTime = 0;
}

void TDrinkStation::Update(float dt, TTutorial* tutorial) {
    TDrinkStationState& st = mState;
    if (tutorial && tutorial->IsActive()) {
        // In the tutorial the drinks are ready exactly while the current step is about them.
        st.mRefreshTimer += dt;
        if (st.mEnabled && tutorial->AllowAction(kTutorialDrinkStation, -1)) {
            // Reads mReady before the next line sets it, so the wait is 0 in the frame the drinks
            // appear and grows from the one after.
            st.mWaitTime = st.mReady ? st.mWaitTime + dt : 0.0f;
            st.mReady = true;
        } else {
            st.mReady = false;
            st.mWaitTime = 0;
        }
        return;
    }
    if (!st.mEnabled) {
        return;
    }
    st.mRefreshTimer += dt;
    // This only ever sets mReady, so drinks made ready early by ForceActive stay ready while the
    // timer is still short.
    if (st.mRefreshTimer > st.mRefreshTime) {
        st.mReady = true;
    }
    // Here the frame that completes the refill already counts: with a refill time of 5, a timer of
    // 4.9 and a step of 0.2, the drinks are ready with a wait of 0.2.
    st.mWaitTime = st.mReady ? st.mWaitTime + dt : 0.0f;
}

void TDrinkStation::PickupDrink() {
    if (!mPickupSound) {
        TEatingStation::ReportOnce(str::getFormatted(
            "%s: the sound \"%s\" is missing; it stays silent", kOwner, kPickupSound));
    }
    kitchen::Play(mPickupSound);
    // mWaitTime is left alone; the next Update of an enabled station handles it from mReady.
    mState.mReady = false;
    mState.mRefreshTimer = 0;
}

void TDrinkStation::ForceActive() {
    if (mState.mEnabled) {
        mState.mReady = true;
    }
}

void TDrinkStation::SwitchOn(float refreshTime, int moodPoints) {
    mState.mEnabled = true;
    mState.mReady = false;
    // The refill timer keeps its value, so time already spent counts against the new refill time:
    // at 3 seconds, a new time of 4 leaves about one second to go.
    mState.mRefreshTime = refreshTime;
    mState.mMoodPoints = moodPoints;
}

float TDrinkStation::HighlightAlpha() const {
    // The clamp keeps the pulse within the range of an alpha value.
    return std::clamp(kitchen::Pulse(mState.mRefreshTimer), 0.0f, 1.0f);
}

TRect TDrinkStation::Box() const {
    if (!mReadyTexture) {
        return TRect(0, 0, 0, 0);
    }
    int w = int(mReadyTexture->GetWidth()), h = int(mReadyTexture->GetHeight());
    int x = int(mLocation.x), y = int(mLocation.y);
    // Each half is an integer division that drops the remainder, so a look 65 wide gets a box 64
    // wide, from x - 32 to x + 32.
    return TRect(x + (-w) / 2, y + (-h) / 2, x + w / 2, y + h / 2);
}

void TDrinkStation::Draw() {
    if (!mState.mEnabled) {
        return;
    }
    float s = DrawScale();
    if (mState.mReady) {
        DrawLook(mReadyTexture, mLocation, 1.0f, s, mArt + "_a");
        // The ready look again on top: the glow shows only where it reaches past the drinks.
        DrawLook(mHighlightTexture, mLocation, HighlightAlpha(), s, mArt + "_b");
        DrawLook(mReadyTexture, mLocation, 1.0f, s, mArt + "_a");
    } else {
        DrawLook(mRefillTexture, mLocation, 1.0f, s, mArt + "_c");
    }
}

TPoint TDrinkStation::GetCheckmarkSpot() {
    if (!mCheckmark) {
        mCheckmark = kitchen::Texture(kOwner, "ui/checkmark");
    }
    TRect box = Box();
    return TPoint(box.left + (box.right - box.left) / 2, (box.top + box.bottom) / 2);
}

bool TDrinkStation::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                            unsigned char* detail) {
    (void)player;
    if (tutorial && !tutorial->AllowAction(kTutorialDrinkStation, -1)) {
        return false;
    }
    if (detail) {
        *detail = 0;
    }
    if (!mState.mEnabled) {
        return false;
    }
    TRect box = Box();
    return point.x >= box.left && point.x < box.right && point.y >= box.top &&
           point.y < box.bottom;
}

bool TDrinkStation::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                     unsigned char detail) {
    (void)detail;
    if (!yoz || !mState.mReady) {
        return false;
    }
    // The mood points ride with the drinks to the table.
    if (!yoz->PickupItem(kCarryDrinks, mState.mMoodPoints, 0)) {
        return false;
    }
    if (tutorial) {
        tutorial->AdvanceState(kTutorialDrinkStation, -1);
    }
    if (score) {
        score->BreakChain(yoz->mPlayer, TScoreManager::kActionDrinks);
    }
    PickupDrink();
    return true;
}

bool TDrinkStation::RestoreState(TStateCursor& at) {
    TDrinkStationState const* saved = at.ReadOne<TDrinkStationState>();
    if (!saved) {
        return false;
    }
    // The whole record is replaced, including the switch and the upgrade values that Reset leaves
    // alone.
    mState = *saved;
    return true;
}
