/*
 * Schedules a repeating or one-shot task against its own clock, or the platform timer when it has
 * none. Ready compares the due time with now, and DoTask moves the due time on before calling
 * Animate, so Animate can still reschedule or pause the task. Times are unsigned and compared by
 * signed difference, which survives the counter's wrap.
 */
#include "base/anim_task.h"

#include "base/clock.h"
#include "base/timer.h"

TAnimTask::TAnimTask(TClock* clock)
    : mRunOnDraw(false), mNextTime(0), mPeriod(0), mFromNow(false), mCatchUp(false),
      mClock(clock) {
    mNextTime = Now();
}

unsigned TAnimTask::Now() { return mClock ? mClock->GetTime() : qzPlatformTimer(); }

bool TAnimTask::Ready(ETaskContext context) {
    if (context == kContextDraw) {
        return mRunOnDraw;
    }
    if (IsPaused()) {
        return false;
    }
    return static_cast<int>(Now() - mNextTime) >= 0;
}

unsigned TAnimTask::TimeUnready() {
    if (IsPaused()) {
        return kUnreadyForever;
    }
    int left = static_cast<int>(mNextTime - Now());
    return left > 0 ? static_cast<unsigned>(left) : 0;
}

bool TAnimTask::DoTask() {
    unsigned now = Now();
    // A task this late forgets its missed turns and restarts its schedule from now.
    if (static_cast<int>(now - mNextTime) > kMaxLateness) {
        mNextTime = Now();
    }
    for (;;) {
        // Animate may change the flags through SetDelay: read them on every turn.
        if (mFromNow) {
            mNextTime = now + mPeriod;
        } else {
            mNextTime += mPeriod;
        }
        if (!Animate()) {
            return false;
        }
        // A signed difference keeps catching up finite across the 2^32 wrap; a task that
        // paused itself has nothing left to catch up.
        if (!mCatchUp || IsPaused() || static_cast<int>(now - mNextTime) <= 0) {
            return true;
        }
    }
}

void TAnimTask::SetDelay(unsigned delay, bool repeat, bool fromNow, bool catchUp) {
    mFromNow = fromNow;
    mCatchUp = catchUp;
    mPeriod = repeat ? delay : 0;
    // Adding to the old due time keeps lateness from building up; a paused task has no due time to
    // add to.
    if (!fromNow && !IsPaused()) {
        mNextTime += delay;
    } else {
        mNextTime = Now() + delay;
    }
}

void TAnimTask::Pause() {
    mNextTime = kPaused;
    mRunOnDraw = false;
}

int TAnimTask::GetTimeUntilReady() {
    if (IsPaused()) {
        return -1;
    }
    return static_cast<int>(Now() - mNextTime);
}

void TAnimTask::SetClock(TClock* clock) {
    if (IsPaused()) {
        mClock = clock;
        return;
    }
    // Carries the remaining wait over to the new clock: due in 30 stays due in 30.
    unsigned late = Now() - mNextTime;
    mClock = clock;
    mNextTime = Now() - late;
}
