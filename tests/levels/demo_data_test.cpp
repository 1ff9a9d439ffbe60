// The demo restaurants the game ships with, read by the real loaders: every restaurant folder
// is in the catalogue, its settings and walking map load, and each of its level files has a
// level node. There must be at least one restaurant; the tavern follows the stone-age diner.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/string_table.h"
#include "levels/level_layout.h"
#include "levels/level_manager.h"
#include "multiplayer/choose_game_type.h"
#include "levels_fixture.h"
#include "lua/lua_compat.h"
#include "platform/platform.h"

namespace {

using qztest::LevelsTest;

TEST_F(LevelsTest, EveryDemoRestaurantLoads) {
    std::filesystem::path demo =
        std::filesystem::path(QZ_SOURCE_DIR) / "assets/downloads/_default/restaurants";
    ASSERT_TRUE(std::filesystem::is_directory(demo)) << demo << " is missing";
    std::filesystem::create_directories(mPlatform.AssetPath("downloads/_default"));
    std::filesystem::copy(demo, mPlatform.AssetPath("downloads/_default/restaurants"),
                          std::filesystem::copy_options::recursive);
    Rescan();
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    catalogue->ParseRestaurants();

    int restaurants = 0;
    for (auto const& folder : std::filesystem::directory_iterator(demo)) {
        if (!folder.is_directory()) {
            continue;
        }
        std::string name = folder.path().filename().string();
        SCOPED_TRACE(name);
        // A folder that holds only the front end's art of a restaurant (its map pictures and
        // icon) and none of its data is no restaurant yet; one with data is in the catalogue.
        if (!std::filesystem::exists(folder.path() / "info.xml") &&
            !std::filesystem::exists(folder.path() / "setup.xml") &&
            !std::filesystem::exists(folder.path() / "levels")) {
            continue;
        }
        ++restaurants;
        TRestaurantSetup* entry = catalogue->GetRestaurant(name.c_str());
        ASSERT_TRUE(entry);
        EXPECT_EQ(S(entry->mFolder), Folder(name));
        mSettings->SetCurrentRestaurantByName(name.c_str());

        testing::internal::CaptureStderr();
        TRestaurantSettings::InitializeRestaurantSettings();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "") << "setup.xml or path.png";
        uint8_t* map = nullptr;
        int rows = 0, columns = 0;
        TRestaurantSettings::GetInstance()->GetPathInfo(&map, rows, columns);
        EXPECT_NE(map, nullptr);
        EXPECT_GT(rows * columns, 0);

        // Career levels 1 .. the last file there is, and at least the first.
        int levels = 0;
        for (int n = 1; n <= TSettings::kNumLevels; ++n) {
            char file[32];
            snprintf(file, sizeof file, "levels/level_%03d.xml", n);
            if (!std::filesystem::exists(folder.path() / file)) {
                break;
            }
            ++levels;
            mSettings->SetCurrentLevel(n - 1);
            TLevelManager manager(TLevelManager::kCareer);
            EXPECT_TRUE(manager.GetLevelNode()) << file;
            EXPECT_GT(manager.GetGroupTime(0), 0) << file;
        }
        EXPECT_GE(levels, 1);
        if (std::filesystem::exists(folder.path() / "levels/endless.xml")) {
            mSettings->SetCurrentGameMode(TSettings::kEndlessMode);
            for (int difficulty = 0; difficulty < 3; ++difficulty) {
                mSettings->SetCurrentLevel(difficulty);
                TLevelManager manager(TLevelManager::kEndless);
                EXPECT_TRUE(manager.GetLevelNode()) << "endless " << difficulty;
            }
            mSettings->SetCurrentGameMode(TSettings::kCareerMode);
        }
        if (std::filesystem::exists(folder.path() / "levels/expertlevel.xml")) {
            mSettings->SetLevelMode(TSettings::kExpertLevels);
            mSettings->SetOneOffLevelName((Folder(name) + "/levels/expertlevel.xml").c_str());
            TLevelManager manager(TLevelManager::kCareer);
            EXPECT_TRUE(manager.GetLevelNode()) << "expertlevel.xml";
            EXPECT_NE(manager.GetLevelNode()->GetChild("goal"), nullptr);
            mSettings->SetLevelMode(TSettings::kRegularLevels);
        }
    }
    EXPECT_GE(restaurants, 1);
    EXPECT_EQ(catalogue->mRestaurants.size(), static_cast<size_t>(restaurants));

