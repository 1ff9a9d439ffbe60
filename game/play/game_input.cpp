// The mouse and the keys on the restaurant floor. Nothing here changes the world: a click
// on a station, picking a party up, letting it go, seating it and benching it each become a
// time-stamped event that the event queue plays later. What changes at once is only what the
// player sees while dragging: where the held party stands, the seats it previews, the cursor.
#include <algorithm>

#include "base/event.h"
#include "frontend/cursor.h"
#include "levels/level_manager.h"
#include "levels/restaurant_settings.h"
#include "people/party.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "stations/bar.h"
#include "stations/bench.h"
#include "stations/eating_station.h"
#include "stations/food_station.h"
#include "stations/joined_table.h"
#include "stations/phone_station.h"
#include "stations/station.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"

namespace {

// Without restaurant settings the limit is 0. The loops over the line stop as soon as their count
// reaches the limit, so no party can then be hovered or picked up.
int QueueMaximum() {
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    return places ? places->GetQueueMaximum() : 0;
}

// Left and top inclusive, right and bottom exclusive.
bool InBox(TRect const& box, TPoint const& point) {
    // Two boxes sharing an edge never both contain a point: with one from x 0 to 10 and the next
    // from 10 to 20, x = 10 belongs to the second.
    return point.x >= box.left && point.x < box.right && point.y >= box.top &&
           point.y < box.bottom;
}

TPoint Minus(TPoint const& a, TPoint const& b) { return TPoint(a.x - b.x, a.y - b.y); }

// GetInstance(false) may give null; the state change is then dropped, so callers need no check of
// their own.
void SetCursor(TCursor::eCursorState state) {
    if (TCursor* cursor = TCursor::GetInstance(false)) {
        cursor->SetState(state);
    }
}

// The time base of the events queued below; 0 when there are no settings.
unsigned GameClock() { return gSettings ? gSettings->mGameClock.GetTime() : 0; }

// A template because the food stations and the other stations sit in lists of different element
// types. Where stations overlap, the earlier one in the list wins. The detail pointer is handed on
// to the hit test and is null when the caller only hovers.
template <class TList>
IStation* FirstHit(TList& stations, int player, TPoint const& point, TTutorial* tutorial,
                   uint8_t* detail) {
    for (auto* station : stations) {
        if (station->HitTest(player, point, tutorial, detail)) {
            return station;
        }
    }
    return nullptr;
}

}  // namespace

// Stamps the event with the local player (0 without a world) and marks it local before handing it
// to the event manager. Callers pass 0 for the fields that their type of event does not use.
void TGame::QueueEvent(uint32_t type, uint32_t time, uint16_t station, uint16_t party,
                       uint8_t detail, uint8_t seat) {
    TGameEvent event;
    event.mType = type;
    event.mTime = time;
    event.mStationId = station;
    event.mPartyId = party;
    event.mDetail = detail;
    event.mSeat = seat;
    event.mPlayer = mGameData ? mGameData->mLocalPlayer : 0;
    event.mIsLocal = true;
    // The event takes the counter's value before the increment, so events queued one after another
    // get rising numbers even when they carry the same time, as the release and seating events of
    // one mouse-up can.
    event.mEventNum = TGameEvent::mEventNumCounter++;
    mEventManager.AddEvent(event, true);
}

// Orders a phone call as an ordinary click on the phone station; the chosen helper travels in the
// detail byte as an offset from kCallDetail. Outside play, or without a phone station, the call is
// ignored.
void TGame::QueuePhoneCall(int helper) {
    TGameData* world = mGameData;
    if (!world || world->mGameState != kStatePlay || !world->mPhoneStation) {
        return;
    }
    // A number outside the range becomes kNobody, which keeps the detail between kCallDetail and
    // kCallDetail + kNobody.
    if (helper < 0 || helper > TPhoneStation::kNobody) {
        helper = TPhoneStation::kNobody;
    }
    uint32_t const when = GameClock() + uint32_t(world->GetNextClickDelay());
    QueueEvent(TGameEvent::kStationClick, when, world->mPhoneStation->GetStationId(), 0,
               uint8_t(TPhoneStation::kCallDetail + helper), 0);
}

