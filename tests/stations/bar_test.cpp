// The bar's sections on the shipped counter art, without a display: numbers by free slot,
// splits around a seated party, merges of clean free sections, the spots of either facing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stations/bar.h"
#include "stations/chair.h"
#include "stations_fixture.h"
#include "support/test_support.h"

namespace qztest {
namespace {

class BarTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        for (char const* name : {"furniture/bar.anm", "furniture/bar.png",
                                 "furniture/bar_divider.png"}) {
            mPlatform.WriteAsset(name, ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/assets/" +
                                                     name));
        }
    }
    // "first-end:number" for every section, by seat (the bar's own order is that of the
    // sections' making).
    static std::string Sections(TBar const& bar) {
        std::string text;
        std::vector<TBar::TSection> sections = bar.GetSections();
        std::sort(sections.begin(), sections.end(),
                  [](TBar::TSection const& a, TBar::TSection const& b) { return a.mFirst < b.mFirst; });
        for (TBar::TSection const& s : sections) {
            text += (text.empty() ? "" : " ") + std::to_string(s.mFirst) + "-" +
                    std::to_string(s.mEnd) + ":" + std::to_string(s.mNumber);
        }
        return text;
    }
    static TEatingStation* Holding(TBar& bar, int seat) {
        for (TEatingStation* station : bar.mStations) {
            if (seat >= station->GetFirstSeat() && seat < station->GetEndSeat()) {
                return station;
            }
        }
        return nullptr;
    }
    // Seats a party on first..end - 1 (the chairs taken) and splits.
    static TEatingStation* Sit(TBar& bar, int first, int end) {
        TEatingStation* station = Holding(bar, first);
        for (int seat = first; seat < end; ++seat) {
            station->OccupyChair(seat, true);
        }
        bar.SplitEatingStation(station, nullptr);
        return station;
    }
    static void Leave(TEatingStation* station) {
        for (int seat = 0; seat < TBar::kSeatCount; ++seat) {
            station->OccupyChair(seat, false);
        }
    }
    int mColours[8] = {0, 1, 2, 3, 4, 0, 1, 2};
};

TEST_F(BarTest, APartySplitsOffTheFreeStoolsOnEitherSide) {
    struct TCase {
        int first, end;
        char const* sections;
    } const cases[] = {
        {3, 6, "0-3:201 3-6:200 6-8:202"},
        {0, 2, "0-2:200 2-8:201"},
        {6, 8, "0-6:201 6-8:200"},
        {0, 8, "0-8:200"},
    };
    for (TCase const& c : cases) {
        TBar bar(2, mColours, TPoint(400, 100), false, nullptr);
        ASSERT_EQ(bar.mStations.front()->mChairs.size(), 8u);
        EXPECT_EQ(Sections(bar), "0-8:200");
        Sit(bar, c.first, c.end);
        EXPECT_EQ(Sections(bar), c.sections) << c.first << "-" << c.end;
        // Every section keeps the stools' colours.
        for (int seat = 0; seat < 8; ++seat) {
            EXPECT_EQ(Holding(bar, seat)->GetChairColor(seat), mColours[seat]) << seat;
        }
    }
}

TEST_F(BarTest, NeighboursAlreadyThereAreNotMadeAgainAndSlotsAreReused) {
    TBar bar(1, mColours, TPoint(400, 100), false, nullptr);
    Sit(bar, 3, 6);
    ASSERT_EQ(Sections(bar), "0-3:101 3-6:100 6-8:102");
    // A party on 6 and 7 meets the station that ends at 6: nothing new.
    Sit(bar, 6, 8);
    EXPECT_EQ(Sections(bar), "0-3:101 3-6:100 6-8:102");
    // A party on stool 1 and 2 leaves stool 0 to a station in the lowest free slot.
    Sit(bar, 1, 3);
    EXPECT_EQ(Sections(bar), "0-1:103 1-3:101 3-6:100 6-8:102");
    // A station with nobody on it is not split.
    TEatingStation* empty = Holding(bar, 0);
    testing::internal::CaptureStderr();
    bar.SplitEatingStation(empty, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Sections(bar), "0-1:103 1-3:101 3-6:100 6-8:102");
    // A station of another bar is left alone.
    TBar other(2, mColours, TPoint(600, 100), false, nullptr);
    other.mStations.front()->OccupyChair(4, true);
    bar.SplitEatingStation(other.mStations.front(), nullptr);
    EXPECT_EQ(Sections(other), "0-8:200");
}

