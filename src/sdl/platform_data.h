// The platform's private state, owned by TPlatform: the generator, the timer, the folders,
// the task list and the managers.
//
// Provides: the folders handed in by the shell (or a test) in place of the bundle and
// preference-folder lookups, a monotonic millisecond timer, the name and version of the build.
// Leaves out: the window, the GL context and the event state, which come with the display and
// the event pump.
#pragma once

#include <string>

#include "core/random.h"
#include "core/str.h"
#include "core/task.h"

class TAssetManager;
class TQzMiniVecDraw;
class TSoundManager;
class TStringTable;
class TTimer;
class TWindowManager;

// Where the program's folders lie, found by the shell. The resource folder holds the asset
// folder and becomes the working folder; an empty entry stays empty.
struct TPlatformFolders {
    std::string mResource;
    std::string mUser;
    std::string mCommon;
    std::string mDesktop;
};

class TPlatformData {
public:
    // A null timer gives a steady timer started now; a given one is the caller's.
    TPlatformData(TPlatformFolders const& folders, TTimer* timer);
    ~TPlatformData();
    TPlatformData(TPlatformData const&) = delete;
    TPlatformData& operator=(TPlatformData const&) = delete;

    void Init() {}
    void Exit(int code);
    unsigned Timer();
    // The application's name in lower case, and its version.
    str GetProductName() const;
    str GetVersion() const;
    bool IsForeground() const { return mForeground; }

    TRandom mRandom;
    TTimer* mTimer;
    TTimer* mOwnTimer;
    TTimer* mPreviousTimer;
    bool mExitRequested;
    bool mForeground;
    std::string mUserFolder;
    std::string mCommonFolder;
    std::string mDesktopFolder;
    std::string mVersion;
    TTaskList mTaskList;
    TQzMiniVecDraw* mVecDraw;
    TWindowManager* mWindowManager;
    TAssetManager* mAssetManager;
    TSoundManager* mSoundManager;
    TStringTable* mStringTable;
    int mCursorMode;
    std::string mWindowTitle;
};
