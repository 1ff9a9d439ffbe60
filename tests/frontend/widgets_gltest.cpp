// The game's name field drawn on a real window under Xvfb, on a test screen of the demo's own
// pictures: a prompt that the first letter replaces, and an OK button that comes with the
// first letter and goes with the last backspace. Pictures: build/artifacts/widgets_*.png.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/text_edit_extra.h"
#include "play/game_window_fixture.h"

namespace {

// Inside the outline of the box the background picture draws for the field.
TRect const kFieldBox(258, 271, 542, 297);
TRect const kOkBox(315, 330, 485, 383);

// Dark pixels of the field's text.
int Ink(std::vector<TColor32> const& frame, TRect const& box) {
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            TColor32 c = frame[size_t(y) * 800 + size_t(x)];
            count += c.Red() < 110 && c.Green() < 110 && c.Blue() < 110;
        }
    }
    return count;
}

// Pixels that differ between two frames inside the box.
int Changed(std::vector<TColor32> const& a, std::vector<TColor32> const& b, TRect const& box) {
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            size_t at = size_t(y) * 800 + size_t(x);
            count += a[at].Red() != b[at].Red() || a[at].Green() != b[at].Green() ||
                     a[at].Blue() != b[at].Blue();
        }
    }
    return count;
}

class NameField : public qztest::GameWindowTest {
protected:
    // Drawn without the blinking cursor, which would make the frames differ by chance.
    std::vector<TColor32> Still(TTextEditExtra* field, char const* name) {
        mManager->SetFocus(nullptr);
        field->UpdateText();
        std::vector<TColor32> frame = Frame(name);
        mManager->SetFocus(field);
        return frame;
    }
};

TEST_F(NameField, ThePromptGoesWithTheFirstLetterAndTheOkButtonFollowsTheName) {
    TModalWindow* screen = new TModalWindow();
    screen->SetName("namescreen");
    mManager->PushModal(screen);
    mManager->DoLuaString(
        screen,
        "require('scripts/ui.lua') "
        "MakeDialog({ Bitmap({ name = 'background', image = 'images/mainmenu_background.png' }), "
        "TextEdit({ name = 'playername', x = 262, y = 266, w = 276, h = 36, "
        "label = 'Type your name', clearinitial = true, enablewindow = 'ok', length = 24, "
        "utf8 = true, font = { kTextFont, 26, kCharcoal }, "
        "flags = kHAlignCenter + kVAlignCenter }), "
        "DialogButton('ok', 'DIALOG_OK', 315, 330, { default = true }) }) "
        "EnableWindow('ok', false)");
    TTextEditExtra* field =
        TWindow::GetCast<TTextEditExtra>(screen->GetChildWindow("playername", -1));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(screen->GetChildWindow("ok", -1), nullptr);
    mManager->SetFocus(field);

    std::vector<TColor32> prompt = Still(field, "widgets_prompt.png");
    Send(TEvent::kUnicodeChar, 0, 0, 'A');
    EXPECT_EQ(std::string(field->GetText().c_str()), "A");
    std::vector<TColor32> letter = Still(field, "widgets_first_letter.png");
    Send(TEvent::kUnicodeChar, 0, 0, 8);
    EXPECT_EQ(std::string(field->GetText().c_str()), "");
    std::vector<TColor32> empty = Still(field, "widgets_emptied.png");

    // The prompt is many letters, the name one, the emptied field none.
    int const promptInk = Ink(prompt, kFieldBox);
    int const letterInk = Ink(letter, kFieldBox);
    EXPECT_GT(letterInk, 20);
    EXPECT_GT(promptInk, 4 * letterInk);
    EXPECT_EQ(Ink(empty, kFieldBox), 0);
    // The button stands only beside the name.
    EXPECT_GT(Changed(prompt, letter, kOkBox), 2000);
    EXPECT_EQ(Changed(prompt, empty, kOkBox), 0);
}

}  // namespace
