// The career offers on offer files written here: the screen's keys and icons, the pick and its
// metric line, the stored pick the screen opens on, the functional and decor passes replayed
// from the stored picks, the two-player offers, the computer rival's looks, tuning and name,
// and a missing file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "levels/career_choices.h"
#include "levels/restaurant.h"
#include "levels/restaurant_overlay.h"
#include "levels_fixture.h"
#include "people/autopilot.h"
#include "people/yoz.h"
#include "stations/bench.h"
#include "stations/oven.h"
#include "support/asset_files.h"
#include "support/test_support.h"

namespace {

char const kOffers[] = R"(<choices>
  <functional>
    <shoes><level Speed="1.2"/><level Speed="1.4"/></shoes>
    <oven><level foodReadyMS="1500"/></oven>
    <bench><level patienceMultiplier="0.8"/><level patienceMultiplier="0.6"/>
           <level patienceMultiplier="0.4"/><level patienceMultiplier="0.2"/></bench>
    <stereo><level frequency="3"/><level frequency="2"/></stereo>
    <podium><level chargeMS="2000" activeMS="500" delayMS="250" moodPoints="3" parties="2"/></podium>
  </functional>
  <choice1 type="functional">
    <choice_a item="shoes" icon="icons/shoes1"/><choice_b item="bench"/><choice_c item="oven"/>
  </choice1>
  <choice2 type="functional">
    <choice_a item="shoes" icon="icons/shoes"/><choice_b item="bench"/><choice_c item="oven"/>
  </choice2>
  <choice3 type="functional">
    <choice_a item="oven"/><choice_b item="shoes"/><choice_c item="bench"/>
  </choice3>
  <choice4 type="functional">
    <choice_a item="shoes"/><choice_b item="bench"/><choice_c item="stereo"/>
  </choice4>
  <choice5 type="functional">
    <choice_a item="podium"/><choice_b item="bench"/><choice_c item="stereo"/>
  </choice5>
</choices>)";

char const kDecor[] = R"(<choices>
  <choice2 type="decor">
    <choice_a item="rug" layer="0" fade="0.5"/>
    <choice_b item="lamp" replace="hanging">
      <upgrade item="ignored"/>
    </choice_b>
    <choice_c>
      <upgrade item="left" layer="2" fade="1.5"/><upgrade item="right"/>
    </choice_c>
  </choice2>
  <choice3 type="counter"><choice_a item="counter-slate"/><choice_b item="counter-bone"/></choice3>
  <choice4 type="chair"><choice_a item="1"/><choice_b item="3"/></choice4>
  <choice5 type="decor"><choice_a item="sign"/></choice5>
  <choice6 type="counter"><choice_a item="counter-bone"/></choice6>
  <choice7 type="decor"><choice_a item="late"/></choice7>
</choices>)";

