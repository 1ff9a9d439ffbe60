// The game window on the demo restaurant, opened as the screens open it (DoModal of
// "scripts/game.lua") on a real window under Xvfb, with the platform timer moved by hand so
// that every frame step is exactly 16 ms: the intro card, the pause screen, restarts, the next
// level with the career choices, the end of the restaurant, and the game's Lua globals once
// the window is gone. Pictures go to build/artifacts/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/file.h"
#include "frontend/game_window_types.h"
#include "frontend/lua_functions.h"
#include "frontend/screen_fade.h"
#include "frontend/ui_utilities.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "levels/level_manager.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/level_intro.h"
#include "play/window_slide.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

using qztest::TTestDisplay;

class GameFlow : public testing::Test {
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
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        TGameLuaAPI::CreateInstance();
        RegisterGameWindowTypes();
        UIUtilities::RegisterUtilities();
        BindGameLuaGlobals();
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
    int StepUntilTop(std::string const& name, int limit = 200) {
        for (int steps = 0; steps <= limit; ++steps) {
            if (TopName() == name) {
                return steps;
            }
            Step();
        }
        return -1;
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
    void Picture(char const* name) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        mManager->DrawLayer(TWindow::kDrawNormal);
        EXPECT_TRUE(TTestDisplay::SaveFrame(name, 800, 600));
        renderer->EndDraw(true);
    }

    qztest::TempDir mRoot;
    std::string mOldCwd;
    qztest::ManualTimer mTimer{1000};
    std::unique_ptr<TPlatform> mPlatform;
    std::unique_ptr<TTestDisplay> mDisplay;
    TWindowManager* mManager = nullptr;
    TScreen* mScreen = nullptr;
};

TEST_F(GameFlow, TheIntroCardSlidesInOverTheHalfDimmedGameAndPlayBeginsWhenItLeaves) {
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    ASSERT_NE(world, nullptr);
    ASSERT_NE(game->GetScreenFade(), nullptr);
    EXPECT_EQ(world->mGameState, TGame::kStateStart);
    // The first level of the demo is its tutorial.
    EXPECT_TRUE(world->mTutorial.IsActive());
    EXPECT_TRUE(Shown(game->GetChildWindow("skiptutorial", -1)));
    EXPECT_FALSE(Shown(game->GetChildWindow("upgrade", -1)));

    ASSERT_EQ(StepUntilTop(TGame::kIntroScript), 1);
    EXPECT_EQ(world->mGameState, TGame::kStateIntroOpen);
    EXPECT_FLOAT_EQ(Fade(game), 0.5f);
    TWindow* intro = mManager->GetTopModalWindow();
    TLevelIntro* card = TWindow::GetCast<TLevelIntro>(intro->GetChildWindow("levelintrowin", -1));
    ASSERT_NE(card, nullptr);
    // A career tutorial level: the tutorial's note instead of the numbers.
    EXPECT_TRUE(Shown(card->GetChildWindow("tutoriallevel", -1)));
    EXPECT_FALSE(Shown(card->GetChildWindow("goal", -1)));
    EXPECT_FALSE(Shown(card->GetChildWindow("expert", -1)));
    TWindow* panel = card->GetChildWindow("introbackground", -1);
    TWindow* button = card->GetChildWindow("letsplay", -1);
    ASSERT_TRUE(panel && button);
    int const height = int(panel->GetWindowHeight());
    EXPECT_EQ(TWindowSlide::CurrentTop(panel), -height);
    EXPECT_FALSE(Shown(button));

    // While the card is on top the game stands still.
    unsigned interfaceTime = gSettings->mInterfaceClock.GetTime();
    int steps = 0;
    while (TWindowSlide::CurrentTop(panel) != 30 && steps < 100) {
        Step();
        ++steps;
    }
    EXPECT_EQ(steps, (height + 30 + 20) / 20);
    EXPECT_TRUE(Shown(button));
    EXPECT_EQ(world->mGameState, TGame::kStateIntroOpen);
    EXPECT_EQ(gSettings->mInterfaceClock.GetTime(), interfaceTime);
    Picture("game_intro_card.png");

    Click(button);
    TMessage again(TMessage::kButtonPress, "letsplay", nullptr);
    EXPECT_FALSE(card->OnMessage(&again));
    steps = StepUntilTop(TGame::kGameModalName);
    EXPECT_EQ(steps, (height + 30 + 20) / 20);
    // Intro open: the next step resumes the clock; then the dimming clears in 0.5 s.
    Step();
    EXPECT_EQ(world->mGameState, TGame::kStateIntroOut);
    EXPECT_FLOAT_EQ(Fade(game), 0.5f);
    for (int i = 0; i < 31; ++i) {
        Step();
    }
    EXPECT_EQ(world->mGameState, TGame::kStateIntroOut);
    EXPECT_NEAR(Fade(game), 0.004f, 1e-4f);
    Step();
    EXPECT_EQ(world->mGameState, TGame::kStatePlay);
    EXPECT_EQ(Fade(game), 0.0f);
    EXPECT_EQ(gSettings->mGameClock.GetTime(), 0u);
}

