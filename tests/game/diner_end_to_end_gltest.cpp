// The player's own diner in the real program: the built game on an X server of its own with a
// fresh profile, driven by real X input (xdotool) as a player would: the map's diner door, a
// new diner named and furnished, the editor, an endless shift played in the diner by the
// computer (control+A, in cheat mode) for ten seconds, and the way back out through the pause
// screen, the diner screen, the map and the menu's Quit. Where to click and what each screen
// looks like come from the demo's own scripts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/cheat_code.h"
#include "support/front_door.h"
#include "support/game_window.h"
#include "support/private_x_server.h"
#include "support/screen_layout.h"
#include "support/windowed_profile.h"

namespace {

using qztest::Source;
using qztest::TPicture;
using qztest::TPlace;

// The whole run; past it the program is killed by its process id.
constexpr int kRunLimitMs = 120000;
constexpr int kPatienceMs = 30000;
constexpr int kPollMs = 50;
// How long the computer serves in the diner.
constexpr int kPlayMs = 10000;
// Where the valley page puts the diner's door (its page script reads the player's scores,
// so its place is written here rather than read from it).
constexpr int kDoorX = 452;
constexpr int kDoorY = 300;

class DinerEndToEnd : public testing::Test {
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
        ASSERT_TRUE(mGame.Start(QZ_GAME_PROGRAM,
                                qztest::SanitizedEnvironment(Folder().Join("data"),
                                                             Folder().Join("home")),
                                {"--cheat=" + code}));
        ASSERT_TRUE(mGame.FindWindow()) << "the game's window did not appear\n" << Output();
    }

    void LoadLayout() {
        struct {
            char const* script;
            std::vector<char const*> names;
        } const screens[] = {
            {"mydiner/mydinermenu", {"panel", "new", "edit", "play", "back"}},
            {"mydiner/entertext", {"panel", "mydinertextedit", "mydinertextok"}},
            {"choosedifficulty", {"difficultypanel", "easy"}},
            {"levelintro", {"introbackground", "letsplay"}},
            {"game", {"skiptutorial", "pausebutton"}},
            {"pause", {"panel", "quit"}},
        };
        for (auto const& screen : screens) {
            ASSERT_EQ(mPlaces.Load(screen.script, screen.names), "");
        }
        TPlace door;
        door.name = "mydinerbutton";
        door.x = kDoorX;
        door.y = kDoorY;
        for (char const* state : {"a", "b", "c"}) {
            TPicture look;
            ASSERT_TRUE(look.Read(Source(std::string("assets/mydinerui/mapdoor_") + state + ".png")));
            door.w = look.Width();
            door.h = look.Height();
            door.looks.push_back(look);
        }
        mPlaces.Add("valley", door);
        ASSERT_EQ(mDoor.Load(), "");
    }
    qztest::TempDir const& Folder() const { return mGame.Folder(); }
    std::string Output() const { return mGame.Output(); }
    TPlace const& At(std::string const& script, std::string const& name) {
        return mPlaces.At(script, name);
    }
    bool Shows(TPicture const& p, std::string const& script, std::string const& name) {
        return mPlaces.Shows(p, script, name);
    }
    bool Lacks(TPicture const& p, std::string const& script, std::string const& name) {
        return mPlaces.Lacks(p, script, name);
    }

    bool ShowsDoor(TPicture const& p) { return mDoor.ShowsMap(p) && Shows(p, "valley", "mydinerbutton"); }
    // The diner screen; with a diner its buttons for it show too.
    bool ShowsDinerScreen(TPicture const& p, bool withDiner) {
        bool base = Shows(p, "mydiner/mydinermenu", "new") &&
                    Shows(p, "mydiner/mydinermenu", "back") &&
                    Lacks(p, "mydiner/entertext", "mydinertextok");
        if (!withDiner) {
            return base && Lacks(p, "mydiner/mydinermenu", "edit");
        }
        return base && Shows(p, "mydiner/mydinermenu", "edit") &&
               Shows(p, "mydiner/mydinermenu", "play");
    }
    bool ShowsNameDialog(TPicture const& p) {
        return Shows(p, "mydiner/entertext", "panel") &&
               Shows(p, "mydiner/entertext", "mydinertextok");
    }
    bool ShowsDifficulty(TPicture const& p) {
        return Shows(p, "choosedifficulty", "difficultypanel") &&
               Shows(p, "choosedifficulty", "easy");
    }
    bool ShowsIntro(TPicture const& p) {
        return Shows(p, "levelintro", "introbackground") && Shows(p, "levelintro", "letsplay") &&
               Lacks(p, "mydiner/mydinermenu", "new");
    }
    bool ShowsLevel(TPicture const& p) {
        return Shows(p, "game", "pausebutton") && Lacks(p, "levelintro", "letsplay");
    }
    bool ShowsPauseScreen(TPicture const& p) {
        return Shows(p, "pause", "panel") && Shows(p, "pause", "quit");
    }

