// The window slide and the intro card on plain windows of the window test bed, one 16-ms step
// of the hand-moved platform timer at a time: where the panel starts and stops, the shield and
// the hidden button meanwhile, the sounds, catching up, the modal popped at the end of a slide
// out; the card's texts for each kind of level and its button.
#include <gtest/gtest.h>

#include <string>

#include "play/level_intro.h"
#include "play/window_slide.h"
#include "ui/button.h"
#include "ui/text.h"
#include "ui/widget_fixture.h"

namespace {

class SlideTest : public qztest::WidgetTest {
public:
    void SetUp() override {
        WidgetTest::SetUp();
        mIntro = new TModalWindow();
        mIntro->SetName("scripts/levelintro.lua");
        mManager->PushModal(mIntro);
        mPanel = new TWindow();
        mPanel->SetName("introbackground");
        mIntro->AdoptChild(mPanel, false);
        mPanel->SetWindowPos(160, 30);
        mPanel->SetWindowSize(480, 540);
        mButton = new TButton();
        mButton->SetName("letsplay");
        mPanel->AdoptChild(mButton, false);
        mButton->SetWindowPos(155, 466);
        mButton->SetWindowSize(170, 60);
    }

    int Top() { return TWindowSlide::CurrentTop(mPanel); }
    bool Shown(TWindow* window) { return (window->GetFlags() & TWindow::kWindowEnabled) != 0; }
    // One frame step: 16 ms, then the idle pass that runs the top modal's tasks.
    void Step(unsigned ms = TWindowSlide::kStepMs) {
        mTimer.Advance(ms);
        Send(TEvent::kIdle);
    }

    TModalWindow* mIntro = nullptr;
    TWindow* mPanel = nullptr;
    TButton* mButton = nullptr;
};

TEST_F(SlideTest, ASlideInStartsAtMinusTheHeightAndStopsExactlyAtTheScriptedTop) {
    StartSound({"../audio/sfx/dialog_down.ogg", "../audio/sfx/dialog_up.ogg"});
    mIntro->AdoptTask(new TWindowSlide(mPanel, 1, "letsplay"));
    EXPECT_EQ(Top(), -540);
    EXPECT_EQ(Playing(), 1u);  // "dialog_down"
    EXPECT_FALSE(Shown(mButton));
    // The shield is the front child and covers the whole panel.
    TWindow* shield = mPanel->GetChildren().front();
    EXPECT_EQ(std::string(shield->GetName().c_str()), TWindowSlide::kShieldName);
    EXPECT_EQ(shield->GetWindowWidth(), 480u);
    EXPECT_EQ(shield->GetWindowHeight(), 540u);
    // A click on the button's place lands on the shield, not the button.
    EXPECT_EQ(mPanel->ChildWindowFromPoint(TPoint(160, 490), -1), shield);

    int steps = 0;
    while (Top() != 30 && steps < 100) {
        Step();
        ++steps;
        EXPECT_LE(Top(), 30);
    }
    // 20 pixels a step: 28 steps reach 20, the 29th would pass 30 and stops there.
    EXPECT_EQ(steps, 29);
    EXPECT_EQ(mPanel->GetChildWindow(TWindowSlide::kShieldName, 1), nullptr);
    EXPECT_TRUE(Shown(mButton));
    Step();
    EXPECT_EQ(Top(), 30);
    EXPECT_EQ(mManager->GetTopModalWindow(), mIntro);
}

TEST_F(SlideTest, MissedStepsAreCaughtUp) {
    mIntro->AdoptTask(new TWindowSlide(mPanel, 1, ""));
    Step(10 * TWindowSlide::kStepMs);
    Send(TEvent::kIdle);
    EXPECT_EQ(Top(), -540 + 10 * TWindowSlide::kStepPixels);
    Send(TEvent::kIdle);
    EXPECT_EQ(Top(), -540 + 10 * TWindowSlide::kStepPixels);
}

TEST_F(SlideTest, ASlideOutEndsAboveTheScreenAndPopsTheModal) {
    StartSound({"../audio/sfx/dialog_up.ogg"});
    mIntro->AdoptTask(new TWindowSlide(mPanel, -1, "letsplay"));
    EXPECT_EQ(Top(), 30);
    EXPECT_EQ(Playing(), 1u);  // "dialog_up"
    EXPECT_FALSE(Shown(mButton));
    int steps = 0;
    while (mManager->GetTopModalWindow() == mIntro && steps < 100) {
        Step();
        ++steps;
    }
    EXPECT_EQ(steps, 29);
    EXPECT_EQ(Top(), -540);
    EXPECT_EQ(mManager->GetTopModalWindow(), mDialog);
    // The slide out leaves the button hidden: the card is gone.
    EXPECT_FALSE(Shown(mButton));
}

// The card's texts: TText windows with the names the code looks for.
class IntroTest : public SlideTest {
public:
    void SetUp() override {
        SlideTest::SetUp();
        mCard = new TLevelIntro();
        mCard->SetName("levelintrowin");
        mIntro->AdoptChild(mCard, false);
        mCard->SetWindowSize(800, 600);
        mIntro->OrphanChild(mPanel);
        mCard->AdoptChild(mPanel, false);
        for (char const* name :
             {"careerintro", "goal", "expert", "tutoriallevel", "endlessshiftintro"}) {
            TText* text = new TText(false);
            text->SetName(name);
            mPanel->AdoptChild(text, false);
            text->Create("scripted", 300, 20, 0, TText::kDefaultFont, 12, TColor(0, 0, 0, 1));
        }
    }
    std::string Visible() {
        std::string names;
        for (char const* name :
             {"careerintro", "goal", "expert", "tutoriallevel", "endlessshiftintro"}) {
            if (Shown(mCard->GetChildWindow(name, -1))) {
                names += std::string(names.empty() ? "" : " ") + name;
            }
        }
        return names;
    }
    std::string Text(char const* name) {
        return TWindow::GetCast<TText>(mCard->GetChildWindow(name, -1))->GetText().c_str();
    }