TEST_F(GameFlow, DeactivationAndThePauseButtonOpenThePauseScreenOverAFrozenGame) {
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    PlayThroughIntro(game);
    TGameData* world = game->GetGameData();
    gSettings->mGameClock.SetTime(125400);
    EXPECT_EQ(game->GetGameSeconds(), 5);
    EXPECT_EQ(game->GetGameMinutes(), 2);

    // A quit game's message is the game's; others are not.
    TMessage quit(TGame::kQuitGameMessage, "", nullptr), other(1002, "", nullptr);
    EXPECT_TRUE(game->OnMessage(&quit));
    EXPECT_FALSE(game->OnMessage(&other));

    mManager->PostWindowMessage(new TMessage(TPauseListener::kDeactivatedMessage, "", nullptr));
    Send(TEvent::kIdle);
    ASSERT_EQ(TopName(), TGame::kPauseScript);
    unsigned interfaceTime = gSettings->mInterfaceClock.GetTime();
    for (int i = 0; i < 20; ++i) {
        Step();
    }
    EXPECT_EQ(world->mGameState, TGame::kStatePlay);
    EXPECT_EQ(gSettings->mInterfaceClock.GetTime(), interfaceTime);
    EXPECT_EQ(gSettings->mGameClock.GetTime(), 125400u);
    Picture("game_pause_screen.png");

    // With another modal above the game, a deactivation does nothing more.
    mManager->PostWindowMessage(new TMessage(TPauseListener::kDeactivatedMessage, "", nullptr));
    Send(TEvent::kIdle);
    EXPECT_EQ(TopName(), TGame::kPauseScript);
    mTimer.Advance(100);
    Click(mManager->GetTopModalWindow()->GetChildWindow("resume", -1));
    Send(TEvent::kIdle);
    ASSERT_EQ(TopName(), TGame::kGameModalName);
    Step();
    EXPECT_GT(gSettings->mInterfaceClock.GetTime(), interfaceTime);

    // The pause button: the game stops as for the pause key, and "resume" plays on.
    TWindow* pauseButton = game->GetChildWindow("pausebutton", -1);
    ASSERT_NE(pauseButton, nullptr);
    mTimer.Advance(100);
    Click(pauseButton);
    Send(TEvent::kIdle);
    ASSERT_EQ(TopName(), TGame::kPauseScript);
    interfaceTime = gSettings->mInterfaceClock.GetTime();
    Step();
    Picture("game_pause_button.png");
    EXPECT_EQ(gSettings->mInterfaceClock.GetTime(), interfaceTime);
    mTimer.Advance(100);
    Click(mManager->GetTopModalWindow()->GetChildWindow("resume", -1));
    Send(TEvent::kIdle);
    EXPECT_EQ(TopName(), TGame::kGameModalName);
    Step();
    EXPECT_GT(gSettings->mInterfaceClock.GetTime(), interfaceTime);

    // "quit" leaves the game for the screen that opened it.
    mTimer.Advance(100);
    Click(pauseButton);
    Send(TEvent::kIdle);
    ASSERT_EQ(TopName(), TGame::kPauseScript);
    mTimer.Advance(100);
    Click(mManager->GetTopModalWindow()->GetChildWindow("quit", -1));
    Send(TEvent::kIdle);
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    Send(TEvent::kIdle);
    EXPECT_FALSE(TGame::IsGameStillOpen());
}

