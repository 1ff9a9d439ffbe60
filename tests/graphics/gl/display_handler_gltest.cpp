// The OpenGL display handler on a real window under Xvfb: what lands in the frame and in
// render-target textures, read back pixel by pixel.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "graphics/gl/gl_display_handler.h"
#include "graphics/gl/gl_texture_data.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "support/test_display.h"

namespace {

using qztest::DrawQuad;
using qztest::TTestDisplay;

TColor32 const kRed(255, 0, 0, 255);
TColor32 const kBlack(0, 0, 0, 255);

// A negative wanted value leaves that channel unchecked; most reads of the screen pass -1 for
// alpha. The result carries the whole pixel, so a failure shows all four channels and not just the
// one that was off.
testing::AssertionResult Near(TColor32 got, int r, int g, int b, int a, int tolerance = 2) {
    int const want[4] = {r, g, b, a};
    int const have[4] = {got.Red(), got.Green(), got.Blue(), got.Alpha()};
    for (int i = 0; i < 4; ++i) {
        if (want[i] >= 0 && std::abs(want[i] - have[i]) > tolerance) {
            return testing::AssertionFailure()
                   << "pixel (" << have[0] << ", " << have[1] << ", " << have[2] << ", "
                   << have[3] << "), wanted (" << r << ", " << g << ", " << b << ", " << a
                   << ") within " << tolerance;
        }
    }
    return testing::AssertionSuccess();
}

// A box as OpenGL counts it, from the bottom-left corner upwards. A rectangle with its bottom at
// row 110 of the 600-row display therefore has y = 600 - 110 = 490.
struct TViewportBox {
    int x, y, width, height;
};

// Asks OpenGL itself, so the tests see the state that is in force and not the renderer's record of
// it.
TViewportBox GlViewport() {
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
}

TViewportBox GlScissor() {
    GLint v[4];
    glGetIntegerv(GL_SCISSOR_BOX, v);
    return {v[0], v[1], v[2], v[3]};
}

// EXPECT_EQ needs this comparison, and the stream operator below lets a failure print the numbers
// instead of raw bytes.
bool operator==(TViewportBox const& a, TViewportBox const& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::ostream& operator<<(std::ostream& out, TViewportBox const& v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.width << ", " << v.height << ")";
}

// A texture whose every pixel has the given colour.
boost::shared_ptr<TTexture> SolidTexture(unsigned int size, TColor32 color, bool alpha) {
    boost::shared_ptr<TTexture> texture = TTexture::Create(size, size, alpha);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(texture->Lock(&pixels, &pitch));
    // The pitch counts pixels, not bytes. Filling pitch rows of pitch pixels relies on the
    // texture's storage being square, and covers any padding beside the asked size too.
    for (unsigned int i = 0; i < pitch * pitch; ++i) {
        pixels[i] = color;
    }
    texture->Unlock();
    return texture;
}

// Rows follow each other at a distance of pitch pixels, with row 0 at the top of the picture. The
// pixel is copied out before Unlock, after which the pointer must not be used; x and y must lie
// inside the texture.
TColor32 TexturePixel(boost::shared_ptr<TTexture> const& texture, int x, int y) {
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    EXPECT_TRUE(texture->Lock(&pixels, &pitch));
    TColor32 pixel = pixels[size_t(y) * pitch + size_t(x)];
    texture->Unlock();
    return pixel;
}

// Gives each test a display of 800 x 600 with the renderer and handler that go with it. Members
// are initialised in the order of their declaration, so mDisplay has to stay first: the two
// instances are fetched once it exists.
class DisplayHandler : public testing::Test {
protected:
    // The empty texture pointer sends the fill to the frame itself.
    void Fill(TURect const& rect, TColor const& color) {
        mRenderer->FillRect(rect, color, boost::shared_ptr<TTexture>());
    }
    // Gives the frame a known opaque black ground, so that a pixel left from an earlier frame
    // cannot be taken for a drawn one.
    void ClearFrame() { Fill(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1)); }

    TTestDisplay mDisplay;
    TRenderer* mRenderer = TRenderer::GetInstance();
    TGLDisplayHandler* mHandler = TGLDisplayHandler::GetInstance();
};

TEST_F(DisplayHandler, SetDisplaySizesTheViewportAndDisplay) {
    TRect viewport;
    mRenderer->GetViewport(&viewport);
    EXPECT_EQ(viewport.left, 0);
    EXPECT_EQ(viewport.top, 0);
    EXPECT_EQ(viewport.right, 800);
    EXPECT_EQ(viewport.bottom, 600);
    unsigned int width = 0, height = 0;
    // Starts as true so that the false expected below must have been written by GetDisplay.
    bool fullscreen = true;
    mHandler->GetDisplay(&width, &height, &fullscreen);
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(height, 600u);
    EXPECT_FALSE(fullscreen);
    EXPECT_EQ(GlViewport(), (TViewportBox{0, 0, 800, 600}));
    EXPECT_EQ(mRenderer->GetOption("texture_rectangle"), str("0"));
    EXPECT_EQ(mRenderer->GetOption("anything else"), str(""));
    EXPECT_TRUE(mRenderer->GetTextureSquareFlag());
}

// The GL box is the pushed rectangle cut to the display and turned upside down. For (-50, 10, 150,
// 110) the columns 0 to 150 remain, which gives x 0 and width 150, and y is 600 - 110 = 490 with
// height 100.
TEST_F(DisplayHandler, ViewportIsClampedToTheDisplayAndFlipped) {
    struct {
        TRect pushed;
        TViewportBox gl;
    } const cases[] = {
        {TRect(-50, 10, 150, 110), {0, 490, 150, 100}},
        {TRect(700, 0, 900, 100), {700, 500, 100, 100}},
        {TRect(10, 20, 110, 70), {10, 530, 100, 50}},
        {TRect(-10, -10, 900, 700), {0, 0, 800, 600}},
    };
    for (auto const& c : cases) {
        mRenderer->PushViewport(c.pushed);
        EXPECT_EQ(GlViewport(), c.gl) << "pushed " << c.pushed.left << ", " << c.pushed.top;
        TRect reported;
        mRenderer->GetViewport(&reported);
        // The renderer goes on reporting the rectangle as pushed, -50 included. Drawing is placed
        // by this uncut origin, so reporting the cut one would shift the picture.
        EXPECT_EQ(reported.left, c.pushed.left);
        EXPECT_EQ(reported.right, c.pushed.right);
        EXPECT_EQ(reported.bottom, c.pushed.bottom);
        mRenderer->PopViewport();
        EXPECT_EQ(GlViewport(), (TViewportBox{0, 0, 800, 600}));
    }

    // Entirely off the display: the GL viewport stays as it was.
    mRenderer->PushViewport(TRect(10, 20, 110, 70));
    // The entry goes on the stack although it has no visible part and leaves GL alone, so it still
    // needs its own pop; two pops follow for the two pushes.
    mRenderer->PushViewport(TRect(900, 0, 1000, 100));
    EXPECT_EQ(GlViewport(), (TViewportBox{10, 530, 100, 50}));
    mRenderer->PopViewport();
    mRenderer->PopViewport();

    // The display's own entry is never popped.
    mRenderer->PopViewport();
    TRect viewport;
    mRenderer->GetViewport(&viewport);
    EXPECT_EQ(viewport.right, 800);
    EXPECT_EQ(GlViewport(), (TViewportBox{0, 0, 800, 600}));
}

TEST_F(DisplayHandler, DrawingIsRelativeToAViewportThatStartsOffTheDisplay) {
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ClearFrame();
    // The origin lies 50 columns left of the display and 10 rows down, so a quad at x 50 to 60, y
    // 0 to 10 covers columns 0 to 9 and rows 10 to 19.
    mRenderer->PushViewport(TRect(-50, 10, 150, 110));
    // Unlike the quads, the clip rectangle is given in display coordinates, so it names the
    // visible part of the viewport directly.
    mRenderer->PushClippingRectangle(TURect(0, 10, 150, 110));
    ASSERT_TRUE(mRenderer->Begin2d());
    DrawQuad(50, 0, 60, 10, kRed);  // lands at screen column 0
    DrawQuad(0, 20, 40, 30, kRed);  // left of the display
    mRenderer->End2d();
    EXPECT_TRUE(Near(TTestDisplay::Pixel(0, 10), 255, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(9, 19), 255, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(10, 10), 0, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(0, 9), 0, 0, 0, -1));
    // The second quad would span columns -50 to -11 and rows 30 to 39. A black pixel in row 35
    // shows that it was cut away and not pushed in to the display's edge.
    EXPECT_TRUE(Near(TTestDisplay::Pixel(0, 35), 0, 0, 0, -1));
    mRenderer->PopClippingRectangle();
    mRenderer->PopViewport();
    mRenderer->EndDraw(true);
}

TEST_F(DisplayHandler, ClipRectangleSetsTheScissorBox) {
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ClearFrame();
    mRenderer->SetClippingRectangle(TURect(10, 20, 110, 70));
    // The scissor box is flipped like the viewport: 600 - 70 = 530.
    EXPECT_EQ(GlScissor(), (TViewportBox{10, 530, 100, 50}));
    Fill(TURect(0, 0, 800, 600), TColor(1, 0, 0, 1));
    // The first four of these pixels and the one after them pin down the edges: left and top
    // belong to the rectangle, while column 110 and row 70 are already outside.
    EXPECT_TRUE(Near(TTestDisplay::Pixel(10, 20), 255, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(109, 69), 255, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(9, 20), 0, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(110, 69), 0, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(10, 70), 0, 0, 0, -1));
    // The clip rectangle was set and not pushed, so it is put back by hand.
    mRenderer->SetClippingRectangle(TURect(0, 0, 800, 600));
    mRenderer->EndDraw(true);
}

// With alpha 128 / 255, about 0.5, normal mixes 100 and 200 to 150, and additive adds half the
// quad: 200 + 50 = 250. Subtractive and multiplicative ignore alpha: red becomes 200 * (1 - 100 /
// 255) = 122 in the one and 200 * 100 / 255 = 78 in the other.
TEST_F(DisplayHandler, BlendModesOnTheScreen) {
    // A quad (100, 200, 0) with alpha 128 over the pixel (200, 100, 50).
    struct {
        EBlendMode mode;
        int r, g, b;
    } const cases[] = {
        {kBlendNormal, 150, 150, 25},
        {kBlendOpaque, 100, 200, 0},
        {kBlendAdditiveAlpha, 250, 200, 50},
        {kBlendSubtractive, 122, 22, 50},
        {kBlendMultiplicative, 78, 78, 0},
    };
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    int x = 0;
    for (auto const& c : cases) {
        // Each mode gets a fresh ground on its own 20 columns, so that no result builds on the one
        // before.
        Fill(TURect(x, 0, x + 20, 20), TColor(200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1));
        ASSERT_TRUE(mRenderer->Begin2d());
        mRenderer->SetBlendMode(c.mode);
        DrawQuad(float(x), 0, float(x + 20), 20, TColor32(100, 200, 0, 128));
        mRenderer->End2d();
        EXPECT_TRUE(Near(TTestDisplay::Pixel(x + 10, 10), c.r, c.g, c.b, -1)) << "mode "
                                                                               << c.mode;
        x += 20;
    }
    mRenderer->EndDraw(true);
}

// Coverage starts at 0 in this mode whatever alpha the texture had. Adding modes reach 64 + 64 =
// 128, opaque keeps the last 64, and multiplying leaves 0 at 0. The texture's blue must survive,
// since just its alpha is captured.
TEST_F(DisplayHandler, BlendModesInAlphaCapture) {
    // Two quads of alpha 64 each; the coverage they leave shows which function blended them.
    struct {
        EBlendMode mode;
        int alpha;
    } const cases[] = {
        {kBlendNormal, 128},  // additive here, where it would give 64 on the screen
        {kBlendOpaque, 64},
        {kBlendAdditiveAlpha, 128},
        {kBlendSubtractive, 128},
        {kBlendMultiplicative, 0},
    };
    for (auto const& c : cases) {
        boost::shared_ptr<TTexture> target = SolidTexture(16, TColor32(0, 0, 255, 255), true);
        ASSERT_TRUE(mRenderer->BeginRenderTarget(target, TRenderer::kTargetAlphaCapture));
        ASSERT_TRUE(mRenderer->Begin2d());
        mRenderer->SetBlendMode(c.mode);
        DrawQuad(0, 0, 16, 16, TColor32(255, 255, 255, 64));
        DrawQuad(0, 0, 16, 16, TColor32(255, 255, 255, 64));
        mRenderer->End2d();
        mRenderer->EndRenderTarget();
        EXPECT_TRUE(Near(TexturePixel(target, 8, 8), 0, 0, 255, c.alpha)) << "mode " << c.mode;
    }
}

TEST_F(DisplayHandler, CullModesDropOneWinding) {
    struct {
        TRenderer::ECullMode mode;
        bool clockwiseDrawn, counterClockwiseDrawn;
    } const cases[] = {
        {TRenderer::kCullNone, true, true},
        {TRenderer::kCullClockwise, false, true},
        {TRenderer::kCullCounterClockwise, true, false},
    };
    // Both triangles lie in one 32 x 16 area without overlapping. Pixel (3, 3) is inside the
    // first, and (29, 13) inside the second, whose slanted edge runs along x + y = 32; each probe
    // therefore answers for one winding.
    auto drawBoth = [] {
        TTransformedLitVert v[6];
        // Clockwise as seen on the screen (y downwards), then one counter-clockwise.
        TVec2 const points[6] = {TVec2(0, 0), TVec2(16, 0), TVec2(0, 16),
                                 TVec2(32, 0), TVec2(16, 16), TVec2(32, 16)};
        for (int i = 0; i < 6; ++i) {
            v[i].mPos = TVec3(points[i], 0.1f);
            v[i].mDiffuse = kRed;
        }
        TVertexSet set(v, 6);
        TRenderer::GetInstance()->DrawVertices(TRenderer::kDrawTriangles, set);
    };
    for (auto const& c : cases) {
        // On the screen.
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        ClearFrame();
        ASSERT_TRUE(mRenderer->Begin2d());
        mRenderer->SetCullMode(c.mode);
        drawBoth();
        // The mode is put back to none before the pass ends, so that the next draws do not lose
        // one winding.
        mRenderer->SetCullMode(TRenderer::kCullNone);
        mRenderer->End2d();
        EXPECT_EQ(TTestDisplay::Pixel(3, 3).Red() == 255, c.clockwiseDrawn) << c.mode;
        EXPECT_EQ(TTestDisplay::Pixel(29, 13).Red() == 255, c.counterClockwiseDrawn) << c.mode;
        mRenderer->EndDraw(true);

        // Into a render target, where the image is upside down in the frame.
        boost::shared_ptr<TTexture> target = SolidTexture(32, kBlack, false);
        // Flipping the image reverses each triangle's winding as OpenGL sees it, so the handler
        // has to turn the culled side round as well. The expected values are the same as on the
        // screen. This target mode keeps the texture's black as ground, which makes the red test
        // below meaningful.
        ASSERT_TRUE(mRenderer->BeginRenderTarget(target, TRenderer::kTargetOverTextureOpaque));
        ASSERT_TRUE(mRenderer->Begin2d());
        mRenderer->SetCullMode(c.mode);
        drawBoth();
        mRenderer->SetCullMode(TRenderer::kCullNone);
        mRenderer->End2d();
        mRenderer->EndRenderTarget();
        EXPECT_EQ(TexturePixel(target, 3, 3).Red() == 255, c.clockwiseDrawn) << c.mode;
        EXPECT_EQ(TexturePixel(target, 29, 13).Red() == 255, c.counterClockwiseDrawn) << c.mode;
    }
}

TEST_F(DisplayHandler, TextureMapModesSetTheWrapOfTheBoundTexture) {
    struct {
        TRenderer::ETextureMapMode mode;
        GLint wrap;
    } const cases[] = {
        {TRenderer::kMapClamp, GL_CLAMP_TO_EDGE},
        {TRenderer::kMapRepeat, GL_REPEAT},
        {TRenderer::kMapMirror, GL_MIRRORED_REPEAT},
    };
    boost::shared_ptr<TTexture> texture = SolidTexture(4, kRed, false);
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    for (auto const& c : cases) {
        ASSERT_TRUE(mRenderer->Begin2d());
        mRenderer->SetTexture(texture);
        // The second axis stays at repeat throughout, which shows that the two axes are set
        // independently.
        mRenderer->SetTextureMapMode(c.mode, TRenderer::kMapRepeat);
        DrawQuad(0, 0, 8, 8, TColor32(255, 255, 255, 255), 2, 2);
        // The quad waits with others of its state until something needs it drawn.
        TGLDisplayHandler::GetInstance()->FlushBatch();
        GLint s = 0, t = 0;
        // These calls read the parameters of whichever texture is bound, so they depend on the
        // flush above having bound this one and applied its modes.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        EXPECT_EQ(s, c.wrap);
        EXPECT_EQ(t, GL_REPEAT);
        mRenderer->End2d();
    }
    // Takes the texture off the renderer, which would otherwise keep it set for later draws.
    mRenderer->SetTexture(boost::shared_ptr<TTexture>());
    mRenderer->EndDraw(true);
}

TEST_F(DisplayHandler, LinesAreNeverTextured) {
    boost::shared_ptr<TTexture> green = SolidTexture(4, TColor32(0, 255, 0, 255), false);
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ClearFrame();
    ASSERT_TRUE(mRenderer->Begin2d());
    mRenderer->SetTexture(green);
    TTransformedLitVert v[2];
    // The half puts the line through the centres of pixel row 10, so it lights that row and not a
    // neighbour by rounding.
    v[0].mPos = TVec3(10, 10.5f, 0.1f);
    v[1].mPos = TVec3(50, 10.5f, 0.1f);
    v[0].mDiffuse = v[1].mDiffuse = kRed;
    TVertexSet set(v, 2);
    mRenderer->DrawVertices(TRenderer::kDrawLines, set);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The renderer still has the green texture set, but OpenGL must have another one bound. Were
    // green applied, red times green would turn the line black; the white quad that follows does
    // come out green.
    EXPECT_NE(GLuint(bound),
              static_cast<TGLTextureData*>(green->GetTextureData())->GetTextureName());
    // The same texture on a triangle fan does tint it.
    DrawQuad(60, 0, 80, 20, TColor32(255, 255, 255, 255));
    mRenderer->End2d();
    mRenderer->SetTexture(boost::shared_ptr<TTexture>());
    EXPECT_TRUE(Near(TTestDisplay::Pixel(30, 10), 255, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(70, 10), 0, 255, 0, -1));
    mRenderer->EndDraw(true);
}

TEST_F(DisplayHandler, UntexturedDrawsLightTheirColoursExactly) {
    // Untextured quads, lines and fills sample a white texel: the colour must come through
    // unchanged in every channel, odd steps included, and blend as the colour itself does.
    TColor32 const colours[] = {TColor32(1, 2, 3, 255), TColor32(254, 127, 128, 255),
                                TColor32(37, 201, 99, 255), TColor32(255, 255, 255, 255)};
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ClearFrame();
    ASSERT_TRUE(mRenderer->Begin2d());
    mRenderer->SetTexture(boost::shared_ptr<TTexture>());
    // Opaque mode writes the colour as it is, so any difference must come from the texel or from a
    // conversion.
    mRenderer->SetBlendMode(kBlendOpaque);
    int x = 0;
    for (TColor32 const& c : colours) {
        DrawQuad(float(x), 0, float(x + 20), 20, c);
        TTransformedLitVert v[2];
        v[0].mPos = TVec3(float(x), 30.5f, 0.1f);
        v[1].mPos = TVec3(float(x + 20), 30.5f, 0.1f);
        v[0].mDiffuse = v[1].mDiffuse = c;
        TVertexSet line(v, 2);
        mRenderer->DrawVertices(TRenderer::kDrawLines, line);
        // The byte values go through floats here and must come back exactly, for example 37 / 255
        // to 37.
        Fill(TURect(unsigned(x), 40, unsigned(x + 20), 60),
             TColor(c.Red() / 255.0f, c.Green() / 255.0f, c.Blue() / 255.0f, 1));
        x += 20;
    }
    // Half-transparent grey over the red ground: (255 + 100) / 2 and 100 / 2, rounded.
    Fill(TURect(100, 0, 120, 20), TColor(1, 0, 0, 1));
    mRenderer->SetBlendMode(kBlendNormal);
    DrawQuad(100, 0, 120, 20, TColor32(100, 100, 100, 128));
    mRenderer->End2d();
    x = 0;
    for (TColor32 const& c : colours) {
        // One row for each way of drawing: 10 is in the quad, 30 on the line and 50 in the fill.
        // The tolerance is 0, so a loss of a single step fails.
        for (int y : {10, 30, 50}) {
            TColor32 p = TTestDisplay::Pixel(x + 10, y);
            EXPECT_TRUE(Near(p, c.Red(), c.Green(), c.Blue(), -1, 0)) << "at " << x << ", " << y;
        }
        x += 20;
    }
    // At alpha 128 the red channel is (100 * 128 + 255 * 127) / 255 = 177, and the others are 100
    // * 128 / 255 = 50.
    EXPECT_TRUE(Near(TTestDisplay::Pixel(110, 10), 177, 50, 50, -1, 1));
    mRenderer->EndDraw(true);
}

TEST_F(DisplayHandler, FillReplacesPixelsWhateverTheBlendMode) {
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    Fill(TURect(0, 0, 40, 40), TColor(0, 1, 0, 1));
    ASSERT_TRUE(mRenderer->Begin2d());
    mRenderer->SetBlendMode(kBlendAdditiveAlpha);
    // Blended additively, this would leave green in the pixel. A fill writes all four channels
    // instead, including its alpha of 0.5 as 128, and (30, 30) lies just outside its exclusive
    // edge.
    Fill(TURect(10, 10, 30, 30), TColor(1, 0, 0, 0.5f));
    mRenderer->End2d();
    TColor32 inside = TTestDisplay::Pixel(20, 20);
    EXPECT_TRUE(Near(inside, 255, 0, 0, 128, 1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(5, 5), 0, 255, 0, 255, 0));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(30, 30), 0, 255, 0, 255, 0));
    mRenderer->EndDraw(true);
}

