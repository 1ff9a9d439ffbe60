// One decor upgrade of the career: a picture below "upgrades/" or an animation file relative
// to the restaurant folder, its layer, the ambient overlay whose asset it takes over, and the
// pulse period of a new picture.
#pragma once

#include <cstdint>

#include "base/str.h"

struct TUpgradeDescription {
    str mName;
    int32_t mLayer = 1;
    str mReplaces;
    float mFade = 0;
};
