// The font cache over the real file layer: fonts in a scratch asset folder on disk, in an
// archive and in memory.
#include "graphics/font_data.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "files/file.h"
#include "graphics/default_font_data.h"
#include "support/file_fixture.h"
#include "support/mvec_image.h"

namespace {

using FontData = FileLayerTest;

// Fonts told apart by their ascent (the top of 'W').
std::string FontWithAscent(float ascent) {
    return qztest::MvecImage({{0x20, 0, 0, 0, 0, 30, {8}},
                              {'W', 0, 90, -ascent, 0, 95, {}},
                              {'g', 0, 50, -40, 20, 55, {}}});
}

float BuiltInAscent() {
    unsigned char* image = new unsigned char[kDefaultFontImageSize];
    std::memcpy(image, kDefaultFontImage, kDefaultFontImageSize);
    return TMvecFont(image, kDefaultFontImageSize).GetAscent();
}

TEST_F(FontData, LoadsFromDiskArchivesAndMemory) {
    std::string memory = FontWithAscent(30);
    Write("assets/fonts/title.mvec", FontWithAscent(10));
    Pack("assets/fonts.qzp", {{"fonts/packed.mvec", FontWithAscent(20)}});
    TFile::ScanForResources();
    TFile::AddMemoryFile("fonts/memory.mvec", &memory[0], (unsigned)memory.size());

    TFontData cache;
    EXPECT_FLOAT_EQ(cache.GetMvec("fonts/title.mvec")->GetAscent(), 10);
    EXPECT_FLOAT_EQ(cache.GetMvec("fonts/packed.mvec")->GetAscent(), 20);
    TMvecFont* fromMemory = cache.GetMvec("fonts/memory.mvec");
    EXPECT_FLOAT_EQ(fromMemory->GetAscent(), 30);
    EXPECT_FLOAT_EQ(fromMemory->GetDescent(), 20);
    EXPECT_GE(fromMemory->GetGlyphIndex('g'), 0);
    // The font holds its own copy: the memory it came from may go.
    TFile::AddMemoryFile("fonts/memory.mvec", nullptr, 0);
    memory.assign(memory.size(), '\0');
    EXPECT_EQ(fromMemory->GetGlyphData(fromMemory->GetGlyphIndex('g'))[0], 4);
}

TEST_F(FontData, EachNameLoadsOnce) {
    Write("assets/fonts/title.mvec", FontWithAscent(10));
    TFile::ScanForResources();
    TFontData cache;
    TMvecFont* first = cache.GetMvec("fonts/title.mvec");
    EXPECT_FLOAT_EQ(first->GetAscent(), 10);

    // A changed file is not seen again: the cache never reopens a name.
    Write("assets/fonts/title.mvec", FontWithAscent(40));
    EXPECT_EQ(cache.GetMvec("fonts/title.mvec"), first);
    EXPECT_FLOAT_EQ(first->GetAscent(), 10);
    std::remove(Path("assets/fonts/title.mvec").c_str());
    EXPECT_EQ(cache.GetMvec("fonts/title.mvec"), first);
}

TEST_F(FontData, MissingFilesFallBackToTheDefaultFileThenTheBuiltInFont) {
    Write("assets/fonts/default.mvec", FontWithAscent(50));
    TFile::ScanForResources();
    TFontData cache;
    TMvecFont* missing = cache.GetMvec("fonts/missing.mvec");
    EXPECT_FLOAT_EQ(missing->GetAscent(), 50);
    // The fallback is kept under the requested name: the file appearing later changes nothing.
    Write("assets/fonts/missing.mvec", FontWithAscent(10));
    TFile::ScanForResources();
    EXPECT_EQ(cache.GetMvec("fonts/missing.mvec"), missing);
    EXPECT_FLOAT_EQ(cache.GetMvec("fonts/missing.mvec")->GetAscent(), 50);

    // With no default file either, the built-in font serves.
    Reset();
    TFontData bare;
    TMvecFont* none = bare.GetMvec("fonts/none.mvec");
    ASSERT_NE(none, nullptr);
    EXPECT_FLOAT_EQ(none->GetAscent(), BuiltInAscent());
    EXPECT_GE(none->GetGlyphIndex('A'), 0);
    EXPECT_EQ(bare.GetMvec("fonts/none.mvec"), none);
    EXPECT_NE(bare.GetMvec(""), nullptr);
}

TEST_F(FontData, BuiltInNameNeverReachesTheFileLayer) {
    std::string impostor = FontWithAscent(10);
    Write("assets/fonts/default.mvec", FontWithAscent(50));
    TFile::ScanForResources();
    TFile::AddMemoryFile("__DEFAULT", &impostor[0], (unsigned)impostor.size());
    ASSERT_TRUE(TFile::Exists("__DEFAULT"));

    TFontData cache;
    TMvecFont* builtIn = cache.GetMvec("__DEFAULT");
    EXPECT_FLOAT_EQ(builtIn->GetAscent(), BuiltInAscent());
    EXPECT_EQ(cache.GetMvec("__DEFAULT"), builtIn);
    // Only the exact name is the built-in font.
    EXPECT_FLOAT_EQ(cache.GetMvec("__default")->GetAscent(), 10);
}

TEST_F(FontData, DamagedFileThatOpensGivesAnEmptyFont) {
    Write("assets/fonts/default.mvec", FontWithAscent(50));
    std::string cut = FontWithAscent(10);
    Write("assets/fonts/cut.mvec", cut.substr(0, cut.size() - 1));
    Write("assets/fonts/empty.mvec", "");
    Write("assets/fonts/text.mvec", "not a font at all");
    TFile::ScanForResources();
    TFontData cache;
    for (char const* name : {"fonts/cut.mvec", "fonts/empty.mvec", "fonts/text.mvec"}) {
        TMvecFont* font = cache.GetMvec(name);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_EQ(font->GetGlyphIndex('W'), -1) << name;
        EXPECT_EQ(font->GetGlyphAdvance(0), 0) << name;
        EXPECT_EQ(font->GetAscent(), 0) << name;
    }
}

}  // namespace