TEST_F(DisplayHandler, RenderTargetModes) {
    // The back buffer's area starts green at half alpha, the texture blue at alpha 200; a red
    // quad of alpha 128 is drawn over the texture's top-left quarter.
    struct {
        TRenderer::ERenderTargetMode mode;
        int drawn[4];      // at (8, 8)
        int untouched[4];  // at (8, 48) and (48, 48)
    } const cases[] = {
        {TRenderer::kTargetOpaque, {128, 127, 0, 255}, {0, 255, 0, 255}},
        {TRenderer::kTargetKeepAlpha, {128, 127, 0, 128}, {0, 255, 0, 128}},
        {TRenderer::kTargetOverTextureOpaque, {128, 0, 127, 255}, {0, 0, 255, 255}},
        {TRenderer::kTargetOverTextureKeepAlpha, {128, 0, 127, 163}, {0, 0, 255, 200}},
        {TRenderer::kTargetAlphaCapture, {0, 0, 255, 128}, {0, 0, 255, 0}},
    };
    // The mode picks the ground and the alpha. Opaque and keep-alpha start from the back buffer,
    // the over-texture modes from the texture. Red at 128 over either gives 128 and 127. Where
    // alpha is kept it is mixed by the same factors as colour: 128 * 0.5 + 200 * 0.5 is about 163.
    // Alpha capture leaves the colours alone and stores the quad's 128.
    for (auto const& c : cases) {
        // The green ground has to be in the back buffer before the target begins, as the first two
        // modes draw over what lies there.
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        Fill(TURect(0, 0, 64, 64), TColor(0, 1, 0, 128 / 255.0f));
        mRenderer->EndDraw(false);

        boost::shared_ptr<TTexture> target = SolidTexture(64, TColor32(0, 0, 255, 200), true);
        ASSERT_TRUE(mRenderer->BeginRenderTarget(target, c.mode));
        ASSERT_TRUE(mRenderer->Begin2d());
        DrawQuad(0, 0, 32, 32, TColor32(255, 0, 0, 128));
        mRenderer->End2d();
        mRenderer->EndRenderTarget();

        // Ending the target must give back the full viewport and scissor box and leave no draw
        // open; otherwise the next frame would be confined to the 64 x 64 area.
        EXPECT_EQ(GlViewport(), (TViewportBox{0, 0, 800, 600}));
        EXPECT_EQ(GlScissor(), (TViewportBox{0, 0, 800, 600}));
        EXPECT_FALSE(mRenderer->InDraw());
        TColor32 drawn = TexturePixel(target, 8, 8);
        EXPECT_TRUE(Near(drawn, c.drawn[0], c.drawn[1], c.drawn[2], c.drawn[3]))
            << "mode " << c.mode;
        // One point in each of the other three quarters: a picture stored upside down or mirrored
        // would put red at one of them.
        for (TPoint p : {TPoint(8, 48), TPoint(48, 48), TPoint(48, 8)}) {
            TColor32 other = TexturePixel(target, p.x, p.y);
            EXPECT_TRUE(Near(other, c.untouched[0], c.untouched[1], c.untouched[2],
                             c.untouched[3]))
                << "mode " << c.mode << " at " << p.x << ", " << p.y;
        }
    }
}

