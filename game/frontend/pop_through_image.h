// TPopThroughImage (window type "PopThroughBitmap"): an image window with the hooks of a
// picture that pops through a full-screen display. Nothing here draws outside the game's
// own window, so both hooks do nothing.
#pragma once

#include "ui/image.h"

TWindow* TPopThroughImageDynamicCreate();

class TPopThroughImage : public TImage {
public:
    TPopThroughImage() : TImage(true) {}

    static int ClassId();
    char const* GetTypeName() override { return "TPopThroughImage"; }
    bool IsKindOf(int id) override { return id == ClassId() || TImage::IsKindOf(id); }

    void PostChildrenInit(TWindowStyle& style) override { TWindow::PostChildrenInit(style); }
    void OnParentModalPopped() override {}

    // The Lua global DoFullScreenPopThrough: nothing.
    static void DoFullScreenPopThrough(bool on);
};
