// The game's drop button and the career card's offer button made by window scripts and driven
// by mouse events through the window manager: the style's switches, the label's drop, the
// cursor, rollover windows of both kinds, the flash's alpha on the hand-driven timer, and the
// offer's long description.
#include <gtest/gtest.h>

#include <string>

#include "files/string_table.h"
#include "frontend/fading_window.h"
#include "frontend/game_widget_fixture.h"
#include "frontend/text_drop_button.h"
#include "levels/career_choice_button.h"
#include "ui/image.h"
#include "ui/text.h"

namespace {

// Scripts put the buttons into the test's modal window, mouse events at fixed points drive them,
// and the tests read back what changed: the image layers, the label's place inside the button, the
// cursor and other windows of the same modal. The events build on one another, so their order
// within a test matters: a press comes after a move onto the button, and leaving undoes what
// entering did. Flashing depends on the timer as well and advances with idle events. The offer
// button goes through the same helpers, since it is a kind of drop button.
class TextDropButtonTest : public qztest::GameWidgetTest {
public:
    void SetUp() override {
        GameWidgetTest::SetUp();
        // In each row the first cell is the key and the second its text. Keys outside these two
        // rows serve as the unknown ones in the tests below.
        mPlatform->GetStringTable()->MergeSheet(
            "<Workbook><Worksheet><Table>"
            "<Row><Cell><Data>TIP</Data></Cell><Cell><Data>Press me</Data></Cell></Row>"
            "<Row><Cell><Data>OFFER_LONG</Data></Cell><Cell><Data>A long text</Data></Cell></Row>"
            "</Table></Worksheet></Workbook>");
    }
    // A 100 x 30 button at (100, 100) with a label, its images and the style's keys.
    TTextDropButton* Drop(std::string const& keys, char const* type = "TextDropButton") {
        // The keys stand between two commas, so an empty string would be a Lua syntax error. A
        // test that needs no special style passes a harmless key such as "xoffset = 0".
        return Make<TTextDropButton>(
            std::string(type) + "({ name = 'drop', x = 100, y = 100, w = 100, h = 30, " +
                "graphics = { 'a.png', 'b.png', 'c.png', 'd.png' }, " + keys +
                ", Text({ name = 'label', w = 100, h = 30, label = 'Go' }) })",
            "drop");
    }
    TWindow* Label(TWindow* button) { return button->GetChildWindow("label", -1); }
    // The images are children named after their layer: image0 is the normal look, image1 the
    // pressed one and image2 the hover one.
    TImage* Image(TWindow* button, int layer) {
        return TWindow::GetCast<TImage>(
            button->GetChildWindow(("image" + std::to_string(layer)).c_str(), -1));
    }
    // The point is the middle of the button Drop makes: 100 + 50 across and 100 + 15 down. Away
    // uses a point outside it.
    void Over() { Send(TEvent::kMouseMove, 150, 115); }
    void Away() { Send(TEvent::kMouseMove, 5, 5); }
    void Down() { Send(TEvent::kMouseDown, 150, 115); }
    void Up() { Send(TEvent::kMouseUp, 150, 115); }
    void Destroy(TWindow* window) {
        // The parent must let go of the window before it is deleted, or it would keep a pointer to
        // a child that is gone.
        window->GetParent()->OrphanChild(window);
        delete window;
    }
};

TEST_F(TextDropButtonTest, OnlyTheNumberOneSwitchesFlashingOn) {
    struct Case {
        char const* keys;
        bool flashing;
    };
    Case const cases[] = {
        {"flash = 1", true},
        {"flash = true", false},
        {"flash = 2", false},
        {"flashOnRollover = 1", false},
    };
    for (Case const& c : cases) {
        TTextDropButton* button = Drop(c.keys);
        ASSERT_NE(button, nullptr) << c.keys;
        EXPECT_EQ(button->IsFlashing(), c.flashing) << c.keys;
        // The first flash step shows the hover image over the normal one.
        Step(20);
        EXPECT_EQ(Shown(Image(button, 2)), c.flashing) << c.keys;
        EXPECT_TRUE(Shown(Image(button, 0))) << c.keys;
        // The next case makes another button with the same name in the same place, so this one has
        // to go first.
        Destroy(button);
    }
    // Flashing on rollover lasts while the pointer is over the button.
    TTextDropButton* button = Drop("flashOnRollover = 1");
    Over();
    EXPECT_TRUE(button->IsFlashing());
    // A half-faded flash is set by hand, so that the check below shows that leaving makes the
    // image whole again.
    Image(button, 2)->SetAlpha(0.25f);
    Away();
    EXPECT_FALSE(button->IsFlashing());
    EXPECT_FLOAT_EQ(Image(button, 2)->GetAlpha(), 1.0f);
}

TEST_F(TextDropButtonTest, TheLabelDropsWhilePressedAndComesBack) {
    TTextDropButton* button = Drop("xoffset = 2, yoffset = 2");
    ASSERT_NE(button, nullptr);
    // The offsets are added to the size, 100 + 2 and 30 + 2, which leaves room for the label when
    // it drops.
    EXPECT_EQ(button->GetWindowWidth(), 102u);
    EXPECT_EQ(button->GetWindowHeight(), 32u);
    struct Case {
        // The event helpers must be public for this: a test's class derives from the fixture and
        // could not form a pointer to a protected member through the fixture's name.
        void (TextDropButtonTest::*event)();
        int x, y;
        TCursor::eCursorState cursor;
    };
    // The rows are one run of events, each starting from the state the row before left, so they
    // cannot be reordered on their own.
    Case const cases[] = {
        {&TextDropButtonTest::Over, 0, 0, TCursor::click},
        {&TextDropButtonTest::Down, 2, 2, TCursor::click2},
        {&TextDropButtonTest::Up, 0, 0, TCursor::click},    // released on it
        {&TextDropButtonTest::Down, 2, 2, TCursor::click2},
        {&TextDropButtonTest::Away, 0, 0, TCursor::arrow},  // left while held
    };
    int i = 0;
    for (Case const& c : cases) {
        (this->*c.event)();
        EXPECT_EQ(Place(Label(button)).x, c.x) << "event " << i;
        EXPECT_EQ(Place(Label(button)).y, c.y) << "event " << i;
        EXPECT_EQ(Cursor(), c.cursor) << "event " << i;
        ++i;
    }
    // Without offsets the button keeps its size.
    TTextDropButton* plain = Drop("yoffset = 0");
    EXPECT_EQ(plain->GetWindowHeight(), 30u);
}

TEST_F(TextDropButtonTest, AToggleThatIsOnKeepsItsLabelDropped) {
    TTextDropButton* button = Drop("type = 1, on = true, yoffset = 2");
    ASSERT_NE(button, nullptr);
    // The label is down before any event, because the toggle is made switched on. Entering and
    // leaving must not lift it, unlike with a plain button.
    EXPECT_EQ(Place(Label(button)).y, 2);
    Over();
    EXPECT_EQ(Place(Label(button)).y, 2);
    Away();
    EXPECT_EQ(Place(Label(button)).y, 2);
    // Switched off by a click, it stands at its own place again.
    Over();
    Down();
    // The release completes the click and switches the toggle off, so the label rises while the
    // pointer is still on the button.
    Up();
    EXPECT_FALSE(button->IsOn());
    EXPECT_EQ(Place(Label(button)).y, 0);
    Away();
    EXPECT_EQ(Place(Label(button)).y, 0);
}

TEST_F(TextDropButtonTest, RolloverWindowsFollowThePointer) {
    Make<TWindow>("Bitmap({ name = 'tip', w = 10, h = 10 }), "
                  "Bitmap({ name = 'tip2', w = 10, h = 10 }), "
                  "Bitmap({ name = 'keep', w = 10, h = 10 })",
                  "tip");
    TWindow* tip = mModal->GetChildWindow("tip", -1);
    TWindow* tip2 = mModal->GetChildWindow("tip2", -1);
    TWindow* keep = mModal->GetChildWindow("keep", -1);
    // Plain windows start out shown, so both tips are hidden first; otherwise the button's showing
    // one of them could not be seen.
    UIUtilities::EnableWindow("tip", false);
    UIUtilities::EnableWindow("tip2", false);
    TTextDropButton* button =
        Drop("rolloverwindow = 'tip', rolloverwindow2 = 'tip2', rolloverhide = 'keep'");
    ASSERT_NE(button, nullptr);
    Over();
    // A plain window named first is shown; plain windows named by the others are left alone.
    EXPECT_TRUE(Shown(tip));
    EXPECT_FALSE(Shown(tip2));
    EXPECT_TRUE(Shown(keep));
    Away();
    EXPECT_FALSE(Shown(tip));
    // The window named by rolloverhide was shown all along, as only a fading window is hidden by
    // that key.
    EXPECT_TRUE(Shown(keep));

    // Fading windows fade, with the texts of the string table.
    Make<TWindow>("FadingWindow({ name = 'fade1', startoff = 1, "
                  "Text({ name = 'fade1_text', w = 100, h = 20, label = 'x' }) }), "
                  "FadingWindow({ name = 'fade2', startoff = 1, "
                  "Text({ name = 'fade2_text', w = 100, h = 20, label = 'x' }) }), "
                  "FadingWindow({ name = 'fade3', Text({ name = 't3', w = 10, h = 10 }) })",
                  "fade1");
    auto fader = [this](char const* name) {
        return TWindow::GetCast<TFadingWindow>(mModal->GetChildWindow(name, -1));
    };
    // The first two windows start off and the third starts on, so entering has to turn all three
    // round and leaving has to turn them back.
    TTextDropButton* fading =
        Drop("rolloverwindow = 'fade1', rollovertext = 'TIP', rolloverwindow2 = 'fade2', "
             "rollovertext2 = 'NOT_A_KEY', rolloverhide = 'fade3'");
    ASSERT_NE(fading, nullptr);
    Over();
    // This tells which way a window is fading, and that changes as soon as the pointer enters, so
    // no timer steps are needed before the check.
    EXPECT_FALSE(fader("fade1")->IsFadingOff());
    EXPECT_FALSE(fader("fade2")->IsFadingOff());
    EXPECT_TRUE(fader("fade3")->IsFadingOff());
    // The text goes to the child named after the window with "_text" added. A key the table lacks
    // shows as "#####" in the second window.
    EXPECT_EQ(UIUtilities::GetWindowText("fade1_text"), str("Press me"));
    EXPECT_EQ(UIUtilities::GetWindowText("fade2_text"), str("#####"));
    Away();
    EXPECT_TRUE(fader("fade1")->IsFadingOff());
    EXPECT_TRUE(fader("fade2")->IsFadingOff());
    EXPECT_FALSE(fader("fade3")->IsFadingOff());
}

TEST_F(TextDropButtonTest, AButtonInAHiddenParentLeavesTheCursorAndRolloversAlone) {
    Make<TWindow>("Bitmap({ name = 'tip', w = 10, h = 10 }), "
                  "Bitmap({ name = 'holder', w = 300, h = 300 })",
                  "tip");
    UIUtilities::EnableWindow("tip", false);
    TWindow* holder = mModal->GetChildWindow("holder", -1);
    // This button is made without Drop because it has to sit inside the holder and not directly in
    // the modal window.
    mManager->DoLuaString(holder, "MakeDialog({ TextDropButton({ name = 'inside', w = 100, "
                                  "h = 30, rolloverwindow = 'tip', graphics = { 'a.png', "
                                  "'b.png', 'c.png' } }) })");
    TTextDropButton* button =
        TWindow::GetCast<TTextDropButton>(holder->GetChildWindow("inside", -1));
    ASSERT_NE(button, nullptr);
    // A cursor that neither entering (click) nor leaving (arrow) sets, so any change by the button
    // would show.
    TCursor::GetInstance(true)->SetState(TCursor::open);
    UIUtilities::EnableWindow("holder", false);
    // The state is set directly and not by a mouse event, so the button takes the hover state
    // although its parent is hidden.
    button->SetState(TButton::kHover);
    EXPECT_EQ(Cursor(), TCursor::open);
    EXPECT_FALSE(Shown(mModal->GetChildWindow("tip", -1)));
    // The button's own handling still picks the hover image.
    EXPECT_EQ(button->GetCurrentLayer(), 2);
}

TEST_F(TextDropButtonTest, WithoutRolloverTheHoverImageNeverShowsButTheHandDoes) {
    TTextDropButton* button = Drop("disablerollover = 1");
    ASSERT_NE(button, nullptr);
    Over();
    EXPECT_EQ(Cursor(), TCursor::click);
    EXPECT_FALSE(Shown(Image(button, 2)));
    EXPECT_TRUE(Shown(Image(button, 0)));
    Down();
    // Only the hover look is switched off; a press still changes the image.
    EXPECT_TRUE(Shown(Image(button, 1)));
    // Moves are passed on to the parent when asked.
    TTextDropButton* passing = Drop("passmessages = 1");
    // False means the move was not used up, which lets the parent have it; the button still sets
    // the hand.
    EXPECT_FALSE(passing->OnMouseMove(TPoint(10, 10)));
    EXPECT_EQ(Cursor(), TCursor::click);
}

TEST_F(TextDropButtonTest, AButtonDestroyedUnderThePointerPutsTheArrowBack) {
    TTextDropButton* button = Drop("xoffset = 0");
    ASSERT_NE(button, nullptr);
    Over();
    EXPECT_EQ(Cursor(), TCursor::click);
    mModal->OrphanChild(button);
    // The manager deletes the window at the next idle pass, not here. The pointer never leaves the
    // button, so it is the button's end that must put the arrow back.
    mManager->SafeDestroyWindow(button);
    Send(TEvent::kIdle);
    EXPECT_EQ(Cursor(), TCursor::arrow);
}

TEST_F(TextDropButtonTest, TheFlashPulsesOnceASecondWhileItsModalWindowIsOnTop) {
    // The button is made at 1970 so that its start does not fall on a whole second. The pulse
    // follows the timer's own seconds: at 2000 the alpha is 0, although the button is then 30 ms
    // old.
    mTimer.Set(1970);
    TTextDropButton* button = Drop("flash = 1");
    ASSERT_NE(button, nullptr);
    TImage* hover = Image(button, 2);
    struct Case {
        unsigned at;
        float alpha;
    };
    // The alpha depends on the part of the second that has passed: 0 at the full second, 0.5 after
    // 250 ms, 1 after 500 ms and 0.5 again after 750 ms, as at 3750.
    for (Case c : {Case{2000, 0.0f}, Case{2250, 0.5f}, Case{2500, 1.0f}, Case{3750, 0.5f}}) {
        mTimer.Set(c.at);
        Send(TEvent::kIdle);
        EXPECT_NEAR(hover->GetAlpha(), c.alpha, 1e-5) << c.at;
    }
    TModalWindow* cover = Cover();
    mTimer.Set(4000);
    Send(TEvent::kIdle);
    // The step is also called directly, which shows that the step itself holds still under a
    // covering modal window. At 4000 a running pulse would give 0, but the 0.5 from 3750 stays.
    button->OnTaskAnimate();
    EXPECT_NEAR(hover->GetAlpha(), 0.5f, 1e-5);
    mManager->PopModal(cover->GetName());
    // Uncovered, the pulse takes the alpha that belongs to the current time, 1 at the half second,
    // and does not resume from where it stopped.
    mTimer.Set(4500);
    Send(TEvent::kIdle);
    EXPECT_NEAR(hover->GetAlpha(), 1.0f, 1e-5);
    // Stopped, the image is whole again; the steps go on without changing it.
    button->DisableFlash();
    // A quarter into the second a running flash would give 0.5, so the 1 below proves it has
    // stopped.
    mTimer.Set(5250);
    Send(TEvent::kIdle);
    EXPECT_FLOAT_EQ(hover->GetAlpha(), 1.0f);
}

TEST_F(TextDropButtonTest, AnOfferShowsItsLongDescriptionWhilePointedAt) {
    Make<TWindow>("Text({ name = 'longdescrip', w = 200, h = 40, label = 'x' })", "longdescrip");
    TText* text = TWindow::GetCast<TText>(mModal->GetChildWindow("longdescrip", -1));
    ASSERT_NE(text, nullptr);
    struct Case {
        char const* key;
        char const* shows;
    };
    // An unknown key leaves the description empty, unlike the rollover texts, which show "#####".
    // The second round also starts with the text hidden by the first one's leaving, so it proves
    // that pointing at the offer shows it.
    for (Case c : {Case{"OFFER_LONG", "A long text"}, Case{"NOT_A_KEY", ""}}) {
        // Drop returns the base type whatever type name it is given, so the cast checks that the
        // script really made an offer button.
        TCareerChoiceButton* offer = TWindow::GetCast<TCareerChoiceButton>(
            Drop(std::string("longdescrip = '") + c.key + "'", "CareerChoiceButton"));
        ASSERT_NE(offer, nullptr) << c.key;
        Over();
        EXPECT_TRUE(Shown(text)) << c.key;
        EXPECT_EQ(std::string(text->GetText().c_str()), c.shows) << c.key;
        // The base's handling runs too.
        EXPECT_EQ(Cursor(), TCursor::click) << c.key;
        Away();
        EXPECT_FALSE(Shown(text)) << c.key;
        Destroy(offer);
    }
}

}  // namespace
