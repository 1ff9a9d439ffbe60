// Animated textures read from real ".anm" and XML files beside real PNG sheets in a platform's
// asset folder, and their frames drawn on a window under Xvfb.
#include "graphics/animated_texture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "files/asset_manager.h"
#include "graphics/renderer.h"
#include "support/asset_files.h"
#include "support/test_display.h"
#include "support/test_platform.h"

namespace {

using qztest::AnmBytes;
using qztest::TAnmFile;
using qztest::TAnmFrame;
using qztest::TByteWriter;
using qztest::TTestDisplay;
typedef boost::shared_ptr<TAnimatedTexture> TAnimRef;

TColor32 const kRed(255, 0, 0, 255);
TColor32 const kBlue(0, 0, 255, 255);
TColor32 const kYellow(255, 255, 0, 255);
TColor32 const kClear(0, 0, 0, 0);

// Returns what the steps wrote to stderr. GoogleTest allows one stderr capture at a time, so calls
// to this must not nest.
std::string Logged(std::function<void()> const& steps) {
    testing::internal::CaptureStderr();
    steps();
    return testing::internal::GetCapturedStderr();
}

// Allows 2 per channel for rounding in blending and leaves alpha out. Half alpha on 255 is 127.5,
// so a pixel of 127 or 128 both match an expected 127.
bool Near(TColor32 a, int r, int g, int b) {
    return std::abs(a.Red() - r) <= 2 && std::abs(a.Green() - g) <= 2 &&
           std::abs(a.Blue() - b) <= 2;
}

// Right and bottom are exclusive edges: a frame at x 80 with width 40 has right 120. The parameter
// is rr because r is the rectangle.
bool SameRect(TRect const& r, int l, int t, int rr, int b) {
    return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}

// Sets the fields that differ from frame to frame in these tests. Alpha, transform and anchors
// keep the defaults of TAnmFrame until the caller changes them.
TAnmFrame Frame(int x, int y, int w, int h, int regX, int regY, char const* name) {
    TAnmFrame frame;
    frame.x = x;
    frame.y = y;
    frame.width = w;
    frame.height = h;
    frame.regX = regX;
    frame.regY = regY;
    frame.name = name;
    return frame;
}

// A three-frame walk on "sheet.png".
TAnmFile Walk() {
    // The animation's own registration point (7, 8) differs from that of every frame, so a test
    // can tell which one it got back. The second frame lies to the right of the third on the
    // sheet, so frame order cannot be mistaken for sheet order.
    TAnmFile anm;
    anm.name = "walk";
    anm.source = "walk.psd";
    anm.regX = 7;
    anm.regY = 8;
    anm.imageWidth = 128;
    anm.imageHeight = 32;
    anm.image = "sheet.png";
    anm.frames = {Frame(0, 0, 40, 30, 10, 5, "step1"), Frame(80, 0, 40, 30, 0, 0, "step2"),
                  Frame(40, 0, 20, 10, 2, 3, "step3")};
    // The name "hand" appears twice with different positions, so a lookup that took the last match
    // would give (9, 9) instead of (3, 4).
    anm.frames[0].anchors = {{"hand", 3, 4}, {"foot", 5, 6}, {"hand", 9, 9}};
    anm.frames[1].alpha = 0.5f;
    // Six numbers: a 2 x 2 matrix, here the identity, followed by the move in x and y. Elements 4
    // and 5 therefore shift the frame by (10, -2).
    anm.frames[1].transform = {{1, 0, 0, 1, 10, -2}};
    return anm;
}

// Gives each test its own platform, display and sheet. Members are built in the order they are
// declared and before the constructor body, so the renderer is fetched once the platform and
// display exist.
class AnimatedTextureTest : public testing::Test {
protected:
    AnimatedTextureTest() {
        // The sheet: frame 0 red at (0, 0) 40 x 30, frame 1 blue at (80, 0) 40 x 30, yellow
        // to its right, transparent elsewhere.
        std::vector<TColor32> pixels(128 * 32, kClear);
        // Red and blue stop at row 29, while yellow runs through all 32 rows. Pixel (50, 10)
        // matches no branch and stays transparent; (125, 31) is yellow. The yellow touches the
        // blue frame's right edge, so a drawing that reads past that frame shows it.
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 128; ++x) {
                if (y < 30 && x < 40) {
                    pixels[size_t(y * 128 + x)] = kRed;
                } else if (y < 30 && x >= 80 && x < 120) {
                    pixels[size_t(y * 128 + x)] = kBlue;
                } else if (x >= 120) {
                    pixels[size_t(y * 128 + x)] = kYellow;
                }
            }
        }
        WritePng("chars/sheet.png", 128, 32, pixels);
    }

    void WritePng(std::string const& name, int width, int height,
                  std::vector<TColor32> const& pixels) {
        // The asset is first written empty under its name, then the PNG is written over it at the
        // path the platform gives. The qztest:: qualifier is needed because the plain name would
        // find this member instead.
        mPlatform.WriteAsset(name, "");
        EXPECT_TRUE(qztest::WritePng(mPlatform.AssetPath(name), width, height, pixels));
    }

    // Starts a frame on a black window, so whatever a test draws is the only colour on it.
    // ASSERT_TRUE needs a function that returns void, which is why success is not returned to the
    // caller.
    void BeginFrame() {
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        // The fill is opaque and has no texture. It comes before Begin2d and covers the 800 x 600
        // area that is also saved to the picture files.
        mRenderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1),
                            boost::shared_ptr<TTexture>());
        ASSERT_TRUE(mRenderer->Begin2d());
    }
    // Closes the two begin calls in reverse order. The tests read their pixels before calling
    // this, while the frame is still open.
    void EndFrame() {
        mRenderer->End2d();
        mRenderer->EndDraw(true);
    }

    qztest::TTestPlatform mPlatform;
    TTestDisplay mDisplay;
    TRenderer* mRenderer = TRenderer::GetInstance();
};

