/*
 * Reaches the window manager through the platform and ties the window script and the screen to
 * their owners. The script goes to the platform's task list, while the screen is deleted by the
 * manager.
 */
#include "core/window_manager.h"

#include "core/platform.h"
#include "core/renderer.h"
#include "core/window.h"
#include "core/window_script.h"

bool gbFlashPlaying = false;

TWindowManager* TWindowManager::GetInstance() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetWindowManager() : nullptr;
}

bool TWindowManager::EnableStringTable(bool enable) {
    return mScript ? mScript->EnableStringTable(enable) : false;
}

void TWindowManager::AttachWindowScript(TWindowScript* script) {
    mScript = script;
    TPlatform::GetInstance()->AdoptTask(script);
}

TWindowManager::~TWindowManager() { delete mScreen; }

void TWindowManager::SetScreen(TScreen* screen) {
    // Setting the same screen again must not delete it; it is just resized to the current
    // viewport.
    if (screen != mScreen) {
        delete mScreen;
        mScreen = screen;
    }
    TRect viewport;
    TRenderer::GetInstance()->GetViewport(&viewport);
    screen->SetWindowSize(unsigned(viewport.right - viewport.left),
                          unsigned(viewport.bottom - viewport.top));
}
