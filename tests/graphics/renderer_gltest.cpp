// The renderer's frame protocol, clipping stack, fills and HUD on a real window under Xvfb.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "graphics/gl/gl_display_handler.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "support/manual_timer.h"
#include "support/test_display.h"

namespace {

using qztest::DrawQuad;
using qztest::TTestDisplay;

TColor32 const kRed(255, 0, 0, 255);
TColor32 const kWhite(255, 255, 255, 255);

// Each channel may differ by one step, which absorbs rounding when a float colour ends up as 8-bit
// values. Alpha is not compared.
bool IsColor(TColor32 pixel, int r, int g, int b) {
    return std::abs(pixel.Red() - r) <= 1 && std::abs(pixel.Green() - g) <= 1 &&
           std::abs(pixel.Blue() - b) <= 1;
}

// The texture is made by Lock, a write to every pixel, then Unlock. The pitch counts pixels, not
// bytes, because it is used directly as an index into TColor32 values.
boost::shared_ptr<TTexture> SolidTexture(unsigned int size, TColor32 color) {
    boost::shared_ptr<TTexture> texture = TTexture::Create(size, size, false);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    // EXPECT is used because ASSERT returns without a value, which compiles only in a void
    // function.
    EXPECT_TRUE(texture->Lock(&pixels, &pitch));
    for (unsigned int i = 0; i < pitch * pitch; ++i) {
        pixels[i] = color;
    }
    texture->Unlock();
    return texture;
}

// Each test gets a new fixture and so a new display of its own, while the renderer is a singleton
// reached through GetInstance. Global state that a test changes, such as the post-draw hook or the
// display host, therefore has to be put back by that test.
class Renderer : public testing::Test {
protected:
    void Fill(TURect const& rect, TColor const& color) {
        // The null texture sends the fill to the current frame or render target. With a texture
        // given, FillRect writes into that texture's pixels instead.
        mRenderer->FillRect(rect, color, boost::shared_ptr<TTexture>());
    }
    void ClearFrame() { Fill(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1)); }

    // Runs the steps and returns what they wrote on the debug output.
    static std::string Logged(std::function<void()> const& steps) {
        // Capturing starts just before the steps and ends right after them, so an empty string
        // means that the steps themselves logged nothing. The steps capture by reference, which
        // lets a test keep a return value as well as the log.
        testing::internal::CaptureStderr();
        steps();
        return testing::internal::GetCapturedStderr();
    }

    // Members are initialised in the order of declaration, so the display exists before the
    // renderer is fetched. The display gives the renderer its first clipping entry.
    TTestDisplay mDisplay;
    TRenderer* mRenderer = TRenderer::GetInstance();
};

TEST_F(Renderer, TwoDModeChecksReportMisuse) {
    // Starting from true means the check below passes only if the lambda ran and Begin2d returned
    // false.
    bool result = true;
    EXPECT_EQ(Logged([&] { result = mRenderer->Begin2d(); }),
              "ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!\n");
    EXPECT_FALSE(result);
    EXPECT_FALSE(mRenderer->In2d());

    // With no 2-D block open, End2d reports a different message from the one it gives when a block
    // outlives its frame, as at the end of this test.
    EXPECT_EQ(Logged([&] { mRenderer->End2d(); }), "End2d called when not in Begin2d state\n");

    ASSERT_TRUE(mRenderer->BeginDraw(false));
    EXPECT_TRUE(mRenderer->InDraw());
    ASSERT_TRUE(mRenderer->Begin2d());
    // The refused second call must leave the first block as it was, so In2d is still true
    // afterwards.
    EXPECT_EQ(Logged([&] { result = mRenderer->Begin2d(); }),
              "Begin2d called when already in Begin2d state\n");
    EXPECT_FALSE(result);
    EXPECT_TRUE(mRenderer->In2d());
    EXPECT_FALSE(mRenderer->In3d());

    // A 2-D block left open past the frame end is still closed by the next End2d.
    EXPECT_EQ(Logged([&] { mRenderer->EndDraw(true); }), "");
    EXPECT_FALSE(mRenderer->InDraw());
    // The call is reported because the frame is over, yet it still clears the 2-D state. Otherwise
    // the next frame's Begin2d would be refused as a nested one.
    EXPECT_EQ(Logged([&] { mRenderer->End2d(); }),
              "ERROR: Calling End2d after EndDraw or EndRenderTarget!\n");
    EXPECT_FALSE(mRenderer->In2d());
}

