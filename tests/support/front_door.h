// The way into the real program and out again, as a player takes it: from the start, past
// the loading card and the name a new player is asked for (and the menu's first tip), through
// the main menu's "play" and the restaurant map (the level it checks, its "play") to a level's
// intro; and back, the map's "back" and the menu's "quit". Places come from the demo's scripts.
#pragma once

#include <functional>
#include <string>

#include "support/game_window.h"

namespace qztest {

class TFrontDoor {
public:
    explicit TFrontDoor(TGameWindow& game) : mGame(game) {}

    // Reads the places of the front door's screens; the error when a script fails.
    std::string Load();

    bool ShowsNameEntry(TPicture const& p) const;
    bool ShowsPlayerDialog(TPicture const& p) const;
    // The menu with its buttons slid in.
    bool ShowsMenu(TPicture const& p) const;
    // A message dialog over the menu (a new player's first tip).
    bool ShowsMessage(TPicture const& p) const;
    // The restaurant map with its side panel in.
    bool ShowsMap(TPicture const& p) const;

    // From the start to the menu: types the name when the name entry shows, closes the tip.
    bool ToMenu(std::string const& name, std::string* error);
    // From the start through the menu's "play" and the map's "play" of the level it checks;
    // the level's intro is the caller's to wait for.
    bool Play(std::string const& name, std::string* error);
    // Waits for the map and presses its "play".
    bool PlayFromMap(std::string* error);
    // Waits for the map or the menu; from the map its "back", then the menu's "quit".
    bool Leave(std::string* error);
    // Waits until the menu's buttons stand still (they take no click while they move).
    bool Settled();
    // Waits until the map's side panel stands still.
    bool MapSettled();

    TScreenPlaces const& Places() const { return mPlaces; }
    TPlace const& At(std::string const& script, std::string const& name) const {
        return mPlaces.At(script, name);
    }

private:
    bool SettledOver(TPlace const& panel, std::function<bool(TPicture const&)> shows);

    TGameWindow& mGame;
    TScreenPlaces mPlaces;
};

}  // namespace qztest
