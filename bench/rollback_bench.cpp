// A rollback on the demo's busiest career level (level 10) played as an online game in full
// play: every table taken, the line full, both waitresses driven by the computer. Measured:
// one restore of a snapshot plus the 31 steps of 32 ms a rollback replays after it, with the
// replay flag set (goal: under 2 ms, so that a late event never drops a frame), with effects
// in flight and, in its second case, the celebrity tokens arriving during the replay, each
// giving its target party a heart that party has not been boosted with before; and one
// snapshot taken alone. Reports the records and bytes of a snapshot, and how many snapshots a
// partner 150 ms behind leaves kept. The art loads as GL
// textures, so this needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/rollback_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench_game.h"

#include "levels/level_manager.h"
#include "levels/restaurant_settings.h"
#include "people/autopilot.h"
#include "people/customer_animations.h"
#include "people/interaction.h"
#include "people/party.h"
#include "play/event_manager.h"
#include "play/game_data.h"
#include "play/state_buffer.h"
#include "stations/table.h"

namespace {

// The demo's busiest level, the tavern's level 3 with its drink, dessert and snack stations,
// and its level 8, whose fire is fed as the snapshot is taken; the argument picks one.
struct TBenchLevel {
    char const* mRestaurant;
    int mLevel;
};
constexpr TBenchLevel kLevels[] = {{"prehistoric", 9}, {"medieval", 2}, {"medieval", 7}};
constexpr int kReplaySteps = 31;

// Brings parties in until the line is full, seats one at every table, and plays on with both
// computers driving until the snapshot is due.
TGame* OnlineBusyGame(TWindowManager* manager, TBenchLevel const& level, bool arrivals = false) {
    TCustomerAnimationManager::Initialize();
    // The sound output as the game opens it, so that the set-up's sounds play instead of
    // writing a line each.
    static bool const sSound = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        return TPlatform::GetInstance()->InitSound();
    }();
    (void)sSound;
    qzbench::PreloadLikeTheGame(level.mRestaurant, level.mLevel);
    gSettings->SetMultiplayer("multi");
    TGame* game = qzbench::OpenGame(manager, level.mRestaurant, level.mLevel);
    TGameData* world = game ? game->GetGameData() : nullptr;
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    if (!world || !world->mLevelManager || !places || !world->mYoz[1]) {
        return nullptr;
    }
    world->mTutorial.SetActive(false);
    world->mLevelManager->mState.mDoubleUp = true;
    game->StartGamePlay();
    bool const radio = qzbench::StartRadio(game);
    gSettings->mReplaying = false;
    qzbench::CallStaff(world);
    size_t const lineFull = size_t(places->GetQueueMaximum());
    size_t const wanted = lineFull + world->mTables.size();
    for (int i = 0; i < 20000 && world->mLine.size() < wanted; ++i) {
        world->mLevelManager->mState.mTimeSinceArrival += 10.0f;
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
    game->mAutopilot = true;
    // With the radio on, until its notes fly.
    for (int i = 0; i < 40 || gSettings->mGameClock.GetTime() % TGame::kSnapshotPeriodMs ||
                    (radio && i < 1000 && qzbench::NoteGroups(game) == 0);
         ++i) {
        world->mAutoPilot[1]->Update(0.032f, &game->mEventManager, world);
        game->UpdatePlay(0.032f, 32);
    }
    // Effects in flight: a ring from every other table, stars from the first to the others.
    int n = 0;
    TTable* first = nullptr;
    for (TTable* table : world->mTables) {
        if (!first) {
            first = table;
        } else if (table->mParty && first->mParty) {
            TCelebrityNoise* token = new TCelebrityNoise(
                TVec2(float(first->mLocation.x), float(first->mLocation.y)), 170, 150, 1,
                first->mParty->mState.mId, table->mParty->mState.mId, first->GetStationId(),
                table->GetStationId(), false, 0);
            if (arrivals) {
                // Half way, so that it arrives inside the replayed second.
                token->mState.mTravelTime = 0.5f;
                table->mParty->mState.mHearts = std::min(table->mParty->mState.mHearts, 2);
            }
            world->mInteractions.push_back(token);
        }
        if (n++ % 2 == 0) {
            TPoint at = table->GetNoiseLocation();
            world->mInteractions.push_back(
                new TNoiseRing(TVec2(float(at.x), float(at.y)), 300, 150, 1, false));
        }
    }
    // Where the level has one, a warmth that fires within the replayed second.
    qzbench::FeedTheFire(world);
    return game;
}

size_t Bytes(TStateList const& records) {
    size_t bytes = 0;
    for (TStateBufferBase* record : records) {
        bytes += record->Bytes();
    }
    return bytes;
}

void BM_RestorePlus31Steps(benchmark::State& state) {
    TWindowManager* manager = qzbench::GameManager("rollback_bench");
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TGame* game = OnlineBusyGame(manager, kLevels[state.range(0)], state.range(1) != 0);
    if (!game) {
        state.SkipWithError("the busiest level could not be set up online");
        return;
    }
    TGameData* world = game->GetGameData();
    TSnapShot snapshot(gSettings->mGameClock.GetTime());
    world->SaveGameState(snapshot.mStates);
    unsigned const start = snapshot.mTime;
    gSettings->mReplaying = true;
    for (auto _ : state) {
        world->RestoreGameState(snapshot.mStates);
        gSettings->mGameClock.SetTime(start);
        for (int i = 0; i < kReplaySteps; ++i) {
            game->UpdatePlay(0.032f, 32);
        }
    }
    gSettings->mReplaying = false;
    state.counters["records"] = double(snapshot.mStates.size());
    state.counters["effects"] = double(world->mInteractions.size());
    size_t tokens = 0;
    for (TInteraction* effect : world->mInteractions) {
        tokens += effect->IsKindOf(TCelebrityNoise::ClassId());
    }
    state.counters["tokens_left"] = double(tokens);
    state.counters["note_groups"] = double(qzbench::NoteGroups(game));
    qzbench::CloseGame(manager);
    gSettings->SetMultiplayer("single");
}

void BM_TakeSnapshot(benchmark::State& state) {
    TWindowManager* manager = qzbench::GameManager("rollback_bench");
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TGame* game = OnlineBusyGame(manager, kLevels[state.range(0)]);
    if (!game) {
        state.SkipWithError("the busiest level could not be set up online");
        return;
    }
    TGameData* world = game->GetGameData();
    size_t records = 0;
    for (auto _ : state) {
        TSnapShot snapshot(gSettings->mGameClock.GetTime());
        world->SaveGameState(snapshot.mStates);
        records = snapshot.mStates.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = double(records);
    TStateList one;
    world->SaveGameState(one);
    state.counters["bytes"] = double(Bytes(one));
    state.counters["note_groups"] = double(qzbench::NoteGroups(game));
    // How many snapshots a partner 150 ms behind leaves kept: its records, every 64 ms.
    size_t kept = 0;
    for (int i = 0; i < 200; ++i) {
        unsigned const clock = gSettings->mGameClock.GetTime();
        if (i % 2 == 0 && clock > 150) {
            game->mEventManager.HandleRemoteHeartbeat(clock - 150, world);
        }
        game->mEventManager.UpdatePendingActions(game, world);
        world->mAutoPilot[1]->Update(0.032f, &game->mEventManager, world);
        game->UpdatePlay(0.032f, 32);
        kept = std::max(kept, game->mEventManager.mSnapShots.size());
    }
    state.counters["kept_150ms"] = double(kept);
    for (TStateBufferBase* record : one) {
        delete record;
    }
    qzbench::CloseGame(manager);
    gSettings->SetMultiplayer("single");
}

// Arguments: the level (the demo's busiest, the tavern's third and eighth), and whether the
// tokens arrive during the replay.
BENCHMARK(BM_RestorePlus31Steps)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({2, 0});
BENCHMARK(BM_TakeSnapshot)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
