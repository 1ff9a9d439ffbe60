// Modal windows take over input while they are the top of the window manager's modal stack:
// mouse events reach only their tree, keys go to their focus window and only their tasks run.
// Each has a task list, a clock that stops while another modal window covers it, a default
// focus window, closing by message, keyboard hotkeys that press named buttons, Enter and
// Escape for a default and a cancel button, and the set of opaque children that cover it,
// which tells the draw pass when it hides everything below. TDialog is a type identity only.
#pragma once

#include <map>
#include <set>

#include "base/clock.h"
#include "base/task.h"
#include "ui/window.h"

class TButton;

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
    // Enter and Escape: the default or cancel button's command, else kDefaultAction sent to
    // the focus window (or this window).
    bool OnChar(char ch) override;
    // Hotkeys: the key with its modifiers, then "@" and the key as typed.
    bool OnKeyDown(char ch, unsigned int modifiers) override;
    using TWindow::Init;

    // A key presses the named button; an empty name removes the key.
    virtual void AddHotkey(str key, str button);
    // Lower case, "@" or the modifiers in a fixed order ("shift-", "ctrl-", "alt-"), then the
    // last character in upper case; "Control-" counts as "ctrl-".
    static str NormalizeKeyString(str key);
    // Presses the button of that name anywhere below; a debug line when there is none.
    void PressButton(str name);
    std::map<str, str> const& GetHotkeys() const { return mHotkeys; }

    // The task list owns the task from then on.
    void AdoptTask(TTask* task);
    bool OrphanTask(TTask* task);
    void DestroyTasks();
    void DoModalProcess(TTask::ETaskContext context);
    // How long the window's tasks stay unready in the idle pass.
    unsigned TimeUnready() const { return mTasks->TimeUnready(); }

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
    std::map<str, str> mHotkeys;  // normalised key to button name
};

// Finds the enabled default and cancel buttons below a window, front to back and depth
// first; a later button replaces an earlier one. Once both are known at a button, its
// children and the rest of its siblings are skipped.
class FindDefault : public TWindowSpider {
public:
    bool Process(TWindow* child) override;

    TButton* mDefault = nullptr;
    TButton* mCancel = nullptr;
};

class TDialog : public TModalWindow {
public:
    static int ClassId();
    bool IsKindOf(int id) override { return id == ClassId() || TModalWindow::IsKindOf(id); }
};
