// KorvanithExec end to end: start-up, a game main function that loops on GetEvent until
// kQuit, and the tear-down; real folders under a scratch HOME.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/event.h"
#include "files/file.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/event_translator.h"
#include "qz_version.h"
#include "support/test_support.h"

namespace {

// What the game's main function saw.
struct TMainRecord {
    // A count, not a flag, so that a second call of the main function would be noticed.
    int calls = 0;
    bool platformIsInstance = false;
    std::string commandLine;
    std::string cheatCode;
    std::string userDir;
    std::string commonDir;
    bool soundManager = false;
    bool qzUnicode = false;
    bool harlombUnicode = false;
    bool videoUp = false;
    std::vector<int> eventTypes;  // without kIdle
};

// The main function is passed as a plain function pointer and cannot capture anything, so its
// findings go through this global. SetUp resets it once per test; several Exec calls within one
// test add to calls and eventTypes.
TMainRecord sRecord;

// Copies what it can see of the platform before it enters the loop, because the platform is gone
// again by the time Exec returns to the test. Strings are copied for the same reason.
void LoopingMain(TPlatform* platform, char const* commandLine) {
    ++sRecord.calls;
    sRecord.platformIsInstance = platform && platform == TPlatform::GetInstance();
    sRecord.commandLine = commandLine;
    sRecord.cheatCode = TPlatform::GetConfig("cheatcode", "(none)").c_str();
    sRecord.userDir = TFile::mUserDir.c_str();
    sRecord.commonDir = TFile::mCommonDir.c_str();
    sRecord.soundManager = platform->GetSoundManager() != nullptr;
    sRecord.qzUnicode = gbQZUnicode;
    sRecord.harlombUnicode = gbHarlombUnicode;
    sRecord.videoUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;

    // A quit request of the session arrives as a close request; the game answers it with Exit.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    TEvent event;
    // The bound ends the run if no kQuit arrives; the test then fails on its expected event list
    // and does not hang.
    for (int i = 0; i < 1000; ++i) {
        platform->GetEvent(&event);
        if (event.type != TEvent::kIdle) {
            sRecord.eventTypes.push_back(event.type);
        }
        // Exit does not end this loop by itself. The loop keeps reading until the kQuit that
        // follows comes through the same GetEvent, which is why both types end up in eventTypes.
        if (event.type == TEvent::kCloseRequest) {
            platform->Exit(0);
        }
        if (event.type == TEvent::kQuit) {
            return;
        }
    }
}

// The call is counted before the throw, so the test can tell a failure inside the main function
// from one before it was reached.
void ThrowingMain(TPlatform*, char const*) {
    ++sRecord.calls;
    throw std::runtime_error("lost");
}

class ShellTest : public ::testing::Test {
protected:
    // The old values are saved before any is changed. The two XDG variables are removed because a
    // value from the developer's session would take the place of the folders under HOME that the
    // tests expect.
    void SetUp() override {
        sRecord = TMainRecord();
        mOldCwd = std::filesystem::current_path().string();
        Save("HOME");
        Save("XDG_DATA_HOME");
        Save("XDG_CONFIG_HOME");
        setenv("HOME", mHome.Path().c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        gbQZUnicode = false;
        gbHarlombUnicode = false;
    }

    void TearDown() override {
        for (auto const& [name, value] : mSaved) {
            // The flag tells a variable that was not set from one set to an empty text, so the
            // first is removed again and the second comes back empty.
            if (value.first) {
                setenv(name.c_str(), value.second.c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        // Goes back while mHome still exists; the fixture's members are destroyed after TearDown.
        std::filesystem::current_path(mOldCwd);
        // The configuration and the two text flags are static, so what one test sets would
        // otherwise reach the next.
        TConfig::mConfigMap.clear();
        gbQZUnicode = false;
        gbHarlombUnicode = false;
    }

    // Call it once for each name and before the first change. Values are restored in the order
    // they were saved, so a second, later save would win over the original.
    void Save(char const* name) {
        char const* value = getenv(name);
        mSaved.push_back({name, {value != nullptr, value ? value : ""}});
    }

    // The argv entries point into args, which is a copy that lives until the call returns and may
    // be written to. The closing null is not counted: {"game"} gives a count of 1 and two entries.
    void Exec(std::vector<std::string> args, void (*main)(TPlatform*, char const*)) {
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(&a[0]);
        }
        argv.push_back(nullptr);
        KorvanithExec(static_cast<int>(args.size()), argv.data(), main, false);
    }

    qztest::TempDir mHome;
    std::string mOldCwd;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> mSaved;
};

TEST_F(ShellTest, RunsTheGameMainUntilQuitThenTearsDown) {
    Exec({"game", "-x", "y", "--cheat=ABC"}, LoopingMain);
    EXPECT_EQ(sRecord.calls, 1);
    EXPECT_TRUE(sRecord.platformIsInstance);
    // The program name is left out and each argument is followed by a space, the last one
    // included.
    EXPECT_EQ(sRecord.commandLine, "-x y --cheat=ABC ");
    EXPECT_EQ(sRecord.cheatCode, "ABC");
    std::string data = mHome.Join(".local/share");
    EXPECT_EQ(sRecord.userDir, data + "/" + QZ_PROJECT_NAME);
    EXPECT_EQ(sRecord.commonDir, data + "/Korvanith/" + QZ_PROJECT_NAME);
    // The name alone is not enough: start-up has to leave a real folder under the scratch HOME.
    EXPECT_TRUE(std::filesystem::is_directory(sRecord.userDir));
    EXPECT_TRUE(sRecord.soundManager);
    // One close request for the quit request, then the quit that Exit asked for.
    EXPECT_EQ(sRecord.eventTypes, (std::vector<int>{TEvent::kCloseRequest, TEvent::kQuit}));
    EXPECT_EQ(TPlatform::GetInstance(), nullptr);
}

TEST_F(ShellTest, VideoStartsBeforeTheGameAndIsGivenBackWhenNoWindowTookIt) {
    // The dummy driver stands for a display: the shell starts it before anything else runs,
    // and a game that opened no window leaves it to the shell to give back.
    Save("SDL_VIDEODRIVER");
    // Set before Exec because SDL reads the variable when it starts video. The Save above makes
    // TearDown put the old value back.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Exec({"game"}, LoopingMain);
    EXPECT_TRUE(sRecord.videoUp);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(ShellTest, WithoutArgumentsTheCommandLineIsEmpty) {
    Exec({"game"}, LoopingMain);
    EXPECT_EQ(sRecord.commandLine, "");
    EXPECT_EQ(sRecord.cheatCode, "(none)");
}

TEST_F(ShellTest, TextInputModesFollowTheConfiguration) {
    struct Case {
        char const* harlomb;
        char const* utf8;
        bool expectHarlomb;
        bool expectQz;
    };
    // A null leaves the option alone. The pair "yes" and "1" turns both modes on, so neither
    // excludes the other, and "0" shows that the value counts, not just the presence of the key.
    Case const cases[] = {
        {nullptr, nullptr, false, false}, {nullptr, "1", false, true}, {nullptr, "0", false, false},
        {"yes", nullptr, true, false},    {"yes", "1", true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.harlomb ? c.harlomb : "-") << " " << (c.utf8 ? c.utf8 : "-"));
        // As the game's configuration hook would, before start-up.
        if (c.harlomb) {
            TPlatform::SetConfig("HarlombUnicode", c.harlomb);
        }
        if (c.utf8) {
            TPlatform::SetConfig("utf8mode", c.utf8);
        }
        // SetUp cleared the flags once for the whole test, not for each case. The third case
        // expects false straight after one that expects true, so it also shows that a mode does
        // not stick from one run to the next.
        Exec({"game"}, LoopingMain);
        EXPECT_EQ(sRecord.harlombUnicode, c.expectHarlomb);
        EXPECT_EQ(sRecord.qzUnicode, c.expectQz);
    }
}

TEST_F(ShellTest, AnExceptionIsReportedAndThePlatformTornDown) {
    // The capture has to begin before Exec, since the report is written during the run. Exec must
    // also return normally, so the exception may not escape from KorvanithExec.
    testing::internal::CaptureStderr();
    Exec({"game"}, ThrowingMain);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sRecord.calls, 1);
    // Looks for the line anywhere in the output, so other messages on stderr do no harm; the full
    // text is printed on failure.
    EXPECT_NE(err.find("Unhandled exception\n"), std::string::npos) << err;
    EXPECT_EQ(TPlatform::GetInstance(), nullptr);
}

}  // namespace
