// The tint of a customer's key-coloured pixels and the names of its cached frame textures.
#include "people/customer_animations.h"

#include <gtest/gtest.h>

namespace {

// Tests the recolouring of key-green pixels singly and by row, then the cache handle text and the
// lifetime of the one animation manager. Argb builds the colours for the tints and handles, taking
// alpha first although TColor32 takes it last. The manager is static state shared between tests,
// so the cache test releases it before relying on its absence, and the last test releases it again
// when done.
TColor32 Argb(int a, int r, int g, int b) {
    return TColor32((unsigned char)r, (unsigned char)g, (unsigned char)b, (unsigned char)a);
}

// trunc(channel x green / 255), as the game computes it.
int Scaled(int channel, int green) { return int(double(channel) * (green / 255.0)) & 0xFF; }

// A pixel counts as key only when green exceeds both red and blue; a tie leaves it unchanged. With
// green 128 the tint 200, 90, 31 becomes 100, 45, 15, and with green 200 it becomes 156, 70, 24.
TEST(CustomerTint, KeyPixelsTakeTheTintScaledByTheirGreen) {
    // Three different channel values, so that swapped channels would show up.
    TColor32 const tint = Argb(255, 200, 90, 31);
    struct TCase {
        char const* what;
        TColor32 source;
        TColor32 expected;
    } const cases[] = {
        {"pure key", Argb(255, 0, 255, 0), tint},
        {"darker key", Argb(255, 0, 128, 0),
         Argb(255, Scaled(200, 128), Scaled(90, 128), Scaled(31, 128))},
        {"key keeps its alpha", Argb(77, 10, 200, 199),
         Argb(77, Scaled(200, 200), Scaled(90, 200), Scaled(31, 200))},
        {"green equal to blue stays", Argb(255, 10, 200, 200), Argb(255, 10, 200, 200)},
        {"green equal to red stays", Argb(255, 200, 200, 10), Argb(255, 200, 200, 10)},
        {"skin stays", Argb(255, 240, 190, 150), Argb(255, 240, 190, 150)},
        {"transparent key stays transparent", Argb(0, 0, 255, 0), TColor32(0u)},
    };
    for (auto const& c : cases) {
        // Comparing the packed values checks alpha along with the colour.
        EXPECT_EQ(unsigned(TintCustomerPixel(c.source, tint)), unsigned(c.expected)) << c.what;
    }
    // 128 / 255 of 255 truncates below 128.
    EXPECT_EQ(TintCustomerPixel(Argb(255, 0, 128, 0), Argb(255, 255, 255, 255)).Red(),
              Scaled(255, 128));
}

TEST(CustomerTint, ARowLeavesTheDestinationOfTransparentPixels) {
    TColor32 const source[4] = {Argb(255, 0, 255, 0), Argb(0, 0, 255, 0), Argb(255, 9, 9, 9),
                                Argb(0, 50, 60, 70)};
    // Distinct packed values make an untouched slot recognisable: 1 and 3 must still hold 2 and 4,
    // whereas the single-pixel function returns 0 for a transparent key.
    TColor32 destination[4] = {TColor32(1u), TColor32(2u), TColor32(3u), TColor32(4u)};
    TColor32 const red = Argb(255, 255, 0, 0);
    TintCustomerPixelRow(source, destination, 4, red);
    EXPECT_EQ(unsigned(destination[0]), unsigned(red));
    EXPECT_EQ(unsigned(destination[1]), 2u);
    EXPECT_EQ(unsigned(destination[2]), unsigned(source[2]));
    EXPECT_EQ(unsigned(destination[3]), 4u);
}

TEST(CustomerTint, CacheHandlesNameFileTintAndFrame) {
    // The tint is printed as its packed decimal value: opaque red is 0xFFFF0000, or 4294901760.
    EXPECT_EQ(TCustomerAnimation::CreateCacheHandle("customers/a/anim.anm",
                                                    Argb(255, 255, 0, 0), 3),
              str("customers/a/anim.anm(4294901760)[3]"));
    EXPECT_EQ(TCustomerAnimation::CreateCacheHandle("x", Argb(0, 0, 0, 1), -1), str("x(1)[-1]"));
    // Without a manager nothing is cached.
    TCustomerAnimationManager::Release();
    EXPECT_EQ(TCustomerAnimationManager::GetInstance(), nullptr);
    TCustomerAnimation::AddCachedTexture("x", TColor32(0u), 0, boost::shared_ptr<TTexture>());
    EXPECT_FALSE(TCustomerAnimation::GetCachedTexture("x", TColor32(0u), 0));
}

TEST(CustomerTint, InitializeTwiceLeavesOneEmptyManager) {
    TCustomerAnimationManager::Initialize();
    TCustomerAnimationManager* first = TCustomerAnimationManager::GetInstance();
    ASSERT_NE(first, nullptr);
    first->mSheets["s"] = TCustomerAnimationPixels{new TColor32[4], 2, 2, {}};
    // A null texture is enough, since only the presence of the map entry matters.
    first->mFrameTextures["f"] = boost::shared_ptr<TTexture>();
    TCustomerAnimationManager::Initialize();
    // Fetched again because the second Initialize may have replaced the object that first points
    // to.
    TCustomerAnimationManager* second = TCustomerAnimationManager::GetInstance();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->mSheets.empty());
    EXPECT_TRUE(second->mFrameTextures.empty());
    TCustomerAnimationManager::Release();
    EXPECT_EQ(TCustomerAnimationManager::GetInstance(), nullptr);
    TCustomerAnimationManager::Release();  // nothing to release
}

}  // namespace