    // The program's lines, without the sanitizer's notes and the catalogue's note that the
    // new diner's layout (0, which the demo has no restaurant for) is played in its twin's.
    std::vector<std::string> OutputLines() const {
        std::regex const layoutNote(
            "The diner's layout [0-9]+ has no restaurant in the catalogue: it is played in "
            "layout [0-9]+");
        std::vector<std::string> lines;
        for (std::string const& line : qztest::Lines(Output())) {
            if (line == "Suppressions used:" ||
                (!line.empty() && line.find_first_not_of('-') == std::string::npos)) {
                break;
            }
            if (!std::regex_match(line, layoutNote)) {
                lines.push_back(line);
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

TEST_F(DinerEndToEnd, ANewDinerIsNamedFurnishedAndPlayed) {
    TPicture shot;
    std::string error;
    ASSERT_TRUE(mDoor.ToMenu("Robin", &error)) << error;
    ASSERT_TRUE(mGame.Click(mDoor.At("mainmenu_sp", "play")));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsDoor(p); }, &shot,
                                 "diner_map.png"))
        << "no diner door on the map\n"
        << Output();
    ASSERT_TRUE(mDoor.MapSettled());

    // The door, with no diner yet: only "new" and "back".
    ASSERT_TRUE(mGame.Click(At("valley", "mydinerbutton")));
    ASSERT_TRUE(
        mGame.ShootUntil([this](TPicture const& p) { return ShowsDinerScreen(p, false); }, &shot))
        << "the door did not open the diner screen\n"
        << Output();
    ASSERT_TRUE(mGame.Click(At("mydiner/mydinermenu", "new")));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsNameDialog(p); }, &shot))
        << "no name asked for the new diner";
    // The offered name goes, the typed one stays.
    ASSERT_TRUE(mGame.Keys({"key", "--repeat", "30", "--delay", "20", "BackSpace"}));
    ASSERT_TRUE(mGame.Keys({"type", "--delay", "60", "Robin's Grill"}));
    ASSERT_TRUE(mGame.Click(At("mydiner/entertext", "mydinertextok")));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsDinerScreen(p, true); },
                                 &shot, "diner_screen.png"))
        << "the new diner was not shown\n"
        << Output();

    // The editor: after its "random" and "done" the screen shows the diner's saved picture.
    ASSERT_EQ(mPlaces.Load("mydiner/mydinereditor", {"random", "done"}), "");
    ASSERT_EQ(mPlaces.Load("bigok", {"panel", "ok"}), "");
    ASSERT_TRUE(mGame.Click(At("mydiner/mydinermenu", "edit")));
    // A first visit welcomes the player and offers the diner's name again.
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return Shows(p, "bigok", "ok"); },
                                 &shot, "diner_editor_welcome.png"))
        << "the editor's first visit did not welcome the player\n"
        << Output();
    ASSERT_TRUE(mGame.Click(At("bigok", "ok")));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsNameDialog(p); }, &shot))
        << "the first visit did not offer the name\n"
        << Output();
    ASSERT_TRUE(mGame.Click(At("mydiner/entertext", "mydinertextok")));
    ASSERT_TRUE(mGame.ShootUntil(
        [this](TPicture const& p) { return Shows(p, "mydiner/mydinereditor", "done"); },
        &shot))
        << "the editor did not open\n"
        << Output();
    ASSERT_TRUE(mGame.Click(At("mydiner/mydinereditor", "random")));
    ASSERT_TRUE(mGame.Click(At("mydiner/mydinereditor", "done")));
    ASSERT_TRUE(mGame.ShootUntil(
        [this](TPicture const& p) { return ShowsDinerScreen(p, true); }, &shot,
        "diner_screen_saved.png"))
        << "the editor's done did not come back\n"
        << Output();

    // Its endless shift, on the easy choice. A first endless shift is the tutorial's: skipped,
    // the shift starts again in the diner.
    ASSERT_TRUE(mGame.Click(At("mydiner/mydinermenu", "play")));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsDifficulty(p); }, &shot))
        << "no difficulty choice\n"
        << Output();
    ASSERT_TRUE(mGame.Click(At("choosedifficulty", "easy")));
    // Kept as the diner's intro, unless a tutorial's comes first and the diner's replaces it.
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsIntro(p); }, &shot,
                                 "diner_level.png"))
        << "no intro card\n"
        << Output();
    ASSERT_TRUE(mGame.Click(At("levelintro", "letsplay")));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsLevel(p); }, &shot))
        << "the shift did not start\n"
        << Output();
    if (Shows(shot, "game", "skiptutorial")) {
        ASSERT_TRUE(mGame.Click(At("game", "skiptutorial")));
        ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsIntro(p); }, &shot,
                                     "diner_level.png"))
            << "no intro card in the diner\n"
            << Output();
        ASSERT_TRUE(mGame.Click(At("levelintro", "letsplay")));
    }
    ASSERT_TRUE(mGame.ShootUntil(
        [this](TPicture const& p) { return ShowsLevel(p) && Lacks(p, "game", "skiptutorial"); },
        &shot))
        << "the shift in the diner did not start\n"
        << Output();
    ASSERT_TRUE(mGame.Keys({"key", "ctrl+a"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(kPlayMs));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsLevel(p); }, &shot,
                                 "diner_play.png"))
        << "the shift did not last\n"
        << Output();

    ASSERT_TRUE(mGame.Click(At("game", "pausebutton")));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsPauseScreen(p); }, &shot))
        << "no pause screen";
    ASSERT_TRUE(mGame.Click(At("pause", "quit")));
    ASSERT_TRUE(mGame.ShootUntil([this](TPicture const& p) { return ShowsDinerScreen(p, true); },
                                 &shot))
        << "the pause screen's quit did not come back to the diner screen\n"
        << Output();
    ASSERT_TRUE(mGame.Click(At("mydiner/mydinermenu", "back")));
    ASSERT_TRUE(mDoor.Leave(&error)) << error;

    int status = mGame.WaitForExit();
    ASSERT_EQ(status, 0) << "the game did not end cleanly within " << kRunLimitMs / 1000
                         << " s of its start\n"
                         << Output();
    std::printf("the diner's run took %.1f s\n", mRun.ElapsedMs() / 1000.0);
    std::vector<std::string> lines = OutputLines();
    ASSERT_EQ(lines.size(), 1u) << Output();
    EXPECT_EQ(lines[0].rfind("zarnoby_pellmoor, version ", 0), 0u) << Output();
}

}  // namespace
