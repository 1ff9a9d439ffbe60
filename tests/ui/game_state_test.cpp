// The game-state blackboard in a running platform, read and written from the window
// script's Lua state as the screen scripts do.
#include "ui/game_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "sound/sound_manager.h"
#include "support/manual_timer.h"
#include "support/test_support.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

// These tests run the blackboard inside a real platform and check it from both sides. Values go in
// through the Lua call _SetState or the native SetState and are read back through either one,
// while the sound manager shows what the mute key does to the volume. A test has to call
// TGameState::GetInstance before its Lua text can use the state functions, because that first call
// also makes them known to the script. Each test gets a platform of its own, and its end must take
// the blackboard with it.
class GameStateTest : public testing::Test {
protected:
    void SetUp() override {
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        TPlatformFolders folders;
        for (char const* folder : {"res/assets", "user", "common", "desktop"}) {
            std::filesystem::create_directories(mRoot.Join(folder));
        }
        folders.mResource = mRoot.Join("res");
        folders.mUser = mRoot.Join("user");
        folders.mCommon = mRoot.Join("common");
        folders.mDesktop = mRoot.Join("desktop");
        testing::internal::CaptureStderr();
        // Whatever the platform prints to stderr while it starts is captured and dropped, so it
        // stays out of the test output.
        mPlatform = new TPlatform(new TPlatformData(folders, &mTimer));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(mPlatform->InitSound());
        mScript = TWindowManager::GetInstance()->GetScript();
        ASSERT_NE(mScript, nullptr);
    }

    // The platform goes first, since the null check that follows proves that its end also deleted
    // the blackboard. The working directory and the static folder names outlive a platform, so
    // they are put back by hand or the next test would start with this one's.
    void TearDown() override {
        delete mPlatform;
        EXPECT_EQ(TGameStateData::mGameState, nullptr);
        ASSERT_EQ(chdir(mOldCwd.c_str()), 0);
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    // Runs Lua text in the window script; returns its one result as text.
    std::string Lua(std::string const& text) {
        mScript->DoLuaString(text.c_str(), -1, 1);
        return mScript->PopString().c_str();
    }

    float Volume() { return mPlatform->GetSoundManager()->GetVolume(-1); }

    qztest::TempDir mRoot;
    qztest::ManualTimer mTimer;
    TPlatform* mPlatform = nullptr;
    TWindowScript* mScript = nullptr;
    std::string mOldCwd;
};

// Records what it is offered and answers as it is told.
class TRecordingHandler : public TGameStateHandler {
public:
    TRecordingHandler(std::vector<std::string>* log, char const* tag) : mLog(log), mTag(tag) {}

    // The offer is logged before it is answered, so a write that this handler blocks still shows
    // in the log.
    bool OnSetState(char const* name, char const* value) override {
        mLog->push_back(mTag + " set " + name + "=" + value);
        return mBlock == name;
    }
    // The tag is added to the value, so the result itself shows the order of the filters: "1"
    // becomes "1A" after handler A and "1AB" after B.
    str FilterGetState(char const* name, char const* value) override {
        mLog->push_back(mTag + " get " + name + "=" + value);
        return (std::string(value) + mTag).c_str();
    }
    bool QueryRestartMode() override { return mRestart; }
    bool QueryJumpToMenu() override { return false; }
    bool QueryMuteGame() override { return mMute; }

