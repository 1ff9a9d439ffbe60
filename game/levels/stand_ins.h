// Stand-ins for classes built later that the restaurant settings call: the player's own
// diner. Each has the real class's name and the part of its interface used here, and nothing
// more; the real classes replace them.
#pragma once

#include "base/str.h"

class TMyDiner {
public:
    enum eMyDinerOptions { kNumMyDinerOptions = 14 };

    // Empty until the diner exists.
    static char const* const kMyDinerDefaults[kNumMyDinerOptions];

    // Passes the choice through unchanged.
    static str ValidateMyDinerChoice(int option, str choice) {
        (void)option;
        return choice;
    }
};
