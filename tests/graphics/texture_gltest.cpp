// Textures on a real window under Xvfb: image files written by libpng and by ImageMagick,
// loaded by name into surfaces, drawn as sprites, locked, copied and saved, and read back pixel
// by pixel. A platform provides the asset manager that caches textures by handle.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/asset_manager.h"
#include "files/file.h"
#include "graphics/gl/gl_display_handler.h"
#include "graphics/gl/gl_texture_data.h"
#include "graphics/renderer.h"
#include "graphics/system_cursor.h"
#include "graphics/texture.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace {

using qztest::TTestDisplay;

// The tests depend on shared ownership: a texture leaves the cache when the last of these
// references is reset, so a forgotten one keeps the old texture findable.
typedef boost::shared_ptr<TTexture> TTextureRef;

// Pixels in TColor32 order (bytes blue, green, red, alpha), rows top first.
struct TImage {
    // The three fields belong together: pixels holds width * height entries with no gap between
    // rows, unlike a locked texture, whose rows are pitch entries apart.
    int width = 0;
    int height = 0;
    std::vector<TColor32> pixels;

    // The empty image, 0 x 0 with no pixels; ReadPng returns it when a file cannot be opened.
    TImage() {}
    // With no fill given, the image starts as transparent black. Each factor is widened before the
    // multiplication, so the product is not computed in int.
    TImage(int w, int h, TColor32 fill = TColor32(0u))
        : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    // Row by row from the top: in an image 40 wide, (3, 2) is entry 2 * 40 + 3 = 83. There is no
    // range check, so callers must stay inside the image.
    TColor32& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    TColor32 at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Every pixel different, with alpha running through its range.
TImage Pattern(int width, int height) {
    // The casts keep the low eight bits, so the channels wrap round in larger images. Pixel (3, 4)
    // is red 25, green 23, blue 21, alpha 43. Tests call this again to know what a pixel of the
    // file must be.
    TImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.at(x, y) = TColor32((unsigned char)(x * 7 + y), (unsigned char)(y * 5 + 3),
                                      (unsigned char)((x + y) * 3), (unsigned char)(x * 13 + y));
        }
    }
    return image;
}

// Alpha is ignored, which suits images written as RGB and pixels read from the display. The
// tolerance is inclusive and applies to each channel by itself; 0 demands equality.
bool SameRgb(TColor32 a, TColor32 b, int tolerance = 0) {
    return std::abs(a.Red() - b.Red()) <= tolerance &&
           std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

// Channels come out as red, green, blue, alpha. Besides failure messages, the preload test builds
// its whole-image comparison from this text.
std::string Describe(TColor32 c) {
    return "(" + std::to_string(c.Red()) + ", " + std::to_string(c.Green()) + ", " +
           std::to_string(c.Blue()) + ", " + std::to_string(c.Alpha()) + ")";
}

// Reads one pixel through a full Lock and Unlock pair. Pitch counts pixels, not bytes, and the
// coordinates may go past the image into the surface's padding, which some tests read on purpose.
TColor32 TexturePixel(TTextureRef const& texture, int x, int y) {
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    // An EXPECT because ASSERT macros return without a value and so cannot be used in a function
    // that returns a colour.
    EXPECT_TRUE(texture->Lock(&pixels, &pitch));
    TColor32 pixel = pixels[size_t(y) * pitch + size_t(x)];
    texture->Unlock();
    return pixel;
}

// Gives each test its own folders, platform and 800 x 600 window. Members are built in the order
// they are declared, and that order matters: root folder, old directory and timer must exist
// before the platform, and the platform before the display, whose singletons are looked up last.
class TextureTest : public testing::Test {
protected:
    // StartPlatform runs while members are still being initialised. It may use mRoot, mOldCwd and
    // mTimer, which are declared earlier, but not mDisplay, mRenderer or mHandler, which are not
    // yet built.
    TextureTest() : mPlatform(StartPlatform()) {}

    // The display goes first and the platform after it, the reverse of their creation. Both are
    // reset by hand so that they are gone before the directory and the static settings are put
    // back; mRoot is destroyed only after this body.
    ~TextureTest() override {
        mDisplay.reset();
        mPlatform.reset();
        // Records a failure without leaving the destructor, so the static settings below are still
        // cleared.
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        // These are statics shared by the whole process; left set, they would carry this test's
        // temporary folders into the next one.
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    // Returns a raw pointer that mPlatform takes over at once. The current directory is saved
    // before the platform is made, since the destructor has to go back to it.
    TPlatform* StartPlatform() {
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        // Parent folders are created along with the leaves, so these four paths also make "res"
        // and "user". The "sub" folder serves the test of slashes and backslashes in names.
        for (char const* folder : {"res/assets", "user/sub", "common", "desktop"}) {
            std::filesystem::create_directories(mRoot.Join(folder));
        }
        TPlatformFolders folders;
        folders.mResource = mRoot.Join("res");
        folders.mUser = mRoot.Join("user");
        folders.mCommon = mRoot.Join("common");
        folders.mDesktop = mRoot.Join("desktop");
        // The platform data keeps to a pointer to mTimer, a member declared before mPlatform and
        // therefore destroyed after it.
        return new TPlatform(new TPlatformData(folders, &mTimer));
    }

    // The path on disk of what the engine calls "user:" plus the name, so "sub/a.png" here is the
    // file behind "user:sub/a.png".
    std::string UserPath(std::string const& name) const { return mRoot.Join("user/" + name); }

    // Through libpng: with alpha as RGBA, without as RGB.
    void WritePng(std::string const& name, TImage const& image, bool alpha = true) {
        // libpng's simplified interface wants the structure zeroed and the version set before any
        // call.
        png_image png = {};
        png.version = PNG_IMAGE_VERSION;
        png.width = png_uint_32(image.width);
        png.height = png_uint_32(image.height);
        // This describes the bytes in memory, not the file: blue first, as TColor32 stores them.
        // Without alpha the file gets no alpha channel at all, so a texture made from it can
        // report itself opaque.
        png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
        std::vector<unsigned char> bytes;
        for (TColor32 c : image.pixels) {
            bytes.push_back(c.Blue());
            bytes.push_back(c.Green());
            bytes.push_back(c.Red());
            if (alpha) {
                bytes.push_back(c.Alpha());
            }
        }
        // A row stride of 0 tells libpng that the rows are tightly packed. On failure the ASSERT
        // leaves only this helper; the calling test is marked as failed but runs on.
        ASSERT_TRUE(png_image_write_to_file(&png, UserPath(name).c_str(), 0, bytes.data(), 0,
                                            nullptr))
            << name << ": " << png.message;
    }

    // Through libpng, as RGBA.
    TImage ReadPng(std::string const& name) {
        // Reading takes two steps: the first call parses the header and gives the size, the second
        // decodes into a buffer made to that size. The caller gets a 0 x 0 image if the first
        // fails, and a full-sized one if only the second does.
        png_image png = {};
        png.version = PNG_IMAGE_VERSION;
        TImage image;
        if (!png_image_begin_read_from_file(&png, UserPath(name).c_str())) {
            ADD_FAILURE() << name << ": " << png.message;
            return image;
        }
        // Set between the two calls, because the first one fills in the file's own format. libpng
        // then converts whatever it finds to four bytes per pixel, blue first, which lets it write
        // straight into the TColor32 array.
        png.format = PNG_FORMAT_BGRA;
        image = TImage(int(png.width), int(png.height));
        if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
            ADD_FAILURE() << name << ": " << png.message;
        }
        return image;
    }

    // ImageMagick, an encoder that is not ours.
    bool Convert(std::string const& args) {
        // The line goes through a shell, so the caller must quote what the shell would interpret:
        // the parentheses of rgb(...) stand in single quotes. Error output is dropped; the exit
        // status alone tells success.
        std::string command = "convert " + args + " 2>/dev/null";
        return system(command.c_str()) == 0;
    }

    // The background is filled between BeginDraw and Begin2d, and an empty texture reference makes
    // the frame itself the target. Sprites can be drawn after this, and EndFrame must follow to
    // close both levels.
    void BeginFrame(TColor const& background) {
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        mRenderer->FillRect(TURect(0, 0, 800, 600), background, TTextureRef());
        ASSERT_TRUE(mRenderer->Begin2d());
    }
    // Closes in reverse order of BeginFrame. Tests read the display's pixels after this has run.
    void EndFrame() {
        mRenderer->End2d();
        mRenderer->EndDraw(true);
    }

    // Declared first, so the folders exist before the other members need them and outlast the
    // platform and display.
    qztest::TempDir mRoot;
    std::string mOldCwd;
    qztest::ManualTimer mTimer;
    std::unique_ptr<TPlatform> mPlatform;
    // The default initialisers run after the constructor's mPlatform entry, so the window opens
    // with the platform already up, and the two lookups below come after the window.
    std::unique_ptr<TTestDisplay> mDisplay{new TTestDisplay(800, 600)};
    TRenderer* mRenderer = TRenderer::GetInstance();
    TGLDisplayHandler* mHandler = TGLDisplayHandler::GetInstance();
};

// The same grey twice, as bytes for comparing and as fractions for filling: 60 / 255 comes back
// from the frame as 60.
TColor32 const kGrey(60, 60, 60, 255);
TColor const kGreyFill(60 / 255.0f, 60 / 255.0f, 60 / 255.0f, 1);

// The number passed to Get picks the alpha: with 4 the texture is opaque though the file has
// alpha, with 2 it has alpha, and 0 leaves the choice open. The handle carries ":a" for the alpha
// variant, so both variants of one file can be cached together.
TEST_F(TextureTest, GetCachesByHandleWhileHeld) {
    WritePng("a.png", Pattern(8, 8));
    WritePng("sub/a.png", Pattern(8, 8));

    TTextureRef opaque = TTexture::Get("user:a.png", 4);
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->HasAlpha());
    // 4 and 0 lead to the same handle, so the held opaque texture is returned as it is; the file's
    // alpha is not consulted again.
    EXPECT_EQ(TTexture::Get("user:a.png", 0), opaque);
    EXPECT_EQ(TTexture::InternalGet("user:a.png:tex"), opaque);
    EXPECT_FALSE(TTexture::Get("user:a.png", 0)->HasAlpha());

    TTextureRef alpha = TTexture::Get("user:a.png", 2);
    ASSERT_TRUE(alpha);
    EXPECT_NE(alpha, opaque);
    EXPECT_TRUE(alpha->HasAlpha());
    EXPECT_EQ(TTexture::InternalGet("user:a.png:a:tex"), alpha);

    // The file reports alpha, so it decides when the caller does not.
    TTextureRef simple = TTexture::GetSimple("user:a.png");
    ASSERT_TRUE(simple);
    EXPECT_TRUE(simple->IsSimple());
    EXPECT_TRUE(simple->HasAlpha());
    EXPECT_NE(simple, opaque);

    // Backslashes and slashes name one texture.
    TTextureRef sub = TTexture::Get("user:sub/a.png", 0);
    ASSERT_TRUE(sub);
    EXPECT_EQ(TTexture::Get("user:sub\\a.png", 0), sub);

    EXPECT_STREQ(opaque->GetTypeName(), "TTexture");
    EXPECT_TRUE(opaque->IsKindOf(TTexture::ClassId()));
    EXPECT_TRUE(opaque->IsKindOf(TAsset::ClassId()));
    // This copy to the base type shares ownership, so from here on the opaque texture has two
    // holders.
    boost::shared_ptr<TAsset> asset = opaque;
    EXPECT_EQ(TAsset::GetCast<TTexture>(asset), opaque);

    // Once nobody holds it, the cache forgets it.
    asset.reset();
    // Both holders must be gone before the entry dies. The alpha variant is still held and its
    // entry stays, which shows that the two are counted separately.
    opaque.reset();
    EXPECT_FALSE(TTexture::InternalGet("user:a.png:tex"));
    EXPECT_TRUE(TTexture::InternalGet("user:a.png:a:tex"));

    // Textures without a file are registered by address and leave when they go.
    TTextureRef made = TTexture::Create(16, 16, true);
    ASSERT_TRUE(made);
    // The handle is the object's address in hex plus ":tex:r". It is computed while the texture is
    // alive, because the lookup after the reset still needs it.
    str handle = str::getFormatted("%lx:tex:r", (unsigned long)(uintptr_t)made.get());
    EXPECT_EQ(TTexture::InternalGet(handle), made);
    // GetName joins the image name and the mask name with a dot; with neither, only the dot is
    // left.
    EXPECT_EQ(made->GetName(), str("."));
    made.reset();
    EXPECT_FALSE(TTexture::InternalGet(handle));
}

