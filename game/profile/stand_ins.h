// Stand-in for a class of a later subsystem that the profile calls: the game's drop button,
// with the real class's name and the interface the profile uses; the real class replaces it.
#pragma once

#include "base/str.h"
#include "ui/button.h"

// The game's drop button: a TButton with a class id of its own.
class TTextDropButton : public TButton {
public:
    static int ClassId();
    char const* GetTypeName() override { return "TTextDropButton"; }
    bool IsKindOf(int id) override { return id == ClassId() || TButton::IsKindOf(id); }
};

TWindow* TTextDropButtonDynamicCreate();
