/*
 * Keeps an image's pixels in a GL texture object or, with kSoftware set, in main memory, either as
 * a plain array or packed. CreateSurface fixes the sizes and the storage, Lock and Unlock lend the
 * pixels out and take them back, and CopyPixels picks one of four draw paths by where source and
 * destination live. The surface may be larger than the image, so buffers are laid out by
 * mSurfaceWidth, not mWidth. Code that changes pixels calls ContentChanged beforehand, which
 * brings back a texture object left to the atlas and drops the atlas copy.
 */
#include "graphics/gl/gl_texture_data.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/gl/gl_display_handler.h"
#include "graphics/gl/gl_texture_atlas.h"
#include "graphics/renderer.h"

namespace {

// The smallest power of two not below n (1 for 0 and 1); 0 when there is none in 32 bits.
unsigned int PowerOfTwoAtLeast(unsigned int n) {
    unsigned int side = 1;
    while (side < n) {
        // Shifting the top bit out would give 0, and the loop would never end.
        if (side == 0x80000000u) {
            return 0;
        }
        side <<= 1;
    }
    return side;
}

// 64 & 63 is 0, while 96 & 95 is 64. For 0 the subtraction wraps and the result is still 0, so 0
// passes.
bool IsPowerOfTwoOrZero(unsigned int n) { return (n & (n - 1)) == 0; }

// These settings are GL state that outlives the call, so users of a row length or skips go back to
// (0, 0, 0) afterwards. A row length of 0 means rows exactly as wide as the upload.
void UnpackRows(int rowLength, int skipPixels, int skipRows) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
}

// A copy of the source rectangle to (x, y): the part that lies inside both the source's
// bounds and the destination's, as the destination rectangle and the source pixel it starts at.
struct TCopy {
    TRect dest;
    int sourceX = 0;
    int sourceY = 0;

    // Whatever the destination bounds cut off at the left or top is skipped in the source too. A
    // 64 x 64 source from (0, 0) drawn at x = -10 gets dest.left = 0 and sourceX = 0 + (0 + 10) =
    // 10. False means that nothing is left to copy, and the members are then not to be used.
    bool Clip(int x, int y, TRect source, TRect const& sourceBounds, TRect const& destBounds) {
        source.Intersect(source, sourceBounds);
        TRect wanted(x, y, x + (source.right - source.left), y + (source.bottom - source.top));
        dest.Intersect(wanted, destBounds);
        sourceX = source.left + (dest.left - x);
        sourceY = source.top + (dest.top - y);
        return dest.right > dest.left && dest.bottom > dest.top;
    }
    int Width() const { return dest.right - dest.left; }
    int Height() const { return dest.bottom - dest.top; }
};

}  // namespace

TGLTextureData::~TGLTextureData() { FreeSurface(); }

// Code that needs the texture object itself comes through here, because mTexture is kNoTexture
// while the atlas holds the pixels.
unsigned int TGLTextureData::UseTextureName() {
    if (mHeldByAtlas) {
        TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
        if (!handler || !handler->RestoreFromAtlas(this)) {
            // Without the copy there is nothing to make it from: an empty surface at least.
            mHeldByAtlas = false;
            std::vector<TColor32> empty(size_t(mSurfaceWidth) * mSurfaceHeight);
            RemakeTexture(empty.data());
        }
    }
    return GetTextureName();
}

// Deletes nothing, so mTexture should name no object by now; CreateSurface frees the surface first
// for that reason. Null pixels reserve storage with undefined contents. The new texture is left
// bound.
void TGLTextureData::RemakeTexture(TColor32 const* pixels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    mTexture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    (mFlags & kAlpha) ? GL_LINEAR : GL_NEAREST);
    // Clamping keeps linear filtering at one edge from mixing in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    UnpackRows(0, 0, 0);
    // GL_BGRA with the reversed 8888 type reads each pixel as one 32-bit word with alpha in the
    // top byte and blue in the lowest, whatever the byte order of the machine.
    glTexImage2D(GL_TEXTURE_2D, mLevel, GL_RGBA, GLsizei(mSurfaceWidth), GLsizei(mSurfaceHeight),
                 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
}

