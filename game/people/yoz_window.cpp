/*
 * Shows either a live doll or a saved picture in a window that fits itself around it. Init reads
 * the style, takes a player number, chooses between the two and remembers the window's first
 * corner as the origin. SetWindowPosition then works from that origin, and Draw paints whichever
 * of the two exists. Messages about a new player or outfit reach Refresh through the listener,
 * which loads or dresses again and fits the window anew.
 */
#include "people/yoz_window.h"

#include <algorithm>

#include "base/debug.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "people/yoz.h"
#include "profile/settings.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

char const* const TYozWindow::kUnknownPicture = "yozscloset/ui/mywaiter_unknown";

namespace {

constexpr int kRepaintMs = 16;
constexpr int kFirstPlayer = -1;
constexpr int kLastPlayer = -1000;
int sPlayerNum = kFirstPlayer;

// The game mode of the player's own waiter while a window with "usemywaiter" works.
class TOwnWaiterMode {
public:
    // Switches the settings to the endless mode for the lifetime of this object and puts the old
    // mode back on every way out of the scope. If it is off or there are no settings, it changes
    // nothing.
    explicit TOwnWaiterMode(bool on) : mOn(on && gSettings) {
        if (mOn) {
            mOld = gSettings->GetCurrentGameModeInt();
            gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
        }
    }
    ~TOwnWaiterMode() {
        if (mOn && gSettings) {
            gSettings->SetCurrentGameMode(mOld);
        }
    }
    TOwnWaiterMode(TOwnWaiterMode const&) = delete;
    TOwnWaiterMode& operator=(TOwnWaiterMode const&) = delete;

private:
    bool mOn;
    int mOld = 0;
};

}  // namespace

bool TYozWindowListener::OnMessage(TMessage* message) {
    if (message && (message->mType == kPlayerChanged || message->mType == kOutfitSaved)) {
        mWindow->Refresh();
    }
    // False lets the message go on to other listeners.
    return false;
}

TWindow* TYozWindowDynamicCreate() { return new TYozWindow(); }

int TYozWindow::ClassId() {
    // The class is registered on the first call only; later calls return the same id.
    static int const sId = qzNewWindowClassId(&TYozWindowDynamicCreate);
    return sId;
}

// Counts down before returning, so the first window gets -2. After -1000 the count would be -1001,
// which wraps to -1, and numbers are used again from there.
int TYozWindow::NextPlayerNumber() {
    --sPlayerNum;
    if (sPlayerNum < kLastPlayer) {
        sPlayerNum = kFirstPlayer;
    }
    return sPlayerNum;
}

void TYozWindow::ResetPlayerNumbers() { sPlayerNum = kFirstPlayer; }

TYozWindow::TYozWindow()
    : mOriginX(0), mOriginY(0), mDollOffset(0, 0), mListener(nullptr), mUseMyWaiter(false),
      mThumbnailMode(false), mPlayer(kFirstPlayer), mScale(1.0f), mOpponent(false),
      mFlip(false), mFrame(-1) {
    if (TWindowManager* windows = TWindowManager::GetInstance()) {
        mListener = new TYozWindowListener(this);
        windows->AdoptMessageListener(mListener);
    }
}

TYozWindow::~TYozWindow() {
    mYoz.reset();
    TWindowManager* windows = TWindowManager::GetInstance();
    // The listener holds a plain pointer to this window, so it is taken from the manager before
    // the window is gone, and deleted only if the manager gave it up.
    if (windows && mListener && windows->OrphanMessageListener(mListener)) {
        delete mListener;
    }
    mListener = nullptr;
    mThumbnail.reset();
}

// Looks for the picture under the player's GUID and falls back to the picture for an unknown
// waiter. If both fail, mThumbnail stays empty and the window shrinks to nothing.
void TYozWindow::LoadThumbnail() {
    // Let go first: a picture saved since must be read again, not found by its name.
    mThumbnail.reset();
    str guid = gSettings ? gSettings->GetPlayerGUID() : str();
    if (guid.length() > 0) {
        mThumbnail = TTexture::Get(str("user:") + guid, 0);
    }
    if (!mThumbnail) {
        mThumbnail = TTexture::Get(kUnknownPicture, 0);
    }
    if (!mThumbnail) {
        WriteDbg("Doll window '%s': neither the waiter's picture nor %s can be loaded",
                 mName.c_str() ? mName.c_str() : "", kUnknownPicture);
    }
}

