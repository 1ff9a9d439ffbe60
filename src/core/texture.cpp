/*
 * Creates textures over pixel data supplied by the display handler and draws them as sprites. Each
 * texture owns its data and deletes it at the end. DrawSprite turns a draw spec into four corners
 * and matching texture coordinates, then hands them to the renderer as one fan.
 */
#include "core/texture.h"

#include <utility>

#include "core/renderer.h"
#include "gl/gl_display_handler.h"

TTexture::TTexture() {
    TRenderer::GetInstance();
    mData = TGLDisplayHandler::GetInstance()->NewTextureData();
}

TTexture::~TTexture() { delete mData; }

boost::shared_ptr<TTexture> TTexture::Create(unsigned int width, unsigned int height, bool alpha) {
    boost::shared_ptr<TTexture> texture(new TTexture());
    if (alpha) {
        texture->mData->mFlags |= TTextureData::kAlpha;
    }
    if (!texture->mData->CreateSurface(width, height, true)) {
        // The half-made texture is released here with its data, and the caller gets an empty
        // pointer.
        return boost::shared_ptr<TTexture>();
    }
    return texture;
}

TPoint TTexture::GetInternalSize() const {
    unsigned int x = mData->mWidth + 2 * mData->mXPadding;
    unsigned int y = mData->mHeight + 2 * mData->mYPadding;
    // Adds the padding on both sides and rounds up to an even number: width 101 with padding 1
    // gives 103, then 104.
    return TPoint(int32_t((x + 1) & ~1u), int32_t((y + 1) & ~1u));
}

void TTexture::DrawSprite(TDrawSpec const& spec) {
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->In2d() || IsSimple()) {
        return;
    }

    int left = 0, top = 0, right = int(mData->mWidth), bottom = int(mData->mHeight);
    if (spec.mFlags & TDrawSpec::kUseSourceRect) {
        left = spec.mSourceRect[0];
        top = spec.mSourceRect[1];
        right = spec.mSourceRect[2];
        bottom = spec.mSourceRect[3];
    }
    // Without a given centre the sprite is centred on its origin: a 64 x 32 image starts at (-32,
    // -16).
    TVec2 corner = (spec.mFlags & TDrawSpec::kUseCenter)
                       ? -spec.mCenter
                       : TVec2(float(left - right) * 0.5f, float(top - bottom) * 0.5f);
    float w = float(right - left);
    float h = float(bottom - top);
    TVec2 corners[4] = {corner, corner + TVec2(w, 0), corner + TVec2(w, h), corner + TVec2(0, h)};
    // Mirroring swaps corner positions while the texture coordinates keep their order, so the
    // image flips within the same rectangle.
    if (spec.mFlags & TDrawSpec::kMirrorY) {
        std::swap(corners[0].y, corners[2].y);
        std::swap(corners[1].y, corners[3].y);
    }
    if (spec.mFlags & TDrawSpec::kMirrorX) {
        std::swap(corners[0].x, corners[1].x);
        std::swap(corners[2].x, corners[3].x);
    }
    float sw = float(mData->mSurfaceWidth);
    float sh = float(mData->mSurfaceHeight);
    // Divides by the surface size, which may exceed the image: a 100 pixel wide image on a 128
    // pixel surface ends at 0.78125.
    TVec2 uv[2] = {TVec2(float(left) / sw, float(top) / sh),
                   TVec2(float(right) / sw, float(bottom) / sh)};

    TTransformedLitVert vertices[4];
    CreateVertsFromRect(TVec2(0, 0), vertices, corners, uv, spec.mMatrix, spec.mAlpha, spec.mTint);
    // shared_from_this needs the texture to be owned by a shared_ptr already, as those from Create
    // are.
    renderer->SetTexture(shared_from_this());
    if (spec.mBlendMode != kBlendInherit) {
        renderer->SetBlendMode(EBlendMode(spec.mBlendMode));
    }
    TVertexSet set(vertices, 4);
    renderer->DrawVertices(TRenderer::kDrawTriangleFan, set);
}
