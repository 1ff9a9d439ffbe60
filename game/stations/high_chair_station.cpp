/*
 * Works out in each step which players are short of high chairs, and hands one over when such a
 * player's waitress arrives. Update compares what the tables still ask for with what each waitress
 * carries and leaves the answer in mState; Draw and ArrivedAtStation read it there, so both work
 * from the last Update. While mEnabled is false the station is not drawn, takes no hits and gives
 * nothing out. Only mState is saved and restored; the textures and places come from the
 * constructor.
 */
#include "stations/high_chair_station.h"

#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "stations/eating_station.h"
#include "stations/kitchen_assets.h"

namespace {

char const* const kOwner = "High-chair station";

}  // namespace

char const* const THighChairStation::kDefaultArt = "furniture/highchair_prop";

THighChairStation::THighChairStation() {
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    str art = settings ? settings->GetFilePath(TRestaurantSettings::kHighChair) : str();
    if (art.length() == 0) {
        art = kDefaultArt;
    }
    if (settings) {
        mLocation = settings->GetLocation(TRestaurantSettings::kHighChair, 0);
        mStandLocation = settings->GetStandLocation(TRestaurantSettings::kHighChair, 0);
    }
    mBaseTexture = kitchen::Texture(kOwner, art + "_a");
    mHighlightTexture = kitchen::Texture(kOwner, art + "_b");
    mPickupSound = kitchen::Sound(kOwner, "audio/sfx/highchair_pickup.ogg");
}

THighChairStation::~THighChairStation() {}

void THighChairStation::Update(float dt, std::list<TEatingStation*>* tables, TYoz** waitresses,
                               bool zoned, int localPlayer) {
    if (!mState.mEnabled) {
        return;
    }
    mState.mNeeded[0] = mState.mNeeded[1] = false;
    for (int slot = 0; slot < 2 && waitresses; ++slot) {
        TYoz* yoz = waitresses[slot];
        if (!yoz || (yoz->mPlayer != 0 && yoz->mPlayer != 1)) {
            continue;
        }
        int player = yoz->mPlayer;
        int needed = 0;
        if (tables) {
            for (TEatingStation* table : *tables) {
                if (kitchen::ZoneCounts(zoned, table->mState.mZone, player)) {
                    needed += table->HighChairsNeeded();
                }
            }
        }
        // The need is summed over the player's tables: tables asking for 1 and 2 chairs give 3, so
        // a waitress with 2 is still short and one with 3 is not.
        if (yoz->NumCarrying(kCarryHighChair) < needed) {
            mState.mNeeded[player] = true;
        }
    }
    // The time restarts from 0 whenever the local player lacks nothing. Pulse(0) is 0, so a need
    // of the other player alone draws the highlight at alpha 0.
    mState.mWaitTime = Needed(localPlayer) ? mState.mWaitTime + dt : 0.0f;
}

bool THighChairStation::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                         unsigned char detail) {
    (void)tutorial, (void)detail;
    if (!yoz || !mState.mEnabled || !Needed(yoz->mPlayer)) {
        return false;
    }
    // The table divides the extra by 1000 again.
    if (!yoz->PickupItem(kCarryHighChair, 0, int(1000.0f * mState.mPatience))) {
        return false;
    }
    // The chain breaks only once the pickup has succeeded; a refused one leaves score and sound
    // alone.
    if (score) {
        score->BreakChain(yoz->mPlayer, TScoreManager::kActionNone);
    }
    kitchen::Play(mPickupSound);
    return true;
}

void THighChairStation::Draw() {
    if (!mState.mEnabled) {
        return;
    }
    TDrawSpec spec(mLocation, 1.0f, 1.0f, Mirrored() ? unsigned(TDrawSpec::kMirrorX) : 0u);
    if (mBaseTexture) {
        mBaseTexture->DrawSprite(spec);
    }
    if ((mState.mNeeded[0] || mState.mNeeded[1]) && mHighlightTexture) {
        spec.mAlpha = kitchen::Pulse(mState.mWaitTime);
        mHighlightTexture->DrawSprite(spec);
    }
}

bool THighChairStation::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                                unsigned char* detail) {
    (void)player, (void)tutorial;
    if (detail) {
        *detail = 0;
    }
    return mState.mEnabled && kitchen::Inside(kitchen::CentredBox(mBaseTexture, mLocation), point);
}

bool THighChairStation::RestoreState(TStateCursor& at) {
    // Without a record the call fails and the present state stays as it was.
    THighChairState const* saved = at.ReadOne<THighChairState>();
    if (!saved) {
        return false;
    }
    mState = *saved;
    return true;
}