TEST_F(AnimatedTextureTest, ReadsTheBinaryFormTriedAfterTheBareNameAndXml) {
    TAnmFile walk = Walk();
    walk.hasScript = true;
    walk.script = "function DoAnim()\n  frames{3,2,1};\nend\n";
    mPlatform.WriteAsset("chars/walk.anm", AnmBytes(walk));

    // The name has no extension and only "chars/walk.anm" exists, so the load has to reach the
    // binary form. The sheet name comes from the file, and is found in the animation's own folder.
    TAnimRef anim = TAnimatedTexture::Get("chars/walk", "", "");
    ASSERT_TRUE(anim);
    EXPECT_STREQ(anim->GetTypeName(), "TAnimatedTexture");
    EXPECT_TRUE(anim->IsKindOf(TTexture::ClassId()));
    EXPECT_TRUE(anim->IsKindOf(TAsset::ClassId()));
    // The handle joins name, image and mask with colons, so two empty arguments leave two bare
    // colons. The same arguments give the same object back, and the asset manager finds it under
    // this text.
    EXPECT_EQ(TAnimatedTexture::GetHandle("chars/walk", "", ""), str("chars/walk::"));
    EXPECT_EQ(TAnimatedTexture::Get("chars/walk", "", ""), anim);
    EXPECT_EQ(TAsset::GetCast<TAnimatedTexture>(
                  TAssetManager::GetInstance()->GetAsset("chars/walk::")),
              anim);
    // Another image argument makes another texture, of the same sheet here.
    TAnimRef other = TAnimatedTexture::Get("chars/walk", "sheet.png", "");
    ASSERT_TRUE(other);
    EXPECT_NE(other, anim);

    TAnimation const& data = anim->GetAnimation();
    EXPECT_EQ(data.name, str("walk"));
    EXPECT_EQ(data.source, str("walk.psd"));
    EXPECT_EQ(data.image, str("sheet.png"));
    EXPECT_EQ(data.imageWidth, 128);
    EXPECT_EQ(anim->GetPath(), str("chars/"));
    EXPECT_EQ(anim->GetScript(), str(walk.script.c_str()));
    // Without an index this is the registration point of the whole animation, not the (10, 5) of
    // the current frame.
    EXPECT_EQ(anim->GetRegistrationPoint().x, 7);
    EXPECT_EQ(anim->GetRegistrationPoint().y, 8);
    ASSERT_EQ(anim->GetNumFrames(), 3);
    EXPECT_TRUE(SameRect(anim->GetFrameRect(1), 80, 0, 120, 30));
    // Valid indices are 0 to 2. One past the end gives an empty rectangle rather than an error, as
    // -1 does for the bounding box below.
    EXPECT_TRUE(SameRect(anim->GetFrameRect(3), 0, 0, 0, 0));
    // The box is the frame's size placed around its registration point: 0 - 10 = -10, 0 - 5 = -5,
    // 40 - 10 = 30 and 30 - 5 = 25.
    EXPECT_TRUE(SameRect(anim->GetBoundingBox(0), -10, -5, 30, 25));
    EXPECT_TRUE(SameRect(anim->GetBoundingBox(-1), 0, 0, 0, 0));
    // The union of the frame boxes (-10, -5, 30, 25), (0, 0, 40, 30) and (-2, -3, 18, 7). Frame
    // 1's transform takes no part: moved by 10, its right edge would be 50.
    EXPECT_TRUE(SameRect(anim->GetAnimationBoundingBox(), -10, -5, 40, 30));
    EXPECT_EQ(anim->GetRegistrationPoint(2).y, 3);
    EXPECT_EQ(anim->GetRegistrationPoint(9).x, 0);
    EXPECT_EQ(data.frames[2].name, str("step3"));
    EXPECT_FALSE(data.frames[0].HasTransform());
    EXPECT_FLOAT_EQ(data.frames[1].transform[4], 10.0f);
    EXPECT_FLOAT_EQ(data.frames[1].alpha, 0.5f);

    // The first anchor of the name; either pointer may be null.
    int x = 0, y = 0;
    EXPECT_TRUE(anim->GetAnchorPoint(0, "hand", &x, &y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    // The form without an index looks in the current frame, which is 0 after loading.
    EXPECT_TRUE(anim->GetAnchorPoint("foot", nullptr, &y));
    EXPECT_EQ(y, 6);
    // Three ways to find nothing: a name the frame lacks, a frame without anchors, and an index
    // past the last frame.
    EXPECT_FALSE(anim->GetAnchorPoint(0, "head", &x, &y));
    EXPECT_FALSE(anim->GetAnchorPoint(1, "hand", &x, &y));
    EXPECT_FALSE(anim->GetAnchorPoint(3, "hand", &x, &y));

    // The width and height are the current frame's.
    EXPECT_EQ(anim->GetWidth(), 40u);
    anim->SetCurrentFrame(2);
    EXPECT_EQ(anim->GetWidth(), 20u);
    EXPECT_EQ(anim->GetHeight(), 10u);
    // An index past the end is ignored and frame 2 stays current. By contrast -1 is accepted as
    // "no frame", after which the size is 0 and anchor lookups fail.
    anim->SetCurrentFrame(3);
    EXPECT_EQ(anim->GetCurrentFrame(), 2);
    anim->SetCurrentFrame(-1);
    EXPECT_EQ(anim->GetWidth(), 0u);
    EXPECT_FALSE(anim->GetAnchorPoint("hand", &x, &y));
}

TEST_F(AnimatedTextureTest, VersionOneAndAFileWithoutScriptGetTheDefaultScript) {
    TAnmFile walk = Walk();
    walk.version = 1;
    mPlatform.WriteAsset("walk1.anm", AnmBytes(walk));
    // The file sits in the root folder while the sheet is in "chars/", so the image argument has
    // to replace the "sheet.png" stored in the file.
    TAnimRef anim = TAnimatedTexture::Get("walk1.anm", "chars/sheet.png", "");
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->GetPath(), str(""));
    EXPECT_EQ(anim->GetNumFrames(), 3);
    // Version 1 stores no frame alpha.
    EXPECT_FLOAT_EQ(anim->GetAnimation().frames[1].alpha, 1.0f);
    EXPECT_FLOAT_EQ(anim->GetAnimation().frames[1].transform[4], 10.0f);
    // The default script lists the frames counted from 1, so three frames with indices 0 to 2
    // become 1,2,3. With no frames the whole frames line is left out, as checked further down.
    EXPECT_EQ(anim->GetScript(),
              str("function DoAnim()\n    delay(60);\n    frames{1,2,3};\nend\n"));

    TAnmFile none = Walk();
    none.frames.clear();
    // With no frames and no script, the frame count is the last four bytes of the file. Dropping
    // the last four bytes therefore removes exactly the count, and appending four puts another in
    // its place.
    std::string bytes = AnmBytes(none);
    // A count below 1 gives no frames; a file that ends at the count reads it as 0.
    for (std::string const& variant : {bytes.substr(0, bytes.size() - 4) +
                                           TByteWriter().Int32(-5).Bytes(),
                                       bytes.substr(0, bytes.size() - 4)}) {
        mPlatform.WriteAsset("chars/none.anm", variant);
        TAnimRef empty = TAnimatedTexture::Get("chars/none", "", "");
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->GetNumFrames(), 0);
        EXPECT_EQ(empty->GetWidth(), 0u);
        EXPECT_TRUE(SameRect(empty->GetAnimationBoundingBox(), 0, 0, 0, 0));
        EXPECT_EQ(empty->GetScript(), str("function DoAnim()\n    delay(60);\nend\n"));
    }
}

