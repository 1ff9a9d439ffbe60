// Memory-held animations over real ".anm" files and PNG sheets, on a window under Xvfb:
// frame textures the size of the largest frame, the cache shared by file and frame, frame
// sources, and uploads kept out of the drawing of a frame.
#include "people/ram_animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "graphics/gl/gl_texture_data.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "people/paper_doll.h"
#include "platform/platform.h"
#include "support/asset_files.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_platform.h"

namespace {

using qztest::TAnmFile;
using qztest::TAnmFrame;
using qztest::TTestDisplay;
typedef boost::shared_ptr<TRamAnimation> TRamRef;

TColor32 const kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255);

bool Same(TColor32 a, TColor32 b) {
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue() &&
           a.Alpha() == b.Alpha();
}

// A sheet of a 40 x 60 frame at (0, 0) in the first colour and a 50 x 64 frame at (40, 0) in
// the second; the rest transparent.
std::vector<TColor32> Sheet(TColor32 first, TColor32 second) {
    std::vector<TColor32> pixels(90 * 64, TColor32(0u));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 90; ++x) {
            if (x < 40 && y < 60) {
                pixels[size_t(y * 90 + x)] = first;
            } else if (x >= 40) {
                pixels[size_t(y * 90 + x)] = second;
            }
        }
    }
    return pixels;
}

TAnmFile TwoFrames(std::string const& image) {
    TAnmFile anm;
    anm.name = "walk";
    anm.image = image;
    TAnmFrame small;
    small.width = 40;
    small.height = 60;
    small.regX = 20;
    small.regY = 30;
    TAnmFrame large;
    large.x = 40;
    large.width = 50;
    large.height = 64;
    large.regX = 25;
    large.regY = 32;
    anm.frames = {small, large};
    return anm;
}

class RamAnimationTest : public testing::Test {
protected:
    RamAnimationTest() {
        TRamAnimation::ClearCache();
        WritePicture("ramanimation.png", 4, 4, std::vector<TColor32>(16, TColor32(0u)));
        WritePicture("anims/walk.png", 90, 64, Sheet(kRed, kGreen));
        WritePicture("anims/blue.png", 90, 64, Sheet(kBlue, kBlue));
        mPlatform.WriteAsset("anims/walk.anm", qztest::AnmBytes(TwoFrames("walk.png")));
    }
    ~RamAnimationTest() override { TRamAnimation::ClearCache(); }

    void WritePicture(std::string const& name, int w, int h, std::vector<TColor32> const& px) {
        mPlatform.WriteAsset(name, "");
        EXPECT_TRUE(qztest::WritePng(mPlatform.AssetPath(name), w, h, px));
        mPlatform.Rescan();
    }

    // The texture's pixel, read back from its surface.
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

    qztest::TTestPlatform mPlatform;
    TTestDisplay mDisplay;
    qztest::ManualTimer mTimer{1000};
    TRenderer* mRenderer = TRenderer::GetInstance();
};