// The vertices are not moved by the viewport's origin. If they were, the square would begin at
// (150, 150) and pixel (100, 100) would stay black. The viewport still cuts it to columns 100 to
// 199 and rows from 100, and the clip rectangle ends it after row 179.
TEST_F(DisplayHandler, PreScaledVerticesAreDisplayPixelsCutToViewportAndClip) {
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ClearFrame();
    mRenderer->PushViewport(TRect(100, 100, 200, 200));
    mRenderer->PushClippingRectangle(TURect(0, 0, 800, 180));
    ASSERT_TRUE(mRenderer->Begin2d());
    TPreScaledTransformedLitVert v[4];
    TVec2 const corners[4] = {TVec2(50, 50), TVec2(250, 50), TVec2(250, 250), TVec2(50, 250)};
    for (int i = 0; i < 4; ++i) {
        v[i].mPos = TVec3(corners[i], 0.1f);
        v[i].mDiffuse = kRed;
    }
    TVertexSet set(v, 4);
    mRenderer->DrawVertices(TRenderer::kDrawTriangleFan, set);
    // Both boxes are counted from the bottom: 600 - 200 = 400 for the viewport and 600 - 180 = 420
    // for the clip.
    EXPECT_EQ(GlViewport(), (TViewportBox{100, 400, 100, 100}));
    EXPECT_EQ(GlScissor(), (TViewportBox{0, 420, 800, 180}));
    mRenderer->End2d();
    EXPECT_TRUE(Near(TTestDisplay::Pixel(100, 100), 255, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(199, 179), 255, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(99, 150), 0, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(200, 150), 0, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(150, 180), 0, 0, 0, -1));
    mRenderer->PopClippingRectangle();
    mRenderer->PopViewport();
    mRenderer->EndDraw(true);
}

