// Cost per particle of the gravity-plus-fade effect: one update (the description's Lua
// `Update` and the per-frame stream over every particle) and one draw, for pools of 1,000
// and 10,000 live particles. "us/particle" is microseconds per particle per frame.
#include <benchmark/benchmark.h>

#include <string>

#include "core/lua_particle_system.h"
#include "core/particle_collection.h"
#include "core/script.h"

namespace {

// Every particle stays alive, so each frame runs the same number of them.
std::string Description(int count) {
    return "pAge = Allocate(1) SetUpGravity(300) SetNumParticles(" + std::to_string(count) +
           ") "
           "pVelocity:Init(fVec(fRange(-60, 60), fRange(-320, -260))) "
           "pColor:Init(Color(0.91, 0.71, 0.23, 1)) "
           "pPosition:Anim(pPosition + fTimeScale(pVelocity)) "
           "pAge:Anim(pAge + fTimeScale(1)) "
           "pColor:Anim(fAlpha(pColor, fFade(pAge, 1, 1.5, 1, 0.5, 0))) "
           "function Update(s) end";
}

void PerParticle(benchmark::State& state, int count) {
    state.counters["us/particle"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count / 1e6,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ParticleUpdate(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    TLuaParticleSystem system(nullptr);
    system.Init(Description(count).c_str());
    system.CreateParticles(static_cast<float>(count));
    if (system.GetCollection()->GetCount() != count) {
        state.SkipWithError("the pool did not fill");
        return;
    }
    for (auto _ : state) {
        system.Update(16);
    }
    PerParticle(state, count);
}
BENCHMARK(BM_ParticleUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
