// The LAN lobby's screens drawn under Xvfb from the game's own scripts (their pictures kept
// in the artifacts): the lobby with its fields, and the create-game screen its "Host" opens,
// whose "Cancel" takes the lobby back to idle.
#include <gtest/gtest.h>

#include <string>

#include "multiplayer/choose_game_type.h"
#include "multiplayer/lan_lobby.h"
#include "multiplayer/multiplayer.h"
#include "play/game.h"
#include "play/game_window_fixture.h"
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

}  // namespace
