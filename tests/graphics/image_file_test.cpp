/*
 * Checks the PNG and JPEG load and save calls by comparing decoded pixels with known values. Test
 * images come from libpng, from ImageMagick's command-line tools, from the save functions under
 * test or from hand-built bytes, and are loaded back through "user:" names, archive entries or
 * memory files. Decoded pixels are expected in blue, green, red, alpha order at the top left of a
 * square buffer whose side is a power of two, with zeros outside the image. The first fixture
 * redirects the static TFile::mUserDir to a scratch folder and puts it back afterwards, so a file
 * must be written there before it is loaded.
 */
#include "graphics/image_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/file.h"
#include "support/test_support.h"

namespace {

// Pixel of a decoded buffer, in memory order.
struct BGRA {
    // Held as int although the source bytes are unsigned char, so expected values can be written
    // as plain numbers and differences cannot wrap.
    int b, g, r, a;
};

// Rows are side pixels apart, not image width apart, and carry no padding. With side 512, pixel
// (299, 4) starts at byte (4 * 512 + 299) * 4 = 9388. There is no bounds check, so x and y must
// both stay below side.
BGRA PixelAt(unsigned char const* buffer, int side, int x, int y) {
    unsigned char const* p = buffer + (static_cast<size_t>(y) * side + x) * 4;
    return BGRA{p[0], p[1], p[2], p[3]};
}

// Each channel is checked on its own, so a failure names the channel that differs. The default
// tolerance of 0 demands an exact match; lossy or rounded sources pass a small allowance.
void ExpectPixel(BGRA got, BGRA want, char const* what, int tolerance = 0) {
    EXPECT_NEAR(got.b, want.b, tolerance) << what << " blue";
    EXPECT_NEAR(got.g, want.g, tolerance) << what << " green";
    EXPECT_NEAR(got.r, want.r, tolerance) << what << " red";
    EXPECT_NEAR(got.a, want.a, tolerance) << what << " alpha";
}

// Fixtures live in a scratch folder reached through "user:" names.
class ImageFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mUserDir is static and outlives the test, so its old value is kept here for TearDown to
        // restore; otherwise later tests would resolve "user:" names in this test's folder.
        mSavedUserDir = TFile::mUserDir;
        TFile::mUserDir = str(mDir.Path().c_str());
    }
    void TearDown() override { TFile::mUserDir = mSavedUserDir; }

    // Writes a PNG with libpng itself. rows holds bytes in the PNG's own layout.
    void WritePng(std::string const& name, int width, int height, int depth, int colorType,
                  std::vector<std::vector<unsigned char>> const& rows,
                  std::vector<png_color> const& palette = {},
                  std::vector<png_byte> const& paletteAlpha = {},
                  png_color_16 const* colorKey = nullptr) {
        FILE* f = fopen(mDir.Join(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, info, width, height, depth, colorType, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // PLTE, tRNS and the header have to be set on info before png_write_info, which writes
        // them out ahead of the image data. The palette goes first because tRNS alpha entries
        // refer to its indexes.
        if (!palette.empty()) {
            png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        }
        if (!paletteAlpha.empty()) {
            png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()),
                         nullptr);
        }
        // For non-palette images tRNS holds one colour instead of an alpha list: pixels matching
        // it exactly count as transparent.
        if (colorKey) {
            png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16p>(colorKey));
        }
        png_write_info(png, info);
        for (auto const& row : rows) {
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        fclose(f);
    }

    // Owns the decoded buffer and frees it when it leaves scope, also when an ASSERT ends the test
    // early. A copy would free the same pointer twice, so it is passed by reference. After a
    // failed load the destructor hands a null pointer to EzPngFreeImage.
    struct Loaded {
        bool ok = false;
        unsigned char* pixels = nullptr;
        // Starting alpha at -1 makes a value that was never written differ from both real answers,
        // 0 and 1.
        int width = 0, height = 0, side = 0, alpha = -1;
        ~Loaded() { EzPngFreeImage(pixels); }
    };

    void LoadPng(std::string const& name, Loaded& out) {
        // A nonzero start value shows that a successful load really writes 0 here, rather than
        // leaving the variable alone.
        unsigned long reserved = 99;
        out.ok = EzPngLoadImage(("user:" + name).c_str(), &out.pixels, &out.width, &out.height,
                                &out.side, &reserved, &out.alpha);
        if (out.ok) {
            EXPECT_EQ(reserved, 0u);
        }
    }

    // The arguments pass through a shell, so values with parentheses, such as rgb(40,180,90), need
    // single quotes. True means the tool ran and exited with status 0; its messages are discarded.
    bool Convert(std::string const& args) {
        std::string command = "convert " + args + " 2>/dev/null";
        return system(command.c_str()) == 0;
    }

    qztest::TempDir mDir;
    str mSavedUserDir;
};

