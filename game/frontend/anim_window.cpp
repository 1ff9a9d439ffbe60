/*
 * Shows an animated sprite or a customer animation in a window fitted to the animation's bounding
 * box. Each Init runs the base Init first, because the fit starts from the position in mRect, then
 * creates its sprite and passes it to PlayAndFit. That helper starts a script or sets a frame, and
 * returns the offset and mirror flag that Draw later turns into a draw spec. While a script plays,
 * OnTaskAnimate invalidates the screen so that the next frame gets drawn.
 */
#include "frontend/anim_window.h"

#include "base/debug.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

// The steps both windows share once their sprite exists: the script or the frame, the mirror,
// and the fit that keeps the registration point at (left, top), the position the style gave.
void PlayAndFit(TWindow& window, TAnimatedSprite& sprite, TWindowStyle& style, int left,
                int top, TVec2* offset, bool* mirrored) {
    str script = style.GetString("script", "");
    int frame = style.GetInt("frame", -1);
    *mirrored = style.GetInt("flip", 0) == 1;
    // A script wins when the style gives both a script and a frame. With neither, the frame stays
    // at -1, the sprite is left as it was created and no window animation is started.
    if (script.length() > 0) {
        sprite.Play(script);
        window.StartWindowAnimation(TAnimWindow::kRepaintMs, true, true, false);
    } else if (frame >= 0) {
        sprite.SetCurrentFrame(frame);
    }
    boost::shared_ptr<TAnimatedTexture> texture = sprite.GetAnimatedTexture();
    // The window then keeps the style's position and size, and the offset stays at the (0, 0) set
    // by the constructors.
    if (!texture) {
        WriteDbg("%s '%s': no animation \"%s\"; it draws nothing", window.GetTypeName(),
                 window.GetName().c_str(), style.GetString("anim", "").c_str());
        return;
    }
    TRect box = texture->GetAnimationBoundingBox();
    // For a style position of (100, 200) and a box from (-30, -80) to (30, 10), the window moves
    // to (70, 120) and becomes 60 by 90. The offset is (30, 80), and adding it to the window's
    // corner gives (100, 200) again.
    window.SetWindowPos(left + box.left, top + box.top);
    window.SetWindowSize(unsigned(box.right - box.left), unsigned(box.bottom - box.top));
    *offset = TVec2(float(-box.left), float(-box.top));
}

TDrawSpec SpecAt(TVec2 const& offset, bool mirrored) {
    return TDrawSpec(offset, 1.0f, 1.0f, mirrored ? unsigned(TDrawSpec::kMirrorX) : 0u);
}

// Invalidates the whole screen rather than one window's area; does nothing when there is no window
// manager.
void Repaint() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

}  // namespace

// TAnimWindow.

TWindow* TAnimWindowDynamicCreate() { return new TAnimWindow(); }

int TAnimWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&TAnimWindowDynamicCreate);
    return sId;
}

TAnimWindow::TAnimWindow() : mColor(-1), mOffset(0.0f, 0.0f), mMirrored(false) {}

TAnimWindow::~TAnimWindow() {
    mTintSprite.reset();
    mSprite.reset();
}

void TAnimWindow::Init(TWindowStyle& style) {
    TWindow::Init(style);
    str anim = style.GetString("anim", "");
    str texture = style.GetString("texture", "");
    str tint = style.GetString("tint", "");
    mColor = style.GetInt("color", -1);

    mSprite = TAnimatedSprite::Create(0);
    mSprite->Init(anim, texture, "");
    // The tint layer plays the same animation with another image, so a frame number means the same
    // pose in both sprites and Draw can copy it across.
    if (tint.length() > 0) {
        mTintSprite = TAnimatedSprite::Create(0);
        mTintSprite->Init(anim, tint, "");
    }
    PlayAndFit(*this, *mSprite, style, mRect.left, mRect.top, &mOffset, &mMirrored);
}

void TAnimWindow::Draw() {
    // The sprite is empty until Init has run.
    if (!mSprite) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    // End2d is owed only after a Begin2d that succeeded, so a refusal returns without it.
    if (!renderer->Begin2d()) {
        return;
    }
    TDrawSpec spec = SpecAt(mOffset, mMirrored);
    mSprite->Draw(spec, -1);
    // The layer needs both a colour and a tint image; if either is missing, only the base sprite
    // is drawn.
    if (mColor >= 0 && mTintSprite) {
        // The layer follows the sprite's frame, never a script of its own.
        mTintSprite->SetCurrentFrame(mSprite->GetCurrentFrame());
        TColor colour = TCustomerSettings::GetCustomerColor(eCustomerColors(mColor));
        // The layer's opacity must not depend on the alpha stored with the customer colour.
        colour.a = 1.0f;
        mTintSprite->mDrawSpec.mTint = colour;
        // Drawn second and with the same spec, so it lies exactly over the base sprite.
        mTintSprite->Draw(spec, -1);
    }
    renderer->End2d();
}

bool TAnimWindow::OnTaskAnimate() {
    Repaint();
    return true;
}

// TCustomerAnimationWindow.

TWindow* TCustomerAnimationWindowDynamicCreate() { return new TCustomerAnimationWindow(); }

int TCustomerAnimationWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&TCustomerAnimationWindowDynamicCreate);
    return sId;
}

TCustomerAnimationWindow::TCustomerAnimationWindow() : mOffset(0.0f, 0.0f), mMirrored(false) {}

TCustomerAnimationWindow::~TCustomerAnimationWindow() { mAnimation.reset(); }

void TCustomerAnimationWindow::Init(TWindowStyle& style) {
    TWindow::Init(style);
    str anim = style.GetString("anim", "");
    // The colour defaults to 0 here, so a style without one still gets a customer colour, unlike
    // TAnimWindow, where -1 means no tint.
    eCustomerColors colour = eCustomerColors(style.GetInt("color", 0));
    // The colour is handed over at creation, so Draw needs no separate tint layer.
    mAnimation = TCustomerAnimation::Create(
        anim, TColor32(TCustomerSettings::GetCustomerColor(colour)), "", 0);
    PlayAndFit(*this, *mAnimation, style, mRect.left, mRect.top, &mOffset, &mMirrored);
}

void TCustomerAnimationWindow::Draw() {
    if (!mAnimation) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->Begin2d()) {
        return;
    }
    // The frame was uploaded by the animation's own task before the frame began.
    mAnimation->Draw(SpecAt(mOffset, mMirrored), -1);
    renderer->End2d();
}

bool TCustomerAnimationWindow::OnTaskAnimate() {
    Repaint();
    return true;
}
