// Career progress: the binary records, the unlock rules, scores, the last level and the
// career choices, with a catalogue filled by each test.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "files/file.h"

#include "profile_fixture.h"

namespace {

using qztest::ProfileTest;

// Checks how a player's career progress is stored and what is worked out from it: unlocked levels,
// beaten restaurants, totals and the career score. SetUp starts a profile with one player; a test
// then fills the restaurant catalogue, records scores and compares the answers, and often the raw
// bytes a second TPrefs reads back from disk. Catalogue, current player and platform configuration
// are shared state, so the same question can change its answer within a test once one of them
// changes. Career sums follow the current restaurant's score table, so tests choose a restaurant
// before asking for them.
char const* const kCareer = "zarnoby-pellmoor_career";

class ProgressTest : public ProfileTest {
protected:
    // The base SetUp has to run first: it sets the encryption key, which must be in place before
    // Create makes the profile.
    void SetUp() override {
        ProfileTest::SetUp();
        mSettings = Create();
        // Ann becomes player 0, the index that RecordOnDisk and the direct writes to mPrefs use.
        mSettings->CreateNewUser("Ann");
    }
    // Stores 100, 101, 102 and so on from level 0 up, so a count of 3 gives 100, 101, 102. A later
    // call with a higher count leaves equal scores as they are and adds only the new levels,
    // because a score must be better to be recorded.
    void Beat(char const* restaurant, int levels) {
        for (int n = 0; n < levels; ++n) {
            mSettings->RecordLevelScore(restaurant, n, 100 + n, false);
        }
    }
    // The record as the store on disk holds it.
    static std::vector<unsigned char> RecordOnDisk(char const* key) {
        // A fresh TPrefs sees what has reached the file, not what the running profile holds in
        // memory.
        TPrefs prefs(false);
        // The call without a buffer only asks for the length; the second call fills a buffer of
        // that size. An absent record ends as an empty vector.
        int size = prefs.GetBinary(key, nullptr, 0, 0);
        std::vector<unsigned char> bytes(size > 0 ? size : 0);
        if (size > 0) {
            prefs.GetBinary(key, bytes.data(), bytes.size(), 0);
        }
        return bytes;
    }

    // Restart ends the profile this points to and does not update it. After a restart a test must
    // use the returned pointer, and must not call Beat, which still goes through this one.
    TSettings* mSettings = nullptr;
};

TEST_F(ProgressTest, ScoresAreTenLittleEndianIntegersSavedAtOnce) {
    TSettings* s = mSettings;
    EXPECT_EQ(s->GetNumLevelsInRestaurant("any"), 10);
    EXPECT_FALSE(s->RecordLevelScore("diner", 3, 0, false));  // 0 is not better than nothing
    // Four different byte values, so a wrong byte order would show in the checks below.
    EXPECT_TRUE(s->RecordLevelScore("diner", 3, 0x01020304, false));
    std::vector<unsigned char> bytes = RecordOnDisk("levelscores_diner");
    // Ten levels of four bytes each; level 3 starts at byte 3 * 4 = 12, lowest byte first.
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(bytes[12], 0x04);
    EXPECT_EQ(bytes[13], 0x03);
    EXPECT_EQ(bytes[14], 0x02);
    EXPECT_EQ(bytes[15], 0x01);
    EXPECT_EQ(s->GetLevelScore("diner", 3), 0x01020304);
    EXPECT_EQ(s->GetNumBeatLevels("diner"), 1);

    // Not better: false, and the expert flag stays unset.
    EXPECT_FALSE(s->RecordLevelScore("diner", 3, 5, true));
    EXPECT_FALSE(s->GotExpert("diner", 3));
    // One point more than the stored score is enough to count as better, and only then is the
    // expert flag taken over.
    EXPECT_TRUE(s->RecordLevelScore("diner", 3, 0x01020305, true));
    EXPECT_TRUE(s->GotExpert("diner", 3));
    std::vector<unsigned char> experts = RecordOnDisk("levelexperts_diner");
    // The expert record has one byte per level, so level 3 is byte 3.
    ASSERT_EQ(experts.size(), 10u);
    EXPECT_EQ(experts[3], 1);
    EXPECT_EQ(experts[2], 0);

    // A level that is not 0 .. 9 is refused rather than written past the record.
    EXPECT_FALSE(s->RecordLevelScore("diner", 10, 50, true));
    EXPECT_FALSE(s->RecordLevelScore("diner", -1, 50, true));
    EXPECT_EQ(s->GetLevelScore("diner", 12), 0);
    EXPECT_FALSE(s->GotExpert("diner", -3));

    // The score survives a quit straight after the level.
    s = Restart();
    EXPECT_EQ(s->GetLevelScore("diner", 3), 0x01020305);
}

TEST_F(ProgressTest, RecordsOfTheWrongLengthReadAsZeros) {
    TSettings* s = mSettings;
    // One integer longer than the 40 bytes of a score record and far longer than the ten expert
    // bytes. The filler is not zero, so any byte taken from the record would show.
    unsigned char longer[44];
    for (unsigned char& b : longer) {
        b = 0x11;
    }
    // Written through mPrefs directly, since RecordLevelScore stores records of the full length.
    s->mPrefs->SetBinary("levelscores_long", longer, sizeof(longer), 0, false);
    s->mPrefs->SetBinary("levelexperts_long", longer, sizeof(longer), 0, false);
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(s->GetLevelScore("long", n), 0);
        EXPECT_FALSE(s->GotExpert("long", n));
    }
    // A shorter record fills what it holds; the rest stays zero.
    int32_t two[2] = {7, 9};
    s->mPrefs->SetBinary("levelscores_short", two, sizeof(two), 0, false);
    // Eight bytes cover levels 0 and 1; level 2 onwards lies past the end of the record.
    EXPECT_EQ(s->GetLevelScore("short", 1), 9);
    EXPECT_EQ(s->GetLevelScore("short", 2), 0);
    EXPECT_EQ(s->GetNumBeatLevels("short"), 2);
}

