// An 800 x 600 window of a benchmark's own as the renderer's display host, opened on first
// use; null when no X display can be had.
#pragma once

#include "graphics/display_host.h"
#include "graphics/gl/gl_display_handler.h"
#include "graphics/renderer.h"
#include "platform/sdl/display_window.h"

namespace qzbench {

// Joins a window to the GL display handler: starting and ending a frame go through the handler,
// while the context and the buffer swap belong to the window. Display() has to run before anything
// draws, since it opens the window and registers the host. Foreground, cursor and mouse queries
// get fixed answers.
constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 600;

class TBenchDisplay : public TDisplayHost {
public:
    bool Open(char const* title) {
        if (!mWindow.Open(kWidth, kHeight, false, title)) {
            return false;
        }
        // Registered only once the window is open, so a failed Open leaves no host instance
        // pointing at the object Display() then deletes.
        TDisplayHost::SetInstance(this);
        TRenderer* renderer = TRenderer::GetInstance();
        TGLDisplayHandler::GetInstance()->SetDisplay(kWidth, kHeight, false, false, false, false);
        renderer->PopClippingRectangle();
        renderer->SetClippingRectangle(TURect(0, 0, kWidth, kHeight));
        return true;
    }

    bool BeginDraw(bool copyFront) override {
        mWindow.MakeCurrent();
        return TGLDisplayHandler::GetInstance()->BeginDraw(copyFront);
    }
    void EndDraw(bool present) override { TGLDisplayHandler::GetInstance()->EndDraw(present); }
    void SwapBuffers() override { mWindow.Swap(); }
    bool IsFullscreen() override { return false; }
    bool IsForeground() const override { return true; }
    bool IsCursorShown() override { return false; }
    TPoint GetMouse() override { return TPoint(); }
    bool IsMouseInContent() override { return false; }

private:
    TDisplayWindow mWindow;
};

inline TBenchDisplay* Display(char const* title) {
    static TBenchDisplay* sDisplay = nullptr;
    // Kept apart from the pointer so that a failed first try is not repeated: later calls return
    // null at once, and their title is ignored either way.
    static bool sTried = false;
    if (!sTried) {
        sTried = true;
        sDisplay = new TBenchDisplay();
        if (!sDisplay->Open(title)) {
            delete sDisplay;
            sDisplay = nullptr;
        }
    }
    return sDisplay;
}

}  // namespace qzbench