TEST_F(AnimatedTextureTest, DamagedBinaryFilesFailToLoad) {
    std::string good = AnmBytes(Walk());
    // The name's length field is at 12, IMGN at 32 (after "walk" and "walk.psd").
    size_t const imgn = 12 + 4 + 4 + 4 + 8;
    // The offset adds up as 12, then 4 for the name's length, 4 for "walk", 4 for the source's
    // length and 8 for "walk.psd". The assertion ends the test if the layout has moved, since the
    // cases would then damage other fields.
    ASSERT_EQ(good.substr(imgn, 4), "IMGN");
    size_t const frms = good.find("FRMS");
    // Overwrites as many bytes as it is given in a copy of the good file. The length does not
    // change, so the other fields stay where they were and one field is damaged at a time.
    auto with = [&](size_t at, std::string const& bytes) {
        std::string damaged = good;
        damaged.replace(at, bytes.size(), bytes);
        return damaged;
    };
    auto number = [](int32_t value) { return TByteWriter().Int32(value).Bytes(); };
    std::string const huge = number(0x7fffffff);
    // The count follows the four-byte tag, so frame 0 starts at frms + 8 and its anchor count lies
    // at frms + 69. A frame takes at least 60 bytes: 52 of numbers, a name length and an anchor
    // count. Three of them, 15 letters of names and three anchors of 16 bytes make the 243 bytes
    // present, less than the 300 that five would need.
    struct TCase {
        char const* what;
        std::string bytes;
    } const cases[] = {
        {"first tag", with(0, "ANIX")},
        {"second tag", with(imgn, "IMGX")},
        {"third tag", with(frms, "FRMX")},
        {"name length past the end", with(12, huge)},
        {"frame count past the end", with(frms + 4, huge)},
        // Five frames need at least 300 bytes; three are there in 243.
        {"frame count more than the file holds", with(frms + 4, number(5))},
        // Frame 0's anchor count follows its 52 bytes of numbers and its name "step1".
        {"anchor count past the end", with(frms + 8 + 52 + 4 + 5, number(1 << 30))},
        {"empty file", ""},
    };
    for (TCase const& c : cases) {
        mPlatform.WriteAsset("bad.anm", c.bytes);
        std::string log =
            Logged([&] { EXPECT_FALSE(TAnimatedTexture::Get("bad", "", "")) << c.what; });
        // The message carries the name as it was asked for, without the extension of the file that
        // was tried.
        EXPECT_NE(log.find("Animation bad is damaged"), std::string::npos)
            << c.what << ": " << log;
    }
    // The untouched file loads, so each case fails for its own damage.
    mPlatform.WriteAsset("bad.anm", good);
    EXPECT_TRUE(TAnimatedTexture::Get("bad", "chars/sheet.png", ""));
}

