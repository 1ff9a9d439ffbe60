/*
 * Merges two eating stations into one larger station that takes turns with them on the screen. The
 * constructor settles which partner is bottom and which is top, loads the art and starts hidden.
 * Join copies spill, reservations and chair states in from the partners, while Unjoin writes only
 * the chair states back; both map the seats through PartnerSeat. The partners are held as plain
 * pointers and must outlive this object, since its destructor still calls them.
 */
#include "stations/joined_table.h"

#include <algorithm>

#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "profile/settings.h"
#include "stations/chair.h"

namespace {

str SeatingFolder() {
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    return settings ? settings->GetSeatingFolder() : str("");
}

void ShowLastSpillFrame(TEatingStation* table) {
    if (table->mSpill && table->mSpill->GetAnimatedTexture()) {
        table->mSpill->SetCurrentFrame(table->mSpill->GetNumFrames() - 1);
    }
}

}  // namespace

void LoadTableTextures(TEatingStation* table, boost::shared_ptr<TTexture>* textures) {
    int seats = table->GetSeatCount();
    if (seats != 2 && seats != 4 && seats != 6) {
        return;
    }
    str folder = SeatingFolder();
    for (int i = 0; i < 4; ++i) {
        textures[i] =
            TTexture::Get(folder + str::getFormatted("tables/table%d_%dtop", i + 1, seats), 0);
    }
}

// The joined seats run through the first half of the bottom table, then the whole top table, then
// the rest of the bottom one. With nB 2 and nT 4, hB is 1: k 0 is bottom seat 0, k 1 to 4 are top
// seats 0 to 3, and k 5 is bottom seat 5 - 4 = 1.
int TJoinedTable::PartnerSeat(int k, int nB, int nT, bool* top) {
    int hB = nB / 2;
    *top = k >= hB && k < hB + nT;
    if (k < hB) {
        return k;
    }
    return *top ? k - hB : k - nT;
}

TJoinedTable::TJoinedTable(TEatingStation* first, TEatingStation* second, bool zoned,
                           TOven* oven)
    // 1.
    : TEatingStation(first->GetTableNumber(), first->GetSeatCount() + second->GetSeatCount(),
                     true, zoned, true, oven),
      mPartnerOffset(0, 0),
      mFirst(first),
      mSecond(second),
      mBottom(first),
      mTop(second) {
    // 2.
    int zone = first->mState.mZone;
    // The first table's zone wins, and the second's is used only when the first's is negative. A
    // result that is still negative is passed on as -1.
    if (zone < 0) {
        zone = second->mState.mZone;
    }
    SetZone(zone < 0 ? -1 : zone, true);
    // 3.
    if (first->mState.mSpilled || second->mState.mSpilled) {
        DoSpill();
    }
    // 4. Two tables at the same y put the second at the bottom.
    if (first->GetLocation().y >= second->GetLocation().y) {
        // Bottom means the smaller y: with first at 300 and second at 220, second is the bottom.
        mBottom = second;
        mTop = first;
    }
    // 5.
    str folder = SeatingFolder();
    int nB = mBottom->GetSeatCount(), nT = mTop->GetSeatCount();
    if ((nB == 2 || nB == 4) && (nT == 2 || nT == 4)) {
        mJoinedArt = TAnimatedTexture::Get(
            folder + str::getFormatted("tables/%d_%dtop.anm", nB, nT), "table1_2top", "");
        if (!mJoinedArt) {
            ReportOnce(str::getFormatted("Joined tables: the animation \"%stables/%d_%dtop.anm\" "
                                         "is missing",
                                         folder.c_str(), nB, nT));
        }
    }
    // 6.
    LoadTableTextures(mBottom, mTableTextures);
    // Entries 0 to 3 belong to the bottom table and 4 to 7 to the top one; Draw picks u and 4 + u.
    LoadTableTextures(mTop, mTableTextures + 4);
    // 7.
    if (mJoinedArt) {
        int x = 0, y = 0;
        if (mJoinedArt->GetAnchorPoint(0, "table", &x, &y)) {
            mPartnerOffset = TPoint(x, y);
        }
    }
    // 8. The bottom partner's place.
    TPoint location = first->GetLocation();
    // Here first is the top table, so the origin is reduced by the offset to make the top land on
    // first's own y: 300 with an offset of 80 gives 220, and Draw adds the 80 back. The offset
    // must therefore be read from the art before this step.
    if (second->GetLocation().y < first->GetLocation().y) {
        location.y = first->GetLocation().y - mPartnerOffset.y;
    }
    // 9.
    int colours[kMaxChairs] = {};
    Setup(folder + "chairs/", folder, mJoinedArt, colours, location, true, false);
    // 10.
    if (GetSeatCount() == 4) {
        for (int i = 0; i < kNumZoneMarks; ++i) {
            mZoneMarks[i] = GetArt(str::getFormatted("furniture/zone2-2top_%c", 'a' + i));
        }
    } else if (GetSeatCount() == 6) {
        mDirtMark = GetArt("furniture/dirt6top");
        for (int i = 0; i < kNumZoneMarks; ++i) {
            mZoneMarks[i] = GetArt(str::getFormatted("furniture/zone2-4top_%c", 'a' + i));
        }
    }
    // 11.
    mState.mHidden = 1;
    // Both partners learn of this table, so that they can be asked whether a joined table still
    // covers them; the destructor takes the entries out again.
    first->AddHidingPartner(this);
    second->AddHidingPartner(this);
    SetUpgradeLevel(std::max(first->GetUpgradeLevel(), second->GetUpgradeLevel()));
}