TEST_F(Renderer, VertexDrawingOutsideTwoDDrawsNothing) {
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ClearFrame();
    TTransformedLitVert v[3];
    TVec2 const corners[3] = {TVec2(0, 0), TVec2(20, 0), TVec2(0, 20)};
    for (int i = 0; i < 3; ++i) {
        v[i].mPos = TVec3(corners[i], 0.1f);
        v[i].mDiffuse = kRed;
    }
    TVertexSet set(v, 3);
    unsigned short indices[3] = {0, 1, 2};
    // Being inside BeginDraw is not enough: both draw calls also need an open 2-D or 3-D block.
    EXPECT_EQ(Logged([&] { mRenderer->DrawVertices(TRenderer::kDrawTriangles, set); }),
              "DrawVertices called when not in Begin2d or Begin3d state\n");
    EXPECT_EQ(Logged([&] {
                  mRenderer->DrawIndexedVertices(TRenderer::kDrawTriangles, set, indices, 3);
              }),
              "DrawIndexedVertices called when not in Begin2d or Begin3d state\n");
    // The triangle has its corners at (0, 0), (20, 0) and (0, 20), so (3, 3) lies well inside it,
    // as 3 + 3 < 20. Black here means that neither call drew.
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(3, 3), 0, 0, 0));
    mRenderer->EndDraw(true);
}

TEST_F(Renderer, RenderTargetsAreRefusedInsideFramesAndForSimpleTextures) {
    boost::shared_ptr<TTexture> texture = TTexture::Create(32, 32, true);
    ASSERT_TRUE(texture);

    ASSERT_TRUE(mRenderer->BeginDraw(false));
    // A refused target must not disturb the open frame. InDraw stays true and a 2-D block can
    // still be opened and closed.
    EXPECT_FALSE(mRenderer->BeginRenderTarget(texture, TRenderer::kTargetOpaque));
    EXPECT_TRUE(mRenderer->InDraw());
    EXPECT_TRUE(mRenderer->Begin2d());
    mRenderer->End2d();
    mRenderer->EndDraw(true);

    EXPECT_FALSE(mRenderer->BeginRenderTarget(boost::shared_ptr<TTexture>(),
                                              TRenderer::kTargetOpaque));
    // The flag is raised on a texture that is otherwise usable, so the refusal below can come only
    // from kSimple.
    texture->GetTextureData()->mFlags |= TTextureData::kSimple;
    EXPECT_FALSE(mRenderer->BeginRenderTarget(texture, TRenderer::kTargetOpaque));
    EXPECT_FALSE(mRenderer->InDraw());

    // The operator ~ yields an int, so the cast brings the mask back to eight bits. The texture's
    // other flags are kept.
    texture->GetTextureData()->mFlags &= uint8_t(~TTextureData::kSimple);
    ASSERT_TRUE(mRenderer->BeginRenderTarget(texture, TRenderer::kTargetOpaque));
    EXPECT_TRUE(mRenderer->InDraw());
    // Targets do not nest, even for the same texture. The refused call opens nothing, so the
    // single EndRenderTarget below is enough to leave the draw state.
    EXPECT_FALSE(mRenderer->BeginRenderTarget(texture, TRenderer::kTargetOpaque));
    mRenderer->EndRenderTarget();
    EXPECT_FALSE(mRenderer->InDraw());
}

