// The level world's set-up for the largest demo level, and for an endless level in a fresh
// own diner, on a world that already exists, in milliseconds (goal under 50 ms: it runs
// inside a fade), and one play step of the game's Lua
// interface, in microseconds (goal under 20 us: it runs in every 32-ms step and again for each
// step a rollback replays), with 0 and 4 bursts of the demo's own "fx/heartboost.lua"
// running. The waitress's entry of the Lua state joins the second when the waitress exists.
// QZ_PERF_CONTROL switches a perf record on for the timed steps only (bench_perf.h).
// Needs an X display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/level_world_bench
#include <benchmark/benchmark.h>

#include "bench_demo.h"
#include "bench_perf.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "files/xml_node.h"
#include "levels/restaurant_info.h"
#include "lua/script.h"
#include "people/customer_animations.h"
#include "play/game_data.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"
#include "stations/station.h"

namespace {

constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 600;

TPlatform* Platform() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("level_world_bench");
    static TSettings* sProfile = sPlatform ? qzbench::DemoProfile() : nullptr;
    return sProfile ? sPlatform : nullptr;
}

// The set-up of one level of the current profile's game mode in the named restaurant.
void InitForLevelIn(benchmark::State& state, char const* restaurant, int mode, int level) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TGameLuaAPI* api = TGameLuaAPI::CreateInstance();
    TCustomerAnimationManager::Initialize();
    TSettings* settings = gSettings;
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    settings->SetCurrentRestaurantByName(restaurant);
    settings->mGameMode = mode;
    settings->SetCurrentLevel(level);
    settings->mReplaying = true;  // silent
    TXmlNode globals;
    globals.ParseFile("config/global.xml");
    IStation::mStationIdCounter = 0;
    std::unique_ptr<TGameData> world(new TGameData(&globals, 0, 1, false));
    api->SetGameData(world.get());
    // Once to cache the art.
    world->InitForLevel(&globals);
    if (world->mTables.empty()) {
        state.SkipWithError("the level has no tables: the demo did not load");
    }
    for (auto _ : state) {
        world->InitForLevel(&globals);
    }
    state.counters["tables"] = double(world->mTables.size());
    api->SetGameData(nullptr);
    world.reset();
    TCustomerAnimationManager::Release();
    TGameLuaAPI::DestroyInstance();
}

// Career level 10: the demo's largest career layout.
void BM_InitForLevel(benchmark::State& state) {
    InitForLevelIn(state, "prehistoric", TSettings::kCareerMode, 9);
}
BENCHMARK(BM_InitForLevel)->Unit(benchmark::kMillisecond);

// The hardest endless level in a fresh own diner: its choices' overlays and counter loaded.
void BM_InitForLevelOwnDiner(benchmark::State& state) {
    if (Platform() && gSettings->GetMyDinerGUID().length() == 0) {
        gSettings->CreateNewUser("Bench");
        gSettings->CreateMyDiner("Bench");
        gSettings->PlayedEndlessTutorial();
    }
    InitForLevelIn(state, TSettings::kMyDinerName, TSettings::kEndlessMode, 2);
}
BENCHMARK(BM_InitForLevelOwnDiner)->Unit(benchmark::kMillisecond);

void BM_GameLuaUpdate(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TGameLuaAPI* api = TGameLuaAPI::CreateInstance();
    api->Reset();
    int const effects = int(state.range(0));
    for (int i = 0; i < effects; ++i) {
        api->DoHeartBoost(100 + 150 * i, 300);
    }
    qzbench::TPerfControl& perf = qzbench::TPerfControl::Get();
    perf.Enable();
    for (auto _ : state) {
        api->Update(32);
        // A burst ends itself after half a second: start it again outside the timing, so
        // that the same number of effects runs in every step.
        if (api->GetHeartBoostCount() < size_t(effects)) {
            state.PauseTiming();
            perf.Disable();
            while (api->GetHeartBoostCount() < size_t(effects)) {
                api->DoHeartBoost(100, 300);
            }
            perf.Enable();
            state.ResumeTiming();
        }
    }
    perf.Disable();
    TGameLuaAPI::DestroyInstance();
}
BENCHMARK(BM_GameLuaUpdate)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
