// Progress kept from one game to the next, through the demo's main menu and game window
// under Xvfb on a hand-driven timer: the level 1 won after its tutorial was skipped or run to
// its end is not played again (nor its tutorial) when Play is pressed again, in the same run
// or after the profile was ended and read back from its file; the career choice taken before
// level 2 is the offer the card opens on when level 2 comes again, and taking it keeps it.
#include <gtest/gtest.h>

#include <string>

#include "files/string_table.h"
#include "game_window_fixture.h"
#include "levels/career_choices.h"
#include "levels/restaurant.h"
#include "levels/restaurant_overlay.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "play/level_over.h"
#include "play/tutorial.h"
#include "ui/text.h"

namespace {

char const* const kRestaurant = "prehistoric";
char const* const kPlayer = "Ann";
constexpr unsigned kPlayStepMs = 32;
constexpr unsigned kGameTimeLimitMs = 10 * 60 * 1000;

class ProgressKept : public qztest::CustomersWindowTest {
protected:
    void SetUp() override {
        CustomersWindowTest::SetUp();
        ASSERT_TRUE(mPlatform->InitSound());
        mManager->SetDrawSuspended(true);
        gSettings->CreateNewUser(kPlayer);
        // The menu's first tip was read already.
        gSettings->SetBoolSetting("showmenutip", false);
        UseRealMapScreen();
    }

    // The main menu as the front end opens it, greeting the player.
    void OpenMenu() {
        mManager->GetScript()->DoLuaString(
            "return function() DoModal('scripts/mainmenu_sp.lua') end", -1, 0);
        ASSERT_EQ(TopName(), "mainmenumodal");
    }
    // The menu's Play and the map's, of the level the map checks or the level button named;
    // the game window it opened.
    TGame* Play(char const* levelButton = nullptr) {
        EXPECT_EQ(TopName(), "mainmenumodal");
        TWindow* menu = mManager->GetTopModalWindow();
        static_cast<TModalWindow*>(menu)->PressButton("play");
        PlayFromMap(levelButton);
        EXPECT_GE(StepUntilTop(TGame::kGameModalName, kPlaySteps), 0) << TopName();
        TWindow* modal = mManager->GetTopModalWindow();
        TGame* game = TWindow::GetCast<TGame>(modal->GetChildWindow("maingamewindow", -1));
        EXPECT_NE(game, nullptr);
        return game;
    }
    // The game closed as the pause screen's and the level-over card's "quit" close it.
    void QuitToMenu() {
        Lua("PopModal('scripts/game.lua')");
        // The map that opened the game, built again once its play command goes on, and its
        // "back".
        ASSERT_GE(StepUntilTop("scripts/chooserestaurant.lua", 10), 0) << TopName();
        for (int i = 0; i < 3; ++i) {
            Step();
        }
        static_cast<TModalWindow*>(mManager->GetTopModalWindow())->PressButton("back");
        ASSERT_GE(StepUntilTop("mainmenumodal", 10), 0) << TopName();
        mManager->ClearDestroyedWindows();
    }
    // The program ended and started again: a new profile reads what the old one saved, with
    // the same player selected.
    void RestartProfile() {
        std::string const player = gSettings->GetCurrentUserName().c_str();
        TSettings::DeleteSettings();
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        ASSERT_EQ(std::string(gSettings->GetCurrentUserName().c_str()), player);
    }

    // Play pressed again: after a new start of the program, or in a new game window of the
    // same run.
    TGame* PlayAgain(bool newStart, char const* levelButton = nullptr) {
        if (newStart) {
            RestartProfile();
            if (HasFatalFailure()) {
                return nullptr;
            }
        }
        return Play(levelButton);
    }

    TCareerChoices& Choices(TGame* game) { return game->GetGameData()->mCareerChoices; }
    // The career-choices card on top and slid in; the offer taken with "choose", after a click
    // on it unless it is negative (the offer the card opened on).
    void TakeOffer(int offer) {
        ASSERT_GE(StepUntilTop(TGame::kCareerChoicesScript, 200), 0) << "no career choices";
        TWindow* card = mManager->GetTopModalWindow();
        for (int i = 0; i < 40; ++i) {
            Step();
        }
        if (offer >= 0) {
            mTimer.Advance(100);
            Click(card->GetChildWindow(("offer" + std::to_string(offer)).c_str(), -1));
            Send(TEvent::kIdle);
        }
        mTimer.Advance(100);
        Click(card->GetChildWindow("choose", -1));
        Send(TEvent::kIdle);
        ASSERT_GE(StepUntilTop(TGame::kIntroScript, 200), 0) << "no intro after the choices";
    }
    // The tutorial's steps reported done one after the other, as the game reports them.
    static void RunTutorialThrough(TTutorial& tutorial) {
        for (size_t i = 0; i <= tutorial.GetSteps().size() && tutorial.IsActive(); ++i) {
            TTutorialDef const& step = tutorial.GetSteps()[size_t(tutorial.GetCurrentStep())];
            tutorial.AdvanceState(step.mAction, step.mActionId);
        }
    }
    // The computer plays the level to its level-over card, which counts up to its end.
    void PlayToTheCard(TGame* game) {
        TGameData* world = game->GetGameData();
        game->mAutopilot = true;
        while (world->mGameState == TGame::kStatePlay &&
               gSettings->mGameClock.GetTime() < kGameTimeLimitMs) {
            mTimer.Advance(kPlayStepMs);
            Send(TEvent::kIdle);
        }
        ASSERT_EQ(world->mGameState, TGame::kStateLevelOverOpen);
        TWindow* top = mManager->GetTopModalWindow();
        TLevelOver* card = TWindow::GetCast<TLevelOver>(top->GetChildWindow("leveloverwin", -1));
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->mWon);
        for (int i = 0; i < 400 && card->mStage < TLevelOver::kFinished; ++i) {
            Step();
        }
        ASSERT_EQ(card->mStage, TLevelOver::kFinished);
    }
};