TJoinedTable::~TJoinedTable() {
    mFirst->RemoveHidingPartner(this);
    mSecond->RemoveHidingPartner(this);
    mJoinedArt.reset();
    for (auto& texture : mTableTextures) {
        texture.reset();
    }
}

void TJoinedTable::Join() {
    // 1.
    mState.mHidden = 0;
    mFirst->mState.mHidden = 1;
    mSecond->mState.mHidden = 1;
    // 2. A spill already there shows as it lies, silently.
    if (mFirst->mState.mSpilled || mSecond->mState.mSpilled) {
        mState.mSpilled = 1;
        ShowLastSpillFrame(this);
    }
    // 3.
    mReservationTimes = mFirst->mReservationTimes;
    mReservationTimes.insert(mReservationTimes.end(), mSecond->mReservationTimes.begin(),
                             mSecond->mReservationTimes.end());
    mState.mReservationsUsed = 0;
    // Progress comes from one partner and is not a sum: the first's if it has used any
    // reservation, else the second's, else the count stays 0.
    if (mFirst->mState.mReservationsUsed >= 1) {
        mState.mReservationsUsed = mFirst->mState.mReservationsUsed;
        mState.mReservationArrived = mFirst->mState.mReservationArrived;
    } else if (mSecond->mState.mReservationsUsed >= 1) {
        mState.mReservationsUsed = mSecond->mState.mReservationsUsed;
        mState.mReservationArrived = mSecond->mState.mReservationArrived;
    }
    // 4. The partners' colours and chains round the pair.
    int bottomColours[kMaxChairs] = {}, bottomChains[kMaxChairs] = {};
    int topColours[kMaxChairs] = {}, topChains[kMaxChairs] = {};
    mBottom->GetChairColors(bottomColours);
    mBottom->GetChairChains(bottomChains);
    mTop->GetChairColors(topColours);
    mTop->GetChairChains(topChains);
    int nB = mBottom->GetSeatCount(), nT = mTop->GetSeatCount();
    int colours[kMaxChairs] = {}, chains[kMaxChairs] = {};
    // The local arrays hold kMaxChairs entries, so the loop must not run past them even with more
    // seats.
    int count = std::min(GetSeatCount(), int(kMaxChairs));
    for (int k = 0; k < count; ++k) {
        bool top = false;
        int seat = PartnerSeat(k, nB, nT, &top);
        colours[k] = top ? topColours[seat] : bottomColours[seat];
        chains[k] = top ? topChains[seat] : bottomChains[seat];
    }
    SetChairStates(colours, chains, 0, count);
}