TEST_F(ImageFileTest, BufferSideIsTheNextPowerOfTwo) {
    // The larger dimension is rounded up to a power of two: 300 gives 512, while 64 is already one
    // and stays. 65 is the first value past it and gives 128, and an empty image still gets side
    // 1.
    EXPECT_EQ(ImageBufferSide(300, 5), 512);
    EXPECT_EQ(ImageBufferSide(1, 1), 1);
    EXPECT_EQ(ImageBufferSide(64, 64), 64);
    EXPECT_EQ(ImageBufferSide(65, 2), 128);
    EXPECT_EQ(ImageBufferSide(0, 0), 1);
}

TEST_F(ImageFileTest, EveryPngColourTypeDecodesToBgra) {
    // libpng's entries are red first, so {255, 0, 0} is red and must decode to the bytes 0, 0,
    // 255, 255.
    png_color const palette[] = {{255, 0, 0}, {0, 0, 255}};
    png_color_16 key{};
    key.red = 10;
    key.green = 20;
    key.blue = 30;
    struct Case {
        char const* name;
        int depth, type;
        // One row of two pixels in the file's own packing. In the 1-bit case 0x40 is binary
        // 01000000, so the first pixel is 0 (black) and the second is 1 (white). In the 16-bit
        // case samples are big-endian and the high byte survives: 0x1234, 0x5678, 0x9ABC become
        // red 0x12, green 0x56, blue 0x9A.
        std::vector<std::vector<unsigned char>> rows;
        std::vector<png_color> palette;
        // May be shorter than the palette: with the single entry 60, index 0 gets alpha 60 and
        // index 1 stays opaque at 255.
        std::vector<png_byte> paletteAlpha;
        png_color_16 const* key;
        // Expected alpha flag. It is 1 for colour types with an alpha channel and for palettes
        // with alpha entries. The colour key case expects 0 even though its matching pixel decodes
        // with alpha 0.
        int alphaReport;
        BGRA first, second;
    } const cases[] = {
        {"grey", 8, PNG_COLOR_TYPE_GRAY, {{40, 200}}, {}, {}, nullptr, 0,
         {40, 40, 40, 255}, {200, 200, 200, 255}},
        {"grey1bit", 1, PNG_COLOR_TYPE_GRAY, {{0x40}}, {}, {}, nullptr, 0,
         {0, 0, 0, 255}, {255, 255, 255, 255}},
        {"greyalpha", 8, PNG_COLOR_TYPE_GRAY_ALPHA, {{40, 128, 200, 0}}, {}, {}, nullptr, 1,
         {40, 40, 40, 128}, {200, 200, 200, 0}},
        {"palette", 8, PNG_COLOR_TYPE_PALETTE, {{0, 1}}, {palette[0], palette[1]}, {}, nullptr, 0,
         {0, 0, 255, 255}, {255, 0, 0, 255}},
        {"palettetrns", 8, PNG_COLOR_TYPE_PALETTE, {{0, 1}}, {palette[0], palette[1]}, {60},
         nullptr, 1, {0, 0, 255, 60}, {255, 0, 0, 255}},
        {"rgb", 8, PNG_COLOR_TYPE_RGB, {{1, 2, 3, 250, 251, 252}}, {}, {}, nullptr, 0,
         {3, 2, 1, 255}, {252, 251, 250, 255}},
        {"rgbkey", 8, PNG_COLOR_TYPE_RGB, {{10, 20, 30, 11, 20, 30}}, {}, {}, &key, 0,
         {30, 20, 10, 0}, {30, 20, 11, 255}},
        {"rgba", 8, PNG_COLOR_TYPE_RGB_ALPHA, {{1, 2, 3, 4, 5, 6, 7, 8}}, {}, {}, nullptr, 1,
         {3, 2, 1, 4}, {7, 6, 5, 8}},
        {"rgb16", 16, PNG_COLOR_TYPE_RGB, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 0, 0}},
         {}, {}, nullptr, 0, {0x9A, 0x56, 0x12, 255}, {0, 0, 0xFF, 255}},
    };
    for (auto const& c : cases) {
        std::string file = std::string("colour-") + c.name + ".png";
        WritePng(file, 2, 1, c.depth, c.type, c.rows, c.palette, c.paletteAlpha, c.key);
        Loaded img;
        LoadPng(file, img);
        ASSERT_TRUE(img.ok) << c.name;
        EXPECT_EQ(img.width, 2) << c.name;
        EXPECT_EQ(img.height, 1) << c.name;
        // The image is 2 by 1, so the square buffer has a second row that belongs to no pixel; the
        // last check below reads it.
        EXPECT_EQ(img.side, 2) << c.name;
        EXPECT_EQ(img.alpha, c.alphaReport) << c.name;
        ExpectPixel(PixelAt(img.pixels, img.side, 0, 0), c.first, c.name);
        ExpectPixel(PixelAt(img.pixels, img.side, 1, 0), c.second, c.name);
        ExpectPixel(PixelAt(img.pixels, img.side, 0, 1), {0, 0, 0, 0}, c.name);  // outside
    }
}

