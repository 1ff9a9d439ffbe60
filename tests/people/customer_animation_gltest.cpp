// Tinted customer animations over real ".anm" files and PNG sheets on a window under Xvfb:
// the tint read back from the frame texture, the frame centred in a texture of the largest
// frame, the caches of sheets and frame textures, and when frames are (not) uploaded.
#include "people/customer_animations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "people/customer_settings.h"
#include "support/asset_files.h"
#include "support/test_display.h"
#include "support/test_platform.h"

namespace {

using qztest::TAnmFile;
using qztest::TAnmFrame;
using qztest::TTestDisplay;
typedef boost::shared_ptr<TCustomerAnimation> TAnimRef;

// Takes alpha first, while the TColor32 constructor takes it last. The casts keep just the low
// byte of each value.
TColor32 Argb(int a, int r, int g, int b) {
    return TColor32((unsigned char)r, (unsigned char)g, (unsigned char)b, (unsigned char)a);
}

// Three different channels, none of them 0, so a swapped or lost channel shows up in the
// comparisons.
TColor32 const kTint = Argb(255, 200, 90, 31);
// Full green without red or blue takes on the tint unchanged, which lets the tests compare such
// pixels with kTint directly.
TColor32 const kKey = Argb(255, 0, 255, 0);
// Has no green, so tinting leaves it alone. It marks one edge of a frame to tell left from right.
TColor32 const kOutline = Argb(255, 0, 0, 255);

// The expected tint of a pixel: the tint's channel times green / 255, cut off and not rounded. 31
// at green 128 is 15.56 and gives 15.
int Scaled(int channel, int green) { return int(double(channel) * (green / 255.0)) & 0xFF; }

// x and y are places on the sheet, while regX and regY count from the frame's own top left corner.
TAnmFrame Frame(int x, int y, int w, int h, int regX, int regY) {
    TAnmFrame frame;
    frame.x = x;
    frame.y = y;
    frame.width = w;
    frame.height = h;
    frame.regX = regX;
    frame.regY = regY;
    return frame;
}

// Row 0 of the sheet: the tint cases; below it a 40 x 60 key-green frame whose first column
// is outline blue, and a 50 x 64 frame.
std::vector<TColor32> GuestSheet() {
    std::vector<TColor32> sheet(128 * 128, TColor32(0u));
    // The cases lie on both sides of the rule that green must exceed blue: 200 against 200 is
    // kept, 200 against 199 is tinted. The last pixel would be tinted but for its alpha of 0.
    TColor32 const row[5] = {kKey, Argb(255, 0, 128, 0), Argb(255, 10, 200, 200),
                             Argb(255, 10, 200, 199), Argb(0, 0, 255, 0)};
    for (int i = 0; i < 5; ++i) {
        sheet[size_t(i)] = row[i];
    }
    for (int y = 4; y < 64; ++y) {
        for (int x = 0; x < 40; ++x) {
            sheet[size_t(y * 128 + x)] = x == 0 ? kOutline : kKey;
        }
    }
    // The largest frame of the file. It fixes the size of the frame textures at 50 x 64, for the
    // smaller frames too.
    for (int y = 64; y < 128; ++y) {
        for (int x = 0; x < 50; ++x) {
            sheet[size_t(y * 128 + x)] = kKey;
        }
    }
    // An 8 x 8 patch in the sheet's last corner, for the frame that reaches past the edges.
    for (int y = 120; y < 128; ++y) {
        for (int x = 120; x < 128; ++x) {
            sheet[size_t(y * 128 + x)] = kKey;
        }
    }
    return sheet;
}

// The members are built before the constructor's body runs, so the platform and the window exist
// when the manager is set up. The destructor's body releases the manager before they go.
class CustomerAnimationTest : public testing::Test {
protected:
    CustomerAnimationTest() {
        TCustomerAnimationManager::Initialize();
        Picture("ramanimation.png", 4, 4, std::vector<TColor32>(16, TColor32(0u)));
        Picture("customers/scratchanim.png", 128, 192,
                std::vector<TColor32>(128 * 192, TColor32(0u)));
        std::vector<TColor32> const sheet = GuestSheet();
        Picture("customers/guest/anim.png", 128, 128, sheet);
        // The sheet is named after the animation file.
        Picture("customers/guest/damaged.png", 128, 128, sheet);

        TAnmFile anm;
        anm.name = "guest";
        anm.image = "anim.png";
        // The tests pick these by position: 0 is the 40 x 60 figure with the outline, 1 the 50 x
        // 64 block, 2 the row of tint cases. Reordering them breaks the expected numbers.
        anm.frames = {Frame(0, 4, 40, 60, 10, 60), Frame(0, 64, 50, 64, 25, 64),
                      Frame(0, 0, 5, 1, 0, 0)};
        mPlatform.WriteAsset("customers/guest/anim.anm", qztest::AnmBytes(anm));
        // The same frames over a sheet that does not exist, and a frame past the sheet's
        // right and bottom edges.
        anm.image = "nothing.png";
        mPlatform.WriteAsset("customers/lost/anim.anm", qztest::AnmBytes(anm));
        anm.image = "anim.png";
        // Covers x 120 to 135 and y 120 to 131 on a sheet that ends at 127, so just its upper left
        // 8 x 8 pixels exist.
        anm.frames = {Frame(120, 120, 16, 12, 0, 0)};
        mPlatform.WriteAsset("customers/guest/damaged.anm", qztest::AnmBytes(anm));
        // Picture rescans after its own file, but the animation files were written after the last
        // of those calls.
        qztest::TTestPlatform::Rescan();
    }
    ~CustomerAnimationTest() override { TCustomerAnimationManager::Release(); }