// True means that the press is used up and OnMouseDown must not go on to pick up a party. The
// world is used unchecked here, so the caller has to test it first, as OnMouseDown does.
bool TGame::CheckStationClicks(TPoint const& point) {
    TGameData* world = mGameData;
    int const player = world->mLocalPlayer;
    TTutorial* tutorial = &world->mTutorial;
    uint8_t detail = 0;
    // Worked out before the hit tests, so GetNextClickDelay is called even for a press that lands
    // on no station. Both click events below use this one time.
    uint32_t const when = GameClock() + uint32_t(world->GetNextClickDelay());
    // 1. Food stations first.
    if (IStation* food = FirstHit(world->mFoodStations, player, point, tutorial, &detail)) {
        QueueEvent(TGameEvent::kStationClick, when, food->GetStationId(), 0, detail, 0);
        return true;
    }
    // 2.
    IStation* station = FirstHit(world->mStations, player, point, tutorial, &detail);
    if (!station) {
        return false;
    }
    // 3. A click step may name a table (the table's hit test lets that one through its
    //    zone): the click on it is asked for by its number, or it would go on as a click
    //    event at a table that is not the player's.
    if (world->mTutorial.IsActive()) {
        // Stays -1 for a station that is not an eating table, and the tutorial is then asked about
        // a click without a table number.
        int id = -1;
        for (TEatingStation* table : world->mEatingStations) {
            // FirstHit returned the base pointer, so the table is converted to the same type
            // before the addresses are compared.
            if (static_cast<IStation*>(table) == station) {
                id = table->GetTableNumber();
                break;
            }
        }
        // When the tutorial allows this click, it moves on a step and the press ends here with no
        // event queued. Otherwise the click goes on as a normal station event.
        if (world->mTutorial.AllowAction(kTutorialStationClick, id)) {
            world->mTutorial.AdvanceState(kTutorialStationClick, id);
            return true;
        }
    }
    // 4.
    QueueEvent(TGameEvent::kStationClick, when, station->GetStationId(), 0, detail, 0);
    return true;
}

// The first pass looks at parties standing in line, the second at those on the bench, so where the
// two overlap a standing party is taken first.
bool TGame::PickUpFromLine(TPoint const& point, int queueMaximum) {
    TGameData* world = mGameData;
    for (int pass = 0; pass < 2; ++pass) {
        // The count starts again in each pass: with a limit of 5, up to five standing parties and
        // then up to five on the bench are tried.
        int counted = 0;
        for (TParty* party : world->mLine) {
            if (counted >= queueMaximum) {
                break;
            }
            if (party->mState.mOnBench != (pass == 1)) {
                continue;
            }
            if (party->mState.mPickedUp) {
                continue;
            }
            // Counted before the hit test, so a party that the mouse misses still uses up a place
            // in the limit. Parties already picked up were skipped above and use none.
            ++counted;
            // A party that the event manager reports as being seated is refused even under the
            // mouse; otherwise it could be dragged off while its seating event is still waiting to
            // play.
            if (!party->PickupParty(point) ||
                mEventManager.IsPartyBeingSeated(party->mState.mId)) {
                continue;
            }
            // The tutorial hears of the pickup first and may then demand that the party be
            // dropped. In that case nothing has been held or queued yet, and the search simply
            // goes on to the next party.
            world->mTutorial.AdvanceState(kTutorialPickup, -1);
            if (world->mTutorial.ForceDropParty()) {
                world->mTutorial.AdvanceState(kTutorialRefusedPickup, -1);
                continue;
            }
            // 6. Picking up.
            world->mMouseMode = 1;
            world->mHeldParty = party;
            // Read before any dragging moves the party, because the grab offset below is measured
            // from this place.
            world->mHeldPartyHome = party->GetLocation();
            world->mHeldFromBench = party->mState.mOnBench;
            // A dragged party stands at the mouse minus this offset. Grabbed at (120, 80) with its
            // home at (100, 60), the offset is (20, 20), and a mouse at (200, 90) puts it at (180,
            // 70). A party from the bench gets a fixed offset instead: a mouse at (200, 100) puts
            // it at (200, 150).
            world->mGrabOffset = party->mState.mOnBench ? TPoint(0, -50)
                                                        : Minus(point, world->mHeldPartyHome);
            // Undone by RemoveMouseListener in OnMouseUp when the drag ends.
            if (TWindowManager* manager = TWindowManager::GetInstance()) {
                manager->AddMouseListener(this);
            }
            SetCursor(TCursor::grab);
            // Stamped with the plain clock, without the click delay that station clicks add.
            QueueEvent(TGameEvent::kPickupParty, GameClock(), 0, party->mState.mId, 0, 0);
            return true;
        }
    }
    return false;
}

