// Stand-in for the kitchen's oven, which comes with the kitchen: only the entree's five
// pictures that the tables draw on their plates.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "graphics/texture.h"

class TOven {
public:
    static constexpr int kNumFoodFrames = 5;

    // "<entree>/frame1" .. "<entree>/frame5", frame 1 in the first slot.
    void SetCurrentEntre(str entree) {
        for (int i = 0; i < kNumFoodFrames; ++i) {
            mFoodTextures[i] = TTexture::Get(entree + str::getFormatted("/frame%d", i + 1), 0);
        }
    }
    // Empty outside 0..4.
    boost::shared_ptr<TTexture> GetFoodTexture(int frame) const {
        return frame >= 0 && frame < kNumFoodFrames ? mFoodTextures[frame]
                                                    : boost::shared_ptr<TTexture>();
    }

    boost::shared_ptr<TTexture> mFoodTextures[kNumFoodFrames];
};
