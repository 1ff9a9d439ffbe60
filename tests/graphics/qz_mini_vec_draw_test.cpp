#include "graphics/qz_mini_vec_draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/font_data.h"

namespace {

// A pixel buffer laid out like a locked texture: 0xAARRGGBB words, rows `pitch` pixels apart.
struct TPixels {
    int width, height, pitch;
    std::vector<TColor32> data;

    TPixels(int w, int h, TColor32 fill = TColor32(0xFF000000u), int extraPitch = 5)
        : width(w), height(h), pitch(w + extraPitch), data(size_t(pitch) * h, fill) {}
    TColor32 At(int x, int y) const { return data[size_t(y) * pitch + x]; }
    bool operator==(TPixels const& o) const { return data == o.data; }

    // Bounds of the pixels that differ from `background`; empty (left > right) when none.
    struct TBox {
        int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
        bool Empty() const { return left > right; }
    };
    TBox Ink(TColor32 background = TColor32(0xFF000000u)) const {
        TBox box;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (At(x, y).value == background.value)
                    continue;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
        return box;
    }
    int InkCount(TColor32 background = TColor32(0xFF000000u)) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += At(x, y).value != background.value;
        return n;
    }
};

// The rasteriser aimed at a plain buffer, with its cache in view.
class TBufferDraw : public TQzMiniVecDraw {
public:
    using TQzMiniVecDraw::GetCacheBytes;
    using TQzMiniVecDraw::GetCacheEntryCount;
    using TQzMiniVecDraw::mCacheBudget;

    TBufferDraw() { SetColor(1, TColor(1, 1, 1, 1), 1); }
    void StartOn(TPixels& pixels, float x, float y) {
        Stop();
        SetOrigin(x, y);
        AttachPixels(pixels.data.data(), pixels.width, pixels.height, pixels.pitch);
    }
};

TMvecFont* DefaultFont() {
    static TFontData fonts;
    return fonts.GetMvec("__DEFAULT");
}

unsigned char const* Glyph(unsigned long code) {
    TMvecFont* font = DefaultFont();
    unsigned char const* stream = font->GetGlyphData(font->GetGlyphIndex(code));
    EXPECT_NE(stream, nullptr) << "no glyph for " << code;
    return stream;
}

// Draws the text along the baseline as text drawing does: pens in quarter pixels, x rounded.
void DrawText(TBufferDraw& draw, TPixels& pixels, char const* text, float scale, float x,
              float y, float penStart = 0) {
    draw.StartOn(pixels, x, y);
    draw.mScaleX = draw.mScaleY = scale;
    float pen = penStart;
    TMvecFont* font = DefaultFont();
    for (char const* c = text; *c; ++c) {
        int g = font->GetGlyphIndex((unsigned char)*c);
        draw.Draw(font->GetGlyphData(g), int(pen + 0.5f), 0);
        pen += font->GetGlyphAdvance(g) * scale;
    }
    draw.Stop();
}

TEST(QzMiniVecDraw, BoxCoverageFollowsTheQuarterSamples) {
    // Expected alphas: the layer shade of n sixteenths is 16 n x 255 / 256.
    struct {
        int x0, y0, x1, y1;
        float scale;
        std::vector<std::vector<int>> alpha;  // rows from the origin pixel
    } const cases[] = {
        // Ends inclusive in x; a quarter row counts an edge whose upper y lies above it.
        {0, 0, 1, 1, 4, {{191, 47}, {63, 15}}},
        // Half of every quarter row of one pixel: coverage 8.
        {0, -1, 1, 3, 1, {{127, 0}, {0, 0}}},
        // A 12-quarter box: the inner pixels are full, coverage 16.
        {0, 0, 3, 3, 4, {{191, 191, 191, 47}, {255, 255, 255, 63}, {255, 255, 255, 63},
                         {63, 63, 63, 15}}},
    };
    for (auto const& c : cases) {
        TPixels pixels(16, 16);
        TBufferDraw draw;
        draw.StartOn(pixels, 4, 4);
        draw.mScaleX = draw.mScaleY = c.scale;
        DrawBox(&draw, c.x0, c.y0, c.x1, c.y1, 0, 0);
        draw.Stop();
        int inked = 0;
        for (size_t r = 0; r < c.alpha.size(); ++r) {
            for (size_t k = 0; k < c.alpha[r].size(); ++k) {
                TColor32 p = pixels.At(4 + int(k), 4 + int(r));
                EXPECT_EQ(p.Red(), c.alpha[r][k]) << "box " << c.x1 << " pixel " << k << "," << r;
                EXPECT_EQ(p.Blue(), c.alpha[r][k]);
                inked += c.alpha[r][k] != 0;
            }
        }
        EXPECT_EQ(pixels.InkCount(), inked) << "nothing outside the box";
    }
}

