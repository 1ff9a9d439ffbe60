// Plays the demo's level 1 in the real game, as a player starts it, with the computer serving:
// a windowed player's folder, cheat mode (the machine's code, handed to the game and never
// written anywhere), the title's Play, the intro's button, the tutorial skipped, then control+A,
// and nothing more until the level is over. It reads the game's /proc/PID/status and
// /proc/PID/stat: the peak resident size (VmHWM) on the title screen and once the level is
// over, and the processor time of all the game's threads over a stretch of the level played in
// real time, as a percentage of one core. It runs on the X display it is given (DISPLAY).
//
//   level_play GAME [CPU_SECONDS]
//
// Prints "title_vmhwm_kib N", "level_vmhwm_kib N", "level_cpu_percent P" (over CPU_SECONDS,
// 20 unless given, from 5 s after control+A) and "level_seconds S"; exit status 0 when the
// level was played to its end, 1 with a message on standard error otherwise.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/cheat_code.h"
#include "support/game_window.h"
#include "support/screen_layout.h"
#include "support/windowed_profile.h"

namespace {

using qztest::TPicture;
using Clock = std::chrono::steady_clock;

constexpr int kRunLimitMs = 300000;
constexpr int kPatienceMs = 30000;
constexpr int kPollMs = 50;
constexpr int kPlayPollMs = 1000;
constexpr int kWarmUpMs = 5000;

// A field of /proc/PID/status in kB; -1 when it cannot be read.
long StatusKib(pid_t pid, char const* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::string const prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
        }
    }
    return -1;
}

// User and system time of all the process's threads, in clock ticks; -1 when unreadable.
long long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold blanks: the fields are counted after its end.
    std::string::size_type end = text.rfind(')');
    if (end == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(end + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) {
        fields >> skip;
    }
    long long utime = -1, stime = -1;
    fields >> utime >> stime;
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

int Fail(char const* what) {
    std::fprintf(stderr, "level_play: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || !getenv("DISPLAY")) {
        std::fprintf(stderr, "usage: level_play GAME [CPU_SECONDS] (with an X display)\n");
        return 2;
    }
    std::string const program = argv[1];
    int const cpuSeconds = argc > 2 ? std::atoi(argv[2]) : 20;

    qztest::TScreenPlaces places;
    struct {
        char const* script;
        std::vector<char const*> names;
    } const screens[] = {
        {"title", {"background", "playername", "play"}},
        {"levelintro", {"introbackground", "letsplay"}},
        {"game", {"skiptutorial", "pausebutton"}},
        {"levelover", {"overbackground"}},
    };
    for (auto const& screen : screens) {
        if (!places.Load(screen.script, screen.names).empty()) {
            return Fail("the screens' scripts could not be read");
        }
    }
    auto shows = [&](TPicture const& p, char const* script, char const* name) {
        return places.Shows(p, script, name);
    };
    auto lacks = [&](TPicture const& p, char const* script, char const* name) {
        return places.Lacks(p, script, name);
    };

    std::string const code = qztest::MachineCheatCode();
    if (!qztest::EngineAcceptsCheatCode(code)) {
        return Fail("the computed cheat code is refused");
    }
    qztest::TRunLimit run(kRunLimitMs);
    qztest::TGameWindow game(run, kPatienceMs, kPollMs);
    if (!qztest::WriteWindowedProfile(game.Folder().Join("data"))) {
        return Fail("the player's folder could not be written");
    }
    std::filesystem::create_directories(game.Folder().Join("home"));
    run.Start();
    if (!game.Start(program,
                    {"XDG_DATA_HOME=" + game.Folder().Join("data"),
                     "HOME=" + game.Folder().Join("home")},
                    {"--cheat=" + code}) ||
        !game.FindWindow()) {
        return Fail("the game's window did not appear");
    }
    pid_t const pid = game.Pid();

    TPicture shot;
    if (!game.ShootUntil(
            [&](TPicture const& p) {
                return shows(p, "title", "background") && shows(p, "title", "play");
            },
            &shot)) {
        return Fail("no title screen");
    }
    // The title settled: its music started, its pictures loaded.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long const titlePeak = StatusKib(pid, "VmHWM");

    if (!game.Click(places.At("title", "playername")) ||
        !game.Keys({"type", "--delay", "60", "Robin"}) || !game.Click(places.At("title", "play")) ||
        !game.ShootUntil(
            [&](TPicture const& p) {
                return shows(p, "levelintro", "introbackground") &&
                       shows(p, "levelintro", "letsplay");
            },
            &shot)) {
        return Fail("no intro card for level 1");
    }
    if (!game.Click(places.At("levelintro", "letsplay")) ||
        !game.ShootUntil(
            [&](TPicture const& p) {
                return shows(p, "game", "pausebutton") && shows(p, "game", "skiptutorial") &&
                       lacks(p, "levelintro", "introbackground");
            },
            &shot)) {
        return Fail("level 1 did not start with its tutorial");
    }
    if (!game.Click(places.At("game", "skiptutorial")) ||
        !game.ShootUntil(
            [&](TPicture const& p) {
                return shows(p, "game", "pausebutton") && lacks(p, "game", "skiptutorial");
            },
            &shot)) {
        return Fail("the tutorial was not skipped");
    }
    Clock::time_point const play = Clock::now();
    if (!game.Keys({"key", "ctrl+a"})) {
        return Fail("control+A could not be sent");
    }
    // Nothing looks at the window while the processor time is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(kWarmUpMs));
    long long const before = CpuTicks(pid);
    Clock::time_point const from = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(cpuSeconds));
    long long const after = CpuTicks(pid);
    double const seconds = std::chrono::duration<double>(Clock::now() - from).count();
    if (before < 0 || after < 0) {
        return Fail("the game ended during the level");
    }
    if (!game.ShootUntil([&](TPicture const& p) { return shows(p, "levelover", "overbackground"); },
                         &shot, nullptr, kRunLimitMs, kPlayPollMs)) {
        return Fail("level 1 did not end within the run's limit");
    }
    double const levelSeconds = std::chrono::duration<double>(Clock::now() - play).count();
    long const levelPeak = StatusKib(pid, "VmHWM");

    std::printf("title_vmhwm_kib %ld\n", titlePeak);
    std::printf("level_vmhwm_kib %ld\n", levelPeak);
    std::printf("level_cpu_percent %.1f\n",
                double(after - before) / double(sysconf(_SC_CLK_TCK)) / seconds * 100);
    std::printf("level_seconds %.1f\n", levelSeconds);
    return 0;
}
