// The computer player on the tavern's sixth level, with the podium of its layout and a stereo
// picked before level 2: it plays to the goal and leaves the podium alone, while the music
// sends its notes. The platform timer moves 32 ms a step by hand; nothing is drawn.
#include <gtest/gtest.h>

#include <chrono>

#include "game_window_fixture.h"
#include "levels/level_manager.h"
#include "play/score_manager.h"
#include "stations/entertainer.h"
#include "stations/podium.h"

namespace {

char const* const kTavern = "medieval";
int const kPodiumLevel = 6;  // the profile counts from 0
constexpr unsigned kPlayStepMs = 32;
constexpr double kWallLimitSeconds = 90.0;
constexpr unsigned kGameTimeLimitMs = 10 * 60 * 1000;

class TavernAutopilot : public qztest::CustomersWindowTest {
protected:
    void PlayStep() {
        mTimer.Advance(kPlayStepMs);
        Send(TEvent::kIdle);
    }
};

TEST_F(TavernAutopilot, PlaysThePodiumLevelToItsGoalWithTheStereoOnAndThePodiumLeftAlone) {
    int const index = kPodiumLevel - 1;
    mData->mRandom.Seed(5206u);
    gSettings->mRandom.Seed(5206u);
    ASSERT_TRUE(mPlatform->InitSound());
    mManager->SetDrawSuspended(true);
    gSettings->CreateNewUser("Ann");
    gSettings->SetCurrentRestaurantByName(kTavern);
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
    // The choice before this level: offer a.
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
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(world->mPodium && world->mEntertainer);
    EXPECT_TRUE(world->mPodium->mState.mEnabled);
    EXPECT_TRUE(world->mEntertainer->mState.mOn);
    EXPECT_EQ(world->mEntertainer->mState.mKind, TEntertainer::kRadio);
    int const goal = world->mLevelManager->GetCurrentGoal();

    game->mAutopilot = true;
    auto const start = std::chrono::steady_clock::now();
    auto wall = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    int worked = 0;
    size_t mostNotes = 0;
    while (world->mGameState == TGame::kStatePlay &&
           gSettings->mGameClock.GetTime() < kGameTimeLimitMs && wall() < kWallLimitSeconds) {
        PlayStep();
        worked += world->mPodium->mState.mWorker != TPodium::kNoWorker ? 1 : 0;
        mostNotes = std::max(mostNotes, world->mEntertainer->mNotes.size());
    }
    ASSERT_EQ(world->mGameState, TGame::kStateLevelOverOpen)
        << "the level did not end: " << gSettings->mGameClock.GetTime() << " ms of play";
    TScoreManager* scores = world->mScoreManager;
    int const levelScore = scores->mState.mScore[0] - scores->mState.mLevelStartScore[0];
    EXPECT_TRUE(game->ReachedLevelGoal()) << levelScore << " of " << goal;
    EXPECT_EQ(worked, 0) << "the computer worked the podium";
    EXPECT_GE(mostNotes, world->mEatingStations.size()) << "the stereo sent its notes";
}

}  // namespace