    TLevelIntro* mCard = nullptr;
};

TEST_F(IntroTest, TheTextsFollowTheKindOfLevel) {
    struct Case {
        int mode;
        bool tutorial;
        char const* visible;
    };
    Case const cases[] = {
        {0, true, "careerintro tutoriallevel"},  // a career tutorial keeps its note
        {0, false, "careerintro goal expert"},   // a regular level keeps both numbers
        {1, false, "endlessshiftintro"},         // endless: the scripted text stays
    };
    for (Case const& c : cases) {
        for (TWindow* child : mPanel->GetChildren()) {
            child->SetFlags(child->GetFlags() | TWindow::kWindowEnabled);
        }
        mCard->SetupText(c.mode, c.tutorial, "Welcome to the diner!", 0, 0);
        EXPECT_EQ(Visible(), c.visible) << c.mode << " " << c.tutorial;
    }
    EXPECT_EQ(Text("careerintro"), "Welcome to the diner!");
    EXPECT_EQ(Text("endlessshiftintro"), "scripted");
}

TEST_F(IntroTest, LetsPlaySlidesTheCardOutOnceAndPopsItsModal) {
    TMessage other(TMessage::kButtonPress, "other", nullptr);
    EXPECT_FALSE(mCard->OnMessage(&other));
    TMessage letsPlay(TMessage::kButtonPress, "letsplay", nullptr);
    EXPECT_TRUE(mCard->OnMessage(&letsPlay));
    EXPECT_TRUE(mCard->mClosing);
    EXPECT_FALSE(Shown(mButton));
    // A second press while the card is leaving goes on up unhandled.
    EXPECT_FALSE(mCard->OnMessage(&letsPlay));
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(mManager->GetTopModalWindow(), mIntro) << i;
        Step();
    }
    EXPECT_EQ(mManager->GetTopModalWindow(), mDialog);
}

TEST_F(IntroTest, ACardWithoutItsPanelSaysSoAndStaysPut) {
    mCard->OrphanChild(mPanel);
    delete mPanel;
    testing::internal::CaptureStderr();
    TMessage letsPlay(TMessage::kButtonPress, "letsplay", nullptr);
    EXPECT_TRUE(mCard->OnMessage(&letsPlay));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("introbackground"), std::string::npos) << said;
    Step();
    EXPECT_EQ(mManager->GetTopModalWindow(), mIntro);
}

}  // namespace
