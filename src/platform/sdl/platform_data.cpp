/*
 * Sets up and takes down the state that the platform's other operations work on. The constructor
 * enters the resource folder before scanning it and creating the managers, then installs its timer
 * and itself as the current timer and display host, keeping the previous ones. The destructor puts
 * both back, so overlapping instances must be destroyed in reverse order of construction.
 */
#include "platform/sdl/platform_data.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "base/debug.h"
#include "base/timer.h"
#include "files/asset_manager.h"
#include "files/file.h"
#include "files/string_table.h"
#include "qz_version.h"
#include "sound/sound_manager.h"
#include "ui/window_manager.h"

TPlatformData::TPlatformData(TPlatformFolders const& folders, TTimer* timer)
    : mTimer(nullptr), mOwnTimer(nullptr), mPreviousTimer(nullptr), mSdlEvents(false),
      mMainFunc(nullptr), mFullscreen(false), mVecDraw(nullptr), mWindowManager(nullptr),
      mAssetManager(nullptr), mSoundManager(nullptr), mStringTable(nullptr), mCursorMode(0),
      mEvents(this), mShowCursor(true), mViewportScale(1.0f), mFirstFrameDrawn(false),
      mFrameRateChecked(false), mFrameRateLog(false), mFrameTimes(), mFrameIndex(0),
      mLastFrameRateLine(0), mPreviousDisplayHost(nullptr) {
    mSdlEvents = qzStartSdlEvents();
    srand(static_cast<unsigned>(time(nullptr)));
    // Relative paths of the file layer, the asset folder among them, start here.
    if (!folders.mResource.empty() && chdir(folders.mResource.c_str()) != 0) {
        // Not fatal: the scan below then runs from the unchanged working folder.
        WriteDbg("Cannot enter the resource folder %s", folders.mResource.c_str());
    }
    TFile::ScanForResources();
    mWindowManager = new TWindowManager();
    mAssetManager = new TAssetManager();
    mStringTable = new TStringTable();

    // The origin of Timer.
    if (!timer) {
        // Only a timer made here is stored in mOwnTimer, so the destructor never deletes a
        // caller's timer.
        mOwnTimer = new TSteadyTimer();
        timer = mOwnTimer;
    }
    mTimer = timer;
    mPreviousTimer = qzSetPlatformTimer(mTimer);

    mUserFolder = folders.mUser;
    mCommonFolder = folders.mCommon;
    mDesktopFolder = folders.mDesktop;
    mVersion = QZ_VERSION;
    ResetDbg(mUserFolder.c_str());
    mWindowTitle = QZ_PROJECT_NAME;
    mPreviousDisplayHost = TDisplayHost::SetInstance(this);
}

TPlatformData::~TPlatformData() {
    // The window manager goes first, while the timer and display host are still installed; the
    // null makes later calls such as InvalidateScreen do nothing.
    delete mWindowManager;
    mWindowManager = nullptr;
    mTaskList.DestroyAll();
    delete mSoundManager;
    mSoundManager = nullptr;
    TDisplayHost::SetInstance(mPreviousDisplayHost);
    // Must precede the delete, or the installed timer would dangle.
    qzSetPlatformTimer(mPreviousTimer);
    delete mOwnTimer;
    if (mSdlEvents) {
        qzStopSdlEvents();
    }
}

void TPlatformData::Exit(int) { mEvents.RequestExit(); }

unsigned TPlatformData::Timer() { return mTimer->GetTime(); }

str TPlatformData::GetProductName() const {
    // Lowered in a local copy, so mWindowTitle keeps its case.
    str name = QZ_PROJECT_NAME;
    name.downcase();
    return name;
}

str TPlatformData::GetVersion() const { return mVersion.c_str(); }
