// A real window with an OpenGL context for the tests that draw (under Xvfb). While a
// TTestDisplay lives it is the display host, the renderer is fresh and set to its size, and
// the mouse and cursor state are what the test sets. The window is made once per test binary.
#pragma once

#include <string>
#include <vector>

#include "base/color.h"
#include "base/rect.h"
#include "graphics/display_host.h"

class TDisplayWindow;

namespace qztest {

class TTestDisplay : public TDisplayHost {
public:
    explicit TTestDisplay(unsigned int width = 800, unsigned int height = 600);
    ~TTestDisplay() override;

    bool BeginDraw(bool copyFront) override;
    void EndDraw(bool present) override;
    void SwapBuffers() override { ++mSwaps; }
    bool IsFullscreen() override { return false; }
    bool IsForeground() const override { return mForeground; }
    bool IsCursorShown() override { return mCursorShown; }
    TPoint GetMouse() override { return mMouse; }
    bool IsMouseInContent() override { return mMouseInContent; }

    // The pixel at (x, y) of the frame being drawn (top-left origin), read from the surface
    // drawn into.
    static TColor32 Pixel(int x, int y);
    // The whole frame, top row first.
    static std::vector<TColor32> ReadFrame(unsigned int width, unsigned int height);
    // Writes the frame being drawn as a PNG into build/artifacts/.
    static bool SaveFrame(std::string const& name, unsigned int width, unsigned int height);
    // The one window of the binary.
    static TDisplayWindow& Window();

    TPoint mMouse;
    bool mForeground = true;
    bool mCursorShown = true;
    bool mMouseInContent = true;
    int mSwaps = 0;

private:
    TDisplayHost* mPrevious;
};

// A quad from (left, top) to (right, bottom) in one colour, texture coordinates 0 to u and v,
// drawn as a triangle fan through the renderer.
void DrawQuad(float left, float top, float right, float bottom, TColor32 color, float u = 1,
              float v = 1);

}  // namespace qztest
