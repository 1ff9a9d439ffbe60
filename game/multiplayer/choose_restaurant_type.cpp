/*
 * Steps through the restaurants a two-player game may use and shows the current one.
 * IncrementRestaurant works on a copy of the current name, moves it with StepOnce until
 * bAllowRestaurantInMP accepts it, then writes the name and diner index to the profile.
 * SetupRestaurant reads the profile back and rebuilds preview, name and icon, so the profile has
 * to be written before it runs.
 */
#include "multiplayer/choose_restaurant_type.h"

#include "editors/my_diner_window.h"
#include "files/string_table.h"
#include "graphics/texture.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_window.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/image.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

namespace {

char const kPreviewName[] = "restaurantwin";

// Without a platform or a string table the label itself comes back, so the text shown is then the
// key.
str String(str const& label) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(label, 0, nullptr) : label;
}

bool IsOwnDiner(str const& name) { return name == str(TSettings::kMyDinerName); }

int NumDiners() { return gSettings ? gSettings->GetNumMyDiners() : 0; }

// The preview of a restaurant of the catalogue, or of the player's own diner.
TWindow* NewPreview(bool ownDiner) {
    if (ownDiner) {
        return new TMyDinerWindow();
    }
    return new TRestaurantWindow();
}

}  // namespace

bool bAllowRestaurantInMP(str name) {
    return gSettings && gSettings->GetNumUnlockedLevels(name) > 0;
}

TWindow* TChooseRestaurantTypeDynamicCreate() { return new TChooseRestaurantType(); }

int TChooseRestaurantType::ClassId() {
    // The static makes the id once, at the first call, so Register and IsKindOf work with the same
    // number.
    static int const sId = qzNewWindowClassId(&TChooseRestaurantTypeDynamicCreate);
    return sId;
}

void TChooseRestaurantType::Register() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->AddWindowType("ChooseMPRestaurant", ClassId());
    }
}

TChooseRestaurantType::TChooseRestaurantType() {
    if (gSettings) {
        gSettings->SetCurrentRestaurantByName(
            TRestaurantInfo::GetInstance()->GetTutorialRestaurantName());
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    if (TWindowScript* script = manager ? manager->GetScript() : nullptr) {
        lua_State* L = script->GetState();
        // The closure holds this instance; a chooser made later overwrites the global with its
        // own.
        lua_pushdirectclosure(L, this, &TChooseRestaurantType::IncrementRestaurant);
        lua_setglobal(L, "IncrementRestaurant");
    }
}

TChooseRestaurantType::~TChooseRestaurantType() {}

void TChooseRestaurantType::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    // The rectangle has to be read before SetupRestaurant below, which places the preview with it.
    mPreviewX = style.GetInt("restaurantx", 0);
    mPreviewY = style.GetInt("restauranty", 0);
    mPreviewWidth = style.GetInt("restaurantw", 0);
    mPreviewHeight = style.GetInt("restauranth", 0);
    if (NumDiners() > 0) {
        gSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
        gSettings->SetCurrentMyDiner(0);
        mDinerIndex = 0;
    }
    SetupRestaurant();
}

void TChooseRestaurantType::StepOnce(str* name, bool forward) {
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    int const diners = NumDiners();
    auto const& entries = catalogue->mRestaurants;
    str const first = entries.empty() ? str("") : entries.front()->mName;
    str const last = entries.empty() ? str("") : entries.back()->mName;
    // All own diners share one name, so only mDinerIndex tells them apart. With entries A, B, C
    // and 2 diners, forward from C gives diner 0, diner 1, then A; backward from A gives diner 1,
    // diner 0, then C.
    if (IsOwnDiner(*name)) {
        mDinerIndex += forward ? 1 : -1;
        if (mDinerIndex >= 0 && mDinerIndex < diners) {
            return;
        }
        // Past the own diners: on to the catalogue's first entry, or back to its last.
        mDinerIndex = forward || diners == 0 ? 0 : diners - 1;
        *name = forward ? first : last;
        return;
    }
    // The catalogue does not wrap by itself: the own diners sit at the wrap.
    str const next = forward ? catalogue->GetNextRestaurantName(*name, false)
                             : catalogue->GetPreviousRestaurantName(*name, false);
    if (next.length()) {
        *name = next;
    } else if (diners > 0) {
        *name = TSettings::kMyDinerName;
        mDinerIndex = forward ? 0 : diners - 1;
    } else {
        *name = forward ? first : last;
    }
}

