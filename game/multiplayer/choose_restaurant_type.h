// The restaurant chooser of the create-game screen: a preview of the current restaurant in a
// rectangle of the window's style ("restaurantx", "restauranty", "restaurantw",
// "restauranth"), its name in "restaurant_name" and its icon in "restaurant_icon", and
// IncrementRestaurant stepping through the restaurants a two-player game may be played in.
// The player's own diners sit at the catalogue's wrap: after the last entry come diners 0 to
// n-1, then the first entry again. Stepping changes the profile's current restaurant and
// diner; the game-type list reads them from there.
#pragma once

#include "base/str.h"
#include "lua/lua_bind.h"
#include "ui/window.h"

// Whether a two-player game may be played there: the profile has a playable level in it.
bool bAllowRestaurantInMP(str name);

TWindow* TChooseRestaurantTypeDynamicCreate();

class TChooseRestaurantType : public TWindow, public TLuaBoundObject {
public:
    // Makes the catalogue's first restaurant current and binds IncrementRestaurant.
    TChooseRestaurantType();
    ~TChooseRestaurantType() override;

    static int ClassId();
    char const* GetTypeName() override { return "TChooseRestaurantType"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    // The window type "ChooseMPRestaurant".
    static void Register();

    // Reads the preview rectangle; a player with diners starts at diner 0 of the own diner.
    void PostChildrenInit(TWindowStyle& style) override;

    // Steps forward (positive) or backward over the allowed restaurants and shows the one it
    // ends at. True when that is another restaurant, or the own diner; when none is allowed
    // it stays where it was and answers false.
    bool IncrementRestaurant(int steps);
    // Shows the current restaurant: preview, name and icon.
    void SetupRestaurant();
    // Replaces the preview child "restaurantwin".
    void MakeRestaurantWindow();

    int GetDinerIndex() const { return mDinerIndex; }

private:
    // One place on in the stepping order, forward or back.
    void StepOnce(str* name, bool forward);

    int mDinerIndex = 0;
    int mPreviewX = 0;
    int mPreviewY = 0;
    int mPreviewWidth = 0;
    int mPreviewHeight = 0;
};