TEST_F(RamAnimationTest, FramesUploadIntoTexturesOfTheLargestFrame) {
    TRamRef anim = TRamAnimation::Create("anims/walk.anm", "", 0, "");
    ASSERT_TRUE(anim->GetAnimatedTexture());
    ASSERT_TRUE(anim->GetSheet());
    EXPECT_EQ(anim->GetLargestWidth(), 50);
    EXPECT_EQ(anim->GetLargestHeight(), 64);

    anim->SetCurrentFrame(0);
    anim->UploadToVRAM();
    boost::shared_ptr<TTexture> small = anim->GetFrameTexture();
    ASSERT_TRUE(small);
    EXPECT_EQ(small->GetWidth(), 50u);
    EXPECT_EQ(small->GetHeight(), 64u);
    // The 40 x 60 frame lies at (5, 2).
    EXPECT_TRUE(Same(TexturePixel(small, 5, 2), kRed));
    EXPECT_TRUE(Same(TexturePixel(small, 44, 61), kRed));
    EXPECT_EQ(TexturePixel(small, 4, 2).Alpha(), 0);
    EXPECT_EQ(TexturePixel(small, 45, 62).Alpha(), 0);
    EXPECT_FLOAT_EQ(anim->GetCenter().x, 25.0f);
    EXPECT_FLOAT_EQ(anim->GetCenter().y, 32.0f);

    anim->SetCurrentFrame(1);
    anim->UploadToVRAM();
    EXPECT_NE(anim->GetFrameTexture(), small);
    EXPECT_TRUE(Same(TexturePixel(anim->GetFrameTexture(), 0, 0), kGreen));
    EXPECT_EQ(TRamAnimation::GetCacheSize(), 2u);
    EXPECT_EQ(TRamAnimation::GetHandle("anims/walk.anm", 1), str("anims/walk.anm[1]"));
    EXPECT_EQ(TRamAnimation::GetCachedTexture("anims/walk.anm", 1), anim->GetFrameTexture());

    // Drawn with the frame's registration point at the sprite's position.
    anim->SetCurrentFrame(0);
    anim->UploadToVRAM();
    anim->mDrawSpec = TDrawSpec(TVec2(100, 100));
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    mRenderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1), boost::shared_ptr<TTexture>());
    ASSERT_TRUE(mRenderer->Begin2d());
    anim->Draw(TDrawSpec(), -1);
    mRenderer->End2d();
    EXPECT_TRUE(Same(TTestDisplay::Pixel(80, 70), kRed));
    EXPECT_TRUE(Same(TTestDisplay::Pixel(119, 129), kRed));
    EXPECT_EQ(TTestDisplay::Pixel(79, 70).Red(), 0);
    EXPECT_EQ(TTestDisplay::Pixel(120, 129).Red(), 0);
    mRenderer->EndDraw(true);
}

TEST_F(RamAnimationTest, TheCacheIsSharedByFileAndFrame) {
    TRamRef first = TRamAnimation::Create("anims/walk.anm", "", 0, "");
    first->SetCurrentFrame(0);
    first->UploadToVRAM();
    boost::shared_ptr<TTexture> shown = first->GetFrameTexture();
    ASSERT_TRUE(shown);

    // The same frame again copies nothing: a sheet painted over since does not show.
    TColor32* pixels = nullptr;
    unsigned pitch = 0;
    ASSERT_TRUE(first->GetSheet()->Lock(&pixels, &pitch));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 90; ++x) {
            pixels[size_t(y) * pitch + size_t(x)] = kBlue;
        }
    }
    first->GetSheet()->Unlock();
    first->UploadToVRAM();
    EXPECT_EQ(first->GetFrameTexture(), shown);
    EXPECT_TRUE(Same(TexturePixel(shown, 5, 2), kRed));

    // A second animation of the file with a blue sheet of its own shows the first one's frame.
    TRamRef second = TRamAnimation::Create("anims/walk.anm", "anims/blue", 0, "");
    ASSERT_TRUE(second->GetSheet());
    EXPECT_NE(second->GetSheet(), first->GetSheet());
    second->SetCurrentFrame(0);
    second->UploadToVRAM();
    EXPECT_EQ(second->GetFrameTexture(), shown);
    EXPECT_EQ(TRamAnimation::GetCacheSize(), 1u);

    // A frame at or past the count uploads nothing and keeps the previous texture.
    for (int frame : {2, 7}) {
        second->SetCurrentFrame(frame);
        second->UploadToVRAM();
        EXPECT_EQ(second->GetFrameTexture(), shown) << frame;
        EXPECT_EQ(second->GetUploadedFrame(), 0) << frame;
    }
    EXPECT_EQ(TRamAnimation::GetCacheSize(), 1u);

    // After a clear the frame shown stays; the next change makes a new texture.
    TRamAnimation::ClearCache();
    EXPECT_EQ(TRamAnimation::GetCacheSize(), 0u);
    first->UploadToVRAM();
    EXPECT_EQ(first->GetFrameTexture(), shown);
    first->SetCurrentFrame(1);
    first->UploadToVRAM();
    first->SetCurrentFrame(0);
    first->UploadToVRAM();
    EXPECT_NE(first->GetFrameTexture(), shown);
    EXPECT_EQ(TRamAnimation::GetCacheSize(), 2u);
    // The new frame comes from the sheet as it is now.
    EXPECT_TRUE(Same(TexturePixel(first->GetFrameTexture(), 5, 2), kBlue));
}

