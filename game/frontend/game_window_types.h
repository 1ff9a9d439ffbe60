// The game's window types, registered with the window manager by name so that window scripts
// can create them (each name also becomes the Lua constructor of its type).
#pragma once

// The types in their fixed order; the table lists only the classes the game has.
void RegisterGameWindowTypes();
