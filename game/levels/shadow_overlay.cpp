/*
 * Recomputes the shadow's position from the followed overlay on each Update, keeping no motion of
 * its own.
 */
#include "levels/shadow_overlay.h"

#include <cmath>

#include "levels/moving_overlay.h"

TShadowOverlay::TShadowOverlay(int layer, str name, str path, TMovingOverlay* followed)
    : TStaticOverlay(layer, name, path, nullptr, ""), mFollowed(followed), mOffset(0, 0) {
    Update(0);
}

void TShadowOverlay::SetOffset(TVec2 offset) {
    mOffset = offset;
    Update(0);
}

void TShadowOverlay::Update(float seconds) {
    (void)seconds;
    if (!mFollowed) {
        return;
    }
    float angle = mFollowed->mAngle;
    if (angle <= -kQuarterTurn || angle >= kQuarterTurn) {
        return;
    }
    TVec3 const& followed = mFollowed->mSpec.mMatrix.row[2];
    // With offset (3, 4), length 5, and an angle of 0.1, x moves by 3 - 0.1003 * 5, about 2.5.
    mSpec.mMatrix.row[2].x = followed.x + mOffset.x + std::tan(-angle) * mOffset.Length();
    mSpec.mMatrix.row[2].y = followed.y + mOffset.y;
    mSpec.mFlags &= ~uint32_t(TDrawSpec::kUseCenter);
}
