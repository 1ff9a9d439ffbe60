// Stand-ins for classes built later that the restaurant settings call: the player's own
// diner; and the fireplace that the restaurant's miniature lights. Each has the real class's
// name and the part of its interface used here, and nothing more; the real classes replace
// them.
#pragma once

#include "base/str.h"
#include "base/vec.h"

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

// Lit and drawn by the restaurant's miniature; it draws nothing yet.
class TFireplaceStation {
public:
    explicit TFireplaceStation(TVec2 location) : mLocation(location) {}
    virtual ~TFireplaceStation() {}

    void SetupStation(float refresh, int mood, float duration, float reactDelay, float range) {
        (void)refresh, (void)mood, (void)duration, (void)reactDelay, (void)range;
    }
    void ForceActive() {}
    virtual void Draw() {}

    TVec2 mLocation;
};
