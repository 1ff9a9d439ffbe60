// Levels edited in the level editor and then played by the computer, under Xvfb on a scratch
// copy of the demo's asset folder, so that the editor's twins stay in the copy: the game opened
// on a level as the title screen opens it, and played at fixed 32-ms steps with drawing off.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "play/game_data.h"
#include "play/game_window_fixture.h"

namespace qztest {

class EditedPlayTest : public CustomersWindowTest {
protected:
    static unsigned const kPlayStepMs = 32;
    static unsigned const kGameTimeLimitMs = 10 * 60 * 1000;

    std::string ResourceFolder() override {
        std::filesystem::copy(std::string(QZ_SOURCE_DIR) + "/assets", mCopy.Join("assets"),
                              std::filesystem::copy_options::recursive);
        return mCopy.Path();
    }
    // The game on the restaurant's level (from 0), through the intro card into play; null (and
    // a failure) when it did not get there.
    TGame* StartLevel(char const* restaurant, int level) {
        if (!mPlatform->InitSound()) {
            ADD_FAILURE() << "no sound";
            return nullptr;
        }
        mManager->SetDrawSuspended(true);
        gSettings->SetCurrentRestaurantByName(restaurant);
        gSettings->SetCurrentLevel(level);
        TGame* game = OpenGame();
        if (!game) {
            return nullptr;
        }
        for (int i = 0; i < 400 && TopName() != TGame::kIntroScript; ++i) {
            if (TopName() == TGame::kCareerChoicesScript) {
                mManager->PopModal(TGame::kCareerChoicesScript);
            }
            Step();
        }
        PlayThroughIntro(game);
        if (game->GetGameData()->mGameState != TGame::kStatePlay) {
            ADD_FAILURE() << "the level did not start";
            return nullptr;
        }
        return game;
    }
    // The computer plays on until the level-over card opens (or the game-time limit passes).
    void PlayToTheEnd(TGame* game) {
        TGameData* world = game->GetGameData();
        game->mAutopilot = true;
        while (world->mGameState == TGame::kStatePlay &&
               gSettings->mGameClock.GetTime() < kGameTimeLimitMs) {
            mTimer.Advance(kPlayStepMs);
            Send(TEvent::kIdle);
        }
        EXPECT_EQ(world->mGameState, TGame::kStateLevelOverOpen);
    }

    TempDir mCopy;
};

}  // namespace qztest