// To be called only once the atlas has a copy with nothing but 0 outside it, since the texture
// object's own pixels are lost here.
void TGLTextureData::LeaveToAtlas() {
    if (mTexture != kNoTexture) {
        GLuint name = mTexture;
        glDeleteTextures(1, &name);
        mTexture = kNoTexture;
    }
    mHeldByAtlas = true;
}

// Has to run before the pixels change, not after: a later restore would put the old image over the
// new one.
void TGLTextureData::ContentChanged() {
    // What changes the pixels needs them in the texture object first.
    UseTextureName();
    // The copy is forgotten only after the restore above, because Restore reads from the slot that
    // Forget gives up for reuse.
    if (mAtlasState == TGLTextureAtlas::kNoted || mAtlasState == TGLTextureAtlas::kPlaced) {
        if (TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance()) {
            handler->ForgetAtlasCopy(this);
        }
    }
}

void TGLTextureData::FreeSurface() {
    // Triangles the display handler has gathered are drawn first, with the texture and the
    // GL state as they were; every entry here that touches GL does this.
    TGLDisplayHandler::FlushPendingDraws();
    // Cleared before ContentChanged, which would otherwise make the texture object again just for
    // it to be deleted below.
    mHeldByAtlas = false;
    ContentChanged();
    delete[] mSoftware;
    mSoftware = nullptr;
    mPacked.Free();
    mIsPacked = false;
    mSoftwareLocked = false;
    if (mTexture != kNoTexture) {
        GLuint name = mTexture;
        glDeleteTextures(1, &name);
        mTexture = kNoTexture;
    }
    // The read-back buffer was sized for this surface and must not survive into one of another
    // size. With the pointers nulled, a second call finds nothing to free.
    delete[] mReadBack;
    mReadBack = nullptr;
}

// True when mSoftware can be used. The packed form is freed only after the array has been
// allocated and filled, so a failed allocation loses no pixels.
bool TGLTextureData::Unpack() {
    if (mSoftware || !mIsPacked) {
        return mSoftware != nullptr;
    }
    size_t const pixels = size_t(mSurfaceWidth) * mSurfaceHeight;
    mSoftware = new (std::nothrow) TColor32[pixels];
    if (!mSoftware) {
        return false;
    }
    mPacked.Read(0, 0, int(mSurfaceWidth), int(mSurfaceHeight), mSoftware, mSurfaceWidth);
    mPacked.Free();
    mIsPacked = false;
    return true;
}

// Does nothing while locked, as the caller of Lock still holds a pointer into the array. If Pack
// refuses, the plain array simply stays.
void TGLTextureData::PackSoftware() {
    if (!mSoftware || mSoftwareLocked ||
        !mPacked.Pack(mSoftware, mSurfaceWidth, mSurfaceHeight, mSurfaceWidth, mSurfaceWidth,
                      mSurfaceHeight)) {
        return;
    }
    delete[] mSoftware;
    mSoftware = nullptr;
    mIsPacked = true;
}

// Counts main-memory surfaces only: a GL texture gives 0, and its read-back buffer is not
// included.
size_t TGLTextureData::GetSoftwareBytes() const {
    if (mIsPacked) {
        return mPacked.GetBytes();
    }
    return mSoftware ? size_t(mSurfaceWidth) * mSurfaceHeight * sizeof(TColor32) : 0;
}

// Gives the rectangle in whichever form is at hand, with the unpack settings to match. For 30 x 40
// pixels at (10, 20) of a surface 256 wide, the plain array gives row length 256 and skips 10 and
// 20; the packed form is read into scratch and gives 30, 0 and 0. The caller makes sure that one
// of the two forms exists, and keeps scratch alive while it uses the pointer.
TColor32 const* TGLTextureData::SoftwareSource(int sourceX, int sourceY, int width, int height,
                                               std::vector<TColor32>& scratch, int* rowLength,
                                               int* skipX, int* skipY) const {
    if (mSoftware) {
        *rowLength = int(mSurfaceWidth);
        *skipX = sourceX;
        *skipY = sourceY;
        return mSoftware;
    }
    scratch.resize(size_t(width) * size_t(height));
    mPacked.Read(sourceX, sourceY, sourceX + width, sourceY + height, scratch.data(),
                 size_t(width));
    *rowLength = width;
    *skipX = *skipY = 0;
    return scratch.data();
}

