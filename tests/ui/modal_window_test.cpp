#include "ui/modal_window.h"

#include <gtest/gtest.h>

#include "ui/button.h"
#include "widget_fixture.h"
#include "window_fixture.h"

using qztest::TListenerProbe;
using qztest::TLog;
using qztest::TModalProbe;
using qztest::TProbe;

class ModalWindowTest : public qztest::WindowTest {};

TEST_F(ModalWindowTest, ConstructionSetsTheModalFlagsAndTheScreensOwn) {
    TModalWindow modal;
    unsigned const flags = TWindow::kWindowEnabled | TWindow::kWindowModal;
    EXPECT_EQ(modal.GetFlags(), flags | TWindow::kWindowFocusable);
    EXPECT_STREQ(modal.GetTypeName(), "TModalWindow");
    TScreen screen;
    EXPECT_EQ(screen.GetFlags(), modal.GetFlags() | TWindow::kWindowOpaque | 0x0004u);
    EXPECT_EQ(screen.GetName(), str("_screen_"));
    EXPECT_FALSE(screen.mAlwaysClear);
    EXPECT_FALSE(screen.mNoClear);
    EXPECT_EQ(mScreen->GetWindowWidth(), kWidth);
    EXPECT_EQ(mScreen->GetWindowHeight(), kHeight);
    EXPECT_EQ(mManager->GetScreen(), mScreen);
}

TEST_F(ModalWindowTest, TheFocusPassesToTheDefaultFocusWindow) {
    TModalProbe* dialog = new TModalProbe(&mLog, "dialog");
    TProbe* field = new TProbe(&mLog, "field");
    dialog->AdoptChild(field, false);
    dialog->SetDefaultFocus(field);
    EXPECT_EQ(Take(), (TLog{}));  // the dialog does not hold the focus yet
    mManager->PushModal(dialog);
    EXPECT_EQ(mManager->GetFocus(), field);
    EXPECT_EQ(Take(), (TLog{"dialog focus from _screen_", "field focus from dialog"}));

    mManager->SetFocus(dialog);
    EXPECT_EQ(mManager->GetFocus(), field);
    dialog->SetDefaultFocus(nullptr);  // the dialog does not hold the focus: nothing moves
    EXPECT_EQ(mManager->GetFocus(), field);

    // Holding the focus, the modal window hands it to a new default focus at once; null
    // leaves no focus window.
    mManager->SetFocus(dialog);
    EXPECT_EQ(mManager->GetFocus(), dialog);
    dialog->SetDefaultFocus(field);
    EXPECT_EQ(mManager->GetFocus(), field);
    dialog->SetDefaultFocus(nullptr);
    mManager->SetFocus(dialog);
    dialog->SetDefaultFocus(nullptr);
    EXPECT_EQ(mManager->GetFocus(), nullptr);

    // A modal window that is its own default focus keeps the focus without recursing.
    dialog->SetDefaultFocus(dialog);
    mManager->SetFocus(dialog);
    EXPECT_EQ(mManager->GetFocus(), dialog);
}

TEST_F(ModalWindowTest, OpaqueChildrenThatCoverTheWindowMakeItOpaque) {
    TModalProbe* dialog = Push("dialog", 0, 0, 200, 100);
    TProbe* cover = Child(dialog, "cover", 0, 0, 200, 100);
    TProbe* small = Child(dialog, "small", 0, 0, 20, 10);
    small->SetFlags(small->GetFlags() | TWindow::kWindowOpaque);
    EXPECT_FALSE(dialog->GetFlags() & TWindow::kWindowOpaque);
    cover->SetFlags(cover->GetFlags() | TWindow::kWindowOpaque);
    EXPECT_TRUE(dialog->GetFlags() & TWindow::kWindowOpaque);
    cover->SetFlags(cover->GetFlags() & ~unsigned(TWindow::kWindowOpaque));
    EXPECT_FALSE(dialog->GetFlags() & TWindow::kWindowOpaque);
    cover->SetFlags(cover->GetFlags() | TWindow::kWindowOpaque);
    dialog->OrphanChild(cover);
    EXPECT_FALSE(dialog->GetFlags() & TWindow::kWindowOpaque);
    delete cover;

    // Resizing compares with the root screen, setting flags with the modal window itself.
    TModalProbe* full = Push("full", 0, 0, kWidth, kHeight);
    TProbe* backdrop = Child(full, "backdrop", 0, 0, 0, 0);
    backdrop->SetFlags(backdrop->GetFlags() | TWindow::kWindowOpaque);
    EXPECT_FALSE(full->GetFlags() & TWindow::kWindowOpaque);
    backdrop->SetWindowSize(kWidth, kHeight);
    EXPECT_TRUE(full->GetFlags() & TWindow::kWindowOpaque);
    backdrop->SetWindowSize(kWidth - 1, kHeight);
    EXPECT_FALSE(full->GetFlags() & TWindow::kWindowOpaque);
    // Under a modal window of another size, a screen-sized child still counts.
    TProbe* wide = Child(dialog, "wide", 0, 0, 0, 0);
    wide->SetFlags(wide->GetFlags() | TWindow::kWindowOpaque);
    wide->SetWindowSize(kWidth, kHeight);
    EXPECT_TRUE(dialog->GetFlags() & TWindow::kWindowOpaque);
}

