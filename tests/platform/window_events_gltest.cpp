// Window events of a real X window (a private Xvfb, no window manager) through the event pump.
// What a window manager would do (iconify, the close box) is done here with the same X
// requests.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/sdl/event_pump.h"
#include "recording_host.h"
#include "support/private_x_server.h"

// Xlib's macros (None, Bool, ...) would clash with names in the test framework's headers.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using std::vector;

// Real X events take a few round trips to arrive.
constexpr Uint32 kDeadlineMs = 5000;

// The position expected in events that carry no pointer position.
TPoint const kNone;

// Xlib's default handler ends the process on any error. Under heavy load a request of SDL's
// start-up has been seen to fail with BadWindow; report it and let the assertions decide.
int ReportXError(Display* display, XErrorEvent* error) {
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    fprintf(stderr, "X error (request %d, resource 0x%lx): %s\n", error->request_code,
            static_cast<unsigned long>(error->resourceid), text);
    // Xlib ignores the value; it is returning at all that keeps the process alive.
    return 0;
}

// Each test gets its own SDL start, window, host and pump, while the X server is shared by the
// suite and started once.
class WindowEventsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sServer = new TPrivateXServer; }
    static void TearDownTestSuite() {
        delete sServer;
        sServer = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(sServer->Display().empty()) << "Xvfb did not start";
        // The handler applies to the whole process. It is set before SDL opens its connection so
        // that errors during SDL's start-up reach it too.
        XSetErrorHandler(ReportXError);
        // SDL started as the platform starts it.
        ASSERT_TRUE(qzStartSdlEvents());
        // SDL chooses its video driver while the subsystem starts, so the hint has to come first.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        mWindow = SDL_CreateWindow("window events", 0, 0, 200, 100, 0);
        ASSERT_NE(mWindow, nullptr) << SDL_GetError();
        // SDL tags its window events with a window ID. The translator learns which one belongs to
        // this window before the pump reads its first event.
        mPump.GetTranslator().SetWindowId(SDL_GetWindowID(mWindow));
        SDL_SysWMinfo info;
        // SDL_GetWindowWMInfo fails unless the caller has filled in the version it was built with.
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(mWindow, &info)) << SDL_GetError();
        // This is SDL's own connection, borrowed and not to be closed here. Requests made by the
        // tests and by SDL therefore reach the server in the order they were issued.
        mDisplay = info.info.x11.display;
        mXWindow = info.info.x11.window;
        // Without a window manager the new window takes the focus.
        Until([&] { return HasEvent(TEvent::kActivate, 1); });
        // Until reports a timeout without ending the test, so this assertion is what keeps the
        // body from running on a window without focus.
        ASSERT_TRUE(HasEvent(TEvent::kActivate, 1));
        // The activation of start-up is dropped, so the exact lists in the tests hold just what
        // the test itself caused.
        mSeen.clear();
        mHost.mCalls.clear();
    }

    // Also runs when an assertion in SetUp failed, hence the check for a window. The window goes
    // before the video subsystem it belongs to.
    void TearDown() override {
        if (mWindow) {
            SDL_DestroyWindow(mWindow);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        qzStopSdlEvents();
        SDL_Quit();
    }

    // Non-idle events delivered until done() holds (or the deadline passes).
    vector<TEvent> Until(std::function<bool()> done) {
        vector<TEvent> events;
        Uint32 end = SDL_GetTicks() + kDeadlineMs;
        // The condition is checked before each GetEvent, so one that already holds gives an empty
        // list. SDL_TICKS_PASSED stays right when the 32-bit tick counter wraps.
        while (!done() && !SDL_TICKS_PASSED(SDL_GetTicks(), end)) {
            TEvent event;
            mPump.GetEvent(&event);
            if (event.type != TEvent::kIdle) {
                events.push_back(event);
                // The returned list covers this call, but mSeen grows across calls and is what
                // HasEvent searches. To wait for a second event with the same type and parameter,
                // clear mSeen first, or the wait ends at once.
                mSeen.push_back(event);
            }
        }
        // Asks once more, so a condition met by the last event before the deadline is not taken
        // for a timeout.
        EXPECT_TRUE(done()) << "timed out";
        return events;
    }

    bool HasEvent(int type, int parameter) {
        return std::any_of(mSeen.begin(), mSeen.end(), [&](TEvent const& e) {
            return e.type == type && e.parameter == parameter;
        });
    }
    bool HasCall(std::string const& call) {
        return std::find(mHost.mCalls.begin(), mHost.mCalls.end(), call) != mHost.mCalls.end();
    }

    // Writes the property a window manager would keep on an iconified window. For false the count
    // is 0, which leaves an empty list of states in place of the old one. Format 32 means an array
    // of long in Xlib, which matches the size of an Atom.
    void SetNetWmState(bool hidden) {
        Atom state = XInternAtom(mDisplay, "_NET_WM_STATE", False);
        Atom hiddenAtom = XInternAtom(mDisplay, "_NET_WM_STATE_HIDDEN", False);
        XChangeProperty(mDisplay, mXWindow, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&hiddenAtom), hidden ? 1 : 0);
        XFlush(mDisplay);
    }

    static TPrivateXServer* sServer;

    SDL_Window* mWindow = nullptr;
    Display* mDisplay = nullptr;
    Window mXWindow = 0;
    TRecordingHost mHost;
    // mHost is declared before the pump, so it is built before the pump receives its address and
    // destroyed after it.
    TEventPump mPump{&mHost};
    vector<TEvent> mSeen;
};

