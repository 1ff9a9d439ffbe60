/*
 * Offers up to three endless-mode upgrades as radio buttons and applies the chosen one.
 * PickUpgrades stores the game, fills the slots through ChooseOffers, builds a button for each
 * slot and hides the continue control. OnMessage then turns a button press into mSelected and
 * shows that control, and ActivateUpgrade, called from Lua, hands the selected slot's name to the
 * game's TUpgrades. PickUpgrades has to run first: until it has stored a game, ActivateUpgrade
 * returns without doing anything.
 */
#include "levels/upgrade_picker.h"

#include <cstdlib>

#include "base/debug.h"
#include "files/string_table.h"
#include "frontend/text_drop_button.h"
#include "graphics/texture.h"
#include "levels/upgrades.h"
#include "platform/platform.h"
#include "play/game.h"
#include "profile/settings.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

char const* const kLuaName = "ActivateUpgrade";
char const* const kButtonPrefix = "upgrade";
char const* const kContinue = "continue";
char const* const kBenchHeader = "benchheader";
char const* const kTableIcon = "upgrades/icon_table";
// The texts that show what has been bought, each named after its upgrade.
char const* const kOwnedTexts[] = {"drinks", "podium", "bench", "stereo", "shoes", "oven",
                                   "heatlamp"};
// The picture suffixes of the button's four layers.
char const* const kLayerSuffixes[TButton::kLayerCount] = {"_a", "_b", "_c", "_c"};
// The tutorial offers these two upgrades of the catalogue.
int const kTutorialOffers[] = {2, 3};

// Without a platform or a string table the text comes back empty, so callers need no test of their
// own.
str Lookup(str key) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(key, "", "", "", "", "") : str("");
}

// Changes the enabled bit alone and keeps the window's other flags. A null window is ignored, so a
// failed lookup can be passed straight in.
void Show(TWindow* window, bool shown) {
    if (window) {
        unsigned flags = window->GetFlags() & ~unsigned(TWindow::kWindowEnabled);
        window->SetFlags(shown ? flags | TWindow::kWindowEnabled : flags);
    }
}

void InvalidateScreen() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

str RestaurantFolder() { return gSettings ? gSettings->GetCurrentRestaurantFolder() : str(""); }

}  // namespace

TWindow* TUpgradePickerDynamicCreate() { return new TUpgradePicker(); }

int TUpgradePicker::ClassId() {
    static int const sId = qzNewWindowClassId(&TUpgradePickerDynamicCreate);
    return sId;
}

TUpgradePicker::TUpgradePicker() : mSelected(-1), mGame(nullptr) {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    if (!script) {
        return;
    }
    // The binding dies with this picker: a later call does nothing until a newer picker
    // binds the name again.
    lua_State* L = script->GetState();
    // Room for the name and the closure; lua_settable pops both again, which leaves the stack at
    // its former height.
    lua_checkstack(L, 2);
    lua_pushstring(L, kLuaName);
    lua_pushdirectclosure(L, this, &TUpgradePicker::ActivateUpgrade);
    lua_settable(L, LUA_GLOBALSINDEX);
}

TUpgradePicker::~TUpgradePicker() {}

TGame* TUpgradePicker::FindGame() {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindow* screen = manager ? manager->GetScreen() : nullptr;
    return screen ? TWindow::GetCast<TGame>(screen->GetChildWindow(TGame::kGameWindowName, -1))
                  : nullptr;
}

void TUpgradePicker::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    TGame* game = FindGame();
    // Without a game there is no layout to ask, and the header stays as it is.
    if (game && !IsUpgradeAllowed(game, "bench")) {
        Show(GetChildWindow(kBenchHeader, -1), false);
    }
}

bool TUpgradePicker::IsUpgradeAllowed(TGame* game, str name) {
    return TUpgrades::IsAllowed(game, name);
}

void TUpgradePicker::Fill(int slot, str const& name, str const& icon, str const& title,
                          str const& text) {
    // The slot is not checked here; callers must keep it within 0 to kSlots - 1.
    mNames[slot] = name;
    mIcons[slot] = icon;
    mTitles[slot] = title;
    mDescriptions[slot] = text;
}

void TUpgradePicker::PickUpgrades(TGame* game, bool tutorial) {
    mGame = game;
    ChooseOffers(game ? &game->mUpgrades : nullptr, game, tutorial);
    for (int slot = 0; slot < kSlots; ++slot) {
        MakeButton(slot);
        // Slots count from 0 but the text windows from 1, so slot 0 fills "item1".
        if (TText* item = TWindow::GetCast<TText>(
                GetChildWindow(str::getFormatted("item%d", slot + 1), -1))) {
            item->SetText(mTitles[slot]);
        }
    }
    Show(GetChildWindow(kContinue, -1), false);
    if (game) {
        TWindow* upgrade = game->GetChildWindow("upgrade", -1);
        // Keeps the game window itself from being hidden should the lookup return it.
        if (upgrade != game) {
            Show(upgrade, false);
        }
    }
    InvalidateScreen();
    SetupText();
}

