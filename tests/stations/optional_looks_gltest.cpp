// The looks of the high-chair, flower and mop stations under Xvfb, on a scratch copy of the
// demo restaurant: a restaurant that gives only its own full vase keeps the common glow and
// empty vase, and a station whose base look is missing has an empty box, is never hit and
// names the missing file once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/texture.h"
#include "kitchen_fixture.h"
#include "people/yoz.h"
#include "stations/flower_station.h"
#include "stations/high_chair_station.h"
#include "stations/mop_station.h"
#include "support/asset_files.h"
#include "support/test_support.h"

namespace qztest {
namespace {

class OptionalLooks : public KitchenTest {
protected:
    std::vector<std::string> LeftOut() const override {
        return {"furniture/highchair_prop_a.png", "furniture/mop_station_a.png",
                "audio/sfx/mop_pickup.ogg"};
    }
};

TEST_F(OptionalLooks, AVaseOfTheRestaurantsOwnKeepsTheCommonGlowAndEmptyLook) {
    std::string own = kDemoRestaurant + "/furniture/flowerstation_a.png";
    ASSERT_TRUE(WritePng(mPlatform.AssetPath(own), 20, 24,
                         std::vector<TColor32>(20 * 24, TColor32(200, 40, 40, 255))));
    mPlatform.Rescan();
    TFlowerStation vase(TVec2(500, 300));
    ASSERT_TRUE(vase.mReadyTexture && vase.mHighlightTexture && vase.mRefillTexture);
    EXPECT_EQ(vase.mReadyTexture->GetWidth(), 20u);
    EXPECT_EQ(vase.mRefillTexture->GetWidth(), 56u);
    EXPECT_GT(vase.mHighlightTexture->GetWidth(), 56u);
    // The box is the restaurant's own look's.
    vase.mState.mEnabled = vase.mState.mReady = true;
    EXPECT_TRUE(vase.HitTest(0, TPoint(490, 288), nullptr, nullptr));
    EXPECT_FALSE(vase.HitTest(0, TPoint(510, 300), nullptr, nullptr));
    EXPECT_FALSE(vase.HitTest(0, TPoint(500, 312), nullptr, nullptr));
}

TEST_F(OptionalLooks, AStationWithoutItsBaseLookIsNeverHitAndNamesTheFileOnce) {
    testing::internal::CaptureStderr();
    THighChairStation chairs;
    TMopStation mop;
    TMopStation again;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(chairs.mBaseTexture);
    EXPECT_TRUE(chairs.mHighlightTexture);
    EXPECT_FALSE(mop.mBaseTexture);
    EXPECT_TRUE(mop.mBucketTexture);
    EXPECT_FALSE(mop.mPickupSound);
    for (char const* name : {"highchair_prop_a", "mop_station_a", "mop_pickup.ogg"}) {
        size_t first = err.find(name);
        EXPECT_NE(first, std::string::npos) << name << ": " << err;
        EXPECT_EQ(err.find(name, first + 1), std::string::npos) << name << " named twice";
    }
    chairs.mState.mEnabled = mop.mState.mEnabled = true;
    EXPECT_FALSE(chairs.HitTest(0, chairs.GetStandingSpot(), nullptr, nullptr));
    TPoint at(int(mop.mLocation.x), int(mop.mLocation.y));
    EXPECT_FALSE(mop.HitTest(0, at, nullptr, nullptr));
    // Out, the bucket is what is clicked; silent without the sound, drawn without the mop.
    mop.mState.mMopOut = true;
    EXPECT_TRUE(mop.HitTest(0, TPoint(int(mop.mBucketLocation.x), int(mop.mBucketLocation.y)),
                            nullptr, nullptr));
    mop.mState.mMopOut = false;
    mop.mState.mSpill[0] = true;
    TYoz yoz = Waitress(0);
    unsigned sounds = Sounds();
    EXPECT_TRUE(mop.ArrivedAtStation(&yoz, nullptr, nullptr, 0));
    EXPECT_EQ(Sounds(), sounds);
    Frame([&] { mop.Draw(); chairs.Draw(); });
}

}  // namespace
}  // namespace qztest
