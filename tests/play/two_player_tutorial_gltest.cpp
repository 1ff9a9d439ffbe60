// The two-player lesson played as the LAN lobby opens it (the tutorial level set up for a
// game on this machine), through a real game window under Xvfb with the timer moved by hand
// and nothing drawn: the computer is player 1; player 0 does what each box asks through the
// window's own mouse input, some time after the box shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "floor_clicks.h"
#include "game_window_fixture.h"
#include "levels/level_manager.h"
#include "multiplayer/multiplayer.h"
#include "people/customer.h"
#include "people/party.h"
#include "people/yoz.h"
#include "play/event_manager.h"
#include "play/tutorial.h"
#include "stations/dish_cart.h"
#include "stations/eating_station.h"
#include "stations/food_station.h"
#include "stations/ticket_station.h"

namespace {

constexpr unsigned kPlayStepMs = 32;
constexpr unsigned kRetryMs = 500;
constexpr unsigned kRepeatMs = 4000;
constexpr unsigned kGameTimeLimitMs = 10 * 60 * 1000;
constexpr double kWallLimitSeconds = 60.0;

char const kChoicesScript[] = "scripts/careerchoices.lua";
char const kLevelOverScript[] = "scripts/mplevelover.lua";

TPoint Centre(TRect const& box) {
    return TPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
}

std::string S(str const& s) { return s.c_str() ? s.c_str() : ""; }

class TwoPlayerTutorialTest : public qztest::CustomersWindowTest {
protected:
    void SetUp() override {
        CustomersWindowTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mMultiplayer = TMultiplayer::CreateInstance();
        gSettings->CreateNewUser("Ann");
        TSettings::SetDefaultGameSettings();
        // As the lobby's "tutorial" sets it up.
        gSettings->SetMultiplayer("single");
        mMultiplayer->CreateMPTutorial();
        gSettings->SetMultiplayerLevelTestMode(true);
    }
    void TearDown() override {
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        TMultiplayer::Release();
        CustomersWindowTest::TearDown();
    }

