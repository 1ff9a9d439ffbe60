// What the renderer and the rasteriser ask of the screen drawn above them, which the window
// manager provides: the screen's rectangle, and a redraw after something changed a texture the
// screen may show. The interface keeps graphics from naming the windows above it.
#pragma once

#include "base/rect.h"

class TScreenHost {
public:
    virtual ~TScreenHost() {}

    // The installed host, or null. Not owned.
    static TScreenHost* GetInstance() { return mInstance; }
    // Installs a host (null removes it) and returns the one it replaces.
    static TScreenHost* SetInstance(TScreenHost* host) {
        TScreenHost* previous = mInstance;
        mInstance = host;
        return previous;
    }

    // The screen window's rectangle; false while there is no screen.
    virtual bool GetScreenRect(TRect* rect) = 0;
    // The whole screen is drawn again at the next frame.
    virtual void InvalidateScreen() = 0;

private:
    static inline TScreenHost* mInstance = nullptr;
};
