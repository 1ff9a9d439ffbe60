// The level editor on a scratch copy of the demo: what it writes and when, the values of its
// windows, moving between levels and restaurants, the files it chooses, and what the game
// reads back from the twins it writes.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "play/game_data.h"
#include "stations/bar.h"
#include "stations/table.h"
#include "ui/button.h"
#include "ui/message.h"

namespace {

using qztest::EditorTest;

// Adds nothing to the fixture. It gives these tests a suite name of their own, and the helpers
// they call without an object, such as OpenEditor, Type, Shows and CloseAll, come from the base.
class LevelEditorTest : public EditorTest {};

// Level names are appended directly to these prefixes, with nothing put in between, and "_loc"
// after the level name gives the edited twin.
std::string const kP = EditorTest::kPrehistoric;
std::string const kM = EditorTest::kMedieval;

TEST_F(LevelEditorTest, ALevelIsWrittenOnlyWhenItsRecordedTextDiffers) {
    // The shipped levels lack values the editor always records: the first save of each writes
    // its twin, though nothing was edited.
    TLevelEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(Exists(kP + Level(1) + "_loc"));
    // A step saves the level it leaves, so ten steps from the first level leave each of the ten
    // once and wrap back to the start. The twins are therefore checked before the editor is
    // closed.
    for (int i = 0; i < 10; ++i) {
        editor->IncrementLevel(1, false);
    }
    for (int n = 1; n <= 10; ++n) {
        std::string twin = OnDisk(kP + Level(n) + "_loc");
        // Stops here on a missing twin, as the value checks below would have no text to read.
        ASSERT_NE(twin, "") << n;
        EXPECT_NE(Value(twin, "shakespill"), "<none>") << n;
        EXPECT_EQ(Value(twin, "goal"), Value(OnDisk(kP + Level(n)), "goal")) << n;
    }
    CloseAll();

    // Loading the twins again and recording them unedited reproduces them: stepping through
    // every level and closing the editor writes nothing.
    std::vector<std::string> before;
    for (int n = 1; n <= 10; ++n) {
        before.push_back(OnDisk(kP + Level(n) + "_loc"));
    }
    editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // Two steps forward and one back, over and over: 16 forward and 7 back make a net 9, so the
    // walk ends on the tenth level for the first time. That level is recorded only by the close,
    // which is why the files are compared after it.
    for (int i = 0; i < 23; ++i) {
        editor->IncrementLevel(i % 3 == 2 ? -1 : 1, false);
    }
    CloseAll();
    for (int n = 1; n <= 10; ++n) {
        // The whole text is compared, guid included. A save that wrote the same values again would
        // still change the guid and fail here.
        EXPECT_EQ(OnDisk(kP + Level(n) + "_loc"), before[size_t(n - 1)]) << n;
    }

    // After one difference every save writes again, each with a new guid.
    editor = OpenEditor();
    Type(editor, "goalval", "777");
    editor->SaveLevelData();
    std::string first = OnDisk(kP + Level(1) + "_loc");
    EXPECT_EQ(Value(first, "goal"), "777");
    // Nothing was typed since the last save, yet this one must write too.
    editor->SaveLevelData();
    std::string second = OnDisk(kP + Level(1) + "_loc");
    EXPECT_NE(Guid(first), "");
    EXPECT_NE(Guid(second), Guid(first));
    CloseAll();
    // Closing saves as well, so the guid on disk changes once more.
    EXPECT_NE(Guid(OnDisk(kP + Level(1) + "_loc")), Guid(second));
}

TEST_F(LevelEditorTest, CareerValuesShowAndRecordAsTheLevelHoldsThem) {
    // Level 1 without a leave penalty, with a two-player table type no button shows.
    mPlatform.WriteAsset(kP + Level(1),
                         "<dataroot><career><goal>100</goal><expert>200</expert>"
                         "<mpTableType>2</mpTableType><time1>1000</time1><groupDef1>rb</groupDef1>"
                         "<groupType1>villager</groupType1></career></dataroot>");
    mPlatform.Rescan();
    TLevelEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // The level has no leave penalty. The editor shows 500 in its place, and the save below writes
    // that number out.
    EXPECT_EQ(Shows(editor, "leavepenaltyval"), "500");
    EXPECT_EQ(Shows(editor, "goalval"), "100");
    EXPECT_EQ(Shows(editor, "levelval"), "1");
    EXPECT_EQ(Shows(editor, "shakefreqval"), "0.00");
    // The file's table type 2 matches neither button, so both stay off. With no button on, the
    // save has to keep the 2 instead of writing a type of its own.
    EXPECT_FALSE(editor->GetButtonVal("table_assigned"));
    EXPECT_FALSE(editor->GetButtonVal("table_open"));

    // Customer rows make a round trip of their own: SetupCustomers fills the windows from the
    // level, RecordCustomers takes the typed rows back into it, and SaveLevelData writes the file.
    // Typing has to come between the first two.
    editor->SetupCustomers();
    EXPECT_EQ(Shows(editor, "timeval0"), "1000");
    EXPECT_EQ(Shows(editor, "defval0"), "rb");
    EXPECT_EQ(Shows(editor, "reserval0"), "");
    // Windows count rows from 0 and the file counts groups from 1, so row 3 is group 4. The
    // reservation itself goes the other way: 2 on the screen is stored as 1.
    Type(editor, "reserval3", "2");
    Type(editor, "timeval3", "4500");
    editor->RecordCustomers();
    editor->SaveLevelData();
    std::string saved = OnDisk(kP + Level(1) + "_loc");
    EXPECT_EQ(Value(saved, "leavePenalty"), "500");
    EXPECT_EQ(Value(saved, "groupReservation4"), "1");
    EXPECT_EQ(Value(saved, "time4"), "4500");
    // Every one of the fifty groups is written, the empty ones too.
    EXPECT_EQ(Value(saved, "time50"), "0");
    // The tag is searched for without its closing bracket, so an empty element matches however it
    // is written.
    EXPECT_NE(saved.find("<groupDef50"), std::string::npos);
    EXPECT_EQ(Value(saved, "shakespill"), "0.000000");
    EXPECT_EQ(Value(saved, "mpTableType"), "2");

    // Shown again, the reservation reads as typed; emptied, it is removed.
    editor->SetupCustomers();
    EXPECT_EQ(Shows(editor, "reserval3"), "2");
    Type(editor, "reserval3", "");
    editor->RecordCustomers();
    editor->SaveLevelData();
    saved = OnDisk(kP + Level(1) + "_loc");
    EXPECT_EQ(Value(saved, "groupReservation4"), "<none>");

    // A table-type button that is on is written.
    editor->SetButtonVal("table_assigned", true);
    // The button now decides, and the 2 kept so far gives way to 1, the value of the assigned
    // type.
    editor->SaveLevelData();
    EXPECT_EQ(Value(OnDisk(kP + Level(1) + "_loc"), "mpTableType"), "1");
}

TEST_F(LevelEditorTest, StepsWrapWithinTheLevelsAndRestaurants) {
    TLevelEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), "prehistoric");
    struct Case {
        char const* what;
        int step;
        int level;
    } const career[] = {
        {"back from the first", -1, 9},
        {"forward from the tenth", 1, 0},
        {"twelve forward", 12, 2},
        {"a huge step", 2000000000, 2},
        {"a huge step back", -2000000000, 2},
    };
    // The cases run on one editor and each starts where the last ended: 0 back to 9, on to 0,
    // twelve on to 2. The huge steps are multiples of ten and stay on 2, so the order of the rows
    // matters.
    for (Case const& c : career) {
        editor->IncrementLevel(c.step, false);
        EXPECT_EQ(mSettings->GetCurrentLevel(), c.level) << c.what;
        // The profile counts levels from 0 and the window shows them from 1.
        EXPECT_EQ(Shows(editor, "levelval"), std::to_string(c.level + 1)) << c.what;
    }
    struct Goto {
        char const* text;
        int level;
    } const gotos[] = {{"2", 0}, {"3", 1}, {"1", 9}, {"2000000002", 0}, {"", 8}, {"x", 8}};
    // The rows follow one rule, the typed number less two, wrapped to ten levels: 3 gives 1, 1
    // gives -1 and so 9, 2000000002 gives 0. Text without a number counts as 0, which gives -2 and
    // so 8.
    for (Goto const& g : gotos) {
        // Moves off the first restaurant, so that the return to it by GotoLevel can be seen. Each
        // round relies on the one before having come back.
        editor->IncrementRestaurant(1);
        ASSERT_EQ(S(mSettings->GetCurrentRestaurantName()), "medieval");
        Type(editor, "gotolevelval", g.text);
        editor->GotoLevel();
        EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), "prehistoric") << g.text;
        EXPECT_EQ(mSettings->GetCurrentLevel(), g.level) << g.text;
    }
    // Restaurants wrap both ways, by any number of steps.
    for (int step : {1, 2, 3, -1, -4, 2000000000}) {
        // The first five steps add up to 1, one past prehistoric, which is medieval. The last,
        // huge step must then go round a whole number of times for the check below to hold.
        editor->IncrementRestaurant(step);
    }
    EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), "medieval");
    EXPECT_EQ(Shows(editor, "restaurantval"), "medieval");
    EXPECT_EQ(Shows(editor, "careerrestaurantval"), "medieval");
    CloseAll();

    // Endless levels are the three difficulties.
    editor = OpenEditor(1, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Shows(editor, "endlesslevelval"), "1");
    editor->IncrementLevel(-1, false);
    EXPECT_EQ(mSettings->GetCurrentLevel(), 2);
    editor->IncrementLevel(1, false);
    EXPECT_EQ(mSettings->GetCurrentLevel(), 0);
    // The editor is still open here, so it is the steps that wrote the file.
    EXPECT_TRUE(Exists(kP + "levels/endless.xml_loc"));
}

