// The tavern's bell by the door, played as a player plays it: a click sends the waitress,
// the bell swings and rings with a sparkle, then refuses her for ten seconds (her queue is
// dropped) and rings again after them.
#include <string>

#include "game_window_fixture.h"
#include "graphics/sprite.h"
#include "lua/script.h"
#include "people/yoz.h"
#include "stations/simple_station.h"

namespace qztest {
namespace {

class Bell : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        gSettings->SetCurrentRestaurantByName("medieval");
        gSettings->SetCurrentLevel(0);
    }

    std::string GameLua(std::string const& expression) {
        TScript* script = TGameLuaAPI::GetInstance()->GetScript();
        lua_State* L = script->GetState();
        int top = lua_gettop(L);
        std::string text = "<error>";
        if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) == 0) {
            text = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return text;
    }
    std::string Table(TSimpleStation* bell, char const* field) {
        return GameLua("stations[" + std::to_string(bell->GetStationId()) + "]." + field);
    }
    void ClickOn(TSimpleStation* bell) {
        TRect box = bell->mHitBox;
        int x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
        Send(TEvent::kMouseMove, x, y);
        Send(TEvent::kMouseDown, x, y);
        Send(TEvent::kMouseUp, x, y);
    }
    // Steps until the click has reached the waitress and she has done with the bell.
    int WalkTo(TGame* game, TSimpleStation* bell, int limit = 600) {
        TYoz* yoz = game->GetGameData()->mYoz[0];
        bool queued = false;
        for (int steps = 0; steps < limit; ++steps) {
            Step();
            queued = queued || !yoz->GetDestinations().empty();
            if (queued && yoz->mState.mCurrentStation == int(bell->GetStationId()) &&
                yoz->GetDestinations().empty()) {
                return steps;
            }
        }
        return -1;
    }
};

TEST_F(Bell, RingsOnAVisitRestsTenSecondsAndRingsAgain) {
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    PlayThroughIntro(game);
    TGameData* world = game->GetGameData();
    ASSERT_EQ(world->mSimpleStations.size(), 1u);
    TSimpleStation* bell = world->mSimpleStations.front();
    EXPECT_EQ(world->mStations.back(), bell);
    EXPECT_TRUE(bell->LayerExists("floor"));
    EXPECT_TRUE(bell->LayerExists("background"));
    EXPECT_LT(bell->mHitBox.left, bell->mHitBox.right);
    EXPECT_LT(bell->mHitBox.top, bell->mHitBox.bottom);
    EXPECT_EQ(Table(bell, "active"), "true");
    EXPECT_EQ(Table(bell, "rang"), "nil");
    Picture("bell.png");

    ClickOn(bell);
    ASSERT_GE(WalkTo(game, bell), 0);
    std::string rang = Table(bell, "rang");
    EXPECT_NE(rang, "nil");
    EXPECT_EQ(Table(bell, "activeAnimations.swing"), "Ring");
    EXPECT_EQ(bell->mPlaying["swing"], str("Ring"));
    EXPECT_EQ(TGameLuaAPI::GetInstance()->GetHeartBoostCount(), 1u);
    for (int i = 0; i < 6; ++i) {
        Step();
    }
    Picture("bell_ringing.png");
    EXPECT_EQ(Table(bell, "active"), "false");

    // Resting: the visit is refused, and she is left with nothing queued.
    ClickOn(bell);
    for (int i = 0; i < 60; ++i) {
        Step();
    }
    EXPECT_EQ(Table(bell, "rang"), rang);
    EXPECT_TRUE(world->mYoz[0]->GetDestinations().empty());

    // Ten seconds after the ring it rings again.
    for (int i = 0; i < int(10000 / TGame::kFrameStepMs) + 2; ++i) {
        Step();
    }
    EXPECT_EQ(Table(bell, "active"), "true");
    EXPECT_EQ(bell->mPlaying["swing"], str("DoAnim"));
    ClickOn(bell);
    for (int i = 0; i < 120 && Table(bell, "rang") == rang; ++i) {
        Step();
    }
    EXPECT_NE(Table(bell, "rang"), rang);
    EXPECT_EQ(Table(bell, "active"), "false");
    // It swings again.
    EXPECT_EQ(bell->mPlaying["swing"], str("Ring"));
}

}  // namespace
}  // namespace qztest
