// Two copies of the real program play an online game as two people on a LAN would: each with
// its own folders, its own X server and SDL's dummy audio, over TCP on 127.0.0.1. Each passes
// the loading card and the name entry and opens the lobby from the menu; the host hosts on a
// free port and picks the first game, the joiner joins by address. Both pass the pre-game
// loader to the intro card with the chat, where the joiner's "hello" reaches the host; both
// play, the joiner quits from the pause screen, the host is told the other player left and
// goes back to its menu, and both quit with nothing in their output but the start line and
// the commands' debug lines.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// A port on 127.0.0.1 that nobody listens on now.
int FreePort() {
    int const fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    int port = -1;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        close(fd);
    }
    return port;
}

struct TSide {
    TSide(qztest::TRunLimit const& run, std::string role, std::string player)
        : role(std::move(role)),
          player(std::move(player)),
          game(run, kPatienceMs, kPollMs, server.Display()),
          door(game) {}

    std::string role;  // "host" or "join"
    std::string player;
    TPrivateXServer server{"1024x768x24"};
    qztest::TGameWindow game;
    qztest::TFrontDoor door;
};

class LanGame : public testing::Test {
protected:
    void SetUp() override {
        struct {
            char const* script;
            std::vector<char const*> names;
        } const screens[] = {
            {"mainmenu_sp", {"twoplayer"}},
            {"multiplayer/lobby", {"panel", "hostport", "hostgame", "joinaddress", "joingame"}},
            {"multiplayer/choosegamerestaurant", {"mpchoosegametypewin", "button_1", "ok"}},
            {"mplevelintro", {"introbackground", "letsplay"}},
            {"game", {"pausebutton"}},
            {"pause", {"panel", "quit"}},
            {"ok", {"panel", "ok"}},
            {"yesno", {"panel", "no"}},
        };
        for (auto const& screen : screens) {
            ASSERT_EQ(mPlaces.Load(screen.script, screen.names), "");
        }
        // The chat's band as MakeChatWindow places it, along the bottom edge.
        mPlaces.Add("chat", {"chatoutput", 8, 559, 250, 40, {}});
        mPlaces.Add("chat", {"chatentry", 268, 563, 288, 32, {}});
        // The HUD's chat line, which the game screen makes only online.
        mPlaces.Add("hud", {"embeddedchatoutput", 160, 548, 480, 30, {}});
        mPlaces.Add("hud", {"embeddedchatentry", 160, 578, 480, 20, {}});
        for (TSide& side : mSides) {
            ASSERT_FALSE(side.server.Display().empty()) << "Xvfb did not start";
            ASSERT_TRUE(qztest::WriteWindowedProfile(side.game.Folder().Join("data")));
            std::filesystem::create_directories(side.game.Folder().Join("home"));
            ASSERT_EQ(side.door.Load(), "");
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
    // The sampled pixels of a place.
    static std::vector<uint32_t> Region(TPicture const& p, TPlace const& place) {
        std::vector<uint32_t> pixels;
        for (int y = place.y; y < place.y + place.h; y += 2) {
            for (int x = place.x; x < place.x + place.w; x += 2) {
                qztest::TRgb const c = p.At(x, y);
                pixels.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
            }
        }
        return pixels;
    }

    qztest::TScreenPlaces mPlaces;
    qztest::TRunLimit mRun{kRunLimitMs};
    TSide mSides[2] = {{mRun, "host", "Hostess"}, {mRun, "join", "Guest"}};
};

TEST_F(LanGame, TwoCopiesPlayFromTheLobbyThroughTheLoaderToTheEnd) {
    int const port = FreePort();
    ASSERT_GT(port, 0);
    mRun.Start();
    for (TSide& side : mSides) {
        std::vector<std::string> env = SanitizedEnvironment(side.game.Folder().Join("data"),
                                                            side.game.Folder().Join("home"));
        env.push_back("SDL_VIDEODRIVER=x11");
        ASSERT_TRUE(side.game.Start(QZ_GAME_PROGRAM, env, {}));
    }
    for (TSide& side : mSides) {
        ASSERT_TRUE(side.game.FindWindow()) << side.role << "'s window did not appear" << Outputs();
    }
    TPicture shot;
    auto lobby = [this](TPicture const& p) {
        return Shows(p, "multiplayer/lobby", "panel") &&
               Shows(p, "multiplayer/lobby", "hostgame");
    };
    for (TSide& side : mSides) {
        std::string error;
        ASSERT_TRUE(side.door.ToMenu(side.player, &error)) << side.role << ": " << error;
        ASSERT_TRUE(side.game.Click(At("mainmenu_sp", "twoplayer")));
        // A new player is offered the two-player lesson first.
        ASSERT_TRUE(side.game.ShootUntil(
            [this](TPicture const& p) { return Shows(p, "yesno", "panel") && Shows(p, "yesno", "no"); },
            &shot))
            << side.role << " was not offered the lesson" << Outputs();
        ASSERT_TRUE(side.game.Click(At("yesno", "no")));
        ASSERT_TRUE(side.game.ShootUntil(lobby, &shot)) << side.role << " shows no lobby"
                                                         << Outputs();
    }

    TSide& host = mSides[0];
    TSide& join = mSides[1];
    ASSERT_TRUE(host.game.Click(At("multiplayer/lobby", "hostport")));
    ASSERT_TRUE(host.game.Keys({"key", "End"}));
    ASSERT_TRUE(host.game.Keys({"key", "--repeat", "8", "BackSpace"}));
    ASSERT_TRUE(host.game.Keys({"type", "--delay", "60", std::to_string(port)}));
    ASSERT_TRUE(host.game.ShootUntil(lobby, &shot, "lan_host_lobby.png"));
    ASSERT_TRUE(host.game.Click(At("multiplayer/lobby", "hostgame")));

    // The host chooses the game it offers, then listens.
    auto creating = [this](TPicture const& p) {
        return Shows(p, "multiplayer/choosegamerestaurant", "button_1");
    };
    ASSERT_TRUE(host.game.ShootUntil(creating, &shot, "lan_host_create.png"))
        << "the host shows no game to create" << Outputs();
    ASSERT_TRUE(host.game.Click(At("multiplayer/choosegamerestaurant", "button_1")));
    ASSERT_TRUE(host.game.ShootUntil(
        [this](TPicture const& p) { return Shows(p, "multiplayer/choosegamerestaurant", "ok"); },
        &shot))
        << "the create-game screen's ok did not show" << Outputs();
    ASSERT_TRUE(host.game.Click(At("multiplayer/choosegamerestaurant", "ok")));
    ASSERT_TRUE(host.game.ShootUntil(lobby, &shot, "lan_host_listening.png"))
        << "the host is not back in its lobby" << Outputs();
    ASSERT_TRUE(join.game.Click(At("multiplayer/lobby", "joinaddress")));
    ASSERT_TRUE(join.game.Keys({"type", "--delay", "60", "127.0.0.1:" + std::to_string(port)}));
    ASSERT_TRUE(join.game.Click(At("multiplayer/lobby", "joingame")));

    // Both agree through the loader, then show the intro card with the chat.
    auto card = [this](TPicture const& p) {
        return Shows(p, "mplevelintro", "introbackground") && Shows(p, "mplevelintro", "letsplay");
    };
    for (TSide& side : mSides) {
        std::string const name = "lan_" + side.role + "_intro.png";
        ASSERT_TRUE(side.game.ShootUntil(card, &shot, name.c_str()))
            << side.role << " shows no intro card" << Outputs();
    }
    ASSERT_TRUE(host.game.Shoot(&shot));
    std::vector<uint32_t> const quiet = Region(shot, At("chat", "chatoutput"));
    ASSERT_TRUE(join.game.Click(At("chat", "chatentry")));
    ASSERT_TRUE(join.game.Keys({"type", "--delay", "60", "hello"}));
    ASSERT_TRUE(join.game.Keys({"key", "Return"}));
    ASSERT_TRUE(host.game.ShootUntil(
        [&](TPicture const& p) { return Region(p, At("chat", "chatoutput")) != quiet; }, &shot,
        "lan_host_chat.png"))
        << "the joiner's line did not reach the host's chat" << Outputs();

    for (TSide& side : mSides) {
        ASSERT_TRUE(side.game.Click(At("mplevelintro", "letsplay")));
    }
    auto play = [this](TPicture const& p) {
        return Shows(p, "game", "pausebutton") && Lacks(p, "mplevelintro", "introbackground");
    };
    for (TSide& side : mSides) {
        std::string const name = "lan_" + side.role + "_play.png";
        ASSERT_TRUE(side.game.ShootUntil(play, &shot, name.c_str()))
            << side.role << " did not start" << Outputs();
    }

    // The host asks for the round trip in the HUD's chat line: Enter sends it, the line is
    // cleared and the result shows above it.
    ASSERT_TRUE(host.game.Shoot(&shot));
    std::vector<uint32_t> const emptyEntry = Region(shot, At("hud", "embeddedchatentry"));
    std::vector<uint32_t> const hudQuiet = Region(shot, At("hud", "embeddedchatoutput"));
    ASSERT_TRUE(host.game.Click(At("hud", "embeddedchatentry")));
    ASSERT_TRUE(host.game.Keys({"type", "--delay", "60", "/ping"}));
    ASSERT_TRUE(host.game.ShootUntil(
        [&](TPicture const& p) { return Region(p, At("hud", "embeddedchatentry")) != emptyEntry; },
        &shot))
        << "the host's typing did not show in the HUD's chat line" << Outputs();
    std::vector<uint32_t> const typed = Region(shot, At("hud", "embeddedchatentry"));
    ASSERT_TRUE(host.game.Keys({"key", "Return"}));
    ASSERT_TRUE(host.game.ShootUntil(
        [&](TPicture const& p) {
            return Region(p, At("hud", "embeddedchatentry")) != typed &&
                   Region(p, At("hud", "embeddedchatoutput")) != hudQuiet;
        },
        &shot, "lan_host_ping.png"))
        << "no ping result in the host's chat line" << Outputs();

    // The joiner leaves from the pause screen; the host is told and goes back to its menu.
    ASSERT_TRUE(join.game.Click(At("game", "pausebutton")));
    ASSERT_TRUE(join.game.ShootUntil(
        [this](TPicture const& p) { return Shows(p, "pause", "panel") && Shows(p, "pause", "quit"); },
        &shot))
        << "the joiner's pause screen did not show" << Outputs();
    ASSERT_TRUE(join.game.Click(At("pause", "quit")));
    ASSERT_TRUE(host.game.ShootUntil(
        [this](TPicture const& p) { return Shows(p, "ok", "panel") && Shows(p, "ok", "ok"); }, &shot,
        "lan_host_left.png"))
        << "the host was not told that the other player left" << Outputs();
    ASSERT_TRUE(host.game.Click(At("ok", "ok")));
    for (TSide& side : mSides) {
        std::string error;
        ASSERT_TRUE(side.door.Leave(&error)) << side.role << " is not back at the menu: " << error
                                             << Outputs();
    }
    for (TSide& side : mSides) {
        EXPECT_EQ(side.game.WaitForExit(), 0)
            << side.role << " did not end cleanly within " << kRunLimitMs / 1000 << " s"
            << Outputs();
    }
    std::printf("both copies played over the LAN and quit in %.1f s\n", mRun.ElapsedMs() / 1000.0);

    // The start line and the commands' debug lines; nothing else.
    for (TSide const& side : mSides) {
        std::vector<std::string> const all = Lines(side.game.Output());
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all[0].rfind("zarnoby_pellmoor, version ", 0), 0u) << side.role << Outputs();
        bool loader = false;
        for (size_t i = 1; i < all.size(); ++i) {
            std::string const& line = all[i];
            bool const fromLoader = line.rfind("TMPLoader::DoGameMesssage: ", 0) == 0;
            loader = loader || fromLoader;
            EXPECT_TRUE(fromLoader || line.rfind("TGame::SendGameMessage: ", 0) == 0 ||
                        line.rfind("TGame::DoGameMesssage: ", 0) == 0)
                << side.role << " wrote: " << line;
        }
        EXPECT_TRUE(loader) << side.role << " heard nothing through the loader";
    }
}

}  // namespace
