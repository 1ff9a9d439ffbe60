// The computer player in the real program: the built game on an X server of its own, in cheat
// mode, is started from the main menu by real X input (xdotool), the waitress is handed to
// the computer with control+A after the tutorial is skipped, and nothing touches the game
// until the first level is over. Then the level-over card, the career choices and the second
// level's intro lead on, and the game is left through the pause screen and the menu's Quit.
// Where to click and what each screen looks like come from the demo's own scripts, run in a
// bare Lua state whose window constructors hand back their tables.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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
using qztest::Shown;
using qztest::ShownOver;
using qztest::Source;
using qztest::TPicture;
using qztest::TPlace;
using Clock = std::chrono::steady_clock;

// The whole run, from the start of the program to its exit after Quit, must take at most
// this; past it the program is killed. Level 1 with its tutorial skipped lasts about 80 s of
// play (its four parties, served by the computer; under two minutes in any case), and a level
// played in real time takes its game time in wall time: the rest is the menus.
constexpr int kRunLimitMs = 180000;
// How long the program may take to show what it was asked for outside the level.
constexpr int kPatienceMs = 30000;
// Between two looks at the screen while waiting for it to change; slower while the computer
// plays, so that the screenshots take little from the game.
constexpr int kPollMs = 50;
constexpr int kPlayPollMs = 1000;

class AutopilotEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mServer.Display().empty()) << "Xvfb did not start";
        LoadLayout();
        if (HasFatalFailure()) {
            return;
        }
        std::string const code = qztest::MachineCheatCode();
        ASSERT_TRUE(qztest::EngineAcceptsCheatCode(code)) << "the computed cheat code is refused";
        ASSERT_TRUE(qztest::WriteWindowedProfile(Folder().Join("data")));
        std::filesystem::create_directories(Folder().Join("home"));
        mRun.Start();
        ASSERT_TRUE(mGame.Start(QZ_GAME_PROGRAM, GameEnvironment(), {"--cheat=" + code}));
        ASSERT_TRUE(mGame.FindWindow()) << "the game's window did not appear\n" << Output();
    }

    // The game is a sanitized build too: every report ends it with a failure.
    std::vector<std::string> GameEnvironment() {
        return {
            "XDG_DATA_HOME=" + Folder().Join("data"),
            "HOME=" + Folder().Join("home"),
            "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:verify_asan_link_order=0",
            "LSAN_OPTIONS=suppressions=" + Source("tests/lsan.supp"),
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1",
        };
    }

    // Every window the test clicks or looks for, from the scripts that make them.
    void LoadLayout() {
        struct {
            char const* script;
            std::vector<char const*> names;
        } const screens[] = {
            {"levelintro", {"introbackground", "letsplay"}},
            {"game", {"skiptutorial", "pausebutton"}},
            {"levelover", {"overbackground", "yozwin", "yozlose", "continue", "tryagain", "quit"}},
            {"careerchoices", {"careerchoicesbg", "offer0", "choose"}},
            {"pause", {"panel", "quit"}},
        };
        for (auto const& screen : screens) {
            ASSERT_EQ(mPlaces.Load(screen.script, screen.names), "");
        }
        ASSERT_EQ(mDoor.Load(), "");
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

    // The level-over card's picture where it differs from the card under it.
    double ShownOnTheCard(TPicture const& p, char const* picture) {
        return ShownOver(p, At("levelover", picture), At("levelover", "overbackground"));
    }
    // The intro, the level-over and the career-choices cards share the panel and the place
    // of their main button.
    bool ShowsIntro(TPicture const& p) {
        return Shows(p, "levelintro", "introbackground") && Shows(p, "levelintro", "letsplay") &&
               Lacks(p, "careerchoices", "offer0") && ShownOnTheCard(p, "yozwin") < kAbsent &&
               ShownOnTheCard(p, "yozlose") < kAbsent;
    }
    bool ShowsLevel(TPicture const& p) {
        return Shows(p, "game", "pausebutton") && Lacks(p, "levelintro", "introbackground");
    }
    // A button of the level-over card, sampled where none of the others lies.
    double ShownClearOf(TPicture const& p, char const* button,
                        std::vector<char const*> const& others) {
        TPlace const& place = At("levelover", button);
        return Shown(p, place, [&](int x, int y) {
            for (char const* other : others) {
                if (At("levelover", other).Contains(place.x + x, place.y + y)) {
                    return false;
                }
            }
            return true;
        });
    }
    bool ShowsLevelOver(TPicture const& p) {
        return Shows(p, "levelover", "overbackground") &&
               (ShownOnTheCard(p, "yozwin") >= kShown || ShownOnTheCard(p, "yozlose") >= kShown) &&
               (Shows(p, "levelover", "continue") || Shows(p, "levelover", "tryagain"));
    }
    bool ShowsCareerChoices(TPicture const& p) {
        return Shows(p, "careerchoices", "careerchoicesbg") &&
               Shows(p, "careerchoices", "offer0") && Shows(p, "careerchoices", "choose");
    }
    bool ShowsPauseScreen(TPicture const& p) {
        return Shows(p, "pause", "panel") && Shows(p, "pause", "quit");
    }

    // The lines the program wrote, without SDL's and the leak checker's notes.
    std::vector<std::string> OutputLines() const {
        std::vector<std::string> lines;
        std::string output = Output();
        for (std::string::size_type at = 0, end; at < output.size(); at = end + 1) {
            end = output.find('\n', at);
            end = end == std::string::npos ? output.size() : end;
            lines.push_back(output.substr(at, end - at));
        }
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            bool rule = !lines[i].empty() && lines[i].find_first_not_of('-') == std::string::npos;
            if (rule && lines[i + 1] == "Suppressions used:") {
                lines.resize(i);
            }
        }
        return lines;
    }

    TPrivateXServer mServer{"1024x768x24"};
    qztest::TScreenPlaces mPlaces;
    qztest::TRunLimit mRun{kRunLimitMs};
    qztest::TGameWindow mGame{mRun, kPatienceMs, kPollMs};
    qztest::TFrontDoor mDoor{mGame};
};

