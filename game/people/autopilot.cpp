/*
 * Decides what one waitress does next and queues it as an event. An update first tries a move:
 * tables, carried items and stations become offers, at most one destination per kind of work, the
 * tutorial strikes some out, and one offer becomes a station click. Only if no click was queued
 * may a waiting party be seated, so an update queues one event at most. The last choice and the
 * time since the last action carry over between updates and make her favour repeated or matching
 * work.
 */
#include "people/autopilot.h"

#include <cmath>

#include "levels/level_manager.h"
#include "people/autopilot_stations.h"
#include "people/party.h"
#include "people/yoz.h"
#include "play/event_manager.h"
#include "play/game_data.h"
#include "play/game_event.h"
#include "profile/settings.h"
#include "stations/eating_station.h"

// Indexed by the last choice, so the order must follow EWork, with a sixteenth entry for kNoWork.
// Kinds that point at themselves, such as dessert and mop, add nothing to the repeat tried before.
// kNoWork equals kNumWorks, so the bounds test in MoveWaiter reads it as no match.
int const gMatchingChoices[TAutoPilot::kNumWorks + 1] = {
    TAutoPilot::kHandInTickets, TAutoPilot::kNoWork,     TAutoPilot::kTakeOrder,
    TAutoPilot::kDropDishes,    TAutoPilot::kServeDrinks, TAutoPilot::kFetchFood,
    TAutoPilot::kFetchFood,     TAutoPilot::kFetchDrinks, TAutoPilot::kDropDishes,
    TAutoPilot::kDessert,       TAutoPilot::kSnack,       TAutoPilot::kHighChair,
    TAutoPilot::kMop,           TAutoPilot::kDropUseless, TAutoPilot::kPhoto,
    TAutoPilot::kNoWork,
};

namespace {

using AutoPilotStations::Find;

bool Zoned(TGameData* world) {
    return world->mLevelManager && world->mLevelManager->GetTableType() != 0;
}

// Tables of the other player's zone are not its work in a zoned level.
bool TableIsOurs(TEatingStation* table, int player, bool zoned) {
    // Zone -1 is shared: in a zoned level player 0 gets the tables of zones 0 and -1, but not
    // those of zone 1.
    return !zoned || table->mState.mZone == -1 || table->mState.mZone == player;
}

// The result is compared with a draw from 0 to 99: 0.5 gives 50, so draws 0 to 49 pass.
int Percent(float value) { return int(100.0f * value); }

// The kinds of work offered in one decision and where each sends her.
struct TOffers {
    // A true flag goes with a non-null station at the same index; Offer sets both and the tutorial
    // filter clears both. MoveWaiter relies on this when it tests only the flag. kNoWork is past
    // the end of both arrays.
    bool mOffered[TAutoPilot::kNumWorks] = {};
    IStation* mStation[TAutoPilot::kNumWorks] = {};

    // A later offer of the same kind replaces the earlier destination.
    void Offer(int work, IStation* station) {
        // A null lookup result neither creates work without a destination nor wipes an earlier
        // one.
        if (station) {
            mOffered[work] = true;
            mStation[work] = station;
        }
    }
    bool Any() const {
        for (bool offered : mOffered) {
            if (offered) {
                return true;
            }
        }
        return false;
    }
};

// Works whose item she carries go to the table, else with a free hand to their station.
void OfferCarried(TOffers& offers, int work, TYoz* yoz, ECarryables item, bool freeHand,
                  IStation* table, IStation* station) {
    if (yoz->NumCarrying(item) > 0) {
        offers.Offer(work, table);
    } else if (freeHand) {
        offers.Offer(work, station);
    }
}

}  // namespace

TAutoPilot::TAutoPilot(int player)
    : mPlayer(player),
      mTimer(0),
      mReactionTime(DEFAULT_REACTION_TIME),
      mChaining(DEFAULT_CHAINING),
      mDrinks(DEFAULT_DRINKS),
      mSeating(DEFAULT_SEATING),
      mLastChoice(kNoWork) {}

void TAutoPilot::Reset() {
    mTimer = 0;
    mLastChoice = kNoWork;
}

void TAutoPilot::Update(float dt, TEventManager* events, TGameData* world) {
    if (!events || !world) {
        return;
    }
    mTimer += dt;
    // A click restarts the timer, so mTimer counts from the last queued action and includes her
    // walk; the chaining window is measured from there.
    if (MoveWaiter(events, world)) {
        mTimer = 0;
        return;
    }
    // Permission is tested first because PlaceQueue itself queues the seat event, which could not
    // be taken back here.
    if (world->mTutorial.AllowAIPlaceParty() && PlaceQueue(events, world)) {
        mTimer = 0;
        world->mTutorial.AdvanceState(kTutorialAIPlaceParty, -1);
    }
}

