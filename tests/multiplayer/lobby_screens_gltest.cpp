// The LAN lobby's screens drawn under Xvfb from the game's own scripts (their pictures kept
// in the artifacts): the lobby with its fields, and the create-game screen its "Host" opens,
// whose "Cancel" takes the lobby back to idle.
#include <gtest/gtest.h>

#include <string>

#include "multiplayer/choose_game_type.h"
#include "multiplayer/lan_lobby.h"
#include "multiplayer/multiplayer.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/game_window_fixture.h"
#include "play/tutorial.h"
#include "ui/text.h"
#include "ui/text_edit.h"

namespace {

class LobbyScreens : public qztest::GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        while (TChooseGameType::PreLoadLevels()) {
        }
        mMultiplayer = TMultiplayer::CreateInstance();
        // The lesson's offer is declined: the lobby opens straight away.
        gSettings->HideMPTutorial(true);
    }
    void TearDown() override {
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        TMultiplayer::Release();
        TChooseGameType::ReleaseLevels();
        GameWindowTest::TearDown();
    }
    TWindow* Find(char const* name) {
        return mManager->GetTopModalWindow()->GetChildWindow(name, -1);
    }
    void Pass() {
        mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
        Step();
    }
    TMultiplayer* mMultiplayer = nullptr;
};

TEST_F(LobbyScreens, TheLobbyAndTheCreateGameScreenAreDrawnAndCancelGoesBackToIdle) {
    gSettings->SetUserName(gSettings->GetCurrentUser(), "Ann");
    mManager->GetScript()->DoLuaString(
        "return function() DoModal('scripts/multiplayer/lobby.lua') end", -1, 0);
    Pass();
    ASSERT_EQ(TopName(), "mplobby");
    Frame("lobby.png");
    for (char const* name : {"title", "playername", "hostport", "hostgame", "hostrandom",
                             "joinaddress", "joingame", "practice", "back", "status", "cancel"}) {
        EXPECT_NE(Find(name), nullptr) << name;
    }
    EXPECT_EQ(LuaText("GetWindowText('hostport')"), "28760");
    // The player's name as typed, not looked up in the string sheet.
    EXPECT_EQ(LuaText("GetWindowText('playername')"), "Ann");
    EXPECT_EQ(LuaText("tostring(IsEnabled('cancel'))"), "false");

    Click(Find("hostgame"));
    for (int i = 0; i < 10 && TopName() != "creategame"; ++i) {
        Pass();
    }
    ASSERT_EQ(TopName(), "creategame");
    EXPECT_EQ(std::string(mMultiplayer->GetLobby()->GetStateWord().c_str()), "choosing");
    EXPECT_EQ(LuaText("tostring(IsEnabled('ok'))"), "false");
    Frame("create_game.png");

    Click(Find("cancel"));
    for (int i = 0; i < 10 && TopName() != "mplobby"; ++i) {
        Pass();
    }
    EXPECT_EQ(TopName(), "mplobby");
    EXPECT_EQ(std::string(mMultiplayer->GetLobby()->GetStateWord().c_str()), "idle");
}

TEST_F(LobbyScreens, PracticeFromTheCreateGameScreenPlaysAgainstTheComputer) {
    gSettings->SetMultiplayer("multi");
    mManager->GetScript()->DoLuaString(
        "return function() DoModal('scripts/multiplayer/lobby.lua') end", -1, 0);
    Pass();
    ASSERT_EQ(TopName(), "mplobby");
    Click(Find("practice"));
    for (int i = 0; i < 10 && TopName() != "creategame"; ++i) {
        Pass();
    }
    ASSERT_EQ(TopName(), "creategame");
    Click(Find("button_1"));
    Pass();
    EXPECT_EQ(LuaText("tostring(IsEnabled('ok'))"), "true");
    Click(Find("ok"));
    EXPECT_GE(StepUntilTop("scripts/game.lua", 400), 0) << TopName();
    // Practice is a game on this machine, whatever an earlier online game left set.
    EXPECT_FALSE(gSettings->MultiPlayerGame(false));
    EXPECT_TRUE(gSettings->mMultiplayerLevelTest);

    // The rival is chosen first, then the two-player intro card comes up, to be played
    // against the computer.
    ASSERT_GE(StepUntilTop(TGame::kCareerChoicesScript, 200), 0) << TopName();
    for (int i = 0; i < 40; ++i) {
        Step();
    }
    Click(Find("choose"));
    ASSERT_GE(StepUntilTop(TGame::kMPIntroScript, 200), 0) << TopName();
    for (char const* name : {"introbackground", "letsplay"}) {
        EXPECT_NE(Find(name), nullptr) << name;
    }
    for (int i = 0; i < 60; ++i) {
        Step();
    }
    Picture("practice_intro.png");
    EXPECT_EQ(TopName(), TGame::kMPIntroScript);
}

