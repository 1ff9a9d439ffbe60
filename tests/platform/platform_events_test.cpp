// The event pump as the game reaches it, through TPlatform::GetEvent.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/event.h"
#include "base/task.h"
#include "files/file.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "support/manual_timer.h"
#include "support/test_support.h"

namespace {

// Counts its runs through a pointer to the test's own variable. It reports ready in the idle
// context alone, so the count rises only when an idle pass reaches the task list.
class TCountingTask : public TTask {
public:
    explicit TCountingTask(int* runs) : mRuns(runs) {}
    bool Ready(ETaskContext context) override { return context == kContextIdle; }
    bool DoTask() override {
        ++*mRuns;
        return true;
    }

private:
    int* mRuns;
};

class PlatformEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        std::filesystem::create_directories(mRoot.Join("res/assets"));
        TPlatformFolders folders;
        folders.mResource = mRoot.Join("res");
        mPlatform = new TPlatform(new TPlatformData(folders, &mTimer));
    }
    void TearDown() override {
        delete mPlatform;
        // Members such as mRoot are destroyed after TearDown, so the old working folder is
        // restored while the temporary folder still exists.
        std::filesystem::current_path(mOldCwd);
        TConfig::mConfigMap.clear();
    }

    TEvent Next() {
        TEvent event;
        mPlatform->GetEvent(&event);
        return event;
    }

    qztest::TempDir mRoot;
    qztest::ManualTimer mTimer;
    TPlatform* mPlatform = nullptr;
    std::string mOldCwd;
};

TEST_F(PlatformEventsTest, IdlePassesRunThePlatformTasks) {
    int runs = 0;
    mPlatform->AdoptTask(new TCountingTask(&runs));
    // The New command's idle event waits on the queue and runs nothing.
    mPlatform->CreateApplicationWindow();
    EXPECT_EQ(Next().type, TEvent::kIdle);
    EXPECT_EQ(runs, 0);
    // Both calls return kIdle, so only the run count tells the queued event from a real idle pass:
    // 0 after the first, 1 after the second.
    EXPECT_EQ(Next().type, TEvent::kIdle);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(mPlatform->IsForeground());
}

TEST_F(PlatformEventsTest, ExitDeliversQuitOnceAndSdlEventsArriveTranslated) {
    SDL_Event key{};
    key.type = SDL_KEYUP;
    key.key.keysym.sym = SDLK_q;
    ASSERT_EQ(SDL_PushEvent(&key), 1) << SDL_GetError();
    mPlatform->Exit(3);
    // The key was pushed before Exit was called, yet the quit comes out first.
    EXPECT_EQ(Next().type, TEvent::kQuit);
    TEvent up = Next();
    EXPECT_EQ(up.type, TEvent::kKeyUp);
    // SDLK_q is the lowercase code, and the event carries the uppercase letter.
    EXPECT_EQ(up.parameter, 'Q');
    // An idle event here shows that the quit was not delivered a second time.
    EXPECT_EQ(Next().type, TEvent::kIdle);
}

}  // namespace