class CareerChoicesTest : public qztest::LevelsTest {
protected:
    void SetUp() override {
        char const* zone = getenv("TZ");
        mOldZone = zone ? zone : "";
        mHadZone = zone != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        LevelsTest::SetUp();
    }
    void TearDown() override {
        LevelsTest::TearDown();
        TPlatform::SetConfig(TPlatform::kFirstPeek, "");
        if (mHadZone) {
            setenv("TZ", mOldZone.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    // The catalogue restaurant "prehistoric" with these offers (none when empty), made current for a
    // new player.
    void Restaurant(std::string const& offers) {
        WriteInfo("prehistoric", Info("prehistoric", 1));
        if (!offers.empty()) {
            mPlatform.WriteAsset(Folder("prehistoric") + "/upgrades/choices.xml", offers);
        }
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        if (mSettings->GetNumUsers() == 0) {
            mSettings->CreateNewUser("Ann");
        }
        mSettings->SetCurrentRestaurantByName("prehistoric");
    }
    void Picks(std::vector<int> const& picks) {
        for (size_t n = 0; n < picks.size(); ++n) {
            mSettings->SetCareerChoice(int(n) + 1, picks[n]);
        }
    }
    std::vector<std::string> MetricLines() {
        std::istringstream in(qztest::ReadWholeFile(S(TFile::mUserDir) + "/metrics.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::string mOldZone;
    bool mHadZone = false;
};

TEST_F(CareerChoicesTest, TheScreenGetsKeysIconsAndTheTextItHadWhenDeclined) {
    Restaurant(kOffers);
    TCareerChoices choices;
    mSettings->SetCurrentLevel(1);
    EXPECT_EQ(S(choices.GetCurrentChoiceTitle()), "career_prehistoric_upgrade_title_2");
    EXPECT_EQ(S(choices.GetCurrentItemDescrip(1)), "career_prehistoric_upgrade_item_2_b");
    EXPECT_EQ(S(choices.GetCurrentItemLongDescrip(2)), "career_prehistoric_upgrade_item_2_c_long");
    EXPECT_EQ(S(choices.GetCurrentItemIcon(0)), "icons/shoes");
    EXPECT_EQ(S(choices.GetCurrentItemIcon(1)), "");
    EXPECT_EQ(S(choices.GetCurrentItemIcon(3)), "");

    // At level index 3 choice point 4 is shown; choice point 2 (career choice 1) took offer a,
    // so its declined "bench" (b) gives choice point 4's bench its old text, while the shoes
    // taken then get this point's key. Choice point 3 (career choice 2) declined "shoes" as b.
    Picks({0, 0});
    mSettings->SetCurrentLevel(3);
    EXPECT_EQ(S(choices.GetCurrentItemDescrip(1)), "career_prehistoric_upgrade_item_2_b");
    EXPECT_EQ(S(choices.GetCurrentItemDescrip(0)), "career_prehistoric_upgrade_item_3_b");
    EXPECT_EQ(S(choices.GetCurrentItemLongDescrip(1)), "career_prehistoric_upgrade_item_2_b_long");
    EXPECT_EQ(S(choices.GetCurrentItemDescrip(2)), "career_prehistoric_upgrade_item_4_c");

    // The Lua globals reach the newest object and go quiet once it is gone.
    EXPECT_EQ(Lua("return CareerChoiceTitle()"), "career_prehistoric_upgrade_title_4");
    EXPECT_EQ(Lua("return CareerItemDescrip(2)"), "career_prehistoric_upgrade_item_4_c");
    EXPECT_EQ(Lua("return CareerItemIcon(0)"), "");
    Lua("SetCurrentUIChoice(2)");
    EXPECT_EQ(choices.mCurrentUIChoice, 2);
    {
        TCareerChoices newer;
        Lua("SetCurrentUIChoice(1)");
        EXPECT_EQ(newer.mCurrentUIChoice, 1);
        EXPECT_EQ(choices.mCurrentUIChoice, 2);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(Lua("return CareerChoiceTitle()"), "");
    EXPECT_EQ(Lua("return CareerItemLongDescrip(0)"), "");
    Lua("ActivateCurrentChoice()");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(mSettings->GetCareerChoice(3), 0);
}

TEST_F(CareerChoicesTest, ThePickIsStoredForTheLevelAndWrittenAsAMetric) {
    TPlatform::SetConfig(TPlatform::kFirstPeek, "1");
    mSettings = Restart();
    mPlatform.WriteAsset(Folder("prehistoric") + "/strings.xml",
                         "<Workbook><Worksheet><Table><Row><Cell><Data>"
                         "career_prehistoric_upgrade_item_2_b</Data></Cell><Cell><Data>"
                         "A softer bench</Data></Cell></Row></Table></Worksheet></Workbook>");
    Restaurant(kOffers);
    mSettings->SetCurrentLevel(2);
    TCareerChoices choices;
    choices.SetCurrentUIChoice(2);
    choices.ActivateCurrentChoice();
    EXPECT_EQ(mSettings->GetCareerChoice(2), 2);
    std::vector<std::string> lines = MetricLines();
    ASSERT_FALSE(lines.empty());
    std::string const& line = lines.back();
    EXPECT_EQ(line.substr(0, 15), "\"UpgradeStory\",") << line;
    EXPECT_NE(line.find(", 3, \""), std::string::npos) << line;
    // The bench offered now was declined at choice point 2, so it keeps that text.
    EXPECT_EQ(line.substr(line.size() - 16), "\"A softer bench\"") << line;
}

// The screen opens on the pick stored for its choice point, so that the card offered again (a
// restart, a new game, a new start of the program) keeps the pick when taken as it opens.
TEST_F(CareerChoicesTest, TheScreenOpensOnThePickStoredForItsChoicePoint) {
    Restaurant(kOffers);
    mSettings->SetCurrentLevel(2);
    {
        TCareerChoices choices;
        EXPECT_EQ(Lua("return CareerStoredChoice()"), "0");  // nothing picked yet: offer a
        choices.SetCurrentUIChoice(2);
        choices.ActivateCurrentChoice();
    }
    // The profile as the next start reads it from its file.
    mSettings = Restart();
    mSettings->SetCurrentRestaurantByName("prehistoric");
    mSettings->SetCurrentLevel(2);
    TCareerChoices choices;
    EXPECT_EQ(Lua("return CareerStoredChoice()"), "2");
    EXPECT_EQ(choices.mCurrentUIChoice, 0);  // the screen selects it, as it selects any offer
    mSettings->SetCurrentLevel(1);
    EXPECT_EQ(choices.GetStoredChoice(), 0);  // another choice point, not picked
    // A stored value that names no offer selects offer a and says so.
    for (int bad : {3, -1}) {
        mSettings->SetCareerChoice(1, bad);
        testing::internal::CaptureStderr();
        EXPECT_EQ(choices.GetStoredChoice(), 0) << bad;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("CareerStoredChoice: the stored pick " + std::to_string(bad) +
                            " of choice point 2 is not an offer"),
                  std::string::npos)
            << said;
    }
}

// A chair offer names its look in the seating folder, for the screen to show; other offers,
// and a chair offer without a look number, name none.
TEST_F(CareerChoicesTest, AChairOfferNamesItsLookForTheScreen) {
    Restaurant(R"(<choices>
  <choice2 type="decor"><choice_a item="rug"/></choice2>
  <choice3 type="chair"><choice_a item="2"/><choice_b item="none"/></choice3>
</choices>)");
    std::string chairs = std::string(Folder("prehistoric")) + "/chairs/";
    mSettings->SetCurrentLevel(2);
    TCareerChoices choices;
    EXPECT_EQ(Lua("return CareerItemChair(0)"), chairs + "chair2");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Lua("return CareerItemChair(1)"), "");
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("offer 1 of choice point 3 names no chair look"), std::string::npos)
        << said;
    EXPECT_EQ(Lua("return CareerItemChair(2)"), "");
    EXPECT_EQ(Lua("return CareerItemChair(7)"), "");
    mSettings->SetCurrentLevel(1);
    EXPECT_EQ(Lua("return CareerItemChair(0)"), "");
}

TEST_F(CareerChoicesTest, FunctionalPicksReplayFromTheFirstCareerChoice) {
    Restaurant(kOffers);
    TCareerChoices choices;
    TBench bench;
    TOven oven;
    struct TCase {
        char const* what;
        int level;
        std::vector<int> picks;
        float speed;
        float patience;
        bool luxury;
        float foodReady;
        int stereo;
    } const cases[] = {
        {"choice point 1 is never applied", 0, {}, 1.0f, 1.0f, false, 0.0f, -1},
        {"the first shoes", 1, {0}, 1.2f, 1.0f, false, 0.0f, -1},
        {"the second shoes", 2, {0, 1}, 1.4f, 1.0f, false, 0.0f, -1},
        {"a third pick past the last level", 3, {0, 1, 0}, 1.4f, 1.0f, false, 0.0f, -1},
        {"two benches are not luxury", 2, {1, 2}, 1.0f, 0.6f, false, 0.0f, -1},
        {"the third bench is luxury", 4, {1, 2, 1, 1}, 1.0f, 0.2f, true, 0.0f, -1},
        {"the oven", 2, {2, 0}, 1.0f, 1.0f, false, 1.5f, -1},
        {"stereo kinds by level", 4, {0, 0, 2, 2}, 1.2f, 1.0f, false, 1.5f, 1},
        {"a pick without an offer", 1, {5}, 1.0f, 1.0f, false, 0.0f, -1},
    };
    for (TCase const& c : cases) {
        Picks({0, 0, 0, 0});
        Picks(c.picks);
        mSettings->SetCurrentLevel(c.level);
        bench.mPatience = 1.0f;
        bench.mLuxury = false;
        oven.SetCookTime(0.0f);
        // Twice: each pass starts from scratch.
        for (int pass = 0; pass < 2; ++pass) {
            choices.EnableFunctionalUpgrades(nullptr, nullptr, nullptr, &oven, nullptr, &bench,
                                             nullptr);
        }
        EXPECT_FLOAT_EQ(choices.mValues.mSpeedMultiplier, c.speed) << c.what;
        EXPECT_FLOAT_EQ(bench.mPatience, c.patience) << c.what;
        EXPECT_EQ(bench.mLuxury, c.luxury) << c.what;
        EXPECT_FLOAT_EQ(choices.mValues.mFoodReadyTime, c.foodReady) << c.what;
        EXPECT_FLOAT_EQ(oven.GetCookTime(), c.foodReady) << c.what;
        EXPECT_EQ(choices.mValues.mStereoKind, c.stereo) << c.what;
        EXPECT_FALSE(bench.mEnabled) << c.what;  // the level switches the bench on
    }
    Picks({0, 0, 0, 0});
    mSettings->SetCurrentLevel(3);
    choices.EnableFunctionalUpgrades(nullptr, nullptr, nullptr, &oven, nullptr, &bench, nullptr);
    EXPECT_FALSE(choices.mValues.mPodiumOn);
    mSettings->SetCurrentLevel(4);
    choices.EnableFunctionalUpgrades(nullptr, nullptr, nullptr, &oven, nullptr, &bench, nullptr);
    EXPECT_TRUE(choices.mValues.mPodiumOn);
    EXPECT_FLOAT_EQ(choices.mValues.mPodiumCharge, 2.0f);
    EXPECT_FLOAT_EQ(choices.mValues.mPodiumActive, 0.5f);
    EXPECT_FLOAT_EQ(choices.mValues.mPodiumDelay, 0.25f);
    EXPECT_EQ(choices.mValues.mPodiumMoodPoints, 3);
    EXPECT_EQ(choices.mValues.mPodiumParties, 2);

    EXPECT_FLOAT_EQ(TCareerChoices::ChefSpeed(1.5f, 2.0f), 0.75f);
    EXPECT_FLOAT_EQ(TCareerChoices::ChefSpeed(1.5f, 0.0f), 1.0f);
}

TEST_F(CareerChoicesTest, DecorCounterAndChairPicksFurnishTheScene) {
    Restaurant(kDecor);
    qztest::WritePng(mPlatform.AssetPath(Folder("prehistoric") + "/upgrades/counter-bone.png"), 4, 4,
                     std::vector<TColor32>(16, TColor32(0xff00ffu)));
    mPlatform.Rescan();
    TCareerChoices choices;
    TRestaurant scene;
    auto names = [&scene] {
        std::vector<std::string> out;
        for (TRestaurantOverlay* overlay : scene.mUpgradeOverlays) {
            out.push_back(std::string(overlay->mName.c_str()) + "@" +
                          std::to_string(overlay->mLayer));
        }
        return out;
    };
    testing::internal::CaptureStderr();
    // Career choice 1 (choice point 2) offer c: two pieces; career choice 2: the bone counter;
    // career choice 3: the chair item 3.
    Picks({2, 1, 1, 0});
    mSettings->SetCurrentLevel(4);
    choices.EnableDecorUpgrades(scene, false);
    EXPECT_EQ(names(), (std::vector<std::string>{"left@2", "right@2", "sign@1"}));
    EXPECT_EQ(scene.mChairUpgrade, 2);
    EXPECT_TRUE(scene.mCounter);
    // At set-up the level's own pick waits: choices 1 to 3 only.
    choices.EnableDecorUpgrades(scene, true);
    EXPECT_EQ(names(), (std::vector<std::string>{"left@2", "right@2"}));
    // An offer with an item ignores its pieces; chair item 1 is level 0.
    Picks({1, 0, 0});
    mSettings->SetCurrentLevel(3);
    choices.EnableDecorUpgrades(scene, false);
    EXPECT_EQ(names(), std::vector<std::string>{});  // "lamp" re-skins an ambient instead
    EXPECT_EQ(scene.mChairUpgrade, 0);
    Picks({0});
    mSettings->SetCurrentLevel(1);
    choices.EnableDecorUpgrades(scene, false);
    EXPECT_EQ(names(), std::vector<std::string>{"rug@0"});

    // Endless play counts the beaten levels.
    mSettings->SetCurrentGameMode(1);
    mSettings->SetCurrentRestaurantByName("prehistoric");
    choices.EnableDecorUpgrades(scene, false);
    EXPECT_EQ(names(), std::vector<std::string>{});
    mSettings->RecordLevelScore("prehistoric", 0, 10, false);
    choices.EnableDecorUpgrades(scene, false);
    EXPECT_EQ(names(), std::vector<std::string>{"rug@0"});

    // Any two-player game takes offer a of choice points 2 to 6 whatever was picked.
    mSettings->SetCurrentGameMode(0);
    mPlatform.WriteAsset("config/practice.xml", kDecor);
    mSettings->SetMultiplayerLevelTestMode(true);
    {
        TCareerChoices practice;
        mSettings->SetCareerChoice(1, 2);
        practice.EnableDecorUpgrades(scene, true);
        EXPECT_EQ(names(), (std::vector<std::string>{"rug@0", "sign@1"}));
        EXPECT_EQ(scene.mChairUpgrade, 0);
        EXPECT_EQ(S(practice.GetCurrentChoiceTitle()), "practiceopponenttitle");
        EXPECT_EQ(S(practice.GetCurrentItemDescrip(1)), "practiceopponent_b");
        EXPECT_EQ(S(practice.GetCurrentItemLongDescrip(2)), "practiceopponent_c_long");
    }
    mSettings->SetMultiplayerLevelTestMode(false);
    testing::internal::GetCapturedStderr();
}

TEST_F(CareerChoicesTest, AMissingOfferFileStillGivesKeysAndChangesNothing) {
    Restaurant("");
    TCareerChoices choices;
    mSettings->SetCurrentLevel(2);
    EXPECT_EQ(S(choices.GetCurrentChoiceTitle()), "career_prehistoric_upgrade_title_3");
    EXPECT_EQ(S(choices.GetCurrentItemDescrip(0)), "career_prehistoric_upgrade_item_3_a");
    EXPECT_EQ(S(choices.GetCurrentItemIcon(0)), "");
    Picks({1, 1});
    TBench bench;
    bench.mPatience = 0.9f;
    TOven oven;
    choices.EnableFunctionalUpgrades(nullptr, nullptr, nullptr, &oven, nullptr, &bench, nullptr);
    EXPECT_FLOAT_EQ(bench.mPatience, 0.9f);
    EXPECT_FALSE(oven.GetFoodTexture(0));
    TRestaurant scene;
    scene.mChairUpgrade = 3;
    choices.EnableDecorUpgrades(scene, false);
    EXPECT_EQ(scene.mChairUpgrade, 3);
    EXPECT_TRUE(scene.mUpgradeOverlays.empty());
}

// Two rivals: the first without a model and without "seating", the second with a model of
// its own; "waiter" points at 2 and 4 around points of other types.
char const kRivals[] = R"(<choices>
  <waiter>
    <first>
      <shoes name="s1" color="red"/>
      <hair name="long1" color="red"/>
      <tuning speed="250" reactiontime="1.5" chaining="0.7" drinks="0.6"/>
    </first>
    <second>
      <model name="pat"/>
      <top name="t2" color="blue"/>
      <tuning speed="310" reactiontime="1" chaining="0.2" drinks="0.3" seating="0.9"/>
    </second>
  </waiter>
  <choice1 type="decor"><choice_a item="rug"/></choice1>
  <choice2 type="waiter"><choice_a/><choice_b/><choice_c/></choice2>
  <choice3 type="decor"><choice_a item="sign"/></choice3>
  <choice4 type="waiter"><choice_a/><choice_b/></choice4>
</choices>)";

// One slot of the opponent clothing.
struct TSlot {
    std::string name, color;
    bool operator==(TSlot const& o) const { return name == o.name && color == o.color; }
};
std::ostream& operator<<(std::ostream& out, TSlot const& slot) {
    return out << slot.name << " / " << slot.color;
}

class RivalTest : public CareerChoicesTest {
protected:
    void SetUp() override {
        CareerChoicesTest::SetUp();
        mPlatform.WriteAsset(Folder("prehistoric") + "/strings.xml",
                             "<Workbook><Worksheet><Table>"
                             "<Row><Cell><Data>career_prehistoric_waiter_1</Data></Cell>"
                             "<Cell><Data>Grog</Data></Cell></Row>"
                             "<Row><Cell><Data>career_prehistoric_waiter_2</Data></Cell>"
                             "<Cell><Data>Pat</Data></Cell></Row>"
                             "<Row><Cell><Data>practiceopponent_b_name</Data></Cell>"
                             "<Cell><Data>Mira</Data></Cell></Row>"
                             "</Table></Worksheet></Workbook>");
        // A waitress without the demo's assets says which of them she misses.
        testing::internal::CaptureStderr();
        mYozHolder.reset(new TYoz(nullptr, nullptr, false, 1, true));
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        mYozHolder.reset();
        mSettings->SetMultiplayerLevelTestMode(false);
        CareerChoicesTest::TearDown();
    }
    TSlot Slot(int slot) {
        str name, color;
        mSettings->GetOpponentClothing(slot, &name, &color, "(none)", "(none)");
        return {S(name), S(color)};
    }
    // The level's values, which a rival without tuning leaves alone.
    void LevelValues() {
        mYozHolder->mState.mBaseSpeed = 123.0f;
        mPilot.mReactionTime = 2.0f;
        mPilot.mSeating = 0.5f;
        mPilot.mName = "before";
    }

    std::unique_ptr<TYoz> mYozHolder;
    TAutoPilot mPilot{1};
};

TEST_F(RivalTest, APickDressesTunesAndNamesTheRivalAndALaterPointOverwritesOnlyItsSlots) {
    Restaurant(kRivals);
    TCareerChoices choices;
    mSettings->SetOpponentClothing(3, "stale", "old");
    LevelValues();
    mSettings->SetCurrentLevel(1);
    Picks({0});
    choices.SetupAIWaiter(mYozHolder.get(), &mPilot);
    // No model: the default one, and its clothing folders.
    EXPECT_EQ(Slot(7), (TSlot{"yoz", ""}));
    EXPECT_EQ(Slot(0), (TSlot{"downloads/_default/paperdoll/yoz_s1/s1.anm", "red"}));
    EXPECT_EQ(Slot(5), (TSlot{"downloads/_default/paperdoll/yoz_long1/long1.anm", "red"}));
    EXPECT_EQ(Slot(3).name, "(none)") << "the old clothing was cleared";
    EXPECT_FLOAT_EQ(mYozHolder->mState.mBaseSpeed, 250.0f);
    EXPECT_FLOAT_EQ(mPilot.mReactionTime, 1.5f);
    EXPECT_FLOAT_EQ(mPilot.mChaining, 0.7f);
    EXPECT_FLOAT_EQ(mPilot.mDrinks, 0.6f);
    EXPECT_FLOAT_EQ(mPilot.mSeating, 0.0f) << "a missing attribute is 0, not the default";
    EXPECT_EQ(S(mPilot.mName), "Grog");

    // Level index 3: point 4 picks the second rival on top of the first.
    mSettings->SetCurrentLevel(3);
    Picks({0, 0, 1});
    choices.SetupAIWaiter(mYozHolder.get(), &mPilot);
    EXPECT_EQ(Slot(7), (TSlot{"pat", ""}));
    EXPECT_EQ(Slot(2), (TSlot{"downloads/_default/paperdoll/pat_t2/t2.anm", "blue"}));
    EXPECT_EQ(Slot(0), (TSlot{"downloads/_default/paperdoll/yoz_s1/s1.anm", "red"}))
        << "a slot the later rival does not name keeps the earlier value";
    EXPECT_FLOAT_EQ(mYozHolder->mState.mBaseSpeed, 310.0f);
    EXPECT_FLOAT_EQ(mPilot.mSeating, 0.9f);
    EXPECT_EQ(S(mPilot.mName), "Pat");
}

TEST_F(RivalTest, APickPastTheListOrNoFileOnlyClearsTheClothing) {
    for (bool file : {false, true}) {
        SCOPED_TRACE(file ? "offer c of two rivals" : "no offer file");
        Restaurant(file ? kRivals : "");
        TCareerChoices choices;
        mSettings->SetOpponentClothing(2, "stale", "old");
        LevelValues();
        mSettings->SetCurrentLevel(1);
        Picks({2});
        choices.SetupAIWaiter(mYozHolder.get(), &mPilot);
        for (int slot = 0; slot < 8; ++slot) {
            EXPECT_EQ(Slot(slot).name, "(none)") << slot;
        }
        EXPECT_FLOAT_EQ(mYozHolder->mState.mBaseSpeed, 123.0f);
        EXPECT_FLOAT_EQ(mPilot.mReactionTime, 2.0f);
        EXPECT_FLOAT_EQ(mPilot.mSeating, 0.5f);
        EXPECT_EQ(S(mPilot.mName), "before");
    }
}

TEST_F(RivalTest, APracticeGameAppliesChoiceZeroFromPointOneWithThePracticeNames) {
    Restaurant("");
    std::string practice = kRivals;
    // Point 1 is the practice file's rival choice.
    practice.replace(practice.find("<choice1 type=\"decor\">"), 22, "<choice1 type=\"waiter\">");
    mPlatform.WriteAsset("config/practice.xml", practice);
    mSettings->SetMultiplayerLevelTestMode(true);
    mSettings->SetCurrentLevel(0);
    mSettings->SetCareerChoice(0, 1);
    TCareerChoices choices;
    LevelValues();
    choices.SetupAIWaiter(mYozHolder.get(), &mPilot);
    EXPECT_EQ(Slot(7), (TSlot{"pat", ""}));
    EXPECT_FLOAT_EQ(mYozHolder->mState.mBaseSpeed, 310.0f);
    EXPECT_EQ(S(mPilot.mName), "Mira");
}

}  // namespace