TEST_F(LevelEditorTest, AnEmptyCatalogueKeepsTheRestaurant) {
    TLevelEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    std::vector<TRestaurantSetup*> kept;
    // Swapping empties the shared catalogue while the pointers wait in kept. Nothing between the
    // two swaps may leave the test early, so no ASSERT belongs there, or the catalogue would stay
    // empty for whatever uses it next.
    kept.swap(TRestaurantInfo::GetInstance()->mRestaurants);
    testing::internal::CaptureStderr();
    editor->IncrementRestaurant(1);
    testing::internal::GetCapturedStderr();
    kept.swap(TRestaurantInfo::GetInstance()->mRestaurants);
    EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), "prehistoric");
    EXPECT_EQ(mSettings->GetCurrentLevel(), 0);
}

TEST_F(LevelEditorTest, TheExpertLevelFollowsTheRestaurantItIsSavedFor) {
    // The first argument is the game mode, 0 for career and 1 for endless. The second is the level
    // mode: 0 for the normal levels, 1 for expert and 2 for two players.
    TLevelEditor* editor = OpenEditor(0, 1);
    ASSERT_NE(editor, nullptr);
    TWindow* modal = Windows()->GetTopModalWindow();
    EXPECT_FALSE(Shown(modal, "careerlevelgroup"));
    EXPECT_TRUE(Shown(modal, "bonuslevelgroup"));
    // Read from the prehistoric file. Finding the same goal in the medieval twin later shows that
    // the whole loaded level moved over, not just the typed field.
    std::string goal = Value(OnDisk(kP + "levels/expertlevel.xml"), "goal");
    EXPECT_EQ(Shows(editor, "goalval"), goal);
    Type(editor, "expertval", "4321");
    editor->IncrementRestaurant(1);
    // The edited level stays loaded and is not saved by the step.
    EXPECT_EQ(Shows(editor, "expertval"), "4321");
    EXPECT_FALSE(Exists(kP + "levels/expertlevel.xml_loc"));
    // The close saves under the restaurant that is current now, so the twin appears for medieval
    // and none for prehistoric.
    CloseAll();
    std::string saved = OnDisk(kM + "levels/expertlevel.xml_loc");
    EXPECT_EQ(Value(saved, "expert"), "4321");
    EXPECT_EQ(Value(saved, "goal"), goal);
    EXPECT_FALSE(Exists(kP + "levels/expertlevel.xml_loc"));
}

