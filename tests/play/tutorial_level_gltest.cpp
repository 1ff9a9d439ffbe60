// The demo's first level played as a first-time player plays it, through the game window's
// own mouse input under Xvfb with the platform timer moved by hand and nothing drawn: every
// tutorial box is obeyed 3 s after it appears, and once the boxes are done the player serves
// the way they taught, each thing 3 s after it shows and one click at a time, either taking
// one seated party through its whole round before the next or doing whatever shows first.
// Both reach the level's goal with a walk-out's cost to spare. On the way: no box shows
// before a party has come.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "floor_clicks.h"
#include "game_window_fixture.h"
#include "levels/level_manager.h"
#include "people/customer.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "people/yoz.h"
#include "play/level_over.h"
#include "play/score_manager.h"
#include "play/tutorial.h"
#include "stations/dish_cart.h"
#include "stations/eating_station.h"
#include "stations/food_station.h"
#include "stations/ticket_station.h"

namespace {

constexpr unsigned kPlayStepMs = 32;
// How long the player takes to do what a box, or the floor, asks.
constexpr unsigned kReactionMs = 3000;
// A click that did nothing is tried again this much later.
constexpr unsigned kRetryMs = 500;
constexpr unsigned kGameTimeLimitMs = 10 * 60 * 1000;

TPoint Centre(TRect const& box) {
    return TPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
}

// How the player goes on once the boxes are done.
enum EPlayer { kOnePartyAtATime, kWhateverShowsFirst };

class TutorialLevel : public qztest::CustomersWindowTest,
                      public testing::WithParamInterface<EPlayer> {
protected:

    unsigned Now() const { return gSettings->mGameClock.GetTime(); }
    void PlayStep() {
        mTimer.Advance(kPlayStepMs);
        Send(TEvent::kIdle);
    }
    void ClickAt(TPoint const& at) {
        Send(TEvent::kMouseMove, at.x, at.y);
        Send(TEvent::kMouseDown, at.x, at.y);
        Send(TEvent::kMouseUp, at.x, at.y);
    }
    // Where a click lands on the station: the middle of the points its hit test takes.
    static bool HitPoint(IStation* station, TPoint* at) {
        return qztest::FloorHitPoint(station, 0, at);
    }
    bool ClickStation(IStation* station) {
        TPoint at;
        if (!station || !HitPoint(station, &at)) {
            return false;
        }
        ClickAt(at);
        return true;
    }
    static TEatingStation* Table(TGameData* world, int number) {
        return qztest::TableNumbered(world, number);
    }
    // Presses on the party's first customer and holds it.
    void PressOn(TParty* party) {
        TPoint at = Centre(party->mCustomers.front()->BoundingBox(0));
        Send(TEvent::kMouseMove, at.x, at.y);
        Send(TEvent::kMouseDown, at.x, at.y);
        mHeld = at;
    }
    // Drags what is held over the table in a few moves and lets go there.
    void DropOn(TEatingStation* table) {
        TPoint to = Centre(table->MouseOverBox());
        for (int i = 1; i <= 4; ++i) {
            Send(TEvent::kMouseMove, mHeld.x + (to.x - mHeld.x) * i / 4,
                 mHeld.y + (to.y - mHeld.y) * i / 4);
        }
        Send(TEvent::kMouseUp, to.x, to.y);
    }
    TLevelOver* Card() {
        TWindow* top = mManager->GetTopModalWindow();
        return top ? TWindow::GetCast<TLevelOver>(top->GetChildWindow("leveloverwin", -1))
                   : nullptr;
    }

    // What the current box asks, done once its 3 s are up; false when it asks for nothing
    // the player does, or the thing asked for is not there (tried again later).
    bool ObeyBox(TGameData* world, TTutorialDef const& step) {
        TEatingStation* table = Table(world, step.mActionId);
        switch (step.mAction) {
        case kTutorialPickup:
            if (world->mLine.empty()) {
                return false;
            }
            PressOn(world->mLine.front());
            return world->mHeldParty != nullptr;
        case kTutorialSeated:
            if (!world->mHeldParty || !table) {
                return false;
            }
            DropOn(table);
            return true;
        case kTutorialOrderTaken:
        case kTutorialFoodServed:
        case kTutorialCheckCollected:
        case kTutorialTableCleared:
            return ClickStation(table);
        case kTutorialTicketStation:
            return ClickStation(world->mTicketStation);
        case kTutorialFoodStation:
            for (TFoodStation* tray : world->mFoodStations) {
                if (tray->IsActive()) {
                    return ClickStation(tray);
                }
            }
            return false;
        case kTutorialDishCart:
            return ClickStation(world->mDishCart);
        default:
            return false;
        }
    }

    // After the boxes: everything the floor shows that the boxes taught, keyed so that the
    // player can tell how long each has been showing.
    struct TNeed {
        std::string mKey;
        IStation* mStation = nullptr;  // the click, or the table to seat at
        TParty* mParty = nullptr;      // the party to seat
    };
    static std::vector<TNeed> Needs(TGameData* world) {
        std::vector<TNeed> needs;
        TYoz* yoz = world->mYoz[0];
        auto add = [&needs](std::string key, IStation* station, TParty* party = nullptr) {
            TNeed need;
            need.mKey = std::move(key);
            need.mStation = station;
            need.mParty = party;
            needs.push_back(need);
        };
        // A party in line and the smallest clean, free table that takes it.
        for (TParty* party : world->mLine) {
            if (party->mState.mPickedUp) {
                continue;
            }
            TEatingStation* best = nullptr;
            for (TEatingStation* table : world->mEatingStations) {
                if (!table->mParty && !table->mTryOutParty &&
                    world->CanPartySitAtTable(party, table, true, 0, true) &&
                    (!best || table->GetSeatCount() < best->GetSeatCount())) {
                    best = table;
                }
            }
            if (best) {
                add("seat" + std::to_string(party->mState.mId), best, party);
                break;
            }
        }
        if (yoz->NumCarrying(kCarryDishes) > 0) {
            add("cart", world->mDishCart);
        }
        if (yoz->NumCarrying(kCarryTicket) > 0) {
            add("ticket", world->mTicketStation);
        }
        for (TEatingStation* table : world->mEatingStations) {
            std::string n = std::to_string(table->GetTableNumber());
            TParty* party = table->mParty;
            if (!party) {
                if (table->mState.mDirty) {
                    add("clear" + n, table);
                }
                continue;
            }
            switch (party->GetState()) {
            case kStateWaitingForFood:
                if (yoz->CarryingItem(kCarryFood, table->GetTableNumber())) {
                    add("serve" + n, table);
                }
                break;
            case kStateWantsCheck:
                add("check" + n, table);
                break;
            case kStateReadyToOrder:
                add("order" + n, table);
                break;
            default:
                break;
            }
        }
        for (TFoodStation* tray : world->mFoodStations) {
            if (tray->IsActive()) {
                add("food" + std::to_string(tray->GetTable()), tray);
            }
        }
        return needs;
    }
    // The player who seats whoever waits at the door when a table is free, as the first boxes
    // taught, but takes one seated party through the rest of its round (order, ticket, dish,
    // serve, check, clear, dishes to the cart) before serving the next.
    static std::vector<TNeed> OnePartyAtATime(TGameData* world, std::vector<TNeed> const& all) {
        std::vector<TNeed> rest, round;
        for (TNeed const& need : all) {
            if (need.mParty) {
                rest.push_back(need);
            } else if (need.mKey == "cart" || need.mKey.rfind("clear", 0) == 0) {
                round.push_back(need);
            }
        }
        TParty* focus = nullptr;
        for (TParty* party : world->mParties) {
            if (!party->mState.mGone && party->GetState() >= kStateReadingMenu &&
                party->GetState() <= kStateWantsCheck) {
                focus = party;
                break;
            }
        }
        if (round.empty() && focus) {
            std::string const table = std::to_string(focus->mState.mTableNumber);
            for (TNeed const& need : all) {
                if (need.mKey == "ticket" || need.mKey == "order" + table ||
                    need.mKey == "food" + table || need.mKey == "serve" + table ||
                    need.mKey == "check" + table) {
                    round.push_back(need);
                }
            }
        }
        rest.insert(rest.end(), round.begin(), round.end());
        return rest;
    }

    TPoint mHeld;
};

TEST_P(TutorialLevel, APlayerWhoDoesWhatEachBoxSaysAfterThreeSecondsReachesTheGoal) {
    unsigned const seed = 5101u;
    mData->mRandom.Seed(seed);
    gSettings->mRandom.Seed(seed);
    ASSERT_TRUE(mPlatform->InitSound());
    mManager->SetDrawSuspended(true);
    gSettings->CreateNewUser("Ann");
    gSettings->SetCurrentLevel(0);

    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    TTutorial& tutorial = world->mTutorial;
    ASSERT_TRUE(tutorial.IsActive());
    // Nothing stands on the floor while the intro slides in: no party, so no box.
    ASSERT_FALSE(tutorial.GetSteps().empty());
    EXPECT_LT(tutorial.GetSteps()[size_t(tutorial.GetCurrentStep())].mBoxX, 0)
        << "a box shows before any party has come";
    PlayThroughIntro(game);
    ASSERT_FALSE(HasFatalFailure());

    TLevelManager* levels = world->mLevelManager;
    TScoreManager* scores = world->mScoreManager;
    int const goal = levels->GetCurrentGoal();

    int shownStep = -1;
    unsigned shownAt = 0;
    bool obeyed = false;
    unsigned lastTry = 0;
    int boxes = 0;
    bool early = false;
    unsigned tutorialEnd = 0;
    std::map<std::string, unsigned> seen;
    // Bounded by steps too: a game clock that stops must fail the test, not hang it.
    for (unsigned steps = 0; world->mGameState == TGame::kStatePlay &&
                             Now() < kGameTimeLimitMs && steps < kGameTimeLimitMs / kPlayStepMs;
         ++steps) {
        PlayStep();
        unsigned const now = Now();
        if (tutorial.IsActive()) {
            int const current = tutorial.GetCurrentStep();
            TTutorialDef const& step = tutorial.GetSteps()[size_t(current)];
            if (current != shownStep) {
                shownStep = current;
                shownAt = now;
                obeyed = false;
                if (step.mBoxX >= 0) {
                    ++boxes;
                }
            }
            if (step.mBoxX >= 0 && world->mParties.empty() && !early) {
                early = true;
                ADD_FAILURE() << "box " << step.mTextName.c_str()
                              << " shows before any party has come";
            }
            if (!obeyed && now >= shownAt + kReactionMs && now >= lastTry + kRetryMs) {
                lastTry = now;
                obeyed = ObeyBox(world, step);
            }
            continue;
        }
        if (tutorialEnd == 0) {
            tutorialEnd = now;
        }
        // The floor: each need is noticed when it shows and done 3 s later, one at a time.
        std::vector<TNeed> needs = Needs(world);
        if (GetParam() == kOnePartyAtATime) {
            needs = OnePartyAtATime(world, needs);
        }
        std::map<std::string, unsigned> still;
        for (TNeed const& need : needs) {
            auto it = seen.find(need.mKey);
            still[need.mKey] = it == seen.end() ? now : it->second;
        }
        seen.swap(still);
        TYoz* yoz = world->mYoz[0];
        bool const busy = !yoz->GetDestinations().empty() ||
                          game->mEventManager.DoesPlayerHavePendingAction(0);
        if (now < lastTry + kRetryMs) {
            continue;
        }
        for (TNeed const& need : needs) {
            if (now < seen[need.mKey] + kReactionMs || (busy && !need.mParty)) {
                continue;
            }
            lastTry = now;
            bool done = false;
            if (need.mParty) {
                PressOn(need.mParty);
                if (world->mHeldParty) {
                    DropOn(static_cast<TEatingStation*>(need.mStation));
                    done = true;
                }
            } else {
                done = ClickStation(need.mStation);
            }
            if (done) {
                seen.erase(need.mKey);
            }
            break;
        }
    }
    unsigned const gameMs = Now();
    int const levelScore = scores->mState.mScore[0] - scores->mState.mLevelStartScore[0];
    int const served = scores->mState.mTablesServed[0];
    int const lost = scores->mState.mPenaltyCount[0];
    std::printf("level 1 at a first-time pace: tutorial over after %.1f s, level over after "
                "%.1f s, score %d of goal %d, %d served, %d walked out\n",
                tutorialEnd / 1000.0, gameMs / 1000.0, levelScore, goal, served, lost);

    int withBox = 0;
    for (TTutorialDef const& step : tutorial.GetSteps()) {
        withBox += step.mBoxX >= 0 ? 1 : 0;
    }
    EXPECT_EQ(boxes, withBox) << "every box was shown";
    EXPECT_GT(tutorialEnd, 0u) << "the tutorial never ended";
    ASSERT_EQ(world->mGameState, TGame::kStateLevelOverOpen) << gameMs << " ms of play";
    ASSERT_NE(Card(), nullptr);
    EXPECT_EQ(levels->mState.mPartiesCreated, levels->NumPartiesInLevel());
    EXPECT_EQ(served + lost, levels->NumPartiesInLevel());
    EXPECT_TRUE(game->ReachedLevelGoal()) << levelScore << " of " << goal;
    // A first level forgives a slip: one more walk-out would still have left the goal.
    EXPECT_GE(levelScore + levels->mState.mLeavePenalty, goal)
        << levelScore << " of " << goal << ", a walk-out costs " << -levels->mState.mLeavePenalty;
    EXPECT_TRUE(Card()->mWon);
}

INSTANTIATE_TEST_SUITE_P(Demo, TutorialLevel,
                         testing::Values(kOnePartyAtATime, kWhateverShowsFirst),
                         [](testing::TestParamInfo<EPlayer> const& info) {
                             return info.param == kOnePartyAtATime ? "OnePartyAtATime"
                                                                   : "WhateverShowsFirst";
                         });

}  // namespace
