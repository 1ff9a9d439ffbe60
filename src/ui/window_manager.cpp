/*
 * Keeps a stack of modal windows and drives it from the platform's events. HandleEvent first
 * deletes the windows queued earlier, then sends mouse events through RouteMouse, key events
 * through RouteKey, and idle events through the tasks and the draw pass. Handlers answer by
 * posting messages, which wait in a queue until DispatchMessages hands them to their target, to
 * the listeners or to the focus window. Because a handler may change the stack in the middle of a
 * loop, loops run over copies and compare Top() with the window they began with. Focus, listener
 * and message-target pointers are cleared in OnDestroyWindow.
 */
#include "ui/window_manager.h"

#include <algorithm>
#include <vector>

#include "base/event.h"
#include "graphics/renderer.h"
#include "lua/lua_bind.h"
#include "platform/platform.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/window_script.h"
#include "ui/xsell_window.h"

bool gbFlashPlaying = false;

namespace {

// Event types that only the window manager looks at.
int const kIgnoredEvent = 2;
// Invalidates the screen and runs the draw pass at once, but the frame interval in DrawStack still
// applies.
int const kRedrawRequest = 15;

// Right and bottom are exclusive, so two windows that share an edge never both contain a point: a
// rectangle from 0 to 10 holds x = 9 but not x = 10.
bool Contains(TRect const& rect, TPoint const& point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

// Any non-zero number turns it on; RouteMouse then turns an unhandled mouse-up into a kPressAnyKey
// message.
bool OverlayMouseEvents() {
    return TPlatform::GetConfig(TPlatform::kOverlayWindowMouseEvents, "").to_int() != 0;
}

// True when window is below ancestor (or is it).
bool IsWithin(TWindow* window, TWindow* ancestor) {
    for (; window; window = window->GetParent()) {
        if (window == ancestor) {
            return true;
        }
    }
    return false;
}

// Accepting the id as well lets a caller name one exact window when several share a name.
bool Names(TWindow* window, str const& nameOrId) {
    return window->GetName() == nameOrId || window->GetIdText() == nameOrId;
}

}  // namespace

TWindowManager::TWindowManager()
    : mScreen(nullptr), mModalChanged(false), mLastDrawTime(0), mDrawSuspended(false),
      mTopModalOnly(false), mScreenInvalid(true), mFocus(nullptr), mScript(nullptr) {
    TScreenHost::SetInstance(this);
}

TWindowManager::~TWindowManager() {
    // A manager created later may have registered itself meanwhile; its registration must stay.
    if (TScreenHost::GetInstance() == this) {
        TScreenHost::SetInstance(nullptr);
    }
    for (TMessageListener* listener : mMessageListeners) {
        delete listener;
    }
    mMessageListeners.clear();
    mMouseListeners.clear();
    // _PopModal only queues the windows, so the call after the loop is what deletes them.
    while (!mModalStack.empty()) {
        _PopModal();
    }
    ClearDestroyedWindows();
    mScreen = nullptr;
    // The queue goes last because window destructors call OnDestroyWindow, which still walks it to
    // clear targets.
    for (TMessage* message : mMessages) {
        delete message;
    }
    mMessages.clear();
}

TWindowManager* TWindowManager::GetInstance() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetWindowManager() : nullptr;
}

// Before SetScreen has run this returns false and leaves the rectangle untouched.
bool TWindowManager::GetScreenRect(TRect* rect) {
    if (!mScreen) {
        return false;
    }
    mScreen->GetWindowRect(rect);
    return true;
}

void TWindowManager::SetScreen(TScreen* screen) {
    if (!screen) {
        return;
    }
    // Set before the push, so code that the push calls already finds the screen through
    // GetScreen().
    mScreen = screen;
    PushModal(screen);
    TRect viewport;
    TRenderer::GetInstance()->GetViewport(&viewport);
    screen->SetWindowSize(unsigned(viewport.right - viewport.left),
                          unsigned(viewport.bottom - viewport.top));
    // PushModal has made this call once already, but before the viewport size was applied; the
    // second call lets the screen react to its final size.
    screen->OnNewParent();
}

