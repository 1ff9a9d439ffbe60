// Stand-in for the window manager: keeps the script that start-up attaches and passes the
// string-table switch on to it, and keeps the screen window that the display set-up installs;
// it draws nothing and routes no event.
#pragma once

class TScreen;
class TWindowScript;
struct TEvent;

// True while a movie window plays; the movie host sets it.
extern bool gbFlashPlaying;

class TWindowManager {
public:
    TWindowManager() : mScript(nullptr) {}
    virtual ~TWindowManager();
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
    // Makes the window the screen window (owned) and sizes it to the renderer's viewport.
    void SetScreen(TScreen* screen);
    // The screen window; null until SetScreen.
    TScreen* GetScreen() { return mScreen; }

private:
    TWindowScript* mScript;
    TScreen* mScreen = nullptr;
    bool mRedraw = false;
};
