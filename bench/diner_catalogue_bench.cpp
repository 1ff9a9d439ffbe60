// The diner editor's catalogue scan over the demo's restaurants and 500 generated item files
// under "downloads/_default/mydiner/". The editor runs the whole scan when it opens (goal:
// under 30 ms); the diner creator runs 20 steps a 16-ms tick, so one step should stay under
// 0.5 ms (the worst, the mean and the last step are reported; the last step also adds the
// regular restaurants' items, and the walk past the last item file and the regular
// restaurants' part of it are reported alone). No display is needed:
//   build/bench/bench/diner_catalogue_bench
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "editors/my_diner_editor.h"
#include "files/file.h"
#include "levels/restaurant_info.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"

namespace {

char const* const kFolders[] = {"floor_gen",        "wall_gen",      "counters_gen/layout_1",
                                "path_gen",         "scenery_gen",   "decor_left_gen",
                                "decor_center_gen", "decor_right_gen", "seating_gen"};

TPlatform* Platform() {
    static qzbench::TDemoScratch sScratch("diner_catalogue_bench");
    static char sBytes[] = "x";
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
        TSettings* settings = qzbench::DemoProfile();
        settings->CreateNewUser("Bench");
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        // 500 item files in the resource map, spread over the folders.
        for (int i = 0; i < 500; ++i) {
            std::string folder = kFolders[i % 9];
            std::string name = "downloads/_default/mydiner/" + folder + "/item" +
                               std::to_string(i) +
                               (folder == "seating_gen" ? "/tables/table1_2top.png" : "/item.png");
            TFile::AddMemoryFile(name.c_str(), sBytes, 1);
        }
        return platform;
    }();
    return sPlatform;
}

double Ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_DinerCatalogueScan(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no platform");
        return;
    }
    TMyDinerEditor editor;
    double total = 0, worstStep = 0, lastStep = 0, steps = 0;
    str cursor;
    str lastItem;
    for (auto _ : state) {
        cursor = str();
        bool more = true;
        auto scanStart = std::chrono::steady_clock::now();
        while (more) {
            lastItem = cursor;
            auto start = std::chrono::steady_clock::now();
            more = editor.LoadAssets(cursor);
            double ms = Ms(start);
            worstStep = std::max(worstStep, ms);
            if (!more) {
                lastStep = std::max(lastStep, ms);
            }
            ++steps;
        }
        total += Ms(scanStart);
    }
    size_t items = 0;
    for (int k = 0; k < TMyDinerEditor::kNumLists; ++k) {
        items += editor.GetAssets(k).size();
        state.counters["list" + std::to_string(k)] = double(editor.GetAssets(k).size());
    }
    // The parts of the last step: the walk past the last item file, the regular restaurants.
    auto start = std::chrono::steady_clock::now();
    editor.ParseAssets(lastItem);
    state.counters["end_of_walk_ms"] = Ms(start);
    start = std::chrono::steady_clock::now();
    editor.LoadRegularRestarauntAssets();
    state.counters["regular_ms"] = Ms(start);
    state.counters["items"] = double(items);
    state.counters["scan_ms"] = total / double(state.iterations());
    state.counters["mean_step_ms"] = total / steps;
    state.counters["worst_step_ms"] = worstStep;
    state.counters["last_step_ms"] = lastStep;
}
BENCHMARK(BM_DinerCatalogueScan)->Unit(benchmark::kMillisecond);

}  // namespace
