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
    while (TFile::GetNextFile("downloads", file, true)) {
        if (!TSettings::MultiplayerEnabled() && file->find("downloads/_default") < 0) {
            continue;
        }
        // The kind must be the third component: "downloads", the pack, then the kind.
        int first = file->find('/');
        int second = first < 0 ? -1 : file->find('/', 0, static_cast<unsigned>(first) + 1);
        if (second < 0 || file->find(pattern) != second) {
            continue;
        }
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