    // WritePng needs a real path, so an empty asset is put in place first and then overwritten
    // with the picture.
    void Picture(std::string const& name, int w, int h, std::vector<TColor32> const& px) {
        mPlatform.WriteAsset(name, "");
        EXPECT_TRUE(qztest::WritePng(mPlatform.AssetPath(name), w, h, px));
        qztest::TTestPlatform::Rescan();
    }

    // pitch counts pixels, not bytes, as it indexes a TColor32 pointer. A failed lock returns 0,
    // which looks like a transparent pixel, so it is also recorded as a failure of its own.
    static TColor32 TexturePixel(boost::shared_ptr<TTexture> const& texture, int x, int y) {
        TColor32* pixels = nullptr;
        unsigned pitch = 0;
        if (!texture || !texture->Lock(&pixels, &pitch)) {
            ADD_FAILURE() << "the texture cannot be locked";
            return TColor32(0u);
        }
        TColor32 pixel = pixels[size_t(y) * pitch + size_t(x)];
        texture->Unlock();
        return pixel;
    }

    // Takes the file without ".anm". Call it outside BeginDraw and EndDraw, because an upload
    // during drawing does nothing and would leave the animation without a texture.
    static TAnimRef Shown(TColor32 tint, int frame, char const* file = "customers/guest/anim") {
        TAnimRef anim = TCustomerAnimation::Create(str(file) + ".anm", tint, "", 0);
        anim->SetCurrentFrame(frame);
        anim->UploadToVRAM();
        return anim;
    }

