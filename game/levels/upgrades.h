// The endless upgrades: the catalogue read from "config/endlessupgrades.xml" (in endless mode
// only), each upgrade a sequence of levels taken one at a time, and their effects on the
// running game. The game window owns one catalogue for its life; a restart of the endless
// level sets every upgrade back to its start.
#pragma once

#include <utility>
#include <vector>

#include "base/str.h"

class TGame;

struct TUpgradeLevel {
    str mName;         // string-table id of the display name
    str mIcon;         // base name of the button pictures (icon + "_a" ... "_c")
    str mDescription;  // string-table id of the description
    int mPrice = 0;
    int mUnlock = 0;
    // The level's numbers, in file order.
    std::vector<std::pair<str, float>> mProps;

    // The property's value; 0 when the level has none of that name.
    float Prop(char const* name) const;
};

struct TUpgrade {
    str mName;
    // Levels already taken; levels[mLevel] is the next one on offer.
    int mLevel = 0;
    std::vector<TUpgradeLevel> mLevels;

    bool HasNextLevel() const { return mLevel >= 0 && mLevel < int(mLevels.size()); }
    TUpgradeLevel const* NextLevel() const { return HasNextLevel() ? &mLevels[mLevel] : nullptr; }
};

class TUpgrades {
public:
    static char const* const kFile;  // "config/endlessupgrades.xml"
    // The name of the new-table choice, which the game window applies itself.
    static char const* const kTable;  // "table"

    TUpgrades();

    int NumUpgrades() const { return int(mUpgrades.size()); }
    int GetCount() const { return mCount; }
    // Null past the list.
    TUpgrade* GetUpgrade(int i);
    // Some upgrade the level's layout allows still has a level to take.
    bool UpgradeAvailable(TGame* game);
    // The display text of the level of that upgrade taken last; "" before the first.
    str GetCurrentDescription(str name);
    void Reset();
    // Takes the next level of the named upgrade and applies it to the game.
    void UpgradeItem(str name, TGame* game);

    // Whether the game's layout can use the upgrade: no stereo beside a phone station, no
    // bench upgrade without a bench. True without a game.
    static bool IsAllowed(TGame* game, str const& name);

private:
    void Read();

    int mCount;
    std::vector<TUpgrade> mUpgrades;
};
