/*
 * Supplies the class ids of the log window and its column views, and looks up the window's parts
 * once its children exist.
 */
#include "frontend/log_window.h"

#include "ui/button.h"
#include "ui/text.h"
#include "ui/window_manager.h"

TWindow* TColumnViewDynamicCreate() { return nullptr; }

int TColumnView::ClassId() {
    static int const sId = qzNewWindowClassId(&TColumnViewDynamicCreate);
    return sId;
}

TWindow* TLogWindowDynamicCreate() { return new TLogWindow(); }

int TLogWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&TLogWindowDynamicCreate);
    return sId;
}

void TLogWindow::PostChildrenInit(TWindowStyle& style) {
    TModalWindow::PostChildrenInit(style);
    // Emptied first, so a repeated call does not list the same children twice.
    mColumnViews.clear();
    for (TWindow* child : mChildren) {
        if (TColumnView* view = TWindow::GetCast<TColumnView>(child)) {
            mColumnViews.push_back(view);
        }
    }
    mLog = TWindow::GetCast<TText>(GetChildWindow("log", -1));
    mHide = TWindow::GetCast<TButton>(GetChildWindow("hide", -1));
    mShow = TWindow::GetCast<TButton>(GetChildWindow("show", -1));
    mZoom = TWindow::GetCast<TButton>(GetChildWindow("zoom", -1));
}

// The window's own Draw is empty, so each step invalidates the whole screen through the manager
// instead of drawing here.
bool TLogWindow::OnTaskAnimate() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
    return true;
}
