// The music of the menus: the main menu's loop, the two-player loop and a movie's music share
// one handle, so starting one stops the other. Every piece is music (sound type 1001) and
// loops.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/str.h"

class TSound;

class TMainMenuMusic {
public:
    static constexpr int kMusicType = 1001;
    static char const* const kMainMenuMusic;
    static char const* const kMultiplayerMusic;

    // Starts decoding the menu's music off the main thread, for the PlayMainMenuMusic to come.
    static void PreloadMainMenuMusic();
    // Nothing when the menu's music is already the music held: it keeps playing.
    static void PlayMainMenuMusic();
    static void StopMainMenuMusic();
    // Starts the two-player music, or the menu's music, from the beginning.
    static void EnterMultiplayerMusic(bool twoPlayer);
    // A sound that does not load keeps the music held, or starts the menu's when none is.
    static void PlayMovieMusic(str soundName);

    // The music playing; empty when none is.
    static boost::shared_ptr<TSound> mMusic;
};
