/*
 * Routes time queries to the installed timer, or to a steady default whose count starts near zero
 * at its first use.
 */
#include "base/timer.h"

#include <cstdint>

namespace {

TTimer* sPlatformTimer = nullptr;

}  // namespace

unsigned TSteadyTimer::GetTime() {
    using std::chrono::milliseconds;
    auto elapsed = std::chrono::duration_cast<milliseconds>(TSystemClock::now() - mStart);
    // Keep the low 32 bits: the engine's times wrap modulo 2^32.
    return static_cast<unsigned>(static_cast<uint64_t>(elapsed.count()));
}

unsigned qzPlatformTimer() {
    if (sPlatformTimer) {
        return sPlatformTimer->GetTime();
    }
    static TSteadyTimer sDefault;
    return sDefault.GetTime();
}

TTimer* qzSetPlatformTimer(TTimer* timer) {
    TTimer* previous = sPlatformTimer;
    sPlatformTimer = timer;
    // Handing back the old pointer lets a caller reinstall it later, so replacements can nest.
    return previous;
}