TEST_F(ModalWindowTest, ACloseMessageWithANamePopsDownToThatWindow) {
    TModalProbe* dialog = Push("dialog");
    TModalProbe* inner = Push("inner");
    mManager->PostWindowMessage(new TMessage(TMessage::kCloseWindow, "", inner));
    Send(TEvent::kCloseRequest);
    EXPECT_EQ(mManager->GetTopModalWindow(), inner);
    EXPECT_EQ(Queued(), (TLog{}));  // taken, not passed on
    mManager->PostWindowMessage(new TMessage(TMessage::kCloseWindow, "dialog", inner));
    Send(TEvent::kCloseRequest);
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    (void)dialog;
}

TEST_F(ModalWindowTest, DestroyingAModalWindowPostsItsIdAsEightHexCharacters) {
    TListenerProbe* listener = new TListenerProbe(&mLog, "listener");
    listener->mTakes = {TMessage::kModalClosed};
    mManager->AdoptMessageListener(listener);
    TModalWindow* modal = new TModalWindow();
    str id = modal->GetIdText();
    EXPECT_EQ(id.length(), 8u);
    char expected[16];
    snprintf(expected, sizeof expected, "%8x", modal->GetId());
    EXPECT_EQ(id, str(expected));
    delete modal;
    Send(TEvent::kCloseRequest);
    EXPECT_EQ(Take(), (TLog{"listener message 6 " + std::string(expected)}));
    EXPECT_EQ(str::getFormatted("%8x", 26u), str("      1a"));
}

TEST_F(ModalWindowTest, TheClockStandsStillWhileAnotherModalWindowCoversIt) {
    TModalProbe* dialog = Push("dialog");
    mTimer.Advance(40);
    EXPECT_EQ(dialog->GetClock()->GetTime(), 40u);
    TModalProbe* cover = Push("cover");
    mTimer.Advance(100);
    EXPECT_EQ(dialog->GetClock()->GetTime(), 40u);
    EXPECT_EQ(cover->GetClock()->GetTime(), 100u);
    mManager->PopModal("cover");
    mTimer.Advance(5);
    EXPECT_EQ(dialog->GetClock()->GetTime(), 45u);
}

// Hotkeys, Enter and Escape pressing the buttons of a plain modal window.
class ModalKeysTest : public qztest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        mKeys = new TModalWindow();
        mKeys->SetName("keys");
        mKeys->SetWindowSize(400, 300);
        mManager->PushModal(mKeys);
        mButtons = Child(mKeys, "buttons", 0, 0, 300, 200);
        mButtons->mTakes = {TMessage::kButtonPress};
    }
    TButton* Add(char const* table) { return Button(mButtons, table); }
    void Key(char ch, int modifiers = 0) { Send(TEvent::kKeyDown, 0, 0, ch, modifiers); }
    void Char(int ch) { Send(TEvent::kChar, 0, 0, ch); }
    // The kPressAnyKey texts the script queued, since the last call.
    std::vector<std::string> RawKeys() {
        std::vector<std::string> keys;
        std::string const prefix = std::to_string(TMessage::kPressAnyKey) + " ";
        for (std::string const& queued : Queued()) {
            if (queued.compare(0, prefix.size(), prefix) == 0) {
                keys.push_back(queued.substr(prefix.size()));
            }
        }
        ClearQueued();
        return keys;
    }

    TModalWindow* mKeys = nullptr;
    TProbe* mButtons = nullptr;
};

TEST(ModalWindowKeys, NormalizeKeyStringOrdersModifiersAndCapitalisesTheKey) {
    struct Case {
        char const* key;
        char const* normal;
    } const cases[] = {
        {"s", "S"},
        {"ctrl-s", "ctrl-S"},
        {"Shift-Ctrl-s", "shift-ctrl-S"},
        {"CONTROL-shift-S", "shift-ctrl-S"},
        {"alt-shift-x", "shift-alt-X"},
        {"ctrl-alt-shift-7", "shift-ctrl-alt-7"},
        {"@x", "@X"},
        {"@ctrl-x", "@X"},
        {"@5", "@5"},
        {"@", "@"},
        {"", ""},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(TModalWindow::NormalizeKeyString(c.key), str(c.normal)) << c.key;
    }
}

