// The computer player on the tavern's sixth level, with the podium of its layout and a stereo
// picked before level 2: it plays to the goal and leaves the podium alone, while the music
// sends its notes; and on its eighth level, the first with the fireplace: it plays to the goal
// and leaves the fire alone, so the pile stays ready once it is. The platform timer moves
// 32 ms a step by hand; nothing is drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "game_window_fixture.h"
#include "levels/level_manager.h"
#include "people/fireplace_warmth.h"
#include "play/score_manager.h"
#include "stations/entertainer.h"
#include "stations/fireplace_station.h"
#include "stations/podium.h"

namespace {

char const* const kTavern = "medieval";
int const kPodiumLevel = 6;     // the profile counts from 0
int const kFireplaceLevel = 8;
constexpr unsigned kPlayStepMs = 32;
constexpr double kWallLimitSeconds = 90.0;
constexpr unsigned kGameTimeLimitMs = 10 * 60 * 1000;

class TavernAutopilot : public qztest::CustomersWindowTest {
protected:
    void PlayStep() {
        mTimer.Advance(kPlayStepMs);
        Send(TEvent::kIdle);
    }
    // The levels before won, the stereo (offer c) before level 2 and offer a at the other
    // points, this level's choice offer a; play started after its intro.
    TGameData* OpenTavernLevel(int level, unsigned seed) {
        int const index = level - 1;
        mData->mRandom.Seed(seed);
        gSettings->mRandom.Seed(seed);
        EXPECT_TRUE(mPlatform->InitSound());
        mManager->SetDrawSuspended(true);
        gSettings->CreateNewUser("Ann");
        gSettings->SetCurrentRestaurantByName(kTavern);
        for (int n = 0; n < index; ++n) {
            EXPECT_TRUE(gSettings->RecordLevelScore(kTavern, n, 1000 + n, false));
        }
        for (int n = 1; n < index; ++n) {
            gSettings->SetCareerChoice(n, n == 1 ? 2 : 0);
        }
        gSettings->SetLastCareerLevel(kTavern, index - 1);
        gSettings->SetCurrentLevel(index);

        mGame = OpenGame();
        if (!mGame) {
            ADD_FAILURE() << "no game window";
            return nullptr;
        }
        if (StepUntilTop(TGame::kCareerChoicesScript, 200) < 0) {
            ADD_FAILURE() << "no career choices";
            return nullptr;
        }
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
        if (StepUntilTop(TGame::kIntroScript, 200) < 0) {
            ADD_FAILURE() << "no intro";
            return nullptr;
        }
        PlayThroughIntro(mGame);
        return HasFatalFailure() ? nullptr : mGame->GetGameData();
    }
    // The computer plays from the start of play to the level-over card, each step watched;
    // the level reached its goal.
    void PlayToTheGoal(TGameData* world, std::function<void()> const& watch) {
        int const goal = world->mLevelManager->GetCurrentGoal();
        mGame->mAutopilot = true;
        auto const start = std::chrono::steady_clock::now();
        auto wall = [&start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                .count();
        };
        while (world->mGameState == TGame::kStatePlay &&
               gSettings->mGameClock.GetTime() < kGameTimeLimitMs && wall() < kWallLimitSeconds) {
            PlayStep();
            watch();
        }
        ASSERT_EQ(world->mGameState, TGame::kStateLevelOverOpen)
            << "the level did not end: " << gSettings->mGameClock.GetTime() << " ms of play";
        TScoreManager* scores = world->mScoreManager;
        int const levelScore = scores->mState.mScore[0] - scores->mState.mLevelStartScore[0];
        EXPECT_TRUE(mGame->ReachedLevelGoal()) << levelScore << " of " << goal;
        EXPECT_GE(levelScore, goal);
    }

    TGame* mGame = nullptr;
};

TEST_F(TavernAutopilot, PlaysThePodiumLevelToItsGoalWithTheStereoOnAndThePodiumLeftAlone) {
    TGameData* world = OpenTavernLevel(kPodiumLevel, 5206u);
    ASSERT_NE(world, nullptr);
    ASSERT_TRUE(world->mPodium && world->mEntertainer);
    EXPECT_TRUE(world->mPodium->mState.mEnabled);
    EXPECT_TRUE(world->mEntertainer->mState.mOn);
    EXPECT_EQ(world->mEntertainer->mState.mKind, TEntertainer::kRadio);
    int worked = 0;
    size_t mostNotes = 0;
    PlayToTheGoal(world, [&] {
        worked += world->mPodium->mState.mWorker != TPodium::kNoWorker ? 1 : 0;
        mostNotes = std::max(mostNotes, world->mEntertainer->mNotes.size());
    });
    EXPECT_EQ(worked, 0) << "the computer worked the podium";
    EXPECT_GE(mostNotes, world->mEatingStations.size()) << "the stereo sent its notes";
}

TEST_F(TavernAutopilot, PlaysTheFireplaceLevelToItsGoalAndLeavesTheFireAlone) {
    TGameData* world = OpenTavernLevel(kFireplaceLevel, 5408u);
    ASSERT_NE(world, nullptr);
    TFireplaceStation* fire = world->mFireplaceStation;
    ASSERT_NE(fire, nullptr);
    EXPECT_TRUE(world->mLevelManager->mHasFireplace);
    EXPECT_TRUE(fire->mState.mEnabled);
    bool wasReady = false;
    int fed = 0;
    int warmths = 0;
    PlayToTheGoal(world, [&] {
        fed += wasReady && !fire->mState.mReady ? 1 : 0;
        wasReady = fire->mState.mReady;
        for (TInteraction* effect : world->mInteractions) {
            warmths += TInteraction::GetCast<TFireplaceWarmth>(effect) ? 1 : 0;
        }
    });
    EXPECT_EQ(fed, 0) << "the computer fed the fire";
    EXPECT_EQ(warmths, 0);
    EXPECT_TRUE(wasReady) << "the fire was never ready";
}

}  // namespace
