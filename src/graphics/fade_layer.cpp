#include "graphics/fade_layer.h"

#include <algorithm>

#include "base/color.h"
#include "base/rect.h"
#include "base/timer.h"
#include "graphics/display_host.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/screen_host.h"
#include "graphics/texture.h"

bool TFadeLayer::Reserve(unsigned ms) {
    if (IsReserved()) {
        return false;
    }
    mHeld = true;
    mHeldSince = qzPlatformTimer();
    mHeldFor = std::min(ms, kMaxReservationMs);
    return true;
}

void TFadeLayer::Release() { mHeld = false; }

bool TFadeLayer::IsReserved() {
    if (mHeld && qzPlatformTimer() - mHeldSince >= mHeldFor) {
        // Lapsed: whatever kept the switch from giving the layer back, the picture comes back.
        mHeld = false;
        mShown = false;
    }
    return mHeld;
}

void TFadeLayer::Show(float from, float to, unsigned ms) {
    mShown = true;
    mFrom = from;
    mTo = to;
    mStart = qzPlatformTimer();
    mDuration = ms;
}

float TFadeLayer::GetAlpha() {
    IsReserved();
    if (!mShown) {
        return 0;
    }
    unsigned elapsed = qzPlatformTimer() - mStart;
    float t = elapsed >= mDuration ? 1.0f : float(elapsed) / float(mDuration);
    float alpha = mFrom + (mTo - mFrom) * t;
    if (t >= 1 && mTo <= 0) {
        mShown = false;
    }
    return std::clamp(alpha, 0.0f, 1.0f);
}

void TFadeLayer::FadeOut(unsigned ms, std::function<void(unsigned)> const& wait) {
    TRenderer* renderer = TRenderer::GetInstance();
    TDisplayHost* host = TDisplayHost::GetInstance();
    mFadingOut = true;
    unsigned const start = qzPlatformTimer();
    // A timer that does not move must not hold the program here: after four times the frames
    // the fade should take, the last one is black.
    unsigned const maxFrames = ms / kFadeOutStepMs * 4 + 2;
    // Each frame starts from the one shown before, which already lies under the layer at the
    // alpha shown: the layer drawn over it darkens by what is missing to the alpha wanted now.
    float shown = 0;
    for (unsigned frame = 1; host; ++frame) {
        unsigned elapsed = qzPlatformTimer() - start;
        float wanted = elapsed >= ms || frame >= maxFrames ? 1.0f : float(elapsed) / float(ms);
        float step = shown >= 1 ? 1.0f : 1.0f - (1.0f - wanted) / (1.0f - shown);
        // Inside a frame, or with no window to draw in, there is nothing to fade.
        if (renderer->InDraw() || !renderer->BeginDraw(true)) {
            break;
        }
        DrawLayer(step);
        // The frame end without its cursor and extras: only the darkened picture is swapped in.
        renderer->EndDraw(false);
        host->SwapBuffers();
        shown = wanted;
        if (wanted >= 1) {
            break;
        }
        wait(kFadeOutStepMs);
    }
    mFadingOut = false;
    Show(1, 1, 0);
}

void TFadeLayer::FadeIn(unsigned ms) { Show(1, 0, ms); }

void TFadeLayer::DrawOverFrame() {
    if (mFadingOut) {
        return;
    }
    float alpha = GetAlpha();
    if (alpha > 0) {
        DrawLayer(alpha);
    }
    // Frames are drawn only when the screen changed: while the layer moves, it changes.
    if (mShown) {
        if (TScreenHost* screen = TScreenHost::GetInstance()) {
            screen->InvalidateScreen();
        }
    }
}

void TFadeLayer::DrawLayer(float alpha) {
    if (alpha <= 0) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    bool entered = !renderer->In2d() && renderer->Begin2d();
    TRect viewport;
    renderer->GetViewport(&viewport);
    float const width = float(viewport.right - viewport.left);
    float const height = float(viewport.bottom - viewport.top);
    renderer->PushClippingRectangle(TURect(unsigned(std::max(viewport.left, 0)),
                                           unsigned(std::max(viewport.top, 0)),
                                           unsigned(std::max(viewport.right, 0)),
                                           unsigned(std::max(viewport.bottom, 0))));
    TTransformedLitVert vertices[4];
    TVec2 const corners[4] = {TVec2(0, 0), TVec2(width, 0), TVec2(width, height),
                              TVec2(0, height)};
    TColor32 const black(0, 0, 0, uint8_t(alpha * 255.0f + 0.5f));
    for (int i = 0; i < 4; ++i) {
        vertices[i].mPos = TVec3(corners[i], 0);
        vertices[i].mDiffuse = black;
    }
    renderer->SetTexture(boost::shared_ptr<TTexture>());
    renderer->SetBlendMode(kBlendNormal);
    TVertexSet set(vertices, 4);
    renderer->DrawVertices(TRenderer::kDrawTriangleFan, set);
    renderer->PopClippingRectangle();
    if (entered) {
        renderer->End2d();
    }
}
