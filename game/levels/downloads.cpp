#include "levels/downloads.h"

#include "files/file.h"
#include "levels/restaurant_info.h"
#include "multiplayer/choose_game_type.h"
#include "profile/settings.h"

bool GetNextDownloadFile(str kind, str* file) {
    if (!file) {
        return false;
    }
    str pattern = "/" + kind + "/";
    str at = *file;
    while (TFile::GetNextFile("downloads", &at, true)) {
        // The kind must be the third component: "downloads", the pack, then the kind.
        int first = at.find('/');
        int second = first < 0 ? -1 : at.find('/', 0, static_cast<unsigned>(first) + 1);
        int third = second < 0 ? -1 : at.find('/', 0, static_cast<unsigned>(second) + 1);
        if (second < 0 || at.find(pattern) != second) {
            // Every file of another kind's folder fails the same way: the walk goes on past
            // the folder (names are UTF-8, so no byte 0xff follows its "/").
            if (third >= 0) {
                at = at.substr(0, third + 1) + "\xff";
            }
            continue;
        }
        if (!TSettings::MultiplayerEnabled() && at.find("downloads/_default") < 0) {
            continue;
        }
        *file = at;
        return true;
    }
    return false;
}

void ScanForResources(bool reloadContent, bool) {
    TFile::ScanForResources();
    if (TSettings::CheatsEnabled()) {
        if (RunningLevelDesignerBuild()) {
            TFile::AddFileMask("-*", true);
        }
        TFile::ScanFolderForResources("downloadpacks", "downloads/");
    }
    if (reloadContent) {
        // A catalogue that does not exist yet reads the new map when it is first asked for.
        if (TRestaurantInfo::HasInstance()) {
            TRestaurantInfo::GetInstance()->ParseRestaurants();
        }
        // The two-player levels are read again in one go, as the start-up reads them.
        TChooseGameType::ReleaseLevels();
        while (TChooseGameType::PreLoadLevels()) {
        }
    }
}

bool RunningLevelDesignerBuild() {
    return TSettings::CheatsEnabled() && TFile::Exists("::./downloadpacks/../assets/strings.xml");
}
