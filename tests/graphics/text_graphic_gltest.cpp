// Text drawing on a real window under Xvfb through the platform's calibrated rasteriser: each
// style against a plain draw, links, alpha, scrolling and clipping, drawing into a texture,
// the renderer's HUD, and a screenshot of a marked-up paragraph.
#include "graphics/text_graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "support/test_display.h"
#include "support/text_platform.h"

namespace {

using qztest::TTestDisplay;

const int kWidth = 800;
const int kHeight = 600;

struct TDestroy {
    void operator()(TTextGraphic* text) const { TTextGraphic::Destroy(text); }
};
using TTextPtr = std::unique_ptr<TTextGraphic, TDestroy>;

using TFrame = std::vector<TColor32>;
using TPixelTest = std::function<bool(TColor32)>;

bool Lit(TColor32 p) { return p.Red() > 40 || p.Green() > 40 || p.Blue() > 40; }

// Where and how much a frame is inked, by a pixel test.
struct TInk {
    int count = 0;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // inclusive
    long red = 0;
    // The slope of x against y over the inked pixels: 0 for upright text, about -1/3 for
    // text leaning right.
    double lean = 0;

    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

TInk Ink(TFrame const& frame, TPixelTest const& test = Lit,
         TRect area = TRect(0, 0, kWidth, kHeight)) {
    TInk ink;
    double sx = 0, sy = 0, sxy = 0, syy = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            TColor32 p = frame[size_t(y) * kWidth + size_t(x)];
            if (!test(p))
                continue;
            ++ink.count;
            ink.red += p.Red();
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            sx += x;
            sy += y;
            sxy += double(x) * y;
            syy += double(y) * y;
        }
    }
    if (ink.count > 1) {
        double n = ink.count;
        double var = syy / n - (sy / n) * (sy / n);
        ink.lean = var > 0 ? (sxy / n - (sx / n) * (sy / n)) / var : 0;
    }
    return ink;
}

class TextDrawing : public testing::Test {
protected:
    void SetUp() override { mPlatform.AddRasteriser(); }

    TTextPtr Text(str markup, unsigned width = 700, unsigned size = 32,
                  TColor const& colour = TColor(1, 0, 0, 1)) {
        return TTextPtr(TTextGraphic::Create(markup, width, 500, 0, nullptr, size, colour));
    }

    // A frame of the background with the steps drawn in 2-D mode.
    TFrame Frame(std::function<void()> const& steps,
                 TColor const& background = TColor(0, 0, 0, 1)) {
        TFrame frame;
        EXPECT_TRUE(mRenderer->BeginDraw(false));
        mRenderer->FillRect(TURect(0, 0, kWidth, kHeight), background,
                            boost::shared_ptr<TTexture>());
        EXPECT_TRUE(mRenderer->Begin2d());
        steps();
        mRenderer->End2d();
        frame = TTestDisplay::ReadFrame(kWidth, kHeight);
        mRenderer->EndDraw(false);
        return frame;
    }
    TFrame Drawn(TTextGraphic* text, TVec2 at = TVec2(40, 40), unsigned maxHeight = UINT_MAX,
                 float alpha = 1) {
        return Frame(
            [&] { text->Draw(at, maxHeight, 1, 0, alpha, boost::shared_ptr<TTexture>()); });
    }

    qztest::TTextPlatform mPlatform;
    TTestDisplay mDisplay{kWidth, kHeight};
    TRenderer* mRenderer = TRenderer::GetInstance();
};

