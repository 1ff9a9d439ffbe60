// The loading screens' loaders over the demo's assets: the start-up preloader one
// LoadNextAsset a step with the task's screen invalidation (goals: the worst step under 16 ms,
// so the card's pacing holds, and the whole load under 5 s), and the customer loader for the
// demo restaurant (goal: under 0.5 s). Each run starts from empty preload lists. Needs an X
// display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/preloader_bench
// Counters: steps, mean_ms and worst_ms per step, load_s (the steps' own time) and card_s (the
// card's time at one step per 16 ms, or the step's time where that is longer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench_demo.h"
#include "frontend/preloader.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "people/customer_animations.h"
#include "ui/window_manager.h"

namespace {

typedef std::chrono::steady_clock TClockType;

double Ms(TClockType::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct TLoadRun {
    int steps = 0;
    double total = 0;
    double worst = 0;
    double card = 0;
};

// Steps the loader to its end as its task would.
TLoadRun Run(TPreLoader& loader) {
    TLoadRun run;
    for (bool more = true; more;) {
        TClockType::time_point start = TClockType::now();
        more = loader.LoadNextAsset();
        if (more && TWindowManager::GetInstance()) {
            TWindowManager::GetInstance()->InvalidateScreen();
        }
        double ms = Ms(TClockType::now() - start);
        ++run.steps;
        run.total += ms;
        run.worst = std::max(run.worst, ms);
        run.card += std::max(ms, 16.0);
    }
    return run;
}

bool Ready(benchmark::State& state) {
    static TSettings* sProfile = nullptr;
    if (!qzbench::DemoPlatform("qz-preloader-bench")) {
        state.SkipWithError("needs an X display");
        return false;
    }
    if (!sProfile) {
        sProfile = qzbench::DemoProfile();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        sProfile->SetCurrentRestaurantByName("prehistoric");
    }
    return true;
}

void Report(benchmark::State& state, TLoadRun const& run) {
    state.counters["steps"] = run.steps;
    state.counters["mean_ms"] = run.total / run.steps;
    state.counters["worst_ms"] = run.worst;
    state.counters["load_s"] = run.total / 1000.0;
    state.counters["card_s"] = run.card / 1000.0;
}

void BM_StartUpPreloader(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    TLoadRun worst;
    for (auto _ : state) {
        Preloader_FreeAllAssets();
        TPreLoader loader(true);
        TLoadRun run = Run(loader);
        if (run.worst >= worst.worst) {
            worst = run;
        }
    }
    Report(state, worst);
    Preloader_FreeAllAssets();
}
BENCHMARK(BM_StartUpPreloader)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CustomerLoader(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    TCustomerAnimationManager::Initialize();
    TRestaurantSettings::InitializeRestaurantSettings();
    TLoadRun worst;
    for (auto _ : state) {
        TInGameLoader loader(true);
        TLoadRun run = Run(loader);
        if (run.total >= worst.total) {
            worst = run;
        }
    }
    Report(state, worst);
    Preloader_FreeAllAssets();
    TCustomerAnimationManager::Release();
}
BENCHMARK(BM_CustomerLoader)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