bool TAutoPilot::TutorialAllows(TGameData* world, int work) {
    TTutorial const& tutorial = world->mTutorial;
    if (!tutorial.IsActive()) {
        return true;
    }
    if (work == kFetchDrinks) {
        return false;
    }
    std::vector<TTutorialDef> const& steps = tutorial.GetSteps();
    int current = tutorial.GetCurrentStep();
    // Must come before the indexing below. An index outside the list allows work only when there
    // are no steps at all.
    if (current < 0 || size_t(current) >= steps.size()) {
        return steps.empty();
    }
    eTutorialActions action = steps[size_t(current)].mAction;
    // With kTutorialFoodStation current, fetching and serving food pass while orders, tickets,
    // bussing, checks and dishes are held back. Works not named here pass in any step.
    switch (work) {
    case kTakeOrder:
    case kHandInTickets:
        return action == kTutorialOrderTaken || action == kTutorialTicketStation;
    case kFetchFood:
    case kServeFood:
        return action == kTutorialFoodStation || action == kTutorialFoodServed;
    case kBusTable:
    case kCollectCheck:
    case kDropDishes:
        return action == kTutorialTableCleared || action == kTutorialCheckCollected ||
               action == kTutorialDishCart;
    default:
        return true;
    }
}

bool TAutoPilot::MoveWaiter(TEventManager* events, TGameData* world) {
    if (!events || !world || mPlayer < 0 || mPlayer >= TGameData::kNumPlayers) {
        return false;
    }
    TYoz* yoz = world->mYoz[mPlayer];
    // 1. Never while she walks or one of its events is still to play.
    if (!yoz || !yoz->GetDestinations().empty() || events->DoesPlayerHavePendingAction(mPlayer)) {
        return false;
    }
    // 2.
    int const r = int(TSettings::NonLogicRandom() % 100);
    int const drinksThreshold = Percent(mDrinks);
    // The hands she can use: after the four-hand power the raw count stays up until she puts
    // the extra items down.
    bool const freeHand = yoz->NumActiveHands() < yoz->UsableHands();
    bool const zoned = Zoned(world);
    bool const carriesDrinks = yoz->NumCarrying(kCarryDrinks) > 0;
    TOffers offers;
    bool seen = false;
    bool urgentDrinks = false;

    // 3. The tables.
    for (TEatingStation* table : world->mEatingStations) {
        if (!table || table->IsHidden() || !TableIsOurs(table, mPlayer, zoned)) {
            continue;
        }
        TParty* party = table->mParty;
        if (party) {
            TParty::TPartyState const& ps = party->mState;
            // 3.1 The state's clock stops while a snack or photo request or a wish for the
            // mop shows, so one raised early in a state would never be seen: it is timed from
            // when it showed.
            bool const request = ps.mSnackShown || ps.mPhotoShown;
            // A request of length 10 with 7 left has shown for 3 seconds, which passes the default
            // reaction time of 2. If a clean-up wish shows too, the request's clock still decides
            // for both.
            float const seconds = request             ? ps.mRequestLength - ps.mRequestLeft
                                  : ps.mWantsCleanUp ? ps.mCleanUpTime
                                                     : ps.mStateTime;
            if (seconds > mReactionTime) {
                // At most one branch of this chain applies, so a snack request hides the table's
                // order, check, food and dessert. A photo request with full hands falls through,
                // and food already carried can still be served.
                if (ps.mPhotoShown && freeHand) {
                    offers.Offer(kPhoto, table);
                } else if (ps.mSnackShown) {
                    OfferCarried(offers, kSnack, yoz, kCarrySnack, freeHand, table,
                                 Find(world, AutoPilotStations::kSnack));
                } else if (ps.mState == kStateReadyToOrder) {
                    if (freeHand) {
                        offers.Offer(kTakeOrder, table);
                    }
                } else if (ps.mState == kStateWantsCheck) {
                    if (freeHand) {
                        offers.Offer(kCollectCheck, table);
                    }
                } else if (ps.mState == kStateWaitingForFood) {
                    // Food is matched by table number: a plate for table 3 makes no offer at table
                    // 5. Serving needs no free hand.
                    if (yoz->CarryingItem(kCarryFood, table->GetTableNumber())) {
                        offers.Offer(kServeFood, table);
                    }
                } else if (ps.mState == kStateWantsDessert) {
                    OfferCarried(offers, kDessert, yoz, kCarryDessert, freeHand, table,
                                 Find(world, AutoPilotStations::kDessert));
                }
                if (ps.mWantsCleanUp) {
                    OfferCarried(offers, kMop, yoz, kCarryMop, freeHand, table,
                                 Find(world, AutoPilotStations::kMop));
                }
                // Needs a seat beyond the customers: three customers at a table for four qualify,
                // four do not.
                if (party->NumHighChairsWanted() > 0 &&
                    table->GetSeatCount() > int(party->mCustomers.size())) {
                    OfferCarried(offers, kHighChair, yoz, kCarryHighChair, freeHand, table,
                                 Find(world, AutoPilotStations::kHighChair));
                }
                // Set even if nothing could be offered; step 6 fetches drinks only once some party
                // has waited past the reaction time.
                seen = true;
            }
            // 3.2 Drinks go to any seated party; r was drawn once for the whole decision.
            if (carriesDrinks) {
                // The first seated table is the fallback, so carried drinks have a destination
                // even when the rules below pick none.
                if (!offers.mOffered[kServeDrinks]) {
                    offers.Offer(kServeDrinks, table);
                }
                // With the default threshold of 50, a draw of 20 sends the drinks to the last
                // table with nine hearts or fewer. A draw of 70 gives each seated table a fresh
                // one in three chance to replace the earlier destination.
                if (r < drinksThreshold) {
                    if (ps.mHearts <= 9) {
                        offers.Offer(kServeDrinks, table);
                    }
                    if (ps.mHearts == 1) {
                        urgentDrinks = true;
                    }
                } else if (TSettings::NonLogicRandom() % 3 == 0) {
                    offers.Offer(kServeDrinks, table);
                }
            }
        } else {
            // 3.3
            if (table->mState.mDirty && freeHand) {
                offers.Offer(kBusTable, table);
            }
            if (table->mState.mSpilled) {
                OfferCarried(offers, kMop, yoz, kCarryMop, freeHand, table,
                             Find(world, AutoPilotStations::kMop));
            }
        }
    }
    // 4.
    if (yoz->NumCarrying(kCarryTicket) > 0) {
        offers.Offer(kHandInTickets, Find(world, AutoPilotStations::kTicket));
    }
    if (yoz->NumCarrying(kCarryDishes) > 0) {
        offers.Offer(kDropDishes, Find(world, AutoPilotStations::kDishCart));
    }
    // 5.
    bool foodComing = false;
    if (freeHand) {
        offers.Offer(kFetchFood, AutoPilotStations::ReadyFoodCounter(world, mPlayer, zoned,
                                                                     mReactionTime, &foodComing));
    }
    // 6.
    if (freeHand && seen && AutoPilotStations::DrinksReady(world, mReactionTime)) {
        offers.Offer(kFetchDrinks, Find(world, AutoPilotStations::kDrinks));
    }
    // An item whose work the tutorial only holds back is not useless.
    bool const anyWork = offers.Any();
    // 7.
    for (int work = 0; work < kNumWorks; ++work) {
        if (offers.mOffered[work] && !TutorialAllows(world, work)) {
            offers.mOffered[work] = false;
            offers.mStation[work] = nullptr;
        }
    }
    // 8.
    if (!anyWork && yoz->HasItem() && yoz->NumCarrying(kCarryCamera) == 0 &&
        yoz->NumCarrying(kCarryFood) == 0) {
        // Reached only when nothing was on offer: a mop with no spill left goes to the dish cart,
        // but she keeps it while, say, an order can be taken. Food and the camera are not dropped
        // here.
        offers.Offer(kDropUseless, Find(world, AutoPilotStations::kDishCart));
    }

    // 9.1 Holding on to the same kind of work shortly after an action.
    bool holding = false;
    // For a short while she holds out for work that suits the last choice, such as a party still
    // reading its menu after an order was taken. The timer runs on while MoveWaiter returns false,
    // so the wait ends by itself.
    if (mTimer < mChaining && freeHand) {
        int waitFor = -1;
        if (mLastChoice == kTakeOrder || mLastChoice == kHandInTickets) {
            waitFor = kStateReadingMenu;
        } else if (mLastChoice == kCollectCheck || mLastChoice == kDessert) {
            waitFor = kStateEating;
        }
        if (waitFor >= 0) {
            for (TEatingStation* table : world->mEatingStations) {
                if (table && table->mParty && table->mParty->mState.mState == waitFor) {
                    holding = true;
                    break;
                }
            }
        } else if (mLastChoice == kServeFood) {
            holding = foodComing;
        }
    }
    // Keeps the index into gMatchingChoices within 0 to 15. The value 15 is valid there but not in
    // the offers, hence the tests against kNumWorks below.
    if (mLastChoice < 0 || mLastChoice > kNoWork) {
        mLastChoice = kNoWork;
    }
    IStation* target = nullptr;
    if (urgentDrinks && offers.mOffered[kServeDrinks]) {
        // 9.2
        target = offers.mStation[kServeDrinks];
    } else if (mLastChoice < kNumWorks && offers.mOffered[mLastChoice]) {
        // 9.3
        target = offers.mStation[mLastChoice];
    } else if (gMatchingChoices[mLastChoice] < kNumWorks &&
               offers.mOffered[gMatchingChoices[mLastChoice]]) {
        // 9.4
        target = offers.mStation[gMatchingChoices[mLastChoice]];
    } else if (holding) {
        // 9.5
        return false;
    } else {
        // 9.6
        for (int work = 0; work < kNumWorks; ++work) {
            // The enum's numbers are the priority: a check to collect (1) comes before a dirty
            // table (8). Only this branch records a new kind of work; picks through 9.2 and 9.4
            // leave mLastChoice alone.
            if (offers.mOffered[work]) {
                target = offers.mStation[work];
                mLastChoice = work;
                break;
            }
        }
    }
    if (!target) {
        return false;
    }
    // 10.
    QueueEvent(events, world, mPlayer, TGameEvent::kStationClick, target->GetStationId(), 0, 0);
    return true;
}