TEST_F(AnimatedTextureTest, ReadsTheXmlFormWithInheritedRegistrationAndTransform) {
    mPlatform.WriteAsset(
        "chars/wave.xml",
        "<?xml version=\"1.0\"?>\n"
        "<sequence name=\"wave\" source=\"wave.psd\">\n"
        "  <img regx=\"4\" regy=\"6\" w=\"128\" h=\"32\" name=\"sheet.png\"/>\n"
        "  <framelist>\n"
        "    <frame x=\"0\" y=\"0\" w=\"40\" h=\"30\" name=\"a\">\n"
        "      <anchor name=\"hand\" x=\"1\" y=\"2\"/>\n"
        "      <other/>\n"
        "    </frame>\n"
        "    <note/>\n"
        "    <frame x=\"80\" w=\"40\" h=\"30\" regx=\"10\" regy=\"5\" alpha=\"0.25\"\n"
        "           xform=\"1 0 0 1 10 0\"/>\n"
        "    <frame x=\"40\" w=\"20\" h=\"10\"/>\n"
        "    <frame w=\"5\" h=\"5\" regx=\"1\" xform=\"2 0\"/>\n"
        "  </framelist>\n"
        "  <script>function Wave() frames{1,2}; end</script>\n"
        "</sequence>\n");
    // The unknown elements <other/> and <note/> must be skipped, which leaves four frames and one
    // anchor on the first.
    TAnimRef anim = TAnimatedTexture::Get("chars/wave", "", "");
    ASSERT_TRUE(anim);
    TAnimation const& data = anim->GetAnimation();
    EXPECT_EQ(data.name, str("wave"));
    EXPECT_EQ(anim->GetRegistrationPoint().x, 4);
    EXPECT_EQ(anim->GetRegistrationPoint().y, 6);
    ASSERT_EQ(anim->GetNumFrames(), 4);
    EXPECT_EQ(data.frames[0].name, str("a"));
    // The first frame has no previous one to take from, so its registration is 0. It does not fall
    // back to the 4 and 6 of the img element, which belong to the whole animation.
    EXPECT_EQ(data.frames[0].regX, 0);
    EXPECT_FALSE(data.frames[0].HasTransform());
    EXPECT_FLOAT_EQ(data.frames[0].alpha, 1.0f);
    int x = 0;
    EXPECT_TRUE(anim->GetAnchorPoint(0, "hand", &x, nullptr));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(data.frames[0].anchors.size(), 1u);
    EXPECT_FLOAT_EQ(data.frames[1].alpha, 0.25f);
    EXPECT_FLOAT_EQ(data.frames[1].transform[4], 10.0f);
    // Without regx and xform a frame takes the previous frame's.
    EXPECT_EQ(data.frames[2].regX, 10);
    EXPECT_EQ(data.frames[2].regY, 5);
    EXPECT_TRUE(data.frames[2].HasTransform());
    EXPECT_FLOAT_EQ(data.frames[2].transform[4], 10.0f);
    EXPECT_TRUE(SameRect(anim->GetFrameRect(2), 40, 0, 60, 10));
    // Missing trailing numbers keep the defaults.
    float const expected[6] = {2, 0, 0, 0, 0, 0};
    // The text "2 0" fills the first two numbers. The rest are 0, not those of an identity matrix:
    // element 3 is 0 rather than 1, and nothing comes from the previous frame.
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(data.frames[3].transform[i], expected[i]) << i;
    }
    // Inheritance hangs on regx: this frame gives regx, so its absent regy is 0 and not the 5 of
    // the frame before.
    EXPECT_EQ(data.frames[3].regY, 0);
    EXPECT_EQ(anim->GetScript(), str("function Wave() frames{1,2}; end"));

    // When the script element has a luascript attribute, the attribute wins over the element's
    // text.
    mPlatform.WriteAsset("attr.xml",
                         "<sequence><img name=\"chars/sheet.png\"/><framelist><frame w=\"1\"/>"
                         "</framelist><script luascript=\"function A() end\">ignored</script>"
                         "</sequence>");
    TAnimRef attr = TAnimatedTexture::Get("attr.xml", "", "");
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr->GetScript(), str("function A() end"));
}

