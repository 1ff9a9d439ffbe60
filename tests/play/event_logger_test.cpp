// The event log read back from its file in the user's folder: its line format on the game
// clock, replay mode, the score manager's lines, and the cases where nothing is written.
#include "play/event_logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "play/score_manager.h"
#include "play_fixture.h"
#include "support/test_support.h"

namespace {

// Drives the one event logger through its static Create and Free and compares the file it leaves
// with the exact text expected. Each test sets the config key that names the file before it
// creates the logger, since the key is what Create goes by, then logs and reads the file back
// after Free. The game clock is moved by hand, so the time stamps are known in advance. The score
// test logs nothing itself: its lines come from a score manager working while a logger exists.
class EventLogger : public qztest::PlayTest {
protected:
    // Frees the logger even when a test stopped at a failed ASSERT, so none is left for the next
    // one. Free may be called with no logger there.
    void TearDown() override {
        TEventLogger::Free();
        PlayTest::TearDown();
    }
    // The prefix user: in the config value stands for this folder, so user:logs/events.txt is read
    // back from logs/events.txt below it.
    static std::string UserFile(std::string const& name) {
        return std::string(TFile::mUserDir.c_str()) + "/" + name;
    }
    static void At(unsigned ms) { gSettings->mGameClock.SetTime(ms); }
};

TEST_F(EventLogger, LinesCarryTheGameClockAndATabWhileReplaying) {
    TPlatform::SetConfig(TEventLogger::kEventLogKey, "user:logs/events.txt");
    TEventLogger* logger = TEventLogger::Create(7);
    ASSERT_EQ(TEventLogger::GetInstance(), logger);
    At(1234);
    logger->LogEvent("Seat Party - player 0: 4 2 1");
    // Only a change of mode writes a line, so the second call of each pair adds nothing. Both
    // marker lines carry the tab: Begin is written with replay already on, End with it still on.
    logger->SetReplayMode(true);
    logger->SetReplayMode(true);
    At(1300);
    // The percent signs must reach the file unchanged: the text is not taken as a format string.
    logger->LogEvent("Station Click - player 1: %d %s %n");
    logger->SetReplayMode(false);
    logger->SetReplayMode(false);
    // The unsigned clock value is printed as a signed one, so 4294967295 comes out as -1.
    At(4294967295u);
    logger->LogEvent("");
    TEventLogger::Free();
    EXPECT_EQ(TEventLogger::GetInstance(), nullptr);
    EXPECT_EQ(qztest::ReadWholeFile(UserFile("logs/events.txt")),
              "1234: Seat Party - player 0: 4 2 1\n"
              "\t1234: Begin Replay\n"
              "\t1300: Station Click - player 1: %d %s %n\n"
              "\t1300: End Replay\n"
              "-1: \n");
}

TEST_F(EventLogger, ANewLoggerReplacesTheOldOneAndStartsTheFileAgain) {
    TPlatform::SetConfig(TEventLogger::kEventLogKey, "user:events.txt");
    TEventLogger::Create(0)->LogEvent("first level");
    // There is no Free in between: the new logger takes over and restarts the file, so the first
    // level's line is gone.
    TEventLogger* second = TEventLogger::Create(1);
    EXPECT_EQ(TEventLogger::GetInstance(), second);
    EXPECT_FALSE(second->IsReplayMode());
    second->LogEvent("second level");
    TEventLogger::Free();
    TEventLogger::Free();
    EXPECT_EQ(qztest::ReadWholeFile(UserFile("events.txt")), "0: second level\n");
}

TEST_F(EventLogger, WithoutAUserFileNothingIsWritten) {
    struct TCase {
        char const* value;
        bool complains;
    } const cases[] = {{"", false},
                       {"events.txt", true},
                       {"config/events.txt", true},
                       {"user:", true},
                       {"user:../outside.txt", true},
                       {"common:events.txt", true}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        TPlatform::SetConfig(TEventLogger::kEventLogKey, c.value);
        // Capturing starts before Create, so a complaint made anywhere from there to Free is seen.
        testing::internal::CaptureStderr();
        TEventLogger* logger = TEventLogger::Create(0);
        logger->LogEvent("dropped");
        logger->SetReplayMode(true);
        TEventLogger::Free();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("Event log:") != std::string::npos, c.complains) << err;
    }
    // Nothing appeared anywhere below the scratch folders.
    std::filesystem::path root = std::filesystem::path(TFile::mUserDir.c_str()).parent_path();
    // The walk starts one folder above the user folder, where user:../outside.txt would land.
    for (auto const& entry : std::filesystem::recursive_directory_iterator(root)) {
        EXPECT_EQ(entry.path().filename().string().find("events"), std::string::npos)
            << entry.path();
        EXPECT_NE(entry.path().filename().string(), "outside.txt");
    }
}

TEST_F(EventLogger, EveryScoreChangeIsLogged) {
    TPlatform::SetConfig(TEventLogger::kEventLogKey, "user:score.txt");
    TEventLogger::Create(0);
    WriteActionPoints();
    gSettings->SetMultiplayerLevelTestMode(true);
    {
        TScoreManager m;
        At(100);
        m.ScoreAction(1, TScoreManager::kActionCheck, 0, 0);
        m.ScoreNonChainingAction(0, TScoreManager::kActionFlirt, 0, 0);
        m.ScoreAction(0, TScoreManager::kActionNone, 0, 0);
        m.ChairBonus(0, 0, 1, 0, 0);
        At(200);
        // Player -1 stands for both: the 40 is split evenly, taking 120 and 50 to 100 and 30.
        m.Penalize(-1, -40, 0, 0);
        // Player 1 has only 30 to give, so the rest falls on player 0, whose 100 goes too. That is
        // why the tip below ends at 15 and not at 115.
        m.Penalize(1, -200, 0, 0);
        // The tip reaches the score in Update, not here, so its line carries the later clock,
        // 1200.
        m.Tip(0, 15, 0, 0);
        At(1200);
        m.Update(1.0f);
    }
    gSettings->SetMultiplayerLevelTestMode(false);
    TEventLogger::Free();
    EXPECT_EQ(qztest::ReadWholeFile(UserFile("score.txt")),
              "100: Score Action - player 1: 5 - new score: 50\n"
              "100: Score Action - player 0: 12 - new score: 120\n"
              "100: Score Action - player 0: 0 - new score: 120\n"
              "100: Chair Bonus - player 0: new score: 120\n"
              "200: Score Penalty - player -1: new scores: 100 30\n"
              "200: Score Penalty - player 1: - new score: 0\n"
              // Player 0 pays what it can, then player 1 is asked again (at its floor).
              "200: Shared Penalty - player 1: - new score: 0\n"
              "200: Shared Penalty - player 1: - new score: 0\n"
              "1200: Tip - player 0: 15 - new score: 15\n");
}

}  // namespace
