/*
 * Keeps one shared cursor that holds a software and a hardware picture for each state. SetState,
 * Click and Restore all reach the platform through Show, which hands over both pictures and
 * records the state. The listener calls Restore when textures are made anew, so the platform gets
 * the current pair again.
 */
#include "frontend/cursor.h"

#include "base/str.h"
#include "graphics/texture.h"
#include "platform/platform.h"

namespace {

TCursor* sCursor = nullptr;

// In the order of eCursorState, whose values index this table.
char const* const kStateNames[TCursor::kNumStates] = {"arrow", "open", "grab", "click",
                                                      "click2"};
// The tip of every picture.
TPoint const kHotSpot(1, 1);

}  // namespace

bool MouseTextureListener::DoTask() {
    TCursor::GetInstance(true)->Restore();
    return true;
}

TCursor* TCursor::GetInstance(bool create) {
    if (!sCursor && create) {
        sCursor = new TCursor();
    }
    return sCursor;
}

void TCursor::Release() {
    delete sCursor;
    sCursor = nullptr;
}

TCursor::TCursor() : mState(arrow), mRefreshListener(nullptr) {
    for (int i = 0; i < kNumStates; ++i) {
        str name = str("cursor/") + kStateNames[i];
        mSoftware[i] = TTexture::GetSimple(name + "?colorkeyed");
        mHardware[i] = TTexture::Get(name + "_hw", 0);
    }
    // Show is called directly: mState is already arrow, so SetState would return without handing
    // anything over.
    Show(arrow);
    if (TPlatform* platform = TPlatform::GetInstance()) {
        mRefreshListener = new MouseTextureListener();
        platform->AdoptTextureRefreshListener(mRefreshListener);
    }
}

TCursor::~TCursor() {
    TPlatform* platform = TPlatform::GetInstance();
    // The listener is deleted here only when the platform confirms that it has let go of it.
    if (platform && mRefreshListener && platform->OrphanTextureRefreshListener(mRefreshListener)) {
        delete mRefreshListener;
    }
}

void TCursor::SetState(eCursorState state) {
    if (state == mState) {
        return;
    }
    Show(state);
}

void TCursor::Click() {
    if (mState == click) {
        SetState(click2);
    }
}

void TCursor::Restore() { Show(mState); }

void TCursor::Show(eCursorState state) {
    // The state indexes both picture arrays; a value outside them changes nothing.
    if (state < arrow || state > click2) {
        return;
    }
    if (TPlatform* platform = TPlatform::GetInstance()) {
        platform->SetCursor(mSoftware[state], kHotSpot, false);
        platform->SetCursor(mHardware[state], kHotSpot, true);
    }
    mState = state;
}