TEST_F(DisplayHandler, IndexedDrawingIsCutByTheClipWithoutMoving) {
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ClearFrame();
    // The clip ends at column 400, in the middle of the second square, which spans 350 to 450. Its
    // left half must stay where it is: column 399 red, 400 black.
    mRenderer->PushClippingRectangle(TURect(0, 0, 400, 300));
    ASSERT_TRUE(mRenderer->Begin2d());
    TTransformedLitVert v[8];
    TVec2 const corners[8] = {TVec2(100, 100), TVec2(200, 100), TVec2(200, 200),
                              TVec2(100, 200), TVec2(350, 100), TVec2(450, 100),
                              TVec2(450, 200), TVec2(350, 200)};
    for (int i = 0; i < 8; ++i) {
        v[i].mPos = TVec3(corners[i], 0.1f);
        v[i].mDiffuse = kRed;
    }
    // Two triangles for each square; the second six repeat the pattern on vertices 4 to 7. Pixel
    // (250, 150) between the squares stays black if no triangle joins the two.
    unsigned short indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    TVertexSet set(v, 8);
    mRenderer->DrawIndexedVertices(TRenderer::kDrawTriangles, set, indices, 12);
    mRenderer->End2d();
    EXPECT_TRUE(Near(TTestDisplay::Pixel(100, 100), 255, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(199, 199), 255, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(250, 150), 0, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(399, 150), 255, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(400, 150), 0, 0, 0, -1));
    mRenderer->PopClippingRectangle();
    mRenderer->EndDraw(true);
}

