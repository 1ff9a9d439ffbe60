// TTextDropButton (window type "TextDropButton"): the game's own push button. Over a TButton
// it shows the hand cursor while the pointer is over it and the pressed hand while it is held,
// drops its label by an offset while pressed (and while a toggle is on), can pulse its hover
// image over its normal one, fades named rollover windows of the screen in while the pointer
// is over it and another one out, and can pass mouse moves on or keep the hover state from
// its own images and sounds.
#pragma once

#include "base/str.h"
#include "ui/button.h"

TWindow* TTextDropButtonDynamicCreate();

class TTextDropButton : public TButton {
public:
    // The flash's animation step and period, in milliseconds.
    static constexpr int kFlashStepMs = 20;
    static constexpr unsigned kFlashPeriodMs = 1000;

    TTextDropButton();
    ~TTextDropButton() override;

    static int ClassId();
    char const* GetTypeName() override { return "TTextDropButton"; }
    bool IsKindOf(int id) override { return id == ClassId() || TButton::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    void Draw() override;
    bool OnTaskAnimate() override;
    bool OnMouseMove(TPoint const& point) override;
    void StateUpdate(EMouseState newState, EMouseState oldState) override;

    void EnableFlash();
    // Stops the pulse and shows the hover image whole again; the animation keeps running.
    void DisableFlash();
    // Moves the label to its dropped place or back; nothing when it stands there already.
    void OffsetText(bool drop);

    bool IsFlashing() const { return mFlash; }
    bool IsTextDropped() const { return mTextDropped; }
    str const& GetRolloverText() const { return mRolloverText; }

protected:
    int mTextOffsetX;
    int mTextOffsetY;
    bool mTextDropped;
    bool mCursorSet;
    bool mFlash;
    bool mFlashOnRollover;
    bool mDisableRollover;
    bool mPassMessages;
    str mRolloverWindow;
    str mRolloverText;
    str mRolloverWindow2;
    str mRolloverText2;
    str mRolloverHide;

private:
    // The button and every window above it up to the root are shown.
    bool IsShownToRoot();
    void UpdateRollovers(bool over);
};
