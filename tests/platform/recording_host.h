// An event host that records what the translation and the pump ask of the platform, and
// SDL helpers shared by the event tests.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/event.h"
#include "platform/sdl/event_host.h"
#include "platform/sdl/event_pump.h"

// Field-by-field equality lets EXPECT_EQ compare whole vectors of events. A field added to TEvent
// has to be added here too, or two events that differ in it would still count as equal.
inline bool operator==(TEvent const& a, TEvent const& b) {
    return a.type == b.type && a.parameter == b.parameter && a.point.x == b.point.x &&
           a.point.y == b.point.y && a.modifiers == b.modifiers;
}

// Google Test picks this operator up when it prints a mismatch; without it a failed comparison
// would show the raw bytes of the events.
inline std::ostream& operator<<(std::ostream& out, TEvent const& e) {
    return out << "{type " << e.type << ", parameter " << e.parameter << ", (" << e.point.x << ", "
               << e.point.y << "), modifiers " << e.modifiers << "}";
}

// Calls that tests compare as an exact sequence go into mCalls as text. Raises, sound
// notifications and idle passes are counted and sleeps listed apart, so the number of turns the
// pump happens to make does not disturb that sequence.
class TRecordingHost : public TEventHost {
public:
    bool IsFullscreen() override { return mFullscreen; }
    // A later IsFullscreen() answers with the value stored here. A test that writes mFullscreen
    // directly changes the state without leaving an entry in mCalls.
    void SetFullscreen(bool fullscreen) override {
        Record(fullscreen ? "SetFullscreen 1" : "SetFullscreen 0");
        mFullscreen = fullscreen;
    }
    void SwapDisplayMode() override { Record("SwapDisplayMode"); }
    void HideApplication() override { Record("HideApplication"); }
    void RaiseWindowInFullscreen() override { ++mRaises; }
    void DisplayChanged() override { Record("DisplayChanged"); }
    bool IsMoviePlaying() override { return mMoviePlaying; }
    void ToggleHUD() override { Record("ToggleHUD"); }
    void InvalidateScreen() override { Record("InvalidateScreen"); }
    void HideSystemCursorInContent() override { Record("HideSystemCursorInContent"); }
    void ShowSystemCursorOutsideContent() override { Record("ShowSystemCursorOutsideContent"); }
    void SetArrowCursor() override { Record("SetArrowCursor"); }
    void AppActivate(bool active) override { Record(active ? "AppActivate 1" : "AppActivate 0"); }
    void PauseAllSounds(bool pause) override {
        Record(pause ? "PauseAllSounds 1" : "PauseAllSounds 0");
    }
    void HandleSoundNotifications() override { ++mNotifications; }
    void CloseRequested() override { Record("CloseRequested"); }
    void RunIdleTasks() override { ++mIdlePasses; }
    // Returns at once, so a test reads the pump's growing waits from the list without spending the
    // time.
    void Sleep(unsigned milliseconds) override { mSleeps.push_back(milliseconds); }
    unsigned TimeUntilIdleWork() override { return mIdleWork; }

    void Record(std::string const& call) { mCalls.push_back(call); }

    bool mFullscreen = false;
    bool mMoviePlaying = false;
    int mRaises = 0;
    int mNotifications = 0;
    int mIdlePasses = 0;
    unsigned mIdleWork = 0;  // an idle pass has work at once: the pump waits its shortest
    std::vector<unsigned> mSleeps;
    std::vector<std::string> mCalls;
};

// Events up to (not including) the idle event of the first timed-out wait; fails after
// `limit` events so a pump that never runs dry ends the test.
inline std::vector<TEvent> DrainEvents(TEventPump* pump, TRecordingHost* host, int limit = 64) {
    std::vector<TEvent> events;
    // Earlier idle passes may already be counted, so the loop looks for a change from this value,
    // not for a count above zero.
    int idlePasses = host->mIdlePasses;
    for (int i = 0; i < limit; ++i) {
        TEvent event;
        pump->GetEvent(&event);
        // With a count of 5 on entry and 6 after the third GetEvent, the third event is dropped
        // and the two before it are returned.
        if (host->mIdlePasses != idlePasses) {
            return events;
        }
        events.push_back(event);
    }
    // ADD_FAILURE does not leave the function, so the events gathered so far still reach the
    // caller and show up in its comparison.
    ADD_FAILURE() << "the pump delivered " << limit << " events without running dry";
    return events;
}

inline SDL_Event KeyEvent(uint32_t type, SDL_Keycode key, uint16_t mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    // The scancode comes from SDL's current key map, so it agrees with the key code under that
    // layout.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    return e;
}

inline SDL_Event TextEvent(char const* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The copy is cut to the event's fixed buffer, with room kept for the final zero, so a test
    // string has to fit in it.
    SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
    return e;
}

inline SDL_Event ButtonEvent(uint32_t type, uint8_t button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event WheelEvent(int x, int y, int mouseX, int mouseY) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    // The whole and the precise amounts are kept equal, so code reading either pair sees the same
    // turn of the wheel.
    e.wheel.preciseX = static_cast<float>(x);
    e.wheel.preciseY = static_cast<float>(y);
    e.wheel.mouseX = mouseX;
    e.wheel.mouseY = mouseY;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

inline SDL_Event WindowEvent(uint32_t windowId, uint8_t kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = kind;
    return e;
}

// The vector is taken by value because SDL_PushEvent wants a pointer to a non-const event.
inline void PushEvents(std::vector<SDL_Event> events) {
    for (SDL_Event& e : events) {
        // SDL returns 1 for a queued event, 0 for one that a filter dropped and a negative value
        // on error. A failed assertion ends this function but not the calling test.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
}
