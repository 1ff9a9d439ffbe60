/*
 * Starts a game program and works its window through command-line tools. Start launches the
 * process, and FindWindow stores the window id that screenshots, pointer moves and key presses
 * then use, so both must succeed before any of those. ShootUntil and WaitForExit also stay within
 * what is left of the run's limit, which the window refers to but does not own.
 */
#include "support/game_window.h"

#include <algorithm>
#include <utility>

namespace qztest {

using Clock = std::chrono::steady_clock;

int TRunLimit::ElapsedMs() const {
    return int(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mStart).count());
}

// Never negative: 5000 ms gone of a 3000 ms limit gives 0, not -2000.
int TRunLimit::LeftMs() const { return std::max(0, mLimitMs - ElapsedMs()); }

TGameWindow::TGameWindow(TRunLimit const& run, int patienceMs, int pollMs, std::string display)
    : mRun(run), mPatienceMs(patienceMs), mPollMs(pollMs), mDisplay(std::move(display)) {}

bool TGameWindow::Start(std::string const& program, std::vector<std::string> env,
                        std::vector<std::string> args, int linkFd) {
    // Tool sets the same variable for its commands; the program and the tools must be on one
    // display to meet.
    if (!mDisplay.empty()) {
        env.push_back("DISPLAY=" + mDisplay);
    }
    return mProgram.Start(program, env, std::move(args), mFolder.Join("output.txt"), linkFd);
}

bool TGameWindow::FindWindow() {
    std::string found;
    // The synchronous search waits until a window appears, so timeout has to end it if none does.
    // It gets whole seconds: a patience of 2500 ms becomes 2.
    if (Tool({"timeout", std::to_string(mPatienceMs / 1000), "xdotool", "search", "--sync",
              "--onlyvisible", "--pid", std::to_string(mProgram.Pid())},
             &found) != 0) {
        return false;
    }
    // The search prints one id per line, and the first is kept.
    mWindow = found.substr(0, found.find('\n'));
    return true;
}

bool TGameWindow::Shoot(TPicture* picture) const {
    std::string shot = mFolder.Join("shot.png");
    // A picture of any other size counts as a failed look, so checks in ShootUntil only ever get
    // 800 by 600 pixels.
    return Tool({"import", "-window", mWindow, shot}) == 0 && picture->Read(shot) &&
           picture->Width() == 800 && picture->Height() == 600;
}

bool TGameWindow::ShootUntil(std::function<bool(TPicture const&)> const& check,
                             TPicture* picture, char const* keepAs) const {
    return ShootUntil(check, picture, keepAs, mPatienceMs, mPollMs);
}

bool TGameWindow::ShootUntil(std::function<bool(TPicture const&)> const& check,
                             TPicture* picture, char const* keepAs, int patienceMs,
                             int pollMs) const {
    // The shorter time wins: a patience of 20000 ms with 5000 ms left in the run waits 5000 ms.
    // With nothing left, the loop may end without a single look.
    auto const until =
        Clock::now() + std::chrono::milliseconds(std::min(patienceMs, mRun.LeftMs()));
    bool shown = false;
    while (!shown && Clock::now() <= until) {
        // A failed screenshot is no error here; the check is skipped and the next round tries
        // again.
        shown = Shoot(picture) && check(*picture);
        if (!shown) {
            SleepMs(pollMs);
        }
    }
    // Done whether or not the check passed, so a wait that ran out also leaves its last screenshot
    // behind.
    if (keepAs && !mFolder.ReadFile("shot.png").empty()) {
        RunTool({"cp", mFolder.Join("shot.png"), ArtifactPath(keepAs)});
    }
    return shown;
}

bool TGameWindow::MoveTo(int x, int y) const {
    return Xdotool({"mousemove", "--window", mWindow, std::to_string(x), std::to_string(y)});
}

bool TGameWindow::ClickAt(int x, int y) const { return MoveTo(x, y) && Xdotool({"click", "1"}); }

bool TGameWindow::Keys(std::vector<std::string> args) const {
    // The keys are sent only after the focus has really changed, which the synchronous form waits
    // for.
    return Xdotool({"windowfocus", "--sync", mWindow}) && Xdotool(std::move(args));
}

int TGameWindow::WaitForExit() {
    int status = mProgram.WaitForExit(mRun.LeftMs());
    if (status < 0) {
        mProgram.Kill();
    }
    return status;
}

int TGameWindow::Tool(std::vector<std::string> args, std::string* out) const {
    if (!mDisplay.empty()) {
        // With a display of ":5", the command import becomes "env DISPLAY=:5 import", which leaves
        // this process's own environment alone.
        args.insert(args.begin(), {"env", "DISPLAY=" + mDisplay});
    }
    return RunTool(args, out);
}

bool TGameWindow::Xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), "xdotool");
    return Tool(args) == 0;
}

std::vector<std::string> SanitizedEnvironment(std::string const& data, std::string const& home) {
    return {
        "XDG_DATA_HOME=" + data,
        "HOME=" + home,
        "SDL_AUDIODRIVER=dummy",
        "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:verify_asan_link_order=0",
        "LSAN_OPTIONS=print_suppressions=0:suppressions=" + Source("tests/lsan.supp"),
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1",
    };
}

std::vector<std::string> Lines(std::string const& text) {
    std::vector<std::string> lines;
    // For "a\n\nb\n\n" the loop gives "a", "", "b", "". The last one is dropped below, while the
    // empty line in the middle stays.
    for (std::string::size_type at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        lines.push_back(text.substr(at, end - at));
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

}  // namespace qztest
