// Usage metrics of preview builds: event lines, progress marks, screen times and the two
// summary lines at exit, appended to "user:metrics.txt". Without the file nothing is written.
#include <ctime>

#include "files/prefs.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/window_manager.h"

namespace {

char const* const kMetricsFile = "user:metrics.txt";

struct TProgressMark {
    unsigned ms;
    char const* event;
};

// UpdateSessionTime takes the first mark it finds crossed, so these stay in ascending order. The
// times are milliseconds: 900000 is 15 minutes.
TProgressMark const kProgressMarks[] = {
    {900000, "Progress-15"},
    {1800000, "Progress-30"},
    {2700000, "Progress-45"},
    {3540000, "Progress-59"},
};

char const* const kHarnessNames[] = {
    "TovallaLogin",  "TovallaLoginCanceled", "TovallaLoggedIn",      "MPHostAttempts",
    "MPHostSuccess", "MPJoinAttempts",       "MPJoinSuccess",        "MPQuickMatchAttempts",
    "MPQuickMatchSuccess", "MPQuickMatchAttempts", "MPHelp",
};

// The entries of the activity totals in the order of the session line.
int const kSessionActivities[] = {0, 1, 2, 5, 6, 7, 8, 10, 9};

float Seconds(unsigned ms) { return static_cast<float>(ms) / 1000.0f; }

// Keeps a null pointer from reaching a %s. The result points into the string passed in, so the
// text of a temporary is usable only within the same full expression.
char const* Text(str const& s) { return s.c_str() ? s.c_str() : ""; }

// Null when the platform, its window manager or a modal window is absent, so callers have to test
// it.
TWindow* TopModal() {
    TPlatform* platform = TPlatform::GetInstance();
    TWindowManager* windows = platform ? platform->GetWindowManager() : nullptr;
    return windows ? windows->GetTopModalWindow() : nullptr;
}

}  // namespace

str TimeStamp() {
    char text[64];
    time_t now = time(nullptr);
    struct tm local;
    // strftime gives 0 when the text does not fit, and the buffer must then not be used. The stamp
    // contains a comma, so it fills two columns of a metrics line.
    if (!localtime_r(&now, &local) ||
        strftime(text, sizeof(text), "%d.%m.%Y, %H.%M.%S", &local) == 0) {
        return str("");
    }
    return str(text);
}

void TSettings::OpenMetricsFile() { mMetricsFile.Open(kMetricsFile, kFileAppendText); }

void TSettings::RecordEventMetric(str event, str value) {
    if (!mMetricsFile.IsValid()) {
        return;
    }
    str line = str::getFormatted("\"%s\", %s, %s\n", Text(event), Text(TimeStamp()), Text(value));
    mMetricsFile.Write(line.c_str(), line.length());
    // Closed after every line, so that each reaches the disk at once.
    mMetricsFile.Close();
    OpenMetricsFile();
}

void TSettings::UpdateSessionTime() {
    if (!mMetricsFile.IsValid()) {
        return;
    }
    unsigned now = mPlayClock.GetTime();
    unsigned last = mLastProgressTime;
    char const* event = nullptr;
    for (TProgressMark const& mark : kProgressMarks) {
        // With the last update at 890000 and now at 905000, the 900000 mark lies between and is
        // written. The last time is then moved up, so the next update does not find that mark
        // again; a gap that spans several marks yields the lowest alone.
        if (last < mark.ms && mark.ms <= now) {
            event = mark.event;
            break;
        }
    }
    mLastProgressTime = now;
    if (event) {
        RecordEventMetric(event, str::getFormatted(", %f", mTotalPlayTime[0]));
    }
}

void TSettings::CurrentScreenMetric() {
    if (!mMetricsFile.IsValid()) {
        return;
    }
    TWindow* top = TopModal();
    if (!top) {
        return;
    }
    str name = top->GetName();
    if (name == mCurrentScreen) {
        return;
    }
    // The time goes to the screen being left, added to its earlier visits. The current screen's
    // running time is therefore not in the map until another screen takes its place.
    mScreenTimes[mCurrentScreen] += mScreenClock.GetTime();
    mScreenClock.Reset();
    mScreenClock.Start();
    mCurrentScreen = name;
}

// CurrentScreenMetric tells screens apart by this name, so after a rename its next call treats the
// window as a new screen.
void TSettings::SetWindowNameMetric(str name) {
    if (TWindow* top = TopModal()) {
        top->SetName(name);
    }
}

