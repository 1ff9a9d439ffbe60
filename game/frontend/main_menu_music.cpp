/*
 * Plays the menu pieces through the one handle mMusic. The public methods load a sound, stop the
 * held one and pass the new one to Hold, which stores and starts it. The stop has to come first,
 * because Hold overwrites the handle.
 */
#include "frontend/main_menu_music.h"

#include "sound/sound.h"

char const* const TMainMenuMusic::kMainMenuMusic = "audio/music/mainmenumusic.ogg";
char const* const TMainMenuMusic::kMultiplayerMusic = "audio/music/mpmusic.ogg";
boost::shared_ptr<TSound> TMainMenuMusic::mMusic;

namespace {

boost::shared_ptr<TSound> Load(str name) { return TSound::Get(name, false, TMainMenuMusic::kMusicType); }

void StopHeld() {
    if (TMainMenuMusic::mMusic) {
        TMainMenuMusic::mMusic->Kill();
    }
}

void Hold(boost::shared_ptr<TSound> const& sound) {
    TMainMenuMusic::mMusic = sound;
    if (sound) {
        sound->Play(true);
    }
}

}  // namespace

void TMainMenuMusic::PreloadMainMenuMusic() { TSound::Preload(kMainMenuMusic, kMusicType); }

void TMainMenuMusic::PlayMainMenuMusic() {
    boost::shared_ptr<TSound> sound = Load(kMainMenuMusic);
    // The match is on the sound object, not the name. An empty result never matches, so a failed
    // load still stops the held music and leaves the handle empty.
    if (sound && sound == mMusic) {
        return;
    }
    StopHeld();
    Hold(sound);
}

void TMainMenuMusic::StopMainMenuMusic() {
    if (mMusic) {
        mMusic->Kill();
        mMusic.reset();
    }
}

void TMainMenuMusic::EnterMultiplayerMusic(bool twoPlayer) {
    StopHeld();
    Hold(Load(twoPlayer ? kMultiplayerMusic : kMainMenuMusic));
}

void TMainMenuMusic::PlayMovieMusic(str soundName) {
    boost::shared_ptr<TSound> sound = Load(soundName);
    if (sound) {
        StopHeld();
        Hold(sound);
    } else if (!mMusic) {
        PlayMainMenuMusic();
    }
}
