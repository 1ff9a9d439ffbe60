/*
 * Reads the endless-mode catalogue from XML and applies the levels bought to the running game. The
 * constructor calls Read in endless mode only; in other modes the list stays empty and the queries
 * find nothing. The level counter of each upgrade ties the rest together: it counts the levels
 * taken and is also the index of the next one. UpgradeItem records the purchase, raises the
 * counter and then runs the matching row of kEffects, which calls into the game. Reset returns the
 * counters to 0.
 */
#include "levels/upgrades.h"

#include <cmath>

#include "base/debug.h"
#include "files/file.h"
#include "files/string_table.h"
#include "files/xml_node.h"
#include "levels/level_layout.h"
#include "levels/level_manager.h"
#include "levels/restaurant_settings.h"
#include "people/yoz.h"
#include "platform/platform.h"
#include "play/game.h"
#include "profile/settings.h"

namespace {

char const* const kMetric = "UpgradeEndless";
char const* const kFirstPicture = "_a.png";

str Lookup(str key) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(key, "", "", "", "", "") : str("");
}

str Replaced(str text, char const* what, str const& with) {
    text.replace(what, with, str::kReplaceAll);
    return text;
}

// A number of the file; anything that is not a finite number reads as 0.
float Number(str const& text) {
    float value = text.to_float();
    return std::isfinite(value) ? value : 0.0f;
}

str RestaurantFolder() { return gSettings ? gSettings->GetCurrentRestaurantFolder() : str(""); }

// The start of the metric's value: the profile's level and the shift's level before this one.
str MetricStart(TGame* game) {
    TLevelManager* levels = game ? game->GetLevelManager() : nullptr;
    // A level string of "5" gives 4; without a level manager the shift is 0.
    int shift = levels ? levels->GetCurrentLevelStr().to_int() - 1 : 0;
    return str::getFormatted("%d, %d", gSettings ? gSettings->GetCurrentLevel() : 0, shift);
}

void Record(TGame* game, str const& what) {
    if (gSettings) {
        // With profile level 3, shift level 5 and a new table the value reads: 3, 4, "New Table".
        gSettings->RecordEventMetric(kMetric, MetricStart(game) + ", \"" + what + "\"");
    }
}

// The effects, one row an upgrade name. taken is the number of levels now taken (1 for the
// first level).
typedef void (*TEffect)(TGame* game, TUpgradeLevel const& level, int taken);

// Pairs an upgrade's catalogue id with the function that applies a level. An upgrade without a row
// still advances its level but changes nothing in the game.
struct TEffectRow {
    char const* name;
    TEffect effect;
};

// Each effect reads its numbers by property name, and a missing property arrives as 0. Times are
// given in milliseconds and passed on in seconds, so a foodReadyMS of 2500 becomes 2.5. The
// functions use the game without a test, so they must not be called with null.
TEffectRow const kEffects[] = {
    {"shoes",
     [](TGame* game, TUpgradeLevel const& level, int) {
         if (TYoz* yoz = game->GetYoz()) {
             yoz->mState.mSpeedMultiplier = level.Prop("Speed");
         }
     }},
    {"stereo",
     [](TGame* game, TUpgradeLevel const& level, int) {
         game->EnableStereo(int(level.Prop("level")), level.Prop("frequency"));
     }},
    {"maitred",
     [](TGame* game, TUpgradeLevel const& level, int) {
         game->EnableMaitreD(level.Prop("patienceMultiplier"));
     }},
    {"bench",
     [](TGame* game, TUpgradeLevel const& level, int taken) {
         // The counter has already been raised when this runs, so the first bench level passes
         // false and later ones pass true.
         game->EnableBench(level.Prop("patienceMultiplier"), taken > 1);
     }},
    {"oven",
     [](TGame* game, TUpgradeLevel const& level, int) {
         game->EnableOven(level.Prop("foodReadyMS") / 1000.0f);
     }},
    {"drinks",
     [](TGame* game, TUpgradeLevel const& level, int) {
         game->EnableDrinkStation(level.Prop("drinkRefreshMS") / 1000.0f,
                                  int(level.Prop("moodPoints")));
     }},
    {"podium",
     [](TGame* game, TUpgradeLevel const& level, int) {
         game->EnablePodium(level.Prop("chargeMS") / 1000.0f, level.Prop("activeMS") / 1000.0f,
                            level.Prop("delayMS") / 1000.0f, int(level.Prop("moodPoints")),
                            int(level.Prop("parties")));
     }},
};

}  // namespace

char const* const TUpgrades::kFile = "config/endlessupgrades.xml";
char const* const TUpgrades::kTable = "table";

float TUpgradeLevel::Prop(char const* name) const {
    // Searches in file order, so the first entry of a name decides.
    for (auto const& prop : mProps) {
        if (prop.first == str(name)) {
            return prop.second;
        }
    }
    return 0.0f;
}

TUpgrades::TUpgrades() : mCount(0) {
    if (gSettings && gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode) {
        Read();
    }
}

