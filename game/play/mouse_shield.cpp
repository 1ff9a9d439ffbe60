/*
 * Gives the mouse shield its factory and a class id obtained once.
 */
#include "play/mouse_shield.h"

TWindow* TMouseShieldDynamicCreate() { return new TMouseShield(); }

int TMouseShield::ClassId() {
    static int const sId = qzNewWindowClassId(&TMouseShieldDynamicCreate);
    return sId;
}
