// The bar's sections as a play step changes them: a party of three sits in the middle of the
// tavern's bar (a split into three sections) and leaves again (a merge back into one), each
// with the world's station-list rebuild that follows it (goal: under 0.3 ms each in the
// Release build; both run inside a play step and again in replays). The art loads only as GL
// textures, so this needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/bar_bench
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include "platform/platform.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "stations/bar.h"
#include "stations/eating_station.h"

namespace {

TPlatform* Platform() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("bar_bench");
    static TSettings* sProfile = sPlatform ? qzbench::DemoProfile() : nullptr;
    if (sProfile) {
        sProfile->SetCurrentRestaurantByName("medieval");
    }
    return sProfile ? sPlatform : nullptr;
}

void Seat(TEatingStation* station, bool occupied) {
    for (int seat = 3; seat < 6; ++seat) {
        station->OccupyChair(seat, occupied);
    }
}

void BM_BarSplitAndMerge(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    bool const split = state.range(0) == 1;
    TGameData world;
    int colours[8] = {0, 1, 2, 3, 4, 0, 1, 2};
    world.mBars.push_back(new TBar(1, colours, TPoint(640, 230), false, nullptr));
    TBar* bar = world.mBars.front();
    world.BuildStationList();
    if (!bar->mStations.front()->mChairs.size()) {
        state.SkipWithError("the tavern's bar art is missing");
        return;
    }
    for (auto _ : state) {
        TEatingStation* station = bar->mStations.front();
        if (split) {
            Seat(station, true);
            bar->SplitEatingStation(station, nullptr);
            world.BuildStationList();
            state.PauseTiming();
            Seat(station, false);
            bar->MergeStations();
            world.BuildStationList();
            state.ResumeTiming();
        } else {
            state.PauseTiming();
            Seat(station, true);
            bar->SplitEatingStation(station, nullptr);
            world.BuildStationList();
            Seat(station, false);
            state.ResumeTiming();
            benchmark::DoNotOptimize(bar->MergeStations());
            world.BuildStationList();
        }
    }
    state.counters["sections"] = double(bar->mStations.size());
}
BENCHMARK(BM_BarSplitAndMerge)->Arg(1)->Arg(0)->ArgName("split");

}  // namespace
