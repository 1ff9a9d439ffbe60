// Which game types from another machine a copy takes, against a small level list and
// catalogue of its own.
#include "multiplayer/game_offer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "levels/restaurant_info.h"
#include "multiplayer/choose_game_type.h"

namespace {

// The arguments follow the order shift, table, layout, difficulty. An offer's text carries shift,
// table and difficulty but no layout.
TLevelDefinition Level(char const* file, int shift, int table, int layout, int difficulty) {
    TLevelDefinition level;
    level.mFile = file;
    level.mShiftType = shift;
    level.mTableType = table;
    level.mLayout = layout;
    level.mDifficulty = difficulty;
    return level;
}

// An offer reads level file, restaurant, then shift, table and difficulty, so ":prehistoric:1,0,2"
// fits the first level. Its layout, 0, is compared with the restaurant's instead of being sent.
TEST(GameOffer, OnlyALevelOfThisCopyWithItsOwnNumbersAndAFittingRestaurantIsTaken) {
    std::vector<TLevelDefinition> const levels = {
        Level("downloads/_default/mplevels/_default/quickshift.xml", 1, 0, 0, 2),
        Level("downloads/_default/mplevels/_default/team.xml", 0, 1, 1, 0),
    };
    // Owns the setups while the catalogue holds plain pointers to them. Growth of this vector
    // moves the owners, not the setups, so the pointers stay valid.
    std::vector<std::unique_ptr<TRestaurantSetup>> owned;
    std::vector<TRestaurantSetup*> catalogue;
    for (auto const& entry : {std::make_pair("prehistoric", 0), std::make_pair("seaside", 1),
                              std::make_pair("nolayout", -1)}) {
        owned.emplace_back(new TRestaurantSetup());
        owned.back()->mName = entry.first;
        owned.back()->mHasLayout = entry.second >= 0;
        // A restaurant without a layout gets the number 0, the same as the quick shift level's.
        // The row for nolayout is thus refused for the missing layout and not for a differing
        // number.
        owned.back()->mLayout = entry.second < 0 ? 0 : entry.second;
        catalogue.push_back(owned.back().get());
    }
    std::string const quick = "downloads/_default/mplevels/_default/quickshift.xml";
    // The numbers must match exactly as written: "01" and "2x" are refused although a lenient
    // reader would take them as 1 and 2. The own diner is taken without a catalogue entry.
    struct {
        std::string type;
        char const* why;  // empty: taken
    } const rows[] = {
        {quick + ":prehistoric:1,0,2", ""},
        {"downloads/_default/mplevels/_default/team.xml:seaside:0,1,0", ""},
        {quick + ":mydiner:1,0,2", ""},
        {"downloads/_default/mplevels/_default/other.xml:prehistoric:1,0,2", "not one of"},
        {"user:prefs.dat:prehistoric:0,0,0", "not one of"},
        {quick + ":prehistoric:0,0,2", "shift, table or difficulty"},
        {quick + ":prehistoric:1,1,2", "shift, table or difficulty"},
        {quick + ":prehistoric:1,0,3", "shift, table or difficulty"},
        {quick + ":prehistoric:01,0,2", "shift, table or difficulty"},
        {quick + ":prehistoric:1,0,2x", "shift, table or difficulty"},
        {quick + ":prehistoric:1,0", "shift, table or difficulty"},
        {quick + ":pre,historic:1,0,2", "no restaurant"},
        {quick + "::1,0,2", "no restaurant"},
        {quick + ":atlantis:1,0,2", "not in the catalogue"},
        {quick + ":seaside:1,0,2", "not the level's layout"},
        {quick + ":nolayout:1,0,2", "not the level's layout"},
        {quick, "not a game type"},
        {"", "not a game type"},
        {quick + ":prehistoric", "not a game type"},
    };
    for (auto const& row : rows) {
        std::string const why = CheckGameOffer(str(row.type.c_str()), levels, catalogue);
        // A refused row has to give its own reason, so a refusal on other grounds fails too.
        if (*row.why) {
            EXPECT_NE(why.find(row.why), std::string::npos) << row.type << ": " << why;
        } else {
            EXPECT_EQ(why, "") << row.type;
        }
    }
    // Nothing is taken without levels.
    EXPECT_NE(CheckGameOffer(str((quick + ":prehistoric:1,0,2").c_str()), {}, catalogue), "");
}

}  // namespace
