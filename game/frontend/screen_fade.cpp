/*
 * Draws one small black texture stretched over the screen, with the current fade as its opacity.
 * The constructor fills the texture and hands the platform a listener that fills it again through
 * CreateFadeTexture, so drawing relies only on mFade and mFadeTexture. The timed variant starts at
 * 1 and lets its animation task lower mFade through SetFade until the time is up, when it closes
 * the top modal window.
 */
#include "frontend/screen_fade.h"

#include "base/rect.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "platform/platform.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

bool TScreenFadeRefresh::DoTask() {
    mFade->CreateFadeTexture();
    return true;
}

TWindow* TScreenFadeDynamicCreate() { return new TScreenFade(); }

int TScreenFade::ClassId() {
    static int const sId = qzNewWindowClassId(&TScreenFadeDynamicCreate);
    return sId;
}

TScreenFade::TScreenFade() : mFade(0), mRefresh(nullptr) {
    // The window system draws only windows with an extent; the fade covers the screen
    // wherever its window lies.
    SetWindowSize(kScreenWidth, kScreenHeight);
    mFadeTexture = TTexture::Create(kTextureSize, kTextureSize, true);
    CreateFadeTexture();
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager && manager->GetScript()) {
        lua_State* L = manager->GetScript()->GetState();
        lua_pushdirectclosure(L, this, &TScreenFade::SetFade);
        lua_setglobal(L, "SetFade");
    }
    if (TPlatform* platform = TPlatform::GetInstance()) {
        mRefresh = new TScreenFadeRefresh(this);
        platform->AdoptTextureRefreshListener(mRefresh);
    }
}

TScreenFade::~TScreenFade() {
    TPlatform* platform = TPlatform::GetInstance();
    // The listener holds a bare pointer to this fade, so it must leave the platform before the
    // fade is gone. It is deleted here only when the platform confirms giving it up.
    if (platform && mRefresh && platform->OrphanTextureRefreshListener(mRefresh)) {
        delete mRefresh;
    }
    mRefresh = nullptr;
    mFadeTexture.reset();
}

void TScreenFade::SetFade(float fade) {
    mFade = fade;
    // A new opacity shows only after a redraw, so the whole screen is invalidated, not just this
    // window's area.
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

void TScreenFade::CreateFadeTexture() {
    if (!mFadeTexture) {
        return;
    }
    // The texture is opaque black; the fade's opacity is applied in Draw, so a change of mFade
    // never needs a refill.
    TRenderer::GetInstance()->FillRect(TURect(0, 0, kTextureSize, kTextureSize),
                                       TColor(0, 0, 0, 1), mFadeTexture);
}

void TScreenFade::Draw() {
    // Written as a negated comparison so that NaN, like 0 and negative fades, draws nothing.
    if (!(mFade > 0) || !mFadeTexture) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->PushViewport(TRect(0, 0, int(kScreenWidth), int(kScreenHeight)));
    // The sprite is square: 4 x 200 = 800 pixels a side around (400, 300), so it reaches from y =
    // -100 to 700. The clipping cuts it to the 600 rows of the screen.
    renderer->PushClippingRectangle(TURect(0, 0, kScreenWidth, kScreenHeight));
    if (renderer->Begin2d()) {
        mFadeTexture->DrawSprite(kCentreX, kCentreY, mFade, kDrawScale, 0, 0);
        renderer->End2d();
    }
    renderer->PopClippingRectangle();
    renderer->PopViewport();
}

TWindow* TTimedFadeDynamicCreate() { return new TTimedFade(); }

int TTimedFade::ClassId() {
    static int const sId = qzNewWindowClassId(&TTimedFadeDynamicCreate);
    return sId;
}

TTimedFade::TTimedFade() : mLength(0), mStartTime(0), mEndTime(0), mFirstStep(true) {
    SetFade(1.0f);
}

void TTimedFade::Init(TWindowStyle& style) {
    TWindow::Init(style);
    mStartTime = TPlatform::GetInstance() ? TPlatform::GetInstance()->Timer() : 0;
    mLength = float(style.GetNumber("length", 0));
    StartWindowAnimation(kStepMs, true, true, false);
}

bool TTimedFade::OnTaskAnimate() {
    unsigned now = TPlatform::GetInstance()->Timer();
    // The clock starts at the first animation step, not in Init, so time spent between the two
    // does not shorten the fade. A length of 0.5 seconds gives an end 500 ms after this step.
    if (mFirstStep) {
        mStartTime = now;
        // Negative lengths, and NaN, count as 0.
        unsigned length = mLength > 0 ? unsigned(mLength * 1000.0f) : 0;
        mEndTime = now + length;
        mFirstStep = false;
        return true;
    }
    // This test also protects the division below: with a length of 0 the start and end are equal,
    // and the step returns here.
    if (now >= mEndTime) {
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            if (TWindow* top = manager->GetTopModalWindow()) {
                manager->PopModal(top->GetName());
            }
        }
        return false;
    }
    // Opacity falls linearly: 125 ms into a 500 ms fade it is 1 - 125 / 500 = 0.75.
    SetFade(1.0f - float(now - mStartTime) / float(mEndTime - mStartTime));
    return true;
}
