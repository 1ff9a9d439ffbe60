#include "graphics/mvec_font.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "graphics/default_font_data.h"
#include "support/mvec_image.h"

namespace {

using qztest::MvecImage;
using qztest::TMvecGlyph;

std::unique_ptr<TMvecFont> FontOf(std::string const& bytes) {
    unsigned char* image = new unsigned char[bytes.size()];
    std::memcpy(image, bytes.data(), bytes.size());
    return std::make_unique<TMvecFont>(image, bytes.size(), "test");
}

// Ascent 100 from 'W', descent 30 from 'g'; '_' reaches lower but does not count.
std::vector<TMvecGlyph> MetricGlyphs() {
    return {
        {0x20, 0, 0, 0, 0, 40, {8}},
        {'W', 2, 98, -100, 0, 100, {}},
        {'_', -3, 60, 40, 50, 57, {}},
        {'g', 5, 55, -60, 30, 60, {}},
        {0xC0, 1, 70, -130, 0, 71, {}},    // a capital with an accent above the line box
        {0x2030, 0, 90, -70, 45, 95, {}},  // outside ASCII: not part of the descent
        {0x2031, 0, 90, -140, 60, 95, {}},
    };
}

TEST(MvecFont, LineMetricsFollowTheirRules) {
    auto font = FontOf(MvecImage(MetricGlyphs()));
    EXPECT_FLOAT_EQ(font->GetAscent(), 100);
    EXPECT_FLOAT_EQ(font->GetDescent(), 30);
    // Leading is a quarter of ascent plus descent, three quarters of it above.
    EXPECT_FLOAT_EQ(font->GetLeading(true), 130 * 0.25f * 0.75f);
    EXPECT_FLOAT_EQ(font->GetLeading(false), 130 * 0.25f * 0.25f);
    EXPECT_FLOAT_EQ(font->GetLinePercent(), 0.8f);
    EXPECT_FLOAT_EQ((font->GetAscent() + font->GetDescent()) / font->GetLinePercent(),
                    font->GetAscent() + font->GetDescent() + font->GetLeading(true) +
                        font->GetLeading(false));
    EXPECT_FALSE(font->GetForceBold());
    EXPECT_FLOAT_EQ(font->GetBoldScale(), 1.0f);
}

TEST(MvecFont, SqueezeKeepsGlyphsInsideTheirLine) {
    auto font = FontOf(MvecImage(MetricGlyphs()));
    float upBox = 100 + font->GetLeading(true);   // 124.375
    float downBox = 30 + font->GetLeading(false);  // 38.125
    struct {
        uint32_t code;
        float factor;
    } const cases[] = {
        {'W', 1.0f},
        {'g', 1.0f},
        {0x20, 1.0f},
        {'_', downBox / 50},
        {0xC0, upBox / 130},
        {0x2030, downBox / 45},
        {0x2031, downBox / 60},  // over at both ends: the larger overshoot decides
    };
    for (auto const& c : cases) {
        int index = font->GetGlyphIndex(c.code);
        ASSERT_GE(index, 0) << c.code;
        EXPECT_FLOAT_EQ(font->GetGlyphScaleY(index), c.factor) << c.code;
    }
}

TEST(MvecFont, LookupAndRecordValues) {
    auto font = FontOf(MvecImage(MetricGlyphs()));
    // Present codes give their record index.
    uint32_t const present[] = {0x20, '_', 'g', 0xC0, 0x2031};
    int const indexes[] = {0, 2, 3, 4, 6};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(font->GetGlyphIndex(present[i]), indexes[i]) << present[i];
    // Below the first, above the last, in gaps, and a code whose low 32 bits match.
    for (unsigned long code : {0x1Ful, 0x2032ul, 0x21ul, 0x100ul, 0x100000020ul})
        EXPECT_EQ(font->GetGlyphIndex(code), -1) << code;

    int g = font->GetGlyphIndex('g');
    EXPECT_FLOAT_EQ(font->GetGlyphAdvance(g), 60);
    EXPECT_FLOAT_EQ(font->GetGlyphMinX(g), 5);
    EXPECT_FLOAT_EQ(font->GetGlyphMaxX(g), 55);
    EXPECT_FLOAT_EQ(font->GetGlyphMinX(font->GetGlyphIndex('_')), -3);  // signed
    ASSERT_NE(font->GetGlyphData(g), nullptr);
    EXPECT_EQ(font->GetGlyphData(g)[0], 4);  // the move that opens the box
    ASSERT_NE(font->GetGlyphData(0), nullptr);
    EXPECT_EQ(font->GetGlyphData(0)[0], 8);  // the space is only the end

    for (int index : {-1, 7, 1000}) {
        EXPECT_EQ(font->GetGlyphData(index), nullptr);
        EXPECT_EQ(font->GetGlyphAdvance(index), 0);
        EXPECT_EQ(font->GetGlyphMinX(index), 0);
        EXPECT_EQ(font->GetGlyphMaxX(index), 0);
        EXPECT_EQ(font->GetGlyphScaleY(index), 1.0f);
    }
}

TEST(MvecFont, FontWithoutWOrDescentSqueezesNothing) {
    auto font = FontOf(MvecImage({{0x20, 0, 0, 0, 0, 40, {8}}, {'x', 0, 10, -50, 0, 12, {}}}));
    EXPECT_EQ(font->GetAscent(), 0);
    EXPECT_EQ(font->GetDescent(), 0);
    EXPECT_EQ(font->GetGlyphScaleY(font->GetGlyphIndex('x')), 1.0f);
    EXPECT_FLOAT_EQ(font->GetGlyphAdvance(font->GetGlyphIndex('x')), 12);
}

void ExpectEmpty(TMvecFont const& font, char const* what) {
    EXPECT_EQ(font.GetGlyphIndex('W'), -1) << what;
    EXPECT_EQ(font.GetGlyphIndex('g'), -1) << what;
    EXPECT_EQ(font.GetGlyphData(0), nullptr) << what;
    EXPECT_EQ(font.GetGlyphAdvance(0), 0) << what;
    EXPECT_EQ(font.GetAscent(), 0) << what;
    EXPECT_EQ(font.GetDescent(), 0) << what;
}

TEST(MvecFont, ForeignOrDamagedImagesGiveAnEmptyFont) {
    std::string const good =
        MvecImage({{'W', 0, 90, -100, 0, 100, {}}, {'g', 0, 50, -60, 30, 60, {}}});
    size_t const streams = 12 + 18 * 2;
    size_t const secondStream = streams + 28;  // each box stream is 28 bytes
    auto stream = [&](std::string& s, size_t record, uint32_t at) {
        qztest::Put32(s, 12 + 18 * record + 14, at);
    };
    struct {
        char const* what;
        std::function<std::string()> bytes;
    } const cases[] = {
        {"wrong magic", [&] { std::string s = good; s[3] = '3'; return s; }},
        {"shorter than a header", [&] { return good.substr(0, 11); }},
        {"records cut off", [&] { return good.substr(0, streams - 1); }},
        {"count beyond the records",
         [&] { std::string s = good; qztest::Put16(s, 4, 4000); return s; }},
        {"stream outside the file",
         [&] { std::string s = good; stream(s, 1, uint32_t(s.size())); return s; }},
        {"stream far outside the file",
         [&] { std::string s = good; stream(s, 0, 0xFFFFFFF0u); return s; }},
        {"last stream without its end", [&] { return good.substr(0, good.size() - 1); }},
        {"command cut off", [&] { return good.substr(0, secondStream + 3); }},
        {"unknown command", [&] { std::string s = good; s[secondStream] = 9; return s; }},
        {"command 0", [&] { std::string s = good; s[secondStream] = 0; return s; }},
        {"codes out of order",
         [&] { std::string s = good; qztest::Put32(s, 12, 'h'); return s; }},
        {"codes repeated",
         [&] { std::string s = good; qztest::Put32(s, 12, 'g'); return s; }},
        {"three shape groups",
         [&] {
             std::string s = good;
             s += std::string("\x01\x01\x08", 3);
             stream(s, 1, uint32_t(s.size() - 3));
             return s;
         }},
        {"colour number past the slots",
         [&] {
             // One colour, fill 255 (slot 255, the last), a new group whose base is 1,
             // then fill 255 again: slot 256.
             std::string s = good;
             size_t at = s.size();
             s += std::string("\x07\x10\x20\x30\x02\xFF\x01\x02\xFF\x08", 10);
             stream(s, 1, uint32_t(at));
             return s;
         }},
    };
    for (auto const& c : cases) {
        std::string bytes = c.bytes();
        // An exact-size buffer, so that any read past the end shows under the sanitizer.
        ExpectEmpty(*FontOf(bytes), c.what);
    }
    TMvecFont none(nullptr, 100);
    ExpectEmpty(none, "null image");

    // The unaltered image reads, so each case above fails for its own reason.
    auto font = FontOf(good);
    EXPECT_EQ(font->GetGlyphIndex('g'), 1);
    EXPECT_FLOAT_EQ(font->GetDescent(), 30);
}

TEST(MvecFont, StreamsMayUseTheWholeFormat) {
    // Two shape groups with colours of their own, curves and both fill commands.
    std::vector<uint8_t> stream = {7, 255, 0, 0, 2, 1, 4, 0, 0, 0, 0, 6, 0, 1, 0, 1, 0, 2, 0, 0,
                                   1, 7, 0, 0, 255, 3, 1, 5, 0, 1, 0, 0, 8};
    auto font = FontOf(MvecImage({{'o', 0, 4, -2, 0, 5, stream}}));
    int o = font->GetGlyphIndex('o');
    ASSERT_EQ(o, 0);
    EXPECT_EQ(font->GetGlyphData(o)[0], 7);
}

std::string ReadWhole(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(MvecFont, BuiltInFontIsTheDefaultAsset) {
    std::string asset = ReadWhole(std::string(QZ_SOURCE_DIR) + "/assets/fonts/default.mvec");
    ASSERT_EQ(asset.size(), kDefaultFontImageSize);
    EXPECT_EQ(std::memcmp(asset.data(), kDefaultFontImage, kDefaultFontImageSize), 0);
}

TEST(MvecFont, BuiltInFontCoversTextAndMeasuresByItsScale) {
    unsigned char* image = new unsigned char[kDefaultFontImageSize];
    std::memcpy(image, kDefaultFontImage, kDefaultFontImageSize);
    TMvecFont font(image, kDefaultFontImageSize, "__DEFAULT");

    for (unsigned long code = 0x20; code <= 0x7E; ++code)
        EXPECT_GE(font.GetGlyphIndex(code), 0) << code;
    for (unsigned long code = 0xA1; code <= 0xFF; ++code)
        EXPECT_GE(font.GetGlyphIndex(code), 0) << code;
    for (unsigned long code : {0x2C6ul, 0x2DCul, 0x2026ul, 0x20ACul, 0x2122ul})
        EXPECT_GE(font.GetGlyphIndex(code), 0) << code;
    EXPECT_EQ(font.GetGlyphIndex(0x7F), -1);
    EXPECT_EQ(font.GetGlyphIndex(0xA0), -1);

    // One em is 128 units and the source has 2048: the top of 'W' at 1493 source units and
    // the foot of '|' at 483 convert exactly.
    EXPECT_FLOAT_EQ(font.GetAscent(), 1493 / 16.0f);
    EXPECT_FLOAT_EQ(font.GetDescent(), 483 / 16.0f);

    int space = font.GetGlyphIndex(' ');
    EXPECT_EQ(font.GetGlyphData(space)[0], 8);
    EXPECT_GT(font.GetGlyphAdvance(space), 0);
    // Figures share one advance, so columns of numbers line up.
    float zero = font.GetGlyphAdvance(font.GetGlyphIndex('0'));
    for (char digit = '1'; digit <= '9'; ++digit)
        EXPECT_EQ(font.GetGlyphAdvance(font.GetGlyphIndex(digit)), zero) << digit;
    EXPECT_GT(font.GetGlyphAdvance(font.GetGlyphIndex('M')), zero);
    // Capitals with accents reach above the line box and are squeezed; plain text is not.
    EXPECT_LT(font.GetGlyphScaleY(font.GetGlyphIndex(0xC5)), 1.0f);
    EXPECT_EQ(font.GetGlyphScaleY(font.GetGlyphIndex('W')), 1.0f);
    EXPECT_EQ(font.GetGlyphScaleY(font.GetGlyphIndex('g')), 1.0f);
}

}  // namespace
