// The game window over the main menu, as the menu's Play opens it, under Xvfb: the game's
// modal covers the screen with the scene's picture, so the draw pass draws nothing of the
// menu below it, and the level looks exactly as it did when the menu was drawn under it. A
// dialog over the level (the pause screen) covers nothing: the level still draws under it.
#include <gtest/gtest.h>

#include <vector>

#include "game_window_fixture.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"

namespace {

// Counts the times the draw pass draws it.
class TDrawSpy : public TWindow {
public:
    void Draw() override { ++mDraws; }
    int mDraws = 0;
};

class GameWindowOpaque : public qztest::GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        TCustomerAnimationManager::Initialize();
        TCustomerSettings::LoadCustomerColors();
        mManager->SetDrawSuspended(true);
        gSettings->CreateNewUser("Ann");
        gSettings->SetBoolSetting("showmenutip", false);
    }
    void TearDown() override {
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        TCustomerAnimationManager::Release();
        GameWindowTest::TearDown();
    }

    // A spy hung at the back of the top modal window.
    TDrawSpy* Spy() {
        TDrawSpy* spy = new TDrawSpy();
        mManager->GetTopModalWindow()->AdoptChild(spy, false);
        spy->SetWindowDepth(TWindow::kDepthBottom);
        spy->SetWindowSize(10, 10);
        return spy;
    }
    static bool Opaque(TWindow* window) { return window->GetFlags() & TWindow::kWindowOpaque; }
};

TEST_F(GameWindowOpaque, ALevelHidesTheMenuBelowItAndLooksTheSame) {
    UseRealMapScreen();
    mManager->GetScript()->DoLuaString(
        "return function() DoModal('scripts/mainmenu_sp.lua') end", -1, 0);
    ASSERT_EQ(TopName(), "mainmenumodal");
    TWindow* title = mManager->GetTopModalWindow();
    TDrawSpy* underTitle = Spy();
    // The menu's picture covers the screen: the menu hides the root screen already.
    EXPECT_TRUE(Opaque(title));
    Frame();
    EXPECT_EQ(underTitle->mDraws, 1);

    static_cast<TModalWindow*>(title)->PressButton("play");
    // The menu's play opens the restaurant map over it, and the map's play the level.
    ASSERT_GE(StepUntilTop("scripts/chooserestaurant.lua", 5), 0) << TopName();
    TDrawSpy* underMap = Spy();
    PlayFromMap();
    ASSERT_GE(StepUntilTop(TGame::kGameModalName, kPlaySteps), 0) << TopName();
    TWindow* modal = mManager->GetTopModalWindow();
    TGame* game = TWindow::GetCast<TGame>(modal->GetChildWindow(TGame::kGameWindowName, -1));
    ASSERT_NE(game, nullptr);
    PlayThroughIntro(game);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Opaque(game));
    EXPECT_TRUE(Opaque(modal));
    TDrawSpy* underLevel = Spy();

    underTitle->mDraws = 0;
    underMap->mDraws = 0;
    std::vector<TColor32> hidden = Frame("level_over_hidden_menu.png");
    EXPECT_EQ(underMap->mDraws, 0) << "the map was drawn under the level";
    EXPECT_EQ(underTitle->mDraws, 0) << "the menu was drawn under the level";
    EXPECT_EQ(underLevel->mDraws, 1);

    // The same frame with the map drawn under it: not a pixel differs. The map's picture
    // covers the screen, so the menu stays hidden below it.
    game->SetFlags(game->GetFlags() & ~unsigned(TWindow::kWindowOpaque));
    ASSERT_FALSE(Opaque(modal));
    std::vector<TColor32> drawn = Frame();
    EXPECT_EQ(underMap->mDraws, 1);
    EXPECT_EQ(underTitle->mDraws, 0);
    ASSERT_EQ(hidden.size(), drawn.size());
    size_t differing = 0;
    for (size_t i = 0; i < hidden.size(); ++i) {
        differing += hidden[i].value != drawn[i].value;
    }
    EXPECT_EQ(differing, 0u) << "pixels that differ once the menu is hidden";
    game->SetFlags(game->GetFlags() | TWindow::kWindowOpaque);
    ASSERT_TRUE(Opaque(modal));

    // The pause screen over the level lets the level show through; the menu stays hidden.
    Click(game->GetChildWindow("pausebutton", -1));
    ASSERT_GE(StepUntilTop(TGame::kPauseScript, 5), 0) << TopName();
    EXPECT_FALSE(Opaque(mManager->GetTopModalWindow()));
    underTitle->mDraws = 0;
    underLevel->mDraws = 0;
    Frame("pause_over_level.png");
    EXPECT_EQ(underLevel->mDraws, 1) << "the level was not drawn under the pause screen";
    EXPECT_EQ(underTitle->mDraws, 0);
}

}  // namespace