    // Nothing drawn; the rivals' card when it comes (its first offer taken), then the
    // two-player intro card and its "letsplay".
    void StartLesson() {
        ASSERT_TRUE(mPlatform->InitSound());
        mManager->SetDrawSuspended(true);
        mGame = OpenGame();
        ASSERT_NE(mGame, nullptr);
        for (int i = 0; i < 200 && TopName() != kChoicesScript && TopName() != TGame::kMPIntroScript;
             ++i) {
            Step();
        }
        if (TopName() == kChoicesScript) {
            for (int i = 0; i < 60; ++i) {
                Step();
            }
            Lua("SelectCareerOffer(0)");
            Click(mManager->GetTopModalWindow()->GetChildWindow("choose", -1));
        }
        ASSERT_GE(StepUntilTop(TGame::kMPIntroScript), 0) << "no two-player card: " << TopName();
        for (int i = 0; i < 60; ++i) {
            Step();
        }
        Click(mManager->GetTopModalWindow()->GetChildWindow("letsplay", -1));
        ASSERT_GE(StepUntilTop(TGame::kGameModalName), 0);
        for (int i = 0; i < 40 && World()->mGameState != TGame::kStatePlay; ++i) {
            Step();
        }
        ASSERT_EQ(World()->mGameState, TGame::kStatePlay);
    }
    TGameData* World() { return mGame->GetGameData(); }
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
    // Where a click lands on the station, for whichever player it serves.
    static bool HitPoint(IStation* station, TPoint* at) {
        return qztest::FloorHitPoint(station, 0, at) || qztest::FloorHitPoint(station, 1, at);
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
        TPoint from = Centre(party->mCustomers.front()->BoundingBox(0));
        Send(TEvent::kMouseMove, from.x, from.y);
        Send(TEvent::kMouseDown, from.x, from.y);
        mHeld = from;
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

    // What the current box asks of player 0; false when it asks for nothing she does, or
    // what it names is not there yet (tried again later).
    bool ObeyBox(TGameData* world, TTutorialDef const& step) {
        TEatingStation* table = Table(world, step.mActionId);
        switch (step.mAction) {
        case kTutorialPickup:
            for (TParty* party : world->mLine) {
                if (!party->mState.mPickedUp) {
                    PressOn(party);
                    return world->mHeldParty != nullptr;
                }
            }
            return false;
        case kTutorialSeated:
            if (!world->mHeldParty || !table) {
                return false;
            }
            DropOn(table);
            return true;
        case kTutorialStationClick:
            // The box points at the rival's table.
            return ClickStation(Table(world, 1));
        // The table once it shows what the step is about, as a player waits for it.
        case kTutorialOrderTaken:
            return table && table->mParty && table->mParty->GetState() == kStateReadyToOrder &&
                   ClickStation(table);
        case kTutorialFoodServed:
            return table && table->mParty && table->mParty->GetState() == kStateWaitingForFood &&
                   ClickStation(table);
        case kTutorialCheckCollected:
            return table && table->mParty && table->mParty->GetState() == kStateWantsCheck &&
                   ClickStation(table);
        case kTutorialTableCleared:
            return table && !table->mParty && ClickStation(table);
        case kTutorialTicketStation:
            // Her ticket is hers to hand in.
            return step.mActionId != 1 && ClickStation(world->mTicketStation);
        case kTutorialFoodStation:
            for (TFoodStation* tray : world->mFoodStations) {
                if (tray->IsActive() && tray->GetTable() == step.mActionId) {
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

    // Does what the current box asks once reactionMs have passed since it showed; a click
    // that did not move the lesson on is made again a while later.
    void Obey(unsigned reactionMs) {
        TGameData* world = World();
        TTutorial& tutorial = world->mTutorial;
        int const current = tutorial.GetCurrentStep();
        unsigned const now = Now();
        if (current != mShownStep) {
            mShownStep = current;
            mShownAt = now;
            mObeyed = false;
        }
        if (mObeyed && now >= mLastTry + kRepeatMs) {
            mObeyed = false;
        }
        if (!mObeyed && now >= mShownAt + reactionMs && now >= mLastTry + kRetryMs) {
            mLastTry = now;
            mObeyed = ObeyBox(world, tutorial.GetSteps()[size_t(current)]);
        }
    }

    // A party on the table or on its way there.
    bool Taken(TEatingStation* table) {
        return table->mParty || mGame->mEventManager.IsTableBeingSeated(table->GetStationId());
    }

    TMultiplayer* mMultiplayer = nullptr;
    TGame* mGame = nullptr;
    TPoint mHeld;
    int mShownStep = -1;
    unsigned mShownAt = 0;
    unsigned mLastTry = 0;
    bool mObeyed = false;
};

// The step that lets the player click the rival's table: her click there passes the zone,
// moves the lesson on and sends the waitress nowhere; before and after it the rival's table
// refuses her.
TEST_F(TwoPlayerTutorialTest, TheClickStepPassesTheRivalsZoneOnlyWhileItIsCurrent) {
    StartLesson();
    ASSERT_FALSE(HasFatalFailure());
    TGameData* world = World();
    TTutorial& tutorial = world->mTutorial;
    std::vector<TTutorialDef> const& steps = tutorial.GetSteps();
    TEatingStation* hers = Table(world, 1);
    ASSERT_NE(hers, nullptr);
    ASSERT_EQ(hers->mState.mZone, 1);
    TPoint at;
    ASSERT_TRUE(HitPoint(hers, &at));
    auto current = [&]() { return steps[size_t(tutorial.GetCurrentStep())]; };
    // Her zone: her table takes her clicks, not the player's.
    EXPECT_FALSE(hers->HitTest(0, at, nullptr, nullptr));
    EXPECT_TRUE(hers->HitTest(1, at, nullptr, nullptr));
    // Up to the click step, with her party seated.
    for (int n = 0; n < 60000 && !(current().mAction == kTutorialStationClick && hers->mParty);
         ++n) {
        PlayStep();
        Obey(300);
    }
    ASSERT_EQ(current().mAction, kTutorialStationClick);
    ASSERT_NE(hers->mParty, nullptr);
    unsigned char detail = 0;
    EXPECT_TRUE(hers->HitTest(0, at, &tutorial, &detail));
    TYoz* yoz = world->mYoz[0];
    for (int n = 0; n < 200 && !yoz->GetDestinations().empty(); ++n) {
        PlayStep();
    }
    ASSERT_TRUE(yoz->GetDestinations().empty());
    ASSERT_FALSE(mGame->mEventManager.DoesPlayerHavePendingAction(0));

    // The step names her table: a click on the player's own, a party there too, is not it.
    int const step = tutorial.GetCurrentStep();
    TEatingStation* mine = Table(world, 0);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(mine->mParty, nullptr);
    TPoint own;
    ASSERT_TRUE(HitPoint(mine, &own));
    ClickAt(own);
    EXPECT_EQ(tutorial.GetCurrentStep(), step);
    EXPECT_FALSE(mGame->mEventManager.DoesPlayerHavePendingAction(0));

    ClickAt(at);
    EXPECT_EQ(tutorial.GetCurrentStep(), step + 1) << "the click did not move the lesson on";
    EXPECT_FALSE(mGame->mEventManager.DoesPlayerHavePendingAction(0)) << "a click was queued";
    for (int i = 0; i < 20; ++i) {
        PlayStep();
    }
    EXPECT_TRUE(yoz->GetDestinations().empty()) << "the waitress set off for her table";

    // The next step asks for something else: her table refuses the click again, and the
    // click changes nothing.
    ASSERT_NE(current().mAction, kTutorialStationClick);
    ASSERT_NE(hers->mParty, nullptr);
    EXPECT_FALSE(hers->HitTest(0, at, &tutorial, &detail));
    EXPECT_FALSE(hers->HitTest(0, at, nullptr, nullptr));
    int const next = tutorial.GetCurrentStep();
    ClickAt(at);
    EXPECT_EQ(tutorial.GetCurrentStep(), next);
    EXPECT_FALSE(mGame->mEventManager.DoesPlayerHavePendingAction(0));
}

// How long player 0 takes to do what a box asks: the quick player gives the rival the least
// time to do her share.
class TwoPlayerTutorial : public TwoPlayerTutorialTest,
                          public testing::WithParamInterface<unsigned> {};

TEST_P(TwoPlayerTutorial, EveryStepPassesInOrderAndTheLevelEndsOnTheLessonsLastWords) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point const wallStart = Clock::now();
    unsigned const reactionMs = GetParam();
    unsigned const seed = 10401u;
    mData->mRandom.Seed(seed);
    gSettings->mRandom.Seed(seed);
    StartLesson();
    ASSERT_FALSE(HasFatalFailure());
    TGameData* world = World();
    TTutorial& tutorial = world->mTutorial;
    ASSERT_TRUE(tutorial.IsActive());
    std::vector<TTutorialDef> const& steps = tutorial.GetSteps();
    ASSERT_FALSE(steps.empty());
    TLevelManager* levels = world->mLevelManager;
    ASSERT_NE(world->mAutoPilot[1], nullptr) << "the computer plays player 1";
    TEatingStation* hers = Table(world, 1);
    ASSERT_NE(hers, nullptr);

    std::vector<int> visited{tutorial.GetCurrentStep()};
    bool herSeat = false;
    int arrivals = 0;
    // The steps current during a play step: from the one at its start to the one at its end.
    auto during = [&](int from, int to, eTutorialActions action) {
        for (int i = from; i <= to && i < int(steps.size()); ++i) {
            if (steps[size_t(i)].mAction == action) {
                return true;
            }
        }
        return false;
    };
    for (unsigned n = 0; world->mGameState == TGame::kStatePlay && Now() < kGameTimeLimitMs &&
                         n < kGameTimeLimitMs / kPlayStepMs;
         ++n) {
        if (std::chrono::duration<double>(Clock::now() - wallStart).count() > kWallLimitSeconds) {
            ADD_FAILURE() << "past " << kWallLimitSeconds << " s of wall time";
            break;
        }
        int const before = tutorial.GetCurrentStep();
        int const created = levels->mState.mPartiesCreated;
        bool const taken = Taken(hers);
        PlayStep();
        int const after = tutorial.GetCurrentStep();
        if (after != visited.back()) {
            visited.push_back(after);
        }
        if (int(levels->mState.mPartiesCreated) != created) {
            arrivals += int(levels->mState.mPartiesCreated) - created;
            EXPECT_TRUE(during(before, after, kTutorialTwoPlayerArrival))
                << "a party came in step " << before << " to " << after;
        }
        if (!taken && Taken(hers)) {
            herSeat = true;
            EXPECT_TRUE(during(before, after, kTutorialAIPlaceParty))
                << "the computer seated in step " << before << " to " << after;
        }
        for (TEatingStation* table : world->mEatingStations) {
            if (table->GetTableNumber() > 1) {
                EXPECT_FALSE(Taken(table)) << "table " << table->GetTableNumber();
            }
        }
        if (!tutorial.IsActive()) {
            ADD_FAILURE() << "the lesson ended before the level";
            break;
        }
        Obey(reactionMs);
    }
    int const last = int(steps.size()) - 1;
    std::printf("two-player lesson at %u ms a box: level over after %.1f s of game time, "
                "%.1f s of wall time\n",
                reactionMs, Now() / 1000.0,
                std::chrono::duration<double>(Clock::now() - wallStart).count());
    std::string path;
    for (int i : visited) {
        path += std::to_string(i) + " ";
    }
    std::string parties;
    for (TParty* party : world->mParties) {
        parties += " party " + std::to_string(party->mState.mId) + " state " +
                   std::to_string(int(party->GetState())) + " table " +
                   std::to_string(party->mState.mTableNumber) +
                   (party->mState.mGone ? " gone" : "") + ";";
    }
    ASSERT_EQ(world->mGameState, TGame::kStateLevelOverOpen)
        << parties << " stuck in step " << tutorial.GetCurrentStep() << " ("
        << S(steps[size_t(tutorial.GetCurrentStep())].mTextName) << "); steps " << path;
    EXPECT_EQ(TopName(), kLevelOverScript);
    EXPECT_LT(Now(), kGameTimeLimitMs);
    // In order, each step current once, or passed over once done ahead of its turn.
    for (size_t i = 1; i < visited.size(); ++i) {
        EXPECT_GT(visited[i], visited[i - 1]) << path;
    }
    EXPECT_EQ(visited.back(), last) << path;
    for (int i = 0; i < last; ++i) {
        EXPECT_TRUE(steps[size_t(i)].mDone) << "step " << i << " never done; " << path;
    }
    EXPECT_TRUE(tutorial.IsActive()) << "the last step stays current";
    EXPECT_EQ(steps[size_t(last)].mAction, kTutorialLevelMayEnd);
    EXPECT_TRUE(herSeat) << "the computer never seated";
    EXPECT_EQ(arrivals, levels->NumPartiesInLevel());
    EXPECT_EQ(S(mGame->GetMPDoneText()), LuaText("GetString('mptutorial_12')"));
    EXPECT_EQ(S(mGame->GetMPDoneText()), "Well done! You are ready to play together.");
}

INSTANTIATE_TEST_SUITE_P(Lesson, TwoPlayerTutorial, testing::Values(300u, 3000u),
                         [](testing::TestParamInfo<unsigned> const& info) {
                             return info.param < 1000 ? "QuickPlayer" : "SlowPlayer";
                         });

}  // namespace
