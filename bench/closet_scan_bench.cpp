// The wardrobe's asset scan over the committed paper-doll folder. The loader runs 20 scan
// steps a 16-ms tick, so the figure that counts is the worst tick of 20 steps (goal: under
// 8 ms); the whole scan is reported beside it. No display is needed:
//   build/bench/bench/closet_scan_bench
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "frontend/yozs_closet_assets.h"
#include "levels/restaurant_info.h"
#include "people/clothing.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"

namespace {

// Times a TClosetScan over the demo's assets by calling BuildAssetList until it reports that
// nothing is left. Platform builds the surroundings once, on the first call: the scratch folder is
// a static declared ahead of the platform because the lambda reads its path, and an empty path
// gives null, which makes the benchmark skip. The restaurants are parsed and TClothing is fetched
// here as well, so neither falls into the timed loop.
TPlatform* Platform() {
    static qzbench::TDemoScratch sScratch("closet_scan_bench");
    static TPlatform* sPlatform = []() -> TPlatform* {
        if (sScratch.mPath.empty()) {
            return nullptr;
        }
        TPlatformFolders folders;
        folders.mResource = QZ_ASSET_ROOT;
        folders.mUser = sScratch.mPath + "/user";
        folders.mCommon = sScratch.mPath + "/common";
        folders.mDesktop = sScratch.mPath + "/desktop";
        for (std::string const& f : {folders.mUser, folders.mCommon, folders.mDesktop}) {
            std::filesystem::create_directories(f);
        }
        TPlatform* platform = new TPlatform(new TPlatformData(folders, nullptr));
        qzbench::DemoProfile();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        TClothing::GetInstance();
        return platform;
    }();
    return sPlatform;
}

void BM_ClosetScan(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no platform");
        return;
    }
    TClosetScan scan;
    double worstTick = 0, total = 0;
    size_t items = 0;
    for (auto _ : state) {
        // Each pass starts from a fresh cursor, while the scan object itself is reused across
        // passes.
        str cursor;
        bool more = true;
        auto scanStart = std::chrono::steady_clock::now();
        while (more) {
            auto start = std::chrono::steady_clock::now();
            // The step that ends the scan also ends the tick, so the last tick can be short: 45
            // steps would make ticks of 20, 20 and 5.
            for (int step = 0; step < 20 && more; ++step) {
                more = scan.BuildAssetList(cursor, false);
            }
            worstTick = std::max(worstTick, std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - start)
                                                .count());
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                           scanStart)
                     .count();
        // Reset here so that the counter holds the last pass's items, not a sum over the passes.
        items = 0;
        for (auto const& model : scan.mOutfit) {
            for (TClosetAsset const& category : model) {
                items += category.mItems.size();
            }
        }
    }
    state.counters["items"] = double(items);
    // A mean over the passes, while worst_tick_ms is the single slowest tick of them all.
    state.counters["scan_ms"] = total / double(state.iterations());
    state.counters["worst_tick_ms"] = worstTick;
}
BENCHMARK(BM_ClosetScan)->Unit(benchmark::kMillisecond);

}  // namespace
