// The editors' short lists on a scratch copy of the demo: what each lists, how five buttons and
// the slider show a longer list, and the level-name list's packs and chosen names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "editors/customer_editor.h"
#include "editors/editor_lists.h"
#include "ui/button.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/slider.h"

namespace {

using qztest::EditorTest;

// Gives the list a screen of its own, so these tests depend on the window type and the shared list
// script, not on a whole editor screen.
class EditorListTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Written after the base set-up, which fills the scratch folder, and before the rescan, so
        // that the new screen can be opened by its path.
        mPlatform.WriteAsset("scripts/editors/testlist.lua",
                             "require('scripts/editors/lists.lua')\n"
                             "MakeDialog({ name = 'testlist',\n"
                             "  EditorList('CustomerWindow', 'list', 10, 10, function(i) end) })\n");
        mPlatform.Rescan();
    }
    // Customer types "t1" to "tN" and a power-up type among them.
    void WriteTypes(int count, char const* file = "config/customer.xml") {
        // With a count of 0 the file is an empty dataroot. From 1 up, the power-up and an element
        // that is not a customer follow t1, so a list that let either in would show it between t1
        // and t2.
        std::string body;
        for (int i = 1; i <= count; ++i) {
            body += "<customer><id>t" + std::to_string(i) + "</id></customer>";
            if (i == 1) {
                body += "<customer><id>powerup_speed</id></customer><other><id>x</id></other>";
            }
        }
        mPlatform.WriteAsset(file, "<dataroot>" + body + "</dataroot>");
        mPlatform.Rescan();
    }
    // Closes what is open first, so each call builds a new list from the types last written, and a
    // list from an earlier call must not be used again. The ASSERT macros need a void function, so
    // a missing list is only recorded here and null goes back to the caller.
    TCustomerWindow* OpenList() {
        CloseAll();
        TWindow* modal = Open("DoModal('scripts/editors/testlist.lua')");
        TCustomerWindow* list = TWindow::GetCast<TCustomerWindow>(Find(modal, "list"));
        EXPECT_NE(list, nullptr);
        return list;
    }
    // The labels of the buttons shown, "-" for a hidden one.
    static std::string Buttons(TWindow* list) {
        // The buttons are numbered from 1 in their names. A button that is missing reads the same
        // as a hidden one, so three types give "t1 t2 t3 - -".
        std::string shown;
        for (int i = 1; i <= 5; ++i) {
            TButton* button = TWindow::GetCast<TButton>(Find(list, ("gamebutton_" + std::to_string(i)).c_str()));
            bool visible = button && (button->GetFlags() & TWindow::kWindowEnabled);
            shown += (shown.empty() ? "" : " ") + (visible ? S(button->GetLabel()) : std::string("-"));
        }
        return shown;
    }
    static bool HandleShown(TScrolledWindow* list) {
        return (list->GetSlider()->GetHandle()->GetFlags() & TWindow::kWindowEnabled) != 0;
    }
    // The page goes in as a message to the slider, so the new value and the scrolling that follows
    // are the window's own work and not set by the test.
    static void Page(TScrolledWindow* list, int type) {
        list->GetSlider()->SendWindowMessage(new TMessage(type, "", nullptr));
    }
};

TEST_F(EditorListTest, FiveButtonsAndTheSliderShowTheList) {
    struct Case {
        int count;
        float value;  // the slider set, or -1 for a page down from the top
        int first;
        char const* buttons;
        bool handle;
    };
    // With five buttons the last first entry is the count less 5: 12 types at value 1 start at 7,
    // which is t8. At 0.5 the exact place is 3.5 and 4 is expected; for 20 types at 0.25 it is
    // 3.75, again 4. The last row must stay the one with twenty, because the paging up after the
    // loop opens the same file again.
    Case const cases[] = {
        {3, 0.0f, 0, "t1 t2 t3 - -", false},
        {0, -1.0f, 0, "- - - - -", false},
        {12, 1.0f, 7, "t8 t9 t10 t11 t12", true},
        {12, 0.5f, 4, "t5 t6 t7 t8 t9", true},
        {20, -1.0f, 4, "t5 t6 t7 t8 t9", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.count);
        WriteTypes(c.count);
        TCustomerWindow* list = OpenList();
        ASSERT_NE(list, nullptr);
        if (c.value < 0) {
            Page(list, TMessage::kSliderPageDown);
            // An empty list has nowhere to go and stays at 0. The quarter step is checked with
            // twenty types only, so a paging row with another count needs its own expected value.
            EXPECT_FLOAT_EQ(list->GetSlider()->GetValue(), c.count ? 0.25f : 0.0f);
        } else {
            list->GetSlider()->SetValue(c.value, false);
        }
        EXPECT_EQ(list->GetFirstShown(), c.first);
        EXPECT_EQ(Buttons(list), c.buttons);
        EXPECT_EQ(HandleShown(list), c.handle);
    }
    // Paging up from the end of twenty: 1 - 0.25.
    TCustomerWindow* list = OpenList();
    list->GetSlider()->SetValue(1.0f, false);
    Page(list, TMessage::kSliderPageUp);
    EXPECT_FLOAT_EQ(list->GetSlider()->GetValue(), 0.75f);
    // Three quarters of the 15 possible steps is 11.25, yet 12 is expected, so rounding to the
    // nearest entry would fail here.
    EXPECT_EQ(list->GetFirstShown(), 12);
}

