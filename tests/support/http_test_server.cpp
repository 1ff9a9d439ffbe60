/*
 * Runs a server program as a child process, learns its port from the first line it prints and
 * follows its requests through files in a log folder. THttpTestServer writes the plan and builds
 * the command line, while TServerProcess starts the child and ends it. A start that fails is
 * reported as a test failure and leaves the port at 0, so callers can check Port before they use
 * Url.
 */
#include "support/http_test_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace qztest {

namespace {

using Clock = std::chrono::steady_clock;

// The first line the child writes, or "" when none comes before the deadline.
std::string ReadLine(int fd, double seconds) {
    std::string line;
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Waits at most 50 ms at a time, so the deadline is checked even while the child stays
        // silent.
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        char c;
        ssize_t n = read(fd, &c, 1);
        // The child closed its end, by exiting for instance. A line without its newline is dropped
        // and "" is returned.
        if (n <= 0) {
            break;
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
    return "";
}

}  // namespace

TServerProcess::~TServerProcess() {
    if (mPid > 0) {
        // SIGKILL can't be caught or ignored, so the wait that follows ends, and it keeps the
        // child from staying behind as a zombie.
        kill(mPid, SIGKILL);
        int status = 0;
        waitpid(mPid, &status, 0);
    }
}

int TServerProcess::Start(std::vector<std::string> args, std::string const& errPath) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        // These pointers lead into args, which must stay unchanged until the spawn has returned.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that adddup2 makes as its
    // standard output stays open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the server " << args[0];
        return 0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    int rc = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Without this close the pipe would still have a writer here, and a child that died early
    // would cost ReadLine its full ten seconds instead of an end of file.
    close(out[1]);
    if (rc != 0) {
        // The destructor kills any positive id, so a failed spawn must not leave one.
        mPid = -1;
        close(out[0]);
        ADD_FAILURE() << "the server could not start: " << args[0];
        return 0;
    }
    std::string port = ReadLine(out[0], 10);
    close(out[0]);
    mPort = port.empty() ? 0 : std::atoi(port.c_str());
    // Text that is no number also gives 0 and ends here. The child may still be running then; mPid
    // stays set so that the destructor ends it.
    if (mPort <= 0) {
        mPort = 0;
        ADD_FAILURE() << args[0] << " printed no port; its errors: " << ReadWholeFile(errPath);
    }
    return mPort;
}

THttpTestServer::THttpTestServer(std::string const& plan, std::string const& cert,
                                 std::string const& key)
    : mTls(!cert.empty()) {
    mDir.WriteFile("plan.json", plan);
    mDir.WriteFile("log/.keep", "");
    // The -u option turns off Python's output buffering, so the port line reaches the pipe as soon
    // as it is printed.
    std::vector<std::string> args = {"/usr/bin/python3", "-u",
                                     std::string(QZ_SOURCE_DIR) + "/tests/support/http_test_server.py",
                                     mDir.Join("plan.json"), mDir.Join("log")};
    if (mTls) {
        args.push_back(cert);
        args.push_back(key);
    }
    mPort = mProcess.Start(args, mDir.Join("stderr.txt"));
}

THttpTestServer::~THttpTestServer() = default;

std::string THttpTestServer::Url(std::string const& path) const {
    return std::string(mTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(mPort) + path;
}

int THttpTestServer::RequestCount() const {
    int n = 0;
    // Counts up from 1 to the first gap: with 1.done and 2.done there and no 3.done, the answer is
    // 2.
    while (std::filesystem::exists(mDir.Join("log/" + std::to_string(n + 1) + ".done"))) {
        ++n;
    }
    return n;
}

bool THttpTestServer::WaitForRequest(int n, TRequest* out, double seconds) const {
    std::string stem = mDir.Join("log/" + std::to_string(n));
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    // The other files are read only after .done exists, so the script has to write that one last.
    // The file is tested before the clock, so a request already recorded is found even with a wait
    // of 0 seconds.
    while (!std::filesystem::exists(stem + ".done")) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (out) {
        out->line = ReadWholeFile(stem + ".line");
        out->headers = ReadWholeFile(stem + ".headers");
        out->body = ReadWholeFile(stem + ".body");
    }
    return true;
}

}  // namespace qztest
