// A floor of tables on a real window: 12 demo tables (four each of 2, 4 and 6 seats) with
// their chairs, dirt and zone marks and, on every table, a party waiting for its food, so
// that the table number and its text are drawn too. Beside it the renderer benchmark's frame
// of 100 textured 64 x 64 quads, the yardstick: the floor should cost at most 1.5 times that
// frame. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/test/bench/table_draw_bench
// Times are wall-clock milliseconds per frame; the ratio is printed at the end. Beside them the
// tavern's floor: tables with their parties, a shown joined table and a bar in three sections.
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include "bench_report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "stations/bar.h"
#include "stations/eating_station.h"
#include "stations/joined_table.h"
#include "stations/table.h"

namespace {

// Three benchmarks build their scene once, then time the same Frame() wrapper around a draw
// callback, so their costs differ only by what the callback draws. Platform() comes first in each,
// and a null result skips that run. Every run leaves its wall-clock average in the "ms/frame"
// counter, which main reads back from the reporter by benchmark name to print the ratios. The
// restaurant choice and the sprite pointer are shared global state, set before a run's loop and
// put back after it.
constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 600;
constexpr unsigned kQuadSide = 64;
constexpr int kFrames = 1000;
char const* const kSeating = "downloads/_default/restaurants/prehistoric/";

TPlatform* Platform() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("table_draw_bench");
    // Both statics are initialised on the first call only, so the benchmarks share one platform
    // and a failed start is remembered, not retried. The profile is asked for only once the
    // platform exists, and gSettings is touched only after both succeed.
    static bool sReady = [] {
        if (!sPlatform || !qzbench::DemoProfile()) {
            return false;
        }
        gSettings->mReplaying = true;  // silent
        return true;
    }();
    return sReady ? sPlatform : nullptr;
}

// The data pointer is handed to draw untouched, so it must point to the type that callback casts
// to. The background fill covers the whole window and is part of each measured frame.
void Frame(TRenderer* renderer, void (*draw)(void*), void* data) {
    renderer->BeginDraw(false);
    renderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(0.16f, 0.35f, 0.30f, 1),
                       boost::shared_ptr<TTexture>());
    renderer->Begin2d();
    draw(data);
    renderer->End2d();
    renderer->EndDraw(true);
}

// Wall-clock milliseconds per frame since start.
void MillisecondsPerFrame(benchmark::State& state, std::chrono::steady_clock::time_point start) {
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    // The floor of one iteration keeps the division from being by zero. With 1000 iterations in
    // 2500 ms the counter holds 2.5. Call it straight after the loop, since any later work would
    // be counted too.
    state.counters["ms/frame"] = spent.count() / double(std::max<int64_t>(state.iterations(), 1));
}

// Tables hold raw pointers to the parties owned here. Members are destroyed in reverse order, so
// the tables go first, then the parties, then the customer types; keep this order when adding a
// member.
struct TFloor {
    std::unique_ptr<TCustomerSettings> types;
    std::vector<std::unique_ptr<TParty>> parties;
    std::vector<std::unique_ptr<TTable>> tables;
};

void DrawTables(void* data) {
    for (auto& table : static_cast<TFloor*>(data)->tables) {
        table->Draw();
    }
}

