#include "editors/editor_stand_ins.h"

#include "ui/window.h"

// The static local registers the factory once per class.
#define QZ_EDITOR_STAND_IN_ID(Class)                                \
    namespace {                                                     \
    TWindow* Class##Create() { return new Class(); }                \
    }                                                               \
    int Class::ClassId() {                                          \
        static int const sId = qzNewWindowClassId(&Class##Create);  \
        return sId;                                                 \
    }

QZ_EDITOR_STAND_IN_ID(TFillWindow)
QZ_EDITOR_STAND_IN_ID(TLevelEditorRestaurantPicker)
