// The diner editor's answer to a click on the demo's items, on a real window: a floor, a
// counter of the other layout (the restaurant settings loaded again and the drink, snack and
// dessert stations rebuilt), and "Random" over every category. The art is loaded by a first
// round before the timing starts, as it is after the editor's first clicks. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/diner_editor_bench
// Goals: a floor under 30 ms, a counter of the other layout under 150 ms, Random under 300 ms.
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include <string>
#include <utility>
#include <vector>

#include "editors/my_diner_editor.h"
#include "levels/my_diner.h"
#include "levels/restaurant_info.h"
#include "people/customer_settings.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"

namespace {

typedef TMyDiner MD;

std::string const kArea = "downloads/_default/mydiner/";

// The editor on the demo's catalogue, its diner shown live at the screen's size; null
// without a display.
TMyDinerEditor* Editor() {
    static TMyDinerEditor* sEditor = []() -> TMyDinerEditor* {
        TPlatform* platform = qzbench::DemoPlatform("diner_editor_bench");
        if (!platform) {
            return nullptr;
        }
        // The music choice starts the music, as in the game.
        platform->InitSound();
        TSettings* settings = qzbench::DemoProfile();
        if (!settings) {
            return nullptr;
        }
        settings->CreateNewUser("Bench");
        settings->CreateMyDiner("Bench");
        settings->InitializeMyDiner();
        TGameLuaAPI::CreateInstance();
        TCustomerSettings::LoadCustomerColors();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        TMyDinerEditor* editor = new TMyDinerEditor();
        editor->SetWindowSize(440, 330);
        editor->InitAssets();
        editor->RescanAssets();
        return editor;
    }();
    return sEditor;
}

// The items of the category at those paths and layouts, in that order.
std::vector<TMyDinerAsset> Items(TMyDinerEditor* editor, int category,
                                 std::vector<std::pair<std::string, int>> const& wanted) {
    std::vector<TMyDinerAsset> items;
    for (auto const& want : wanted) {
        for (TMyDinerAsset const& item : editor->GetAssets(category)) {
            if (std::string(item.mPath.c_str()) == kArea + want.first &&
                (want.second < 0 || item.mLayout == want.second)) {
                items.push_back(item);
                break;
            }
        }
    }
    return items;
}

int ModeOf(int category) {
    for (int mode = 0; mode < TMyDinerEditor::kNumLists; ++mode) {
        if (TMyDinerEditor::uiOrder[mode] == category) {
            return mode;
        }
    }
    return 0;
}

// Alternates between the items of the category, each click as the icon's.
void Alternate(benchmark::State& state, int category,
               std::vector<std::pair<std::string, int>> const& wanted) {
    TMyDinerEditor* editor = Editor();
    if (!editor) {
        state.SkipWithError("no display");
        return;
    }
    std::vector<TMyDinerAsset> items = Items(editor, category, wanted);
    if (items.size() != wanted.size()) {
        state.SkipWithError("the demo lacks an item");
        return;
    }
    editor->SetCurrentChoiceMode(ModeOf(category));
    for (TMyDinerAsset const& item : items) {
        editor->ActivateChoice(item);
    }
    size_t next = 0;
    for (auto _ : state) {
        editor->ActivateChoice(items[next]);
        next = (next + 1) % items.size();
    }
}

void BM_ActivateFloor(benchmark::State& state) {
    Alternate(state, MD::kFloor,
              {{"floor_default/cobblestone-gray/item", -1}, {"floor_wood/honeyplanks/item", -1}});
}
BENCHMARK(BM_ActivateFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The walnut counter of layout 1 (the stone-age diner's) and of layout 2 (the tavern's).
void BM_ActivateCounterOfTheOtherLayout(benchmark::State& state) {
    Alternate(state, MD::kCounter,
              {{"counters_walnut/layout_1/item", 1}, {"counters_walnut/layout_4/item", 2}});
}
BENCHMARK(BM_ActivateCounterOfTheOtherLayout)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Randomize(benchmark::State& state) {
    TMyDinerEditor* editor = Editor();
    if (!editor) {
        state.SkipWithError("no display");
        return;
    }
    // Every item's art once.
    for (int i = 0; i < 20; ++i) {
        editor->Randomize();
    }
    for (auto _ : state) {
        editor->Randomize();
    }
}
BENCHMARK(BM_Randomize)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
