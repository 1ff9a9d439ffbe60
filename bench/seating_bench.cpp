// Seating a dragged party: PickSeats(point, table) for a party of six over the demo's six-seat
// table, as it runs on every mouse move while a party is dragged (target: at most 20 us a call
// in the Release build). The table and its chairs are built from the demo art, which loads
// only as GL textures, so this needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/seating_bench
// The mouse visits every chair in turn, so each call moves the customers to other chairs.
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "stations/chair.h"
#include "stations/eating_station.h"

namespace {

constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 600;
char const* const kRestaurant = "downloads/_default/restaurants/prehistoric/";

TPlatform* Platform() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("seating_bench");
    static TSettings* sProfile = sPlatform ? qzbench::DemoProfile() : nullptr;
    return sProfile ? sPlatform : nullptr;
}

// An eating station needs only its hit test to be whole.
class TBenchTable : public TEatingStation {
public:
    TBenchTable() : TEatingStation(0, 6, true, false, true, nullptr) {}
    bool HitTest(int, TPoint const&, TTutorial*, unsigned char*) override { return false; }
};

void BM_PickSeatsAtPoint(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    boost::shared_ptr<TAnimatedTexture> info = TAnimatedTexture::Get(
        str(kRestaurant) + "tables/6topinfo.anm", "table1_6top", "");
    if (!info) {
        state.SkipWithError("the demo's six-seat table is missing");
        return;
    }
    TBenchTable table;
    int colours[8] = {0, 1, 2, 3, 4, 5, 6, 6};
    table.Setup(str(kRestaurant) + "chairs/", kRestaurant, info, colours, TPoint(400, 300),
                false, false);

    TCustomerSettings types;
    TCustomerDef def = types.CreateCustomerDefinition("villager");
    std::vector<eCustomerColors> guests = {kCustomerRed, kCustomerBlue, kCustomerGreen,
                                           kCustomerYellow, kCustomerPurple, kCustomerRed};
    TParty party(1, int(guests.size()), guests.data(), def, 0, -1);
    party.mState.mHeldCustomer = party.mCustomers.back();

    std::vector<TPoint> points;
    for (TChair* chair : table.mChairs) {
        TRect box = chair->BoundingBox();
        points.push_back(TPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    }
    size_t next = 0;
    int matches = 0;
    for (auto _ : state) {
        matches += party.PickSeats(points[next], &table);
        next = (next + 1) % points.size();
    }
    benchmark::DoNotOptimize(matches);
    state.counters["chairs"] = double(table.mChairs.size());
}

BENCHMARK(BM_PickSeatsAtPoint)->Unit(benchmark::kMicrosecond);

}  // namespace
