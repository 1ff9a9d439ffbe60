/*
 * Lends the mop to a waitress while her player has a spill to clean. Update first looks for spills
 * per player, then takes the mop from a waitress whose player has none, and last notes whether a
 * mop is still out. ArrivedAtStation, Draw and HitTest read these results from mState, so a pickup
 * or return changes the picture only at the next Update. While mEnabled is false the station does
 * none of this.
 */
#include "stations/mop_station.h"

#include "files/file.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "stations/eating_station.h"
#include "stations/kitchen_assets.h"

namespace {

char const* const kOwner = "Mop station";

}  // namespace

char const* const TMopStation::kDefaultArt = "furniture/mop_station";

TMopStation::TMopStation() {
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    str art = settings ? settings->GetFilePath(TRestaurantSettings::kMop) : str();
    // The restaurant's own art only when it gives all three looks.
    bool own = art.length() != 0 && TFile::Exists(art + "_a.png") &&
               TFile::Exists(art + "_b.png") && TFile::Exists(art + "_c.png");
    // One missing picture is enough to fall back for all three, so two sets of art are not mixed.
    if (!own) {
        art = kDefaultArt;
    }
    if (settings) {
        mLocation = settings->GetLocation(TRestaurantSettings::kMop, 0);
        mBucketLocation = settings->GetLocation(TRestaurantSettings::kMopBucket, 0);
        mStandLocation = settings->GetStandLocation(TRestaurantSettings::kMop, 0);
    }
    mBaseTexture = kitchen::Texture(kOwner, art + "_a");
    mHighlightTexture = kitchen::Texture(kOwner, art + "_b");
    mBucketTexture = kitchen::Texture(kOwner, art + "_c");
    mPickupSound = kitchen::Sound(kOwner, "audio/sfx/mop_pickup.ogg");
}

TMopStation::~TMopStation() {}

void TMopStation::Update(float dt, std::list<TEatingStation*>* tables, TYoz** waitresses,
                         bool zoned, int localPlayer) {
    TMopState& st = mState;
    if (!st.mEnabled) {
        return;
    }
    st.mSpill[0] = st.mSpill[1] = false;
    if (tables) {
        for (TEatingStation* table : *tables) {
            // A joined table and its partners can carry the same spill; only shown tables count,
            // so a hidden one cannot keep the mop out.
            if (table->IsHidden() || !table->mState.mSpilled) {
                continue;
            }
            for (int player = 0; player < 2; ++player) {
                st.mSpill[player] = st.mSpill[player] ||
                                    kitchen::ZoneCounts(zoned, table->mState.mZone, player);
            }
            // Without zones the first spill has set both flags, and further tables could add
            // nothing.
            if (!zoned) {
                break;
            }
        }
    }
    // The pulse starts from 0 with a new spill and stays there while only the other player has
    // one.
    st.mWaitTime = Spill(localPlayer) ? st.mWaitTime + dt : 0.0f;
    bool out = false;
    for (int slot = 0; slot < 2 && waitresses; ++slot) {
        TYoz* yoz = waitresses[slot];
        if (!yoz || !yoz->CarryingItem(kCarryMop, -1)) {
            continue;
        }
        // This must follow the table loop because it relies on the fresh flags: once her player's
        // last spill is gone, the mop is dropped here.
        if (Spill(yoz->mPlayer)) {
            out = true;
        } else {
            yoz->DropItem(kCarryMop, -1, nullptr);
        }
    }
    st.mMopOut = out;
}

bool TMopStation::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                   unsigned char detail) {
    (void)tutorial, (void)detail;
    if (!yoz || !mState.mEnabled) {
        return false;
    }
    // A carried mop is handled before the spill test, so it can go back while spills remain; this
    // way out plays no sound and leaves the chain alone.
    if (yoz->CarryingItem(kCarryMop, -1)) {
        yoz->DropItem(kCarryMop, -1, nullptr);
        return true;
    }
    // PickupItem is asked only when there is a spill; a factor of 1.0 is passed as 1000.
    if (!Spill(yoz->mPlayer) ||
        !yoz->PickupItem(kCarryMop, 0, int(1000.0f * mState.mMopFactor))) {
        return false;
    }
    if (score) {
        score->BreakChain(yoz->mPlayer, TScoreManager::kActionMop);
    }
    kitchen::Play(mPickupSound);
    return true;
}

void TMopStation::Draw() {
    if (!mState.mEnabled) {
        return;
    }
    unsigned flags = Mirrored() ? unsigned(TDrawSpec::kMirrorX) : 0u;
    if (mBucketTexture) {
        mBucketTexture->DrawSprite(TDrawSpec(mBucketLocation, 1.0f, 1.0f, flags));
    }
    if (mState.mMopOut) {
        return;
    }
    if (mBaseTexture) {
        mBaseTexture->DrawSprite(TDrawSpec(mLocation, 1.0f, 1.0f, flags));
    }
    if ((mState.mSpill[0] || mState.mSpill[1]) && mHighlightTexture) {
        mHighlightTexture->DrawSprite(
            TDrawSpec(mLocation, kitchen::Pulse(mState.mWaitTime), 1.0f, flags));
    }
}

bool TMopStation::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                          unsigned char* detail) {
    (void)player, (void)tutorial;
    if (detail) {
        *detail = 0;
    }
    if (!mState.mEnabled) {
        return false;
    }
    // The hit box follows what Draw shows: the bucket while the mop is out, else the mop.
    TRect box = mState.mMopOut ? kitchen::CentredBox(mBucketTexture, mBucketLocation)
                               : kitchen::CentredBox(mBaseTexture, mLocation);
    return kitchen::Inside(box, point);
}

bool TMopStation::RestoreState(TStateCursor& at) {
    TMopState const* saved = at.ReadOne<TMopState>();
    if (!saved) {
        return false;
    }
    mState = *saved;
    return true;
}
