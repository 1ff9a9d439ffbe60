// The game as a player meets it: the real program on an X server of its own, driven by real X
// input (xdotool's XTest events), seen through screenshots of its window (ImageMagick's
// import), which are kept in build/artifacts/, and heard through SDL's output to a file. The
// player's folder is fresh but for the windowed display: a fresh profile starts full screen,
// and without a window manager the frame would be letterboxed over the whole display. Where
// to click and what each screen looks like come from the demo's own scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "support/front_door.h"
#include "support/game_window.h"
#include "support/private_x_server.h"
#include "support/screen_layout.h"
#include "support/screen_tools.h"
#include "support/windowed_profile.h"

namespace {

using qztest::Near;
using qztest::Source;
using qztest::TPicture;
using qztest::TPlace;
using qztest::TRgb;

// How long the program may take to start or to draw what it was asked for.
constexpr int kPatienceMs = 30000;
// How long the whole run may take, from the start to the end after Quit.
constexpr int kRunMs = 150000;
// Between two looks at the screen while waiting for it to change.
constexpr int kPollMs = 50;

class FrontEnd : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mServer.Display().empty()) << "Xvfb did not start";
        ASSERT_EQ(mDoor.Load(), "");
        struct {
            char const* script;
            std::vector<char const*> names;
        } const screens[] = {
            {"loading", {"background", "card"}},
            {"mainmenu_sp",
             {"play", "quit", "hiscores", "options", "credits", "changeplayer", "playername",
              "wardrobe"}},
            {"yozscloset", {"background", "save", "rackbutton3"}},
            {"chooseplayer", {"panel", "button0", "button1", "button2", "newplayer", "chooseok"}},
            {"entername", {"panel", "nameedit", "enterok"}},
            {"levelintro", {"introbackground", "letsplay"}},
            {"game", {"pausebutton"}},
            {"pause", {"panel", "resume", "quit"}},
            {"hiscores", {"background", "back"}},
            {"options", {"panel", "musiclevelslider", "done"}},
            {"credits", {"background", "creditswindow", "back"}},
        };
        for (auto const& screen : screens) {
            ASSERT_EQ(mPlaces.Load(screen.script, screen.names), "");
        }
        ASSERT_TRUE(qztest::WriteWindowedProfile(Folder().Join("user")));
        mRun.Start();
        // What the game plays is written to a file: 16-bit samples at the mixer's rate.
        std::vector<std::string> env =
            qztest::SanitizedEnvironment(Folder().Join("user"), Folder().Join("home"));
        for (std::string& entry : env) {
            if (entry.rfind("SDL_AUDIODRIVER=", 0) == 0) {
                entry = "SDL_AUDIODRIVER=disk";
            }
        }
        env.push_back("SDL_DISKAUDIOFILE=" + Folder().Join("sound.raw"));
        ASSERT_TRUE(mGame.Start(QZ_GAME_PROGRAM, env, {}));
        ASSERT_TRUE(mGame.FindWindow()) << "the game's window did not appear\n" << Output();
    }

    qztest::TempDir const& Folder() const { return mGame.Folder(); }
    std::string Output() const { return mGame.Output(); }
    TPlace const& At(std::string const& script, std::string const& name) const {
        return mPlaces.At(script, name);
    }
    bool Shows(TPicture const& p, std::string const& script, std::string const& name) const {
        return mPlaces.Shows(p, script, name);
    }
    bool Lacks(TPicture const& p, std::string const& script, std::string const& name) const {
        return mPlaces.Lacks(p, script, name);
    }
    // A look of a button (0 normal, 1 pressed, 2 hover) shown at its place.
    static bool ShowsLook(TPicture const& p, TPlace const& place, size_t look) {
        if (look >= place.looks.size()) {
            return false;
        }
        TPlace one = place;
        one.looks = {place.looks[look]};
        return qztest::Shown(p, one) >= qztest::kShown;
    }
    // Pixels of a rectangle near a colour: the text drawn there.
    static int CountNear(TPicture const& p, TPlace const& place, TRgb c) {
        int count = 0;
        for (int y = place.y; y < place.y + place.h; ++y) {
            for (int x = place.x; x < place.x + place.w; ++x) {
                count += Near(p.At(x, y), c, 24) ? 1 : 0;
            }
        }
        return count;
    }
    bool ShowsIntro(TPicture const& p) const {
        return Shows(p, "levelintro", "introbackground") && Shows(p, "levelintro", "letsplay");
    }
    bool ShowsLevel(TPicture const& p) const {
        return Shows(p, "game", "pausebutton") && Lacks(p, "levelintro", "introbackground") &&
               Lacks(p, "pause", "panel");
    }
    bool ShowsPause(TPicture const& p) const { return Shows(p, "pause", "panel"); }
    bool ShowsPlayers(TPicture const& p) const { return mDoor.ShowsPlayerDialog(p); }
    // An empty slot: the tab's picture, where it differs from the panel, is not there.
    bool NoTab(TPicture const& p, char const* tab) const {
        return qztest::ShownOver(p, At("chooseplayer", tab), At("chooseplayer", "panel")) <
               qztest::kAbsent;
    }
    bool Until(std::function<bool(TPicture const&)> const& check, TPicture* shot,
               char const* keepAs = nullptr) {
        return mGame.ShootUntil(check, shot, keepAs);
    }

    TPrivateXServer mServer{"1024x768x24"};
    qztest::TScreenPlaces mPlaces;
    qztest::TRunLimit mRun{kRunMs};
    qztest::TGameWindow mGame{mRun, kPatienceMs, kPollMs};
    qztest::TFrontDoor mDoor{mGame};
};

