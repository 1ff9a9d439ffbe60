// Setting up a level: TLevelManager::SetupLevel plus MergeLayouts of each demo level, as a
// level starts, with the table and chair art already cached (target: at most 30 ms for the
// largest demo layout in the Release build, inside one frame). The art loads only as GL
// textures, so this needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/level_setup_bench
// The argument is the level: 1 to 10 career, 11 to 13 endless at difficulty 0 to 2.
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "levels/level_manager.h"
#include "levels/restaurant_info.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"
#include "stations/table.h"

namespace {

constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 600;
char const* const kRestaurant = "downloads/_default/restaurants/prehistoric/";

TPlatform* Platform() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("level_setup_bench");
    static TSettings* sProfile = sPlatform ? qzbench::DemoProfile() : nullptr;
    return sProfile ? sPlatform : nullptr;
}

void BM_SetupLevel(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    if (!TGameLuaAPI::GetInstance()) {
        TGameLuaAPI::CreateInstance();
    }
    int level = int(state.range(0));
    bool endless = level > 10;
    TSettings* settings = gSettings;
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    settings->SetCurrentRestaurantByName("prehistoric");
    settings->mGameMode = endless ? TSettings::kEndlessMode : TSettings::kCareerMode;
    settings->SetCurrentLevel(endless ? level - 11 : level - 1);
    TLevelManager manager(endless ? TLevelManager::kEndless : TLevelManager::kCareer);
    if (!manager.GetLevelNode()) {
        state.SkipWithError("the demo level is missing");
        return;
    }
    str folder = str(kRestaurant);
    std::list<TTable*> tables;
    std::vector<TBar*> bars;
    // Once to cache the art.
    manager.MergeLayouts(&tables, &bars, folder, nullptr);
    size_t chairs = 0;
    for (TTable* table : tables) {
        chairs += table->mChairs.size();
    }
    if (chairs == 0) {
        state.SkipWithError("the tables have no chairs: the art did not load");
    }
    for (auto _ : state) {
        manager.SetupLevel();
        manager.MergeLayouts(&tables, &bars, folder, nullptr);
    }
    state.counters["tables"] = double(tables.size());
    state.counters["chairs"] = double(chairs);
    for (TTable* table : tables) {
        delete table;
    }
}

BENCHMARK(BM_SetupLevel)->DenseRange(1, 13)->Unit(benchmark::kMillisecond);

}  // namespace