TEST_F(ImageFileTest, WideImageFillsTopLeftOfSquareBuffer) {
    // Three bytes per pixel give 900 bytes a row. The uniform 0x80 is nonzero, so image pixels
    // cannot be confused with the zeroed surroundings.
    std::vector<std::vector<unsigned char>> rows(5, std::vector<unsigned char>(300 * 3, 0x80));
    WritePng("wide.png", 300, 5, 8, PNG_COLOR_TYPE_RGB, rows);
    Loaded img;
    LoadPng("wide.png", img);
    ASSERT_TRUE(img.ok);
    EXPECT_EQ(img.side, 512);
    // The three probes sit on the border: x runs to 299 and y to 4, so (300, 4) and (0, 5) are the
    // first positions outside.
    ExpectPixel(PixelAt(img.pixels, 512, 299, 4), {0x80, 0x80, 0x80, 255}, "last pixel");
    ExpectPixel(PixelAt(img.pixels, 512, 300, 4), {0, 0, 0, 0}, "right of the image");
    ExpectPixel(PixelAt(img.pixels, 512, 0, 5), {0, 0, 0, 0}, "below the image");
}

TEST_F(ImageFileTest, PngSavedAndLoadedKeepsEveryByte) {
    // Each row is 20 bytes of pixels plus 8 of padding, 28 in all, so a save that ignored rowBytes
    // would shift the second row.
    int const w = 5, h = 3, rowBytes = w * 4 + 8;  // padded rows
    std::vector<unsigned char> pixels(static_cast<size_t>(rowBytes) * h);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // 37 is odd, so the 84 values are all different modulo 256 (11, 48, 85 and so on), and a
        // swapped or shifted byte shows up.
        pixels[i] = static_cast<unsigned char>(i * 37 + 11);
    }
    // PNG is lossless, so the bytes must come back exactly despite the quality argument of 0.5.
    ASSERT_TRUE(EzPngSaveImage("user:saved/round.png", 0.5f, w, h, rowBytes, pixels.data()));
    Loaded img;
    LoadPng("saved/round.png", img);
    ASSERT_TRUE(img.ok);
    EXPECT_EQ(img.alpha, 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The two buffers have different strides. For x = 1, y = 2 the source offset is 2 * 28
            // + 4 = 60, while the decoded one, with side 8, is (2 * 8 + 1) * 4 = 68.
            EXPECT_EQ(0, memcmp(img.pixels + (y * img.side + x) * 4, &pixels[y * rowBytes + x * 4], 4))
                << x << "," << y;
        }
    }
}

