// The waiting bench beside the line: the player can drop one waiting party on it, where it
// loses patience more slowly. Not a station: the waitress never walks to it. The party asks
// it for seat positions and its box and sets and clears its occupied flag.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "base/vec.h"
#include "play/state_buffer.h"

class TAnimatedSprite;

class TBench {
public:
    // A bench right of this x stands on the right half and is mirrored.
    static constexpr float kMirrorFromX = 400.0f;

    struct TBenchState {
        TVec2 mLocation;
        float mPatience = 1.0f;
        bool mEnabled = false;
        bool mOccupied = false;
        bool mLuxury = false;
        bool mFlipped = false;
    };

    TBench();
    virtual ~TBench();
    TBench(TBench const&) = delete;
    TBench& operator=(TBench const&) = delete;

    virtual void SaveState(TStateList& records);
    virtual bool RestoreState(TStateCursor& at);

    void Enable(bool enabled, bool luxury);
    void Reset();
    void Draw();
    // Seats from 0, the art's anchors "seat1", "seat2" ...; the location where one is missing.
    TPoint GetSeatLocation(int seat);
    TRect BoundingBox();

    TVec2 mLocation;
    float mPatience;
    bool mEnabled;
    bool mOccupied;
    bool mLuxury;
    bool mFlipped;
    boost::shared_ptr<TAnimatedSprite> mSprite;
    boost::shared_ptr<TAnimatedSprite> mLuxurySprite;

private:
    TAnimatedSprite* Look() const;
    TPoint Truncated() const { return TPoint(int(mLocation.x), int(mLocation.y)); }
};