TEST_F(FrontEnd, MainMenuPlayAndQuitWithRealInput) {
    TRgb const charcoal{0x2E, 0x2A, 0x27};
    TPicture shot;

    // The loading card over the menu's room while the start-up loads.
    ASSERT_TRUE(mGame.MoveTo(790, 590));
    ASSERT_TRUE(Until([this](TPicture const& p) {
        return Shows(p, "loading", "card") && Shows(p, "loading", "background");
    }, &shot, "front_end_loading.png")) << "the loading card was not drawn\n" << Output();

    // A fresh profile asks for a name: OK comes with the first letter.
    ASSERT_TRUE(Until([this](TPicture const& p) { return mDoor.ShowsNameEntry(p); }, &shot,
                      "front_end_name_entry.png"))
        << "no name entry\n" << Output();
    EXPECT_TRUE(Lacks(shot, "entername", "enterok")) << "OK without a name";
    std::string error;
    ASSERT_TRUE(mDoor.ToMenu("Quince", &error)) << error;

    // The menu greets the player by name; the pointer over Play lights it and the engine's
    // cursor is drawn where it is.
    ASSERT_TRUE(Until([this](TPicture const& p) { return mDoor.ShowsMenu(p); }, &shot,
                      "front_end_menu.png"));
    EXPECT_GT(CountNear(shot, At("mainmenu_sp", "playername"), charcoal), 100)
        << "no name in the welcome";
    TPlace const& play = At("mainmenu_sp", "play");
    int const pointerX = play.x + 30, pointerY = play.y + 36;
    ASSERT_TRUE(mGame.MoveTo(pointerX, pointerY));
    EXPECT_TRUE(Until([&](TPicture const& p) { return ShowsLook(p, play, 2); }, &shot,
                      "front_end_hover.png"))
        << "the button shows no hover state";
    TPicture const& lit = play.looks[2];
    int cursorPixels = 0;
    for (int y = 36; y < 52; ++y) {
        for (int x = 30; x < 40; ++x) {
            cursorPixels += Near(shot.At(play.x + x, play.y + y), lit.At(x, y), 60) ? 0 : 1;
        }
    }
    EXPECT_GT(cursorPixels, 20) << "no cursor at the pointer";

    // A second player, made in the player dialog; the first chosen again.
    ASSERT_TRUE(mGame.Click(At("mainmenu_sp", "changeplayer")));
    ASSERT_TRUE(Until([this](TPicture const& p) { return ShowsPlayers(p); }, &shot,
                      "front_end_player_dialog.png"))
        << "no player dialog";
    EXPECT_TRUE(Shows(shot, "chooseplayer", "button0"));
    EXPECT_TRUE(NoTab(shot, "button1"));
    ASSERT_TRUE(mGame.Click(At("chooseplayer", "newplayer")));
    ASSERT_TRUE(Until([this](TPicture const& p) { return mDoor.ShowsNameEntry(p); }, &shot));
    ASSERT_TRUE(mGame.Click(At("entername", "nameedit")));
    ASSERT_TRUE(mGame.Keys({"type", "--delay", "60", "Basil"}));
    ASSERT_TRUE(Until([this](TPicture const& p) { return Shows(p, "entername", "enterok"); },
                      &shot));
    ASSERT_TRUE(mGame.Click(At("entername", "enterok")));
    ASSERT_TRUE(Until([this](TPicture const& p) {
        return ShowsPlayers(p) && Shows(p, "chooseplayer", "button1");
    }, &shot, "front_end_players.png")) << "the new player has no tab";
    EXPECT_TRUE(NoTab(shot, "button2"));
    ASSERT_TRUE(mGame.Click(At("chooseplayer", "button0")));
    ASSERT_TRUE(mGame.Click(At("chooseplayer", "chooseok")));
    ASSERT_TRUE(Until([this](TPicture const& p) { return mDoor.ShowsMenu(p); }, &shot))
        << "the player dialog did not close";
    ASSERT_TRUE(mDoor.Settled());

    // Play: the intro, the level, the pause screen by its button and by Escape, and its
    // "quit" back to the menu.
    ASSERT_TRUE(mGame.Click(play));
    ASSERT_TRUE(Until([this](TPicture const& p) { return mDoor.ShowsMap(p); }, &shot))
        << "no restaurant map\n" << Output();
    ASSERT_TRUE(mDoor.MapSettled());
    ASSERT_TRUE(Until([this](TPicture const& p) { return mDoor.ShowsMap(p); }, &shot,
                      "front_end_map.png"));
    ASSERT_TRUE(mDoor.PlayFromMap(&error)) << error;
    ASSERT_TRUE(Until([this](TPicture const& p) { return ShowsIntro(p); }, &shot,
                      "front_end_intro.png"))
        << "no intro card\n" << Output();
    ASSERT_TRUE(mGame.Click(At("levelintro", "letsplay")));
    ASSERT_TRUE(Until([this](TPicture const& p) { return ShowsLevel(p); }, &shot,
                      "front_end_level.png"))
        << "the level did not start";
    ASSERT_TRUE(mGame.Click(At("game", "pausebutton")));
    ASSERT_TRUE(Until([this](TPicture const& p) { return ShowsPause(p); }, &shot,
                      "front_end_pause.png"))
        << "the pause button opened no pause screen";
    ASSERT_TRUE(mGame.Keys({"key", "Escape"}));
    ASSERT_TRUE(Until([this](TPicture const& p) { return ShowsLevel(p); }, &shot))
        << "Escape did not close the pause screen";
    ASSERT_TRUE(mGame.Click(At("game", "pausebutton")));
    ASSERT_TRUE(Until([this](TPicture const& p) { return ShowsPause(p); }, &shot));
    ASSERT_TRUE(mGame.Click(At("pause", "quit")));
    ASSERT_TRUE(Until([this](TPicture const& p) { return mDoor.ShowsMap(p); }, &shot))
        << "the pause screen's quit did not come back to the map";
    ASSERT_TRUE(mDoor.MapSettled());
    ASSERT_TRUE(mGame.Click(mDoor.At("chooserestaurant", "back")));
    ASSERT_TRUE(Until([this](TPicture const& p) { return mDoor.ShowsMenu(p); }, &shot,
                      "front_end_back.png"))
        << "the map's back did not come back to the menu";
    ASSERT_TRUE(mDoor.Settled());

    // The hiscore screen, and its "back".
    ASSERT_TRUE(mGame.Click(At("mainmenu_sp", "hiscores")));
    ASSERT_TRUE(Until([this](TPicture const& p) { return Shows(p, "hiscores", "background"); },
                      &shot, "front_end_hiscores.png"))
        << "no hiscore screen\n" << Output();
    ASSERT_TRUE(mGame.Click(At("hiscores", "back")));

    // The options: the music slider dragged from its handle (a new player's 0.75) past its
    // left end, then "done".
    ASSERT_TRUE(Until([this](TPicture const& p) { return mDoor.ShowsMenu(p); }, &shot));
    ASSERT_TRUE(mGame.Click(At("mainmenu_sp", "options")));
    ASSERT_TRUE(Until([this](TPicture const& p) { return Shows(p, "options", "panel"); }, &shot,
                      "front_end_options.png"))
        << "no options dialog\n" << Output();
    TPlace const& music = At("options", "musiclevelslider");
    int const handleX = music.x + 15 + (music.w - 30) * 3 / 4;
    ASSERT_TRUE(mGame.MoveTo(handleX, music.CentreY()));
    ASSERT_TRUE(mGame.Keys({"mousedown", "1"}));
    for (int x = handleX - 20; x > music.x - 40; x -= 20) {
        ASSERT_TRUE(mGame.MoveTo(x, music.CentreY()));
    }
    ASSERT_TRUE(mGame.Keys({"mouseup", "1"}));
    ASSERT_TRUE(mGame.Click(At("options", "done")));

    // The credits rise: the rows' counts of cream text pixels in a later shot match the
    // earlier ones some rows higher up (the sparkles only blur the match).
    TRgb const cream{0xF6, 0xEB, 0xD9};
    auto rows = [&](TPicture const& p) {
        std::vector<int> counts;
        for (int y = 0; y < 600; ++y) {
            int count = 0;
            for (int x = 0; x < 800; ++x) {
                count += Near(p.At(x, y), cream, 30) ? 1 : 0;
            }
            counts.push_back(count);
        }
        return counts;
    };
    // How far the text of the later rows stands above the earlier: the shift that matches
    // the band between the curtain and the button best.
    auto rise = [](std::vector<int> const& before, std::vector<int> const& after) {
        int best = 0;
        long bestDifference = -1;
        for (int d = 0; d <= 80; ++d) {
            long difference = 0;
            for (int y = 150; y < 450; ++y) {
                difference += std::abs(before[size_t(y)] - after[size_t(y - d)]);
            }
            if (bestDifference < 0 || difference < bestDifference) {
                bestDifference = difference;
                best = d;
            }
        }
        return best;
    };
    ASSERT_TRUE(Until([this](TPicture const& p) { return mDoor.ShowsMenu(p); }, &shot));
    ASSERT_TRUE(mGame.Click(At("mainmenu_sp", "credits")));
    ASSERT_TRUE(Until([&](TPicture const& p) {
        std::vector<int> counts = rows(p);
        return Shows(p, "credits", "back") &&
               *std::max_element(counts.begin() + 150, counts.begin() + 450) > 40;
    }, &shot)) << "no credits screen\n" << Output();
    std::vector<int> const before = rows(shot);
    ASSERT_TRUE(Until([&](TPicture const& p) { return rise(before, rows(p)) >= 10; }, &shot,
                      "front_end_credits.png"))
        << "the credits did not move up";
    ASSERT_TRUE(mGame.Click(At("credits", "back")));

    // Quit ends the program, cleanly.
    ASSERT_TRUE(mDoor.Leave(&error)) << error;
    EXPECT_EQ(mGame.WaitForExit(), 0) << Output();

    // The buttons and the menu's music were heard: the sound output carries more than
    // silence.
    std::string sound = Folder().ReadFile("sound.raw");
    int loudest = 0;
    for (size_t i = 0; i + 1 < sound.size(); i += 2) {
        int16_t sample = int16_t(uint8_t(sound[i]) | (uint8_t(sound[i + 1]) << 8));
        loudest = std::max(loudest, std::abs(int(sample)));
    }
    EXPECT_GT(loudest, 2000) << sound.size() << " bytes of sound output";

    // Nothing went wrong on the way: no script error, missing asset or string, no sanitizer
    // report; SDL's file output announces itself.
    std::vector<std::string> lines = qztest::Lines(Output());
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](std::string const& line) {
                                   return line.rfind("CRITICAL: You are using the SDL disk", 0) ==
                                              0 ||
                                          line.rfind("CRITICAL:  Writing to file", 0) == 0;
                               }),
                lines.end());
    ASSERT_EQ(lines.size(), 1u) << Output();
    EXPECT_EQ(lines[0].rfind("zarnoby_pellmoor, version ", 0), 0u) << Output();

    // Both players are kept, and the one chosen last is the current one next time.
    EXPECT_EQ(qztest::PlayersOf(Folder().Join("user")),
              (std::vector<std::string>{"Quince", "Basil"}));
    EXPECT_EQ(qztest::CurrentPlayerOf(Folder().Join("user")), "Quince");
    // The music level set in the options was kept for that player.
    EXPECT_EQ(qztest::CurrentPlayerIntOf(Folder().Join("user"), "musiclevel", 750), 0);
}

