// Buying a new table on the demo's endless shift: TGame::TableUpgrade with the level's next
// table layout (the layout's tables built, the walking grid, the joined tables and the station
// lists taken in again). Goal: under 16 ms, so that buying a table never costs a frame. Between
// runs the shift is restarted as a restart does, untimed. The table art loads only as GL
// textures, so this needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/table_upgrade_bench
#include <benchmark/benchmark.h>

#include "bench_game.h"

#include "levels/level_manager.h"
#include "stations/bar.h"
#include "stations/table.h"

namespace {

// The shift back at its first layout, as the fade after a restart leaves it.
void Restart(TGame* game) {
    TGameData* world = game->GetGameData();
    world->DestroyJoinedTables();
    while (!world->mTables.empty()) {
        delete world->mTables.back();
        world->mTables.pop_back();
    }
    for (TBar* bar : world->mBars) {
        delete bar;
    }
    world->mBars.clear();
    world->mEatingStations.clear();
    game->mUpgrades.Reset();
    world->mLevelManager->RestartLevel();
    game->SetupLevel();
}

void BM_TableUpgrade(benchmark::State& state) {
    TWindowManager* manager = qzbench::GameManager("table_upgrade_bench");
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    if (gSettings->GetNumUsers() == 0) {
        gSettings->CreateNewUser("Bench");
    }
    gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    gSettings->SetLevelMode(TSettings::kRegularLevels);
    gSettings->SetCurrentRestaurantByName("prehistoric");
    gSettings->SetCurrentLevel(0);
    gSettings->PlayedEndlessTutorial();
    manager->GetScript()->DoLuaString("return function() DoModal('scripts/game.lua') end", -1, 0);
    TWindow* modal = manager->GetTopModalWindow();
    TGame* game = modal ? TWindow::GetCast<TGame>(modal->GetChildWindow(TGame::kGameWindowName, -1))
                        : nullptr;
    if (!game || !game->GetGameData() || !game->TableUpgradeAvailable()) {
        state.SkipWithError("the demo's endless shift has no next table layout");
        return;
    }
    size_t const before = game->GetGameData()->mTables.size();
    size_t after = before;
    for (auto _ : state) {
        game->TableUpgrade();
        after = game->GetGameData()->mTables.size();
        state.PauseTiming();
        Restart(game);
        state.ResumeTiming();
    }
    state.counters["tables"] = double(after);
    if (after != before + 1) {
        state.SkipWithError("the upgrade added no table");
    }
    qzbench::CloseGame(manager);
}

BENCHMARK(BM_TableUpgrade)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