TEST_F(TextureTest, NamesFallBackToPngThenJpegAndOptionsStayInTheName) {
    // One flat colour at high quality keeps the JPEG loss small enough for the tolerance of 4 used
    // below.
    ASSERT_TRUE(Convert("-size 24x10 xc:'rgb(200,60,20)' -quality 95 " + UserPath("icon.jpg")));
    TTextureRef icon = TTexture::Get("user:icon", 0);
    ASSERT_TRUE(icon);
    // The name shows the file that was really found, with its extension. The last dot is the joint
    // to a mask name, empty here.
    EXPECT_EQ(icon->GetName(), str("user:icon.jpg."));
    EXPECT_EQ(icon->GetWidth(), 24u);
    EXPECT_EQ(icon->GetHeight(), 10u);
    EXPECT_FALSE(icon->HasAlpha()) << "JPEG reports no alpha";
    EXPECT_TRUE(SameRgb(TexturePixel(icon, 5, 5), TColor32(200, 60, 20, 255), 4));

    // Other options make another cached texture of the same file.
    TTextureRef second = TTexture::Get("user:icon?instance=2", 0);
    ASSERT_TRUE(second);
    EXPECT_NE(second, icon);
    // The extension that was found goes in front of the options, not at the end of the text.
    EXPECT_EQ(second->GetName(), str("user:icon.jpg?instance=2."));

    // A PNG beside it wins.
    WritePng("both.png", TImage(4, 4, TColor32(0, 255, 0, 255)));
    // The PNG is green and the JPEG red, and the name below tells which of the two was opened.
    ASSERT_TRUE(Convert("-size 4x4 xc:red " + UserPath("both.jpg")));
    TTextureRef both = TTexture::Get("user:both", 0);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetName(), str("user:both.png."));

    // Both damaged files begin with the right signature, so they pass for images at first and the
    // failure has to come from decoding the rest.
    mRoot.WriteFile("user/bad.png", "\x89PNG\r\n\x1a\n this is no image");
    mRoot.WriteFile("user/bad.jpg", "\xff\xd8\xff\xe0 nor this");
    // For "user:bad" both candidates are damaged, so no order of fallback could produce a texture.
    struct {
        char const* name;
        char const* why;
    } const failures[] = {
        {"user:nothing", "no file under any name"},
        {"user:nothing.png", "a named extension has no fallback"},
        {"user:icon.png", "a named extension has no fallback"},
        {"user:bad.png", "damaged PNG"},
        {"user:bad.jpg", "damaged JPEG"},
        {"user:bad", "damaged, found by fallback"},
    };
    // Each capture has to be closed before the next starts, since gtest allows one at a time. The
    // text is discarded; only the missing texture counts here.
    for (auto const& f : failures) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(TTexture::Get(f.name, 0)) << f.name << ": " << f.why;
        testing::internal::GetCapturedStderr();
    }
}

