// The check a game type from another machine passes before it becomes this copy's one-off
// level and current restaurant: the text must be exactly "file:restaurant:shift,table,
// difficulty" of one of the given two-player levels, with that level's own numbers, and the
// restaurant a catalogue entry of the level's layout or the player's own diner.
#pragma once

#include <string>
#include <vector>

#include "base/str.h"

struct TLevelDefinition;
class TRestaurantSetup;

// Empty when the type is taken; otherwise what is wrong with it.
std::string CheckGameOffer(str const& type, std::vector<TLevelDefinition> const& levels,
                           std::vector<TRestaurantSetup*> const& catalogue);