TEST_F(DisplayHandler, SoftwareCursorSitsAtTheMouseLessTheHotSpot) {
    // An 8 x 8 red cursor whose bottom-right pixel is the magenta colour key.
    boost::shared_ptr<TTexture> cursor = SolidTexture(8, kRed, false);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(cursor->Lock(&pixels, &pitch));
    pixels[7 * pitch + 7] = TColor32(255, 0, 255, 255);
    cursor->Unlock();
    // Marks the texture data as simple, a state that must still hold after the cursor has been set
    // and drawn.
    cursor->GetTextureData()->mFlags |= TTextureData::kSimple;
    mHandler->SetCursor(cursor, TPoint(5, 5), false);
    // The texture was created without alpha. Setting it as cursor turns the key colour
    // transparent, which needs an alpha channel.
    EXPECT_TRUE(cursor->HasAlpha());
    mDisplay.mMouse = TPoint(100, 200);

    // The cursor needs all three conditions; each of the last three cases takes away one.
    struct {
        bool foreground, shown, inContent, drawn;
    } const cases[] = {
        {true, true, true, true},
        {false, true, true, false},
        {true, false, true, false},
        {true, true, false, false},
    };
    for (auto const& c : cases) {
        mDisplay.mForeground = c.foreground;
        mDisplay.mCursorShown = c.shown;
        mDisplay.mMouseInContent = c.inContent;
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        ClearFrame();
        mRenderer->EndDraw(true);
        // The cursor is added as the frame ends, so the pixels are read after EndDraw here, while
        // the other tests read the screen before it. With the mouse at (100, 200) the picture
        // spans (96, 196) to (103, 203): the keyed corner pixel shows the black ground, and column
        // 95 and row 195 are untouched.
        EXPECT_EQ(TTestDisplay::Pixel(96, 196).Red() == 255, c.drawn);
        if (c.drawn) {
            EXPECT_TRUE(Near(TTestDisplay::Pixel(102, 202), 255, 0, 0, -1));
            EXPECT_TRUE(Near(TTestDisplay::Pixel(103, 203), 0, 0, 0, -1));
            EXPECT_TRUE(Near(TTestDisplay::Pixel(95, 196), 0, 0, 0, -1));
            EXPECT_TRUE(Near(TTestDisplay::Pixel(96, 195), 0, 0, 0, -1));
        }
    }
    EXPECT_TRUE(cursor->IsSimple());
    // Drawing the cursor must not leave the renderer in a 2d pass.
    EXPECT_FALSE(mRenderer->In2d());
}

}  // namespace

