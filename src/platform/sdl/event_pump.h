// The event pump: hands the game one TEvent per call.
// Provides: TEventPump (quit once, then a pending close request, then the newest queued
//   event, then one SDL event waited for up to 1 ms and translated, else an idle event that
//   runs the idle tasks) and TBackgroundDelay, the sleep of idle passes in the background.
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

// SDL_InitSubSystem and SDL_QuitSubSystem under one lock: SDL counts its subsystems' users
// without one, and the sound output starts SDL's audio on a thread of its own while the main
// thread starts the video.
int qzSdlInitSubSystem(uint32_t flags);
void qzSdlQuitSubSystem(uint32_t flags);

class TEventPump {
public:
    static constexpr uint32_t kWaitMs = 1;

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
