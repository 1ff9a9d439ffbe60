// The main menu as the demo's script makes it, on the front door's test bed: the welcome
// line, the buttons that do not apply, the data-validation log and the not-connected notice
// at the first step, the rotating tips on the hand-moved timer, and the menu's globals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/main_menu.h"
#include "frontend/menu_fixture.h"
#include "frontend/moving_window.h"
#include "frontend/validate.h"
#include "ui/message.h"
#include "ui/window_manager.h"

namespace {

// Opens the main menu from its script and checks what it shows and does as time passes, keys
// arrive and messages are posted. The profile has to be set up before OpenMenu, because the tests
// expect the menu to show that player from the start. From there Run moves the timer and idle
// events together, Press and Send act on the top modal window, and Shown, Text and Groups read the
// result by window name. Tests that open the menu repeatedly call CloseAll in between, so that
// each round starts from the root window.
class MainMenuTest : public qztest::MenuTest {
protected:
    TMainMenu* OpenMenu() {
        TWindow* modal = Open("DoModal('scripts/mainmenu_sp.lua')");
        EXPECT_EQ(TopName(), "mainmenumodal");
        TMainMenu* menu = TWindow::GetCast<TMainMenu>(Find(modal, "mainmenuwindow"));
        // Does not stop the test, since the function returns a value; callers assert on the
        // returned pointer before they go on.
        EXPECT_NE(menu, nullptr);
        return menu;
    }
    // Counts the quit messages the scripts post from now on.
    void CountQuits() {
        // Wraps the global PostMessage once and still passes each message on. In Lua 0 counts as
        // true, so a later call finds gQuits set, skips the wrapping and only resets the count; a
        // second wrapper would count one quit twice.
        Lua("if not gQuits then local post = PostMessage; PostMessage = function(m) "
            "if m.type == kQuitNow then gQuits = gQuits + 1 end; post(m) end end; gQuits = 0");
    }
    std::string Quits() { return Lua("return gQuits"); }
    // Joins the names of the shown groups with spaces, for example "group1 group3". Comparing the
    // result with "group1" therefore also proves that the other three are hidden.
    std::string Groups(TWindow* menu) {
        std::string shown;
        for (char const* name : {"group1", "group2", "group3", "group4"}) {
            if (Shown(menu, name)) {
                shown += shown.empty() ? name : std::string(" ") + name;
            }
        }
        return shown;
    }
};

TEST_F(MainMenuTest, TheWelcomeGreetsTheCurrentPlayerAsTyped) {
    // The names cover no player at all, a plain name, and names with markup characters or a
    // backslash, which must come out escaped so that they read as typed.
    struct Case {
        std::vector<char const*> players;
        bool welcome;
        std::string name;
    } const cases[] = {
        {{}, false, ""},
        {{"Quince"}, true, "Quince"},
        {{"<b>x", "Basil"}, true, Escaped("<b>x")},
        {{"a&b\\c"}, true, Escaped("a&b\\c")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings* settings = Fresh();
        for (char const* name : c.players) {
            settings->CreateNewUser(name);
            settings->SetBoolSetting("showmenutip", false);
        }
        if (!c.players.empty()) {
            // Picks the first player, so in the case with two names the greeting must show "<b>x"
            // and not Basil, who was created last.
            settings->SetCurrentUser(0, true);
        }
        TMainMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Shown(menu, "welcome"), c.welcome);
        EXPECT_EQ(Shown(menu, "welcomebox"), c.welcome);
        EXPECT_EQ(Shown(menu, "changeplayer"), c.welcome);
        // Without a player the name keeps the script's text.
        EXPECT_EQ(Text(menu, "playername"), c.name);
        if (c.welcome) {
            EXPECT_EQ(Text(menu, "changeplayer"), "Change Player");
        }
        // The menu is closed before the settings it was opened on are deleted.
        CloseAll();
        TSettings::DeleteSettings();
    }
}

TEST_F(MainMenuTest, APlayerChangeMessageRefreshesTheWelcome) {
    TSettings* settings = Players({"Quince", "Basil"});
    TMainMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Text(menu, "playername"), "Quince");
    // Changing the current player does not touch the open menu by itself. The name stays Quince
    // after an unrelated message and turns to Basil only after the player message.
    settings->SetCurrentUser(1, true);
    // Other messages leave it; the player-change message, posted from Lua as the player
    // dialog does, refreshes it.
    Windows()->PostWindowMessage(new TMessage(1005, "other", nullptr));
    // Posted messages wait in a queue, so nothing can be checked until they are dispatched.
    Windows()->DispatchMessages();
    EXPECT_EQ(Text(menu, "playername"), "Quince");
    Lua("PostMessage(CreateNamedMessage(1006, 'player'))");
    Windows()->DispatchMessages();
    EXPECT_EQ(Text(menu, "playername"), "Basil");
}

