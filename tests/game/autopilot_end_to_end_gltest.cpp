// The computer player in the real program: the built game on an X server of its own, in cheat
// mode, is started on the title screen by real X input (xdotool), the waitress is handed to
// the computer with control+A after the tutorial is skipped, and nothing touches the game
// until the first level is over. Then the level-over card, the career choices and the second
// level's intro lead on, and the game is left through the pause screen and the title's Quit.
// Where to click and what each screen looks like come from the demo's own scripts, run in a
// bare Lua state whose window constructors hand back their tables.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lua/lua_compat.h"
#include "support/cheat_code.h"
#include "support/private_x_server.h"
#include "support/screen_tools.h"
#include "support/test_support.h"
#include "support/windowed_profile.h"

extern char** environ;

namespace {

using qztest::Near;
using qztest::RunTool;
using qztest::SleepMs;
using qztest::TPicture;
using qztest::TRgb;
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
// Every third pixel of an image is compared.
constexpr int kSampleStep = 3;
// The part of an image's sampled pixels that must show for it to count as shown, and the part
// below which it counts as absent. A shown image is partly covered by what is drawn on it.
constexpr double kShown = 0.5;
constexpr double kAbsent = 0.2;

std::string Source(std::string const& name) { return std::string(QZ_SOURCE_DIR) + "/" + name; }

// A window of a demo script as it stands on the 800 x 600 frame: its place, its size (a
// button's face, a bitmap's image) and the images it may show (a button's states).
struct TPlace {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<TPicture> looks;
    int CentreX() const { return x + w / 2; }
    int CentreY() const { return y + h / 2; }
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Runs a screen script in a Lua state of its own with only Lua's libraries: MakeDialog keeps
// the tables it is given, the constructors (Button, Text, Bitmap, ...) and every other
// function of the engine return their first argument (0 without one), and the engine's
// constants ("k..." names the scripts do not set) are 0.
char const kBareEngine[] = R"lua(
gDialogs = {}
function MakeDialog(t) table.insert(gDialogs, t) return t end
local loaded = {}
function require(name)
    if not loaded[name] then
        loaded[name] = true
        dofile(gAssets .. "/" .. name)
    end
end
setmetatable(_G, { __index = function(_, name)
    if string.sub(name, 1, 1) == "k" then return 0 end
    return function(first) if first == nil then return 0 end return first end
end })

-- The named window's place on the frame (the sum of its parents'), its size and images.
function FindWindow(name)
    local function walk(t, x, y)
        x = x + (tonumber(rawget(t, "x")) or 0)
        y = y + (tonumber(rawget(t, "y")) or 0)
        if rawget(t, "name") == name then return x, y, t end
        for _, child in ipairs(t) do
            if type(child) == "table" then
                local cx, cy, found = walk(child, x, y)
                if found then return cx, cy, found end
            end
        end
    end
    for _, dialog in ipairs(gDialogs) do
        local x, y, t = walk(dialog, 0, 0)
        if t then
            local w, h, images = t.w or 0, t.h or 0, { t.image }
            if t.graphics then
                images = t.graphics
                for _, child in ipairs(t) do
                    if type(child) == "table" and child.name == "label" then
                        w, h = child.w, child.h
                    end
                end
            end
            return x, y, w, h, images
        end
    end
end
)lua";

class TScriptLayout {
public:
    TScriptLayout() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~TScriptLayout() { lua_close(L); }
    TScriptLayout(TScriptLayout const&) = delete;
    TScriptLayout& operator=(TScriptLayout const&) = delete;