    // The career's order: the stone-age diner, then the tavern, which opens only once the
    // diner's ten levels are beaten.
    std::vector<std::string> order;
    for (auto it = catalogue->StartIterator(); it != catalogue->mRestaurants.end(); ++it) {
        order.push_back(S((*it)->mName));
    }
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "prehistoric");
    EXPECT_EQ(order[1], "medieval");
    EXPECT_EQ(S(catalogue->GetNextRestaurantName("prehistoric", false)), "medieval");
    EXPECT_EQ(mSettings->GetNumUnlockedLevels("medieval"), 0);
    for (int n = 0; n < 9; ++n) {
        mSettings->RecordLevelScore("prehistoric", n, 2000, false);
    }
    EXPECT_EQ(mSettings->GetNumUnlockedLevels("medieval"), 0) << "nine of ten levels beaten";
    mSettings->RecordLevelScore("prehistoric", 9, 2000, false);
    EXPECT_EQ(mSettings->GetNumUnlockedLevels("medieval"), 1);
}

// The demo's two-player shift, read as a two-player game reads it: a regular shift on an
// open floor of five tables, a fixed guid (both sides of a game compare it), and a short
// shift: the harness's runs and the two-process test are timed for six customers at most.
TEST_F(LevelsTest, TheTwoPlayerShiftIsShortAndFixed) {
    std::filesystem::path demo = std::filesystem::path(QZ_SOURCE_DIR) / "assets/downloads/_default";
    std::filesystem::create_directories(mPlatform.AssetPath("downloads/_default"));
    std::filesystem::copy(demo / "restaurants", mPlatform.AssetPath("downloads/_default/restaurants"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(demo / "mplevels", mPlatform.AssetPath("downloads/_default/mplevels"),
                          std::filesystem::copy_options::recursive);
    Rescan();
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    mSettings->SetCurrentRestaurantByName("prehistoric");
    mSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    mSettings->SetLevelMode(2);
    mSettings->SetOneOffLevelName("downloads/_default/mplevels/_default/quickshift.xml");
    mSettings->SetMultiplayerLevelTestMode(true);
    TLevelManager manager(TLevelManager::kEndless);
    mSettings->SetMultiplayerLevelTestMode(false);
    mSettings->SetLevelMode(TSettings::kRegularLevels);
    mSettings->SetCurrentGameMode(TSettings::kCareerMode);

    TXmlNode* level = manager.GetLevelNode();
    ASSERT_TRUE(level);
    EXPECT_EQ(manager.GetMPShiftType(), 0) << "a regular shift";
    EXPECT_EQ(manager.GetTableType(), 0) << "an open floor";
    EXPECT_EQ(S(manager.GetLevelGuid()), "7c3e91a4d2b84f6e9a05c1d8e4f27b63");
    int shiftCustomers = 0;
    manager.GetLevelTuningInformation(nullptr, nullptr, nullptr, nullptr, &shiftCustomers,
                                      nullptr);
    EXPECT_GE(shiftCustomers, 1);
    EXPECT_LE(shiftCustomers, 6) << "the two-player tests are timed for a short shift";
    EXPECT_EQ(manager.GetGroupTime(0), 6000);
    TXmlNode* layout = level->GetChild("xmllayout");
    ASSERT_TRUE(layout);
    int tables = 0;
    str name;
    TXmlNode* child = nullptr;
    layout->ResetChildren();
    while (layout->GetNextChild(&name, &child)) {
        tables += name == str("table") ? 1 : 0;
    }
    EXPECT_EQ(tables, 5);
}

}  // namespace

namespace {

// Every two-player level of the demo, read as the game reads it: found by the scan, a one-off
// level with a level node, a fixed guid of its own, the titles the chooser and the end-of-game
// metric look up, tables in both players' zones and the shared one (quickshift, older, keeps
// one zone), and shift levels of a length the two-player tests can play.
TEST_F(LevelsTest, EveryDemoTwoPlayerLevelLoadsWithItsTitles) {
    std::filesystem::path source = std::filesystem::path(QZ_SOURCE_DIR) / "assets";
    std::filesystem::create_directories(mPlatform.AssetPath("downloads/_default"));
    for (char const* kind : {"restaurants", "mplevels"}) {
        std::filesystem::copy(source / "downloads/_default" / kind,
                              mPlatform.AssetPath(std::string("downloads/_default/") + kind),
                              std::filesystem::copy_options::recursive);
    }
    std::filesystem::copy(source / "strings.xml", mPlatform.AssetPath("strings.xml"));
    Rescan();
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    TStringTable strings;
    ASSERT_TRUE(strings.LoadStringTable("strings.xml"));

    TChooseGameType::ReleaseLevels();
    while (TChooseGameType::PreLoadLevels()) {
    }
    std::vector<TLevelDefinition> const levels = TChooseGameType::GetAllLevels();
    TChooseGameType::ReleaseLevels();
    std::set<std::string> names;
    for (TLevelDefinition const& level : levels) {
        names.insert(S(level.mShortName));
    }
    EXPECT_EQ(names, (std::set<std::string>{"assignedshift", "busyshift", "quickshift",
                                            "teamassigned", "teamfloor"}));

    mSettings->SetCurrentRestaurantByName("prehistoric");
    mSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    mSettings->SetLevelMode(2);
    std::set<std::string> guids;
    for (TLevelDefinition const& level : levels) {
        std::string const name = S(level.mShortName);
        SCOPED_TRACE(name);
        EXPECT_EQ(level.mLayout, 1) << "the layout of the stone-age diner";
        EXPECT_GE(level.mDifficulty, 0);
        EXPECT_LE(level.mDifficulty, 2);
        for (std::string const& key : {"mplevel_" + name, "mplevel__default/mplevels/_default/" + name}) {
            EXPECT_NE(S(strings.GetString(key.c_str(), 0, nullptr)), "#####") << key;
        }

        mSettings->SetOneOffLevelName(level.mFile);
        mSettings->SetMultiplayerLevelTestMode(true);
        TLevelManager manager(TLevelManager::kEndless);
        mSettings->SetMultiplayerLevelTestMode(false);
        TXmlNode* node = manager.GetLevelNode();
        ASSERT_TRUE(node);
        EXPECT_EQ(manager.GetMPShiftType(), level.mShiftType);
        EXPECT_EQ(manager.GetTableType(), level.mTableType);
        std::string guid = S(manager.GetLevelGuid());
        EXPECT_EQ(guid.size(), 32u);
        EXPECT_TRUE(guids.insert(guid).second) << "a guid of its own";

        TXmlNode* grid = node->GetChild("xmllayout");
        ASSERT_TRUE(grid);
        TLevelLayout layout;
        layout.OpenLevelFromXmlNode(grid);
        int inside = 0;
        std::set<int> zones;
        str tag;
        TXmlNode* child = nullptr;
        grid->ResetChildren();
        while (grid->GetNextChild(&tag, &child)) {
            if (tag != str("table")) {
                continue;
            }
            zones.insert(child->GetAttribute("zone").to_int());
            TPoint at = layout.GetTableLocation(child->GetAttribute("row").to_int(),
                                                child->GetAttribute("column").to_int(),
                                                child->GetAttribute("numSeats").to_int());
            inside += at.x >= 0 && at.x < 800 && at.y >= 0 && at.y < 600 ? 1 : 0;
        }
        if (name != "quickshift") {
            EXPECT_EQ(zones, (std::set<int>{-1, 0, 1}));
        }
        if (level.mShiftType == 0) {
            int shiftCustomers = 0;
            manager.GetLevelTuningInformation(nullptr, nullptr, nullptr, nullptr,
                                              &shiftCustomers, nullptr);
            EXPECT_GE(shiftCustomers, 1);
            EXPECT_LE(shiftCustomers, 20);
            EXPECT_GE(inside, 5) << "tables inside the screen";
        }
    }
    mSettings->SetLevelMode(TSettings::kRegularLevels);
    mSettings->SetCurrentGameMode(TSettings::kCareerMode);
}

}  // namespace

namespace {

struct TLessonStep {
    int mAction = 0;
    int mId = -1;
    std::string mText;
};

// The two-player lesson's steps as a plain Lua state reads them; a failure when the script
// does not run or has no "tutorial" table.
std::vector<TLessonStep> LessonSteps() {
    std::vector<TLessonStep> steps;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string const file = std::string(QZ_SOURCE_DIR) + "/assets/scripts/mptutorial.lua";
    if (luaL_dofile(L, file.c_str()) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_close(L);
        return steps;
    }
    lua_getglobal(L, "tutorial");
    EXPECT_TRUE(lua_istable(L, -1)) << "no tutorial table";
    int const n = lua_istable(L, -1) ? int(lua_objlen(L, -1)) : 0;
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, i);
        EXPECT_TRUE(lua_istable(L, -1)) << "entry " << i;
        TLessonStep step;
        lua_getfield(L, -1, "action");
        step.mAction = int(lua_tonumber(L, -1));
        lua_getfield(L, -2, "actionID");
        step.mId = lua_isnumber(L, -1) ? int(lua_tonumber(L, -1)) : -1;
        lua_getfield(L, -3, "textName");
        step.mText = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 4);
        steps.push_back(step);
    }
    lua_close(L);
    return steps;
}

