// The expert-level browser on catalogues the tests write: which restaurants it lists and how,
// stepping and its limits, what it shows for open and locked levels in the demo's screen, an
// empty list, and its Lua globals after it is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/menu_fixture.h"
#include "levels/locked_levels.h"
#include "ui/window_manager.h"

namespace {

// Writes small restaurants, with or without an expert level file, and checks how TLockedLevels
// lists them, steps through them and tells open ones from locked ones. The browser is driven in
// three ways: by its own methods, by the Lua globals that the screen's arrows use, and through the
// demo's screen itself. Restaurants must be written before BuildGameList or OpenBrowser, since the
// list is gathered then. Scores recorded through mSettings decide which levels are open.
class LockedLevelsTest : public qztest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        mSettings = Players({"Ann"});
        // The browser finds its texts by key: the restaurant's name followed by "_name", and the
        // same with "expertlevel_" in front for the level's name and description. Two of the
        // restaurants have no description here, so no test may expect one for them.
        TPlatform::GetInstance()->GetStringTable()->MergeSheet(
            "<Workbook><Worksheet><Table>" + Row("prehistoric_name", "The Cave") +
            Row("medieval_name", "The Flagon") + Row("pirateship_name", "The Deck") +
            Row("expertlevel_prehistoric_name", "Mammoth Rush") +
            Row("expertlevel_prehistoric_description", "Every table at once.") +
            Row("expertlevel_medieval_name", "Feast Night") +
            Row("expertlevel_medieval_description", "A feast.") +
            Row("future_name", "The Dome") + Row("expertlevel_pirateship_name", "Boarding") +
            Row("expertlevel_future_name", "Orbit") +
            "</Table></Worksheet></Workbook>");
    }

    // Key and text go into the XML unescaped, so they must not contain markup characters such as
    // an ampersand.
    static std::string Row(char const* key, char const* text) {
        return std::string("<Row><Cell><Data>") + key + "</Data></Cell><Cell><Data>" + text +
               "</Data></Cell></Row>";
    }
    // A catalogue restaurant, with an expert level when asked.
    void Restaurant(char const* name, bool expertLevel,
                    char const* level = "<dataroot><career><goal>10</goal></career></dataroot>") {
        // The level file alone decides whether the restaurant is listed. It is written before the
        // rescan below so that the scan can find it.
        if (expertLevel) {
            mPlatform.WriteAsset(std::string("downloads/_default/restaurants/") + name +
                                     "/levels/expertlevel.xml",
                                 level);
        }
        AddRestaurant(name, "zarnoby-pellmoor_career");
        mPlatform.Rescan();
    }
    // Records a score of 1000 on levels 0 to 9, after which the tests expect the restaurant's
    // expert level to be open.
    void BeatOnExpert(char const* name) {
        for (int n = 0; n < 10; ++n) {
            mSettings->RecordLevelScore(name, n, 1000, true);
        }
    }
    // The demo's browser screen, opened as the map opens it.
    TLockedLevels* OpenBrowser() {
        TWindow* modal = Open("DoModal('scripts/expertlevels.lua')");
        EXPECT_EQ(TopName(), "expertlevels");
        // The result can be null, so callers assert it before use. The browser belongs to the open
        // screen and must not be deleted by the test.
        return modal ? TWindow::GetCast<TLockedLevels>(Find(modal, "expertbrowser")) : nullptr;
    }
    static std::vector<std::string> Names(TLockedLevels const& browser) {
        std::vector<std::string> names;
        for (TLockedLevels::TLockedInfo const& info : browser.GetGames()) {
            // A plus marks an entry recorded as unlocked and a minus any other, so one string
            // checks both name and state.
            names.push_back(S(info.mName) + (info.mState == TLockedLevels::kUnlocked ? "+" : "-"));
        }
        return names;
    }

    TSettings* mSettings = nullptr;
};

