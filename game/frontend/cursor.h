// TCursor: the game's own mouse cursor. It owns a picture per state and hands the current
// state's pictures to the platform, which draws the software one in place of the system's
// cursor. The floor, the map, the game's buttons and link texts switch between the arrow and
// the hands; a missing picture leaves the platform's own cursor.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/task.h"

class TTexture;

// Gives the platform the cursor's pictures again whenever textures are made anew.
class MouseTextureListener : public TTask {
public:
    bool DoTask() override;
};

class TCursor {
public:
    enum eCursorState { arrow = 0, open = 1, grab = 2, click = 3, click2 = 4 };
    static constexpr int kNumStates = 5;

    // Creates the cursor first when there is none and create is set; may return null.
    static TCursor* GetInstance(bool create);
    static void Release();

    // Nothing when the state is the one shown.
    void SetState(eCursorState state);
    // The pointing hand becomes the pressed hand; nothing in any other state.
    void Click();
    // Hands the current state's pictures to the platform again.
    void Restore();
    eCursorState GetState() const { return mState; }

private:
    TCursor();
    ~TCursor();
    TCursor(TCursor const&) = delete;
    TCursor& operator=(TCursor const&) = delete;

    void Show(eCursorState state);

    boost::shared_ptr<TTexture> mSoftware[kNumStates];
    boost::shared_ptr<TTexture> mHardware[kNumStates];
    eCursorState mState;
    MouseTextureListener* mRefreshListener;
};
