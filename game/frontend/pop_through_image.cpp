/*
 * Registers the image window's class and leaves its full-screen hook empty.
 */
#include "frontend/pop_through_image.h"

TWindow* TPopThroughImageDynamicCreate() { return new TPopThroughImage(); }

int TPopThroughImage::ClassId() {
    static int const sId = qzNewWindowClassId(&TPopThroughImageDynamicCreate);
    return sId;
}

void TPopThroughImage::DoFullScreenPopThrough(bool) {}
