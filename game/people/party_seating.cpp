// The party's seats: on the chairs of a table or a bar section while it is dragged and when it
// is dropped, the colours it leaves on them, and the bench.
#include <algorithm>

#include "base/debug.h"
#include "people/customer.h"
#include "people/party.h"
#include "stations/bench.h"
#include "stations/eating_station.h"

namespace {

// A six-seat table's noise carries farther.
constexpr float kBigTableNoiseScale = 1.2f;
// The bench has six seats.
constexpr int kMaxBenchParty = 6;

// Bench seats are numbered as the art numbers them; small parties sit in the middle.
int FirstBenchSeat(int customers) {
    // Two customers take seats 2 and 3, five take 1 to 5, and six fill 0 to 5. SitOnBench refuses
    // larger parties beforehand, so counting up from here stays below six.
    if (customers <= 2) {
        return 2;
    }
    return customers <= 5 ? 1 : 0;
}

}  // namespace

// The start seat is the chair nearest the point minus the held customer's place in the list, so
// that this customer lands on that chair. Below the first seat, a wrapping table counts back from
// its end: with seats 0 to 3, nearest chair 0 and the second customer held, -1 becomes 4 - 1 = 3.
// Without wrapping, the first seat is used.
int TParty::PickSeats(TPoint const& point, TEatingStation* table) {
    if (!table) {
        return 0;
    }
    // Read before it is set below: only a party not yet picking seats starts the animation, and it
    // passes walk as false where later calls pass true.
    bool already = mState.mPickingSeats;
    CancelWave();
    if (!already) {
        AllStartAnimation(kStateWaitingForFood);
    }
    mState.mPickingSeats = true;

    int k = 0;
    for (TCustomer* customer : mCustomers) {
        if (customer == mState.mHeldCustomer) {
            break;
        }
        ++k;
    }
    int first = table->GetFirstSeat(), end = table->GetEndSeat();
    int start = table->GetClosestChair(point) - k;
    if (start < first) {
        start = table->SeatsWrap() ? end - (first - start) : first;
    }
    return PickSeats(static_cast<unsigned char>(start), table, already);
}

// PickSeats and CountSeatMatches both take their seats from here, so a count made beforehand
// agrees with the seating. The result is empty for a null table, an empty seat range or a party
// without customers.
std::vector<int> TParty::SeatsFrom(int startSeat, TEatingStation* table, bool* outside) const {
    std::vector<int> seats;
    if (outside) {
        *outside = false;
    }
    if (!table) {
        return seats;
    }
    int first = table->GetFirstSeat(), end = table->GetEndSeat();
    int n = int(mCustomers.size());
    int start = startSeat;
    int rangeFirst = first, rangeEnd = end;
    // A wrapping table keeps its whole range and runs round it: seats 0 to 3, start 3 and three
    // customers give 3, 0, 1.
    if (table->SeatsWrap()) {
        if (start < first || start >= end) {
            if (outside) {
                *outside = true;
            }
            start = first;
        }
    } else {
        if (start < first) {
            start = first;
        } else if (end - start < n) {
            // Too near the end, the block moves back until it fits: seats 0 to 5, start 5 and
            // three customers give 6 - 3 = 3, so 3, 4 and 5.
            start = std::max(end - n, first);
        }
        rangeFirst = start;
        rangeEnd = std::min(start + n, end);
    }
    if (rangeEnd <= rangeFirst) {
        return seats;
    }
    int seat = start;
    for (int i = 0; i < n; ++i) {
        seats.push_back(seat);
        // A party larger than the range shares chairs: four customers on seats 0 and 1 get 0, 1,
        // 0, 1.
        seat = seat + 1 >= rangeEnd ? rangeFirst : seat + 1;
    }
    return seats;
}

// For a null table SeatsFrom returns no seats, so the loop ends before the table is used.
int TParty::CountSeatMatches(int startSeat, TEatingStation* table) const {
    std::vector<int> seats = SeatsFrom(startSeat, table, nullptr);
    int matches = 0;
    size_t i = 0;
    for (TCustomer const* customer : mCustomers) {
        if (i >= seats.size()) {
            break;
        }
        if (table->GetChairColor(seats[i++]) == int(customer->GetColor())) {
            ++matches;
        }
    }
    return matches;
}

int TParty::PickSeats(unsigned char startSeat, TEatingStation* table, bool walk) {
    if (!table) {
        return 0;
    }
    TPartyState& st = mState;
    // This is the seat as requested; a correction made by SeatsFrom is not stored here.
    st.mStartSeat = startSeat;
    int first = table->GetFirstSeat(), end = table->GetEndSeat();
    // The whole range is freed first, or the chairs of the previous placement would stay occupied
    // while the party is dragged along.
    for (int i = first; i < end; ++i) {
        table->OccupyChair(i, false);
    }
    bool outside = false;
    std::vector<int> seats = SeatsFrom(startSeat, table, &outside);
    if (outside) {
        // The start seat comes from seat events, also from the other machine.
        WriteDbg("Party %u: start seat %d lies outside table %d's seats %d..%d; seat %d "
                 "is taken",
                 unsigned(st.mId), int(startSeat), table->GetTableNumber(), first, end - 1,
                 first);
    }

    int matches = 0;
    size_t i = 0;
    for (TCustomer* customer : mCustomers) {
        if (i >= seats.size()) {
            break;
        }
        int seat = seats[i++];
        bool flipped = false;
        TPoint at = table->GetChairLocation(seat, &flipped);
        at.x += flipped ? -customer->mSitOffsetX : customer->mSitOffsetX;
        at.y += customer->mSitOffsetY;
        customer->SetLocation(at, flipped, walk);
        customer->mState.mSeat = seat;
        table->OccupyChair(seat, true);
        if (table->GetChairColor(seat) == int(customer->GetColor())) {
            ++matches;
        }
    }

    CreateDrawList();
    SetHeartLocation(table->GetHeartLocation(), false);
    st.mLocation = table->GetLocation();
    st.mNoiseLocation = table->GetNoiseLocation();
    st.mTableNumber = table->GetTableNumber();
    st.mNoiseScale = table->SeatsWrap() && table->GetSeatCount() == 6 ? kBigTableNoiseScale : 1.0f;
    return matches;
}

