// The glyph rasteriser on a real window under Xvfb: line calibration, spans drawn as lines
// landing where the pixel-buffer path writes them, text written into a texture, and a line of
// text from the asset font saved as a screenshot, the calibration kept in the user's folder, and
// spans gathered and drawn as rectangles or images lighting the same pixels as spans drawn a
// batch at a time as lines.
#include "graphics/qz_mini_vec_draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/file.h"
#include "graphics/font_data.h"
#include "graphics/gl/gl_display_handler.h"
#include "graphics/mvec_ops.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace {

using qztest::TTestDisplay;

const int kWidth = 800;
const int kHeight = 600;
TColor32 const kBlack(0, 0, 0, 255);

// The rasteriser, also aimed at a plain buffer for comparison.
class TBufferDraw : public TQzMiniVecDraw {
public:
    void StartOn(std::vector<TColor32>& pixels, int width, int height, float x, float y) {
        Stop();
        SetOrigin(x, y);
        AttachPixels(pixels.data(), width, height, width);
    }
};

TMvecFont* BuiltInFont() {
    static TFontData fonts;
    return fonts.GetMvec("__DEFAULT");
}

// Lays the text along a baseline as text drawing does: pens in quarter pixels, x rounded.
void DrawLine(TQzMiniVecDraw& draw, TMvecFont* font, char const* text, float scale) {
    draw.mScaleX = draw.mScaleY = scale;
    float pen = 0;
    for (unsigned char const* c = (unsigned char const*)text; *c; ++c) {
        // UTF-8 of up to three bytes.
        unsigned long code = *c;
        int more = code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        code &= more == 2 ? 0x0F : more == 1 ? 0x1F : 0xFF;
        for (; more > 0 && (c[1] & 0xC0) == 0x80; --more)
            code = code << 6 | (*++c & 0x3F);
        int g = font->GetGlyphIndex(code);
        if (g < 0)
            continue;
        draw.Draw(font->GetGlyphData(g), int(pen + 0.5f), 0);
        pen += font->GetGlyphAdvance(g) * scale;
    }
}

bool Lit(TColor32 p) { return (p.value & 0xFFFFFFu) != 0; }

class VecDrawGl : public testing::Test {
protected:
    void BeginFrame(TColor const& background) {
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        mRenderer->FillRect(TURect(0, 0, kWidth, kHeight), background,
                            boost::shared_ptr<TTexture>());
        ASSERT_TRUE(mRenderer->Begin2d());
    }
    void EndFrame() { mRenderer->End2d(); }

    TTestDisplay mDisplay{kWidth, kHeight};
    TRenderer* mRenderer = TRenderer::GetInstance();
};

// Spans of every length and quarter phase along many rows and columns.
void DrawSpans(TQzMiniVecDraw& draw) {
    for (int row = 0; row < 120; ++row) {
        for (int k = 0; k < 140; ++k) {
            int x0 = 4 * (5 * k + row % 3) + (k + row) % 4;
            draw.HLine(x0, x0 + 1 + (k * 7 + row) % 14, 4 * (40 + row) + row % 4);
        }
    }
}

TEST_F(VecDrawGl, CalibratedLinesLightExactlyTheirPixels) {
    TBufferDraw draw;
    draw.Calibrate();
    draw.SetColor(0, TColor(1, 1, 1, 1), 1);

    BeginFrame(TColor(0, 0, 0, 1));
    draw.Start(0, 0, boost::shared_ptr<TTexture>());
    draw.HLine(40, 43, 40);  // pixel (10, 10), all four quarters
    draw.HLine(81, 98, 80);  // pixels 20 (three quarters) to 24 (three quarters) on row 20
    DrawSpans(draw);
    draw.Stop();
    EndFrame();
    std::vector<TColor32> frame = TTestDisplay::ReadFrame(kWidth, kHeight);
    auto at = [&](int x, int y) { return frame[size_t(y) * kWidth + x]; };
    // Shades: four quarters of one line are 128/256 of the alpha, three are 73/256.
    EXPECT_NEAR(at(10, 10).Red(), 127, 2);
    EXPECT_NEAR(at(22, 20).Red(), 127, 2);
    EXPECT_NEAR(at(20, 20).Red(), 72, 2);
    EXPECT_NEAR(at(24, 20).Red(), 72, 2);
    EXPECT_FALSE(Lit(at(19, 20)));
    EXPECT_FALSE(Lit(at(25, 20)));

    // The same lines written by the pixel path light exactly the pixels the spans name.
    std::vector<TColor32> buffer(size_t(kWidth) * kHeight, kBlack);
    draw.StartOn(buffer, kWidth, kHeight, 0, 0);
    draw.HLine(40, 43, 40);
    draw.HLine(81, 98, 80);
    DrawSpans(draw);
    draw.Stop();
    int lit = 0, wrong = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        lit += Lit(buffer[i]);
        wrong += Lit(frame[i]) != Lit(buffer[i]);
    }
    EXPECT_GT(lit, 40000);
    EXPECT_EQ(wrong, 0);
}

