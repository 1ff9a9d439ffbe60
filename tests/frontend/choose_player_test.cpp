// The player dialog and the name entry as the demo's scripts make them, on the front door's
// test bed: the tabs and buttons arranged from the real profile, the dialogs' actions through
// the profile's globals, typing into the name field and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/choose_player.h"
#include "frontend/main_menu.h"
#include "frontend/menu_fixture.h"
#include "sound/sound_manager.h"
#include "ui/window_manager.h"

namespace {

// Drives the player chooser and the name entry through the Lua scripts that open them, then checks
// both the windows and the profile behind them. A test fills a profile, opens a dialog with one of
// the helpers, types or presses buttons by name, and reads the result from the dialog, the Lua
// globals or the settings. Both dialogs work on that one profile, so it has to be filled before a
// dialog opens. Tests that loop over cases close the windows at the end of each pass.
class ChoosePlayerTest : public qztest::MenuTest {
protected:
    // Failures here are EXPECTs, because a gtest ASSERT cannot be used in a function that returns
    // a value. The caller therefore has to check the result for null before using it.
    TChoosePlayer* OpenChooser() {
        TWindow* modal = Open("DoModal('scripts/chooseplayer.lua')");
        TChoosePlayer* dialog = TWindow::GetCast<TChoosePlayer>(Find(modal, "players"));
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    // The argument is Lua source pasted after the script's path in the table: "mode = 'new'"
    // becomes DisplayDialog({ 'scripts/entername.lua', mode = 'new' }). It has to be valid as
    // further table fields.
    TEnterName* OpenEntry(char const* table) {
        TWindow* modal =
            Open((std::string("DisplayDialog({ 'scripts/entername.lua', ") + table + " })").c_str());
        EXPECT_EQ(TopName(), "entername");
        TEnterName* dialog = TWindow::GetCast<TEnterName>(Find(modal, "namewindow"));
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    // Dispatches after every character, so that the dialog has reacted to one before the next
    // arrives. The text goes out byte by byte, so only ASCII arrives as whole characters.
    void Type(std::string const& text) {
        for (char ch : text) {
            Send(TEvent::kUnicodeChar, ch);
            Windows()->DispatchMessages();
        }
    }
    // Goes out as kChar with the ASCII backspace code, unlike typed text, which is sent as
    // kUnicodeChar.
    void Backspace() {
        Send(TEvent::kChar, 8);
        Windows()->DispatchMessages();
    }
    // Keeps the profile's index order, so comparing the result also checks which slot each player
    // holds.
    static std::vector<std::string> Names(TSettings* settings) {
        std::vector<std::string> names;
        for (int i = 0; i < settings->GetNumUsers(); ++i) {
            names.push_back(settings->GetIndexedUserName(i).c_str());
        }
        return names;
    }
};

TEST_F(ChoosePlayerTest, TheTabsAndButtonsFollowTheProfile) {
    // The cases are a full list, one with a single place left, an empty one, and one that has a
    // player but none chosen.
    struct Case {
        int players;
        int current;
    } const cases[] = {{10, 3}, {9, 0}, {0, -1}, {1, -1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " players, current " + std::to_string(c.current));
        TSettings* settings = Fresh();
        for (int i = 0; i < c.players; ++i) {
            settings->CreateNewUser(str::getFormatted("P%d", i));
        }
        // SetCurrentUser refuses -1 with force; the profile's own way to have none.
        if (c.current >= 0) {
            settings->SetCurrentUser(c.current, true);
        } else {
            settings->SetCurrentUser(-1, true);
        }
        // Everything expected below is worked out from c.current, so a profile that did not take
        // it ends the test here.
        ASSERT_EQ(settings->GetCurrentUser(), c.current);
        TChoosePlayer* dialog = OpenChooser();
        ASSERT_NE(dialog, nullptr);
        // Goes over all ten tabs whatever the number of players, so the unused ones are proved
        // hidden. With current at -1 no index matches and every tab must be off.
        for (int i = 0; i < 10; ++i) {
            std::string tab = "button" + std::to_string(i);
            EXPECT_EQ(Shown(dialog, tab.c_str()), i < c.players) << tab;
            EXPECT_FALSE(Shown(dialog, ("p1_" + std::to_string(i)).c_str()));
            TButton* button = TWindow::GetCast<TButton>(Find(dialog, tab.c_str()));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->IsOn(), i == c.current) << tab;
            if (i < c.players) {
                EXPECT_EQ(Text(dialog, tab.c_str()), "P" + std::to_string(i));
            }
        }
        bool chosen = c.current >= 0;
        EXPECT_EQ(Shown(dialog, "delete"), chosen);
        EXPECT_EQ(Shown(dialog, "chooseok"), chosen);
        EXPECT_EQ(Shown(dialog, "editname"), chosen);
        EXPECT_EQ(Shown(dialog, "choosecancel"), !chosen);
        EXPECT_EQ(Shown(dialog, "newplayer"), c.players < 10);
        // With nobody chosen the global answers 0, the same as for the first player; only the
        // tabs' own state tells the two apart.
        EXPECT_EQ(Lua("return GetCurrentSelectedUser()"), std::to_string(chosen ? c.current : 0));
        CloseAll();
        TSettings::DeleteSettings();
    }
}

TEST_F(ChoosePlayerTest, NamesShowAsTypedAndTheChosenPlayerReachesTheMenu) {
    TSettings* settings = Players({"Quince", "<b>x"});
    TWindow* modal = Open("DoModal('scripts/mainmenu_sp.lua')");
    TMainMenu* menu = TWindow::GetCast<TMainMenu>(Find(modal, "mainmenuwindow"));
    ASSERT_NE(menu, nullptr);
    Press("changeplayer");
    ASSERT_EQ(TopName(), "chooseplayer");
    TWindow* dialog = Windows()->GetTopModalWindow();
    EXPECT_EQ(Text(dialog, "button1"), Escaped("<b>x"));
    // Shows that escaping really changes this name; without it the line above would also pass if
    // Escaped gave back its input.
    EXPECT_NE(Text(dialog, "button1"), "<b>x");
    // Pressed as a click presses it: down and up over it.
    TButton* tab = TWindow::GetCast<TButton>(Find(dialog, "button1"));
    ASSERT_NE(tab, nullptr);
    tab->OnMouseDown(TPoint(20, 20));
    tab->OnMouseUp(TPoint(20, 20));
    EXPECT_TRUE(tab->IsOn());
    // The pressed tab is on at once, but the other tab and the globals are read only after the
    // queued messages have been delivered.
    Windows()->DispatchMessages();
    EXPECT_FALSE(TWindow::GetCast<TButton>(Find(dialog, "button0"))->IsOn());
    EXPECT_EQ(Lua("return GetCurrentSelectedUser()"), "1");
    // The global hands out the raw name; only the texts on screen are escaped.
    EXPECT_EQ(Lua("return GetSelectedPlayerName()"), "<b>x");
    Press("chooseok");
    EXPECT_EQ(TopName(), "mainmenumodal");
    EXPECT_EQ(settings->GetCurrentUser(), 1);
    EXPECT_EQ(Text(menu, "playername"), Escaped("<b>x"));
}

TEST_F(ChoosePlayerTest, DeletingAsksFirst) {
    TSettings* settings = Players({"Quince", "Basil"});
    ASSERT_NE(OpenChooser(), nullptr);
    ASSERT_EQ(Names(settings), (std::vector<std::string>{"Quince", "Basil"}));
    // "no" has to come first: it must leave both players in place for "yes" to delete one.
    for (char const* answer : {"no", "yes"}) {
        SCOPED_TRACE(answer);
        Press("delete");
        ASSERT_EQ(TopName(), "scripts/yesno.lua");
        Press(answer);
        EXPECT_EQ(TopName(), "chooseplayer");
        EXPECT_EQ(settings->GetNumUsers(), answer[0] == 'n' ? 2 : 1);
    }
    EXPECT_EQ(Names(settings), (std::vector<std::string>{"Basil"}));
    // The remaining player moves up to the first tab, and the second tab is hidden again.
    EXPECT_EQ(Text(Windows()->GetTopModalWindow(), "button0"), "Basil");
    EXPECT_FALSE(Shown(Windows()->GetTopModalWindow(), "button1"));
}

TEST_F(ChoosePlayerTest, TheGlobalsOfAGoneDialogDoNothing) {
    Players({"Quince", "Basil"});
    ASSERT_NE(OpenChooser(), nullptr);
    CloseAll();
    // The globals can still be called once the dialog is gone, and answer 0 and an empty name
    // although the profile still has two players.
    EXPECT_EQ(Lua("SetPlayerChoices(); return GetCurrentSelectedUser()"), "0");
    EXPECT_EQ(Lua("return GetSelectedPlayerName()"), "");
}

TEST_F(ChoosePlayerTest, OkFollowsTheTypedNameWithAClickForEachCharacter) {
    TSettings* settings = Players({"Quince"});
    // A new player's field opens with its prompt: no name yet.
    TEnterName* entry = OpenEntry("mode = 'new'");
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(Shown(entry, "enterok"));
    size_t before = Sound()->GetStreamCount();
    Type("Bo");
    EXPECT_TRUE(Shown(entry, "enterok"));
    EXPECT_EQ(Text(entry, "nameedit"), "Bo");
    // One more stream for each of the two characters typed.
    EXPECT_EQ(Sound()->GetStreamCount(), before + 2);
    TButton* ok = TWindow::GetCast<TButton>(Find(entry, "enterok"));
    ASSERT_NE(ok, nullptr);
    // Puts the pointer over OK, so that the check after the second backspace can show that hiding
    // the button also ends its hover state.
    ok->OnMouseMove(TPoint(5, 5));
    // Leaves "B", which is still a name; only the next backspace empties the field.
    Backspace();
    EXPECT_TRUE(Shown(entry, "enterok"));
    Backspace();
    EXPECT_FALSE(Shown(entry, "enterok"));
    EXPECT_NE(ok->GetMouseState(), TButton::kHover);
    CloseAll();

    // Renaming opens with the name: OK shows at once.
    entry = OpenEntry("mode = 'rename', slot = 0");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Text(entry, "nameedit"), "Quince");
    EXPECT_TRUE(Shown(entry, "enterok"));
    // Here typing edits the name instead of replacing it: "Quince" loses its last letter and gains
    // an "a". The profile must still hold one player afterwards, under the new name.
    Backspace();
    Type("a");
    Press("enterok");
    EXPECT_EQ(Names(settings), (std::vector<std::string>{"Quinca"}));
}

TEST_F(ChoosePlayerTest, ANameInUseBlankOrBeyondTheTenthIsRefused) {
    struct Case {
        // The players are named P0, P1 and so on, so "P1" is taken when there are two. "Newcomer"
        // is free, and is refused only because ten players already exist.
        int players;
        char const* typed;
    } const cases[] = {{2, "P1"}, {2, "   "}, {10, "Newcomer"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.typed);
        TSettings* settings = Fresh();
        for (int i = 0; i < c.players; ++i) {
            settings->CreateNewUser(str::getFormatted("P%d", i));
        }
        ASSERT_NE(OpenEntry("mode = 'new'"), nullptr);
        Type(c.typed);
        Press("enterok");
        EXPECT_EQ(TopName(), "scripts/ok.lua");
        // This button belongs to the message; the entry's own is "enterok". The entry must still
        // be open underneath, with no player added.
        Press("ok");
        EXPECT_EQ(TopName(), "entername");
        EXPECT_EQ(settings->GetNumUsers(), c.players);
        CloseAll();
        TSettings::DeleteSettings();
    }
    // A free name makes the player, who is then the current one.
    TSettings* settings = Players({"Quince"});
    ASSERT_NE(OpenEntry("mode = 'new'"), nullptr);
    Type("Basil");
    Press("enterok");
    EXPECT_EQ(TopName(), mRoot->GetName().c_str());
    EXPECT_EQ(Names(settings), (std::vector<std::string>{"Quince", "Basil"}));
    EXPECT_EQ(std::string(settings->GetCurrentUserName().c_str()), "Basil");
}

}  // namespace

