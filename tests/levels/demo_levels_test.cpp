// The demo restaurant's levels as the player lives them, without art: every level loads,
// builds its tables and schedules its groups, and a career level's groups arrive at the times
// of its file on a hand-driven clock until the restaurant closes.
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "levels/level_manager.h"
#include "levels_fixture.h"
#include "people/party.h"
#include "stations/table.h"

namespace {

using qztest::LevelsTest;

// Career and endless levels of one restaurant are played here on a simulated clock. SetUp copies
// the restaurant and the customer list into the test's assets, scans them, parses the catalogue
// and selects the restaurant by name. A test then picks a level, constructs a TLevelManager, lets
// MergeLayouts fill the tables, and calls StartLevel before stepping UpdateQueue. The parties and
// tables handed back belong to the test, which passes them to Free at the end of each level.
class DemoLevelsTest : public LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        std::filesystem::path source(QZ_SOURCE_DIR);
        std::filesystem::create_directories(mPlatform.AssetPath("downloads/_default/restaurants"));
        std::filesystem::copy(source / "assets/downloads/_default/restaurants/prehistoric",
                              mPlatform.AssetPath(Folder("prehistoric")),
                              std::filesystem::copy_options::recursive);
        mPlatform.WriteAsset(
            "config/customer.xml",
            qztest::ReadWholeFile((source / "assets/config/customer.xml").string()));
        // The scan comes after the copies so that it finds them, and the catalogue is parsed
        // before a restaurant is selected from it by name.
        Rescan();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName("prehistoric");
    }
    // The waiting line is not passed in, because it holds the same party pointers as the party
    // list; deleting through both would free each party twice.
    void Free(std::list<TParty*>& parties, std::list<TTable*>& tables) {
        for (TParty* party : parties) {
            delete party;
        }
        for (TTable* table : tables) {
            delete table;
        }
        parties.clear();
        tables.clear();
    }
};

TEST_F(DemoLevelsTest, CareerGroupsArriveAtTheirTimesUntilTheRestaurantCloses) {
    for (int level = 0; level < TSettings::kNumLevels; ++level) {
        SCOPED_TRACE(level + 1);
        mSettings->SetCurrentLevel(level);
        TLevelManager manager(TLevelManager::kCareer);
        ASSERT_TRUE(manager.GetLevelNode());
        std::list<TTable*> tables;
        std::vector<TBar*> bars;
        manager.MergeLayouts(&tables, &bars, "nothing/", nullptr);
        EXPECT_GT(tables.size(), 0u);
        int n = manager.NumPartiesInLevel();
        ASSERT_GT(n, 0);
        EXPECT_GT(manager.GetCurrentGoal(), 0);

        // Ticks of 1/8 s: a group arrives in the first tick after its gap has passed.
        std::list<TParty*> parties, line;
        manager.StartLevel();
        std::vector<int> arrivals;
        int tick = 0;
        // The cap is 100000 ticks of 0.125 s, or 12500 s of play, so a level that never closes
        // fails the assertion below instead of hanging.
        for (; tick < 100000 && !manager.IsClosed(); ++tick) {
            if (manager.UpdateQueue(0.125f, &parties, &line)) {
                arrivals.push_back(tick + 1);
            }
        }
        ASSERT_TRUE(manager.IsClosed());
        std::vector<int> expected;
        int at = 0;
        for (int i = 0; i < n; ++i) {
            // A power-up entry brings no party, and its gap is left out of the expected times as
            // well.
            if (manager.GetGroupType(i).find("powerup") >= 0) {
                continue;
            }
            // Integer division drops the remainder and the 1 moves past the gap: 6000 ms gives 48
            // + 1 = 49 ticks, and 0 ms gives 1. The next gap counts from this arrival's tick, so
            // remainders do not carry over.
            at += manager.GetGroupTime(i) / 125 + 1;
            expected.push_back(at);
        }
        EXPECT_EQ(arrivals, expected);
        EXPECT_EQ(parties.size(), expected.size());
        EXPECT_EQ(line.size(), expected.size());
        Free(parties, tables);
    }
}

TEST_F(DemoLevelsTest, EndlessLevelsScheduleGroupsAtEveryDifficulty) {
    mSettings->mGameMode = TSettings::kEndlessMode;
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        SCOPED_TRACE(difficulty);
        mSettings->mCurrentLevel = difficulty;
        TLevelManager manager(TLevelManager::kEndless);
        ASSERT_TRUE(manager.GetLevelNode());
        std::list<TTable*> tables;
        std::vector<TBar*> bars;
        manager.MergeLayouts(&tables, &bars, "nothing/", nullptr);
        EXPECT_GT(tables.size(), 0u);
        std::list<TParty*> parties, line;
        manager.StartLevel();
        // 600 steps of 0.5 s make 300 s of play, in which at least eleven parties must arrive.
        for (int i = 0; i < 600; ++i) {
            manager.UpdateQueue(0.5f, &parties, &line);
        }
        EXPECT_GT(parties.size(), 10u);
        for (TParty* party : parties) {
            EXPECT_GT(party->mCustomers.size(), 0u);
        }
        Free(parties, tables);
    }
}

}  // namespace
