// One play step, UpdatePlay(0.032, 32), on the demo's busiest career level (level 10, six
// tables) with every table taken and the line full, in microseconds per step (goal: under
// 40 us, so that the whole step of the waitresses, the kitchen and the computer players stays
// within a rollback's budget). The world is rebuilt and warmed up every 200 steps, before the
// waiting parties begin to walk out. As in the game, the customer-animation manager and the
// sound output exist first (SDL's dummy audio unless SDL_AUDIODRIVER names another), what the
// start-up and level loaders hold is loaded (bench_game.h, PreloadLikeTheGame), and
// QZ_PERF_CONTROL switches a perf record on for the timed steps only (bench_perf.h). The art
// loads as GL textures, so this needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/play_step_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench_game.h"
#include "bench_perf.h"

#include "levels/level_manager.h"
#include "levels/restaurant_settings.h"
#include "people/customer_animations.h"
#include "people/party.h"
#include "platform/platform.h"
#include "play/game_data.h"
#include "stations/table.h"

namespace {

// The demo's busiest level, the tavern's level 3 with its drink, dessert and snack stations,
// and its level 8 with a warmth of the fireplace in flight; the benchmark's argument picks one.
struct TBenchLevel {
    char const* mRestaurant;
    int mLevel;
};
constexpr TBenchLevel kLevels[] = {{"prehistoric", 9}, {"medieval", 2}, {"medieval", 7}};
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

// What the game makes at start-up beside the window: the customers' sheets and frames, and
// the sound output, so that customers animate and sounds play as in play.
bool StartLikeTheGame() {
    static bool const sStarted = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        TCustomerAnimationManager::Initialize();
        return TPlatform::GetInstance()->InitSound();
    }();
    return sStarted;
}

void BM_PlayStep(benchmark::State& state) {
    // Opened before the platform, which changes the working folder.
    qzbench::TPerfControl& perf = qzbench::TPerfControl::Get();
    TWindowManager* manager = qzbench::GameManager("play_step_bench");
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    if (!StartLikeTheGame()) {
        state.SkipWithError("no sound output");
        return;
    }
    TGame* game = nullptr;
    int steps = kStepsPerWorld;
    for (auto _ : state) {
        if (steps == kStepsPerWorld) {
            state.PauseTiming();
            perf.Disable();
            if (game) {
                qzbench::CloseGame(manager);
            }
            TBenchLevel const& level = kLevels[state.range(0)];
            if (!game) {
                qzbench::PreloadLikeTheGame(level.mRestaurant, level.mLevel);
            }
            game = qzbench::OpenGame(manager, level.mRestaurant, level.mLevel);
            if (!game || !FillWorld(game)) {
                state.SkipWithError("the busiest level could not be filled");
                break;
            }
            qzbench::CallStaff(game->GetGameData());
            qzbench::StartRadio(game);
            if (state.range(0) == 2 && !qzbench::FeedTheFire(game->GetGameData())) {
                state.SkipWithError("the fire could not be fed");
                break;
            }
            for (int i = 0; i < kWarmUpSteps; ++i) {
                game->UpdatePlay(0.032f, 32);
            }
            steps = 0;
            perf.Enable();
            state.ResumeTiming();
        }
        game->UpdatePlay(0.032f, 32);
        ++steps;
    }
    perf.Disable();
    state.counters["note_groups"] = double(qzbench::NoteGroups(game));
    if (game) {
        qzbench::CloseGame(manager);
    }
}

BENCHMARK(BM_PlayStep)->Unit(benchmark::kMicrosecond)->Iterations(2000)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
