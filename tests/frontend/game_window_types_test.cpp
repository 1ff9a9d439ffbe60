// The game's window types as scripts see them after RegisterGameWindowTypes, and the mouse
// shield that one of them makes.
#include <gtest/gtest.h>

#include <string>

#include "frontend/game_window_types.h"
#include "play/mouse_shield.h"
#include "ui/window_fixture.h"

namespace {

class GameTypesTest : public qztest::WindowTest {};

TEST_F(GameTypesTest, TheTypesOfTheGamesClassesAreRegistered) {
    RegisterGameWindowTypes();
    for (char const* name :
         {"GameWindow", "MouseShield", "GameUILayer", "GamePostUILayer", "GameUI", "ScreenFade",
          "TimedFade", "Doodle", "LevelIntro", "LevelOver"}) {
        EXPECT_NE(Script()->GetWindowType(name), 0) << name;
    }
}

TEST_F(GameTypesTest, AMouseShieldSwallowsTheMouseOverWhatIsBehind) {
    RegisterGameWindowTypes();
    qztest::TModalProbe* modal = Push("game", 0, 0, 200, 200);
    qztest::TProbe* behind = Child(modal, "behind", 0, 0, 200, 200);
    behind->mHandles = {TEvent::kMouseDown, TEvent::kMouseUp, TEvent::kMouseMove};
    mManager->DoLuaString(modal,
                          "MakeDialog({ MouseShield({ name = 'shield', w = 100, h = 100 }) })");
    ASSERT_NE(TWindow::GetCast<TMouseShield>(modal->GetChildWindow("shield", -1)), nullptr);
    Take();
    Send(TEvent::kMouseMove, 50, 50);
    Send(TEvent::kMouseDown, 50, 50);
    Send(TEvent::kMouseUp, 50, 50);
    for (std::string const& line : Take()) {
        EXPECT_EQ(line.find("behind"), std::string::npos) << line;
    }
    // Beside the shield the window behind gets the press.
    Send(TEvent::kMouseDown, 150, 150);
    bool reached = false;
    for (std::string const& line : Take()) {
        reached = reached || line == "behind down 150,150";
    }
    EXPECT_TRUE(reached);
}

}  // namespace
