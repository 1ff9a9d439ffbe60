// Costs of the string type: shared copies against deep copies, and the two formatting paths.
#include <benchmark/benchmark.h>

#include <string>

#include "base/str.h"

// Each benchmark keeps its result alive through DoNotOptimize on c_str(), so the compiler can't
// drop the work; the two copy runs use the same 256-character source and differ only in the
// gbStrAlwaysUnique switch.
static void BM_StrCopyShared(benchmark::State& state) {
    str source(std::string(256, 'x').c_str());
    for (auto _ : state) {
        str copy(source);
        benchmark::DoNotOptimize(copy.c_str());
    }
}
BENCHMARK(BM_StrCopyShared);

static void BM_StrCopyUnique(benchmark::State& state) {
    str source(std::string(256, 'x').c_str());
    // The switch is global, so it is set after the source is built and put back below, or later
    // benchmarks would run with it on.
    gbStrAlwaysUnique = true;
    for (auto _ : state) {
        str copy(source);
        benchmark::DoNotOptimize(copy.c_str());
    }
    gbStrAlwaysUnique = false;
}
BENCHMARK(BM_StrCopyUnique);

static void BM_StrFormat(benchmark::State& state) {
    std::string text(static_cast<size_t>(state.range(0)), 'y');
    for (auto _ : state) {
        str out = str::getFormatted("%s:%d", text.c_str(), 42);
        benchmark::DoNotOptimize(out.c_str());
    }
}
BENCHMARK(BM_StrFormat)->Arg(64)->Arg(4000)->Arg(8000);

static void BM_StrOverlayAppend(benchmark::State& state) {
    for (auto _ : state) {
        str out;
        unsigned end = 0;
        for (int i = 0; i < 1000; ++i) {
            // The returned position is the next call's start, and only the thousandth piece passes
            // true as the last argument.
            end = out.overlay(static_cast<int>(end), "piece", 5, i == 999);
        }
        benchmark::DoNotOptimize(out.c_str());
    }
}
BENCHMARK(BM_StrOverlayAppend);