bool TGLTextureData::CreateSurface(unsigned int width, unsigned int height, bool clear) {
    TGLDisplayHandler::FlushPendingDraws();
    FreeSurface();
    mLevel = 0;
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    if (handler) {
        unsigned int displayWidth = 0, displayHeight = 0;
        bool fullscreen = false;
        handler->GetDisplay(&displayWidth, &displayHeight, &fullscreen);
        // A kSimple surface wider than the display goes to main memory. The flag stays set, so
        // later surfaces of this object go there too.
        if (displayWidth < width && (mFlags & kSimple)) {
            mFlags |= kSoftware;
        }
    }

    if (mFlags & kSoftware) {
        mWidth = mSurfaceWidth = width;
        mHeight = mSurfaceHeight = height;
        mXPadding = mYPadding = 0;
        // Transparent black until filled: what a cleared surface holds, and any content is
        // right for one that is not.
        if (size_t(width) * height >= TPackedPixels::kSmallestPacked) {
            // A large surface starts out packed, without the plain array ever being allocated;
            // Unpack makes one when pixels have to be written.
            mPacked.Reset(width, height);
            mIsPacked = true;
            return true;
        }
        mSoftware = new (std::nothrow) TColor32[size_t(width) * size_t(height)];
        if (!mSoftware) {
            return false;
        }
        if (clear) {
            Clear();
        }
        return true;
    }

    mWidth = width;
    mHeight = height;
    unsigned int widthUp = PowerOfTwoAtLeast(width);
    unsigned int heightUp = PowerOfTwoAtLeast(height);
    // Either side is above 2^31, for which no power of two fits in 32 bits.
    if (widthUp == 0 || heightUp == 0) {
        return false;
    }
    unsigned int surfaceWidth = width;
    unsigned int surfaceHeight = height;
    // Without a handler to ask, the stricter rule applies. A 100 x 60 image gets a 128 x 128
    // surface here and 128 x 64 below; a 64 x 64 one keeps its size in both cases.
    if (!handler || handler->IsSquareOnly()) {
        if (width != height || !IsPowerOfTwoOrZero(width)) {
            surfaceWidth = surfaceHeight = std::max(widthUp, heightUp);
        }
    } else {
        if (!IsPowerOfTwoOrZero(width)) {
            surfaceWidth = widthUp;
        }
        if (!IsPowerOfTwoOrZero(height)) {
            surfaceHeight = heightUp;
        }
    }
    mSurfaceWidth = surfaceWidth;
    mSurfaceHeight = surfaceHeight;
    // Half of the unused texels: 128 - 100 = 28 gives 14. The image itself is still uploaded at
    // the surface's top-left corner.
    mXPadding = (mSurfaceWidth - width) >> 1;
    mYPadding = (mSurfaceHeight - height) >> 1;

    // RemakeTexture reports nothing, so the GL error is the only sign that the texture could not
    // be made. An older error is taken away first so that it is not mistaken for one.
    glGetError();
    RemakeTexture(nullptr);
    if (glGetError() != GL_NO_ERROR) {
        return false;
    }
    if (clear) {
        Clear();
    }
    return true;
}

