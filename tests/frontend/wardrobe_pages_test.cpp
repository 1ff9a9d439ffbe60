// The paging arithmetic of the wardrobe's rack and palette.
#include <gtest/gtest.h>

#include "frontend/wardrobe_buttons.h"

namespace {

TEST(WardrobePages, APageStartWrapsToTheLastPageAndBackToTheFirst) {
    struct Case {
        int first, direction, page, count, expected;
    } const cases[] = {
        // The palette: ten a page.
        {0, 1, 10, 20, 10},
        {0, -1, 10, 20, 10},
        {10, 1, 10, 20, 0},
        {0, 1, 10, 7, 0},
        {0, -1, 10, 7, 0},
        {0, -1, 10, 10, 0},
        {0, -1, 10, 11, 10},
        // The apron rack without the own waiter: eight a page.
        {0, -1, 8, 17, 16},
        {16, 1, 8, 17, 0},
        {0, 1, 8, 17, 8},
        {8, -1, 8, 17, 0},
        {0, -1, 8, 16, 8},
        // Nothing on the rack, and no move.
        {0, -1, 9, 0, 0},
        {0, 1, 9, 0, 0},
        {9, 0, 9, 20, 9},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(wardrobe::AdvancePage(c.first, c.direction, c.page, c.count), c.expected)
            << c.first << " " << c.direction << " " << c.page << " " << c.count;
    }
}

TEST(WardrobePages, TheRackOpensOnThePageHoldingTheWornItem) {
    EXPECT_EQ(wardrobe::RackPage(1), 8);
    EXPECT_EQ(wardrobe::RackPage(0), 9);
    EXPECT_EQ(wardrobe::PageHolding(8, wardrobe::RackPage(1)), 8);
    EXPECT_EQ(wardrobe::PageHolding(7, wardrobe::RackPage(1)), 0);
    EXPECT_EQ(wardrobe::PageHolding(17, wardrobe::RackPage(0)), 9);
    EXPECT_EQ(wardrobe::PageHolding(0, 9), 0);
}

}  // namespace
