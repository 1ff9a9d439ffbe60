// The shadow of a moving overlay: it follows the mover's position, shifted sideways by the
// mover's tilt, while the mover is tilted less than a quarter turn.
#pragma once

#include "levels/static_overlay.h"

class TMovingOverlay;

class TShadowOverlay : public TStaticOverlay {
public:
    // Beyond this tilt either way the shadow stays where it was.
    static constexpr float kQuarterTurn = 1.5707964f;

    // The followed overlay is not owned.
    TShadowOverlay(int layer, str name, str path, TMovingOverlay* followed);

    void Update(float seconds) override;
    void SetOffset(TVec2 offset);

    TMovingOverlay* mFollowed;
    TVec2 mOffset;
};
