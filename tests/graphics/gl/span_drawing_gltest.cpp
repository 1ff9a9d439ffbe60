// Gathered spans drawn as rectangles and images under Xvfb: the line rule's pixels against what
// the driver's lines light, and rectangles and images against lines pixel for pixel where spans
// overlap, blend and cannot be settled.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/gl/gl_display_handler.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "support/test_display.h"

namespace {

using qztest::TTestDisplay;

const int kWidth = 800;
const int kHeight = 600;
const int kArea = 512;

struct TSpan {
    float x0, x1, y;
    TColor32 colour;
    TColor32 endColour = TColor32(0u);  // the second end's; colour's where it is 0
};

void DrawLines(TRenderer* renderer, std::vector<TSpan> const& spans) {
    std::vector<TPreScaledTransformedLitVert> v(spans.size() * 2);
    for (size_t i = 0; i < spans.size(); ++i) {
        v[2 * i].mPos = TVec3(spans[i].x0, spans[i].y, 0.1f);
        v[2 * i + 1].mPos = TVec3(spans[i].x1, spans[i].y, 0.1f);
        v[2 * i].mDiffuse = spans[i].colour;
        v[2 * i + 1].mDiffuse = spans[i].endColour.value ? spans[i].endColour : spans[i].colour;
    }
    // In draws of the rasteriser's size, which the handler gathers.
    for (size_t first = 0; first < v.size(); first += 256) {
        TVertexSet set(v.data() + first, unsigned(std::min<size_t>(256, v.size() - first)));
        renderer->DrawVertices(TRenderer::kDrawLines, set);
    }
}

class SpanDrawing : public testing::Test {
protected:
    // The spans drawn over a grey area on the screen or into a render target, read back.
    std::vector<TColor32> Draw(std::vector<TSpan> const& spans, bool target,
                                TDisplayHandler::ESpanDrawing mode,
                                EBlendMode blend = kBlendNormal) {
        mHandler->SetSpanDrawing(mode);
        std::vector<TColor32> pixels;
        TColor const grey(0.3f, 0.3f, 0.3f, 1);
        if (!target) {
            EXPECT_TRUE(mRenderer->BeginDraw(false));
            mRenderer->FillRect(TURect(0, 0, kWidth, kHeight), grey,
                                boost::shared_ptr<TTexture>());
            EXPECT_TRUE(mRenderer->Begin2d());
            mRenderer->SetBlendMode(blend);
            DrawLines(mRenderer, spans);
            mRenderer->End2d();
            std::vector<TColor32> frame = TTestDisplay::ReadFrame(kWidth, kHeight);
            for (int y = 0; y < kArea; ++y)
                pixels.insert(pixels.end(), frame.begin() + y * kWidth,
                              frame.begin() + y * kWidth + kArea);
            mRenderer->EndDraw(true);
        } else {
            boost::shared_ptr<TTexture> texture = TTexture::Create(kArea, kArea, true);
            EXPECT_TRUE(texture);
            EXPECT_TRUE(mRenderer->BeginRenderTarget(texture, TRenderer::kTargetOpaque));
            mRenderer->FillRect(TURect(0, 0, kArea, kArea), grey, boost::shared_ptr<TTexture>());
            EXPECT_TRUE(mRenderer->Begin2d());
            mRenderer->SetBlendMode(blend);
            DrawLines(mRenderer, spans);
            mRenderer->End2d();
            mRenderer->EndRenderTarget();
            TColor32* at = nullptr;
            unsigned int pitch = 0;
            EXPECT_TRUE(texture->Lock(&at, &pitch));
            for (int y = 0; y < kArea; ++y)
                pixels.insert(pixels.end(), at + size_t(y) * pitch, at + size_t(y) * pitch + kArea);
            texture->Unlock();
        }
        mHandler->SetSpanDrawing(TDisplayHandler::kSpansAsImages);
        return pixels;
    }