bool TGame::OnMouseDown(TPoint const& point) {
    TGameData* world = mGameData;
    // 1.
    int const queueMaximum = QueueMaximum();
    if (!world || world->mGameState != kStatePlay) {
        return false;
    }
    // 2. Drag mode 0.
    world->mMouseMode = 0;
    // Resets the whole line, including parties beyond the queue limit, before anything is
    // hit-tested.
    for (TParty* party : world->mLine) {
        party->ResetPartyMouseState();
    }
    // 3.
    if (CheckStationClicks(point)) {
        if (TCursor* cursor = TCursor::GetInstance(false)) {
            cursor->Click();
        }
        return true;
    }
    // 4.
    if (!world->mTutorial.AllowCustomerPickup()) {
        return false;
    }
    // 5. and 6.
    return PickUpFromLine(point, queueMaximum);
}

// Goes through the line in the same order and with the same limit as PickUpFromLine, so that the
// party lit up is the one a press would try first.
void TGame::HoverLine(TPoint const& point, int queueMaximum) {
    TGameData* world = mGameData;
    bool found = false;
    for (int pass = 0; pass < 2; ++pass) {
        int counted = 0;
        for (TParty* party : world->mLine) {
            if (counted >= queueMaximum) {
                break;
            }
            if (party->mState.mOnBench != (pass == 1) || party->mState.mPickedUp) {
                continue;
            }
            ++counted;
            // Once one party has answered, the later ones are reset instead of tested, so two
            // overlapping parties are not lit together.
            if (found) {
                party->ResetPartyMouseState();
            } else if (party->PartyRollover(point)) {
                SetCursor(TCursor::open);
                found = true;
            }
        }
    }
    if (!found) {
        SetCursor(TCursor::arrow);
    }
}

// Each move tries three places in order: a table that takes the party, the bench, and last the
// open floor under the mouse. The caller guarantees a held party.
void TGame::DragHeldParty(TPoint const& point) {
    TGameData* world = mGameData;
    TParty* held = world->mHeldParty;
    // 3. The first table that can take the party (or a joined table made for it).
    TEatingStation* target = nullptr;
    for (TEatingStation* station : world->mEatingStations) {
        // A table inside an active joined table is disabled, and so is a hidden joined table.
        if (station->IsHidden() || !InBox(station->MouseOverBox(), point) ||
            mEventManager.IsTableBeingSeated(station->GetStationId())) {
            continue;
        }
        // A table that can take the party alone is preferred; merging is tried only after it has
        // refused.
        if (world->CanPartySitAtTable(held, station, true, world->mLocalPlayer, true)) {
            target = station;
            break;
        }
        // A successful merge activates the joined table at once, during the drag and before any
        // release.
        if (TJoinedTable* joined = TryToMergeTables(held, station)) {
            target = joined;
            break;
        }
    }
    // 4. No target: the bench, or under the mouse.
    if (!target) {
        TBench* bench = world->mBench;
        // SitOnBench stands last in the chain because it acts on the party: it runs only for an
        // enabled bench, at most six customers and a mouse inside the box. If it refuses, the
        // party goes under the mouse as below.
        if (bench && bench->mEnabled && held->mCustomers.size() <= 6 &&
            InBox(bench->BoundingBox(), point) && held->SitOnBench(bench, 0, 1.0f, true)) {
            return;
        }
        world->StopTryingOutParty();
        held->GetOffBench(bench);
        held->SetInLine(Minus(point, world->mGrabOffset), true);
        return;
    }
    // 5. A target.
    if (world->mTryoutTable && world->mTryoutTable != target) {
        world->StopTryingOutParty();
        held->SetInLine(Minus(point, world->mGrabOffset), true);
    }
    world->mTryoutTable = target;
    target->TryOutParty(held);
    // Runs again on each move over the same table, so the choice of seats follows the mouse.
    held->PickSeats(point, target);
}