TEST_F(BarTest, CleanFreeSectionsMergeInOneCallAndDirtyOnesWait) {
    TBar bar(2, mColours, TPoint(400, 100), false, nullptr);
    TEatingStation* party = Sit(bar, 3, 6);
    ASSERT_EQ(Sections(bar), "0-3:201 3-6:200 6-8:202");
    // The party has gone, but its dishes are still on the counter.
    Leave(party);
    party->mState.mDirty = 1;
    EXPECT_FALSE(bar.MergeStations());
    EXPECT_EQ(Sections(bar), "0-3:201 3-6:200 6-8:202");
    // Cleared: the three become one, and the colours a party left on its stools stay.
    party->mState.mDirty = 0;
    Holding(bar, 1)->mChairs[1]->mState.mColor = 3;
    Holding(bar, 1)->mChairs[1]->mState.mChain = 2;
    Holding(bar, 7)->SetFlowers(true);
    EXPECT_TRUE(bar.MergeStations());
    // The party's section was made first and comes first in the bar's list: it takes the
    // others in.
    EXPECT_EQ(Sections(bar), "0-8:200");
    TEatingStation* merged = bar.mStations.front();
    EXPECT_EQ(merged->GetChairColor(1), 3);
    EXPECT_EQ(merged->mChairs[1]->GetChain(), 2);
    EXPECT_EQ(merged->GetChairColor(7), mColours[7]);
    EXPECT_TRUE(merged->HasFlowers());
    EXPECT_FALSE(bar.MergeStations());
}

TEST_F(BarTest, SpotsAndBoxFollowTheFacing) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "facing right");
        TBar bar(1, mColours, TPoint(400, 100), flipped, nullptr);
        TEatingStation* middle = Sit(bar, 3, 6);
        TRect box = middle->BoundingBox();
        // Cut to the dividers at its ends.
        EXPECT_LT(box.top, box.bottom);
        TRect whole = bar.BoundingBox();
        int midY = box.top + (box.bottom - box.top) / 2;
        TPoint stand = middle->GetStandingSpot();
        EXPECT_EQ(stand.y, midY);
        if (flipped) {
            EXPECT_EQ(stand.x, box.left);
            EXPECT_EQ(middle->GetCheckmarkSpot().x, box.left - 10);
        } else {
            EXPECT_EQ(stand.x, box.right + 35);
            EXPECT_EQ(middle->GetCheckmarkSpot().x, box.right + 10);
        }
        // The stools' side of the box reaches 50 px past the art, the other side 5.
        TBar plain(2, mColours, TPoint(400, 100), false, nullptr);
        TRect art = plain.BoundingBox();
        art.left += 50;
        art.right -= 5;
        EXPECT_EQ(whole.left, flipped ? art.left - 5 : art.left - 50);
        EXPECT_EQ(whole.right, flipped ? art.right + 50 : art.right + 5);
        // Sections lie one below the other, each with its own box.
        TEatingStation* above = Holding(bar, 0);
        TEatingStation* below = Holding(bar, 7);
        EXPECT_LE(above->BoundingBox().bottom, box.top);
        EXPECT_LE(box.bottom, below->BoundingBox().top);
        // The vase stands halfway down the section.
        EXPECT_GT(middle->mFlowerSpot.y, above->mFlowerSpot.y);
        EXPECT_LT(middle->mFlowerSpot.y, below->mFlowerSpot.y);
        EXPECT_EQ(middle->mFlowerSpot.x, 400);
    }
}

}  // namespace
}  // namespace qztest