TEST_F(AnimatedTextureTest, IncompleteXmlNamesWhatIsMissing) {
    std::string const img = "<img name=\"chars/sheet.png\"/>";
    std::string const frames = "<framelist><frame w=\"4\" h=\"4\"/></framelist>";
    struct TCase {
        std::string document;
        std::string message;
    } const cases[] = {
        {"<other/>", "Animation broken does not contain a sequence node\n"},
        {"<sequence>" + frames + "</sequence>",
         "Animation broken does not contain an img node\n"},
        {"<sequence>" + img + "</sequence>",
         "Animation broken does not contain a framelist node\n"},
        {"<sequence>" + img + "<framelist><frames/></framelist></sequence>",
         "Animation broken does not contain any frames!\n"},
    };
    for (TCase const& c : cases) {
        mPlatform.WriteAsset("broken.xml", c.document);
        // The captured text is compared whole, so any further message would fail the case too.
        EXPECT_EQ(Logged([&] { EXPECT_FALSE(TAnimatedTexture::Get("broken", "", "")); }),
                  c.message);
    }
    mPlatform.WriteAsset("broken.xml", "<sequence>" + img + frames + "</sequence>");
    // Same name and arguments as the failed loads above, so this also shows that a failure does
    // not stick to the handle once the file is good.
    TAnimRef fixed = TAnimatedTexture::Get("broken", "", "");
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->GetScript(), str("function DoAnim()\n    delay(60);\n    frames{1};\nend\n"));

    // A name that matches no file gives null quietly; the messages above are for files that were
    // found.
    EXPECT_EQ(Logged([&] { EXPECT_FALSE(TAnimatedTexture::Get("nowhere", "", "")); }), "");
    mPlatform.WriteAsset("plain", "<sequence/>");
    EXPECT_FALSE(TAnimatedTexture::Get("plain", "", "")) << "neither .xml nor .anm";
    mPlatform.WriteAsset("nosheet.anm", AnmBytes(TAnmFile()));
    // Checks that something is logged, without fixing the words.
    EXPECT_NE(Logged([&] { EXPECT_FALSE(TAnimatedTexture::Get("nosheet", "", "")); }), "");
}

