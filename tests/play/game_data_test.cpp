// The level world's small rules, apart from any world: the rectangle the waiting line blocks
// for walking, the line's spots, and the power-up period.
#include <gtest/gtest.h>

#include <string>

#include "play/game_data.h"

namespace {

std::string Describe(TRect const& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " +
           std::to_string(r.right) + "," + std::to_string(r.bottom);
}

TEST(GameDataRules, TheLinesBlockingRectangleIsNormalisedOnBothAxes) {
    struct Case {
        TVec2 start;
        int length;
        TVec2 spacing;
        int party;
        char const* expected;
    };
    Case const cases[] = {
        // Upwards and to the right: the rectangle as it always was.
        {TVec2(100.7f, 500.9f), 7, TVec2(10.0f, -40.5f), 4, "100,217 - 240,500"},
        // Downwards: top and bottom swapped back.
        {TVec2(100.0f, 200.0f), 7, TVec2(10.0f, 40.0f), 4, "100,200 - 240,480"},
        // 25 + sx below 0: left and right swapped back.
        {TVec2(600.0f, 500.0f), 5, TVec2(-45.0f, -30.0f), 3, "540,350 - 600,500"},
        {TVec2(0, 0), 0, TVec2(0, 0), 0, "0,0 - 0,0"},
    };
    for (Case const& c : cases) {
        TRect r = TGameData::QueueBlockingRect(c.start, c.length, c.spacing, c.party);
        EXPECT_EQ(Describe(r), c.expected);
    }
}

TEST(GameDataRules, LineSpotsTruncateEachSpacingComponentBeforeAdding) {
    TVec2 start(100.9f, 400.6f), spacing(30.7f, -20.9f);
    EXPECT_EQ(TGameData::QueueSpot(start, spacing, 0).x, 100);
    EXPECT_EQ(TGameData::QueueSpot(start, spacing, 0).y, 400);
    // 3 x 30 and 3 x -20, not trunc(3 x 30.7) = 92 and trunc(3 x -20.9) = -62.
    EXPECT_EQ(TGameData::QueueSpot(start, spacing, 3).x, 190);
    EXPECT_EQ(TGameData::QueueSpot(start, spacing, 3).y, 340);
}

TEST(GameDataRules, ThePowerUpPeriodIsAThirdOfTheScheduleAndNeverZero) {
    struct Case {
        float seconds;
        bool twoPlayers;
        unsigned period;
    };
    Case const cases[] = {
        {180.0f, false, 60}, {100.0f, false, 33}, {8.9f, false, 2}, {3.0f, false, 1},
        {2.9f, false, 1},    {0.5f, false, 1},    {0.0f, false, 60}, {180.0f, true, 60},
        {300.0f, true, 60},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(TGameData::EventPeriod(c.seconds, c.twoPlayers), c.period)
            << c.seconds << (c.twoPlayers ? " s, two players" : " s");
    }
}

}  // namespace