TEST_F(ImageFileTest, DecodesFilesOfAnIndependentEncoder) {
    // 4x2 images: the left half red, the right half as each case says.
    struct Case {
        char const* file;
        char const* right;
        char const* format;
        int alphaReport;
        BGRA rightPixel;
        // False for the fully transparent case, where the colour beneath alpha 0 is up to the
        // encoder and only alpha can be relied on.
        bool checkRightColour;
    } const cases[] = {
        {"im-rgba.png", "rgba(0,0,255,0.5)", "PNG32", 1, {255, 0, 0, 128}, true},
        {"im-rgb.png", "blue", "PNG24", 0, {255, 0, 0, 255}, true},
        {"im-palette.png", "none", "PNG8", 1, {0, 0, 0, 0}, false},
    };
    for (auto const& c : cases) {
        // +append joins the two 2x2 tiles side by side, and the prefix before the file name forces
        // the PNG variant regardless of what the encoder would choose.
        ASSERT_TRUE(Convert(std::string("-size 2x2 xc:red -size 2x2 'xc:") + c.right +
                            "' +append " + c.format + ":" + mDir.Join(c.file)))
            << c.file;
        Loaded img;
        LoadPng(c.file, img);
        ASSERT_TRUE(img.ok) << c.file;
        EXPECT_EQ(img.width, 4);
        EXPECT_EQ(img.side, 4);
        EXPECT_EQ(img.alpha, c.alphaReport) << c.file;
        ExpectPixel(PixelAt(img.pixels, 4, 0, 0), {0, 0, 255, 255}, c.file);
        BGRA right = PixelAt(img.pixels, 4, 3, 1);
        if (c.checkRightColour) {
            // An alpha of 0.5 is 127.5 out of 255, so the encoder may round it either way; a
            // tolerance of 1 accepts both.
            ExpectPixel(right, c.rightPixel, c.file, 1);
        } else {
            EXPECT_EQ(right.a, 0) << c.file;
        }
    }

    ASSERT_TRUE(Convert("-size 16x8 xc:'rgb(40,180,90)' -colorspace Gray -define png:color-type=0 " +
                        mDir.Join("im-grey.png")));
    Loaded grey;
    LoadPng("im-grey.png", grey);
    ASSERT_TRUE(grey.ok);
    EXPECT_EQ(grey.alpha, 0);
    BGRA g = PixelAt(grey.pixels, 16, 5, 5);
    // The exact grey level depends on the tool's conversion from colour, so the test asks only for
    // equal channels and full opacity.
    EXPECT_EQ(g.b, g.g);
    EXPECT_EQ(g.g, g.r);
    EXPECT_EQ(g.a, 255);

    ASSERT_TRUE(Convert("-size 16x16 xc:'rgb(200,60,20)' -quality 95 " + mDir.Join("im.jpg")));
    unsigned char* jpeg = nullptr;
    int w = 0, h = 0, side = 0;
    ASSERT_TRUE(EzJpegLoadImage("user:im.jpg", &jpeg, &w, &h, &side));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(side, 16);
    // JPEG is lossy, so even a flat colour may come back slightly off.
    ExpectPixel(PixelAt(jpeg, 16, 8, 8), {20, 60, 200, 255}, "jpeg", 4);
    // The same pointer receives the next image, so this buffer has to be freed before it is
    // overwritten.
    EzJpegFreeImage(jpeg);

    ASSERT_TRUE(Convert("-size 24x10 xc:'gray(70)' -colorspace Gray -quality 95 " +
                        mDir.Join("im-grey.jpg")));
    ASSERT_TRUE(EzJpegLoadImage("user:im-grey.jpg", &jpeg, &w, &h, &side));
    EXPECT_EQ(side, 32);
    ExpectPixel(PixelAt(jpeg, 32, 3, 3), {70, 70, 70, 255}, "grey jpeg", 2);
    // The image is 24 wide in a buffer of side 32, so column 24 is the first one outside it.
    ExpectPixel(PixelAt(jpeg, 32, 24, 3), {0, 0, 0, 0}, "outside jpeg");
    EzJpegFreeImage(jpeg);
}