void TWindowManager::PushModal(TModalWindow* modal) {
    if (!modal) {
        return;
    }
    // The list is swapped into a local first, since OnMouseLeave may add or remove listeners and
    // would otherwise disturb the loop. Clearing afterwards drops windows that registered again
    // while leaving.
    TWindow::TWindowList leaving;
    leaving.swap(mMouseListeners);
    for (TWindow* window : leaving) {
        window->OnMouseLeave();
    }
    mMouseListeners.clear();

    // Must be read before push_front, after which Top() is the new window.
    TModalWindow* previous = Top();
    mModalStack.push_front(modal);
    ++mStackChanges;
    if (previous) {
        // Adopting the new window keeps the parent chain equal to the stack order, which
        // OnDestroyWindow and the script's layer searches rely on. The covered window's clock
        // stands still until PopModal uncovers it.
        previous->AdoptChild(modal, false);
        previous->GetClock()->Pause();
    }
    SetFocus(modal);
    // Resets the script's window stack, so that windows created next become children of this one.
    if (mScript) {
        mScript->NewModalWindow(modal);
    }
    modal->OnNewParent();
    // Only the width is tested: a window with width 0 takes both dimensions from its parent, even
    // if it has a height.
    if (modal->GetWindowWidth() == 0 && modal->GetParent()) {
        modal->SetWindowSize(modal->GetParent()->GetWindowWidth(),
                             modal->GetParent()->GetWindowHeight());
    }
    InvalidateScreen();
}

void TWindowManager::PopModal(str nameOrId) {
    // The stack is searched rather than the parent chain: the two agree, and popping can
    // then never run past the bottom.
    bool found = false;
    for (TModalWindow* modal : mModalStack) {
        if (Names(modal, nameOrId)) {
            found = true;
            break;
        }
    }
    // Pops from the top until the named window has gone. With C over B over A, popping "B" removes
    // C, then B, and leaves A on top. The name is compared before the pop, while the window is
    // still on the stack.
    while (found && !mModalStack.empty()) {
        TModalWindow* top = mModalStack.front();
        bool last = Names(top, nameOrId);
        _PopModal();
        if (last) {
            break;
        }
    }
    // Undoes the pause made by PushModal. _PopModal does not restart clocks, so a caller that uses
    // it directly has to do so itself.
    if (TModalWindow* top = Top()) {
        top->GetClock()->Start();
    }
}

void TWindowManager::_PopModal() {
    TModalWindow* top = Top();
    if (!top) {
        return;
    }
    if (TWindow* parent = top->GetParent()) {
        parent->OrphanChild(top);
    }
    // Queued, not deleted, because a pop can come from a handler of this very window, which still
    // has to return.
    SafeDestroyWindow(top);
    mModalStack.pop_front();
    ++mStackChanges;
    top->DestroyTasks();
    if (TModalWindow* next = Top()) {
        if (mScript) {
            mScript->NewModalWindow(next);
        }
        // Moves the focus off the popped window, or a window inside it, to the modal window now on
        // top.
        SetFocus(next);
    } else if (mScript) {
        mScript->NewModalWindow(nullptr);
    }
    // The popped window's children can still be visited here because its deletion is deferred.
    TModalPoppedSpider spider;
    top->ForEachChild(&spider, false);
    InvalidateScreen();
    // Tells a DrawLayer loop in progress to stop, as its copy of the stack may hold the popped
    // window.
    mModalChanged = true;
}

TWindow* TWindowManager::GetTopModalWindow() { return Top(); }

// A window already queued is ignored, so popping and destroying it in the same event deletes it
// once. Messages for it or its descendants lose their target right away.
void TWindowManager::SafeDestroyWindow(TWindow* window) {
    if (!window || std::find(mDestroyed.begin(), mDestroyed.end(), window) != mDestroyed.end()) {
        return;
    }
    // Still in a child list, the parent's own deletion would delete it a second time.
    if (TWindow* parent = window->GetParent()) {
        parent->OrphanChild(window);
    }
    mDestroyed.push_back(window);
    UntargetMessages(window);
    RemoveMouseListener(window);
}

