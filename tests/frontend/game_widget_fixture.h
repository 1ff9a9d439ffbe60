// The game's own widgets on the window test bed: the game's window types and utilities
// registered, windows made by window scripts in a modal window, and steps of 10 ms of the
// hand-driven timer that run the platform's tasks and the top modal window's.
#pragma once

#include <string>

#include "frontend/cursor.h"
#include "frontend/game_window_types.h"
#include "frontend/ui_utilities.h"
#include "ui/window_fixture.h"

namespace qztest {

class GameWidgetTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterGameWindowTypes();
        UIUtilities::RegisterUtilities();
        mModal = new TModalWindow();
        mModal->SetName("widgets");
        mModal->SetWindowSize(kWidth, kHeight);
        mManager->PushModal(mModal);
    }
    void TearDown() override {
        TCursor::Release();
        WindowTest::TearDown();
    }

    // Runs the window script's entries in the modal window; the window of that name.
    template <class T>
    T* Make(std::string const& entries, char const* name) {
        mManager->DoLuaString(mModal, ("MakeDialog({ " + entries + " })").c_str());
        return TWindow::GetCast<T>(mModal->GetChildWindow(name, -1));
    }
    TModalWindow* Cover() {
        TModalWindow* cover = new TModalWindow();
        cover->SetName("cover");
        mManager->PushModal(cover);
        return cover;
    }
    // One step of the timer, with the tasks that are due.
    void Step(unsigned ms = 10) {
        mTimer.Advance(ms);
        mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
        Send(TEvent::kIdle);
    }
    static bool Shown(TWindow* window) {
        return window && (window->GetFlags() & TWindow::kWindowEnabled) != 0;
    }
    static TPoint Place(TWindow* window) {
        TRect rect;
        window->GetWindowRect(&rect);
        TPoint origin(rect.left, rect.top);
        if (window->GetParent()) {
            window->GetParent()->ScreenToClient(&origin);
        }
        return origin;
    }
    static TCursor::eCursorState Cursor() {
        TCursor* cursor = TCursor::GetInstance(false);
        return cursor ? cursor->GetState() : TCursor::eCursorState(-1);
    }

    TModalWindow* mModal = nullptr;
};

}  // namespace qztest
