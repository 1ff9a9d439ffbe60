// Stand-in for the sound manager: it can be initialised and keeps a master volume, plays
// nothing and so has nothing to pause, resume or report.
#pragma once

class TSoundManager {
public:
    TSoundManager() : mInitialised(false), mVolume(1.0f) {}
    virtual ~TSoundManager() {}
    TSoundManager(TSoundManager const&) = delete;
    TSoundManager& operator=(TSoundManager const&) = delete;

    bool Init() {
        mInitialised = true;
        return true;
    }
    void AppActivate(bool) {}
    void PauseAllSounds(bool, int) {}
    void HandleNotifications() {}
    // No sound type has a volume of its own: every type answers the master volume.
    float GetVolume(int) { return mVolume; }
    void SetVolume(float volume) { mVolume = volume; }

private:
    bool mInitialised;
    float mVolume;
};