TEST_F(LevelEditorTest, TwoPlayerLevelsAreWrittenBesideTheirPackAndListedAgain) {
    TLevelEditor* editor = OpenTwoPlayerEditor();
    ASSERT_NE(editor, nullptr);
    // The name is already that of the twin, though nothing has been saved yet.
    EXPECT_EQ(S(editor->LevelFileName()),
              "assets/downloads/_default/mplevels/_default/quickshift.xml_loc");
    int difficulty = editor->GetLevelManager()->GetLevelDifficulty();
    for (int step : {1, 1, 1, -1}) {
        editor->IncrementDifficulty(step);
    }
    // The four steps add up to 2. From difficulty 1, for example, they pass through 2, 0 and 1 and
    // end on 0, which is (1 + 2) % 3.
    int edited = (difficulty + 2) % 3;
    EXPECT_EQ(editor->GetLevelManager()->GetLevelDifficulty(), edited);
    char key[32];
    snprintf(key, sizeof(key), "mpdifficulty_%d", edited);
    EXPECT_EQ(Shows(editor, "mpdifficultyval"),
              S(TPlatform::GetInstance()->GetStringTable()->GetString(key, "", "", "", "", "")));
    // The regular shift turned off: an endless shift, and the profile's mode follows.
    editor->SetButtonVal("mpregularshift", false);
    editor->SetButtonVal("mpendlessshift", true);
    editor->SaveLevelData();
    std::string saved = OnDisk("downloads/_default/mplevels/_default/quickshift.xml_loc");
    EXPECT_EQ(Value(saved, "mpShift"), "1");
    // The two numberings differ: an endless shift is 1 in the level file but mode 0 in the
    // profile.
    EXPECT_EQ(mSettings->GetMultiplayerModeInt(), 0);
    // The rebuilt list reads the level from its twin.
    bool listed = false;
    for (TLevelDefinition const& level : TChooseGameType::GetAllLevels()) {
        if (S(level.mFile) == kQuickShift) {
            listed = true;
            EXPECT_EQ(level.mDifficulty, edited);
            EXPECT_EQ(level.mShiftType, 1);
        }
    }
    // Without this flag a list that lacks the level would pass, since the checks inside the loop
    // would never run.
    EXPECT_TRUE(listed);
    CloseAll();

    // A level of another pack goes to the pack's writable copy.
    mSettings->SetOneOffLevelName("downloads/otherpack/mplevels/otherpack/rush.xml");
    editor = OpenEditor(1, 2);
    ASSERT_NE(editor, nullptr);
    // Only the leading folder changes, from downloads to downloadpacks. The rest of the path is
    // kept and gets the twin's ending.
    EXPECT_EQ(S(editor->LevelFileName()), "downloadpacks/otherpack/mplevels/otherpack/rush.xml_loc");
    CloseAll();
    // Career two-player and endless expert levels have no file.
    for (int gameMode : {0, 1}) {
        // Pairs game mode 0 with level mode 2, and 1 with 1.
        editor = OpenEditor(gameMode, 2 - gameMode);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(S(editor->LevelFileName()), "") << gameMode;
        CloseAll();
    }
}