    // Runs the engine's stand-in and the script (a path below the assets); the error when
    // either fails.
    std::string Run(std::string const& script) {
        lua_pushstring(L, Source("assets").c_str());
        lua_setglobal(L, "gAssets");
        std::string path = Source("assets/" + script);
        if (luaL_dostring(L, kBareEngine) != 0 || luaL_dofile(L, path.c_str()) != 0) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return error;
        }
        return "";
    }

    // The window of that name; its name is empty when the script has none.
    TPlace Find(std::string const& name) {
        TPlace place;
        int const top = lua_gettop(L);
        lua_getglobal(L, "FindWindow");
        lua_pushstring(L, name.c_str());
        if (lua_pcall(L, 1, 5, 0) == 0 && lua_isnumber(L, top + 1)) {
            place.name = name;
            place.x = int(lua_tonumber(L, top + 1));
            place.y = int(lua_tonumber(L, top + 2));
            place.w = int(lua_tonumber(L, top + 3));
            place.h = int(lua_tonumber(L, top + 4));
            for (int i = 1; lua_istable(L, top + 5); ++i) {
                lua_rawgeti(L, top + 5, i);
                char const* image = lua_tostring(L, -1);
                std::string file = image ? image : "";
                lua_pop(L, 1);
                if (file.empty()) {
                    break;
                }
                TPicture look;
                if (!look.Read(Source("assets/" + file))) {
                    place.name.clear();
                    break;
                }
                place.looks.push_back(look);
            }
            // A bitmap's size is its image's.
            if (place.w == 0 && !place.looks.empty()) {
                place.w = place.looks[0].Width();
                place.h = place.looks[0].Height();
            }
        }
        lua_settop(L, top);
        return place;
    }

private:
    lua_State* L;
};

// The part of the window's sampled opaque pixels that the screenshot shows as one of its
// images has them (the best image); points that the predicate leaves out are not sampled.
double Shown(TPicture const& shot, TPlace const& place,
             std::function<bool(int, int)> const& sampled = nullptr) {
    double best = 0;
    for (TPicture const& look : place.looks) {
        int samples = 0;
        int matches = 0;
        for (int y = 0; y < std::min(place.h, look.Height()); y += kSampleStep) {
            for (int x = 0; x < std::min(place.w, look.Width()); x += kSampleStep) {
                int sx = place.x + x;
                int sy = place.y + y;
                if (look.Alpha(x, y) < 255 || sx < 0 || sy < 0 || sx >= shot.Width() ||
                    sy >= shot.Height() || (sampled && !sampled(x, y))) {
                    continue;
                }
                ++samples;
                matches += Near(shot.At(sx, sy), look.At(x, y)) ? 1 : 0;
            }
        }
        if (samples > 0) {
            best = std::max(best, double(matches) / samples);
        }
    }
    return best;
}

// The same, for the pixels in which the window's first image differs from what another
// window's first image has at that spot of the screen (what lies under it, or what may stand
// in its place): what tells the two apart.
double ShownOver(TPicture const& shot, TPlace const& place, TPlace const& other) {
    TPicture const& mine = place.looks[0];
    TPicture const& theirs = other.looks[0];
    TPlace first = place;
    first.looks.resize(1);
    return Shown(shot, first, [&](int x, int y) {
        int ox = place.x + x - other.x;
        int oy = place.y + y - other.y;
        return ox < 0 || oy < 0 || ox >= theirs.Width() || oy >= theirs.Height() ||
               theirs.Alpha(ox, oy) < 255 || !Near(mine.At(x, y), theirs.At(ox, oy), 40);
    });
}

// The game, started from its build with its output in a file.
class TGame {
public:
    bool Start(std::string const& dataHome, std::string const& home,
               std::vector<std::string> args, std::string const& outputFile) {
        std::vector<std::string> env = {
            "XDG_DATA_HOME=" + dataHome,
            "HOME=" + home,
            // The game is a sanitized build too: every report ends it with a failure.
            "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:verify_asan_link_order=0",
            "LSAN_OPTIONS=suppressions=" + Source("tests/lsan.supp"),
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1",
        };
        size_t const own = env.size();
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool replaced = false;
            for (size_t i = 0; i < own; ++i) {
                replaced |= entry.compare(0, env[i].find('=') + 1, env[i], 0,
                                          env[i].find('=') + 1) == 0;
            }
            if (!replaced) {
                env.push_back(entry);
            }
        }
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        args.insert(args.begin(), QZ_GAME_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        int rc = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            mPid = -1;
        }
        return mPid > 0;
    }

    // The exit status once the program ended on its own within the time, else -1.
    int WaitForExit(int timeoutMs) {
        for (int waited = 0; mPid > 0 && waited <= timeoutMs; waited += kPollMs) {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            SleepMs(kPollMs);
        }
        return -1;
    }

    void Kill() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
    }

    pid_t Pid() const { return mPid; }

    ~TGame() { Kill(); }

