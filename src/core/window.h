// Stand-in for the window system's windows: the rectangle that the display set-up sizes and
// the renderer compares a capture texture with.
#pragma once

#include "core/rect.h"

class TWindow {
public:
    TWindow() {}
    virtual ~TWindow() {}
    TWindow(TWindow const&) = delete;
    TWindow& operator=(TWindow const&) = delete;

    // Right becomes left + width and bottom top + height.
    void SetWindowSize(unsigned int width, unsigned int height) {
        mWindowRect.right = mWindowRect.left + int32_t(width);
        mWindowRect.bottom = mWindowRect.top + int32_t(height);
    }
    TRect const& GetWindowRect() const { return mWindowRect; }

protected:
    TRect mWindowRect;
};

// The root of the window tree.
class TScreen : public TWindow {};
