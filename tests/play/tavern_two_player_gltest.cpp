// The tavern's seventh level as a two-player game on one machine, both waitresses played by
// the computer: player 0's by the game window's autopilot, player 1's by the local game's
// computer opponent. The level must end with both scores counted, and the event log must show
// each of the stations the computer works clicked by both players.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "online_fixture.h"
#include "people/yoz.h"
#include "platform/platform.h"
#include "play/score_manager.h"
#include "stations/drink_station.h"
#include "stations/high_chair_station.h"
#include "stations/mop_station.h"
#include "stations/shelf_station.h"

namespace {

using qztest::OnlineLevelTest;

class TavernTwoPlayer : public OnlineLevelTest {
protected:
    void BeforeProfile() override { TPlatform::SetConfig("eventlog", "user:events.log"); }

    // The event log of the last game, once its window has gone.
    std::string EventLog() {
        CloseLevel();
        std::ifstream in(mRoot.Join("user") + "/events.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(TavernTwoPlayer, BothComputersWorkTheStationsOfTheSeventhLevel) {
    OpenLevel(kLocalTwoPlayer, 6, "medieval");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(mWorld->mLevelManager->GetAIType(), 2) << "player 1 is the computer opponent";
    EXPECT_EQ(mWorld->mYoz[0]->GetHelper(), nullptr) << "no helper in a two-player game";
    EXPECT_EQ(mWorld->mYoz[1]->GetHelper(), nullptr);
    struct TStation {
        char const* what;
        IStation* station;
    } const stations[] = {
        {"drinks", mWorld->mDrinkStation},      {"desserts", mWorld->mDessertStation},
        {"snacks", mWorld->mSnackStation},      {"high chairs", mWorld->mHighChairStation},
        {"mop", mWorld->mMopStation},
    };
    for (TStation const& s : stations) {
        ASSERT_NE(s.station, nullptr) << s.what;
    }
    int ids[5] = {};
    for (size_t i = 0; i < 5; ++i) {
        ids[i] = stations[i].station->GetStationId();
    }

    mGame->mAutopilot = true;
    auto closedAndEmpty = [this] {
        return mWorld->mLevelManager->IsClosed() && mWorld->mParties.empty();
    };
    while (Clock() < 600000 && !mWorld->mState.mLevelEnded && !closedAndEmpty()) {
        PlayStep();
    }
    ASSERT_TRUE(mWorld->mState.mLevelEnded || closedAndEmpty())
        << "the level did not end in " << Clock() << " ms";
    TScoreManager::TScoreManagerState const& scores = mWorld->mScoreManager->mState;
    EXPECT_GT(scores.mScore[0], 0);
    EXPECT_GT(scores.mScore[1], 0);
    EXPECT_GT(scores.mTablesServed[0], 0);
    EXPECT_GT(scores.mTablesServed[1], 0);
    std::printf("The tavern's seventh level for two: %.1f s of game time, scores %d and %d\n",
                Clock() / 1000.0, scores.mScore[0], scores.mScore[1]);

    std::string const log = EventLog();
    for (size_t i = 0; i < 5; ++i) {
        for (int player = 0; player < 2; ++player) {
            std::string const click = "Station Click - player " + std::to_string(player) + ": " +
                                      std::to_string(ids[i]) + " ";
            EXPECT_NE(log.find(click), std::string::npos)
                << "player " << player << " never clicked the " << stations[i].what;
        }
    }
}

}  // namespace
