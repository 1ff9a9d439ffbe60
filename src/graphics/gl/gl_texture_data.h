// The OpenGL texture data: a texture's pixels in one OpenGL texture object or, for software
// surfaces, in main memory moved with pixel transfers. Every buffer is an array of TColor32
// (bytes blue, green, red, alpha) in rows of surface-width pixels, top row first, which is
// OpenGL's GL_BGRA / GL_UNSIGNED_INT_8_8_8_8_REV; uploads and read-backs need no conversion.
// This header names no GL type, so the portable core can include it.
#pragma once

#include <vector>

#include "graphics/packed_pixels.h"
#include "graphics/texture.h"

class TGLTextureData : public TTextureData {
public:
    TGLTextureData() {}
    ~TGLTextureData() override;

    // Surfaces survive display changes.
    void Release() override {}
    void Restore() override {}
    // Always true.
    bool FillSurface(unsigned int width, unsigned int height, TColor32* pixels) override;
    // False when no surface of that size can be made.
    bool CreateSurface(unsigned int width, unsigned int height, bool clear) override;
    void CopyPixels(int x, int y, TRect const* source,
                    boost::shared_ptr<TTexture> target) override;
    void Clear() override;
    // The pitch is the surface width. An OpenGL surface is read back into a buffer kept
    // between locks; Unlock uploads it again. False for null pointers or without a surface.
    bool Lock(TColor32** pixels, unsigned int* pitch) override;
    // Without the alpha flag the image area becomes opaque first.
    void Unlock() override;

    // A rectangle of the surface's pixels, right and bottom exclusive, cut to the surface; an
    // opaque texture gets alpha 1.
    void FillRect(int left, int top, int right, int bottom, TColor const& color);
    // Once per texture: magenta pixels become transparent black, all others opaque.
    void ProcessColor();

    // The texture object, or 0 without one (also while the atlas alone holds the pixels).
    unsigned int GetTextureName() const { return mTexture == kNoTexture ? 0 : mTexture; }
    // The texture object to draw or copy with, made again from the atlas's copy where that
    // alone holds the pixels; 0 without a surface.
    unsigned int UseTextureName();
    // The atlas's copy holds the pixels and the texture object is gone.
    bool IsHeldByAtlas() const { return mHeldByAtlas; }
    bool IsMipmapped() const { return (mFlags & kMipmap) != 0; }
    bool IsSoftware() const { return (mFlags & kSoftware) != 0; }
    // The surface's pixels changed or go: the display handler's copy of them is dropped.
    void ContentChanged();
    // A large software surface that is mostly transparent black keeps only its other pixels
    // while it is not locked (see packed_pixels.h).
    bool IsPacked() const { return mIsPacked; }
    // What the software surface's pixels take in main memory, in bytes.
    size_t GetSoftwareBytes() const;

private:
    friend class TGLTextureAtlas;
    static constexpr unsigned int kNoTexture = 0xFFFFFFFFu;

    void FreeSurface();
    // A new texture object of the surface's size filled with the pixels (rows of surface
    // width; none: contents undefined), bound.
    void RemakeTexture(TColor32 const* pixels);
    // The atlas's copy holds every pixel that is not 0: the texture object goes.
    void LeaveToAtlas();
    // The software pixels in the plain buffer (false when it cannot be made), and back into
    // the packed form where that is worth it and nobody holds them locked.
    bool Unpack();
    void PackSoftware();
    // The software pixels of the copy's source rectangle: a pointer to hand GL with the row
    // length and the skips that go with it (from the scratch for a packed surface).
    TColor32 const* SoftwareSource(int sourceX, int sourceY, int width, int height,
                                   std::vector<TColor32>& scratch, int* rowLength, int* skipX,
                                   int* skipY) const;
    // Reads the OpenGL surface back into the kept buffer.
    bool ReadBack();
    // Draws the source rectangle unscaled to (x, y) of the current render target or screen.
    void Draw(int x, int y, TRect const& source);
    // Texture to texture, software to texture, software to the frame.
    void DrawVV(int x, int y, TRect const& source, boost::shared_ptr<TTexture> target);
    void DrawSV(int x, int y, TRect const& source, boost::shared_ptr<TTexture> target);
    void DrawSFB(int x, int y, TRect const& source);

    unsigned int mTexture = kNoTexture;
    int mLevel = 0;
    TColor32* mReadBack = nullptr;
    TColor32* mSoftware = nullptr;
    bool mColorProcessed = false;
    TPackedPixels mPacked;
    bool mIsPacked = false;
    bool mSoftwareLocked = false;
    bool mHeldByAtlas = false;
    // The atlas's state for this texture and where its copy lies (the texel of its top left
    // corner and the surface's size when copied).
    uint8_t mAtlasState = 0;
    uint8_t mAtlasDrops = 0;
    uint16_t mAtlasPage = 0, mAtlasX = 0, mAtlasY = 0, mAtlasWidth = 0, mAtlasHeight = 0;
};
