// What the renderer and the display handler ask of the platform's window: the GL context made
// current at the start of a frame, the platform's frame end, the buffer swap, and the state
// the software cursor depends on. The platform implements it for its window; with no host
// installed there is no context, frames do not begin and the cursor is not drawn.
#pragma once

#include "base/rect.h"

class TDisplayHost {
public:
    virtual ~TDisplayHost() {}

    // The installed host, or null. Not owned.
    static TDisplayHost* GetInstance() { return mInstance; }
    // Installs a host (null removes it) and returns the one it replaces.
    static TDisplayHost* SetInstance(TDisplayHost* host);

    // Makes the context current and begins the display handler's frame; true when drawing
    // can start.
    virtual bool BeginDraw(bool copyFront) = 0;
    // The platform's frame end: capture copy, software cursor (or a flush), frame-rate log.
    virtual void EndDraw(bool present) = 0;
    // Shows the frame just drawn.
    virtual void SwapBuffers() = 0;

    virtual bool IsFullscreen() = 0;
    // The application is in front of the others.
    virtual bool IsForeground() const = 0;
    // The engine's own cursor is to be shown.
    virtual bool IsCursorShown() = 0;
    // The mouse in frame coordinates (origin at the top-left of the drawing surface).
    virtual TPoint GetMouse() = 0;
    // The mouse lies inside the drawing surface.
    virtual bool IsMouseInContent() = 0;

private:
    static TDisplayHost* mInstance;
};