TEST_F(RamAnimationTest, AFrameSourceWinsAndNothingUploadsDuringADraw) {
    TRamRef body = TRamAnimation::Create("anims/walk.anm", "", 0, "");
    TRamRef layer = TRamAnimation::Create("anims/walk.anm", "", 0, "");
    body->SetCurrentFrame(0);
    layer->SetCurrentFrame(0);
    layer->SetFrameSource(body, 1);
    layer->UploadToVRAM();
    EXPECT_EQ(layer->GetUploadedFrame(), 1);

    // The update task runs in the draw pass before the frame begins.
    body->SetCurrentFrame(1);
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    body->UploadToVRAM();
    EXPECT_EQ(body->GetUploadedFrame(), -1);
    EXPECT_FALSE(body->GetFrameTexture());
    mRenderer->EndDraw(true);
    mPlatform.Get()->GetTaskList()->DoAll(TTask::kContextDraw);
    EXPECT_EQ(body->GetUploadedFrame(), 1);
    EXPECT_TRUE(body->GetFrameTexture());

    // The refresh listener forces the next upload to fetch the frame again.
    TRamAnimationRefresh refresh(body.get());
    EXPECT_TRUE(refresh.DoTask());
    EXPECT_EQ(body->GetUploadedFrame(), -1);
    body->UploadToVRAM();
    EXPECT_EQ(body->GetUploadedFrame(), 1);
}

TEST_F(RamAnimationTest, TheSheetIsFoundByTheAnimationsNameOrBesideIt) {
    mPlatform.WriteAsset("ui/heatring.anm", qztest::AnmBytes(TwoFrames("heatring.png")));
    WritePicture("ui/heatring.png", 90, 64, Sheet(kRed, kGreen));
    TRamRef ring = TRamAnimation::Create("ui/heatring", "", 0, "");
    ASSERT_TRUE(ring->GetSheet());
    EXPECT_EQ(ring->GetSheet(), TTexture::Get("ui/heatring?slow", 0));

    // A texture name that is no file of its own is taken from the animation's folder.
    mPlatform.WriteAsset("paper/top1/top1.anm", qztest::AnmBytes(TwoFrames("top1.png")));
    WritePicture("paper/top1/top1.png", 90, 64, Sheet(kGreen, kRed));
    TRamRef top = TRamAnimation::Create("paper/top1/top1.anm", "top1.png?2", 0, "");
    ASSERT_TRUE(top->GetSheet());
    EXPECT_EQ(top->GetSheet(), TTexture::Get("paper/top1/top1.png?2,slow", 0));

    // A missing animation draws and uploads nothing.
    TRamRef missing = TRamAnimation::Create("anims/none.anm", "", 0, "");
    EXPECT_FALSE(missing->GetAnimatedTexture());
    missing->UploadToVRAM();
    EXPECT_FALSE(missing->GetFrameTexture());
}

}  // namespace

namespace {

// Frames in the paper doll's way: tintable shades (red and blue alike, green apart), others
// that stay, and transparent black around them.
TColor32 DollPixel(int x, int y) {
    if ((x + y) % 7 == 0) {
        return TColor32(0u);
    }
    unsigned char shade = (unsigned char)(60 + (x * 3 + y) % 180);
    return (x / 5 + y / 4) % 2 ? TColor32(shade, (unsigned char)(shade / 3), shade, 255)
                               : TColor32((unsigned char)(x * 5), (unsigned char)(y * 3), 40,
                                          (unsigned char)(128 + x));
}

// The two frames of TwoFrames drawn at (left, top) of a sheet of width x height.
std::vector<TColor32> DollSheet(int width, int height, int left, int top) {
    std::vector<TColor32> pixels(size_t(width) * size_t(height), TColor32(0u));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 90; ++x) {
            if (x >= 40 || y < 60) {
                pixels[size_t(y + top) * size_t(width) + size_t(x + left)] = DollPixel(x, y);
            }
        }
    }
    return pixels;
}