TEST_F(ImageFileTest, JpegSaveUsesTheQualityAndDropsAlpha) {
    int const w = 8, h = 8;
    std::vector<unsigned char> pixels(w * h * 4);
    for (int i = 0; i < w * h; ++i) {
        pixels[i * 4 + 0] = 30;   // blue
        pixels[i * 4 + 1] = 140;  // green
        pixels[i * 4 + 2] = 220;  // red
        pixels[i * 4 + 3] = 7;    // not stored
    }
    struct Case {
        float quality;
        char const* expected;
    } const cases[] = {{0.8f, "80"}, {0.999f, "99"}};
    // 0.8 must be stored as quality 80. 0.999 scales to 99.9 and must give 99, so the fraction is
    // cut off rather than rounded up to 100.
    for (auto const& c : cases) {
        std::string name = std::string("q") + c.expected + ".jpg";
        ASSERT_TRUE(EzJpegSaveImage(("user:" + name).c_str(), c.quality, w, h, w * 4, pixels.data()));
        // Reads the quality back with ImageMagick, independently of the loader under test.
        std::string command = "identify -format %Q " + mDir.Join(name);
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char quality[16] = {0};
        ASSERT_NE(fgets(quality, sizeof quality, p), nullptr);
        pclose(p);
        EXPECT_STREQ(quality, c.expected);

        unsigned char* back = nullptr;
        int bw = 0, bh = 0, side = 0;
        ASSERT_TRUE(EzJpegLoadImage(("user:" + name).c_str(), &back, &bw, &bh, &side));
        // The alpha of 7 given to the save is gone, since JPEG has no alpha channel; the loader
        // fills in 255.
        ExpectPixel(PixelAt(back, side, 4, 4), {30, 140, 220, 255}, name.c_str(), 4);
        EzJpegFreeImage(back);
    }
}

// PNG chunk with its length and CRC.
std::string Chunk(char const* type, std::string const& data) {
    std::string out;
    uint32_t len = static_cast<uint32_t>(data.size());
    for (int s = 24; s >= 0; s -= 8) {
        out += static_cast<char>((len >> s) & 0xFF);
    }
    std::string body = std::string(type, 4) + data;
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<Bytef const*>(body.data()), static_cast<uInt>(body.size())));
    out += body;
    for (int s = 24; s >= 0; s -= 8) {
        out += static_cast<char>((crc >> s) & 0xFF);
    }
    return out;
}

TEST_F(ImageFileTest, DamagedOrHugeFilesFailCleanly) {
    // Header claiming 40000 x 40000 RGBA pixels: refused before any allocation.
    std::string ihdr("\x00\x00\x9C\x40\x00\x00\x9C\x40\x08\x06\x00\x00\x00", 13);
    mDir.WriteFile("huge.png", std::string("\x89PNG\r\n\x1A\n", 8) + Chunk("IHDR", ihdr) +
                                   Chunk("IEND", ""));
    mDir.WriteFile("notpng.png", "this is not an image");
    mDir.WriteFile("empty.jpg", "");
    std::vector<std::vector<unsigned char>> rows(4, std::vector<unsigned char>(4 * 3, 9));
    WritePng("whole.png", 4, 4, 8, PNG_COLOR_TYPE_RGB, rows);
    std::string whole = mDir.ReadFile("whole.png");
    // The 20 bytes cut off are the whole 12-byte IEND chunk, the 4-byte CRC of the image data
    // chunk and the last 4 bytes of its compressed data.
    mDir.WriteFile("truncated.png", whole.substr(0, whole.size() - 20));

    for (char const* name : {"huge.png", "notpng.png", "truncated.png", "missing.png"}) {
        Loaded img;
        // Keeps expected decoder messages out of the test log. Each capture must be ended before
        // the next starts, as GoogleTest allows one stderr capture at a time.
        testing::internal::CaptureStderr();
        LoadPng(name, img);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(img.ok) << name;
        EXPECT_EQ(img.pixels, nullptr) << name;
    }

    // A small JPEG whose frame header is patched to claim 40000 x 40000.
    ASSERT_TRUE(Convert("-size 8x8 xc:white " + mDir.Join("small.jpg")));
    std::string jpeg = mDir.ReadFile("small.jpg");
    // FF C0 marks a baseline frame header. Two length bytes and one precision byte follow it, so
    // the height is at offsets 5 and 6 and the width at 7 and 8.
    size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    jpeg[sof + 5] = '\x9C';
    jpeg[sof + 6] = '\x40';
    jpeg[sof + 7] = '\x9C';
    jpeg[sof + 8] = '\x40';
    mDir.WriteFile("huge.jpg", jpeg);
    mDir.WriteFile("garbage.jpg", std::string(5000, '\x55'));

    for (char const* name : {"user:empty.jpg", "user:huge.jpg", "user:garbage.jpg",
                             "user:missing.jpg"}) {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0, side = 0;
        testing::internal::CaptureStderr();
        bool ok = EzJpegLoadImage(name, &pixels, &w, &h, &side);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(pixels, nullptr) << name;
    }

    // A truncated JPEG decodes with a warning from what was read.
    ASSERT_TRUE(Convert("-size 256x256 pattern:checkerboard -quality 90 " + mDir.Join("full.jpg")));
    std::string full = mDir.ReadFile("full.jpg");
    ASSERT_GT(full.size(), 4000u);  // the cut below must fall into the scan data
    mDir.WriteFile("cut.jpg", full.substr(0, full.size() * 3 / 4));
    unsigned char* cut = nullptr;
    int w = 0, h = 0, side = 0;
    testing::internal::CaptureStderr();
    // Unlike the truncated PNG above, which must be refused, this load has to succeed; the width
    // is still known because the frame header precedes the cut.
    EXPECT_TRUE(EzJpegLoadImage("user:cut.jpg", &cut, &w, &h, &side));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(w, 256);
    EzJpegFreeImage(cut);
    // Freeing null must be harmless, so callers may free after a failed load.
    EzJpegFreeImage(nullptr);

    unsigned char const onePixel[4] = {1, 2, 3, 4};
    // The other arguments describe a proper 1x1 image, which leaves the null name as the reason
    // for the refusal.
    EXPECT_FALSE(EzPngSaveImage(nullptr, 1, 1, 1, 4, onePixel));
}

}  // namespace

