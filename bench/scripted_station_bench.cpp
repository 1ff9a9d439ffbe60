// The scripted stations' share of a play step and of a snapshot: TGameLuaAPI::Update with
// four scripted stations on the tavern's first level (goal under 10 us a station: a rollback
// replays up to 31 steps), and the save and restore of a station table of 50 fields (goal
// under 50 us). Needs an X display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/test/bench/scripted_station_bench
#include <benchmark/benchmark.h>

#include "bench_demo.h"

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
#include "stations/simple_station.h"

namespace {

TPlatform* Platform() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("scripted_station_bench");
    static TSettings* sProfile = sPlatform ? qzbench::DemoProfile() : nullptr;
    return sProfile ? sPlatform : nullptr;
}

// The tavern's first level: its bell and three more stations with the bell's hooks.
void BM_LuaUpdateWithScriptedStations(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TGameLuaAPI* api = TGameLuaAPI::CreateInstance();
    TCustomerAnimationManager::Initialize();
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    gSettings->SetCurrentRestaurantByName("medieval");
    gSettings->mGameMode = TSettings::kCareerMode;
    gSettings->SetCurrentLevel(0);
    gSettings->mReplaying = true;  // silent
    api->Reset();
    TXmlNode globals;
    globals.ParseFile("config/global.xml");
    IStation::mStationIdCounter = 0;
    {
        std::unique_ptr<TGameData> world(new TGameData(&globals, 0, 1, false));
        api->SetGameData(world.get());
        world->InitForLevel(&globals);
        world->mTutorial.SetActive(false);
        if (world->mSimpleStations.empty()) {
            state.SkipWithError("the tavern has no scripted station: the demo did not load");
        }
        while (!world->mSimpleStations.empty() && world->mSimpleStations.size() < 4) {
            TSimpleStation* more = new TSimpleStation(0);
            api->GetScript()->DoLuaString(
                // The tavern's own bell loaded the module.
                str::getFormatted("stations[%d].OnUpdate = bell.OnUpdate;\n"
                                  "stations[%d].OnEnter = function (self, yoz) "
                                  "bell.Enter(self) end\n",
                                  int(more->GetStationId()), int(more->GetStationId())),
                -1, 0);
            more->Init();
            world->mSimpleStations.push_back(more);
        }
        for (auto _ : state) {
            api->Update(32);
        }
        state.counters["stations"] = double(world->mSimpleStations.size());
        api->SetGameData(nullptr);
    }
    TCustomerAnimationManager::Release();
    TGameLuaAPI::DestroyInstance();
}
BENCHMARK(BM_LuaUpdateWithScriptedStations)->Unit(benchmark::kMicrosecond);

// 50 fields: numbers whole and not, short strings, and a few small tables.
void BM_SaveAndRestoreStationTable(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TGameLuaAPI* api = TGameLuaAPI::CreateInstance();
    api->Reset();
    IStation::mStationIdCounter = 0;
    {
        TSimpleStation station(0);
        api->GetScript()->DoLuaString(
            str::getFormatted("local s = stations[%d]\n"
                              "for i = 1, 44 do\n"
                              "  if i %% 3 == 0 then s['f' .. i] = 'text ' .. i\n"
                              "  elseif i %% 3 == 1 then s['f' .. i] = i * 0.1\n"
                              "  else s['f' .. i] = {i, i + 1} end\n"
                              "end\n",
                              int(station.GetStationId())),
            -1, 0);
        size_t bytes = 0;
        bool const restore = state.range(0) != 0;
        for (auto _ : state) {
            TStateList records;
            station.SaveState(records);
            TStateCursor at(records);
            if (restore) {
                station.RestoreState(at);
            }
            bytes = records.front()->Bytes();
            for (TStateBufferBase* record : records) {
                delete record;
            }
        }
        state.counters["bytes"] = double(bytes);
    }
    TGameLuaAPI::DestroyInstance();
}
// Argument 0: the save alone.
BENCHMARK(BM_SaveAndRestoreStationTable)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
