// TFadingWindow (window type "FadingWindow"): a container that fades every text and image
// inside it in or out over a set time, a step every 10 ms of its modal window's clock (so a
// fade pauses while another modal window is above), optionally darkening its own area behind
// them. A fade the other way during a fade turns round from the alpha it has reached.
#pragma once

#include "ui/window.h"

// Sets one alpha on every text and image window it visits, and on their descendants.
class TWindowFader : public TWindowSpider {
public:
    explicit TWindowFader(float alpha) : mAlpha(alpha) {}
    bool Process(TWindow* window) override;

    float mAlpha;
};

TWindow* TFadingWindowDynamicCreate();

class TFadingWindow : public TWindow {
public:
    // The step of a fade, in milliseconds.
    static constexpr int kStepMs = 10;
    // The dark area "drawblack" draws, in the window's own coordinates; the window's clipping
    // keeps it inside the window.
    static constexpr float kBlackWidth = 800.0f;
    static constexpr float kBlackHeight = 600.0f;

    TFadingWindow();
    ~TFadingWindow() override {}

    static int ClassId();
    char const* GetTypeName() override { return "TFadingWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    bool OnTaskAnimate() override;

    // Applies the alpha to every text and image window below.
    void SetFade(float alpha);
    float GetFade() const { return mFade; }
    // Starts a fade out (true) or in; nothing when that is already the direction.
    void Fade(bool off);
    bool IsFadingOff() const { return mFadingOff; }

    // A fade is in progress.
    bool mFading;

protected:
    bool mStartOff;
    int mLengthOn;
    int mLengthOff;
    int mElapsed;
    bool mFadingOff;
    bool mDrawBlack;
    float mFade;
};
