// The kitchen's share of one 32-ms play step on the demo restaurant, in microseconds: six
// four-seat tables with eating parties, the oven with three orders cooking, the three food
// stations, the ticket wheel, the dish cart and the chef, updated in the level's order; and
// the same objects' snapshot (with the parties') restored before the steps a rollback replays. A rollback replays up to 31 steps after one
// restore, so restore + 31 steps must stay well inside the 2-ms goal. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/kitchen_step_bench
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include <list>
#include <memory>
#include <vector>

#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "people/chef.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "stations/dish_cart.h"
#include "stations/food_station.h"
#include "stations/oven.h"
#include "stations/table.h"
#include "stations/ticket_station.h"

namespace {

TPlatform* Platform() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("kitchen_step_bench");
    static TSettings* sProfile = sPlatform ? qzbench::DemoProfile() : nullptr;
    return sProfile ? sPlatform : nullptr;
}

// The demo's kitchen and six tables with parties halfway through their meal.
struct TKitchen {
    TKitchen()
        : wheel(Settings()->GetLocation(TRestaurantSettings::kTicketStation, 0)),
          cart(Settings()->GetLocation(TRestaurantSettings::kDishCart, 0)),
          yoz(nullptr, nullptr, false, 0, false) {
        oven.SetBaseCookTime(2.0f);
        oven.SetCookTime(2.0f);
        oven.Reset(1.5f, 8, 5, 20, 6);
        std::list<TVec2> places, stands;
        Settings()->GetFoodStationLocations(places, stands);
        auto stand = stands.begin();
        for (TVec2 const& at : places) {
            stations.push_back(new TFoodStation(TPoint(int(at.x), int(at.y)), *stand, false));
            if (++stand == stands.end()) {
                stand = stands.begin();
            }
        }
        wheel.SetFoodStations(&oven, &stations);
        int colours[8] = {6, 6, 6, 6, 6, 6, 6, 6};
        str folder = gSettings->GetCurrentRestaurantFolder();
        for (int i = 0; i < 6; ++i) {
            TTable* table = new TTable(folder, i, 4, colours,
                                       TPoint(200 + 200 * (i % 3), 300 + 150 * (i / 3)), false,
                                       0, &oven);
            eCustomerColors guests[2] = {kCustomerRed, kCustomerBlue};
            TCustomerDef def = types.CreateCustomerDefinition("villager");
            TParty* party = new TParty(uint16_t(i + 1), 2, guests, def, 0, -1);
            party->ResetStateTimer();
            table->mParty = party;
            party->SetState(kStateEating);
            parties.push_back(party);
            tables.push_back(table);
        }
        for (int i = 0; i < 3; ++i) {
            oven.PlaceOrder(0, i, -1);
        }
        yoz.PickupItem(kCarryTicket, 1, -1);
        yoz.PickupItem(kCarryDishes, 2, 0);
    }
    ~TKitchen() {
        for (TEatingStation* table : tables) {
            delete table;
        }
        for (TParty* party : parties) {
            delete party;
        }
        for (TFoodStation* station : stations) {
            delete station;
        }
    }
    static TRestaurantSettings* Settings() { return TRestaurantSettings::GetInstance(); }

    void Step() {
        TYoz* both[2] = {&yoz, nullptr};
        for (TEatingStation* table : tables) {
            table->Update(0.032f, tables, both, &stations, &score, nullptr, &interactions, true,
                          false, -300, 0);
        }
        oven.Update(0.032f, stations, nullptr);
        for (TFoodStation* station : stations) {
            station->Update(0.032f);
        }
        wheel.Update(0.032f, both, 0);
        cart.Update(0.032f, both, 0);
        chef.Update(0.032f, &oven);
    }
    void Save(TStateList& records) {
        oven.SaveState(records);
        for (TFoodStation* station : stations) {
            station->SaveState(records);
        }
        wheel.SaveState(records);
        cart.SaveState(records);
        for (TParty* party : parties) {
            party->SaveState(records);
        }
        for (TEatingStation* table : tables) {
            table->SaveState(records);
        }
    }
    void Restore(TStateList const& records) {
        TStateCursor at(records);
        oven.RestoreState(at);
        for (TFoodStation* station : stations) {
            station->RestoreState(at);
        }
        wheel.RestoreState(at);
        cart.RestoreState(at);
        for (TParty* party : parties) {
            party->RestoreState(at);
        }
        std::list<TParty*> seated(parties.begin(), parties.end());
        for (TEatingStation* table : tables) {
            table->RestoreState(at);
            table->ResolvePartiesFromState(&seated);
        }
    }

    TCustomerSettings types;
    TScoreManager score;
    TOven oven;
    std::list<TFoodStation*> stations;
    TTicketStation wheel;
    TDishCart cart;
    TChef chef;
    TTableList tables;
    std::vector<TParty*> parties;
    TInteractionList interactions;
    TYoz yoz;
};

bool Ready(benchmark::State& state) {
    if (!Platform()) {
        state.SkipWithError("no X display: run under xvfb-run");
        return false;
    }
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    gSettings->SetCurrentRestaurantByName("prehistoric");
    TRestaurantSettings::InitializeRestaurantSettings();
    gSettings->mReplaying = true;  // a rollback's steps are silent
    return true;
}

void BM_KitchenStep(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    TKitchen kitchen;
    TStateList records;
    kitchen.Save(records);
    int steps = 0;
    for (auto _ : state) {
        kitchen.Step();
        // Back to the parties' meal before they finish it, outside the timing.
        if (++steps == 31) {
            state.PauseTiming();
            kitchen.Restore(records);
            steps = 0;
            state.ResumeTiming();
        }
    }
    for (TStateBufferBase* record : records) {
        delete record;
    }
}
BENCHMARK(BM_KitchenStep)->Unit(benchmark::kMicrosecond);

// One restore and the 31 steps a rollback replays after it.
void BM_KitchenRollback(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    TKitchen kitchen;
    TStateList records;
    kitchen.Save(records);
    for (auto _ : state) {
        kitchen.Restore(records);
        for (int i = 0; i < 31; ++i) {
            kitchen.Step();
        }
    }
    for (TStateBufferBase* record : records) {
        delete record;
    }
}
BENCHMARK(BM_KitchenRollback)->Unit(benchmark::kMicrosecond);

}  // namespace