// Appends to mUpgrades without clearing it, so a second call would list the upgrades twice; the
// constructor calls it once.
void TUpgrades::Read() {
    if (!TFile::Exists(kFile)) {
        WriteDbg("Endless upgrades: no \"%s\"; none are offered", kFile);
        return;
    }
    TXmlNode document;
    document.ParseFile(kFile);
    TXmlNode* root = document.GetChild("upgrades");
    if (!root) {
        WriteDbg("Endless upgrades: \"%s\" has no \"upgrades\"; none are offered", kFile);
        return;
    }
    str const folder = RestaurantFolder();
    str restaurant = gSettings ? gSettings->GetCurrentRestaurantName() : str("");
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    str name;
    TXmlNode* element = nullptr;
    // The node itself keeps the position of the walk, so it is set back before the loop. The inner
    // walks over levels and properties do the same.
    root->ResetChildren();
    while (root->GetNextChild(&name, &element)) {
        if (!element->HasChildren()) {
            continue;
        }
        TUpgrade upgrade;
        upgrade.mName = element->GetAttribute("id");
        // The "$" in a drinks icon stands for the drink station's asset; for the other upgrades,
        // or without restaurant settings, it stands for the restaurant folder.
        str const iconFolder = upgrade.mName == str("drinks") && places
                                   ? places->GetStationAsset(TRestaurantSettings::kDrinkStation)
                                   : folder;
        str childName;
        TXmlNode* child = nullptr;
        element->ResetChildren();
        while (element->GetNextChild(&childName, &child)) {
            if (childName != str("level")) {
                continue;
            }
            TUpgradeLevel level;
            level.mName = Replaced(child->GetAttribute("name"), "#", restaurant);
            level.mDescription = Replaced(child->GetAttribute("description"), "#", restaurant);
            level.mIcon = Replaced(child->GetAttribute("icon"), "$", iconFolder);
            level.mPrice = child->GetAttribute("price").to_int();
            // The first picture decides whether a level is kept. An optional level missing from
            // the restaurant folder is skipped and reading goes on. Any other level may also be
            // found by its icon path alone; if that fails too, the levels stop here, and those
            // already read remain.
            if (!TFile::Exists(folder + level.mIcon + kFirstPicture)) {
                if (child->GetAttribute("optional") == str("1")) {
                    continue;
                }
                if (!TFile::Exists(level.mIcon + kFirstPicture)) {
                    WriteDbg("Endless upgrades: \"%s\" has no picture %s%s; its levels end here",
                             upgrade.mName.c_str(), level.mIcon.c_str(), kFirstPicture);
                    break;
                }
            }
            level.mUnlock = child->GetAttribute("unlock").to_int();
            if (TXmlNode* props = child->GetChild("props")) {
                str key, value;
                props->ResetAttributes();
                while (props->GetNextAttribute(&key, &value)) {
                    level.mProps.emplace_back(key, Number(value));
                }
            }
            upgrade.mLevels.push_back(level);
        }
        // Reached even when no level was kept. Such an upgrade still holds its index in the
        // catalogue, which matters to callers that ask by number, but HasNextLevel is false for
        // it.
        mUpgrades.push_back(upgrade);
    }
}

// The pointer leads into the vector and would dangle if the list grew; after construction nothing
// here adds to it.
TUpgrade* TUpgrades::GetUpgrade(int i) {
    return i >= 0 && i < NumUpgrades() ? &mUpgrades[size_t(i)] : nullptr;
}

bool TUpgrades::IsAllowed(TGame* game, str const& name) {
    TLevelManager* levels = game ? game->GetLevelManager() : nullptr;
    // With no layout to ask, no upgrade is ruled out.
    if (!levels) {
        return true;
    }
    if (name == str("stereo")) {
        return !levels->GetLayout().HasPhoneStation();
    }
    if (name == str("bench")) {
        return levels->GetLayout().HasBench();
    }
    return true;
}

// Looks at the catalogue alone. The new table is not part of it, and the picker asks the game
// about that separately.
bool TUpgrades::UpgradeAvailable(TGame* game) {
    for (TUpgrade const& upgrade : mUpgrades) {
        if (IsAllowed(game, upgrade.mName) && upgrade.HasNextLevel()) {
            return true;
        }
    }
    return false;
}

str TUpgrades::GetCurrentDescription(str name) {
    for (TUpgrade const& upgrade : mUpgrades) {
        if (upgrade.mName == name) {
            // The counter is one ahead of the index: after two levels are taken, index 1 holds the
            // latest. The text returned is that level's display name, not its mDescription.
            if (upgrade.mLevel < 1 || upgrade.mLevel > int(upgrade.mLevels.size())) {
                return str("");
            }
            return Lookup(upgrade.mLevels[size_t(upgrade.mLevel - 1)].mName);
        }
    }
    return str("");
}

// Keeps the catalogue and clears the counters; effects already applied to a game are not undone
// here.
void TUpgrades::Reset() {
    mCount = 0;
    for (TUpgrade& upgrade : mUpgrades) {
        upgrade.mLevel = 0;
    }
}

void TUpgrades::UpgradeItem(str name, TGame* game) {
    // Counts each call before the name is looked up, so new tables are included.
    ++mCount;
    // The table has no catalogue entry and no level to advance, so the game does the work and the
    // search below is left out.
    if (name == str(kTable)) {
        Record(game, "New Table");
        if (game) {
            game->TableUpgrade();
        }
        return;
    }
    for (TUpgrade& upgrade : mUpgrades) {
        if (upgrade.mName != name) {
            continue;
        }
        // An upgrade whose levels are all taken has nothing to name or apply.
        TUpgradeLevel const* level = upgrade.NextLevel();
        Record(game, level ? TGame::MetricName(Lookup(level->mName)) : str(""));
        if (!level) {
            continue;
        }
        // The level pointer was fetched before this step and still names the level just bought,
        // while the raised counter tells the effect how many are taken. Without a game the level
        // is taken all the same, but no effect runs.
        ++upgrade.mLevel;
        if (!game) {
            continue;
        }
        for (TEffectRow const& row : kEffects) {
            if (name == str(row.name)) {
                row.effect(game, *level, upgrade.mLevel);
            }
        }
    }
}
