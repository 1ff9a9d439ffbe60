// TScreen: the root of the window tree, at the bottom of the modal stack. It clears the screen
// while it is the top modal window.
#pragma once

#include "base/color.h"
#include "ui/modal_window.h"

class TScreen : public TModalWindow {
public:
    TScreen();

    static int ClassId();
    char const* GetTypeName() override { return "TScreen"; }
    bool IsKindOf(int id) override { return id == ClassId() || TModalWindow::IsKindOf(id); }

    void Draw() override;

    bool mAlwaysClear;  // clear even while another modal window is on top
    bool mNoClear;      // never clear; wins over mAlwaysClear
    TColor mClearColor;
};
