// The window manager runs the window system: the modal stack (the root screen at the bottom,
// the window the user works with on top), the focus window, the windows that captured the
// mouse, the message queue with its listeners, and the windows waiting for deletion. It
// routes every event of the main loop, delivers the messages after each event and draws the
// stack when the screen was invalidated, at most once every 12 ms (200 ms in the background).
//
// Handlers may post messages, push or pop modal windows and destroy windows while an event is
// handled: windows are deleted at the start of the next event, and the loops over listeners
// stop when the top modal window changes.
#pragma once

#include <list>

#include "base/str.h"
#include "graphics/screen_host.h"
#include "lua/lua_bind.h"
#include "ui/window.h"

class TLuaFunction;
class TMessage;
class TMessageListener;
class TModalWindow;
class TScreen;
class TWindowScript;
struct TEvent;

// True while a movie window plays; the movie host sets it.
extern bool gbFlashPlaying;

class TWindowManager : public TLuaBoundObject, public TScreenHost {
public:
    // Frames are at least this far apart, in milliseconds of the platform timer.
    static unsigned const kFrameIntervalMs = 12;
    static unsigned const kBackgroundFrameIntervalMs = 200;

    // Installs itself as the screen host of the renderer and the rasteriser.
    TWindowManager();
    // Deletes the listeners, pops and deletes every modal window, then the queued messages.
    virtual ~TWindowManager();
    TWindowManager(TWindowManager const&) = delete;
    TWindowManager& operator=(TWindowManager const&) = delete;

    // The manager the platform owns; null while no platform exists.
    static TWindowManager* GetInstance();

    // The next frame that the throttle allows redraws the screen.
    void InvalidateScreen() override { mScreenInvalid = true; }
    bool GetScreenRect(TRect* rect) override;
    // The root of the window tree: pushed as the first modal window and sized to the
    // renderer's viewport.
    void SetScreen(TScreen* screen);
    TScreen* GetScreen() const { return mScreen; }
    void SetTopModalOnly(bool on) { mTopModalOnly = on; }
    // While set (a movie plays) the draw pass does nothing.
    void SetDrawSuspended(bool suspended) { mDrawSuspended = suspended; }

    // The manager owns the window from then on.
    void PushModal(TModalWindow* modal);
    // Pops down to and including the modal window with that name or "%8x" id; pops nothing
    // when no window of the stack matches.
    void PopModal(str nameOrId);
    // Pops the top; the stack must not be empty.
    void _PopModal();
    TWindow* GetTopModalWindow();

    // Deletes the window at the start of the next event; the caller orphaned it already.
    void SafeDestroyWindow(TWindow* window);
    void ClearDestroyedWindows();
    // Every window's destructor calls it.
    void OnDestroyWindow(TWindow* window);

    void AddMouseListener(TWindow* window);
    void RemoveMouseListener(TWindow* window);
    bool IsMouseListener(TWindow* window) const;
    bool OnMouseHover(TWindow* window, TPoint const& point);
    TWindow* GetFocus() const { return mFocus; }
    void SetFocus(TWindow* window) {
        TWindow* previous = mFocus;
        mFocus = window;
        if (window) {
            window->OnSetFocus(previous);
        }
    }

    // Routes one event of the main loop, then delivers the queued messages.
    void HandleEvent(TEvent* event);
    void DrawStack();
    void DrawLayer(TWindow::EDrawMode mode);
    // Milliseconds of the platform timer until the next idle event has work: 0 while a
    // message waits, else the sooner of the next task due (the top modal window's or the
    // platform's) and the next frame the throttle allows for an invalid screen;
    // TTask::kUnreadyForever when nothing is scheduled.
    unsigned TimeUntilIdleWork();

    // The manager owns the message from then on; it is delivered after the current event.
    void PostWindowMessage(TMessage* message);
    // Delivers until the queue is empty, messages posted meanwhile included.
    void DispatchMessages();
    void DispatchWindowMessage(TMessage* message);
    // Hands a message (and a button's Lua command) to the window script, which may take it;
    // otherwise it is deleted.
    void OnScriptMessage(TMessage* message, TLuaFunction* command);
    // The manager owns the listener from then on.
    void AdoptMessageListener(TMessageListener* listener);
    bool OrphanMessageListener(TMessageListener* listener);
    // The message that listeners and default focus windows see: for a message posted from
    // Lua, the message its Lua value holds.
    static TMessage* GetSeenMessage(TMessage* message);

    TWindowScript* GetScript() { return mScript; }
    // Registers the window types and functions of the manager in the script and hands it to
    // the platform task list, which then owns it.
    void AttachWindowScript(TWindowScript* script);
    // Runs a script file or Lua text with new windows becoming children of the window. False
    // when there is no script or the file is missing, does not compile or fails as it runs.
    bool RunScript(TWindow* window, char const* file);
    void DoLuaString(TWindow* window, str text);
    bool EnableStringTable(bool enable);
    void AddWindowType(str name, int id);

private:
    typedef std::list<TModalWindow*> TModalList;
    typedef std::list<TMessage*> TMessageList;
    typedef std::list<TMessageListener*> TListenerList;

    TModalWindow* Top() const { return mModalStack.empty() ? nullptr : mModalStack.front(); }
    void RouteMouse(TEvent const* event, TModalWindow* top);
    bool IsMessageListener(TMessageListener* listener) const;
    // Queued messages aimed at the window or below it lose their target.
    void UntargetMessages(TWindow* window);
    // The keyboard route; a key whose key-down pushed or popped a modal window has done its
    // work, and its character is not handed to the window that is on top now.
    void RouteKey(TEvent const* event, TModalWindow* top);

    TScreen* mScreen;
    bool mModalChanged;
    unsigned mLastDrawTime;
    TModalList mModalStack;
    TWindow::TWindowList mDestroyed;
    bool mDrawSuspended;
    bool mTopModalOnly;
    bool mScreenInvalid;
    TWindow::TWindowList mMouseListeners;
    TWindow* mFocus;
    TWindowScript* mScript;
    TMessageList mMessages;
    TListenerList mMessageListeners;
    // Counts every push and pop of the modal stack.
    unsigned mStackChanges = 0;
    // Set from a key-down that pushed or popped a modal window until the next key event:
    // that key (as its key-down carries it) gives no character.
    bool mKeyUsed = false;
    int mUsedKey = 0;
};
