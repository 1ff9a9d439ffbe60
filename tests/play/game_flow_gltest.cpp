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
#include "game_window_fixture.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

using qztest::TTestDisplay;

class GameFlow : public qztest::GameWindowTest {};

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
    // The phone station's dialogs wait hidden, each with its buttons and their pictures.
    for (int count = 2; count <= 4; ++count) {
        TWindow* box = game->GetChildWindow(str::getFormatted("phonebox%d", count), -1);
        ASSERT_NE(box, nullptr) << "phonebox" << count;
        EXPECT_FALSE(Shown(box)) << "phonebox" << count;
        for (int slot = 1; slot <= 4; ++slot) {
            TWindow* button = box->GetChildWindow(str::getFormatted("phone%d", slot), -1);
            EXPECT_EQ(button != nullptr, slot <= count) << "phonebox" << count << " phone" << slot;
            for (int k = 0; button && k < 3; ++k) {
                EXPECT_NE(button->GetChildWindow(str::getFormatted("image%d", k), -1), nullptr);
            }
        }
    }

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
    // The career's card offers upgrades (the two-player game's offers rivals).
    TText* hint = TWindow::GetCast<TText>(choices->GetChildWindow("hint", -1));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(std::string(hint->GetText().c_str()), LuaText("GetString('CAREER_HINT')"));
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
    // The demo's second restaurant follows the first.
    EXPECT_EQ(std::string(gSettings->GetCurrentRestaurantName().c_str()), "medieval");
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