TEST_F(LockedLevelsTest, ListsTheRestaurantsWithAnExpertLevelInCatalogueOrder) {
    Restaurant("prehistoric", true);
    Restaurant("ancientegpyt", false);
    Restaurant("medieval", true);
    // A level file that does not load is the level manager's to report when it is played.
    Restaurant("pirateship", true, "<dataroot><career>");
    BeatOnExpert("medieval");
    TLockedLevels browser;
    browser.BuildGameList();
    // "ancientegpyt" has no expert level file and is left out; the others keep the order in which
    // they were added.
    EXPECT_EQ(Names(browser),
              (std::vector<std::string>{"prehistoric-", "medieval+", "pirateship-"}));
    // A newly built list stands at index 0, so the path and the description are those of the first
    // entry.
    EXPECT_EQ(S(browser.GetFullLevelName()),
              "downloads/_default/restaurants/prehistoric/levels/expertlevel.xml");
    EXPECT_EQ(S(browser.GetDescription()), "Every table at once.");
    // A name the catalogue does not know has no folder.
    TLockedLevels stray;
    stray.AddGame("zoo", TLockedLevels::kUnlocked);
    EXPECT_EQ(S(stray.GetFullLevelName()), "/levels/expertlevel.xml");
}

// A step past either end lands on the opposite end, however far it overshoots, and does not carry
// the remainder. With 3 entries, 1 then -5 gives -4 and so index 2, while 1 then 7 gives 8 and so
// index 0, where a modulo would give 2. The two huge steps would overflow an int if they were
// added up, but the first already returns to 0. An empty list stays at 0.
TEST_F(LockedLevelsTest, SteppingWrapsOnceAndTheQuestionsFollowTheEnds) {
    struct Case {
        int entries;
        std::vector<int> steps;  // taken from index 0 in turn
        int index;
        bool canDecrement, canIncrement;
    } const cases[] = {
        {3, {-1}, 2, true, false},
        {3, {-1, 1}, 0, false, true},
        {3, {1, -5}, 2, true, false},
        {3, {1}, 1, true, true},
        {3, {1, 7}, 0, false, true},
        {3, {2000000000, 2000000000}, 0, false, true},
        {1, {}, 0, false, false},
        {1, {-1}, 0, false, false},
        {0, {1, -1}, 0, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries << " entries, " << c.steps.size() << " steps");
        TLockedLevels browser;
        for (int i = 0; i < c.entries; ++i) {
            browser.AddGame(str::getFormatted("r%d", i), TLockedLevels::kLocked);
        }
        for (int step : c.steps) {
            // Through the script, as the arrows call it.
            Lua("IncrementLockedLevel(" + std::to_string(step) + ")");
        }
        EXPECT_EQ(browser.GetIndex(), c.index);
        // Although stepping wraps, the questions answer false at the ends: at index 0 of 3 there
        // is nothing to decrement, at index 2 nothing to increment.
        EXPECT_EQ(Lua("return CanDecrementLockedLevel()"), c.canDecrement ? "true" : "false");
        EXPECT_EQ(Lua("return CanIncrementLockedLevel()"), c.canIncrement ? "true" : "false");
    }
}