TEST(VecDrawGlSmall, CalibrationNeedsRoomForItsTexture) {
    TTestDisplay display(640, 480);
    TQzMiniVecDraw draw;
    testing::internal::CaptureStderr();
    draw.Calibrate();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Line calibration needs a display of at least 800 x 512; the default line offsets "
              "stay\n");
    // Without a calibration lines stay off.
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TURect(0, 0, 640, 480), TColor(0, 0, 0, 1), boost::shared_ptr<TTexture>());
    ASSERT_TRUE(renderer->Begin2d());
    draw.SetColor(0, TColor(1, 1, 1, 1), 1);
    draw.Start(0, 0, boost::shared_ptr<TTexture>());
    draw.HLine(40, 43, 40);
    draw.Stop();
    renderer->End2d();
    EXPECT_FALSE(Lit(TTestDisplay::Pixel(10, 10)));
}

TEST_F(VecDrawGl, LinesLandWhereThePixelPathWrites) {
    char const* text = "Quick glyphs: 0123 @&%";
    TBufferDraw draw;
    draw.Calibrate();
    draw.SetColor(1, TColor(1, 1, 1, 1), 1);
    struct {
        float x, y, scale, cos, sin;
    } const cases[] = {
        {20.5f, 100.25f, 0.75f, 1, 0},
        {30.25f, 200.75f, 0.4f, 1, 0},
        {400.0f, 300.5f, 0.6f, 0.8660254f, 0.5f},
    };
    for (auto const& c : cases) {
        draw.mRotationCos = c.cos;
        draw.mRotationSin = c.sin;
        BeginFrame(TColor(0, 0, 0, 1));
        draw.Start(c.x, c.y, boost::shared_ptr<TTexture>());
        DrawLine(draw, BuiltInFont(), text, c.scale);
        draw.Stop();
        EndFrame();
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(kWidth, kHeight);

        std::vector<TColor32> buffer(size_t(kWidth) * kHeight, kBlack);
        draw.StartOn(buffer, kWidth, kHeight, c.x, c.y);
        DrawLine(draw, BuiltInFont(), text, c.scale);
        draw.Stop();

        int inked = 0, apart = 0;
        for (size_t i = 0; i < frame.size(); ++i) {
            inked += Lit(buffer[i]);
            apart += std::abs(frame[i].Red() - buffer[i].Red()) > 2 ||
                     std::abs(frame[i].Blue() - buffer[i].Blue()) > 2;
        }
        EXPECT_GT(inked, 500) << c.scale;
        EXPECT_EQ(apart, 0) << c.scale;
    }
}

// The user's folder in a scratch folder for the kept calibration.
class VecDrawGlKept : public VecDrawGl {
protected:
    void SetUp() override {
        TFile::ShutDownFileSystem();
        TFile::mUserDir = mUser.Path().c_str();
    }
    // The file layer forgets where this folder's names led, so nothing is written there later.
    void TearDown() override {
        TFile::mUserDir = "";
        TFile::ShutDownFileSystem();
    }

    // Spans and a line of text at a quarter-pixel origin, as the screen shows them.
    std::vector<TColor32> Picture(TQzMiniVecDraw& draw) {
        draw.SetColor(0, TColor(1, 1, 1, 1), 1);
        draw.SetColor(1, TColor(1, 0.8f, 0.4f, 1), 1);
        BeginFrame(TColor(0, 0, 0, 1));
        draw.Start(0, 0, boost::shared_ptr<TTexture>());
        DrawSpans(draw);
        draw.Start(30.25f, 400.75f, boost::shared_ptr<TTexture>());
        DrawLine(draw, BuiltInFont(), "Kept: 0123 @&% quick glyphs", 0.6f);
        draw.Stop();
        EndFrame();
        return TTestDisplay::ReadFrame(kWidth, kHeight);
    }

