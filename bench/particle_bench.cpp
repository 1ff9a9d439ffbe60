// Cost per particle of the gravity-plus-fade effect, for pools of 1,000 and 10,000 live
// particles: one update (the description's Lua `Update` and the per-frame stream over every
// particle), and one draw (the quads built in the shared buffer and handed to the renderer
// in one call). "us/particle" is microseconds per particle per frame, printed under each run.
//
// The draw runs on a real window: it needs an X display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/particle_bench
// and is timed on the wall clock over whole frames (the GL driver rasterises on threads of
// its own); the frame with 0 particles is the cost that the others share.
#include <benchmark/benchmark.h>

#include "bench_display.h"
#include "bench_report.h"

#include <cstdlib>
#include <string>

#include "graphics/display_host.h"
#include "graphics/gl/gl_display_handler.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "lua/script.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"
#include "particles/particle_renderer.h"

namespace {

using qzbench::kHeight;
using qzbench::kWidth;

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
    if (count == 0) {
        return;
    }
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

// A 16 x 16 soft disc, the size of a typical spark.
boost::shared_ptr<TTexture> SparkTexture() {
    boost::shared_ptr<TTexture> texture = TTexture::Create(16, 16, true);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (texture && texture->Lock(&pixels, &pitch)) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                int d2 = (x - 8) * (x - 8) + (y - 8) * (y - 8);
                auto alpha = static_cast<unsigned char>(d2 < 64 ? 255 - d2 * 4 : 0);
                pixels[y * pitch + x] = TColor32(255, 255, 255, alpha);
            }
        }
        texture->Unlock();
    }
    return texture;
}

void BM_ParticleDraw(benchmark::State& state) {
    if (!getenv("DISPLAY") || !qzbench::Display("particle benchmark")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    int count = static_cast<int>(state.range(0));
    TLuaParticleSystem system(nullptr);
    system.Init(Description(count > 0 ? count : 1).c_str());
    system.GetRenderer()->SetTexture(SparkTexture());
    system.CreateParticles(static_cast<float>(count));
    // Spread out over the frame, still falling back.
    for (int frame = 0; frame < 50; ++frame) {
        system.ProcessParticles(16);
    }
    TRenderer* renderer = TRenderer::GetInstance();
    for (auto _ : state) {
        renderer->BeginDraw(false);
        renderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(0.18f, 0.16f, 0.15f, 1),
                           boost::shared_ptr<TTexture>());
        renderer->Begin2d();
        system.Draw(TVec3(kWidth / 2.0f, kHeight - 20.0f, 0));
        renderer->End2d();
        renderer->EndDraw(true);
    }
    PerParticle(state, count);
}
BENCHMARK(BM_ParticleDraw)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qzbench::TReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