TEST(QzMiniVecDraw, PixelWritesBlendColourAndKeepAlpha) {
    TColor32 const background(10, 20, 30, 77);
    TPixels pixels(80, 40, background);
    TBufferDraw draw;
    draw.SetColor(1, TColor(200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1), 1);
    DrawText(draw, pixels, "Ag", 1, 2, 30);

    int blended = 0, full = 0;
    for (TColor32 p : pixels.data) {
        ASSERT_EQ(p.Alpha(), 77);
        if (p.value == background.value)
            continue;
        ++blended;
        // Every channel lies between the background and the text colour.
        EXPECT_GE(p.Red(), 10);
        EXPECT_LE(p.Red(), 200);
        EXPECT_GE(p.Green(), 20);
        EXPECT_LE(p.Green(), 100);
        EXPECT_GE(p.Blue(), 30);
        EXPECT_LE(p.Blue(), 50);
        full += p.Red() == 200 && p.Green() == 100 && p.Blue() == 50;
    }
    EXPECT_GT(blended, 40);
    EXPECT_GT(full, 5) << "fully covered pixels take the text colour itself";

    // Half alpha: a full pixel becomes the integer mean (a = 127).
    TPixels half(8, 8, TColor32(0, 0, 0, 200));
    draw.SetColor(1, TColor(1, 1, 1, 1), 0.5f);
    draw.StartOn(half, 0, 0);
    draw.mScaleX = draw.mScaleY = 4;
    DrawBox(&draw, 0, 0, 3, 3, 0, 0);
    draw.Stop();
    EXPECT_EQ(half.At(1, 1).value, TColor32(127, 127, 127, 200).value);
}

TEST(QzMiniVecDraw, CachedReplaysMatchScanConversion) {
    char const* text = "Quartz & jig, 0123";
    TBufferDraw cached;
    TPixels first(400, 48), second(400, 48), reference(400, 48);
    DrawText(cached, first, text, 0.8f, 3.5f, 36.25f, 1);
    int entries = cached.GetCacheEntryCount();
    EXPECT_GT(entries, 10);
    DrawText(cached, second, text, 0.8f, 3.5f, 36.25f, 1);
    EXPECT_EQ(cached.GetCacheEntryCount(), entries) << "the second pass only replays";
    EXPECT_TRUE(first == second);

    // Without room to record, every glyph is scan-converted.
    TBufferDraw uncached;
    uncached.mCacheBudget = 0;
    DrawText(uncached, reference, text, 0.8f, 3.5f, 36.25f, 1);
    EXPECT_EQ(uncached.GetCacheEntryCount(), 0);
    EXPECT_TRUE(first == reference);
    EXPECT_GT(first.InkCount(), 500);
}

TEST(QzMiniVecDraw, CacheKeyHoldsTheQuarterPhase) {
    unsigned char const* g = Glyph('R');
    TBufferDraw draw;
    draw.mScaleX = draw.mScaleY = 0.6f;
    TPixels a(64, 48), b(64, 48), c(64, 48);
    draw.StartOn(a, 10, 40);
    draw.Draw(g, 0, 0);
    draw.Stop();
    ASSERT_EQ(draw.GetCacheEntryCount(), 1);

    // One pixel to the right and one down: the same spans, moved.
    draw.StartOn(b, 10, 40);
    draw.Draw(g, 4, 4);
    draw.Stop();
    EXPECT_EQ(draw.GetCacheEntryCount(), 1);
    for (int y = 0; y + 1 < 48; ++y)
        for (int x = 0; x + 1 < 64; ++x)
            ASSERT_EQ(a.At(x, y).value, b.At(x + 1, y + 1).value) << x << "," << y;

    // A quarter pixel is a new key.
    draw.StartOn(c, 10, 40);
    draw.Draw(g, 1, 0);
    draw.Stop();
    EXPECT_EQ(draw.GetCacheEntryCount(), 2);
    EXPECT_FALSE(a == c);

    // So is any change of transform.
    draw.StartOn(c, 10, 40);
    draw.mItalic = true;
    draw.Draw(g, 0, 0);
    draw.mItalic = false;
    draw.mOutlineWidth[0] = 1;
    draw.Draw(g, 0, 0);
    draw.Stop();
    EXPECT_EQ(draw.GetCacheEntryCount(), 4);
}

