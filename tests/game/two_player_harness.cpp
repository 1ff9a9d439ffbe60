// How a two-player game is started until the game has a lobby: this program runs the game's
// own Main with the profile set up for a demo two-player level (the quick shift unless
// --level names another; its "mpShift" makes it a shift or a team game), either against the
// computer on one machine (--local) or against another copy of itself over an inherited
// socket (--host / --join with --link-fd). Every other argument but "--cheat" is refused.
//
// At its first turn it makes "Player" current when the profile has no player (so no name is
// asked for); once the main menu is up it sets the profile as a two-player game is created.
// Alone it opens the game's modal as Play does; online the session opens the pre-game loader,
// which agrees with the other copy over the socket and opens the level. At each entry into the level-over state it prints one line:
//   result clock C hash H steps S1,...,S13 scores A B
// (the game clock in ms, the world's state hash and its per-step values in hexadecimal, both
// players' scores), so that two runs can be compared.
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/task.h"
#include "frontend/game_main.h"
#include "frontend/main_menu.h"
#include "levels/restaurant_info.h"
#include "multiplayer/choose_game_type.h"
#include "multiplayer/loopback_link.h"
#include "multiplayer/multiplayer.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/score_manager.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"

namespace {

char const kUsage[] =
    "usage: two_player_harness (--local | --host --link-fd=N | --join --link-fd=N) "
    "[--delay-ms=N] [--jitter-ms=N] [--link-seed=N] [--level=FILE] [--cheat[=CODE]]\n";
char const kDefaultLevel[] = "downloads/_default/mplevels/_default/quickshift.xml";
// The main menu's modal window on top, and the menu window in it.
char const kMenuModal[] = "mainmenumodal";
char const kMenuWindow[] = "mainmenuwindow";

enum ERole { kNone, kLocal, kHost, kJoin };

struct TOptions {
    ERole role = kNone;
    int linkFd = -1;
    unsigned delayMs = 0;
    unsigned jitterMs = 0;
    unsigned seed = 1;
    std::string level = kDefaultLevel;
    std::vector<std::string> passOn;  // the game's own arguments
};

// A whole non-negative decimal number within range, else false.
bool Number(char const* text, unsigned long limit, unsigned long* out) {
    if (!*text) {
        return false;
    }
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (*end || text[0] == '-' || value > limit) {
        return false;
    }
    *out = value;
    return true;
}

bool ParseOptions(int argc, char** argv, TOptions* options) {
    auto valueOf = [](char const* arg, char const* name) -> char const* {
        size_t n = std::strlen(name);
        return std::strncmp(arg, name, n) == 0 && arg[n] == '=' ? arg + n + 1 : nullptr;
    };
    bool haveFd = false;
    for (int i = 1; i < argc; ++i) {
        char const* arg = argv[i];
        char const* value = nullptr;
        unsigned long number = 0;
        ERole role = kNone;
        if (std::strcmp(arg, "--local") == 0) {
            role = kLocal;
        } else if (std::strcmp(arg, "--host") == 0) {
            role = kHost;
        } else if (std::strcmp(arg, "--join") == 0) {
            role = kJoin;
        } else if ((value = valueOf(arg, "--link-fd")) != nullptr) {
            if (!Number(value, 1 << 20, &number) || number < 3) {
                return false;
            }
            options->linkFd = int(number);
            haveFd = true;
        } else if ((value = valueOf(arg, "--delay-ms")) != nullptr) {
            if (!Number(value, 60000, &number)) {
                return false;
            }
            options->delayMs = unsigned(number);
        } else if ((value = valueOf(arg, "--jitter-ms")) != nullptr) {
            if (!Number(value, 60000, &number)) {
                return false;
            }
            options->jitterMs = unsigned(number);
        } else if ((value = valueOf(arg, "--link-seed")) != nullptr) {
            if (!Number(value, 0xFFFFFFFFul, &number)) {
                return false;
            }
            options->seed = unsigned(number);
        } else if ((value = valueOf(arg, "--level")) != nullptr) {
            if (!*value) {
                return false;
            }
            options->level = value;
        } else if (std::strcmp(arg, "--cheat") == 0 || valueOf(arg, "--cheat")) {
            options->passOn.push_back(arg);
        } else {
            return false;
        }
        if (role != kNone) {
            if (options->role != kNone) {
                return false;
            }
            options->role = role;
        }
    }
    bool online = options->role == kHost || options->role == kJoin;
    return options->role != kNone && online == haveFd;
}

// The GL library unloads Mesa's driver at exit, and what the driver held then (reached from
// its own globals) is reported as leaked from a module that is gone, which no suppression
// can name. Kept loaded, as the tests keep it by preloading it, the driver's memory stays
// reachable. Called once the window is open, when the driver is loaded.
void KeepTheGlDriverLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            std::string const name = info->dlpi_name ? info->dlpi_name : "";
            std::string const suffix = "_dri.so";
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                static_cast<std::vector<std::string>*>(found)->push_back(name);
            }
            return 0;
        },
        &drivers);
    for (std::string const& driver : drivers) {
        // Never closed: the reference holds it to the end.
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

// Runs on the platform's task list for the program's life: sets the game up once the main
// menu shows, then reports each entry into the level-over state.
class THarnessTask : public TTask {
public:
    explicit THarnessTask(TOptions const& options) : mOptions(options) {}

    bool DoTask() override {
        TWindowManager* windows = TWindowManager::GetInstance();
        if (!windows || !gSettings) {
            return true;
        }
        if (!mPlayerSet) {
            mPlayerSet = true;
            if (gSettings->GetCurrentUser() < 0) {
                gSettings->CreateNewUser("Player");
            }
            // The menu's first tip would stand over the menu the game waits for.
            gSettings->SetBoolSetting("showmenutip", false);
        }
        if (!mStarted && MenuIsUp(windows)) {
            mStarted = true;
            KeepTheGlDriverLoaded();
            StartGame(windows);
        }
        TGameLuaAPI* api = TGameLuaAPI::GetInstance();
        TGameData* world = api ? api->GetGameData() : nullptr;
        int state = world ? world->mGameState : -1;
        if (state == TGame::kStateLevelOverOpen && mLastState != state) {
            Report(world);
        }
        mLastState = state;
        return true;
    }

private:
    static bool MenuIsUp(TWindowManager* windows) {
        TWindow* top = windows->GetTopModalWindow();
        return top && top->GetName() == str(kMenuModal) &&
               TWindow::GetCast<TMainMenu>(top->GetChildWindow(kMenuWindow, -1));
    }

    void StartGame(TWindowManager* windows) {
        TSettings* settings = gSettings;
        if (settings->GetCurrentUser() < 0) {
            settings->CreateNewUser("Player");
        }
        TSettings::SetDefaultGameSettings();
        settings->SetCurrentLevel(0);
        // Set up as the session sets up a chosen game. Online the session opens the loader,
        // which agrees with the other copy and opens the level itself.
        bool const online = mOptions.role != kLocal;
        settings->SetMultiplayer(online ? "multi" : "single");
        TMultiplayer::GetInstance()->CreateGame(GameTypeOf(mOptions.level));
        if (online) {
            return;
        }
        settings->SetMultiplayerLevelTestMode(true);
        TModalWindow* modal = new TModalWindow();
        modal->SetName(TGame::kGameModalName);
        windows->PushModal(modal);
        if (!windows->RunScript(modal, TGame::kGameModalName)) {
            std::fprintf(stderr, "two_player_harness: %s did not open\n", TGame::kGameModalName);
        }
    }

    // The game type of the level in the catalogue's first restaurant, from the definition
    // the level list reads (read now, unless the list has it already).
    static str GameTypeOf(std::string const& level) {
        str const file = level.c_str();
        auto find = [&file]() -> TLevelDefinition const* {
            for (TLevelDefinition const& known : TChooseGameType::GetAllLevels()) {
                if (known.mFile == file) {
                    return &known;
                }
            }
            return nullptr;
        };
        TLevelDefinition const* found = find();
        if (!found) {
            TChooseGameType::LoadLevelFile(file);
            found = find();
        }
        str const restaurant = TRestaurantInfo::GetInstance()->GetTutorialRestaurantName();
        if (!found) {
            std::fprintf(stderr, "two_player_harness: %s is no two-player level\n", level.c_str());
            return str::getFormatted("%s:%s:0,0,0", file.c_str(), restaurant.c_str());
        }
        return str::getFormatted("%s:%s:%d,%d,%d", file.c_str(), restaurant.c_str(),
                                 found->mShiftType, found->mTableType, found->mDifficulty);
    }

    static void Report(TGameData* world) {
        uint64_t steps[TGameData::kNumSaveSteps] = {};
        uint64_t hash = world->GetStateHash(steps);
        std::string line = "result clock " + std::to_string(gSettings->mGameClock.GetTime()) +
                           " hash " + Hex(hash) + " steps ";
        for (int i = 0; i < TGameData::kNumSaveSteps; ++i) {
            line += (i ? "," : "") + Hex(steps[i]);
        }
        TScoreManager* scores = world->mScoreManager;
        line += " scores " + std::to_string(scores ? scores->GetScore(0) : 0) + " " +
                std::to_string(scores ? scores->GetScore(1) : 0);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    static std::string Hex(uint64_t value) {
        char text[20];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
        return text;
    }

    TOptions mOptions;
    bool mPlayerSet = false;
    bool mStarted = false;
    int mLastState = -1;
};

TOptions gOptions;

void HarnessMain(TPlatform* platform, char const* commandLine) {
    platform->AdoptTask(new THarnessTask(gOptions));
    Main(platform, commandLine);
}

}  // namespace

int main(int argc, char** argv) {
    if (!ParseOptions(argc, argv, &gOptions)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (gOptions.role == kHost || gOptions.role == kJoin) {
        std::unique_ptr<TLoopbackLink> link =
            TLoopbackLink::Open(gOptions.linkFd, gOptions.role == kHost, gOptions.delayMs,
                                gOptions.jitterMs, gOptions.seed);
        if (!link) {
            std::fprintf(stderr, "two_player_harness: descriptor %d is no two-player link\n",
                         gOptions.linkFd);
            return 2;
        }
        TMultiplayer::SetStartLink(std::move(link));
    }
    TPlatform::SetConfig("eventlog", "user:events.log");
    std::vector<char*> args = {argv[0]};
    for (std::string& arg : gOptions.passOn) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    QuillomereInit();
    KorvanithExec(int(args.size()) - 1, args.data(), HarnessMain, false);
    return GameExitStatus();
}
