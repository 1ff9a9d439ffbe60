// The interaction effects of a busy floor: 10 noise rings, 2 speaker noises and 4 celebrity
// tokens over 20 seated tables. Measured: one 32-ms update of all of them, each effect put
// back before the update at a regular frame of its second wave, so that every ring and speaker
// tests the tables (goal: under 30 us; a rollback re-runs it 31 times); and one frame drawing
// them. The art loads as GL textures, so this needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/interaction_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_game.h"

#include "graphics/renderer.h"
#include "people/customer_settings.h"
#include "people/interaction.h"
#include "people/party.h"
#include "stations/eating_station.h"

namespace {

struct TFloor {
    std::vector<std::unique_ptr<TEatingStation>> mTables;
    std::vector<std::unique_ptr<TParty>> mParties;
    TTableList mList;
    std::vector<std::unique_ptr<TInteraction>> mEffects;
    std::vector<TNoiseRing::TNoiseRingState> mRings;
    std::vector<TSpeakerNoise::TSpeakerNoiseState> mSpeakers;
    std::vector<TCelebrityNoise::TCelebrityNoiseState> mTokens;

    TFloor() {
        TCustomerSettings types;
        TCustomerDef def = types.CreateCustomerDefinition("villager");
        eCustomerColors colours[2] = {kCustomerRed, kCustomerBlue};
        for (int i = 0; i < 20; ++i) {
            TPoint at(120 + (i % 5) * 140, 140 + (i / 5) * 110);
            mTables.emplace_back(new TEatingStation(i + 1, 4, true, false, false, nullptr));
            TEatingStation* table = mTables.back().get();
            table->mLocation = at;
            table->mNoiseSpot = at;
            table->SetBoundingBox(TRect(at.x - 50, at.y - 35, at.x + 50, at.y + 35));
            mParties.emplace_back(new TParty(uint16_t(i + 1), 2, colours, def, 0, -1));
            TParty* party = mParties.back().get();
            party->mType.noiseEffect = 1;
            table->mParty = party;
            mList.push_back(table);
        }
        for (int i = 0; i < 10; ++i) {
            TNoiseRing* ring = new TNoiseRing(
                TVec2(float(120 + (i % 5) * 140), float(140 + (i / 5) * 220)), 300, 150, 1, i == 0);
            ring->mState.mWave = 1;
            ring->mState.mTime = 0.1f * float(i + 1);
            ring->mState.mRadiusX = ring->mState.mTestedRadiusX = 20.0f * float(i + 1) - 4;
            ring->mState.mRadiusY = ring->mState.mTestedRadiusY = ring->mState.mRadiusX / 2;
            mRings.push_back(ring->mState);
            mEffects.emplace_back(ring);
        }
        for (int i = 0; i < 2; ++i) {
            TSpeakerNoise* speaker =
                new TSpeakerNoise(TVec2(48, float(200 + 200 * i)), 700, float(i * 20));
            speaker->mState.mWave = 1;
            speaker->mState.mTime = 1.0f;
            speaker->mState.mRadius = 190;
            mSpeakers.push_back(speaker->mState);
            mEffects.emplace_back(speaker);
        }
        for (int i = 0; i < 4; ++i) {
            TEatingStation* from = mTables[size_t(i)].get();
            TEatingStation* to = mTables[size_t(i + 5)].get();
            TCelebrityNoise* token = new TCelebrityNoise(
                TVec2(float(from->mLocation.x), float(from->mLocation.y)), 170, 150, 1,
                from->mParty->mState.mId, to->mParty->mState.mId, from->GetStationId(),
                to->GetStationId(), false, 0);
            token->mState.mTravelTime = 0.3f;
            mTokens.push_back(token->mState);
            mEffects.emplace_back(token);
        }
    }
    ~TFloor() {
        mEffects.clear();
        for (auto& table : mTables) {
            table->mParty = nullptr;
        }
    }
    // Every effect as it was made: a regular frame of its second wave, tokens on their way.
    void PutBack() {
        for (size_t i = 0; i < mRings.size(); ++i) {
            static_cast<TNoiseRing*>(mEffects[i].get())->mState = mRings[i];
        }
        for (size_t i = 0; i < mSpeakers.size(); ++i) {
            static_cast<TSpeakerNoise*>(mEffects[10 + i].get())->mState = mSpeakers[i];
        }
        for (size_t i = 0; i < mTokens.size(); ++i) {
            static_cast<TCelebrityNoise*>(mEffects[12 + i].get())->mState = mTokens[i];
        }
    }
};

void BM_UpdateEffects(benchmark::State& state) {
    TWindowManager* manager = qzbench::GameManager("interaction_bench");
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TFloor floor;
    gSettings->mReplaying = true;
    int live = 0;
    for (auto _ : state) {
        floor.PutBack();
        live = 0;
        for (auto& effect : floor.mEffects) {
            live += effect->Update(0.032f, floor.mList, nullptr, nullptr);
        }
        benchmark::DoNotOptimize(live);
    }
    gSettings->mReplaying = false;
    state.counters["effects"] = double(floor.mEffects.size());
    state.counters["still running"] = double(live);
}

void BM_DrawEffects(benchmark::State& state) {
    TWindowManager* manager = qzbench::GameManager("interaction_bench");
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TFloor floor;
    floor.PutBack();
    for (auto& effect : floor.mEffects) {
        effect->Update(0.032f, floor.mList, nullptr, nullptr);
    }
    TRenderer* renderer = TRenderer::GetInstance();
    for (auto _ : state) {
        if (!renderer->BeginDraw(false)) {
            state.SkipWithError("no frame to draw in");
            break;
        }
        if (renderer->Begin2d()) {
            for (auto& effect : floor.mEffects) {
                effect->Draw();
            }
            renderer->End2d();
        }
        renderer->EndDraw(true);
    }
}

}  // namespace

BENCHMARK(BM_UpdateEffects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawEffects)->Unit(benchmark::kMicrosecond);