TEST_F(TextDrawing, EachStyleDrawsAgainstAPlainDraw) {
    TTextPtr plainText = Text("Hello World");
    TInk plain = Ink(Drawn(plainText.get()));
    ASSERT_GT(plain.count, 500);
    EXPECT_GT(plain.Width(), plain.Height() * 3);
    int baseline = 40 + plainText->GetLines()[0]->mAscent / 4;
    EXPECT_NEAR(plain.bottom, baseline, 1);

    // Bold: a stroke of size / 80 pixels in the text colour thickens every glyph.
    TInk bold = Ink(Drawn(Text("<b>Hello World</b>").get()));
    EXPECT_GT(bold.count, plain.count * 11 / 10);
    EXPECT_GT(bold.red, plain.red * 11 / 10);

    // Outline: a blue ring around the red glyphs (the line moves right by the outline's size,
    // so that the ring stays in the box).
    auto blue = [](TColor32 p) { return p.Blue() > 120 && p.Red() < 100; };
    TFrame outlinedFrame = Drawn(Text("<outline color='#0000FF'>Hello World</outline>").get());
    EXPECT_EQ(Ink(Drawn(plainText.get()), blue).count, 0);
    TInk ring = Ink(outlinedFrame, blue);
    EXPECT_GT(ring.count, 400);
    EXPECT_LE(ring.left, plain.left);
    EXPECT_LT(ring.top, plain.top);
    EXPECT_GT(ring.right, plain.right + 1);
    EXPECT_GT(Ink(outlinedFrame, [](TColor32 p) { return p.Red() > 200; }).count, plain.count / 3);
    // Bold inside an outline: the outline grows by the stroke (a pixel at size 80), so that
    // it stays around the thickened glyphs.
    TInk bigRing = Ink(Drawn(Text("<outline color='#0000FF'>Hi</outline>", 700, 80).get()), blue);
    TInk boldRing =
        Ink(Drawn(Text("<outline color='#0000FF'><b>Hi</b></outline>", 700, 80).get()), blue);
    EXPECT_GE(boldRing.Height(), bigRing.Height() + 1);
    EXPECT_GE(boldRing.Width(), bigRing.Width() + 1);

    // Italic: the glyphs lean right by a third of their height.
    TInk italic = Ink(Drawn(Text("<i>Hello World</i>").get()));
    EXPECT_LT(italic.lean, plain.lean - 0.2) << italic.lean << " " << plain.lean;

    // Underline: a bar 2 pixels under the baseline along the run's advances.
    auto row = [](TFrame const& frame, int y) {
        return Ink(frame, Lit, TRect(0, y, kWidth, y + 1)).count;
    };
    TFrame underlined = Drawn(Text("<u>Hello World</u>").get());
    TFrame plainFrame = Drawn(plainText.get());
    EXPECT_EQ(row(plainFrame, baseline + 2), 0);
    EXPECT_GT(row(underlined, baseline + 2), plain.Width() * 9 / 10);

    // Cursor: a bar after the last glyph from the descent up to the ascent.
    TInk cursor = Ink(Drawn(Text("Hello World<cursor>").get()), Lit,
                      TRect(plain.right + 2, 0, kWidth, kHeight));
    EXPECT_GT(cursor.count, 20);
    EXPECT_LE(cursor.Width(), 3);
    EXPECT_GT(cursor.Height(), plain.Height());

    // Rotation by 90 degrees about the box's corner: the line runs straight down.
    TTextPtr turned = Text("Hello World");
    turned->SetRotation(90, 0, 0);
    TInk rotated = Ink(Drawn(turned.get(), TVec2(400, 60)));
    EXPECT_NEAR(rotated.Height(), plain.Width(), 3);
    EXPECT_NEAR(rotated.Width(), plain.Height(), 3);
    // The line origin (ox, oy) moves to (-oy, ox): the baseline lies left of the position.
    EXPECT_NEAR(rotated.left, 400 - plainText->GetLines()[0]->mAscent / 4, 2);
    EXPECT_GE(rotated.top, 60);
}

TEST_F(TextDrawing, HoveredLinksAlphaAndEscapedText) {
    TTextPtr text = Text("<a id='go' color='#00FF00'>Go</a> on");
    auto green = [](TColor32 p) { return p.Green() > 200 && p.Red() < 60; };
    EXPECT_EQ(Ink(Drawn(text.get()), green).count, 0);
    TTextLine const& line = *text->GetLines()[0];
    TTextRun const& go = line.mRuns[1];
    ASSERT_EQ(go.mLinkId, str("go"));
    TPoint over(int(line.mAnchor + line.mOffset + (go.mXStart + go.mXEnd) / 2), 10);
    ASSERT_TRUE(text->Rollover(&over, 0));
    TFrame hovered = Drawn(text.get());
    EXPECT_GT(Ink(hovered, green).count, 100);
    EXPECT_GT(Ink(hovered, [](TColor32 p) { return p.Red() > 200; }).count, 100);

    TTextPtr plain = Text("Go on");
    int fullRed = 0, halfRed = 0;
    for (TColor32 p : Drawn(plain.get())) fullRed = std::max(fullRed, int(p.Red()));
    for (TColor32 p : Drawn(plain.get(), TVec2(40, 40), UINT_MAX, 0.5f))
        halfRed = std::max(halfRed, int(p.Red()));
    EXPECT_GT(fullRed, 240);
    EXPECT_NEAR(halfRed, 128, 4);

    // Escaped, a name shows its tags as characters.
    TInk name = Ink(Drawn(Text("Bob").get()));
    TInk shown = Ink(Drawn(Text(TTextGraphic::EscapeMarkup("<b>Bob</b>")).get()));
    EXPECT_GT(shown.Width(), name.Width() * 3);
}

