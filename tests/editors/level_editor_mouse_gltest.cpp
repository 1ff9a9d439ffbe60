// The level editor's floor editing under Xvfb on a scratch copy of the demo's assets (the hit
// tests read the furniture's art): the mouse modes through the editor's window, the grid size
// typed into its fields, and the markers between tables that would be joined in play, drawn
// (build/artifacts/level_editor_layout.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "edited_play_fixture.h"
#include "editors/level_editor.h"
#include "graphics/renderer.h"
#include "levels/level_layout.h"
#include "levels/level_manager.h"
#include "levels/restaurant_settings.h"
#include "play/game_data.h"
#include "stations/bar.h"
#include "stations/chair.h"
#include "stations/table.h"
#include "support/test_display.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/text.h"

namespace {

char const kEditorScript[] = "scripts/editors/leveleditor.lua";

std::string P(TPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

class LevelEditorMouse : public qztest::EditedPlayTest {
protected:
    // The demo's merge distance replaced before the editor reads it.
    void SetMergeDistance(int distance) {
        std::string path = mCopy.Join("assets/config/global.xml");
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::string xml = text.str();
        std::string const key = "<tablemergedistance>100</tablemergedistance>";
        size_t at = xml.find(key);
        ASSERT_NE(at, std::string::npos);
        xml.replace(at, key.size(), "<tablemergedistance>" + std::to_string(distance) +
                                        "</tablemergedistance>");
        std::ofstream(path) << xml;
    }
    TLevelEditor* Open() {
        TPlatform::SetConfig(TPlatform::kCheatMode, "1");
        testing::internal::CaptureStderr();
        TModalWindow* modal = new TModalWindow();
        modal->SetName(kEditorScript);
        mManager->PushModal(modal);
        EXPECT_TRUE(mManager->RunScript(modal, kEditorScript));
        testing::internal::GetCapturedStderr();
        mEditor = TWindow::GetCast<TLevelEditor>(modal->GetChildWindow("leveleditorwindow", -1));
        EXPECT_NE(mEditor, nullptr);
        return mEditor;
    }
    TGameData* World() { return mEditor->GetWorld(); }
    TLevelLayout& Layout() { return mEditor->GetLevelManager()->GetLayout(); }
    // A press and release at p in the mode, as the window manager delivers them; the result
    // of the press.
    bool Click(int mode, TPoint p) {
        mEditor->SetMouseMode(mode);
        bool handled = mEditor->OnMouseDown(p);
        mEditor->OnMouseUp(p);
        return handled;
    }
    static TPoint Middle(TRect const& box) {
        return TPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    }
    bool OnAnyTable(TPoint p) {
        for (TTable* table : World()->mTables) {
            TRect box = table->BoundingBox();
            if (box.left - 60 <= p.x && p.x < box.right + 60 && box.top - 60 <= p.y &&
                p.y < box.bottom + 60) {
                return true;
            }
        }
        return false;
    }
    // A point of the floor well away from every table.
    TPoint Free() {
        for (int y = 150; y < 500; y += 10) {
            for (int x = 100; x < 700; x += 10) {
                if (!OnAnyTable(TPoint(x, y))) {
                    return TPoint(x, y);
                }
            }
        }
        ADD_FAILURE() << "no free floor";
        return TPoint(0, 0);
    }
    // Where a table built at the cell stands once snapped to the walking grid.
    TPoint Snapped(int row, int column, int seats) {
        int colours[8] = {5, 5, 5, 5, 5, 5, 5, 5};
        TTable probe(TRestaurantSettings::GetInstance()->GetSeatingFolder(), 0, seats, colours,
                     TPoint(0, 0), true, 0, nullptr);
        probe.SetLocation(Layout().GetTableLocation(row, column, seats), true);
        return probe.GetLocation();
    }
    void TypeGrid(char const* name, char const* text) {
        TText* field = TWindow::GetCast<TText>(mEditor->GetChildWindow(name, -1));
        ASSERT_NE(field, nullptr);
        field->SetText(text);
        TMessage message(TMessage::kTextEditChanged, name, field);
        EXPECT_FALSE(mEditor->OnMessage(&message)) << name << " " << text;
    }

    TLevelEditor* mEditor = nullptr;
};

TEST_F(LevelEditorMouse, AddingDeletingRecolouringAndZoningTables) {
    ASSERT_NE(Open(), nullptr);
    std::list<TTable*>& tables = World()->mTables;
    ASSERT_FALSE(tables.empty());
    size_t count = tables.size();
    TPoint onTable = Middle(tables.front()->BoundingBox());

    // On a table or off the screen nothing is added.
    EXPECT_FALSE(Click(2, onTable));
    EXPECT_FALSE(Click(3, TPoint(-5, 300)));
    EXPECT_FALSE(Click(4, TPoint(300, 600)));
    EXPECT_EQ(tables.size(), count);

    // On the floor: grey chairs at the cell's snapped table position.
    TPoint free = Free();
    int row = 0, column = 0;
    Layout().PointToGrid(free, &row, &column, 0.0f);
    EXPECT_TRUE(Click(2, free));
    ASSERT_EQ(tables.size(), count + 1);
    TTable* added = tables.back();
    EXPECT_EQ(added->GetSeatCount(), 2);
    EXPECT_EQ(P(added->GetLocation()), P(Snapped(row, column, 2)));
    ASSERT_EQ(added->mChairs.size(), 2u);
    for (TChair* chair : added->mChairs) {
        EXPECT_EQ(chair->GetColor(), 5);
    }

    // Chair colours cycle red ... grey, no colour, red.
    TPoint chair = Middle(added->mChairs.back()->BoundingBox());
    std::string colours;
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(Click(5, chair));
        colours += std::to_string(added->mChairs.back()->GetColor());
    }
    EXPECT_EQ(colours, "60123456");
    EXPECT_EQ(added->mChairs.front()->GetColor(), 5);

    // Zones cycle -1, 0, 1, -1 on the first table under the point.
    TTable* first = tables.front();
    first->SetZone(-1, true);
    std::string zones;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Click(6, onTable));
        zones += std::to_string(first->mState.mZone) + " ";
    }
    EXPECT_EQ(zones, "0 1 -1 0 ");
    EXPECT_FALSE(Click(6, TPoint(5, 5)));

    // Deleting takes the table under the point; a miss deletes nothing.
    EXPECT_FALSE(Click(1, TPoint(5, 5)));
    EXPECT_TRUE(Click(1, Middle(added->BoundingBox())));
    EXPECT_EQ(tables.size(), count);
    EXPECT_EQ(std::find(tables.begin(), tables.end(), added), tables.end());

    // The screen's far corner is the grid's last row and column, not one beyond.
    EXPECT_TRUE(Click(2, TPoint(799, 599)));
    ASSERT_EQ(tables.size(), count + 1);
    EXPECT_EQ(P(tables.back()->GetLocation()), P(Snapped(Layout().mRows - 1, Layout().mColumns - 1, 2)));
}