TEST_F(EditorListTest, CustomerTypesComeFromTheTwinWithoutPowerUps) {
    WriteTypes(2);
    TCustomerWindow* list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Buttons(list), "t1 t2 - - -");
    // The plain file still holds two types, so four labels can only come from the twin.
    WriteTypes(4, "config/customer.xml_loc");
    list = OpenList();
    EXPECT_EQ(Buttons(list), "t1 t2 t3 t4 -");
    // The index counts the buttons from 0, so 3 is the fourth.
    EXPECT_EQ(S(list->GetCustomerName(3)), "t4");

    // An index from the script outside the five buttons.
    testing::internal::CaptureStderr();
    EXPECT_EQ(S(list->GetCustomerName(5)), "");
    EXPECT_EQ(S(list->GetCustomerName(-1)), "");
    std::string err = testing::internal::GetCapturedStderr();
    // One search covers the output of both calls, so it passes if at least one of them names the
    // method.
    EXPECT_NE(err.find("GetCustomerName"), std::string::npos) << err;
}

TEST_F(EditorListTest, ArtFoldersAreListedOnceFromTheGameAndThePacks) {
    // The caveman is both in the game and in a pack, and the cavewoman's folder holds two files:
    // the two ways a name could be listed twice. The last file lies outside a customers folder and
    // must not count as art.
    mPlatform.WriteAsset("customers/default/caveman/anim.anm", "x");
    mPlatform.WriteAsset("customers/default/cavewoman/anim.anm", "x");
    mPlatform.WriteAsset("customers/default/cavewoman/anim.png", "x");
    mPlatform.WriteAsset("downloads/_default/customers/default/caveman/anim.anm", "x");
    mPlatform.WriteAsset("downloads/_default/customers/default/packart/anim.anm", "x");
    mPlatform.WriteAsset("downloads/_default/other/notart/anim.anm", "x");
    mPlatform.Rescan();
    TWindow* modal = Open("DoModal('scripts/editors/customereditor.lua')");
    TGraphicsWindow* list = TWindow::GetCast<TGraphicsWindow>(Find(modal, "graphicslist"));
    ASSERT_NE(list, nullptr);
    std::vector<str> const& items = list->GetItems();
    for (char const* art : {"caveman", "cavewoman", "packart"}) {
        EXPECT_EQ(std::count(items.begin(), items.end(), str(art)), 1) << art;
    }
    EXPECT_EQ(std::count(items.begin(), items.end(), str("notart")), 0);
    EXPECT_EQ(S(items.back()), "packart");
}

class LevelNameListTest : public EditorTest {
protected:
    // The screen lists the levels in the two-player level mode.
    TLevelNameWindow* OpenLevels() {
        TWindow* modal = Open("DoModal('scripts/editors/levelnames.lua')");
        TLevelNameWindow* list = TWindow::GetCast<TLevelNameWindow>(Find(modal, "levelnames"));
        EXPECT_NE(list, nullptr);
        return list;
    }
    // Joins each level as "pack:name", so one comparison checks both.
    static std::vector<std::string> Names(std::vector<TLevelPackLevel> const& levels) {
        std::vector<std::string> names;
        for (TLevelPackLevel const& level : levels) {
            names.push_back(S(level.pack) + ":" + S(level.name));
        }
        return names;
    }
};

