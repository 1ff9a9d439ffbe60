// An X server (Xvfb) of the test's own. The window-event tests move the focus and the
// pointer, which are global to a server: on the shared server of the gl tests another test's
// window could take the focus in the middle of a sequence.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>


class TPrivateXServer {
public:
    static constexpr int kStartTimeoutMs = 20000;

    // The screen as Xvfb's "-screen 0" takes it: width x height x depth.
    explicit TPrivateXServer(char const* screen = "640x480x24") {
        char const* old = getenv("DISPLAY");
        mHadDisplay = old != nullptr;
        mOldDisplay = old ? old : "";
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        std::string fd = std::to_string(fds[1]);
        // -noreset: a server that resets when its last client leaves refuses whoever
        // connects during the reset.
        char const* argv[] = {"Xvfb",      "-displayfd", fd.c_str(), "-screen", "0", screen,
                              "-nolisten", "tcp",        "-noreset", nullptr};
        mPid = fork();
        if (mPid == 0) {
            // The server must not outlive a test that is killed (say, by a timeout), nor hold
            // the test runner's output pipes open.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            execvp("Xvfb", const_cast<char**>(argv));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c;
        while (mPid > 0 && poll(&ready, 1, kStartTimeoutMs) == 1 && read(fds[0], &c, 1) == 1 &&
               c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) {
            mDisplay = ":" + number;
            setenv("DISPLAY", mDisplay.c_str(), 1);
        }
    }

    ~TPrivateXServer() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
        if (mHadDisplay) {
            setenv("DISPLAY", mOldDisplay.c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }

    TPrivateXServer(TPrivateXServer const&) = delete;
    TPrivateXServer& operator=(TPrivateXServer const&) = delete;

    // ":N", empty when the server did not start.
    std::string const& Display() const { return mDisplay; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
    bool mHadDisplay = false;
    std::string mOldDisplay;
};
