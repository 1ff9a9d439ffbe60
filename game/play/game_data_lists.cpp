// The world's station lists, the walking grid's tables, the waiting line, joined tables, the
// power-up times and the world's questions.
#include "play/game_data.h"

#include <algorithm>
#include <cmath>

#include "levels/level_manager.h"
#include "levels/restaurant_settings.h"
#include "people/party.h"
#include "people/pathfinder.h"
#include "people/yoz.h"
#include "profile/settings.h"
#include "stations/bar.h"
#include "stations/dish_cart.h"
#include "stations/drink_station.h"
#include "stations/entertainer.h"
#include "stations/fireplace_station.h"
#include "stations/flower_station.h"
#include "stations/food_station.h"
#include "stations/high_chair_station.h"
#include "stations/joined_table.h"
#include "stations/mop_station.h"
#include "stations/oven.h"
#include "stations/phone_station.h"
#include "stations/podium.h"
#include "stations/shelf_station.h"
#include "stations/simple_station.h"
#include "stations/table.h"
#include "stations/ticket_station.h"

namespace {

// Derives the world's working lists from the objects placed in the level, and answers small
// questions of timing and drawing. The station lists are rebuilt from the typed members, and the
// snapshot code writes and reads its records in that same order. Joining or separating two tables
// changes what the walking grid is built from, so those calls end in a grid rebuild unless the
// caller skips it. The waiting line is laid out from its order alone. Event times are drawn from
// the gameplay generator, whose state belongs to the snapshot.
int Truncated(float value) { return int(value); }

}  // namespace

// Station lists.

void TGameData::BuildStationList() {
    // Both lists are emptied first, so the call can be repeated whenever stations come or go;
    // RestoreBarSections does so after a bar's sections change.
    mStations.clear();
    mEatingStations.clear();
    // 1. The ticket station at the front; the tables go in front of it.
    if (mTicketStation) {
        mStations.push_front(mTicketStation);
    }
    // 2. Joined tables at the front of both lists.
    for (TJoinedTable* joined : mJoinedTables) {
        mStations.push_front(joined);
        mEatingStations.push_front(joined);
    }
    // 3. Tables at the front of both lists.
    for (TTable* table : mTables) {
        // Pushing to the front reverses the order. With tables T1 and T2, one joined table J and
        // ticket station K, mStations begins T2, T1, J, K. SaveGameState walks this list and
        // RestoreGameState expects the same sequence, so reordering these steps changes the
        // snapshot's layout.
        mStations.push_front(table);
        mEatingStations.push_front(table);
    }
    // 4. Appended: dish cart, drink station, podium, dessert station, snack station, flower
    //    station, high-chair station, mop station, phone station, entertainer, fireplace
    //    station.
    if (mDishCart) {
        mStations.push_back(mDishCart);
    }
    if (mDrinkStation) {
        mStations.push_back(mDrinkStation);
    }
    if (mPodium) {
        mStations.push_back(mPodium);
    }
    if (mDessertStation) {
        mStations.push_back(mDessertStation);
    }
    if (mSnackStation) {
        mStations.push_back(mSnackStation);
    }
    if (mFlowerStation) {
        mStations.push_back(mFlowerStation);
    }
    if (mHighChairStation) {
        mStations.push_back(mHighChairStation);
    }
    if (mMopStation) {
        mStations.push_back(mMopStation);
    }
    if (mPhoneStation) {
        mStations.push_back(mPhoneStation);
    }
    if (mEntertainer) {
        mStations.push_back(mEntertainer);
    }
    if (mFireplaceStation) {
        mStations.push_back(mFireplaceStation);
    }
    // 5. Barstool stations, appended and at the front of the eating stations.
    for (TBar* bar : mBars) {
        for (TEatingStation* station : bar->mStations) {
            mStations.push_back(station);
            mEatingStations.push_front(station);
        }
    }
    // 6. The entertainer and the waitresses take the eating stations.
    if (mEntertainer) {
        // The address of the member list is handed over, not a copy made here, so the list must
        // outlive its users.
        mEntertainer->mEatingStations = &mEatingStations;
    }
    for (TYoz* yoz : mYoz) {
        if (yoz) {
            yoz->SetTables(&mEatingStations);
        }
    }
    // 7. Scripted stations appended.
    for (TSimpleStation* station : mSimpleStations) {
        mStations.push_back(station);
    }
}

