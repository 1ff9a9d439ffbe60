// An overlay that travels between two points, one way or back and forth, and may swing like
// a pendulum about its top or its centre.
#pragma once

#include "levels/static_overlay.h"

class TMovingOverlay : public TStaticOverlay {
public:
    enum eRotationPoint { kRotateTop = 0, kRotateCenter = 1 };
    enum eRotationType { kPendulum = 0 };

    // The pi of degree conversions, and the pendulum's full turn.
    static constexpr float kPi = 3.1415927f;
    static constexpr float kTwoPi = 6.2831855f;

    TMovingOverlay(int layer, str name, str path);

    void Update(float seconds) override;
    // The motion stays: only the asset changes.
    void SwapOutAsset(str name, str path, TXmlNode* node, str mask) override;

    void SetLocations(TVec2 start, TVec2 end, bool roundTrip);
    void SetRotation(float minDegrees, float maxDegrees, float period, eRotationPoint point,
                     eRotationType type);
    void SetSpeed(float speed) { mSpeed = speed; }

    float mAngle;
    TVec2 mPosition;
    TVec2 mStart;
    TVec2 mEnd;
    TVec2 mDirection;
    float mSpeed;
    float mMinAngle;
    float mMaxAngle;
    float mSwingPeriod;
    eRotationPoint mRotationPoint;
    eRotationType mRotationType;
    float mSwingClock;
    bool mMirrored;
    bool mRoundTrip;
};
