// Frames of the renderer on a real window: an 800 x 600 frame that draws N textured 64 x 64
// quads as sprites (one vertex draw each, blended), presented with a buffer swap. Needs an X
// display: run it under xvfb-run (Mesa's software OpenGL), e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/test/bench/renderer_bench
// Times are wall-clock milliseconds per frame: the drawing runs on the GL driver's threads.
#include <benchmark/benchmark.h>

#include "bench_display.h"

#include <cstdlib>

#include "graphics/display_host.h"
#include "graphics/draw_spec.h"
#include "graphics/gl/gl_display_handler.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"

namespace {

using qzbench::kHeight;
using qzbench::kWidth;
constexpr unsigned kQuadSide = 64;

// A 64 x 64 sprite: an opaque disc on transparent ground, so blending has work to do.
boost::shared_ptr<TTexture> SpriteTexture() {
    boost::shared_ptr<TTexture> texture = TTexture::Create(kQuadSide, kQuadSide, true);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (texture && texture->Lock(&pixels, &pitch)) {
        for (unsigned y = 0; y < kQuadSide; ++y) {
            for (unsigned x = 0; x < kQuadSide; ++x) {
                int dx = int(x) - 32, dy = int(y) - 32;
                bool inside = dx * dx + dy * dy < 30 * 30;
                pixels[y * pitch + x] = inside ? TColor32(uint8_t(x * 4), uint8_t(y * 4), 200, 255)
                                               : TColor32(0, 0, 0, 0);
            }
        }
        texture->Unlock();
    }
    return texture;
}

void BM_RendererFrame(benchmark::State& state) {
    if (!getenv("DISPLAY") || !qzbench::Display("renderer benchmark")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    boost::shared_ptr<TTexture> texture = SpriteTexture();
    int quads = int(state.range(0));
    for (auto _ : state) {
        renderer->BeginDraw(false);
        renderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(0.1f, 0.2f, 0.15f, 1),
                           boost::shared_ptr<TTexture>());
        renderer->Begin2d();
        for (int i = 0; i < quads; ++i) {
            TDrawSpec spec(TVec2(float((i * 37) % (kWidth - kQuadSide)),
                                 float((i * 53) % (kHeight - kQuadSide))));
            spec.mFlags = TDrawSpec::kUseCenter;
            texture->DrawSprite(spec);
        }
        renderer->End2d();
        renderer->EndDraw(true);
    }
    state.counters["quads"] = quads;
}

BENCHMARK(BM_RendererFrame)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
