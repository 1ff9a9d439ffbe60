// Level definition files: which file a level reads, its level node, every accessor and
// setter, and the developer's save, over level files written by each test.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "files/zxml.h"
#include "levels/level_manager.h"
#include "levels_fixture.h"
#include "platform/platform.h"

namespace {

using qztest::LevelsTest;
typedef TLevelManager LM;

// Sets up one restaurant, "medieval", as the current one. Each test then writes its level files,
// picks a level in the settings and constructs a manager, in that order, because the manager reads
// its document at construction.
class LevelManagerTest : public LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        // The info must be written before the restaurants are parsed, and parsed before the
        // restaurant can be chosen by name. Layout type 2 is what the own diner is matched with in
        // the endless test.
        WriteInfo("medieval", Info("medieval", 1, "<layout type=\"2\"/>"));
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName("medieval");
    }
    void Level(std::string const& file, std::string const& xml) {
        mPlatform.WriteAsset(Folder("medieval") + "/levels/" + file, xml);
    }
    // The attributes are pasted straight behind the tag name, so a non-empty text must begin with
    // a space.
    static std::string Career(std::string const& inside, std::string const& attributes = "") {
        return "<dataroot" + attributes + "><career>" + inside + "</career></dataroot>";
    }
    // The level file as the disk holds it now.
    std::string OnDisk(std::string const& file) {
        return qztest::ReadWholeFile(mPlatform.AssetPath(Folder("medieval") + "/levels/" + file));
    }
};

TEST_F(LevelManagerTest, CareerLevelsReadTheirFileOrItsLocalTwin) {
    Level("level_001.xml", Career("<goal>100</goal>"));
    Level("level_003.xml", Career("<goal>300</goal>"));
    Level("level_003.xml_loc", Career("<goal>333</goal>"));
    std::string packed;
    std::string text = Career("<goal>400</goal>");
    // Packed content goes under the plain .xml name: the manager has to recognise it by the
    // content, not by the file name.
    ASSERT_TRUE(qzZxmlPack(text.data(), text.size(), &packed));
    Level("level_004.xml", packed);

    struct Case {
        int index;
        char const* goal;
        bool local;
    } const cases[] = {{0, "100", false}, {2, "333", true}, {3, "400", false}};
    // Level indexes start at 0 and file names at 1, so index 2 reads level_003. That level has
    // both files, and the goal 333 shows that the _loc file wins over the .xml one with 300.
    for (Case const& c : cases) {
        mSettings->SetCurrentLevel(c.index);
        LM manager(LM::kCareer);
        ASSERT_TRUE(manager.GetLevelNode()) << c.index;
        EXPECT_EQ(S(manager.GetLevelValue("goal")), c.goal) << c.index;
        // The game says so while such a level is played.
        EXPECT_EQ(manager.IsLocalLevel(), c.local) << c.index;
    }
}

TEST_F(LevelManagerTest, ALevelFileBelongsToTheLevelItNames) {
    std::string owned = Career("<goal>7</goal>",
                               " filename=\"restaurants/medieval/levels/level_001.xml\"");
    // The same document goes into two files. In level 1's local twin the name fits, since it is
    // compared without the "_loc" ending; level_001.xml itself does not exist, so the twin alone
    // is enough. In level_002.xml the name points to another level.
    Level("level_001.xml_loc", owned);
    Level("level_002.xml", owned);

    mSettings->SetCurrentLevel(0);
    {
        LM manager(LM::kCareer);
        EXPECT_EQ(S(manager.GetLevelValue("goal")), "7");
    }
    mSettings->SetCurrentLevel(1);
    testing::internal::CaptureStderr();
    LM manager(LM::kCareer);
    std::string err = testing::internal::GetCapturedStderr();
    // The whole document is dropped, not just the level node, and the message names the rejected
    // file.
    EXPECT_EQ(manager.GetRoot(), nullptr);
    EXPECT_EQ(manager.GetLevelNode(), nullptr);
    EXPECT_NE(err.find(Folder("medieval") + "/levels/level_002.xml"), std::string::npos) << err;
}