void BM_TableFloorFrame(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    TFloor floor;
    TCustomerSettings::LoadCustomerColors();
    floor.types.reset(new TCustomerSettings());
    TCustomerDef def = floor.types->CreateCustomerDefinition("villager");
    int const seats[3] = {2, 4, 6};
    for (int i = 0; i < 12; ++i) {
        // Four tables share a row and a size: i = 5 gives seats[1], a table for 4, at x = 100 + 1
        // * 200 = 300 and y = 120 + 1 * 180 = 300.
        int n = seats[i / 4];
        int colours[8] = {0, 1, 2, 3, 4, 0, 1, 2};
        TPoint at(100 + (i % 4) * 200, 120 + (i / 4) * 180);
        floor.tables.emplace_back(
            new TTable(kSeating, i, n, colours, at, true, i % 4, nullptr));
        TTable& table = *floor.tables.back();
        // The zone argument cycles through -1, 0 and 1 as i grows.
        table.SetZone(i % 3 - 1, true);
        table.mState.mDirty = 1;
        eCustomerColors party[2] = {eCustomerColors(0), eCustomerColors(1)};
        floor.parties.emplace_back(new TParty(uint16_t(i + 1), 2, party, def, 0, -1));
        // The raw pointer stays valid while the vector grows, because growing moves the
        // unique_ptrs and not the parties they own.
        table.mParty = floor.parties.back().get();
        table.mParty->mState.mState = kStateWaitingForFood;
        if (table.mChairs.empty()) {
            state.SkipWithError("the demo tables have no chairs: is the asset folder there?");
            return;
        }
    }
    TRenderer* renderer = TRenderer::GetInstance();
    // The clock starts after the floor is built, so loading and construction stay out of the
    // average.
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Frame(renderer, DrawTables, &floor);
    }
    state.counters["tables"] = double(floor.tables.size());
    MillisecondsPerFrame(state, start);
    floor.tables.clear();
    TRestaurantSettings::Release();
}

// Derived members are destroyed before those of TFloor, so the joined table goes before the two
// tables it was built from, even on an early return.
struct TTavernFloor : TFloor {
    std::unique_ptr<TJoinedTable> joined;
    std::unique_ptr<TBar> bar;
};

void DrawTavern(void* data) {
    TTavernFloor* floor = static_cast<TTavernFloor*>(data);
    DrawTables(floor);
    floor->joined->Draw();
    floor->bar->Draw();
}

// The tavern's floor: seven tables with their parties, two more pushed together into a shown
// joined table, and the bar split into three sections by a party on its middle stools.
void BM_TavernFloorFrame(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    gSettings->SetCurrentRestaurantByName("medieval");
    str const seating = "downloads/_default/restaurants/medieval/";
    TTavernFloor floor;
    TCustomerSettings::LoadCustomerColors();
    floor.types.reset(new TCustomerSettings());
    TCustomerDef def = floor.types->CreateCustomerDefinition("villager");
    struct TPlace {
        int seats, x, y;
    } const places[] = {{2, 100, 140}, {2, 100, 240}, {4, 100, 450}, {4, 300, 140},
                        {6, 300, 420}, {4, 500, 140}, {2, 500, 300}, {6, 500, 460},
                        {2, 300, 280}};
    int colours[8] = {0, 1, 2, 3, 4, 0, 1, 2};
    int number = 0;
    // The number is raised after the table is built, so tables are numbered from 0 and parties
    // from 1: the third place is table 2 with party 3.
    for (TPlace const& place : places) {
        floor.tables.emplace_back(new TTable(seating, number, place.seats, colours,
                                             TPoint(place.x, place.y), true, number % 4,
                                             nullptr));
        TTable& table = *floor.tables.back();
        ++number;
        if (table.mChairs.empty()) {
            state.SkipWithError("the tavern's tables have no chairs: is the asset folder there?");
            return;
        }
        // The first two places become the joined table, so they get no dirt and no party, but
        // their chairs have been checked already.
        if (number <= 2) {
            continue;  // the pair below
        }
        table.mState.mDirty = 1;
        eCustomerColors party[2] = {eCustomerColors(0), eCustomerColors(1)};
        floor.parties.emplace_back(new TParty(uint16_t(number), 2, party, def, 0, -1));
        table.mParty = floor.parties.back().get();
        table.mParty->mState.mState = kStateWaitingForFood;
    }
    floor.joined.reset(
        new TJoinedTable(floor.tables[0].get(), floor.tables[1].get(), false, nullptr));
    floor.joined->Join();
    floor.bar.reset(new TBar(1, colours, TPoint(690, 230), false, nullptr));
    TEatingStation* stools = floor.bar->mStations.front();
    // Seats 3, 4 and 5 must be taken before the split, which works from this station's occupied
    // stools. The "sections" counter below shows how many stations came out of it.
    for (int seat = 3; seat < 6; ++seat) {
        stools->OccupyChair(seat, true);
    }
    floor.bar->SplitEatingStation(stools, nullptr);
    TRenderer* renderer = TRenderer::GetInstance();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Frame(renderer, DrawTavern, &floor);
    }
    state.counters["tables"] = double(floor.tables.size());
    state.counters["sections"] = double(floor.bar->mStations.size());
    MillisecondsPerFrame(state, start);
    // The joined table was given raw pointers to the first two tables, so it is released before
    // the tables are cleared.
    floor.bar.reset();
    floor.joined.reset();
    floor.tables.clear();
    TRestaurantSettings::Release();
    // The current restaurant is a global setting, so it is switched back for whichever benchmark
    // runs next.
    gSettings->SetCurrentRestaurantByName("prehistoric");
}

