// The glyph rasteriser on a 200-glyph paragraph, first scan-converting every glyph and then
// replaying its recorded spans, beside FreeType's smooth rasteriser rendering the same glyphs
// of the font the built-in one was converted from, at the same size, without hinting. Both
// blend their coverage into the same BGRA buffer. FreeType is linked here only.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "graphics/font_data.h"
#include "graphics/qz_mini_vec_draw.h"

namespace {

char const kSourceFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int kWidth = 640;
const int kHeight = 256;
const int kEmPixels = 24;
const int kGlyphs = 200;
const int kLineHeight = 30;
const int kLeft = 4;

// 200 characters of running text, spaces included.
std::string Paragraph() {
    std::string words =
        "Quick service wins the lunch rush: greet each guest, seat them fast, take the order, "
        "carry plates while they are hot and clear the table before the next party arrives. ";
    std::string text;
    // The sentence pair is 168 characters long, so two copies make 336 and the cut leaves exactly
    // kGlyphs. The per-item rates depend on that exact length.
    while (int(text.size()) < kGlyphs)
        text += words;
    return text.substr(0, kGlyphs);
}

class TBufferDraw : public TQzMiniVecDraw {
public:
    void StartOn(std::vector<TColor32>& pixels, float x, float y) {
        SetOrigin(x, y);
        AttachPixels(pixels.data(), kWidth, kHeight, kWidth);
    }
};

// Draws the paragraph in lines, as text drawing does: pens in quarter pixels.
void DrawParagraph(TBufferDraw& draw, TMvecFont* font, std::string const& text,
                   std::vector<TColor32>& pixels) {
    // Font units to quarter pixels: 24 * 4 / 128 = 0.75, so an advance of 80 units moves the pen
    // 60 quarters, or 15 pixels. The pen and the wrap limit below are in the same quarters.
    float scale = kEmPixels * 4 / 128.0f;
    draw.mScaleX = draw.mScaleY = scale;
    int line = 0;
    float pen = 0;
    draw.StartOn(pixels, kLeft, kLineHeight);
    for (unsigned char c : text) {
        int g = font->GetGlyphIndex(c);
        float advance = font->GetGlyphAdvance(g) * scale;
        // Wraps before drawing, so a glyph that would overrun goes to the next line. The limit is
        // 4 * 632 = 2528 quarters, and a glyph ending exactly there still fits.
        if (pen + advance > 4 * (kWidth - 2 * kLeft)) {
            pen = 0;
            ++line;
            draw.StartOn(pixels, kLeft, kLineHeight * (line + 1));
        }
        // Only the drawn position is rounded to a whole quarter. The pen keeps its fraction, so
        // rounding errors do not add up along a line.
        draw.Draw(font->GetGlyphData(g), int(pen + 0.5f), 0);
        pen += advance;
    }
    draw.Stop();
}

TMvecFont* Font() {
    // Built on the first call and kept until exit, so both rasteriser benchmarks draw with one
    // font set.
    static TFontData fonts;
    return fonts.GetMvec("__DEFAULT");
}

void BM_RasteriserFirstDraw(benchmark::State& state) {
    std::string text = Paragraph();
    // Opaque black, and not cleared between iterations: later passes blend white text over the
    // text already there.
    std::vector<TColor32> pixels(size_t(kWidth) * kHeight, TColor32(0xFF000000u));
    for (auto _ : state) {
        // A fresh rasteriser: every glyph is scan-converted and recorded.
        state.PauseTiming();
        auto draw = std::make_unique<TBufferDraw>();
        draw->SetColor(1, TColor(1, 1, 1, 1), 1);
        state.ResumeTiming();
        DrawParagraph(*draw, Font(), text, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}

void BM_RasteriserCached(benchmark::State& state) {
    std::string text = Paragraph();
    std::vector<TColor32> pixels(size_t(kWidth) * kHeight, TColor32(0xFF000000u));
    TBufferDraw draw;
    draw.SetColor(1, TColor(1, 1, 1, 1), 1);
    // This untimed pass records the spans; the loop then repeats the same text at the same
    // positions with the same object. Without it the first iteration would include scan
    // conversion.
    DrawParagraph(draw, Font(), text, pixels);
    for (auto _ : state) {
        DrawParagraph(draw, Font(), text, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}

// Blends white through an 8-bit coverage bitmap whose top left corner is at (left, top), skipping
// the rows and pixels that fall outside the buffer.
void Blend(std::vector<TColor32>& pixels, FT_Bitmap const& bitmap, int left, int top) {
    for (unsigned r = 0; r < bitmap.rows; ++r) {
        int y = top + int(r);
        if (y < 0 || y >= kHeight)
            continue;
        // Rows are stepped by pitch, in bytes, because FreeType may pad them beyond the bitmap's
        // width.
        unsigned char const* src = bitmap.buffer + r * bitmap.pitch;
        uint8_t* dst = reinterpret_cast<uint8_t*>(pixels.data() + size_t(y) * kWidth);
        for (unsigned c = 0; c < bitmap.width; ++c) {
            int x = left + int(c);
            if (x < 0 || x >= kWidth)
                continue;
            int a = src[c];
            uint8_t* p = dst + 4 * x;
            // Touches the three colour bytes and leaves alpha alone. With coverage 128, a byte of
            // 100 becomes (100 * 127 + 255 * 128) / 255 = 177; coverage 0 keeps it and 255 makes
            // it white.
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t((p[k] * (255 - a) + 255 * a) / 255);
        }
    }
}

void BM_FreeType(benchmark::State& state) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library)) {
        state.SkipWithError("FreeType does not start");
        return;
    }
    if (FT_New_Face(library, kSourceFont, 0, &face)) {
        // No face exists on this path, so only the library is released.
        FT_Done_FreeType(library);
        state.SkipWithError("the source font is not installed (fonts-dejavu-core)");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, kEmPixels);
    std::string text = Paragraph();
    std::vector<TColor32> pixels(size_t(kWidth) * kHeight, TColor32(0xFF000000u));
    for (auto _ : state) {
        int line = 0;
        long pen = 0;  // 26.6 pixels
        for (unsigned char c : text) {
            FT_UInt index = FT_Get_Char_Index(face, c);
            // Renders into the face's single glyph slot, which the next load overwrites, so the
            // bitmap must be blended before then. A glyph that fails to load is skipped without
            // moving the pen.
            if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING))
                continue;
            FT_GlyphSlot slot = face->glyph;
            // The same 632-pixel limit as in DrawParagraph, here in 64ths of a pixel.
            if (pen + slot->advance.x > 64 * (kWidth - 2 * kLeft)) {
                pen = 0;
                ++line;
            }
            // Adding 32 rounds to the nearest whole pixel: a pen of 100 gives 132 >> 6 = 2.
            // bitmap_top counts upwards from the baseline, hence the subtraction.
            Blend(pixels, slot->bitmap, kLeft + int((pen + 32) >> 6) + slot->bitmap_left,
                  kLineHeight * (line + 1) - slot->bitmap_top);
            pen += slot->advance.x;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    // The face goes first, since closing the library also destroys the faces it still owns.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

BENCHMARK(BM_RasteriserFirstDraw);
BENCHMARK(BM_RasteriserCached);
BENCHMARK(BM_FreeType);

// Keeps each run's time per paragraph for the ratios printed at the end.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Seconds per iteration, keyed by function name, which repetitions and their aggregates share.
    std::map<std::string, double> mSeconds;

    // Colour is used only when the output is a terminal, which keeps escape codes out of
    // redirected output.
    TRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(std::vector<Run> const& runs) override {
        // With repetitions the median stands for the benchmark.
        for (Run const& run : runs) {
            // A skipped benchmark gets no entry, so main prints no ratio for it, and the division
            // below never sees zero iterations.
            if (run.error_occurred || run.iterations <= 0)
                continue;
            std::string const& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration) {
                mSeconds[name] = run.real_accumulated_time / double(run.iterations);
            } else if (run.aggregate_name == "median") {
                // The adjusted time is in the run's display unit; dividing by the multiplier
                // returns it to seconds, so 250000 ns becomes 0.00025.
                mSeconds[name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& t = reporter.mSeconds;
    // A filter or a missing font can leave entries out. count is asked first because operator[]
    // would insert a zero.
    if (t.count("BM_FreeType")) {
        for (char const* name :
             {"BM_RasteriserFirstDraw", "BM_RasteriserCached"}) {
            if (t.count(name) && t[name] > 0)
                std::printf("FreeType / %s: %.2f (a ratio above 1 means the rasteriser is "
                            "faster)\n",
                            name, t["BM_FreeType"] / t[name]);
        }
    }
    return 0;
}