TEST_F(GameFlow, ARestartFadesOutInOneSecondAndBackToHalfInHalfASecond) {
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    PlayThroughIntro(game);
    TGameData* world = game->GetGameData();
    Lua("RestartLevel()");
    EXPECT_EQ(world->mGameState, TGame::kStateFadeOut);
    std::vector<float> fades;
    for (int i = 0; i < 63 + 32; ++i) {
        Step();
        fades.push_back(Fade(game));
    }
    EXPECT_NEAR(fades[30], 0.496f, 1e-4f);
    EXPECT_NEAR(fades[61], 0.992f, 1e-4f);
    // Black from 1 s on, then the fade in stops at half, where the intro takes over.
    EXPECT_FLOAT_EQ(fades[62], 1.0f);
    EXPECT_NEAR(fades[62 + 15], 1.0f - 0.24f, 1e-4f);
    EXPECT_FLOAT_EQ(fades[62 + 32], 0.5f);
    for (size_t i = 62; i < fades.size(); ++i) {
        EXPECT_GE(fades[i], 0.5f - 1e-4f) << i;
    }
    EXPECT_EQ(TopName(), TGame::kIntroScript);
    EXPECT_EQ(world->mGameState, TGame::kStateIntroOpen);
    EXPECT_TRUE(world->mState.mRestarted);
    EXPECT_EQ(gSettings->GetCurrentLevel(), 0);
}

TEST_F(GameFlow, ARestartOfALaterLevelStaysAtHalfDimmingIntoTheCareerChoices) {
    gSettings->SetCurrentLevel(3);
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(StepUntilTop(TGame::kCareerChoicesScript, 40), 33);
    mManager->PopModal(TGame::kCareerChoicesScript);
    PlayThroughIntro(game);
    TGameData* world = game->GetGameData();
    Lua("RestartLevel()");
    for (int i = 0; i < 63 + 32; ++i) {
        Step();
    }
    ASSERT_EQ(world->mGameState, TGame::kStateCareerChoicesIn);
    EXPECT_FLOAT_EQ(Fade(game), 0.5f);
    // No lighter frame before the choices open over the half-dimmed restaurant.
    for (int i = 0; i < 31; ++i) {
        Step();
        EXPECT_FLOAT_EQ(Fade(game), 0.5f) << i;
    }
    Step();
    EXPECT_EQ(TopName(), TGame::kCareerChoicesScript);
    EXPECT_FLOAT_EQ(Fade(game), 0.5f);
}

TEST_F(GameFlow, FromTheLevelOverScreenItsPanelSlidesAwayBeforeTheFadeOut) {
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    PlayThroughIntro(game);
    // As the level over opens: the game paused, its screen with the panel on top.
    game->PauseGame(true);
    TModalWindow* over = new TModalWindow();
    over->SetName("scripts/levelover.lua");
    mManager->PushModal(over);
    mManager->DoLuaString(over, "MakeDialog({ Bitmap({ name = 'leveloverwin', w = 800, h = 600, "
                                "Bitmap({ name = 'overbackground', x = 160, y = 100, "
                                "image = 'images/dialog_panel.png' }) }) })");
    TWindow* panel = over->GetChildWindow("overbackground", -1);
    ASSERT_NE(panel, nullptr);
    Lua("GoToNextLevel()");
    EXPECT_EQ(game->GetGameData()->mGameState, TGame::kStateFadeOut);
    int steps = StepUntilTop(TGame::kGameModalName, 100);
    EXPECT_EQ(steps, (100 + int(panel->GetWindowHeight()) + 20) / 20);
    // The fade out begins once the game is on top again, from where the pause left the
    // clock.
    EXPECT_EQ(Fade(game), 0.0f);
    Step();
    EXPECT_EQ(Fade(game), 0.0f);
    Step();
    EXPECT_NEAR(Fade(game), 0.016f, 1e-5f);
}

