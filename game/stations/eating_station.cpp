/*
 * Keeps a table's chairs, the party that sits or is being tried out there, and the flower, food
 * and reservation state around them. CreateChairs fills mChairs, which owns the chairs in seat
 * order; mDrawChairs borrows the same pointers, sorted by depth and cut down by SetSeatRange.
 * AdoptParty turns a tried-out party into the seated one and uses up the flowers. Snapshots go in
 * a fixed order: the table's record, then one per chair, and after RestoreState a call to
 * ResolvePartiesFromState finds the seated party again by its id.
 */
#include "stations/eating_station.h"

#include <algorithm>
#include <cmath>

#include "base/debug.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "sound/sound.h"
#include "lua/script.h"
#include "particles/lua_particle_system.h"
#include "people/party.h"
#include "play/score_manager.h"
#include "stations/chair.h"

char const* const TEatingStation::kFlowerEffect = "fx/flowers.lua";

bool SStationSort::operator()(TEatingStation* a, TEatingStation* b) const {
    // Both pointers are followed unchecked, so a list sorted with this must hold no nulls.
    return a->GetFirstSeat() < b->GetFirstSeat();
}

TEatingStation::TEatingStation(int tableNumber, int seatCount, bool seatsWrap, bool zoned,
                               bool highChairsAllowed, TOven* oven)
    : mParty(nullptr),
      mTryOutParty(nullptr),
      mOven(oven),
      mFirstSeat(0),
      mEndSeat(seatCount),
      mTableNumber(tableNumber),
      mFlipped(0),
      mNewTable(false),
      mShadowSpot(-1, -1),
      mFlowerEffect(nullptr),
      mNumberText(nullptr) {
    // A count outside 0 to kMaxChairs is logged and clamped, in line with the cap CreateChairs
    // puts on the chairs themselves.
    if (seatCount > kMaxChairs) {
        WriteDbg("Table %d: %d seats asked for, %d kept", tableNumber, seatCount, kMaxChairs);
        mEndSeat = kMaxChairs;
    } else if (seatCount < 0) {
        WriteDbg("Table %d: %d seats asked for, none kept", tableNumber, seatCount);
        mEndSeat = 0;
    }
    mState.mSeatsWrap = seatsWrap;
    mState.mZoned = zoned;
    mState.mHighChairsAllowed = highChairsAllowed;
}

TEatingStation::~TEatingStation() {
    // Only mChairs deletes. mDrawChairs holds the same pointers, so deleting through it as well
    // would free each chair twice.
    for (auto it = mChairs.rbegin(); it != mChairs.rend(); ++it) {
        delete *it;
    }
    mChairs.clear();
    mDrawChairs.clear();
    TTextGraphic::Destroy(mNumberText);
    delete mFlowerEffect;
}

// Chairs.

void TEatingStation::CreateChairs(boost::shared_ptr<TAnimatedTexture> info, str chairFolder,
                                  int count, int firstNumber, int* colours, bool flipped) {
    if (!info) {
        return;
    }
    count = std::min(count, int(kMaxChairs));
    // The count covers chairs that already exist, and the first missing anchor ends the loop: with
    // chair1, chair2 and chair4 in the art and a count of 4, two chairs are made.
    for (int n = firstNumber; int(mChairs.size()) < count; ++n) {
        if (!info->GetAnchorPoint(0, str::getFormatted("chair%d", n), nullptr, nullptr)) {
            break;
        }
        // Colours go by chair number, not by position in mChairs: chair3 takes colours[2] even
        // when it is the first one made.
        int colour = colours && n >= 1 ? colours[n - 1] : TChair::kNoColor;
        mChairs.push_back(new TChair(chairFolder, colour, n));
    }
    SetFlipped(flipped);
    // Every chair goes into the draw list whatever the seat range says, so a narrower range has to
    // be set after this call.
    mDrawChairs = mChairs;
    SortDrawChairs();
}

void TEatingStation::SortDrawChairs() {
    // Being stable, the sort keeps chairs of equal y in seat order.
    std::stable_sort(mDrawChairs.begin(), mDrawChairs.end(), SChairSort());
}

// The range is half open: 2 and 5 leave seats 2, 3 and 4. Chairs outside it stay in mChairs with
// their state but leave the draw list, and GetClosestChair passes over them.
void TEatingStation::SetSeatRange(int first, int end) {
    mFirstSeat = first;
    mEndSeat = end;
    mDrawChairs.clear();
    for (int i = 0; i < int(mChairs.size()); ++i) {
        if (i >= first && i < end) {
            mDrawChairs.push_back(mChairs[size_t(i)]);
        }
    }
    SortDrawChairs();
}

// Seating.

