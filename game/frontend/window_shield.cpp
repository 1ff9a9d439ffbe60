/*
 * Lays a bottom child button of the window's own size over a window and later finds it again by
 * name, so adding twice leaves one shield.
 */
#include "frontend/window_shield.h"

#include "ui/button.h"
#include "ui/window.h"
#include "ui/window_manager.h"

char const* const kShieldName = "shield";

namespace {

TWindow* FindShield(TWindow* window) {
    for (TWindow* child : window->GetChildren()) {
        if (child->GetName() == kShieldName) {
            return child;
        }
    }
    return nullptr;
}

}  // namespace

void AddWindowShield(TWindow* window) {
    if (!window || FindShield(window)) {
        return;
    }
    TButton* shield = new TButton();
    shield->SetName(kShieldName);
    // Ownership passes to the window only when it accepts the child; otherwise the button is
    // deleted here.
    if (!window->AdoptChild(shield, true)) {
        delete shield;
        return;
    }
    shield->SetWindowDepth(TWindow::kDepthBottom);
    shield->SetWindowPos(0, 0);
    shield->SetWindowSize(window->GetWindowWidth(), window->GetWindowHeight());
}

void RemoveWindowShield(TWindow* window) {
    TWindow* shield = window ? FindShield(window) : nullptr;
    if (!shield) {
        return;
    }
    // Once it is out of the window, a new shield can be added before the queued deletion runs.
    window->OrphanChild(shield);
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->SafeDestroyWindow(shield);
    } else {
        delete shield;
    }
}
