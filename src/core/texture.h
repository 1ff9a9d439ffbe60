// Stand-in for the texture: only what the glyph rasteriser calls. It holds no pixels, so a
// lock always fails.
#pragma once

#include "core/color.h"

class TTexture {
public:
    unsigned int GetWidth() const { return 0; }
    unsigned int GetHeight() const { return 0; }
    bool Lock(TColor32** pixels, unsigned int* pitch) {
        (void)pixels;
        (void)pitch;
        return false;
    }
    void Unlock() {}
};
