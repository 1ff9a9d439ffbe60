/*
 * Moves a window vertically as a timed task. The constructor works out the start and target tops,
 * starts the sound, covers the window with the shield and asks for repeated steps. Animate then
 * reads the window's present position, moves it on and returns whether the slide continues. Once
 * the target is passed, that same call places the window exactly, removes the shield and does the
 * closing work for the direction.
 */
#include "play/window_slide.h"

#include "base/rect.h"
#include "sound/sound.h"
#include "ui/button.h"
#include "ui/modal_window.h"
#include "ui/window.h"
#include "ui/window_manager.h"

char const* const TWindowSlide::kShieldName = "windowslideshield";

namespace {

// The window's rectangle in its parent's client coordinates, where SetWindowPos places it.
TRect RectInParent(TWindow* window) {
    TRect rect;
    window->GetWindowRect(&rect);
    if (TWindow* parent = window->GetParent()) {
        TRect outer;
        parent->GetWindowRect(&outer);
        rect = TRect(rect.left - outer.left, rect.top - outer.top, rect.right - outer.left,
                     rect.bottom - outer.top);
    }
    return rect;
}

void Show(TWindow* window, bool on) {
    unsigned flags = window->GetFlags();
    // Changes the enabled bit alone; the window's other flags are kept.
    window->SetFlags(on ? flags | TWindow::kWindowEnabled : flags & ~TWindow::kWindowEnabled);
}

}  // namespace

int TWindowSlide::CurrentTop(TWindow* window) { return RectInParent(window).top; }
int TWindowSlide::CurrentLeft(TWindow* window) { return RectInParent(window).left; }

TWindowSlide::TWindowSlide(TWindow* window, int direction, str buttonName)
    : TAnimTask(nullptr), mWindow(window), mTargetTop(0), mDirection(direction), mStartTop(0),
      mButtonName(buttonName) {
    TRect rect = RectInParent(window);
    char const* sound;
    if (direction < 1) {
        mStartTop = rect.top;
        // The target is minus the window's height: top 100 and bottom 400 give -300, which puts
        // the bottom edge at 0.
        mTargetTop = rect.top - rect.bottom;
        sound = "audio/sfx/dialog_up.ogg";
    } else {
        mTargetTop = rect.top;
        mStartTop = rect.top - rect.bottom;
        // The rectangle was read before this move, so mTargetTop still holds the resting place.
        window->SetWindowPos(rect.left, mStartTop);
        sound = "audio/sfx/dialog_down.ogg";
    }
    mSound = TSound::Get(sound, true, 1000);
    if (mSound) {
        mSound->Play(false);
    }
    TButton* shield = new TButton();
    shield->SetName(kShieldName);
    window->AdoptChild(shield, false);
    // In front of every other child: the engine keeps the topmost child at the front of the
    // list.
    shield->SetWindowDepth(TWindow::kDepthTop);
    shield->SetWindowPos(0, 0);
    shield->SetWindowSize(window->GetWindowWidth(), window->GetWindowHeight());
    SetDelay(kStepMs, true, false, true);
    if (mButtonName.length()) {
        if (TWindow* button = window->GetChildWindow(mButtonName, -1)) {
            Show(button, false);
        }
    }
}

TWindowSlide::~TWindowSlide() { mSound.reset(); }

bool TWindowSlide::Animate() {
    TRect rect = RectInParent(mWindow);
    int y = rect.top + kStepPixels * mDirection;
    // Reaching the target exactly does not count as over. From -300 to 100 the twentieth step
    // arrives at 100; the twenty-first computes 120, is set back to 100 and finishes.
    bool over = mDirection >= 1 ? y > mTargetTop : y < mTargetTop;
    TWindowManager* manager = TWindowManager::GetInstance();
    if (over) {
        y = mTargetTop;
        TWindow* shield = mWindow->GetChildWindow(kShieldName, 1);
        if (shield && shield != mWindow) {
            mWindow->OrphanChild(shield);
            if (manager) {
                manager->SafeDestroyWindow(shield);
            } else {
                delete shield;
            }
        }
    }
    mWindow->SetWindowPos(rect.left, y);
    if (manager) {
        manager->InvalidateScreen();
    }
    if (over && mDirection < 0 && manager) {
        TWindow* modal = TWindow::GetCast<TModalWindow>(mWindow) ? mWindow
                                                                 : mWindow->FindParentModal();
        if (modal) {
            str name = modal->GetName();
            // A modal window without a name is popped by its id text.
            manager->PopModal(name.length() ? name : modal->GetIdText());
        }
    }
    if (over && mDirection >= 1 && mButtonName.length()) {
        if (TWindow* button = mWindow->GetChildWindow(mButtonName, -1)) {
            Show(button, true);
        }
    }
    return !over;
}
