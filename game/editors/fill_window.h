// TFillWindow (window type "FillWindow"): covers its client rectangle with one colour, the
// style's "r", "g" and "b" (white without them). The editors put them behind their panels.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/color.h"
#include "base/task.h"
#include "ui/window.h"

class TFillWindow;
class TTexture;

// Fills the window's texture again after the platform lost the textures.
class TFillWindowRefresh : public TTask {
public:
    explicit TFillWindowRefresh(TFillWindow* window) : mWindow(window) {}
    bool DoTask() override;

private:
    TFillWindow* mWindow;
};

class TFillWindow : public TWindow {
public:
    TFillWindow();
    ~TFillWindow() override;
    TFillWindow(TFillWindow const&) = delete;
    TFillWindow& operator=(TFillWindow const&) = delete;

    static int ClassId();
    char const* GetTypeName() override { return "TFillWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    void Draw() override;

    void LoadTexture();
    TColor const& GetColor() const { return mColor; }
    boost::shared_ptr<TTexture> GetFillTexture() const { return mFillTexture; }
    TFillWindowRefresh* GetRefreshTask() const { return mRefresh; }

private:
    boost::shared_ptr<TTexture> mFillTexture;
    TFillWindowRefresh* mRefresh;
    TColor mColor;
};
