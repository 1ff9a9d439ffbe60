// A pausable millisecond clock over the platform timer. Windows, the sound manager and the
// game keep their own, so pausing one stops every task scheduled on it.
#pragma once

class TClock {
public:
    TClock();
    virtual ~TClock() {}

    unsigned GetTime();
    // Jumps to t, keeping the running or paused state.
    void SetTime(unsigned t);
    // Back to 0, paused.
    void Reset();
    // The first start begins at 0; a later one continues from the time shown while paused.
    void Start();
    // True when the clock was already paused.
    bool Pause();

private:
    unsigned RunningTime() const;

    bool mPaused;
    bool mStarted;
    unsigned mStartTime;
    unsigned mOffset;
    unsigned mFrozenTime;
    unsigned mPausedTotal;
};
