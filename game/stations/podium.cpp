/*
 * Runs a cycle of charging, active and delay that lifts the mood of the parties waiting in line. A
 * charge starts through Activate or a waitress's arrival; Update moves the cycle on, gives the
 * boost when the charge completes, and starts over after the delay if a worker is still set. The
 * phase flags, timers and worker live in mState, while the small hearts' positions are derived
 * from mLocation and the active timer.
 */
#include "stations/podium.h"

#include <algorithm>
#include <cmath>

#include "files/file.h"
#include "files/xml_node.h"
#include "graphics/animated_sprite.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "people/party.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "stations/kitchen_assets.h"

namespace {

char const* const kOwner = "Podium";
char const* const kHeartArt = "accessories/heart1";

// Where each small heart starts, from the podium's point.
TVec2 const kMiniHeartDef[TPodium::kNumMiniHearts] = {
    TVec2(0, -16),  TVec2(-10, -20), TVec2(-14, -10), TVec2(-7, 1),
    TVec2(0, 7),    TVec2(7, 1),     TVec2(14, -10),  TVec2(10, -20)};
// Per heart, at index i mod 5: the sideways frequency (radians a second), the sideways
// amplitude (pixels) and the rise (pixels a second).
float const kXFreq[5] = {6, 8, 4, 5, 3};
// A negative amplitude makes the heart swing left first.
float const kXAmps[5] = {-50, 30, -20, 80, -40};
float const kYDists[5] = {300, 200, 100, 250, 150};
// The hearts leave one after another, this many seconds apart.
float const kMiniHeartGap = 0.1f;

// Returns null if the document, its root or the globals node is absent, so callers need one test.
TXmlNode* Globals(TXmlNode* document) {
    TXmlNode* root = document ? document->GetChild("dataroot") : nullptr;
    return root ? root->GetChild("globals") : nullptr;
}

// Converts whole milliseconds to seconds: 2500 becomes 2.5. A missing key leaves the target
// untouched, so the value already there serves as the default.
bool ReadMs(TXmlNode* globals, char const* key, float* seconds) {
    TXmlNode* node = globals->GetChild(key);
    if (!node) {
        return false;
    }
    *seconds = float(double(node->GetContent().to_int()) / 1000.0);
    return true;
}

// The item's own art when its file exists, else the default.
str ArtBase(TRestaurantSettings* settings, char const* extension) {
    // The extension is used only for the existence test; the returned path lacks it. The podium
    // picture and the heart meter are looked up separately, so a restaurant with its own .png but
    // no _heart.anm gets its own podium with the default meter.
    str base = settings ? settings->GetFilePath(TRestaurantSettings::kPodium) : str();
    return base.length() != 0 && TFile::Exists(base + extension) ? base
                                                                : str(TPodium::kDefaultArt);
}

}  // namespace

char const* const TPodium::kDefaultArt = "furniture/podium";

TPodium::TPodium() {
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    if (settings) {
        mLocation = settings->GetLocation(TRestaurantSettings::kPodium, 0);
        mStandSpot = settings->GetStandLocation(TRestaurantSettings::kPodium, 0);
    }
    mTexture = kitchen::Texture(kOwner, ArtBase(settings, ".png"));
    mHeartTexture = kitchen::Texture(kOwner, kHeartArt);
    mHeartMeter = kitchen::Sprite(kOwner, ArtBase(settings, "_heart.anm") + "_heart.anm");
    // Has to come after mLocation is set, since the hearts' starting points are computed from it.
    ResetMiniHearts();
}

TPodium::~TPodium() {}

// Reads the times and the mood boost only; whether the podium is enabled and how many parties it
// boosts come from Setup.
void TPodium::SetDefaults(TXmlNode* document) {
    TXmlNode* globals = Globals(document);
    if (!globals) {
        return;
    }
    ReadMs(globals, "podiumChargeTime", &mState.mChargeTime);
    ReadMs(globals, "podiumActiveTime", &mState.mActiveTime);
    ReadMs(globals, "podiumDelayTime", &mState.mDelayTime);
    if (TXmlNode* boost = globals->GetChild("podiumMoodBoost")) {
        mState.mMoodBoost = boost->GetContent().to_int();
    }
}

// Replaces the values SetDefaults read and enables the podium. The times are in the unit of
// Update's dt, not in the milliseconds of the XML.
void TPodium::Setup(float chargeTime, float activeTime, float delayTime, int moodBoost,
                    int partiesToBoost) {
    mState.mEnabled = true;
    mState.mChargeTime = chargeTime;
    mState.mActiveTime = activeTime;
    mState.mDelayTime = delayTime;
    mState.mMoodBoost = moodBoost;
    mState.mPartiesToBoost = partiesToBoost;
}

