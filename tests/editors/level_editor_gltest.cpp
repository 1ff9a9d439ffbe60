// The level editor drawn under Xvfb on the demo restaurant: the floor of level 4 as the game
// draws it, with its bench and tables, under the editor's panels (build/artifacts/
// level_editor.png) and with the panels hidden.
#include <gtest/gtest.h>

#include "editors/level_editor.h"
#include "graphics/renderer.h"
#include "play/game_data.h"
#include "play/game_window_fixture.h"
#include "stations/table.h"
#include "support/test_display.h"
#include "ui/modal_window.h"

namespace {

class LevelEditorDraw : public qztest::GameWindowTest {
protected:
    // The frame as the window manager draws it; the pixel at p of it.
    TColor32 Frame(char const* artifact, TPoint p) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        mManager->DrawLayer(TWindow::kDrawNormal);
        if (artifact) {
            EXPECT_TRUE(qztest::TTestDisplay::SaveFrame(artifact, 800, 600));
        }
        TColor32 pixel = qztest::TTestDisplay::Pixel(p.x, p.y);
        renderer->EndDraw(true);
        return pixel;
    }
};

TEST_F(LevelEditorDraw, TheFloorOfLevelFourWithItsStationsAndTables) {
    // Without cheat mode nothing is written into the project's assets.
    testing::internal::CaptureStderr();
    mManager->GetScript()->DoLuaString(
        "return function() DoModal('scripts/editors/leveleditor.lua') end", -1, 0);
    TLevelEditor* editor = TWindow::GetCast<TLevelEditor>(
        mManager->GetTopModalWindow()->GetChildWindow("leveleditorwindow", -1));
    ASSERT_NE(editor, nullptr);
    editor->IncrementLevel(3, false);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(gSettings->GetCurrentLevel(), 3);
    TGameData* world = editor->GetWorld();
    ASSERT_EQ(world->mTables.size(), 4u);
    EXPECT_TRUE(editor->GetButtonVal("bench"));
    EXPECT_FALSE(editor->GetButtonVal("podium"));
    Step();
    Frame("level_editor.png", TPoint(0, 0));

    // With the panels hidden the tables stand on the floor: a table's middle is drawn by the
    // table, not by the floor behind it.
    editor->ShowUI();
    TTable* table = world->mTables.back();
    TPoint middle = table->GetLocation();
    Step();
    TColor32 withTables = Frame("level_editor_floor.png", middle);
    std::list<TTable*> tables;
    tables.swap(world->mTables);
    TColor32 floor = Frame(nullptr, middle);
    tables.swap(world->mTables);
    EXPECT_NE(withTables.Red() * 65536 + withTables.Green() * 256 + withTables.Blue(),
              floor.Red() * 65536 + floor.Green() * 256 + floor.Blue());
    editor->ShowUI();
    TModalWindow* modal = TWindow::GetCast<TModalWindow>(mManager->GetTopModalWindow());
    ASSERT_NE(modal, nullptr);
    EXPECT_NE(modal->GetChildWindow("uiwindow", -1)->GetFlags() & TWindow::kWindowEnabled, 0u);

    // The schedule's first page shows the level's first groups.
    modal->PressButton("schedule");
    Step();
    EXPECT_EQ(std::string(editor->GetWindowText("timeval0").c_str()), "2000");
    EXPECT_EQ(std::string(editor->GetWindowText("defval0").c_str()), "rrgg");
    Frame("level_editor_schedule.png", TPoint(0, 0));
}

}  // namespace