// The two-player lesson's level and steps as the game reads them: each step an action the
// tutorial knows with a text of the sheet, a table it names in the right player's zone, the
// shift as long as the lesson's arrivals, and the level-may-end step last. The scan never
// lists the lesson's level, nor does a random game draw it.
TEST_F(LevelsTest, TheTwoPlayerLessonFitsItsLevel) {
    std::filesystem::path source = std::filesystem::path(QZ_SOURCE_DIR) / "assets";
    std::filesystem::create_directories(mPlatform.AssetPath("downloads/_default"));
    for (char const* kind : {"restaurants", "mplevels"}) {
        std::filesystem::copy(source / "downloads/_default" / kind,
                              mPlatform.AssetPath(std::string("downloads/_default/") + kind),
                              std::filesystem::copy_options::recursive);
    }
    std::filesystem::copy(source / "strings.xml", mPlatform.AssetPath("strings.xml"));
    Rescan();
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    TStringTable strings;
    ASSERT_TRUE(strings.LoadStringTable("strings.xml"));

    std::vector<TLessonStep> const steps = LessonSteps();
    ASSERT_GE(steps.size(), 12u);
    mSettings->SetCurrentRestaurantByName("prehistoric");
    mSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    mSettings->SetLevelMode(2);
    mSettings->SetOneOffLevelName("downloads/_default/mplevels/_default/tutorial.xml");
    mSettings->SetMultiplayerLevelTestMode(true);
    TLevelManager manager(TLevelManager::kEndless);
    mSettings->SetMultiplayerLevelTestMode(false);
    TXmlNode* level = manager.GetLevelNode();
    ASSERT_TRUE(level);
    EXPECT_EQ(S(manager.GetLevelGuid()).size(), 32u);
    EXPECT_EQ(manager.GetMPShiftType(), 0) << "a shift, closed after its customers";
    EXPECT_EQ(manager.GetTableType(), 1) << "assigned tables";
    int shiftCustomers = 0;
    manager.GetLevelTuningInformation(nullptr, nullptr, nullptr, nullptr, &shiftCustomers,
                                      nullptr);
    // The tables by number (build order) and their zones.
    std::vector<int> zones;
    TXmlNode* grid = level->GetChild("xmllayout");
    ASSERT_TRUE(grid);
    str tag;
    TXmlNode* child = nullptr;
    grid->ResetChildren();
    while (grid->GetNextChild(&tag, &child)) {
        if (tag == str("table")) {
            zones.push_back(child->GetAttribute("zone").to_int());
        }
    }
    ASSERT_GE(zones.size(), 2u);
    EXPECT_EQ(zones[1], 1) << "the computer seats only at table 1 in a lesson: hers";

    int arrivals = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        TLessonStep const& step = steps[i];
        SCOPED_TRACE(i + 1);
        EXPECT_GE(step.mAction, 0);
        EXPECT_LE(step.mAction, 26);
        EXPECT_NE(S(strings.GetString(step.mText.c_str(), 0, nullptr)), "#####") << step.mText;
        arrivals += step.mAction == 17 ? 1 : 0;
        bool const atTable = step.mAction == 2 || (step.mAction >= 9 && step.mAction <= 12);
        if (atTable && step.mId >= 0) {
            ASSERT_LT(size_t(step.mId), zones.size());
            EXPECT_EQ(zones[size_t(step.mId)], 0) << "player 0 serves table " << step.mId;
        }
    }
    EXPECT_EQ(shiftCustomers, arrivals) << "a shift that never fills, or parties nobody seats";
    EXPECT_EQ(steps.back().mAction, 26);
    EXPECT_EQ(steps.back().mText, "mptutorial_12");

    TChooseGameType::ReleaseLevels();
    while (TChooseGameType::PreLoadLevels()) {
    }
    for (TLevelDefinition const& l : TChooseGameType::GetAllLevels()) {
        EXPECT_EQ(S(l.mFile).find("tutorial"), std::string::npos) << S(l.mFile);
    }
    EXPECT_FALSE(TChooseGameType::GetAllLevels().empty());
    for (int i = 0; i < 100; ++i) {
        std::string const game = S(TChooseGameType::GetRandomGameDescription());
        EXPECT_FALSE(game.empty());
        EXPECT_EQ(game.find("tutorial"), std::string::npos) << game;
    }
    TChooseGameType::ReleaseLevels();
    mSettings->SetLevelMode(TSettings::kRegularLevels);
    mSettings->SetCurrentGameMode(TSettings::kCareerMode);
}

}  // namespace