void TGameData::DropVisitsToGoneStations() {
    for (TYoz* yoz : mYoz) {
        if (yoz) {
            yoz->DropGoneDestinations(&mStations);
        }
    }
}

IStation* TGameData::FindStation(uint16_t id) {
    // Food stations are searched separately because BuildStationList does not put them in
    // mStations. They also win if an id occurs in both. An id that matches nothing gives null,
    // which callers must check.
    for (TFoodStation* station : mFoodStations) {
        if (station->GetStationId() == id) {
            return station;
        }
    }
    for (IStation* station : mStations) {
        if (station->GetStationId() == id) {
            return station;
        }
    }
    return nullptr;
}

void TGameData::PartyLeftTable(TParty* party, TEatingStation* table) {
    (void)table;
    if (party) {
        party->SetVisible(false);
    }
}

// The walking grid.

TRect TGameData::QueueBlockingRect(TVec2 start, int maxLength, TVec2 spacing, int maxParty) {
    // The line runs from start along spacing.y, and its width allows 25 plus spacing.x for each
    // member of the largest party. For start (100, 400), length 5, spacing (0, -20) and parties of
    // 4, the rectangle is left 100, top 300, right 200, bottom 400.
    int left = Truncated(start.x);
    int top = Truncated(start.y + float(maxLength) * spacing.y);
    int right = Truncated(start.x + (25.0f + spacing.x) * float(maxParty));
    int bottom = Truncated(start.y);
    // A line that grows downwards or to the left would otherwise give an inverted rectangle,
    // which blocks nothing.
    return TRect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                 std::max(top, bottom));
}

void TGameData::UpdateTables() {
    // The empty rectangle stands when the line does not affect walking or when there is no level
    // manager to give the largest party size.
    TRect blocked(0, 0, 0, 0);
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    if (places && places->DoesQueueModifyPathfinding() && mLevelManager) {
        blocked = QueueBlockingRect(places->GetLocation(TRestaurantSettings::kQueue, 0),
                                    places->GetQueueMaximum(), places->GetQueueSpacing(),
                                    mLevelManager->MaxCustomersPerPartyInLevel());
    }
    std::list<TEatingStation*> tables(mTables.begin(), mTables.end());
    std::list<TEatingStation*> joined(mJoinedTables.begin(), mJoinedTables.end());
    TPathfinder::SetTables(tables, joined, mBars, blocked);
    // The waitresses are reset after SetTables, so that they start from the new grid and not the
    // one it replaced.
    for (TYoz* yoz : mYoz) {
        if (yoz) {
            yoz->ResetTables();
        }
    }
}

// The line.

TPoint TGameData::QueueSpot(TVec2 start, TVec2 spacing, int n) {
    TPoint spot(Truncated(start.x), Truncated(start.y));
    // Spacing is truncated before it is multiplied, so the steps stay even: spacing 10.9 puts spot
    // 3 at 30 past the start, not 32.
    spot.x += n * Truncated(spacing.x);
    spot.y += n * Truncated(spacing.y);
    return spot;
}

void TGameData::AdjustQueue() {
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    TVec2 start = places ? places->GetLocation(TRestaurantSettings::kQueue, 0) : TVec2();
    TVec2 spacing = places ? places->GetQueueSpacing() : TVec2();
    int n = 0;
    for (TParty* party : mLine) {
        // A party on the bench takes no spot and does not advance n, so the parties behind it
        // close up.
        if (party->mState.mOnBench) {
            continue;
        }
        TPoint spot = QueueSpot(start, spacing, n);
        // The party in the player's hand keeps its place in the count, but only its home spot is
        // updated. Moving it here would pull it away from the mouse.
        if (mMouseMode == 1 && party == mHeldParty) {
            mHeldPartyHome = spot;
        } else {
            party->SetInLine(spot, false);
        }
        ++n;
    }
}