bool TAutoPilot::PlaceQueue(TEventManager* events, TGameData* world) {
    if (!events || !world || mPlayer < 0 || mPlayer >= TGameData::kNumPlayers) {
        return false;
    }
    bool const tutorial = world->mTutorial.IsActive();
    // 1.
    float const delay = tutorial ? 0.0f : mReactionTime;
    // Like its clicks, its seating waits until she stands still.
    TYoz* yoz = world->mYoz[mPlayer];
    if (events->DoesPlayerHavePendingAction(mPlayer) || (yoz && !yoz->GetDestinations().empty())) {
        return false;
    }
    bool const zoned = Zoned(world);
    // 2. The first party with a table for it, front of the line first.
    TParty* chosen = nullptr;
    // Needs no clearing between parties, because the search stops at the first party that adds a
    // table.
    std::vector<TEatingStation*> candidates;
    for (TParty* party : world->mLine) {
        if (!party || party->mState.mPickedUp || party == world->mHeldParty ||
            events->IsPartyBeingSeated(party->mState.mId) || !(party->mState.mAge > delay)) {
            continue;
        }
        for (TEatingStation* table : world->mEatingStations) {
            if (!table || !(table->mState.mIdleTime > delay) ||
                events->IsTableBeingSeated(table->GetStationId()) ||
                !TableIsOurs(table, mPlayer, zoned) ||
                !world->CanPartySitAtTable(party, table, true, mPlayer, true) ||
                (tutorial && table->GetTableNumber() != 1)) {
                continue;
            }
            candidates.push_back(table);
        }
        if (!candidates.empty()) {
            chosen = party;
            break;
        }
    }
    if (!chosen) {
        return false;
    }
    int smallest = candidates.front()->GetSeatCount();
    for (TEatingStation* table : candidates) {
        smallest = std::min(smallest, table->GetSeatCount());
    }
    // 3.
    int const r = int(TSettings::NonLogicRandom() % 100);
    int const seatingThreshold = Percent(mSeating);
    // 4. Keep the big tables for big parties when a small one fits.
    int const need = int(chosen->mCustomers.size()) + chosen->NumHighChairsWanted();
    // With candidates of 2, 4 and 4 seats, a party of two keeps only the table for 2. If it also
    // wants a high chair it needs 3, the smallest is too small, and all three stay.
    if (smallest >= need) {
        std::vector<TEatingStation*> fitting;
        for (TEatingStation* table : candidates) {
            if (table->GetSeatCount() <= smallest) {
                fitting.push_back(table);
            }
        }
        candidates.swap(fitting);
    }
    if (r < seatingThreshold) {
        // 5.
        std::vector<TEatingStation*> tables(world->mEatingStations.begin(),
                                            world->mEatingStations.end());
        TEatingStation* best = candidates.front();
        float bestScore = ScoreTable(chosen, best, tables);
        for (size_t i = 1; i < candidates.size(); ++i) {
            float score = ScoreTable(chosen, candidates[i], tables);
            // Strictly greater, so equal scores keep the earlier candidate.
            if (score > bestScore) {
                best = candidates[i];
                bestScore = score;
            }
        }
        PlacePartyAtTable(best, chosen, world, events, mPlayer, true);
    } else {
        // 6.
        TEatingStation* pick = candidates[TSettings::NonLogicRandom() % candidates.size()];
        PlacePartyAtTable(pick, chosen, world, events, mPlayer, false);
    }
    return true;
}

