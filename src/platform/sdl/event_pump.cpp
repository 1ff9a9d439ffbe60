#include "platform/sdl/event_pump.h"

#include <SDL.h>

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
    if (SDL_WaitEventTimeout(&sdlEvent, static_cast<int>(kWaitMs))) {
        mTranslator.Translate(sdlEvent, &mQueue);
        mQueue.PopNewest(event);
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
    mHost->HandleSoundNotifications();
}