TEST_F(Renderer, ClippingStack) {
    // The display has already put its own 800 by 600 rectangle at the bottom of the stack.
    EXPECT_EQ(mRenderer->GetClippingRectangle().right, 800u);
    mRenderer->PopClippingRectangle();  // the display's entry stays
    EXPECT_EQ(mRenderer->GetClippingRectangle().bottom, 600u);

    mRenderer->PushClippingRectangle(TURect(10, 20, 110, 70));
    EXPECT_EQ(mRenderer->GetClippingRectangle().left, 10u);
    // Setting replaces the top entry instead of adding one, so the single pop that follows
    // uncovers the display's rectangle again.
    mRenderer->SetClippingRectangle(TURect(1, 2, 3, 4));
    EXPECT_EQ(mRenderer->GetClippingRectangle().bottom, 4u);
    mRenderer->PopClippingRectangle();
    EXPECT_EQ(mRenderer->GetClippingRectangle().right, 800u);
    GLint box[4];
    // OpenGL returns the box as x, y, width and height, so elements 2 and 3 are the size. This
    // shows that a pop also updates the GL state, not just the renderer's stack.
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], 800);
    EXPECT_EQ(box[3], 600);

    // A renderer that no display has set up yet has an empty stack.
    TRenderer::ShutDown();
    // The fixture's mRenderer was fetched before ShutDown, so the rest of this test uses only the
    // pointer fetched here.
    TRenderer* fresh = TRenderer::GetInstance();
    TURect empty = fresh->GetClippingRectangle();
    EXPECT_EQ(empty.left + empty.top + empty.right + empty.bottom, 0u);
    // On an empty stack, setting creates the first entry. The pop after it leaves that entry in
    // place, as the last one is never removed.
    fresh->SetClippingRectangle(TURect(0, 0, 5, 6));
    EXPECT_EQ(fresh->GetClippingRectangle().bottom, 6u);
    fresh->PopClippingRectangle();
    EXPECT_EQ(fresh->GetClippingRectangle().right, 5u);
}

TEST_F(Renderer, FillIsRelativeToTheViewportAndCutByIt) {
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ClearFrame();
    mRenderer->PushViewport(TRect(100, 50, 400, 250));
    // Shifted by the viewport's corner (100, 50), this covers (110, 60) up to, but not including,
    // (120, 70). Hence pixel (119, 69) is red and (120, 70) is still black.
    Fill(TURect(10, 10, 20, 20), TColor(1, 0, 0, 1));
    // This would reach from x = 390 to 450 on screen, but the viewport ends at 400, so 399 is the
    // last green column.
    Fill(TURect(290, 100, 350, 110), TColor(0, 1, 0, 1));
    mRenderer->PopViewport();
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(110, 60), 255, 0, 0));
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(119, 69), 255, 0, 0));
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(120, 70), 0, 0, 0));
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(109, 60), 0, 0, 0));
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(399, 150), 0, 255, 0));
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(400, 150), 0, 0, 0));
    mRenderer->EndDraw(true);
}

TEST_F(Renderer, FillWithATextureFillsTheTexturesPixels) {
    boost::shared_ptr<TTexture> texture = SolidTexture(16, kWhite);
    // No frame is open here: filling a texture needs no BeginDraw. The 0.5 alpha is neither
    // blended nor stored, since the pixels read back as fully opaque blue.
    mRenderer->FillRect(TURect(2, 3, 6, 8), TColor(0, 0, 1, 0.5f), texture);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(texture->Lock(&pixels, &pitch));
    // The rectangle holds columns 2 to 5 and rows 3 to 7. The first two checks take its opposite
    // corners, and the other two take the first row and the first column beyond it.
    EXPECT_EQ(pixels[3 * pitch + 2].value, TColor32(0, 0, 255, 255).value);
    EXPECT_EQ(pixels[7 * pitch + 5].value, TColor32(0, 0, 255, 255).value);
    EXPECT_EQ(pixels[8 * pitch + 5].value, kWhite.value);
    EXPECT_EQ(pixels[3 * pitch + 6].value, kWhite.value);
    texture->Unlock();
}

TEST_F(Renderer, SimpleTexturesDrawUntextured) {
    boost::shared_ptr<TTexture> green = SolidTexture(4, TColor32(0, 255, 0, 255));
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ClearFrame();
    ASSERT_TRUE(mRenderer->Begin2d());
    mRenderer->SetTexture(green);
    // White vertices leave the texture's colour unchanged, so this quad comes out green. The
    // second quad shows the bare vertex colour, white, because its texture is ignored.
    DrawQuad(0, 0, 10, 10, kWhite);
    green->GetTextureData()->mFlags |= TTextureData::kSimple;
    // The texture is set again after the flag is raised, so the second quad is drawn from a
    // SetTexture call that saw the flag.
    mRenderer->SetTexture(green);
    DrawQuad(20, 0, 30, 10, kWhite);
    mRenderer->End2d();
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(5, 5), 0, 255, 0));
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(25, 5), 255, 255, 255));
    mRenderer->EndDraw(true);
}