TEST_F(LevelEditorTest, TheGameReadsTheEditedLevelFromItsTwin) {
    mSettings->SetCurrentRestaurantByName("prehistoric");
    mSettings->SetCurrentLevel(1);
    std::list<TTable*> shipped;
    std::vector<TBar*> bars;
    {
        // The tables are built before the editor runs, while no twin exists, so they come from the
        // shipped level. Once the twin is written, a new manager reads that instead.
        TLevelManager manager(TLevelManager::kCareer);
        manager.SetupTables(&shipped, &bars, "nothing/", nullptr);
    }
    TLevelEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // The editor opens on the first level whatever the profile held, so one step leads to the
    // level whose tables were taken above.
    editor->IncrementLevel(1, false);
    EXPECT_EQ(Shows(editor, "goalval"), "400");
    Type(editor, "goalval", "444");
    editor->SetupCustomers();
    Type(editor, "timeval0", "2500");
    Type(editor, "defval0", "gy");
    // Needed before the close: the typed customer rows reach the level through this call, while
    // the goal is picked up by the save itself.
    editor->RecordCustomers();
    CloseAll();

    // The editor works on the same profile and moves its current level, so the level is chosen
    // again before the manager is made.
    mSettings->SetCurrentRestaurantByName("prehistoric");
    mSettings->SetCurrentLevel(1);
    TLevelManager manager(TLevelManager::kCareer);
    EXPECT_TRUE(manager.IsLocalLevel());
    EXPECT_EQ(manager.GetCurrentGoal(), 444);
    EXPECT_EQ(manager.GetGroupTime(0), 2500);
    EXPECT_EQ(S(manager.GetGroupDef(0)), "gy");
    EXPECT_EQ(S(manager.GetGroupType(0)), "villager");
    // The second group was not edited and must come through the twin unchanged, as must the first
    // group's type above.
    EXPECT_EQ(manager.GetGroupTime(1), 9000);
    std::list<TTable*> tables;
    manager.SetupTables(&tables, &bars, "nothing/", nullptr);
    // The loop below walks both lists in step, so a shorter shipped list would take its iterator
    // past the end.
    ASSERT_EQ(tables.size(), shipped.size());
    auto a = shipped.begin();
    for (TTable* table : tables) {
        EXPECT_EQ(table->GetSeatCount(), (*a)->GetSeatCount());
        EXPECT_EQ(table->GetLocation().x, (*a)->GetLocation().x);
        EXPECT_EQ(table->GetLocation().y, (*a)->GetLocation().y);
        ++a;
    }
    // SetupTables hands over raw pointers, and the test deletes both sets itself.
    for (TTable* table : tables) {
        delete table;
    }
    for (TTable* table : shipped) {
        delete table;
    }
}

