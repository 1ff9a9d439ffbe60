// Two copies of the two-player harness play the demo's shift against each other over a slow
// link: a SOCK_SEQPACKET socket pair, each end descriptor 3 of its own program, 150 ms of
// delay and 40 ms of jitter on each side. Each program has its own folders (else both would
// share one "prefs.dat"), its own named player and its own X server. The test presses
// "letsplay" in both windows once both cards are in, then control+A in both, so that each
// computer plays its own waitress. Both must finish the hand-shake, roll back at least once,
// end on the same world (hash, per-step hashes and scores), show their level-over cards, and
// after "quit" and the title's Quit exit 0 with nothing in their output but the start line,
// the command debug lines and one result line.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/cheat_code.h"
#include "support/private_x_server.h"
#include "support/screen_layout.h"
#include "support/screen_tools.h"
#include "support/test_support.h"
#include "support/windowed_profile.h"

namespace {

using qztest::kAbsent;
using qztest::kShown;
using qztest::RunTool;
using qztest::Shown;
using qztest::SleepMs;
using qztest::Source;
using qztest::TPicture;
using qztest::TPlace;
using qztest::TScriptLayout;
using Clock = std::chrono::steady_clock;

// From the first start to both exits; past it both are killed by process id.
constexpr int kRunLimitMs = 180000;
constexpr int kPatienceMs = 30000;
constexpr int kPollMs = 100;
constexpr int kPlayPollMs = 1000;

std::string const kResultPattern =
    "result clock [0-9]+ hash ([0-9a-f]{16}) steps ((?:[0-9a-f]{16},){12}[0-9a-f]{16}) "
    "scores (-?[0-9]+) (-?[0-9]+)";

std::vector<std::string> Lines(std::string const& output) {
    std::vector<std::string> lines;
    for (std::string::size_type at = 0, end; at < output.size(); at = end + 1) {
        end = output.find('\n', at);
        end = end == std::string::npos ? output.size() : end;
        lines.push_back(output.substr(at, end - at));
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

// One side: its folders, its X server, its program and its window.
struct TSide {
    std::string role;  // "host" or "join"
    std::string player;
    std::unique_ptr<TPrivateXServer> server;
    qztest::TempDir folder;
    qztest::TProcess program;
    std::string window;

    std::string Output() const { return folder.ReadFile("output.txt"); }
    int Tool(std::vector<std::string> args, std::string* out = nullptr) const {
        args.insert(args.begin(), {"env", "DISPLAY=" + server->Display()});
        return RunTool(args, out);
    }
    bool Shoot(TPicture* picture) const {
        std::string shot = folder.Join("shot.png");
        return Tool({"import", "-window", window, shot}) == 0 && picture->Read(shot) &&
               picture->Width() == 800 && picture->Height() == 600;
    }
    bool Click(TPlace const& place) const {
        return Tool({"xdotool", "mousemove", "--window", window, std::to_string(place.CentreX()),
                     std::to_string(place.CentreY())}) == 0 &&
               Tool({"xdotool", "click", "1"}) == 0;
    }
    bool Keys(std::string const& keys) const {
        return Tool({"xdotool", "windowfocus", "--sync", window}) == 0 &&
               Tool({"xdotool", "key", keys}) == 0;
    }
    // The event log the harness asked for, wherever the profile's user folder lies.
    std::string EventLog() const {
        for (auto const& entry :
             std::filesystem::recursive_directory_iterator(folder.Join("data"))) {
            if (entry.path().filename() == "events.log") {
                return qztest::ReadWholeFile(entry.path().string());
            }
        }
        return "";
    }
};

class TwoPlayerOnline : public testing::Test {
protected:
    void SetUp() override {
        LoadLayout();
        if (HasFatalFailure()) {
            return;
        }
        mCode = qztest::MachineCheatCode();
        ASSERT_TRUE(qztest::EngineAcceptsCheatCode(mCode)) << "the computed cheat code is refused";
        mSides[0].role = "host";
        mSides[0].player = "Hostess";
        mSides[1].role = "join";
        mSides[1].player = "Guest";
        for (TSide& side : mSides) {
            side.server.reset(new TPrivateXServer("1024x768x24"));
            ASSERT_FALSE(side.server->Display().empty()) << "Xvfb did not start";
            ASSERT_TRUE(qztest::WriteWindowedProfile(side.folder.Join("data"), side.player));
            std::filesystem::create_directories(side.folder.Join("home"));
        }
    }

    void LoadLayout() {
        struct {
            char const* script;
            std::vector<char const*> names;
        } const screens[] = {
            {"scripts/title.lua", {"background", "play", "quit"}},
            {"scripts/mplevelintro.lua", {"introbackground", "letsplay"}},
            {"scripts/game.lua", {"pausebutton"}},
            {"scripts/mplevelover.lua", {"overbackground", "rematch", "quit"}},
        };
        for (auto const& screen : screens) {
            TScriptLayout layout;
            ASSERT_EQ(layout.Run(screen.script), "") << screen.script;
            for (char const* name : screen.names) {
                TPlace place = layout.Find(name);
                ASSERT_EQ(place.name, name) << "no window " << name << " in " << screen.script;
                mPlaces[std::string(screen.script) + ":" + name] = place;
            }
        }
    }
    TPlace const& At(std::string const& script, std::string const& name) {
        return mPlaces.at("scripts/" + script + ".lua:" + name);
    }
    bool Shows(TPicture const& p, std::string const& script, std::string const& name) {
        return Shown(p, At(script, name)) >= kShown;
    }
    bool Lacks(TPicture const& p, std::string const& script, std::string const& name) {
        return Shown(p, At(script, name)) < kAbsent;
    }

    int ElapsedMs() const {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mStart)
                       .count());
    }
    int LeftMs() const { return std::max(0, kRunLimitMs - ElapsedMs()); }

    // Looks at one side until the check holds, within the patience and the run's limit.
    bool ShootUntil(TSide const& side, std::function<bool(TPicture const&)> const& check,
                    char const* keepAs = nullptr, int patienceMs = kPatienceMs,
                    int pollMs = kPollMs) {
        auto const until = Clock::now() + std::chrono::milliseconds(std::min(patienceMs, LeftMs()));
        TPicture picture;
        bool shown = false;
        while (!shown && Clock::now() <= until) {
            shown = side.Shoot(&picture) && check(picture);
            if (!shown) {
                SleepMs(pollMs);
            }
        }
        if (keepAs && !side.folder.ReadFile("shot.png").empty()) {
            RunTool({"cp", side.folder.Join("shot.png"), qztest::ArtifactPath(keepAs)});
        }
        return shown;
    }
    std::string Outputs() const {
        return "\n--- host ---\n" + mSides[0].Output() + "\n--- join ---\n" + mSides[1].Output();
    }

    std::map<std::string, TPlace> mPlaces;
    std::string mCode;
    TSide mSides[2];
    Clock::time_point mStart;
};

TEST_F(TwoPlayerOnline, BothSidesPlayTheShiftOverASlowLinkAndEndInTheSameWorld) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    mStart = Clock::now();
    for (int i = 0; i < 2; ++i) {
        TSide& side = mSides[i];
        std::vector<std::string> env = {
            "DISPLAY=" + side.server->Display(),
            "XDG_DATA_HOME=" + side.folder.Join("data"),
            "HOME=" + side.folder.Join("home"),
            "SDL_AUDIODRIVER=dummy",
            "SDL_VIDEODRIVER=x11",
            "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:verify_asan_link_order=0",
            "LSAN_OPTIONS=print_suppressions=0:suppressions=" + Source("tests/lsan.supp"),
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1",
        };
        ASSERT_TRUE(side.program.Start(QZ_TWO_PLAYER_HARNESS, env,
                                       {"--" + side.role, "--link-fd=3", "--delay-ms=150",
                                        "--jitter-ms=40", "--link-seed=" + std::to_string(7 + i),
                                        "--cheat=" + mCode},
                                       side.folder.Join("output.txt"), fds[i]));
    }
    // Each program holds its end alone: one side leaving ends the link for the other.
    close(fds[0]);
    close(fds[1]);
    for (TSide& side : mSides) {
        std::string found;
        ASSERT_EQ(side.Tool({"timeout", std::to_string(kPatienceMs / 1000), "xdotool", "search",
                             "--sync", "--onlyvisible", "--pid",
                             std::to_string(side.program.Pid())},
                            &found),
                  0)
            << side.role << "'s window did not appear" << Outputs();
        side.window = found.substr(0, found.find('\n'));
    }
    auto card = [this](TPicture const& p) {
        return Shows(p, "mplevelintro", "introbackground") && Shows(p, "mplevelintro", "letsplay");
    };
    for (TSide& side : mSides) {
        ASSERT_TRUE(ShootUntil(side, card)) << side.role << " shows no card" << Outputs();
    }
    for (TSide& side : mSides) {
        ASSERT_TRUE(side.Click(At("mplevelintro", "letsplay")));
    }
    auto play = [this](TPicture const& p) {
        return Shows(p, "game", "pausebutton") && Lacks(p, "mplevelintro", "introbackground");
    };
    for (TSide& side : mSides) {
        ASSERT_TRUE(ShootUntil(side, play)) << side.role << " did not start" << Outputs();
    }
    for (TSide& side : mSides) {
        ASSERT_TRUE(side.Keys("ctrl+a"));
    }
    auto over = [this](TPicture const& p) {
        return Shows(p, "mplevelover", "overbackground") && Shows(p, "mplevelover", "rematch") &&
               Shows(p, "mplevelover", "quit");
    };
    ASSERT_TRUE(ShootUntil(mSides[0], over, "two_player_host.png", kRunLimitMs, kPlayPollMs))
        << "the host's shift did not end" << Outputs();
    ASSERT_TRUE(ShootUntil(mSides[1], over, "two_player_join.png", kRunLimitMs, kPlayPollMs))
        << "the joiner's shift did not end" << Outputs();