TEST_F(LevelNameListTest, PackLevelsAreListedOnceByFileName) {
    TLevelNameWindow* list = OpenLevels();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetPacks().size(), 1u);
    // Outside the two-player level mode a level shows its file name.
    mSettings->SetLevelMode(0);

    // The demo's own levels are already listed, so the new ones are counted from here.
    size_t before = list->GetAllLevels().size();
    // Two of the five paths add a level. The twin of x is the same level again, strings.xml is not
    // a level, and notes.txt is not a level file. The last shows that a twin alone is enough, also
    // in a restaurant's folder deeper in the pack.
    for (char const* path : {"downloads/pack/mplevels/pack/x.xml", "downloads/pack/mplevels/pack/x.xml_loc",
                             "downloads/pack/mplevels/strings.xml", "downloads/pack/mplevels/notes.txt",
                             "downloads/pack/restaurants/r/mplevels/y.xml_loc"}) {
        list->AddOneLevelFile(path);
    }
    std::vector<std::string> all = Names(list->GetAllLevels());
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(all[before], "pack:x");
    EXPECT_EQ(all[before + 1], "pack:y");
    // Both new levels belong to one pack, named by the folder under downloads, so the count goes
    // from 1 to 2.
    EXPECT_EQ(list->GetPacks().size(), 2u);
    EXPECT_EQ(S(list->GetPacks().back()), "pack");
}

TEST_F(LevelNameListTest, InTwoPlayerModeTheTitleShowsAndTheFileNameIsChosen) {
    TLevelNameWindow* list = OpenLevels();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> shown = Names(list->GetLevels());
    ASSERT_NE(std::find(shown.begin(), shown.end(), "_default:Quick Shift (quickshift)"), shown.end());
    size_t at = size_t(std::find(shown.begin(), shown.end(), "_default:Quick Shift (quickshift)") - shown.begin());
    TWindow* top = Windows()->GetTopModalWindow();
    EXPECT_FALSE(Shown(top, "enterok"));

    // Out of the five buttons nothing changes.
    testing::internal::CaptureStderr();
    // The buttons are 0 to 4, so 5 is the first index past them.
    list->SetLevelName(5);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SetLevelName"), std::string::npos) << err;
    EXPECT_EQ(Text(top, "nameedit"), "");
    EXPECT_FALSE(Shown(top, "enterok"));

    // The list has not been scrolled, so a place in it is also a button's index, but only below 5.
    ASSERT_LT(at, 5u);
    list->SetLevelName(int(at));
    // Only the file name goes into the field, without the title shown on the button.
    EXPECT_EQ(Text(top, "nameedit"), "quickshift");
    EXPECT_TRUE(Shown(top, "enterok"));
}

TEST_F(LevelNameListTest, ThePackArrowsStepWithWrapAndNameTheRestaurant) {
    TLevelNameWindow* list = OpenLevels();
    ASSERT_NE(list, nullptr);
    mSettings->SetLevelMode(0);
    // Only the path is handed over and no such file is written; in this level mode the name comes
    // from the path.
    list->AddOneLevelFile("downloads/restaurant_prehistoric/mplevels/a.xml");
    TWindow* top = Windows()->GetTopModalWindow();

    list->IncrementLevelPack(1);
    EXPECT_EQ(S(TLevelEditor::mLevelPack), "restaurant_prehistoric");
    // The restaurant is what follows "restaurant_" in the pack's name; a pack without that prefix
    // clears it, as the step back to _default shows.
    EXPECT_EQ(S(TLevelEditor::mLevelPackRestaurant), "prehistoric");
    EXPECT_EQ(Names(list->GetLevels()), std::vector<std::string>{"restaurant_prehistoric:a"});
    EXPECT_EQ(Text(top, "levelpack"), "restaurant_prehistoric");
    list->IncrementLevelPack(1);
    EXPECT_EQ(S(TLevelEditor::mLevelPack), "_default");
    EXPECT_EQ(S(TLevelEditor::mLevelPackRestaurant), "");
    // A step back from the first of the two packs wraps to the last.
    list->IncrementLevelPack(-1);
    EXPECT_EQ(S(TLevelEditor::mLevelPack), "restaurant_prehistoric");

    // A pack without levels: only the pack's text is refreshed.
    TLevelEditor::mLevelPack = "empty";
    list->IncrementLevelPack(1);
    EXPECT_EQ(S(TLevelEditor::mLevelPack), "empty");
    // The restaurant and the levels are still those of the pack before.
    EXPECT_EQ(S(TLevelEditor::mLevelPackRestaurant), "prehistoric");
    EXPECT_EQ(Names(list->GetLevels()), std::vector<std::string>{"restaurant_prehistoric:a"});
    EXPECT_EQ(Text(top, "levelpack"), "empty");
    // These are static members and outlive the test, so they are put back for the tests that run
    // after it.
    TLevelEditor::mLevelPack = "_default";
    TLevelEditor::mLevelPackRestaurant = "";
}

}  // namespace