    qztest::TempDir mUser;
    str const mFile = "user:linecalibration.txt";
};

TEST_F(VecDrawGlKept, AKeptCalibrationDrawsTheSamePixelsAsAFreshOne) {
    TQzMiniVecDraw fresh;
    EXPECT_FALSE(fresh.CalibrateWithCache(mFile));
    std::string kept = mUser.ReadFile("linecalibration.txt");
    EXPECT_NE(kept.find("display 800 x 600\n"), std::string::npos) << kept;
    std::vector<TColor32> measured = Picture(fresh);

    TQzMiniVecDraw later;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(later.CalibrateWithCache(mFile));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::vector<TColor32> taken = Picture(later);

    int lit = 0, differ = 0;
    for (size_t i = 0; i < measured.size(); ++i) {
        lit += Lit(measured[i]);
        differ += measured[i].value != taken[i].value;
    }
    EXPECT_GT(lit, 40000);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(mUser.ReadFile("linecalibration.txt"), kept);
}

TEST_F(VecDrawGlKept, ADamagedOrStaleFileIsMeasuredAgainAndRewritten) {
    TQzMiniVecDraw first;
    first.CalibrateWithCache(mFile);
    std::string const good = mUser.ReadFile("linecalibration.txt");
    auto replaced = [&](std::string const& from, std::string const& to) {
        std::string text = good;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    size_t renderer = good.find('\n', good.find('\n') + 1) + 1;
    struct Case {
        char const* what;
        std::string text;
        bool damaged;
    };
    Case const cases[] = {
        {"empty", "", true},
        {"not a calibration", "\x89PNG\r\n\x1a\n garbage", true},
        {"cut short", good.substr(0, good.size() - 9), true},
        {"an offset off the grid", replaced("offsets ", "offsets 0.3 "), true},
        {"a batch of another size", replaced("batch ", "batch 1"), true},
        {"trailing bytes", good + "more\n", true},
        {"another renderer", good.substr(0, renderer) + "x" + good.substr(renderer), false},
        {"another display size", replaced("display 800 x 600", "display 1024 x 768"), false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        mUser.WriteFile("linecalibration.txt", c.text);
        TQzMiniVecDraw draw;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(draw.CalibrateWithCache(mFile));
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("linecalibration.txt is damaged; measuring again") != std::string::npos,
                  c.damaged)
            << log;
        EXPECT_EQ(mUser.ReadFile("linecalibration.txt"), good);
        TQzMiniVecDraw next;
        EXPECT_TRUE(next.CalibrateWithCache(mFile));
    }
}

TEST_F(VecDrawGl, TextIntoATextureChangesOnlyItsColours) {
    boost::shared_ptr<TTexture> texture = TTexture::Create(256, 64, true);
    ASSERT_TRUE(texture);
    TColor32 const background(10, 20, 30, 77);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(texture->Lock(&pixels, &pitch));
    for (unsigned int i = 0; i < pitch * 64; ++i)
        pixels[i] = background;
    texture->Unlock();

    TBufferDraw draw;
    draw.SetColor(1, TColor(1, 0.5f, 0, 1), 1);
    draw.Start(6, 44, texture);
    DrawLine(draw, BuiltInFont(), "Texture 42", 0.9f);
    draw.Stop();

    std::vector<TColor32> expected(size_t(256) * 64, background);
    draw.StartOn(expected, 256, 64, 6, 44);
    DrawLine(draw, BuiltInFont(), "Texture 42", 0.9f);
    draw.Stop();

    ASSERT_TRUE(texture->Lock(&pixels, &pitch));
    int changed = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 256; ++x) {
            TColor32 p = pixels[size_t(y) * pitch + x];
            ASSERT_EQ(p.Alpha(), 77) << x << "," << y;
            ASSERT_EQ(p.value, expected[size_t(y) * 256 + x].value) << x << "," << y;
            changed += p.value != background.value;
        }
    }
    texture->Unlock();
    EXPECT_GT(changed, 300);
}