TEST_F(ProgressTest, UnlockRules) {
    TSettings* s = mSettings;
    AddRestaurant("prehistoric", kCareer);
    // Locked by default, with prehistoric as the restaurant that must be beaten to open it.
    AddRestaurant("ancientegpyt", kCareer, true, "prehistoric");
    AddRestaurant("pirateship", kCareer);

    // A new player: open restaurants have one level, a locked one none.
    EXPECT_EQ(s->GetNumUnlockedLevels("prehistoric"), 1);
    EXPECT_EQ(s->GetNumUnlockedLevels("ancientegpyt"), 0);
    EXPECT_FALSE(s->LevelUnlocked("ancientegpyt", 0));
    // Not in the catalogue: the beaten count.
    EXPECT_EQ(s->GetNumUnlockedLevels("elsewhere"), 0);
    Beat("elsewhere", 3);
    EXPECT_EQ(s->GetNumUnlockedLevels("elsewhere"), 3);

    Beat("prehistoric", 4);
    // Four beaten levels plus the next one to play. Levels count from 0, so five unlocked levels
    // are 0 to 4.
    EXPECT_EQ(s->GetNumUnlockedLevels("prehistoric"), 5);
    EXPECT_TRUE(s->LevelUnlocked("prehistoric", 4));
    EXPECT_FALSE(s->LevelUnlocked("prehistoric", 5));
    Beat("prehistoric", 9);
    EXPECT_EQ(s->GetNumUnlockedLevels("prehistoric"), 10);
    // Nine beaten levels already show all ten, but the lock asks for a beaten restaurant, which
    // takes all ten scores.
    EXPECT_EQ(s->GetNumUnlockedLevels("ancientegpyt"), 0);
    EXPECT_FALSE(s->BeatRestaurant("prehistoric"));
    Beat("prehistoric", 10);
    EXPECT_TRUE(s->BeatRestaurant("prehistoric"));
    EXPECT_EQ(s->GetNumUnlockedLevels("ancientegpyt"), 1);

    // The story unlockable opens the first level of an unplayed restaurant, even a locked one.
    s->CreateNewUser("Bob");
    // Bob is now the current player with index 1, so none of Ann's scores count any more.
    EXPECT_FALSE(s->EnteredUnlockable("story"));
    s->EnterUnlockable("story");
    EXPECT_EQ(OnDisk("unlockable_story", 1), "1");
    EXPECT_TRUE(s->EnteredUnlockable("story"));
    EXPECT_EQ(s->GetNumUnlockedLevels("ancientegpyt"), 1);
    // Ann had three levels here; Bob has none, so this one level comes from the story unlockable
    // alone.
    EXPECT_EQ(s->GetNumUnlockedLevels("elsewhere"), 1);
    Beat("pirateship", 2);
    // The unlockable adds nothing on top of real progress: two beaten plus one.
    EXPECT_EQ(s->GetNumUnlockedLevels("pirateship"), 3);
    // With cheats on, every restaurant has all ten.
    TPlatform::SetConfig("cheatmode", "1");
    EXPECT_EQ(s->GetNumUnlockedLevels("ancientegpyt"), 10);
    EXPECT_EQ(s->GetNumUnlockedLevels("pirateship"), 10);
}