// Keeps the times, the boost and mEnabled. The timers need no clearing, because each phase zeroes
// its own when it starts.
void TPodium::Reset() {
    mState.mCharging = false;
    mState.mActive = false;
    mState.mDelay = false;
    mState.mWorker = kNoWorker;
    mState.mWorkerYoz = nullptr;
    ResetMiniHearts();
}

// Ready is not tested here, so a caller that must not cut into a running phase has to ask first.
void TPodium::Activate(bool waitress) {
    mState.mWorker = waitress ? kWaitress : kHostess;
    mState.mChargeTimer = 0;
    mState.mCharging = true;
}

bool TPodium::Ready() const {
    return mState.mEnabled && !mState.mCharging && !mState.mActive && !mState.mDelay;
}

void TPodium::Cancel(bool keepCharge) {
    // keepCharge counts only when the worker is not a waitress; her charge always stops. A kept
    // charge runs on without a worker and still gives its boost, but no new charge follows the
    // delay.
    if (!(keepCharge && mState.mWorker != kWaitress)) {
        mState.mCharging = false;
    }
    mState.mWorker = kNoWorker;
}

void TPodium::ShowMeterFrame(int frame) {
    if (kitchen::HasArt(mHeartMeter)) {
        mHeartMeter->SetCurrentFrame(frame);
    }
}

void TPodium::Boost(std::list<TParty*>* line) {
    if (!line) {
        return;
    }
    int boosted = 0;
    for (TParty* party : *line) {
        // Only the first party gets true as the second argument. With mPartiesToBoost at 2 and
        // five parties waiting, the first two gain; at 0 the first one still does.
        party->HeartBoost(mState.mMoodBoost, boosted == 0);
        boosted += 1;
        // Tested after the boost: the head of the line always gains.
        if (boosted >= mState.mPartiesToBoost) {
            break;
        }
    }
}

// Returns true only on the update that gives the boost. One phase is handled per call and spare
// time is not carried over: with a charge time of 2 and steps of 0.5, the timer at 2.0 is not yet
// past the limit, so the boost comes at 2.5 and the active timer starts from 0.
bool TPodium::Update(float dt, std::list<TParty*>* line) {
    TPodiumState& st = mState;
    if (st.mCharging) {
        st.mChargeTimer += dt;
        if (st.mChargeTimer > st.mChargeTime) {
            ShowMeterFrame(mHeartMeter->GetNumFrames() - 1);
            st.mCharging = false;
            st.mActive = true;
            st.mActiveTimer = 0;
            Boost(line);
            if (st.mWorker == kWaitress && st.mWorkerYoz) {
                st.mWorkerYoz->StopPodiumAnim();
            }
            // This branch returns before the call at the end, so the hearts are updated here.
            UpdateMiniHearts();
            return true;
        }
        // The test avoids dividing by zero when the charge time is 0 and no time has passed.
        float share = st.mChargeTime > 0 ? st.mChargeTimer / st.mChargeTime : 0.0f;
        ShowMeterFrame(int(share * float(mHeartMeter->GetNumFrames())));
    } else if (st.mActive) {
        st.mActiveTimer += dt;
        if (st.mActiveTimer > st.mActiveTime) {
            st.mActive = false;
            st.mDelay = true;
            st.mDelayTimer = 0;
        }
    } else if (st.mDelay) {
        st.mDelayTimer += dt;
        if (st.mDelayTimer > st.mDelayTime) {
            st.mDelay = false;
            // Brings the hearts back from where they flew, as Draw shows them again once the delay
            // is over.
            ResetMiniHearts();
            // A worker who is still set starts the next charge unasked: the hostess, or a waitress
            // who stayed or arrived during the active or delay phase.
            if (st.mWorker == kWaitress || st.mWorker == kHostess) {
                if (st.mWorker == kWaitress && st.mWorkerYoz) {
                    st.mWorkerYoz->AtPodium(true, true);
                }
                st.mCharging = true;
                ShowMeterFrame(0);
                st.mChargeTimer = 0;
            }
        }
    }
    UpdateMiniHearts();
    return false;
}

void TPodium::ResetMiniHearts() {
    for (int i = 0; i < kNumMiniHearts; ++i) {
        mMiniHeartBase[i] = mLocation + kMiniHeartDef[i];
        mMiniHearts[i] = mMiniHeartBase[i];
    }
}