void TEatingStation::TryOutParty(TParty* party) {
    mTryOutParty = party;
    mState.mFoodCarrier = -1;
    mState.mFoodQueued = 0;
}

void TEatingStation::AdoptParty(int player, TParty* party, TScoreManager* score) {
    if (!party) {
        WriteDbg("Table %d: no party to seat", mTableNumber);
        return;
    }
    if (party->mState.mReservation == mTableNumber) {
        mState.mReservationsUsed += 1;
    }
    mTryOutParty = nullptr;
    mState.mFoodCarrier = -1;
    mState.mFoodQueued = 0;
    mState.mFoodDelivered = 0;
    // Set before the party sits down, so that whatever FinalSitAtTable asks of this table already
    // finds the party here.
    mParty = party;
    party->FinalSitAtTable(player, this, score);
    mState.mSpillTried = 0;
    // Flowers work for one party: they score if there is a score manager, shower and lift the
    // hearts, then are removed so that the next party gets nothing from them.
    if (HasFlowers()) {
        if (score) {
            score->ScoreAction(player, TScoreManager::kActionFlowers, float(mLocation.x),
                               float(mLocation.y));
        }
        StartFlowerShower();
        party->HeartBoost(mState.mFlowerBoost, true);
        SetFlowers(false);
    }
    for (TChair* chair : mChairs) {
        chair->mState.mShowChain = 0;
    }
}

// The effect is created at first use and kept for later showers. If loading fails, the pointer
// returns to null and the next shower tries again, while the static flag limits the message to one
// for all tables.
void TEatingStation::StartFlowerShower() {
    if (!mFlowerEffect) {
        mFlowerEffect = new TLuaParticleSystem(nullptr);
        if (!mFlowerEffect->Init(kFlowerEffect) || !mFlowerEffect->GetScript()) {
            static bool reported = false;
            if (!reported) {
                reported = true;
                WriteDbg("Tables: the effect \"%s\" is missing; flowers show no particles",
                         kFlowerEffect);
            }
            delete mFlowerEffect;
            mFlowerEffect = nullptr;
        }
    }
    if (mFlowerEffect) {
        mFlowerEffect->GetScript()->DoLuaString("gEmitParticles=true", -1, 0);
        mFlowerShower = true;
    }
}

bool TEatingStation::AllCustomersMatch(TParty* party) {
    return party && party->AllColorsMatch(this);
}