TEST_F(AnimatedTextureTest, TheSheetTakesAMaskBesideTheAnimation) {
    // The mask's red becomes the alpha: 200 on the left half, 50 on the right.
    std::vector<TColor32> mask(128 * 32);
    // The remainder by 128 is the column, so the mask splits at x = 64 in every row.
    for (int i = 0; i < 128 * 32; ++i) {
        mask[size_t(i)] = (i % 128) < 64 ? TColor32(200, 0, 0, 255) : TColor32(50, 0, 0, 255);
    }
    WritePng("chars/mask.png", 128, 32, mask);
    mPlatform.WriteAsset("chars/walk.anm", AnmBytes(Walk()));
    TAnimRef anim = TAnimatedTexture::Get("chars/walk", "", "mask.png");
    ASSERT_TRUE(anim);
    EXPECT_TRUE(anim->HasAlpha());
    EXPECT_EQ(anim->GetAnimation().mask, str("mask.png"));
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(anim->Lock(&pixels, &pitch));
    // Both pixels are opaque in the sheet, so 200 and 50 can only come from the mask. Index 100 is
    // column 100 of row 0, inside the blue frame, and its colour is kept. Staying in row 0 makes
    // the pitch irrelevant.
    EXPECT_EQ(pixels[0].Alpha(), 200);
    EXPECT_EQ(pixels[100].Alpha(), 50);
    EXPECT_EQ(pixels[100].Blue(), 255);
    anim->Unlock();
}

