// Stand-in until the texture layer exists: textures made by Create on a GL surface, their
// flags, pixel access and sprite drawing; nothing loads files or registers assets.
#pragma once

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "core/color.h"
#include "core/draw_spec.h"
#include "core/rect.h"

class TTexture;

// The pixels of a texture on the graphics side.
class TTextureData {
public:
    enum {
        kAlpha = 0x02,          // the alpha channel is meaningful
        kAlphaFromFile = 0x04,  // the image file decides kAlpha
        kMipmap = 0x08,         // the surface holds a mipmap chain
        kSimple = 0x10,         // used for its pixels only, never drawn as a sprite
        kSoftware = 0x20,       // pixels kept in main memory
    };

    virtual ~TTextureData() {}

    virtual bool CreateSurface(unsigned int width, unsigned int height, bool clear) = 0;
    // Copies the source rectangle (all of the image when null) to (x, y) of the target, or of
    // the current render target when the target is empty.
    virtual void CopyPixels(int x, int y, TRect const* source,
                            boost::shared_ptr<TTexture> target) = 0;
    // Rows of pitch pixels, top row first.
    virtual bool Lock(TColor32** pixels, unsigned int* pitch) = 0;
    virtual void Unlock() = 0;

    unsigned int mWidth = 0;
    unsigned int mHeight = 0;
    unsigned int mSurfaceWidth = 0;
    unsigned int mSurfaceHeight = 0;
    unsigned int mXPadding = 0;
    unsigned int mYPadding = 0;
    uint8_t mFlags = 0;
};

class TTexture : public boost::enable_shared_from_this<TTexture> {
public:
    // A cleared surface of at least width x height, usable as a render target; empty when the
    // surface cannot be made.
    static boost::shared_ptr<TTexture> Create(unsigned int width, unsigned int height, bool alpha);

    ~TTexture();
    TTexture(TTexture const&) = delete;
    TTexture& operator=(TTexture const&) = delete;

    // Draws the image (or the spec's source rectangle) as a triangle fan; only in 2-D mode and
    // never for a simple texture.
    void DrawSprite(TDrawSpec const& spec);

    unsigned int GetWidth() const { return mData->mWidth; }
    unsigned int GetHeight() const { return mData->mHeight; }
    // The size that image sizes are divided by to give texture coordinates.
    TPoint GetInternalSize() const;
    bool IsSimple() const { return (mData->mFlags & TTextureData::kSimple) != 0; }
    bool HasAlpha() const { return (mData->mFlags & TTextureData::kAlpha) != 0; }
    bool Lock(TColor32** pixels, unsigned int* pitch) { return mData->Lock(pixels, pitch); }
    void Unlock() { mData->Unlock(); }

    TTextureData* GetTextureData() const { return mData; }

private:
    TTexture();

    TTextureData* mData;
};
