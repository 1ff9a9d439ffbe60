// A frame of the score layer on a real window: 10 live bubbles and 5 tip coins over the demo
// assets (heading font, coin animation). Every bubble sets the shared text graphic's text and
// lays it out again on each draw, so this is the per-frame cost to watch. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/score_draw_bench
// The CPU column is the main thread's time per frame; the GL driver's threads are not in it.
// Frames with bubbles only, coins only and neither split the cost; BM_ScoreLayerMovingFrame
// moves them between frames as play does; BM_BubbleLayout measures the ten layouts alone,
// without drawing; BM_ScoreLayerFrameSpansDrawnAs compares the ways the GL back-end can draw
// the text's spans.
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "graphics/display_handler.h"
#include "graphics/renderer.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "platform/platform.h"
#include "play/score_manager.h"

namespace {

constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 600;

// The one platform of the binary; null without a display.
TPlatform* Platform() { return qzbench::DemoPlatform("score_draw_bench"); }

// One frame of the layer over the floor's colour.
void DrawFrame(TRenderer* renderer, TScoreManager& manager) {
    renderer->BeginDraw(false);
    renderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(0.16f, 0.35f, 0.30f, 1),
                       boost::shared_ptr<TTexture>());
    renderer->Begin2d();
    manager.Draw();
    renderer->End2d();
    renderer->EndDraw(true);
}

void ScoreLayerFrames(benchmark::State& state, int bubbles, int coins) {
    TScoreManager manager;
    for (int i = 0; i < bubbles; ++i) {
        // Chains of every length, so that no two bubbles share a text.
        manager.ScoreAction(0, TScoreManager::kActionFood, float(60 + (i % 5) * 160),
                            float(150 + (i / 5) * 200));
    }
    for (int i = 0; i < coins; ++i) {
        manager.Tip(1, 10 + i, float(100 + i * 150), 500);
    }
    manager.Update(0.1f);
    TRenderer* renderer = TRenderer::GetInstance();
    for (auto _ : state) {
        DrawFrame(renderer, manager);
    }
    state.counters["bubbles"] = double(manager.mBubbles.size());
    state.counters["coins"] = double(manager.mCoins.size());
}

void BM_ScoreLayerFrame(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    ScoreLayerFrames(state, int(state.range(0)), int(state.range(1)));
}

BENCHMARK(BM_ScoreLayerFrame)
    ->Args({10, 5})
    ->Args({10, 0})
    ->Args({0, 5})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

// As the game draws it: the bubbles rise and the coins fall between frames (a step of 1/60 s),
// and those that end are replaced by new ones, with new texts, outside the timing.
void BM_ScoreLayerMovingFrame(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    size_t const bubbles = size_t(state.range(0)), coins = size_t(state.range(1));
    TScoreManager manager;
    int added = 0;
    auto refill = [&]() {
        // A coin that lands leaves a bubble of its own; the layer keeps its counts.
        while (manager.mBubbles.size() > bubbles) {
            delete manager.mBubbles.back();
            manager.mBubbles.pop_back();
        }
        while (manager.mBubbles.size() < bubbles) {
            manager.ScoreAction(0, TScoreManager::kActionFood, float(60 + (added % 5) * 160),
                                float(150 + ((added / 5) % 2) * 200));
            ++added;
        }
        while (manager.mCoins.size() < coins) {
            manager.Tip(1, 10 + added % 7, float(100 + (added % 5) * 150), 500);
            ++added;
        }
    };
    refill();
    TRenderer* renderer = TRenderer::GetInstance();
    for (auto _ : state) {
        state.PauseTiming();
        manager.Update(1.0f / 60);
        refill();
        state.ResumeTiming();
        DrawFrame(renderer, manager);
    }
    state.counters["bubbles"] = double(manager.mBubbles.size());
    state.counters["coins"] = double(manager.mCoins.size());
    state.counters["new texts"] = double(added);
}

BENCHMARK(BM_ScoreLayerMovingFrame)->Args({10, 5})->Unit(benchmark::kMillisecond);

// The full layer with the text's spans drawn each way the GL back-end has: 0 as lines, 1 as
// rectangles, 2 as images (the default).
void BM_ScoreLayerFrameSpansDrawnAs(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TDisplayHandler* handler = TDisplayHandler::GetInstance();
    TDisplayHandler::ESpanDrawing was = handler->GetSpanDrawing();
    handler->SetSpanDrawing(TDisplayHandler::ESpanDrawing(state.range(0)));
    ScoreLayerFrames(state, 10, 5);
    handler->SetSpanDrawing(was);
}

BENCHMARK(BM_ScoreLayerFrameSpansDrawnAs)
    ->Arg(TDisplayHandler::kSpansAsLines)
    ->Arg(TDisplayHandler::kSpansAsRectangles)
    ->Arg(TDisplayHandler::kSpansAsImages)
    ->Unit(benchmark::kMillisecond);

// The layout alone: the ten bubbles' texts set one after the other on the shared graphic.
void BM_BubbleLayout(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TScoreManager manager;
    for (int i = 0; i < 10; ++i) {
        manager.ScoreAction(0, TScoreManager::kActionFood, 0, 0);
    }
    for (auto _ : state) {
        for (TScoreBubble* bubble : manager.mBubbles) {
            manager.mBubbleText->SetText(str("<outline \"color=000000\" size=\"2\">") +
                                         bubble->mText + "</outline>");
        }
    }
}

BENCHMARK(BM_BubbleLayout)->Unit(benchmark::kMillisecond);

}  // namespace
