// Tables without art, on a scratch asset folder: the table-number text, the marks by seat
// count, a table whose folder lacks its information animation and its sounds, and the own
// diner's seat level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/text_graphic.h"
#include "stations/chair.h"
#include "stations/table.h"
#include "stations_fixture.h"
#include "support/test_support.h"

namespace qztest {
namespace {

TEST_F(StationTest, TableNumbersShowDigitsThenStoolLetters) {
    struct TCase {
        int number;
        char const* text;
    } const cases[] = {{0, "1"},   {7, "8"},   {99, "100"}, {100, "A"},
                       {107, "H"}, {200, "I"}, {305, "V"},  {307, "X"}};
    for (auto const& c : cases) {
        EXPECT_STREQ(TEatingStation::TableNumberText(c.number).c_str(), c.text) << c.number;
    }
    // The text the station shows is the same.
    int colours[8] = {6, 6, 6, 6, 6, 6, 6, 6};
    TTable bar("nowhere/", 107, 4, colours, TPoint(100, 100), false, 0, nullptr);
    ASSERT_NE(bar.mNumberText, nullptr);
    EXPECT_STREQ(bar.mNumberText->GetText().c_str(), "H");
}

TEST_F(StationTest, MarksOnlyForTwoFourAndSixSeats) {
    for (int seats : {1, 3, 5, 8}) {
        TTestEatingStation station(0, seats);
        station.Setup("nowhere/chairs/", "nowhere/", boost::shared_ptr<TAnimatedTexture>(),
                      nullptr, TPoint(50, 50), true, false);
        EXPECT_FALSE(station.mDirtMark) << seats;
        for (auto const& mark : station.mZoneMarks) {
            EXPECT_FALSE(mark) << seats;
        }
    }
    // With the files there, a four-seat station has them.
    std::string png = ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/assets/furniture/dirt4top.png");
    ASSERT_FALSE(png.empty());
    for (char const* name : {"furniture/dirt4top.png", "furniture/dirt3top.png",
                             "furniture/zone4top_a.png", "furniture/zone4top_b.png",
                             "furniture/zone4top_c.png", "furniture/zone3top_a.png"}) {
        mPlatform.WriteAsset(name, png);
    }
    TTestEatingStation four(0, 4), three(1, 3);
    for (TTestEatingStation* s : {&four, &three}) {
        s->Setup("nowhere/chairs/", "nowhere/", boost::shared_ptr<TAnimatedTexture>(), nullptr,
                 TPoint(50, 50), true, false);
    }
    EXPECT_TRUE(four.mDirtMark);
    EXPECT_TRUE(four.mZoneMarks[0] && four.mZoneMarks[1] && four.mZoneMarks[2]);
    EXPECT_FALSE(three.mDirtMark);
    EXPECT_FALSE(three.mZoneMarks[0]);
}

// A folder without the information animation, the looks and the sounds: no chairs, no box,
// no click, nothing to draw, and each missing file named once.
TEST_F(StationTest, TableWithoutItsArtIsEmptyAndSilent) {
    int colours[8] = {0, 1, 2, 3, 4, 5, 6, 6};
    testing::internal::CaptureStderr();
    {
        TTable table("empty/", 0, 4, colours, TPoint(200, 307), false, 1, nullptr);
        EXPECT_TRUE(table.mChairs.empty());
        EXPECT_TRUE(table.mDrawChairs.empty());
        EXPECT_FALSE(table.mInfo);
        EXPECT_EQ(table.BoundingBox().right - table.BoundingBox().left, 0);
        EXPECT_EQ(table.BoundingBox().bottom - table.BoundingBox().top, 0);
        // Not snapped: there is no box to snap.
        EXPECT_EQ(table.GetLocation().y, 307);
        EXPECT_EQ(table.mSpillSpot.y, -21);
        for (auto const& sound : table.mSounds) {
            EXPECT_FALSE(sound);
        }
        for (auto const& look : table.mLooks) {
            EXPECT_FALSE(look);
        }
        unsigned char detail = 9;
        for (TPoint p : {TPoint(200, 307), TPoint(0, 0), TPoint(200, 290)}) {
            EXPECT_FALSE(table.HitTest(0, p, nullptr, &detail));
            EXPECT_EQ(detail, 0);
            EXPECT_FALSE(table.HitTest(0, p, nullptr, nullptr));
        }
        // A spill is refused too: there is no spill art.
        table.mState.mSpilled = 1;
        EXPECT_FALSE(table.HitTest(0, table.mSpillSpot, nullptr, &detail));
        table.mState.mDirty = 1;
        table.Draw();
        EXPECT_EQ(table.GetUpgradeLevel(), 1);
        // Another table of the same folder names nothing again.
        TTable second("empty/", 1, 4, colours, TPoint(300, 307), false, 0, nullptr);
        EXPECT_TRUE(second.mChairs.empty());
    }
    std::string err = testing::internal::GetCapturedStderr();
    auto count = [&err](std::string const& what) {
        size_t n = 0;
        for (size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("\"empty/tables/4topinfo.anm\""), 1u) << err;
    EXPECT_EQ(count("\"empty/tables/table3_4top\""), 1u) << err;
    // Files every table asks for may have been named by an earlier test of this program.
    EXPECT_LE(count("\"audio/sfx/spill.ogg\""), 1u) << err;
    EXPECT_LE(count("\"furniture/spill.anm\""), 1u) << err;
    EXPECT_LE(count("\"ui/check\""), 1u) << err;

    // Other seat counts load nothing at all.
    TTable odd("empty/", 2, 5, colours, TPoint(10, 10), false, 0, nullptr);
    EXPECT_TRUE(odd.mChairs.empty());
    EXPECT_FALSE(odd.mInfo);
    EXPECT_FALSE(odd.mLooks[0]);
}

TEST_F(StationTest, OwnDinerSeatLevelOverridesTheCallers) {
    int colours[8] = {6, 6, 6, 6, 6, 6, 6, 6};
    gSettings->mUseOwnDiner = false;
    gSettings->mPeerDinerSeatLevel = 2;
    {
        TTable elsewhere("empty/", 0, 2, colours, TPoint(100, 100), false, 1, nullptr);
        EXPECT_EQ(elsewhere.GetUpgradeLevel(), 1);
    }
    gSettings->mCurrentRestaurant = TSettings::kMyDinerName;
    TTable diner("empty/", 0, 2, colours, TPoint(100, 100), false, 1, nullptr);
    EXPECT_EQ(diner.GetUpgradeLevel(), 2);
    // A diner level out of range leaves the caller's.
    gSettings->mPeerDinerSeatLevel = 7;
    TTable odd("empty/", 1, 2, colours, TPoint(100, 100), false, 3, nullptr);
    EXPECT_EQ(odd.GetUpgradeLevel(), 3);
}

}  // namespace
}  // namespace qztest