// The own diner's name dialog: typing replaces the offered text; OK answers the typed text,
// or the offered one when nothing or only blanks were typed; Cancel answers nothing; markup is
// kept as typed.
TEST_F(ChoosePlayerTest, TheDinerNameDialogAnswersTheTypedTextOrNothing) {
    struct Case {
        char const* typed;
        // Number of backspaces after typing: "Tw" with 2 leaves the field empty, which must answer
        // the offered name just as typing nothing does.
        int erased;
        char const* button;
        char const* answer;
    } const cases[] = {
        {"Two", 0, "mydinertextok", "Two"},
        {"", 0, "mydinertextok", "Fern Diner"},
        {"Tw", 2, "mydinertextok", "Fern Diner"},
        {"   ", 0, "mydinertextok", "Fern Diner"},
        {"<b>", 0, "mydinertextok", "<b>"},
        {"Two", 0, "mydinertextcancel", "nil"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.button);
        // The answer goes into a Lua global because it exists only after a button has closed the
        // dialog. tostring turns the nil of Cancel into the text "nil", which can be compared like
        // the other answers.
        Open("require('scripts/ui.lua'); "
             "gDinerAnswer = tostring(MyDinerEnterTextDialog('Fern Diner'))");
        ASSERT_EQ(TopName(), "mydinerentertext");
        Type(c.typed);
        for (int i = 0; i < c.erased; ++i) {
            Backspace();
        }
        Press(c.button);
        EXPECT_NE(TopName(), "mydinerentertext");
        EXPECT_EQ(Lua("return gDinerAnswer"), c.answer);
        CloseAll();
    }
}
