// The two layers of the game window above the floor: TGameUILayer ("GameUILayer") draws the
// game's under-HUD layer (score bubbles, the flashlight darkness, status texts) and
// TGamePostUILayer ("GamePostUILayer") the layer over the HUD (the tutorial and the banners).
// Each draws only as a child of a game window.
#pragma once

#include "ui/window.h"

TWindow* TGameUILayerDynamicCreate();

class TGameUILayer : public TWindow {
public:
    static int ClassId();
    char const* GetTypeName() override { return "TGameUILayer"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Draw() override;
    using TWindow::Init;
};

TWindow* TGamePostUILayerDynamicCreate();

class TGamePostUILayer : public TWindow {
public:
    static int ClassId();
    char const* GetTypeName() override { return "TGamePostUILayer"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Draw() override;
    using TWindow::Init;
};