// Needs the mSeat values that PickSeats sets. The boost is cut to whole hearts: with a colorMood
// of 0.5, three chained seats give int(1.5) = 1.
void TParty::FinalSitAtTable(int player, TEatingStation* table, TScoreManager* score) {
    if (!table) {
        return;
    }
    int chained = 0;
    for (TCustomer* customer : mDrawList) {
        if (table->ColorSeat(player, customer->mState.mSeat, customer->GetColor(), score)) {
            ++chained;
        }
    }
    if (chained > 0) {
        HeartBoost(int(float(chained) * mType.colorMood), true);
    }
    mState.mSeatingPlayer = player;
}

// Belongs after PickSeats, which sets the noise location and scale, and after FinalSitAtTable,
// which sets mSeatingPlayer; both feed the search.
void TParty::CheckInitialInteractions(TEatingStation* table, TTableList& tables,
                                      TInteractionList& interactions) {
    TPartyState& st = mState;
    int const kind = mType.interaction;
    if (kind != 3 && kind != 4 && kind != 5) {
        return;
    }
    TVec2 at(float(st.mNoiseLocation.x), float(st.mNoiseLocation.y));
    // The first direction with a target starts the chain; the substate's end tries the rest.
    for (int d = 0; d <= 3; ++d) {
        // Stored before the search, so after a hit it names the direction that found the target.
        // Without one it ends at 3 and the substate stays as it was.
        st.mChainStep = d;
        TInteraction* effect = nullptr;
        if (kind == 3) {
            effect = TCelebrityNoise::CheckForNoise(table, tables, at, mType.noiseRangeX,
                                                    mType.noiseRangeY, st.mNoiseScale, d,
                                                    st.mSeatingPlayer);
        } else {
            effect = TFlirtNoise::CheckForFlirt(table, tables, at, mType.noiseRangeX,
                                                mType.noiseRangeY, st.mNoiseScale, d,
                                                st.mSeatingPlayer);
        }
        if (effect) {
            if (kind == 3) {
                ShootStars(d);
                st.mSubstate = 8;
            } else {
                Flirt(d);
                st.mSubstate = 7;
            }
            st.mSubstateTime = 0;
            interactions.push_back(effect);
            return;
        }
    }
}

// Reads mSeat, so seats must be picked first. A chair colour of kCustomerGrey or above suits
// anyone.
bool TParty::AllColorsMatch(TEatingStation* table) {
    if (!table) {
        return false;
    }
    for (TCustomer* customer : mCustomers) {
        int colour = table->GetChairColor(customer->mState.mSeat);
        if (colour >= kCustomerGrey) {
            continue;
        }
        if (colour != int(customer->GetColor())) {
            return false;
        }
    }
    return true;
}

bool TParty::SitOnBench(TBench* bench, int boost, float factor, bool preview) {
    if (!bench) {
        return false;
    }
    TPartyState& st = mState;
    // The refusals come before the first change, so a refused party stays as it was. mOnBench lets
    // a party already sitting here be placed again.
    if (!st.mOnBench && bench->mOccupied) {
        return false;
    }
    if (int(mCustomers.size()) > kMaxBenchParty) {
        WriteDbg("Party %u: %d customers do not fit on the bench", unsigned(st.mId),
                 int(mCustomers.size()));
        return false;
    }
    CancelWave();
    st.mOnBench = true;
    if (!preview) {
        bench->mOccupied = true;
    }
    int seat = FirstBenchSeat(int(mCustomers.size()));
    for (TCustomer* customer : mCustomers) {
        customer->StartAnimation(kStateWaitingForFood);
        TPoint at = bench->GetSeatLocation(seat);
        // Customers get the opposite of the bench's flip, so the offset's sign follows the
        // customer's own flip, as at the chairs.
        at.x += bench->mFlipped ? customer->mSitOffsetX : -customer->mSitOffsetX;
        at.y += customer->mSitOffsetY;
        customer->SetLocation(at, !bench->mFlipped, false);
        customer->mState.mSeat = seat;
        // Hearts are read before the boost below, which therefore does not count toward the four.
        customer->PlayBabyAnim(st.mHearts >= 4);
        ++seat;
    }
    CreateDrawList();
    st.mPickingSeats = true;
    TRect box = bench->BoundingBox();
    SetHeartLocation(TPoint(box.left + (box.right - box.left) / 2, box.bottom + 10), true);
    if (boost > 0) {
        HeartBoost(boost, true);
    }
    if (factor != 1.0f) {
        // Multiplies the value already stored in the party's own mType, so calls compound: 1.5
        // given twice makes 2.25.
        mType.stateTimes[kStateInLine].madMS *= factor;
    }
    return true;
}

// The mOnBench check keeps a party that is not on the bench from clearing another's claim.
void TParty::GetOffBench(TBench* bench) {
    if (!mState.mOnBench) {
        return;
    }
    mState.mOnBench = false;
    if (bench) {
        bench->mOccupied = false;
    }
    for (TCustomer* customer : mCustomers) {
        customer->PlayBabyAnim(false);
    }
}
