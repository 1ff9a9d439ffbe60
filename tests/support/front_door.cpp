/*
 * Drives the game's front end by looking at screenshots and clicking. The recognisers decide from
 * one picture which screen is up, SettledOver waits for a sliding panel to come to rest, and
 * ToMenu, Play, PlayFromMap and Leave chain the two into routes through the screens. Load has to
 * come first, since the recognisers and the clicks look their places up in mPlaces. A route that
 * returns false leaves the reason in the caller's error string.
 */
#include "support/front_door.h"

#include <functional>

namespace qztest {

std::string TFrontDoor::Load() {
    struct {
        char const* script;
        std::vector<char const*> names;
    } const screens[] = {
        {"mainmenu_sp", {"background", "menubuttons", "play", "hiscores", "quit", "changeplayer"}},
        {"entername", {"panel", "nameedit", "enterok"}},
        {"ok", {"panel", "ok"}},
        {"chooseplayer", {"panel"}},
        {"chooserestaurant", {"sidepanel", "play", "back"}},
    };
    // The first script that fails ends the loop, so after an error the screens later in the table
    // are not loaded.
    for (auto const& screen : screens) {
        std::string error = mPlaces.Load(screen.script, screen.names);
        if (!error.empty()) {
            return error;
        }
    }
    return "";
}

// ShownOver gets this dialog's panel and then the other's, and its answer has to reach kShown. A
// picture that passes as the player dialog is refused here, so the two recognisers can't both say
// yes to one picture.
bool TFrontDoor::ShowsNameEntry(TPicture const& p) const {
    // Both dialogs are cream cards: the entry's head and well tell it from the player dialog.
    return mPlaces.Shows(p, "entername", "panel") && ShowsPlayerDialog(p) == false &&
           ShownOver(p, At("entername", "panel"), At("chooseplayer", "panel")) >= kShown;
}

bool TFrontDoor::ShowsPlayerDialog(TPicture const& p) const {
    return mPlaces.Shows(p, "chooseplayer", "panel") &&
           ShownOver(p, At("chooseplayer", "panel"), At("entername", "panel")) >= kShown;
}

// A menu with a message dialog over it does not count as shown. ToMenu relies on this: its waits
// tell "menu" from "message", and the message is closed before the menu's buttons are used.
bool TFrontDoor::ShowsMenu(TPicture const& p) const {
    return mPlaces.Shows(p, "mainmenu_sp", "background") && mPlaces.Shows(p, "mainmenu_sp", "play") &&
           mPlaces.Shows(p, "mainmenu_sp", "quit") && !ShowsMessage(p);
}

bool TFrontDoor::ShowsMessage(TPicture const& p) const { return mPlaces.Shows(p, "ok", "ok"); }

bool TFrontDoor::ShowsMap(TPicture const& p) const {
    // The level bar is mostly covered by its buttons: the side panel and its buttons tell.
    return mPlaces.Shows(p, "chooserestaurant", "sidepanel") &&
           mPlaces.Shows(p, "chooserestaurant", "play") &&
           mPlaces.Shows(p, "chooserestaurant", "back") && !ShowsMessage(p);
}

bool TFrontDoor::Settled() {
    return SettledOver(At("mainmenu_sp", "menubuttons"),
                       [this](TPicture const& p) { return ShowsMenu(p); });
}

bool TFrontDoor::MapSettled() {
    return SettledOver(At("chooserestaurant", "sidepanel"),
                       [this](TPicture const& p) { return ShowsMap(p); });
}

bool TFrontDoor::SettledOver(TPlace const& panel, std::function<bool(TPicture const&)> shows) {
    // A sliding panel swallows clicks while it moves: two looks in a row that agree.
    TPicture before;
    // The first comparison needs an earlier picture. When none can be taken, the answer is false
    // at once, without any waiting.
    if (!mGame.Shoot(&before)) {
        return false;
    }
    TPicture shot;
    return mGame.ShootUntil(
        [&](TPicture const& p) {
            // Compares only a grid of points, kSampleStep apart in both directions, and lets Near
            // accept small differences with its limit of 4. The first point that differs clears
            // same, which ends both loops.
            bool same = true;
            for (int y = panel.y; y < panel.y + panel.h && same; y += kSampleStep) {
                for (int x = panel.x; x < panel.x + panel.w && same; x += kSampleStep) {
                    same = Near(p.At(x, y), before.At(x, y), 4);
                }
            }
            // Each look becomes the reference for the next, even when it differed. Comparing with
            // the very first picture instead would never succeed for a panel that was still moving
            // then. The test of shows(p) is needed as well, because a different screen can also
            // stand still.
            before = p;
            return same && shows(p);
        },
        &shot);
}

bool TFrontDoor::ToMenu(std::string const& name, std::string* error) {
    TPicture shot;
    // Puts the program's own output after the reason, so a failed wait can be read together with
    // what the game printed.
    auto fail = [&](std::string const& what) {
        *error = what + "\n" + mGame.Output();
        return false;
    };
    // A run can begin at any of these three screens. The picture that ended the wait stays in shot
    // and chooses the branches below.
    if (!mGame.ShootUntil(
            [this](TPicture const& p) { return ShowsNameEntry(p) || ShowsMenu(p) || ShowsMessage(p); },
            &shot)) {
        return fail("neither the name entry nor the menu showed");
    }
    if (ShowsNameEntry(shot)) {
        // OK shows with the first letter.
        if (mPlaces.Shows(shot, "entername", "enterok")) {
            return fail("the name entry offers OK without a name");
        }
        // The field is clicked before typing so that the keys go to it. The delay makes xdotool
        // leave 60 ms between keystrokes.
        if (!mGame.Click(At("entername", "nameedit")) ||
            !mGame.Keys({"type", "--delay", "60", name})) {
            return fail("could not type the name");
        }
        if (!mGame.ShootUntil(
                [this](TPicture const& p) { return mPlaces.Shows(p, "entername", "enterok"); },
                &shot)) {
            return fail("the name entry's OK did not show");
        }
        if (!mGame.Click(At("entername", "enterok"))) {
            return fail("could not press OK");
        }
        // This wait also refreshes shot. The message test below must see the screen that followed
        // the name, not the name entry.
        if (!mGame.ShootUntil(
                [this](TPicture const& p) { return ShowsMenu(p) || ShowsMessage(p); }, &shot)) {
            return fail("no menu after the name");
        }
    }
    if (ShowsMessage(shot)) {
        if (!mGame.Click(At("ok", "ok"))) {
            return fail("could not close the tip");
        }
    }
    // Looks afresh on every path, also when the menu was there from the beginning, because shot
    // may date from before the tip was closed and says nothing about movement.
    if (!mGame.ShootUntil([this](TPicture const& p) { return ShowsMenu(p); }, &shot) ||
        !Settled()) {
        return fail("the menu did not show");
    }
    return true;
}

bool TFrontDoor::Play(std::string const& name, std::string* error) {
    if (!ToMenu(name, error)) {
        return false;
    }
    // ToMenu returned true only after Settled, so the button is at its resting place when it is
    // clicked.
    if (!mGame.Click(At("mainmenu_sp", "play"))) {
        *error = "could not press play";
        return false;
    }
    return PlayFromMap(error);
}

// Expects the map to be on its way already, either from the click in Play or from a caller that
// comes back to the map by itself.
bool TFrontDoor::PlayFromMap(std::string* error) {
    TPicture shot;
    if (!mGame.ShootUntil([this](TPicture const& p) { return ShowsMap(p); }, &shot) ||
        !MapSettled()) {
        *error = "the restaurant map did not show\n" + mGame.Output();
        return false;
    }
    if (!mGame.Click(At("chooserestaurant", "play"))) {
        *error = "could not press the map's play";
        return false;
    }
    return true;
}

bool TFrontDoor::Leave(std::string* error) {
    TPicture shot;
    // Back from a level the map shows first: its "back" goes to the menu.
    if (!mGame.ShootUntil([this](TPicture const& p) { return ShowsMenu(p) || ShowsMap(p); },
                          &shot)) {
        *error = "neither the map nor the menu showed\n" + mGame.Output();
        return false;
    }
    // When the wait ended at the menu, the map's step is skipped and only quit remains.
    if (ShowsMap(shot)) {
        if (!MapSettled() || !mGame.Click(At("chooserestaurant", "back"))) {
            *error = "could not press the map's back\n" + mGame.Output();
            return false;
        }
    }
    // Both paths meet here. Quit is pressed only after the menu has come to rest, as a click
    // during the slide would be lost.
    if (!mGame.ShootUntil([this](TPicture const& p) { return ShowsMenu(p); }, &shot) ||
        !Settled()) {
        *error = "the menu did not show\n" + mGame.Output();
        return false;
    }
    if (!mGame.Click(At("mainmenu_sp", "quit"))) {
        *error = "could not press quit";
        return false;
    }
    return true;
}

}  // namespace qztest
