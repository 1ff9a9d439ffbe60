// What the demo's own scripts take of the Lua memory limit: the game window opened as the
// screens open it, its last career level played by the computer to the level-over card, the
// largest peak of any Lua state on the way (the screens', the game's, the sprites' and the
// effects') against the default limit.
#include <gtest/gtest.h>

#include <cstdio>

#include "play/game_window_fixture.h"
#include "lua/lua_memory.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"

namespace {

using LuaMemoryPeak = qztest::CustomersWindowTest;

TEST_F(LuaMemoryPeak, TheDemosScriptsStayFarBelowTheLimit) {
    ASSERT_EQ(TLuaMemoryBudget::GetSettingLimit(), TLuaMemoryBudget::kDefaultLimitMB << 20);
    TLuaMemoryBudget::ResetHighWater();
    ASSERT_TRUE(mPlatform->InitSound());
    gSettings->CreateNewUser("Ann");
    int const last = 9;
    for (int n = 0; n < last; ++n) {
        ASSERT_TRUE(gSettings->RecordLevelScore("prehistoric", n, 1000 + n, false));
        if (n > 0) {
            gSettings->SetCareerChoice(n, 0);
        }
    }
    gSettings->SetLastCareerLevel("prehistoric", last - 1);
    gSettings->SetCurrentLevel(last);
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    // The career choices before the level: offer a.
    ASSERT_GE(StepUntilTop(TGame::kCareerChoicesScript, 200), 0);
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
    ASSERT_GE(StepUntilTop(TGame::kIntroScript, 200), 0);
    PlayThroughIntro(game);
    ASSERT_FALSE(HasFatalFailure());

    // Drawn all the way, so that every sprite and effect runs its script.
    game->mAutopilot = true;
    for (int i = 0; i < 40000 && world->mGameState == TGame::kStatePlay; ++i) {
        mTimer.Advance(32);
        Send(TEvent::kIdle);
    }
    ASSERT_EQ(world->mGameState, TGame::kStateLevelOverOpen);
    for (int i = 0; i < 200; ++i) {
        Step();
    }
    std::size_t const peak = TLuaMemoryBudget::GetHighWater();
    std::size_t const limit = TLuaMemoryBudget::GetSettingLimit();
    std::printf("Lua: the largest state peaked at %.2f MB of its %zu MB limit\n",
                double(peak) / (1 << 20), limit >> 20);
    EXPECT_GT(peak, 0u);
    EXPECT_LT(peak, limit / 32);
}

}  // namespace
