// Stand-in until the GL texture data exists: an OpenGL surface (square, power-of-two sides)
// with read-back locking, block fills, the magenta colour key and the copy into the current
// render target or screen; no software surfaces, mipmaps or texture-to-texture copies.
#pragma once

#include <vector>

#include "core/texture.h"

class TGLTextureData : public TTextureData {
public:
    TGLTextureData() {}
    ~TGLTextureData() override;

    bool CreateSurface(unsigned int width, unsigned int height, bool clear) override;
    void CopyPixels(int x, int y, TRect const* source,
                    boost::shared_ptr<TTexture> target) override;
    bool Lock(TColor32** pixels, unsigned int* pitch) override;
    void Unlock() override;
    void Clear();
    // A rectangle of the surface's pixels; an opaque texture gets alpha 1.
    void FillRect(int left, int top, int right, int bottom, TColor const& color);
    // Once per texture: magenta pixels become transparent black, all others opaque.
    void ProcessColor();

    unsigned int GetTextureName() const { return mTexture; }
    bool IsMipmapped() const { return (mFlags & kMipmap) != 0; }

private:
    // Draws the source rectangle unscaled to (x, y) of the current render target or screen.
    void Draw(int x, int y, TRect const& source);

    unsigned int mTexture = 0;
    std::vector<TColor32> mReadBack;
    bool mColorProcessed = false;
};