// HandleEvent calls this before it routes anything, so a window destroyed during one event stays
// allocated while that event's handlers return.
void TWindowManager::ClearDestroyedWindows() {
    if (mDestroyed.empty()) {
        return;
    }
    // Windows queued by the destructors wait for the next call.
    TWindow::TWindowList doomed;
    doomed.swap(mDestroyed);
    for (TWindow* window : doomed) {
        delete window;
    }
    InvalidateScreen();
}

// Drops the pointers the manager and the modal windows keep to a window that is being destroyed:
// focus, mouse listener, message targets and default focus.
void TWindowManager::OnDestroyWindow(TWindow* window) {
    if (mFocus == window) {
        mFocus = nullptr;
    }
    RemoveMouseListener(window);
    // A message posted to the window after it was queued must not reach it now.
    for (TMessage* message : mMessages) {
        if (message->mTarget == window) {
            message->mTarget = nullptr;
        }
    }
    // Starts at the top and follows the parents, which are the lower entries of the modal stack.
    for (TWindow* up = Top(); up; up = up->GetParent()) {
        TModalWindow* modal = TWindow::GetCast<TModalWindow>(up);
        if (!modal) {
            break;
        }
        if (modal->GetDefaultFocus() == window) {
            modal->SetDefaultFocus(nullptr);
        }
    }
}

// Covers descendants too: a message for a button inside a closing dialog is cleared with the
// dialog. It stays queued and later takes the route of an untargeted message.
void TWindowManager::UntargetMessages(TWindow* window) {
    for (TMessage* message : mMessages) {
        if (message->mTarget && IsWithin(message->mTarget, window)) {
            message->mTarget = nullptr;
        }
    }
}

// The newest listener goes to the front and so gets mouse events first; adding one twice has no
// effect.
void TWindowManager::AddMouseListener(TWindow* window) {
    if (window && !IsMouseListener(window)) {
        mMouseListeners.push_front(window);
    }
}

void TWindowManager::RemoveMouseListener(TWindow* window) { mMouseListeners.remove(window); }

bool TWindowManager::IsMouseListener(TWindow* window) const {
    return std::find(mMouseListeners.begin(), mMouseListeners.end(), window) !=
           mMouseListeners.end();
}

bool TWindowManager::OnMouseHover(TWindow*, TPoint const&) { return false; }

void TWindowManager::HandleEvent(TEvent* event) {
    if (!event || event->type == kIgnoredEvent) {
        return;
    }
    // Runs before Top() is read, so the routing below starts from a settled stack.
    ClearDestroyedWindows();
    TModalWindow* top = Top();
    if (!top) {
        return;
    }
    switch (event->type) {
    // Messages are delivered twice: once for what the tasks posted, so the frame shows their
    // effect, and once for what drawing posted.
    case TEvent::kIdle:
        top->DoModalProcess(TTask::kContextIdle);
        DispatchMessages();
        DrawStack();
        DispatchMessages();
        break;
    case TEvent::kMouseDown:
    case TEvent::kExtendedMouse:
    case TEvent::kMouseUp:
    case TEvent::kMouseMove:
    case TEvent::kMouseHover:
        RouteMouse(event, top);
        DispatchMessages();
        break;
    case TEvent::kMouseLeave: {
        // OnMouseLeave may remove listeners or change the stack, hence the copy and the two checks
        // before each call.
        std::vector<TWindow*> listeners(mMouseListeners.begin(), mMouseListeners.end());
        for (TWindow* listener : listeners) {
            if (Top() != top) {
                break;
            }
            if (IsMouseListener(listener)) {
                listener->OnMouseLeave();
            }
        }
        DispatchMessages();
        break;
    }
    case TEvent::kKeyDown:
    case TEvent::kKeyUp:
    case TEvent::kChar:
    case TEvent::kUnicodeChar:
        RouteKey(event, top);
        break;
    case kRedrawRequest:
        InvalidateScreen();
        DispatchMessages();
        DrawStack();
        DispatchMessages();
        break;
    case TEvent::kActivate:
        break;
    default:
        // The reverse of the other routes: waiting messages go first, and those this handler posts
        // stay queued until a later dispatch. If a message popped the top window, the pointer
        // still works, since deletion is deferred.
        DispatchMessages();
        top->HandleEvent(event, false);
        break;
    }
}

