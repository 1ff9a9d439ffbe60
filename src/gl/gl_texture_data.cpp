/*
 * Keeps a picture in a square OpenGL texture and moves pixels between it, memory and the screen.
 * CreateSurface must come first, since the other methods rely on the texture name and side lengths
 * it sets. Pixel edits go through Lock, which reads the whole square into mReadBack, and Unlock,
 * which uploads that buffer again; ProcessColor is built on this pair, while FillRect uploads a
 * block directly. CopyPixels draws the texture as a quad through the display handler and puts back
 * the blend mode and bound texture data it found.
 */
#include "gl/gl_texture_data.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/renderer.h"
#include "gl/gl_display_handler.h"

namespace {

// Doubles from 1: 100 gives 128, 64 stays 64 and 0 gives 1. Meant for n up to 2^31, the largest
// power an unsigned int holds.
unsigned int PowerOfTwoAtLeast(unsigned int n) {
    unsigned int side = 1;
    while (side < n) {
        side <<= 1;
    }
    return side;
}

// n & (n - 1) clears the lowest set bit, so a single-bit number leaves nothing: 64 & 63 is 0, but
// 96 & 95 is 64.
bool IsPowerOfTwoOrZero(unsigned int n) { return (n & (n - 1)) == 0; }

}  // namespace

TGLTextureData::~TGLTextureData() {
    // Zero means CreateSurface never made a texture. Deleting needs the GL context to be current
    // still.
    if (mTexture) {
        GLuint name = mTexture;
        glDeleteTextures(1, &name);
    }
}

bool TGLTextureData::CreateSurface(unsigned int width, unsigned int height, bool clear) {
    mWidth = width;
    mHeight = height;
    if (width == height && IsPowerOfTwoOrZero(width)) {
        mSurfaceWidth = mSurfaceHeight = width;
    } else {
        // Both sides take the larger power: a 100 x 30 picture gets a 128 x 128 surface, with
        // paddings of 14 and 49.
        mSurfaceWidth = mSurfaceHeight =
            std::max(PowerOfTwoAtLeast(width), PowerOfTwoAtLeast(height));
    }
    mXPadding = (mSurfaceWidth - width) >> 1;
    mYPadding = (mSurfaceHeight - height) >> 1;

    GLuint name = 0;
    glGenTextures(1, &name);
    mTexture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    // GL's default minifying filter expects mipmaps; with the single level made here the texture
    // would be incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    (mFlags & kAlpha) ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Drops an error recorded earlier, so that the check below reports on the allocation.
    glGetError();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(mSurfaceWidth), GLsizei(mSurfaceHeight), 0,
                 GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    if (glGetError() != GL_NO_ERROR) {
        return false;
    }
    // Allocating with a null pointer leaves the texels undefined, so a caller that passes false
    // has to fill the surface itself.
    if (clear) {
        Clear();
    }
    return true;
}

bool TGLTextureData::Lock(TColor32** pixels, unsigned int* pitch) {
    if (!pixels || !pitch) {
        return false;
    }
    *pitch = mSurfaceWidth;
    // glGetTexImage returns the whole level, so the buffer covers the square and not just the
    // picture. The pitch counts pixels, not bytes: row r starts at pixels + r * pitch.
    mReadBack.resize(size_t(mSurfaceWidth) * mSurfaceHeight);
    glFinish();
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mReadBack.data());
    glFinish();
    *pixels = mReadBack.data();
    return true;
}

void TGLTextureData::Unlock() {
    // Empty before the first Lock. The buffer is kept after the upload, so the next Lock can reuse
    // its memory.
    if (mReadBack.empty()) {
        return;
    }
    // Without kAlpha, whatever alpha the caller wrote is overwritten in the mWidth by mHeight
    // texels from the first row and column; the rest of the square goes back unchanged.
    if (!(mFlags & kAlpha)) {
        for (unsigned int row = 0; row < mHeight; ++row) {
            for (unsigned int column = 0; column < mWidth; ++column) {
                mReadBack[size_t(row) * mSurfaceWidth + column].SetAlpha(255);
            }
        }
    }
    glFinish();
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(mSurfaceWidth), GLsizei(mSurfaceHeight), 0,
                 GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mReadBack.data());
    glFinish();
}

void TGLTextureData::Clear() { FillRect(0, 0, int(mSurfaceWidth), int(mSurfaceHeight), TColor()); }

// Builds the block in memory and uploads it: (10, 20, 14, 22) sends 4 x 2 = 8 texels. Right and
// bottom are exclusive, and nothing is clamped, so the rectangle must lie within the surface or GL
// rejects the upload.
void TGLTextureData::FillRect(int left, int top, int right, int bottom, TColor const& color) {
    // Also keeps negative extents from turning into huge sizes in the casts below.
    if (left >= right || top >= bottom) {
        return;
    }
    TColor fill = color;
    if (!(mFlags & kAlpha)) {
        fill.a = 1.0f;
    }
    std::vector<TColor32> block(size_t(right - left) * size_t(bottom - top), TColor32(fill));
    glFinish();
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, left, top, right - left, bottom - top, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, block.data());
}