TEST_F(LevelEditorMouse, DraggingTablesAndBarsAndTurningBars) {
    ASSERT_NE(Open(), nullptr);
    TTable* table = World()->mTables.front();
    int seats = table->GetSeatCount();
    mEditor->SetMouseMode(0);
    EXPECT_TRUE(mEditor->OnMouseDown(Middle(table->BoundingBox())));
    EXPECT_TRUE(mEditor->IsDragging());
    EXPECT_FALSE(mEditor->OnMouseMove(TPoint(-1, 10)));
    TPoint before = table->GetLocation();
    EXPECT_EQ(P(table->GetLocation()), P(before));
    EXPECT_FALSE(mEditor->OnMouseMove(TPoint(400, 300)));
    int row = 0, column = 0;
    Layout().PointToGrid(TPoint(400, 300), &row, &column, 0.0f);
    EXPECT_EQ(P(table->GetLocation()), P(Snapped(row, column, seats)));
    EXPECT_FALSE(mEditor->OnMouseUp(TPoint(400, 300)));
    EXPECT_FALSE(mEditor->IsDragging());
    // After the release moving drags nothing.
    mEditor->OnMouseMove(TPoint(200, 200));
    EXPECT_EQ(P(table->GetLocation()), P(Snapped(row, column, seats)));
    EXPECT_FALSE(mEditor->OnMouseDown(TPoint(2, 2)));

    // A bar, added by its button, comes before the tables; turning it is not handled.
    mEditor->ToggleStation(TLevelEditor::kBarKind, 0);
    ASSERT_FALSE(World()->mBars.empty());
    TBar* bar = World()->mBars[0];
    ASSERT_NE(bar, nullptr);
    bool flipped = bar->IsFlipped();
    EXPECT_FALSE(Click(7, Middle(bar->BoundingBox())));
    EXPECT_NE(bar->IsFlipped(), flipped);
    TRect box = bar->BoundingBox();
    EXPECT_FALSE(Click(7, TPoint(box.right + 5, box.bottom + 5)));
    EXPECT_NE(bar->IsFlipped(), flipped);
    mEditor->SetMouseMode(0);
    ASSERT_TRUE(mEditor->OnMouseDown(Middle(bar->BoundingBox())));
    mEditor->OnMouseMove(TPoint(120, 200));
    Layout().PointToGrid(TPoint(120, 200), &row, &column, 0.0f);
    EXPECT_EQ(P(bar->GetLocation()), P(Layout().GetBarLocation(row, column, TBar::kSeatCount)));
    mEditor->OnMouseUp(TPoint(120, 200));
}

