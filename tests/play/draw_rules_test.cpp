// The rules of drawing a level that need no window: shake offsets, the line's left-out
// parties, the closed sign's caption band, the flashlight's fade and darkness, the banners'
// blink and slide, and the HUD's needle and goal meter.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "play/draw_rules.h"
#include "play/sorted_draw.h"

namespace {

using namespace DrawRules;

void ExpectRect(TRect const& r, int left, int top, int right, int bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST(DrawRules, ShakeOffsetsCoverMinusTwoToThreeAndLineSkipCountsFromTheEnd) {
    std::set<int> seen;
    for (unsigned r : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 11u, 0xFFFFFFFFu, 0x80000000u}) {
        int d = ShakeOffset(r);
        EXPECT_GE(d, -2) << r;
        EXPECT_LE(d, 3) << r;
        seen.insert(d);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2, 3}));
    EXPECT_EQ(LineSkip(9, 7), 2);
    EXPECT_EQ(LineSkip(7, 7), 0);
    EXPECT_EQ(LineSkip(3, 7), 0);
}

TEST(DrawRules, TheClosedSignCaptionSitsEightToTwentyEightPixelsBelowTheImageTop) {
    // 121 x 55: the halves round down.
    ExpectRect(CloseSignCaptionRect(58.9f, 520.7f, 121, 55), 58 - 60, 520 - 27 + 8, 58 + 60,
               520 - 27 + 28);
}

TEST(DrawRules, FlashlightFadesInOverTheIntroAndOutOverTheLevelOver) {
    struct Case {
        int state;
        unsigned ms;
        float alpha;
    } const cases[] = {
        {10, 250, 0.5f}, {10, 500, 1.0f}, {10, 0, 0.0f}, {12, 250, 0.5f},
        {12, 500, 0.0f}, {12, 0, 1.0f},   {1, 250, 1.0f}, {11, 0, 1.0f},
    };
    for (Case const& c : cases) {
        EXPECT_FLOAT_EQ(FlashlightAlpha(c.state, c.ms), c.alpha) << c.state << " " << c.ms;
    }
    // A stamp taken after the timer reads as an unsigned difference: far in the past.
    EXPECT_FLOAT_EQ(FlashlightAlpha(10, 1000u - 2000u), 1.0f);
}

TEST(DrawRules, FlashlightDarknessSurroundsTheLight) {
    TRect r[4];
    FlashlightRects(400, 300, 200, 200, r);
    ExpectRect(r[0], 0, 0, 800, 200);
    ExpectRect(r[1], 0, 200, 300, 600);
    ExpectRect(r[2], 500, 200, 800, 600);
    ExpectRect(r[3], 300, 400, 500, 600);
}

TEST(DrawRules, BannersBlinkAtRestThenRise) {
    struct Case {
        float timer;
        bool shown;
        int top;  // of the rectangle while shown
    } const cases[] = {
        {0.0f, false, 0}, {0.1f, true, -100}, {0.3f, false, 0}, {0.5f, true, -100},
        {1.75f, true, -200}, {1.99f, true, -296}, {2.0f, false, 0}, {-1.0f, false, 0},
    };
    for (Case const& c : cases) {
        TBannerPlace place = BlinkingBanner(c.timer, 0.2f, 1.5f);
        EXPECT_EQ(place.shown, c.shown) << c.timer;
        if (c.shown) {
            ExpectRect(place.rect, 0, c.top, 800, 600 + c.top);
        }
    }
    // The last-star banner blinks on 0.4 s and rises from 2.5 s.
    EXPECT_TRUE(BlinkingBanner(0.3f, 0.4f, 2.5f).shown);
    EXPECT_FALSE(BlinkingBanner(0.5f, 0.4f, 2.5f).shown);
    EXPECT_EQ(BlinkingBanner(2.75f, 0.4f, 2.5f).rect.top, -200);
    EXPECT_FALSE(BlinkingBanner(3.0f, 0.4f, 2.5f).shown);

    ExpectRect(EndOfGameBanner(0).rect, 0, -300, 800, 300);
    ExpectRect(EndOfGameBanner(2).rect, 0, -200, 800, 400);
    ExpectRect(EndOfGameBanner(4).rect, 0, -100, 800, 500);
    ExpectRect(EndOfGameBanner(9).rect, 0, -100, 800, 500);
}

TEST(DrawRules, NeedleTurnsByTheLeadOverTheFullMeter) {
    float const range = 1.0f;
    EXPECT_FLOAT_EQ(NeedleTarget(1000, 2000, range, false), 0.5f);
    EXPECT_FLOAT_EQ(NeedleTarget(5000, 2000, range, false), 1.0f);
    EXPECT_FLOAT_EQ(NeedleTarget(-5000, 2000, range, false), -1.0f);
    EXPECT_FLOAT_EQ(NeedleTarget(1000, 2000, range, true), -0.5f);
    // A full meter of 0 counts as 1.
    EXPECT_FLOAT_EQ(NeedleTarget(1, 0, range, false), 1.0f);
    EXPECT_FLOAT_EQ(MoveToward(0.0f, 0.5f, 0.2f), 0.2f);
    EXPECT_FLOAT_EQ(MoveToward(0.4f, 0.5f, 0.2f), 0.5f);
    EXPECT_FLOAT_EQ(MoveToward(0.4f, -0.5f, 2.0f), -0.5f);
    EXPECT_FLOAT_EQ(MoveToward(0.4f, 0.5f, 0.0f), 0.4f);
}