// The limit is on the side, not the area: 1024 x 1024 loads without the option while 1025 x 8, far
// fewer pixels, does not.
TEST_F(TextureTest, LargeImagesNeedTheSlowOption) {
    WritePng("square.png", TImage(1024, 1024, TColor32(1, 2, 3, 255)), false);
    WritePng("narrow.png", TImage(1025, 8, TColor32(1, 2, 3, 255)), false);
    WritePng("bg.png", Pattern(2000, 600), false);

    TTextureRef square = TTexture::Get("user:square.png", 0);
    ASSERT_TRUE(square);
    EXPECT_FALSE(square->GetTextureData()->mFlags & TTextureData::kSoftware);

    // Both refusals are captured in one log. The second goes through the fallback to "bg.png", so
    // the limit holds for names without an extension too.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TTexture::Get("user:narrow.png", 0));
    EXPECT_FALSE(TTexture::Get("user:bg", 0));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("slow"), std::string::npos) << log;

    // The same file that was just refused loads once the option is in the name.
    EXPECT_TRUE(TTexture::Get("user:narrow.png?slow", 0));
    TTextureRef bg = TTexture::Get("user:bg?slow", 0);
    ASSERT_TRUE(bg);
    TTextureData* data = bg->GetTextureData();
    EXPECT_TRUE(data->mFlags & TTextureData::kSoftware);
    // The slow option makes the texture simple even though it was asked for with Get and not
    // GetSimple.
    EXPECT_TRUE(bg->IsSimple());
    EXPECT_EQ(bg->GetName(), str("user:bg.png?slow."));
    EXPECT_EQ(bg->GetWidth(), 2000u);
    EXPECT_EQ(bg->GetHeight(), 600u);
    // A simple texture's height is only raised to a power of two.
    EXPECT_EQ(data->mSurfaceWidth, 2048u);
    EXPECT_EQ(data->mSurfaceHeight, 1024u);
    // The padding is half of what the surface has to spare: (2048 - 2000) / 2 = 24 across and
    // (1024 - 600) / 2 = 212 down.
    EXPECT_EQ(data->mXPadding, 24u);
    EXPECT_EQ(data->mYPadding, 212u);
    TImage pattern = Pattern(2000, 600);
    // The last pixel of the last row comes out right only if the row pitch is right for all the
    // rows above. Alpha is left out because the file was written as RGB.
    EXPECT_TRUE(SameRgb(TexturePixel(bg, 1999, 599), pattern.at(1999, 599)));
}

// The image is 900 wide against a display of 800, yet below the 1024 limit, so it needs no slow
// option to load. Its sides go up to 1024 each, leaving (1024 - 900) / 2 = 62 and (1024 - 600) / 2
// = 212 as padding.
TEST_F(TextureTest, SimpleTexturesWiderThanTheDisplayLiveInMainMemory) {
    WritePng("wide.png", TImage(900, 600, TColor32(9, 8, 7, 255)), false);
    TTextureRef wide = TTexture::GetSimple("user:wide.png");
    ASSERT_TRUE(wide);
    TTextureData* data = wide->GetTextureData();
    EXPECT_TRUE(data->mFlags & TTextureData::kSoftware);
    EXPECT_EQ(data->mSurfaceWidth, 1024u);
    EXPECT_EQ(data->mSurfaceHeight, 1024u);
    EXPECT_EQ(wide->GetWidth(), 900u);
    EXPECT_EQ(wide->GetHeight(), 600u);
    EXPECT_EQ(data->mXPadding, 62u);
    EXPECT_EQ(data->mYPadding, 212u);
    EXPECT_FALSE(wide->HasAlpha());

    // A drawn texture of the same size stays on the card.
    TTextureRef drawn = TTexture::Get("user:wide.png", 0);
    // Being simple is what sends the image to main memory: the same file through Get gives a
    // separate texture without the software flag.
    ASSERT_TRUE(drawn);
    EXPECT_FALSE(drawn->GetTextureData()->mFlags & TTextureData::kSoftware);
}

// Draws one sheet in several ways in a single frame, then checks pixels just inside and just
// outside each expected outline, where an error of one pixel shows.
TEST_F(TextureTest, SpritesLandOnTheRightPixels) {
    // 40 x 20 in quadrants: red, green over blue, white.
    TImage quadrants(40, 20);
    // Four different colours make any flip or turn visible, which a plain or symmetric picture
    // would hide.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            quadrants.at(x, y) = y < 10 ? (x < 20 ? TColor32(255, 0, 0, 255)
                                                  : TColor32(0, 255, 0, 255))
                                        : (x < 20 ? TColor32(0, 0, 255, 255)
                                                  : TColor32(255, 255, 255, 255));
        }
    }
    WritePng("quadrants.png", quadrants, false);
    TTextureRef sprite = TTexture::Get("user:quadrants.png", 0);
    ASSERT_TRUE(sprite);
    // A texture for drawing gets a square surface sized by its longer side: 40 needs 64, so the
    // height of 20 gets 64 as well.
    EXPECT_EQ(sprite->GetInternalSize().x, 64);
    EXPECT_EQ(sprite->GetInternalSize().y, 64);

    TColor32 const red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255),
        white(255, 255, 255, 255);
    BeginFrame(kGreyFill);
    // Centred on its position.
    sprite->DrawSprite(200, 150, 1, 1, 0, 0);
    // Mirrored left to right.
    sprite->DrawSprite(400, 150, 1, 1, 0, TDrawSpec::kMirrorX);
    // Twice the size.
    sprite->DrawSprite(200, 400, 1, 2, 0, 0);
    // A quarter turn: the top-left quadrant comes to the top-right.
    sprite->DrawSprite(400, 400, 1, 1, float(M_PI / 2), 0);
    // Only the green quadrant, its corner at the position.
    TDrawSpec spec(TVec2(600, 100));
    // The source rectangle is left, top, right, bottom, with the top left at its default. With
    // kUseCenter and no centre set, the position is the rectangle's corner, so 20 x 10 pixels
    // cover x 600 to 619 and y 100 to 109.
    spec.mFlags = TDrawSpec::kUseSourceRect | TDrawSpec::kUseCenter;
    spec.mSourceRect[0] = 20;
    spec.mSourceRect[2] = 40;
    spec.mSourceRect[3] = 10;
    sprite->DrawSprite(spec);
    // Simple textures are never sprites.
    TTextureRef simple = TTexture::GetSimple("user:quadrants.png");
    // Drawn inside the open frame like the others; the last probe expects plain background at this
    // place.
    simple->DrawSprite(600, 400, 1, 1, 0, 0);
    EndFrame();
    ASSERT_TRUE(TTestDisplay::SaveFrame("texture_sprites.png", 800, 600));

    // At (200, 150) the 40 x 20 image covers x 180 to 219 and y 140 to 159. Doubled at (200, 400)
    // it covers 160 to 239 and 380 to 419. Turned it is 20 x 40, x 390 to 409. The "turned" labels
    // name the quadrant in the unturned image, so red, its top-left, is expected at the upper
    // right.
    struct {
        int x, y;
        TColor32 want;
        char const* what;
    } const probes[] = {
        {180, 140, red, "top-left corner"},      {219, 140, green, "top-right corner"},
        {180, 159, blue, "bottom-left corner"},  {219, 159, white, "bottom-right corner"},
        {179, 145, kGrey, "left of it"},         {220, 145, kGrey, "right of it"},
        {200, 139, kGrey, "above it"},           {200, 160, kGrey, "below it"},
        {381, 141, green, "mirrored top-left"},  {418, 141, red, "mirrored top-right"},
        {161, 381, red, "scaled top-left"},      {238, 418, white, "scaled bottom-right"},
        {159, 381, kGrey, "left of scaled"},     {395, 385, blue, "turned: bottom-left"},
        {405, 385, red, "turned: top-left"},     {405, 415, green, "turned: top-right"},
        {600, 100, green, "source corner"},      {619, 109, green, "source far corner"},
        {620, 105, kGrey, "past the source"},    {605, 110, kGrey, "below the source"},
        {599, 105, kGrey, "before the source"},  {600, 400, kGrey, "the simple texture"},
    };
    for (auto const& p : probes) {
        TColor32 got = TTestDisplay::Pixel(p.x, p.y);
        EXPECT_TRUE(SameRgb(got, p.want, 2))
            << p.what << " at " << p.x << ", " << p.y << ": " << Describe(got);
    }
}

