// The game's window types, registered with the window manager by name so that window scripts
// can create them (each name also becomes the Lua constructor of its type).
#pragma once

#include <vector>

struct TGameWindowType {
    char const* name;
    int (*classId)();
    // A row that registers a group of types (and their Lua functions) itself; its name and
    // class are those of the group's main type.
    void (*registerGroup)() = nullptr;
};

// The types in their fixed registration order; only the classes the game has.
std::vector<TGameWindowType> const& GameWindowTypes();
void RegisterGameWindowTypes();