    qztest::TTestPlatform mPlatform;
    TTestDisplay mDisplay;
    TRenderer* mRenderer = TRenderer::GetInstance();
};

TEST_F(CustomerAnimationTest, TheFrameTextureHoldsTheTintedPixels) {
    TAnimRef anim = Shown(kTint, 2);
    ASSERT_TRUE(anim->HasSheet());
    boost::shared_ptr<TTexture> texture = anim->GetFrameTexture();
    ASSERT_TRUE(texture);
    // The size comes from the largest frame of the file, not from the 5 x 1 frame shown.
    EXPECT_EQ(texture->GetWidth(), 50u);
    EXPECT_EQ(texture->GetHeight(), 64u);
    // The 5 x 1 frame lies centred at ((50 - 5) / 2, (64 - 1) / 2) = (22, 31).
    int const x = 22, y = 31;
    EXPECT_EQ(unsigned(TexturePixel(texture, x, y)), unsigned(kTint));
    // Half green darkens the tint: (200, 90, 31) becomes (100, 45, 15).
    EXPECT_EQ(unsigned(TexturePixel(texture, x + 1, y)),
              unsigned(Argb(255, Scaled(200, 128), Scaled(90, 128), Scaled(31, 128))));
    EXPECT_EQ(unsigned(TexturePixel(texture, x + 2, y)), unsigned(Argb(255, 10, 200, 200)));
    // The pixel's own red and blue are dropped and its green alone sets the strength: (200, 90,
    // 31) at 200 becomes (156, 70, 24).
    EXPECT_EQ(unsigned(TexturePixel(texture, x + 3, y)),
              unsigned(Argb(255, Scaled(200, 200), Scaled(90, 200), Scaled(31, 200))));
    EXPECT_EQ(TexturePixel(texture, x + 4, y).Alpha(), 0);
    // Left of the frame and below it the texture must be clear. The sheet is also empty below the
    // row, so nothing can leak in from a neighbouring frame.
    EXPECT_EQ(TexturePixel(texture, x - 1, y).Alpha(), 0);
    EXPECT_EQ(TexturePixel(texture, x, y + 1).Alpha(), 0);
    // centre = ((50 - 5) / 2 + 0, (64 - 1) / 2 + 0).
    EXPECT_FLOAT_EQ(anim->GetCenter().x, 22.0f);
    EXPECT_FLOAT_EQ(anim->GetCenter().y, 31.0f);
}

// A sheet of the demo's size, mostly transparent black, keeps only its other pixels; its frames
// come out as those of the small sheet holding the same frames.
TEST_F(CustomerAnimationTest, ALargeMostlyEmptySheetIsKeptPackedAndTintsTheSameFrames) {
    int const w = 960, h = 640, dx = 600, dy = 400;
    std::vector<TColor32> const small = GuestSheet();
    std::vector<TColor32> large(size_t(w) * h, TColor32(0u));
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            // The small sheet is copied to (600, 400), and the frames below are moved by the same
            // offset. Both files therefore show the same pixels.
            large[size_t(y + dy) * w + size_t(x + dx)] = small[size_t(y) * 128 + size_t(x)];
        }
    }
    Picture("customers/large/anim.png", w, h, large);
    TAnmFile anm;
    anm.name = "large";
    anm.image = "anim.png";
    anm.frames = {Frame(dx, dy + 4, 40, 60, 10, 60), Frame(dx, dy + 64, 50, 64, 25, 64),
                  Frame(dx, dy, 5, 1, 0, 0)};
    mPlatform.WriteAsset("customers/large/anim.anm", qztest::AnmBytes(anm));
    qztest::TTestPlatform::Rescan();

    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        TAnimRef want = Shown(kTint, frame);
        TAnimRef got = Shown(kTint, frame, "customers/large/anim");
        ASSERT_TRUE(got->HasSheet());
        ASSERT_TRUE(want->GetFrameTexture() && got->GetFrameTexture());
        // Compares the whole 50 x 64 texture, including the clear border around the smaller
        // frames.
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 50; ++x) {
                ASSERT_EQ(unsigned(TexturePixel(got->GetFrameTexture(), x, y)),
                          unsigned(TexturePixel(want->GetFrameTexture(), x, y)))
                    << x << ", " << y;
            }
        }
        // The centre depends on the frame's size and registration, so moving the frame on the
        // sheet must not change it.
        EXPECT_EQ(got->GetCenter().x, want->GetCenter().x);
        EXPECT_EQ(got->GetCenter().y, want->GetCenter().y);
    }
    TCustomerAnimationManager* manager = TCustomerAnimationManager::GetInstance();
    // Sheets are filed under the animation's path without ".anm", followed by "?slow".
    auto packed = manager->mSheets.find("customers/large/anim?slow");
    ASSERT_NE(packed, manager->mSheets.end());
    EXPECT_EQ(packed->second.pixels, nullptr);
    // The raw sheet would take 960 x 640 x 4 = 2457600 bytes; the packed one must stay below a
    // quarter of that, 614400. At most 128 x 128 pixels have any content.
    EXPECT_LT(packed->second.packed.GetBytes(), size_t(w) * h * 4 / 4);
}