void TJoinedTable::Unjoin() {
    // 1.
    mState.mHidden = 1;
    // 2.
    bool bottomHidden = mBottom->AreAnyHidingPartnersVisible(this);
    // This table's mHidden is set before the question, so it is no longer shown itself. A partner
    // still covered by another visible joined table stays hidden, and its chairs are not touched.
    bool topHidden = mTop->AreAnyHidingPartnersVisible(this);
    // 3.
    int colours[kMaxChairs] = {}, chains[kMaxChairs] = {};
    GetChairColors(colours);
    GetChairChains(chains);
    int bottomColours[kMaxChairs] = {}, bottomChains[kMaxChairs] = {};
    int topColours[kMaxChairs] = {}, topChains[kMaxChairs] = {};
    // The partners' present values are the starting point, so a seat the loop below does not reach
    // keeps what it had.
    mBottom->GetChairColors(bottomColours);
    mBottom->GetChairChains(bottomChains);
    mTop->GetChairColors(topColours);
    mTop->GetChairChains(topChains);
    int nB = mBottom->GetSeatCount(), nT = mTop->GetSeatCount();
    int count = std::min(GetSeatCount(), int(kMaxChairs));
    for (int k = 0; k < count; ++k) {
        bool top = false;
        int seat = PartnerSeat(k, nB, nT, &top);
        (top ? topColours : bottomColours)[seat] = colours[k];
        (top ? topChains : bottomChains)[seat] = chains[k];
    }
    // 4. Spill, reservations and dishes stay with the joined table.
    if (!bottomHidden) {
        mBottom->SetChairStates(bottomColours, bottomChains, mBottom->GetFirstSeat(),
                                mBottom->GetEndSeat());
        mBottom->mState.mHidden = 0;
    }
    if (!topHidden) {
        mTop->SetChairStates(topColours, topChains, mTop->GetFirstSeat(), mTop->GetEndSeat());
        mTop->mState.mHidden = 0;
    }
}

void TJoinedTable::Draw() {
    if (mState.mHidden) {
        return;
    }
    DrawPreTable(0, 0);
    float s = gSettings ? gSettings->mDrawScale : 1.0f;
    int u = GetUpgradeLevel();
    if (u >= 0 && u < 4) {
        if (mTableTextures[u]) {
            mTableTextures[u]->DrawSprite(
                TDrawSpec(TVec2(float(mLocation.x) * s, float(mLocation.y) * s), 1.0f, s, 0));
        }
        if (mTableTextures[4 + u]) {
            // The offset is added before scaling: x 100 with offset 20 at scale 0.5 lands on 60.
            mTableTextures[4 + u]->DrawSprite(
                TDrawSpec(TVec2(float(mLocation.x + mPartnerOffset.x) * s,
                                float(mLocation.y + mPartnerOffset.y) * s),
                          1.0f, s, 0));
        }
    }
    DrawPostTable();
}

void TJoinedTable::CreateDefaultBoundingBox(bool withChairs) {
    // The base box comes first and is then only narrowed. Left and right are cut by both partners,
    // top by the bottom partner and bottom by the top one; an own left of 10 with partners at 14
    // and 12 gives 14.
    TEatingStation::CreateDefaultBoundingBox(withChairs);
    TRect bottom = mBottom->BoundingBox();
    TRect top = mTop->BoundingBox();
    mBox.left = std::max({mBox.left, bottom.left, top.left});
    mBox.right = std::min({mBox.right, bottom.right, top.right});
    mBox.top = std::max(mBox.top, bottom.top);
    mBox.bottom = std::min(mBox.bottom, top.bottom);
}

TVec2 TJoinedTable::GetReservationLocation() {
    int halfW = 0, halfH = 0;
    if (mTableArt) {
        // Half the art's size is added to the location: edges at 40 and 160 give (160 - 40) / 2 =
        // 60. Without art the location itself is returned.
        TRect art = mTableArt->GetBoundingBox(0);
        halfW = (art.right - art.left) / 2;
        halfH = (art.bottom - art.top) / 2;
    }
    return TVec2(float(mLocation.x + halfW), float(mLocation.y + halfH));
}

bool TJoinedTable::HasFlowers() { return mFirst->HasFlowers() || mSecond->HasFlowers(); }

void TJoinedTable::SetFlowers(bool flowers) {
    // The partners keep the flowers themselves, so Join and Unjoin have nothing to copy for them.
    mFirst->SetFlowers(flowers);
    mSecond->SetFlowers(flowers);
}