TEST_F(ProgressTest, TheGameIsBeatenOnceEveryCareerRestaurantShowsTenLevels) {
    TSettings* s = mSettings;
    // An empty catalogue has no career restaurant: no score beats the game.
    ASSERT_TRUE(s->RecordLevelScore("prehistoric", 0, 10, false));
    EXPECT_FALSE(s->HasBeatGame());
    AddRestaurant("prehistoric", kCareer);
    AddRestaurant("medieval", kCareer);
    // Belongs to another score table, so its unbeaten levels do not keep the game from being
    // beaten.
    AddRestaurant("future", "bonus_table");
    Beat("prehistoric", 9);
    EXPECT_FALSE(s->HasBeatGame());
    Beat("medieval", 8);
    EXPECT_FALSE(s->HasBeatGame());
    // The ninth level of the last career restaurant opens its tenth: the game is beaten.
    s->RecordLevelScore("medieval", 8, 50, false);
    EXPECT_TRUE(s->HasBeatGame());
    EXPECT_EQ(OnDisk("beatgame", 0), "1");
    // Nine beaten levels in each career restaurant beat the game, while beating a restaurant still
    // takes the tenth.
    EXPECT_FALSE(s->BeatRestaurant("medieval"));

    // Sums over the catalogue and over the current restaurant's table.
    Beat("future", 2);
    EXPECT_EQ(s->GetTotalBeatLevels(), 9 + 9 + 2);
    s->SetCurrentRestaurantByName("unknown");
    // A restaurant outside the catalogue has no score table, so there is nothing to add up.
    EXPECT_EQ(s->GetTotalBeatLevelsForMode(), 0);
    EXPECT_EQ(s->GetCareerScore("prehistoric", 0), 0);
    s->SetCurrentRestaurantByName("future");
    EXPECT_EQ(s->GetTotalBeatLevelsForMode(), 2);
    // The named level is left out of the sum: 100 + 101 without level 1 leaves 100.
    EXPECT_EQ(s->GetCareerScore("future", 1), 100);
    s->SetCurrentRestaurantByName("prehistoric");
    EXPECT_EQ(s->GetTotalBeatLevelsForMode(), 18);
    // prehistoric: 100 .. 108; medieval: 100 .. 107 and 50; level 0 of prehistoric left out.
    EXPECT_EQ(s->GetLevelScore("medieval", 8), 50);
    // Nine scores averaging 104 make 936 and eight averaging 103.5 make 828. The 10 first recorded
    // for level 0 of prehistoric was replaced by 100, which is the amount taken off below.
    int all = 936 + 828 + 50;
    EXPECT_EQ(s->GetCareerScore("prehistoric", 0), all - 100);
}