TEST_F(LevelEditorTest, AScreenWithoutSomeButtonsStillLoadsTogglesAndRecords) {
    mPlatform.WriteAsset("scripts/editors/bare.lua",
                         "MakeDialog({ LevelEditor({ name = 'leveleditorwindow', w = 800, h = 600,"
                         " Button({ name = 'bar1', type = kToggle }),"
                         " Button({ name = 'drinkstation', type = kToggle }) }) })");
    mPlatform.WriteAsset(kP + Level(1),
                         "<dataroot><career><goal>100</goal><xmllayout rows=\"16\" columns=\"23\" "
                         "podiumStation=\"1\" drinkStation=\"1\"/></career></dataroot>");
    mPlatform.Rescan();
    testing::internal::CaptureStderr();
    TWindow* modal = Open("DoModal('scripts/editors/bare.lua')");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"podium\""), std::string::npos) << err;
    EXPECT_NE(err.find("\"bar2\""), std::string::npos) << err;
    TLevelEditor* editor = TWindow::GetCast<TLevelEditor>(Find(modal, "leveleditorwindow"));
    ASSERT_NE(editor, nullptr);
    // The podium button is missing, but the drink station's state still has to be loaded into the
    // button that exists.
    EXPECT_TRUE(editor->GetButtonVal("drinkstation"));
    testing::internal::CaptureStderr();
    // Kind 6 takes away the podium the level came with, and kind 8 works the bar of the given
    // slot. The last four pairs are kinds or slots that do not exist, and must change neither the
    // bars nor the stations.
    for (auto [kind, index] : std::vector<std::pair<int, int>>{
             {6, 0}, {8, 1}, {8, 1}, {8, 0}, {-1, 0}, {11, 0}, {8, 3}, {8, -1}}) {
        editor->ToggleStation(kind, index);
    }
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kind 11"), std::string::npos) << err;
    // The second slot holds a bar: the second toggle found no button on and added again.
    ASSERT_EQ(editor->GetWorld()->mBars.size(), 2u);
    EXPECT_NE(editor->GetWorld()->mBars[0], nullptr);
    EXPECT_NE(editor->GetWorld()->mBars[1], nullptr);
    editor->SaveLevelData();
    std::string saved = OnDisk(kP + Level(1) + "_loc");
    EXPECT_NE(saved.find("podiumStation=\"0\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("drinkStation=\"1\""), std::string::npos) << saved;

    // Text changes go on up the window chain; every other message stops at the editor.
    TMessage typed(TMessage::kTextEditChanged, "goalval", editor);
    TMessage pressed(TMessage::kButtonPress, "drinkstation", editor);
    // The return value tells whether the message was used up: false lets it travel on.
    EXPECT_FALSE(editor->OnMessage(&typed));
    EXPECT_TRUE(editor->OnMessage(&pressed));
}

