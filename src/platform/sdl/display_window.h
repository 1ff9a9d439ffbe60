// The application window and its OpenGL context on SDL2.
// Provides: one window with a compatibility-profile context (double buffer, RGBA8, a depth
//   buffer of 32 bits where the driver offers one, else 24); swap interval 1 where the driver
//   allows it (frame pacing never relies on it); buffer swaps; the mouse in frame coordinates;
//   the title; full screen: the display switches to a mode of the frame's size where it offers
//   one, otherwise the frame is drawn into an off-screen frame buffer of its size and presented
//   scaled and letterboxed, in SDL's full screen where a window manager carries it out, else
//   in the window laid over the whole display. Either way the surface drawn into has the frame's size, so
//   everything read back from it (render targets) sees the frame's rows.
// Leaves out: auxiliary buffers (SDL2 cannot ask for them; nothing relies on them), display
//   fades (the renderer draws them, see graphics/fade_layer.h), hiding the menu bar and Dock,
//   and the mouse tracking region (SDL reports entering and leaving the window itself).
// Video starts on a driver that shows windows (x11, else wayland) unless SDL_VIDEODRIVER names
//   one; with none, Open fails and says the game needs a display.
#pragma once

#include <cstdint>

#include "base/rect.h"

struct SDL_Window;

class TDisplayWindow {
public:
    TDisplayWindow() {}
    ~TDisplayWindow();
    TDisplayWindow(TDisplayWindow const&) = delete;
    TDisplayWindow& operator=(TDisplayWindow const&) = delete;

    // Creates the window and its context on the first call (hidden until placed), then sets
    // the frame size and mode, shows the window and makes the context current. False, with
    // the reason on the debug output, when no window or context can be made.
    bool Open(unsigned int width, unsigned int height, bool fullscreen, char const* title);
    bool IsOpen() const { return mContext != nullptr; }
    // Open failed because SDL's video reached no display that shows windows (its line written).
    bool IsDisplayMissing() const { return mNoDisplay; }
    bool IsFullscreen() const { return mFullscreen; }
    // The frame goes through an off-screen frame buffer (full screen without a matching mode).
    bool IsOffscreen() const { return mFrameBuffer != 0; }

    void MakeCurrent();
    // Presents the frame: scaled and letterboxed from the off-screen frame, or a plain swap.
    void Swap();
    // The title in ISO Latin-1.
    void SetTitle(char const* latin1);

    // The mouse relative to the frame's top-left corner, in frame pixels.
    TPoint GetMouse();
    // A point of the window (as SDL's mouse events give it) in frame pixels.
    TPoint ToFramePoint(TPoint windowPoint);
    bool IsMouseInContent();
    // Moves the pointer to a point of the frame.
    void WarpMouse(TPoint point);

    // Full screen while the application is hidden: the display mode is given back and taken
    // again without changing the frame.
    bool IsFullscreenModeActive() const;
    void LeaveFullscreenMode();
    void EnterFullscreenMode();
    void Hide();
    void Show();
    void Minimize();
    // Brings the window to the front unless it has the focus already.
    void Raise();

    SDL_Window* GetWindow() const { return mWindow; }
    uint32_t GetWindowId() const;

    // Starts SDL's video ahead of the first window, while the driver's libraries load
    // (StartDriverAhead comes first). The first window takes the video over; where no display
    // answers, nothing is started and Open reports it as before.
    static void StartVideoAhead();
    // Loads the OpenGL driver on a thread of its own while SDL's video starts and the platform
    // is constructed: on its own connection to the X server it asks GLX for the screen's
    // extensions, which loads the driver's libraries and starts them. The first window's
    // context then finds them loaded. Only where SDL's video will start on X (no other driver
    // named in SDL_VIDEODRIVER, DISPLAY set); the thread is joined once that context exists.
    static void StartDriverAhead();
    // Gives back video started ahead that no window took over, and joins the driver's thread.
    static void StopVideoAhead();

private:
    bool Create(unsigned int width, unsigned int height, bool fullscreen, char const* title);
    bool MakeFrameBuffer();
    void FreeFrameBuffer();
    void PresentBlack();
    // Where the frame lands in the window's drawable: x, y, width, height, GL rows upward.
    void Letterbox(int* x, int* y, int* width, int* height);

    SDL_Window* mWindow = nullptr;
    void* mContext = nullptr;
    bool mOwnVideo = false;
    bool mNoDisplay = false;
    unsigned int mWidth = 0;
    unsigned int mHeight = 0;
    bool mFullscreen = false;
    // Full screen without a window manager: the window covers the display, SDL's own full
    // screen is never asked for; "active" follows the leave and enter calls.
    bool mLaidOver = false;
    bool mLaidOverActive = false;
    unsigned int mFrameBuffer = 0;
    unsigned int mColorTexture = 0;
    unsigned int mDepthBuffer = 0;
};
