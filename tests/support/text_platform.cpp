/*
 * Starts a platform over scratch folders that already hold the given assets, and resets the file
 * layer's static state at the end. The platform data gets no timer, and the rasteriser is made
 * only on request, so a test that draws nothing can leave it out.
 */
#include "support/text_platform.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "files/file.h"
#include "graphics/qz_mini_vec_draw.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"

namespace qztest {

TTextPlatform::TTextPlatform(Files const& assets) {
    mOldCwd = std::filesystem::current_path().string();
    for (char const* folder : {"res/assets", "user", "common", "desktop"})
        std::filesystem::create_directories(mRoot.Join(folder));
    for (auto const& file : assets) mRoot.WriteFile("res/assets/" + file.first, file.second);
    TPlatformFolders folders;
    folders.mResource = mRoot.Join("res");
    folders.mUser = mRoot.Join("user");
    folders.mCommon = mRoot.Join("common");
    folders.mDesktop = mRoot.Join("desktop");
    mData = new TPlatformData(folders, nullptr);
    mPlatform = new TPlatform(mData);
}

TTextPlatform::~TTextPlatform() {
    // Deleted before the statics are reset and before mRoot removes the folders the platform was
    // given.
    delete mPlatform;
    if (chdir(mOldCwd.c_str()) != 0)
        std::fprintf(stderr, "cannot return to %s\n", mOldCwd.c_str());
    TFile::mUserDir = "";
    TFile::mCommonDir = "";
    TFile::mDesktopDir = "";
    TFile::mFirstPeek = false;
    TFile::mIgnoredFiles.clear();
}

TQzMiniVecDraw* TTextPlatform::AddRasteriser() {
    // Later calls return the same rasteriser without calibrating again.
    if (!mData->mVecDraw) {
        mData->mVecDraw = new TQzMiniVecDraw();
        mData->mVecDraw->Calibrate();
    }
    return mData->mVecDraw;
}

}  // namespace qztest