    std::string mBlock;
    bool mRestart = false;
    bool mMute = false;

private:
    std::vector<std::string>* mLog;
    std::string mTag;
};

// A plain TEST, because the fixture would create a platform. The free function SetState must cope
// with the null instance and must not create one.
TEST(GameStateWithoutPlatform, IsNeverCreated) {
    ASSERT_EQ(TPlatform::GetInstance(), nullptr);
    EXPECT_EQ(TGameState::GetInstance(), nullptr);
    SetState("level", "1");
    EXPECT_EQ(TGameStateData::mGameState, nullptr);
}

TEST_F(GameStateTest, OneInstanceThatThePlatformDeletes) {
    TGameState* state = TGameState::GetInstance();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(TGameState::GetInstance(), state);
    // TearDown checks that the platform's end deleted it.
}

TEST_F(GameStateTest, ScriptsReadAndWriteValues) {
    TGameState* state = TGameState::GetInstance();
    EXPECT_EQ(Lua("return GetState('never')"), "");
    Lua("_SetState('level', 'seven')");
    EXPECT_STREQ(state->GetState("level").c_str(), "seven");
    state->SetState("from", "native");
    EXPECT_EQ(Lua("return GetState('from')"), "native");
    EXPECT_EQ(Lua("return type(QueryRestartMode())"), "boolean");
    EXPECT_EQ(Lua("return tostring(QueryRestartMode()) .. tostring(QueryJumpToMenu())"),
              "falsefalse");
}

TEST_F(GameStateTest, IncrementFormCountsFromNothing) {
    // The script's functions exist once something has asked for the blackboard.
    TGameState* state = TGameState::GetInstance();
    // The leading ++ makes the write an increment of the key named after it. The value passed is
    // ignored and a key never written counts as 0, so three writes give 3.
    for (int i = 0; i < 3; ++i) {
        Lua("_SetState('++count', 'ignored')");
    }
    EXPECT_EQ(Lua("return GetState('count')"), "3");
    // The count is kept under the bare name, so the name with its prefix reads as empty.
    EXPECT_EQ(Lua("return GetState('++count')"), "");

    // Counting past the largest int wraps around: 2147483647 is followed by -2147483648.
    state->SetState("big", std::to_string(INT_MAX).c_str());
    state->SetState("++big", "");
    EXPECT_STREQ(state->GetState("big").c_str(), std::to_string(INT_MIN).c_str());
}

TEST_F(GameStateTest, MuteSavesAndRestoresTheMasterVolume) {
    TGameState* state = TGameState::GetInstance();
    mPlatform->GetSoundManager()->SetVolume(0.8f);
    state->SetState(TGameState::kMute, "0");
    EXPECT_FLOAT_EQ(Volume(), 0.8f);

    // The steps run on one blackboard, so each depends on those before it. A non-zero number
    // mutes; text without a number, or no text, counts as 0. The repeated "1" matters: if a second
    // mute saved the volume again it would save 0, and the later "0" would bring back silence
    // instead of 0.8.
    struct {
        char const* value;
        float volume;
        bool muted;
    } const steps[] = {
        {"1", 0.0f, true},
        {"1", 0.0f, true},
        {"2", 0.0f, true},
        {"0", 0.8f, false},
        {"abc", 0.8f, false},
        {"3", 0.0f, true},
        {"", 0.8f, false},
    };
    for (auto const& step : steps) {
        Lua(std::string("_SetState('mute', '") + step.value + "')");
        EXPECT_FLOAT_EQ(Volume(), step.volume) << "after " << step.value;
        EXPECT_EQ(Lua("return tostring(QueryMuteGame())"), step.muted ? "true" : "false")
            << "after " << step.value;
    }
}

TEST_F(GameStateTest, HandlersAreAskedInOrder) {
    std::vector<std::string> log;
    auto* first = new TRecordingHandler(&log, "A");
    auto* second = new TRecordingHandler(&log, "B");
    // The handlers are called in list order, for writes as well as for reads.
    TGameStateData::mHandlers = {first, second};
    TGameState* state = TGameState::GetInstance();

    state->SetState("level", "1");
    EXPECT_STREQ(state->GetState("level").c_str(), "1AB");
    EXPECT_EQ(log, (std::vector<std::string>{"A set level=1", "B set level=1", "A get level=1",
                                             "B get level=1A"}));

    // A handler that takes the write stops it: the value is stored, the sound is left alone.
    log.clear();
    first->mBlock = TGameState::kMute;
    state->SetState(TGameState::kMute, "1");
    EXPECT_EQ(log, (std::vector<std::string>{"A set mute=1"}));
    EXPECT_FLOAT_EQ(Volume(), 1.0f);

    EXPECT_FALSE(state->QueryRestartMode());
    // One handler that says yes is enough, wherever it stands in the list: here the first still
    // answers false.
    second->mRestart = true;
    EXPECT_TRUE(state->QueryRestartMode());
    first->mMute = true;
    EXPECT_TRUE(state->QueryMuteGame());
    // The platform's end deletes the handlers with the blackboard.
}

TEST_F(GameStateTest, ScriptCallsAfterTheBlackboardIsGoneDoNothing) {
    TGameState::GetInstance()->SetState("level", "4");
    // The blackboard is deleted while the platform and its Lua state live on, so the script's
    // functions stay callable with nothing behind them.
    delete TGameState::GetInstance();
    ASSERT_EQ(TGameStateData::mGameState, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Lua("return GetState('level')"), "");
    testing::internal::GetCapturedStderr();
    // Writing makes a new, empty one.
    Lua("_SetState('other', 'x')");
    ASSERT_NE(TGameStateData::mGameState, nullptr);
    // The joined text is just "x" because the new blackboard holds no level; the 4 went with the
    // old one.
    EXPECT_EQ(Lua("return GetState('level') .. GetState('other')"), "x");
}

}  // namespace