TEST_F(CustomerAnimationTest, TheRegistrationPointLandsOnThePositionMirroredAndNot) {
    TAnimRef anim = Shown(kTint, 0);
    ASSERT_TRUE(anim->GetFrameTexture());
    // The 40 x 60 frame at (5, 2) of its 50 x 64 texture, registration (10, 60).
    EXPECT_FLOAT_EQ(anim->GetCenter().x, 15.0f);
    EXPECT_FLOAT_EQ(anim->GetCenter().y, 62.0f);
    // left and right are the first and last columns covered. Drawn at x 100 with registration 10,
    // the frame spans 90 to 129. Mirrored, the ten columns lie to the right of the point, giving
    // 70 to 109, and the outline moves from the first column to the last.
    struct TCase {
        bool mirrored;
        int left, right, outline;
    } const cases[] = {{false, 90, 129, 90}, {true, 70, 109, 109}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.mirrored);
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        // The black ground makes red 0 mean that nothing was drawn there.
        mRenderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1),
                            boost::shared_ptr<TTexture>());
        ASSERT_TRUE(mRenderer->Begin2d());
        anim->Draw(TDrawSpec(TVec2(100, 100), 1, 1, c.mirrored ? TDrawSpec::kMirrorX : 0), -1);
        mRenderer->End2d();
        // The frame's bottom row sits on y 99, its top on y 40.
        EXPECT_EQ(unsigned(TTestDisplay::Pixel(c.outline, 70)), unsigned(kOutline));
        // Samples the edge opposite the outline, in the frame's top row. The outline has no red,
        // so checking red in its column would prove nothing.
        TColor32 inside = TTestDisplay::Pixel(c.mirrored ? c.left : c.right, 40);
        EXPECT_EQ(inside.Red(), 200);
        EXPECT_EQ(inside.Green(), 90);
        EXPECT_EQ(TTestDisplay::Pixel(c.left + 5, 99).Red(), 200);
        // The pixels just outside each of the four edges must still show the ground, so a frame
        // shifted or stretched by one pixel fails.
        EXPECT_EQ(TTestDisplay::Pixel(c.left - 1, 70).Red(), 0);
        EXPECT_EQ(TTestDisplay::Pixel(c.right + 1, 70).Red(), 0);
        EXPECT_EQ(TTestDisplay::Pixel(c.left + 5, 39).Red(), 0);
        EXPECT_EQ(TTestDisplay::Pixel(c.left + 5, 100).Red(), 0);
        mRenderer->EndDraw(true);
    }
}

TEST_F(CustomerAnimationTest, FrameTexturesAreSharedByFileTintAndFrame) {
    TColor32 const other = Argb(255, 20, 40, 220);
    TAnimRef first = Shown(kTint, 0);
    TAnimRef second = Shown(kTint, 0);
    TAnimRef third = Shown(other, 0);
    TCustomerAnimationManager* manager = TCustomerAnimationManager::GetInstance();
    ASSERT_TRUE(first->GetFrameTexture());
    EXPECT_EQ(first->GetFrameTexture(), second->GetFrameTexture());
    EXPECT_NE(first->GetFrameTexture(), third->GetFrameTexture());
    // The sheet is kept untinted, so one copy serves both tints. Textures hold tinted pixels and
    // are made per tint.
    EXPECT_EQ(manager->mSheets.size(), 1u);
    EXPECT_EQ(manager->mFrameTextures.size(), 2u);
    EXPECT_EQ(TCustomerAnimation::GetCachedTexture("customers/guest/anim.anm", other, 0),
              third->GetFrameTexture());
    // Pixel (20, 30) lies inside the centred figure, which covers x 5 to 44 and y 2 to 61, and
    // clear of its outline column.
    EXPECT_EQ(TexturePixel(third->GetFrameTexture(), 20, 30).Blue(), 220);

    // After a level set-up the frames are rebuilt from the sheet in memory: a sheet painted
    // over on disk since does not show.
    Picture("customers/guest/anim.png", 128, 128, std::vector<TColor32>(128 * 128, kOutline));
    // Holding on to the old texture keeps its address in use. Otherwise a new texture could be
    // given the same address and pass for the old one.
    boost::shared_ptr<TTexture> before = first->GetFrameTexture();
    TLevelManager levels(TLevelManager::kCareer);
    // The level set-up empties the frame textures but keeps the sheets.
    levels.SetupLevel();
    EXPECT_TRUE(manager->mFrameTextures.empty());
    EXPECT_EQ(manager->mSheets.size(), 1u);
    // Frame 0 is already the one shown, so going by way of frame 1 makes the second upload a
    // change of frame.
    first->SetCurrentFrame(1);
    first->UploadToVRAM();
    first->SetCurrentFrame(0);
    first->UploadToVRAM();
    ASSERT_TRUE(first->GetFrameTexture());
    EXPECT_NE(first->GetFrameTexture(), before);
    // The file on disk is all outline blue by now, so a tinted pixel proves that the sheet in
    // memory was used.
    EXPECT_EQ(unsigned(TexturePixel(first->GetFrameTexture(), 20, 30)), unsigned(kTint));
    // Both uploads filled the cache again, one texture each for frames 0 and 1.
    EXPECT_EQ(manager->mFrameTextures.size(), 2u);
    // A new animation of the file reads no sheet either.
    TAnimRef fourth = Shown(kTint, 0);
    EXPECT_EQ(fourth->GetFrameTexture(), first->GetFrameTexture());
    EXPECT_EQ(manager->mSheets.size(), 1u);
}

