// A game program's window on an X server of its own, as the tests that run the real program
// drive it: started with its output in a file, watched by screenshots (ImageMagick's import)
// and clicked and typed at with xdotool, all within a limit on the whole run's wall time.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/screen_layout.h"
#include "support/screen_tools.h"
#include "support/test_support.h"

namespace qztest {

// A limit on a run's wall time, counted from Start. Two programs of one run share one.
class TRunLimit {
public:
    explicit TRunLimit(int limitMs) : mLimitMs(limitMs) {}
    void Start() { mStart = std::chrono::steady_clock::now(); }
    int LimitMs() const { return mLimitMs; }
    int ElapsedMs() const;
    int LeftMs() const;

private:
    int mLimitMs;
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};

class TGameWindow {
public:
    // patienceMs: how long a screen may take to show; pollMs: the pause between two looks.
    // display: the X server the program and the tools use; empty for the test's own.
    TGameWindow(TRunLimit const& run, int patienceMs, int pollMs, std::string display = "");

    // The program's folder: its output ("output.txt"), its last screenshot ("shot.png") and
    // whatever the test puts there (its profile, say).
    TempDir const& Folder() const { return mFolder; }
    std::string Output() const { return mFolder.ReadFile("output.txt"); }

    bool Start(std::string const& program, std::vector<std::string> env,
               std::vector<std::string> args, int linkFd = -1);
    // Waits, within the patience, for the program's window to show.
    bool FindWindow();
    // The running program's process id; -1 before Start.
    pid_t Pid() const { return mProgram.Pid(); }

    // A screenshot of the window, read back.
    bool Shoot(TPicture* picture) const;
    // Looks at the window until it shows what the check wants, within the patience (or the
    // time given) and the run's limit, and keeps the last picture (in the artifacts when named).
    bool ShootUntil(std::function<bool(TPicture const&)> const& check, TPicture* picture,
                    char const* keepAs = nullptr) const;
    bool ShootUntil(std::function<bool(TPicture const&)> const& check, TPicture* picture,
                    char const* keepAs, int patienceMs, int pollMs) const;

    // The pointer to that place of the window, without a click.
    bool MoveTo(int x, int y) const;
    bool ClickAt(int x, int y) const;
    bool Click(TPlace const& place) const { return ClickAt(place.CentreX(), place.CentreY()); }
    // An xdotool command ({"key", "ctrl+a"}, {"type", "Robin"}) with the window focused.
    bool Keys(std::vector<std::string> args) const;

    // The exit status once the program ended on its own within the run's limit; else it is
    // killed and the answer is -1.
    int WaitForExit();

private:
    int Tool(std::vector<std::string> args, std::string* out = nullptr) const;
    bool Xdotool(std::vector<std::string> args) const;

    TRunLimit const& mRun;
    int mPatienceMs;
    int mPollMs;
    std::string mDisplay;
    TempDir mFolder;
    TProcess mProgram;
    std::string mWindow;
};

// The environment of a sanitized program with folders of its own and no sound: every
// sanitizer report ends it with a failure.
std::vector<std::string> SanitizedEnvironment(std::string const& data, std::string const& home);

// A text's lines, without the empty ones at its end.
std::vector<std::string> Lines(std::string const& text);

}  // namespace qztest
