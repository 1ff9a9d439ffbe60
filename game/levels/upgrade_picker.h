// TUpgradePicker (window type "UpgradePicker"): the endless upgrade screen's three offers. The
// game fills it (PickUpgrades) with radio buttons "upgrade0" to "upgrade2" built here; a press
// of one selects it and shows the child "continue"; the screen script's "ActivateUpgrade"
// applies the selection to the game. The newest picker owns the Lua name; a call after it is
// gone does nothing.
#pragma once

#include "base/str.h"
#include "lua/lua_bind.h"
#include "ui/window.h"

class TGame;
class TMessage;
class TUpgrades;
class TWindowStyle;

TWindow* TUpgradePickerDynamicCreate();

class TUpgradePicker : public TWindow, public TLuaBoundObject {
public:
    static constexpr int kSlots = 3;
    // The choice buttons are centred on (kFirstX + kStepX * slot, kCentreY) of the picker.
    static constexpr int kFirstX = 112;
    static constexpr int kStepX = 150;
    static constexpr int kCentreY = 150;

    TUpgradePicker();
    ~TUpgradePicker() override;

    static int ClassId();
    char const* GetTypeName() override { return "TUpgradePicker"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;

    static bool IsUpgradeAllowed(TGame* game, str name);
    void PickUpgrades(TGame* game, bool tutorial);
    // The offers alone, into the slots: the catalogue's upgrades, and the new table first when
    // the game's layout has one more. The game may be null.
    void ChooseOffers(TUpgrades* upgrades, TGame* game, bool tutorial);
    void SetupText();
    void ActivateUpgrade();

    str const& GetName(int slot) const { return mNames[slot]; }
    str const& GetIcon(int slot) const { return mIcons[slot]; }
    str const& GetTitle(int slot) const { return mTitles[slot]; }
    str const& GetDescription(int slot) const { return mDescriptions[slot]; }
    int GetSelected() const { return mSelected; }

private:
    // The game window below the screen window, or null.
    static TGame* FindGame();
    void Fill(int slot, str const& name, str const& icon, str const& title, str const& text);
    void MakeButton(int slot);

    str mNames[kSlots];
    str mIcons[kSlots];
    str mDescriptions[kSlots];
    // The display names the "item" texts show.
    str mTitles[kSlots];
    int mSelected;
    TGame* mGame;  // not owned
};
