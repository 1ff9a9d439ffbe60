// The reservation signs: on a reserved table, a sign on its stand with a round timer that
// empties as the party's due time comes and a pulse while the party waits in the line; above
// a waiting party that holds a reservation, the sign with its pulse. The marker keeps only its
// art; callers give positions and times.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/vec.h"

class TTexture;

class TReservation {
public:
    // The period of the pulse, in ms of the game clock.
    static constexpr unsigned kPulsePeriod = 500;

    TReservation();

    void DrawLineReservation(TVec2 position);
    void DrawTableReservation(TVec2 position, unsigned int now, unsigned int arrival,
                              bool arrived);

    // The triangle wave of the pulse at game time t: 0 at whole periods, 1 half-way.
    static float PulseAlpha(unsigned t);

    boost::shared_ptr<TTexture> mStand;
    boost::shared_ptr<TTexture> mSign;
    boost::shared_ptr<TTexture> mPulse;
    boost::shared_ptr<TTexture> mTimerOn;
    boost::shared_ptr<TTexture> mTimerOff;
};
