#include "platform/sdl/event_pump.h"

#include <SDL.h>

#include "base/debug.h"

bool qzStartSdlEvents() {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        WriteDbg("SDL events could not start: %s", SDL_GetError());
        return false;
    }
    return true;
}

void qzStopSdlEvents() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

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