bool HasOverlay(TGameData* world, char const* name) {
    for (TRestaurantOverlay* overlay : world->mRestaurant->mUpgradeOverlays) {
        if (overlay->GetName() == str(name)) {
            return true;
        }
    }
    return false;
}

// Level 1 won after its tutorial ended, and the game closed on the level-over card: Play opens
// level 2 (its career choices) without the tutorial after a new start, and again in a new game
// window of that run.
TEST_F(ProgressKept, AWonTutorialLevelIsNotPlayedAgainNorItsTutorial) {
    struct {
        char const* how;
        bool skip;
        char const* player;
    } const cases[] = {{"skipped", true, kPlayer}, {"run through", false, "Bea"}};
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string("the tutorial ") + c.how);
        if (std::string(gSettings->GetCurrentUserName().c_str()) != c.player) {
            gSettings->CreateNewUser(c.player);
            gSettings->SetBoolSetting("showmenutip", false);
        }
        OpenMenu();
        ASSERT_FALSE(HasFatalFailure());
        TGame* game = Play();
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(gSettings->GetCurrentLevel(), 0);
        PlayThroughIntro(game);
        ASSERT_FALSE(HasFatalFailure());
        TGameData* world = game->GetGameData();
        ASSERT_TRUE(world->mTutorial.IsActive());
        if (c.skip) {
            TWindow* skip = game->GetChildWindow("skiptutorial", -1);
            ASSERT_TRUE(Shown(skip));
            Click(skip);
            Send(TEvent::kIdle);
        } else {
            RunTutorialThrough(world->mTutorial);
        }
        ASSERT_FALSE(world->mTutorial.IsActive());
        PlayToTheCard(game);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_GT(gSettings->GetLevelScore(kRestaurant, 0), 0);
        // The won card offers only "continue": the player closes the game on it, and the quit
        // path tells the game and closes its window before the profile ends.
        game->QuitGame(true);
        QuitToMenu();
        ASSERT_FALSE(HasFatalFailure());

        for (bool newStart : {true, false}) {
            SCOPED_TRACE(newStart ? "after a new start" : "in a new game window");
            // The map checks the level last played, the one won; the player picks level 2.
            game = PlayAgain(newStart, "levelbutton_2");
            ASSERT_NE(game, nullptr);
            EXPECT_EQ(gSettings->GetCurrentLevel(), 1);
            EXPECT_FALSE(game->GetGameData()->mTutorial.IsActive());
            EXPECT_FALSE(Shown(game->GetChildWindow("skiptutorial", -1)));
            EXPECT_GE(StepUntilTop(TGame::kCareerChoicesScript, 200), 0) << TopName();
            QuitToMenu();
            ASSERT_FALSE(HasFatalFailure());
        }
        Lua("PopModal('mainmenumodal')");
        Step();
    }
}

// The offer taken before level 2 (the skull, offer b) is applied at its intro; level 2 played
// again in a new game window, or after a new start, shows the card open on that offer, and
// taking it as it opens keeps the pick and its decor.
TEST_F(ProgressKept, TheCareerChoiceBeforeLevelTwoStaysTakenWhenLevelTwoComesAgain) {
    ASSERT_TRUE(gSettings->RecordLevelScore(kRestaurant, 0, 1500, false));
    gSettings->SetLastCareerLevel(kRestaurant, 1);
    OpenMenu();
    ASSERT_FALSE(HasFatalFailure());
    TGame* game = Play();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(gSettings->GetCurrentLevel(), 1);
    TakeOffer(1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(gSettings->GetCareerChoice(1), 1);
    EXPECT_TRUE(HasOverlay(game->GetGameData(), "decor_skull"));
    PlayThroughIntro(game);
    ASSERT_FALSE(HasFatalFailure());
    QuitToMenu();
    ASSERT_FALSE(HasFatalFailure());

    for (bool newStart : {false, true}) {
        SCOPED_TRACE(newStart ? "after a new start" : "in a new game window");
        game = PlayAgain(newStart);
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(gSettings->GetCurrentLevel(), 1);
        EXPECT_EQ(gSettings->GetCareerChoice(1), 1);
        ASSERT_GE(StepUntilTop(TGame::kCareerChoicesScript, 200), 0) << TopName();
        TWindow* card = mManager->GetTopModalWindow();
        EXPECT_EQ(Choices(game).mCurrentUIChoice, 1);
        EXPECT_TRUE(Shown(card->GetChildWindow("mark1", -1)));
        EXPECT_FALSE(Shown(card->GetChildWindow("mark0", -1)));
        TText* about = TWindow::GetCast<TText>(card->GetChildWindow("chosendescrip", -1));
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(std::string(about->GetText().c_str()),
                  std::string(TPlatform::GetInstance()
                                  ->GetStringTable()
                                  ->GetString(Choices(game).GetCurrentItemLongDescrip(1), "",
                                              "", "", "", "")
                                  .c_str()));
        TakeOffer(-1);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(gSettings->GetCareerChoice(1), 1);
        EXPECT_TRUE(HasOverlay(game->GetGameData(), "decor_skull"));
        EXPECT_FALSE(HasOverlay(game->GetGameData(), "decor_tusks"));
        QuitToMenu();
        ASSERT_FALSE(HasFatalFailure());
    }
}

}  // namespace
