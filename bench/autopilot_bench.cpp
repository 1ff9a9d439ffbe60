// The computer players on the demo's busiest career level (level 10) in the real game window:
// the play step at fixed 32-ms steps with both waitresses driven by the computer (the local
// one by the autopilot switch, player 1 as a computer opponent), as the mean and the worst
// step in microseconds; and one computer player's decision alone with a full line and every
// table taken, in microseconds (goal under 20 us per call). What the game's loaders hold is
// loaded first, and QZ_BENCH_LEVEL names another level (bench_game.h). The art loads as GL
// textures, so this needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/autopilot_bench
#include <benchmark/benchmark.h>

#include "bench_demo.h"
#include "bench_game.h"

#include <algorithm>
#include <chrono>

#include "base/event.h"
#include "frontend/game_window_types.h"
#include "frontend/lua_functions.h"
#include "frontend/ui_utilities.h"
#include "levels/level_manager.h"
#include "levels/restaurant_info.h"
#include "people/autopilot.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "people/yoz.h"
#include "platform/platform.h"
#include "play/event_manager.h"
#include "play/game.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "stations/eating_station.h"
#include "stations/game_lua_api.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

constexpr int kSteps = 2000;  // 64 s of play
// The level played, unless QZ_BENCH_LEVEL names another (bench_game.h).
constexpr char const* kRestaurant = "prehistoric";
constexpr int kLevel = 9;

TWindowManager* Manager() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("autopilot_bench");
    static TSettings* sProfile = sPlatform ? qzbench::DemoProfile() : nullptr;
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
        TCustomerAnimationManager::Initialize();
        qzbench::PreloadLikeTheGame(kRestaurant, kLevel);
    }
    return sManager;
}

// The game window on career level 10 (or the level QZ_BENCH_LEVEL names), in play, with both
// computer players on.
TGame* OpenLevel(TWindowManager* manager) {
    gSettings->SetCurrentGameMode(TSettings::kCareerMode);
    gSettings->SetLevelMode(TSettings::kRegularLevels);
    qzbench::TBenchLevelChoice const chosen = qzbench::ChosenLevel(kRestaurant, kLevel);
    gSettings->SetCurrentRestaurantByName(chosen.mRestaurant.c_str());
    gSettings->SetCurrentLevel(chosen.mLevel);
    gSettings->mReplaying = false;
    manager->GetScript()->DoLuaString("return function() DoModal('scripts/game.lua') end", -1,
                                      0);
    TWindow* modal = manager->GetTopModalWindow();
    TGame* game = modal ? TWindow::GetCast<TGame>(modal->GetChildWindow(TGame::kGameWindowName,
                                                                        -1))
                        : nullptr;
    if (!game || !game->GetGameData()) {
        return nullptr;
    }
    TGameData* world = game->GetGameData();
    world->mGameState = TGame::kStatePlay;
    world->mTutorial.SetActive(false);
    if (!world->mYoz[1]) {
        world->mYoz[1] = new TYoz(nullptr, world, false, 1, false);
    }
    if (world->mLevelManager) {
        world->mLevelManager->SetAIType(1);
    }
    world->mState.mOpponentStarted = true;
    game->mAutopilot = true;
    return game;
}

void CloseGame(TWindowManager* manager) {
    manager->PopModal(TGame::kGameModalName);
    TEvent idle(TEvent::kIdle, 0, TPoint(0, 0), 0);
    manager->HandleEvent(&idle);
    manager->ClearDestroyedWindows();
}

void BM_PlayStepTwoComputers(benchmark::State& state) {
    TWindowManager* manager = Manager();
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    double total = 0, worst = 0;
    long steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TGame* game = OpenLevel(manager);
        if (!game) {
            state.SkipWithError("\"scripts/game.lua\" built no game window");
            break;
        }
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) {
            auto start = std::chrono::steady_clock::now();
            game->UpdatePlay(0.032f, 32);
            double us = std::chrono::duration<double, std::micro>(
                            std::chrono::steady_clock::now() - start)
                            .count();
            total += us;
            worst = std::max(worst, us);
            ++steps;
        }
        state.PauseTiming();
        CloseGame(manager);
        state.ResumeTiming();
    }
    if (steps) {
        state.counters["mean_us_per_step"] = total / double(steps);
        state.counters["worst_us_per_step"] = worst;
    }
}

BENCHMARK(BM_PlayStepTwoComputers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AutoPilotUpdateFullFloor(benchmark::State& state) {
    TWindowManager* manager = Manager();
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TGame* game = OpenLevel(manager);
    if (!game) {
        state.SkipWithError("\"scripts/game.lua\" built no game window");
        return;
    }
    TGameData* world = game->GetGameData();
    TCustomerSettings types;
    TCustomerDef def = types.CreateCustomerDefinition("villager");
    eCustomerColors colours[2] = {kCustomerRed, kCustomerBlue};
    unsigned short id = 1000;
    // Every table taken by a party reading the menu, and a full line behind.
    for (TEatingStation* table : world->mEatingStations) {
        TParty* party = new TParty(id, 2, colours, def, 0, -1);
        world->mParties.push_back(party);
        world->mLine.push_back(party);
        world->HandleSeatParty(0, id++, table->GetStationId(), uint8_t(table->GetFirstSeat()));
        party->mState.mStateTime = 5.0f;
    }
    for (int i = 0; i < 8; ++i) {
        TParty* party = new TParty(id++, 2, colours, def, 0, -1);
        party->mState.mAge = 5.0f;
        world->mParties.push_back(party);
        world->mLine.push_back(party);
    }
    TAutoPilot* pilot = world->mAutoPilot[0];
    TEventManager events;
    for (auto _ : state) {
        pilot->Update(0.032f, &events, world);
        if (!events.Pending().empty()) {
            state.PauseTiming();
            events.Reset();
            state.ResumeTiming();
        }
    }
    CloseGame(manager);
}

BENCHMARK(BM_AutoPilotUpdateFullFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
