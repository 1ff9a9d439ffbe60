// The event pump: hands the game one TEvent per call.
// Provides: TEventPump (quit once, then a pending close request, then the newest queued
//   event, then one SDL event waited for until the next idle pass has work, and translated,
//   else an idle event that runs the idle tasks), the wake that another thread gives the pump,
//   and TBackgroundDelay, the sleep of idle passes in the background.
// Leaves out: dispatching to system handlers (SDL has none); an error of the wait cannot
//   be told from a timeout, so both give an idle event.
#pragma once

#include <cstdint>

#include "base/event.h"
#include "platform/sdl/event_host.h"
#include "platform/sdl/event_queue.h"
#include "platform/sdl/event_translator.h"

// Idle passes in the background sleep 10, 20, 30 ... ms, at most 1000 ms; the first idle
// pass in the foreground starts the schedule again.
class TBackgroundDelay {
public:
    static constexpr unsigned kStepMs = 10;
    static constexpr unsigned kMaxMs = 1000;

    // The sleep of one idle pass; 0 in the foreground.
    unsigned Next(bool foreground) {
        if (foreground) {
            mDelay = 0;
            return 0;
        }
        mDelay = mDelay + kStepMs > kMaxMs ? kMaxMs : mDelay + kStepMs;
        return mDelay;
    }

    unsigned Current() const { return mDelay; }

private:
    unsigned mDelay = 0;
};

// Starts SDL's event subsystem with the settings the pump relies on: closing the last window
// is only a close request (no second one from SDL_QUIT). False, with a debug line, when SDL
// cannot start; each successful start needs one qzStopSdlEvents.
bool qzStartSdlEvents();
void qzStopSdlEvents();

// Ends the pump's wait from any thread (the sound output's, when a buffer has played): the
// pump then hands the sound notifications on at once, without an idle pass. Does nothing
// while SDL's events are stopped.
void qzWakeEventPump();
// The SDL event type of the wake.
uint32_t qzWakeEventType();

// SDL_InitSubSystem and SDL_QuitSubSystem under one lock: SDL counts its subsystems' users
// without one, and the sound output starts SDL's audio on a thread of its own while the main
// thread starts the video.
int qzSdlInitSubSystem(uint32_t flags);
void qzSdlQuitSubSystem(uint32_t flags);

class TEventPump {
public:
    // The wait for SDL events before an idle pass: until the host's next idle work, within
    // these bounds. What the host cannot see (a heartbeat of the game loop, requests in
    // flight) is at most the longest wait late.
    static constexpr unsigned kMinWaitMs = 1;
    static constexpr unsigned kMaxWaitMs = 20;

    explicit TEventPump(TEventHost* host) : mHost(host), mTranslator(host) {}

    void GetEvent(TEvent* event);

    // Makes the next call deliver kQuit; it is delivered once per run.
    void RequestExit() { mExitRequested = true; }
    bool IsExitRequested() const { return mExitRequested; }
    void RequestClose() { mQueue.RequestClose(); }

    bool IsForeground() const { return mTranslator.IsForeground(); }
    TEventTranslator& GetTranslator() { return mTranslator; }
    TEventQueue& GetQueue() { return mQueue; }
    TBackgroundDelay const& GetBackgroundDelay() const { return mBackgroundDelay; }

private:
    TEventHost* mHost;
    TEventTranslator mTranslator;
    TEventQueue mQueue;
    TBackgroundDelay mBackgroundDelay;
    bool mExitRequested = false;
    bool mQuitDelivered = false;
};