namespace {

// Overlapping blended quads of two textures and two blend modes, with fills and a clip change
// among them: drawn one by one, and gathered as the handler gathers them.
void DrawMixedQuads(TRenderer* renderer, boost::shared_ptr<TTexture> const& a,
                    boost::shared_ptr<TTexture> const& b, bool oneByOne) {
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    // More quads of one state than one gathered draw holds.
    renderer->SetTexture(a);
    for (int i = 0; i < 4500; ++i) {
        // The positions are scattered but depend on i alone, so both runs draw the same quads.
        // Many overlap, and blending makes the order of drawing visible in the result.
        float x = float((i * 29) % 780), y = float((i * 41) % 580);
        qztest::DrawQuad(x, y, x + 12, y + 9, TColor32(255, uint8_t(i % 256), 90, 60), 1, 1);
        // Flushing after each quad leaves nothing to gather, which makes this run the reference.
        if (oneByOne) {
            handler->FlushBatch();
        }
    }
    for (int i = 0; i < 60; ++i) {
        // Textures change in runs of four and three and the blend mode on every eleventh quad, so
        // gathered groups of various lengths are cut short by either change.
        renderer->SetTexture(i % 7 < 4 ? a : b);
        renderer->SetBlendMode(i % 11 == 5 ? kBlendAdditiveAlpha : kBlendNormal);
        float x = float((i * 37) % 700), y = float((i * 53) % 500);
        qztest::DrawQuad(x, y, x + 90, y + 70, TColor32(uint8_t(80 + i * 2), 200, 255, 160), 1, 1);
        // An opaque fill has to cover the quads given before it and lie under those given after
        // it; quads still waiting at this point must be drawn first.
        if (i == 20) {
            renderer->FillRect(TURect(100, 100, 300, 200), TColor(0.2f, 0.6f, 0.1f, 1),
                               boost::shared_ptr<TTexture>());
        }
        // Affects quads from 41 on. Quads gathered earlier must still be drawn with the full clip
        // rectangle.
        if (i == 40) {
            renderer->SetClippingRectangle(TURect(50, 50, 600, 450));
        }
        if (oneByOne) {
            handler->FlushBatch();
        }
    }
    renderer->SetClippingRectangle(TURect(0, 0, 800, 600));
}

}  // namespace

