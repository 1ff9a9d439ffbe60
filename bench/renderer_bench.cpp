// Frames of the renderer on a real window: an 800 x 600 frame that draws N textured 64 x 64
// quads as sprites (one vertex draw each, blended), presented with a buffer swap. Needs an X
// display: run it under xvfb-run (Mesa's software OpenGL), e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/test/bench/renderer_bench
// Times are wall-clock milliseconds per frame: the drawing runs on the GL driver's threads.
// Beside them, "cpu us/quad" is the main thread's CPU time per quad, what the engine itself
// spends; the floor draws the same quads with the least GL there is (one immediate-mode quad
// each, the texture bound once), and the ratio of the two is printed at the end.
#include <benchmark/benchmark.h>

#include "bench_display.h"
#include "bench_report.h"

#include <GL/gl.h>
#include <time.h>

#include <algorithm>
#include <string>

#include <cstdio>
#include <cstdlib>

#include "graphics/display_host.h"
#include "graphics/draw_spec.h"
#include "graphics/gl/gl_display_handler.h"
#include "graphics/gl/gl_texture_data.h"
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

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

TVec2 QuadCorner(int i) {
    return TVec2(float((i * 37) % (kWidth - kQuadSide)), float((i * 53) % (kHeight - kQuadSide)));
}

void CpuPerQuad(benchmark::State& state, double seconds, int quads) {
    state.counters["quads"] = quads;
    state.counters["cpu us/quad"] =
        seconds * 1e6 / (double(state.iterations()) * double(std::max(quads, 1)));
}

void BM_RendererFrame(benchmark::State& state) {
    if (!getenv("DISPLAY") || !qzbench::Display("renderer benchmark")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    boost::shared_ptr<TTexture> texture = SpriteTexture();
    int quads = int(state.range(0));
    double start = ThreadSeconds();
    for (auto _ : state) {
        renderer->BeginDraw(false);
        renderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(0.1f, 0.2f, 0.15f, 1),
                           boost::shared_ptr<TTexture>());
        renderer->Begin2d();
        for (int i = 0; i < quads; ++i) {
            TDrawSpec spec(QuadCorner(i));
            spec.mFlags = TDrawSpec::kUseCenter;
            texture->DrawSprite(spec);
        }
        renderer->End2d();
        renderer->EndDraw(true);
    }
    CpuPerQuad(state, ThreadSeconds() - start, quads);
}

// The same frame in bare OpenGL: one clear, the texture bound once, and per quad one
// immediate-mode quad of four coloured, textured vertices. The engine's state is set aside and
// put back around it.
void BM_FloorFrame(benchmark::State& state) {
    if (!getenv("DISPLAY") || !qzbench::Display("renderer benchmark")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    boost::shared_ptr<TTexture> texture = SpriteTexture();
    GLuint name = texture ? static_cast<TGLTextureData*>(texture->GetTextureData())->GetTextureName()
                          : 0;
    int quads = int(state.range(0));
    float const side = float(kQuadSide);
    double start = ThreadSeconds();
    for (auto _ : state) {
        renderer->BeginDraw(false);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, kWidth, kHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0.1f, 0.2f, 0.15f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        for (int i = 0; i < quads; ++i) {
            TVec2 c = QuadCorner(i);
            glBegin(GL_QUADS);
            glColor4ub(255, 255, 255, 255);
            glTexCoord2f(0, 0);
            glVertex2f(c.x, c.y);
            glColor4ub(255, 255, 255, 255);
            glTexCoord2f(1, 0);
            glVertex2f(c.x + side, c.y);
            glColor4ub(255, 255, 255, 255);
            glTexCoord2f(1, 1);
            glVertex2f(c.x + side, c.y + side);
            glColor4ub(255, 255, 255, 255);
            glTexCoord2f(0, 1);
            glVertex2f(c.x, c.y + side);
            glEnd();
        }
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
        renderer->EndDraw(true);
    }
    CpuPerQuad(state, ThreadSeconds() - start, quads);
}

BENCHMARK(BM_RendererFrame)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FloorFrame)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qzbench::TReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (char const* quads : {"100", "1000", "10000"}) {
        std::string suffix = std::string("/") + quads;
        double engine = reporter.Counter("BM_RendererFrame" + suffix, "cpu us/quad");
        double floor = reporter.Counter("BM_FloorFrame" + suffix, "cpu us/quad");
        if (engine > 0 && floor > 0)
            std::printf("renderer / floor, main-thread CPU per quad at %s quads: %.2f\n", quads,
                        engine / floor);
    }
    return 0;
}
