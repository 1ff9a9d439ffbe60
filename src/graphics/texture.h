// Textures: the image assets through which every picture reaches the screen. A texture is found
// or made by name, cached by a handle string in the asset manager, and owns the texture data
// that keeps its pixels on the graphics side.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "base/color.h"
#include "base/rect.h"
#include "base/str.h"
#include "files/asset.h"
#include "graphics/draw_spec.h"

class TTexture;

// The pixels of a texture on the graphics side, and the loading of image files into them.
class TTextureData {
public:
    enum {
        kAlpha = 0x02,          // the alpha channel is meaningful
        kAlphaFromFile = 0x04,  // the image file decides kAlpha
        kMipmap = 0x08,         // the surface holds a mipmap chain
        kSimple = 0x10,         // used for its pixels only, never drawn as a sprite
        kSoftware = 0x20,       // pixels kept in main memory; lifts the size limit
    };

    TTextureData() {}
    virtual ~TTextureData() {}
    TTextureData(TTextureData const&) = delete;
    TTextureData& operator=(TTextureData const&) = delete;

    // Losing and regaining the graphics context.
    virtual void Release() = 0;
    virtual void Restore() = 0;
    // Uploads width x height pixels given in rows of width pixels.
    virtual bool FillSurface(unsigned int width, unsigned int height, TColor32* pixels) = 0;
    // A surface of at least width x height; cleared to transparent black when asked.
    virtual bool CreateSurface(unsigned int width, unsigned int height, bool clear) = 0;
    // Copies the source rectangle (all of the image when null) to (x, y) of the target, or of
    // the current render target or screen when the target is empty.
    virtual void CopyPixels(int x, int y, TRect const* source,
                            boost::shared_ptr<TTexture> target) = 0;
    virtual void Clear() = 0;
    // Rows of pitch pixels, top row first; Unlock hands the pixels back to the surface.
    virtual bool Lock(TColor32** pixels, unsigned int* pitch) = 0;
    virtual void Unlock() = 0;

    // Loads "file[?options]" into a padded power-of-two surface, merging the mask (may be null
    // or empty) into the alpha channel. Flags already set stay set.
    bool LoadFile(char const* name, char const* mask);

    static str TextureHandle(str name, bool alpha, bool mipmap, bool simple);
    static str TextureHandle(str name, str mask, bool mipmap, bool simple);

    str mName;
    str mMaskName;
    unsigned int mWidth = 0;
    unsigned int mHeight = 0;
    unsigned int mSurfaceWidth = 0;
    unsigned int mSurfaceHeight = 0;
    unsigned int mXPadding = 0;
    unsigned int mYPadding = 0;
    uint8_t mFlags = 0;
};

class TTexture : public TAsset {
public:
    static int ClassId();

    // flags: 1 mipmap, 2 alpha, 4 opaque (otherwise the file decides). Empty on failure.
    static boost::shared_ptr<TTexture> Get(str name, unsigned int flags = 0);
    // Used for its pixels only: never drawn as a sprite.
    static boost::shared_ptr<TTexture> GetSimple(str name);
    // The mask's red channel becomes the alpha channel. flags: 1 mipmap.
    static boost::shared_ptr<TTexture> GetMerged(str name, str mask, unsigned int flags = 0);
    // A cleared surface of at least width x height, usable as a render target; empty when the
    // surface cannot be made.
    static boost::shared_ptr<TTexture> Create(unsigned int width, unsigned int height, bool alpha);
    // Starts decoding a PNG file on a worker thread, so that the texture loaded from it next
    // takes the pixels instead of decoding them then. Nothing when it is on its way already or
    // does not open; a decoding that fails or would have written a line is redone then.
    static void PreloadImage(str file);
    // Stops and throws away every preloaded image that no texture has taken; how many.
    static size_t DropPreloads();
    // The texture cached under the handle, or empty.
    static boost::shared_ptr<TTexture> InternalGet(str handle);
    // A new texture registered under the handle ("<address>:tex:r" when empty).
    static boost::shared_ptr<TTexture> InternalNew(str handle);

    ~TTexture() override;

    char const* GetTypeName() const override { return "TTexture"; }
    bool IsKindOf(int classId) const override;
    void Release() override;
    void Restore() override;

    // Draws at (x, y) turned by rotation radians about that point; only in 2-D mode.
    virtual void DrawSprite(float x, float y, float alpha, float scale, float rotation,
                            unsigned int flags);
    // Draws the image (or the TDrawSpec's source rectangle) as a triangle fan; only in 2-D mode and
    // never for a simple texture.
    virtual void DrawSprite(TDrawSpec const& spec);
    // Copies the source rectangle (cut to the image; all of it when null) to (x, y) of the
    // target, or of the current render target or screen when the target is empty. Not inside
    // a draw.
    virtual void CopyPixels(int x, int y, TRect const* source,
                            boost::shared_ptr<TTexture> target);
    virtual unsigned int GetWidth() const { return mData ? mData->mWidth : 0; }
    virtual unsigned int GetHeight() const { return mData ? mData->mHeight : 0; }

    // The file name, ".", and the mask name.
    str GetName() const;
    // The size that image sizes are divided by to give texture coordinates.
    TPoint GetInternalSize() const;
    bool IsSimple() const { return mData && (mData->mFlags & TTextureData::kSimple) != 0; }
    bool HasAlpha() const { return mData && (mData->mFlags & TTextureData::kAlpha) != 0; }
    bool Lock(TColor32** pixels, unsigned int* pitch) {
        return mData && mData->Lock(pixels, pitch);
    }
    void Unlock() {
        if (mData) {
            mData->Unlock();
        }
    }
    void Clear() {
        if (mData) {
            mData->Clear();
        }
    }
    // Writes the image as PNG or JPEG, chosen by the name's suffix; quality 0 to 1 is JPEG's.
    bool Save(str file, float quality);
    // Called when an animated texture has been loaded; there are no memory statistics.
    void MarkMemoryUsed() {}

    TTextureData* GetTextureData() const { return mData; }

protected:
    TTexture();

private:
    TTextureData* mData;
};