// Follows one image from file to texture, through a change under lock, and out to a file again,
// comparing all four channels without tolerance.
TEST_F(TextureTest, LockUnlockAndSaveRoundTripPngExactly) {
    TImage pattern = Pattern(37, 23);
    WritePng("pattern.png", pattern);
    TTextureRef texture = TTexture::Get("user:pattern.png", 0);
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->HasAlpha());

    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(texture->Lock(&pixels, &pitch));
    // The longer side, 37, needs a surface of 64, so rows are 64 pixels apart and not 37.
    EXPECT_EQ(pitch, 64u);
    int wrong = 0;
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) {
            // Counting the differences gives one failure with a total instead of up to 851
            // separate messages.
            wrong += pixels[y * pitch + x] != pattern.at(x, y);
        }
    }
    EXPECT_EQ(wrong, 0);
    pixels[4 * pitch + 3] = TColor32(1, 2, 3, 4);
    texture->Unlock();
    // The expected image gets the same change, so the comparison with the saved file below covers
    // the edit too.
    pattern.at(3, 4) = TColor32(1, 2, 3, 4);
    EXPECT_EQ(TexturePixel(texture, 3, 4), TColor32(1, 2, 3, 4)) << "the change went up";
    // Lock wants both places to write to; with either one null it refuses.
    EXPECT_FALSE(texture->Lock(&pixels, nullptr));
    EXPECT_FALSE(texture->Lock(nullptr, &pitch));

    ASSERT_TRUE(texture->Save("user:saved.png", 1.0f));
    TImage saved = ReadPng("saved.png");
    // The saved file has the size of the image, not of the 64 x 64 surface that holds it.
    ASSERT_EQ(saved.width, 37);
    ASSERT_EQ(saved.height, 23);
    EXPECT_TRUE(saved.pixels == pattern.pixels);

    // The suffix picks the format.
    ASSERT_TRUE(texture->Save("user:shot.jpg.png", 0.8f));
    // Only the last suffix counts. The first bytes of each file are checked, because the names
    // alone would not show which encoder ran.
    EXPECT_EQ(mRoot.ReadFile("user/shot.jpg.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    ASSERT_TRUE(texture->Save("user:shot.png.jpg", 1.0f));
    EXPECT_EQ(mRoot.ReadFile("user/shot.png.jpg").substr(0, 3), "\xff\xd8\xff");
    TTextureRef solid = TTexture::Create(16, 16, false);
    // The fractions become bytes as 0.8 * 255 = 204, 0.4 * 255 = 102 and 0.2 * 255 = 51, the
    // values expected after the trip through JPEG.
    mRenderer->FillRect(TURect(0, 0, 16, 16), TColor(0.8f, 0.4f, 0.2f, 1), solid);
    ASSERT_TRUE(solid->Save("user:solid.jpg", 1.0f));
    TTextureRef jpeg = TTexture::Get("user:solid.jpg", 0);
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(SameRgb(TexturePixel(jpeg, 9, 9), TColor32(204, 102, 51, 255), 3))
        << Describe(TexturePixel(jpeg, 9, 9));

    // An unsupported suffix gives false, a message and no file on disk, not even an empty one.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(texture->Save("user:shot.bmp", 1.0f));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("TTexture::Save only supports .jpg and .png files"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(UserPath("shot.bmp")));
}

// GetMerged takes colour from one file and alpha from another. The cases run from a good mask
// through one of the wrong size and a missing or damaged one to the mask that is found
// automatically.
TEST_F(TextureTest, MasksMergeTheirRedIntoTheAlpha) {
    ASSERT_TRUE(Convert("-size 32x16 xc:'rgb(40,80,160)' -quality 95 " + UserPath("card.jpg")));
    TImage mask(32, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Green falls with the row and blue is fixed, so an alpha taken from any channel but
            // red would give wrong numbers. Column 5 must give 5 * 8 = 40 and column 31 must give
            // 248.
            mask.at(x, y) = TColor32((unsigned char)(x * 8), (unsigned char)(255 - y), 7, 255);
        }
    }
    WritePng("cardmask.png", mask, false);

    // The mask name has no extension: JPEG is tried first, then PNG.
    TTextureRef card = TTexture::GetMerged("user:card.jpg", "user:cardmask", 0);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->HasAlpha());
    EXPECT_EQ(card->GetName(), str("user:card.jpg.user:cardmask.png"));
    for (int x : {0, 5, 31}) {
        TColor32 got = TexturePixel(card, x, 9);
        EXPECT_EQ(got.Alpha(), x * 8) << x;
        EXPECT_TRUE(SameRgb(got, TColor32(40, 80, 160, 255), 4)) << Describe(got);
    }
    // The handle keeps the mask name as the caller wrote it, without extension, while GetName
    // above shows the file that was found.
    EXPECT_EQ(TTexture::InternalGet("user:card.jpg:user:cardmask:tex"), card);

    // An image mask made by ImageMagick, of another size: ignored.
    ASSERT_TRUE(Convert("-size 64x64 xc:black " + UserPath("bigmask.png")));
    // The mask is 64 x 64 and the card 32 x 16. Had the black mask been used, alpha would be 0;
    // 255 shows that it was left out and the card still loaded.
    TTextureRef unmasked = TTexture::GetMerged("user:card.jpg", "user:bigmask.png", 0);
    ASSERT_TRUE(unmasked);
    EXPECT_EQ(TexturePixel(unmasked, 5, 5).Alpha(), 255);

    mRoot.WriteFile("user/badmask.png", "\x89PNG\r\n\x1a\n broken");
    testing::internal::CaptureStderr();
    // A mask that is missing or cannot be decoded fails the whole load, unlike one that merely has
    // the wrong size.
    EXPECT_FALSE(TTexture::GetMerged("user:card.jpg", "user:nomask", 0));
    EXPECT_FALSE(TTexture::GetMerged("user:card.jpg", "user:badmask.png", 0));
    testing::internal::GetCapturedStderr();

    // "automergemask": a JPEG takes the ".mask.png" beside it.
    ASSERT_TRUE(Convert("-size 16x16 xc:'rgb(250,250,250)' " + UserPath("x.jpg")));
    // Red is 16 times the row, so the pixel in row 10 must end with alpha 160. The size matches
    // x.jpg, as a mismatched mask would be ignored.
    TImage companion(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            companion.at(x, y) = TColor32((unsigned char)(y * 16), 0, 0, 255);
        }
    }
    WritePng("x.mask.png", companion, false);
    TTextureRef plain = TTexture::Get("user:x.jpg", 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(TexturePixel(plain, 3, 10).Alpha(), 255) << "off by default";
    // Let go before the setting changes: while it is held, the next Get of this name would return
    // the cached texture without a mask.
    plain.reset();

    // The destructor clears the configuration map, so the setting does not reach other tests.
    TPlatform::SetConfig(TPlatform::kAutoMergeMask, "1");
    TTextureRef merged = TTexture::Get("user:x.jpg", 0);
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->HasAlpha());
    EXPECT_EQ(merged->GetName(), str("user:x.jpg.user:x.mask.png"));
    EXPECT_EQ(TexturePixel(merged, 3, 10).Alpha(), 160);
    // Asked for alpha, it still gets the mask's pixels but ends without the alpha flag.
    TTextureRef asked = TTexture::Get("user:x.jpg", 2);
    // Asked for with 2, this variant has its own handle, so the merged texture still held above is
    // not returned in its place.
    ASSERT_TRUE(asked);
    EXPECT_FALSE(asked->HasAlpha());
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(asked->Lock(&pixels, &pitch));
    // Read while the lock is still held: for a texture without the alpha flag, Unlock sets the
    // image's alpha to 255.
    EXPECT_EQ(pixels[10 * pitch + 3].Alpha(), 160);
    asked->Unlock();
}

