#include "frontend/waiter_creator.h"

#include "base/debug.h"
#include "frontend/yozs_closet.h"
#include "profile/settings.h"
#include "ui/window_manager.h"

namespace {

char const* const kModels[] = {TSettings::kDefaultModelName, "male_waiter"};

}  // namespace

TWindow* TWaiterCreatorDynamicCreate() { return new TWaiterCreator(); }

int TWaiterCreator::ClassId() {
    static int const sId = qzNewWindowClassId(&TWaiterCreatorDynamicCreate);
    return sId;
}

TWaiterCreator::TWaiterCreator() : mCloset(nullptr), mSavedGameMode(0), mDone(false) {
    if (gSettings) {
        mSavedGameMode = gSettings->GetCurrentGameModeInt();
        gSettings->SetCurrentGameMode(kCreatorGameMode);
    }
    // Never adopted and never drawn: only its scan and outfit are used.
    mCloset = new TYozsCloset();
}

TWaiterCreator::~TWaiterCreator() {
    delete mCloset;
    mCloset = nullptr;
    // Gone before the scan finished: the profile goes back to the mode it was in.
    if (!mDone && gSettings) {
        gSettings->SetCurrentGameMode(mSavedGameMode);
    }
}

void TWaiterCreator::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    StartWindowAnimation(kTickMs, true, true, false);
}

bool TWaiterCreator::OnTaskAnimate() {
    if (mDone || !mCloset) {
        return false;
    }
    for (int i = 0; i < kStepsPerTick; ++i) {
        if (!mCloset->UpdateLoading(mCursor)) {
            Finish();
            // The modal is on its way out: the animation ends with it.
            return false;
        }
    }
    return true;
}

void TWaiterCreator::Finish() {
    mDone = true;
    if (!gSettings) {
        return;
    }
    for (char const* model : kModels) {
        gSettings->SetModelName(model);
        // The model's saved outfit first: what the shuffle leaves alone stays as it was.
        mCloset->LoadOutfit();
        mCloset->Shuffle(false, false);
        mCloset->SaveOutfit();
    }
    // The female model is the own waiter's afterwards.
    gSettings->SetModelName(TSettings::kDefaultModelName);
    mCloset->SaveOutfit();
    TWindowManager* windows = TWindowManager::GetInstance();
    TWindow* modal = FindParentModal();
    if (windows && modal) {
        windows->PopModal(modal->GetName());
    } else {
        WriteDbg("Waiter creator: no modal window of its own to close");
    }
    gSettings->SetCustomizedMPAvatar();
    gSettings->SetCurrentGameMode(mSavedGameMode);
}