TEST_F(LevelManagerTest, MissingAndDamagedFilesHaveNoLevelNode) {
    Level("level_002.xml", "\x01\x02 no xml");
    // Index 0 has no file at all, index 1 has one that is not XML. Both must end in the same
    // state, with the expected file named in the message.
    for (int index : {0, 1}) {
        mSettings->SetCurrentLevel(index);
        testing::internal::CaptureStderr();
        LM manager(LM::kCareer);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(manager.GetLevelNode(), nullptr);
        EXPECT_NE(err.find(Folder("medieval") + "/levels/level_00" + std::to_string(index + 1) +
                           ".xml"),
                  std::string::npos)
            << err;
        // Every value takes its default; setters write nothing.
        EXPECT_EQ(S(manager.GetLevelValue("goal")), "");
        // -1 stands for no reservation, so a missing value stays distinct from a real 0; the other
        // numbers default to 0.
        EXPECT_EQ(manager.GetGroupReservation(0), -1);
        EXPECT_EQ(manager.GetGroupTime(0), 0);
        // They start at 5 so that the zero sum shows GetShakeValue writes its outputs even without
        // a level node.
        float a = 5, b = 5, c = 5;
        manager.GetShakeValue(&a, &b, &c);
        EXPECT_EQ(a + b + c, 0.0f);
        manager.SetLevelValue("goal", "5");
        EXPECT_EQ(S(manager.GetLevelValue("goal")), "");
        EXPECT_EQ(S(manager.LevelAsStr()), "");
        EXPECT_EQ(S(manager.GetLevelGuid()), "");
    }
}

TEST_F(LevelManagerTest, EndlessLevelsAreTheEntryOfTheirNumber) {
    Level("endless.xml",
          "<dataroot><entry><level>1</level><goal1>10</goal1></entry>"
          "<entry><level>2</level><goal1>20</goal1></entry>"
          "<entry><level>3</level><goal1>30</goal1></entry></dataroot>");
    mSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    // The entry is found by its level element, which is the current level plus one: level 1 picks
    // the entry with 2 and goal1 20. Section 0 reads goal1, and the missing time1 gives 0,
    // overwriting the -1.
    for (int difficulty : {0, 1, 2}) {
        mSettings->SetCurrentLevel(difficulty);
        LM manager(LM::kEndless);
        int goal = -1, time = -1;
        manager.GetSectionInfo(0, &goal, &time);
        EXPECT_EQ(goal, 10 * (difficulty + 1));
        EXPECT_EQ(time, 0);
    }
    // There is no entry 4. The document itself was read, so the root stays and only the level node
    // is null.
    mSettings->SetCurrentLevel(3);
    LM none(LM::kEndless);
    EXPECT_NE(none.GetRoot(), nullptr);
    EXPECT_EQ(none.GetLevelNode(), nullptr);

    // The own diner plays the endless levels of the restaurant with its layout.
    mSettings->CreateNewUser("Ann");
    mSettings->CreateMyDiner("Mine");
    // Layout 2 is the layout type of "medieval", so the diner reads that restaurant's endless.xml;
    // level 1 then gives 20 as before.
    mSettings->SetMyDinerLayout(2, false);
    mSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
    mSettings->SetCurrentLevel(1);
    LM diner(LM::kEndless);
    int goal = 0;
    // Either output may be left out by passing null.
    diner.GetSectionInfo(0, &goal, nullptr);
    EXPECT_EQ(goal, 20);
}

