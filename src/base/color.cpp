#include "base/color.h"

namespace {

// A channel above 1 is held at 255 so it cannot spill into the channel above it.
uint32_t PackChannel(float v) {
    float scaled = v * 255.0f;
    if (!(scaled > 0.0f)) {  // negative or NaN
        return 0;
    }
    if (scaled >= 255.0f) {
        return 255;
    }
    return static_cast<uint32_t>(scaled);
}

}  // namespace

TColor32::TColor32(TColor const& c)
    : value((PackChannel(c.a) << 24) | (PackChannel(c.r) << 16) | (PackChannel(c.g) << 8) |
            PackChannel(c.b)) {}
