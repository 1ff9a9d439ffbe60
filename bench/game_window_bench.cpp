// Opening the game window on the demo restaurant's first level, as the title screen does
// (DoModal of "scripts/game.lua"): the scene, the world and the intro card, in milliseconds
// from the push of the game's modal to its first frame step in the intro state (goal: under
// 500 ms). The 16 ms the frame step waits for its first turn are skipped on the timer, so only
// the work is measured. The art loads as GL textures, so this needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/game_window_bench
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include "base/event.h"
#include "base/timer.h"
#include "frontend/game_window_types.h"
#include "frontend/ui_utilities.h"
#include "levels/restaurant_info.h"
#include "platform/platform.h"
#include "play/game.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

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

TWindowManager* Manager() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("game_window_bench");
    static TSettings* sProfile = sPlatform ? qzbench::DemoProfile() : nullptr;
    static TWindowManager* sManager = nullptr;
    if (sProfile && !sManager) {
        sManager = sPlatform->GetWindowManager();
        if (!sManager->GetScreen()) {
            TScreen* screen = new TScreen();
            sManager->SetScreen(screen);
            screen->SetWindowSize(800, 600);
        }
        TGameLuaAPI::CreateInstance();
        RegisterGameWindowTypes();
        UIUtilities::RegisterUtilities();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
    }
    return sManager;
}

void Idle(TWindowManager* manager) {
    TEvent idle(TEvent::kIdle, 0, TPoint(0, 0), 0);
    manager->HandleEvent(&idle);
}

// Closes the game as its scripts do, so that DoModal returns and the script is free again.
void CloseGame(TWindowManager* manager) {
    manager->PopModal(TGame::kGameModalName);
    Idle(manager);
    manager->ClearDestroyedWindows();
}

void BM_OpenGameWindow(benchmark::State& state) {
    TWindowManager* manager = Manager();
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TSkippingTimer timer;
    gSettings->SetCurrentGameMode(TSettings::kCareerMode);
    gSettings->SetLevelMode(TSettings::kRegularLevels);
    gSettings->SetCurrentRestaurantByName("prehistoric");
    for (auto _ : state) {
        gSettings->SetCurrentLevel(0);
        manager->GetScript()->DoLuaString("return function() DoModal('scripts/game.lua') end",
                                          -1, 0);
        TWindow* modal = manager->GetTopModalWindow();
        TGame* game = modal ? TWindow::GetCast<TGame>(modal->GetChildWindow(
                                  TGame::kGameWindowName, -1))
                            : nullptr;
        if (!game || !game->GetGameData()) {
            state.SkipWithError("\"scripts/game.lua\" built no game window");
            break;
        }
        timer.Skip(TGame::kFrameStepMs);
        for (int i = 0; i < 4 && game->GetGameData()->mGameState != TGame::kStateIntroOpen; ++i) {
            Idle(manager);
        }
        if (game->GetGameData()->mGameState != TGame::kStateIntroOpen) {
            state.SkipWithError("the intro did not open");
            break;
        }
        state.PauseTiming();
        CloseGame(manager);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_OpenGameWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