// It stands at namespace scope so that the hook, a lambda without captures, can count in it. The
// test that uses it resets it first.
int sPostDrawCalls = 0;

// A frame that does not restore the last one starts black: what an earlier frame drew there
// (a cursor's trail over a screen without a background) is gone, whatever clip was left set.
TEST_F(Renderer, EachFrameStartsFromABlackBackBuffer) {
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    Fill(TURect(0, 0, 800, 600), TColor(0, 0, 1, 1));
    Fill(TURect(10, 10, 50, 50), TColor(1, 0, 0, 1));
    mRenderer->EndDraw(true);
    // This 10 by 10 clip is still set when the next frame begins. A clear that obeyed it would
    // leave the red and blue of the last frame everywhere else.
    mRenderer->PushClippingRectangle(TURect(300, 300, 310, 310));

    ASSERT_TRUE(mRenderer->BeginDraw(false));
    // The clip is dropped only after BeginDraw has cleared the buffer, and before the green fill,
    // which it would otherwise cut away completely.
    mRenderer->PopClippingRectangle();
    Fill(TURect(60, 60, 100, 100), TColor(0, 1, 0, 1));
    // Before the clear, (20, 20) was red and (700, 500) blue, both outside the leftover clip,
    // while (305, 305) was blue and inside it.
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(20, 20), 0, 0, 0));
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(700, 500), 0, 0, 0));
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(305, 305), 0, 0, 0));
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(80, 80), 0, 255, 0));
    mRenderer->EndDraw(true);
}

TEST_F(Renderer, FrameEndRunsTheHookAndSwapsOnlyWhenPresenting) {
    sPostDrawCalls = 0;
    gPostDrawFunc = [] { ++sPostDrawCalls; };
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    // Ending without presenting still runs the hook, so two frames give two hook calls but only
    // one swap.
    mRenderer->EndDraw(false);
    EXPECT_EQ(mDisplay.mSwaps, 0);
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    mRenderer->EndDraw(true);
    EXPECT_EQ(mDisplay.mSwaps, 1);
    EXPECT_EQ(sPostDrawCalls, 2);
    // The hook is global and would go on running in later tests if it stayed set.
    gPostDrawFunc = nullptr;

    // Without a host there is no context to draw with.
    TDisplayHost* host = TDisplayHost::SetInstance(nullptr);
    // The refusal must also leave no frame half open. The old host, returned by SetInstance, is
    // put back before the fixture is torn down.
    EXPECT_FALSE(mRenderer->BeginDraw(false));
    EXPECT_FALSE(mRenderer->InDraw());
    TDisplayHost::SetInstance(host);
}

TEST_F(Renderer, HudShowsABlackBoxAtTheTopLeftOfTheViewport) {
    // ToggleHUD returns the state before the call: false here, as the HUD was off, and true
    // further down, where it is switched off again.
    EXPECT_FALSE(mRenderer->ToggleHUD());
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    Fill(TURect(0, 0, 800, 600), TColor(1, 1, 1, 1));
    // EndDraw draws the HUD over the finished frame. Without a swap, the result can still be read
    // back afterwards.
    mRenderer->EndDraw(false);
    // The box spans columns 0 to 299 and rows 0 to 63, so x = 300 and y = 64 are the first white
    // pixels beyond it.
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(0, 0), 0, 0, 0));
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(299, 63), 0, 0, 0));
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(300, 10), 255, 255, 255));
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(10, 64), 255, 255, 255));
    EXPECT_FALSE(mRenderer->In2d());

    EXPECT_TRUE(mRenderer->ToggleHUD());
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    Fill(TURect(0, 0, 800, 600), TColor(1, 1, 1, 1));
    mRenderer->EndDraw(false);
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(0, 0), 255, 255, 255));
}