// Covers CopyPixels from a software surface to the frame and to a texture, including clipping at
// the target's edge and the two cases in which nothing may be copied.
TEST_F(TextureTest, SlowImagesAreCopiedFromMainMemory) {
    TImage pattern = Pattern(2000, 600);
    WritePng("wide.png", pattern, false);
    TTextureRef wide = TTexture::Get("user:wide.png?slow", 0);
    ASSERT_TRUE(wide);
    ASSERT_TRUE(wide->GetTextureData()->mFlags & TTextureData::kSoftware);

    // To the frame, outside any draw.
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    // The grey is drawn in a finished frame of its own, so the copy that follows happens outside a
    // draw and changed pixels stand out.
    mRenderer->FillRect(TURect(0, 0, 800, 600), kGreyFill, TTextureRef());
    mRenderer->EndDraw(true);
    // Right and bottom are exclusive, so this is 100 x 80 pixels. Copied to (50, 60) they cover x
    // 50 to 149 and y 60 to 139; the probes take the corners and the pixels just beyond each side.
    TRect source(1000, 300, 1100, 380);
    wide->CopyPixels(50, 60, &source, TTextureRef());
    ASSERT_TRUE(TTestDisplay::SaveFrame("texture_slow_copy.png", 800, 600));
    struct {
        int x, y;
        TColor32 want;
    } const probes[] = {
        {50, 60, pattern.at(1000, 300)},   {149, 60, pattern.at(1099, 300)},
        {50, 139, pattern.at(1000, 379)},  {149, 139, pattern.at(1099, 379)},
        {120, 100, pattern.at(1070, 340)}, {49, 60, kGrey},
        {150, 60, kGrey},                  {50, 59, kGrey},
        {50, 140, kGrey},
    };
    for (auto const& p : probes) {
        TColor32 got = TTestDisplay::Pixel(p.x, p.y);
        EXPECT_TRUE(SameRgb(got, p.want)) << p.x << ", " << p.y << ": " << Describe(got);
    }
    // All of it: cut at the display's edge.
    wide->CopyPixels(0, 0, nullptr, TTextureRef());
    // A null rectangle means the whole image. Of its 2000 columns the display takes the first 800,
    // and no scaling happens: pixel (799, 599) is the same in both.
    EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(799, 599), pattern.at(799, 599)));
    EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(0, 0), pattern.at(0, 0)));

    // Into a texture, cut at its edge.
    TTextureRef target = TTexture::Create(128, 128, true);
    ASSERT_TRUE(target);
    // A part of 100 x 50. At (10, 20) it fits and covers x 10 to 109 and y 20 to 69; at (100, 100)
    // only 28 x 28 pixels fit into the target, ending with source pixel (1527, 127).
    TRect part(1500, 100, 1600, 150);
    wide->CopyPixels(10, 20, &part, target);
    wide->CopyPixels(100, 100, &part, target);
    // The file was written without alpha, so the copy is fully opaque. Setting the top byte of the
    // pattern's value, where alpha lies, gives the expected number.
    EXPECT_EQ(TexturePixel(target, 10, 20).value, pattern.at(1500, 100).value | 0xFF000000u);
    EXPECT_TRUE(SameRgb(TexturePixel(target, 99, 20), pattern.at(1589, 100)));
    EXPECT_TRUE(SameRgb(TexturePixel(target, 109, 69), pattern.at(1599, 149)));
    EXPECT_TRUE(SameRgb(TexturePixel(target, 127, 127), pattern.at(1527, 127)));
    EXPECT_EQ(TexturePixel(target, 9, 20).value, 0u);
    EXPECT_EQ(TexturePixel(target, 10, 70).value, 0u);

    // Nothing is copied into a software surface, nor inside a draw.
    TTextureRef gl = TTexture::Create(16, 16, false);
    // White differs from what the wide image has at (3, 3), so a copy that did take place would be
    // noticed.
    mRenderer->FillRect(TURect(0, 0, 16, 16), TColor(1, 1, 1, 1), gl);
    TColor32 before = TexturePixel(wide, 3, 3);
    gl->CopyPixels(0, 0, nullptr, wide);
    EXPECT_EQ(TexturePixel(wide, 3, 3), before);
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    // The 100 x 80 source would cover the target's corner, which the earlier copies left clear; it
    // has to stay 0 because a draw is open.
    wide->CopyPixels(0, 0, &source, target);
    mRenderer->EndDraw(false);
    EXPECT_EQ(TexturePixel(target, 0, 0).value, 0u);
}

// A sheet of frames as the animations have them: mostly transparent black, with frames of
// pixels of every kind, transparent ones of some colour among them.
TImage SparseSheet(int width, int height) {
    // Cells are 84 x 130. A cell is filled when its column plus its row divides by 3, and then
    // only in its columns 21 to 59. A pixel such as (21, 21) has alpha 21 ^ 21 = 0 but red 168, so
    // it is transparent and still not empty.
    TImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((x / 84 + y / 130) % 3 == 0 && x % 84 > 20 && x % 84 < 60) {
                image.at(x, y) = TColor32((unsigned char)(x * 7 + y), (unsigned char)(y * 5),
                                          (unsigned char)(x + 2 * y), (unsigned char)(x ^ y));
            }
        }
    }
    return image;
}

