// The two-player harness, run as it is meant to be run: the built program on an X server of
// its own, in cheat mode, driven by real X input. Against the computer on one machine it
// offers the three practice rivals, shows the two-player card, plays the demo's shift with
// both players' heads and names in the HUD (control+A hands player 1's waitress to the
// computer too), prints its result line on the level-over card and quits cleanly. Where to
// click and what each screen looks like come from the demo's own scripts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/cheat_code.h"
#include "support/front_door.h"
#include "support/game_window.h"
#include "support/private_x_server.h"
#include "support/screen_layout.h"
#include "support/windowed_profile.h"

namespace {

using qztest::kAbsent;
using qztest::kShown;
using qztest::Lines;
using qztest::Near;
using qztest::SanitizedEnvironment;
using qztest::Source;
using qztest::TPicture;
using qztest::TPlace;
using qztest::TRgb;

// The whole run, start to exit: the shift lasts about a minute and a half of play when the
// computer plays both waitresses, in real time; the rest is the menus.
constexpr int kRunLimitMs = 240000;
constexpr int kPatienceMs = 30000;
constexpr int kPollMs = 50;
constexpr int kPlayPollMs = 1000;
char const kPlayer[] = "Player";

std::string const kResultPattern =
    "result clock [0-9]+ hash [0-9a-f]{16} steps ([0-9a-f]{16},){12}[0-9a-f]{16} "
    "scores (-?[0-9]+) (-?[0-9]+)";

TEST(TwoPlayerHarnessSwitches, ABadSwitchPrintsTheUsageAndEndsWith2) {
    qztest::TempDir folder;
    std::vector<std::vector<std::string>> const cases = {
        {},
        {"--bogus"},
        {"--local", "--bogus"},
        {"--host"},
        {"--join"},
        {"--local", "--host", "--link-fd=3"},
        {"--local", "--link-fd=3"},
        {"--host", "--link-fd=x"},
        {"--host", "--link-fd=1"},
        {"--local", "--delay-ms=-5"},
        {"--local", "--jitter-ms=fast"},
        {"--local", "--level="},
        {"--local", "--local"},
    };
    for (auto const& args : cases) {
        std::string shown;
        for (std::string const& a : args) {
            shown += a + " ";
        }
        SCOPED_TRACE(shown);
        qztest::TProcess harness;
        ASSERT_TRUE(harness.Start(QZ_TWO_PLAYER_HARNESS,
                                  SanitizedEnvironment(folder.Join("data"), folder.Join("home")),
                                  args, folder.Join("out.txt")));
        EXPECT_EQ(harness.WaitForExit(kPatienceMs), 2);
        std::string out = folder.ReadFile("out.txt");
        EXPECT_EQ(out.rfind("usage: two_player_harness ", 0), 0u) << out;
        EXPECT_EQ(Lines(out).size(), 1u) << out;
    }
    // Well formed, but descriptor 3 is no two-player link.
    qztest::TProcess harness;
    ASSERT_TRUE(harness.Start(QZ_TWO_PLAYER_HARNESS,
                              SanitizedEnvironment(folder.Join("data"), folder.Join("home")),
                              {"--join", "--link-fd=3"}, folder.Join("out.txt")));
    EXPECT_EQ(harness.WaitForExit(kPatienceMs), 2);
    EXPECT_NE(folder.ReadFile("out.txt").find("no two-player link"), std::string::npos)
        << folder.ReadFile("out.txt");
}

class TwoPlayerHarness : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mServer.Display().empty()) << "Xvfb did not start";
        LoadLayout();
        if (HasFatalFailure()) {
            return;
        }
        std::string const code = qztest::MachineCheatCode();
        ASSERT_TRUE(qztest::EngineAcceptsCheatCode(code)) << "the computed cheat code is refused";
        ASSERT_TRUE(qztest::WriteWindowedProfile(Folder().Join("data"), kPlayer));
        ASSERT_EQ(qztest::CurrentPlayerOf(Folder().Join("data")), kPlayer);
        std::filesystem::create_directories(Folder().Join("home"));
        mRun.Start();
        // As the README runs it: without Mesa's driver preloaded, which the test command
        // gives the tests.
        std::vector<std::string> env =
            SanitizedEnvironment(Folder().Join("data"), Folder().Join("home"));
        env.push_back("LD_PRELOAD=");
        ASSERT_TRUE(mGame.Start(QZ_TWO_PLAYER_HARNESS, env, {"--local", "--cheat=" + code}));
        ASSERT_TRUE(mGame.FindWindow()) << "the game's window did not appear\n" << Output();
    }

    void LoadLayout() {
        struct {
            char const* script;
            std::vector<char const*> names;
        } const screens[] = {
            {"careerchoices", {"careerchoicesbg", "offer0", "offer1", "offer2", "choose"}},
            {"mplevelintro", {"introbackground", "letsplay"}},
            {"game", {"pausebutton"}},
            {"mplevelover", {"overbackground", "rematch", "quit"}},
        };
        for (auto const& screen : screens) {
            ASSERT_EQ(mPlaces.Load(screen.script, screen.names), "");
        }
        // The rivals' faces stand left of their offers.
        for (int i = 0; i < 3; ++i) {
            TPlace offer = At("careerchoices", "offer" + std::to_string(i));
            TPlace face;
            face.name = "icon" + std::to_string(i);
            TPicture look;
            std::string file = std::string("assets/people/icons/rival_") + char('a' + i) + ".png";
            ASSERT_TRUE(look.Read(Source(file))) << file;
            face.x = offer.x - 84;
            face.y = offer.y - 6;
            face.w = look.Width();
            face.h = look.Height();
            face.looks.push_back(look);
            mPlaces.Add("careerchoices", face);
        }
        // The two-player HUD's pictures, where game.lua's PlayersUI places them (the game
        // builds that panel by calling the function).
        struct {
            char const* name;
            char const* file;
            int x, y;
        } const hud[] = {
            {"player1base", "avatar-base_purple.png", 4, 4},
            {"player2base", "avatar-base_turqoise.png", 716, 56},
            {"player2scorebase", "score-base_turqoise.png", 560, 64},
        };
        for (auto const& part : hud) {
            TPlace place;
            place.name = part.name;
            TPicture look;
            ASSERT_TRUE(look.Read(Source(std::string("assets/ui/hud/") + part.file))) << part.file;
            place.x = part.x;
            place.y = part.y;
            place.w = look.Width();
            place.h = look.Height();
            place.looks.push_back(look);
            mPlaces.Add("game", place);
        }
    }
    TPlace const& At(std::string const& script, std::string const& name) {
        return mPlaces.At(script, name);
    }
    qztest::TempDir const& Folder() const { return mGame.Folder(); }
    std::string Output() const { return mGame.Output(); }

    bool Shows(TPicture const& p, std::string const& script, std::string const& name) {
        return mPlaces.Shows(p, script, name);
    }
    bool Lacks(TPicture const& p, std::string const& script, std::string const& name) {
        return mPlaces.Lacks(p, script, name);
    }
    // The share of a box's pixels near a colour.
    static double ShareOf(TPicture const& p, int x, int y, int w, int h, TRgb colour,
                          int tolerance) {
        int near = 0;
        for (int py = y; py < y + h; ++py) {
            for (int px = x; px < x + w; ++px) {
                near += Near(p.At(px, py), colour, tolerance) ? 1 : 0;
            }
        }
        return double(near) / (w * h);
    }
    // Something is drawn over the middle of a HUD avatar base: the player's head.
    bool HeadOn(TPicture const& p, char const* base) {
        TPlace const& place = At("game", base);
        TPicture const& look = place.looks[0];
        int differ = 0, samples = 0;
        for (int y = place.h / 4; y < place.h * 3 / 4; y += 2) {
            for (int x = place.w / 4; x < place.w * 3 / 4; x += 2) {
                if (look.Alpha(x, y) < 255) {
                    continue;
                }
                ++samples;
                differ += Near(p.At(place.x + x, place.y + y), look.At(x, y), 24) ? 0 : 1;
            }
        }
        return samples > 0 && differ * 4 > samples;
    }

    bool ShowsChoices(TPicture const& p) {
        return Shows(p, "careerchoices", "careerchoicesbg") && Shows(p, "careerchoices", "choose");
    }
    bool ShowsCard(TPicture const& p) {
        return Shows(p, "mplevelintro", "introbackground") && Shows(p, "mplevelintro", "letsplay") &&
               Lacks(p, "careerchoices", "offer0");
    }
    bool ShowsPlay(TPicture const& p) {
        return Shows(p, "game", "pausebutton") && Lacks(p, "mplevelintro", "introbackground");
    }
    bool ShowsLevelOver(TPicture const& p) {
        return Shows(p, "mplevelover", "overbackground") && Shows(p, "mplevelover", "rematch") &&
               Shows(p, "mplevelover", "quit");
    }

    TPrivateXServer mServer{"1024x768x24"};
    qztest::TScreenPlaces mPlaces;
    qztest::TRunLimit mRun{kRunLimitMs};
    qztest::TGameWindow mGame{mRun, kPatienceMs, kPollMs};
};