// Returns false on all paths, so a move is never reported as used up here.
bool TGame::OnMouseMove(TPoint const& point) {
    TGameData* world = mGameData;
    // 1.
    int const queueMaximum = QueueMaximum();
    if (!world || world->mGameState != kStatePlay) {
        return false;
    }
    // Recorded before the drag and hover branches, both of which can return early.
    world->mMousePoint = point;
    // 3. With a held party.
    if (world->mMouseMode == 1 && world->mHeldParty) {
        DragHeldParty(point);
        return false;
    }
    // 2. Hover only.
    int const player = world->mLocalPlayer;
    // Same order as CheckStationClicks, so the click cursor shows where a press would hit a
    // station. No detail is wanted because nothing is queued.
    if (FirstHit(world->mFoodStations, player, point, &world->mTutorial, nullptr) ||
        FirstHit(world->mStations, player, point, &world->mTutorial, nullptr)) {
        SetCursor(TCursor::click);
        return false;
    }
    if (!world->mTutorial.AllowCustomerPickup()) {
        SetCursor(TCursor::arrow);
        return false;
    }
    HoverLine(point, queueMaximum);
    return false;
}

// Looks for a hidden joined table made of this table and a partner, activates the first that suits
// the party and returns it; null means that nothing was changed.
TJoinedTable* TGame::TryToMergeTables(TParty* party, TEatingStation* table) {
    TGameData* world = mGameData;
    int const player = world->mLocalPlayer;
    // 1.
    for (TBar* bar : world->mBars) {
        if (bar->IsBarStation(table)) {
            return nullptr;
        }
    }
    if (!party || party->mState.mHandHolders ||
        !world->CanPartySitAtTable(party, table, false, player, true)) {
        return nullptr;
    }
    // 2.
    int const customers = int(party->mCustomers.size());
    bool const typed = world->mLevelManager && world->mLevelManager->GetTableType() != 0;
    for (TJoinedTable* joined : world->mJoinedTables) {
        // A joined table that is not hidden is already in use and cannot be formed again.
        if (!joined->IsHidden()) {
            continue;
        }
        // The partner is whichever half is not the given table, or null when this joined table
        // does not contain it.
        TEatingStation* partner = joined->GetFirst() == table    ? joined->GetSecond()
                                  : joined->GetSecond() == table ? joined->GetFirst()
                                                                 : nullptr;
        if (!partner || !world->CanPartySitAtTable(party, partner, false, player, true)) {
            continue;
        }
        // Zones count only when the level has a table type, and a negative zone goes with any
        // other: 1 and 2 are refused, -1 and 2 pass.
        int za = table->mState.mZone, zb = partner->mState.mZone;
        if (typed && za >= 0 && zb >= 0 && za != zb) {
            continue;
        }
        // Both halves must be too small alone: six customers can join two tables of four, while
        // four customers cannot, since either table would hold them. A hidden half is ruled out
        // too.
        if (!world->CanPartySitAtTable(party, joined, true, player, false) ||
            table->GetSeatCount() >= customers || partner->GetSeatCount() >= customers ||
            table->IsHidden() || partner->IsHidden()) {
            continue;
        }
        // 3.
        world->ActivateJoinedTable(joined, true);
        return joined;
    }
    return nullptr;
}

