// A window that swallows the mouse: presses, releases and moves over it go no further.
#pragma once

#include "ui/window.h"

TWindow* TMouseShieldDynamicCreate();

class TMouseShield : public TWindow {
public:
    static int ClassId();
    char const* GetTypeName() override { return "TMouseShield"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    bool OnMouseDown(TPoint const&) override { return true; }
    bool OnMouseUp(TPoint const&) override { return true; }
    bool OnMouseMove(TPoint const&) override { return true; }
    using TWindow::Init;
};