TEST_F(VecDrawGl, LineOfTextFromTheAssetFontIsLegible) {
    // Keys relative to the asset folder, paths absolute.
    TFile::ScanFolderForResources(str(QZ_SOURCE_DIR) + "/assets", ".");
    TFile* file = qz_open("fonts/default.mvec", kFileRead);
    ASSERT_NE(file, nullptr) << "the asset font";
    qz_close(file);
    TFontData fonts;
    TMvecFont* font = fonts.GetMvec("fonts/default.mvec");
    ASSERT_GE(font->GetGlyphIndex('W'), 0);

    TQzMiniVecDraw draw;
    draw.Calibrate();
    draw.SetColor(1, TColor(0.1f, 0.1f, 0.2f, 1), 1);
    draw.SetColor(255, TColor(0.85f, 0.3f, 0.1f, 1), 1);
    BeginFrame(TColor(0.96f, 0.94f, 0.88f, 1));
    struct {
        char const* text;
        float y, scale, outline;
        bool italic;
    } const lines[] = {
        {"The quick brown fox jumps over the lazy dog.", 40, 0.75f, 0, false},
        {"Ça, garçon: 12 crêpes à 3,50 € — déjà servi!", 90, 0.75f, 0, false},
        {"Bold stroke, italic shear, small text below", 140, 0.75f, 0.3f, true},
        {"Orders up: table 7 waits for soup, salad and two teas.", 170, 0.35f, 0, false},
        {"Outlined", 240, 1.5f, 2.5f, false},
    };
    for (auto const& line : lines) {
        draw.mItalic = line.italic;
        draw.mOutlineWidth[0] = line.outline;
        draw.SetColor(255, line.outline < 1 ? TColor(0.1f, 0.1f, 0.2f, 1)
                                             : TColor(0.85f, 0.3f, 0.1f, 1), 1);
        draw.Start(24, line.y, boost::shared_ptr<TTexture>());
        DrawLine(draw, font, line.text, line.scale);
        draw.Stop();
    }
    EndFrame();
    EXPECT_TRUE(TTestDisplay::SaveFrame("raster_text.png", kWidth, kHeight));

    // Ink lies along each line's baseline and not between the first lines.
    std::vector<TColor32> frame = TTestDisplay::ReadFrame(kWidth, kHeight);
    auto darkInRows = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += frame[size_t(y) * kWidth + x].Red() < 128;
        return n;
    };
    EXPECT_GT(darkInRows(20, 46), 1500);
    EXPECT_GT(darkInRows(70, 96), 1500);
    EXPECT_EQ(darkInRows(48, 62), 0);
    TFile::ShutDownFileSystem();
}

