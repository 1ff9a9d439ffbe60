/*
 * Paints a window's client rectangle in one colour by stretching a single white pixel and tinting
 * it. The constructor makes and fills the pixel, Init takes the colour from the style, and Draw
 * combines the two. A task on the platform's texture refresh list calls LoadTexture again, and the
 * destructor takes that task back.
 */
#include "editors/fill_window.h"

#include "base/rect.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "platform/platform.h"
#include "ui/window_style.h"

bool TFillWindowRefresh::DoTask() {
    mWindow->LoadTexture();
    return true;
}

namespace {
TWindow* TFillWindowCreate() { return new TFillWindow(); }
}  // namespace

int TFillWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&TFillWindowCreate);
    return sId;
}

TFillWindow::TFillWindow() : mRefresh(nullptr), mColor(1, 1, 1, 1) {
    mFillTexture = TTexture::Create(1, 1, false);
    LoadTexture();
    if (TPlatform* platform = TPlatform::GetInstance()) {
        mRefresh = new TFillWindowRefresh(this);
        platform->AdoptTextureRefreshListener(mRefresh);
    }
}

TFillWindow::~TFillWindow() {
    // The platform may already be gone at shutdown; then the list took the task with it.
    TPlatform* platform = TPlatform::GetInstance();
    // The window deletes the task only when the list hands it back; otherwise the task is no
    // longer the window's.
    if (platform && mRefresh && platform->OrphanTextureRefreshListener(mRefresh)) {
        delete mRefresh;
    }
    mRefresh = nullptr;
    mFillTexture.reset();
}

void TFillWindow::Init(TWindowStyle& style) {
    TWindow::Init(style);
    mColor.r = float(style.GetNumber("r", 1.0));
    mColor.g = float(style.GetNumber("g", 1.0));
    mColor.b = float(style.GetNumber("b", 1.0));
    mColor.a = 1.0f;
}

// The pixel is white because the tint in Draw carries the colour, so a colour never needs a
// refill.
void TFillWindow::LoadTexture() {
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer && mFillTexture) {
        renderer->FillRect(TURect(0, 0, 1, 1), TColor(1, 1, 1, 1), mFillTexture);
    }
}

void TFillWindow::Draw() {
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer || !mFillTexture) {
        return;
    }
    TRect client;
    GetClientRect(&client);
    bool began = renderer->Begin2d();
    TDrawSpec spec(TVec2(0, 0), 1.0f, 1.0f, 0);
    // The 1 x 1 texture stretched over the client rectangle from its corner.
    spec.mMatrix.row[0].x = float(client.right - client.left);
    // A client area of 200 by 80 puts 200 and 80 on the matrix diagonal.
    spec.mMatrix.row[1].y = float(client.bottom - client.top);
    spec.mCenter = TVec2(0, 0);
    spec.mFlags |= TDrawSpec::kUseCenter;
    spec.mTint = mColor;
    mFillTexture->DrawSprite(spec);
    if (began) {
        renderer->End2d();
    }
}
