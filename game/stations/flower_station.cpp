/*
 * Refills a vase on a timer and hands its flowers to a waitress who reaches it. Update advances
 * the timer, counts for each player the tables that could take flowers and takes surplus bunches
 * from the waitresses; Draw picks the vase's look from the same counts. ArrivedAtStation empties
 * the vase and starts the timer again. The changing values sit in mState, saved and restored as
 * one record, while the constructor sets up textures and positions.
 */
#include "stations/flower_station.h"

#include "files/file.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "stations/eating_station.h"
#include "stations/kitchen_assets.h"

namespace {

char const* const kOwner = "Flower station";

// The restaurant's own look when it has one, else the common one.
boost::shared_ptr<TTexture> Look(str const& ownFolder, char const* name) {
    str own = ownFolder + "/" + name;
    // Without gSettings the folder is plain "furniture", the common one, so there is no own look
    // to search for.
    if (ownFolder != "furniture" && TFile::Exists(own + ".png")) {
        return kitchen::Texture(kOwner, own);
    }
    return kitchen::Texture(kOwner, str("furniture/") + name);
}

}  // namespace

TFlowerStation::TFlowerStation(TVec2 location) : mLocation(location) {
    str folder = (gSettings ? gSettings->GetCurrentRestaurantFolder() : str()) + "furniture";
    mReadyTexture = Look(folder, "flowerstation_a");
    mHighlightTexture = Look(folder, "flowerstation_b");
    mRefillTexture = Look(folder, "flowerstation_c");
    if (TRestaurantSettings* settings = TRestaurantSettings::GetInstance()) {
        mStandLocation = settings->GetStandLocation(TRestaurantSettings::kFlowerStation, 0);
    }
}

TFlowerStation::~TFlowerStation() {}

// The refill time, mood points and enabled flag stay as they are; the next Update works out the
// counts and the highlight again.
void TFlowerStation::Reset() {
    mState.mReady = false;
    mState.mRefreshTimer = 0;
    mState.mWaitTime = 0;
}

bool TFlowerStation::WantsFlowers(TEatingStation* table) {
    return !table->mParty && !table->mState.mDirty && !table->IsHidden() && !table->HasFlowers();
}

void TFlowerStation::Update(float dt, std::list<TEatingStation*>* tables, TYoz** waitresses,
                            bool zoned, int localPlayer, bool open) {
    TFlowerState& st = mState;
    st.mWantCount[0] = st.mWantCount[1] = 0;
    st.mHighlight = false;
    if (st.mEnabled) {
        st.mRefreshTimer += dt;
        // The timer runs on after this, which keeps Draw's pulse moving. The test is strict: with
        // a refresh time of 10, a timer of exactly 10 is not ready yet.
        if (st.mRefreshTimer > st.mRefreshTime) {
            st.mReady = true;
        }
        st.mWaitTime = st.mReady ? st.mWaitTime + dt : 0.0f;
    }
    // The counts run while the station is off too: a bunch still carried is dropped.
    if (tables) {
        for (TEatingStation* table : *tables) {
            if (!WantsFlowers(table)) {
                continue;
            }
            for (int player = 0; player < 2; ++player) {
                st.mWantCount[player] +=
                    kitchen::ZoneCounts(zoned, table->mState.mZone, player) ? 1 : 0;
            }
        }
    }
    // With zero counts the loop below tries to drop every carried bunch, and Draw shows the refill
    // look.
    if (!open) {
        st.mWantCount[0] = st.mWantCount[1] = 0;
    }
    st.mHighlight = (localPlayer == 0 || localPlayer == 1) && st.mWantCount[localPlayer] > 0;
    for (int slot = 0; slot < 2 && waitresses; ++slot) {
        TYoz* yoz = waitresses[slot];
        if (!yoz || (yoz->mPlayer != 0 && yoz->mPlayer != 1)) {
            continue;
        }
        int wanted = st.mWantCount[yoz->mPlayer];
        // Carrying 3 with 1 wanted drops two. A DropItem result of -1 ends the loop, which could
        // otherwise spin forever on a bunch that cannot be dropped.
        while (yoz->NumCarrying(kCarryFlowers) > wanted &&
               yoz->DropItem(kCarryFlowers, -1, nullptr) != -1) {
        }
    }
}

bool TFlowerStation::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                      unsigned char detail) {
    (void)tutorial, (void)detail;
    if (!yoz || !mState.mEnabled || !mState.mReady) {
        return false;
    }
    // A refused pickup leaves the flowers ready and the score chain unbroken.
    if (!yoz->PickupItem(kCarryFlowers, 0, mState.mMoodPoints)) {
        return false;
    }
    if (score) {
        score->BreakChain(yoz->mPlayer, TScoreManager::kActionFlowers);
    }
    mState.mReady = false;
    mState.mRefreshTimer = 0;
    return true;
}

void TFlowerStation::Draw() {
    if (!mState.mEnabled) {
        return;
    }
    if (mState.mReady && (mState.mWantCount[0] > 0 || mState.mWantCount[1] > 0)) {
        kitchen::DrawCentred(mReadyTexture, mLocation);
        if (mState.mHighlight && mHighlightTexture) {
            // The pulse follows the refill timer, not the wait.
            mHighlightTexture->DrawSprite(
                TDrawSpec(mLocation, kitchen::Pulse(mState.mRefreshTimer), 1.0f, 0));
            // Drawn a second time so that the pulse stays behind the flowers.
            kitchen::DrawCentred(mReadyTexture, mLocation);
        }
    } else {
        kitchen::DrawCentred(mRefillTexture, mLocation);
    }
}

bool TFlowerStation::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                             unsigned char* detail) {
    (void)player, (void)tutorial;
    if (detail) {
        *detail = 0;
    }
    // The ready look's box counts even while no table wants flowers and the refill look is on
    // screen.
    return mState.mEnabled && mState.mReady &&
           kitchen::Inside(kitchen::CentredBox(mReadyTexture, mLocation), point);
}

bool TFlowerStation::RestoreState(TStateCursor& at) {
    TFlowerState const* saved = at.ReadOne<TFlowerState>();
    if (!saved) {
        return false;
    }
    mState = *saved;
    return true;
}