void TWindowManager::RouteKey(TEvent const* event, TModalWindow* top) {
    // A key press arrives as its key-down and then its character. Screens act on either:
    // the game pauses on Escape's key-down, a dialog's cancel button takes Escape's
    // character. Handed on, the character of a key-down that opened or closed a screen would
    // act a second time, on that other screen (Escape would close the pause screen it had
    // just opened).
    bool const character = event->type == TEvent::kChar || event->type == TEvent::kUnicodeChar;
    if (character && mKeyUsed) {
        mKeyUsed = false;
        // The key-down carries the key upper-cased, as a signed 8-bit character.
        int typed = event->parameter & 0xFF;
        // Brings the character to the key-down's form. If the key-down of P (80) opened a screen,
        // the character 'p' (112) becomes 112 - 97 + 65 = 80, matches and is swallowed.
        typed = (typed >= 'a' && typed <= 'z') ? typed - 'a' + 'A' : typed;
        if (typed == (mUsedKey & 0xFF)) {
            DispatchMessages();
            return;
        }
    }
    if (!character) {
        mKeyUsed = false;
    }
    // Counting changes, rather than comparing Top(), also notices a push and pop that end on the
    // same window. The comparison comes after DispatchMessages because a handler often changes the
    // stack through a message.
    unsigned const changes = mStackChanges;
    (mFocus ? mFocus : top)->HandleEvent(event, false);
    DispatchMessages();
    if (event->type == TEvent::kKeyDown && changes != mStackChanges) {
        mKeyUsed = true;
        mUsedKey = event->parameter;
    }
}

// While there are mouse listeners they alone get the event and no hit test is made; otherwise it
// goes to the child window under the point.
void TWindowManager::RouteMouse(TEvent const* event, TModalWindow* top) {
    TPlatform* platform = TPlatform::GetInstance();
    int cursorMode = platform ? platform->GetCursorMode() : 0;
    if (!mMouseListeners.empty()) {
        // The listeners of this moment; one that stopped listening meanwhile is skipped.
        std::vector<TWindow*> listeners(mMouseListeners.begin(), mMouseListeners.end());
        for (TWindow* listener : listeners) {
            if (Top() != top) {
                break;
            }
            if (!IsMouseListener(listener)) {
                continue;
            }
            TRect rect;
            listener->GetWindowRect(&rect);
            // A listener the pointer has left hears that first. If it stops listening the event
            // skips it; if it goes on listening, as a dragged control might, it still gets the
            // event.
            if (!Contains(rect, event->point) && cursorMode == 0) {
                listener->OnMouseLeave();
                if (!IsMouseListener(listener)) {
                    continue;
                }
            }
            // Each listener needs its own copy, since converting the point changes it.
            TEvent copy = *event;
            if (event->type != TEvent::kMouseMove || cursorMode == 0) {
                listener->ScreenToClient(&copy.point);
            }
            listener->HandleEvent(&copy, false);
        }
        return;
    }
    if (event->type == TEvent::kMouseMove && cursorMode == 1) {
        return;
    }
    TPoint point = event->point;
    top->ScreenToClient(&point);
    TWindow* target = top->ChildWindowFromPoint(point, -1);
    if (!target) {
        return;
    }
    // Copied from the original event because ScreenToClient needs screen coordinates, and the
    // point used for the hit test is already relative to the top window.
    TEvent copy = *event;
    target->ScreenToClient(&copy.point);
    bool handled = target->HandleEvent(&copy, false);
    if (!handled && event->type == TEvent::kMouseUp && OverlayMouseEvents()) {
        PostWindowMessage(new TMessage(TMessage::kPressAnyKey, "mouse:up", nullptr));
    }
}

