// Tables built from layouts with the demo restaurant's art under Xvfb: the information
// animation exists only once its sheet is a GL texture, and then every table of every demo
// level has its chairs in the layout's colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "levels/level_manager.h"
#include "levels_fixture.h"
#include "people/ram_animation.h"
#include "stations/chair.h"
#include "stations/game_lua_api.h"
#include "stations/table.h"
#include "support/test_display.h"

namespace {

// Reads tables back as strings of chair colour letters and compares them with what the layout
// asked for, once for a table built by hand and otherwise for tables that TLevelManager puts into
// mTables. SetUp copies the demo art and picks the restaurant, and each test then opens a
// TTestDisplay before its first table, because the chairs depend on a loaded sheet. The tables
// belong to the fixture, so a test that loads several levels calls Free between them to start the
// next from an empty list.
class LevelTablesTest : public qztest::LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        std::filesystem::path assets = std::filesystem::path(QZ_SOURCE_DIR) / "assets";
        for (char const* part : {"downloads", "furniture", "ui", "fx", "config", "customers"}) {
            std::filesystem::copy(assets / part, mPlatform.AssetPath(part),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        // The scan has to follow the copies, and the catalogue has to be parsed after the scan, or
        // choosing the restaurant by name would work on the old resource map.
        Rescan();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName("prehistoric");
        TGameLuaAPI::CreateInstance();
    }
    void TearDown() override {
        // Tables are deleted while the Lua API, the cached animations and the settings they were
        // built with still exist.
        Free();
        TGameLuaAPI::DestroyInstance();
        TRamAnimation::ClearCache();
        LevelsTest::TearDown();
    }
    void Free() {
        for (TTable* table : mTables) {
            delete table;
        }
        // Without the clear, TearDown would delete the same tables a second time after a test that
        // already called Free.
        mTables.clear();
    }
    // The trailing slash matters: file names such as "tables/4topinfo.anm" are appended directly.
    static std::string Seating() { return Folder("prehistoric") + "/"; }
    // Gives one letter per chair in chair order, so comparing the string checks the number of
    // chairs as well as their colours.
    static std::string ChairColours(TTable* table) {
        std::string letters;
        for (size_t i = 0; i < table->mChairs.size(); ++i) {
            letters += TLevelLayout::ColorToChar(table->GetChairColor(int(i)));
        }
        return letters;
    }
    // The colours the level file gives each table, in the order of its children.
    static std::vector<std::string> FileColours(TXmlNode* layout) {
        std::vector<std::string> colours;
        str name;
        TXmlNode* child;
        // Children are read through a cursor kept in the node, so it is rewound in case the node
        // has been walked before.
        layout->ResetChildren();
        while (layout->GetNextChild(&name, &child)) {
            if (name == "table") {
                colours.push_back(child->GetAttribute("colors").c_str());
            }
        }
        return colours;
    }

    std::list<TTable*> mTables;
    std::vector<TBar*> mBars;
};

TEST_F(LevelTablesTest, ATableTakesItsChairsFromTheInfoAnimation) {
    qztest::TTestDisplay display;
    str info = (Seating() + "tables/4topinfo.anm").c_str();
    // Loading the sheet on its own first tells a failure of the art apart from a failure of the
    // table.
    EXPECT_TRUE(TAnimatedTexture::Get(info, "table1_4top", ""));
    int colours[4] = {1, 2, 3, 0};
    TTable table(Seating().c_str(), 0, 4, colours, TPoint(300, 300), false, 0, nullptr);
    EXPECT_TRUE(table.mInfo);
    // The numbers 1, 2, 3, 0 read back as b, g, y, r, so 0 is r and the chairs keep the order of
    // the array.
    EXPECT_EQ(ChairColours(&table), "bgyr");
}

TEST_F(LevelTablesTest, EveryDemoLevelSeatsItsLayoutsColours) {
    qztest::TTestDisplay display;
    for (int level = 0; level < TSettings::kNumLevels; ++level) {
        SCOPED_TRACE(level + 1);
        // The manager is told only the mode, so the level must be in the settings before it is
        // constructed.
        mSettings->SetCurrentLevel(level);
        TLevelManager manager(TLevelManager::kCareer);
        ASSERT_TRUE(manager.GetLevelNode());
        manager.MergeLayouts(&mTables, &mBars, Seating().c_str(), nullptr);
        TXmlNode* layout = manager.GetLayout().GetXmlNode();
        ASSERT_TRUE(layout);
        std::vector<std::string> expected = FileColours(layout), seated;
        for (TTable* table : mTables) {
            EXPECT_EQ(int(table->mChairs.size()), table->GetSeatCount());
            seated.push_back(ChairColours(table));
        }
        // Whole lists are compared, so a missing, extra or swapped table fails as surely as a
        // wrong colour.
        EXPECT_EQ(seated, expected);
        Free();
    }
    mSettings->mGameMode = TSettings::kEndlessMode;
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        SCOPED_TRACE(difficulty);
        // In endless mode the current level holds the difficulty, 0 to 2.
        mSettings->mCurrentLevel = difficulty;
        TLevelManager manager(TLevelManager::kEndless);
        manager.MergeLayouts(&mTables, &mBars, Seating().c_str(), nullptr);
        ASSERT_TRUE(manager.GetLayout().GetXmlNode());
        std::vector<std::string> seated;
        for (TTable* table : mTables) {
            seated.push_back(ChairColours(table));
        }
        EXPECT_EQ(seated, FileColours(manager.GetLayout().GetXmlNode()));
        Free();
    }
}