private:
    pid_t mPid = -1;
};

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
        ASSERT_TRUE(qztest::WriteWindowedProfile(mFolder.Join("data")));
        std::filesystem::create_directories(mFolder.Join("home"));
        mStart = Clock::now();
        ASSERT_TRUE(mGame.Start(mFolder.Join("data"), mFolder.Join("home"), {"--cheat=" + code},
                                mFolder.Join("output.txt")));
        std::string found;
        ASSERT_EQ(RunTool({"timeout", std::to_string(kPatienceMs / 1000), "xdotool", "search",
                           "--sync", "--onlyvisible", "--pid", std::to_string(mGame.Pid())},
                          &found),
                  0)
            << "the game's window did not appear\n"
            << Output();
        mWindow = found.substr(0, found.find('\n'));
    }

    // Every window the test clicks or looks for, from the scripts that make them.
    void LoadLayout() {
        struct {
            char const* script;
            std::vector<char const*> names;
        } const screens[] = {
            {"scripts/title.lua", {"background", "playername", "play", "quit"}},
            {"scripts/levelintro.lua", {"introbackground", "letsplay"}},
            {"scripts/game.lua", {"skiptutorial", "pausebutton"}},
            {"scripts/levelover.lua",
             {"overbackground", "yozwin", "yozlose", "continue", "tryagain", "quit"}},
            {"scripts/careerchoices.lua", {"careerchoicesbg", "offer0", "choose"}},
            {"scripts/pause.lua", {"panel", "quit"}},
        };
        for (auto const& screen : screens) {
            TScriptLayout layout;
            std::string error = layout.Run(screen.script);
            ASSERT_EQ(error, "") << screen.script;
            for (char const* name : screen.names) {
                TPlace place = layout.Find(name);
                ASSERT_EQ(place.name, name) << "no window " << name << " in " << screen.script;
                ASSERT_GT(place.w * place.h, 0) << name;
                mPlaces[std::string(screen.script) + ":" + name] = place;
            }
        }
    }
    TPlace const& At(std::string const& script, std::string const& name) {
        return mPlaces.at("scripts/" + script + ".lua:" + name);
    }

    std::string Output() const { return mFolder.ReadFile("output.txt"); }
    int ElapsedMs() const {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mStart)
                       .count());
    }
    int LeftMs() const { return std::max(0, kRunLimitMs - ElapsedMs()); }

    // A screenshot of the game's window, read back.
    bool Shoot(TPicture* picture) {
        std::string shot = mFolder.Join("shot.png");
        return RunTool({"import", "-window", mWindow, shot}) == 0 && picture->Read(shot) &&
               picture->Width() == 800 && picture->Height() == 600;
    }

    // Looks at the window until it shows what the check wants, within the patience and the
    // run's limit, and keeps the last picture (in the artifacts when named).
    bool ShootUntil(std::function<bool(TPicture const&)> const& check, TPicture* picture,
                    char const* keepAs = nullptr, int patienceMs = kPatienceMs,
                    int pollMs = kPollMs) {
        auto const until = Clock::now() + std::chrono::milliseconds(std::min(patienceMs, LeftMs()));
        bool shown = false;
        while (!shown && Clock::now() <= until) {
            shown = Shoot(picture) && check(*picture);
            if (!shown) {
                SleepMs(pollMs);
            }
        }
        if (keepAs && !mFolder.ReadFile("shot.png").empty()) {
            RunTool({"cp", mFolder.Join("shot.png"), qztest::ArtifactPath(keepAs)});
        }
        return shown;
    }

    void Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        ASSERT_EQ(RunTool(args), 0) << args[1];
    }
    void ClickAt(int x, int y) {
        Xdotool({"mousemove", "--window", mWindow, std::to_string(x), std::to_string(y)});
        Xdotool({"click", "1"});
    }
    void Click(TPlace const& place) { ClickAt(place.CentreX(), place.CentreY()); }
    void Keys(std::vector<std::string> args) {
        Xdotool({"windowfocus", "--sync", mWindow});
        Xdotool(args);
    }

    bool Shows(TPicture const& p, std::string const& script, std::string const& name) {
        return Shown(p, At(script, name)) >= kShown;
    }
    bool Lacks(TPicture const& p, std::string const& script, std::string const& name) {
        return Shown(p, At(script, name)) < kAbsent;
    }
    bool ShowsTitle(TPicture const& p) {
        return Shows(p, "title", "background") && Shows(p, "title", "play") &&
               Lacks(p, "game", "pausebutton");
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
    qztest::TempDir mFolder;
    std::map<std::string, TPlace> mPlaces;
    TGame mGame;
    Clock::time_point mStart;
    std::string mWindow;
};

