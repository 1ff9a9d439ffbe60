// The game window on the demo, for the benchmarks that open it as the title screen does
// (DoModal of "scripts/game.lua"): the demo platform's window manager with the game's window
// types, the game's Lua interface and the restaurant catalogue; null without an X display.
#pragma once

#include <cstdlib>
#include <string>

#include "bench_demo.h"

#include "base/event.h"
#include "frontend/game_window_types.h"
#include "frontend/lua_functions.h"
#include "frontend/preloader.h"
#include "frontend/ui_utilities.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "people/fireplace_warmth.h"
#include "people/phone_staff.h"
#include "play/game.h"
#include "play/game_data.h"
#include "stations/entertainer.h"
#include "stations/fireplace_station.h"
#include "stations/game_lua_api.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace qzbench {

inline TWindowManager* GameManager(char const* name) {
    static TPlatform* sPlatform = DemoPlatform(name);
    static TSettings* sProfile = sPlatform ? DemoProfile() : nullptr;
    static TWindowManager* sManager = nullptr;
    if (sProfile && !sManager) {
        sManager = sPlatform->GetWindowManager();
        if (!sManager->GetScreen()) {
            TScreen* screen = new TScreen();
            sManager->SetScreen(screen);
            screen->SetWindowSize(800, 600);
        }
        TGameLuaAPI::CreateInstance();
        RegisterGameWindowTypes();
        UIUtilities::RegisterUtilities();
        BindGameLuaGlobals();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
    }
    return sManager;
}

inline void Idle(TWindowManager* manager) {
    TEvent idle(TEvent::kIdle, 0, TPoint(0, 0), 0);
    manager->HandleEvent(&idle);
}

// The restaurant and career level (from 0) a benchmark opens. QZ_BENCH_LEVEL="restaurant:index"
// (the index counting from 0) measures another level, such as "medieval:4", the tavern's level
// of shakes, spills and the mop.
struct TBenchLevelChoice {
    std::string mRestaurant;
    int mLevel;
};
inline TBenchLevelChoice ChosenLevel(char const* restaurant, int level) {
    TBenchLevelChoice chosen{restaurant, level};
    if (char const* other = getenv("QZ_BENCH_LEVEL")) {
        std::string text = other;
        size_t colon = text.find(':');
        if (colon != std::string::npos) {
            chosen.mRestaurant = text.substr(0, colon);
            chosen.mLevel = atoi(text.c_str() + colon + 1);
        }
    }
    return chosen;
}

// What the game has loaded, and holds, before a level plays: once, what the start-up loader
// loads (sounds, the images and animations of its folders, the figures); and the customer
// outfits of the level's restaurant, as the loading card before a level loads them. Without
// them the first arrival of each outfit in the timed steps reads its sheets from disk, which
// play never does. Call it after the customer-animation manager is made (the outfit loader
// makes it anew) and before the game opens.
inline void PreloadLikeTheGame(char const* restaurant, int level) {
    static bool const sStartUp = [] {
        TPreLoader loader(true);
        while (loader.LoadNextAsset()) {
        }
        // Let go while the platform is still whole, as the game's shutdown does.
        std::atexit([] { Preloader_FreeAllAssets(); });
        return true;
    }();
    (void)sStartUp;
    gSettings->SetCurrentRestaurantByName(ChosenLevel(restaurant, level).mRestaurant.c_str());
    TRestaurantSettings::InitializeRestaurantSettings();
    TInGameLoader outfits(true);
    while (outfits.LoadNextAsset()) {
    }
}

// Opens the game at a career level (from 0) of the restaurant, or the one QZ_BENCH_LEVEL
// names; null when the script built none.
inline TGame* OpenGame(TWindowManager* manager, char const* restaurant, int level) {
    TBenchLevelChoice const chosen = ChosenLevel(restaurant, level);
    gSettings->SetCurrentGameMode(TSettings::kCareerMode);
    gSettings->SetLevelMode(TSettings::kRegularLevels);
    gSettings->SetCurrentRestaurantByName(chosen.mRestaurant.c_str());
    gSettings->SetCurrentLevel(chosen.mLevel);
    manager->GetScript()->DoLuaString("return function() DoModal('scripts/game.lua') end", -1, 0);
    TWindow* modal = manager->GetTopModalWindow();
    return modal ? TWindow::GetCast<TGame>(modal->GetChildWindow(TGame::kGameWindowName, -1))
                 : nullptr;
}

// QZ_BENCH_STAFF set: the bus boy and the drink server called for the minute, as the phone
// calls them, so that their steps and records are measured too.
inline void CallStaff(TGameData* world) {
    if (!getenv("QZ_BENCH_STAFF") || !world || !world->mBusBoy || !world->mDrinkServer) {
        return;
    }
    world->mBusBoy->Activate(720, 200, 60.0f, 0);
    world->mDrinkServer->Activate(600, 200, 60.0f);
}

// QZ_BENCH_RADIO="seconds" switches the level's radio on, sending notes to every table at that
// interval, as a "stereo" career pick does; false when it is not asked for.
inline bool StartRadio(TGame* game) {
    char const* interval = getenv("QZ_BENCH_RADIO");
    if (!game || !interval) {
        return false;
    }
    game->EnableStereo(TEntertainer::kRadio, float(atof(interval)));
    return true;
}

// The entertainer's note groups in flight.
inline size_t NoteGroups(TGame* game) {
    TGameData* world = game ? game->GetGameData() : nullptr;
    return world && world->mEntertainer ? world->mEntertainer->mNotes.size() : 0;
}

// The sound output as the game opens it (a dummy device), once, so that a level's sounds play
// instead of writing a line each.
inline bool OpenDummySound() {
    static bool const sSound = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        return TPlatform::GetInstance()->InitSound();
    }();
    return sSound;
}

// Closes the game as its scripts do, so that DoModal returns and the script is free again.
inline void CloseGame(TWindowManager* manager) {
    manager->PopModal(TGame::kGameModalName);
    Idle(manager);
    manager->ClearDestroyedWindows();
}

// Feeds the level's fireplace as the waitress does, its warmth taken into the world's effects:
// false where the level has no fireplace.
inline bool FeedTheFire(TGameData* world) {
    TFireplaceStation* fire = world ? world->mFireplaceStation : nullptr;
    if (!fire || !fire->mState.mEnabled) {
        return false;
    }
    fire->ForceActive();
    if (!fire->ArrivedAtStation(world->mYoz[0], world->mScoreManager, nullptr, 0)) {
        return false;
    }
    world->mInteractions.push_back(fire->OrphanWarmthInteraction());
    return true;
}

}  // namespace qzbench
