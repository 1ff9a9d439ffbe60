// The least of a running game that the readers of level files, restaurants, customers and the
// profile need: a platform over scratch folders (no display, no sound), a root screen, and a
// profile made afresh for each input. It is built once, on first use, and lives until the
// process ends; after each input the profile, the catalogues and every file the input wrote
// are gone again.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/timer.h"
#include "files/file.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "people/clothing.h"
#include "people/customer_settings.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "profile/settings.h"
#include "ui/screen.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace qzfuzz {

// The key the profile's store is enciphered with.
constexpr char kGameKey[] = "Rm9yVGVzdHMA";

// The parts of one input, split at its zero bytes: a text file holds none, so an input of
// several files is their texts joined by one zero byte each. At most `most` parts; the last
// one keeps any zero bytes that follow.
inline std::vector<std::string> SplitInput(uint8_t const* data, size_t size, size_t most) {
    std::vector<std::string> parts;
    char const* at = reinterpret_cast<char const*>(data);
    char const* end = at + size;
    while (parts.size() + 1 < most) {
        char const* zero = static_cast<char const*>(std::memchr(at, 0, size_t(end - at)));
        if (!zero) {
            break;
        }
        parts.emplace_back(at, zero);
        at = zero + 1;
    }
    parts.emplace_back(at, end);
    return parts;
}

class TFuzzGame {
public:
    // The one game of the process, ready for an input: its key set, its resource folder the
    // working folder and its files scanned (another reader may have changed each).
    static TFuzzGame& Start() {
        std::error_code error;
        std::filesystem::path const cwd = std::filesystem::current_path(error);
        str const folders[3] = {TFile::mUserDir, TFile::mCommonDir, TFile::mDesktopDir};
        static TFuzzGame* sGame = new TFuzzGame();
        sGame->mOldCwd = cwd;
        for (int i = 0; i < 3; ++i) {
            sGame->mOldFolders[i] = folders[i];
        }
        TPlatform::SetConfig(TPlatform::kEncryptionKey, kGameKey);
        std::filesystem::current_path(sGame->mRoot / "res", error);
        TFile::mUserDir = (sGame->mRoot / "user").string().c_str();
        TFile::mCommonDir = (sGame->mRoot / "common").string().c_str();
        TFile::mDesktopDir = (sGame->mRoot / "desktop").string().c_str();
        TFile::ScanFolderForResources("assets", "");
        return *sGame;
    }

    // The file below the asset folder (its folders made); it resolves at once.
    void WriteAsset(std::string const& name, std::string const& bytes) {
        std::filesystem::path const path = mAssets / name;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        TFile::ScanFolderForResources("assets", "");
    }

    // A profile over the store as it is now.
    TSettings* Profile() { return TSettings::CreateSettings(); }

    // The profile and catalogues go (the profile saving its store as at shutdown), then every
    // file below the asset, user and common folders, and the resources are scanned again; the
    // working folder is the one Start found.
    void Finish() {
        TSettings::DeleteSettings();
        TRestaurantSettings::Release();
        TRestaurantInfo::Release();
        TClothing::Release();
        // What the profile and catalogues left in the window script is collected now.
        lua_gc(mPlatform->GetWindowManager()->GetScript()->GetState(), LUA_GCCOLLECT, 0);
        std::memset(TCustomerSettings::mCustomerColors, 0,
                    sizeof(TCustomerSettings::mCustomerColors));
        std::error_code error;
        for (auto const& folder : {mAssets, mRoot / "user", mRoot / "common", mRoot / "desktop"}) {
            for (auto const& entry : std::filesystem::directory_iterator(folder, error)) {
                std::filesystem::remove_all(entry.path(), error);
            }
        }
        TFile::mResourceMap.clear();
        TFile::ScanForResources();
        Reseed();
        std::filesystem::current_path(mOldCwd, error);
        TFile::mUserDir = mOldFolders[0];
        TFile::mCommonDir = mOldFolders[1];
        TFile::mDesktopDir = mOldFolders[2];
    }

    TFuzzGame(TFuzzGame const&) = delete;
    TFuzzGame& operator=(TFuzzGame const&) = delete;

private:
    // A clock that stands still: the readers' results do not depend on when they ran.
    class TStillTimer : public TTimer {
    public:
        unsigned GetTime() override { return 5000; }
    };

    TFuzzGame() {
        // A run that crashes ends without exit handlers: run-fuzz.sh gives each run a
        // temporary folder of its own to find what was left.
        std::error_code error;
        std::string pattern =
            (std::filesystem::temp_directory_path(error) / "qzfuzz-game-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (!made) {
            perror("qzfuzz: scratch folder");
            abort();
        }
        mRoot = made;
        sRoot = mRoot.string();
        mAssets = mRoot / "res" / "assets";
        for (char const* folder : {"res/assets", "user", "common", "desktop"}) {
            std::filesystem::create_directories(mRoot / folder);
        }
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(sRoot, error);
        });
        // The texts the score bubbles show, read as the platform starts.
        std::string sheet = "<Workbook><Worksheet Name=\"strings\"><Table>";
        for (char const* label : {"orderchain", "foodchain", "dessertchain", "disheschain",
                                  "checkchain", "snackchain", "mopchain", "starstruck",
                                  "flirtbonus", "warmthbonus", "colorchain"}) {
            sheet += std::string("<Row><Cell><Data Type=\"String\">") + label +
                     "</Data></Cell><Cell><Data Type=\"String\">%1%</Data></Cell></Row>";
        }
        sheet += "</Table></Worksheet></Workbook>";
        std::ofstream(mAssets / "strings.xml", std::ios::binary) << sheet;
        TPlatform::SetConfig(TPlatform::kEncryptionKey, kGameKey);
        TPlatformFolders folders;
        folders.mResource = (mRoot / "res").string();
        folders.mUser = (mRoot / "user").string();
        folders.mCommon = (mRoot / "common").string();
        folders.mDesktop = (mRoot / "desktop").string();
        // The platform names itself when it starts: nothing an input did.
        int const saved = dup(2);
        int const quiet = open("/dev/null", O_WRONLY);
        if (saved >= 0 && quiet >= 0) {
            dup2(quiet, 2);
        }
        mData = new TPlatformData(folders, &mTimer);
        mPlatform = new TPlatform(mData);
        if (saved >= 0 && quiet >= 0) {
            dup2(saved, 2);
        }
        if (quiet >= 0) {
            close(quiet);
        }
        if (saved >= 0) {
            close(saved);
        }
        TPlatform::SetConfig(TPlatform::kEncryptionKey, kGameKey);
        mScreen = new TScreen();
        mPlatform->GetWindowManager()->SetScreen(mScreen);
        mScreen->SetName("rootscreen");
        Reseed();
    }

    // Random draws start the same way for every input, so that a finding replays.
    void Reseed() {
        srand(1);
        unsigned long seed[4] = {1, 2, 3, 4};
        mData->mRandom.SeedArray(seed, 4);
    }

    std::filesystem::path mRoot;
    std::filesystem::path mAssets;
    std::filesystem::path mOldCwd;
    str mOldFolders[3];
    TStillTimer mTimer;
    TPlatformData* mData = nullptr;
    TPlatform* mPlatform = nullptr;
    TScreen* mScreen = nullptr;
    static inline std::string sRoot;
};

}  // namespace qzfuzz
