/*
 * Implements the template behind both shelves and instantiates it for the two kinds. Update
 * recounts, on every call while the shelf is enabled, how many parties want the item for each of
 * the two players; the glow, the pickups and the removal of surplus items all work from those
 * counts. The kind's table is where the two shelves differ, so the template code names no item
 * itself. While the shelf is disabled the old counts stay, but drawing, hits and pickups are
 * refused.
 */
#include "stations/shelf_station.h"

#include <algorithm>

#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "people/party.h"
#include "profile/settings.h"
#include "stations/eating_station.h"
#include "stations/kitchen_assets.h"

namespace {

bool WantsDessert(TParty const& party) { return party.GetState() == kStateWantsDessert; }
// The request on display, the one the table answers.
bool WantsSnack(TParty const& party) { return party.mState.mSnackShown; }

float DrawScale() { return gSettings ? gSettings->mDrawScale : 1.0f; }

}  // namespace

TShelfKind const& TDessertKind::kind() {
    // The initializer follows the order of TShelfKind's members, so a new member there has to be
    // added in both kind() tables at the same place.
    static TShelfKind const sKind = {"Dessert station", kCarryDessert,
                                     TScoreManager::kActionDessert,
                                     TRestaurantSettings::kDessertStation, WantsDessert};
    return sKind;
}

TShelfKind const& TSnackKind::kind() {
    static TShelfKind const sKind = {"Snack station", kCarrySnack, TScoreManager::kActionSnack,
                                     TRestaurantSettings::kSnackStation, WantsSnack};
    return sKind;
}

template <class Kind>
TShelfStation<Kind>::TShelfStation(TVec2 location) : mLocation(location) {
    TShelfKind const& kind = Kind::kind();
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    str art;
    if (settings) {
        // Index 0: a shelf has a single place in the restaurant, unlike stations that are looked
        // up by ordinal.
        mStandLocation = settings->GetStandLocation(kind.mPlace, 0);
        art = settings->GetStationAsset(kind.mPlace);
    }
    // Loaded quietly: a restaurant without the shelf's art hears of it only once the shelf is
    // on and would draw it.
    mArt = art;
    mBaseTexture = TTexture::Get(art + "_a", 0);
    mHighlightTexture = TTexture::Get(art + "_b", 0);
}

template <class Kind>
TShelfStation<Kind>::~TShelfStation() {}

template <class Kind>
void TShelfStation<Kind>::Update(float dt, std::list<TEatingStation*>* tables,
                                 TYoz** waitresses, bool zoned, int localPlayer) {
    TShelfState& st = mState;
    if (!st.mEnabled) {
        return;
    }
    TShelfKind const& kind = Kind::kind();
    // The counts are rebuilt from nothing, so a party that left or was served drops out without
    // any notice to the shelf.
    for (int p = 0; p < 2; ++p) {
        st.mWanted[p] = false;
        st.mWantCount[p] = 0;
    }
    if (tables) {
        for (TEatingStation* table : *tables) {
            if (!table || !table->mParty || !kind.mWants(*table->mParty)) {
                continue;
            }
            int zone = table->mState.mZone;
            for (int p = 0; p < 2; ++p) {
                // A table in zone 0 or 1 counts for that player alone; any other zone, or a level
                // without zones, counts for both. With zones on and one wanting party each in
                // zones 0, 1 and 2, both players get a count of 2.
                if (!zoned || zone < 0 || zone > 1 || zone == p) {
                    st.mWanted[p] = true;
                    st.mWantCount[p] += 1;
                }
            }
        }
    }
    bool local = (localPlayer == 0 || localPlayer == 1) && st.mWanted[localPlayer];
    // The time restarts from 0 as soon as the local player has no want, so the next glow begins at
    // the start of its pulse.
    st.mWaitTime = local ? st.mWaitTime + dt : 0.0f;
    // What nobody of her zone wants any more goes out of her hands.
    for (int p = 0; p < 2 && waitresses; ++p) {
        TYoz* yoz = waitresses[p];
        if (!yoz) {
            continue;
        }
        // DropItem's -1 ends the loop too, so a refused drop cannot keep it running. Carrying 2
        // with a count of 1 drops one item.
        while (yoz->NumCarrying(kind.mItem) > st.mWantCount[p] &&
               yoz->DropItem(kind.mItem, -1, nullptr) != -1) {
        }
    }
}

