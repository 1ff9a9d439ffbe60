/*
 * Steps a restaurant name along the catalogue and shows the result. The constructor publishes the
 * stepping and the query to Lua, and PostChildrenInit gives mName its first value before anything
 * is shown. Each step then ends in Setup, which fills the name and icon windows from mName again.
 */
#include "editors/restaurant_picker.h"

#include <boost/shared_ptr.hpp>

#include "base/debug.h"
#include "files/string_table.h"
#include "frontend/lua_functions.h"
#include "graphics/texture.h"
#include "levels/restaurant_info.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/image.h"
#include "ui/text.h"

namespace {
TWindow* TLevelEditorRestaurantPickerCreate() { return new TLevelEditorRestaurantPicker(); }
}  // namespace

int TLevelEditorRestaurantPicker::ClassId() {
    static int const sId = qzNewWindowClassId(&TLevelEditorRestaurantPickerCreate);
    return sId;
}

TLevelEditorRestaurantPicker::TLevelEditorRestaurantPicker() {
    if (lua_State* L = WindowScriptState()) {
        lua_pushdirectclosure(L, this, &TLevelEditorRestaurantPicker::IncrementRestaurant);
        SetLuaGlobal(L, "IncrementRestaurant");
        lua_pushdirectclosure(L, this, &TLevelEditorRestaurantPicker::GetRestaurant);
        SetLuaGlobal(L, "GetRestaurant");
    }
}

void TLevelEditorRestaurantPicker::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    mName = TRestaurantInfo::GetInstance()->GetTutorialRestaurantName();
    Setup();
}

void TLevelEditorRestaurantPicker::IncrementRestaurant(int step) {
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    long long size = static_cast<long long>(catalogue->mRestaurants.size());
    // Leaving here also keeps the remainder below from dividing by zero.
    if (size == 0) {
        WriteDbg("Restaurant picker: the catalogue is empty");
        Setup();
        return;
    }
    // Whole rounds of the catalogue land where they started.
    long long steps = step < 0 ? -static_cast<long long>(step) : step;
    // The step was widened before its sign was dropped, so even the lowest int has a valid
    // magnitude. With 10 restaurants a step of -23 becomes 3 moves back.
    steps %= size;
    bool back = step < 0;
    // Both loops move through this, so passing over the player's own diner continues in the
    // direction of the step. A step of 0 counts as forward.
    auto next = [&](str const& name) {
        return back ? catalogue->GetPreviousRestaurantName(name, true)
                    : catalogue->GetNextRestaurantName(name, true);
    };
    for (long long i = 0; i < steps; ++i) {
        mName = next(mName);
    }
    // The player's own diner is not edited here; a catalogue of nothing else keeps it.
    for (long long i = 0; i < size && mName == TSettings::kMyDinerName; ++i) {
        mName = next(mName);
    }
    Setup();
}

void TLevelEditorRestaurantPicker::Setup() {
    TWindow* modal = FindParentModal();
    // The name and icon windows may sit beside the picker, so the search starts at the enclosing
    // modal; without one, only the picker's own children are searched.
    TWindow* scope = modal ? modal : this;
    if (TText* name = GetCast<TText>(scope->GetChildWindow("restaurant_name", -1))) {
        TPlatform* platform = TPlatform::GetInstance();
        TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
        str key = mName + "_name";
        // Without a string table the key itself is shown.
        name->SetText(strings ? strings->GetString(key, 0, nullptr) : key);
    }
    TRestaurantSetup* entry = TRestaurantInfo::GetInstance()->GetRestaurant(mName);
    str folder = entry ? entry->mFolder : str("");
    boost::shared_ptr<TTexture> icon = TTexture::Get(folder + "/icon/icon", 0);
    if (TImage* image = GetCast<TImage>(scope->GetChildWindow("restaurant_icon", -1))) {
        image->SetTexture(icon, 1.0f);
    }
}
