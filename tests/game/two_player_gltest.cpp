// Two copies of the two-player harness play the demo's shift against each other over a slow
// link: a SOCK_SEQPACKET socket pair, each end descriptor 3 of its own program, 150 ms of
// delay and 40 ms of jitter on each side. Each program has its own folders (else both would
// share one "prefs.dat"), its own named player and its own X server. The test presses
// "letsplay" in both windows once both cards are in, then control+A in both, so that each
// computer plays its own waitress. Both must pass the pre-game loader, finish the hand-shake,
// roll back at least once, end on the same world (hash, per-step hashes and scores), show their
// level-over cards, and after "quit" and the main menu's Quit exit 0 with nothing in their
// output but the start line, the command debug lines and one result line.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/cheat_code.h"
#include "support/front_door.h"
#include "support/game_window.h"
#include "support/private_x_server.h"
#include "support/screen_layout.h"
#include "support/test_support.h"
#include "support/windowed_profile.h"

namespace {

using qztest::Lines;
using qztest::SanitizedEnvironment;
using qztest::TPicture;
using qztest::TPlace;

// From the first start to both exits; past it both are killed by process id.
constexpr int kRunLimitMs = 180000;
constexpr int kPatienceMs = 30000;
constexpr int kPollMs = 100;
constexpr int kPlayPollMs = 1000;

std::string const kResultPattern =
    "result clock [0-9]+ hash ([0-9a-f]{16}) steps ((?:[0-9a-f]{16},){12}[0-9a-f]{16}) "
    "scores (-?[0-9]+) (-?[0-9]+)";

// One side: its X server and its program there, with its own folders.
struct TSide {
    TSide(qztest::TRunLimit const& run, std::string role, std::string player)
        : role(std::move(role)),
          player(std::move(player)),
          game(run, kPatienceMs, kPollMs, server.Display()) {}

    std::string role;  // "host" or "join"
    std::string player;
    TPrivateXServer server{"1024x768x24"};
    qztest::TGameWindow game;

