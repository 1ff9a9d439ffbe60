// TDelayedPopup (window type "DelayedPopup"): opens a dialog once per player, at the first
// frame after its screen is built. "condition" names the player's bool setting that says
// the dialog is still to come (true when never stored); "dialog" is the dialog's script.
#pragma once

#include "ui/window.h"

TWindow* TDelayedPopupDynamicCreate();

class TDelayedPopup : public TWindow {
public:
    static int ClassId();
    char const* GetTypeName() override { return "TDelayedPopup"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }

    void PostChildrenInit(TWindowStyle& style) override;
    // Runs once: turns the condition off for the player and opens the dialog when it was on.
    bool OnTaskAnimate() override;

private:
    str mCondition;
    str mDialog;
};
