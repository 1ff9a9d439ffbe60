// What the event translation and the event pump ask of the rest of the platform: the
// display, the cursor, sound, the window script and the task list. The platform data
// implements it; tests record the calls.
#pragma once

#include "base/rect.h"

class TEventHost {
public:
    virtual ~TEventHost() = default;

    // Display.
    virtual bool IsFullscreen() = 0;
    virtual void SetFullscreen(bool fullscreen) = 0;
    // Leaves or re-enters the full-screen display mode while the application is hidden.
    virtual void SwapDisplayMode() = 0;
    // Hides the application (its window) when it loses the focus in full screen.
    virtual void HideApplication() = 0;
    // Brings the window to the front when the display handler is in full screen.
    virtual void RaiseWindowInFullscreen() = 0;
    // The display configuration changed (a monitor came, went or turned).
    virtual void DisplayChanged() = 0;
    // A movie window is playing; the full-screen key does nothing then.
    virtual bool IsMoviePlaying() = 0;
    // The renderer's statistics display.
    virtual void ToggleHUD() = 0;
    // A point of the window in the frame's pixels (they differ while a full-screen frame is
    // scaled and letterboxed).
    virtual TPoint ToFramePoint(TPoint windowPoint) { return windowPoint; }
    // The window manager redraws on the next frame, so the engine-drawn cursor follows.
    virtual void InvalidateScreen() = 0;

    // System cursor against the engine-drawn one.
    virtual void HideSystemCursorInContent() = 0;
    virtual void ShowSystemCursorOutsideContent() = 0;
    virtual void SetArrowCursor() = 0;

    // Sound; nothing happens while there is no sound manager.
    virtual void AppActivate(bool active) = 0;
    virtual void PauseAllSounds(bool pause) = 0;
    virtual void HandleSoundNotifications() = 0;

    // The pump.
    virtual void CloseRequested() = 0;  // the window script's CloseRequested
    virtual void RunIdleTasks() = 0;    // the platform task list, context 0
    virtual void Sleep(unsigned milliseconds) = 0;
    // Milliseconds until an idle pass has work: a task due, a frame allowed or a message
    // waiting (0: now; large: nothing scheduled).
    virtual unsigned TimeUntilIdleWork() = 0;
};