bool TGame::OnMouseUp(TPoint const& point) {
    TGameData* world = mGameData;
    if (!world) {
        return false;
    }
    // 1. With a held party.
    if (world->mMouseMode == 1 && world->mHeldParty) {
        TParty* held = world->mHeldParty;
        uint16_t const id = held->mState.mId;
        // Queued before the seating or bench event, so the release carries the lower event number.
        QueueEvent(TGameEvent::kReleaseParty, GameClock(), 0, id, 0, 0);
        if (held->IsPickingSeats()) {
            if (!held->mState.mOnBench) {
                TEatingStation* table = world->mTryoutTable;
                bool mustMatch = world->mLevelManager && world->mLevelManager->GetMustColorMatch();
                // If the level demands matching colours and the party does not match, no seating
                // event is queued and the release stands alone.
                if (table && !(mustMatch && !table->AllCustomersMatch(held))) {
                    QueueEvent(TGameEvent::kSeatParty, GameClock(), table->GetStationId(), id, 0,
                               held->mState.mStartSeat);
                }
                // Done whether or not a seating was queued: the party remains in line under the
                // mouse until the event is played.
                held->SetInLine(Minus(point, world->mGrabOffset), true);
            } else if (!world->mHeldFromBench) {
                // Newly put on the bench during this drag, so an event has to make it real. A
                // party that was lifted from the bench and is still on it is just sat down again,
                // with no event.
                QueueEvent(TGameEvent::kBenchParty, GameClock(), 0, id, 0, 0);
            } else {
                held->SitOnBench(world->mBench, 0, 1.0f, false);
            }
        }
        if (!held->mState.mOnBench) {
            world->LetGoOfCustomers();
        }
        // Clearing both pointers ends the drag; the queued events refer to the party and table by
        // id and do not need them.
        world->mHeldParty = nullptr;
        world->mTryoutTable = nullptr;
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            manager->RemoveMouseListener(this);
        }
    }
    // 2.
    world->mMouseMode = 0;
    // Runs on each mouse-up with a world, even when no party was held.
    world->AdjustQueue();
    return false;
}

// Queues a release for parties in line that are marked as picked up by the local player but are
// not the one held. Parties picked up by another player are left alone.
void TGame::ValidatePickedUpParties() {
    TGameData* world = mGameData;
    if (!world) {
        return;
    }
    for (TParty* party : world->mLine) {
        if (party->mState.mPickedUp && party->mState.mPickingPlayer == world->mLocalPlayer &&
            party != world->mHeldParty) {
            QueueEvent(TGameEvent::kReleaseParty, GameClock(), 0, party->mState.mId, 0, 0);
        }
    }
}

// Frees parties that have left, once no event old enough to matter can still need them according
// to the event manager's safe time, and settles the reservation of each.
void TGame::DeleteGoneParties() {
    TGameData* world = mGameData;
    if (!world) {
        return;
    }
    uint32_t const safe = mEventManager.GetSafeDeleteTime();
    for (auto it = world->mParties.begin(); it != world->mParties.end();) {
        TParty* party = *it;
        // With a safe time of 5000, a party gone at 5000 is deleted now and one gone at 5001 waits
        // for a later call.
        if (!party->mState.mGone || uint32_t(party->mState.mGoneTime) > safe) {
            ++it;
            continue;
        }
        // 1. The reserved table: an active joined table's partner first, then the last eating
        //    station with that number.
        int const number = party->mState.mReservation;
        TEatingStation* reserved = nullptr;
        if (number >= 0) {
            for (TJoinedTable* joined : world->mJoinedTables) {
                if (joined->IsHidden()) {
                    continue;
                }
                TEatingStation* partner =
                    joined->GetFirst()->GetTableNumber() == number    ? joined->GetFirst()
                    : joined->GetSecond()->GetTableNumber() == number ? joined->GetSecond()
                                                                      : nullptr;
                if (partner) {
                    // The joined table is marked here and its partner again in step 2, so the used
                    // reservation is counted once on each of them.
                    joined->mState.mReservationArrived = 0;
                    joined->mState.mReservationsUsed += 1;
                    reserved = partner;
                    break;
                }
            }
        }
        if (number >= 0 && !reserved) {
            for (TEatingStation* station : world->mEatingStations) {
                if (station->GetTableNumber() == number) {
                    reserved = station;
                }
            }
        }
        // 2.
        if (reserved) {
            reserved->mState.mReservationArrived = 0;
            reserved->mState.mReservationsUsed += 1;
            // If another party in line holds the same table number, the arrival flag just cleared
            // is set again for it.
            for (TParty* waiting : world->mLine) {
                if (waiting->mState.mReservation == number) {
                    reserved->mState.mReservationArrived = 1;
                    break;
                }
            }
        }
        // 3.
        it = world->mParties.erase(it);
        // Must happen before the delete, or the next mouse move would drag a party that no longer
        // exists.
        if (party == world->mHeldParty) {
            world->mHeldParty = nullptr;
        }
        delete party;
    }
}