TEST_F(AutopilotEndToEnd, TheComputerWinsTheFirstLevelAndTheGameGoesOnToTheSecond) {
    // A fresh profile has no player: the name is asked for first.
    TPicture shot;
    std::string error;
    ASSERT_TRUE(mDoor.Play("Robin", &error)) << error;
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsIntro(p); }, &shot))
        << "no intro card for level 1\n"
        << Output();
    ASSERT_TRUE(mGame.Click(At("levelintro", "letsplay")));
    ASSERT_TRUE(mGame.ShootUntil(
        [this](TPicture const& p) { return ShowsLevel(p) && Shows(p, "game", "skiptutorial"); },
        &shot))
        << "level 1 did not start with its tutorial\n"
        << Output();
    ASSERT_TRUE(mGame.Click(At("game", "skiptutorial")));
    ASSERT_TRUE(mGame.ShootUntil(
        [this](TPicture const& p) { return ShowsLevel(p) && Lacks(p, "game", "skiptutorial"); },
        &shot))
        << "the tutorial was not skipped";

    // From here the computer plays alone.
    Clock::time_point const play = Clock::now();
    ASSERT_TRUE(mGame.Keys({"key", "ctrl+a"}));
    bool over = mGame.ShootUntil([this](TPicture const& p) { return ShowsLevelOver(p); },
                                 &shot, "autopilot_level_over.png", kRunLimitMs, kPlayPollMs);
    double const playSeconds = std::chrono::duration<double>(Clock::now() - play).count();
    ASSERT_TRUE(over) << "level 1 did not end within the run's limit\n" << Output();
    // The waitress's picture of a won level, not of a lost one.
    EXPECT_GE(ShownOver(shot, At("levelover", "yozwin"), At("levelover", "yozlose")), kShown)
        << "the level was not won";
    EXPECT_LT(ShownOver(shot, At("levelover", "yozlose"), At("levelover", "yozwin")), kAbsent)
        << "the level was lost: the computer did not play it";
    // The card's buttons overlap ("continue" for a won level, "tryagain" and "quit" for a lost
    // one): only the part of each clear of the others tells which show.
    EXPECT_GE(ShownClearOf(shot, "continue", {"tryagain", "quit"}), kShown) << "no continue";
    EXPECT_LT(ShownClearOf(shot, "tryagain", {"continue"}), kAbsent)
        << "a won level offers no second try";
    EXPECT_LT(ShownClearOf(shot, "quit", {"continue"}), kAbsent);
    ASSERT_FALSE(HasFailure());

    ASSERT_TRUE(mGame.Click(At("levelover", "continue")));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsCareerChoices(p); },
                                 &shot, "autopilot_career_choices.png"))
        << "no career choices after level 1";
    ASSERT_TRUE(mGame.Click(At("careerchoices", "offer0")));
    ASSERT_TRUE(mGame.Click(At("careerchoices", "choose")));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsIntro(p); }, &shot))
        << "no intro card for level 2";
    ASSERT_TRUE(mGame.Click(At("levelintro", "letsplay")));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsLevel(p); }, &shot,
                                 "autopilot_level_2.png"))
        << "level 2 did not start";
    ASSERT_TRUE(mGame.Click(At("game", "pausebutton")));
    ASSERT_TRUE(
        mGame.ShootUntil([this](TPicture const& p) { return ShowsPauseScreen(p); }, &shot))
        << "no pause screen";
    ASSERT_TRUE(mGame.Click(At("pause", "quit")));
    ASSERT_TRUE(mDoor.Leave(&error)) << "the pause screen's quit did not come back: " << error;

    int status = mGame.WaitForExit();
    ASSERT_EQ(status, 0) << "the game did not end cleanly within " << kRunLimitMs / 1000
                         << " s of its start\n"
                         << Output();
    std::printf("level 1 played by the computer in %.1f s; the whole run %.1f s\n", playSeconds,
                mRun.ElapsedMs() / 1000.0);

    // Nothing went wrong on the way: the program wrote its start line only.
    std::vector<std::string> lines = OutputLines();
    ASSERT_EQ(lines.size(), 1u) << Output();
    EXPECT_EQ(lines[0].rfind("zarnoby_pellmoor, version ", 0), 0u) << Output();
}

}  // namespace
