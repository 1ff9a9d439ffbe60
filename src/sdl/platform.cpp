/*
 * Forwards platform calls to the state behind mData; the texture refresh listeners are the
 * exception, kept in a list of TPlatform's own.
 */
#include "core/platform.h"

#include "sdl/platform_data.h"
#include "sdl/sound_manager.h"

TPlatform* TPlatform::mPlatform = nullptr;

TWindowManager* TPlatform::GetWindowManager() { return mData->mWindowManager; }

TAssetManager* TPlatform::GetAssetManager() { return mData->mAssetManager; }

TSoundManager* TPlatform::GetSoundManager() { return mData->mSoundManager; }

TStringTable* TPlatform::GetStringTable() { return mData->mStringTable; }

bool TPlatform::InitSound() {
    // Creates the manager on the first call only. A repeated call keeps the same object, so
    // pointers already handed out by GetSoundManager stay good, but runs its Init again.
    if (!mData->mSoundManager) {
        mData->mSoundManager = new TSoundManager();
    }
    return mData->mSoundManager->Init();
}

// Returns to the caller: the request is only flagged, and the code is dropped.
void TPlatform::Exit(int code) { mData->Exit(code); }

unsigned TPlatform::Timer() { return mData->Timer(); }

void TPlatform::AdoptTask(TTask* task) { mData->mTaskList.AdoptTask(task); }

bool TPlatform::OrphanTask(TTask* task) { return mData->mTaskList.OrphanTask(task); }

TTaskList* TPlatform::GetTaskList() { return &mData->mTaskList; }

void TPlatform::AdoptTextureRefreshListener(TTask* task) { mTextureRefreshListeners.AdoptTask(task); }

bool TPlatform::OrphanTextureRefreshListener(TTask* task) {
    return mTextureRefreshListeners.OrphanTask(task);
}

bool TPlatform::IsForeground() { return mData->IsForeground(); }

int TPlatform::GetCursorMode() const { return mData->mCursorMode; }
