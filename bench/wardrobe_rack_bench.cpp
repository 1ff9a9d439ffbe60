// The wardrobe's face rack on the committed paper-doll folder: ResetCurrentChoices makes the
// rack's tinted pictures with the worn hair over each face, and the palette of the worn face
// (goal: under 16 ms, so a click on a category costs no more than a frame). Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/wardrobe_rack_bench
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include "frontend/wardrobe_buttons.h"
#include "frontend/yozs_closet.h"
#include "levels/restaurant_info.h"
#include "people/clothing.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/window_manager.h"

namespace {

TPlatform* Platform() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("wardrobe_rack_bench");
    static TSettings* sProfile = sPlatform ? qzbench::DemoProfile() : nullptr;
    return sProfile ? sPlatform : nullptr;
}

void BM_WardrobeFaceRack(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    TClothing::GetInstance();
    TYozsCloset closet;
    str cursor;
    while (closet.UpdateLoading(cursor)) {
    }
    closet.SetRackType(4);
    for (auto _ : state) {
        closet.ResetCurrentChoices();
        if (TWindowManager* windows = TWindowManager::GetInstance()) {
            windows->ClearDestroyedWindows();
        }
    }
    int buttons = 0;
    for (int slot = 0; slot < 9; ++slot) {
        TRackButton* button = closet.RackButton(slot);
        buttons += button && button->GetIcon() && button->GetOverlay() ? 1 : 0;
    }
    state.counters["rack_buttons"] = buttons;
    state.counters["swatches"] = closet.GetPaletteCount();
    if (buttons == 0) {
        state.SkipWithError("the demo's faces did not load");
    }
}
BENCHMARK(BM_WardrobeFaceRack)->Unit(benchmark::kMillisecond);

}  // namespace
