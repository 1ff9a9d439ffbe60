// The pathfinder on the demo restaurant: its walking map and six tables in two rows of three,
// as its busiest level sets them (goal: under 2 ms for the worst case in the Release build).
// The tables are built from the demo art, which loads only as GL textures, so this needs an X
// display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/pathfinder_bench
// The worst case is the costliest of the trips between the floor's corners, edges, the spaces
// between the tables and the pillar: from the bottom right corner to the top left one. Searches are timed without
// the cache (emptied before each), in one call as a network game runs them, and in 29 ms
// slices through Start and Update.
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "people/pathfinder.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "stations/eating_station.h"

namespace {

constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 600;
char const* const kRestaurant = "downloads/_default/restaurants/prehistoric/";

TPlatform* Platform() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("pathfinder_bench");
    static bool sReady = [] {
        TSettings* settings = sPlatform ? qzbench::DemoProfile() : nullptr;
        if (!settings) {
            return false;
        }
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        settings->SetCurrentRestaurantByName("prehistoric");
        TRestaurantSettings::InitializeRestaurantSettings();
        return true;
    }();
    return sReady ? sPlatform : nullptr;
}

class TBenchTable : public TEatingStation {
public:
    explicit TBenchTable(int seats) : TEatingStation(0, seats, true, false, true, nullptr) {}
    bool HitTest(int, TPoint const&, TTutorial*, unsigned char*) override { return false; }
};

// The six tables of the demo's busiest level: six, four and six seats in the back row, three
// of four in the front row.
struct TFloor {
    std::vector<std::unique_ptr<TBenchTable>> mTables;
    std::list<TEatingStation*> mList;

    bool Build() {
        struct Place {
            int seats, x, y;
        } places[] = {{6, 240, 300}, {4, 420, 300}, {6, 600, 300},
                      {4, 240, 460}, {4, 420, 460}, {4, 600, 460}};
        int colours[8] = {0, 1, 2, 3, 4, 0, 6, 6};
        for (Place const& p : places) {
            str seats = str::getFormatted("%d", p.seats);
            boost::shared_ptr<TAnimatedTexture> info =
                TAnimatedTexture::Get(str(kRestaurant) + "tables/" + seats + "topinfo.anm",
                                      str("table1_") + seats + "top", "");
            if (!info) {
                return false;
            }
            mTables.emplace_back(new TBenchTable(p.seats));
            mTables.back()->Setup(str(kRestaurant) + "chairs/", kRestaurant, info, colours,
                                  TPoint(p.x, p.y), false, false);
            mList.push_back(mTables.back().get());
        }
        return true;
    }
    void Apply() { TPathfinder::SetTables(mList, {}, {}, TRect()); }
};

TFloor* Floor(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return nullptr;
    }
    static TFloor* sFloor = nullptr;
    if (!sFloor) {
        sFloor = new TFloor();
        if (!sFloor->Build()) {
            state.SkipWithError("the demo's tables are missing");
            return nullptr;
        }
    }
    return sFloor;
}

TVec2 const kFrom(760, 570);
TVec2 const kTo(40, 200);

void BM_SetTables(benchmark::State& state) {
    TFloor* floor = Floor(state);
    if (!floor) {
        return;
    }
    for (auto _ : state) {
        floor->Apply();
    }
    benchmark::DoNotOptimize(TPathfinder::GetLayoutVersion());
}

void BM_WorstSearchUnsliced(benchmark::State& state) {
    TFloor* floor = Floor(state);
    if (!floor) {
        return;
    }
    floor->Apply();
    TSettings::GetInstance()->SetMultiplayer("multi");
    TPathfinder p;
    size_t points = 0;
    for (auto _ : state) {
        TPathfinder::ResetCache();
        p.Reset();
        p.Start(kFrom, kTo);
        points = p.GetPoints().size();
    }
    TSettings::GetInstance()->SetMultiplayer("single");
    state.counters["points"] = double(points);
}

void BM_WorstSearchSliced(benchmark::State& state) {
    TFloor* floor = Floor(state);
    if (!floor) {
        return;
    }
    floor->Apply();
    TPathfinder p;
    size_t points = 0;
    int updates = 0;
    for (auto _ : state) {
        TPathfinder::ResetCache();
        p.Reset();
        p.Start(kFrom, kTo);
        TVec2 at = kFrom;
        while (!p.IsDone()) {
            p.Update(at, &at, 1.0f / 60, 300);
            ++updates;
        }
        points = p.GetPoints().size();
    }
    state.counters["points"] = double(points);
    state.counters["updates"] = double(updates) / double(state.iterations());
}

BENCHMARK(BM_SetTables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorstSearchUnsliced)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorstSearchSliced)->Unit(benchmark::kMicrosecond);

}  // namespace
