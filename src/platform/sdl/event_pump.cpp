/*
 * Feeds the game's event loop: what is already pending goes out first, and SDL is asked for one
 * more event only when nothing is. That event goes through the translator into the queue, from
 * which the newest entry is handed back at once; the rest go out on later calls before SDL is
 * asked again. A wake or a timeout gives an idle event instead.
 */
#include "platform/sdl/event_pump.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>

#include "base/debug.h"

namespace {

std::mutex& SubsystemLock() {
    static std::mutex sLock;
    return sLock;
}

}  // namespace

int qzSdlInitSubSystem(uint32_t flags) {
    std::lock_guard<std::mutex> hold(SubsystemLock());
    return SDL_InitSubSystem(flags);
}

void qzSdlQuitSubSystem(uint32_t flags) {
    std::lock_guard<std::mutex> hold(SubsystemLock());
    SDL_QuitSubSystem(flags);
}

bool qzStartSdlEvents() {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (qzSdlInitSubSystem(SDL_INIT_EVENTS) != 0) {
        WriteDbg("SDL events could not start: %s", SDL_GetError());
        return false;
    }
    return true;
}

void qzStopSdlEvents() { qzSdlQuitSubSystem(SDL_INIT_EVENTS); }

uint32_t qzWakeEventType() {
    // Registered once, by whichever thread asks first; SDL answers -1 when it has no user event
    // types left.
    static uint32_t const sType = SDL_RegisterEvents(1);
    return sType;
}

void qzWakeEventPump() {
    uint32_t type = qzWakeEventType();
    if (type == static_cast<uint32_t>(-1)) {
        return;
    }
    SDL_Event wake;
    SDL_zero(wake);
    wake.type = type;
    // Refused while SDL's events are stopped: nobody waits then.
    SDL_PushEvent(&wake);
}

void TEventPump::GetEvent(TEvent* event) {
    int modifiers = TEventTranslator::CurrentModifiers();
    if (mExitRequested && !mQuitDelivered) {
        mQuitDelivered = true;
        *event = TEvent(TEvent::kQuit, 0, TPoint(), modifiers);
        return;
    }
    if (mQueue.TakeCloseRequest()) {
        mHost->CloseRequested();
        *event = TEvent(TEvent::kCloseRequest, 0, TPoint(), modifiers);
        return;
    }
    if (mQueue.PopNewest(event)) {
        return;
    }
    SDL_Event sdlEvent;
    // A host answer of 0 becomes 1 ms, and a large one 20 ms.
    unsigned wait = std::clamp(mHost->TimeUntilIdleWork(), kMinWaitMs, kMaxWaitMs);
    if (SDL_WaitEventTimeout(&sdlEvent, static_cast<int>(wait))) {
        if (sdlEvent.type == qzWakeEventType()) {
            *event = TEvent(TEvent::kIdle, 0, TPoint(), modifiers);
        } else {
            mTranslator.Translate(sdlEvent, &mQueue);
            // Relies on Translate pushing at least one event; otherwise the caller's event would
            // stay unset.
            mQueue.PopNewest(event);
        }
    } else {
        bool foreground = mTranslator.IsForeground();
        unsigned delay = mBackgroundDelay.Next(foreground);
        if (delay) {
            mHost->Sleep(delay);
        }
        if (foreground) {
            mHost->RaiseWindowInFullscreen();
        }
        mHost->RunIdleTasks();
        *event = TEvent(TEvent::kIdle, 0, TPoint(), TEventTranslator::CurrentModifiers());
    }
    // Reached after a wake as well, but not by the early returns above.
    mHost->HandleSoundNotifications();
}
