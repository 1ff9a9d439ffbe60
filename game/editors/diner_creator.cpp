/*
 * Does the work of two windows in small steps from their animation ticks, which PostChildrenInit
 * starts. The creator passes mCursor to the hidden editor's LoadAssets until the scan reports its
 * end, then finishes the set-up and closes its dialog. The launcher turns the number of asset
 * requests into a state and runs one of two fixed Lua texts when that state calls for it. mDone
 * and kDone keep later ticks from repeating the work.
 */
#include "editors/diner_creator.h"

#include "base/debug.h"
#include "editors/my_diner_editor.h"
#include "levels/my_diner.h"
#include "lua/script.h"
#include "profile/settings.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

char const kLaunchText[] =
    "PopModal('scripts/ugcdinerlauncher.lua');DoModal('scripts/chooseugcdifficulty.lua');"
    "RestorePreviousMyDiner();";
char const kCancelText[] = "PopModal('scripts/ugcdinerlauncher.lua');";

void RunText(char const* text) {
    TWindowManager* windows = TWindowManager::GetInstance();
    TScript* script = windows ? windows->GetScript() : nullptr;
    if (!script) {
        WriteDbg("Diner launcher: no window script to run its text");
        return;
    }
    script->DoLuaString(text, -1, 0);
}

}  // namespace

TWindow* TDinerCreatorDynamicCreate() { return new TDinerCreator(); }

int TDinerCreator::ClassId() {
    static int const sId = qzNewWindowClassId(&TDinerCreatorDynamicCreate);
    return sId;
}

// Never adopted and never drawn: only the editor's scan and set-up are used.
TDinerCreator::TDinerCreator() : mEditor(new TMyDinerEditor()), mDone(false) {}

TDinerCreator::~TDinerCreator() {
    // The editor's destructor records the diner and announces the change.
    delete mEditor;
    mEditor = nullptr;
}

void TDinerCreator::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    StartWindowAnimation(kTickMs, true, true, false);
}

bool TDinerCreator::OnTaskAnimate() {
    if (mDone || !mEditor) {
        return true;
    }
    for (int i = 0; i < kStepsPerTick; ++i) {
        // mCursor carries the scan's position from one tick to the next. The loop is left right
        // after Finish, so an ended scan is not stepped again.
        if (!mEditor->LoadAssets(mCursor)) {
            Finish();
            break;
        }
    }
    return true;
}

void TDinerCreator::Finish() {
    // Set before the set-up and the pop, so that a tick arriving after this point does nothing.
    mDone = true;
    // Scanned first, so that a diner never set up gets random choices from the full lists.
    mEditor->InitAssets();
    TWindowManager* windows = TWindowManager::GetInstance();
    TWindow* modal = FindParentModal();
    if (windows && modal) {
        windows->PopModal(modal->GetName());
        return;
    }
    // Popping with an empty name would pop nothing or the wrong dialog.
    StopWindowAnimation();
    WriteDbg("Diner creator: no modal window of its own to close");
}

TWindow* TUGCDinerLauncherDynamicCreate() { return new TUGCDinerLauncher(); }

int TUGCDinerLauncher::ClassId() {
    static int const sId = qzNewWindowClassId(&TUGCDinerLauncherDynamicCreate);
    return sId;
}

TUGCDinerLauncher::TUGCDinerLauncher() : mState(kContentMissing), mRequests(0) {}

TUGCDinerLauncher::~TUGCDinerLauncher() {}

void TUGCDinerLauncher::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    StartWindowAnimation(kTickMs, true, true, false);
    mRequests = TMyDiner::TriggerMyDinerAssetRequests();
    // With no requests the next tick launches. Otherwise the ticks idle in kWaiting until SetState
    // is called from outside.
    mState = mRequests > 0 ? kWaiting : kReady;
}

bool TUGCDinerLauncher::OnTaskAnimate() {
    switch (mState) {
    case kReady:
        if (gSettings) {
            gSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
        }
        // The state changes before the text runs, because the text pops the launcher's own dialog
        // and must not be started twice. The restaurant is chosen earlier still, so the scripts
        // opened by the text find it set.
        mState = kDone;
        RunText(kLaunchText);
        break;
    case kContentMissing:
        mState = kDone;
        RunText(kCancelText);
        break;
    default:
        break;
    }
    return true;
}