    TTestDisplay mDisplay{kWidth, kHeight};
    TRenderer* mRenderer = TRenderer::GetInstance();
    TGLDisplayHandler* mHandler = TGLDisplayHandler::GetInstance();
};

// Every eighth of a pixel for both ends and the row, lines of one, two and four pixels' length,
// on the screen and in a render target: wherever the rule settles a line's pixels, the
// driver's line lights exactly those. Lines drawn right to left are never settled.
TEST_F(SpanDrawing, TheLineRuleNamesThePixelsTheDriversLinesLight) {
    TColor32 const white(255, 255, 255, 255);
    int const cellWidth = 10, cellHeight = 6, columns = kArea / cellWidth;
    for (int target = 0; target < 2; ++target) {
        {
            for (float length : {1.0f, 2.0f, 4.0f}) {
                struct TCase {
                    TSpan span;
                    int cellX, cellY;
                };
                std::vector<TCase> cases;
                for (int s = 0; s < 16; ++s)
                    for (int e = 0; e < 16; ++e)
                        for (int f = 0; f < 8; ++f) {
                            int n = int(cases.size());
                            int cx = (n % columns) * cellWidth, cy = (n / columns) * cellHeight;
                            float a = float(cx + 3) + float(s - 8) / 8;
                            float b = float(cx + 3) + length + float(e - 8) / 8;
                            float y = float(cy + 2) + float(f) / 8;
                            TSpan span = {a, b, y, white};
                            int l = 0, r = 0, row = 0;
                            EXPECT_FALSE(a < b && HorizontalLinePixels(b, a, y, &l, &r, &row));
                            cases.push_back({span, cx, cy});
                        }
                ASSERT_LE(cases.back().cellY + cellHeight, kArea);
                std::vector<TSpan> spans;
                for (TCase const& c : cases)
                    spans.push_back(c.span);
                std::vector<TColor32> pixels = Draw(spans, target != 0, TDisplayHandler::kSpansAsLines);
                int settled = 0, wrong = 0;
                for (TCase const& c : cases) {
                    int left = 0, right = 0, row = 0;
                    if (!HorizontalLinePixels(c.span.x0, c.span.x1, c.span.y, &left, &right,
                                              &row))
                        continue;
                    ++settled;
                    bool same = true;
                    for (int y = c.cellY; y < c.cellY + cellHeight; ++y)
                        for (int x = c.cellX; x < c.cellX + cellWidth; ++x) {
                            bool lit = pixels[size_t(y) * kArea + size_t(x)].Red() == 255;
                            same &= lit == (y == row && x >= left && x < right);
                        }
                    if (!same && ++wrong <= 5)
                        ADD_FAILURE() << (target ? "target" : "screen") << ": line from "
                                      << c.span.x0 << " to " << c.span.x1 << " at y "
                                      << c.span.y << " should light [" << left << ", " << right
                                      << ") of row " << row;
                }
                // Ties are one end offset in eight and one row offset in eight; of the
                // shortest lines many go right to left.
                EXPECT_GT(settled, int(cases.size()) / 4);
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

// Hand-made spans where drawing rectangles or images in the wrong order or twice would show: translucent
// spans of one x range on neighbouring rows with an overlapping span of another colour coming
// between them, a span drawn twice, spans on a tie and of two colours (drawn as lines) among
// them, more layers of one pixel than one image set holds, right-to-left spans, and blend modes
// other than the normal one. The screen and a render target.
TEST_F(SpanDrawing, RectanglesAndImagesLightWhatTheLinesLightInTheirOrder) {
    TColor32 const red(255, 0, 0, 120), blue(0, 0, 255, 140), green(0, 255, 0, 90);
    struct {
        char const* name;
        std::vector<TSpan> spans;
        // Drawn as rectangles and as images; the spans drawn first, far away, add one of each.
        size_t rectangles, images;
        EBlendMode blend = kBlendNormal;
    } const cases[] = {
        {"a stack of rows becomes one rectangle",
         {{10.25f, 20.0f, 10.25f, red}, {10.25f, 20.0f, 11.25f, red}, {10.25f, 20.0f, 12.25f, red}},
         2, 2},
        {"an overlapping span between rows keeps its place",
         {{10.25f, 20.0f, 10.25f, red},
          {15.25f, 30.0f, 11.25f, blue},
          {10.25f, 20.0f, 11.25f, red},
          {10.25f, 20.0f, 12.25f, red}},
         4, 3},
        {"a span of the next row before the stack's own keeps its place",
         {{10.25f, 20.0f, 10.25f, red},
          {12.25f, 14.0f, 11.25f, green},
          {40.25f, 50.0f, 10.25f, blue},
          {10.25f, 20.0f, 11.25f, red}},
         5, 3},
        {"a span drawn twice blends twice",
         {{10.25f, 20.0f, 10.25f, red}, {10.25f, 20.0f, 10.25f, red}, {10.25f, 20.0f, 11.25f, red}},
         3, 3},
        {"a span drawn forty times blends forty times", std::vector<TSpan>(40, {60.25f, 63.0f, 30.25f, red}),
         41, 41},
        {"overlapping spans added", {{10.25f, 20.0f, 10.25f, red}, {15.25f, 30.0f, 10.25f, blue}},
         3, 3, kBlendAdditiveAlpha},
        {"overlapping spans multiplied: images would darken the pixels around them",
         {{10.25f, 20.0f, 10.25f, red}, {15.25f, 30.0f, 10.25f, blue}},
         3, 0, kBlendMultiplicative},
        {"a span on a tie and one of two colours are lines in their place",
         {{10.25f, 20.0f, 10.25f, red},
          {10.25f, 20.0f, 11.0f, blue},
          {10.25f, 20.0f, 11.25f, red},
          {5.25f, 25.0f, 12.25f, red, blue},
          {10.25f, 20.0f, 12.25f, red}},
         4, 0},
        {"right to left, and far down and right",
         {{20.0f, 10.25f, 100.5f, green},
          {20.0f, 10.25f, 101.5f, green},
          {500.5f, 499.75f, 500.25f, blue},
          {509.25f, 511.0f, 511.25f, red}},
         2, 0},
    };
    for (auto const& c : cases) {
        for (int target = 0; target < 2; ++target) {
            SCOPED_TRACE(std::string(c.name) + (target ? " (render target)" : " (screen)"));
            // Forty rows of a span first, so that the draw is large enough to be gathered.
            std::vector<TSpan> spans;
            for (int row = 0; row < 40; ++row)
                spans.push_back({300.25f, 310.0f, 400.25f + float(row), green});
            spans.insert(spans.end(), c.spans.begin(), c.spans.end());
            std::vector<TColor32> lines =
                Draw(spans, target != 0, TDisplayHandler::kSpansAsLines, c.blend);
            mHandler->ResetSpanCounts();
            std::vector<TColor32> rects =
                Draw(spans, target != 0, TDisplayHandler::kSpansAsRectangles, c.blend);
            EXPECT_EQ(mHandler->GetSpanCounts().rectangles, c.rectangles);
            mHandler->ResetSpanCounts();
            std::vector<TColor32> images =
                Draw(spans, target != 0, TDisplayHandler::kSpansAsImages, c.blend);
            EXPECT_EQ(mHandler->GetSpanCounts().images, c.images);
            int differ = 0, drawn = 0;
            for (size_t i = 0; i < lines.size(); ++i) {
                differ += lines[i].value != rects[i].value;
                differ += lines[i].value != images[i].value;
                drawn += lines[i].Red() != lines[0].Red() || lines[i].Blue() != lines[0].Blue();
            }
            EXPECT_GT(drawn, 0);
            EXPECT_EQ(differ, 0);
        }
    }
}

}  // namespace
