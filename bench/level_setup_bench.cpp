// Setting up a level: TLevelManager::SetupLevel plus MergeLayouts of each demo level, as a
// level starts, with the table and chair art already cached (target: at most 30 ms for the
// largest demo layout in the Release build, inside one frame). The art loads only as GL
// textures, so this needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/level_setup_bench
// The arguments are the level (1 to 10 career, 11 to 13 endless at difficulty 0 to 2) and the
// restaurant (0 the prehistoric one, 1 the tavern).
// BM_LargeLevelStart starts a one-off career level of 10^3, 10^4 and 10^5 groups as play
// starts one: the file read, the set-up, the questions the world asks of every group and the
// first group scheduled. Its time grows with the groups, not with their square.
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "files/file.h"
#include "files/xml_node.h"
#include "levels/level_manager.h"
#include "levels/restaurant_info.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "stations/bar.h"
#include "stations/eating_station.h"
#include "stations/game_lua_api.h"
#include "stations/table.h"

namespace {

constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 600;
// The second argument picks the restaurant.
char const* const kRestaurants[] = {"prehistoric", "medieval"};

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
    char const* const restaurant = kRestaurants[state.range(1)];
    settings->SetCurrentRestaurantByName(restaurant);
    settings->mGameMode = endless ? TSettings::kEndlessMode : TSettings::kCareerMode;
    settings->SetCurrentLevel(endless ? level - 11 : level - 1);
    TLevelManager manager(endless ? TLevelManager::kEndless : TLevelManager::kCareer);
    if (!manager.GetLevelNode()) {
        state.SkipWithError("the demo level is missing");
        return;
    }
    str folder = str::getFormatted("downloads/_default/restaurants/%s/", restaurant);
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
        // The old bars go first, as the level's clean-up deletes them.
        for (TBar* bar : bars) {
            delete bar;
        }
        bars.clear();
        manager.MergeLayouts(&tables, &bars, folder, nullptr);
    }
    state.counters["tables"] = double(tables.size());
    state.counters["chairs"] = double(chairs);
    state.counters["bars"] = double(bars.size());
    for (TTable* table : tables) {
        delete table;
    }
    for (TBar* bar : bars) {
        delete bar;
    }
}

BENCHMARK(BM_SetupLevel)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 13, 1), {0, 1}})
    ->ArgNames({"level", "restaurant"})
    ->Unit(benchmark::kMillisecond);

// The level file of n groups as the level editor writes it (one element a line), in the
// player's folder.
std::string WriteLargeLevel(int n) {
    TXmlNode root("dataroot");
    TXmlNode* career = root.CreateChild("career");
    career->CreateChild("goal")->SetContent("1000");
    for (int i = 1; i <= n; ++i) {
        std::string k = std::to_string(i);
        career->CreateChild(("time" + k).c_str())->SetContent("2000");
        career->CreateChild(("groupDef" + k).c_str())->SetContent("rb");
        career->CreateChild(("groupType" + k).c_str())->SetContent("villager");
        if (i % 10 == 0) {
            career->CreateChild(("groupReservation" + k).c_str())->SetContent("1");
        }
    }
    std::string name = "large_level_" + std::to_string(n) + ".xml";
    std::string path = std::string(TFile::mUserDir.c_str()) + "/" + name;
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          << root.AsString().c_str();
    return "user:" + name;
}

void BM_LargeLevelStart(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    int groups = int(state.range(0));
    TSettings* settings = gSettings;
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    settings->SetCurrentRestaurantByName("prehistoric");
    settings->mGameMode = TSettings::kCareerMode;
    settings->SetOneOffLevelName(WriteLargeLevel(groups).c_str());
    settings->SetLevelMode(TSettings::kExpertLevels);
    // Two stations numbered 1, as reserved tables of a restaurant.
    TEatingStation first(1, 2, false, false, false, nullptr);
    TEatingStation second(1, 4, false, false, false, nullptr);
    std::list<TEatingStation*> stations = {&first, &second};
    int parties = 0;
    for (auto _ : state) {
        TLevelManager manager(TLevelManager::kCareer);
        manager.MaxCustomersPerPartyInLevel();
        manager.SetupTableReservations(stations);
        parties = manager.NumPartiesInLevel();
        manager.StartLevel();
        benchmark::DoNotOptimize(parties);
    }
    settings->SetLevelMode(TSettings::kRegularLevels);
    if (parties != groups) {
        state.SkipWithError("the level was not read whole");
    }
    state.counters["groups"] = double(groups);
    state.counters["reservations"] = double(first.mReservationTimes.size());
}

BENCHMARK(BM_LargeLevelStart)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