TEST_F(ProgressTest, ACareerScoreOfStoredScoresPastIntIsClampedAndNamed) {
    TSettings* s = mSettings;
    AddRestaurant("prehistoric", kCareer);
    AddRestaurant("medieval", kCareer);
    s->SetCurrentRestaurantByName("prehistoric");
    struct TCase {
        int32_t score;  // every level of both restaurants
        int expected;
    };
    // Twenty scores are added. Twenty times 100000000 is 2000000000, still below INT_MAX, so it
    // comes back exact and unlogged; the other two sums leave the range of int at either end.
    TCase const cases[] = {{INT32_MAX, INT_MAX}, {INT32_MIN, INT_MIN}, {100000000, 2000000000}};
    for (TCase const& c : cases) {
        int32_t scores[10];
        for (int32_t& score : scores) {
            score = c.score;
        }
        for (char const* name : {"levelscores_prehistoric", "levelscores_medieval"}) {
            // RecordLevelScore would refuse the negative scores and anything lower than the
            // previous case, so the records are replaced directly.
            s->mPrefs->SetBinary(name, scores, sizeof(scores), 0, false);
        }
        testing::internal::CaptureStderr();
        // No restaurant has the empty name and no level is -1, so nothing is left out of the sum.
        EXPECT_EQ(s->GetCareerScore("", -1), c.expected) << c.score;
        std::string log = testing::internal::GetCapturedStderr();
        bool const past = c.expected != 2000000000;
        EXPECT_EQ(log.find("Career score: the scores of table zarnoby-pellmoor_career in the "
                           "store add up to ") != std::string::npos,
                  past)
            << log;
    }
}

TEST_F(ProgressTest, ExpertQuestions) {
    TSettings* s = mSettings;
    // Without a career restaurant there is no career to have beaten.
    AddRestaurant("future", "bonus_table");
    EXPECT_FALSE(s->HasBeatGameOnExpert());
    AddRestaurant("prehistoric", kCareer);
    AddRestaurant("medieval", kCareer);
    EXPECT_FALSE(s->BeatRestaurantOnExpert("prehistoric"));
    for (int n = 0; n < 10; ++n) {
        s->RecordLevelScore("prehistoric", n, 10, true);
    }
    EXPECT_TRUE(s->BeatRestaurantOnExpert("prehistoric"));
    EXPECT_TRUE(s->BeatAnyRestaurantOnExpert());
    // Medieval has no expert level yet, and the career needs every one of its restaurants.
    EXPECT_FALSE(s->HasBeatGameOnExpert());
    // The restaurant map's cheat key counts only with cheats on.
    s->mCheatExpert = true;
    EXPECT_FALSE(s->HasBeatGameOnExpert());
    TPlatform::SetConfig("cheatmode", "1");
    EXPECT_TRUE(s->HasBeatGameOnExpert());
    // Medieval has no scores at all, so this answer comes from the cheat alone.
    EXPECT_TRUE(s->BeatRestaurantOnExpert("medieval"));
}

TEST_F(ProgressTest, LastLevelAndCareerChoices) {
    TSettings* s = mSettings;
    AddRestaurant("prehistoric", kCareer);
    // Both out parameters start with values that no answer below gives, which proves that the call
    // writes them.
    str restaurant = "unchanged";
    int level = -5;
    s->GetLastCareerLevel(restaurant, level);
    // Nothing has been stored yet, so the answer is the first level of prehistoric.
    EXPECT_EQ(S(restaurant), "prehistoric");
    EXPECT_EQ(level, 0);
    s->SetLastCareerLevel("medieval", 7);
    EXPECT_EQ(OnDisk("lastlevel", 0), "medieval_7");
    s->GetLastCareerLevel(restaurant, level);
    EXPECT_EQ(S(restaurant), "medieval");
    EXPECT_EQ(level, 7);
    EXPECT_EQ(S(s->GetLastCareerRestaurant()), "medieval");
    // Without "_" the tutorial restaurant's first level stands in.
    s->mPrefs->SetStr("lastlevel", "broken", 0, false);
    s->GetLastCareerLevel(restaurant, level);
    EXPECT_EQ(S(restaurant), "prehistoric");
    EXPECT_EQ(level, 0);

    // Choices are kept per restaurant: the current one's name becomes part of the record's key.
    s->SetCurrentRestaurantByName("prehistoric");
    s->SetCareerChoice(4, 3);
    std::vector<unsigned char> bytes = RecordOnDisk("decorupgrades_prehistoric");
    ASSERT_EQ(bytes.size(), 40u);
    // Ten slots of four bytes; slot 4 starts at byte 4 * 4 = 16.
    EXPECT_EQ(bytes[16], 3);
    EXPECT_EQ(s->GetCareerChoice(4), 3);
    EXPECT_EQ(s->GetCareerChoice(5), 0);
    s->SetCareerChoice(12, 1);  // no such slot: refused
    EXPECT_EQ(s->GetCareerChoice(12), 0);

    // Two-player games keep one choice in memory.
    s->SetMultiplayerLevelTestMode(true);
    s->SetCareerChoice(0, 9);
    // Set through slot 0 and read through slot 4: in this mode the slot number makes no
    // difference.
    EXPECT_EQ(s->GetCareerChoice(4), 9);
    s->SetOneOffLevelName("levels/mp/first.xml");
    EXPECT_EQ(s->GetCareerChoice(4), 9);
    // Naming the tutorial level drops the choice, where another level's name left it alone.
    s->SetOneOffLevelName("levels/mp/tutorial.xml");
    EXPECT_EQ(s->GetCareerChoice(4), 0);
    s->SetMultiplayerLevelTestMode(false);
    // The 9 never reached the stored record, so slot 0 is still empty and slot 4 has its old 3.
    EXPECT_EQ(s->GetCareerChoice(0), 0);
    EXPECT_EQ(s->GetCareerChoice(4), 3);
}

