// The demo restaurants the game ships with, read by the real loaders: every restaurant folder
// is in the catalogue, its settings and walking map load, and each of its level files has a
// level node. There must be at least one restaurant; the tavern follows the stone-age diner.
#include <filesystem>
#include <string>
#include <vector>

#include "levels/level_manager.h"
#include "levels_fixture.h"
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