TPrivateXServer* WindowEventsTest::sServer = nullptr;

TEST_F(WindowEventsTest, FocusLossAndReturnDeactivateAndActivate) {
    // Takes the focus away without needing a second window to give it to.
    XSetInputFocus(mDisplay, PointerRoot, RevertToPointerRoot, CurrentTime);
    XFlush(mDisplay);
    EXPECT_EQ(Until([&] { return !mPump.IsForeground(); }),
              vector<TEvent>{TEvent(TEvent::kActivate, 0, kNone, 0)});
    EXPECT_EQ(mHost.mCalls, vector<std::string>{"AppActivate 0"});
    // In the background the idle passes sleep.
    EXPECT_EQ(Until([&] { return mHost.mSleeps.size() >= 3; }), vector<TEvent>{});
    // The wait grows by 10 ms with each idle pass. Just the first three are compared because more
    // may have been added. SetUp does not clear mSleeps, so a sleep before the focus was lost
    // would shift these values.
    EXPECT_EQ(vector<unsigned>(mHost.mSleeps.begin(), mHost.mSleeps.begin() + 3),
              (vector<unsigned>{10, 20, 30}));

    SDL_SetWindowInputFocus(mWindow);
    EXPECT_EQ(Until([&] { return mPump.IsForeground(); }),
              vector<TEvent>{TEvent(TEvent::kActivate, 1, kNone, 0)});
    EXPECT_EQ(mHost.mCalls, (vector<std::string>{"AppActivate 0", "AppActivate 1"}));
}

TEST_F(WindowEventsTest, MinimiseAndRestore) {
    // No focus request is made here, so the deactivation has to follow from the window state.
    SetNetWmState(true);
    EXPECT_EQ(Until([&] { return HasEvent(TEvent::kActivate, 0); }),
              vector<TEvent>{TEvent(TEvent::kActivate, 0, kNone, 0)});
    EXPECT_EQ(mHost.mCalls,
              (vector<std::string>{"AppActivate 0", "ShowSystemCursorOutsideContent"}));
    EXPECT_FALSE(mPump.IsForeground());

    SetNetWmState(false);
    EXPECT_EQ(Until([&] { return HasEvent(TEvent::kActivate, 1); }),
              vector<TEvent>{TEvent(TEvent::kActivate, 1, kNone, 0)});
    EXPECT_TRUE(mPump.IsForeground());
}

TEST_F(WindowEventsTest, HidingInFullScreenSwapsTheDisplayModeAndPausesSound) {
    // Set directly, so the window itself stays an ordinary one and no SetFullscreen entry appears
    // in the calls.
    mHost.mFullscreen = true;
    SDL_HideWindow(mWindow);
    EXPECT_EQ(Until([&] { return HasCall("SwapDisplayMode"); }), vector<TEvent>{});
    // The order matters: sound stops before the mode is swapped, and on the way back the mode is
    // swapped before sound resumes. The game gets no event for either.
    EXPECT_EQ(mHost.mCalls, (vector<std::string>{"PauseAllSounds 1", "SwapDisplayMode"}));

    mHost.mCalls.clear();
    SDL_ShowWindow(mWindow);
    EXPECT_EQ(Until([&] { return HasCall("PauseAllSounds 0"); }), vector<TEvent>{});
    EXPECT_EQ(mHost.mCalls, (vector<std::string>{"SwapDisplayMode", "PauseAllSounds 0"}));
}

TEST_F(WindowEventsTest, TheCloseBoxGivesOneCloseRequest) {
    XEvent close{};
    // A close box sends WM_PROTOCOLS with WM_DELETE_WINDOW as the first data item. With an empty
    // event mask the server delivers the message to the client that created the window.
    close.xclient.type = ClientMessage;
    close.xclient.window = mXWindow;
    close.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(mDisplay, mXWindow, False, NoEventMask, &close);
    XFlush(mDisplay);
    EXPECT_EQ(Until([&] { return HasEvent(TEvent::kCloseRequest, 0); }),
              vector<TEvent>{TEvent(TEvent::kCloseRequest, 0, kNone, 0)});
    // Nothing further is waiting: the pump runs dry without a second request.
    EXPECT_EQ(DrainEvents(&mPump, &mHost), vector<TEvent>{});
    EXPECT_EQ(mHost.mCalls, vector<std::string>{"CloseRequested"});
}

TEST_F(WindowEventsTest, ThePointerEnteringAndLeavingTheWindow) {
    SDL_WarpMouseInWindow(mWindow, 20, 10);
    EXPECT_EQ(Until([&] { return HasEvent(TEvent::kMouseMove, 0); }),
              vector<TEvent>{TEvent(TEvent::kMouseMove, 0, TPoint(20, 10), 0)});
    EXPECT_TRUE(HasCall("HideSystemCursorInContent"));

    mHost.mCalls.clear();
    // The target is given relative to the root window. The window covers 200 by 100 from the
    // origin, so (900, 700) lies well outside it.
    XWarpPointer(mDisplay, None, DefaultRootWindow(mDisplay), 0, 0, 0, 0, 900, 700);
    XFlush(mDisplay);
    vector<TEvent> events = Until([&] { return HasEvent(TEvent::kMouseLeave, 0); });
    ASSERT_FALSE(events.empty());
    // Moves may come before the leave, so just the last event is checked; Until stops as soon as
    // the leave has arrived.
    EXPECT_EQ(events.back().type, TEvent::kMouseLeave);
    EXPECT_EQ(mHost.mCalls.back(), "ShowSystemCursorOutsideContent");
}

}  // namespace