// A sparse software surface is stored packed. The test checks that packing saves memory, that
// copies give the same texels as the file, and that Lock and Unlock unpack and repack.
TEST_F(TextureTest, AMostlyEmptySlowImageKeepsOnlyItsPixelsAndCopiesThemAsBefore) {
    TImage sheet = SparseSheet(1008, 520);
    WritePng("sheet.png", sheet);
    TTextureRef packed = TTexture::Get("user:sheet.png?slow", 0);
    ASSERT_TRUE(packed);
    TGLTextureData* data = static_cast<TGLTextureData*>(packed->GetTextureData());
    ASSERT_TRUE(data->IsSoftware());
    EXPECT_EQ(data->mSurfaceWidth, 1024u);
    EXPECT_EQ(data->mSurfaceHeight, 1024u);
    EXPECT_TRUE(data->IsPacked());
    // Plain storage would take 1024 * 1024 * 4 bytes, 4 MiB; packed, the sheet has to stay under a
    // quarter of that.
    EXPECT_LT(data->GetSoftwareBytes(), size_t(1024) * 1024 * 4 / 4);

    // Frames copied into textures: every texel as in the file, the rest transparent black.
    struct {
        // Each rectangle is one whole cell. The first has pixels in it; the other two lie in empty
        // cells, since 3 + 1 and 11 + 3 do not divide by 3, and must come out clear.
        int left, top, right, bottom;
    } const frames[] = {{0, 0, 84, 130}, {252, 130, 336, 260}, {924, 390, 1008, 520}};
    for (auto const& f : frames) {
        TTextureRef frame = TTexture::Create(96, 140, true);
        ASSERT_TRUE(frame);
        TRect rect(f.left, f.top, f.right, f.bottom);
        // The 84 x 130 cell goes to (6, 5) in a 96 x 140 texture, leaving a margin on all four
        // sides where a stray write would be seen.
        packed->CopyPixels(6, 5, &rect, frame);
        TColor32* pixels = nullptr;
        unsigned int pitch = 0;
        ASSERT_TRUE(frame->Lock(&pixels, &pitch));
        for (int y = 0; y < 140; ++y) {
            for (int x = 0; x < 96; ++x) {
                // Goes back from the target to the sheet: for the first frame, target pixel (27,
                // 6) is sheet pixel (21, 1). Outside the copied rectangle the expected value is 0.
                int sx = f.left + x - 6, sy = f.top + y - 5;
                bool inside = sx >= f.left && sx < f.right && sy >= f.top && sy < f.bottom;
                uint32_t want = inside ? sheet.at(sx, sy).value : 0u;
                // Compares the full 32 bits, so the colour of transparent pixels counts as well.
                // The ASSERT ends the test at the first difference.
                ASSERT_EQ(pixels[size_t(y) * pitch + size_t(x)].value, want) << x << ", " << y;
            }
        }
        frame->Unlock();
    }

    // Onto the frame.
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    mRenderer->FillRect(TURect(0, 0, 800, 600), kGreyFill, TTextureRef());
    mRenderer->EndDraw(true);
    // Starts one column before the filled ones. At (100, 50) display column 100 shows sheet column
    // 20, which is empty, and must turn black and not stay grey: copying replaces the background
    // and does not blend.
    TRect source(20, 0, 60, 130);
    packed->CopyPixels(100, 50, &source, TTextureRef());
    for (int y : {50, 99, 179}) {
        for (int x : {100, 121, 139}) {
            EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(x, y), sheet.at(x - 80, y - 50)))
                << x << ", " << y;
        }
    }

    // Locked, the whole surface is there to change; unlocked, it packs again with the change.
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(packed->Lock(&pixels, &pitch));
    EXPECT_FALSE(data->IsPacked());
    ASSERT_EQ(pitch, 1024u);
    // The last filled column in the last row of the first cell, followed by a texel far below the
    // 520 rows of the sheet: unpacking restores both the image and the clear padding.
    EXPECT_EQ(pixels[size_t(129) * pitch + 59].value, sheet.at(59, 129).value);
    EXPECT_EQ(pixels[size_t(1000) * pitch + 1000].value, 0u);
    // Column 500 lies in cell column 5 of the top row, an empty cell, so the changed pixel is one
    // that packing had left out until now.
    pixels[size_t(3) * pitch + 500] = TColor32(1, 2, 3, 4);
    packed->Unlock();
    EXPECT_TRUE(data->IsPacked());
    // TexturePixel locks and unlocks too, so each of these reads takes the surface through another
    // round of unpacking and packing.
    EXPECT_EQ(TexturePixel(packed, 500, 3), TColor32(1, 2, 3, 4));
    EXPECT_EQ(TexturePixel(packed, 21, 1).value, sheet.at(21, 1).value);

    // A dense image stays plain.
    WritePng("dense.png", Pattern(1008, 520));
    TTextureRef dense = TTexture::Get("user:dense.png?slow", 0);
    ASSERT_TRUE(dense);
    // The slow option still puts the image in main memory, but the pattern fills nearly all of it
    // and packing is not used.
    EXPECT_FALSE(static_cast<TGLTextureData*>(dense->GetTextureData())->IsPacked());
    EXPECT_EQ(TexturePixel(dense, 1007, 519).value, Pattern(1008, 520).at(1007, 519).value);
}

TEST_F(TextureTest, TexturesCopyIntoTexturesAndOntoTheFrame) {
    TImage pattern = Pattern(64, 64);
    WritePng("source.png", pattern);
    // Loaded with 2 so that the alpha is kept; the comparisons with the pattern below are on all
    // four channels.
    TTextureRef source = TTexture::Get("user:source.png", 2);
    ASSERT_TRUE(source);
    TTextureRef target = TTexture::Create(64, 64, true);
    ASSERT_TRUE(target);

    // 32 x 24 pixels copied to (8, 4) cover x 8 to 39 and y 4 to 27, which is why the clear
    // neighbours are looked for at 7, 40 and 28.
    TRect rect(16, 16, 48, 40);
    source->CopyPixels(8, 4, &rect, target);
    EXPECT_EQ(TexturePixel(target, 8, 4), pattern.at(16, 16));
    EXPECT_EQ(TexturePixel(target, 39, 27), pattern.at(47, 39));
    EXPECT_EQ(TexturePixel(target, 7, 4).value, 0u);
    EXPECT_EQ(TexturePixel(target, 40, 27).value, 0u);
    EXPECT_EQ(TexturePixel(target, 8, 28).value, 0u);
    // A rectangle reaching past the image is cut to it; so is the copy at the target's edge.
    TRect past(-10, -10, 8, 8);
    // Only the part inside the image, 8 x 8, is copied, and it starts at the given position:
    // source pixel (0, 0) lands on (0, 40) and is not moved by the ten pixels cut away.
    source->CopyPixels(0, 40, &past, target);
    EXPECT_EQ(TexturePixel(target, 0, 40), pattern.at(0, 0));
    EXPECT_EQ(TexturePixel(target, 7, 47), pattern.at(7, 7));
    EXPECT_EQ(TexturePixel(target, 8, 47).value, 0u);
    // The whole image is offered at (60, 60), where just 4 x 4 pixels fit; the last one is source
    // pixel (3, 3).
    source->CopyPixels(60, 60, nullptr, target);
    EXPECT_EQ(TexturePixel(target, 63, 63), pattern.at(3, 3));

    // Onto the frame at (x, y), upright.
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    mRenderer->FillRect(TURect(0, 0, 800, 600), kGreyFill, TTextureRef());
    mRenderer->EndDraw(true);
    // The square covers (300, 200) to (331, 231). Checking the top-left and bottom-left corners
    // against their own source rows would reveal a copy turned upside down.
    TRect corner(0, 0, 32, 32);
    source->CopyPixels(300, 200, &corner, TTextureRef());
    EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(300, 200), pattern.at(0, 0)));
    EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(331, 200), pattern.at(31, 0)));
    EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(300, 231), pattern.at(0, 31)));
    EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(332, 200), kGrey));
    EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(300, 232), kGrey));
}

// The longer side, raised to a power of two, sets both sides of the surface. For 300 x 200 that is
// 512, with (512 - 300) / 2 = 106 and (512 - 200) / 2 = 156 as padding; 256 is a power of two
// already and needs none.
TEST_F(TextureTest, SurfacesArePaddedToPowersOfTwo) {
    struct {
        unsigned int width, height, surface, xPadding, yPadding;
    } const cases[] = {
        {300, 200, 512, 106, 156},
        {256, 256, 256, 0, 0},
        {640, 480, 1024, 192, 272},
        {1, 1, 1, 0, 0},
    };
    for (auto const& c : cases) {
        TTextureRef texture = TTexture::Create(c.width, c.height, false);
        ASSERT_TRUE(texture) << c.width;
        TTextureData* data = texture->GetTextureData();
        EXPECT_EQ(data->mSurfaceWidth, c.surface) << c.width;
        EXPECT_EQ(data->mSurfaceHeight, c.surface) << c.width;
        EXPECT_EQ(data->mXPadding, c.xPadding) << c.width;
        EXPECT_EQ(data->mYPadding, c.yPadding) << c.width;
        EXPECT_EQ(texture->GetWidth(), c.width);
        // The internal size is rounded up to an even number: a surface of 1 reports 2, while 512
        // stays 512.
        EXPECT_EQ(texture->GetInternalSize().x, int(c.surface + (c.surface & 1)));
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TTexture::Create(100000, 4, false)) << "no surface that wide";
    testing::internal::GetCapturedStderr();
}

