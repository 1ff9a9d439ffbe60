// The computer player on the tavern's eighth level, the first with the fireplace: it plays to
// the goal and leaves the fire alone, so the pile stays ready once it is. The platform timer
// moves 32 ms a step by hand; nothing is drawn.
#include <gtest/gtest.h>

#include <chrono>

#include "game_window_fixture.h"
#include "levels/level_manager.h"
#include "people/fireplace_warmth.h"
#include "play/score_manager.h"
#include "stations/fireplace_station.h"

namespace {

// Lets the computer play a whole level and checks that it reaches the goal without ever feeding
// the fire. The test first builds a profile with the seven earlier levels done, then clicks
// through the career choices and the intro, and only then turns the autopilot on. From there each
// step moves the timer and sends one idle event, and the fire and the world's effects are looked
// at after every step.
char const* const kTavern = "medieval";
int const kFireplaceLevel = 8;  // the profile counts from 0
constexpr unsigned kPlayStepMs = 32;
// Real time, so that a stuck or very slow run fails instead of hanging. The game clock has its own
// limit of 600000 ms.
constexpr double kWallLimitSeconds = 90.0;
constexpr unsigned kGameTimeLimitMs = 10 * 60 * 1000;

class FireplaceAutopilot : public qztest::CustomersWindowTest {
protected:
    void PlayStep() {
        mTimer.Advance(kPlayStepMs);
        Send(TEvent::kIdle);
    }
};

TEST_F(FireplaceAutopilot, PlaysTheFireplaceLevelToItsGoalAndLeavesTheFireAlone) {
    int const index = kFireplaceLevel - 1;
    // Both generators get a fixed seed, so that the same level is played on each run.
    mData->mRandom.Seed(5408u);
    gSettings->mRandom.Seed(5408u);
    ASSERT_TRUE(mPlatform->InitSound());
    mManager->SetDrawSuspended(true);
    gSettings->CreateNewUser("Ann");
    gSettings->SetCurrentRestaurantByName(kTavern);
    // Levels 0 to 6 get scores of 1000 to 1006, which leaves index 7, the eighth level, as the
    // next to play.
    for (int n = 0; n < index; ++n) {
        ASSERT_TRUE(gSettings->RecordLevelScore(kTavern, n, 1000 + n, false));
    }
    // Before level 2 the stereo (offer c); the other picks are offer a.
    for (int n = 1; n < index; ++n) {
        gSettings->SetCareerChoice(n, n == 1 ? 2 : 0);
    }
    gSettings->SetLastCareerLevel(kTavern, index - 1);
    gSettings->SetCurrentLevel(index);

    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    ASSERT_GE(StepUntilTop(TGame::kCareerChoicesScript, 200), 0) << "no career choices";
    TWindow* card = mManager->GetTopModalWindow();
    for (int i = 0; i < 40; ++i) {
        Step();
    }
    mTimer.Advance(100);
    Click(card->GetChildWindow("offer0", -1));
    Send(TEvent::kIdle);
    mTimer.Advance(100);
    Click(card->GetChildWindow("choose", -1));
    Send(TEvent::kIdle);
    ASSERT_GE(StepUntilTop(TGame::kIntroScript, 200), 0) << "no intro";
    PlayThroughIntro(game);
    // A fatal failure inside a helper only returns from that helper, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    TFireplaceStation* fire = world->mFireplaceStation;
    ASSERT_NE(fire, nullptr);
    EXPECT_TRUE(fire->mState.mEnabled);
    EXPECT_TRUE(world->mLevelManager->mHasFireplace);
    int const goal = world->mLevelManager->GetCurrentGoal();

    game->mAutopilot = true;
    auto const start = std::chrono::steady_clock::now();
    auto wall = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bool wasReady = false;
    int fed = 0;
    int warmths = 0;
    while (world->mGameState == TGame::kStatePlay &&
           gSettings->mGameClock.GetTime() < kGameTimeLimitMs && wall() < kWallLimitSeconds) {
        PlayStep();
        // A fire that was ready after the last step and is not now has been fed. This must come
        // before wasReady is updated, or no change would ever show.
        fed += wasReady && !fire->mState.mReady ? 1 : 0;
        wasReady = fire->mState.mReady;
        for (TInteraction* effect : world->mInteractions) {
            // A warmth that lingers is counted again at each step, so only a total of zero has a
            // clear meaning.
            warmths += TInteraction::GetCast<TFireplaceWarmth>(effect) ? 1 : 0;
        }
    }
    ASSERT_EQ(world->mGameState, TGame::kStateLevelOverOpen)
        << "the level did not end: " << gSettings->mGameClock.GetTime() << " ms of play";
    TScoreManager* scores = world->mScoreManager;
    // Only points won in this level count towards the goal, so the score at its start is taken
    // off.
    int const levelScore = scores->mState.mScore[0] - scores->mState.mLevelStartScore[0];
    EXPECT_TRUE(game->ReachedLevelGoal()) << levelScore << " of " << goal;
    EXPECT_GE(levelScore, goal);
    EXPECT_EQ(fed, 0) << "the computer fed the fire";
    EXPECT_EQ(warmths, 0);
    // Holds the state after the last step: with nothing fed, a fire that became ready must still
    // be ready at the end.
    EXPECT_TRUE(wasReady) << "the fire was never ready";
}

}  // namespace