// Tells the caller through handled whether to stop there. The star and shake keys leave it false,
// so OnKeyDown still runs its later steps for them.
bool TGame::DeveloperKey(char key, bool* handled) {
    TGameData* world = mGameData;
    TScoreManager* score = world->mScoreManager;
    TLevelManager* levels = world->mLevelManager;
    bool const career = gSettings->GetCurrentGameModeInt() == TSettings::kCareerMode;
    bool const play = world->mGameState == kStatePlay;
    *handled = false;
    if (!score || !levels) {
        return false;
    }
    // A reference, so the assignments below write straight into the score state.
    int& score0 = score->mState.mScore[0];
    int const start0 = score->mState.mLevelStartScore[0];
    if (key == char(TEvent::kPageDown) && play) {
        if (career) {
            // Sets the gain to exactly the expert target, which is enough because the test is "at
            // least". Starting at 1000 with a target of 800, the score becomes 1800.
            score0 = start0 + levels->GetCurrentExpert();
            EnterLevelOver();
        } else if (gSettings->MultiPlayerGame(true)) {
            EnterGameOver();
        } else {
            score0 += 500;
        }
        return *handled = true;
    }
    if (key == char(TEvent::kPageUp) && play && career) {
        score0 = start0 + levels->GetCurrentGoal();
        EnterLevelOver();
        return *handled = true;
    }
    if (key == 'l' || key == 'L') {
        if (career) {
            // One short of the goal, to lose on purpose: starting at 1000 with a goal of 500, the
            // score is 1499 and the gain 499.
            score0 = start0 + levels->GetCurrentGoal() - 1;
            EnterLevelOver();
            return *handled = true;
        }
        if (UseStars()) {
            world->mState.mStars = std::max(0, world->mState.mStars - 1);
            if (world->mState.mStars < 1) {
                EnterGameOverText();
            }
        }
        return false;
    }
    if (key == 's' || key == 'S') {
        TGameData::TGameDataState& st = world->mState;
        st.mShakeEnabled = true;
        st.mShakeCountdown = 0;
        st.mShakeFreq = 50.0f;
        st.mShakeLength = 2.0f;
        st.mShakeSpill = 0.5f;
    }
    return false;
}

bool TGame::OnKeyDown(char key, unsigned int modifiers) {
    TGameData* world = mGameData;
    if (!world || !gSettings) {
        return false;
    }
    // 1. Developer keys, never in an online game, and never with Control or Alt held: those
    //    are the shortcuts of other tools around the game.
    bool const shortcut = (modifiers & (TEvent::kControl | TEvent::kOption)) != 0;
    if (TSettings::CheatsEnabled() && !gSettings->MultiPlayerGame(false) && !shortcut) {
        bool handled = false;
        DeveloperKey(key, &handled);
        if (handled) {
            return true;
        }
    }
    // 2. The autopilot, online games included.
    if (TSettings::CheatsEnabled() && (modifiers & 2) && (key == 'a' || key == 'A')) {
        mAutopilot = !mAutopilot;
    }
    // 3. Escape pauses outside any two-player game.
    if (key == char(TEvent::kEscape) && !gSettings->MultiPlayerGame(true)) {
        TPoint const nowhere(-1, -1);
        // The move comes before the release so that a held party is first dragged off its table
        // and its preview ended. Releasing straight away would seat it at the table it was trying
        // out.
        OnMouseMove(nowhere);
        OnMouseUp(nowhere);
        SetCursor(TCursor::arrow);
        PauseGame(true);
        OpenModalScript(kPauseScript);
    }
    // 4.
    return false;
}
