// The title screen on a real window under Xvfb, as the game opens it: a long name of wide
// letters typed into its name field stays on the field's one line, whole, inside the box the
// background picture draws for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "play/game_window_fixture.h"
#include "ui/text_edit.h"

namespace {

// The name field's box in the title's background picture (tools/menuassets), and the width
// of its charcoal outline with the antialiasing beside it.
TRect const kFieldBox(250, 266, 550, 302);
int const kOutline = 4;

struct TInk {
    int count = 0;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // inclusive
};

// The dark pixels of the name inside the box's outline.
TInk NameInk(std::vector<TColor32> const& frame) {
    TInk ink;
    for (int y = kFieldBox.top + kOutline; y < kFieldBox.bottom - kOutline; ++y) {
        for (int x = kFieldBox.left + kOutline; x < kFieldBox.right - kOutline; ++x) {
            TColor32 c = frame[size_t(y) * 800 + size_t(x)];
            if (c.Red() < 110 && c.Green() < 110 && c.Blue() < 110) {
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

class TitleScreen : public qztest::GameWindowTest {};

TEST_F(TitleScreen, ALongNameOfWideLettersStaysWholeOnTheFieldsLine) {
    mManager->GetScript()->DoLuaString(
        "return function() DoModal('scripts/title.lua') end", -1, 0);
    TWindow* title = mManager->GetTopModalWindow();
    ASSERT_NE(title, nullptr);
    TTextEdit* field = TWindow::GetCast<TTextEdit>(title->GetChildWindow("playername", -1));
    ASSERT_NE(field, nullptr);
    // A click gives the field the keyboard; then 24 letters as the platform delivers them.
    Click(field);
    std::string const typed(24, 'W');
    for (char c : typed) {
        Send(TEvent::kUnicodeChar, 0, 0, c);
    }
    std::string name = field->GetText().c_str();
    EXPECT_EQ(name, typed.substr(0, name.size()));
    EXPECT_GE(name.size(), 12u) << "the field takes a name of some length";
    EXPECT_LT(name.size(), typed.size()) << "the letters past the field's width are refused";
    EXPECT_EQ(field->GetLineCount(), 1);

    // Drawn without the cursor, the name stands whole in the middle of the box, clear of
    // its outline.
    mManager->SetFocus(nullptr);
    field->UpdateText();
    TInk ink = NameInk(Frame("title_long_name.png"));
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