TEST(QzMiniVecDraw, CacheStaysWithinItsBudget) {
    TBufferDraw draw;
    draw.mCacheBudget = 64 * 1024;
    TBufferDraw reference;
    reference.mCacheBudget = 0;
    unsigned char const* g = Glyph('@');
    size_t most = 0;
    for (int i = 0; i < 300; ++i) {
        // Scales that grow like a zoom animation: every frame a new key.
        float scale = 0.3f + i * 0.01f;
        TPixels pixels(160, 160), expected(160, 160);
        draw.StartOn(pixels, 20, 120);
        draw.mScaleX = draw.mScaleY = scale;
        draw.Draw(g, 0, 0);
        draw.Stop();
        most = std::max(most, draw.GetCacheBytes());
        if (i % 50 == 49) {
            reference.StartOn(expected, 20, 120);
            reference.mScaleX = reference.mScaleY = scale;
            reference.Draw(g, 0, 0);
            reference.Stop();
            ASSERT_TRUE(pixels == expected) << "scale " << scale;
        }
    }
    EXPECT_LE(most, draw.mCacheBudget);
    EXPECT_GT(most, draw.mCacheBudget / 2) << "the cache was used up to its budget";

    // A glyph larger than the whole budget still draws, uncached.
    draw.mCacheBudget = 256;
    TPixels big(160, 160), expected(160, 160);
    draw.StartOn(big, 20, 120);
    draw.mScaleX = draw.mScaleY = 1.5f;
    draw.Draw(g, 0, 0);
    draw.Stop();
    reference.StartOn(expected, 20, 120);
    reference.mScaleX = reference.mScaleY = 1.5f;
    reference.Draw(g, 0, 0);
    reference.Stop();
    EXPECT_EQ(draw.GetCacheEntryCount(), 0);
    EXPECT_TRUE(big == expected);
    EXPECT_GT(big.InkCount(), 500);
}

TEST(QzMiniVecDraw, RotationTurnsAboutTheGlyphOrigin) {
    // 'L' stands right of its origin and above the baseline.
    struct {
        float cos, sin;
        bool right, below;
    } const cases[] = {
        {1, 0, true, false},
        {-1, 0, false, true},  // a half turn with an exact zero sine
        {0, 1, true, true},    // a quarter turn clockwise on the screen (y down)
        {0, -1, false, false},
    };
    int const ox = 64, oy = 64;
    for (auto const& c : cases) {
        TPixels pixels(128, 128);
        TBufferDraw draw;
        draw.StartOn(pixels, ox, oy);
        draw.mScaleX = draw.mScaleY = 1;
        draw.mRotationCos = c.cos;
        draw.mRotationSin = c.sin;
        draw.Draw(Glyph('L'), 0, 0);
        draw.Stop();
        TPixels::TBox ink = pixels.Ink();
        ASSERT_FALSE(ink.Empty());
        if (c.right)
            EXPECT_GE(ink.left, ox - 1) << c.cos << "," << c.sin;
        else
            EXPECT_LE(ink.right, ox) << c.cos << "," << c.sin;
        if (c.below)
            EXPECT_GE(ink.top, oy - 1) << c.cos << "," << c.sin;
        else
            EXPECT_LE(ink.bottom, oy) << c.cos << "," << c.sin;
    }

    // An exact half turn draws as a turn by a hair's breadth less does.
    TPixels exact(128, 128), near(128, 128);
    TBufferDraw draw;
    draw.mScaleX = draw.mScaleY = 1;
    draw.mRotationCos = -1;
    draw.StartOn(exact, ox, oy);
    draw.mRotationSin = 0;
    draw.Draw(Glyph('L'), 0, 0);
    draw.StartOn(near, ox, oy);
    draw.mRotationSin = 1e-30f;
    draw.Draw(Glyph('L'), 0, 0);
    draw.Stop();
    EXPECT_TRUE(exact == near);
}

