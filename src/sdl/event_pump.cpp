/*
 * Fills in the caller's event from the first source that has something: a pending exit, a close
 * request, an event already queued, then a bounded wait on SDL. A wait that times out does the
 * idle work and yields an idle event.
 */
#include "sdl/event_pump.h"

#include <SDL.h>

void TEventPump::GetEvent(TEvent* event) {
    int modifiers = TEventTranslator::CurrentModifiers();
    if (mExitRequested && !mQuitDelivered) {
        // Latches the quit so that it is reported once; later calls go on to the other sources.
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