TEST_F(LockedLevelsTest, TheScreenShowsTheOpenLevelAndHowToOpenALockedOne) {
    Restaurant("prehistoric", true);
    Restaurant("medieval", true);
    Restaurant("pirateship", true);
    Restaurant("future", true);
    // Beaten before the screen opens, so the first entry is already open when the list is built.
    BeatOnExpert("prehistoric");
    TLockedLevels* browser = OpenBrowser();
    ASSERT_NE(browser, nullptr);
    TWindow* modal = Windows()->GetTopModalWindow();
    EXPECT_EQ(Text(modal, "levelname"), "Mammoth Rush");
    EXPECT_EQ(Text(modal, "levelnamedescrip"), "The Cave");
    EXPECT_EQ(Text(modal, "leveldescrip"), "Every table at once.");
    // The indicator counts from one: index 0 of four entries reads "1 of 4".
    EXPECT_EQ(Text(modal, "levelindicator"), "1 of 4");
    EXPECT_TRUE(Shown(modal, "playlockedlevel"));
    EXPECT_FALSE(Shown(modal, "left"));
    EXPECT_TRUE(Shown(modal, "right"));

    Press("right");
    EXPECT_EQ(browser->GetIndex(), 1);
    EXPECT_EQ(Text(modal, "levelname"), "Feast Night");
    // A locked level shows what must be done instead of its description, and names the restaurant,
    // "The Flagon", not the level, "Feast Night".
    EXPECT_EQ(Text(modal, "leveldescrip"),
              "Finish every level of The Flagon with an expert score to unlock this level.");
    EXPECT_EQ(Text(modal, "levelindicator"), "2 of 4");
    EXPECT_FALSE(Shown(modal, "playlockedlevel"));
    EXPECT_TRUE(Shown(modal, "left"));
    EXPECT_TRUE(Shown(modal, "right"));

    // Beaten while the browser is open: the next update shows it open, though its entry was
    // recorded as locked.
    BeatOnExpert("medieval");
    browser->UpdateDisplay();
    EXPECT_EQ(Text(modal, "leveldescrip"), "A feast.");
    EXPECT_TRUE(Shown(modal, "playlockedlevel"));

    // Two presses lead from index 1 to index 3, the last entry, where the right arrow disappears
    // even though a step would wrap.
    Press("right");
    Press("right");
    EXPECT_EQ(Text(modal, "levelindicator"), "4 of 4");
    EXPECT_TRUE(Shown(modal, "left"));
    EXPECT_FALSE(Shown(modal, "right"));
}

TEST_F(LockedLevelsTest, WithoutExpertLevelsTheScreenShowsNothingToPlay) {
    Restaurant("prehistoric", false);
    // Beating the restaurant changes nothing here: without a level file there is no entry to
    // unlock.
    BeatOnExpert("prehistoric");
    TLockedLevels* browser = OpenBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->GetGames().empty());
    TWindow* modal = Windows()->GetTopModalWindow();
    for (char const* name : {"levelname", "levelnamedescrip", "leveldescrip", "levelindicator"}) {
        EXPECT_EQ(Text(modal, name), "") << name;
    }
    EXPECT_FALSE(Shown(modal, "playlockedlevel"));
    EXPECT_FALSE(Shown(modal, "left"));
    EXPECT_FALSE(Shown(modal, "right"));
    EXPECT_EQ(Lua("return GetFullLevelName()"), "");
    EXPECT_EQ(Lua("return GetDescription()"), "");
    // Stepping must leave the index at 0 when there are no entries to wrap around.
    Lua("IncrementLockedLevel(1)");
    EXPECT_EQ(browser->GetIndex(), 0);
}

TEST_F(LockedLevelsTest, TheGlobalsOfADestroyedBrowserDoNothing) {
    Restaurant("prehistoric", true);
    {
        auto browser = std::make_unique<TLockedLevels>();
        browser->BuildGameList();
        // The catalogue gives one entry; the second makes incrementing possible, so the true below
        // proves that the globals reach this browser while it lives.
        browser->AddGame("medieval", TLockedLevels::kLocked);
        EXPECT_EQ(Lua("return CanIncrementLockedLevel()"), "true");
    }
    // The globals outlive the browser, so a script may still call them. They must then ignore the
    // step and answer with empty strings and false.
    Lua("IncrementLockedLevel(1)");
    EXPECT_EQ(Lua("return GetFullLevelName()"), "");
    EXPECT_EQ(Lua("return GetDescription()"), "");
    EXPECT_EQ(Lua("return CanIncrementLockedLevel()"), "false");
    EXPECT_EQ(Lua("return CanDecrementLockedLevel()"), "false");
}

}  // namespace
