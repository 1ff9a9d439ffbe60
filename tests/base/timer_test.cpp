#include "base/timer.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/manual_timer.h"

namespace {

TEST(SteadyTimer, CountsFromItsStartAndWrapsModulo2To32) {
    using namespace std::chrono;
    TSteadyTimer fresh;
    EXPECT_LT(fresh.GetTime(), 1000u);

    // 49.7 days and 5 s after the start the count has wrapped to about 5 s, not stopped.
    milliseconds pastWrap(0x100000000LL + 5000);
    TSteadyTimer old(steady_clock::now() - pastWrap);
    unsigned t = old.GetTime();
    EXPECT_GE(t, 5000u);
    EXPECT_LT(t, 6000u);
}

TEST(PlatformTimer, AnInstalledTimerAnswersUntilItIsRemoved) {
    unsigned before = qzPlatformTimer();
    {
        qztest::ManualTimer timer(0xFFFFFFF0u);
        EXPECT_EQ(qzPlatformTimer(), 0xFFFFFFF0u);
        timer.Advance(0x20);
        EXPECT_EQ(qzPlatformTimer(), 0x10u);
    }
    EXPECT_GE(qzPlatformTimer(), before);
}

}  // namespace