// Texts of several sizes, outlined and not, upright, italic and turned, some clipped, with
// quads, a fill and a blend mode change among them, so that gathered spans must keep their
// place between other draws.
// Moved by (dx, dy) with the clip and viewport left where they are; shade changes the colours.
void DrawTextScene(TRenderer* renderer, TQzMiniVecDraw& draw, TMvecFont* font,
                   boost::shared_ptr<TTexture> const& quadTexture, int dx = 0, int dy = 0,
                   float shade = 0) {
    struct {
        char const* text;
        float x, y, scale, outline0, outline1;
        bool italic;
        float cos, sin;
        bool clipped;
    } const lines[] = {
        {"The quick brown fox jumps over the lazy dog.", 12.25f, 40, 0.75f, 0, 0, false, 1, 0,
         false},
        {"+ 125 chain x3", 20, 110, 1.5f, 2, 0, false, 1, 0, false},
        {"Orders up: table 7, soup and two teas.", 30.5f, 150.75f, 0.35f, 0, 0, true, 1, 0,
         true},
        {"Outlined twice 42", 18, 230, 1.1f, 3, 1.5f, false, 1, 0, true},
        {"Ca, garcon: 12 crepes", 300, 330.5f, 0.6f, 0, 0, false, 0.8660254f, 0.5f, false},
        {"Big", 420.75f, 520, 3.0f, 2.5f, 0, true, 1, 0, false},
    };
    int n = 0;
    for (auto const& line : lines) {
        draw.mItalic = line.italic;
        draw.mOutlineWidth[0] = line.outline0;
        draw.mOutlineWidth[1] = line.outline1;
        draw.mRotationCos = line.cos;
        draw.mRotationSin = line.sin;
        draw.SetColor(1, TColor(1, 0.9f - 0.1f * n, 0.3f + shade, 0.95f), 1);
        draw.SetColor(255, TColor(0.1f, 0.1f, 0.3f, 1), 1);
        draw.SetColor(254, TColor(0.9f, 0.2f, 0.1f, 0.8f), 1);
        if (line.clipped)
            renderer->SetClippingRectangle(TURect(40, 100, 330, 260));
        // The turned line under a smaller viewport, which cuts it as a clip does.
        if (n == 4)
            renderer->PushViewport(TRect(310, 290, 700, 345));
        draw.Start(line.x + float(dx), line.y + float(dy), boost::shared_ptr<TTexture>());
        DrawLine(draw, font, line.text, line.scale);
        draw.Stop();
        if (n == 4)
            renderer->PopViewport();
        renderer->SetClippingRectangle(TURect(0, 0, kWidth, kHeight));
        // A quad over part of the text just drawn, then the next text over it.
        renderer->SetTexture(quadTexture);
        renderer->SetBlendMode(n % 2 ? kBlendAdditiveAlpha : kBlendNormal);
        float qx = line.x + float(dx) + 40, qy = line.y + float(dy) - 20;
        qztest::DrawQuad(qx, qy, qx + 60, qy + 25, TColor32(90, 200, 255, 110), 1, 1);
        renderer->SetBlendMode(kBlendNormal);
        if (n == 2) {
            renderer->FillRect(TURect(500, 20, 560, 60), TColor(0.3f, 0.2f, 0.5f, 1),
                               boost::shared_ptr<TTexture>());
        }
        ++n;
    }
    draw.mItalic = false;
    draw.mOutlineWidth[0] = draw.mOutlineWidth[1] = 0;
    draw.mRotationCos = 1;
    draw.mRotationSin = 0;
}

TEST_F(VecDrawGl, SpansAsRectanglesOrImagesLightTheSamePixelsAsLinesDrawnBatchByBatch) {
    TFile::ScanFolderForResources(str(QZ_SOURCE_DIR) + "/assets", ".");
    TFontData fonts;
    TMvecFont* font = fonts.GetMvec("fonts/default.mvec");
    ASSERT_GE(font->GetGlyphIndex('W'), 0);
    boost::shared_ptr<TTexture> quadTexture = TTexture::Create(8, 8, true);
    ASSERT_TRUE(quadTexture);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(quadTexture->Lock(&pixels, &pitch));
    for (unsigned int i = 0; i < pitch * 8; ++i)
        pixels[i] = TColor32(255, 255, 255, 200);
    quadTexture->Unlock();

    TQzMiniVecDraw draw;
    draw.Calibrate();
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    // Spans drawn a batch at a time as lines, then gathered and drawn as rectangles and as
    // images.
    TDisplayHandler::ESpanDrawing const ways[3] = {TDisplayHandler::kSpansAsLines,
                                                   TDisplayHandler::kSpansAsRectangles,
                                                   TDisplayHandler::kSpansAsImages};
    std::vector<TColor32> screens[3], targets[3];
    TGLDisplayHandler::TSpanCounts counts[3];
    for (int way = 0; way < 3; ++way) {
        handler->SetGathering(way != 0);
        handler->SetSpanDrawing(ways[way]);
        handler->ResetSpanCounts();
        // Into the screen, read back at the frame's end.
        BeginFrame(TColor(0.16f, 0.35f, 0.30f, 1));
        DrawTextScene(mRenderer, draw, font, quadTexture);
        EndFrame();
        screens[way] = TTestDisplay::ReadFrame(kWidth, kHeight);
        if (way == 2) {
            EXPECT_TRUE(TTestDisplay::SaveFrame("raster_gathered.png", kWidth, kHeight));
        }
        mRenderer->EndDraw(true);

        // Into a render target, read back when it ends.
        boost::shared_ptr<TTexture> target = TTexture::Create(512, 512, true);
        ASSERT_TRUE(target);
        ASSERT_TRUE(mRenderer->BeginRenderTarget(target, TRenderer::kTargetOpaque));
        mRenderer->FillRect(TURect(0, 0, 512, 512), TColor(0.9f, 0.9f, 0.8f, 1),
                            boost::shared_ptr<TTexture>());
        ASSERT_TRUE(mRenderer->Begin2d());
        DrawTextScene(mRenderer, draw, font, quadTexture);
        mRenderer->End2d();
        mRenderer->EndRenderTarget();
        ASSERT_TRUE(target->Lock(&pixels, &pitch));
        for (unsigned int y = 0; y < 512; ++y)
            targets[way].insert(targets[way].end(), pixels + size_t(y) * pitch,
                                pixels + size_t(y) * pitch + 512);
        target->Unlock();
        counts[way] = handler->GetSpanCounts();
    }
    handler->SetGathering(true);
    handler->SetSpanDrawing(TDisplayHandler::kSpansAsImages);
    // Every span went as a rectangle, many of them several rows high, or into an image, a few
    // images for each text.
    EXPECT_EQ(counts[0].spans, 0u);
    EXPECT_GT(counts[1].spans, 5000u);
    EXPECT_LT(counts[1].rectangles * 10, counts[1].spans * 9);
    EXPECT_EQ(counts[1].lines, 0u);
    EXPECT_GT(counts[2].spans, 5000u);
    EXPECT_GT(counts[2].images, 6u);
    EXPECT_LT(counts[2].images * 100, counts[2].spans);
    EXPECT_EQ(counts[2].lines, 0u);

    for (auto const* set : {screens, targets}) {
        for (int way = 1; way < 3; ++way) {
            int differ = 0, text = 0;
            for (size_t i = 0; i < set[0].size(); ++i) {
                differ += set[0][i].value != set[way][i].value;
                // The text's own shades: red above the quads' and the backgrounds'.
                text += set[way][i].Red() > 150 && set[way][i].Blue() < 120;
            }
            EXPECT_GT(text, 3000);
            EXPECT_EQ(differ, 0) << "drawn as " << (way == 1 ? "rectangles" : "images");
        }
    }
    TFile::ShutDownFileSystem();
}

