// The world's event handlers, its seating tests and the held party's try-out. Events name
// parties and stations by id: one that names something no longer where the handler looks
// changes nothing but the line's layout.
#include "play/game_data.h"

#include <algorithm>

#include "base/debug.h"
#include "levels/level_manager.h"
#include "people/customer.h"
#include "people/party.h"
#include "people/yoz.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/bar.h"
#include "stations/bench.h"
#include "stations/eating_station.h"
#include "stations/joined_table.h"
#include "stations/phone_station.h"
#include "stations/table.h"

namespace {

// gSettings may be null, which counts as not replaying.
bool Replaying() { return gSettings && gSettings->mReplaying; }

// One customer carrying a baby is enough; a party without customers has none.
bool HasBaby(TParty* party) {
    for (TCustomer* customer : party->mCustomers) {
        if (customer->CarriesBaby()) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Every handler calls this before anything else, because HandleStationClickEvent uses the player
// as an index into the two-element mYoz. The -1 of a bare world is refused here too.
bool TGameData::ValidPlayer(int player, char const* event) {
    if (player == 0 || player == 1) {
        return true;
    }
    WriteDbg("%s event for player %d ignored: players are 0 and 1", event, player);
    return false;
}

// Searches the waiting line, not mParties, so a seated party is no longer found. A party on the
// bench still is, as long as it has stayed in mLine.
TParty* TGameData::FindLineParty(uint16_t id) {
    for (TParty* party : mLine) {
        if (party->mState.mId == id) {
            return party;
        }
    }
    return nullptr;
}

TEatingStation* TGameData::FindEatingStation(uint16_t id) {
    for (TEatingStation* station : mEatingStations) {
        if (station->GetStationId() == id) {
            return station;
        }
    }
    return nullptr;
}

// Works in a fixed order: look up, test, let go of the mouse, take the party out of the line, seat
// it, then update what depends on the seating. The opponent counts as started even when the event
// turns out to be stale or is refused.
void TGameData::HandleSeatParty(int player, uint16_t partyId, uint16_t tableId, uint8_t seat) {
    if (!ValidPlayer(player, "Seat")) {
        return;
    }
    // 1.
    mState.mOpponentStarted = true;
    // 2.
    TEatingStation* table = FindEatingStation(tableId);
    TJoinedTable* joined = FindJoinedTable(table);
    TParty* party = FindLineParty(partyId);
    if (!table || !party) {
        AdjustQueue();
        ValidateTryoutParty();
        return;
    }
    // 3. A joined table must be available, and is shown; any other table must be free, clean
    //    and not hidden behind a shown joined table. So that no event can seat six at a
    //    two-seat table or in the other player's zone, the party must be allowed to sit there
    //    at all.
    bool ok = false;
    if (joined) {
        // The hidden test is switched off because the joined table is only shown by the activation
        // below, after both tests pass. A refused event therefore never activates it.
        ok = IsJoinedTableAvailable(joined) &&
             CanPartySitAtTable(party, table, true, player, false);
        if (ok) {
            ActivateJoinedTable(joined, false);
        }
    } else {
        ok = !table->mParty && !table->mState.mDirty &&
             !table->AreAnyHidingPartnersVisible(mHeldParty ? mTryoutTable : nullptr) &&
             CanPartySitAtTable(party, table, true, player, true);
    }
    if (!ok) {
        // Letting go ends the try-out and resets the mouse. The bench flag is read only
        // afterwards, so it reflects where letting go has put the party.
        if (party == mHeldParty) {
            LetGoOfCustomers();
            mHeldParty = nullptr;
        }
        if (party->mState.mOnBench) {
            party->SitOnBench(mBench, 0, 1.0f, true);
        } else {
            party->SetInLine(mHeldPartyHome, true);
        }
        AdjustQueue();
        ValidateTryoutParty();
        return;
    }
    // 4.
    if (party == mHeldParty) {
        // This has to come before the seating steps: letting go puts the party back on the bench
        // or in the line and reverts the tutorial's seated state, which would undo steps 5 and 6
        // if done later. mHeldParty must still be set for the call, since LetGoOfCustomers returns
        // at once when it is null.
        LetGoOfCustomers();
        mHeldParty = nullptr;
    }
    // 5.
    party->GetOffBench(mBench);
    // From here on FindLineParty misses this party, so a second seat event for it ends at step 2.
    mLine.remove(party);
    party->PickSeats(seat, table, false);
    // 6.
    mTutorial.AdvanceState(kTutorialPickup, -1);
    mTutorial.AdvanceState(kTutorialSeated, table->GetTableNumber());
    // 7.
    table->AdoptParty(player, party, mScoreManager);
    party->SetState(kStateReadingMenu);
    // 8.
    if (!Replaying() && mSeatSound) {
        mSeatSound->Play(false);
    }
    // 9. A bar cuts the free stools on either side of the party off into stations of their
    //    own.
    for (TBar* bar : mBars) {
        // The list is rebuilt after each bar, whether or not that bar was split.
        bar->SplitEatingStation(table, mOven);
        BuildStationList();
    }
    // 10.
    if (mLevelManager && mLevelManager->GetTableType() == 1) {
        // With table type 1 the table goes to the player who seated the party. CanPartySitAtTable
        // refuses a table whose zone is the other player's, while a negative zone is open to both.
        table->SetZone(player, false);
    }
    // 11.
    if (party->mState.mReservation == table->GetTableNumber()) {
        table->mState.mReservationArrived = 0;
    }
    // 12.
    party->CheckInitialInteractions(table, mEatingStations, mInteractions);
    AdjustQueue();
    ValidateTryoutParty();
}

void TGameData::HandleStationClickEvent(int player, uint16_t stationId, uint8_t detail) {
    if (!ValidPlayer(player, "Station click")) {
        return;
    }
    IStation* station = FindStation(stationId);
    if (!station) {
        return;
    }
    if (!mYoz[player]) {
        WriteDbg("Station click for player %d ignored: that player has no waitress", player);
        return;
    }
    // A call from the phone's dialog: only a waitress on the enabled phone can make it.
    if (station == mPhoneStation && (detail & TPhoneStation::kCallDetail)) {
        // The detail byte holds the call flag together with the helper's number; the flag is
        // masked off before the number is passed on.
        if (mPhoneStation->mState.mEnabled && mYoz[player]->mState.mOnPhone) {
            mPhoneStation->CallHelper(detail & ~TPhoneStation::kCallDetail, player);
        } else {
            WriteDbg("Phone call for player %d ignored: her waitress is not on the phone",
                     player);
        }
        // Returns whether or not the call was made, so a call detail never becomes a walk to the
        // phone.
        return;
    }
    mYoz[player]->AddDestination(station, &mStations, detail);
}

void TGameData::HandlePickupParty(int player, uint16_t partyId) {
    if (!ValidPlayer(player, "Pick-up")) {
        return;
    }
    TParty* party = FindLineParty(partyId);
    // The first pick-up wins. If player 0 holds the party, an event from player 1 leaves
    // mPickingPlayer at 0, and ValidateMovingParty makes player 1's machine let go.
    if (party && !party->mState.mPickedUp) {
        party->SetPickedUp(true, player);
    }
}

void TGameData::HandleReleaseParty(int player, uint16_t partyId) {
    if (!ValidPlayer(player, "Release")) {
        return;
    }
    TParty* party = FindLineParty(partyId);
    // Only the player who picked the party up can release it.
    if (party && party->mState.mPickedUp && party->mState.mPickingPlayer == player) {
        party->SetPickedUp(false, player);
    }
}

void TGameData::HandleBenchParty(int player, uint16_t partyId) {
    if (!ValidPlayer(player, "Bench")) {
        return;
    }
    // The party is not removed from mLine here, so later seat and pick-up events can still find
    // it. Without a bench only the line's layout is refreshed, apart from letting go of a held
    // party.
    TParty* party = FindLineParty(partyId);
    if (party) {
        if (party == mHeldParty) {
            LetGoOfCustomers();
            mHeldParty = nullptr;
        }
        if (mBench && mBench->mOccupied) {
            // Taken: the party goes back to the line (a bench event for the party sitting
            // there takes it off).
            party->GetOffBench(mBench);
            party->SetInLine(mHeldPartyHome, true);
        } else if (mBench) {
            // The bench's patience is scaled by the level's factor; the default factor of 1.0
            // leaves it unchanged.
            party->SitOnBench(mBench, mState.mBenchHeartBoost,
                              mBench->mPatience * mState.mBenchPatienceFactor, false);
        }
    }
    AdjustQueue();
}

// Answers for the present moment and changes nothing itself. The two flags let a caller skip the
// seat count and the hidden test; all the other tests always apply.
bool TGameData::CanPartySitAtTable(TParty* party, TEatingStation* table, bool checkSeats,
                                   int player, bool checkHidden) {
    if (!party || !table) {
        return false;
    }
    if (table->mParty || table->mState.mDirty) {
        return false;
    }
    if (checkSeats && table->GetSeatCount() < int(party->mCustomers.size())) {
        return false;
    }
    if (checkHidden && table->IsHidden()) {
        return false;
    }
    if (!mTutorial.AllowCustomerDropoff(table->GetTableNumber())) {
        return false;
    }
    // A baby needs a table whose seats run exactly from 0 to 2. A range such as 2 to 4 is refused
    // although it is just as wide.
    if (HasBaby(party) && !(table->GetFirstSeat() == 0 && table->GetEndSeat() == 2)) {
        return false;
    }
    if (mLevelManager && mLevelManager->GetTableType() == 1 && table->mState.mZone >= 0 &&
        table->mState.mZone != player) {
        return false;
    }
    // A negative reservation means none; a party with one may sit only at the table of that
    // number.
    if (party->mState.mReservation >= 0 &&
        party->mState.mReservation != table->GetTableNumber()) {
        return false;
    }
    return true;
}

// Looks at seat counts and zones, not at whether tables are occupied or dirty. With four-seat
// tables in zones 0 and 1, a party of 4 gets true at the second one; a party of 6 skips both and
// depends on the joined tables.
bool TGameData::CanSitParty(int partySize) {
    // The tables, then the joined tables with fresh marks.
    std::list<TEatingStation*> const lists[2] = {
        std::list<TEatingStation*>(mTables.begin(), mTables.end()),
        std::list<TEatingStation*>(mJoinedTables.begin(), mJoinedTables.end())};
    for (std::list<TEatingStation*> const& list : lists) {
        bool zone0 = false;
        bool zone1 = false;
        for (TEatingStation* table : list) {
            if (table->GetSeatCount() < partySize) {
                continue;
            }
            // A table's zone counts only where the level zones its tables.
            int zone = table->mState.mZoned ? table->mState.mZone : -1;
            // A table outside both zones serves either player, so one that is large enough settles
            // the question.
            if (zone != 0 && zone != 1) {
                return true;
            }
            (zone == 0 ? zone0 : zone1) = true;
            if (zone0 && zone1) {
                return true;
            }
        }
    }
    return false;
}

void TGameData::StopTryingOutParty() {
    if (!mTryoutTable) {
        return;
    }
    // A joined table tried out and left empty is taken apart again.
    TJoinedTable* joined = FindJoinedTable(mTryoutTable);
    // A joined table that has a party or is dirty stays together.
    if (joined && !joined->mParty && !joined->mState.mDirty) {
        DeactivateJoinedTable(joined, true);
    }
    mTryoutTable->TryOutParty(nullptr);
    mTryoutTable = nullptr;
}

// Called after the floor has changed, to check that the table under the held party is still
// usable. The table pointer is only compared with the list until it is known to be in there, and
// not followed before that.
void TGameData::ValidateTryoutParty() {
    if (!mHeldParty || !mTryoutTable ||
        std::find(mEatingStations.begin(), mEatingStations.end(), mTryoutTable) ==
            mEatingStations.end()) {
        return;
    }
    TJoinedTable* joined = FindJoinedTable(mTryoutTable);
    if (!mTryoutTable->mParty && !mTryoutTable->mState.mDirty &&
        (!joined || IsJoinedTableAvailable(joined))) {
        return;
    }
    StopTryingOutParty();
    // The party stays held: mHeldParty is kept, and it is placed at its current location rather
    // than at mHeldPartyHome.
    mHeldParty->SetInLine(mHeldParty->GetLocation(), true);
}

void TGameData::LetGoOfCustomers() {
    // Nothing is held: nothing to let go.
    if (!mHeldParty) {
        return;
    }
    // The try-out ends first, while the party is still held; then the party returns to where it
    // was taken from, bench or line.
    StopTryingOutParty();
    if (mHeldFromBench) {
        mHeldParty->SitOnBench(mBench, 0, 1.0f, false);
    } else {
        mHeldParty->GetOffBench(mBench);
        mHeldParty->SetInLine(mHeldPartyHome, true);
    }
    mHeldParty = nullptr;
    mTryoutTable = nullptr;
    mTutorial.RevertState(kTutorialSeated);
    mMouseMode = 0;
}

void TGameData::ValidateMovingParty() {
    if (!mHeldParty) {
        return;
    }
    // All three must hold: still in the line, marked as picked up, and picked up by this machine's
    // player. Seating the party or a pick-up by the other player breaks the hold.
    bool held = std::find(mLine.begin(), mLine.end(), mHeldParty) != mLine.end() &&
                mHeldParty->mState.mPickedUp &&
                mHeldParty->mState.mPickingPlayer == mLocalPlayer;
    if (!held) {
        LetGoOfCustomers();
    }
}
