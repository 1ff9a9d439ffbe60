/*
 * Builds a scratch folder tree, starts a platform over it with a hand-moved timer, and on
 * destruction clears the static state of the file and configuration layers, so that one test's
 * settings do not reach the next. The folders and any copied assets are put in place before the
 * platform is constructed.
 */
#include "support/test_platform.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "files/file.h"
#include "graphics/qz_mini_vec_draw.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"

namespace qztest {

TTestPlatform::TTestPlatform() : TTestPlatform(std::string()) {}

TTestPlatform::TTestPlatform(std::string const& assetSource) {
    mOldCwd = std::filesystem::current_path().string();
    TConfig::mConfigMap.clear();
    for (char const* folder : {"res/assets", "user", "common", "desktop"}) {
        std::filesystem::create_directories(mRoot.Join(folder));
    }
    if (!assetSource.empty()) {
        std::filesystem::copy(assetSource, mRoot.Join("res/assets"),
                              std::filesystem::copy_options::recursive);
    }
    TPlatformFolders folders;
    folders.mResource = mRoot.Join("res");
    folders.mUser = mRoot.Join("user");
    folders.mCommon = mRoot.Join("common");
    folders.mDesktop = mRoot.Join("desktop");
    // The raw pointer is kept because AddRasteriser fills in the data after the platform has
    // started.
    mData = new TPlatformData(folders, &mTimer);
    mPlatform.reset(new TPlatform(mData));
}

void TTestPlatform::AddRasteriser() {
    // A second call keeps the rasteriser already there, so calibration runs once per platform.
    if (!mData->mVecDraw) {
        mData->mVecDraw = new TQzMiniVecDraw();
        mData->mVecDraw->Calibrate();
    }
}

TTestPlatform::~TTestPlatform() {
    // The platform goes first, while the timer it was given and the scratch tree still exist;
    // mRoot is removed only after this body.
    mPlatform.reset();
    if (chdir(mOldCwd.c_str()) != 0) {
        std::perror(mOldCwd.c_str());
    }
    TFile::mUserDir = "";
    TFile::mCommonDir = "";
    TFile::mDesktopDir = "";
    TFile::mFirstPeek = false;
    TFile::mIgnoredFiles.clear();
    TConfig::mConfigMap.clear();
}

void TTestPlatform::WriteAsset(std::string const& name, std::string const& bytes) {
    mRoot.WriteFile("res/assets/" + name, bytes);
    Rescan();
}

std::string TTestPlatform::AssetPath(std::string const& name) const {
    return mRoot.Join("res/assets/" + name);
}

void TTestPlatform::Rescan() { TFile::ScanFolderForResources("assets", ""); }

}  // namespace qztest