bool TChooseRestaurantType::IncrementRestaurant(int steps) {
    if (!gSettings) {
        return false;
    }
    str const start = gSettings->GetCurrentRestaurantName();
    // StepOnce changes mDinerIndex in place, so its old value is kept to undo a search that finds
    // nothing.
    int const startDiner = mDinerIndex;
    str name = start;
    // A whole round: every entry and every diner once, and one more to arrive back.
    int const round = int(TRestaurantInfo::GetInstance()->mRestaurants.size()) + NumDiners() + 1;
    bool stuck = false;
    while (steps != 0 && !stuck) {
        bool const forward = steps > 0;
        int moves = 0;
        // Places that are not allowed are passed over without using up a step: with B not allowed,
        // one step forward from A ends at C. The limit of round moves ends the search when nothing
        // is allowed; 5 entries and 2 diners give 8.
        do {
            StepOnce(&name, forward);
            ++moves;
        } while (!bAllowRestaurantInMP(name) && moves < round);
        if (!bAllowRestaurantInMP(name)) {
            stuck = true;
            break;
        }
        steps += forward ? -1 : 1;
    }
    if (stuck) {
        // Nowhere a two-player game may be played: the chooser stays where it was.
        name = start;
        mDinerIndex = startDiner;
    }
    gSettings->SetCurrentRestaurantByName(name);
    if (IsOwnDiner(name)) {
        gSettings->SetCurrentMyDiner(mDinerIndex);
    }
    SetupRestaurant();
    // Between two own diners the name stays the same, so the name alone would not show the move.
    return !stuck && (name != start || IsOwnDiner(name));
}

void TChooseRestaurantType::MakeRestaurantWindow() {
    if (TWindow* old = GetChildWindow(kPreviewName, -1)) {
        // The old preview leaves its parent first, so that it is no longer found under the name
        // the new one takes.
        if (TWindow* parent = old->GetParent()) {
            parent->OrphanChild(old);
        }
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            manager->SafeDestroyWindow(old);
        } else {
            delete old;
        }
    }
    bool const ownDiner = gSettings && IsOwnDiner(gSettings->GetCurrentRestaurantName());
    TWindow* preview = NewPreview(ownDiner);
    if (TRestaurantWindow* restaurant = TWindow::GetCast<TRestaurantWindow>(preview)) {
        restaurant->InitAssets();
    }
    preview->SetName(kPreviewName);
    AdoptChild(preview, true);
    preview->SetWindowPos(mPreviewX, mPreviewY);
    // A negative size becomes 0; cast as it is, -1 would turn into 4294967295.
    preview->SetWindowSize(unsigned(mPreviewWidth > 0 ? mPreviewWidth : 0),
                           unsigned(mPreviewHeight > 0 ? mPreviewHeight : 0));
}

void TChooseRestaurantType::SetupRestaurant() {
    MakeRestaurantWindow();
    str const name = gSettings ? gSettings->GetCurrentRestaurantName() : str("");
    if (TText* text = TWindow::GetCast<TText>(GetChildWindow("restaurant_name", -1))) {
        text->SetText(IsOwnDiner(name) ? gSettings->GetMyDinerName() : String(name + "_name"));
    }
    // A name without a catalogue entry leaves the folder empty, and the icon asked for is then
    // /icon/icon.
    TRestaurantSetup* entry = TRestaurantInfo::GetInstance()->GetRestaurant(name);
    str const folder = entry ? entry->mFolder : str("");
    boost::shared_ptr<TTexture> icon = TTexture::Get(folder + "/icon/icon", 0);
    if (TImage* image = TWindow::GetCast<TImage>(GetChildWindow("restaurant_icon", -1))) {
        image->SetTexture(icon, 1.0f);
    }
}