void TWindowManager::DrawStack() {
    mModalChanged = false;
    TPlatform* platform = TPlatform::GetInstance();
    if (mDrawSuspended || !mScreenInvalid || !platform || !platform->GetDisplayReady()) {
        return;
    }
    unsigned interval =
        platform->IsForeground() ? kFrameIntervalMs : kBackgroundFrameIntervalMs;
    unsigned now = platform->Timer();
    // Elapsed time in modular arithmetic, so the timer's wrap-around does not stop drawing.
    if (now - mLastDrawTime < interval) {
        return;
    }
    mLastDrawTime = now;
    if (!Top()) {
        return;
    }
    platform->GetTaskList()->DoAll(TTask::kContextDraw);
    // Read again because the draw tasks just run may have changed the stack.
    if (TModalWindow* top = Top()) {
        top->DoModalProcess(TTask::kContextDraw);
    }
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->BeginDraw(false)) {
        return;
    }
    // Cleared only after BeginDraw succeeded, so a failed frame is tried again after the interval,
    // and before the windows draw, so one that invalidates the screen while drawing gets another
    // frame.
    mScreenInvalid = false;
    DrawLayer(TWindow::kDrawNormal);
    renderer->EndDraw(true);
}

unsigned TWindowManager::TimeUntilIdleWork() {
    if (!mMessages.empty()) {
        return 0;
    }
    TPlatform* platform = TPlatform::GetInstance();
    unsigned wait = platform ? platform->GetTaskList()->TimeUnready() : TTask::kUnreadyForever;
    if (TModalWindow* top = Top()) {
        wait = std::min(wait, top->TimeUnready());
    }
    // Repeats DrawStack's conditions, so a frame that would be refused does not shorten the wait.
    // With 5 ms gone since the last foreground frame the wait is at most 7.
    if (mScreenInvalid && !mDrawSuspended && platform && platform->GetDisplayReady()) {
        unsigned interval =
            platform->IsForeground() ? kFrameIntervalMs : kBackgroundFrameIntervalMs;
        unsigned elapsed = platform->Timer() - mLastDrawTime;
        wait = std::min(wait, elapsed < interval ? interval - elapsed : 0u);
    }
    return wait;
}

void TWindowManager::DrawLayer(TWindow::EDrawMode mode) {
    if (mModalChanged || mModalStack.empty()) {
        return;
    }
    if (mTopModalOnly) {
        mModalStack.front()->DoDraw(mode);
        return;
    }
    // The highest screen-sized opaque modal window hides everything below it.
    auto from = std::prev(mModalStack.end());
    for (auto it = mModalStack.begin(); it != mModalStack.end(); ++it) {
        TModalWindow* modal = *it;
        if (mScreen && (modal->GetFlags() & TWindow::kWindowOpaque) &&
            modal->GetWindowWidth() == mScreen->GetWindowWidth() &&
            modal->GetWindowHeight() == mScreen->GetWindowHeight()) {
            from = it;
            break;
        }
    }
    // Front to back the stack may be dialog, opaque game, screen: the copy holds dialog and game,
    // and the reverse loop draws the game first and the dialog over it. The copy also keeps the
    // iterators valid if drawing changes the stack.
    std::vector<TModalWindow*> layers(mModalStack.begin(), std::next(from));
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        (*it)->DoDraw(mode);
        if (mModalChanged) {
            return;
        }
    }
}

void TWindowManager::PostWindowMessage(TMessage* message) {
    if (message) {
        mMessages.push_back(message);
    }
}

void TWindowManager::DispatchMessages() {
    while (!mMessages.empty()) {
        TMessage* message = mMessages.front();
        // Taken off the queue before delivery, so a handler that dispatches again does not meet
        // the same message.
        mMessages.pop_front();
        DispatchWindowMessage(message);
    }
}

