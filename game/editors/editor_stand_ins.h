// Stand-ins for the editors' windows that are built later: the fill window and the
// restaurant picker. Each is a plain window under its real class's name and type, so that the
// editors' screen scripts can make them; the real classes replace them.
#pragma once

#include "ui/window.h"

#define QZ_EDITOR_STAND_IN(Class, Name)                                                   \
    class Class : public TWindow {                                                        \
    public:                                                                               \
        static int ClassId();                                                             \
        char const* GetTypeName() override { return Name; }                               \
        bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); } \
    };

QZ_EDITOR_STAND_IN(TFillWindow, "TFillWindow")
QZ_EDITOR_STAND_IN(TLevelEditorRestaurantPicker, "TLevelEditorRestaurantPicker")

#undef QZ_EDITOR_STAND_IN
