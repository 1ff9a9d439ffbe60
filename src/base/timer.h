// The platform's millisecond timer: what TPlatform::Timer reports, and what clocks and
// animation tasks without a clock run on. Times are unsigned 32-bit milliseconds that wrap
// modulo 2^32; compare them through their difference taken as signed.
#pragma once

#include <chrono>

class TTimer {
public:
    virtual ~TTimer() {}
    virtual unsigned GetTime() = 0;
};

// Milliseconds on the monotonic clock since construction: a change of the time of day moves
// nothing, and the count wraps instead of stopping after 2^32 ms.
class TSteadyTimer : public TTimer {
public:
    typedef std::chrono::steady_clock TSystemClock;

    TSteadyTimer() : mStart(TSystemClock::now()) {}
    explicit TSteadyTimer(TSystemClock::time_point start) : mStart(start) {}

    unsigned GetTime() override;

private:
    TSystemClock::time_point mStart;
};

// The time of the installed timer. The platform data installs its own for its lifetime; with
// none installed, a steady timer started at the first call answers.
unsigned qzPlatformTimer();

// Installs the timer behind qzPlatformTimer (not owned; null goes back to the default) and
// returns the one it replaces.
TTimer* qzSetPlatformTimer(TTimer* timer);
