// The event log: one line for every played event and score change, "<game clock>: <text>",
// with a tab in front while a rollback replays the level. The lines reach a file only when
// the configuration value "eventlog" names one in the user's folder ("user:..."); otherwise
// they are formatted and dropped. One logger exists at a time. The game hands the lines on to
// the file at the end of every step.
#pragma once

#include "base/str.h"
#include "files/file.h"

class TEventLogger : public TFile {
public:
    // The configuration key naming the log file.
    static char const* const kEventLogKey;

    // Replaces any earlier logger; the argument has no effect.
    static TEventLogger* Create(int unused);
    static void Free();
    static TEventLogger* GetInstance() { return sInstance; }

    // The text is written as it is, never read as a format.
    void LogEvent(str text);
    void SetReplayMode(bool on);
    bool IsReplayMode() const { return mReplayMode; }
    // The lines logged so far reach the file: the game flushes at the end of each step, so
    // that a run cut short keeps the lines of its last step.
    void FlushLines();

private:
    TEventLogger();
    ~TEventLogger();

    bool mReplayMode;
    bool mUnflushed = false;

    static TEventLogger* sInstance;
};
