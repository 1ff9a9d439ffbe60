// The two-player level scan and the game-type chooser. The start-up reads one level file a
// frame, so the figure that counts is the worst single PreLoadLevels call (goal: under 4 ms,
// a quarter of a 16-ms frame), over the demo's files and over the demo's plus 100 level
// files this benchmark writes. The chooser's Update and UpdateDisplay on a list of those
// 100-odd levels: goal under 2 ms. No display is needed:
//   build/bench/bench/mplevel_scan_bench
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/file.h"
#include "levels/restaurant_info.h"
#include "multiplayer/choose_game_type.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "profile/settings.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/window_manager.h"

namespace {

constexpr int kWrittenLevels = 100;
char const kWrittenFolder[] = "downloads/_default/mplevels/bench";

// A copy of the demo's two-player levels, the stone-age diner's catalogue entry and the
// string sheet, as the asset folder of a platform without a display.
std::string const& AssetFolder() {
    static qzbench::TDemoScratch sScratch("mplevel_scan_bench");
    static std::string const sAssets = [] {
        namespace fs = std::filesystem;
        std::string const assets = sScratch.mPath + "/res/assets";
        fs::path const demo = fs::path(QZ_ASSET_ROOT) / "assets";
        fs::create_directories(assets + "/downloads/_default/restaurants/prehistoric");
        fs::copy(demo / "downloads/_default/mplevels", assets + "/downloads/_default/mplevels",
                 fs::copy_options::recursive);
        for (char const* file : {"info.xml", "strings.xml"}) {
            fs::copy(demo / "downloads/_default/restaurants/prehistoric" / file,
                     assets + "/downloads/_default/restaurants/prehistoric/" + file);
        }
        fs::copy(demo / "strings.xml", assets + "/strings.xml");
        for (char const* folder : {"user", "common", "desktop"}) {
            fs::create_directories(sScratch.mPath + "/" + folder);
        }
        return assets;
    }();
    return sAssets;
}

TPlatform* Platform() {
    static TPlatform* sPlatform = [] {
        std::string const assets = AssetFolder();
        std::string const root = assets.substr(0, assets.size() - std::string("/res/assets").size());
        TPlatformFolders folders;
        folders.mResource = root + "/res";
        folders.mUser = root + "/user";
        folders.mCommon = root + "/common";
        folders.mDesktop = root + "/desktop";
        TPlatform* platform = new TPlatform(new TPlatformData(folders, nullptr));
        TScreen* screen = new TScreen();
        platform->GetWindowManager()->SetScreen(screen);
        screen->SetWindowSize(800, 600);
        qzbench::DemoProfile();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        gSettings->SetCurrentRestaurantByName("prehistoric");
        TMultiplayer::CreateInstance();
        return platform;
    }();
    return sPlatform;
}

// Levels like the demo's busy shift, under other names.
void WriteLevels() {
    static bool sWritten = false;
    if (sWritten) {
        return;
    }
    sWritten = true;
    std::ifstream in(AssetFolder() + "/downloads/_default/mplevels/_default/busyshift.xml");
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::create_directories(AssetFolder() + "/" + kWrittenFolder);
    for (int i = 0; i < kWrittenLevels; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%s/level_%03d.xml", kWrittenFolder, i);
        std::ofstream(AssetFolder() + name) << text;
    }
    TFile::ScanForResources();
}

// Whole scans; the counters are the calls of one scan and the slowest and mean call.
void Scan(benchmark::State& state) {
    double worst = 0, total = 0;
    long calls = 0;
    size_t levels = 0;
    for (auto _ : state) {
        TChooseGameType::ReleaseLevels();
        bool more = true;
        while (more) {
            auto start = std::chrono::steady_clock::now();
            more = TChooseGameType::PreLoadLevels();
            double ms = std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count();
            worst = std::max(worst, ms);
            total += ms;
            ++calls;
        }
        levels = TChooseGameType::GetAllLevels().size();
    }
    state.counters["levels"] = double(levels);
    state.counters["calls_per_scan"] = double(calls) / double(state.iterations());
    state.counters["worst_call_ms"] = worst;
    state.counters["mean_call_ms"] = total / double(calls);
}

void BM_ScanDemoLevels(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no platform");
        return;
    }
    Scan(state);
}
BENCHMARK(BM_ScanDemoLevels)->Unit(benchmark::kMillisecond);

void BM_ScanDemoAndHundredLevels(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no platform");
        return;
    }
    WriteLevels();
    Scan(state);
}
BENCHMARK(BM_ScanDemoAndHundredLevels)->Unit(benchmark::kMillisecond);

// The chooser's rows: four buttons with their four texts each, as a screen script makes them.
char const kChooserScript[] = R"(
    local list = { name = "gametypes", x = 20, y = 60, w = 600, h = 290, hslider = false }
    for r = 1, 4 do
        table.insert(list, Button({ name = "button_" .. r, x = 0, y = (r - 1) * 60,
            w = 300, h = 56, type = 1,
            Text({ name = "gamename_" .. r, x = 0, y = 0, w = 300, h = 56 }) }))
        table.insert(list, Text({ name = "gamemode_" .. r, x = 310, y = (r - 1) * 60, w = 90, h = 28 }))
        table.insert(list, Text({ name = "tablemode_" .. r, x = 310, y = (r - 1) * 60 + 28, w = 90, h = 28 }))
        table.insert(list, Text({ name = "difficulty_" .. r, x = 410, y = (r - 1) * 60, w = 90, h = 28 }))
    end
    MakeDialog({ Text({ name = "mppickgametypeinfo", x = 20, y = 10, w = 600, h = 40 }),
                 Button({ name = "ok", x = 20, y = 400, w = 100, h = 40 }),
                 ChooseGameType(list) })
)";

void BM_ChooserUpdate(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no platform");
        return;
    }
    WriteLevels();
    TChooseGameType::ReleaseLevels();
    while (TChooseGameType::PreLoadLevels()) {
    }
    TWindowManager* manager = Platform()->GetWindowManager();
    TModalWindow* modal = new TModalWindow();
    modal->SetName("choosegametype");
    manager->PushModal(modal);
    manager->DoLuaString(modal, kChooserScript);
    TChooseGameType* chooser =
        TWindow::GetCast<TChooseGameType>(modal->GetChildWindow("gametypes", -1));
    if (!chooser) {
        state.SkipWithError("the chooser was not made");
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        chooser->Update();
        chooser->UpdateDisplay();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - start)
                                    .count());
    }
    state.counters["levels"] = double(chooser->GetLevels().size());
    state.counters["worst_ms"] = worst;
    manager->PopModal("choosegametype");
}
BENCHMARK(BM_ChooserUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