// Sums one value for each other table, weighted by closeness; higher is better. An empty neighbour
// counts 10 before weighting, whatever the party's kind.
float TAutoPilot::ScoreTable(TParty* party, TEatingStation* candidate,
                             std::vector<TEatingStation*> const& tables) {
    int const kind = party->mType.interaction;
    bool const noisy = kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 6;
    bool const exactFit = candidate->GetSeatCount() == int(party->mCustomers.size());
    float sum = 0;
    for (TEatingStation* other : tables) {
        if (!other || other == candidate) {
            continue;
        }
        TParty* neighbour = other->mParty;
        float value = 0;
        if (!neighbour) {
            value = 10.0f;
        } else if (noisy) {
            int hearts = neighbour->mState.mNoiseHearts;
            value = hearts == 0 ? 10.0f : hearts == 1 ? -10.0f : -20.0f;
            int theirs = neighbour->mType.interaction;
            // This bonus outweighs the worst noise penalty: -20 for two hearts plus 30 leaves 10.
            if ((kind == 4 && theirs == 5) || (kind == 5 && theirs == 4)) {
                value += 30.0f;
            }
        } else {
            int theirs = neighbour->mType.interaction;
            value = theirs == 0 ? 0.0f : theirs == 3 ? 30.0f : -20.0f;
        }
        // Only gains are doubled; doubling losses would punish a table for fitting the party
        // exactly.
        if (exactFit && value > 0) {
            value *= 2.0f;
        }
        float dx = float(other->GetLocation().x - candidate->GetLocation().x);
        float dy = float(other->GetLocation().y - candidate->GetLocation().y);
        float d2 = dx * dx + dy * dy;
        // An empty neighbour worth 10 counts 10 at distance 10 and 2.5 at distance 20. Tables on
        // the same spot keep the plain value, which avoids dividing by zero.
        if (d2 != 0) {
            value *= 100.0f / d2;
        }
        sum += value;
    }
    return sum;
}

