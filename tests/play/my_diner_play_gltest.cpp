// The computer plays a minute of endless play in a fresh own diner through the game window's
// own frame step under Xvfb: the diner's room is drawn, parties are served, and no file is
// missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "game_window_fixture.h"
#include "levels/my_diner.h"
#include "people/party.h"
#include "play/score_manager.h"
#include "stations/eating_station.h"

namespace {

// Play time is counted on the game clock: if that clock follows the timer one to one, 60,000 ms in
// steps of 32 ms takes 1,875 passes of the loop.
constexpr unsigned kPlayStepMs = 32;
constexpr unsigned kPlayMs = 60 * 1000;
// Real time, not game time. It ends the loop even if the game clock stands still, and the check
// after the loop then fails the test instead of letting it hang.
constexpr double kWallLimitSeconds = 60.0;

class MyDinerPlay : public qztest::CustomersWindowTest {};

TEST_F(MyDinerPlay, TheComputerServesAMinuteOfEndlessPlayInAFreshDiner) {
    // Both generators are seeded before the diner is created and the game opened, so whatever
    // those steps draw from them is repeatable too.
    mData->mRandom.Seed(9901u);
    gSettings->mRandom.Seed(9901u);
    ASSERT_TRUE(mPlatform->InitSound());
    gSettings->CreateNewUser("Ann");
    gSettings->CreateMyDiner("Mine");
    gSettings->PlayedEndlessTutorial();
    gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    gSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
    gSettings->SetCurrentLevel(0);

    // Capturing starts before the window opens, so complaints made while the level loads are
    // searched along with those from play.
    testing::internal::CaptureStderr();
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    PlayThroughIntro(game);
    // A fatal assertion inside a helper returns only from that helper, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    TGameData* world = game->GetGameData();
    ASSERT_NE(dynamic_cast<TMyDiner*>(world->mRestaurant), nullptr);
    EXPECT_FALSE(world->mTables.empty());

    mManager->SetDrawSuspended(true);
    game->mAutopilot = true;
    // A set, because a party stays at its table for many steps and must count once. The pointers
    // are only compared, never followed, after a party has left.
    std::set<TParty*> served;
    unsigned const start = gSettings->mGameClock.GetTime();
    auto const wallStart = std::chrono::steady_clock::now();
    auto wall = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    };
    bool pictured = false;
    // Leaving early, through the end of play or the wall limit, shows below as less than kPlayMs
    // on the game clock.
    while (world->mGameState == TGame::kStatePlay &&
           gSettings->mGameClock.GetTime() - start < kPlayMs && wall() < kWallLimitSeconds) {
        mTimer.Advance(kPlayStepMs);
        Send(TEvent::kIdle);
        for (TEatingStation* table : world->mEatingStations) {
            // At or past eating, so a party that moves on between two looks still counts.
            if (table->mParty && table->mParty->mState.mState >= kStateEating) {
                served.insert(table->mParty);
            }
        }
        // Drawing is switched on for this one picture, and the flag keeps later passes from taking
        // it again.
        if (!pictured && served.size() >= 2) {
            mManager->SetDrawSuspended(false);
            Picture("mydiner_level.png");
            mManager->SetDrawSuspended(true);
            pictured = true;
        }
    }
    double const seconds = wall();
    std::string messages = testing::internal::GetCapturedStderr();
    std::printf("[ endless in the own diner: %u ms of play in %.1f s ]\n",
                gSettings->mGameClock.GetTime() - start, seconds);
    EXPECT_LT(seconds, kWallLimitSeconds);
    EXPECT_GE(gSettings->mGameClock.GetTime() - start, kPlayMs);
    EXPECT_GE(served.size(), 2u);
    EXPECT_GT(world->mScoreManager->mState.mScore[0], 0);
    EXPECT_TRUE(pictured);
    for (char const* word : {"missing", "does not load", "cannot be read", "Failed to find"}) {
        EXPECT_EQ(messages.find(word), std::string::npos) << messages;
    }
}

// The stations' art a layout's setup names relative to its restaurant comes from there: the
// caves' trays, and the tavern's lute and bell.
class MyDinerLayoutPlay : public qztest::CustomersWindowTest,
                          public testing::WithParamInterface<int> {};

TEST_P(MyDinerLayoutPlay, TheLayoutsStationArtIsFoundInItsRestaurant) {
    gSettings->CreateNewUser("Ann");
    gSettings->CreateMyDiner("Mine");
    gSettings->PlayedEndlessTutorial();
    gSettings->SetMyDinerLayout(GetParam(), true);
    gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    gSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
    gSettings->SetCurrentLevel(0);
    testing::internal::CaptureStderr();
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    PlayThroughIntro(game);
    for (int i = 0; i < 60; ++i) {
        Step();
    }
    std::string messages = testing::internal::GetCapturedStderr();
    // Without this, a quiet error stream could come from a different layout than the one under
    // test.
    EXPECT_EQ(TMyDiner::GetPlayedLayout(), GetParam());
    for (char const* word :
         {"missing", "did not load", "does not load", "not all there", "Lua error"}) {
        EXPECT_EQ(messages.find(word), std::string::npos) << messages;
    }
}

INSTANTIATE_TEST_SUITE_P(CavesAndTavern, MyDinerLayoutPlay, testing::Values(1, 2));

}  // namespace
