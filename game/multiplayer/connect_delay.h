// The wait before play starts at the end of the connect hand-shake, from the measured round
// trips (milliseconds, entries 1 to 4; entry 0 is never a full trip). The host measured four
// trips and waits half of one; the joiner measured three and waits a whole one, so both start
// at about the same moment.
#pragma once

inline float ConnectStartDelay(bool host, unsigned const roundTrips[5]) {
    if (host) {
        unsigned const mean = (roundTrips[1] + roundTrips[2] + roundTrips[3] + roundTrips[4]) / 4;
        return mean / 1000.0f * 0.5f;
    }
    unsigned const mean = (roundTrips[1] + roundTrips[2] + roundTrips[3]) / 3;
    return mean / 1000.0f;
}
