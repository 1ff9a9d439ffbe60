// Stand-in for the sound manager: it can be initialised and plays nothing.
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

private:
    bool mInitialised;
};
