// Usage metrics of preview builds, written to a real "user:metrics.txt" with the clocks
// moved by hand and the time zone fixed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "profile_fixture.h"
#include "qz_version.h"
#include "support/test_support.h"
#include "ui/modal_window.h"

namespace {

using qztest::ProfileTest;

// "dd.mm.yyyy, hh.mm.ss"
char const kStamp[] = R"(\d\d\.\d\d\.\d{4}, \d\d\.\d\d\.\d\d)";

// Runs each test with the process on UTC and reads the metrics file back as lines. The zone
// belongs to the whole process, so the value found before the test is kept in two fields and put
// back after the base class has torn down.
class MetricsTest : public ProfileTest {
protected:
    void SetUp() override {
        char const* zone = getenv("TZ");
        // The text is copied at once because the pointer from getenv may no longer be valid after
        // setenv changes the variable.
        mOldZone = zone ? zone : "";
        mHadZone = zone != nullptr;
        setenv("TZ", "UTC", 1);
        // localtime_r need not look at TZ by itself, so tzset makes the change take effect.
        tzset();
        ProfileTest::SetUp();
    }
    void TearDown() override {
        ProfileTest::TearDown();
        if (mHadZone) {
            setenv("TZ", mOldZone.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    std::string MetricsPath() { return S(TFile::mUserDir) + "/metrics.txt"; }
    // getline drops the line ends, so a newline after the last record adds no empty entry and the
    // size of the result is the number of records.
    std::vector<std::string> Lines() {
        std::istringstream in(qztest::ReadWholeFile(MetricsPath()));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Pushes a modal window of that name on top of the root screen.
    TModalWindow* Push(char const* name) {
        TModalWindow* modal = new TModalWindow();
        modal->SetName(name);
        Windows()->PushModal(modal);
        return modal;
    }

    std::string mOldZone;
    // Tells an unset TZ from an empty one. Both leave mOldZone empty, but only the unset one is
    // undone with unsetenv.
    bool mHadZone = false;
};

TEST_F(MetricsTest, NoFileWithoutThePreviewFlag) {
    TSettings* s = Create();
    s->RecordEventMetric("Upgrade", "3");
    // One hour passes the 15, 30 and 59 minute marks, which would each be due a line in a preview
    // build.
    mTimer.Advance(3600000);
    s->UpdateSessionTime();
    s->CurrentScreenMetric();
    TSettings::DeleteSettings();
    EXPECT_FALSE(std::filesystem::exists(MetricsPath()));
    // Builds without the file keep no totals.
    EXPECT_EQ(OnDisk("globalprefs", -1), "<none>");
}

TEST_F(MetricsTest, TimeStampIsTheLocalTime) {
    // The stamp comes from the real clock, and the second may change while it is made. Reading the
    // time before and after gives the range of seconds it may show, and the loop accepts any one
    // of them.
    time_t before = time(nullptr);
    std::string stamp = S(TimeStamp());
    time_t after = time(nullptr);
    ASSERT_TRUE(std::regex_match(stamp, std::regex(kStamp))) << stamp;
    bool matched = false;
    for (time_t t = before; t <= after; ++t) {
        char text[64];
        struct tm local;
        localtime_r(&t, &local);
        strftime(text, sizeof(text), "%d.%m.%Y, %H.%M.%S", &local);
        matched = matched || stamp == text;
    }
    EXPECT_TRUE(matched) << stamp;
}

TEST_F(MetricsTest, EventAndProgressLines) {
    // The flag has to be set before Create(), and "firstpeekbuild" has to agree with it. A change
    // of build kind would clear the global settings and with them the 20 minutes stored here.
    TPlatform::SetConfig(TPlatform::kFirstPeek, "1");
    // A store of a preview build holding 20 minutes of play.
    {
        TPrefs prefs(true);
        prefs.SetInt("firstpeekbuild", 1, -1, false);
        prefs.SetStr("globalprefs",
                     "<root version=\"0.2.0.0\" totalplay=\"1200000\" totalstory=\"61\"></root>",
                     -1, true);
    }
    TSettings* s = Create();
    // "totalstory" comes back as the seconds of activity 0, and the same 61 ends each progress
    // line below.
    EXPECT_FLOAT_EQ(s->mTotalPlayTime[0], 61.0f);
    s->RecordEventMetric("Upgrade", "chair, 3");
    // Play time goes from 0 to the restored 1200000 ms in this first call, which crosses 900000 ms
    // and writes "Progress-15". The second call finds no new mark.
    s->UpdateSessionTime();  // the threshold lies between 0 and the restored time
    s->UpdateSessionTime();
    // 1200000 + 599999 = 1799999 ms, one short of 30 minutes, so the next call writes nothing.
    mTimer.Advance(599999);
    s->UpdateSessionTime();
    // A stall across 30 and 45 minutes gives only the first mark it crossed.
    mTimer.Advance(1000001);
    // The clock now stands at 2800000 ms, past 1800000 and 2700000, yet only "Progress-30" is
    // written. The next 800000 ms bring it to 3600000 and give "Progress-59".
    s->UpdateSessionTime();
    mTimer.Advance(800000);
    s->UpdateSessionTime();
    s->UpdateSessionTime();

    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    std::string stamp = kStamp;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("\"Upgrade\", " + stamp + ", chair, 3")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1],
                                 std::regex("\"Progress-15\", " + stamp + ", , 61\\.000000")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("\"Progress-30\", " + stamp + ", , 61\\.000000")))
        << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("\"Progress-59\", " + stamp + ", , 61\\.000000")))
        << lines[3];
}

