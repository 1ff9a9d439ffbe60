// The restaurant's event animation as the scene holds it: the sprite, its layer, whether it
// shows only while it plays, and its sound.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

class TRamAnimation;
class TSound;

struct TEventAnimation {
    boost::shared_ptr<TRamAnimation> mAnimation;
    int32_t mLayer = 1;
    bool mHideOnIdle = false;
    boost::shared_ptr<TSound> mSound;
};