void TGLTextureData::ProcessColor() {
    if (mColorProcessed) {
        return;
    }
    mColorProcessed = true;
    // Must be set before Unlock, which would otherwise make the keyed pixels of an opaque texture
    // solid again.
    mFlags |= kAlpha;
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!Lock(&pixels, &pitch)) {
        return;
    }
    // Runs over the padding as well as the picture, in one pass, because the rows of the buffer
    // follow each other without gaps.
    for (size_t i = 0, n = size_t(mSurfaceWidth) * mSurfaceHeight; i < n; ++i) {
        TColor32& pixel = pixels[i];
        if (pixel.Blue() == 255 && pixel.Green() == 0 && pixel.Red() == 255) {
            pixel = TColor32(0u);
        } else {
            pixel.SetAlpha(255);
        }
    }
    Unlock();
}

void TGLTextureData::CopyPixels(int x, int y, TRect const* source,
                                boost::shared_ptr<TTexture> target) {
    // Stand-in: copies into another texture come with the texture layer.
    if (target) {
        return;
    }
    // Without a source the picture's own size is taken, which leaves out the rest of the square.
    TRect rect = source ? *source : TRect(0, 0, int32_t(mWidth), int32_t(mHeight));
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    glEnable(GL_SCISSOR_TEST);
    EBlendMode blend = handler->GetBlendMode();
    // Draw reads the current mode and applies it again after entering 2d, so the opaque mode has
    // to be set before the call.
    handler->SetBlendMode(kBlendOpaque);
    glDisable(GL_BLEND);
    Draw(x, y, rect);
    handler->SetBlendMode(blend);
    glEnable(GL_SCISSOR_TEST);
}

void TGLTextureData::Draw(int x, int y, TRect const& source) {
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    TRenderer* renderer = TRenderer::GetInstance();
    EBlendMode blend = handler->GetBlendMode();
    // A 2d section the caller has already opened is left open; just one begun here is ended here.
    bool entered = !renderer->In2d();
    if (entered) {
        handler->Begin2d();
    }
    // Set again so that the quad uses the caller's mode whatever Begin2d did to it.
    handler->SetBlendMode(blend);

    unsigned int displayWidth = 0, displayHeight = 0;
    bool fullscreen = false;
    handler->GetDisplay(&displayWidth, &displayHeight, &fullscreen);
    float H = float(displayHeight);
    float w = float(source.right - source.left);
    float h = float(source.bottom - source.top);
    TVec2 corners[4];
    // The two cases place the quad differently in height: with H = 600 and h = 100 it spans 500 to
    // 600 on the screen, but 0 to 100 on a render target.
    if (handler->RenderTargetIsScreen()) {
        corners[0] = TVec2(0, H - h);
        corners[1] = TVec2(w, H - h);
        corners[2] = TVec2(w, H);
        corners[3] = TVec2(0, H);
    } else {
        corners[0] = TVec2(0, 0);
        corners[1] = TVec2(w, 0);
        corners[2] = TVec2(w, h);
        corners[3] = TVec2(0, h);
    }
    float sw = float(mSurfaceWidth), sh = float(mSurfaceHeight);
    // Fractions of the surface side, not of the picture: the right edge of a 100-pixel picture on
    // a 128 surface is 0.78125.
    TVec2 uv[2] = {TVec2(float(source.left) / sw, float(source.top) / sh),
                   TVec2(float(source.right) / sw, float(source.bottom) / sh)};
    TTransformedLitVert vertices[4];
    CreateVertsFromRect(TVec2(float(x), float(y)), vertices, corners, uv, TMat3(), 1.0f,
                        TColor(1, 1, 1, 1));

    // Viewport and clipping are widened to the full display for this quad, so the caller's
    // narrower ones do not cut it. Each push has its pop below.
    handler->PushViewport(0, 0, int(displayWidth), int(displayHeight));
    renderer->PushClippingRectangle(TURect(0, 0, displayWidth, displayHeight));
    TGLTextureData* previous = handler->GetTextureData();
    handler->SetTextureData(this);
    TVertexSet set(vertices, 4);
    // The corners run around the quad, so the fan yields the triangles 0-1-2 and 0-2-3.
    handler->DrawVertices(TRenderer::kDrawTriangleFan, set);
    handler->SetTextureData(previous);
    renderer->PopClippingRectangle();
    if (entered) {
        handler->End2d();
    }
    handler->PopViewport();
}