    // The same world on both sides.
    std::smatch results[2];
    std::string lines[2];
    for (int i = 0; i < 2; ++i) {
        for (std::string const& line : Lines(mSides[i].Output())) {
            if (line.rfind("result ", 0) == 0) {
                lines[i] = line;
            }
        }
        ASSERT_TRUE(std::regex_match(lines[i], results[i], std::regex(kResultPattern)))
            << mSides[i].role << Outputs();
    }
    EXPECT_EQ(results[0][1], results[1][1]) << "the hashes differ" << Outputs();
    EXPECT_EQ(results[0][2], results[1][2]) << "the per-step hashes differ";
    EXPECT_EQ(results[0][3], results[1][3]) << "player 1's scores differ";
    EXPECT_EQ(results[0][4], results[1][4]) << "player 2's scores differ";
    EXPECT_GT(std::stoi(results[0][3]) + std::stoi(results[0][4]), 0) << "nobody earned";
    for (TSide const& side : mSides) {
        EXPECT_NE(side.EventLog().find("Begin Replay"), std::string::npos)
            << side.role << " never rolled back";
    }

    for (TSide& side : mSides) {
        ASSERT_TRUE(side.Click(At("mplevelover", "quit")));
    }
    auto title = [this](TPicture const& p) {
        return Shows(p, "title", "background") && Shows(p, "title", "play");
    };
    for (TSide& side : mSides) {
        ASSERT_TRUE(ShootUntil(side, title)) << side.role << " is not back at the title"
                                             << Outputs();
        ASSERT_TRUE(side.Click(At("title", "quit")));
    }
    for (TSide& side : mSides) {
        int status = side.program.WaitForExit(LeftMs());
        if (status < 0) {
            side.program.Kill();
        }
        EXPECT_EQ(status, 0) << side.role << " did not end cleanly within "
                             << kRunLimitMs / 1000 << " s" << Outputs();
    }
    std::printf("both sides played and quit in %.1f s\n", ElapsedMs() / 1000.0);

    // The start line, the commands' debug lines and one result line; nothing else.
    for (TSide const& side : mSides) {
        std::vector<std::string> all = Lines(side.Output());
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all[0].rfind("zarnoby_pellmoor, version ", 0), 0u) << side.role << Outputs();
        int results = 0;
        for (size_t i = 1; i < all.size(); ++i) {
            std::string const& line = all[i];
            bool command = line.rfind("TGame::SendGameMessage: ", 0) == 0 ||
                           line.rfind("TGame::DoGameMesssage: ", 0) == 0;
            bool result = line.rfind("result ", 0) == 0;
            results += result ? 1 : 0;
            EXPECT_TRUE(command || result) << side.role << " wrote: " << line;
        }
        EXPECT_EQ(results, 1) << side.role;
    }
}

}  // namespace
