/*
 * Gives a modal window its life cycle: it starts its clock when it gets a parent, runs its own
 * tasks, passes the focus on and closes by message. Closing goes through the window manager, which
 * pops the named window, and the destructor then announces the end with a message. The manager is
 * looked up at each use and may be null, in which case those steps are skipped.
 */
#include "core/modal_window.h"

#include "core/message.h"
#include "core/window_manager.h"
#include "core/window_style.h"

TModalWindow::TModalWindow() : mTasks(new TTaskList()), mDefaultFocus(nullptr) {
    mFlags |= kWindowModal | kWindowFocusable;
}

TModalWindow::~TModalWindow() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->PostWindowMessage(new TMessage(TMessage::kModalClosed, GetIdText(), nullptr));
    }
    delete mTasks;
    mTasks = nullptr;
}

int TModalWindow::ClassId() {
    static int const sId = qzNewWindowClassId(nullptr);
    return sId;
}

bool TModalWindow::OnNewParent() {
    mClock.Start();
    return true;
}

void TModalWindow::PostChildrenInit(TWindowStyle& style) {
    // Runs before the base class step, so that step already sees the grown size.
    FitToChildren();
    TWindow::PostChildrenInit(style);
}

bool TModalWindow::OnMessage(TMessage* message) {
    if (message->mType != TMessage::kCloseWindow) {
        return false;
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager && message->mName.length() > 0) {
        manager->PopModal(message->mName);
    }
    // A close message counts as handled even when it has no name or no manager exists, though
    // nothing is popped then.
    return true;
}

void TModalWindow::OnSetFocus(TWindow*) {
    TWindowManager* manager = TWindowManager::GetInstance();
    // A window that is its own default focus would hand the focus to itself forever.
    if (manager && mDefaultFocus && mDefaultFocus != this) {
        manager->SetFocus(mDefaultFocus);
    }
}

void TModalWindow::AdoptTask(TTask* task) { mTasks->AdoptTask(task); }

bool TModalWindow::OrphanTask(TTask* task) { return mTasks->OrphanTask(task); }

void TModalWindow::DestroyTasks() { mTasks->DestroyAll(); }

void TModalWindow::DoModalProcess(TTask::ETaskContext context) { mTasks->DoAll(context); }

void TModalWindow::SetDefaultFocus(TWindow* window) {
    mDefaultFocus = window;
    TWindowManager* manager = TWindowManager::GetInstance();
    // If this window holds the focus now, OnSetFocus has already run, so the new default must be
    // given the focus here.
    if (manager && manager->GetFocus() == this) {
        manager->SetFocus(window);
    }
}

void TModalWindow::SetOpaqueChild(TWindow* window, bool opaque) {
    if (opaque) {
        mOpaqueChildren.insert(window);
    } else {
        mOpaqueChildren.erase(window);
    }
    // The flag follows the set, not the last call: with two opaque children registered, removing
    // one leaves the window opaque and removing the second clears the flag. Registering a child
    // twice counts once.
    unsigned int flags = mOpaqueChildren.empty() ? (mFlags & ~unsigned(kWindowOpaque))
                                                 : (mFlags | kWindowOpaque);
    SetFlags(flags);
}

int TDialog::ClassId() {
    static int const sId = qzNewWindowClassId(nullptr);
    return sId;
}