// The bar boxes as their own presses work them: each box adds or takes away the bar of its
// slot, the other slots keep theirs, and an empty slot is not written.
TEST_F(LevelEditorTest, BarBoxesAddAndRemoveTheBarOfTheirSlot) {
    mPlatform.WriteAsset(kP + Level(1),
                         "<dataroot><career><goal>100</goal><xmllayout rows=\"16\" columns=\"23\">"
                         "<bar row=\"6\" column=\"18\" direction=\"right_facing\" numSeats=\"8\" "
                         "colors=\"rbgyrbgy\"/></xmllayout></career></dataroot>");
    mPlatform.Rescan();
    TLevelEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // A reference into the open editor's world, good only until CloseAll. After reopening, a new
    // one is taken.
    std::vector<TBar*>& bars = editor->GetWorld()->mBars;
    // The slots ("B" a bar, "-" empty) and the boxes' states.
    auto slots = [&]() {
        std::string seen;
        for (TBar* bar : bars) {
            seen += bar ? "B" : "-";
        }
        seen += " ";
        for (char const* name : {"bar1", "bar2", "bar3"}) {
            seen += editor->GetButtonVal(name) ? "1" : "0";
        }
        return seen;
    };
    ASSERT_EQ(slots(), "B 100");
    TBar* first = bars[0];
    // Filling the third slot while the second is empty stretches the list to three, with a null
    // between the bars.
    Press("bar3");
    EXPECT_EQ(slots(), "B-B 101");
    Press("bar2");
    EXPECT_EQ(slots(), "BBB 111");
    TBar* third = bars[2];
    // The slot is set to null and not erased. Erasing it would move the third bar into the second
    // slot, away from its box.
    Press("bar2");
    EXPECT_EQ(slots(), "B-B 101");
    // Comparing pointers shows that the neighbours are the same objects, not bars built afresh.
    EXPECT_EQ(bars[0], first);
    EXPECT_EQ(bars[2], third);
    editor->SaveLevelData();
    std::string saved = OnDisk(kP + Level(1) + "_loc");
    size_t written = 0;
    for (size_t at = saved.find("<bar"); at != std::string::npos; at = saved.find("<bar", at + 1)) {
        // Other tags may begin with the same four characters, so a match counts only when white
        // space follows. The cast is needed because isspace is undefined for negative char values.
        written += isspace(static_cast<unsigned char>(saved[at + 4])) ? 1 : 0;
    }
    EXPECT_EQ(written, 2u) << saved;
    CloseAll();
    editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    std::vector<TBar*>& read = editor->GetWorld()->mBars;
    // The gap is not kept in the file. Bars saved from slots 1 and 3 come back in slots 1 and 2,
    // so the second box is on and the third off.
    EXPECT_EQ(read.size(), 2u);
    EXPECT_TRUE(editor->GetButtonVal("bar1") && editor->GetButtonVal("bar2"));
    EXPECT_FALSE(editor->GetButtonVal("bar3"));
}

