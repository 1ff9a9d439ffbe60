// The developer log window, TLogWindow: a modal window over the validation log with its text
// "log" and the buttons "hide", "show" and "zoom", redrawn at every step. It is built in code
// only (no window type names it). TColumnView is a class identity without windows: its
// factory makes none, so no window is ever one.
#pragma once

#include <list>

#include "ui/modal_window.h"

class TButton;
class TText;

TWindow* TColumnViewDynamicCreate();

class TColumnView : public TWindow {
public:
    TColumnView() = delete;
    static int ClassId();
};

TWindow* TLogWindowDynamicCreate();

class TLogWindow : public TModalWindow {
public:
    static int ClassId();
    char const* GetTypeName() override { return "TLogWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TModalWindow::IsKindOf(id); }

    // Records the column views among the direct children, the text and the buttons.
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnTaskAnimate() override;
    void Draw() override {}

    std::list<TColumnView*> const& GetColumnViews() const { return mColumnViews; }
    TText* GetLog() const { return mLog; }
    TButton* GetHide() const { return mHide; }
    TButton* GetShow() const { return mShow; }
    TButton* GetZoom() const { return mZoom; }

private:
    std::list<TColumnView*> mColumnViews;
    TText* mLog = nullptr;
    TButton* mHide = nullptr;
    TButton* mShow = nullptr;
    TButton* mZoom = nullptr;
};
