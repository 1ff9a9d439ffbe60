// Makes the player's folder in which the game starts windowed, as the floor does: a fresh
// profile starts full screen. The profile is written with the game's own profile code, as the
// end-to-end tests write theirs.
//
//   startup_windowed_profile DATA_HOME [PLAYER]
//
// DATA_HOME is the folder XDG_DATA_HOME names for the game; with PLAYER the profile holds that
// player, current, so the game opens on its main menu rather than the name entry. Exit status
// 0 when it was written.
#include <cstdio>

#include "support/windowed_profile.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_HOME [PLAYER]\n", argv[0]);
        return 2;
    }
    if (!qztest::WriteWindowedProfile(argv[1], argc == 3 ? argv[2] : "")) {
        std::fprintf(stderr, "%s: the profile below %s could not be written\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
