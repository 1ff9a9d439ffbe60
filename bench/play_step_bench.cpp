// One play step, UpdatePlay(0.032, 32), on the demo's busiest career level (level 10, six
// tables) with every table taken and the line full, in microseconds per step (goal: under
// 40 us, so that the whole step of the waitresses, the kitchen and the computer players stays
// within a rollback's budget). The world is rebuilt and warmed up every 200 steps, before the
// waiting parties begin to walk out. The art loads as GL textures, so this needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/play_step_bench
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_game.h"

#include "levels/level_manager.h"
#include "levels/restaurant_settings.h"
#include "people/party.h"
#include "play/game_data.h"
#include "stations/table.h"

namespace {

constexpr int kBusiestLevel = 9;
constexpr int kStepsPerWorld = 200;
// Steps run before the timing, so that what a world loads on its first steps is not counted.
constexpr int kWarmUpSteps = 50;

// Brings parties in until the line is full, then seats one at every table.
bool FillWorld(TGame* game) {
    TGameData* world = game->GetGameData();
    TLevelManager* levels = world ? world->mLevelManager : nullptr;
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    if (!levels || !places) {
        return false;
    }
    size_t const lineFull = size_t(places->GetQueueMaximum());
    levels->mState.mDoubleUp = true;
    // Play starts at once, without the screens before it.
    game->StartGamePlay();
    size_t const wanted = lineFull + world->mTables.size();
    for (int i = 0; i < 20000 && world->mLine.size() < wanted; ++i) {
        levels->mState.mTimeSinceArrival += 10.0f;  // no waiting between groups
        game->UpdatePlay(0.032f, 32);
    }
    for (TTable* table : world->mTables) {
        for (TParty* party : world->mLine) {
            if (world->CanPartySitAtTable(party, table, true, 0, true)) {
                world->HandleSeatParty(0, party->mState.mId, table->GetStationId(), 0);
                break;
            }
        }
    }
    size_t seated = 0;
    for (TTable* table : world->mTables) {
        seated += table->mParty ? 1 : 0;
    }
    if (seated < world->mTables.size() || world->mLine.size() < lineFull) {
        fprintf(stderr, "%zu of %zu tables taken, %zu parties in line\n", seated,
                world->mTables.size(), world->mLine.size());
        return false;
    }
    return true;
}

void BM_PlayStep(benchmark::State& state) {
    TWindowManager* manager = qzbench::GameManager("play_step_bench");
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TGame* game = nullptr;
    int steps = kStepsPerWorld;
    for (auto _ : state) {
        if (steps == kStepsPerWorld) {
            state.PauseTiming();
            if (game) {
                qzbench::CloseGame(manager);
            }
            game = qzbench::OpenGame(manager, kBusiestLevel);
            if (!game || !FillWorld(game)) {
                state.SkipWithError("the busiest level could not be filled");
                break;
            }
            for (int i = 0; i < kWarmUpSteps; ++i) {
                game->UpdatePlay(0.032f, 32);
            }
            steps = 0;
            state.ResumeTiming();
        }
        game->UpdatePlay(0.032f, 32);
        ++steps;
    }
    if (game) {
        qzbench::CloseGame(manager);
    }
}

BENCHMARK(BM_PlayStep)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