TEST_F(MainMenuTest, MoreGamesAndTheEditorsShowOnlyWhereTheyApply) {
    Players({"Quince"});
    for (bool cheats : {false, true}) {
        SCOPED_TRACE(cheats ? "cheats" : "no cheats");
        // Set before the menu opens. The value stays after the loop, and the fixture's TearDown
        // puts it back to 0.
        TPlatform::SetConfig(TPlatform::kCheatMode, cheats ? "1" : "0");
        TMainMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(Shown(menu, "moregames"));
        EXPECT_FALSE(Shown(menu, "editors"));
        // An ordinary key must not reveal the editors in either mode; Page Down does so only with
        // cheats on.
        Send(TEvent::kKeyDown, 'a');
        EXPECT_FALSE(Shown(menu, "editors"));
        Send(TEvent::kKeyDown, TEvent::kPageDown);
        EXPECT_EQ(Shown(menu, "editors"), cheats);
        CloseAll();
    }
    // With the cross-sell data the button stays and opens the offer with its games.
    mPlatform.WriteAsset("xsell/xsell.xml",
                         "<xsell><gameinfo description=\"Bake\" link=\"https://a.example\"/>"
                         "<centertext text1=\"Ours\" text2=\"Enjoy\"/></xsell>");
    mPlatform.Rescan();
    TMainMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Shown(menu, "moregames"));
    Press("moregames");
    ASSERT_EQ(TopName(), "xsell");
    TWindow* offer = Windows()->GetTopModalWindow();
    EXPECT_EQ(Text(offer, "descrip1"), "Bake");
    EXPECT_EQ(Text(offer, "centertext2"), "Enjoy");
    // The data holds a single game, so the second description and the seventh button have nothing
    // to show and stay hidden.
    EXPECT_FALSE(Shown(offer, "descrip2"));
    EXPECT_FALSE(Shown(offer, "xsellbutton7"));
    Press("xselldone");
    EXPECT_EQ(TopName(), "mainmenumodal");
}

TEST_F(MainMenuTest, AValidationLogShowsOnceAsWrittenAndEndsTheProgram) {
    // In the first case the line end splits the second entry, so only "two" is looked for. The
    // second case checks the numbering, which starts at 0: entry A shows as "0.) A" and B as "1.)
    // B".
    struct Case {
        std::vector<char const*> entries;
        std::vector<char const*> shown;
    } const cases[] = {
        // A file's name with a quote and a backslash, and a line end in an entry.
        {{"can't read C:\\data\\x.xml", "two\nlines"}, {"can't read C:\\data\\x.xml", "two"}},
        {{"A", "B"}, {"0.) A", "1.) B"}},
    };
    Players({"Quince"});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.entries[0]);
        for (char const* entry : c.entries) {
            // Fills the static log directly, before the menu opens, because the menu looks at it
            // on its first idle step.
            TValidate::sValidate.mEntries.push_back(entry);
        }
        // Starts the count at 0 for each case, before the menu has a chance to post a quit.
        CountQuits();
        ASSERT_NE(OpenMenu(), nullptr);
        Run(10);
        ASSERT_EQ(TopName(), "scripts/bigok.lua");
        std::string body = Text(Windows()->GetTopModalWindow(), "body");
        for (char const* text : c.shown) {
            EXPECT_NE(body.find(text), std::string::npos) << body;
        }
        // Showing the notice already empties the log, but the quit is posted only once the notice
        // is answered.
        EXPECT_TRUE(TValidate::sValidate.IsEmpty());
        EXPECT_EQ(Quits(), "0");
        Press("ok");
        Run(10);
        EXPECT_EQ(TopName(), "mainmenumodal");
        EXPECT_EQ(Quits(), "1");
        // Back from a level the check runs again and finds the log empty.
        Lua("ResetWindows()");
        // With the log empty, no second notice opens and the count stays at 1.
        Run(20);
        EXPECT_EQ(TopName(), "mainmenumodal");
        EXPECT_EQ(Quits(), "1");
        CloseAll();
    }
}

