/*
 * Adds cursor, label, flash and rollover effects to a button, driven mainly by its mouse state.
 * Init lets the base class set itself up and then reads the extra style keys. StateUpdate sets the
 * cursor, moves the label, starts or stops the flash and updates the rollover windows before it
 * passes the state to the base. The flash itself runs in OnTaskAnimate, which varies the hover
 * image's alpha, and in Draw, which paints both images.
 */
#include "frontend/text_drop_button.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "files/string_table.h"
#include "frontend/cursor.h"
#include "frontend/fading_window.h"
#include "frontend/ui_utilities.h"
#include "platform/platform.h"
#include "ui/image.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

char const* const kLabel = "label";
char const* const kNormalImage = "image0";
char const* const kHoverImage = "image2";
// The text of a fading rollover window goes into the window of its name with this suffix.
char const* const kRolloverTextSuffix = "_text";

constexpr float kTwoPi = 6.28318530718f;

// Saturates instead of wrapping. Callers add in long long first, so INT_MAX plus an offset of 5
// comes out as INT_MAX and not as a negative position.
int Clamp(long long value) {
    return int(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

// A switch of the style: on only for the number 1.
bool Switch(TWindowStyle& style, char const* key) { return style.GetNumber(key, 0) == 1; }

// Without a platform or a string table the key itself comes back, so the text shown is then the
// key.
str LookUp(str key) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(key, "", "", "", "", "") : key;
}

TWindow* FindInTopModal(str const& name) {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindow* top = manager ? manager->GetTopModalWindow() : nullptr;
    return top ? top->GetChildWindow(name, -1) : nullptr;
}

// Accepts null, so callers can pass the result of a window search straight in. Other flags are
// kept.
void Show(TWindow* window, bool shown) {
    if (window) {
        unsigned int flags = window->GetFlags();
        window->SetFlags(shown ? flags | TWindow::kWindowEnabled
                               : flags & ~unsigned(TWindow::kWindowEnabled));
    }
}

// A fading window fades in (with its text) for over, out otherwise.
void FadeRollover(TFadingWindow* window, bool over, str const& name, str const& text) {
    // Fade takes true for fading out, hence the negation. The text is set only on the way in, so a
    // window fading out keeps the words it had. For a window named "tip" the text goes to
    // "tip_text".
    window->Fade(!over);
    if (over && text.length() > 0) {
        UIUtilities::SetWindowText(name + kRolloverTextSuffix, text);
    }
}

}  // namespace

TWindow* TTextDropButtonDynamicCreate() { return new TTextDropButton(); }

int TTextDropButton::ClassId() {
    static int const sId = qzNewWindowClassId(&TTextDropButtonDynamicCreate);
    return sId;
}

TTextDropButton::TTextDropButton()
    : mTextOffsetX(0), mTextOffsetY(0), mTextDropped(false), mCursorSet(false), mFlash(false),
      mFlashOnRollover(false), mDisableRollover(false), mPassMessages(false) {}

TTextDropButton::~TTextDropButton() {
    // A button destroyed while hovered or pressed gets no later change to kNormal, so the arrow is
    // put back here.
    if (mCursorSet) {
        if (TCursor* cursor = TCursor::GetInstance(false)) {
            cursor->SetState(TCursor::arrow);
        }
    }
}