TEST_F(ProgressTest, TwoRestaurantFoldersOneLocked) {
    TSettings* s = mSettings;
    // Written out of order: the catalogue sorts by id.
    mPlatform.WriteAsset("downloads/_default/restaurants/medieval/info.xml",
                         "<restaurant><file>medieval</file><id>2</id>"
                         "<lock default=\"1\" restaurant=\"prehistoric\"/>"
                         "<score table=\"zarnoby-pellmoor_career\"/></restaurant>");
    mPlatform.WriteAsset("downloads/_default/restaurants/prehistoric/info.xml",
                         "<restaurant><file>prehistoric</file><id>1</id><lock default=\"0\"/>"
                         "<score table=\"zarnoby-pellmoor_career\"/></restaurant>");
    // A single parse after both files are written, so the order of writing cannot pass for the
    // order of the catalogue.
    TRestaurantInfo::GetInstance()->ParseRestaurants();

    // Makes prehistoric the current restaurant, which the folder and the total for the mode depend
    // on.
    TSettings::SetDefaultGameSettings();
    EXPECT_EQ(S(s->GetCurrentRestaurantName()), "prehistoric");
    EXPECT_EQ(S(s->GetCurrentRestaurantFolder()), "downloads/_default/restaurants/prehistoric/");
    EXPECT_EQ(s->GetNumUnlockedLevels("prehistoric"), 1);
    EXPECT_EQ(s->GetNumUnlockedLevels("medieval"), 0);
    EXPECT_FALSE(s->LevelUnlocked("medieval", 0));

    Beat("prehistoric", 10);
    EXPECT_EQ(s->GetNumUnlockedLevels("medieval"), 1);
    EXPECT_TRUE(s->LevelUnlocked("medieval", 0));
    EXPECT_FALSE(s->HasBeatGame());
    Beat("medieval", 9);
    EXPECT_TRUE(s->HasBeatGame());
    EXPECT_EQ(s->GetTotalBeatLevels(), 19);
    EXPECT_EQ(s->GetTotalBeatLevelsForMode(), 19);
}

TEST_F(ProgressTest, CheatModeMapsTheDevelopersPacksWhenTheProfileStarts) {
    std::string info = mPlatform.AssetPath("../downloadpacks/_default/restaurants/future/info.xml");
    // The path leaves the asset folder, so the file is written by hand, and an ofstream does not
    // create missing directories.
    std::filesystem::create_directories(std::filesystem::path(info).parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // profile restarts.
    std::ofstream(info) << "<restaurant><file>future</file><id>3</id></restaurant>";

    // Without cheat mode the packs stay unmapped.
    Restart();
    EXPECT_FALSE(TFile::Exists("downloads/_default/restaurants/future/info.xml"));
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    EXPECT_FALSE(TRestaurantInfo::GetInstance()->RestaurantExists("future"));

    TPlatform::SetConfig("cheatmode", "1");
    // The mapping happens while the profile starts, so cheat mode has to be set before this call.
    Restart();
    EXPECT_TRUE(TFile::Exists("downloads/_default/restaurants/future/info.xml"));
    // Mapping only makes the files visible; the catalogue learns of the restaurant when it parses
    // again.
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    EXPECT_TRUE(TRestaurantInfo::GetInstance()->RestaurantExists("future"));
}

}  // namespace
