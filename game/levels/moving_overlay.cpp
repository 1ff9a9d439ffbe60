/*
 * Moves an overlay along a straight line and swings it, rebuilding the draw matrix from position
 * and angle on each Update. SetLocations and SetRotation store the motion and then call Update(0),
 * so the new placement shows without waiting for a frame. Angles are given in degrees and kept in
 * radians. The swing has its own clock, independent of the travel.
 */
#include "levels/moving_overlay.h"

#include <cmath>

#include "graphics/texture.h"

namespace {

// The clock minus every whole period it holds, once it passes the period.
float Wrapped(float clock, float period) {
    // A clock of 7.5 with a period of 3 holds two whole periods and becomes 1.5.
    if (clock > period) {
        clock -= period * std::floor(clock / period);
    }
    return clock;
}

}  // namespace

TMovingOverlay::TMovingOverlay(int layer, str name, str path)
    : TStaticOverlay(layer, name, path, nullptr, ""), mAngle(0), mSpeed(0), mMinAngle(0),
      mMaxAngle(0), mSwingPeriod(0), mRotationPoint(kRotateCenter), mRotationType(kPendulum),
      mSwingClock(0), mMirrored(false), mRoundTrip(false) {
    mSpec.mFlags &= ~uint32_t(TDrawSpec::kUseCenter);
}

void TMovingOverlay::SwapOutAsset(str name, str path, TXmlNode* node, str mask) {
    // The whole draw spec is put back after the swap, so position, angle and mirroring carry over
    // to the new asset.
    TDrawSpec kept = mSpec;
    TStaticOverlay::SwapOutAsset(name, path, node, mask);
    mSpec = kept;
}

void TMovingOverlay::SetLocations(TVec2 start, TVec2 end, bool roundTrip) {
    mStart = start;
    mEnd = end;
    mPosition = start;
    mRoundTrip = roundTrip;
    mDirection = end - start;
    // A zero-length path keeps a zero direction, which has no length to normalize by; Update then
    // skips the end checks.
    if (end != start) {
        mDirection.Normalize();
    }
    mSpec.mMatrix.row[2] = TVec3(start.x, start.y, 1);
    Update(0);
}

void TMovingOverlay::SetRotation(float minDegrees, float maxDegrees, float period,
                                 eRotationPoint point, eRotationType type) {
    mMinAngle = minDegrees * (kPi / 180.0f);
    mMaxAngle = maxDegrees * (kPi / 180.0f);
    mSwingPeriod = period;
    mRotationPoint = point;
    mRotationType = type;
    Update(0);
}

void TMovingOverlay::Update(float seconds) {
    TStaticOverlay::Update(seconds);
    mPosition += mDirection * (mSpeed * seconds);

    if (mDirection.x != 0 || mDirection.y != 0) {
        bool overshot = false;
        // Each axis is tested in its own direction of travel and clamped to the end; an axis that
        // does not move is never counted as overshot.
        if (mEnd.x > mStart.x && mPosition.x > mEnd.x) {
            mPosition.x = mEnd.x;
            overshot = true;
        } else if (mEnd.x < mStart.x && mPosition.x < mEnd.x) {
            mPosition.x = mEnd.x;
            overshot = true;
        }
        if (mEnd.y > mStart.y && mPosition.y > mEnd.y) {
            mPosition.y = mEnd.y;
            overshot = true;
        } else if (mEnd.y < mStart.y && mPosition.y < mEnd.y) {
            mPosition.y = mEnd.y;
            overshot = true;
        }
        if (overshot && mRoundTrip) {
            TVec2 oldStart = mStart, oldEnd = mEnd;
            // Swapping the ends restarts travel from the old end in the opposite direction. The
            // nested Update(0) cannot turn again, because the position is then the new start.
            SetLocations(oldEnd, oldStart, true);
            mMirrored = !mMirrored;
            if (mMirrored) {
                mSpec.mFlags |= TDrawSpec::kMirrorX;
            } else {
                mSpec.mFlags &= ~uint32_t(TDrawSpec::kMirrorX);
            }
        }
    }
    // Once both axes stand on the end, travel begins again from the start.
    if (mPosition.x == mEnd.x && mPosition.y == mEnd.y) {
        mPosition = mStart;
    }

    if (mMinAngle != mMaxAngle && mSwingPeriod != 0) {
        mSwingClock = Wrapped(mSwingClock + seconds, std::fabs(mSwingPeriod));
        if (mRotationType == kPendulum) {
            float h = (mMaxAngle - mMinAngle) / 2.0f;
            // The sine swings about the middle angle. For -10 to 30 degrees h is 20 and the middle
            // 10, so a quarter period gives 30 and three quarters give -10. A negative period
            // swings the other way first.
            mAngle = h * std::sin(mSwingClock / mSwingPeriod * kTwoPi) + (mMinAngle + h);
        }
    }

    mSpec.mMatrix.Identity();
    mSpec.mMatrix.row[2] = TVec3(mPosition.x, mPosition.y, 1);
    if (mMinAngle != mMaxAngle) {
        mSpec.mMatrix.Rotate(mAngle);
        if (mRotationPoint == kRotateTop) {
            mSpec.mFlags |= TDrawSpec::kUseCenter;
            boost::shared_ptr<TTexture> texture = GetTexture();
            if (texture) {
                mSpec.mCenter = TVec2(float(texture->GetWidth() / 2), 0);
            }
        }
    }
}
