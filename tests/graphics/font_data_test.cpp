// The font cache over the real file layer: fonts in a scratch asset folder on disk, in an
// archive and in memory.
#include "graphics/font_data.h"

#include <algorithm>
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

TEST_F(FontData, DamagedFileFallsBackAfterItsLine) {
    Write("assets/fonts/default.mvec", FontWithAscent(50));
    std::string cut = FontWithAscent(10);
    Write("assets/fonts/cut.mvec", cut.substr(0, cut.size() - 1));
    Write("assets/fonts/empty.mvec", "");
    Write("assets/fonts/text.mvec", "not a font at all");
    TFile::ScanForResources();
    TFontData cache;
    struct {
        char const* name;
        char const* line;
    } const cases[] = {
        {"fonts/cut.mvec", "Font \"fonts/cut.mvec\" is damaged: "},
        {"fonts/empty.mvec", "Font \"fonts/empty.mvec\" is not a vector font: no MVC4 header\n"},
        {"fonts/text.mvec", "Font \"fonts/text.mvec\" is not a vector font: no MVC4 header\n"},
    };
    for (auto const& c : cases) {
        testing::internal::CaptureStderr();
        TMvecFont* font = cache.GetMvec(c.name);
        std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_FLOAT_EQ(font->GetAscent(), 50) << c.name;
        EXPECT_GE(font->GetGlyphIndex('W'), 0) << c.name;
        // The reader's own line on what is wrong, then the replacement.
        EXPECT_EQ(log.rfind(c.line, 0), 0u) << log;
        std::string replaced =
            std::string("Font \"") + c.name + "\" has no glyphs and is replaced\n";
        ASSERT_GE(log.size(), replaced.size()) << log;
        EXPECT_EQ(log.substr(log.size() - replaced.size()), replaced) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    }

    // A damaged default file hands over to the built-in font, each file read once.
    Reset();
    Write("assets/fonts/default.mvec", "not a font either");
    Write("assets/fonts/text.mvec", "not a font at all");
    TFile::ScanForResources();
    TFontData bare;
    testing::internal::CaptureStderr();
    TMvecFont* builtIn = bare.GetMvec("fonts/default.mvec");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FLOAT_EQ(builtIn->GetAscent(), BuiltInAscent());
    EXPECT_EQ(log,
              "Font \"fonts/default.mvec\" is not a vector font: no MVC4 header\n"
              "Font \"fonts/default.mvec\" has no glyphs and is replaced\n");
    EXPECT_FLOAT_EQ(bare.GetMvec("fonts/text.mvec")->GetAscent(), BuiltInAscent());
    EXPECT_GE(bare.GetMvec("fonts/text.mvec")->GetGlyphIndex('A'), 0);
}

}  // namespace
