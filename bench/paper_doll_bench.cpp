// The waitress's paper doll on the demo art: dressing one doll in the default set (body and six
// layers loaded as memory-held sheets and tinted, then the first frame uploaded with the frame
// cache cleared), as the game window does for each waitress before its first frame step (the
// window's whole opening must stay under 500 ms), and the tavern's grandmother helper in her
// own outfit the same way; and drawing two dressed dolls frame by frame
// while they walk, each frame uploading on change. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/paper_doll_bench
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include <memory>

#include "base/task.h"
#include "graphics/renderer.h"
#include "people/clothing.h"
#include "people/paper_doll.h"
#include "people/ram_animation.h"
#include "people/yoz_helper.h"
#include "platform/platform.h"
#include "profile/settings.h"

namespace {

typedef TPaperDoll D;

TPlatform* Platform() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("paper_doll_bench");
    static TSettings* sProfile = sPlatform ? qzbench::DemoProfile() : nullptr;
    return sProfile ? sPlatform : nullptr;
}

void Dress(TPaperDoll& doll, bool alternative, int instance) {
    doll.LoadBaseAnim("yoz", D::GetDefaultColor(D::kFace, "yoz", alternative), instance);
    for (int slot = 0; slot < D::kNumClothingItems; ++slot) {
        D::EClothingItems s = D::EClothingItems(slot);
        doll.PutOnClothing(s, D::GetDefaultClothing(s, "yoz", alternative), "yoz",
                           D::GetDefaultColor(s, "yoz", alternative), instance, alternative);
    }
}

void Upload(TPaperDoll& doll) {
    doll.GetBase()->UploadToVRAM();
    for (int slot = 0; slot < D::kNumClothingItems; ++slot) {
        if (doll.GetLayer(slot)) {
            doll.GetLayer(slot)->UploadToVRAM();
        }
    }
}

void BM_DressDoll(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TClothing::GetInstance();
    std::unique_ptr<TPaperDoll> doll;
    for (auto _ : state) {
        // The old doll goes first, so that the new one loads its sheets afresh.
        doll.reset();
        TRamAnimation::ClearCache();
        doll.reset(new TPaperDoll());
        Dress(*doll, false, 0);
        doll->GetBase()->SetCurrentFrame(0);
        Upload(*doll);
    }
    if (!doll->GetLayer(D::kTop) || !doll->GetLayer(D::kTop)->GetFrameTexture()) {
        state.SkipWithError("the demo's clothes did not load");
    }
}
BENCHMARK(BM_DressDoll)->Unit(benchmark::kMillisecond);

// The tavern's grandmother, whom the waitress dresses before the game window's first frame.
void BM_DressGrandma(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TClothing::GetInstance();
    std::unique_ptr<TGrandma> grandma;
    for (auto _ : state) {
        grandma.reset();
        TRamAnimation::ClearCache();
        grandma.reset(new TGrandma(true, 0));
        grandma->GetDoll().GetBase()->SetCurrentFrame(0);
        Upload(grandma->GetDoll());
    }
    if (!grandma->GetDoll().GetLayer(D::kTop) ||
        !grandma->GetDoll().GetLayer(D::kTop)->GetFrameTexture()) {
        state.SkipWithError("the grandmother's clothes did not load");
    }
}
BENCHMARK(BM_DressGrandma)->Unit(benchmark::kMillisecond);

void BM_TwoDollsWalking(benchmark::State& state) {
    TPlatform* platform = Platform();
    if (!platform) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TRamAnimation::ClearCache();
    TPaperDoll dolls[2];
    Dress(dolls[0], false, 0);
    Dress(dolls[1], true, 2);
    for (TPaperDoll& doll : dolls) {
        doll.GetBase()->Play("WalkSideways");
    }
    gSettings->mGameClock.Start();
    TRenderer* renderer = TRenderer::GetInstance();
    for (auto _ : state) {
        gSettings->mGameClock.SetTime(gSettings->mGameClock.GetTime() + 16);
        platform->GetTaskList()->DoAll(TTask::kContextIdle);
        for (TPaperDoll& doll : dolls) {
            Upload(doll);
        }
        renderer->BeginDraw(false);
        renderer->Begin2d();
        dolls[0].Draw(TDrawSpec(TVec2(300, 300)), 1.0f);
        dolls[1].Draw(TDrawSpec(TVec2(500, 300), 1.0f, 1.0f, TDrawSpec::kMirrorX), 1.0f);
        renderer->End2d();
        renderer->EndDraw(true);
    }
}
BENCHMARK(BM_TwoDollsWalking)->Unit(benchmark::kMicrosecond);

}  // namespace