TEST_F(AnimatedTextureTest, DrawsTheCurrentFrameOnItsRegistrationPoint) {
    mPlatform.WriteAsset("chars/walk.anm", AnmBytes(Walk()));
    TAnimRef anim = TAnimatedTexture::Get("chars/walk", "", "");
    ASSERT_TRUE(anim);

    // Plain, the box starts at 200 - 10 = 190 and 100 - 5 = 95. Mirroring turns the registration
    // into size minus registration: 40 - 10 = 30 gives left 170, and 30 - 5 = 25 gives top 75. At
    // scale 2 the frame's move doubles, so left is 200 + 20 = 220, top is 100 - 4 = 96, and the
    // size is 80 x 60.
    struct TCase {
        char const* what;
        int frame;
        unsigned int flags;
        float alpha;
        float scale;
        bool sourceRect;
        int left, top, right, bottom;  // the box that must be filled
        int r, g, b;
    } const cases[] = {
        // Registration (10, 5) on (200, 100).
        {"plain", 0, 0, 1, 1, false, 190, 95, 230, 125, 255, 0, 0},
        {"mirrored in x: centre (30, 5)", 0, TDrawSpec::kMirrorX, 1, 1, false, 170, 95, 210, 125,
         255, 0, 0},
        {"mirrored in y: centre (10, 25)", 0, TDrawSpec::kMirrorY, 1, 1, false, 190, 75, 230, 105,
         255, 0, 0},
        // Frame 1: registration (0, 0), moved by (10, -2) by its transform, half alpha; a
        // source rectangle (0, 0, 100, 100) is cut to the frame, never reaching the yellow.
        {"transform and alpha", 1, 0, 1, 1, true, 210, 98, 250, 128, 0, 0, 127},
        {"spec alpha too", 1, 0, 0.5f, 1, false, 210, 98, 250, 128, 0, 0, 63},
        // The frame's transform acts first: its move is scaled by the TDrawSpec.
        {"under a scaled spec", 1, 0, 1, 2, false, 220, 96, 300, 156, 0, 0, 127},
    };
    for (TCase const& c : cases) {
        anim->SetCurrentFrame(c.frame);
        BeginFrame();
        // The spec's alpha multiplies the frame's own: 0.5 x 0.5 x 255 is about 63, against 127
        // for the frame's alpha alone.
        TDrawSpec spec(TVec2(200, 100), c.alpha, c.scale, c.flags);
        if (c.sourceRect) {
            spec.mFlags |= TDrawSpec::kUseSourceRect;
            // Elements 2 and 3 are the right and bottom edges. Uncut, 100 columns from sheet x 80
            // would run into the yellow at 120, which would show at screen x 250, just outside the
            // expected box.
            spec.mSourceRect[2] = spec.mSourceRect[3] = 100;
        }
        anim->DrawSprite(spec);
        // The case's index numbers the picture. The subtraction works because c is a reference
        // into the array; a copy would have an unrelated address.
        TTestDisplay::SaveFrame(std::string("anim_") + std::to_string(&c - cases) + ".png", 800,
                                600);
        // Scans one pixel beyond the box on every side, which must still be black, so a frame
        // drawn too large or shifted by a pixel fails as well.
        for (int y = c.top - 1; y <= c.bottom; ++y) {
            for (int x = c.left - 1; x <= c.right; ++x) {
                bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                // Magnified, the edge pixels blend with the texels around the frame.
                bool edge = c.scale != 1 && inside &&
                            (x == c.left || x == c.right - 1 || y == c.top || y == c.bottom - 1);
                if (edge) {
                    continue;
                }
                TColor32 seen = TTestDisplay::Pixel(x, y);
                bool ok = inside ? Near(seen, c.r, c.g, c.b) : Near(seen, 0, 0, 0);
                if (!ok) {
                    ADD_FAILURE() << c.what << " at (" << x << ", " << y << "): "
                                  << int(seen.Red()) << ", " << int(seen.Green()) << ", "
                                  << int(seen.Blue());
                    // Pushes the outer loop past its end, so a misplaced frame reports its first
                    // wrong pixel and not thousands.
                    y = c.bottom + 1;
                    break;
                }
            }
        }
        EndFrame();
    }

    // No current frame, or a frame of width 0, draws nothing; the six-number form draws too.
    anim->SetCurrentFrame(-1);
    BeginFrame();
    anim->DrawSprite(TDrawSpec(TVec2(200, 100)));
    // This point lies inside the box that frame 0 would fill in red, so black here means nothing
    // was drawn.
    EXPECT_TRUE(Near(TTestDisplay::Pixel(200, 100), 0, 0, 0));
    anim->SetCurrentFrame(0);
    anim->DrawSprite(400, 300, 1, 1, 0, 0);
    // Registration (10, 5) on (400, 300) puts the frame's top left pixel at (390, 295); the pixel
    // to its left must stay black.
    EXPECT_TRUE(Near(TTestDisplay::Pixel(390, 295), 255, 0, 0));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(389, 295), 0, 0, 0));
    EndFrame();
}

}  // namespace