// Joined tables.

bool TGameData::CanJoin(TTable* a, TTable* b) {
    // Neither pointer may be null. Tables with more than 4 seats never join.
    if (a == b || a->GetSeatCount() > 4 || b->GetSeatCount() > 4) {
        return false;
    }
    bool split = mLevelManager && mLevelManager->GetTableType() == 1;
    // On levels of table type 1, two tables in different zones stay apart. A negative zone matches
    // every zone.
    if (split && a->mState.mZone >= 0 && b->mState.mZone >= 0 &&
        a->mState.mZone != b->mState.mZone) {
        return false;
    }
    // The x positions must be exactly equal, and the y distance must be strictly below the limit.
    // With a merge distance of 100, tables at y 200 and 299 join, but 200 and 300 do not.
    return a->mDefaultLocation.x == b->mDefaultLocation.x &&
           std::abs(a->mDefaultLocation.y - b->mDefaultLocation.y) < mTableMergeDistance;
}

void TGameData::BuildJoinedTables() {
    bool split = mLevelManager && mLevelManager->GetTableType() == 1;
    for (TTable* a : mTables) {
        // Each pair is met in both orders and CanJoin is symmetric, so two matching tables yield
        // two joined tables, one with each table first.
        for (TTable* b : mTables) {
            if (CanJoin(a, b)) {
                mJoinedTables.push_back(new TJoinedTable(a, b, split, mOven));
            }
        }
    }
}

void TGameData::AmmendJoinedTables(TTable* added) {
    if (!added || added->GetSeatCount() > 4) {
        return;
    }
    bool split = mLevelManager && mLevelManager->GetTableType() == 1;
    for (TTable* table : mTables) {
        // It makes no difference whether the new table is already in mTables, since CanJoin
        // refuses a table paired with itself. The new table is the second of each pair.
        if (CanJoin(table, added)) {
            mJoinedTables.push_back(new TJoinedTable(table, added, split, mOven));
        }
    }
}

void TGameData::ActivateJoinedTable(TJoinedTable* joined, bool skipGridUpdate) {
    if (!joined) {
        return;
    }
    joined->Join();
    // A caller that changes several joined tables can skip the rebuild here and call UpdateTables
    // once at the end.
    if (!skipGridUpdate) {
        UpdateTables();
    }
}

void TGameData::DeactivateJoinedTable(TJoinedTable* joined, bool skipGridUpdate) {
    if (!joined) {
        return;
    }
    joined->Unjoin();
    if (!skipGridUpdate) {
        UpdateTables();
    }
}

void TGameData::DestroyJoinedTables() {
    for (TJoinedTable* joined : mJoinedTables) {
        // The pointer leaves both station lists before the delete, so neither keeps a dangling
        // entry. The grid update is skipped for each table, and none follows here.
        mEatingStations.remove(joined);
        mStations.remove(joined);
        DeactivateJoinedTable(joined, true);
        delete joined;
    }
    mJoinedTables.clear();
}

void TGameData::CheckForEmptyJoinedTables() {
    for (TJoinedTable* joined : mJoinedTables) {
        // Only a joined table in use is considered, and a seated party, a party being tried out,
        // dirt or a spill each keep it joined.
        if (!joined->IsHidden() && !joined->mParty && !joined->mTryOutParty &&
            !joined->mState.mDirty && !joined->mState.mSpilled) {
            DeactivateJoinedTable(joined, false);
        }
    }
}