class TPieceDraw : public TQzMiniVecDraw {
public:
    using TQzMiniVecDraw::GetPieceCount;
};

TEST_F(VecDrawGl, TextsDrawnAgainAsKeptPiecesLightTheSamePixelsAsTextsDrawnAfresh) {
    TFile::ScanFolderForResources(str(QZ_SOURCE_DIR) + "/assets", ".");
    TFontData fonts;
    TMvecFont* font = fonts.GetMvec("fonts/default.mvec");
    ASSERT_GE(font->GetGlyphIndex('W'), 0);
    boost::shared_ptr<TTexture> quadTexture = TTexture::Create(8, 8, true);
    ASSERT_TRUE(quadTexture);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(quadTexture->Lock(&pixels, &pitch));
    for (unsigned int i = 0; i < pitch * 8; ++i)
        pixels[i] = TColor32(255, 255, 255, 200);
    quadTexture->Unlock();

    TPieceDraw fresh;
    fresh.Calibrate();
    TPieceDraw kept;
    kept.Calibrate();
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    // Seen once, kept, drawn again in place, moved against the fixed clip and viewport and
    // partly off the screen, recoloured (other texts), and into a render target.
    struct {
        int dx, dy;
        float shade;
        bool target;
    } const frames[] = {{0, 0, 0, false},   {0, 0, 0, false},   {0, 0, 0, false},
                        {3, -7, 0, false},  {-37, 23, 0, false}, {-37, 23, 0.2f, false},
                        {0, 0, 0, true}};
    int frame = 0;
    for (auto const& f : frames) {
        std::vector<TColor32> drawn[2];
        for (int way = 0; way < 2; ++way) {
            // Lines a batch at a time with the fresh rasteriser, then the default images with
            // the one that keeps pieces.
            handler->SetGathering(way == 1);
            handler->SetSpanDrawing(way == 1 ? TDisplayHandler::kSpansAsImages
                                             : TDisplayHandler::kSpansAsLines);
            TPieceDraw& draw = way == 1 ? kept : fresh;
            if (!f.target) {
                BeginFrame(TColor(0.16f, 0.35f, 0.30f, 1));
                DrawTextScene(mRenderer, draw, font, quadTexture, f.dx, f.dy, f.shade);
                EndFrame();
                drawn[way] = TTestDisplay::ReadFrame(kWidth, kHeight);
                if (way == 1 && frame == 4) {
                    EXPECT_TRUE(TTestDisplay::SaveFrame("raster_kept_pieces.png", kWidth, kHeight));
                }
                mRenderer->EndDraw(true);
                continue;
            }
            boost::shared_ptr<TTexture> target = TTexture::Create(512, 512, true);
            ASSERT_TRUE(target);
            ASSERT_TRUE(mRenderer->BeginRenderTarget(target, TRenderer::kTargetOpaque));
            mRenderer->FillRect(TURect(0, 0, 512, 512), TColor(0.9f, 0.9f, 0.8f, 1),
                                boost::shared_ptr<TTexture>());
            ASSERT_TRUE(mRenderer->Begin2d());
            DrawTextScene(mRenderer, draw, font, quadTexture, f.dx, f.dy, f.shade);
            mRenderer->End2d();
            mRenderer->EndRenderTarget();
            ASSERT_TRUE(target->Lock(&pixels, &pitch));
            for (unsigned int y = 0; y < 512; ++y)
                drawn[way].insert(drawn[way].end(), pixels + size_t(y) * pitch,
                                  pixels + size_t(y) * pitch + 512);
            target->Unlock();
        }
        int differ = 0, text = 0;
        for (size_t i = 0; i < drawn[0].size(); ++i) {
            differ += drawn[0][i].value != drawn[1][i].value;
            text += drawn[1][i].Red() > 150 && drawn[1][i].Blue() < 120;
        }
        EXPECT_GT(text, 3000) << "frame " << frame;
        EXPECT_EQ(differ, 0) << "frame " << frame;
        ++frame;
    }
    // The texts were kept from their second drawing on, the turned and clipped ones too.
    EXPECT_EQ(kept.GetPieceCount(), 6);
    EXPECT_EQ(fresh.GetPieceCount(), 0);
    TFile::ShutDownFileSystem();
}

