// The wardrobe's doll on the committed paper-doll folder: SetupModel reads the outfit from the
// profile and dresses the body and seven layers, each tinted from its kept sheet (goal: under
// 16 ms, one frame). Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/closet_model_bench
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include "frontend/yozs_closet.h"
#include "graphics/animated_sprite.h"
#include "people/clothing.h"
#include "platform/platform.h"
#include "profile/settings.h"

namespace {

TPlatform* Platform() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("closet_model_bench");
    static TSettings* sProfile = sPlatform ? qzbench::DemoProfile() : nullptr;
    return sProfile ? sPlatform : nullptr;
}

void BM_ClosetSetupModel(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TClothing::GetInstance();
    TYozsCloset closet;
    for (auto _ : state) {
        closet.SetupModel();
    }
    if (!closet.GetLayer(2) || !closet.GetLayer(2)->GetAnimatedTexture()) {
        state.SkipWithError("the demo's clothes did not load");
    }
}
BENCHMARK(BM_ClosetSetupModel)->Unit(benchmark::kMillisecond);

}  // namespace
