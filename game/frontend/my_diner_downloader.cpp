/*
 * Records in a session setting whether the main menu's modal window is open; the other hooks are
 * empty.
 */
#include "frontend/my_diner_downloader.h"

#include "profile/settings.h"
#include "ui/screen.h"
#include "ui/window_manager.h"

void TMyDinerDownloader::GetUGCContent() {}

void TMyDinerDownloader::MarkUGCReturnInfo() {
    TSettings* settings = TSettings::GetInstance();
    if (!settings) {
        return;
    }
    TWindowManager* windows = TWindowManager::GetInstance();
    TScreen* root = windows ? windows->GetScreen() : nullptr;
    // A missing window manager or root screen counts as not in the menu.
    bool inMenu = root && root->GetChildWindow("mainmenumodal", -1);
    settings->SetSessionSetting("launchugcrecent", inMenu ? "true" : "false");
}

void TMyDinerDownloader::Update() {}
