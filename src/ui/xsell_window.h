// Stand-in for the cross-sell window: only the type identity that start-up registers.
#pragma once

#include "ui/window.h"

class TXSellWindow {
public:
    static int ClassId() {
        static int const sId = qzNewWindowClassId(nullptr);
        return sId;
    }
};
