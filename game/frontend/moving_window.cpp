#include "frontend/moving_window.h"

#include <algorithm>
#include <climits>

#include "frontend/window_shield.h"
#include "platform/platform.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

// Script numbers can be anything: sums and products are taken in 64 bits and kept in range.
int Clamp(long long value) {
    return int(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

// One axis of a spring swing: the step slowed by the dampening (never below 1 pixel) and the
// target moved on by the range in the step's direction.
void Spring(int* step, int* target, long long dampen, long long range) {
    if (*step < 0) {
        *step = Clamp(std::min<long long>(*step + dampen, -1));
        *target = Clamp(*target - range);
    } else if (*step > 0) {
        *step = Clamp(std::max<long long>(*step - dampen, 1));
        *target = Clamp(*target + range);
    }
}

// One axis of a move; true when it has arrived, and then it stands on the target.
bool Move(int step, int target, int* position) {
    if (step < 0 && target < *position) {
        return false;
    }
    if (step > 0 && target > *position) {
        return false;
    }
    if (step != 0) {
        *position = target;
    }
    return true;
}

// One axis of the off place: the given one, else by the direction just before the parent's
// near edge (minus the extent) or at the screen's far edge, or the laid-out place.
int OffPlace(int given, int direction, int laidOut, int beforeEdge, int screenEdge) {
    if (given != TMovingWindow::kNoOffPosition) {
        return given;
    }
    return direction < 0 ? beforeEdge : direction > 0 ? screenEdge : laidOut;
}

}  // namespace

bool TMovingWindowUpdateTask::Animate() {
    mWindow->OnTaskAnimate();
    return true;
}

TWindow* TMovingWindowDynamicCreate() { return new TMovingWindow(); }

int TMovingWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&TMovingWindowDynamicCreate);
    return sId;
}

TMovingWindow::TMovingWindow()
    : mMoving(false), mStartOff(false), mOnPos(0, 0), mOffPos(0, 0), mDirX(0), mDirY(0),
      mSlidingOn(false), mOnDelay(0), mOffDelay(0), mElapsed(0), mSpringCount(0),
      mSpringsLeft(0), mSpringRange(0), mSpringDampen(0), mHideWhenOff(true),
      mUpdateTask(nullptr) {}

TMovingWindow::~TMovingWindow() {
    TPlatform* platform = TPlatform::GetInstance();
    if (platform && mUpdateTask && platform->OrphanTask(mUpdateTask)) {
        delete mUpdateTask;
    }
    mUpdateTask = nullptr;
}

void TMovingWindow::Init(TWindowStyle& style) {
    TWindow::Init(style);
    mDirX = style.GetInt("dirX", 0);
    mDirY = style.GetInt("dirY", 0);
    mOffDelay = style.GetInt("offDelay", 0);
    mOnDelay = style.GetInt("onDelay", 0);
    mStartOff = style.GetInt("startoff", 0) == 1;
    mSpringCount = style.GetInt("springCount", 0);
    mSpringRange = style.GetInt("springRange", 0);
    mSpringDampen = style.GetInt("springDampen", 0);
}

void TMovingWindow::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    mOnPos = TPoint(mRect.left, mRect.top);
    mOffPos = mOnPos;
    int offX = style.GetInt("offx", kNoOffPosition);
    int offY = style.GetInt("offy", kNoOffPosition);
    mOffPos.x = OffPlace(offX, mDirX, mOnPos.x, Clamp((long long)mRect.left - mRect.right),
                         kScreenWidth);
    mOffPos.y = OffPlace(offY, mDirY, mOnPos.y, Clamp((long long)mRect.top - mRect.bottom),
                         kScreenHeight);
    // A window parked at a given place stays shown there.
    if (offX != kNoOffPosition || offY != kNoOffPosition) {
        mHideWhenOff = false;
    }
    if (mStartOff) {
        SetWindowPos(mOffPos.x, mOffPos.y);
    }
    TPlatform* platform = TPlatform::GetInstance();
    if (platform && !mUpdateTask) {
        mUpdateTask = new TMovingWindowUpdateTask(this);
        platform->AdoptTask(mUpdateTask);
        mUpdateTask->SetDelay(kStepMs, true, false, true);
    }
}

void TMovingWindow::Slide(bool off) {
    mMoving = true;
    mSlidingOn = !off;
    mElapsed = 0;
    mSpringsLeft = mSpringCount;
    AddWindowShield(this);
    SetFlags(GetFlags() | kWindowEnabled);
    if (mUpdateTask) {
        // The next step falls two steps from now, the rest follow a step apart.
        mUpdateTask->SetDelay(kStepMs, true, true, true);
        mUpdateTask->SetDelay(kStepMs, true, false, true);
    }
}

bool TMovingWindow::OnTaskAnimate() {
    if (!mMoving) {
        return true;
    }
    mElapsed = Clamp((long long)mElapsed + kStepMs);
    if (mElapsed < (mSlidingOn ? mOnDelay : mOffDelay)) {
        return true;
    }
    mMoving = false;
    int stepX = mSlidingOn ? Clamp(-(long long)mDirX) : mDirX;
    int stepY = mSlidingOn ? Clamp(-(long long)mDirY) : mDirY;
    TPoint target = mSlidingOn ? mOnPos : mOffPos;
    if (mSpringsLeft >= 0) {
        long long k = mSpringsLeft;
        long long n = mSpringCount;
        long long dampen = (n - k) * mSpringDampen;
        long long range = k * mSpringRange;
        if (k % 2 != n % 2) {
            stepX = Clamp(-(long long)stepX);
            stepY = Clamp(-(long long)stepY);
        }
        Spring(&stepX, &target.x, dampen, range);
        Spring(&stepY, &target.y, dampen, range);
    }
    TPoint position(Clamp((long long)mRect.left + stepX), Clamp((long long)mRect.top + stepY));
    bool arrivedX = Move(stepX, target.x, &position.x);
    bool arrivedY = Move(stepY, target.y, &position.y);
    mMoving = !(arrivedX && arrivedY);
    if (!mMoving && mSpringCount > 0) {
        --mSpringsLeft;
        mMoving = mSpringsLeft >= 0;
    }
    SetWindowPos(position.x, position.y);
    if (!mMoving) {
        RemoveWindowShield(this);
        if (!mSlidingOn && mHideWhenOff) {
            SetFlags(GetFlags() & ~kWindowEnabled);
        }
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
    return true;
}