void TTextDropButton::Init(TWindowStyle& style) {
    TButton::Init(style);
    // A toggle switched on by the base's keys recorded its label as dropped, by offsets not
    // read yet and before the label exists: the label is still at its own place.
    mTextDropped = false;
    mTextOffsetX = style.GetInt("xoffset", 0);
    mTextOffsetY = style.GetInt("yoffset", 0);
    mFlash = Switch(style, "flash");
    mFlashOnRollover = Switch(style, "flashOnRollover");
    mPassMessages = Switch(style, "passmessages");
    mRolloverWindow = style.GetString("rolloverwindow", "");
    mRolloverText = style.GetString("rollovertext", "");
    mRolloverWindow2 = style.GetString("rolloverwindow2", "");
    mRolloverText2 = style.GetString("rollovertext2", "");
    mRolloverHide = style.GetString("rolloverhide", "");
    mDisableRollover = Switch(style, "disablerollover");
    // Only a text that was given is looked up; an empty one stays empty, and FadeRollover then
    // leaves the window's text alone.
    if (mRolloverText.length() > 0) {
        mRolloverText = LookUp(mRolloverText);
    }
    if (mRolloverText2.length() > 0) {
        mRolloverText2 = LookUp(mRolloverText2);
    }
    if (mFlash) {
        EnableFlash();
    }
    // A 100 x 40 button with offsets 3 and 2 becomes 103 x 42. Negative offsets shrink it, but
    // never below 0, since the size is passed on as unsigned.
    if (mTextOffsetX != 0 || mTextOffsetY != 0) {
        // Room for the dropped label.
        long long width = (long long)GetWindowWidth() + mTextOffsetX;
        long long height = (long long)GetWindowHeight() + mTextOffsetY;
        SetWindowSize(unsigned(std::max(0, Clamp(width))), unsigned(std::max(0, Clamp(height))));
    }
}

void TTextDropButton::EnableFlash() {
    mFlash = true;
    // Both images have to be enabled, because Draw skips a disabled one and the pulse is a blend
    // of the two.
    Show(GetChildWindow(kNormalImage, -1), true);
    Show(GetChildWindow(kHoverImage, -1), true);
    StartWindowAnimation(kFlashStepMs, true, true, false);
}

void TTextDropButton::DisableFlash() {
    mFlash = false;
    if (TImage* hover = GetCast<TImage>(GetChildWindow(kHoverImage, -1))) {
        // The pulse can stop at any alpha, so without this the hover image could stay half
        // transparent for ordinary hovering.
        hover->SetAlpha(1.0f);
    }
}

void TTextDropButton::OffsetText(bool drop) {
    // Moves are relative to the label's current place, so they must strictly alternate. Two drops
    // in a row with an offset of 3 would take a label from x = 10 to 16, and one return would
    // leave it at 13.
    if (drop == mTextDropped) {
        return;
    }
    if (TWindow* label = GetChildWindow(kLabel, -1)) {
        TRect place;
        label->GetWindowRect(&place);
        // GetWindowRect gives screen coordinates, while SetWindowPos works in those of the parent,
        // so the corner is converted before the offset is added.
        TPoint origin(place.left, place.top);
        if (TWindow* parent = label->GetParent()) {
            parent->ScreenToClient(&origin);
        }
        // Negating in long long keeps an offset of INT_MIN from overflowing.
        long long dx = drop ? mTextOffsetX : -(long long)mTextOffsetX;
        long long dy = drop ? mTextOffsetY : -(long long)mTextOffsetY;
        label->SetWindowPos(Clamp(origin.x + dx), Clamp(origin.y + dy));
    }
    mTextDropped = drop;
}

bool TTextDropButton::OnMouseMove(TPoint const& point) {
    // The base handles the move in either case; passing messages on changes only the answer, so
    // that the move counts as unhandled.
    bool handled = TButton::OnMouseMove(point);
    return mPassMessages ? false : handled;
}

