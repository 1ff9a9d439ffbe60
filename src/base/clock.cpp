/*
 * Derives the time by subtraction from the platform timer instead of counting ticks: a running
 * clock is computed on each read, a paused one returns the value frozen at the pause.
 */
#include "base/clock.h"

#include "base/timer.h"

TClock::TClock()
    : mPaused(true), mStarted(false), mStartTime(0), mOffset(0), mFrozenTime(0), mPausedTotal(0) {}

unsigned TClock::RunningTime() const {
    return qzPlatformTimer() - mStartTime + mOffset - mPausedTotal;
}

unsigned TClock::GetTime() { return mPaused ? mFrozenTime : RunningTime(); }

void TClock::SetTime(unsigned t) {
    mStartTime = qzPlatformTimer();
    mOffset = t;
    mFrozenTime = t;
    mPausedTotal = 0;
}

void TClock::Reset() {
    mStartTime = qzPlatformTimer();
    mOffset = 0;
    mFrozenTime = 0;
    mPausedTotal = 0;
    mPaused = true;
}

void TClock::Start() {
    if (!mPaused) {
        return;
    }
    if (!mStarted) {
        mStarted = true;
        mStartTime = qzPlatformTimer();
        mOffset = 0;
        mFrozenTime = 0;
        mPausedTotal = 0;
    } else {
        // RunningTime has gone on through the pause, so its excess is the pause's length: frozen
        // at 500 and now at 800, it adds 300 and resumes at 500.
        mPausedTotal += RunningTime() - mFrozenTime;
    }
    mPaused = false;
}

bool TClock::Pause() {
    if (mPaused) {
        return true;
    }
    mFrozenTime = RunningTime();
    mPaused = true;
    return false;
}