TEST_F(Renderer, FrameRateOverTheLastFifteenFrames) {
    qztest::ManualTimer timer(1000);
    // Time moves only through Advance, so the stamps are exact. ASSERT is allowed here because the
    // lambda returns void, but a failure leaves only the lambda, not the test.
    auto frame = [&](unsigned step) {
        timer.Advance(step);
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        mRenderer->EndDraw(true);
    };
    // Until fifteen frames have been stamped there is no rate, and the getter returns 0.
    for (int i = 0; i < 14; ++i) {
        frame(20);
        EXPECT_EQ(mRenderer->GetFramesPerSecond(), 0.0f);
    }
    frame(20);
    // 15 stamps 20 ms apart span 14 intervals: 50 frames a second.
    EXPECT_FLOAT_EQ(mRenderer->GetFramesPerSecond(), 50.0f);
    // The rate is renewed once per batch of fifteen frames, not over a sliding window, so fourteen
    // slower frames leave the old value standing.
    for (int i = 0; i < 14; ++i) {
        frame(40);
        EXPECT_FLOAT_EQ(mRenderer->GetFramesPerSecond(), 50.0f);
    }
    // This completes the second batch: 14 intervals of 40 ms last 560 ms, and 14 / 0.56 s gives 25
    // frames a second.
    frame(40);
    EXPECT_FLOAT_EQ(mRenderer->GetFramesPerSecond(), 25.0f);
}

TEST_F(Renderer, SceneScreenshot) {
    // A picture of what a frame holds, for people to look at: fills, blended and textured
    // quads, a render-target thumbnail, the HUD box and the cursor.
    boost::shared_ptr<TTexture> thumbnail = TTexture::Create(128, 128, true);
    // The thumbnail has to be finished before the frame starts, because a render target is refused
    // while a frame is open.
    ASSERT_TRUE(mRenderer->BeginRenderTarget(thumbnail, TRenderer::kTargetOpaque));
    mRenderer->FillRect(TURect(0, 0, 128, 128), TColor(0.1f, 0.1f, 0.4f, 1),
                        boost::shared_ptr<TTexture>());
    ASSERT_TRUE(mRenderer->Begin2d());
    DrawQuad(16, 16, 112, 64, TColor32(255, 200, 0, 255));
    mRenderer->End2d();
    mRenderer->EndRenderTarget();

    boost::shared_ptr<TTexture> cursor = SolidTexture(16, TColor32(255, 255, 255, 255));
    TGLDisplayHandler::GetInstance()->SetCursor(cursor, TPoint(1, 1), false);
    mDisplay.mMouse = TPoint(420, 330);
    mRenderer->ToggleHUD();

    ASSERT_TRUE(mRenderer->BeginDraw(false));
    Fill(TURect(0, 0, 800, 600), TColor(0.15f, 0.3f, 0.2f, 1));
    mRenderer->PushViewport(TRect(100, 100, 700, 500));
    Fill(TURect(0, 0, 600, 400), TColor(0.9f, 0.85f, 0.7f, 1));
    ASSERT_TRUE(mRenderer->Begin2d());
    DrawQuad(40, 40, 240, 240, TColor32(200, 30, 30, 255));
    mRenderer->SetBlendMode(kBlendNormal);
    // At alpha 128 the blue covers about half, so the red quad shows through where the two
    // overlap.
    DrawQuad(140, 140, 340, 340, TColor32(30, 30, 200, 128));
    mRenderer->SetTexture(thumbnail);
    // The quad is 128 pixels square, like the thumbnail, so each texel lands on one pixel.
    DrawQuad(400, 40, 528, 168, kWhite);
    mRenderer->SetTexture(boost::shared_ptr<TTexture>());
    mRenderer->End2d();
    mRenderer->PopViewport();
    mRenderer->EndDraw(true);
    ASSERT_TRUE(TTestDisplay::SaveFrame("renderer_scene.png", 800, 600));

    // In the viewport this is (100, 100), inside the red quad and outside the blue one, which
    // starts at 140.
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(200, 200), 200, 30, 30));
    // This is texel (60, 60) of the thumbnail, inside the yellow quad that ends at row 64. Were
    // the thumbnail upside down, row 67 would show here and the pixel would be dark blue.
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(560, 200), 255, 200, 0));
    // The blue quad lies under this point, so white proves that the cursor was drawn on top of the
    // scene.
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(420, 330), 255, 255, 255));
    // The background is dark green, so black at this point comes from the HUD box.
    EXPECT_TRUE(IsColor(TTestDisplay::Pixel(20, 20), 0, 0, 0));
}

}  // namespace