TEST_F(LevelManagerTest, OneOffLevels) {
    mPlatform.WriteAsset("levels/test.xml", Career("<goal>11</goal>"));
    mPlatform.WriteAsset("levels/other.xml", Career("<goal>12</goal>"));
    mPlatform.WriteAsset("levels/other.xml_loc",
                         Career("<goal>13</goal>", " filename=\"restaurants/x/levels/y.xml\""));
    // In this mode the level comes from the one-off file name, not from the restaurant and level
    // number.
    mSettings->SetLevelMode(TSettings::kExpertLevels);

    mSettings->SetOneOffLevelName("levels/test.xml");
    LM test(LM::kCareer);
    EXPECT_EQ(S(test.GetLevelValue("goal")), "11");
    // The "filename" test is not made for one-off files.
    mSettings->SetOneOffLevelName("levels/other.xml");
    // The twin wins here as well, so the goal is 13 and not 12, although its filename attribute
    // belongs to a different level.
    LM other(LM::kCareer);
    EXPECT_EQ(S(other.GetLevelValue("goal")), "13");
    // Set up again, the level keeps the document read at construction.
    mPlatform.WriteAsset("levels/other.xml_loc", Career("<goal>14</goal>"));
    other.LoadLevelDocument();
    EXPECT_EQ(S(other.GetLevelValue("goal")), "13");

    // A new one-off level is made in memory; an endless one gets its "endless" element.
    mSettings->SetOneOffLevelName("levels/new.xml");
    // No file of this name exists, yet the manager has a document with a level node, so the values
    // can be set at once.
    LM fresh(LM::kCareer);
    EXPECT_EQ(S(fresh.GetLevelValue("level")), "1");
    LM endless(LM::kEndless);
    ASSERT_TRUE(endless.GetLevelNode());
    EXPECT_EQ(S(endless.GetLevelNode()->GetName()), "endless");
    // The text of a level is the XML declaration followed by the root element.
    EXPECT_EQ(S(endless.LevelAsStr()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
                  std::string(S(endless.GetRoot()->AsString())));
}

TEST_F(LevelManagerTest, AccessorsAndSettersAgreeOnNamesAndEncodings) {
    Level("level_001.xml",
          Career("<doodle>cave</doodle><startdirty>1</startdirty><mustcolor>0</mustcolor>"
                 "<difficulty>2</difficulty><mpLayout>4</mpLayout><mpShift>1</mpShift>"
                 "<bgState>3</bgState><aitype>5</aitype><flashlight>1</flashlight>"
                 "<mpTableType>1</mpTableType><dashpower>1.5</dashpower>"
                 "<time1>2000</time1><groupType1>villager</groupType1><groupDef1>rb</groupDef1>"
                 "<groupReservation1>3</groupReservation1>",
                 " guid=\"abc\""));
    LM m(LM::kCareer);
    EXPECT_EQ(S(m.GetDoodle()), "cave");
    EXPECT_TRUE(m.GetStartDirty());
    EXPECT_FALSE(m.GetMustColorMatch());
    EXPECT_EQ(m.GetLevelDifficulty(), 2);
    EXPECT_EQ(m.GetMPLevelLayout(), 4);
    EXPECT_EQ(m.GetMPShiftType(), 1);
    EXPECT_EQ(m.BGState(), 3);
    EXPECT_EQ(S(m.GetLevelGuid()), "abc");
    EXPECT_EQ(m.GetAIType(), 5);
    EXPECT_TRUE(m.GetFlashLight());
    EXPECT_EQ(m.GetTableType(), 1);
    // The 9s must be overwritten: a value with no element is returned as 0, not left as it was.
    float power = 0, length = 9, avail = 9;
    m.GetDashBarValue(&power, &length, &avail);
    EXPECT_EQ(power, 1.5f);
    EXPECT_EQ(length, 0.0f);
    // Group indexes start at 0 and element names at 1, so group 0 reads time1, groupType1 and
    // groupDef1.
    EXPECT_EQ(m.GetGroupTime(0), 2000);
    EXPECT_EQ(S(m.GetGroupType(0)), "villager");
    EXPECT_EQ(S(m.GetGroupDef(0)), "rb");
    EXPECT_EQ(m.GetGroupReservation(0), 3);
    EXPECT_EQ(m.GetGroupReservation(1), -1);

    // With frequency 0 neither the frequency nor the length is stored, while the spill is written
    // on its own. Floats are written with six decimals.
    m.SetShakeValue(0, 3, 1);
    EXPECT_EQ(m.GetLevelNode()->GetChild("shakefreq"), nullptr);
    EXPECT_EQ(m.GetLevelNode()->GetChild("shakelength"), nullptr);
    EXPECT_EQ(S(m.GetLevelValue("shakespill")), "1.000000");
    m.SetShakeValue(2.5f, 3, 1);
    EXPECT_EQ(S(m.GetLevelValue("shakefreq")), "2.500000");
    EXPECT_EQ(S(m.GetLevelValue("shakelength")), "3.000000");

    // A reservation of -1 removes the element, so the 3 from the file must be gone. This matches
    // the getter, which returns -1 for a missing element.
    m.SetGroupDefinition(0, 2000, -1, "rgb", "hunter");
    EXPECT_EQ(S(m.GetLevelValue("time1")), "2000");
    EXPECT_EQ(S(m.GetLevelValue("groupDef1")), "rgb");
    EXPECT_EQ(S(m.GetLevelValue("groupType1")), "hunter");
    EXPECT_EQ(m.GetLevelNode()->GetChild("groupReservation1"), nullptr);
    m.SetGroupDefinition(1, 500, 2, "y", "critic");
    EXPECT_EQ(m.GetGroupReservation(1), 2);

    m.SetCurrentLevelDefinition("future", 300, 500, 250, 10, "dino");
    EXPECT_EQ(S(m.GetLevelValue("leavePenalty")), "250");  // written positive
    EXPECT_EQ(S(m.GetLevelValue("snackChance")), "10");
    EXPECT_EQ(S(m.GetDoodle()), "dino");
    EXPECT_EQ(m.GetLevelNode()->GetChild("restaurant"), nullptr);  // restaurant levels only

    // These setters write "1" for true and remove the element for false instead of writing "0".
    // The getter reads a missing element as false, so both forms mean the same.
    struct Flag {
        void (LM::*set)(bool);
        char const* name;
    } const flags[] = {{&LM::SetFlashLight, "flashlight"},
                       {&LM::SetStartDirty, "startdirty"},
                       {&LM::SetMustColorMatch, "mustcolor"}};
    for (Flag const& f : flags) {
        (m.*f.set)(true);
        EXPECT_EQ(S(m.GetLevelValue(f.name)), "1") << f.name;
        (m.*f.set)(false);
        EXPECT_EQ(m.GetLevelNode()->GetChild(f.name), nullptr) << f.name;
    }
    EXPECT_FALSE(m.GetFlashLight());
    // AI type 0 is the default and is stored by removing the element. The table type further down
    // differs: its 0 is written out as "0".
    m.SetAIType(0);
    EXPECT_EQ(m.GetLevelNode()->GetChild("aitype"), nullptr);
    EXPECT_EQ(m.GetAIType(), 0);
    m.SetAIType(3);
    EXPECT_EQ(S(m.GetLevelValue("aitype")), "3");
    m.SetTableType(0);
    EXPECT_EQ(S(m.GetLevelValue("mpTableType")), "0");
    EXPECT_EQ(m.GetTableType(), 0);
    m.SetLevelSnackChance(4);
    m.SetLevelDifficulty(1);
    m.SetMPLevelLayout(7);
    m.SetMPShiftType(2);
    // Four values are checked in one string: 4, 1, 7 and 2, in the order of the calls above.
    EXPECT_EQ(S(m.GetLevelValue("snackChance")) + S(m.GetLevelValue("difficulty")) +
                  S(m.GetLevelValue("mpLayout")) + S(m.GetLevelValue("mpShift")),
              "4172");
    m.Set4HandValue(2, 0.5f);
    EXPECT_EQ(S(m.GetLevelValue("handavail")), "0.500000");
    // A first argument of 0 removes the availability too, whatever the second one says.
    m.Set4HandValue(0, 0.5f);
    EXPECT_EQ(m.GetLevelNode()->GetChild("handavail"), nullptr);
    // Power 0 removes the dashpower of 1.5 that came from the file.
    m.SetDashBarValue(0, 1, 1);
    EXPECT_EQ(m.GetLevelNode()->GetChild("dashpower"), nullptr);
    m.SetLevelValue("extra", "x");
    m.RemoveLevelValue("extra");
    // Removing a name that is already gone does nothing.
    m.RemoveLevelValue("extra");
    EXPECT_EQ(m.GetLevelNode()->GetChild("extra"), nullptr);

    // Endless values need an endless manager.
    m.SetSectionInfo(0, 10, 20);
    EXPECT_EQ(m.GetLevelNode()->GetChild("goal1"), nullptr);

    // In a one-off level the restaurant is written too.
    mSettings->SetLevelMode(TSettings::kExpertLevels);
    m.SetCurrentLevelDefinition("future", 1, 2, 3, 4, "d");
    EXPECT_EQ(S(m.GetLevelValue("restaurant")), "future");
}

TEST_F(LevelManagerTest, EndlessSetters) {
    mSettings->SetLevelMode(TSettings::kExpertLevels);
    mSettings->SetOneOffLevelName("levels/new.xml");
    LM m(LM::kEndless);
    // A customer count of 0 is not written, and the true flag becomes "1". The second call below
    // turns both around, so it also shows that a flag set earlier is removed again.
    m.SetEndlessLevelDefinition(4, 30000, 1.5f, 0.5f, 0.1f, 0, true);
    EXPECT_EQ(S(m.GetLevelValue("numStars")), "4");
    EXPECT_EQ(S(m.GetLevelValue("difficultyIncreaseMS")), "30000");
    EXPECT_EQ(S(m.GetLevelValue("startingTimeMultiplier")), "1.500000");
    EXPECT_EQ(S(m.GetLevelValue("timeMultiplierMinimum")), "0.500000");
    EXPECT_EQ(S(m.GetLevelValue("timeMultiplierDecrease")), "0.100000");
    EXPECT_EQ(m.GetLevelNode()->GetChild("numShiftCustomers"), nullptr);
    EXPECT_EQ(S(m.GetLevelValue("doubleUpGroups")), "1");
    m.SetEndlessLevelDefinition(4, 30000, 1.5f, 0.5f, 0.1f, 6, false);
    EXPECT_EQ(S(m.GetLevelValue("numShiftCustomers")), "6");
    EXPECT_EQ(m.GetLevelNode()->GetChild("doubleUpGroups"), nullptr);

    // Section indexes start at 0 as well, so section 1 is stored in goal2.
    m.SetSectionInfo(1, 150, 4000);
    int goal = 0, time = 0;
    m.GetSectionInfo(1, &goal, &time);
    EXPECT_EQ(goal, 150);
    EXPECT_EQ(time, 4000);
    EXPECT_EQ(S(m.GetLevelValue("goal2")), "150");
    // The section gives the number and the party gives the letter, counted from a: section 1,
    // party 3 becomes group2_d and frequency2_d.
    m.SetPartyInfo(1, 3, "critic", 5);
    EXPECT_EQ(S(m.GetLevelValue("group2_d")), "critic");
    EXPECT_EQ(S(m.GetLevelValue("frequency2_d")), "5");
    str type = "x";
    int frequency = -1;
    m.GetPartyInfo(1, 3, &type, &frequency);
    EXPECT_EQ(S(type), "critic");
    EXPECT_EQ(frequency, 5);
    // Nothing was stored for this party, so "critic" and 5 from the previous call must be replaced
    // by an empty text and 0.
    m.GetPartyInfo(0, 0, &type, &frequency);
    EXPECT_EQ(S(type), "");
    EXPECT_EQ(frequency, 0);
}

TEST_F(LevelManagerTest, TheTableTypeFunctionAndALateCall) {
    Level("level_001.xml", Career("<mpTableType>1</mpTableType>"));
    {
        // The Lua function answers from the manager that is alive. Once this block ends the
        // manager is gone, and the late call must return 0 instead of the old 1.
        LM manager(LM::kCareer);
        EXPECT_EQ(Lua("return GetTableType()"), "1");
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(Lua("return GetTableType()"), "0");
    testing::internal::GetCapturedStderr();
}

// Adds a level file to save over and turns on "cheatmode", without which SaveLevelDefinition
// refuses every path.
class LevelSaveTest : public LevelManagerTest {
protected:
    void SetUp() override {
        LevelManagerTest::SetUp();
        Level("level_001.xml", Career("<goal>100</goal>"));
        TPlatform::SetConfig("cheatmode", "1");
    }
    // The save goes to the local twin, so level_001.xml stays as written. Paths for saving carry
    // the "assets/" prefix, while AssetPath and WriteAsset take them without it.
    std::string const kPath = "assets/" + Folder("medieval") + "/levels/level_001.xml_loc";
};

TEST_F(LevelSaveTest, ASaveWritesTheDocumentWithItsOwnerAndANewGuid) {
    LM m(LM::kCareer);
    m.SetLevelValue("goal", "250");
    ASSERT_TRUE(m.SaveLevelDefinition(kPath.c_str(), false));
    std::string saved = OnDisk("level_001.xml_loc");
    // The owner and the guid are put into the manager's own document before it is written, so the
    // file and LevelAsStr agree afterwards.
    EXPECT_EQ(saved, S(m.LevelAsStr()));
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    // The owner is the level's name without "assets/" and "_loc", the form that the filename check
    // at loading expects.
    EXPECT_NE(saved.find("filename=\"restaurants/medieval/levels/level_001.xml\""),
              std::string::npos)
        << saved;
    std::string guid = S(m.GetLevelGuid());
    EXPECT_GE(guid.size(), 4u);

    // The file layer sees the new file: the level now reads its local twin.
    LM again(LM::kCareer);
    EXPECT_EQ(S(again.GetLevelValue("goal")), "250");
    EXPECT_EQ(S(again.GetLevelGuid()), guid);
    // The document already has a guid here, and saving it unchanged still replaces that guid.
    ASSERT_TRUE(again.SaveLevelDefinition(kPath.c_str(), false));
    EXPECT_NE(S(again.GetLevelGuid()), guid);
}

TEST_F(LevelSaveTest, PathsWithoutAFolderGetTheAssetFolder) {
    LM m(LM::kCareer);
    ASSERT_TRUE(m.SaveLevelDefinition("levels/level_001.xml_loc", false));
    EXPECT_TRUE(std::filesystem::exists(mPlatform.AssetPath("levels/level_001.xml_loc")));
    // This path is not in a restaurant's folder, and no owner is written to the document.
    EXPECT_EQ(S(m.GetRoot()->GetAttribute("filename")), "");
    EXPECT_TRUE(TFile::Exists("levels/level_001.xml_loc"));
}

TEST_F(LevelSaveTest, RefusedSaves) {
    LM m(LM::kCareer);
    std::string before = OnDisk("level_001.xml");
    // The paths with ".." lead back to the level's own file inside the assets, yet they are
    // refused as well: the text of the path decides, not the place it ends at.
    struct Case {
        std::string path;
        char const* because;
    } const cases[] = {
        {mPlatform.AssetPath(Folder("medieval") + "/levels/level_001.xml"), "absolute"},
        {"assets/../assets/" + Folder("medieval") + "/levels/level_001.xml", ".."},
        {"assets/" + Folder("medieval") + "/levels/../levels/level_001.xml", ".."},
    };
    for (Case const& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(m.SaveLevelDefinition(c.path.c_str(), false)) << c.because;
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << c.because;
    }
    EXPECT_EQ(OnDisk("level_001.xml"), before);

    // The same path that a save accepts in the first test is refused once the setting is off.
    TPlatform::SetConfig("cheatmode", "0");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m.SaveLevelDefinition(kPath.c_str(), false));
    testing::internal::GetCapturedStderr();
    // Skips the seven characters of "assets/", because AssetPath expects a path below the asset
    // folder. The cases above aim at level_001.xml, so no twin may exist.
    EXPECT_FALSE(std::filesystem::exists(mPlatform.AssetPath(kPath.substr(7))));
}

TEST_F(LevelSaveTest, AFailedWriteIsReportedAndKeepsTheOldFile) {
    LM m(LM::kCareer);
    std::string const path = "assets/" + Folder("medieval") + "/levels/level_001.xml";
    std::string const before = OnDisk("level_001.xml");

    // A regular file where the save's folder should be.
    mPlatform.WriteAsset(Folder("medieval") + "/blocked", "a file");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m.SaveLevelDefinition(("assets/" + Folder("medieval") + "/blocked/level.xml").c_str(),
                                       false));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("blocked/level.xml"), std::string::npos) << err;
    EXPECT_EQ(qztest::ReadWholeFile(mPlatform.AssetPath(Folder("medieval") + "/blocked")), "a file");

    // A write that fails half way: the old file stays whole and no temporary is left.
    for (int i = 0; i < 400; ++i) {
        m.SetLevelValue(("padding" + std::to_string(i)).c_str(), "some text to make it long");
    }
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    // By default SIGXFSZ ends the process when a file grows past the limit. Ignored, it lets the
    // write return an error that the save can report, so this must come before the limit is set.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    bool saved = m.SaveLevelDefinition(path.c_str(), false);
    err = testing::internal::GetCapturedStderr();
    // The limit and then the handler are restored before the results are checked, so that the
    // test's own output is not cut off by the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_NE(err.find("level_001.xml"), std::string::npos) << err;
    EXPECT_EQ(OnDisk("level_001.xml"), before);
    int files = 0;
    for (auto const& entry : std::filesystem::directory_iterator(
             mPlatform.AssetPath(Folder("medieval") + "/levels"))) {
        (void)entry;
        ++files;
    }
    // SetUp put only level_001.xml into this folder; a second entry would be a leftover temporary
    // file.
    EXPECT_EQ(files, 1);
}

}  // namespace
