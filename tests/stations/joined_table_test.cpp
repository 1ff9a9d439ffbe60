// A joined table's seats run round the pair: the bottom table's first half, the top table's
// seats, then the rest of the bottom table's.
#include <gtest/gtest.h>

#include <string>

#include "stations/joined_table.h"

namespace {

TEST(JoinedTableSeats, TheSeatOrderRunsRoundThePair) {
    struct TCase {
        int nB, nT;
        char const* order;  // partner and seat of joined seats 0, 1, ...
    } const cases[] = {
        {4, 2, "r0 r1 t0 t1 r2 r3"},
        {2, 4, "r0 t0 t1 t2 t3 r1"},
        {2, 2, "r0 t0 t1 r1"},
        {4, 4, "r0 r1 t0 t1 t2 t3 r2 r3"},
    };
    for (TCase const& c : cases) {
        std::string order;
        for (int k = 0; k < c.nB + c.nT; ++k) {
            bool top = false;
            int seat = TJoinedTable::PartnerSeat(k, c.nB, c.nT, &top);
            order += (k ? " " : "") + std::string(top ? "t" : "r") + std::to_string(seat);
        }
        EXPECT_EQ(order, c.order) << c.nB << " and " << c.nT;
    }
}

}  // namespace
