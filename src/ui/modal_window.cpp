/*
 * Routes a modal window's keys, focus changes and close messages to its buttons, its default focus
 * and the window manager. Hotkeys sit in a map under one normalised spelling, applied both when a
 * key is stored and when a pressed key is looked up, so the two can meet. Enter and Escape take
 * another route: a FindDefault walk over the children picks the button to run. Task calls go
 * straight to the task list, which lives from constructor to destructor.
 */
#include "ui/modal_window.h"

#include "base/debug.h"
#include "base/event.h"
#include "ui/button.h"
#include "ui/message.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

TModalWindow::TModalWindow() : mTasks(new TTaskList()), mDefaultFocus(nullptr) {
    mFlags |= kWindowModal | kWindowFocusable;
}

TModalWindow::~TModalWindow() {
    // The message carries the id as text and no pointer, so it can be handled after this object is
    // gone.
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
    FitToChildren();
    TWindow::PostChildrenInit(style);
}

bool TModalWindow::OnMessage(TMessage* message) {
    if (message->mType != TMessage::kCloseWindow) {
        return false;
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    // An empty name closes nothing, but the message still counts as handled.
    if (manager && message->mName.length() > 0) {
        manager->PopModal(message->mName);
    }
    return true;
}

void TModalWindow::OnSetFocus(TWindow*) {
    TWindowManager* manager = TWindowManager::GetInstance();
    // A window that is its own default focus would hand the focus to itself forever.
    if (manager && mDefaultFocus && mDefaultFocus != this) {
        manager->SetFocus(mDefaultFocus);
    }
}

void TModalWindow::AddHotkey(str key, str button) {
    str normal = NormalizeKeyString(key);
    if (button.length() > 0) {
        mHotkeys[normal] = button;
    } else {
        mHotkeys.erase(normal);
    }
}

// "Control-Shift-s" becomes "shift-ctrl-S" and "@a" becomes "@A". An empty key stays empty.
str TModalWindow::NormalizeKeyString(str key) {
    if (key.length() == 0) {
        return str();
    }
    key.downcase();
    str result;
    // A lone "@" is an ordinary key, hence the length test: it takes the other branch and comes
    // out as "@".
    if (key.length() > 1 && key[0] == '@') {
        result = "@";
    } else {
        if (key.find("shift-") >= 0) {
            result += "shift-";
        }
        if (key.find("ctrl-") >= 0 || key.find("control-") >= 0) {
            result += "ctrl-";
        }
        if (key.find("alt-") >= 0) {
            result += "alt-";
        }
    }
    char last = char(key[key.length() - 1]);
    if (last >= 'a' && last <= 'z') {
        last = char(last - 'a' + 'A');
    }
    return result + last;
}

void TModalWindow::PressButton(str name) {
    if (TButton* button = GetCast<TButton>(GetChildWindow(name, -1))) {
        button->Press();
        return;
    }
    WriteDbg("ERROR: Hot key button not found. Button:'%s'", name.c_str());
}

bool TModalWindow::OnKeyDown(char ch, unsigned int modifiers) {
    str key;
    if (modifiers & TEvent::kShift) {
        key += "shift-";
    }
    if (modifiers & TEvent::kControl) {
        key += "ctrl-";
    }
    if (modifiers & TEvent::kOption) {
        key += "alt-";
    }
    auto found = mHotkeys.find(NormalizeKeyString(key + ch));
    if (found == mHotkeys.end()) {
        // As typed: stored "@" keys end in upper case, so only an upper-case letter matches.
        found = mHotkeys.find(str("@") + ch);
    }
    if (found == mHotkeys.end()) {
        return false;
    }
    // PressButton works on a copy of the name, so a command that removes this hotkey does not pull
    // the text from under it. The key counts as used even when no such button exists.
    str button = found->second;
    PressButton(button);
    return true;
}

bool TModalWindow::OnChar(char ch) {
    if (ch != TEvent::kEnter && ch != TEvent::kEscape) {
        return false;
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindow* focus = manager ? manager->GetFocus() : nullptr;
    FindDefault spider;
    ForEachChild(&spider, false);
    // A command that returns false does not end the key: it falls through to the default action
    // below, as does a missing or disabled button.
    if (ch == TEvent::kEnter && spider.mDefault && spider.mDefault->DoCommand()) {
        return true;
    }
    if (ch == TEvent::kEscape && spider.mCancel && spider.mCancel->DoCommand()) {
        return true;
    }
    TWindow* target = focus ? focus : this;
    target->SendWindowMessage(new TMessage(TMessage::kDefaultAction, str(), nullptr));
    return true;
}

bool FindDefault::Process(TWindow* child) {
    if (TButton* button = TWindow::GetCast<TButton>(child)) {
        if (button->IsDefault() && button->IsEnabled()) {
            mDefault = button;
        }
        if (button->IsCancel() && button->IsEnabled()) {
            mCancel = button;
        }
        if (mDefault && mCancel) {
            return false;
        }
    }
    child->ForEachChild(this, false);
    return true;
}

void TModalWindow::AdoptTask(TTask* task) { mTasks->AdoptTask(task); }

bool TModalWindow::OrphanTask(TTask* task) { return mTasks->OrphanTask(task); }

void TModalWindow::DestroyTasks() { mTasks->DestroyAll(); }

void TModalWindow::DoModalProcess(TTask::ETaskContext context) { mTasks->DoAll(context); }

void TModalWindow::SetDefaultFocus(TWindow* window) {
    mDefaultFocus = window;
    TWindowManager* manager = TWindowManager::GetInstance();
    // OnSetFocus runs when focus arrives, so a window that already has it must pass it on here.
    // Focus held by another window stays where it is.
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
    // A set counts a child once however often it is registered. With two opaque children, removing
    // one keeps the flag and removing the other clears it.
    unsigned int flags = mOpaqueChildren.empty() ? (mFlags & ~unsigned(kWindowOpaque))
                                                 : (mFlags | kWindowOpaque);
    SetFlags(flags);
}

int TDialog::ClassId() {
    static int const sId = qzNewWindowClassId(nullptr);
    return sId;
}