// The wardrobe's rack (scripts/yozscloset.lua): the wardrobe stands at (92, 185), the rack's
// columns are centred 90 apart from 408 in it and its rows start 80 apart from 5; the tray
// opens at the worn item plus (-68, 66), its swatches 34 apart from 32 at 12 in it.
TPlace RackSlot(int slot) {
    TPlace place;
    place.x = 92 + 408 + (slot % 3) * 90 - 32;
    place.y = 185 + 5 + (slot / 3) * 80;
    place.w = place.h = 64;
    return place;
}
TPlace Swatch(int rackSlot, int place) {
    TPlace slot = RackSlot(rackSlot), swatch;
    swatch.x = slot.x - 68 + place * 34 + 32 - 16;
    swatch.y = slot.y + 66 + 12;
    swatch.w = swatch.h = 32;
    return swatch;
}
// The doll's left sleeve in the wardrobe (the apron covers her middle), and the waitress
// where a level starts her.
TPlace const kClosetTorso{"sleeve", 152, 300, 16, 20, {}};
TPlace const kPlayTorso{"torso", 360, 150, 80, 70, {}};

TEST_F(FrontEnd, TheTopAndColourPickedInTheWardrobeAreWornInPlay) {
    TPicture shot;
    std::string error;
    ASSERT_TRUE(Until([this](TPicture const& p) { return mDoor.ShowsNameEntry(p); }, &shot))
        << "no name entry\n" << Output();
    ASSERT_TRUE(mDoor.ToMenu("Quince", &error)) << error;
    ASSERT_TRUE(Until([this](TPicture const& p) { return mDoor.ShowsMenu(p); }, &shot));
    ASSERT_TRUE(mDoor.Settled());

    // Into the wardrobe; the first visit's tip goes with Return, then the tops' rack shows.
    ASSERT_TRUE(mGame.Click(At("mainmenu_sp", "wardrobe")));
    TPlace const& tops = At("yozscloset", "rackbutton3");
    auto rack = [&](TPicture const& p) {
        return Shows(p, "yozscloset", "background") && ShowsLook(p, tops, 1);
    };
    ASSERT_TRUE(Until([this](TPicture const& p) {
        return Lacks(p, "mainmenu_sp", "play") && Lacks(p, "yozscloset", "save");
    }, &shot)) << "no tip over the wardrobe";
    bool shown = false;
    for (int tries = 0; tries < 3 && !shown; ++tries) {
        ASSERT_TRUE(mGame.Keys({"key", "Return"}));
        shown = mGame.ShootUntil(rack, &shot, nullptr, 5000, kPollMs);
    }
    ASSERT_TRUE(shown) << "the tops' rack did not show\n" << Output();
    TRgb const before = shot.At(kClosetTorso.CentreX(), kClosetTorso.CentreY());

    // A top, then its palette's second colour: the doll wears it.
    ASSERT_TRUE(mGame.Click(RackSlot(1)));
    ASSERT_TRUE(mGame.Click(Swatch(1, 1)));
    TRgb worn{0, 0, 0};
    ASSERT_TRUE(Until([&](TPicture const& p) {
        worn = p.At(kClosetTorso.CentreX(), kClosetTorso.CentreY());
        return !Near(worn, before, 24);
    }, &shot, "wardrobe_rack.png")) << "the doll still wears her first top "
                                     << qztest::Text(before) << "\n" << Output();
    EXPECT_GT(CountNear(shot, kClosetTorso, worn), 120) << "the sleeve is not one colour";

    // Saved; the next level's waitress wears it.
    ASSERT_TRUE(mGame.Click(At("yozscloset", "save")));
    ASSERT_TRUE(Until([this](TPicture const& p) { return mDoor.ShowsMenu(p); }, &shot))
        << "the wardrobe did not close";
    ASSERT_TRUE(mDoor.Settled());
    ASSERT_TRUE(mGame.Click(At("mainmenu_sp", "play")));
    ASSERT_TRUE(mDoor.PlayFromMap(&error)) << error;
    ASSERT_TRUE(Until([this](TPicture const& p) { return ShowsIntro(p); }, &shot))
        << "no intro card\n" << Output();
    ASSERT_TRUE(mGame.Click(At("levelintro", "letsplay")));
    ASSERT_TRUE(Until([this](TPicture const& p) { return ShowsLevel(p); }, &shot,
                      "wardrobe_in_play.png"))
        << "the level did not start";
    EXPECT_GT(CountNear(shot, kPlayTorso, worn), 40)
        << "the waitress does not wear the colour picked";
    EXPECT_LT(CountNear(shot, kPlayTorso, before), 30) << "the waitress wears her old top";

    ASSERT_TRUE(mGame.Click(At("game", "pausebutton")));
    ASSERT_TRUE(Until([this](TPicture const& p) { return ShowsPause(p); }, &shot));
    ASSERT_TRUE(mGame.Click(At("pause", "quit")));
    ASSERT_TRUE(mDoor.Leave(&error)) << error;
    EXPECT_EQ(mGame.WaitForExit(), 0) << Output();
    std::cout << "the wardrobe's run took " << mRun.ElapsedMs() << " ms\n";
}

}  // namespace
