// Stand-in for the window manager: keeps the script that start-up attaches and passes the
// string-table switch on to it; it has no windows, draws nothing and routes no event.
#pragma once

class TWindowScript;
struct TEvent;

// True while a movie window plays; the movie host sets it.
extern bool gbFlashPlaying;

class TWindowManager {
public:
    TWindowManager() : mScript(nullptr) {}
    virtual ~TWindowManager() {}
    TWindowManager(TWindowManager const&) = delete;
    TWindowManager& operator=(TWindowManager const&) = delete;

    // The manager the platform owns; null while no platform exists.
    static TWindowManager* GetInstance();

    TWindowScript* GetScript() { return mScript; }
    bool EnableStringTable(bool enable);
    // Keeps the script and hands it to the platform task list, which then owns it.
    void AttachWindowScript(TWindowScript* script);
    // The next frame redraws the screen.
    void InvalidateScreen() { mRedraw = true; }
    void HandleEvent(TEvent*) {}

private:
    TWindowScript* mScript;
    bool mRedraw = false;
};
