// Animation descriptions with coordinates at the ends of the integer range, read without a
// sheet: the frame and bounding boxes stay computable.
#include "graphics/animated_texture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "files/file.h"
#include "support/asset_files.h"

namespace {

// The bound that the expectations are written in: 1 << 20 is 1048576, the number named in the
// message. Two held values add up to 2 * kLimit at most, far below the end of int, so sums such as
// left plus width cannot overflow.
int const kLimit = 1 << 20;

// What a parse returned, together with the text it wrote to stderr.
struct TParsed {
    bool ok;
    std::string debug;
};

// The name must be the one the texture was built with, since ParseAnimation is given no path here.
// The bytes are taken by value so that the registered buffer stays alive and writable during the
// parse; the null registration withdraws it before the buffer dies.
TParsed Parse(TAnimatedTexture& texture, char const* name, std::string bytes) {
    TFile::AddMemoryFile(name, &bytes[0], unsigned(bytes.size()));
    testing::internal::CaptureStderr();
    bool ok = texture.ParseAnimation("", "");
    std::string debug = testing::internal::GetCapturedStderr();
    TFile::AddMemoryFile(name, nullptr, 0);
    return {ok, debug};
}

bool Is(TRect const& r, int left, int top, int right, int bottom) {
    return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

TEST(AnimatedTextureRange, ExtremeBinaryFramesAreHeldInRange) {
    qztest::TAnmFile anm;
    anm.image = "sheet.png";
    anm.regX = INT_MIN;
    anm.frames.resize(3);
    anm.frames[0].x = INT_MAX - 10;
    anm.frames[0].width = 100;
    anm.frames[0].y = INT_MIN;
    anm.frames[0].height = INT_MAX;
    anm.frames[1].regX = INT_MIN;
    anm.frames[1].regY = INT_MAX;
    anm.frames[1].width = INT_MAX;
    anm.frames[1].height = 8;
    anm.frames[1].anchors = {{"hand", INT_MIN, INT_MAX}};
    // An ordinary frame keeps its values.
    anm.frames[2].x = 40;
    anm.frames[2].width = 20;
    anm.frames[2].height = 10;
    anm.frames[2].regX = -2;
    anm.frames[2].regY = 3;

    TAnimatedTexture texture("extreme.anm");
    TParsed parsed = Parse(texture, "extreme.anm", qztest::AnmBytes(anm));
    ASSERT_TRUE(parsed.ok);
    EXPECT_NE(parsed.debug.find("extreme.anm: coordinates beyond 1048576 are held"),
              std::string::npos)
        << parsed.debug;
    // Position and size are held separately: x becomes kLimit and the width of 100 stays, so the
    // right edge is kLimit + 100. The held y of -kLimit plus the held height of kLimit gives a
    // bottom of 0.
    EXPECT_TRUE(Is(texture.GetFrameRect(0), kLimit, -kLimit, kLimit + 100, 0));
    // The box is the frame's size shifted by minus its registration point: left is -(-kLimit), top
    // is -kLimit, and the held width puts the right edge at 2 * kLimit.
    EXPECT_TRUE(Is(texture.GetBoundingBox(1), kLimit, -kLimit, 2 * kLimit, 8 - kLimit));
    EXPECT_TRUE(Is(texture.GetFrameRect(2), 40, 0, 60, 10));
    // Left 0 - (-2) = 2 and top 0 - 3 = -3; adding 20 and 10 gives 22 and 7. The frame's x of 40
    // is its place on the sheet and does not enter.
    EXPECT_TRUE(Is(texture.GetBoundingBox(2), 2, -3, 22, 7));
    TRect box = texture.GetAnimationBoundingBox();
    EXPECT_EQ(box.right, 2 * kLimit);
    EXPECT_EQ(texture.GetRegistrationPoint().x, -kLimit);
    int x = 0, y = 0;
    // Anchors are held by the same bound as frames.
    ASSERT_TRUE(texture.GetAnchorPoint(1, "hand", &x, &y));
    EXPECT_EQ(x, -kLimit);
    EXPECT_EQ(y, kLimit);
}

TEST(AnimatedTextureRange, ExtremeXmlFramesAreHeldInRangeAndOrdinaryOnesSayNothing) {
    std::string const xml =
        "<sequence name=\"big\"><img name=\"sheet.png\" w=\"64\" h=\"32\"/><framelist>"
        "<frame x=\"2147483647\" w=\"2147483647\" h=\"4\" regx=\"-2147483648\" regy=\"0\"/>"
        "<frame x=\"3\" y=\"4\" w=\"5\" h=\"6\"/></framelist></sequence>";
    TAnimatedTexture texture("big.xml");
    TParsed parsed = Parse(texture, "big.xml", xml);
    ASSERT_TRUE(parsed.ok) << parsed.debug;
    EXPECT_NE(parsed.debug.find("big.xml: coordinates beyond"), std::string::npos)
        << parsed.debug;
    EXPECT_TRUE(Is(texture.GetFrameRect(0), kLimit, 0, 2 * kLimit, 4));
    // This equals the frame rectangle by coincidence of the numbers: here the left edge comes from
    // the registration point, 0 - (-kLimit), and not from x.
    EXPECT_TRUE(Is(texture.GetBoundingBox(0), kLimit, 0, 2 * kLimit, 4));
    // The second frame inherits the held registration point.
    EXPECT_TRUE(Is(texture.GetBoundingBox(1), kLimit, 0, kLimit + 5, 6));

    // Values within the bound must leave stderr empty, so the message cannot be one that appears
    // on each parse.
    TAnimatedTexture plain("plain.xml");
    parsed = Parse(plain, "plain.xml",
                   "<sequence><img name=\"s.png\"/><framelist><frame x=\"1\" w=\"2\" h=\"3\" "
                   "regx=\"-5\" regy=\"7\"/></framelist></sequence>");
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.debug, "");
    EXPECT_TRUE(Is(plain.GetBoundingBox(0), 5, -7, 7, -4));
}

}  // namespace
