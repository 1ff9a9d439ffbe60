// The two lists the pre-game loaders exchange: the waiter's outfit ("@CLOTHING=(...)") and the
// host's own diner ("@MYDINER=(...)"). Writing them and reading them are pure; the loader takes
// the profile's values and applies what was read. What is read comes from the other machine
// and names assets this one loads: only plain asset names are taken.
#pragma once

#include <vector>

#include "base/str.h"

namespace MPLoaderLists {

// Slots 0 to 6 are clothing; slot 7 carries the waiter's model with an empty colour.
constexpr int kClothingSlots = 7;
constexpr int kModelSlot = 7;
constexpr int kDinerOptions = 14;
constexpr int kSeatLevels = 4;

struct TClothingEntry {
    int slot;
    str item;
    str colour;
};

struct TDinerList {
    bool hasLayout = false;
    bool hasSeatLevel = false;
    bool hasWallDecor = false;
    int layout = 0;
    int seatLevel = 0;
    bool wallDecor = false;
    // A choice missing from the list keeps the earlier value; a refused one reads as the
    // option's default.
    bool hasChoice[kDinerOptions] = {};
    str choices[kDinerOptions];
};

// A name the asset layer looks up below the game's own folders: no folder prefix ("user:",
// "common:", "desktop:", "::", "@", "&"), no ".." part, not absolute.
bool IsPlainAssetName(str const& name);

// "(7-<model>-,0-<item>-<colour>,...,6-<item>-<colour>)".
str WriteClothingList(str const& model, str const items[kClothingSlots],
                      str const colours[kClothingSlots]);
// "(<layout>-<seat level>-<1|0>,<choice 0>,...,<choice 13>)".
str WriteDinerList(int layout, int seatLevel, bool wallDecor,
                   str const choices[kDinerOptions]);

// The entries of a clothing list in order, as far as it parses: slots outside 0 to 7 and
// items that are no plain asset names are left out. False without "(" (nothing to read).
bool ParseClothingList(str const& text, std::vector<TClothingEntry>* entries);
// The diner list after the text's first "(", as far as it parses. False without "(".
bool ParseDinerList(str const& text, TDinerList* list);

}  // namespace MPLoaderLists