bool TGameData::IsJoinedTableAvailable(TJoinedTable* joined) {
    if (!joined) {
        return false;
    }
    auto busy = [](TEatingStation* table) { return table->mParty || table->mState.mDirty; };
    TEatingStation* first = joined->GetFirst();
    TEatingStation* second = joined->GetSecond();
    if (busy(joined) || busy(first) || busy(second)) {
        return false;
    }
    for (TJoinedTable* other : mJoinedTables) {
        if (other == joined) {
            continue;
        }
        // One table can belong to several joined tables. If A+B is occupied, B+C is unavailable
        // even though C itself is free, because both need B.
        bool shares = other->GetFirst() == first || other->GetFirst() == second ||
                      other->GetSecond() == first || other->GetSecond() == second;
        if (shares && busy(other)) {
            return false;
        }
    }
    return true;
}

TJoinedTable* TGameData::FindJoinedTable(TEatingStation* station) {
    for (TJoinedTable* joined : mJoinedTables) {
        // Only addresses are compared, so the station is not read. A match gives back the same
        // object with its derived type.
        if (joined == station) {
            return joined;
        }
    }
    return nullptr;
}

// Power-up times.

unsigned TGameData::EventPeriod(float scheduledSeconds, bool twoPlayers) {
    unsigned period = 60;
    if (!twoPlayers && scheduledSeconds != 0) {
        double seconds = std::trunc(double(scheduledSeconds) / 3.0);
        // A level of 200 s gives 66. The cap comes before the conversion because a double beyond
        // the range of unsigned has no defined result. Two-player games and a length of 0 keep the
        // fixed 60.
        period = seconds > 0 ? unsigned(std::min(seconds, 4294967295.0)) : 0u;
    }
    // A level shorter than 3 s would give a period of 0, and no draw modulo 0.
    return std::max(1u, period);
}

void TGameData::PickRandomEventTimes() {
    if (!mLevelManager) {
        return;
    }
    bool twoPlayers = gSettings && gSettings->MultiPlayerGame(true);
    unsigned period = EventPeriod(mLevelManager->mState.mTotalTime, twoPlayers);
    float handLife = 0, handAvail = 0;
    mLevelManager->Get4HandValue(&handLife, &handAvail);
    float handTime = 0;
    if (handLife > 0 && gSettings) {
        // The time falls between period and twice the period less one: 60 to 119 for a period of
        // 60. A draw happens only when the feature has a value above zero, and the hand draws
        // before the dash bar. Changing that order would change every later draw from the shared
        // generator.
        handTime = float(period + gSettings->mRandom.Rand32() % period);
    }
    float dashPower = 0, dashLength = 0, dashAvail = 0;
    mLevelManager->GetDashBarValue(&dashPower, &dashLength, &dashAvail);
    float dashTime = 0;
    if (dashPower > 0 && gSettings) {
        dashTime = float(period + gSettings->mRandom.Rand32() % period);
    }
    if (mOven) {
        // A time of 0 is passed on when nothing was drawn.
        mOven->Set4HandTime(handTime);
        mOven->SetDashBarTime(dashTime);
    }
}

// Questions.

int TGameData::GetNextClickDelay() {
    return gSettings && gSettings->MultiPlayerGame(true) ? kTwoPlayerClickDelay : 0;
}

uint32_t TGameData::GetNextEventTime() {
    // Without settings the clock counts as 0 and the lead alone is returned.
    return (gSettings ? gSettings->mGameClock.GetTime() : 0u) + kEventLead;
}

bool TGameData::DrawYozs() { return !(mGameState == 0 || (mGameState >= 3 && mGameState <= 6)); }

bool TGameData::DrawNewItems() {
    if (mGameState >= 4 && mGameState <= 6) {
        return false;
    }
    // State 3 shows new items only after a restart or on level 0. Otherwise TGame::Draw falls back
    // on the shown-before flags to choose the optional stations.
    if (mGameState == 3) {
        return mState.mRestarted || (gSettings && gSettings->GetCurrentLevel() == 0);
    }
    return true;
}