TEST_F(GameFlow, TheNextLevelFadesInFullyThenTheCareerChoicesComeIn) {
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    PlayThroughIntro(game);
    TGameData* world = game->GetGameData();
    Lua("GoToNextLevel()");
    EXPECT_FALSE(world->mTutorial.IsActive());
    for (int i = 0; i < 63; ++i) {
        Step();
    }
    EXPECT_EQ(world->mGameState, TGame::kStateFadeIn);
    EXPECT_EQ(gSettings->GetCurrentLevel(), 1);
    EXPECT_FLOAT_EQ(Fade(game), 1.0f);
    for (int i = 0; i < 62; ++i) {
        Step();
    }
    EXPECT_EQ(world->mGameState, TGame::kStateFadeIn);
    EXPECT_NEAR(Fade(game), 0.008f, 1e-4f);
    Step();
    EXPECT_EQ(world->mGameState, TGame::kStateCareerChoicesIn);
    EXPECT_EQ(Fade(game), 0.0f);

    for (int i = 0; i < 31; ++i) {
        Step();
    }
    EXPECT_NEAR(Fade(game), 0.496f, 1e-4f);
    EXPECT_EQ(TopName(), TGame::kGameModalName);
    Step();
    EXPECT_FLOAT_EQ(Fade(game), 0.5f);
    EXPECT_EQ(world->mGameState, TGame::kStateCareerChoicesOpen);
    ASSERT_EQ(TopName(), TGame::kCareerChoicesScript);
    TWindow* choices = mManager->GetTopModalWindow()->GetChildWindow("careerchoicesbg", -1);
    ASSERT_NE(choices, nullptr);
    for (int i = 0; i < 40; ++i) {
        Step();
    }
    Picture("game_career_choices.png");
    Click(mManager->GetTopModalWindow()->GetChildWindow("choose", -1));
    ASSERT_GE(StepUntilTop(TGame::kGameModalName), 0);
    // Choices open, then intro due: the card of a regular level shows its numbers.
    ASSERT_EQ(StepUntilTop(TGame::kIntroScript, 3), 2);
    TWindow* card = mManager->GetTopModalWindow()->GetChildWindow("levelintrowin", -1);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(Shown(card->GetChildWindow("tutoriallevel", -1)));
    EXPECT_TRUE(Shown(card->GetChildWindow("goal", -1)));
    EXPECT_TRUE(Shown(card->GetChildWindow("expert", -1)));
    EXPECT_EQ(LuaText("GetIntroGoal()"),
              LuaText(("GetString('introgoal', '" +
                       std::to_string(world->mLevelManager->GetCurrentGoal()) + "')")
                          .c_str()));
}

TEST_F(GameFlow, AfterTheLastLevelTheNextRestaurantIsCurrentAtLevelZeroAndTheGameCloses) {
    gSettings->SetCurrentLevel(9);
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(StepUntilTop(TGame::kCareerChoicesScript, 40), 33);
    mManager->PopModal(TGame::kCareerChoicesScript);
    PlayThroughIntro(game);
    Lua("GoToNextLevel()");
    for (int i = 0; i < 63 && TopName() == TGame::kGameModalName; ++i) {
        Step();
    }
    EXPECT_EQ(Calls(), "LaunchMapScreen false");
    EXPECT_EQ(gSettings->GetCurrentLevel(), 0);
    // One restaurant in the demo's catalogue: the next one wraps round to it.
    EXPECT_EQ(std::string(gSettings->GetCurrentRestaurantName().c_str()), "prehistoric");
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    Send(TEvent::kIdle);
    EXPECT_FALSE(TGame::IsGameStillOpen());

    // The game's globals outlive the window and then do nothing.
    Lua("PauseGame(true) RestartLevel() gGoal = GetIntroGoal() gPlayer = GetMyPlayerNum()");
    EXPECT_EQ(LuaText("gGoal"), "");
    EXPECT_EQ(LuaText("tostring(gPlayer)"), "0");
}

TEST_F(GameFlow, SkipTutorialEndsTheTutorialAndTheGameOverTextDarkensForFourSeconds) {
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    PlayThroughIntro(game);
    TGameData* world = game->GetGameData();
    ASSERT_TRUE(world->mTutorial.IsActive());
    TWindow* skip = game->GetChildWindow("skiptutorial", -1);
    ASSERT_TRUE(Shown(skip));
    mTimer.Advance(100);
    Click(skip);
    Send(TEvent::kIdle);
    EXPECT_FALSE(world->mTutorial.IsActive());
    EXPECT_FALSE(Shown(skip));
    EXPECT_TRUE(gSettings->mTutorialSkipped[TSettings::kCareerMode]);
    // A career tutorial plays on where it is.
    EXPECT_EQ(world->mGameState, TGame::kStatePlay);

    game->EnterGameOverText();
    EXPECT_EQ(world->mGameState, TGame::kStateGameOverText);
    for (int i = 0; i < 125; ++i) {
        Step();
    }
    EXPECT_NEAR(Fade(game), 0.25f, 1e-4f);
    for (int i = 0; i < 125 && world->mGameState == TGame::kStateGameOverText; ++i) {
        Step();
    }
    EXPECT_EQ(world->mGameState, TGame::kStateLevelOverOpen);
    EXPECT_FLOAT_EQ(Fade(game), 0.5f);
    EXPECT_EQ(world->mState.mGameOverStamp, mTimer.GetTime());
    // The level over pauses the interface clock; the assets calls leave it as they found it.
    unsigned paused = gSettings->mInterfaceClock.GetTime();
    Lua("ReleaseGameAssets() LoadGameAssets()");
    Step();
    EXPECT_EQ(gSettings->mInterfaceClock.GetTime(), paused);
    game->PauseGame(false);
    Lua("ReleaseGameAssets() LoadGameAssets()");
    Step();
    EXPECT_EQ(gSettings->mInterfaceClock.GetTime(), paused + 16);
}