int TAutoPilot::ChooseStartSeat(TParty* party, TEatingStation* table, bool pickBest) {
    int start = table->GetFirstSeat();
    if (pickBest) {
        for (int seat = table->GetFirstSeat(); seat < table->GetEndSeat(); ++seat) {
            // There is no break, so later seats win: with seats 4 to 7 and matches from 4 and 6
            // the result is 6. Without a match the first seat stays.
            if (party->CountSeatMatches(seat, table) >= 1) {
                start = seat;
            }
        }
    }
    return start;
}

// The seat is chosen without trying the party out at the table: the world changes only when
// the seat event plays, as it does for a player, so a refused seat leaves nothing behind.
void TAutoPilot::PlacePartyAtTable(TEatingStation* table, TParty* party, TGameData* world,
                                   TEventManager* events, int player, bool pickBest) {
    // The seat travels in eight bits, so seat numbers must stay below 256.
    int start = ChooseStartSeat(party, table, pickBest);
    QueueEvent(events, world, player, TGameEvent::kSeatParty, table->GetStationId(), party->mState.mId,
               uint8_t(start));
}

void TAutoPilot::QueueEvent(TEventManager* events, TGameData* world, int player, int type,
                            uint16_t station, uint16_t party, uint8_t seat) {
    TGameEvent event;
    event.mType = uint32_t(type);
    event.mTime = world->GetNextEventTime();
    event.mStationId = station;
    event.mPartyId = party;
    event.mDetail = 0;
    event.mSeat = seat;
    event.mPlayer = player;
    event.mIsLocal = true;
    // The event takes the value before the increment: from a counter at 7 it gets 7 and leaves 8
    // for the next.
    event.mEventNum = TGameEvent::mEventNumCounter++;
    events->AddEvent(event, true);
}