TEST_F(TextureTest, UnlockFillsAndTheColourKey) {
    // Without the alpha flag, Unlock makes the image opaque but leaves the padding.
    TTextureRef opaque = TTexture::Create(3, 3, false);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(opaque->Lock(&pixels, &pitch));
    // 3 x 3 pixels live in a 4 x 4 surface, so the loop below writes all 16 texels, padding
    // included. Later reads at column or row 3 are reads of that padding.
    ASSERT_EQ(pitch, 4u);
    for (int i = 0; i < 16; ++i) {
        pixels[i] = TColor32(10, 20, 30, 40);
    }
    opaque->Unlock();
    EXPECT_EQ(TexturePixel(opaque, 2, 2), TColor32(10, 20, 30, 255));
    EXPECT_EQ(TexturePixel(opaque, 3, 3), TColor32(10, 20, 30, 40));
    EXPECT_EQ(TexturePixel(opaque, 3, 0), TColor32(10, 20, 30, 40));

    // Fills: opaque textures get alpha 1; rectangles are cut to the surface.
    mRenderer->FillRect(TURect(0, 0, 2, 2), TColor(1, 0, 0, 0.5f), opaque);
    // The fill asked for alpha 0.5, but the texture has no alpha flag and stores 255.
    EXPECT_EQ(TexturePixel(opaque, 1, 1), TColor32(255, 0, 0, 255));
    TTextureRef alpha = TTexture::Create(4, 4, true);
    EXPECT_EQ(TexturePixel(alpha, 3, 3).value, 0u) << "made clear";
    static_cast<TGLTextureData*>(alpha->GetTextureData())
        ->FillRect(-5, 2, 100, 100, TColor(0, 1, 0, 0.5f));
    // Half of 255 is 127.5, so the tolerance accepts either way of rounding. The rectangle began
    // at row 2, which leaves row 1 clear.
    EXPECT_NEAR(TexturePixel(alpha, 0, 2).Alpha(), 128, 1);
    EXPECT_EQ(TexturePixel(alpha, 3, 3).Green(), 255);
    EXPECT_EQ(TexturePixel(alpha, 3, 1).value, 0u);
    alpha->Clear();
    EXPECT_EQ(TexturePixel(alpha, 3, 3).value, 0u);

    WritePng("small.png", TImage(8, 8, TColor32(5, 5, 5, 255)), false);
    // The option puts even an 8 x 8 image in main memory, so the fill and clear below run on the
    // software path.
    TTextureRef software = TTexture::Get("user:small.png?slow", 0);
    ASSERT_TRUE(software);
    TGLTextureData* data = static_cast<TGLTextureData*>(software->GetTextureData());
    ASSERT_TRUE(data->IsSoftware());
    // Cut to the surface, this leaves rows 0 and 1 across the full width; the bottom edge of 2 is
    // exclusive, so row 2 keeps its old colour.
    data->FillRect(-3, -3, 1000, 2, TColor(0, 0, 1, 1));
    EXPECT_EQ(TexturePixel(software, 7, 1), TColor32(0, 0, 255, 255));
    EXPECT_EQ(TexturePixel(software, 7, 2), TColor32(5, 5, 5, 255));
    software->Clear();
    EXPECT_EQ(TexturePixel(software, 7, 7).value, 0u);

    // The colour key: exact magenta becomes transparent black, all else opaque; once only.
    TTextureRef cursor = TTexture::Create(4, 4, true);
    ASSERT_TRUE(cursor->Lock(&pixels, &pitch));
    // The first pixel is magenta with alpha 128, and it matches all the same because the key looks
    // at colour only. The second misses by one step of red and must stay, opaque.
    pixels[0] = TColor32(255, 0, 255, 128);
    pixels[1] = TColor32(254, 0, 255, 255);
    pixels[2] = TColor32(10, 20, 30, 40);
    cursor->Unlock();
    TGLTextureData* cursorData = static_cast<TGLTextureData*>(cursor->GetTextureData());
    cursorData->ProcessColor();
    EXPECT_TRUE(cursor->HasAlpha());
    EXPECT_EQ(TexturePixel(cursor, 0, 0).value, 0u);
    EXPECT_EQ(TexturePixel(cursor, 1, 0), TColor32(254, 0, 255, 255));
    EXPECT_EQ(TexturePixel(cursor, 2, 0), TColor32(10, 20, 30, 255));
    ASSERT_TRUE(cursor->Lock(&pixels, &pitch));
    // A magenta pixel written after the key has been applied: the second ProcessColor call must
    // leave it alone.
    pixels[3] = TColor32(255, 0, 255, 255);
    cursor->Unlock();
    cursorData->ProcessColor();
    EXPECT_EQ(TexturePixel(cursor, 3, 0), TColor32(255, 0, 255, 255));
}

TEST_F(TextureTest, MipmappedTexturesCarryTheirChain) {
    WritePng("chain.png", TImage(64, 64, TColor32(200, 100, 50, 255)), false);
    TTextureRef plain = TTexture::Get("user:chain.png", 0);
    // Passing 1 and naming the "mipmap" option both ask for a chain. The plain texture of the same
    // file stays separate and must have none.
    TTextureRef mipmapped = TTexture::Get("user:chain.png", 1);
    TTextureRef byOption = TTexture::Get("user:chain.png?mipmap", 0);
    ASSERT_TRUE(plain && mipmapped && byOption);
    EXPECT_NE(plain, mipmapped);
    // OpenGL reports a width of 0 for a level that was never defined, which is how the plain
    // texture is told apart. Level 3 of 64 is 64 / 8 = 8, and level 6 is the last, with 1.
    auto levelWidth = [](TTextureRef const& texture, int level) {
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D,
                      static_cast<TGLTextureData*>(texture->GetTextureData())->GetTextureName());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        return width;
    };
    EXPECT_EQ(levelWidth(mipmapped, 3), 8);
    EXPECT_EQ(levelWidth(byOption, 6), 1);
    EXPECT_EQ(levelWidth(plain, 1), 0);
    EXPECT_TRUE(SameRgb(TexturePixel(mipmapped, 10, 10), TColor32(200, 100, 50, 255)));

    BeginFrame(kGreyFill);
    // At a quarter of its size the sprite is 16 pixels wide and centred on 100, so column 110 is
    // already background.
    mipmapped->DrawSprite(100, 100, 1, 0.25f, 0, 0);
    EndFrame();
    EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(100, 100), TColor32(200, 100, 50, 255), 2));
    EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(110, 100), kGrey));
}

// Texture data whose surfaces can never be made.
class TNoSurfaceData : public TGLTextureData {
public:
    // Refuses each request and counts it, so the test can see how often the loader asked.
    bool CreateSurface(unsigned int, unsigned int, bool) override {
        ++mTries;
        return false;
    }
    // Would report success if called, but the test expects the count to stay 0: a surface that was
    // not made must not be filled.
    bool FillSurface(unsigned int, unsigned int, TColor32*) override {
        ++mFills;
        return true;
    }
    int mTries = 0;
    int mFills = 0;
};

TEST_F(TextureTest, AFailedSurfaceFailsTheLoad) {
    WritePng("fine.png", Pattern(8, 8));
    TNoSurfaceData data;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(data.LoadFile("user:fine.png", nullptr));
    std::string log = testing::internal::GetCapturedStderr();
    // One attempt and no retry, nothing filled and no name kept, while the log says which file it
    // was.
    EXPECT_EQ(data.mTries, 1);
    EXPECT_EQ(data.mFills, 0);
    EXPECT_EQ(data.mName, str(""));
    EXPECT_NE(log.find("user:fine.png"), std::string::npos) << log;
}

