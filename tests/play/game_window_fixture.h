// The game window on the demo restaurant, opened as the screens open it (DoModal of
// "scripts/game.lua") on a real window under Xvfb, with the platform timer moved by hand so
// that every frame step is exactly 16 ms.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/file.h"
#include "frontend/game_window_types.h"
#include "frontend/lua_functions.h"
#include "frontend/preloader.h"
#include "frontend/screen_fade.h"
#include "frontend/ui_utilities.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "base/task.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "play/game.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace qztest {

class GameWindowTest : public testing::Test {
protected:
    void SetUp() override {
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        for (char const* folder : {"user", "common", "desktop"}) {
            std::filesystem::create_directories(mRoot.Join(folder));
        }
        TPlatformFolders folders;
        folders.mResource = ResourceFolder();
        folders.mUser = mRoot.Join("user");
        folders.mCommon = mRoot.Join("common");
        folders.mDesktop = mRoot.Join("desktop");
        TPlatformData* data = new TPlatformData(folders, &mTimer);
        mData = data;
        mPlatform.reset(new TPlatform(data));
        mDisplay.reset(new TTestDisplay(800, 600));
        data->mVecDraw = new TQzMiniVecDraw();
        data->mVecDraw->Calibrate();
        mManager = mPlatform->GetWindowManager();
        mScreen = new TScreen();
        mManager->SetScreen(mScreen);
        mScreen->SetWindowSize(800, 600);
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        BeforeProfile();
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        TGameLuaAPI::CreateInstance();
        RegisterGameWindowTypes();
        UIUtilities::RegisterUtilities();
        BindGameLuaGlobals();
        TRestaurantSettings::Register();
        TInGameLoader::Register();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        gSettings->SetCurrentGameMode(TSettings::kCareerMode);
        gSettings->SetLevelMode(TSettings::kRegularLevels);
        gSettings->SetCurrentRestaurantByName("prehistoric");
        // The map screen of the front end, recorded.
        Lua("gCalls = {} "
            "function LaunchMapScreen(movie) table.insert(gCalls, 'LaunchMapScreen ' .. "
            "tostring(movie)) end");
    }
    void TearDown() override {
        // The game goes before the singletons it uses.
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        Preloader_FreeAllAssets();
        TGameLuaAPI::DestroyInstance();
        TRestaurantInfo::Release();
        TRestaurantSettings::Release();
        TSettings::DeleteSettings();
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

    // Settings a test needs in place before the profile is made.
    virtual void BeforeProfile() {}
    // The folder holding the asset folder: the project's, which such tests only read.
    virtual std::string ResourceFolder() { return QZ_SOURCE_DIR; }

    lua_State* L() { return mManager->GetScript()->GetState(); }
    void Lua(char const* text) { ASSERT_EQ(luaL_dostring(L(), text), 0) << lua_tostring(L(), -1); }
    std::string LuaText(char const* expression) {
        int top = lua_gettop(L());
        std::string text = "<error>";
        if (luaL_dostring(L(), (std::string("return ") + expression).c_str()) == 0) {
            text = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "<not a string>";
        }
        lua_settop(L(), top);
        return text;
    }
    std::string Calls() { return LuaText("table.concat(gCalls, ', ')"); }

    void Send(int type, int x = 0, int y = 0, int parameter = 0) {
        TEvent event(type, parameter, TPoint(x, y), 0);
        mManager->HandleEvent(&event);
    }
    void Step() {
        mTimer.Advance(TGame::kFrameStepMs);
        Send(TEvent::kIdle);
    }
    void Click(TWindow* window) {
        TRect rect;
        window->GetWindowRect(&rect);
        int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
        Send(TEvent::kMouseMove, x, y);
        Send(TEvent::kMouseDown, x, y);
        Send(TEvent::kMouseUp, x, y);
    }
    std::string TopName() {
        TWindow* top = mManager->GetTopModalWindow();
        return top && top->GetName().c_str() ? top->GetName().c_str() : "";
    }
    // Steps until the top modal window is the named one; the number of steps, -1 when it
    // never came.
    // The title's Play to the game: the customers' card (one outfit a 16-ms step, six in the
    // demo restaurant), then the game's modal.
    static int const kPlaySteps = 20;

    int StepUntilTop(std::string const& name, int limit = 200) {
        for (int steps = 0; steps <= limit; ++steps) {
            if (TopName() == name) {
                return steps;
            }
            Step();
        }
        return -1;
    }

    // The front end's own map screen in place of the recorder: the menu's "play" opens it.
    void UseRealMapScreen() {
        Lua("LaunchMapScreen = nil _LOADED['scripts/ui.lua'] = nil");
        mManager->GetScript()->DoLuaString("require('scripts/ui.lua')", -1, 0);
    }
    // The restaurant map's "play" of the level the map checks, or of the level button named,
    // once the map is open.
    void PlayFromMap(char const* levelButton = nullptr) {
        ASSERT_GE(StepUntilTop("scripts/chooserestaurant.lua", 5), 0) << TopName();
        TModalWindow* map = static_cast<TModalWindow*>(mManager->GetTopModalWindow());
        if (levelButton) {
            map->PressButton(levelButton);
        }
        map->PressButton("play");
    }

    // The game as the title screen opens it; null (and a failure) when the script made no
    // game window.
    TGame* OpenGame() {
        mManager->GetScript()->DoLuaString(
            "return function() DoModal('scripts/game.lua') end", -1, 0);
        TWindow* modal = mManager->GetTopModalWindow();
        EXPECT_EQ(TopName(), "scripts/game.lua");
        TGame* game =
            modal ? TWindow::GetCast<TGame>(modal->GetChildWindow("maingamewindow", -1)) : nullptr;
        EXPECT_NE(game, nullptr) << "\"scripts/game.lua\" built no \"maingamewindow\"";
        return game;
    }
    // The intro card on top, slid in and then sent away by its button, as a player does.
    void PlayThroughIntro(TGame* game) {
        ASSERT_GE(StepUntilTop(TGame::kIntroScript, 5), 0);
        TWindow* panel = mManager->GetTopModalWindow()->GetChildWindow("introbackground", -1);
        ASSERT_NE(panel, nullptr);
        for (int i = 0; i < 60; ++i) {
            Step();
        }
        Click(mManager->GetTopModalWindow()->GetChildWindow("letsplay", -1));
        ASSERT_GE(StepUntilTop(TGame::kGameModalName), 0);
        // Intro open, then the dimming clears over 0.5 s.
        for (int i = 0; i < 40 && game->GetGameData()->mGameState != TGame::kStatePlay; ++i) {
            Step();
        }
        ASSERT_EQ(game->GetGameData()->mGameState, TGame::kStatePlay);
    }
    static bool Shown(TWindow* window) {
        return window && (window->GetFlags() & TWindow::kWindowEnabled);
    }
    float Fade(TGame* game) { return game->GetScreenFade()->GetFade(); }
    // A frame as the player sees it: as the window manager's draw pass, the draw tasks run
    // first and upload the memory-held frames of the guests and staff, which Frame leaves out
    // so that pixel checks see the furniture.
    void Picture(char const* name) {
        mPlatform->GetTaskList()->DoAll(TTask::kContextDraw);
        Frame(name);
    }
    // The frame the window manager draws, top row first; kept in the artifacts when named.
    std::vector<TColor32> Frame(char const* name = nullptr) {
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

    qztest::TempDir mRoot;
    std::string mOldCwd;
    qztest::ManualTimer mTimer{1000};
    std::unique_ptr<TPlatform> mPlatform;
    TPlatformData* mData = nullptr;  // the platform's
    std::unique_ptr<TTestDisplay> mDisplay;
    TWindowManager* mManager = nullptr;
    TScreen* mScreen = nullptr;
};

// The game window with its customers animated and the chairs coloured, as the game's start-up
// prepares them.
class CustomersWindowTest : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        TCustomerAnimationManager::Initialize();
        TCustomerSettings::LoadCustomerColors();
    }
    void TearDown() override {
        // The game and its parties go before the manager.
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        TCustomerAnimationManager::Release();
        GameWindowTest::TearDown();
    }
};

}  // namespace qztest
