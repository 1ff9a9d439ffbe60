// Slides a window in from above the screen to where its script placed it, or out upwards
// until it is just above the screen's top edge, 20 pixels per 16-ms step of the platform
// timer. A shield button covers the window meanwhile so that no click reaches its controls;
// a named child (the window's button) stays hidden until a slide in arrives; a slide out
// ends by popping the modal window that holds the window. The task list of the modal window
// that adopted the task owns it.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/anim_task.h"
#include "base/str.h"

class TSound;
class TWindow;

class TWindowSlide : public TAnimTask {
public:
    static int const kStepPixels = 20;
    static unsigned const kStepMs = 16;
    static char const* const kShieldName;  // "windowslideshield"

    // Any direction >= 1 slides in, any below 1 out; the speed scales with it.
    TWindowSlide(TWindow* window, int direction, str buttonName);
    ~TWindowSlide() override;

    bool Animate() override;

    // The window's top in its parent's client coordinates.
    static int CurrentTop(TWindow* window);
    static int CurrentLeft(TWindow* window);

    TWindow* mWindow;  // not owned
    int mTargetTop;
    int mDirection;
    int mStartTop;
    str mButtonName;
    boost::shared_ptr<TSound> mSound;
};