// The lobby's "tutorial": the two-player card with the lesson's words, then the lesson's first
// box over the floor.
TEST_F(LobbyScreens, TheTutorialOpensTheTwoPlayerCardAndThenTheLessonsFirstBox) {
    mManager->GetScript()->DoLuaString(
        "return function() DoModal('scripts/multiplayer/lobby.lua') end", -1, 0);
    Pass();
    ASSERT_EQ(TopName(), "mplobby");
    Click(Find("tutorial"));
    for (int i = 0; i < 400 && TopName() != "scripts/careerchoices.lua" &&
                    TopName() != TGame::kMPIntroScript;
         ++i) {
        Pass();
    }
    if (TopName() == "scripts/careerchoices.lua") {
        for (int i = 0; i < 60; ++i) {
            Step();
        }
        Lua("SelectCareerOffer(0)");
        Click(Find("choose"));
    }
    ASSERT_GE(StepUntilTop(TGame::kMPIntroScript), 0) << TopName();
    EXPECT_FALSE(gSettings->MultiPlayerGame(false));
    EXPECT_TRUE(gSettings->IsMPTutorialLevel());
    for (int i = 0; i < 60; ++i) {
        Step();
    }
    TText* words = TWindow::GetCast<TText>(Find("endlessshiftintro"));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(std::string(words->GetText().c_str()), LuaText("GetString('mptutorial_intro')"));
    Picture("mp_tutorial_intro.png");

    Click(Find("letsplay"));
    ASSERT_GE(StepUntilTop(TGame::kGameModalName), 0);
    TGame* game = TWindow::GetCast<TGame>(Find("maingamewindow"));
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    for (int i = 0; i < 40 && world->mGameState != TGame::kStatePlay; ++i) {
        Step();
    }
    ASSERT_EQ(world->mGameState, TGame::kStatePlay);
    TTutorial& tutorial = world->mTutorial;
    ASSERT_TRUE(tutorial.IsActive());
    ASSERT_EQ(tutorial.GetCurrentStep(), 0);
    TTutorialDef const& first = tutorial.GetSteps().front();
    EXPECT_EQ(std::string(first.mTextName.c_str()), "mptutorial_1");
    ASSERT_GE(first.mBoxX, 0);
    // The box is what the lesson draws: the frame without it differs there.
    std::vector<TColor32> with = Frame("mp_tutorial_step1.png");
    tutorial.SetActive(false);
    std::vector<TColor32> without = Frame();
    tutorial.SetActive(true);
    int changed = 0;
    for (int y = int(first.mBoxY) - 50; y < int(first.mBoxY) + 50; ++y) {
        for (int x = int(first.mBoxX) - 140; x < int(first.mBoxX) + 140; ++x) {
            changed += with[size_t(y) * 800 + size_t(x)].Red() !=
                               without[size_t(y) * 800 + size_t(x)].Red()
                           ? 1
                           : 0;
        }
    }
    EXPECT_GT(changed, 280 * 100 / 2) << "no box drawn";
}

// While the player has not declined it, the lobby offers the lesson as it opens; after "no"
// it opens without the offer.
TEST_F(LobbyScreens, TheLobbyOffersTheLessonUntilItIsDeclined) {
    gSettings->HideMPTutorial(false);
    ASSERT_TRUE(gSettings->ShowMPTutorial());
    mManager->GetScript()->DoLuaString(
        "return function() DoModal('scripts/multiplayer/lobby.lua') end", -1, 0);
    for (int i = 0; i < 10 && !Find("no"); ++i) {
        Pass();
    }
    TWindow* no = Find("no");
    ASSERT_NE(no, nullptr) << "no offer over " << TopName();
    EXPECT_EQ(LuaText("GetWindowText('body')"), LuaText("GetString('mplobby_tutorialoffer')"));
    Frame("mp_tutorial_offer.png");
    Click(no);
    for (int i = 0; i < 10 && TopName() != "mplobby"; ++i) {
        Pass();
    }
    ASSERT_EQ(TopName(), "mplobby");
    Pass();
    EXPECT_FALSE(gSettings->ShowMPTutorial());

    // Back, and the lobby's wait ends once its window is gone.
    Click(Find("back"));
    for (int i = 0; i < 20 && mManager->GetScript()->CoroutineActive(); ++i) {
        Pass();
    }
    ASSERT_NE(TopName(), "mplobby");
    ASSERT_FALSE(mManager->GetScript()->CoroutineActive());
    mManager->GetScript()->DoLuaString(
        "return function() DoModal('scripts/multiplayer/lobby.lua') end", -1, 0);
    for (int i = 0; i < 10; ++i) {
        Pass();
    }
    EXPECT_EQ(TopName(), "mplobby") << "offered again after no";
}

}  // namespace
