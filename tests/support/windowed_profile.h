// A player's folder in which the game starts windowed. A fresh profile starts full screen,
// and under an X server without a window manager the engine then lays its window over the
// whole display and letterboxes its 800 x 600 frame, so clicks at frame positions would miss.
#pragma once

#include <string>
#include <vector>

namespace qztest {

// Stores the global "fullscreen" as 0 in the profile below dataHome (the folder that
// XDG_DATA_HOME names for the game), with the game's own profile code and the build's
// settings key; false when the profile could not be written. No platform may be running.
// With a player name, that player is made and is the current one.
bool WriteWindowedProfile(std::string const& dataHome, std::string const& player = "");

// The current player's name in that profile, read as the game reads it; empty when there is
// none.
std::string CurrentPlayerOf(std::string const& dataHome);
// The names of that profile's players, in their slots' order.
std::vector<std::string> PlayersOf(std::string const& dataHome);
// A number the current player's preferences hold, or the default.
int CurrentPlayerIntOf(std::string const& dataHome, char const* key, int defaultValue);

}  // namespace qztest
