// Modal windows take over input while they are the top of the window manager's modal stack:
// mouse events reach only their tree, keys go to their focus window and only their tasks run.
// Each has a task list, a clock that stops while another modal window covers it, a default
// focus window, closing by message, and the set of opaque children that cover it, which tells
// the draw pass when it hides everything below. TDialog is a type identity only.
#pragma once

#include <set>

#include "core/clock.h"
#include "core/task.h"
#include "core/window.h"

class TModalWindow : public TWindow {
public:
    TModalWindow();
    // Posts kModalClosed named with the window's "%8x" id, then deletes the tasks.
    ~TModalWindow() override;

    static int ClassId();
    char const* GetTypeName() override { return "TModalWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Starts the clock; the window manager calls it when it pushes the window.
    bool OnNewParent() override;
    // A modal window always grows to its children.
    void PostChildrenInit(TWindowStyle& style) override;
    // Takes kCloseWindow: pops down to and including the modal window it names.
    bool OnMessage(TMessage* message) override;
    // Passes the focus on to the default focus window.
    void OnSetFocus(TWindow* previous) override;
    using TWindow::Init;

    // The task list owns the task from then on.
    void AdoptTask(TTask* task);
    bool OrphanTask(TTask* task);
    void DestroyTasks();
    void DoModalProcess(TTask::ETaskContext context);

    void SetDefaultFocus(TWindow* window);
    TWindow* GetDefaultFocus() const { return mDefaultFocus; }
    // Registers or forgets a covering opaque child; the window is opaque while any is left.
    void SetOpaqueChild(TWindow* window, bool opaque);
    TClock* GetClock() { return &mClock; }

protected:
    TTaskList* mTasks;
    TWindow* mDefaultFocus;  // not owned
    std::set<TWindow*> mOpaqueChildren;  // not owned
    TClock mClock;
};

class TDialog : public TModalWindow {
public:
    static int ClassId();
    bool IsKindOf(int id) override { return id == ClassId() || TModalWindow::IsKindOf(id); }
};