TEST(QzMiniVecDraw, LongAndTurnedShapesStayInBounds) {
    // An underline far longer than a glyph, turned upright: its edges reach thousands of
    // quarter rows from the origin.
    TPixels column(8, 1000);
    TBufferDraw draw;
    draw.StartOn(column, 2, 1);
    draw.mScaleX = 3600;  // 900 pixels
    draw.mScaleY = 1;
    draw.mRotationCos = 0;
    draw.mRotationSin = 1;
    DrawBox(&draw, 0, 0, 1, 11, 0, 0);
    draw.Stop();
    for (int y = 2; y < 900; ++y)
        ASSERT_NE(column.At(0, y).value, 0xFF000000u) << "row " << y;
    EXPECT_EQ(column.At(0, 905).value, 0xFF000000u);

    // Longer than rows are kept: cut off, not overrun.
    TPixels tall(4, 5000);
    draw.StartOn(tall, 2, 0);
    draw.mScaleX = 80000;  // 20,000 pixels
    DrawBox(&draw, 0, 0, 1, 11, 0, 0);
    draw.Stop();
    EXPECT_NE(tall.At(0, 4000).value, 0xFF000000u);
    EXPECT_EQ(tall.At(0, 4200).value, 0xFF000000u);

    // Sideways past the coverage window: the part beyond 1,600 pixels is dropped.
    TPixels wide(1800, 4);
    draw.mRotationCos = 1;
    draw.mRotationSin = 0;
    draw.mScaleX = 4 * 2000;
    draw.mScaleY = 1;
    draw.StartOn(wide, 0, 0);
    DrawBox(&draw, 0, 0, 1, 8, 0, 0);
    draw.Stop();
    EXPECT_EQ(wide.At(1599, 1).value, 0xFFFFFFFFu);
    EXPECT_EQ(wide.At(1600, 1).value, 0xFF000000u);

    // A thick outline on a glyph turned by 45 degrees at a large size.
    TPixels big(600, 600);
    draw.mScaleX = draw.mScaleY = 6;
    draw.mRotationCos = draw.mRotationSin = 0.70710678f;
    draw.mOutlineWidth[0] = 30;
    draw.mOutlineWidth[1] = 10;
    draw.SetColor(255, TColor(1, 0, 0, 1), 1);
    draw.SetColor(254, TColor(0, 1, 0, 1), 1);
    draw.StartOn(big, 300, 150);
    draw.Draw(Glyph('W'), 0, 0);
    draw.Stop();
    EXPECT_GT(big.InkCount(), 20000);
}

TEST(QzMiniVecDraw, OutlinesLieBeneathTheFill) {
    struct {
        float width0, width1;
        TColor32 outside;  // one pixel left of the box
    } const cases[] = {
        {2, 0, TColor32(255, 0, 0, 255)},
        {3, 1, TColor32(0, 255, 0, 255)},  // outline 1 above outline 0
        {0, 2, TColor32(0xFF000000u)},     // no outline 0: no outline at all
    };
    for (auto const& c : cases) {
        TPixels pixels(40, 40);
        TBufferDraw draw;
        draw.SetColor(255, TColor(1, 0, 0, 1), 1);
        draw.SetColor(254, TColor(0, 1, 0, 1), 1);
        draw.StartOn(pixels, 10, 10);
        draw.mScaleX = draw.mScaleY = 4;
        draw.mOutlineWidth[0] = c.width0;
        draw.mOutlineWidth[1] = c.width1;
        DrawBox(&draw, 0, 0, 16, 16, 0, 0);  // 16 x 16 pixels
        draw.Stop();
        EXPECT_EQ(pixels.At(9, 18).value, c.outside.value) << c.width0 << "/" << c.width1;
        EXPECT_EQ(pixels.At(18, 18).value, 0xFFFFFFFFu) << "the fill paints over outlines";
    }
}