void TPodium::UpdateMiniHearts() {
    if (!mState.mActive) {
        return;
    }
    for (int i = 0; i < kNumMiniHearts; ++i) {
        // Each heart has its own time, 0.1 seconds behind the one before. Positions are computed
        // from the base and not added up, so the path does not depend on the frame rate. Heart 6
        // uses index 1: at an active time of 1.6 its t is 1, and it has risen 200 pixels.
        float t = mState.mActiveTimer - kMiniHeartGap * float(i);
        if (t < 0) {
            // A heart whose turn has not come stays at its starting point.
            continue;
        }
        int j = i % 5;
        mMiniHearts[i].x = mMiniHeartBase[i].x + kXAmps[j] * std::sin(t * kXFreq[j]);
        mMiniHearts[i].y = mMiniHeartBase[i].y - t * kYDists[j];
    }
}

void TPodium::Draw() {
    if (!mState.mEnabled) {
        return;
    }
    kitchen::DrawCentred(mTexture, mLocation);
    if ((mState.mCharging || mState.mActive) && kitchen::HasArt(mHeartMeter)) {
        mHeartMeter->Draw(TDrawSpec(TVec2(mLocation.x - 1, mLocation.y - 8)), -1);
    }
    // Hearts are hidden during the delay. When idle or charging they stand at full strength, and
    // in the active phase they fade with the time used: 1 second of 4 gives an alpha of 0.75.
    if (mState.mDelay || !mHeartTexture) {
        return;
    }
    float alpha = 1.0f;
    if (mState.mActive) {
        alpha = mState.mActiveTime > 0
                    ? std::max(0.0f, 1.0f - mState.mActiveTimer / mState.mActiveTime)
                    : 0.0f;
    }
    for (TVec2 const& heart : mMiniHearts) {
        mHeartTexture->DrawSprite(TDrawSpec(heart, alpha, 0.5f, 0));
    }
}

bool TPodium::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                      unsigned char* detail) {
    (void)player, (void)tutorial;
    if (detail) {
        *detail = 0;
    }
    // While the hostess is the worker the podium takes no clicks.
    if (!mState.mEnabled || mState.mWorker == kHostess || !mTexture) {
        return false;
    }
    int x = int(mLocation.x), y = int(mLocation.y);
    int halfW = int(mTexture->GetWidth()) / 2, halfH = int(mTexture->GetHeight()) / 2;
    // The right and bottom edges are excluded, and halves are rounded down: a 41 pixel wide
    // picture at x = 100 takes clicks from 80 to 119.
    return point.x >= x - halfW && point.x < x + halfW && point.y >= y - halfH &&
           point.y < y + halfH;
}

bool TPodium::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                               unsigned char detail) {
    (void)tutorial, (void)detail;
    TPodiumState& st = mState;
    // A charge in progress or a waitress already registered is left alone, so a second arrival
    // does not restart the timer or take the place.
    if (st.mCharging || st.mWorkerYoz || !yoz) {
        return true;
    }
    if (st.mEnabled && !st.mActive && !st.mDelay) {
        st.mChargeTimer = 0;
        st.mCharging = true;
        st.mWorkerYoz = yoz;
        st.mWorker = kWaitress;
        yoz->AtPodium(true, true);
        return true;
    }
    // Still giving the last boost or resting: she waits, and the delay's end starts her
    // charge.
    st.mWorker = kWaitress;
    st.mWorkerYoz = yoz;
    // Only a waitress who has to wait breaks her chain; one who starts charging at once keeps it.
    if (score) {
        score->BreakChain(yoz->mPlayer, TScoreManager::kActionNone);
    }
    // The second argument is false while she waits; Update calls AtPodium again with true when her
    // charge begins.
    yoz->AtPodium(true, false);
    return true;
}

void TPodium::LeavingStation(TYoz* yoz) {
    // Only the registered waitress can end the work, so the other one walking off does not stop
    // it.
    if (mState.mWorker != kWaitress || !yoz || mState.mWorkerYoz != yoz) {
        return;
    }
    yoz->AtPodium(false, true);
    // An unfinished charge is lost. An active or delay phase runs on to its end, but with no
    // worker set no new charge follows.
    mState.mCharging = false;
    mState.mWorker = kNoWorker;
    mState.mWorkerYoz = nullptr;
}

bool TPodium::RestoreState(TStateCursor& at) {
    TPodiumState const* saved = at.ReadOne<TPodiumState>();
    // A failed read leaves mState as it was.
    if (!saved) {
        return false;
    }
    mState = *saved;
    return true;
}