boost::shared_ptr<TTexture> SpriteTexture() {
    boost::shared_ptr<TTexture> texture = TTexture::Create(kQuadSide, kQuadSide, true);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (texture && texture->Lock(&pixels, &pitch)) {
        for (unsigned y = 0; y < kQuadSide; ++y) {
            for (unsigned x = 0; x < kQuadSide; ++x) {
                int dx = int(x) - 32, dy = int(y) - 32;
                // A pixel is inside when its squared distance from (32, 32) is below 900: (32, 3)
                // gives 841 and is coloured, (32, 2) gives exactly 900 and stays transparent. The
                // pitch counts pixels here, not bytes, since it indexes a TColor32 pointer.
                bool inside = dx * dx + dy * dy < 30 * 30;
                pixels[y * pitch + x] = inside ? TColor32(uint8_t(x * 4), uint8_t(y * 4), 200, 255)
                                               : TColor32(0, 0, 0, 0);
            }
        }
        texture->Unlock();
    }
    return texture;
}

// Borrowed from the shared_ptr local to BM_HundredQuadFrame, so it may be used only while that
// benchmark runs.
TTexture* sQuad = nullptr;

void DrawQuads(void*) {
    for (int i = 0; i < 100; ++i) {
        // The remainders scatter the quads in the same places every frame: i = 20 gives x = 740 %
        // 736 = 4 and y = 1060 % 536 = 524.
        TDrawSpec spec(TVec2(float((i * 37) % (kWidth - kQuadSide)),
                             float((i * 53) % (kHeight - kQuadSide))));
        spec.mFlags = TDrawSpec::kUseCenter;
        sQuad->DrawSprite(spec);
    }
}

// The renderer benchmark's 100-quad frame, drawn the same way.
void BM_HundredQuadFrame(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    boost::shared_ptr<TTexture> texture = SpriteTexture();
    sQuad = texture.get();
    TRenderer* renderer = TRenderer::GetInstance();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Frame(renderer, DrawQuads, nullptr);
    }
    MillisecondsPerFrame(state, start);
    sQuad = nullptr;
}

// The fixed iteration count gives every scene the same number of frames to average over. Main
// looks the results up by these function names, so a rename has to be made there too.
BENCHMARK(BM_TableFloorFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TavernFloorFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HundredQuadFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // A mistyped option ends the program before a window is opened, because the platform starts
    // only inside a benchmark.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qzbench::TReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double tables = reporter.Counter("BM_TableFloorFrame", "ms/frame");
    double quads = reporter.Counter("BM_HundredQuadFrame", "ms/frame");
    // Both values must be positive, which also rules out dividing by zero. For example 3.0 ms
    // against 2.4 ms prints a ratio of 1.25. The limit is only printed: a higher ratio doesn't
    // change the exit status.
    if (tables > 0 && quads > 0) {
        std::printf("12 tables: %.3f ms per frame; 100 quads: %.3f ms per frame; ratio %.2f "
                    "(at most 1.5)\n",
                    tables, quads, tables / quads);
    }
    double tavern = reporter.Counter("BM_TavernFloorFrame", "ms/frame");
    if (tavern > 0 && quads > 0) {
        std::printf("the tavern's floor with a joined table and a bar: %.3f ms per frame; "
                    "ratio %.2f\n",
                    tavern, tavern / quads);
    }
    return 0;
}