TEST_F(LevelEditorMouse, TheGridFieldsTakeSizesFromElevenAndSave) {
    ASSERT_NE(Open(), nullptr);
    std::string level = mCopy.Join(
        "assets/downloads/_default/restaurants/prehistoric/levels/level_001.xml_loc");
    int rows = Layout().mRows;
    TypeGrid("gridrows", "1");
    TypeGrid("gridrows", "10");
    EXPECT_EQ(Layout().mRows, rows);
    EXPECT_FALSE(std::filesystem::exists(level));
    TypeGrid("gridrows", "12");
    EXPECT_EQ(Layout().mRows, 12);
    EXPECT_TRUE(std::filesystem::exists(level));
    EXPECT_EQ(std::string(mEditor->GetWindowText("gridrows").c_str()), "12");
    EXPECT_NE(qztest::ReadWholeFile(level).find("rows=\"12\""), std::string::npos);
    // More columns than a level can hold are refused.
    testing::internal::CaptureStderr();
    TypeGrid("gridcols", "5000");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("more than a level can hold"),
              std::string::npos);
    EXPECT_EQ(Layout().mColumns, 23);
    TypeGrid("gridcols", "30");
    EXPECT_EQ(Layout().mColumns, 30);
    // Other text changes go on up; other messages stop here.
    TMessage other(TMessage::kTextEditChanged, "goalval", nullptr);
    EXPECT_FALSE(mEditor->OnMessage(&other));
    TMessage button(TMessage::kTextEditChanged - 1, "gridrows", nullptr);
    EXPECT_TRUE(mEditor->OnMessage(&button));
}