// width is also the length of a row in pixels. An image larger than the surface is cropped, and a
// smaller one leaves the rest of a GL surface as it was, unless the texture is mipmapped.
bool TGLTextureData::FillSurface(unsigned int width, unsigned int height, TColor32* pixels) {
    TGLDisplayHandler::FlushPendingDraws();
    ContentChanged();
    if (!pixels) {
        return true;
    }
    if (mFlags & kSoftware) {
        unsigned int columns = std::min(std::min(mWidth, width), mSurfaceWidth);
        unsigned int rows = std::min(std::min(mHeight, height), mSurfaceHeight);
        if (mIsPacked && !mSoftwareLocked) {
            // Packs straight from the caller's buffer, so that a plain array is needed only when
            // the pixels do not pack.
            if (mPacked.Pack(pixels, columns, rows, width, mSurfaceWidth, mSurfaceHeight)) {
                return true;
            }
            mIsPacked = false;
            mSoftware = new (std::nothrow) TColor32[size_t(mSurfaceWidth) * mSurfaceHeight]();
        }
        if (!mSoftware) {
            return true;
        }
        for (unsigned int row = 0; row < rows; ++row) {
            memcpy(mSoftware + size_t(row) * mSurfaceWidth, pixels + size_t(row) * width,
                   size_t(columns) * sizeof(TColor32));
        }
        return true;
    }

    UnpackRows(0, 0, 0);
    // The mipmapped texture is built anew from the caller's size, not the surface's;
    // gluBuild2DMipmaps scales to powers of two itself and fills in all levels.
    if (mFlags & kMipmap) {
        if (mTexture != kNoTexture) {
            GLuint old = mTexture;
            glDeleteTextures(1, &old);
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        mTexture = name;
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, GLint(width), GLint(height), GL_BGRA,
                          GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        glBindTexture(GL_TEXTURE_2D, 0);
        return true;
    }
    if (mTexture == kNoTexture) {
        return true;
    }
    glBindTexture(GL_TEXTURE_2D, mTexture);
    if (width == mSurfaceWidth && height == mSurfaceHeight) {
        glTexImage2D(GL_TEXTURE_2D, mLevel, GL_RGBA, GLsizei(mSurfaceWidth),
                     GLsizei(mSurfaceHeight), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    } else {
        // Rows of another length: only what the caller's buffer holds goes up.
        UnpackRows(int(width), 0, 0);
        // With 300 pixels to a row and a surface 256 wide, 256 of each row go up and the row
        // length of 300 steps over the other 44.
        glTexSubImage2D(GL_TEXTURE_2D, mLevel, 0, 0, GLsizei(std::min(width, mSurfaceWidth)),
                        GLsizei(std::min(height, mSurfaceHeight)), GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        UnpackRows(0, 0, 0);
    }
    return true;
}

// Reads the whole surface, padding included, into mReadBack. The buffer is kept for the next call,
// and its size stays right because the surface changes size only in CreateSurface, which frees it
// first.
bool TGLTextureData::ReadBack() {
    TGLDisplayHandler::FlushPendingDraws();
    if (UseTextureName() == 0) {
        return false;
    }
    if (!mReadBack) {
        mReadBack = new (std::nothrow) TColor32[size_t(mSurfaceWidth) * size_t(mSurfaceHeight)];
        if (!mReadBack) {
            return false;
        }
    }
    glFinish();
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTexImage(GL_TEXTURE_2D, mLevel, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mReadBack);
    glFinish();
    return true;
}

// A software surface hands out its own pixels, a GL one only a copy, so writes to the latter reach
// the texture in Unlock. The pitch counts pixels, not bytes.
bool TGLTextureData::Lock(TColor32** pixels, unsigned int* pitch) {
    TGLDisplayHandler::FlushPendingDraws();
    if (!pixels || !pitch) {
        return false;
    }
    if (mFlags & kSoftware) {
        if (!Unpack()) {
            return false;
        }
        // Keeps PackSoftware from freeing the array while the caller holds the pointer.
        mSoftwareLocked = true;
        *pitch = mSurfaceWidth;
        *pixels = mSoftware;
        return true;
    }
    if (!ReadBack()) {
        return false;
    }
    *pitch = mSurfaceWidth;
    *pixels = mReadBack;
    return true;
}

// Must follow a Lock: mReadBack stays allocated between locks, so a stray call would upload the
// pixels of an earlier one over the present ones.
void TGLTextureData::Unlock() {
    TGLDisplayHandler::FlushPendingDraws();
    ContentChanged();
    TColor32* buffer = (mFlags & kSoftware) ? mSoftware : mReadBack;
    if (!buffer) {
        return;
    }
    // Without kAlpha the image has to stay opaque whatever the caller wrote into the alpha bytes.
    // The padding is left alone.
    if (!(mFlags & kAlpha)) {
        unsigned int rows = std::min(mHeight, mSurfaceHeight);
        unsigned int columns = std::min(mWidth, mSurfaceWidth);
        for (unsigned int row = 0; row < rows; ++row) {
            TColor32* line = buffer + size_t(row) * mSurfaceWidth;
            for (unsigned int column = 0; column < columns; ++column) {
                line[column].SetAlpha(255);
            }
        }
    }
    if (mFlags & kSoftware) {
        // Released before packing, since PackSoftware refuses a locked surface.
        mSoftwareLocked = false;
        PackSoftware();
        return;
    }
    if (mTexture == kNoTexture) {
        return;
    }
    glFinish();
    glBindTexture(GL_TEXTURE_2D, mTexture);
    UnpackRows(0, 0, 0);
    glTexImage2D(GL_TEXTURE_2D, mLevel, GL_RGBA, GLsizei(mSurfaceWidth), GLsizei(mSurfaceHeight),
                 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mReadBack);
    glFinish();
}

// Covers the padding too. A GL surface without kAlpha ends up opaque black, because FillRect
// forces its alpha to 1; software surfaces become 0 throughout.
void TGLTextureData::Clear() {
    TGLDisplayHandler::FlushPendingDraws();
    if (mFlags & kSoftware) {
        if (mIsPacked) {
            mPacked.Reset(mSurfaceWidth, mSurfaceHeight);
        } else if (mSoftware) {
            memset(static_cast<void*>(mSoftware), 0,
                   size_t(mSurfaceWidth) * size_t(mSurfaceHeight) * sizeof(TColor32));
            PackSoftware();
        }
        return;
    }
    // No auxiliary buffer to clear and copy from here: the surface gets a block upload.
    FillRect(0, 0, int(mSurfaceWidth), int(mSurfaceHeight), TColor(0, 0, 0, 0));
}

void TGLTextureData::FillRect(int left, int top, int right, int bottom, TColor const& color) {
    TGLDisplayHandler::FlushPendingDraws();
    ContentChanged();
    TColor fill = color;
    if (!(mFlags & kAlpha)) {
        fill.a = 1.0f;
    }
    // Cut to the surface rather than the image, so that Clear can reach the padding through here.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, int(mSurfaceWidth));
    bottom = std::min(bottom, int(mSurfaceHeight));
    if (left >= right || top >= bottom) {
        return;
    }
    TColor32 value(fill);

    if (mFlags & kSoftware) {
        if (!Unpack()) {
            return;
        }
        for (int row = top; row < bottom; ++row) {
            TColor32* line = mSoftware + size_t(row) * mSurfaceWidth;
            std::fill(line + left, line + right, value);
        }
        // Undoes the Unpack above where the pixels still pack; under a lock the plain array stays.
        PackSoftware();
        return;
    }
    if (mTexture == kNoTexture) {
        return;
    }
    // Drawn as an uploaded block: there is no auxiliary buffer to draw the rectangle in.
    std::vector<TColor32> block(size_t(right - left) * size_t(bottom - top), value);
    glFinish();
    glBindTexture(GL_TEXTURE_2D, mTexture);
    UnpackRows(0, 0, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, left, top, right - left, bottom - top, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, block.data());
}

void TGLTextureData::ProcessColor() {
    TGLDisplayHandler::FlushPendingDraws();
    // A second pass would spoil the first: pixels it had turned to transparent black no longer
    // match the key colour and would be given alpha 255.
    if (mColorProcessed) {
        return;
    }
    mColorProcessed = true;
    // Has to be set before Unlock, which would otherwise make the keyed pixels opaque again.
    mFlags |= kAlpha;
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!Lock(&pixels, &pitch)) {
        return;
    }
    // One flat index will do because the pitch equals mSurfaceWidth. The padding is converted as
    // well, and a pixel's old alpha plays no part in the match.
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
    TGLDisplayHandler::FlushPendingDraws();
    // Without a source rectangle the image is taken, not the larger surface.
    TRect rect = source ? *source : TRect(0, 0, int32_t(mWidth), int32_t(mHeight));
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    if (!handler) {
        return;
    }
    if (target) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        glEnable(GL_SCISSOR_TEST);
    }
    // The copy paths replace pixels rather than blend them. The caller's mode is put back at the
    // end, while the scissor test is left on whatever it was before.
    EBlendMode blend = handler->GetBlendMode();
    handler->SetBlendMode(kBlendOpaque);
    glDisable(GL_BLEND);

    TGLTextureData* targetData =
        target ? static_cast<TGLTextureData*>(target->GetTextureData()) : nullptr;
    // Copies into a software surface are not made.
    if (IsSoftware()) {
        if (!target) {
            DrawSFB(x, y, rect);
        } else if (targetData && !targetData->IsSoftware()) {
            DrawSV(x, y, rect, target);
        }
    } else {
        if (!target) {
            Draw(x, y, rect);
        } else if (targetData && !targetData->IsSoftware()) {
            DrawVV(x, y, rect, target);
        }
    }

    handler->SetBlendMode(blend);
    glEnable(GL_SCISSOR_TEST);
}

void TGLTextureData::Draw(int x, int y, TRect const& source) {
    TGLDisplayHandler::FlushPendingDraws();
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    TRenderer* renderer = TRenderer::GetInstance();
    // Read before Begin2d and set again after it, so that the quad is drawn in the mode found on
    // entry.
    EBlendMode blend = handler->GetBlendMode();
    bool entered = !renderer->In2d();
    if (entered) {
        handler->Begin2d();
    }
    handler->SetBlendMode(blend);

    unsigned int displayWidth = 0, displayHeight = 0;
    bool fullscreen = false;
    handler->GetDisplay(&displayWidth, &displayHeight, &fullscreen);
    float w = float(source.right - source.left);
    float h = float(source.bottom - source.top);
    // The projection turns a render target's rows over, so the same corners land upright on
    // the screen and in the texture.
    TVec2 corners[4] = {TVec2(0, 0), TVec2(w, 0), TVec2(w, h), TVec2(0, h)};
    // Texture coordinates are fractions of the surface, padding included: a right edge of 100 in a
    // surface 128 wide gives 0.78125.
    float sw = float(mSurfaceWidth), sh = float(mSurfaceHeight);
    TVec2 uv[2] = {TVec2(float(source.left) / sw, float(source.top) / sh),
                   TVec2(float(source.right) / sw, float(source.bottom) / sh)};
    TTransformedLitVert vertices[4];
    CreateVertsFromRect(TVec2(float(x), float(y)), vertices, corners, uv, TMat3(), 1.0f,
                        TColor(1, 1, 1, 1));

    handler->PushViewport(0, 0, int(displayWidth), int(displayHeight));
    renderer->PushClippingRectangle(TURect(0, 0, displayWidth, displayHeight));
    TGLTextureData* previous = handler->GetTextureData();
    handler->SetTextureData(this);
    TVertexSet set(vertices, 4);
    handler->DrawVertices(TRenderer::kDrawTriangleFan, set);
    handler->SetTextureData(previous);
    renderer->PopClippingRectangle();
    // Ends 2d drawing only if this call began it, so a caller already in 2d stays there.
    if (entered) {
        handler->End2d();
    }
    handler->PopViewport();
}

void TGLTextureData::DrawVV(int x, int y, TRect const& source,
                            boost::shared_ptr<TTexture> target) {
    TGLDisplayHandler::FlushPendingDraws();
    // Through main memory: there is no auxiliary buffer to draw the source in first.
    TGLTextureData* to = static_cast<TGLTextureData*>(target->GetTextureData());
    TCopy copy;
    // The tests run from cheap to dear: the read-back waits for GL and fetches the whole surface,
    // so it comes last, once something is known to be left to copy.
    if (to->UseTextureName() == 0 ||
        !copy.Clip(x, y, source, TRect(0, 0, int32_t(mSurfaceWidth), int32_t(mSurfaceHeight)),
                   TRect(0, 0, int32_t(to->mWidth), int32_t(to->mHeight))) ||
        !ReadBack()) {
        return;
    }
    // Left until the copy is certain, so that a target which stays unchanged keeps its atlas copy.
    to->ContentChanged();
    glFinish();
    glBindTexture(GL_TEXTURE_2D, to->mTexture);
    // mReadBack has rows of the whole surface, so the row length and skips pick the rectangle out
    // of it. As the source was read in full beforehand, it may even be the target itself.
    UnpackRows(int(mSurfaceWidth), copy.sourceX, copy.sourceY);
    glTexSubImage2D(GL_TEXTURE_2D, 0, copy.dest.left, copy.dest.top, copy.Width(), copy.Height(),
                    GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mReadBack);
    UnpackRows(0, 0, 0);
}

void TGLTextureData::DrawSV(int x, int y, TRect const& source,
                            boost::shared_ptr<TTexture> target) {
    TGLDisplayHandler::FlushPendingDraws();
    TGLTextureData* to = static_cast<TGLTextureData*>(target->GetTextureData());
    TCopy copy;
    if ((!mSoftware && !mIsPacked) || to->UseTextureName() == 0 ||
        !copy.Clip(x, y, source, TRect(0, 0, int32_t(mSurfaceWidth), int32_t(mSurfaceHeight)),
                   TRect(0, 0, int32_t(to->mWidth), int32_t(to->mHeight)))) {
        return;
    }
    // Declared out here because pixels may point into it until the upload is done.
    std::vector<TColor32> scratch;
    int rowLength = 0, skipX = 0, skipY = 0;
    TColor32 const* pixels = SoftwareSource(copy.sourceX, copy.sourceY, copy.Width(),
                                            copy.Height(), scratch, &rowLength, &skipX, &skipY);
    to->ContentChanged();
    glBindTexture(GL_TEXTURE_2D, to->mTexture);
    // The filters belong to the target's texture object and stay with it: it is drawn unsmoothed
    // until the object is made again.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    UnpackRows(rowLength, skipX, skipY);
    glTexSubImage2D(GL_TEXTURE_2D, 0, copy.dest.left, copy.dest.top, copy.Width(), copy.Height(),
                    GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    UnpackRows(0, 0, 0);
}

void TGLTextureData::DrawSFB(int x, int y, TRect const& source) {
    TGLDisplayHandler::FlushPendingDraws();
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    unsigned int displayWidth = 0, displayHeight = 0;
    bool fullscreen = false;
    handler->GetDisplay(&displayWidth, &displayHeight, &fullscreen);
    // Sizes come from the render target when there is one, otherwise from the display.
    boost::shared_ptr<TTexture> target = handler->GetRenderTarget();
    int rows = target ? int(target->GetHeight()) : int(displayHeight);
    int columns = target ? int(target->GetWidth()) : int(displayWidth);

    // Cut to the current viewport and to what is drawn into.
    TRect viewport, bounds;
    TRenderer::GetInstance()->GetViewport(&viewport);
    bounds.Intersect(viewport, TRect(0, 0, columns, rows));
    TCopy copy;
    if ((!mSoftware && !mIsPacked) ||
        !copy.Clip(x, y, source, TRect(0, 0, int32_t(mSurfaceWidth), int32_t(mSurfaceHeight)),
                   bounds)) {
        return;
    }
    std::vector<TColor32> scratch;
    int rowLength = 0, skipX = 0, skipY = 0;
    TColor32 const* pixels = SoftwareSource(copy.sourceX, copy.sourceY, copy.Width(),
                                            copy.Height(), scratch, &rowLength, &skipX, &skipY);

    // With texturing enabled, glDrawPixels would have its pixels textured as well.
    glDisable(GL_TEXTURE_2D);
    UnpackRows(rowLength, skipX, skipY);
    // On a display 600 high, a target of 256 rows and dest.top = 10 start at 600 - 256 + 10 = 354
    // and go upwards. Without a target, dest.top = 50 starts at 550 and goes down.
    if (target) {
        // A render target's rows lie upside down at the top of the frame.
        glWindowPos2i(copy.dest.left, int(displayHeight) - rows + copy.dest.top);
    } else {
        // GL counts rows upwards: draw the top row first, going down.
        glWindowPos2i(copy.dest.left, int(displayHeight) - copy.dest.top);
        // The negative zoom makes each further row land below the one before, so the first covers
        // window row 549 when the start is 550.
        glPixelZoom(1.0f, -1.0f);
    }
    glDrawPixels(copy.Width(), copy.Height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    // Zoom, raster position and unpack settings are lasting GL state, so they go back to plain
    // values for later drawing.
    glPixelZoom(1.0f, 1.0f);
    glWindowPos2i(0, 0);
    UnpackRows(0, 0, 0);
}