template <class Kind>
float TShelfStation<Kind>::HighlightAlpha() const {
    // The clamp keeps the pulse within the range of an alpha value.
    return std::clamp(kitchen::Pulse(mState.mWaitTime), 0.0f, 1.0f);
}

template <class Kind>
TRect TShelfStation<Kind>::Box() const {
    if (!mBaseTexture) {
        return TRect(0, 0, 0, 0);
    }
    int w = int(mBaseTexture->GetWidth()), h = int(mBaseTexture->GetHeight());
    int x = int(mLocation.x), y = int(mLocation.y);
    // The halves are cut toward zero: a width of 5 at x = 100 gives 98 to 102. HitTest leaves out
    // the right and bottom edges, so touching boxes do not share a point.
    return TRect(x + (-w) / 2, y + (-h) / 2, x + w / 2, y + h / 2);
}

template <class Kind>
void TShelfStation<Kind>::Draw() {
    if (!mState.mEnabled) {
        return;
    }
    float s = DrawScale();
    // Position and size take the same scale here, while Box stays in unscaled units.
    TDrawSpec spec(TVec2(mLocation.x * s, mLocation.y * s), 1.0f, s, 0);
    char const* owner = Kind::kind().mOwner;
    if (mBaseTexture) {
        mBaseTexture->DrawSprite(spec);
    } else {
        kitchen::ReportMissing(owner, mArt + "_a");
    }
    if (mState.mWanted[0] || mState.mWanted[1]) {
        // Only the local player's wants move the pulse: the other zone's leave it at 0.
        spec.mAlpha = HighlightAlpha();
        if (mHighlightTexture) {
            mHighlightTexture->DrawSprite(spec);
        } else {
            kitchen::ReportMissing(owner, mArt + "_b");
        }
    }
}

template <class Kind>
bool TShelfStation<Kind>::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                                  unsigned char* detail) {
    (void)player, (void)tutorial;
    if (detail) {
        *detail = 0;
    }
    if (!mState.mEnabled || !mBaseTexture) {
        return false;
    }
    TRect box = Box();
    return point.x >= box.left && point.x < box.right && point.y >= box.top &&
           point.y < box.bottom;
}

template <class Kind>
bool TShelfStation<Kind>::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                           unsigned char detail) {
    (void)tutorial, (void)detail;
    if (!yoz) {
        return false;
    }
    int p = yoz->mPlayer;
    // The range check comes before mWanted[p], which has room for players 0 and 1 only.
    if (p < 0 || p > 1 || !mState.mEnabled || !mState.mWanted[p]) {
        return false;
    }
    TShelfKind const& kind = Kind::kind();
    // One item a visit, and never more than her zone wants.
    if (yoz->NumCarrying(kind.mItem) >= mState.mWantCount[p] ||
        !yoz->PickupItem(kind.mItem, 0, 0)) {
        return false;
    }
    // The chain is touched only after the item is in her hands; a visit that picks up nothing
    // leaves the score alone.
    if (score) {
        score->BreakChain(p, kind.mAction);
    }
    return true;
}

template <class Kind>
bool TShelfStation<Kind>::RestoreState(TStateCursor& at) {
    TShelfState const* saved = at.ReadOne<TShelfState>();
    if (!saved) {
        return false;
    }
    // The whole record is taken over, including the wait time, so the pulse goes on from where it
    // was saved. Without a record the current state stays.
    mState = *saved;
    return true;
}

// The member definitions are in this file, so a further kind needs its own instantiation here and
// an extern line in the header.
template class TShelfStation<TDessertKind>;
template class TShelfStation<TSnackKind>;
