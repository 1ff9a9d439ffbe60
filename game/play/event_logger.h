// The event log: one line for every played event and score change, "<game clock>: <text>",
// with a tab in front while a rollback replays the level. The lines reach a file only when
// the configuration value "eventlog" names one in the user's folder ("user:..."); otherwise
// they are formatted and dropped. One logger exists at a time.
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

private:
    TEventLogger();
    ~TEventLogger();

    bool mReplayMode;

    static TEventLogger* sInstance;
};
