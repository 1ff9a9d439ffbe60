// The records that a restaurant's "setup.xml" gives the scene and level play besides its
// overlays: ambient attributes, sound sources, particle effects and the flashlight cover.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "base/vec.h"

class TLuaParticleSystem;
class TTexture;

// One "ambient" element while it becomes an overlay.
struct TAmbientInfo {
    str mAnim;
    str mImage;
    str mCommand;
    str mBlendMode;
};

// One "noisegenerator": level play turns it into a noise effect.
struct TNoiseGenerator {
    TVec2 mPosition{0, 0};
    float mRange = 0;
    float mDirection = 0;
    str mSound;
    bool mShake = false;
};

// One particle effect of the scene; the holder of the list owns the system.
struct TParticleEffect {
    TLuaParticleSystem* mSystem = nullptr;
    int32_t mLayer = 1;
    TVec2 mPosition{0, 0};
};

// The picture drawn under the background in flashlight levels.
struct TFlashlightCover {
    boost::shared_ptr<TTexture> mTexture;
    TVec2 mPosition{0, 0};
    float mWidth = 0;
    float mHeight = 0;
};
