/*
 * Fades the texts and images below a window by moving one alpha between 0 and 1. Fade sets the
 * direction, puts up the window shield and restarts the animation; OnTaskAnimate then adds kStepMs
 * to mElapsed, turns it into an alpha and passes it to SetFade, which sends a TWindowFader through
 * the children. The step that reaches the length sets the exact end value and removes the shield.
 * Draw takes the darkness of the black area from the same mFade.
 */
#include "frontend/fading_window.h"

#include <algorithm>
#include <climits>

#include "frontend/window_shield.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "ui/image.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

// The remaining part of a fade of one length as the elapsed time of a fade of the other.
int Reversed(int elapsed, int fromLength, int toLength) {
    // A fade without length has no part remaining, and dividing by it must be avoided.
    if (fromLength == 0) {
        return 0;
    }
    // At 300 of a 1000 ms fade out the alpha is 0.7. Turned into a 500 ms fade in, this gives 0.7
    // * 500 = 350, and 350 / 500 is 0.7 again, so nothing jumps.
    float value = (1.0f - float(elapsed) / float(fromLength)) * float(toLength);
    // Lengths come from scripts: a result outside an int is cut to it.
    if (value <= float(INT_MIN)) {
        return INT_MIN;
    }
    // INT_MAX as a float rounds up to 2^31, which an int cannot hold, so the comparison must be
    // strict.
    return value < float(INT_MAX) ? int(value) : INT_MAX;
}

}  // namespace

bool TWindowFader::Process(TWindow* window) {
    if (TText* text = TWindow::GetCast<TText>(window)) {
        text->SetAlpha(mAlpha);
    } else if (TImage* image = TWindow::GetCast<TImage>(window)) {
        image->SetAlpha(mAlpha);
    }
    // Done for windows of other types too, so that texts inside plain containers are reached.
    window->ForEachChild(this, false);
    return true;
}

TWindow* TFadingWindowDynamicCreate() { return new TFadingWindow(); }

int TFadingWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&TFadingWindowDynamicCreate);
    return sId;
}

TFadingWindow::TFadingWindow()
    : mFading(false), mStartOff(false), mLengthOn(0), mLengthOff(0), mElapsed(0),
      mFadingOff(false), mDrawBlack(false), mFade(0.0f) {}

void TFadingWindow::Init(TWindowStyle& style) {
    TWindow::Init(style);
    mLengthOn = style.GetInt("lengthon", 0);
    mLengthOff = style.GetInt("lengthoff", 0);
    mStartOff = style.GetInt("startoff", 0) == 1;
    mDrawBlack = style.GetBool("drawblack", false);
}

void TFadingWindow::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    // The children exist by now and can take the alpha. The direction is set to off as well, or
    // the first Fade(false) would be ignored.
    if (mStartOff) {
        SetFade(0.0f);
        mFadingOff = true;
    }
    StartWindowAnimation(kStepMs, true, false, true);
}

void TFadingWindow::SetFade(float alpha) {
    mFade = alpha;
    TWindowFader fader(alpha);
    ForEachChild(&fader, false);
}

void TFadingWindow::Fade(bool off) {
    if (off == mFadingOff) {
        return;
    }
    // Uses the old direction, so it must come before mFadingOff changes.
    if (mFading) {
        mElapsed = mFadingOff ? Reversed(mElapsed, mLengthOff, mLengthOn)
                              : Reversed(mElapsed, mLengthOn, mLengthOff);
    } else {
        mFading = true;
        mElapsed = 0;
    }
    mFadingOff = off;
    AddWindowShield(this);
    // The next step falls two steps from now, the rest follow a step apart.
    StartWindowAnimation(kStepMs, true, true, true);
    StartWindowAnimation(kStepMs, true, false, true);
}

bool TFadingWindow::OnTaskAnimate() {
    if (!mFading) {
        return true;
    }
    // Stops at INT_MAX, where a further addition would overflow.
    mElapsed = mElapsed > INT_MAX - kStepMs ? INT_MAX : mElapsed + kStepMs;
    int length = mFadingOff ? mLengthOff : mLengthOn;
    // With a length of 25, the steps at 10 and 20 give 0.4 and 0.8, and the one at 30 ends the
    // fade. A length of zero or less ends it at the first step.
    if (length > mElapsed && length != 0) {
        float e = float(mElapsed) / float(length);
        SetFade(mFadingOff ? 1.0f - e : e);
    } else {
        mFading = false;
        SetFade(mFadingOff ? 0.0f : 1.0f);
        RemoveWindowShield(this);
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
    return true;
}

void TFadingWindow::Draw() {
    // Written as a negation so that an alpha that is not a number draws nothing either.
    if (!mDrawBlack || !(mFade > 0)) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    bool began = renderer->Begin2d();
    TVec2 const corners[4] = {TVec2(0, 0), TVec2(kBlackWidth, 0), TVec2(kBlackWidth, kBlackHeight),
                              TVec2(0, kBlackHeight)};
    // Adding 0.5 rounds to the nearest value: 0.5 gives 128. The cap keeps an alpha above 1 within
    // the byte.
    TColor32 const black(0, 0, 0, uint8_t(std::min(mFade, 1.0f) * 255.0f + 0.5f));
    TTransformedLitVert vertices[4];
    for (int i = 0; i < 4; ++i) {
        vertices[i].mPos = TVec3(corners[i], 1.0f);
        vertices[i].mRhw = 0.5f;
        vertices[i].mDiffuse = black;
        vertices[i].mUV = TVec2(0, 0);
    }
    renderer->SetTexture(boost::shared_ptr<TTexture>());
    renderer->SetBlendMode(kBlendNormal);
    TVertexSet set(vertices, 4);
    renderer->DrawVertices(TRenderer::kDrawTriangleFan, set);
    if (began) {
        renderer->End2d();
    }
}