TEST_F(ModalKeysTest, HotkeysPressTheirButtons) {
    Add("{name = 'save', w = 10, h = 10}");
    Add("{name = 'five', w = 10, h = 10}");
    Add("{name = 'ex', w = 10, h = 10}");
    mKeys->AddHotkey("Ctrl-s", "save");
    mKeys->AddHotkey("@5", "five");
    mKeys->AddHotkey("@x", "ex");
    Take();

    struct Step {
        char ch;
        int modifiers;
        char const* pressed;  // or null when the key went on as a raw key
    } const steps[] = {
        {'s', TEvent::kControl, "save"},
        {'S', TEvent::kControl, "save"},
        {'s', 0, nullptr},
        {'s', TEvent::kControl | TEvent::kShift, nullptr},
        {'5', 0, "five"},
        {'5', TEvent::kShift | TEvent::kOption, "five"},
        {'x', 0, nullptr},
        {'X', TEvent::kShift, "ex"},
    };
    for (Step const& step : steps) {
        Key(step.ch, step.modifiers);
        TLog expected;
        if (step.pressed) {
            expected.push_back(std::string("buttons message 3 ") + step.pressed);
        }
        EXPECT_EQ(Messages(), expected) << step.ch << " " << step.modifiers;
        EXPECT_EQ(RawKeys().size(), step.pressed ? 0u : 1u) << step.ch;
    }

    // An empty button name removes the key, whatever its spelling.
    mKeys->AddHotkey("control-S", "");
    EXPECT_EQ(mKeys->GetHotkeys().count("ctrl-S"), 0u);
    Key('s', TEvent::kControl);
    EXPECT_EQ(Messages(), (TLog{}));
    EXPECT_EQ(RawKeys(), (std::vector<std::string>{"raw:s"}));

    // A hotkey whose button is missing, or is no button, still counts as handled.
    Child(mKeys, "plain", 0, 0, 1, 1);
    mKeys->AddHotkey("g", "ghost");
    mKeys->AddHotkey("p", "plain");
    testing::internal::CaptureStderr();
    Key('g');
    Key('p');
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERROR: Hot key button not found. Button:'ghost'"), std::string::npos);
    EXPECT_NE(err.find("ERROR: Hot key button not found. Button:'plain'"), std::string::npos);
    EXPECT_TRUE(RawKeys().empty());
}

TEST_F(ModalKeysTest, EnterAndEscapeRunTheDefaultAndCancelButtons) {
    TProbe* field = Child(mKeys, "field", 0, 250, 50, 20);
    // Made in this order, so the walk, front to back, meets d1, c1, d2.
    TButton* d2 = Add("{name = 'd2', default = true, w = 10, h = 10}");
    TButton* c1 = Add("{name = 'c1', cancel = true, w = 10, h = 10}");
    TButton* d1 = Add("{name = 'd1', default = true, w = 10, h = 10}");
    mManager->SetFocus(field);
    Take();

    // Both buttons are known at c1, so d2, behind it, is never looked at.
    Char(TEvent::kEnter);
    // The button's command posts its message; it did not take the button off the screen,
    // so the focus window is also sent kDefaultAction, at once.
    EXPECT_EQ(Messages(), (TLog{"field message 2 ", "buttons message 3 d1"}));
    d1->SetFlags(d1->GetFlags() & ~unsigned(TWindow::kWindowEnabled));
    Char(TEvent::kEnter);
    EXPECT_EQ(Messages(), (TLog{"field message 2 ", "buttons message 3 d2"}));
    Char(TEvent::kEscape);
    EXPECT_EQ(Messages(), (TLog{"field message 2 ", "buttons message 3 c1"}));

    // With no enabled default button only kDefaultAction goes, to the focus window.
    d2->SetFlags(d2->GetFlags() & ~unsigned(TWindow::kWindowEnabled));
    Char(TEvent::kEnter);
    EXPECT_EQ(Messages(), (TLog{"field message 2 "}));
    // Other characters are not handled here.
    Char('a');
    EXPECT_EQ(Messages(), (TLog{}));

    // Escape with neither a cancel button nor a focus window: to the modal window itself,
    // which passes it to the script.
    c1->SetFlags(c1->GetFlags() & ~unsigned(TWindow::kWindowEnabled));
    mManager->SetFocus(nullptr);
    ClearQueued();
    Char(TEvent::kEscape);
    EXPECT_EQ(Messages(), (TLog{}));
    EXPECT_EQ(Queued(), (TLog{"2 "}));
}

namespace {

class TPopAction : public TButton::Action {
public:
    void DoAction(TButton*) override { TWindowManager::GetInstance()->PopModal("keys"); }
};

}  // namespace

TEST_F(ModalKeysTest, EnterOnAButtonThatClosesItsDialogSendsNothingElse) {
    TProbe* field = Child(mKeys, "field", 0, 250, 50, 20);
    TButton* ok = Add("{name = 'ok', default = true, w = 10, h = 10}");
    ok->SetCommand(new TPopAction());
    mManager->SetFocus(field);
    Take();
    Char(TEvent::kEnter);
    EXPECT_EQ(Messages(), (TLog{}));
    EXPECT_EQ(mManager->GetTopModalWindow(), mDialog);
}
