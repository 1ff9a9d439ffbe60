/*
 * Keeps a diner window in step with announced changes. A listener registered with the window
 * manager turns either change message into a Refresh, which tears down the furniture and runs
 * InitAssets again. InitAssets borrows the settings' current restaurant for the base class's build
 * and then puts the old name back.
 */
#include "editors/my_diner_window.h"

#include "levels/my_diner.h"
#include "profile/settings.h"
#include "ui/window_manager.h"

bool TMyDinerWindowListener::OnMessage(TMessage* message) {
    if (message && mWindow &&
        (message->mType == kMyDinerChanged || message->mType == kMyDinerScriptChanged)) {
        mWindow->Refresh();
    }
    return false;
}

TWindow* TMyDinerWindowDynamicCreate() { return new TMyDinerWindow(); }

int TMyDinerWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&TMyDinerWindowDynamicCreate);
    return sId;
}

TMyDinerWindow::TMyDinerWindow() : mListener(nullptr) {
    if (gSettings) {
        gSettings->mUseOwnDiner = true;
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        mListener = new TMyDinerWindowListener(this);
        manager->AdoptMessageListener(mListener);
    }
}

TMyDinerWindow::~TMyDinerWindow() {
    // A window manager that is gone deleted its listeners.
    TWindowManager* manager = TWindowManager::GetInstance();
    // The listener is deleted here only if the manager gives it up; otherwise it is not this
    // window's to free, and deleting it would risk a double delete.
    if (manager && mListener && manager->OrphanMessageListener(mListener)) {
        delete mListener;
    }
    mListener = nullptr;
}

void TMyDinerWindow::CreateRestaurant() { mRestaurant = new TMyDiner(); }

void TMyDinerWindow::InitAssets() {
    if (!gSettings) {
        TRestaurantWindow::InitAssets();
        return;
    }
    // The name must be read before the switch below, or there would be nothing to return to.
    str kept = gSettings->GetCurrentRestaurantName();
    gSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
    TRestaurantWindow::InitAssets();
    gSettings->SetCurrentRestaurantByName(kept);
}

str TMyDinerWindow::GetIconName() {
    str guid = gSettings ? gSettings->GetMyDinerGUID() : str("");
    if (guid.length() > 0) {
        return "user:" + guid;
    }
    return "mydinerui/mydiner_unknown";
}

void TMyDinerWindow::Refresh() {
    DeleteStationsAndTables();
    InitAssets();
}