int TEatingStation::GetClosestChair(TPoint const& point) {
    int best = -1;
    float bestDistance = 1e7f;
    // The seat range may reach past the chairs that were really created, so both limits apply.
    int end = std::min(mEndSeat, int(mChairs.size()));
    for (int i = std::max(mFirstSeat, 0); i < end; ++i) {
        TRect box = mChairs[size_t(i)]->BoundingBox();
        float cx = float(box.left) + float(box.right - box.left) * 0.5f;
        float cy = float(box.top) + float(box.bottom - box.top) * 0.5f;
        float dx = cx - float(point.x), dy = cy - float(point.y);
        float distance = std::sqrt(dx * dx + dy * dy);
        // A tie goes to the lower seat, since only a strictly smaller distance replaces the best.
        // With no chair in range the result stays -1.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void TEatingStation::OccupyChair(int index, bool occupied) {
    if (ValidChair(index)) {
        mChairs[size_t(index)]->Occupy(occupied);
    }
}

TPoint TEatingStation::GetChairLocation(int index, bool* flipped) {
    if (!ValidChair(index)) {
        if (flipped) {
            *flipped = false;
        }
        return TPoint();
    }
    return mChairs[size_t(index)]->GetSitLocation(flipped);
}

int TEatingStation::GetChairColor(int index) {
    return ValidChair(index) ? mChairs[size_t(index)]->GetColor() : -1;
}

bool TEatingStation::ColorSeat(int player, int index, eCustomerColors colour,
                               TScoreManager* score) {
    return ValidChair(index) && mChairs[size_t(index)]->SetColor(player, colour, score);
}

void TEatingStation::SwapSeats(int a, int b) {
    if (!ValidChair(a) || !ValidChair(b)) {
        WriteDbg("Table %d: seats %d and %d cannot be swapped", mTableNumber, a, b);
        return;
    }
    // Only colour, chain and occupancy change places; upgrade look, mood and high chair belong to
    // the spot and stay.
    TChair::TChairState& x = mChairs[size_t(a)]->mState;
    TChair::TChairState& y = mChairs[size_t(b)]->mState;
    std::swap(x.mColor, y.mColor);
    std::swap(x.mChain, y.mChain);
    std::swap(x.mOccupied, y.mOccupied);
}

int TEatingStation::NumHighChairs() {
    int n = 0;
    for (TChair* chair : mChairs) {
        n += chair->HasHighChair() ? 1 : 0;
    }
    return n;
}

int TEatingStation::HighChairsNeeded() {
    if (!mState.mHighChairsAllowed || !mParty) {
        return 0;
    }
    int wanted = mParty->NumHighChairsWanted();
    // High chairs need a seat to spare: three customers at a table for four can have them, four
    // cannot.
    if (wanted < 1 || int(mParty->mCustomers.size()) >= GetSeatCount()) {
        return 0;
    }
    return wanted;
}

void TEatingStation::SetZone(int zone, bool alsoHome) {
    mState.mZone = zone;
    if (alsoHome) {
        mState.mHomeZone = zone;
    }
}

void TEatingStation::SetUpgradeLevel(int level) {
    // The cast turns negative levels into huge numbers, so one comparison rejects both -1 and 4.
    // The chairs make the same check themselves.
    if (unsigned(level) <= 3u) {
        mState.mUpgradeLevel = level;
    }
    for (TChair* chair : mChairs) {
        chair->SetChairUpgrade(level);
    }
}

// Chair state for the bar and the joined tables.

int TEatingStation::GetMinOccupiedSeat() {
    for (int i = 0; i < int(mChairs.size()); ++i) {
        if (mChairs[size_t(i)]->IsOccupied()) {
            return i;
        }
    }
    return -1;
}

// Gives the end of the first unbroken run of occupied seats, one past its last: with 2, 3 and 5
// taken it returns 4. With nobody seated it returns the chair count, whereas GetMinOccupiedSeat
// returns -1.
int TEatingStation::GetMaxOccupiedSeat() {
    int count = int(mChairs.size());
    int i = GetMinOccupiedSeat();
    if (i < 0) {
        return count;
    }
    while (i < count && mChairs[size_t(i)]->IsOccupied()) {
        ++i;
    }
    return i;
}

void TEatingStation::GetChairColors(int* out) {
    // Covers all chairs, also those outside the seat range, so the caller's array needs room for
    // each of them.
    for (size_t i = 0; i < mChairs.size(); ++i) {
        out[i] = mChairs[i]->GetColor();
    }
}

void TEatingStation::GetChairChains(int* out) {
    for (size_t i = 0; i < mChairs.size(); ++i) {
        out[i] = mChairs[i]->GetChain();
    }
}

void TEatingStation::SetChairStates(int* colours, int* chains, int first, int end) {
    for (int i = std::max(first, 0); i < end && i < int(mChairs.size()); ++i) {
        // Both arrays are indexed by seat, not from first, which matches what GetChairColors and
        // GetChairChains write.
        mChairs[size_t(i)]->mState.mColor = colours[i];
        mChairs[size_t(i)]->mState.mChain = chains[i];
    }
}

bool TEatingStation::AreAnyHidingPartnersVisible(TEatingStation* except) {
    for (TEatingStation* partner : mHidingPartners) {
        if (partner != except && !partner->mState.mHidden) {
            return true;
        }
    }
    return false;
}

// Snapshots.

void TEatingStation::SaveState(TStateList& records) {
    // Pointers mean nothing in a snapshot, so the parties are stored by id, with -1 for none.
    mState.mSavedPartyId = mParty ? int32_t(mParty->mState.mId) : -1;
    mState.mSavedTryOutId = mTryOutParty ? int32_t(mTryOutParty->mState.mId) : -1;
    SaveStateRecord(records, mState);
    for (TChair* chair : mChairs) {
        chair->SaveState(records);
    }
}

bool TEatingStation::RestoreState(TStateCursor& at) {
    TEatingStationState const* saved = at.ReadOne<TEatingStationState>();
    if (!saved) {
        return false;
    }
    mState = *saved;
    bool complete = true;
    for (TChair* chair : mChairs) {
        // The chair's call stands first because && would otherwise skip it after a failure; this
        // way each chair tries to read its own record.
        complete = chair->RestoreState(at) && complete;
    }
    return complete;
}

void TEatingStation::ResolvePartiesFromState(std::list<TParty*>* parties) {
    mParty = nullptr;
    mTryOutParty = nullptr;
    // A negative id means the table had no seated party when saved, so it stays free without a
    // message.
    if (mState.mSavedPartyId < 0 || !parties) {
        return;
    }
    for (TParty* party : *parties) {
        if (party && int32_t(party->mState.mId) == mState.mSavedPartyId) {
            mParty = party;
            party->SetVisible(true);
            return;
        }
    }
    WriteDbg("Table %d: party %d of the snapshot is gone; the table is free", mTableNumber,
             int(mState.mSavedPartyId));
}