TEST_F(MetricsTest, ScreenTimesAndTheSummaryLines) {
    TPlatform::SetConfig(TPlatform::kFirstPeek, "1");
    TSettings* s = Create();
    s->CreateNewUser("Ann");
    s->SetClothing(0, "boots", "black", true);
    // Different values let each column of the summary line be told from its neighbours. Activities
    // 3 and 4 are absent from that line and show up only in the stored totals at the end.
    s->mTotalPlayTime[0] = 10.5f;
    s->mTotalPlayTime[4] = 20.25f;
    s->mTotalPlayTime[3] = 30.0f;
    s->mTotalPlayTime[9] = 9.0f;
    s->mTotalPlayTime[10] = 10.0f;
    // 0 and 6 are the ends of the first block of counters in the summary line, 7 and 12 the ends
    // of the second.
    s->MetricEvent(0);
    s->MetricEvent(6);
    s->MetricEvent(7);
    s->MetricEvent(12);
    s->SkipTutorial();
    s->ToggleSoundMute();

    // Screen time is added when another window comes on top.
    s->CurrentScreenMetric();  // "rootscreen" from now
    Push("mainmenumodal");
    mTimer.Advance(400);
    // Time goes to the window noticed by the previous call, up to this one. "rootscreen" gets the
    // 400 ms although the modal window was pushed before they passed.
    s->CurrentScreenMetric();
    mTimer.Advance(1500);
    Push("scripts/help2.lua");
    s->CurrentScreenMetric();
    mTimer.Advance(250);
    // From here the top window counts under the new name, and PopModal below finds it by that name
    // too. The main menu is on top again afterwards and gets 1500 + 700 ms.
    s->SetWindowNameMetric("scripts/help4.lua");
    s->CurrentScreenMetric();
    mTimer.Advance(100);
    Windows()->PopModal("scripts/help4.lua");
    s->CurrentScreenMetric();
    mTimer.Advance(700);
    Push("scripts/options.lua");
    s->CurrentScreenMetric();
    EXPECT_FLOAT_EQ(s->GetScreenTime("rootscreen"), 0.4f);
    EXPECT_FLOAT_EQ(s->GetScreenTime("mainmenumodal"), 2.2f);
    EXPECT_FLOAT_EQ(s->GetScreenTime("scripts/help2.lua"), 0.25f);
    EXPECT_FLOAT_EQ(s->GetScreenTime("scripts/help4.lua"), 0.1f);
    EXPECT_FLOAT_EQ(s->GetScreenTime("never"), 0.0f);

    s->ActivateMovieClock(true);
    s->ActivatePauseClock(true);
    s->ActivateHelpClock(true);
    mTimer.Advance(2000);
    // The pause clock is left running, so it ends at 2000 + 1000 + 50 ms, while movie and help
    // stop at 2000.
    s->ActivateMovieClock(false);
    s->ActivateHelpClock(false);
    mTimer.Advance(1000);
    EXPECT_EQ(s->GetHelpClockTime(), 2000u);
    s->mHarnessMetrics["MPHostAttempts"] = 4;
    s->mHarnessMetrics["MPQuickMatchAttempts"] = 2;
    str harness = "x";
    // A metric that was never set is appended as 0.
    s->AddHarnessMetricToString("MPHelp", harness);
    EXPECT_EQ(S(harness), "x, 0");
    mTimer.Advance(50);  // session: 400 + 1500 + 250 + 100 + 700 + 3000 + 50 ms

    unsigned play = s->mPlayClock.GetTime();
    // Shutdown writes both lines, the harness data first. The options window has been on top for
    // 3050 ms by now, but no other window was noticed after it, so its column stays at zero.
    TSettings::DeleteSettings();
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    std::string stamp = kStamp;
    std::string version = std::string(", ") + QZ_VERSION;
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex("\"HarnessData\", " + stamp + std::regex_replace(version, std::regex("\\."), "\\.") +
                             ", 0, 0, 0, 4, 0, 0, 0, 2, 0, 2, 0")))
        << lines[0];
    // The head with its changing stamp is matched by pattern and cut off behind the version, so
    // that the remaining columns can be compared exactly.
    std::string head = lines[1].substr(0, lines[1].find(version) + version.size());
    EXPECT_TRUE(std::regex_match(head, std::regex("\"SessionData\", " + stamp + ", .*"))) << head;
    EXPECT_EQ(lines[1].substr(head.size()),
              ", 6.000000"                                 // session clock
              ", 2.200000"                                 // main menu
              ", 10.500000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, "
              "10.000000, 9.000000"                        // activities 0 1 2 5 6 7 8 10 9
              ", 2.000000, 3.050000"                       // movie, pause
              ", 0.350000"                                 // help screens
              ", 0.000000, 0.000000"                       // activities 11 12
              ", 0.000000, 0.000000, 0.000000"             // options, level over, hiscores
              ", 0"                                        // beaten levels
              ", 1, 0, 0, 0, 0, 0, 1"                      // counters 0 .. 6
              ", 1, 0"                                     // tutorials skipped
              ", 1, 1"                                     // fullscreen, soundoff
              ", 1, 0, 0, 0, 0, 1");                       // counters 7 .. 12

    // The totals are kept for the next run.
    TSettings* next = Create();
    // Play time is kept in milliseconds, the activities in whole seconds: 10.5 is stored as 10 and
    // 20.25 as 20. The new play clock goes on from the stored value.
    EXPECT_EQ(next->GetGlobalIntSetting("totalplay", 0), static_cast<int>(play));
    EXPECT_EQ(next->GetGlobalIntSetting("totalstory", 0), 10);
    EXPECT_EQ(next->GetGlobalIntSetting("totalsecret", 0), 20);
    EXPECT_EQ(next->GetGlobalIntSetting("totalendless", 0), 30);
    EXPECT_FLOAT_EQ(next->mTotalPlayTime[4], 20.0f);
    EXPECT_EQ(next->mPlayClock.GetTime(), play);
    mTimer.Advance(10);
    EXPECT_EQ(next->mPlayClock.GetTime(), play + 10);
}

}  // namespace