    // The event log the harness asked for, wherever the profile's user folder lies.
    std::string EventLog() const {
        for (auto const& entry :
             std::filesystem::recursive_directory_iterator(game.Folder().Join("data"))) {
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
        for (TSide& side : mSides) {
            ASSERT_FALSE(side.server.Display().empty()) << "Xvfb did not start";
            ASSERT_TRUE(qztest::WriteWindowedProfile(side.game.Folder().Join("data"), side.player));
            std::filesystem::create_directories(side.game.Folder().Join("home"));
        }
    }

    void LoadLayout() {
        struct {
            char const* script;
            std::vector<char const*> names;
        } const screens[] = {
            {"mplevelintro", {"introbackground", "letsplay"}},
            {"game", {"pausebutton"}},
            {"mplevelover", {"overbackground", "rematch", "quit"}},
        };
        for (auto const& screen : screens) {
            ASSERT_EQ(mPlaces.Load(screen.script, screen.names), "");
        }
    }
    TPlace const& At(std::string const& script, std::string const& name) {
        return mPlaces.At(script, name);
    }
    bool Shows(TPicture const& p, std::string const& script, std::string const& name) {
        return mPlaces.Shows(p, script, name);
    }
    bool Lacks(TPicture const& p, std::string const& script, std::string const& name) {
        return mPlaces.Lacks(p, script, name);
    }
    std::string Outputs() const {
        return "\n--- host ---\n" + mSides[0].game.Output() + "\n--- join ---\n" +
               mSides[1].game.Output();
    }

    qztest::TScreenPlaces mPlaces;
    std::string mCode;
    qztest::TRunLimit mRun{kRunLimitMs};
    TSide mSides[2] = {{mRun, "host", "Hostess"}, {mRun, "join", "Guest"}};
};

TEST_F(TwoPlayerOnline, BothSidesPlayTheShiftOverASlowLinkAndEndInTheSameWorld) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    mRun.Start();
    for (int i = 0; i < 2; ++i) {
        TSide& side = mSides[i];
        std::vector<std::string> env = SanitizedEnvironment(side.game.Folder().Join("data"),
                                                            side.game.Folder().Join("home"));
        env.push_back("SDL_VIDEODRIVER=x11");
        ASSERT_TRUE(side.game.Start(QZ_TWO_PLAYER_HARNESS, env,
                                    {"--" + side.role, "--link-fd=3", "--delay-ms=150",
                                     "--jitter-ms=40", "--link-seed=" + std::to_string(7 + i),
                                     "--cheat=" + mCode},
                                    fds[i]));
    }
    // Each program holds its end alone: one side leaving ends the link for the other.
    close(fds[0]);
    close(fds[1]);
    for (TSide& side : mSides) {
        ASSERT_TRUE(side.game.FindWindow())
            << side.role << "'s window did not appear" << Outputs();
    }
    TPicture shot;
    auto card = [this](TPicture const& p) {
        return Shows(p, "mplevelintro", "introbackground") && Shows(p, "mplevelintro", "letsplay");
    };
    for (TSide& side : mSides) {
        ASSERT_TRUE(side.game.ShootUntil(card, &shot))
            << side.role << " shows no card" << Outputs();
    }
    for (TSide& side : mSides) {
        ASSERT_TRUE(side.game.Click(At("mplevelintro", "letsplay")));
    }
    auto play = [this](TPicture const& p) {
        return Shows(p, "game", "pausebutton") && Lacks(p, "mplevelintro", "introbackground");
    };
    for (TSide& side : mSides) {
        ASSERT_TRUE(side.game.ShootUntil(play, &shot))
            << side.role << " did not start" << Outputs();
    }
    for (TSide& side : mSides) {
        ASSERT_TRUE(side.game.Keys({"key", "ctrl+a"}));
    }
    auto over = [this](TPicture const& p) {
        return Shows(p, "mplevelover", "overbackground") && Shows(p, "mplevelover", "rematch") &&
               Shows(p, "mplevelover", "quit");
    };
    ASSERT_TRUE(
        mSides[0].game.ShootUntil(over, &shot, "two_player_host.png", kRunLimitMs, kPlayPollMs))
        << "the host's shift did not end" << Outputs();
    ASSERT_TRUE(
        mSides[1].game.ShootUntil(over, &shot, "two_player_join.png", kRunLimitMs, kPlayPollMs))
        << "the joiner's shift did not end" << Outputs();

    // The same world on both sides.
    std::smatch results[2];
    std::string lines[2];
    for (int i = 0; i < 2; ++i) {
        for (std::string const& line : Lines(mSides[i].game.Output())) {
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
        ASSERT_TRUE(side.game.Click(At("mplevelover", "quit")));
    }
    for (TSide& side : mSides) {
        qztest::TFrontDoor door(side.game);
        ASSERT_EQ(door.Load(), "");
        std::string error;
        ASSERT_TRUE(door.Leave(&error)) << side.role << " is not back at the menu: " << error
                                        << Outputs();
    }
    for (TSide& side : mSides) {
        int status = side.game.WaitForExit();
        EXPECT_EQ(status, 0) << side.role << " did not end cleanly within "
                             << kRunLimitMs / 1000 << " s" << Outputs();
    }
    std::printf("both sides played and quit in %.1f s\n", mRun.ElapsedMs() / 1000.0);

    // The start line, the commands' debug lines and one result line; nothing else.
    for (TSide const& side : mSides) {
        std::vector<std::string> all = Lines(side.game.Output());
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all[0].rfind("zarnoby_pellmoor, version ", 0), 0u) << side.role << Outputs();
        int results = 0;
        for (size_t i = 1; i < all.size(); ++i) {
            std::string const& line = all[i];
            bool command = line.rfind("TGame::SendGameMessage: ", 0) == 0 ||
                           line.rfind("TGame::DoGameMesssage: ", 0) == 0 ||
                           line.rfind("TMPLoader::DoGameMesssage: ", 0) == 0;
            bool result = line.rfind("result ", 0) == 0;
            results += result ? 1 : 0;
            EXPECT_TRUE(command || result) << side.role << " wrote: " << line;
        }
        EXPECT_EQ(results, 1) << side.role;
    }
}

}  // namespace