TEST_F(GameFlow, AFirstEndlessGamePlaysTheTutorialThenComesBackToItsLevel) {
    gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    gSettings->SetCurrentLevel(2);
    ASSERT_FALSE(gSettings->HasPlayedEndlessTutorial());
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(gSettings->GetCurrentLevel(), 0);
    EXPECT_EQ(game->GetGameData()->mLevelManager->mMode, TLevelManager::kCareer);
    EXPECT_TRUE(game->GetGameData()->mTutorial.IsActive());
    EXPECT_TRUE(game->UseStars());
    PlayThroughIntro(game);

    Lua("DoSkipTutorial()");
    EXPECT_TRUE(gSettings->HasPlayedEndlessTutorial());
    EXPECT_EQ(game->GetGameData()->mGameState, TGame::kStateFadeOut);
    for (int i = 0; i < 63; ++i) {
        Step();
    }
    // A new world for endless play, in the level the game was opened on.
    TGameData* world = game->GetGameData();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->mLevelManager->mMode, TLevelManager::kEndless);
    EXPECT_EQ(gSettings->GetCurrentLevel(), 2);
    EXPECT_FALSE(world->mTutorial.IsActive());
    EXPECT_EQ(world->mState.mStars, world->mLevelManager->mState.mStars);
    EXPECT_EQ(TGameLuaAPI::GetInstance()->GetGameData(), world);
    EXPECT_EQ(world->mGameState, TGame::kStateStart);
    // The new world starts at the beginning: its intro opens on the next step.
    EXPECT_EQ(StepUntilTop(TGame::kIntroScript, 3), 1);
}

TEST_F(GameFlow, TheFirstStepAfterALevelSetUpMeasuresFromTheSetUp) {
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    PlayThroughIntro(game);
    TGameData* world = game->GetGameData();
    // A long time in the old level, then the set-up of the next.
    gSettings->mInterfaceClock.SetTime(gSettings->mInterfaceClock.GetTime() + 90000);
    game->SetupLevel();
    EXPECT_EQ(world->mLastFrameTime, gSettings->mInterfaceClock.GetTime());
    world->mGameState = TGame::kStateIntroOut;
    world->mState.mStateTime = 0;
    Step();
    EXPECT_FLOAT_EQ(world->mState.mStateTime, 0.016f);
    EXPECT_NEAR(Fade(game), 0.484f, 1e-5f);
}

TEST_F(GameFlow, AGameScriptWithoutAScreenFadeSaysSoOnceAndPlaysOn) {
    testing::internal::CaptureStderr();
    TModalWindow* modal = new TModalWindow();
    modal->SetName(TGame::kGameModalName);
    mManager->PushModal(modal);
    mManager->DoLuaString(modal, "MakeDialog({ GameWindow({ name = 'maingamewindow', w = 800, "
                                 "h = 600 }) })");
    TGame* game = TWindow::GetCast<TGame>(modal->GetChildWindow("maingamewindow", -1));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->GetScreenFade(), nullptr);
    ASSERT_EQ(StepUntilTop(TGame::kIntroScript), 1);
    mManager->PopModal(TGame::kIntroScript);
    for (int i = 0; i < 40; ++i) {
        Step();
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game->GetGameData()->mGameState, TGame::kStatePlay);
    size_t first = err.find("no \"screenfade\"");
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("no \"screenfade\"", first + 1), std::string::npos) << err;

    // Without a world the frame step does nothing and the animation goes on.
    delete game->mGameData;
    game->mGameData = nullptr;
    TGameLuaAPI::GetInstance()->SetGameData(nullptr);
    EXPECT_TRUE(game->OnTaskAnimate());
    Step();
}

}  // namespace