TEST_F(DisplayHandler, GatheredQuadsDrawTheSamePixelsAsQuadsDrawnOneByOne) {
    boost::shared_ptr<TTexture> a = SolidTexture(16, TColor32(255, 128, 0, 200), true);
    boost::shared_ptr<TTexture> b = SolidTexture(16, TColor32(0, 64, 255, 120), true);
    std::vector<TColor32> frames[2];
    // Index 0 holds the gathered frame and index 1 the one drawn quad by quad.
    for (int oneByOne = 0; oneByOne < 2; ++oneByOne) {
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        ClearFrame();
        ASSERT_TRUE(mRenderer->Begin2d());
        DrawMixedQuads(mRenderer, a, b, oneByOne != 0);
        mRenderer->End2d();
        frames[oneByOne] = TTestDisplay::ReadFrame(800, 600);
        mRenderer->EndDraw(true);
    }
    int differ = 0, drawn = 0;
    for (size_t i = 0; i < frames[0].size(); ++i) {
        differ += frames[0][i].value != frames[1][i].value;
        // The mask drops alpha, which is in the top byte. The count keeps two equally empty frames
        // from passing: more than 100000 of the 480000 pixels must show some colour.
        drawn += (frames[1][i].value & 0xFFFFFFu) != 0;
    }
    EXPECT_GT(drawn, 100000);
    EXPECT_EQ(differ, 0);
}

