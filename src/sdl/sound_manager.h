// Stand-in for the sound manager: it can be initialised, plays nothing and so has nothing to
// pause, resume or report.
#pragma once

class TSoundManager {
public:
    TSoundManager() : mInitialised(false) {}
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

private:
    bool mInitialised;
};
