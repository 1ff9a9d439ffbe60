// The sliding and fading containers made by window scripts, driven step by step by the
// hand-driven timer: where a slide goes and how it ends, springs, delays, the shield, late
// steps, other modal windows above, and fades with their reversal and their alphas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/fading_window.h"
#include "frontend/game_widget_fixture.h"
#include "frontend/moving_window.h"
#include "ui/image.h"
#include "ui/text.h"

namespace {

class MovingWindowTest : public qztest::GameWidgetTest {
protected:
    TMovingWindow* Panel(std::string const& keys) {
        return Make<TMovingWindow>(
            "MovingWindow({ name = 'panel', x = 100, y = 50, w = 300, h = 200, " + keys +
                ", Text({ name = 'caption', w = 100, h = 20, label = 'a' }) })",
            "panel");
    }
    // Steps until the slide ends (at most limit); the places it moved to, one a step that
    // moved, and the steps taken.
    std::vector<TPoint> Run(TMovingWindow* panel, int* steps, int limit = 500) {
        std::vector<TPoint> places;
        TPoint last = Place(panel);
        for (*steps = 0; panel->mMoving && *steps < limit; ++*steps) {
            Step();
            TPoint now = Place(panel);
            if (now.x != last.x || now.y != last.y) {
                places.push_back(now);
            }
            last = now;
        }
        return places;
    }
};

TEST_F(MovingWindowTest, SlidesEndWhereTheirStylesSay) {
    struct Case {
        char const* keys;
        bool off;
        int endX, endY;
        size_t moves;
        int firstMoveStep;  // the step of the first move, counted from 1
        bool shownAtEnd;
    };
    Case const cases[] = {
        // Off to the left by the window's width, 20 steps of 20 px, then hidden.
        {"dirX = -20", true, -300, 50, 20, 2, false},
        // To a given place: the last step is cut short, and the window stays.
        {"dirX = -20, offx = -50", true, -50, 50, 8, 2, true},
        // Down to the screen's bottom edge; right to its right edge, exactly.
        {"dirY = 15", true, 100, 600, 37, 2, false},
        {"dirX = 30, springCount = 0", true, 800, 50, 24, 2, false},
        // Back on from the start off place after the delay of 50 steps.
        {"dirX = -20, startoff = 1, onDelay = 500", false, 100, 50, 20, 51, true},
        // A Lua true is not the number 1: the window starts where it was laid out.
        {"dirX = -20, startoff = true, offx = -50", true, -50, 50, 8, 2, true},
    };
    for (Case const& c : cases) {
        TMovingWindow* panel = Panel(c.keys);
        ASSERT_NE(panel, nullptr) << c.keys;
        Step();
        panel->Slide(c.off);
        int steps = 0;
        std::vector<TPoint> places = Run(panel, &steps);
        ASSERT_FALSE(places.empty()) << c.keys;
        EXPECT_FALSE(panel->mMoving) << c.keys;
        EXPECT_EQ(places.back().x, c.endX) << c.keys;
        EXPECT_EQ(places.back().y, c.endY) << c.keys;
        EXPECT_EQ(places.size(), c.moves) << c.keys;
        EXPECT_EQ(steps - int(places.size()) + 1, c.firstMoveStep) << c.keys;
        EXPECT_EQ(Shown(panel), c.shownAtEnd) << c.keys;
        // The steps before the last are whole.
        for (size_t i = 1; i + 1 < places.size(); ++i) {
            int step = std::abs(places[i].x - places[i - 1].x) + std::abs(places[i].y - places[i - 1].y);
            EXPECT_TRUE(step == 20 || step == 15 || step == 30) << c.keys << " step " << i;
        }
        mModal->OrphanChild(panel);
        delete panel;
    }
}

TEST_F(MovingWindowTest, ASpringOvershootsSwingsBackAndSettlesExactly) {
    struct Case {
        int dampen;
        int slowest;  // the smallest step of the last swing
    };
    for (Case c : {Case{5, 10}, Case{30, 1}}) {
        TMovingWindow* panel = Panel("dirX = -20, offx = -50, springCount = 2, springRange = 10, "
                                     "springDampen = " + std::to_string(c.dampen));
        ASSERT_NE(panel, nullptr);
        panel->Slide(true);
        int steps = 0;
        std::vector<TPoint> places = Run(panel, &steps, 2000);
        ASSERT_FALSE(panel->mMoving) << c.dampen;
        // Past the off place by two ranges, back to one range short of it, then on it.
        size_t turn = 0;
        while (turn + 1 < places.size() && places[turn + 1].x < places[turn].x) {
            ++turn;
        }
        EXPECT_EQ(places[turn].x, -70) << c.dampen;
        size_t back = turn;
        while (back + 1 < places.size() && places[back + 1].x > places[back].x) {
            ++back;
        }
        EXPECT_EQ(places[back].x, -40) << c.dampen;
        EXPECT_EQ(places.back().x, -50) << c.dampen;
        int slowest = 1000;
        for (size_t i = 1; i < places.size(); ++i) {
            int step = std::abs(places[i].x - places[i - 1].x);
            EXPECT_GE(step, 1) << c.dampen;
            if (i > back) {
                slowest = std::min(slowest, step);
            }
        }
        EXPECT_EQ(slowest, c.slowest) << c.dampen;
        mModal->OrphanChild(panel);
        delete panel;
    }
}

TEST_F(MovingWindowTest, ASlideAtItsTargetWaitsOutTheDelayAndEnds) {
    // Off means the laid-out place here (no direction): the slide ends without a move.
    TMovingWindow* panel = Panel("offDelay = 100");
    ASSERT_NE(panel, nullptr);
    panel->Slide(true);
    int steps = 0;
    EXPECT_TRUE(Run(panel, &steps).empty());
    EXPECT_EQ(steps, 11);  // the first step falls 20 ms from the start
    EXPECT_FALSE(Shown(panel));
    // Sliding on again shows it.
    panel->Slide(false);
    EXPECT_TRUE(Shown(panel));
}

TEST_F(MovingWindowTest, TheShieldCoversTheWindowWhileItMoves) {
    TMovingWindow* panel = Panel("dirX = -20");
    ASSERT_NE(panel, nullptr);
    panel->Slide(true);
    TWindow* shield = panel->GetChildWindow("shield", 1);
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(panel->GetChildren().back(), shield);
    EXPECT_EQ(shield->GetWindowWidth(), 300u);
    EXPECT_EQ(shield->GetWindowHeight(), 200u);
    // A restart keeps the one shield.
    panel->Slide(true);
    EXPECT_EQ(panel->GetChildren().size(), 2u);
    int steps = 0;
    Run(panel, &steps);
    EXPECT_EQ(panel->GetChildWindow("shield", 1), nullptr);
    EXPECT_EQ(panel->GetChildren().size(), 1u);
}

TEST_F(MovingWindowTest, LateStepsAreMadeUpAndAModalAboveDoesNotStopTheSlide) {
    TMovingWindow* panel = Panel("dirX = -20");
    ASSERT_NE(panel, nullptr);
    panel->Slide(true);
    Step(20);
    EXPECT_EQ(Place(panel).x, 80);
    // Three steps' time at once: the late one is made up, the one due now follows at the
    // next pass.
    Step(30);
    EXPECT_EQ(Place(panel).x, 40);
    Step(0);
    EXPECT_EQ(Place(panel).x, 20);
    Cover();
    Step();
    Step();
    EXPECT_EQ(Place(panel).x, -20);
}

TEST_F(MovingWindowTest, AWindowDestroyedMidSlideTakesItsTaskAlong) {
    TMovingWindow* panel = Panel("dirX = -20");
    ASSERT_NE(panel, nullptr);
    TMovingWindowUpdateTask* task = panel->GetUpdateTask();
    ASSERT_NE(task, nullptr);
    panel->Slide(true);
    Step(20);
    mModal->OrphanChild(panel);
    mManager->SafeDestroyWindow(panel);
    Send(TEvent::kIdle);
    EXPECT_FALSE(mPlatform->OrphanTask(task));
    // The sanitizers would report a step on the window that is gone.
    Step();
    Step();
}

class FadingWindowTest : public qztest::GameWidgetTest {
protected:
    TFadingWindow* Fader(std::string const& keys) {
        return Make<TFadingWindow>(
            "FadingWindow({ name = 'fader', w = 300, h = 200, " + keys +
                ", Bitmap({ name = 'picture', Text({ name = 'caption', w = 100, h = 20, "
                "label = 'a' }) }), "
                "Button({ name = 'button', graphics = { 'none.png', 'none.png', 'none.png' }, "
                "Text({ name = 'label', w = 50, h = 20, label = 'b' }) }) })",
            "fader");
    }
    // The alphas of every text and image inside.
    std::vector<float> Alphas(TFadingWindow* fader) {
        std::vector<float> alphas;
        for (char const* name : {"caption", "picture", "image0", "image2", "label"}) {
            TWindow* window = fader->GetChildWindow(name, -1);
            if (TText* text = TWindow::GetCast<TText>(window)) {
                alphas.push_back(text->GetAlpha());
            } else if (TImage* image = TWindow::GetCast<TImage>(window)) {
                alphas.push_back(image->GetAlpha());
            } else {
                ADD_FAILURE() << "no " << name;
            }
        }
        return alphas;
    }
    void ExpectAlphas(TFadingWindow* fader, float alpha, char const* when) {
        for (float each : Alphas(fader)) {
            EXPECT_NEAR(each, alpha, 1e-5) << when;
        }
    }
};

TEST_F(FadingWindowTest, AReversedFadeContinuesFromItsAlpha) {
    TFadingWindow* fader = Fader("lengthoff = 500, lengthon = 1000");
    ASSERT_NE(fader, nullptr);
    fader->Fade(true);
    EXPECT_TRUE(fader->mFading);
    EXPECT_NE(fader->GetChildWindow("shield", 1), nullptr);
    Step();
    EXPECT_FLOAT_EQ(fader->GetFade(), 0.0f);  // the first step falls 20 ms from the start
    for (int i = 0; i < 10; ++i) {
        Step();
    }
    // Asked again, the fade out goes on as it was.
    fader->Fade(true);
    for (int i = 0; i < 10; ++i) {
        Step();
    }
    ExpectAlphas(fader, 0.6f, "after 200 ms of the fade out");
    // Turned round, it fades in from 0.6: 600 of 1000 ms, 400 ms to go.
    fader->Fade(false);
    Step();
    Step();
    EXPECT_NEAR(fader->GetFade(), 0.61f, 1e-5);
    for (int i = 0; i < 38; ++i) {
        Step();
    }
    EXPECT_TRUE(fader->mFading);
    EXPECT_NEAR(fader->GetFade(), 0.99f, 1e-5);
    Step();
    EXPECT_FALSE(fader->mFading);
    ExpectAlphas(fader, 1.0f, "faded in");
    EXPECT_EQ(fader->GetChildWindow("shield", 1), nullptr);
    EXPECT_TRUE(Shown(fader));
}

TEST_F(FadingWindowTest, AWindowThatStartsOffShowsNothingUntilFadedIn) {
    TFadingWindow* fader = Fader("startoff = 1, lengthon = 100");
    ASSERT_NE(fader, nullptr);
    ExpectAlphas(fader, 0.0f, "at the start");
    EXPECT_TRUE(fader->IsFadingOff());
    fader->Fade(true);
    EXPECT_FALSE(fader->mFading);
    EXPECT_EQ(fader->GetChildWindow("shield", 1), nullptr);
    fader->Fade(false);
    for (int i = 0; i < 11; ++i) {
        Step();
    }
    ExpectAlphas(fader, 1.0f, "faded in");
    // A Lua true does not start it off.
    TFadingWindow* other = Make<TFadingWindow>(
        "FadingWindow({ name = 'other', startoff = true, Text({ name = 't', w = 10, h = 10 }) })",
        "other");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->IsFadingOff());
}

TEST_F(FadingWindowTest, AFadeOfNoLengthEndsAtItsFirstStep) {
    TFadingWindow* fader = Fader("lengthoff = 0");
    ASSERT_NE(fader, nullptr);
    fader->Fade(true);
    Step(20);
    EXPECT_FALSE(fader->mFading);
    ExpectAlphas(fader, 0.0f, "faded out at once");
    EXPECT_TRUE(Shown(fader));
}

TEST_F(FadingWindowTest, AFadePausesWhileAnotherModalWindowIsAbove) {
    TFadingWindow* fader = Fader("lengthoff = 100");
    ASSERT_NE(fader, nullptr);
    fader->Fade(true);
    for (int i = 0; i < 6; ++i) {
        Step();
    }
    EXPECT_NEAR(fader->GetFade(), 0.5f, 1e-5);
    TModalWindow* cover = Cover();
    for (int i = 0; i < 20; ++i) {
        Step();
    }
    EXPECT_NEAR(fader->GetFade(), 0.5f, 1e-5);
    mManager->PopModal(cover->GetName());
    Step();
    EXPECT_NEAR(fader->GetFade(), 0.4f, 1e-5);
}

}  // namespace