// Off pauses the clock and does not reset it, so separate visits add up.
void TSettings::ActivateHelpClock(bool on) {
    if (on) {
        mHelpClock.Start();
    } else {
        mHelpClock.Pause();
    }
}

void TSettings::ActivateMovieClock(bool on) {
    if (on) {
        mMovieClock.Start();
    } else {
        mMovieClock.Pause();
    }
}

void TSettings::ActivatePauseClock(bool on) {
    if (on) {
        mPauseClock.Start();
    } else {
        mPauseClock.Pause();
    }
}

void TSettings::ActivateUpgradeClock(bool on) {
    if (on) {
        mUpgradeClock.Start();
    } else {
        mUpgradeClock.Pause();
    }
}

unsigned TSettings::GetHelpClockTime() { return mHelpClock.GetTime(); }

float TSettings::GetScreenTime(str name) {
    // A name with no entry gives 0 and is not added to the map.
    auto it = mScreenTimes.find(name);
    return it == mScreenTimes.end() ? 0.0f : Seconds(it->second);
}

// Numbers out of range are ignored. The session line reads entries 0 to 12, so kNumMetricEvents
// must be at least 13.
void TSettings::MetricEvent(int n) {
    if (n >= 0 && n < kNumMetricEvents) {
        ++mMetricEvents[n];
    }
}

void TSettings::AddHarnessMetricToString(str name, str& line) {
    auto it = mHarnessMetrics.find(name);
    // An absent name still writes 0, so the columns after it keep their places.
    line += str::getFormatted(", %d", it == mHarnessMetrics.end() ? 0 : it->second);
}

// The values carry no labels: a column's meaning is its position, and inserting one shifts those
// after it. The harness line is closed before the session line is built, so it is on disk first.
void TSettings::RecordAggregateMetrics() {
    if (!mMetricsFile.IsValid()) {
        return;
    }
    str version = TPlatform::GetConfig(TPlatform::kGameVersion, "");
    str harness = "\"HarnessData\"";
    harness += str::getFormatted(", %s, %s", Text(TimeStamp()), Text(version));
    for (char const* name : kHarnessNames) {
        AddHarnessMetricToString(name, harness);
    }
    harness += "\n";
    mMetricsFile.Write(harness.c_str(), harness.length());
    mMetricsFile.Close();
    OpenMetricsFile();

    str line = "\"SessionData\"";
    line += str::getFormatted(", %s, %s", Text(TimeStamp()), Text(version));
    line += str::getFormatted(", %f", Seconds(mSessionClock.GetTime()));
    line += str::getFormatted(", %f", GetScreenTime("mainmenumodal"));
    // Entries 3 and 4 are not written and 10 comes before 9; 11 and 12 follow after the help time.
    for (int entry : kSessionActivities) {
        line += str::getFormatted(", %f", mTotalPlayTime[entry]);
    }
    line += str::getFormatted(", %f", Seconds(mMovieClock.GetTime()));
    line += str::getFormatted(", %f", Seconds(mPauseClock.GetTime()));
    float help = 0.0f;
    // The five help pages are separate screens whose times are summed into one column.
    for (int page = 1; page <= 5; ++page) {
        help += GetScreenTime(str::getFormatted("scripts/help%d.lua", page));
    }
    line += str::getFormatted(", %f", help);
    line += str::getFormatted(", %f, %f", mTotalPlayTime[11], mTotalPlayTime[12]);
    for (char const* screen : {"scripts/options.lua", "scripts/levelover.lua", "scripts/hiscore.lua"}) {
        line += str::getFormatted(", %f", GetScreenTime(screen));
    }
    line += str::getFormatted(", %d", GetTotalBeatLevels());
    for (int n = 0; n <= 6; ++n) {
        line += str::getFormatted(", %d", mMetricEvents[n]);
    }
    line += mTutorialSkipped[0] ? ", 1" : ", 0";
    line += mTutorialSkipped[1] ? ", 1" : ", 0";
    line += str::getFormatted(", %d", mPrefs->GetInt("fullscreen", 1, GetCurrentUser()));
    line += str::getFormatted(", %d", mPrefs->GetInt("soundoff", 0, GetCurrentUser()));
    for (int n = 7; n <= 12; ++n) {
        line += str::getFormatted(", %d", mMetricEvents[n]);
    }
    line += "\n";
    mMetricsFile.Write(line.c_str(), line.length());
    mMetricsFile.Close();
    OpenMetricsFile();
}
