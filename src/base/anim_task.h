// A task run on a schedule measured by a clock: after a delay, once or repeatedly, at a fixed
// rate (optionally catching up missed steps) or at a rate measured from each run, pausable,
// or on every draw pass.
#pragma once

#include "base/task.h"

class TClock;

class TAnimTask : public TTask {
public:
    // Due time of a paused task.
    static unsigned const kPaused = 0xFFFFFFFFu;
    // A task later than this is resynchronised and drops the missed time.
    static int const kMaxLateness = 1000;

    // A null clock runs the task on the platform timer. The new task is due at once.
    explicit TAnimTask(TClock* clock);
    ~TAnimTask() override {}

    bool Ready(ETaskContext context) override;
    // Until the due time; forever while paused. A task on a paused clock may wait longer.
    unsigned TimeUnready() override;
    bool DoTask() override;
    // The task's step; false means finished.
    virtual bool Animate() = 0;

    // Without fromNow (and when not paused) the schedule keeps its phase: the due time
    // moves on by delay from the last due time; otherwise it becomes now + delay.
    void SetDelay(unsigned delay, bool repeat, bool fromNow, bool catchUp);
    // Never ready again until SetDelay.
    void Pause();
    void RunOnDraw(bool runOnDraw) { mRunOnDraw = runOnDraw; }
    // -1 while paused; otherwise now minus the due time (negative while waiting).
    int GetTimeUntilReady();
    // Moves to another clock (null: the platform timer), keeping the time left until due.
    void SetClock(TClock* clock);

private:
    unsigned Now();
    bool IsPaused() const { return mNextTime == kPaused; }

    bool mRunOnDraw;
    unsigned mNextTime;
    unsigned mPeriod;
    bool mFromNow;
    bool mCatchUp;
    TClock* mClock;
};
