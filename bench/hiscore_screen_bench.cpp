// What redrawing the hiscore screen costs when the player steps tables: UpdateText on a server
// table whose ten names are so long that each needs the self-fitting text's smallest size (up
// to nine layouts a name). Goal: under 8 ms, so stepping tables never drops a frame.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_game.h"
#include "frontend/auto_fit_text.h"
#include "online/hiscore_window.h"
#include "online/hiscores.h"
#include "profile/settings.h"

namespace {

std::string LongNames() {
    std::string xml = "<hiscore><scores>";
    for (int i = 0; i < THiscore::kRows; ++i) {
        xml += "<score rank=\"" + std::to_string(i + 1) + "\" score=\"" +
               std::to_string(90000 - i * 100) + "\" name=\"" + std::string(60, char('M' + i)) +
               "\" data=\"lev:" + std::to_string(i) + ";\" anonymous=\"false\"/>";
    }
    return xml + "</scores></hiscore>";
}

void BM_UpdateTextLongServerNames(benchmark::State& state) {
    TWindowManager* manager = qzbench::GameManager("hiscore_screen_bench");
    if (!manager || !gSettings || !gSettings->mHiscores) {
        state.SkipWithError("no X display or no profile");
        return;
    }
    if (!gSettings->mHiscores->ParseScoreData(LongNames().c_str())) {
        state.SkipWithError("the score reply was not read");
        return;
    }
    TModalWindow* modal = new TModalWindow();
    modal->SetName("scripts/hiscores.lua");
    manager->PushModal(modal);
    manager->RunScript(modal, "scripts/hiscores.lua");
    THiscore* screen = TWindow::GetCast<THiscore>(modal->GetChildWindow("hiscores", -1));
    if (!screen || !screen->mNameTexts[THiscore::kRows - 1]) {
        state.SkipWithError("the screen script made no hiscore window with ten rows");
        manager->PopModal("scripts/hiscores.lua");
        return;
    }
    screen->mState = THiscore::kServerShown;
    for (auto _ : state) {
        screen->UpdateText();
        benchmark::ClobberMemory();
    }
    // The names were set and fitted: each is a single line or as small as it gets.
    state.counters["lines_of_last_name"] =
        double(screen->mNameTexts[THiscore::kRows - 1]->GetLineCount());
    manager->PopModal("scripts/hiscores.lua");
}
BENCHMARK(BM_UpdateTextLongServerNames)->Unit(benchmark::kMillisecond);

}  // namespace