void TUpgradePicker::ChooseOffers(TUpgrades* upgrades, TGame* game, bool tutorial) {
    // Callers must have made sure that a next level exists, because the level pointer is used here
    // without a test.
    auto offer = [this](int slot, TUpgrade const& upgrade) {
        TUpgradeLevel const* level = upgrade.NextLevel();
        Fill(slot, upgrade.mName, level->mIcon, Lookup(level->mName),
             Lookup(level->mDescription));
    };
    bool const endless = gSettings && gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode;
    // The tutorial offers are fixed entries, counted from 0, and pass by both the random choice
    // and the layout test. Slot 2 is not touched.
    if (endless && tutorial) {
        // A catalogue without these upgrades, or with them used up, leaves their slots empty.
        for (int slot = 0; slot < 2; ++slot) {
            TUpgrade* upgrade = upgrades ? upgrades->GetUpgrade(kTutorialOffers[slot]) : nullptr;
            if (upgrade && upgrade->HasNextLevel()) {
                offer(slot, *upgrade);
            }
        }
    } else {
        // Becomes 1 when the new table takes slot 0, so that the random picks begin behind it.
        int first = 0;
        if (game && game->TableUpgradeAvailable()) {
            Fill(0, TUpgrades::kTable, kTableIcon, Lookup("newtable"), Lookup("tabledescrip"));
            first = 1;
        }
        int const count = upgrades ? upgrades->NumUpgrades() : 0;
        for (int slot = first; slot < kSlots && count > 0 && gSettings; ++slot) {
            // A random start followed by one wrapping walk tries each upgrade once at most. With 7
            // upgrades and a start of 5 the order is 5, 6, 0, 1, 2, 3, 4.
            int const start = int(gSettings->mRandom.Rand32() % unsigned(count));
            for (int k = 0; k < count; ++k) {
                TUpgrade* upgrade = upgrades->GetUpgrade((start + k) % count);
                TUpgradeLevel const* level = upgrade->NextLevel();
                // Offers are told apart by icon. Slot 2 needs no comparison because it is filled
                // last. While either of the first two slots is still empty, a level with an empty
                // icon is passed over too. If nothing fits, the slot keeps what it held.
                if (level && level->mIcon != mIcons[0] && level->mIcon != mIcons[1] &&
                    IsUpgradeAllowed(game, upgrade->mName)) {
                    offer(slot, *upgrade);
                    break;
                }
            }
        }
    }
}

// Stacks one picture on each button layer and centres the button by the size of the last picture
// found.
void TUpgradePicker::MakeButton(int slot) {
    TTextDropButton* button = new TTextDropButton();
    button->SetName(str::getFormatted("%s%d", kButtonPrefix, slot));
    button->SetType(TButton::kRadio);
    if (slot == 0) {
        button->AddFlags(TButton::kBeginGroup);
    }
    str const folder = RestaurantFolder();
    float offsetX = 0, offsetY = 0;
    for (int layer = 0; layer < TButton::kLayerCount; ++layer) {
        // An empty slot still gets its button, but with no pictures and no centring offset.
        if (mIcons[slot].length() == 0) {
            break;
        }
        str const name = mIcons[slot] + kLayerSuffixes[layer];
        // The restaurant's own picture goes before the one found by the bare name. A layer with
        // neither is skipped, and the remaining layers are still tried.
        boost::shared_ptr<TTexture> texture = TTexture::Get(folder + name, 0);
        if (!texture) {
            texture = TTexture::Get(name, 0);
        }
        if (!texture) {
            continue;
        }
        unsigned const w = texture->GetWidth(), h = texture->GetHeight();
        button->SetWindowSize(w, h);
        TImage* image = new TImage(true);
        image->SetTexture(texture, 1.0f);
        button->SetCurrentLayer(layer);
        button->AdoptChild(image, true);
        offsetX = -float(w) / 2.0f;
        offsetY = -float(h) / 2.0f;
    }
    AdoptChild(button, true);
    // For a 60 by 40 picture in slot 1, x is 112 + 150 - 30 = 232 and y is 150 - 20 = 130.
    button->SetWindowPos(int(float(kStepX * slot + kFirstX) + offsetX),
                         int(float(kCentreY) + offsetY));
    button->SetState(TButton::kNormal);
}

bool TUpgradePicker::OnMessage(TMessage* message) {
    if (!message || message->mType != TMessage::kButtonPress ||
        message->mName.find(kButtonPrefix) < 0) {
        return false;
    }
    // The slot's number follows the first seven characters; a number that names no slot
    // selects nothing.
    str const name = message->mName;
    // "upgrade2" gives slot 2 and the bare prefix gives slot 0, while "upgrade7" is logged and
    // consumed without changing the selection.
    int const prefix = int(str(kButtonPrefix).length());
    int const slot = int(name.length()) > prefix ? name.substr(unsigned(prefix)).to_int() : 0;
    if (slot < 0 || slot >= kSlots) {
        WriteDbg("Upgrade picker: the button \"%s\" names no offer", name.c_str());
        return true;
    }
    mSelected = slot;
    Show(GetChildWindow(kContinue, -1), true);
    InvalidateScreen();
    return true;
}

void TUpgradePicker::SetupText() {
    TUpgrades* upgrades = mGame ? &mGame->mUpgrades : nullptr;
    for (char const* name : kOwnedTexts) {
        if (TText* text = TWindow::GetCast<TText>(GetChildWindow(name, -1))) {
            // Without a game the text is emptied, so nothing from the window's own definition is
            // left showing.
            text->SetText(upgrades ? upgrades->GetCurrentDescription(name) : str(""));
        }
    }
    InvalidateScreen();
}

void TUpgradePicker::ActivateUpgrade() {
    // A call before any press finds mSelected at -1 and ends here. The name passed on may also be
    // that of the new table, which UpgradeItem handles apart from the catalogue.
    if (mSelected < 0 || mSelected >= kSlots || !mGame) {
        return;
    }
    mGame->mUpgrades.UpgradeItem(mNames[mSelected], mGame);
}
