// A platform timer that a test moves by hand. It is installed behind qzPlatformTimer for its
// lifetime, and the timer it replaced comes back when it goes.
#pragma once

#include "base/timer.h"

namespace qztest {

class ManualTimer : public TTimer {
public:
    explicit ManualTimer(unsigned start = 0) : mNow(start) { mPrevious = qzSetPlatformTimer(this); }
    ~ManualTimer() override { qzSetPlatformTimer(mPrevious); }
    ManualTimer(ManualTimer const&) = delete;
    ManualTimer& operator=(ManualTimer const&) = delete;

    unsigned GetTime() override { return mNow; }
    void Set(unsigned now) { mNow = now; }
    void Advance(unsigned ms) { mNow += ms; }

private:
    unsigned mNow;
    TTimer* mPrevious;
};

}  // namespace qztest