TEST_F(LevelEditorMouse, MarkersTravelBetweenTablesThatWouldJoin) {
    SetMergeDistance(60);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(mEditor->GetTableMergeDistance(), 60);
    TGameData* world = World();
    std::string folder = TRestaurantSettings::GetInstance()->GetSeatingFolder().c_str();
    int colours[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    struct Case {
        char const* what;
        int seatsB;
        bool open;
        int zoneA, zoneB;
        bool marker;
    } const cases[] = {
        {"open floor", 4, true, 0, 1, true},
        {"assigned, other zones", 4, false, 0, 1, false},
        {"assigned, same zone", 4, false, 1, 1, true},
        {"assigned, a shared table", 4, false, -1, 1, true},
        {"a six-seat table", 6, true, 0, 0, false},
    };
    mTimer.Set(2500);  // a quarter of the way from A to B
    TPoint a(400, 260), b(400, 310), marker(400, 272);
    for (Case const& c : cases) {
        for (TTable* table : world->mTables) {
            delete table;
        }
        world->mTables.clear();
        TTable* ta = new TTable(folder.c_str(), 0, 4, colours, a, true, 0, nullptr);
        TTable* tb = new TTable(folder.c_str(), 0, c.seatsB, colours, b, true, 0, nullptr);
        ta->SetZone(c.zoneA, true);
        tb->SetZone(c.zoneB, true);
        world->mTables.push_back(ta);
        world->mTables.push_back(tb);
        mEditor->SetButtonVal("table_open", c.open);
        mEditor->SetButtonVal("table_assigned", !c.open);
        mEditor->ShowUI();  // the panels off, the floor in view
        TRenderer* renderer = TRenderer::GetInstance();
        ASSERT_TRUE(renderer->BeginDraw(false));
        mEditor->Draw();
        TColor32 at = qztest::TTestDisplay::Pixel(marker.x, marker.y);
        TColor32 beside = qztest::TTestDisplay::Pixel(marker.x + 14, marker.y);
        if (c.what == cases[0].what) {
            qztest::TTestDisplay::SaveFrame("level_editor_layout.png", 800, 600);
        }
        renderer->EndDraw(true);
        mEditor->ShowUI();
        bool red = at.Red() > 230 && at.Green() < 25 && at.Blue() < 25;
        EXPECT_EQ(red, c.marker) << c.what;
        EXPECT_FALSE(beside.Red() > 230 && beside.Green() < 25 && beside.Blue() < 25) << c.what;
    }
}

// What the editor saved, built again by a new level world as the game builds it, then opened
// by the game and played by the computer to the level-over card.
TEST_F(LevelEditorMouse, TheGameBuildsTheEditedFloorAsItWasLeft) {
    ASSERT_NE(Open(), nullptr);
    std::list<TTable*>& tables = World()->mTables;
    ASSERT_GE(tables.size(), 2u);
    // A table moved to the middle, a new one added, a zone and a chair colour changed.
    TTable* moved = tables.front();
    mEditor->SetMouseMode(0);
    ASSERT_TRUE(mEditor->OnMouseDown(Middle(moved->BoundingBox())));
    mEditor->OnMouseMove(TPoint(400, 330));
    mEditor->OnMouseUp(TPoint(400, 330));
    ASSERT_TRUE(Click(3, Free()));
    TTable* zoned = tables.back();
    ASSERT_TRUE(Click(6, Middle(zoned->BoundingBox())));
    ASSERT_TRUE(Click(5, Middle(zoned->mChairs.front()->BoundingBox())));
    // Three bars, the second taken away again and the third turned round.
    for (int slot : {0, 1, 2, 1}) {
        // As a press of the bar's box: the call, then the box changes its own state.
        std::string name = "bar" + std::to_string(slot + 1);
        mEditor->ToggleStation(TLevelEditor::kBarKind, slot);
        mEditor->SetButtonVal(name.c_str(), !mEditor->GetButtonVal(name.c_str()));
    }
    ASSERT_EQ(World()->mBars.size(), 3u);
    ASSERT_EQ(World()->mBars[1], nullptr);
    TBar* turned = World()->mBars[2];
    ASSERT_NE(turned, nullptr);
    turned->SetLocation(Layout().GetBarLocation(8, 18, TBar::kSeatCount));
    ASSERT_FALSE(Click(7, Middle(turned->BoundingBox())));
    bool facing = turned->IsFlipped();

    auto describe = [](std::list<TTable*> const& list) {
        std::vector<std::string> seen;
        for (TTable* table : list) {
            std::string line = P(table->GetLocation()) + " seats " +
                               std::to_string(table->GetSeatCount()) + " zone " +
                               std::to_string(table->mState.mZone) + " chairs ";
            for (TChair* chair : table->mChairs) {
                line += std::to_string(chair->GetColor());
            }
            seen.push_back(line);
        }
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    std::vector<std::string> edited = describe(tables);
    TPoint barAt = turned->GetLocation();
    mEditor->SaveLevelData();

    TGameData world;
    world.mLevelManager = new TLevelManager(TLevelManager::kCareer);
    world.mLevelManager->mWorld = &world;
    world.mLevelManager->SetupLevel();
    world.mLevelManager->SetupTables(&world.mTables, &world.mBars,
                                     gSettings->GetCurrentRestaurantFolder(), nullptr);
    EXPECT_EQ(describe(world.mTables), edited);
    // The empty slot is not written: the turned bar is the second of the level.
    ASSERT_EQ(world.mBars.size(), 2u);
    EXPECT_EQ(P(world.mBars[1]->GetLocation()), P(barAt));
    EXPECT_EQ(world.mBars[1]->IsFlipped(), facing);

    // The game opens the level on that floor, and the computer plays it to its end.
    mManager->PopModal(kEditorScript);
    mManager->ClearDestroyedWindows();
    gSettings->CreateNewUser("Ann");
    gSettings->SetCurrentUser(0, true);
    TGame* game = StartLevel("prehistoric", 0);
    ASSERT_NE(game, nullptr);
    TGameData* played = game->GetGameData();
    EXPECT_TRUE(played->mLevelManager->IsLocalLevel());
    EXPECT_EQ(describe(played->mTables), edited);
    ASSERT_EQ(played->mBars.size(), 2u);
    ASSERT_NE(played->mBars[1], nullptr);
    EXPECT_EQ(played->mBars[1]->IsFlipped(), facing);
    // The first level's tutorial waits for a person: the computer plays without it.
    if (played->mTutorial.IsActive()) {
        game->DoSkipTutorial();
    }
    PlayToTheEnd(game);
    TLevelManager* levels = played->mLevelManager;
    EXPECT_EQ(int(levels->mState.mPartiesCreated), levels->NumPartiesInLevel());
}

// A level in the old grid form is written in the XML form by the first recording, kept as it
// is: read back, its 4-seat tables stand higher (half a row, before the walking grid's snap)
// and its 6-seat tables lower (a quarter row), its 2-seat tables where they were.
TEST_F(LevelEditorMouse, AGridFormLevelIsWrittenInTheXmlForm) {
    std::string path =
        mCopy.Join("assets/downloads/_default/restaurants/prehistoric/levels/level_001.xml");
    std::string xml = qztest::ReadWholeFile(path);
    size_t from = xml.find("<xmllayout");
    size_t to = xml.find("</xmllayout>");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    std::string grid(16 * 23, '.');
    grid[23 * 5 + 5] = '6';
    grid[23 * 8 + 12] = '4';
    grid[23 * 13 + 18] = '2';
    std::string text;
    for (int r = 0; r < 16; ++r) {
        text += grid.substr(size_t(r) * 23, 23) + "\n";
    }
    xml.replace(from, to + std::string("</xmllayout>").size() - from, "<layout>" + text + "</layout>");
    std::ofstream(path) << xml;

    ASSERT_NE(Open(), nullptr);
    auto ys = [](std::list<TTable*> const& tables) {
        std::map<int, int> bySeats;
        for (TTable* table : tables) {
            bySeats[table->GetSeatCount()] = table->GetLocation().y;
        }
        return bySeats;
    };
    std::map<int, int> grown = ys(World()->mTables);
    ASSERT_EQ(grown.size(), 3u);
    mEditor->SaveLevelData();
    std::string saved = qztest::ReadWholeFile(path + "_loc");
    EXPECT_NE(saved.find("<xmllayout"), std::string::npos);
    EXPECT_EQ(saved.find("<layout>"), std::string::npos);

    TGameData world;
    world.mLevelManager = new TLevelManager(TLevelManager::kCareer);
    world.mLevelManager->mWorld = &world;
    world.mLevelManager->SetupLevel();
    world.mLevelManager->SetupTables(&world.mTables, &world.mBars,
                                     gSettings->GetCurrentRestaurantFolder(), nullptr);
    std::map<int, int> read = ys(world.mTables);
    ASSERT_EQ(read.size(), 3u);
    std::string shifts;
    for (auto const& entry : read) {
        shifts += std::to_string(entry.first) + ": " +
                  std::to_string(entry.second - grown[entry.first]) + " ";
    }
    EXPECT_EQ(shifts, "2: 0 4: -10 6: 10 ");
}

}  // namespace