TEST_F(LevelEditorTest, ALevelThatDoesNotParseOpensEmpty) {
    mPlatform.WriteAsset(kP + Level(1), "this is no level");
    mPlatform.Rescan();
    testing::internal::CaptureStderr();
    TLevelEditor* editor = OpenEditor();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Shows(editor, "goalval"), "0");
    EXPECT_TRUE(editor->GetWorld()->mTables.empty());
    // The editor must stay usable after the bad file: the next level loads with its own goal.
    editor->IncrementLevel(1, false);
    EXPECT_EQ(Shows(editor, "goalval"), "400");
}

TEST_F(LevelEditorTest, AFailedSaveKeepsTheFilesAndTheEditor) {
    std::string shipped = OnDisk(kP + Level(1));
    // A folder where the twin should go.
    std::filesystem::create_directories(mPlatform.AssetPath(kP + Level(1) + "_loc"));
    TLevelEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    Type(editor, "goalval", "999");
    testing::internal::CaptureStderr();
    editor->SaveLevelData();
    std::string err = testing::internal::GetCapturedStderr();
    // The message has to name the file that could not be written.
    EXPECT_NE(err.find("level_001.xml_loc"), std::string::npos) << err;
    EXPECT_EQ(OnDisk(kP + Level(1)), shipped);
    EXPECT_TRUE(std::filesystem::is_directory(mPlatform.AssetPath(kP + Level(1) + "_loc")));
    // The editor goes on: the next level saves as before.
    EXPECT_EQ(Shows(editor, "goalval"), "999");
    testing::internal::CaptureStderr();
    // The first step leaves level 1, whose save fails again, and must move on all the same. The
    // second leaves level 2, which writes its twin.
    editor->IncrementLevel(1, false);
    editor->IncrementLevel(1, false);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(mSettings->GetCurrentLevel(), 2);
    EXPECT_TRUE(Exists(kP + Level(2) + "_loc"));
}

TEST_F(LevelEditorTest, TheEditorMenuSetsTheModesAndItsCloseResetsTheProfile) {
    Open("DoModal('scripts/editors/editors.lua')");
    EXPECT_EQ(TopName(), "scripts/editors/editors.lua");
    Press("endlesslevels");
    TLevelEditor* editor =
        TWindow::GetCast<TLevelEditor>(Find(Windows()->GetTopModalWindow(), "leveleditorwindow"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(mSettings->GetCurrentGameModeInt(), 1);
    EXPECT_EQ(Shows(editor, "endlesslevelval"), "1");
    // Closes the editor, which saves the endless level and uncovers the menu it was opened from.
    Press("back");
    EXPECT_EQ(TopName(), "scripts/editors/editors.lua");
    EXPECT_TRUE(Exists(kP + "levels/endless.xml_loc"));
    // Closes the menu itself, and only then are the profile's modes checked for being back at 0.
    Press("back");
    EXPECT_EQ(mSettings->GetCurrentGameModeInt(), 0);
    EXPECT_EQ(mSettings->GetLevelMode(), 0);
}

}  // namespace
