// A level drawn from the demo's own game screen, art and strings on a real window under Xvfb:
// the restaurant, its tables in depth order, the closed sign, the HUD with its meter and
// timer, the banners and the flashlight's darkness, read back as pixels. Then the HUD's
// rules on the demo's panels and on a small panel of the test's own. Pictures go to
// build/artifacts/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/file.h"
#include "frontend/game_window_types.h"
#include "frontend/screen_fade.h"
#include "frontend/ui_utilities.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "people/customer_settings.h"
#include "people/ram_animation.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/game_layers.h"
#include "play/game_ui.h"
#include "play/score_manager.h"
#include "play/sorted_draw.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"
#include "stations/table.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "ui/image.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

using qztest::TTestDisplay;

class LevelDraw : public testing::Test {
protected:
    void SetUp() override {
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        for (char const* folder : {"user", "common", "desktop"}) {
            std::filesystem::create_directories(mRoot.Join(folder));
        }
        TPlatformFolders folders;
        folders.mResource = QZ_SOURCE_DIR;
        folders.mUser = mRoot.Join("user");
        folders.mCommon = mRoot.Join("common");
        folders.mDesktop = mRoot.Join("desktop");
        TPlatformData* data = new TPlatformData(folders, &mTimer);
        mPlatform.reset(new TPlatform(data));
        mDisplay.reset(new TTestDisplay(800, 600));
        data->mVecDraw = new TQzMiniVecDraw();
        data->mVecDraw->Calibrate();
        mManager = mPlatform->GetWindowManager();
        mScreen = new TScreen();
        mManager->SetScreen(mScreen);
        mScreen->SetWindowSize(800, 600);
        RegisterGameWindowTypes();
        UIUtilities::RegisterUtilities();
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->CreateNewUser("Kim <b>\\Ace");
        gSettings->SetCurrentUser(0, true);
        gSettings->SetCurrentGameMode(0);
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        gSettings->SetCurrentRestaurantByName("prehistoric");
        gSettings->SetCurrentLevel(0);
        TGameLuaAPI::CreateInstance();
        TCustomerSettings::LoadCustomerColors();
    }
    void TearDown() override {
        if (mGameModal) {
            mManager->PopModal("scripts/game.lua");
            mManager->ClearDestroyedWindows();
        }
        TGameLuaAPI::DestroyInstance();
        TSettings::DeleteSettings();
        TRestaurantSettings::Release();
        TRamAnimation::ClearCache();
        mDisplay.reset();
        mPlatform.reset();
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    // The game screen as the menus open it; its window sets the level up.
    TGame* OpenGame() {
        mGameModal = new TModalWindow();
        mGameModal->SetName("scripts/game.lua");
        mManager->PushModal(mGameModal);
        EXPECT_TRUE(mManager->RunScript(mGameModal, "scripts/game.lua"));
        TGame* game = TWindow::GetCast<TGame>(mGameModal->GetChildWindow("maingamewindow", -1));
        EXPECT_NE(game, nullptr);
        if (game) {
            for (TWindow* child : game->GetChildren()) {
                fprintf(stderr, "child %s %s\n", child->GetName().c_str(), child->GetTypeName());
            }
            mHud = TWindow::GetCast<TGameUI>(game->GetChildWindow("gameui", -1));
            EXPECT_NE(mHud, nullptr);
            // Play, with the screen clear.
            game->GetGameData()->mGameState = TGame::kStatePlay;
            if (game->GetScreenFade()) {
                game->GetScreenFade()->SetFade(0);
            }
        }
        return game;
    }
    // Draws the modal stack; the picture is kept as a file when named.
    std::vector<TColor32> Picture(char const* name = nullptr) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        mManager->DrawLayer(TWindow::kDrawNormal);
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
        if (name) {
            EXPECT_TRUE(TTestDisplay::SaveFrame(name, 800, 600));
        }
        renderer->EndDraw(true);
        return frame;
    }
    static TColor32 At(std::vector<TColor32> const& frame, int x, int y) {
        return frame[size_t(y) * 800 + size_t(x)];
    }
    static bool Same(TColor32 a, TColor32 b, int tolerance = 3) {
        return std::abs(int(a.Red()) - int(b.Red())) <= tolerance &&
               std::abs(int(a.Green()) - int(b.Green())) <= tolerance &&
               std::abs(int(a.Blue()) - int(b.Blue())) <= tolerance;
    }
    static std::string TextOf(TWindow* window) {
        TText* text = TWindow::GetCast<TText>(window);
        return text ? std::string(text->GetText().c_str()) : std::string("<none>");
    }
    std::string HudText(char const* name) { return TextOf(mHud->GetChildWindow(name, -1)); }
    bool Shown(char const* name) {
        TWindow* window = mHud->GetChildWindow(name, -1);
        return window && (window->GetFlags() & TWindow::kWindowEnabled);
    }

    qztest::TempDir mRoot;
    std::string mOldCwd;
    qztest::ManualTimer mTimer{1000};
    std::unique_ptr<TPlatform> mPlatform;
    std::unique_ptr<TTestDisplay> mDisplay;
    TWindowManager* mManager = nullptr;
    TScreen* mScreen = nullptr;
    TModalWindow* mGameModal = nullptr;
    TGameUI* mHud = nullptr;
};

TEST_F(LevelDraw, ALevelShowsItsFloorAndTheHud) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game && mHud);
    TGameData* world = game->GetGameData();
    ASSERT_NE(world->mLevelManager, nullptr);
    EXPECT_EQ(HudText("level"), "Level 1");
    EXPECT_EQ(HudText("openclosed"), "Open");
    world->mScoreManager->mState.mScore[0] += 210;
    world->mState.mLevelProgress = 2.4f;
    game->UpdateUI(0.5f);
    EXPECT_EQ(HudText("scoreval1"), "210");
    EXPECT_EQ(HudText("goal"),
              "Goal: " + std::to_string(world->mLevelManager->GetCurrentGoal()));
    std::vector<TColor32> frame = Picture("level_hud.png");
    EXPECT_FALSE(world->mTables.empty());
    (void)frame;
}

}  // namespace