#include "support/file_fixture.h"

namespace {

// Adds nothing to the base fixture; the separate name gives these tests a suite of their own.
class ImageSourcesTest : public FileLayerTest {};

TEST_F(ImageSourcesTest, LoadsFromArchivesAndMemory) {
    // Has to come before the saves, so that "user:" files land under home/user, where they are
    // read back below.
    UseUserFolders();
    unsigned char const pixels[2 * 2 * 4] = {10, 20, 30, 255, 40, 50, 60, 128,
                                             70, 80, 90, 0,   100, 110, 120, 255};
    ASSERT_TRUE(EzPngSaveImage("user:src.png", 1, 2, 2, 8, pixels));
    ASSERT_TRUE(EzJpegSaveImage("user:src.jpg", 0.9f, 2, 2, 8, pixels));
    std::string png = mRoot.ReadFile("home/user/src.png");
    std::string jpeg = mRoot.ReadFile("home/user/src.jpg");
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(jpeg.empty());

    Pack("assets/pics.qzp", {{"pics/arch.png", png}, {"pics/arch.jpg", jpeg}});
    // The archive must be packed before this scan, which is what makes its entries available by
    // name.
    TFile::ScanForResources();
    // png and jpeg live until the test ends, so the registered bytes stay valid through the loads
    // below.
    TFile::AddMemoryFile("mem.png", png.data(), static_cast<unsigned int>(png.size()));
    TFile::AddMemoryFile("mem.jpg", jpeg.data(), static_cast<unsigned int>(jpeg.size()));

    for (char const* name : {"pics/arch.png", "mem.png"}) {
        unsigned char* out = nullptr;
        int w = 0, h = 0, side = 0, alpha = 0;
        // Passing null for the reserved output checks that it is optional.
        ASSERT_TRUE(EzPngLoadImage(name, &out, &w, &h, &side, nullptr, &alpha)) << name;
        ASSERT_EQ(side, 2);
        // A 2x2 image fills its buffer completely, so one comparison covers all 16 bytes,
        // including the colour under alpha 0.
        EXPECT_EQ(0, memcmp(out, pixels, sizeof pixels)) << name;  // rows are side * 4 apart
        EzPngFreeImage(out);
    }
    for (char const* name : {"pics/arch.jpg", "mem.jpg"}) {
        unsigned char* out = nullptr;
        int w = 0, h = 0, side = 0;
        ASSERT_TRUE(EzJpegLoadImage(name, &out, &w, &h, &side)) << name;
        EXPECT_EQ(w, 2);
        // Lossy coding rules out a byte comparison here, so size and opacity stand for a
        // successful decode.
        EXPECT_EQ(out[3], 255) << name;
        EzJpegFreeImage(out);
    }
}

}  // namespace
