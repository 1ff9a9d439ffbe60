// The wait at the end of the connect hand-shake, from the measured round trips.
#include "multiplayer/connect_delay.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectDelay, TheHostWaitsHalfItsMeanTripAndTheJoinerAWholeOne) {
    struct {
        bool host;
        unsigned trips[5];
        float seconds;
    } const cases[] = {
        // Entry 0 is never a full trip and counts for nothing.
        {true, {9999, 100, 120, 80, 100}, 0.05f},
        {true, {0, 100, 120, 140, 160}, 0.065f},
        // The joiner measured three trips; its fourth entry is not read.
        {false, {9999, 90, 110, 100, 9999}, 0.1f},
        {false, {0, 100, 120, 140, 0}, 0.12f},
        // The mean is taken in whole milliseconds: 401 / 4 is 100.
        {true, {0, 101, 100, 100, 100}, 0.05f},
    };
    for (auto const& c : cases) {
        EXPECT_FLOAT_EQ(ConnectStartDelay(c.host, c.trips), c.seconds)
            << (c.host ? "host " : "joiner ") << c.trips[1];
    }
}

}  // namespace
