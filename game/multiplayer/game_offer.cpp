/*
 * Decides whether a game type text may be played with the given levels and catalogue.
 * CheckGameOffer cuts out the file and the restaurant, finds the level by its file, rebuilds the
 * whole text from that level's numbers to compare it with the one received, and last checks the
 * restaurant's layout. The first test that fails gives the reason.
 */
#include "multiplayer/game_offer.h"

#include <cstring>

#include "levels/restaurant_info.h"
#include "multiplayer/choose_game_type.h"
#include "profile/settings.h"

namespace {

// The session reads the type by its first ":" and its first ","; a part holding either would
// be read otherwise than it was checked.
bool Plain(str const& part) {
    return part.length() > 0 && !std::strpbrk(part.c_str(), ":,");
}

}  // namespace

std::string CheckGameOffer(str const& type, std::vector<TLevelDefinition> const& levels,
                           std::vector<TRestaurantSetup*> const& catalogue) {
    std::string const text(type.c_str(), type.length());
    size_t const first = text.find(':');
    // A missing first colon is passed on as npos, so the one test below covers both.
    size_t const second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos) {
        return "not a game type";
    }
    str const file(text.substr(0, first).c_str());
    str const restaurant(text.substr(first + 1, second - first - 1).c_str());
    TLevelDefinition const* level = nullptr;
    for (TLevelDefinition const& candidate : levels) {
        if (candidate.mFile == file && Plain(candidate.mFile)) {
            level = &candidate;
            break;
        }
    }
    if (!level) {
        return "the level is not one of this copy's two-player levels";
    }
    if (!Plain(restaurant)) {
        return "no restaurant";
    }
    // Comparing the rebuilt text spares parsing the numbers and also refuses other spellings:
    // where 1,2,3 is expected, 1,2,03 or 1,2,3,4 fails.
    str const expected =
        str::getFormatted("%s:%s:%d,%d,%d", level->mFile.c_str(), restaurant.c_str(),
                          level->mShiftType, level->mTableType, level->mDifficulty);
    if (!(expected == type)) {
        return "the shift, table or difficulty is not the level's";
    }
    if (restaurant == str(TSettings::kMyDinerName)) {
        return std::string();
    }
    for (TRestaurantSetup const* entry : catalogue) {
        if (entry && entry->mName == restaurant) {
            // The first entry of that name decides; a later one of the same name is not looked at.
            if (entry->mHasLayout && entry->mLayout == level->mLayout) {
                return std::string();
            }
            return "the restaurant has not the level's layout";
        }
    }
    return "the restaurant is not in the catalogue";
}
