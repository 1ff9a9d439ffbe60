// The restaurant map under Xvfb: on the demo as the menu opens it, and on asset trees written
// here; the platform timer moves by hand and the mouse goes through the window manager.
#include <gtest/gtest.h>

#include <string>

#include "frontend/choose_restaurant.h"
#include "frontend/moving_window.h"
#include "play/game_window_fixture.h"
#include "support/asset_files.h"
#include "support/test_support.h"
#include "ui/button.h"

namespace {

char const kMap[] = "scripts/chooserestaurant.lua";

class MapTest : public qztest::GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        // The real map screen, not the recorder of the game window's tests.
        Lua("LaunchMapScreen = nil _LOADED['scripts/ui.lua'] = nil");
        mManager->GetScript()->DoLuaString("require('scripts/ui.lua')", -1, 0);
        gSettings->CreateNewUser("Ann");
        gSettings->SetBoolSetting("showmenutip", false);
    }
    TChooseRestaurant* Map() {
        TWindow* top = mManager->GetTopModalWindow();
        return top ? TWindow::GetCast<TChooseRestaurant>(top->GetChildWindow("restaurantmap", -1))
                   : nullptr;
    }
    // The map in career mode as the game's texts open it, its panels come to rest.
    TChooseRestaurant* OpenMap() {
        Lua("SetCurrentGameMode(0)");
        mManager->GetScript()->DoLuaString("return function() LaunchMapScreen(false) end", -1, 0);
        EXPECT_EQ(TopName(), kMap);
        Settle();
        return Map();
    }
    // A step of the game clock with the platform's tasks (the panels' slides) run too.
    void Tick() {
        mTimer.Advance(16);
        mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
        Send(TEvent::kIdle);
    }
    // Until the panels stand in their places again.
    void Settle() {
        for (int i = 0; i < 400; ++i) {
            Tick();
            TChooseRestaurant* map = Map();
            TMovingWindow* back = TWindow::GetCast<TMovingWindow>(
                map ? map->GetChildWindow("backpanel", -1) : nullptr);
            if (i > 2 && map && !map->IsSlidePending() && (!back || !back->mMoving)) {
                return;
            }
        }
        ADD_FAILURE() << "the map's panels never came to rest";
    }
    TButton* Button(char const* name) {
        TWindow* top = mManager->GetTopModalWindow();
        return TWindow::GetCast<TButton>(top ? top->GetChildWindow(name, -1) : nullptr);
    }
    bool Checked(char const* name) {
        TButton* button = Button(name);
        return button && button->IsOn();
    }
};

TEST_F(MapTest, TheMapOpensWithTheFirstLevelChecked) {
    TChooseRestaurant* map = OpenMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetRestaurants().size(), 2u);
    ASSERT_NE(map->GetSelected(), nullptr);
    EXPECT_EQ(std::string(map->GetSelected()->mName.c_str()), "prehistoric");
    EXPECT_TRUE(Checked("levelbutton_1"));
    EXPECT_TRUE(Shown(Button("levelbutton_1")));
    EXPECT_FALSE(Shown(Button("levelbutton_2")));
    EXPECT_TRUE(Shown(Button("lockedbutton_2")));
    Frame("map.png");
}

}  // namespace
