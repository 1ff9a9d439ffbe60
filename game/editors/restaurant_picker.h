// TLevelEditorRestaurantPicker (window type "LevelEditorRestaurantPicker"): steps along the
// restaurant catalogue, passing over the player's own diner, and shows the chosen restaurant's
// name and icon in the "restaurant_name" and "restaurant_icon" windows of its screen. Its Lua
// globals IncrementRestaurant and GetRestaurant reach the newest picker (or editor).
#pragma once

#include "base/str.h"
#include "lua/lua_bind.h"
#include "ui/window.h"

class TLevelEditorRestaurantPicker : public TWindow, public TLuaBoundObject {
public:
    TLevelEditorRestaurantPicker();
    ~TLevelEditorRestaurantPicker() override {}
    TLevelEditorRestaurantPicker(TLevelEditorRestaurantPicker const&) = delete;
    TLevelEditorRestaurantPicker& operator=(TLevelEditorRestaurantPicker const&) = delete;

    static int ClassId();
    char const* GetTypeName() override { return "TLevelEditorRestaurantPicker"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;
    void PostChildrenInit(TWindowStyle& style) override;

    void IncrementRestaurant(int step);
    str GetRestaurant() { return mName; }

private:
    void Setup();

    str mName;
};
