// Opening the game window on the demo restaurant's first level, as the title screen does
// (DoModal of "scripts/game.lua"): the scene, the world and the intro card, in milliseconds
// from the push of the game's modal to its first frame step in the intro state (goal: under
// 500 ms). The 16 ms the frame step waits for its first turn are skipped on the timer, so only
// the work is measured. The art loads as GL textures, so this needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/game_window_bench
#include <benchmark/benchmark.h>

#include "bench_game.h"

#include "base/timer.h"
#include "play/game_data.h"

namespace {

// The platform's timer with jumps that the benchmark adds by hand.
class TSkippingTimer : public TTimer {
public:
    TSkippingTimer() : mPrevious(qzSetPlatformTimer(this)) {}
    ~TSkippingTimer() override { qzSetPlatformTimer(mPrevious); }
    unsigned GetTime() override {
        return (mPrevious ? mPrevious->GetTime() : mOwn.GetTime()) + mSkipped;
    }
    void Skip(unsigned ms) { mSkipped += ms; }

private:
    TSteadyTimer mOwn;
    unsigned mSkipped = 0;
    TTimer* mPrevious;
};

void BM_OpenGameWindow(benchmark::State& state) {
    TWindowManager* manager = qzbench::GameManager("game_window_bench");
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TSkippingTimer timer;
    for (auto _ : state) {
        TGame* game = qzbench::OpenGame(manager, "prehistoric", 0);
        if (!game || !game->GetGameData()) {
            state.SkipWithError("\"scripts/game.lua\" built no game window");
            break;
        }
        timer.Skip(TGame::kFrameStepMs);
        for (int i = 0; i < 4 && game->GetGameData()->mGameState != TGame::kStateIntroOpen; ++i) {
            qzbench::Idle(manager);
        }
        if (game->GetGameData()->mGameState != TGame::kStateIntroOpen) {
            state.SkipWithError("the intro did not open");
            break;
        }
        state.PauseTiming();
        qzbench::CloseGame(manager);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_OpenGameWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
