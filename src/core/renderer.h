// Stand-in for the renderer: the singleton that start-up creates, the statistics switch of
// the event translation, the shut-down that the platform calls at exit, and the frame,
// viewport, clipping and fill calls of the window system, which it records.
#pragma once

#include <boost/shared_ptr.hpp>
#include <vector>

#include "core/color.h"
#include "core/rect.h"

class TTexture;

class TRenderer {
public:
    static TRenderer* GetInstance() {
        static TRenderer sRenderer;
        return &sRenderer;
    }
    static void ShutDown() {}
    void ToggleHUD() {}

    bool BeginDraw(bool) {
        ++mFramesBegun;
        return mDrawReady;
    }
    void EndDraw(bool) { ++mFramesEnded; }
    // Records the fill in screen pixels: relative to the viewport and cut to it.
    void FillRect(TURect const& rect, TColor const& color, boost::shared_ptr<TTexture>) {
        TRect viewport = mViewports.back();
        TRect moved(int(rect.left) + viewport.left, int(rect.top) + viewport.top,
                    int(rect.right) + viewport.left, int(rect.bottom) + viewport.top);
        TFill fill;
        fill.mRect.Intersect(moved, viewport);
        fill.mColor = color;
        mFills.push_back(fill);
    }
    void PushViewport(TRect const& rect) { mViewports.push_back(rect); }
    void PopViewport() {
        if (mViewports.size() > 1) {
            mViewports.pop_back();
        }
    }
    void GetViewport(TRect* rect) { *rect = mViewports.back(); }
    void PushClippingRectangle(TURect const& rect) { mClips.push_back(rect); }
    void PopClippingRectangle() {
        if (mClips.size() > 1) {
            mClips.pop_back();
        }
    }
    TURect GetClippingRectangle() { return mClips.empty() ? TURect(0, 0, 0, 0) : mClips.back(); }

    // The recording: a display of that size (the bottom viewport and clipping rectangle),
    // no frames and no fills.
    void SetDisplay(unsigned int width, unsigned int height) {
        mViewports.assign(1, TRect(0, 0, int(width), int(height)));
        mClips.assign(1, TURect(0, 0, width, height));
        mFills.clear();
        mFramesBegun = 0;
        mFramesEnded = 0;
        mDrawReady = true;
    }

    struct TFill {
        TRect mRect;
        TColor mColor;
    };

    std::vector<TRect> mViewports;
    std::vector<TURect> mClips;
    std::vector<TFill> mFills;
    int mFramesBegun = 0;
    int mFramesEnded = 0;
    bool mDrawReady = true;  // what BeginDraw returns

private:
    TRenderer() { SetDisplay(800, 600); }
};