TEST(QzMiniVecDraw, BoldStrokeAndItalicShear) {
    TPixels plain(64, 64), bold(64, 64), italic(64, 64);
    TBufferDraw draw;
    draw.SetColor(255, TColor(1, 1, 1, 1), 1);  // a bold stroke in the text colour
    DrawText(draw, plain, "l", 1, 20, 50);
    draw.mOutlineWidth[0] = 1.5f;
    DrawText(draw, bold, "l", 1, 20, 50);
    draw.mOutlineWidth[0] = 0;
    draw.mItalic = true;
    DrawText(draw, italic, "l", 1, 20, 50);

    TPixels::TBox p = plain.Ink(), b = bold.Ink(), i = italic.Ink();
    EXPECT_LT(b.left, p.left);
    EXPECT_GT(b.right, p.right);
    EXPECT_GT(bold.InkCount(), plain.InkCount() * 3 / 2);
    // The shear moves the top to the right and leaves the baseline where it was.
    EXPECT_EQ(i.top, p.top);
    EXPECT_GT(i.right, p.right + 5);
    auto leftmostInRow = [](TPixels const& px, int y) {
        for (int x = 0; x < px.width; ++x)
            if (px.At(x, y).value != 0xFF000000u)
                return x;
        return -1;
    };
    EXPECT_GT(leftmostInRow(italic, p.top + 1), leftmostInRow(plain, p.top + 1) + 5);
    EXPECT_NEAR(leftmostInRow(italic, p.bottom), leftmostInRow(plain, p.bottom), 1);
}

// A stream of boxes in 1/128 font units: each box a contour, group opcode before `second`.
std::vector<uint8_t> BoxesStream(std::vector<std::vector<int>> const& boxes, size_t second) {
    std::vector<uint8_t> s;
    auto point = [&](uint8_t op, int x, int y) {
        s.push_back(op);
        int ux = x * 128, uy = y * 128;
        s.push_back(uint8_t(ux));
        s.push_back(uint8_t(ux >> 8));
        s.push_back(uint8_t(uy));
        s.push_back(uint8_t(uy >> 8));
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        std::vector<int> const& b = boxes[i];
        if (i == second)
            s.push_back(1);
        point(4, b[0], b[1]);
        if (i == 0 || i == second) {
            s.push_back(2);
            s.push_back(1);
        }
        point(5, b[2], b[1]);
        point(5, b[2], b[3]);
        point(5, b[0], b[3]);
        point(5, b[0], b[1]);
    }
    s.push_back(8);
    return s;
}

TEST(QzMiniVecDraw, SecondShapeGroupPaintsOverTheFirst) {
    // Two overlapping squares: one group fills even-odd and leaves the overlap empty; with
    // the second square in its own group the overlap is painted.
    std::vector<std::vector<int>> const squares = {{0, 0, 10, 10}, {5, 5, 15, 15}};
    std::vector<uint8_t> one = BoxesStream(squares, 99);
    std::vector<uint8_t> two = BoxesStream(squares, 1);
    TPixels a(24, 24), b(24, 24);
    TBufferDraw draw;
    draw.mScaleX = draw.mScaleY = 4;
    draw.StartOn(a, 2, 2);
    draw.Draw(one.data(), 0, 0);
    draw.StartOn(b, 2, 2);
    draw.Draw(two.data(), 0, 0);
    draw.Stop();
    EXPECT_EQ(a.At(10, 10).value, 0xFF000000u);
    EXPECT_EQ(b.At(10, 10).value, 0xFFFFFFFFu);
    EXPECT_EQ(a.At(4, 4).value, b.At(4, 4).value);
    EXPECT_EQ(b.At(4, 4).value, 0xFFFFFFFFu);

    // The default font's cedilla letters are drawn that way.
    for (unsigned long code : {0xC7ul, 0xE7ul}) {
        unsigned char const* g = Glyph(code);
        bool grouped = false;
        for (unsigned char const* p = g; *p != 8;) {
            static int const kOperands[] = {0, 0, 1, 1, 4, 4, 8, 3};
            grouped |= *p == 1;
            p += 1 + kOperands[*p];
        }
        EXPECT_TRUE(grouped) << std::hex << code;
        TPixels pixels(64, 64);
        DrawText(draw, pixels, code == 0xC7 ? "\xC7" : "\xE7", 1, 8, 40);
        EXPECT_GT(pixels.Ink().bottom, 41) << "the cedilla hangs below the baseline";
    }
}

