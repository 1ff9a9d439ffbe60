// Where the mixer's sound goes.
// Provides: TSoundOutput, the interface between the mixer and whatever pulls mixed sound from
//   it, and the factory of the platform's own output (sound/sdl). The output's lock is the
//   program's one lock: the output holds it around each pull, and the main thread takes it only
//   to add, remove or retarget a voice.
#pragma once

#include <cstdint>

class TSoundMixer;

class TSoundOutput {
public:
    virtual ~TSoundOutput() {}
    // Starts pulling mixed sound, at once or when its device has opened (voices started in
    // between wait in the mixer); false when there is no output to be had.
    virtual bool Open(TSoundMixer* mixer) = 0;
    // No pull runs after it returns.
    virtual void Close() = 0;
    // Excludes the pull while the main thread changes the mixer's voices.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // The sound manager's poll on the main thread, after each idle or dispatched event.
    virtual void Poll() {}
};

// The platform's audio device; defined by the back-end.
TSoundOutput* CreateSoundOutput();