TEST_F(TwoPlayerHarness, TheComputerRivalPlaysTheShiftOnOneMachineAndTheGameEndsCleanly) {
    TPicture shot;
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsChoices(p); }, &shot,
                                 "two_player_local_rivals.png"))
        << "the rivals were not offered\n"
        << Output();
    for (int i = 0; i < 3; ++i) {
        std::string offer = "offer" + std::to_string(i);
        EXPECT_TRUE(Shows(shot, "careerchoices", offer)) << offer;
        EXPECT_TRUE(Shows(shot, "careerchoices", "icon" + std::to_string(i)))
            << "rival " << i << "'s face";
    }
    ASSERT_TRUE(mGame.Click(At("careerchoices", "choose")));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsCard(p); }, &shot,
                                 "two_player_card.png"))
        << "no two-player card\n"
        << Output();
    ASSERT_TRUE(mGame.Click(At("mplevelintro", "letsplay")));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsPlay(p); }, &shot))
        << "the shift did not start\n"
        << Output();
    // The two-player HUD: both avatar bases with a head on each, player 2's score, and both
    // names written below the heads.
    ASSERT_TRUE(mGame.ShootUntil(
        [this](TPicture const& p) {
            return Shows(p, "game", "player2base") && Shows(p, "game", "player2scorebase") &&
                   HeadOn(p, "player1base") && HeadOn(p, "player2base");
        },
        &shot, "two_player_local_play.png"))
        << "the HUD lacks a player's base or head";
    TRgb const ink{46, 42, 39};
    EXPECT_GT(ShareOf(shot, 2, 86, 100, 18, ink, 60), 0.03) << "no name under player 1's head";
    EXPECT_GT(ShareOf(shot, 700, 138, 96, 18, ink, 60), 0.03) << "no name under player 2's head";

    ASSERT_TRUE(mGame.Keys({"key", "ctrl+a"}));
    bool over = mGame.ShootUntil([this](TPicture const& p) { return ShowsLevelOver(p); },
                                 &shot, "two_player_level_over.png", kRunLimitMs, kPlayPollMs);
    ASSERT_TRUE(over) << "the shift did not end within the run's limit\n" << Output();

    std::smatch match;
    std::vector<std::string> lines = Lines(Output());
    std::string const result = lines.empty() ? "" : lines.back();
    ASSERT_TRUE(std::regex_match(result, match, std::regex(kResultPattern))) << Output();
    EXPECT_GT(std::stoi(match[2]), 0) << "player 1 did not earn: control+A did not reach her";
    EXPECT_GT(std::stoi(match[3]), 0) << "the rival did not earn";

    ASSERT_TRUE(mGame.Click(At("mplevelover", "quit")));
    qztest::TFrontDoor door(mGame);
    ASSERT_EQ(door.Load(), "");
    std::string error;
    ASSERT_TRUE(door.Leave(&error)) << "quit did not come back to the menu: " << error;
    int status = mGame.WaitForExit();
    ASSERT_EQ(status, 0) << Output();
    std::printf("the harness's whole run took %.1f s\n", mRun.ElapsedMs() / 1000.0);

    // The start line and the result line only.
    lines = Lines(Output());
    ASSERT_EQ(lines.size(), 2u) << Output();
    EXPECT_EQ(lines[0].rfind("zarnoby_pellmoor, version ", 0), 0u) << Output();
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(kResultPattern))) << Output();
}

}  // namespace
