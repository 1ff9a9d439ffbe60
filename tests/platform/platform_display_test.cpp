// The display operations of the platform that need no window: the browser, and the end of the
// run when no window can be made.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>

#include "files/file.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "support/manual_timer.h"
#include "support/test_support.h"

namespace {

// A real process waits: a fake xdg-open can take a moment to start.
constexpr int kLaunchTimeoutMs = 10000;

class PlatformDisplayServices : public testing::Test {
protected:
    void SetUp() override {
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        std::filesystem::create_directories(mRoot.Join("res/assets"));
        std::filesystem::create_directories(mRoot.Join("user"));
        TPlatformFolders folders;
        folders.mResource = mRoot.Join("res");
        folders.mUser = mRoot.Join("user");
        mPlatform = new TPlatform(new TPlatformData(folders, &mTimer));
    }

    void TearDown() override {
        delete mPlatform;
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    qztest::TempDir mRoot;
    qztest::ManualTimer mTimer;
    TPlatform* mPlatform = nullptr;
    std::string mOldCwd;
};

TEST_F(PlatformDisplayServices, BrowserGetsOnlyWebAddressesAsOneArgument) {
    // A fake xdg-open first in the search path: it records its arguments, then says it is done
    // through a pipe the test waits on.
    qztest::TempDir bin;
    std::string log = bin.Join("arguments");
    std::string fifo = bin.Join("done");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    bin.WriteFile("xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> '" + log +
                                  "'\necho >> '" + log + "'\necho done > '" + fifo + "'\n");
    ASSERT_EQ(chmod(bin.Join("xdg-open").c_str(), 0700), 0);
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin.Path() + ":" + oldPath).c_str(), 1);
    int done = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(done, 0);

    char const* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/file",
                             "/usr/bin/xterm", "-e", "", "httpx://host", nullptr};
    for (char const* url : refused) {
        testing::internal::CaptureStderr();
        mPlatform->OpenBrowser(url);
        std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_NE(logged.find("OpenBrowser refused"), std::string::npos) << (url ? url : "null");
    }
    std::string const address = "HTTPS://example.org/a b?x=$(touch /tmp/no)&y='1';z";
    mPlatform->OpenBrowser(address.c_str());

    pollfd ready{done, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, kLaunchTimeoutMs), 1) << "xdg-open was not started";
    close(done);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(bin.ReadFile("arguments"), "1|" + address + "|\n");
}

TEST(PlatformDisplayDeathTest, NoWindowEndsTheRun) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":1999", 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            // The run ends in exit(), which skips the destructors on the stack but runs those
            // of statics: a static folder is removed with the child.
            static qztest::TempDir root;
            std::filesystem::create_directories(root.Join("res/assets"));
            TPlatformFolders folders;
            folders.mResource = root.Join("res");
            TPlatform* platform = new TPlatform(new TPlatformData(folders, nullptr));
            platform->SetDisplay(800, 600, false);
        },
        testing::ExitedWithCode(254),
        "The game needs a graphical display \\(an X server or a Wayland compositor\\) and "
        "found none: x11: ");
}

// Left to choose, the platform takes only drivers that show a window: with no X server and no
// Wayland compositor it says so and ends, where SDL would have fallen back to drawing unseen.
TEST(PlatformDisplayDeathTest, NoDisplayServerEndsTheRunWithOneLine) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":1999", 1);
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("XDG_RUNTIME_DIR");
            // No scratch folder: the run ends in exit(), which would leave it behind.
            TPlatform* platform = new TPlatform(new TPlatformData(TPlatformFolders(), nullptr));
            fflush(stderr);
            fputs("--start--\n", stderr);
            platform->SetDisplay(800, 600, false);
        },
        testing::ExitedWithCode(254),
        "--start--\nThe game needs a graphical display \\(an X server or a Wayland compositor\\) "
        "and found none: x11: [^\n]+; wayland: [^\n]+\n");
}

}  // namespace