// A meter from a0 = pi (empty) to a1 = 0 (full), fast enough to reach any target in a step.
class GoalMeter : public testing::Test {
protected:
    static constexpr float kPi = 3.1415927f;
    void Step(int score, int goal = 1000, int expert = 2000, float speed = 100.0f) {
        meter.Update(0.1f, score, goal, expert, kPi, 0.0f, speed);
    }
    TGoalMeter meter;
};

TEST_F(GoalMeter, SwingsToFullAtTheGoalThenFillsTheExpertBarAndSwingsBack) {
    meter.Reset(kPi);
    EXPECT_FLOAT_EQ(meter.angle, -kPi);
    Step(500);
    EXPECT_FLOAT_EQ(meter.angle, -kPi / 2);
    EXPECT_FALSE(meter.expertPhase);
    // Reaching the goal: the swing to 0 flips the phase, the expert bar starts empty.
    Step(1000);
    EXPECT_TRUE(meter.expertPhase);
    EXPECT_FLOAT_EQ(meter.angle, -kPi);
    Step(1500);
    EXPECT_FLOAT_EQ(meter.angle, -kPi / 2);
    Step(9000);
    EXPECT_FLOAT_EQ(meter.angle, 0.0f);
    // Falling below the goal: back to empty, then the goal bar restarts full.
    Step(900);
    EXPECT_FALSE(meter.expertPhase);
    EXPECT_FLOAT_EQ(meter.angle, 0.0f);
    Step(900);
    EXPECT_NEAR(meter.angle, -0.1f * kPi, 1e-5);
}

TEST_F(GoalMeter, ASpeedOfZeroLeavesTheMeterStill) {
    meter.Reset(kPi);
    for (int score : {0, 500, 1000, 3000}) {
        Step(score, 1000, 2000, 0.0f);
        EXPECT_FLOAT_EQ(meter.angle, -kPi) << score;
        EXPECT_FALSE(meter.expertPhase);
    }
}

TEST_F(GoalMeter, ZeroDivisorsReadAsAFullMeter) {
    struct Case {
        int score, goal, expert;
    } const cases[] = {{0, 0, 0}, {-5, 0, 100}, {1500, 1000, 1000}, {1500, 1000, 900}};
    for (Case const& c : cases) {
        meter.Reset(kPi);
        for (int i = 0; i < 4; ++i) {
            Step(c.score, c.goal, c.expert);
            EXPECT_TRUE(std::isfinite(meter.angle)) << c.score << " " << c.goal << " " << c.expert;
            EXPECT_TRUE(std::isfinite(meter.target));
            EXPECT_GE(meter.angle, -kPi);
            EXPECT_LE(meter.angle, 0.0f);
        }
    }
    // A goal of 0 with an expert score 0 is reached and the expert bar reads full.
    meter.Reset(kPi);
    Step(0, 0, 0);
    Step(0, 0, 0);
    EXPECT_TRUE(meter.expertPhase);
    EXPECT_FLOAT_EQ(meter.angle, 0.0f);
}

// Records its id when drawn.
class TProbeObject : public TSortedObject {
public:
    TProbeObject(int id, int value, std::vector<int>* log) : mId(id), mValue(value), mLog(log) {}
    int GetSortValue() override { return mValue; }
    void Draw() override { mLog->push_back(mId); }

    int mId;
    int mValue;
    std::vector<int>* mLog;
};

TEST(SortedDraw, SmallerSortValuesDrawFirstAndTiesKeepTheirOrderEveryFrame) {
    int const values[] = {5, 1, 5, -3, 5, 1, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    std::vector<TProbeObject> probes;
    std::vector<int> log;
    for (int i = 0; i < int(sizeof values / sizeof values[0]); ++i) {
        probes.emplace_back(i, values[i], &log);
    }
    std::vector<int> expected = {3, 1, 5, 0, 2, 4};
    for (int i = 6; i < int(probes.size()); ++i) {
        expected.push_back(i);
    }
    for (int frame = 0; frame < 3; ++frame) {
        // Rebuilt every frame in the same order, as the level's list is.
        std::vector<TSortedObject*> objects;
        for (TProbeObject& probe : probes) {
            objects.push_back(&probe);
        }
        log.clear();
        SortAndDrawObjects(objects);
        EXPECT_EQ(log, expected) << "frame " << frame;
    }
}

}  // namespace