TEST_F(TextDrawing, ScrollAndMaximumHeightShowWholeLines) {
    TTextPtr text = Text("AAAA<br>BBBB<br>CCCC", 700, 16);
    auto band = [](TFrame const& frame, int top) {
        return Ink(frame, Lit, TRect(0, top, kWidth, top + 16)).count;
    };
    TFrame all = Drawn(text.get(), TVec2(20, 100));
    EXPECT_GT(band(all, 100), 50);
    EXPECT_GT(band(all, 116), 50);
    EXPECT_GT(band(all, 132), 50);
    TFrame first = Drawn(text.get(), TVec2(20, 100), 20);
    EXPECT_GT(band(first, 100), 50);
    EXPECT_EQ(Ink(first, Lit, TRect(0, 116, kWidth, kHeight)).count, 0);
    EXPECT_EQ(Ink(Drawn(text.get(), TVec2(20, 100), 15)).count, 0);

    // A scroll of 1.5 starts at the second line and moves it up by half the base size.
    text->mScroll = 1;
    TInk one = Ink(Drawn(text.get(), TVec2(20, 100)));
    text->mScroll = 1.5f;
    TInk oneAndHalf = Ink(Drawn(text.get(), TVec2(20, 100)));
    EXPECT_EQ(oneAndHalf.top, one.top - 8);
    EXPECT_EQ(one.bottom - one.top, oneAndHalf.bottom - oneAndHalf.top);
    EXPECT_LT(one.bottom, 100 + 32);

    // The viewport moves screen text with it; a rectangle upside down shows nothing.
    text->mScroll = 0;
    TFrame moved = Frame([&] {
        mRenderer->PushViewport(TRect(200, 300, 600, 500));
        text->Draw(TVec2(20, 100), UINT_MAX, 1, 0, 1, boost::shared_ptr<TTexture>());
        text->Draw(TRect(20, 100, 300, 90), 1, 0, 1, boost::shared_ptr<TTexture>());
        mRenderer->PopViewport();
    });
    EXPECT_EQ(Ink(moved).top, Ink(all).top + 300);
    EXPECT_EQ(Ink(moved).count, Ink(all).count);
}

TEST_F(TextDrawing, IntoATextureOnlyColoursChange) {
    boost::shared_ptr<TTexture> texture = TTexture::Create(256, 64, true);
    ASSERT_TRUE(texture);
    TColor32 const background(10, 20, 30, 77);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(texture->Lock(&pixels, &pitch));
    for (unsigned int i = 0; i < pitch * 64; ++i) pixels[i] = background;
    texture->Unlock();

    TTextPtr text = Text("<b>Label</b> 42", 256, 24, TColor(1, 1, 0, 1));
    text->Draw(TVec2(4, 8), 64, 1, 0, 1, texture);

    ASSERT_TRUE(texture->Lock(&pixels, &pitch));
    int yellow = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 256; ++x) {
            TColor32 p = pixels[size_t(y) * pitch + size_t(x)];
            ASSERT_EQ(p.Alpha(), 77) << x << "," << y;
            yellow += p.Red() > 200 && p.Green() > 200 && p.Blue() < 60;
        }
    }
    texture->Unlock();
    EXPECT_GT(yellow, 200);
}