// A glyph that sets colour slots changes the shades its text's later glyphs start from: a
// text holding one is never kept.
TEST_F(VecDrawGl, ATextWhoseGlyphSetsColoursIsNeverKept) {
    // A square in its own colour, slot 1 set by the stream; whole font units x 128.
    std::vector<unsigned char> stream = {kOpColor, 200, 40, 40, kOpFill1, 1};
    auto put = [&stream](int op, int x, int y) {
        stream.push_back(uint8_t(op));
        for (int v : {x * 128, y * 128}) {
            stream.push_back(uint8_t(v & 0xFF));
            stream.push_back(uint8_t((v >> 8) & 0xFF));
        }
    };
    put(kOpMove, 0, -40);
    put(kOpLine, 40, -40);
    put(kOpLine, 40, 0);
    put(kOpLine, 0, 0);
    put(kOpLine, 0, -40);
    stream.push_back(kOpEnd);
    // Lines a batch at a time with a fresh rasteriser beside the default images.
    TPieceDraw draws[2];
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    for (int frame = 0; frame < 4; ++frame) {
        std::vector<TColor32> seen[2];
        for (int way = 0; way < 2; ++way) {
            TPieceDraw& draw = draws[way];
            if (frame == 0)
                draw.Calibrate();
            handler->SetGathering(way == 1);
            handler->SetSpanDrawing(way == 1 ? TDisplayHandler::kSpansAsImages
                                             : TDisplayHandler::kSpansAsLines);
            // A font unit a pixel: the square covers 100..140 x 60..100.
            draw.mScaleX = draw.mScaleY = 4;
            BeginFrame(TColor(0, 0, 0, 1));
            draw.SetColor(1, TColor(1, 1, 1, 1), 1);
            draw.Start(100, 100, boost::shared_ptr<TTexture>());
            draw.Draw(stream.data(), 0, 0);
            draw.Stop();
            EndFrame();
            seen[way] = TTestDisplay::ReadFrame(kWidth, kHeight);
            mRenderer->EndDraw(true);
        }
        EXPECT_NE(seen[1][size_t(80) * kWidth + 120].value, 0xFF000000u) << frame;
        EXPECT_TRUE(seen[0] == seen[1]) << frame;
    }
    EXPECT_EQ(draws[1].GetPieceCount(), 0);
}

}  // namespace
