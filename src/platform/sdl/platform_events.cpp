// The platform data's side of the event pump: what the translation of SDL events and the idle
// passes ask of the window manager, the window script, the sound manager, the renderer and
// the task list.
// Provides: the screen invalidation on mouse moves, the close request handed to the window
//   script, the sound manager's activation, pausing and notifications, the renderer's HUD
//   switch, the idle run of the platform task list, the background sleep and how long the
//   pump may wait for events before an idle pass has work.
// The display's side (full screen, display-mode swaps, hiding and raising the window, the
//   system cursor, display changes) is in platform_display.cpp.
#include <SDL.h>

#include "base/task.h"
#include "graphics/renderer.h"
#include "platform/sdl/platform_data.h"
#include "sound/sound_manager.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

constexpr int kAllSoundTypes = -1;

}  // namespace

void TPlatformData::CreateApplicationWindow() {
    mEvents.GetQueue().Push(
        TEvent(TEvent::kIdle, 0, TPoint(), TEventTranslator::CurrentModifiers()));
}

bool TPlatformData::IsMoviePlaying() { return gbFlashPlaying; }

void TPlatformData::ToggleHUD() { TRenderer::GetInstance()->ToggleHUD(); }

void TPlatformData::InvalidateScreen() {
    if (mWindowManager) {
        mWindowManager->InvalidateScreen();
    }
}

void TPlatformData::AppActivate(bool active) {
    if (mSoundManager) {
        mSoundManager->AppActivate(active);
    }
}

void TPlatformData::PauseAllSounds(bool pause) {
    if (mSoundManager) {
        mSoundManager->PauseAllSounds(pause, kAllSoundTypes);
    }
}

void TPlatformData::HandleSoundNotifications() {
    if (mSoundManager) {
        mSoundManager->HandleNotifications();
    }
}

void TPlatformData::CloseRequested() {
    if (mWindowManager && mWindowManager->GetScript()) {
        mWindowManager->GetScript()->CloseRequested();
    }
}

void TPlatformData::RunIdleTasks() { mTaskList.DoAll(TTask::kContextIdle); }

void TPlatformData::Sleep(unsigned milliseconds) { SDL_Delay(milliseconds); }

unsigned TPlatformData::TimeUntilIdleWork() {
    return mWindowManager ? mWindowManager->TimeUntilIdleWork() : mTaskList.TimeUnready();
}
