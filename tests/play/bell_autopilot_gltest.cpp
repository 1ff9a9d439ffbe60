// The computer plays the tavern's first level to its end with the bell standing by the door:
// the bell is never one of its errands, and the level ends as any other.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "game_window_fixture.h"
#include "lua/script.h"
#include "play/level_over.h"
#include "stations/simple_station.h"

namespace {

// Play goes in 32 ms steps and has two limits. Ten minutes on the game clock bound a level that
// never ends, and 90 seconds of real time bound a run that is merely slow.
constexpr unsigned kPlayStepMs = 32;
constexpr unsigned kGameTimeLimitMs = 10 * 60 * 1000;
constexpr double kWallLimitSeconds = 90.0;

class BellAutopilot : public qztest::CustomersWindowTest {};

TEST_F(BellAutopilot, TheComputerEndsTheTavernsFirstLevelWithoutRingingTheBell) {
    // Both generators get a fixed seed before the level opens, so the customers and the computer's
    // choices don't hang on a chance seed.
    mData->mRandom.Seed(5101u);
    gSettings->mRandom.Seed(5101u);
    ASSERT_TRUE(mPlatform->InitSound());
    mManager->SetDrawSuspended(true);
    gSettings->CreateNewUser("Ann");
    gSettings->SetCurrentRestaurantByName("medieval");
    gSettings->SetCurrentLevel(0);
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    PlayThroughIntro(game);
    ASSERT_FALSE(HasFatalFailure());
    TGameData* world = game->GetGameData();
    ASSERT_EQ(world->mSimpleStations.size(), 1u);
    TSimpleStation* bell = world->mSimpleStations.front();
    game->mAutopilot = true;
    auto const start = std::chrono::steady_clock::now();
    auto wall = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Any of the three conditions ends the loop, so the state is asserted afterwards: running into
    // a limit leaves kStatePlay and fails there, with the game time reached.
    while (world->mGameState == TGame::kStatePlay &&
           gSettings->mGameClock.GetTime() < kGameTimeLimitMs && wall() < kWallLimitSeconds) {
        mTimer.Advance(kPlayStepMs);
        Send(TEvent::kIdle);
    }
    ASSERT_EQ(world->mGameState, TGame::kStateLevelOverOpen)
        << gSettings->mGameClock.GetTime() << " ms of play";
    EXPECT_TRUE(game->ReachedLevelGoal());
    EXPECT_EQ(world->mSimpleStations.front(), bell);
    EXPECT_EQ(world->mStations.back(), bell);
    lua_State* G = TGameLuaAPI::GetInstance()->GetScript()->GetState();
    lua_getglobal(G, "stations");
    lua_rawgeti(G, -1, bell->GetStationId());
    // Indexing a nil with lua_getfield would raise a Lua error outside any protected call, so the
    // entry must be a table first.
    ASSERT_TRUE(lua_istable(G, -1));
    lua_getfield(G, -1, "rang");
    EXPECT_TRUE(lua_isnil(G, -1)) << "the computer rang the bell";
    // Takes off the field, the bell's entry and the stations table, which leaves the game's Lua
    // stack as it was.
    lua_pop(G, 3);
}

}  // namespace