TEST(QzMiniVecDraw, ManyEdgesGrowThePool) {
    // 150 boxes: 600 edges, beyond the first pool of 512.
    std::vector<std::vector<int>> boxes;
    for (int i = 0; i < 150; ++i) {
        int x = (i % 15) * 4, y = (i / 15) * 4;
        boxes.push_back({x, y, x + 2, y + 2});
    }
    std::vector<uint8_t> stream = BoxesStream(boxes, 999);
    TPixels pixels(80, 60);
    TBufferDraw draw;
    draw.mScaleX = draw.mScaleY = 4;
    draw.StartOn(pixels, 4, 4);
    draw.Draw(stream.data(), 0, 0);
    draw.Stop();
    for (int i = 0; i < 150; ++i) {
        int x = 4 + (i % 15) * 4, y = 4 + (i / 15) * 4;
        ASSERT_EQ(pixels.At(x + 1, y + 1).value, 0xFFFFFFFFu) << "box " << i;
        ASSERT_EQ(pixels.At(x + 3, y + 3).value, 0xFF000000u) << "box " << i;
    }
}

TEST(QzMiniVecDraw, AGlyphsOwnColoursHoldWhenItsSpansAreReplayed) {
    // Two squares in the stream's own colours, in whole font units: red in slot 1 (the text
    // colour's layer), then a second group with green in slot 2 (the own colours' layer).
    std::vector<uint8_t> glyph;
    auto square = [&glyph](int x0, int x1) {
        int const corners[5][2] = {{x0, 0}, {x1, 0}, {x1, 4}, {x0, 4}, {x0, 0}};
        for (int i = 0; i < 5; ++i) {
            glyph.push_back(i == 0 ? 4 : 5);
            for (int v : corners[i]) {
                glyph.push_back(uint8_t(v * 128));
                glyph.push_back(uint8_t((v * 128) >> 8));
            }
        }
    };
    glyph = {7, 220, 30, 30, 2, 1};
    square(0, 4);
    glyph.insert(glyph.end(), {1, 7, 30, 200, 60, 2, 1});
    square(6, 10);
    glyph.push_back(8);

    // Each pass: the caller's white text colour, the colour glyph at two places (the second
    // from the cache), then a plain box after it.
    auto pass = [&glyph](TBufferDraw& draw, TPixels& pixels) {
        draw.SetColor(1, TColor(1, 1, 1, 1), 1);
        draw.StartOn(pixels, 2, 2);
        draw.mScaleX = draw.mScaleY = 4;
        draw.Draw(glyph.data(), 0, 0);
        draw.Draw(glyph.data(), 0, 4 * 8);
        DrawBox(&draw, 0, 0, 4, 4, 4 * 16, 0);
        draw.Stop();
    };
    auto red = [](TColor32 p) { return p.Red() > 200 && p.Green() < 40 && p.Blue() < 40; };
    TBufferDraw draw, uncached;
    uncached.mCacheBudget = 0;
    TPixels reference(32, 20);
    pass(uncached, reference);
    EXPECT_TRUE(red(reference.At(4, 4)));
    EXPECT_TRUE(red(reference.At(4, 12)));
    TColor32 green = reference.At(10, 4);
    EXPECT_TRUE(green.Green() > 180 && green.Red() < 40) << std::hex << green.value;
    // The plain box takes slot 1 as the colour glyph left it.
    EXPECT_TRUE(red(reference.At(20, 4)));

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TPixels pixels(32, 20);
        pass(draw, pixels);
        EXPECT_LE(draw.GetCacheEntryCount(), 2) << "the glyph and the box, each recorded once";
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(pixels.At(x, y + 8).value, pixels.At(x, y).value) << x << "," << y;
        EXPECT_TRUE(pixels == reference);
    }
}

}  // namespace