TEST_F(LevelTablesTest, GridTablesAndAnUpgradedLayout) {
    qztest::TTestDisplay display;
    // The grid is a string of rows 23 cells wide: 69 dashes fill rows 0 to 2, and row r, column c
    // is at 23 * r + c. The first table therefore starts at 23 * 3 + 9 = 78.
    std::string grid = std::string(69, '-') + std::string(TLevelLayout::kNumCells - 69, '.');
    grid.replace(23 * 3 + 9, 3, "b4r");
    grid.replace(23 * 4 + 9, 3, "g4y");
    grid.replace(23 * 8 + 3, 3, "p2c");
    std::string upgraded = grid;
    upgraded.replace(23 * 8 + 15, 3, "y6r");
    upgraded.replace(23 * 9 + 15, 3, "g6b");
    upgraded.replace(23 * 10 + 15, 3, "p6r");
    mPlatform.WriteAsset(Folder("prehistoric") + "/levels/endless.xml",
                         "<dataroot><endless1><level>1</level><goal1>100</goal1><layout>" + grid +
                             "</layout><layout1>" + upgraded + "</layout1></endless1></dataroot>");
    mSettings->mGameMode = TSettings::kEndlessMode;
    mSettings->mCurrentLevel = 0;
    TLevelManager manager(TLevelManager::kEndless);
    manager.MergeLayouts(&mTables, &mBars, Seating().c_str(), nullptr);
    ASSERT_EQ(mTables.size(), 2u);
    // Chairs run down the left side and back up the right: b, g, then y, r. The six-seat table
    // added later reads y, g, p, then r, b, r in the same way.
    EXPECT_EQ(ChairColours(mTables.front()), "bgyr");
    EXPECT_EQ(ChairColours(mTables.back()), "pc");
    TTable* first = mTables.front();
    ASSERT_TRUE(manager.TableUpgradeAvailable());
    manager.TableUpgrade(&mTables, &mBars, Seating().c_str(), nullptr);
    ASSERT_EQ(mTables.size(), 3u);
    // The same pointer shows that the upgrade left the existing table alone instead of building it
    // again.
    EXPECT_EQ(mTables.front(), first);
    EXPECT_EQ(ChairColours(mTables.back()), "ygprbr");
    // Numbers start at 0, so the table added to the first two is number 2.
    EXPECT_EQ(mTables.back()->GetTableNumber(), 2);
    // Snapped tables are found by their home positions: the upgrade built nothing twice.
    manager.TableUpgrade(&mTables, &mBars, Seating().c_str(), nullptr);
    EXPECT_EQ(mTables.size(), 3u);

    // Drawn: every table shows around its place on a black floor.
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1), boost::shared_ptr<TTexture>());
    ASSERT_TRUE(renderer->Begin2d());
    for (TTable* table : mTables) {
        table->Draw();
    }
    renderer->End2d();
    // The pixels are read after End2d but before EndDraw, while the frame is still open.
    std::vector<TColor32> pixels = qztest::TTestDisplay::ReadFrame(800, 600);
    EXPECT_TRUE(qztest::TTestDisplay::SaveFrame("level_tables_upgraded.png", 800, 600));
    renderer->EndDraw(true);
    for (TTable* table : mTables) {
        TPoint at = table->GetLocation();
        // Counts pixels in a 41 by 41 square, 1681 in all, whose channels add up to more than 60;
        // a grey of 20, 20, 20 does not count. The square is not clipped, so a table must stand at
        // least 20 pixels inside the frame.
        int lit = 0;
        for (int y = at.y - 20; y <= at.y + 20; ++y) {
            for (int x = at.x - 20; x <= at.x + 20; ++x) {
                TColor32 c = pixels[size_t(y * 800 + x)];
                lit += c.Red() + c.Green() + c.Blue() > 60;
            }
        }
        EXPECT_GT(lit, 100) << "table " << table->GetTableNumber();
    }
}

}  // namespace