TEST_F(AutopilotEndToEnd, TheComputerWinsTheFirstLevelAndTheGameGoesOnToTheSecond) {
    // A fresh profile has no player, and Play needs one.
    TPicture shot;
    ASSERT_TRUE(ShootUntil([this](TPicture const& p) { return ShowsTitle(p); }, &shot))
        << "no title screen\n"
        << Output();
    Click(At("title", "playername"));
    Keys({"type", "--delay", "60", "Robin"});
    Click(At("title", "play"));
    ASSERT_TRUE(ShootUntil([this](TPicture const& p) { return ShowsIntro(p); }, &shot))
        << "no intro card for level 1\n"
        << Output();
    Click(At("levelintro", "letsplay"));
    ASSERT_TRUE(ShootUntil(
        [this](TPicture const& p) { return ShowsLevel(p) && Shows(p, "game", "skiptutorial"); },
        &shot))
        << "level 1 did not start with its tutorial\n"
        << Output();
    Click(At("game", "skiptutorial"));
    ASSERT_TRUE(ShootUntil(
        [this](TPicture const& p) { return ShowsLevel(p) && Lacks(p, "game", "skiptutorial"); },
        &shot))
        << "the tutorial was not skipped";

    // From here the computer plays alone.
    Clock::time_point const play = Clock::now();
    Keys({"key", "ctrl+a"});
    bool over = ShootUntil([this](TPicture const& p) { return ShowsLevelOver(p); }, &shot,
                           "autopilot_level_over.png", kRunLimitMs, kPlayPollMs);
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

    Click(At("levelover", "continue"));
    ASSERT_TRUE(ShootUntil([this](TPicture const& p) { return ShowsCareerChoices(p); }, &shot,
                           "autopilot_career_choices.png"))
        << "no career choices after level 1";
    Click(At("careerchoices", "offer0"));
    Click(At("careerchoices", "choose"));
    ASSERT_TRUE(ShootUntil([this](TPicture const& p) { return ShowsIntro(p); }, &shot))
        << "no intro card for level 2";
    Click(At("levelintro", "letsplay"));
    ASSERT_TRUE(ShootUntil([this](TPicture const& p) { return ShowsLevel(p); }, &shot,
                           "autopilot_level_2.png"))
        << "level 2 did not start";
    Click(At("game", "pausebutton"));
    ASSERT_TRUE(ShootUntil([this](TPicture const& p) { return ShowsPauseScreen(p); }, &shot))
        << "no pause screen";
    Click(At("pause", "quit"));
    ASSERT_TRUE(ShootUntil([this](TPicture const& p) { return ShowsTitle(p); }, &shot))
        << "the pause screen's quit did not come back to the title";
    Click(At("title", "quit"));

    int status = mGame.WaitForExit(LeftMs());
    if (status < 0) {
        mGame.Kill();
    }
    ASSERT_EQ(status, 0) << "the game did not end cleanly within " << kRunLimitMs / 1000
                         << " s of its start\n"
                         << Output();
    std::printf("level 1 played by the computer in %.1f s; the whole run %.1f s\n", playSeconds,
                ElapsedMs() / 1000.0);

    // Nothing went wrong on the way: the program wrote its start line only.
    std::vector<std::string> lines = OutputLines();
    ASSERT_EQ(lines.size(), 1u) << Output();
    EXPECT_EQ(lines[0].rfind("zarnoby_pellmoor, version ", 0), 0u) << Output();
}

}  // namespace