void TYozWindow::MakeYoz(bool opponent) {
    // The old doll goes before the new one is built, as both use the same player number; a single
    // reset with the new doll would have the two alive at once.
    mYoz.reset();
    mYoz.reset(new TYoz(nullptr, nullptr, false, mPlayer, opponent));
    if (mFlip) {
        mYoz->mState.mFacing = TYoz::kFacingLeft;
    }
    if (mAnim.length() > 0) {
        mYoz->PlayAnim(mAnim);
    } else {
        mYoz->SetCurrentFrame(mFrame);
    }
}

void TYozWindow::Init(TWindowStyle& style) {
    // 1. and 2.
    TWindow::Init(style);
    mOpponent = style.GetBool("opponent", false);
    mUseMyWaiter = style.GetBool("usemywaiter", false);
    mScale = float(style.GetNumber("scale", 1.0));
    mFlip = style.GetBool("flip", false);
    mAnim = style.GetString("anim", "");
    mFrame = style.GetInt("frame", -1);
    // 3.
    mPlayer = NextPlayerNumber();
    // 4.
    TOwnWaiterMode mode(mUseMyWaiter);
    // 5. and 6.
    mThumbnailMode =
        mUseMyWaiter && !mFlip && mAnim.length() == 0 && mFrame == 2 && !mOpponent;
    // The picture stands in for the doll only for the player's own waiter, unflipped, without an
    // animation and at frame 2. Any other style needs a real doll.
    if (mThumbnailMode) {
        LoadThumbnail();
    } else {
        MakeYoz(mOpponent);
        // A playing doll is drawn anew every frame; a still one needs no animation.
        if (mAnim.length() > 0) {
            StartWindowAnimation(kRepaintMs, true, true, false);
        }
    }
    // 7.
    mOriginX = mRect.left;
    mOriginY = mRect.top;
    SetWindowPosition();
}

// Always starts from the origin kept by Init, not from the current place, so repeated calls do not
// make the window wander.
void TYozWindow::SetWindowPosition() {
    if (mThumbnailMode) {
        // The picture is centred on the origin: 80 x 60 at scale 0.5 with the origin at (100, 100)
        // gives a 40 x 30 window at (80, 85).
        int width = mThumbnail ? int(float(mThumbnail->GetWidth()) * mScale) : 0;
        int height = mThumbnail ? int(float(mThumbnail->GetHeight()) * mScale) : 0;
        SetWindowPos(mOriginX - width / 2, mOriginY - height / 2);
        SetWindowSize(unsigned(width), unsigned(height));
        return;
    }
    if (!mYoz) {
        return;
    }
    // At (0, 0) the box is free of the offset left by an earlier call.
    mYoz->mState.mPosition = TVec2(0, 0);
    TRect box = mYoz->BoundingBox();
    int left = int(float(box.left) * mScale);
    int top = int(float(box.top) * mScale);
    int right = int(float(box.right) * mScale);
    int bottom = int(float(box.bottom) * mScale);
    // The window's corner is kept at 1 or more, and the doll's offset makes up for the shift. With
    // the origin at x = 10 and a box starting at -40, the window goes to 1 instead of -30 and the
    // doll is drawn at 9 inside it, still at 10 overall.
    int x = std::max(mOriginX + left, 1);
    int y = std::max(mOriginY + top, 1);
    SetWindowPos(x, y);
    SetWindowSize(unsigned(std::max(right - left, 0)), unsigned(std::max(bottom - top, 0)));
    mDollOffset = TVec2(float(mOriginX - x), float(mOriginY - y));
    mYoz->mState.mPosition = mDollOffset;
}

void TYozWindow::Draw() {
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->Begin2d()) {
        return;
    }
    if (mThumbnail) {
        TDrawSpec spec(TVec2(0, 0), 1.0f, mScale, TDrawSpec::kUseCenter);
        spec.mCenter = TVec2(0, 0);
        mThumbnail->DrawSprite(spec);
    } else if (mYoz) {
        mYoz->Draw();
    }
    renderer->End2d();
}

bool TYozWindow::OnTaskAnimate() {
    if (TWindowManager* windows = TWindowManager::GetInstance()) {
        windows->InvalidateScreen();
    }
    return true;
}

// The game mode is switched for the whole call, so that the picture and the clothes are looked up
// under the same mode as in Init.
void TYozWindow::Refresh() {
    // 1.
    TOwnWaiterMode mode(mUseMyWaiter);
    // 2.
    if (mThumbnailMode) {
        LoadThumbnail();
        if (!mThumbnail && mYoz) {
            MakeYoz(false);
        }
        // A picture of another size than the last one keeps its window around it.
        if (!mYoz) {
            SetWindowPosition();
        }
    }
    // 3.
    if (mYoz) {
        mYoz->ApplyClothing();
        // Other clothes can change the doll's box, so the window is fitted again after dressing.
        SetWindowPosition();
    }
}
