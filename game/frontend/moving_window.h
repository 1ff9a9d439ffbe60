// TMovingWindow (window type "MovingWindow"): a container that slides between its laid-out
// place (on) and a place off screen or a given one (off), a step every 10 ms of the platform
// timer, so that a slide goes on while another modal window is above. An optional spring
// runs past the target and swings back a number of times before it settles. While it moves
// it carries a shield that swallows clicks.
#pragma once

#include "base/anim_task.h"
#include "base/rect.h"
#include "ui/window.h"

class TMovingWindow;

// The window's step task on the platform task list, which owns it.
class TMovingWindowUpdateTask : public TAnimTask {
public:
    explicit TMovingWindowUpdateTask(TMovingWindow* window)
        : TAnimTask(nullptr), mWindow(window) {}
    bool Animate() override;

private:
    TMovingWindow* mWindow;  // not owned
};

TWindow* TMovingWindowDynamicCreate();

class TMovingWindow : public TWindow {
public:
    // The step of a slide, in milliseconds.
    static constexpr int kStepMs = 10;
    // "offx" and "offy" when the style has none.
    static constexpr int kNoOffPosition = -10000;
    // The off place of a window sliding right or down: the edge of the 800 x 600 screen.
    static constexpr int kScreenWidth = 800;
    static constexpr int kScreenHeight = 600;

    TMovingWindow();
    ~TMovingWindow() override;

    static int ClassId();
    char const* GetTypeName() override { return "TMovingWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnTaskAnimate() override;

    // Starts a slide off (true) or on from wherever the window stands; restarts one running.
    void Slide(bool off);

    TPoint const& GetOnPos() const { return mOnPos; }
    TPoint const& GetOffPos() const { return mOffPos; }
    TMovingWindowUpdateTask* GetUpdateTask() const { return mUpdateTask; }

    // A slide is in progress, also while it waits out its delay: others wait for it to drop.
    bool mMoving;

protected:
    bool mStartOff;
    TPoint mOnPos;
    TPoint mOffPos;
    int mDirX;
    int mDirY;
    bool mSlidingOn;
    int mOnDelay;
    int mOffDelay;
    int mElapsed;
    int mSpringCount;
    int mSpringsLeft;
    int mSpringRange;
    int mSpringDampen;
    bool mHideWhenOff;
    TMovingWindowUpdateTask* mUpdateTask;
};
