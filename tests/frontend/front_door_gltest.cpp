// The front door's screens drawn on a real window under Xvfb, as the game opens them: the
// main menu and the player dialog (their pictures kept in the artifacts), and a long name of
// wide letters typed into the name entry, which stays on the field's one line, whole, inside
// the well the dialog's picture draws for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "frontend/moving_window.h"
#include "play/game_window_fixture.h"
#include "ui/text_edit.h"

namespace {

// The well of the name entry's picture (tools/menuassets) on the screen, and the width of its
// charcoal outline with the antialiasing beside it.
TRect const kFieldBox(230, 266, 570, 306);
int const kOutline = 4;

struct TInk {
    int count = 0;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // inclusive
};

bool Dark(TColor32 c) { return c.Red() < 110 && c.Green() < 110 && c.Blue() < 110; }

// The dark pixels inside the rectangle, less a margin.
TInk Ink(std::vector<TColor32> const& frame, TRect const& box, int margin) {
    TInk ink;
    for (int y = box.top + margin; y < box.bottom - margin; ++y) {
        for (int x = box.left + margin; x < box.right - margin; ++x) {
            if (Dark(frame[size_t(y) * 800 + size_t(x)])) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

class FrontDoor : public qztest::GameWindowTest {
protected:
    void Open(char const* call) {
        mManager->GetScript()->DoLuaString(
            str((std::string("return function() ") + call + " end").c_str()), -1, 0);
    }
    TRect RectOf(char const* name) {
        TRect rect;
        mManager->GetTopModalWindow()->GetChildWindow(name, -1)->GetWindowRect(&rect);
        return rect;
    }
};

TEST_F(FrontDoor, TheMenuGreetsThePlayerAndItsButtonsSlideIn) {
    gSettings->CreateNewUser("Quince");
    gSettings->CreateNewUser("Basil");
    gSettings->SetBoolSetting("showmenutip", false);
    Open("DoModal('scripts/mainmenu_sp.lua')");
    ASSERT_EQ(TopName(), "mainmenumodal");
    TMovingWindow* buttons = TWindow::GetCast<TMovingWindow>(
        mManager->GetTopModalWindow()->GetChildWindow("menubuttons", -1));
    ASSERT_NE(buttons, nullptr);
    // Off screen at first, then in its place.
    std::vector<TColor32> first = Frame();
    TRect play = RectOf("play");
    EXPECT_GE(play.top, 600);
    for (int i = 0; i < 300 && (buttons->mMoving || RectOf("play").top >= 600); ++i) {
        mTimer.Advance(16);
        mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
        Send(TEvent::kIdle);
    }
    for (int i = 0; i < 300 && buttons->mMoving; ++i) {
        mTimer.Advance(16);
        mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
        Send(TEvent::kIdle);
    }
    play = RectOf("play");
    EXPECT_EQ(play.top, 162);
    std::vector<TColor32> menu = Frame("main_menu.png");
    // The buttons' labels and the player's name are drawn where they stand.
    EXPECT_GT(Ink(menu, RectOf("playername"), 0).count, 80) << "no name in the welcome";
    size_t differing = 0;
    for (int y = play.top; y < play.bottom; ++y) {
        for (int x = play.left; x < play.right; ++x) {
            size_t at = size_t(y) * 800 + size_t(x);
            differing += first[at].value != menu[at].value;
        }
    }
    EXPECT_GT(differing, size_t(play.right - play.left) * size_t(play.bottom - play.top) / 2)
        << "the play button did not come in";
}

TEST_F(FrontDoor, ThePlayerDialogListsThePlayersOnTheirTabs) {
    for (char const* name : {"Quince", "Basil", "Sorrel"}) {
        gSettings->CreateNewUser(name);
    }
    gSettings->SetCurrentUser(1, true);
    Open("DoModal('scripts/chooseplayer.lua')");
    ASSERT_EQ(TopName(), "chooseplayer");
    std::vector<TColor32> frame = Frame("choose_player.png");
    for (char const* tab : {"button0", "button1", "button2"}) {
        EXPECT_GT(Ink(frame, RectOf(tab), 6).count, 40) << tab << " has no name";
    }
    // The empty slots show no tab: the panel's cream shows there, without ink.
    TRect empty = RectOf("button2");
    empty.top += 33;
    empty.bottom += 33;
    EXPECT_EQ(Ink(frame, empty, 6).count, 0);
}

TEST_F(FrontDoor, ALongNameOfWideLettersStaysWholeOnTheFieldsLine) {
    Open("DisplayDialog({ 'scripts/entername.lua', mode = 'new' })");
    TWindow* entry = mManager->GetTopModalWindow();
    ASSERT_NE(entry, nullptr);
    TTextEdit* field = TWindow::GetCast<TTextEdit>(entry->GetChildWindow("nameedit", -1));
    ASSERT_NE(field, nullptr);
    // The field has the keyboard from the start; 24 letters as the platform delivers them.
    std::string const typed(24, 'W');
    for (char c : typed) {
        Send(TEvent::kUnicodeChar, 0, 0, c);
    }
    std::string name = field->GetText().c_str();
    EXPECT_EQ(name, typed.substr(0, name.size()));
    EXPECT_GE(name.size(), 12u) << "the field takes a name of some length";
    EXPECT_LT(name.size(), typed.size()) << "the letters past the field's width are refused";
    EXPECT_EQ(field->GetLineCount(), 1);

    // Drawn without the cursor, the name stands whole in the middle of the well, clear of
    // its outline.
    mManager->SetFocus(nullptr);
    field->UpdateText();
    TInk ink = Ink(Frame("entername_long_name.png"), kFieldBox, kOutline);
    ASSERT_GT(ink.count, 100);
    int const middle = (kFieldBox.top + kFieldBox.bottom) / 2;
    EXPECT_NEAR((ink.top + ink.bottom) / 2, middle, 3) << ink.top << " to " << ink.bottom;
    EXPECT_GE(ink.bottom - ink.top + 1, 14) << "whole letters, not their bottoms";
    EXPECT_GT(ink.left, kFieldBox.left + kOutline + 2);
    EXPECT_LT(ink.right, kFieldBox.right - kOutline - 2);
    int const centre = (kFieldBox.left + kFieldBox.right) / 2;
    EXPECT_NEAR((ink.left + ink.right) / 2, centre, 3);
}

}  // namespace
