// What a restaurant's "setup.xml" gives besides its overlays (sound sources and the event
// animation), and the pure rules of the overlays: the wash of a channel, blend-mode names and
// which paths are animations.
#include <cstdint>
#include <list>
#include <string>

#include "levels/static_overlay.h"
#include "levels_fixture.h"

namespace {

using qztest::LevelsTest;
typedef TRestaurantSettings RS;

// Tests that need a loaded restaurant go through Restaurant, while the overlay rules further down
// are plain static functions and need no fixture.
class RestaurantAmbientsTest : public LevelsTest {
protected:
    // The order matters: the files are written, the catalogue is parsed, the restaurant is made
    // current, and only then are its settings loaded. A second call loads another restaurant, and
    // the caller should go on with the pointer returned by that call.
    RS* Restaurant(std::string const& name, std::string const& setup) {
        WriteInfo(name, Info(name, 1));
        mPlatform.WriteAsset(Folder(name) + "/setup.xml", setup);
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName(name.c_str());
        RS::InitializeRestaurantSettings();
        return RS::GetInstance();
    }
};

TEST_F(RestaurantAmbientsTest, SoundSourcesAreRecordsInDocumentOrder) {
    RS* rs = Restaurant("medieval",
                        "<restaurant><noisegenerator x=\"10\" y=\"20\" range=\"150.5\" "
                        "direction=\"-1\" sound=\"audio/sfx/bell.ogg\" shake=\"true\"/>"
                        "<ambient image=\"x\"/><noisegenerator sound=\"hum\" shake=\"yes\"/>"
                        "</restaurant>");
    std::list<TNoiseGenerator> generators;
    rs->GetNoiseGeneratorInfo(generators);
    // This has to be an ASSERT, since front() and back() on an empty list are undefined. The count
    // of 2 also shows that the "ambient" element between the two isn't taken for a sound source.
    ASSERT_EQ(generators.size(), 2u);
    TNoiseGenerator const& first = generators.front();
    EXPECT_FLOAT_EQ(first.mPosition.x, 10);
    EXPECT_FLOAT_EQ(first.mPosition.y, 20);
    EXPECT_FLOAT_EQ(first.mRange, 150.5f);
    EXPECT_FLOAT_EQ(first.mDirection, -1);
    EXPECT_EQ(first.mSound, str("audio/sfx/bell.ogg"));
    EXPECT_TRUE(first.mShake);
    EXPECT_EQ(generators.back().mSound, str("hum"));
    // Only "true" switches the shaking on; "yes" counts as false.
    EXPECT_FALSE(generators.back().mShake);
    TNoiseGenerator copy = first;
    EXPECT_EQ(copy.mSound, first.mSound);

    // The own diner has none.
    mSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
    // Without this the two earlier records would still be in the list and hide the result.
    generators.clear();
    rs->GetNoiseGeneratorInfo(generators);
    EXPECT_TRUE(generators.empty());
}

TEST_F(RestaurantAmbientsTest, TheFirstEventAnimationCountsWithItsDefaults) {
    RS* rs = Restaurant("future", "<restaurant><eventanim anim=\"bell\" sound=\"ding\" "
                                  "hideonidle=\"true\" triggertime=\"12.5\" layer=\"\"/>"
                                  "<eventanim anim=\"other\" layer=\"2\"/></restaurant>");
    // The outputs start with values that the expected result doesn't contain, so each check proves
    // that the call wrote them.
    int layer = -7;
    str sound;
    bool hide = false;
    EXPECT_EQ(rs->GetEventAnimation(layer, sound, hide), str("bell"));
    // An empty "layer" attribute gives 1. A 2 here would mean that the second element had won.
    EXPECT_EQ(layer, 1);
    EXPECT_EQ(sound, str("ding"));
    EXPECT_TRUE(hide);
    EXPECT_FLOAT_EQ(rs->GetEventAnimationTime(), 12.5f);

    // Without one the outputs stay as they were.
    rs = Restaurant("medieval", "<restaurant/>");
    layer = -7;
    sound = "kept";
    EXPECT_EQ(rs->GetEventAnimation(layer, sound, hide), str(""));
    EXPECT_EQ(layer, -7);
    EXPECT_EQ(sound, str("kept"));
    EXPECT_FLOAT_EQ(rs->GetEventAnimationTime(), 0);
    EXPECT_EQ(rs->CreateFlashlightCover(), nullptr);
}

// The rule is channel * scale plus 255 * (1 - scale), each product cut to a whole number before
// the sum. For 200 at 0.5 that is 100 + 127 (from 127.5) = 227. Scales outside 0 to 1 leave the
// range and keep the low eight bits: 100 at 2 gives 200 - 255 = -55, which becomes 201.
TEST(OverlayRules, TheWashTruncatesEachProductAndWrapsAtEightBits) {
    struct Case {
        uint8_t channel;
        float scale;
        int washed;
    } const cases[] = {
        {200, 0.5f, 227}, {0, 0.5f, 127}, {255, 0.5f, 254}, {200, 1.0f, 200}, {17, 0.0f, 255},
        {200, 0.3f, 238}, {100, 2.0f, (200 - 255) & 0xFF}, {100, -1.0f, (-100 + 510) & 0xFF},
    };
    for (Case const& c : cases) {
        // The channel is cast for the message, because a uint8_t would be printed as a character.
        EXPECT_EQ(int(TStaticOverlay::WashChannel(c.channel, c.scale)), c.washed)
            << int(c.channel) << " at " << c.scale;
    }
    // Between 0 and 1 nothing passes 255.
    for (int channel = 0; channel < 256; channel += 5) {
        // An eighth is exact in binary, so the loop really reaches 1.0.
        for (float scale = 0; scale <= 1.0f; scale += 0.125f) {
            int washed = TStaticOverlay::WashChannel(uint8_t(channel), scale);
            // The exact result is never below the channel, and two cuts lose less than 2 together,
            // so the whole number is at least channel - 1. A sum that passed 255 would wrap to a
            // small number and fail here.
            EXPECT_GE(washed, std::max(channel - 1, 0));
        }
    }
}

// Blend names must match in case, and an unknown or empty name gives 0. A path is an animation
// when it ends in ".anm" and has something before the ending, so the bare ".anm" is refused, as is
// one in the middle of a path.
TEST(OverlayRules, BlendModesAndAnimationPaths) {
    EXPECT_EQ(TStaticOverlay::BlendModeFromName("AdditiveAlpha"), 2);
    EXPECT_EQ(TStaticOverlay::BlendModeFromName("Subtractive"), 3);
    EXPECT_EQ(TStaticOverlay::BlendModeFromName("Multiplicative"), 4);
    EXPECT_EQ(TStaticOverlay::BlendModeFromName("additivealpha"), 0);
    EXPECT_EQ(TStaticOverlay::BlendModeFromName(""), 0);
    EXPECT_TRUE(TStaticOverlay::IsAnimationPath("a.anm"));
    EXPECT_TRUE(TStaticOverlay::IsAnimationPath("folder/anims/torch.anm"));
    EXPECT_FALSE(TStaticOverlay::IsAnimationPath(".anm"));
    EXPECT_FALSE(TStaticOverlay::IsAnimationPath(".anm/picture"));
    EXPECT_FALSE(TStaticOverlay::IsAnimationPath("upgrades/rug"));
}

}  // namespace