TEST_F(DisplayHandler, AQuadGatheredBeforeItsTextureChangesShowsTheOldPixels) {
    boost::shared_ptr<TTexture> texture = SolidTexture(8, kRed, false);
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ClearFrame();
    ASSERT_TRUE(mRenderer->Begin2d());
    mRenderer->SetTexture(texture);
    DrawQuad(10, 10, 30, 30, TColor32(255, 255, 255, 255), 1, 1);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    // The first quad may still be waiting when the pixels are about to change. It has to be drawn
    // with the red ones; if it waited until after Unlock, both quads would be green.
    ASSERT_TRUE(texture->Lock(&pixels, &pitch));
    for (unsigned int i = 0; i < pitch * 8; ++i) {
        pixels[i] = TColor32(0, 255, 0, 255);
    }
    texture->Unlock();
    mRenderer->SetTexture(texture);
    DrawQuad(50, 10, 70, 30, TColor32(255, 255, 255, 255), 1, 1);
    mRenderer->End2d();
    EXPECT_TRUE(Near(TTestDisplay::Pixel(20, 20), 255, 0, 0, -1));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(60, 20), 0, 255, 0, -1));
    mRenderer->EndDraw(true);
}

// Fills of whole channels are cleared rather than drawn: the same pixels, within the clip
// rectangle, and the GL state as a drawn fill leaves it.
TEST_F(DisplayHandler, FillsOfWholeChannelsLightTheSamePixelsAsDrawnFills) {
    struct Case {
        TURect rect;
        TColor color;
    };
    Case const cases[] = {
        {TURect(0, 0, 800, 600), TColor(0, 0, 0, 0)},
        {TURect(20, 30, 220, 130), TColor(1, 1, 1, 1)},
        {TURect(500, 400, 900, 700), TColor(0, 0, 1, 1)},  // past the display's edge
        {TURect(300, 200, 310, 600), TColor(1, 0, 0, 0)},
    };
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ASSERT_TRUE(mRenderer->Begin2d());
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top);
        // A grey ground (a drawn fill), then the clipped fill.
        mRenderer->SetClippingRectangle(TURect(0, 0, 800, 600));
        // Half values are not whole channels, so this ground takes the drawn path. It also gives
        // each pixel a grey that none of the cases fills with.
        Fill(TURect(0, 0, 800, 600), TColor(0.5f, 0.5f, 0.5f, 0.5f));
        TURect const clip(10, 50, 700, 580);
        mRenderer->SetClippingRectangle(clip);
        // A clear colour unlike any of the fills. A fill that clears has to set its own and then
        // put this one back, which the check of the blue part, 0.75, shows.
        glClearColor(0.25f, 0.5f, 0.75f, 1);
        GLint before[4];
        // A clearing fill can narrow the scissor box to its rectangle; the box read afterwards
        // must be the clip rectangle's again.
        glGetIntegerv(GL_SCISSOR_BOX, before);
        Fill(c.rect, c.color);
        GLint after[4];
        glGetIntegerv(GL_SCISSOR_BOX, after);
        GLfloat clearColor[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        EXPECT_TRUE(std::equal(before, before + 4, after));
        EXPECT_EQ(clearColor[2], 0.75f);
        // Blending and texturing are off after a fill, even inside an open 2d pass.
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

        std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
        // The components are 0 or 1, so they become exactly 0 or 255 and the filled pixels can be
        // compared without tolerance.
        TColor32 const filled(uint8_t(c.color.r * 255), uint8_t(c.color.g * 255),
                              uint8_t(c.color.b * 255), uint8_t(c.color.a * 255));
        int wrong = 0;
        for (unsigned y = 0; y < 600; ++y) {
            for (unsigned x = 0; x < 800; ++x) {
                // A pixel is filled where the rectangle and the clip overlap. For the third case,
                // (500, 400, 900, 700) leaves columns 500 to 699 and rows 400 to 579.
                bool inside = x >= c.rect.left && x < c.rect.right && y >= c.rect.top &&
                              y < c.rect.bottom && x >= clip.left && x < clip.right &&
                              y >= clip.top && y < clip.bottom;
                TColor32 p = frame[size_t(y) * 800 + x];
                // Pixels outside must still be the grey ground, alpha included. Adding up the
                // misses gives one failure per case instead of one per pixel.
                wrong += inside ? p.value != filled.value
                                : !Near(p, 128, 128, 128, 128, 1);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    mRenderer->SetClippingRectangle(TURect(0, 0, 800, 600));
    mRenderer->End2d();
    mRenderer->EndDraw(true);
}
