/*
 * Opens the game's profile below a chosen data folder, hands its settings to a callback and puts
 * the process state back. The writer and the readers share one path: find the folders, start a
 * platform, set the key, create the settings, run the callback, delete the settings. Each reader
 * fills a local captured by reference, so a profile that cannot be opened leaves the starting
 * value, such as an empty list. Calls must not overlap, because the environment, the working
 * folder and the configuration belong to the whole process.
 */
#include "support/windowed_profile.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "files/file.h"
#include "frontend/lua_functions.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/folders.h"
#include "platform/sdl/platform_data.h"
#include "files/prefs.h"
#include "profile/settings.h"
#include "qz_version.h"
#include "support/test_support.h"

namespace qztest {

namespace {

// Runs the work on the game's profile below dataHome, on a platform whose asset folder is
// empty; the configuration, the file layer's folders and the environment are put back.
bool WithProfile(std::string const& dataHome, std::function<void(TSettings*)> const& work) {
    char const* old = std::getenv("XDG_DATA_HOME");
    // Copied, because setenv may invalidate what getenv returned. Afterwards the old pointer only
    // tells set from unset, so a variable that was set but empty comes back empty, not removed.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    TUserFolders user = FindUserFolders(QZ_PROJECT_NAME);
    if (old) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    if (user.user.empty() || user.common.empty()) {
        return false;
    }
    std::string cwd = std::filesystem::current_path().string();
    bool done = false;
    {
        TempDir scratch;
        std::filesystem::create_directories(scratch.Join("res/assets"));
        TPlatformFolders folders;
        folders.mResource = scratch.Join("res");
        folders.mUser = user.user;
        folders.mCommon = user.common;
        folders.mDesktop = scratch.Join("desktop");
        TConfig::mConfigMap.clear();
        {
            TPlatform platform(new TPlatformData(folders, nullptr));
            SetSettingsKey();
            if (TSettings* settings = TSettings::CreateSettings()) {
                work(settings);
                // The settings go while the platform still lives, so the callback must not keep
                // the pointer it was given.
                TSettings::DeleteSettings();
                done = true;
            }
        }
        TConfig::mConfigMap.clear();
        // Leaves for the old folder before scratch is removed at the end of this block.
        std::filesystem::current_path(cwd);
    }
    TFile::mUserDir = "";
    TFile::mCommonDir = "";
    TFile::mDesktopDir = "";
    return done;
}

}  // namespace

bool WriteWindowedProfile(std::string const& dataHome, std::string const& player) {
    // No display was opened: the platform is windowed, and the profile stores that.
    return WithProfile(dataHome, [&player](TSettings* settings) {
        if (!player.empty()) {
            settings->CreateNewUser(player.c_str());
        }
        settings->UpdateFullScreen();
    });
}

std::string CurrentPlayerOf(std::string const& dataHome) {
    std::string name;
    WithProfile(dataHome, [&name](TSettings* settings) {
        // A negative index means that there is no current player, and the name stays empty.
        if (settings->GetCurrentUser() >= 0) {
            str current = settings->GetCurrentUserName();
            name = current.c_str() ? current.c_str() : "";
        }
    });
    return name;
}

std::vector<std::string> PlayersOf(std::string const& dataHome) {
    std::vector<std::string> names;
    WithProfile(dataHome, [&names](TSettings* settings) {
        for (int i = 0; i < settings->GetNumUsers(); ++i) {
            str name = settings->GetIndexedUserName(i);
            names.push_back(name.c_str() ? name.c_str() : "");
        }
    });
    return names;
}

int CurrentPlayerIntOf(std::string const& dataHome, char const* key, int defaultValue) {
    int value = defaultValue;
    WithProfile(dataHome, [&](TSettings* settings) {
        value = settings->mPrefs->GetInt(key, defaultValue, settings->GetCurrentUser());
    });
    return value;
}

}  // namespace qztest
