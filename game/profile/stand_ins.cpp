/*
 * Gets the button's window class id once, with its creation function.
 */
#include "profile/stand_ins.h"

TWindow* TTextDropButtonDynamicCreate() { return new TTextDropButton(); }

int TTextDropButton::ClassId() {
    static int const sId = qzNewWindowClassId(&TTextDropButtonDynamicCreate);
    return sId;
}