TEST_F(TextureTest, TheBuiltInCursorIsDrawnAtTheMouse) {
    // Makes the array available under a file name, so it can be loaded like a file on disk. The
    // cast only satisfies the parameter type.
    TFile::AddMemoryFile("__systemcursor__.png", const_cast<unsigned char*>(gCursor),
                         gCursorSize);
    TTextureRef cursor = TTexture::GetSimple("__systemcursor__.png");
    ASSERT_TRUE(cursor);
    EXPECT_TRUE(cursor->IsSimple());
    EXPECT_EQ(cursor->GetWidth(), 32u);
    EXPECT_EQ(cursor->GetHeight(), 32u);
    mHandler->SetCursor(cursor, TPoint(1, 1), false);
    EXPECT_TRUE(cursor->HasAlpha());

    TColor32 const black(0, 0, 0, 255), white(255, 255, 255, 255);
    // Two positions, so that the second round can show that the image follows the mouse and leaves
    // no trace at the first.
    for (TPoint mouse : {TPoint(200, 150), TPoint(500, 420)}) {
        mDisplay->mMouse = mouse;
        // The frame draws nothing except the background; the cursor seen afterwards is added by
        // the display handler.
        BeginFrame(kGreyFill);
        EndFrame();
        if (mouse.x == 500) {
            ASSERT_TRUE(TTestDisplay::SaveFrame("texture_cursor.png", 800, 600));
        }
        // The image's corner sits at the mouse: its tip (1, 1) one pixel in.
        EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(mouse.x + 1, mouse.y + 1), black));
        EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(mouse.x + 3, mouse.y + 8), white));
        EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(mouse.x, mouse.y), kGrey)) << "keyed out";
        EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(mouse.x + 20, mouse.y + 5), kGrey));
    }
    // In the first round (200 + 3, 150 + 8) was a white cursor pixel.
    EXPECT_TRUE(SameRgb(TTestDisplay::Pixel(203, 158), kGrey)) << "the cursor moved on";
    // Takes the cursor away again, so the handler does not go on using the texture after the test.
    mHandler->SetCursor(TTextureRef(), TPoint(), false);
}

// Decoded ahead on a worker thread, a PNG file gives the texture it gives when the texture
// decodes it: the same pixels, size and alpha, the same lines for a file that is damaged,
// warned about or refused.
TEST_F(TextureTest, APreloadedImageMakesTheTextureItsFileMakes) {
    WritePng("pattern.png", Pattern(40, 30));
    WritePng("opaque.png", Pattern(20, 50), false);
    // The bytes are cut at fixed places: the 8-byte signature and the 25-byte header chunk end at
    // 33, where a 15-byte text chunk is slipped in. The lengths are given explicitly because the
    // inserted bytes contain zeros.
    std::string pattern = mRoot.ReadFile("user/pattern.png");
    // An ancillary chunk with a wrong checksum: libpng warns and reads on.
    std::string warned = pattern.substr(0, 33) + std::string("\0\0\0\3tEXta\0b\0\0\0\0", 15) +
                         pattern.substr(33);
    // Replaces the 13 header bytes at offsets 16 to 28 with a size of 40000 x 40000 (0x9C40),
    // eight bits per channel with alpha.
    std::string ihdr("\x00\x00\x9C\x40\x00\x00\x9C\x40\x08\x06\x00\x00\x00", 13);
    std::string huge = pattern.substr(0, 16) + ihdr + pattern.substr(29);
    struct Case {
        char const* leaf;
        std::string bytes;
    };
    // The cut file loses its closing chunk of 12 bytes and 18 more bytes before it, so the image
    // data itself is incomplete.
    Case const cases[] = {
        {"pattern.png", pattern},
        {"opaque.png", mRoot.ReadFile("user/opaque.png")},
        {"warned.png", warned},
        {"huge.png", huge},
        {"cut.png", pattern.substr(0, pattern.size() - 30)},
        {"notpng.png", "this is not an image"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.leaf);
        std::string results[2];
        // Round 0 loads the file directly, round 1 after a preload. The file names differ by
        // prefix, so neither round can be served by the other's texture.
        for (int ahead = 0; ahead < 2; ++ahead) {
            std::string folder = ahead ? "ahead_" : "plain_";
            std::string name = "user:" + folder + c.leaf;
            mRoot.WriteFile("user/" + folder + c.leaf, c.bytes);
            if (ahead) {
                TTexture::PreloadImage(name.c_str());
            }
            // Only the lines written during Get are captured, in both rounds, so what a decoder
            // had to say must appear there whether or not it ran ahead.
            testing::internal::CaptureStderr();
            TTextureRef texture = TTexture::Get(name.c_str(), 0);
            std::string& result = results[ahead];
            result = testing::internal::GetCapturedStderr();
            // Removes the prefix wherever a message names the file; otherwise the two texts could
            // never be equal.
            for (size_t at; (at = result.find(folder)) != std::string::npos;) {
                result.erase(at, folder.size());
            }
            // A file that gives no texture is compared by its messages alone; the others add size,
            // alpha and each pixel in turn.
            if (texture) {
                result += " " + std::to_string(texture->GetWidth()) + "x" +
                          std::to_string(texture->GetHeight()) +
                          (texture->HasAlpha() ? " alpha" : " opaque");
                for (unsigned y = 0; y < texture->GetHeight(); ++y) {
                    for (unsigned x = 0; x < texture->GetWidth(); ++x) {
                        result += " " + Describe(TexturePixel(texture, int(x), int(y)));
                    }
                }
            }
        }
        EXPECT_EQ(results[1], results[0]);
    }
}

TEST_F(TextureTest, ATextureTakesThePreloadWhileItsNameLeadsToTheSameFile) {
    WritePng("first.png", TImage(8, 8, TColor32(200, 10, 10, 255)), false);
    WritePng("second.png", TImage(8, 8, TColor32(10, 200, 10, 255)), false);

    // Gone after the preload opened it: the texture still has its pixels.
    TTexture::PreloadImage("user:first.png");
    // Removing the name does not take the data from a process that already has the file open. With
    // the name gone, the texture can only come from the preload.
    ASSERT_EQ(unlink(UserPath("first.png").c_str()), 0);
    TTextureRef taken = TTexture::Get("user:first.png", 0);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(SameRgb(TexturePixel(taken, 3, 3), TColor32(200, 10, 10, 255)));

    // The name now leads to another file: the texture is made from that one.
    TTexture::PreloadImage("user:second.png");
    // Redirects the name after its preload was started. The old file is green and the new one
    // blue, so the colour tells which of them was used.
    TFile::mResourceMap[str("user:second.png")] = str(UserPath("moved.png").c_str());
    WritePng("moved.png", TImage(8, 8, TColor32(10, 10, 200, 255)), false);
    TTextureRef moved = TTexture::Get("user:second.png", 0);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(SameRgb(TexturePixel(moved, 3, 3), TColor32(10, 10, 200, 255)));

    // Dropped, a preload is not taken.
    WritePng("third.png", TImage(8, 8, TColor32(1, 2, 3, 255)), false);
    TTexture::PreloadImage("user:third.png");
    TTexture::DropPreloads();
    // With the file gone and the preload dropped there is no source left, and Get must fail with
    // exactly the one line below.
    ASSERT_EQ(unlink(UserPath("third.png").c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TTexture::Get("user:third.png", 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Texture image user:third.png could not be decoded\n");
}

}  // namespace