TMessage* TWindowManager::GetSeenMessage(TMessage* message) {
    if (message && message->IsKindOf(TLuaMessageWrapper::ClassId())) {
        if (TMessage* wrapped = static_cast<TLuaMessageWrapper*>(message)->GetWrapped()) {
            return wrapped;
        }
    }
    return message;
}

// Offers a message to its target, or else to the listeners in the order they were adopted and then
// to the focus window. It is deleted here when a listener takes it or nobody is left to get it;
// SendWindowMessage is handed the message for good.
void TWindowManager::DispatchWindowMessage(TMessage* message) {
    if (!message) {
        return;
    }
    TMessage* seen = GetSeenMessage(message);
    if (message->mType == TMessage::kQuitNow) {
        delete message;
        if (TPlatform* platform = TPlatform::GetInstance()) {
            platform->Exit(0);
        }
        return;
    }
    if (message->mTarget) {
        message->mTarget->SendWindowMessage(message);
        return;
    }
    TModalWindow* top = Top();
    std::vector<TMessageListener*> listeners(mMessageListeners.begin(), mMessageListeners.end());
    for (TMessageListener* listener : listeners) {
        // A listener that changed the stack ends the round, but the message still goes on to
        // whatever has the focus now.
        if (Top() != top) {
            break;
        }
        if (IsMessageListener(listener) && listener->OnMessage(seen)) {
            delete message;
            return;
        }
    }
    if (mFocus) {
        mFocus->SendWindowMessage(message);
    } else if (TModalWindow* current = Top()) {
        current->SendWindowMessage(message);
    } else {
        delete message;
    }
}

void TWindowManager::OnScriptMessage(TMessage* message, TLuaFunction* command) {
    if (!mScript || !mScript->OnMessage(message, command)) {
        delete message;
    }
}

// A listener is held once at most, which matters because the destructor deletes each entry.
void TWindowManager::AdoptMessageListener(TMessageListener* listener) {
    if (listener && !IsMessageListener(listener)) {
        mMessageListeners.push_back(listener);
    }
}

// Hands the listener back without deleting it, so the caller owns it again.
bool TWindowManager::OrphanMessageListener(TMessageListener* listener) {
    auto found = std::find(mMessageListeners.begin(), mMessageListeners.end(), listener);
    if (found == mMessageListeners.end()) {
        return false;
    }
    mMessageListeners.erase(found);
    return true;
}

bool TWindowManager::IsMessageListener(TMessageListener* listener) const {
    return std::find(mMessageListeners.begin(), mMessageListeners.end(), listener) !=
           mMessageListeners.end();
}

void TWindowManager::AttachWindowScript(TWindowScript* script) {
    mScript = script;
    if (!script) {
        return;
    }
    script->AddWindowType("XSellWindow", TXSellWindow::ClassId());
    // The script missed the pushes made before it was attached, so the present top becomes its
    // current window.
    if (TModalWindow* top = Top()) {
        script->PushWindow(top);
    }
    lua_State* L = script->GetState();
    lua_pushdirectclosure(L, this, &TWindowManager::SetTopModalOnly);
    lua_setglobal(L, "SetTopModalOnly");
    if (TPlatform* platform = TPlatform::GetInstance()) {
        platform->AdoptTask(script);
    }
}

bool TWindowManager::RunScript(TWindow* window, char const* file) {
    if (!mScript) {
        return false;
    }
    // If the script pushes a modal window, its window stack is reset to that window alone, and the
    // PopWindow below leaves a last entry in place.
    mScript->PushWindow(window);
    bool ran = mScript->RunScript(file);
    mScript->PopWindow();
    return ran;
}

void TWindowManager::DoLuaString(TWindow* window, str text) {
    if (!mScript) {
        return;
    }
    mScript->PushWindow(window);
    mScript->DoLuaString(text, -1, 0);
    mScript->PopWindow();
}

// Returns the previous setting, so a caller can restore it.
bool TWindowManager::EnableStringTable(bool enable) {
    return mScript ? mScript->EnableStringTable(enable) : false;
}

void TWindowManager::AddWindowType(str name, int id) {
    if (mScript) {
        mScript->AddWindowType(name, id);
    }
}
