// The interaction effects of a busy floor: 10 noise rings, 2 speaker noises and 4 celebrity
// tokens over 20 seated tables. Measured: one 32-ms update of all of them, each effect put
// back before the update at a regular frame of its second wave, so that every ring and speaker
// tests the tables (goal: under 30 us; a rollback re-runs it 31 times); and one frame drawing
// them, beside a frame of the same sprites drawn with raw GL calls. And one live step in which
// the four tokens arrive, each target party getting its first heart boost, against the same
// step with the tokens still on their way (goal: under 0.5 ms more). The art loads as GL
// textures, so this needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/interaction_bench
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_game.h"

#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"
#include "people/customer_settings.h"
#include "people/interaction.h"
#include "people/party.h"
#include "sound/sound.h"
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
    // Fresh parties at the tokens' target tables, with the same ids: none has had a boost yet.
    void NewTargets() {
        // Read once: each reading of the customer file leaves its tokens behind.
        static TCustomerSettings* const sTypes = new TCustomerSettings();
        TCustomerDef def = sTypes->CreateCustomerDefinition("villager");
        eCustomerColors colours[2] = {kCustomerRed, kCustomerBlue};
        for (size_t i = 5; i < 9; ++i) {
            TParty* party = new TParty(uint16_t(i + 1), 2, colours, def, 0, -1);
            party->mType.noiseEffect = 1;
            party->mState.mHearts = 2;
            mTables[i]->mParty = party;
            mParties[i].reset(party);
        }
    }
    struct TQuad {
        float x, y, width, height;
    };
    // What the effects draw as sprites: an arc every 15 px of each ring's four trains and of
    // each speaker's one, the smooch, and a 32-px quad for every live particle of a token.
    std::vector<TQuad> Quads() const {
        std::vector<TQuad> quads;
        auto arcs = [&quads](TTexture* texture, TVec2 at, float radius) {
            if (!texture || texture->GetHeight() == 0) {
                return;
            }
            float const w = float(texture->GetWidth()) / float(texture->GetHeight());
            for (float d = radius; d > 0; d -= 15.0f) {
                quads.push_back(TQuad{at.x + d - w * d / 2, at.y - d / 2, w * d, d});
            }
        };
        for (size_t i = 0; i < mRings.size(); ++i) {
            TNoiseRing* ring = static_cast<TNoiseRing*>(mEffects[i].get());
            TVec2 at = ring->mInfo.mPosition;
            arcs(ring->mTexture.get(), at, ring->mState.mRadiusX);
            arcs(ring->mTexture.get(), at, ring->mState.mRadiusX);
            arcs(ring->mTexture.get(), at, ring->mState.mRadiusY);
            arcs(ring->mTexture.get(), at, ring->mState.mRadiusY);
            if (ring->mSmoochSprite) {
                quads.push_back(TQuad{at.x - 32, at.y - 42, 64, 64});
            }
        }
        for (size_t i = 0; i < mSpeakers.size(); ++i) {
            TSpeakerNoise* speaker = static_cast<TSpeakerNoise*>(mEffects[10 + i].get());
            arcs(speaker->mTexture.get(), speaker->mInfo.mPosition, speaker->mState.mRadius);
        }
        for (size_t i = 0; i < mTokens.size(); ++i) {
            TCelebrityNoise* token = static_cast<TCelebrityNoise*>(mEffects[12 + i].get());
            int live = token->mParticles ? token->mParticles->GetCollection()->GetCount() : 0;
            TVec2 at = token->mInfo.mPosition;
            for (int p = 0; p < live; ++p) {
                quads.push_back(TQuad{at.x - 16 + float(p % 5), at.y - 16 - float(p), 32, 32});
            }
        }
        return quads;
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

// The same sprites as textured quads of the same count and sizes, drawn with raw GL calls:
// one texture bind each, blended.
void BM_RawQuadFrame(benchmark::State& state) {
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
    std::vector<TFloor::TQuad> const quads = floor.Quads();
    std::vector<GLuint> names(quads.size());
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->BeginDraw(false)) {
        state.SkipWithError("no frame to draw in");
        return;
    }
    glGenTextures(GLsizei(names.size()), names.data());
    for (size_t i = 0; i < quads.size(); ++i) {
        GLsizei const w = GLsizei(std::ceil(quads[i].width));
        GLsizei const h = GLsizei(std::ceil(quads[i].height));
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        for (size_t p = 0; p < pixels.size(); ++p) {
            pixels[p] = (p % 7 < 4) ? 0xFF8040C0u : 0x00000000u;
        }
        glBindTexture(GL_TEXTURE_2D, names[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     pixels.data());
    }
    renderer->EndDraw(false);
    for (auto _ : state) {
        renderer->BeginDraw(false);
        glViewport(0, 0, 800, 600);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 800, 600, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (size_t i = 0; i < quads.size(); ++i) {
            TFloor::TQuad const& q = quads[i];
            glBindTexture(GL_TEXTURE_2D, names[i]);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex2f(q.x, q.y);
            glTexCoord2f(1, 0);
            glVertex2f(q.x + q.width, q.y);
            glTexCoord2f(1, 1);
            glVertex2f(q.x + q.width, q.y + q.height);
            glTexCoord2f(0, 1);
            glVertex2f(q.x, q.y + q.height);
            glEnd();
        }
        renderer->EndDraw(true);
    }
    renderer->BeginDraw(false);
    glDeleteTextures(GLsizei(names.size()), names.data());
    renderer->EndDraw(false);
    state.counters["quads"] = double(quads.size());
}

// One live step of the floor's effects, the four tokens arriving (1) or still on their way (0).
// Each arrival gives its target party a heart, its first boost, so the party builds its burst.
void BM_StepWithFirstHeartBoosts(benchmark::State& state) {
    TWindowManager* manager = qzbench::GameManager("interaction_bench");
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    // The heart's sound plays as in the game instead of writing a line each.
    static bool const sSound = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        return TPlatform::GetInstance()->InitSound();
    }();
    (void)sSound;
    bool const arrive = state.range(0) != 0;
    TFloor floor;
    for (auto& token : floor.mTokens) {
        token.mTravelTime = arrive ? 0.99f : 0.3f;
    }
    // The tokens load their particles at their first update, in both cases before the step.
    floor.PutBack();
    for (auto& effect : floor.mEffects) {
        effect->Update(0.001f, floor.mList, nullptr, nullptr);
    }
    gSettings->mReplaying = false;
    int hearts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        floor.NewTargets();
        floor.PutBack();
        state.ResumeTiming();
        for (auto& effect : floor.mEffects) {
            effect->Update(0.032f, floor.mList, nullptr, nullptr);
        }
        hearts = floor.mParties[5]->mState.mHearts;
        benchmark::DoNotOptimize(hearts);
        // What the step left for the next draw: the bursts, built outside the measure.
        // The heart sounds stop too: a game step does not start under hundreds of them.
        state.PauseTiming();
        for (size_t i = 5; i < 9; ++i) {
            floor.mParties[i]->PrepareHeartBoost();
            if (auto const& sound = floor.mParties[i]->mSounds[TParty::kSoundGainHeart]) {
                sound->Kill();
            }
        }
        state.ResumeTiming();
    }
    state.counters["target_hearts"] = double(hearts);
}

// The draw after such a step: the four parties build their bursts (a Lua state each) before
// drawing their hearts.
void BM_FirstDrawAfterHeartBoosts(benchmark::State& state) {
    TWindowManager* manager = qzbench::GameManager("interaction_bench");
    if (!manager) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TFloor floor;
    gSettings->mReplaying = false;
    for (auto _ : state) {
        state.PauseTiming();
        floor.NewTargets();
        for (size_t i = 5; i < 9; ++i) {
            floor.mParties[i]->HeartBoost(1, false);
        }
        state.ResumeTiming();
        for (size_t i = 5; i < 9; ++i) {
            floor.mParties[i]->PrepareHeartBoost();
        }
        benchmark::DoNotOptimize(floor.mParties[5]->mHeartBoost);
    }
}

}  // namespace

BENCHMARK(BM_UpdateEffects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawEffects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawQuadFrame)->Unit(benchmark::kMicrosecond);
// Fixed counts: every iteration makes four parties outside the measure, and a run of the
// default length would make tens of thousands of them.
BENCHMARK(BM_StepWithFirstHeartBoosts)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstDrawAfterHeartBoosts)->Iterations(100)->Unit(benchmark::kMicrosecond);
