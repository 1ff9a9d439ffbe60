// The bar's sections as a play step changes them: a party of three sits in the middle of the
// tavern's bar (a split into three sections) and leaves again (a merge back into one), each
// with the world's station-list rebuild that follows it (goal: under 0.3 ms each in the
// Release build; both run inside a play step and again in replays). And a rollback across a
// split on the tavern's ninth level played online: a restore of a snapshot with other
// sections than the present ones, the bar's sections deleted or made again, plus the 31 steps
// a rollback replays (goal: under 2 ms). The art loads only as GL textures, so this needs an
// X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/bar_bench
#include <benchmark/benchmark.h>

#include "bench_game.h"

#include "platform/platform.h"
#include "levels/level_manager.h"
#include "people/party.h"
#include "play/game_data.h"
#include "play/state_buffer.h"
#include "profile/settings.h"
#include "stations/bar.h"
#include "stations/eating_station.h"

namespace {

constexpr int kBarLevel = 8;
constexpr int kReplaySteps = 31;

TWindowManager* Manager() {
    TWindowManager* manager = qzbench::GameManager("bar_bench");
    if (manager) {
        gSettings->SetCurrentRestaurantByName("medieval");
    }
    return manager;
}

void Seat(TEatingStation* station, bool occupied) {
    for (int seat = 3; seat < 6; ++seat) {
        station->OccupyChair(seat, occupied);
    }
}

void BM_BarSplitAndMerge(benchmark::State& state) {
    if (!Manager()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    bool const split = state.range(0) == 1;
    TGameData world;
    int colours[8] = {0, 1, 2, 3, 4, 0, 1, 2};
    world.mBars.push_back(new TBar(1, colours, TPoint(640, 230), false, nullptr));
    TBar* bar = world.mBars.front();
    world.BuildStationList();
    if (!bar->mStations.front()->mChairs.size()) {
        state.SkipWithError("the tavern's bar art is missing");
        return;
    }
    for (auto _ : state) {
        TEatingStation* station = bar->mStations.front();
        if (split) {
            Seat(station, true);
            bar->SplitEatingStation(station, nullptr);
            world.BuildStationList();
            state.PauseTiming();
            Seat(station, false);
            bar->MergeStations();
            world.BuildStationList();
            state.ResumeTiming();
        } else {
            state.PauseTiming();
            Seat(station, true);
            bar->SplitEatingStation(station, nullptr);
            world.BuildStationList();
            Seat(station, false);
            state.ResumeTiming();
            benchmark::DoNotOptimize(bar->MergeStations());
            world.BuildStationList();
        }
    }
    state.counters["sections"] = double(bar->mStations.size());
}
BENCHMARK(BM_BarSplitAndMerge)->Arg(1)->Arg(0)->ArgName("split");

// Argument 0: back to the one section of before the seat (two deleted); 1: back to the three
// sections of after it (two made again under their saved ids).
void BM_RestoreAcrossASplit(benchmark::State& state) {
    TWindowManager* manager = Manager();
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    qzbench::OpenDummySound();
    gSettings->SetMultiplayer("multi");
    TGame* game = qzbench::OpenGame(manager, "medieval", kBarLevel);
    TGameData* world = game ? game->GetGameData() : nullptr;
    if (!world || world->mBars.empty() || !world->mLevelManager) {
        state.SkipWithError("the tavern's bar level could not be set up online");
        gSettings->SetMultiplayer("single");
        return;
    }
    world->mTutorial.SetActive(false);
    game->StartGamePlay();
    gSettings->mReplaying = false;
    for (int i = 0; i < 20000 && world->mLine.empty(); ++i) {
        world->mLevelManager->mState.mTimeSinceArrival += 10.0f;
        game->UpdatePlay(0.032f, 32);
    }
    TBar* bar = world->mBars.front();
    if (world->mLine.empty() || bar->mStations.size() != 1) {
        state.SkipWithError("no party came to the line");
        qzbench::CloseGame(manager);
        gSettings->SetMultiplayer("single");
        return;
    }
    TStateList whole, split;
    world->SaveGameState(whole);
    TParty* party = world->mLine.front();
    TEatingStation* stools = bar->mStations.front();
    world->HandleSeatParty(0, party->mState.mId, stools->GetStationId(),
                           uint8_t(stools->GetFirstSeat() + 2));
    world->SaveGameState(split);
    size_t const sections = bar->mStations.size();
    bool const rebuilt = state.range(0) == 1;
    TStateList const& from = rebuilt ? whole : split;
    TStateList const& to = rebuilt ? split : whole;
    unsigned const start = gSettings->mGameClock.GetTime();
    bool restored = true;
    gSettings->mReplaying = true;
    for (auto _ : state) {
        state.PauseTiming();
        restored = world->RestoreGameState(from) && restored;
        state.ResumeTiming();
        restored = world->RestoreGameState(to) && restored;
        gSettings->mGameClock.SetTime(start);
        for (int i = 0; i < kReplaySteps; ++i) {
            game->UpdatePlay(0.032f, 32);
        }
    }
    gSettings->mReplaying = false;
    if (!restored) {
        state.SkipWithError("a restore failed");
    }
    state.counters["split_sections"] = double(sections);
    state.counters["sections"] = double(bar->mStations.size());
    for (TStateList* list : {&whole, &split}) {
        for (TStateBufferBase* record : *list) {
            delete record;
        }
    }
    qzbench::CloseGame(manager);
    gSettings->SetMultiplayer("single");
}
BENCHMARK(BM_RestoreAcrossASplit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("rebuilt");

}  // namespace