std::vector<TColor32> Texels(boost::shared_ptr<TTexture> const& texture) {
    TColor32* pixels = nullptr;
    unsigned pitch = 0;
    if (!texture || !texture->Lock(&pixels, &pitch)) {
        ADD_FAILURE() << "the texture cannot be locked";
        return {};
    }
    std::vector<TColor32> texels;
    for (unsigned y = 0; y < texture->GetHeight(); ++y) {
        texels.insert(texels.end(), pixels + size_t(y) * pitch,
                      pixels + size_t(y) * pitch + texture->GetWidth());
    }
    texture->Unlock();
    return texels;
}

}  // namespace

// A sheet of the paper doll's size is tinted, then kept as runs of its pixels: every frame cut
// from it, after the cache was cleared or the textures refreshed, is the frame a plain sheet
// of the same pixels gives.
TEST_F(RamAnimationTest, APackedTintedSheetCutsTheSameFramesAfterACacheClear) {
    int const left = 700, top = 400;
    WritePicture("anims/doll/plain.png", 90, 64, DollSheet(90, 64, 0, 0));
    WritePicture("anims/doll/large.png", 1008, 520, DollSheet(1008, 520, left, top));
    mPlatform.WriteAsset("anims/doll/plain.anm", qztest::AnmBytes(TwoFrames("plain.png")));
    TAnmFile large = TwoFrames("large.png");
    for (TAnmFrame& frame : large.frames) {
        frame.x += left;
        frame.y += top;
    }
    mPlatform.WriteAsset("anims/doll/large.anm", qztest::AnmBytes(large));
    mPlatform.Rescan();

    TColor const colour(0.9f, 0.4f, 0.2f, 1.0f);
    TRamRef plain = TRamAnimation::Create("anims/doll/plain.anm", "plain.png?2", 0, "");
    TRamRef packed = TRamAnimation::Create("anims/doll/large.anm", "large.png?2", 0, "");
    ASSERT_TRUE(plain->GetSheet() && packed->GetSheet());
    TPaperDoll::TintClothing(plain->GetSheet(), &colour);
    TPaperDoll::TintClothing(packed->GetSheet(), &colour);
    auto* data = static_cast<TGLTextureData*>(packed->GetSheet()->GetTextureData());
    EXPECT_TRUE(data->IsPacked());
    EXPECT_LT(data->GetSoftwareBytes(), size_t(1024) * 1024);

    std::vector<std::vector<TColor32>> want;
    for (int frame = 0; frame < 2; ++frame) {
        plain->SetCurrentFrame(frame);
        plain->UploadToVRAM();
        want.push_back(Texels(plain->GetFrameTexture()));
        ASSERT_EQ(want.back().size(), 50u * 64u);
    }
    auto shows = [&](int frame) {
        packed->SetCurrentFrame(frame);
        packed->UploadToVRAM();
        EXPECT_EQ(packed->GetUploadedFrame(), frame);
        return Texels(packed->GetFrameTexture()) == want[size_t(frame)];
    };
    EXPECT_TRUE(shows(0));
    EXPECT_TRUE(shows(1));
    boost::shared_ptr<TTexture> before = packed->GetFrameTexture();
    TRamAnimation::ClearCache();
    EXPECT_TRUE(shows(0));
    EXPECT_TRUE(shows(1));
    EXPECT_NE(packed->GetFrameTexture(), before) << "cut again from the sheet";
    // After the textures were lost: the refresh listener has the frame uploaded afresh.
    TRamAnimation::ClearCache();
    TRamAnimationRefresh(packed.get()).DoTask();
    EXPECT_EQ(packed->GetUploadedFrame(), -1);
    EXPECT_TRUE(shows(1));
    EXPECT_TRUE(data->IsPacked());
}