TEST_F(CustomerAnimationTest, AMissingSheetMakesNoEntryAndNeverDraws) {
    testing::internal::CaptureStderr();
    TAnimRef lost = Shown(kTint, 0, "customers/lost/anim");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("customers/lost/anim?slow"), std::string::npos) << err;
    // The animation file itself was read; the sheet alone is missing.
    EXPECT_TRUE(lost->GetAnimatedTexture());
    EXPECT_FALSE(lost->HasSheet());
    EXPECT_FALSE(lost->GetFrameTexture());
    // A failed load leaves no empty entry behind that could later be taken for a sheet.
    EXPECT_TRUE(TCustomerAnimationManager::GetInstance()->mSheets.empty());
    EXPECT_TRUE(TCustomerAnimationManager::GetInstance()->mFrameTextures.empty());
}

TEST_F(CustomerAnimationTest, HiddenOrDrawingNothingUploads) {
    TAnimRef anim = TCustomerAnimation::Create("customers/guest/anim.anm", kTint, "", 0);
    anim->SetCurrentFrame(0);
    // Hidden before its first upload, so a texture found below could have come from this call
    // alone.
    anim->SetVisible(false);
    anim->UploadToVRAM();
    EXPECT_FALSE(anim->GetFrameTexture());
    // -1 means that no frame has been uploaded yet.
    EXPECT_EQ(anim->GetShownFrame(), -1);

    ASSERT_TRUE(mRenderer->BeginDraw(false));
    anim->SetVisible(true);
    // Now visible, but between BeginDraw and EndDraw, where the upload is skipped. The same call
    // succeeds once drawing has ended.
    anim->UploadToVRAM();
    EXPECT_FALSE(anim->GetFrameTexture());
    mRenderer->EndDraw(true);

    anim->UploadToVRAM();
    EXPECT_TRUE(anim->GetFrameTexture());
    EXPECT_EQ(anim->GetShownFrame(), 0);
    // Hidden, it draws nothing.
    anim->SetVisible(false);
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    mRenderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1), boost::shared_ptr<TTexture>());
    ASSERT_TRUE(mRenderer->Begin2d());
    anim->Draw(TDrawSpec(TVec2(100, 100)), -1);
    mRenderer->End2d();
    // With the point at (100, 100) the frame would cover x 90 to 129 and y 40 to 99, so red would
    // be 200 here if it were drawn.
    EXPECT_EQ(TTestDisplay::Pixel(110, 70).Red(), 0);
    mRenderer->EndDraw(true);
    // A texture refresh makes the next pass upload again.
    anim->SetVisible(true);
    anim->ForgetShownFrame();
    anim->UploadToVRAM();
    EXPECT_EQ(anim->GetShownFrame(), 0);
}

TEST_F(CustomerAnimationTest, AFrameOutsideTheSheetIsCutToIt) {
    testing::internal::CaptureStderr();
    TAnimRef anim = Shown(kTint, 0, "customers/guest/damaged");
    // A frame number below the range must not cost the texture made for frame 0, which the checks
    // below still read.
    anim->SetCurrentFrame(-1);
    anim->UploadToVRAM();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("customers/guest/damaged.anm"), std::string::npos) << err;
    ASSERT_TRUE(anim->GetFrameTexture()) << err;
    boost::shared_ptr<TTexture> texture = anim->GetFrameTexture();
    // The texture keeps the frame's full 16 x 12 size, although the sheet can fill just 8 x 8 of
    // it.
    EXPECT_EQ(texture->GetWidth(), 16u);
    EXPECT_EQ(texture->GetHeight(), 12u);
    // The sheet's corner (120..127, 120..127) is copied; what lies past it stays transparent.
    for (int y : {0, 7, 8, 11}) {
        // The samples take both sides of the cut, 7 and 8, as well as the texture's outer edges.
        for (int x : {0, 7, 8, 15}) {
            bool inside = x < 8 && y < 8;
            EXPECT_EQ(unsigned(TexturePixel(texture, x, y)), inside ? unsigned(kTint) : 0u)
                << x << "," << y;
        }
    }
}