TEST_F(TextDrawing, HudShowsRedTextOnItsBlackBox) {
    EXPECT_FALSE(mRenderer->ToggleHUD());
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    mRenderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(1, 1, 1, 1),
                        boost::shared_ptr<TTexture>());
    mRenderer->EndDraw(false);
    TFrame frame = TTestDisplay::ReadFrame(kWidth, kHeight);
    EXPECT_TRUE(TTestDisplay::SaveFrame("hud.png", kWidth, kHeight));
    mRenderer->ToggleHUD();

    auto red = [](TColor32 p) { return p.Red() > 150 && p.Green() < 90 && p.Blue() < 90; };
    auto black = [](TColor32 p) { return p.Red() < 20 && p.Green() < 20 && p.Blue() < 20; };
    auto white = [](TColor32 p) { return p.Red() > 240 && p.Green() > 240 && p.Blue() > 240; };
    TInk text = Ink(frame, red, TRect(0, 0, 300, 64));
    EXPECT_GT(text.count, 800);
    // Four lines of 16 pixels fill the box's height; the tab column starts at 150.
    EXPECT_LT(text.top, 6);
    EXPECT_GT(text.bottom, 50);
    EXPECT_GT(Ink(frame, red, TRect(150, 16, 300, 64)).count, 200);
    EXPECT_GT(Ink(frame, black, TRect(0, 0, 300, 64)).count, 300 * 64 / 2);
    EXPECT_EQ(Ink(frame, white, TRect(0, 0, 300, 64)).count, 0);
    EXPECT_EQ(Ink(
                  frame, [&](TColor32 p) { return !white(p); }, TRect(0, 64, kWidth, kHeight))
                  .count,
              0);
}

TEST_F(TextDrawing, MarkedUpParagraphScreenshot) {
    str paragraph =
        "<center><font size='30' color='#7A2E0E'><b>Today's Specials</b></font></center>"
        "Welcome to the <i>Harbour Kitchen</i>! Our <u>soup of the day</u> is <b>roasted "
        "tomato</b>, served with <font color='#1F6F3A'>fresh basil</font> and a slice of "
        "<outline color='#C8731C' size='1'><font color='#FFFFFF'>warm bread</font></outline>."
        "<br pad='8'><tab pos='24'>\xE2\x80\xA2 Garden salad<tab pos='360'>3,50 \xE2\x82\xAC<br>"
        "<tab pos='24'>\xE2\x80\xA2 Cr\xC3\xAApes with honey<tab pos='360'>4,20 \xE2\x82\xAC<br>"
        "<right><font size='14'>Ask about our <a id='dessert' color='#2050C0'>dessert menu"
        "</a></font></right>Table 7 is ordering: ";
    str guest = TTextGraphic::EscapeMarkup("<b>Bob</b>");
    TTextPtr text(TTextGraphic::Create(paragraph + guest + "<cursor>", 560, 400, 0, nullptr, 20,
                                       TColor(0.12f, 0.12f, 0.18f, 1)));
    TTextLine const& link = *text->GetLines()[text->GetLines().size() - 2];
    TPoint over(int(link.mAnchor + link.mOffset + link.mRuns.back().mXStart) - 20,
                text->GetTotalHeight() - 24);
    text->Rollover(&over, 0);
    TTextPtr sign(TTextGraphic::Create("<b>Fresh!</b>", 200, 60, 0, nullptr, 26,
                                       TColor(0.8f, 0.1f, 0.1f, 1)));
    sign->SetRotation(-15, 0, 0);

    TFrame frame = Frame(
        [&] {
            mRenderer->FillRect(TURect(30, 30, 620, 470), TColor(1, 0.98f, 0.92f, 1),
                                boost::shared_ptr<TTexture>());
            text->Draw(TVec2(45, 45), 420, 1, 2, 1, boost::shared_ptr<TTexture>());
            sign->Draw(TVec2(640, 110), UINT_MAX, 1, 0, 1, boost::shared_ptr<TTexture>());
        },
        TColor(0.85f, 0.82f, 0.75f, 1));
    EXPECT_TRUE(TTestDisplay::SaveFrame("text_paragraph.png", kWidth, kHeight));

    auto ink = [](TColor32 p) { return p.Red() < 150 || p.Green() < 150; };
    TInk inside = Ink(frame, ink, TRect(30, 30, 620, 470));
    EXPECT_GT(inside.count, 3000);
    EXPECT_GE(inside.left, 45);
    EXPECT_LE(inside.right, 45 + 560);
    EXPECT_GT(text->GetLineCount(), 7);
    EXPECT_EQ(text->GetHoveredLink(), str("dessert"));
    EXPECT_GT(Ink(frame, [](TColor32 p) { return p.Blue() > 150 && p.Red() < 80; }).count, 30);
    EXPECT_GT(Ink(frame, ink, TRect(630, 40, kWidth, 200)).count, 100);
}

}  // namespace
