// A level edited in the level editor and played by the computer to its end under Xvfb, on a
// scratch copy of the demo's asset folder: the game reads the edited twin, at fixed 32-ms
// steps with drawing switched off.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "edited_play_fixture.h"
#include "editors/level_editor.h"
#include "levels/level_manager.h"
#include "play/score_manager.h"
#include "ui/text.h"

namespace {

class EditedLevelPlay : public qztest::EditedPlayTest {
protected:
    void Type(TWindow* editor, char const* name, char const* text) {
        TText* field = TWindow::GetCast<TText>(editor->GetChildWindow(name, -1));
        ASSERT_NE(field, nullptr) << name;
        field->SetText(text);
    }
};

TEST_F(EditedLevelPlay, TheComputerPlaysTheEditedSecondLevelToItsEnd) {
    TPlatform::SetConfig(TPlatform::kCheatMode, "1");
    gSettings->CreateNewUser("Ann");
    gSettings->SetCurrentUser(0, true);
    ASSERT_TRUE(gSettings->RecordLevelScore("prehistoric", 0, 1000, false));

    // The editor: level 2 with a lower goal and its first group sooner, in other colours.
    testing::internal::CaptureStderr();
    TModalWindow* modal = new TModalWindow();
    modal->SetName("scripts/editors/leveleditor.lua");
    mManager->PushModal(modal);
    ASSERT_TRUE(mManager->RunScript(modal, "scripts/editors/leveleditor.lua"));
    TLevelEditor* editor =
        TWindow::GetCast<TLevelEditor>(modal->GetChildWindow("leveleditorwindow", -1));
    ASSERT_NE(editor, nullptr);
    editor->IncrementLevel(1, false);
    ASSERT_EQ(gSettings->GetCurrentLevel(), 1);
    Type(editor, "goalval", "150");
    editor->SetupCustomers();
    Type(editor, "timeval0", "1000");
    Type(editor, "defval0", "yb");
    editor->RecordCustomers();
    mManager->PopModal("scripts/editors/leveleditor.lua");
    mManager->ClearDestroyedWindows();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(std::filesystem::exists(
        mCopy.Join("assets/downloads/_default/restaurants/prehistoric/levels/level_002.xml_loc")));

    // The game plays it, from its twin.
    TGame* game = StartLevel("prehistoric", 1);
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    TLevelManager* levels = world->mLevelManager;
    EXPECT_TRUE(levels->IsLocalLevel());
    EXPECT_EQ(levels->GetCurrentGoal(), 150);
    EXPECT_EQ(levels->GetGroupTime(0), 1000);
    EXPECT_EQ(std::string(levels->GetGroupDef(0).c_str()), "yb");
    EXPECT_EQ(levels->NumPartiesInLevel(), 5);

    PlayToTheEnd(game);
    ASSERT_EQ(world->mGameState, TGame::kStateLevelOverOpen);
    TScoreManager* scores = world->mScoreManager;
    EXPECT_GE(scores->mState.mScore[0] - scores->mState.mLevelStartScore[0], 150);
    EXPECT_EQ(int(levels->mState.mPartiesCreated), 5);
    TPlatform::SetConfig(TPlatform::kCheatMode, "0");
}

}  // namespace