TEST_F(CustomerAnimationTest, DoodlesComeInFiveColoursAtMost125PixelsHigh) {
    // A 20 x 180 figure standing on its registration point (10, 180); frames are cut to the
    // 128 x 192 scratch.
    Picture("customers/tall/anim.png", 32, 256, std::vector<TColor32>(32 * 256, kKey));
    TAnmFile anm;
    anm.name = "tall";
    anm.image = "anim.png";
    anm.frames = {Frame(0, 0, 20, 180, 10, 180)};
    mPlatform.WriteAsset("customers/tall/anim.anm", qztest::AnmBytes(anm));
    qztest::TTestPlatform::Rescan();

    // The colour table is static and shared with the other tests, so its values are put back after
    // the draws.
    float saved[7][3];
    for (int c = 0; c < 7; ++c) {
        for (int k = 0; k < 3; ++k) {
            saved[c][k] = TCustomerSettings::mCustomerColors[c][k];
            // Colour c has red c x 30 + 30; grey and black would show 180 and 210.
            TCustomerSettings::mCustomerColors[c][k] = k == 0 ? (c * 30 + 30) / 255.0f : 0.0f;
        }
    }
    std::vector<bool> seen(7, false);
    TAnimRef doodle;
    // Enough draws that a colour missed by chance is out of the question (0.8^200).
    for (int i = 0; i < 200; ++i) {
        doodle = CreateCustomerDoodle("customers/tall/anim.anm");
        // Red leads back to the table row: 90 gives (90 - 30) / 30 = 2. The check below refuses a
        // red off this grid before it is used as an index.
        int red = doodle->GetTint().Red();
        ASSERT_EQ((red - 30) % 30, 0) << red;
        seen[size_t((red - 30) / 30)] = true;
    }
    for (int c = 0; c < 7; ++c) {
        // The first five rows must all turn up; rows 5 and 6, grey and black, must not.
        EXPECT_EQ(seen[size_t(c)], c < 5) << c;
    }
    for (int c = 0; c < 7; ++c) {
        for (int k = 0; k < 3; ++k) {
            TCustomerSettings::mCustomerColors[c][k] = saved[c][k];
        }
    }

    // The new doodle already has a frame to show, so no SetCurrentFrame is needed. The upload must
    // come before BeginDraw.
    doodle->UploadToVRAM();
    ASSERT_TRUE(doodle->GetFrameTexture());
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    mRenderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1), boost::shared_ptr<TTexture>());
    ASSERT_TRUE(mRenderer->Begin2d());
    DrawCustomerDoodle(*doodle, TDrawSpec(TVec2(100, 400)));
    mRenderer->End2d();
    // Scaled by 125 / 180: 14 x 125 above the point.
    EXPECT_NE(TTestDisplay::Pixel(100, 280).Red(), 0);
    EXPECT_NE(TTestDisplay::Pixel(100, 398).Red(), 0);
    // Unscaled, the figure would reach up to y 220 and cover this pixel. Scaled, its top is at 400
    // - 125 = 275.
    EXPECT_EQ(TTestDisplay::Pixel(100, 270).Red(), 0);
    EXPECT_EQ(TTestDisplay::Pixel(100, 402).Red(), 0);
    // The width shrinks as well: unscaled the figure would reach x 109, scaled it ends near 107.
    EXPECT_EQ(TTestDisplay::Pixel(108, 350).Red(), 0);
    mRenderer->EndDraw(true);
}

TEST_F(CustomerAnimationTest, AnAnimationOutlivingItsManagerTakesTheSheetAgain) {
    TAnimRef anim = Shown(kTint, 0);
    ASSERT_TRUE(anim->GetFrameTexture());
    // A loader renews the manager: the old sheet copy is freed.
    TCustomerAnimationManager::Initialize();
    // The animation was made under the old manager. A change of frame makes it upload, and for
    // that it needs a sheet from the new one.
    anim->SetCurrentFrame(1);
    anim->UploadToVRAM();
    ASSERT_TRUE(anim->GetFrameTexture());
    EXPECT_EQ(anim->GetShownFrame(), 1);
    EXPECT_EQ(unsigned(TexturePixel(anim->GetFrameTexture(), 10, 10)), unsigned(kTint));
    // The new manager started without sheets, so this entry was loaded again for the old
    // animation. The instance is fetched anew because the earlier one has been replaced.
    EXPECT_EQ(TCustomerAnimationManager::GetInstance()->mSheets.size(), 1u);
}

}  // namespace