TEST_F(MainMenuTest, TheNotConnectedNoticeComesOnceBeforeThePanelsSlide) {
    TSettings* settings = Players({"Quince"});
    // Session settings are strings, so the flag is set and later compared as text.
    settings->SetSessionSetting("disabledMP", "true");
    TMainMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    TMovingWindow* buttons = TWindow::GetCast<TMovingWindow>(Find(menu, "menubuttons"));
    ASSERT_NE(buttons, nullptr);
    Run(10);
    EXPECT_EQ(TopName(), "scripts/ok.lua");
    EXPECT_EQ(Text(Windows()->GetTopModalWindow(), "body"),
              TPlatform::GetInstance()->GetStringTable()->GetString("login_notconnected", "", "",
                                                                    "", "", "").c_str());
    // The menu clears the flag when it shows the notice, which is why the notice comes only once.
    EXPECT_EQ(settings->GetSessionSetting("disabledMP"), "false");
    // The buttons wait while the notice is open and begin to slide on the first step after it
    // closes.
    EXPECT_FALSE(buttons->mMoving);
    Press("ok");
    Run(10);
    EXPECT_EQ(TopName(), "mainmenumodal");
    EXPECT_TRUE(buttons->mMoving);
    // 600 steps of 10 ms, enough for the slide to end; the panel must then rest exactly on its
    // on-position, with no new notice on top.
    Run(6000);
    TRect place;
    buttons->GetWindowRect(&place);
    EXPECT_EQ(place.left, buttons->GetOnPos().x);
    EXPECT_EQ(place.top, buttons->GetOnPos().y);
    EXPECT_EQ(TopName(), "mainmenumodal");
}

TEST_F(MainMenuTest, TheTipsTakeTurnsEveryThreeSeconds) {
    Players({"Quince"});
    TMainMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    // The script starts the rotation; stopping it twice is stopping it once.
    EXPECT_NE(menu->GetUpsellTask(), nullptr);
    Lua("KillUpsell()");
    EXPECT_EQ(menu->GetUpsellTask(), nullptr);
    Lua("KillUpsell()");
    EXPECT_EQ(menu->GetUpsellTask(), nullptr);
    // With no task left, the shown groups must be the same after one full turn and after two.
    Run(3000);
    std::string still = Groups(menu);
    Run(3000);
    EXPECT_EQ(Groups(menu), still);

    // Starting again begins at the first group, whatever was showing when the rotation stopped.
    Lua("CycleUpsell()");
    EXPECT_EQ(Groups(menu), "group1");
    std::vector<std::string> seen;
    for (int turn = 0; turn < 4; ++turn) {
        // Each turn is split into 2990 ms and 10 ms: the old group must still show just before the
        // three seconds are up, and the next one on the step that completes them. The four turns
        // give groups 2, 3, 4 and then 1 again.
        Run(2990);
        EXPECT_EQ(Groups(menu), turn == 0 ? "group1" : seen.back());
        Run(10);
        seen.push_back(Groups(menu));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"group2", "group3", "group4", "group1"}));
}

TEST_F(MainMenuTest, TheGlobalsOfAGoneMenuDoNothing) {
    Players({"Quince"});
    ASSERT_NE(OpenMenu(), nullptr);
    CloseAll();
    ASSERT_EQ(TopName(), mRoot->GetName().c_str());
    Send(TEvent::kIdle);
    // The Lua functions remain callable after their menu has closed. Getting 'ok' back proves that
    // the script ran past all four calls.
    EXPECT_EQ(Lua("SetWelcomeName(); CycleUpsell(); KillUpsell(); ResetWindows(); return 'ok'"),
              "ok");
    // Slightly longer than one three-second turn, so a tip task left behind by the closed menu
    // would come due here.
    Run(3010);
}

}  // namespace