bool TTextDropButton::OnTaskAnimate() {
    TWindowManager* manager = TWindowManager::GetInstance();
    // The pulse holds still while another modal window lies on top of the button's own.
    if (mFlash && manager && FindParentModal() == manager->GetTopModalWindow()) {
        unsigned now = TPlatform::GetInstance() ? TPlatform::GetInstance()->Timer() : 0;
        float phase = float(now % kFlashPeriodMs) / float(kFlashPeriodMs);
        // A cosine scaled to 0..1 gives a smooth pulse. At phase 0, f is 1 and the hover image is
        // invisible; at 250 ms both are 0.5; at 500 ms f is 0 and the hover image is opaque.
        float f = (std::cos(kTwoPi * phase) + 1.0f) * 0.5f;
        if (TImage* hover = GetCast<TImage>(GetChildWindow(kHoverImage, -1))) {
            hover->SetAlpha(1.0f - f);
            // Shows the hover image again if something hid it since the last step, but not while
            // the button itself is disabled.
            if (mFlags & kWindowEnabled) {
                Show(hover, true);
            }
        }
    }
    if (manager) {
        manager->InvalidateScreen();
    }
    // The task goes on even when nothing flashes, so a later EnableFlash finds the animation
    // running.
    return true;
}

void TTextDropButton::Draw() {
    if (!mFlash) {
        return;
    }
    // The order matters: the hover image is painted second, so that its alpha blends it over the
    // normal one.
    for (char const* name : {kNormalImage, kHoverImage}) {
        TWindow* image = GetChildWindow(name, -1);
        if (image && (image->GetFlags() & kWindowEnabled)) {
            image->Draw();
        }
    }
}

bool TTextDropButton::IsShownToRoot() {
    // The walk starts at the button itself; one disabled window on the way to the root is enough
    // for false.
    for (TWindow* window = this; window; window = window->GetParent()) {
        if (!(window->GetFlags() & kWindowEnabled)) {
            return false;
        }
    }
    return true;
}

// The first rollover window may be of any kind and is simply shown or hidden if it cannot fade.
// The second one and the one to hide must be fading windows, or they are left alone.
void TTextDropButton::UpdateRollovers(bool over) {
    if (mRolloverWindow.length() > 0) {
        TWindow* window = FindInTopModal(mRolloverWindow);
        if (TFadingWindow* fading = GetCast<TFadingWindow>(window)) {
            FadeRollover(fading, over, mRolloverWindow, mRolloverText);
        } else {
            Show(window, over);
        }
    }
    if (mRolloverWindow2.length() > 0) {
        if (TFadingWindow* fading = GetCast<TFadingWindow>(FindInTopModal(mRolloverWindow2))) {
            FadeRollover(fading, over, mRolloverWindow2, mRolloverText2);
        }
    }
    if (mRolloverHide.length() > 0) {
        if (TFadingWindow* fading = GetCast<TFadingWindow>(FindInTopModal(mRolloverHide))) {
            // The reverse of the other two: this window fades out while the pointer is over the
            // button and comes back afterwards.
            fading->Fade(over);
        }
    }
}

void TTextDropButton::StateUpdate(EMouseState newState, EMouseState oldState) {
    // A button that cannot be seen must not change the cursor, its label or the rollovers; the
    // base still gets the state below.
    if (IsShownToRoot()) {
        // A toggle that is on keeps its label dropped in the hover and normal states. For a push
        // button this is false, so its label returns when released.
        bool on = GetType() != kPush && IsOn();
        switch (newState) {
        case kPressed:
            TCursor::GetInstance(true)->SetState(TCursor::click2);
            OffsetText(true);
            mCursorSet = true;
            break;
        case kHover:
            TCursor::GetInstance(true)->SetState(TCursor::click);
            OffsetText(on);
            mCursorSet = true;
            if (mFlashOnRollover) {
                EnableFlash();
            }
            break;
        case kNormal:
            TCursor::GetInstance(true)->SetState(TCursor::arrow);
            mCursorSet = false;
            OffsetText(on);
            if (mFlashOnRollover) {
                DisableFlash();
            }
            break;
        default:
            break;
        }
        // Pressed counts as over, so clicking does not make the rollover windows flicker.
        UpdateRollovers(newState != kNormal);
    }
    // The hover state is kept from the images and sounds, not from the cursor and rollovers.
    if (mDisableRollover && newState == kHover) {
        return;
    }
    TButton::StateUpdate(newState, oldState);
}
