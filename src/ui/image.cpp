/*
 * Draws one texture as a window and keeps the window's size in step with it. Init reads the style
 * and hands over to SetTexture. SetTexture and SetRotate both resize through SizeToTexture and
 * then request a redraw, while SetDrawFlags and SetAlpha change only how Draw paints. Whether the
 * window counts as opaque is a window flag, cleared for styles with "alpha" and worked out afresh
 * by each SetAlpha.
 */
#include "ui/image.h"

#include <cmath>
#include <climits>

#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

// Window flag 0x4, which windows that capture set for their own use.
unsigned int const kCaptureFlag = 0x0004;
// Texture options: mipmaps, and keeping the alpha channel.
unsigned int const kTextureMipmap = 1;
unsigned int const kTextureAlpha = 2;
float const kQuarterTurn = 1.5707964f;

// A texture side times the scale, rounded half up; sizes no window can have are held.
unsigned int ScaledSide(unsigned int side, float scale) {
    // A side of 5 at scale 0.5 gives 2.5, plus 0.5 is 3.0, so 3.
    double scaled = std::floor(double(side) * double(scale) + 0.5);
    // Written as a negation so that a NaN scale also ends up as 0.
    if (!(scaled > 0)) {
        return 0;
    }
    // The limit is tested before the cast, because converting a double beyond the unsigned range
    // is undefined.
    return scaled >= double(INT_MAX) ? unsigned(INT_MAX) : unsigned(scaled);
}

void Invalidate() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

}  // namespace

// The creator that ClassId registers; images made through it carry the capture flag.
TWindow* TImageDynamicCreate() { return new TImage(true); }

TImage::TImage(bool capture) : mScale(1.0f), mAlpha(1.0f), mDrawFlags(0), mRotated(false) {
    mFlags |= kWindowOpaque;
    if (capture) {
        mFlags |= kCaptureFlag;
    }
}

TImage::~TImage() { mTexture.reset(); }

int TImage::ClassId() {
    static int const sId = qzNewWindowClassId(&TImageDynamicCreate);
    return sId;
}

void TImage::Init(TWindowStyle& style) {
    str image = style.GetString("image", "");
    str mask = style.GetString("mask", "");
    float scale = float(style.GetNumber("scale", 1.0));
    bool alpha = style.GetBool("alpha", false);
    bool mipmap = style.GetBool("mipmap", false);
    if (style.GetBool("hflip", false)) {
        mDrawFlags |= TDrawSpec::kMirrorX;
    }
    if (style.GetBool("vflip", false)) {
        mDrawFlags |= TDrawSpec::kMirrorY;
    }
    // Before the texture, so that the first size is already turned.
    mRotated = style.GetBool("rotate", false);

    unsigned int options = 0;
    if (alpha) {
        SetFlags(mFlags & ~unsigned(kWindowOpaque));
        // A plain assignment, so it has to come before the mipmap bit is added.
        options = kTextureAlpha;
    }
    if (mipmap) {
        options |= kTextureMipmap;
    }
    boost::shared_ptr<TTexture> texture;
    // A mask counts only together with an image; alone it leaves the texture null.
    if (image.length() > 0 && mask.length() > 0) {
        texture = TTexture::GetMerged(image, mask, options);
    } else if (image.length() > 0) {
        texture = TTexture::Get(image, options);
    }
    SetTexture(texture, scale);
    // Last, so the base class finds the window already sized to the texture.
    TWindow::Init(style);
}

void TImage::SizeToTexture() {
    if (!mTexture) {
        return;
    }
    unsigned int width = ScaledSide(mTexture->GetWidth(), mScale);
    unsigned int height = ScaledSide(mTexture->GetHeight(), mScale);
    // A 100 by 40 texture at scale 1 makes a window 40 wide and 100 high.
    if (mRotated) {
        SetWindowSize(height, width);
    } else {
        SetWindowSize(width, height);
    }
}

void TImage::SetTexture(boost::shared_ptr<TTexture> texture, float scale) {
    mTexture = texture;
    // Stored before SizeToTexture, which reads both the texture and the scale.
    mScale = scale;
    SizeToTexture();
    Invalidate();
}

void TImage::SetRotate(bool rotate) {
    if (rotate == mRotated) {
        return;
    }
    mRotated = rotate;
    SizeToTexture();
    Invalidate();
}

void TImage::SetDrawFlags(unsigned int flags) {
    mDrawFlags = flags;
    Invalidate();
}

void TImage::SetAlpha(float alpha) {
    mAlpha = alpha;
    // Any other alpha, or a missing texture, clears the opaque flag.
    bool opaque = alpha == 1.0f && mTexture && !mTexture->HasAlpha();
    SetFlags(opaque ? (mFlags | kWindowOpaque) : (mFlags & ~unsigned(kWindowOpaque)));
    Invalidate();
}

void TImage::Draw() {
    if (!mTexture) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    bool began = renderer->Begin2d();
    TDrawSpec spec(TVec2(0, 0), mAlpha, mScale, mDrawFlags | TDrawSpec::kUseCenter);
    if (mRotated) {
        // The image's bottom-left corner goes to the origin and the image turns about it, so
        // that it covers the window's swapped rectangle.
        spec.mCenter = TVec2(0, float(mTexture->GetHeight()));
        spec.mMatrix.Rotate(kQuarterTurn);
    }
    mTexture->DrawSprite(spec);
    // Ends only a 2D pass that Begin2d reported as begun here, leaving an enclosing one open.
    if (began) {
        renderer->End2d();
    }
}
