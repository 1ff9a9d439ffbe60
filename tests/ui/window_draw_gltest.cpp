// Drawing of the window tree and the window manager's draw pass: order, viewports and
// clipping rectangles, the screen's clearing, the frame throttle and the layers of the modal
// stack.
#include <SDL.h>
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>
#include <cstdlib>
#include <memory>

#include "graphics/texture.h"
#include "support/test_display.h"
#include "window_fixture.h"

using qztest::TLog;
using qztest::TModalProbe;
using qztest::TProbe;

namespace {

// Logs "<name>" each time it runs in its context.
class TLogTask : public TTask {
public:
    TLogTask(TLog* log, char const* name, ETaskContext context)
        : mLog(log), mName(name), mContext(context) {}
    // One class serves both contexts: a task made for kContextIdle reports not ready in the draw
    // pass, and the other way round.
    bool Ready(ETaskContext context) override { return context == mContext; }
    bool DoTask() override {
        mLog->push_back(mName);
        // True keeps the task on its list: the idle event test sees "platform draw" again in its
        // second frame.
        return true;
    }

    TLog* mLog;
    std::string mName;
    ETaskContext mContext;
};

// Pops the named modal window in the draw pass.
class TPopTask : public TTask {
public:
    explicit TPopTask(char const* name) : mName(name) {}
    bool Ready(ETaskContext context) override { return context == kContextDraw; }
    bool DoTask() override {
        // The task belongs to the dialog it pops and still has to return from here. That works
        // because a popped window is deleted at a later event, not inside PopModal.
        TWindowManager::GetInstance()->PopModal(mName);
        return true;
    }

    str mName;
};

}  // namespace

// The test display, whose frames can be made to fail to begin.
class TFailingDisplay : public qztest::TTestDisplay {
public:
    TFailingDisplay(unsigned width, unsigned height) : TTestDisplay(width, height) {}
    bool BeginDraw(bool copyFront) override {
        // With mFail set the base display is not even asked, so no frame is left half open and
        // mSwaps does not move.
        return !mFail && TTestDisplay::BeginDraw(copyFront);
    }

    bool mFail = false;
};

// A window that fills its rectangle with one colour.
template <class Base>
class TFilled : public Base {
public:
    explicit TFilled(TColor color) : mColor(color) {}
    void Draw() override {
        // The rectangle starts at 0,0 wherever the window stands, since the draw pass has set the
        // viewport to the window. The empty pointer means a plain colour without a texture.
        TRenderer::GetInstance()->FillRect(
            TURect(0, 0, this->GetWindowWidth(), this->GetWindowHeight()), mColor,
            boost::shared_ptr<TTexture>());
    }

    TColor mColor;
};

// One step of difference per channel is allowed for rounding: 0.25 of 255 is 63.75, which may end
// up as 63 or 64. Alpha is not compared.
bool IsColor(TColor32 pixel, TColor const& color) {
    TColor32 want(color);
    return std::abs(pixel.Red() - want.Red()) <= 1 &&
           std::abs(pixel.Green() - want.Green()) <= 1 &&
           std::abs(pixel.Blue() - want.Blue()) <= 1;
}

std::string ColorText(TColor32 pixel) {
    return std::to_string(pixel.Red()) + "," + std::to_string(pixel.Green()) + "," +
           std::to_string(pixel.Blue());
}

class WindowDrawTest : public qztest::WindowTest {
protected:
    void OpenDisplay() override { mDisplay.reset(new TFailingDisplay(kWidth, kHeight)); }
    void CloseDisplay() override { mDisplay.reset(); }

    // Frames presented so far.
    int Frames() { return mDisplay->mSwaps; }
    void FailFrames(bool fail) { mDisplay->mFail = fail; }
    // Paints the whole frame red, outside the window manager.
    void PaintRed() {
        TRenderer* renderer = TRenderer::GetInstance();
        // A failed ASSERT returns from this helper alone; the calling test runs on, marked as
        // failed.
        ASSERT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(1, 0, 0, 1),
                           boost::shared_ptr<TTexture>());
        renderer->EndDraw(true);
    }
    void Idle(unsigned advance) {
        // Time moves before the event goes out, so the advance already counts when this event
        // meets the frame throttle.
        mTimer.Advance(advance);
        Send(TEvent::kIdle);
    }
    // One frame of whatever the stack holds.
    void Frame() {
        // Both steps are needed: an idle event draws nothing on a valid screen, and 20 ms is past
        // the 12 ms throttle of a foreground application.
        mManager->InvalidateScreen();
        Idle(20);
    }
    void SetForeground(bool foreground) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        // Any number would do, as long as the translator is given the same one below and so takes
        // the event as its own window's.
        event.window.windowID = 7;
        event.window.event =
            foreground ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        mData->mEvents.GetTranslator().SetWindowId(7);
        // Translating a handmade event changes the foreground state without a real window losing
        // the focus and without SDL's own event queue.
        mData->mEvents.GetTranslator().Translate(event, &mData->mEvents.GetQueue());
        ASSERT_EQ(mPlatform->IsForeground(), foreground);
    }

    std::unique_ptr<TFailingDisplay> mDisplay;
};

TEST_F(WindowDrawTest, OrphaningUnlinksWithoutDeletingAndInvalidates) {
    TProbe* child = Child(mScreen, "child", 0, 0, 10, 10);
    // Draws at once although no time has passed, because the screen starts invalid and no frame
    // came before. This is the first of the two frames counted at the end.
    Send(TEvent::kIdle);
    mTimer.Advance(20);
    Send(TEvent::kIdle);  // nothing changed since the first frame
    Take();
    mScreen->OrphanChild(child);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_TRUE(mScreen->GetChildren().empty());
    mTimer.Advance(20);
    Send(TEvent::kIdle);
    EXPECT_EQ(Take(), (TLog{}));  // the orphan is not drawn, but a frame was
    EXPECT_EQ(Frames(), 2);
    // Orphaning handed the window back to the test, so TearDown would not delete it. Its
    // destructor still writes to mLog, which is alive here.
    delete child;
}

TEST_F(WindowDrawTest, ChildrenDrawBackToFrontInTheirViewportAndClip) {
    TRenderer* renderer = TRenderer::GetInstance();
    TProbe* back = Child(mScreen, "back", 10, 10, 100, 100);
    // Positions count from the parent: 10 + 80 and 10 + 90 put this window at 90,100, and its 50 x
    // 50 pixels end at 140,150. The parent ends at 110,110, so the clip stops there while the
    // viewport keeps the full size.
    Child(back, "clipped", 80, 90, 50, 50);
    Child(mScreen, "front", 600, 400, 100, 100);
    // Without flags the window is passed over, although its place is on the screen.
    Child(mScreen, "hidden", 0, 0, 10, 10)->SetFlags(0);
    // Starts at 700, to the right of the 640 pixel wide screen, so it gets neither Draw nor
    // PostDraw.
    Child(mScreen, "outside", 700, 10, 10, 10);
    Take();
    Frame();
    EXPECT_EQ(Take(), (TLog{"back draw 10,10,110,110 clip 10,10,110,110",
                            "clipped draw 90,100,140,150 clip 90,100,110,110",
                            "clipped postdraw", "back postdraw",
                            "front draw 600,400,700,500 clip 600,400,640,480", "front postdraw"}));
    // Every push was popped.
    TRect viewport;
    renderer->GetViewport(&viewport);
    EXPECT_EQ(qztest::RectText(viewport), "0,0,640,480");
    EXPECT_EQ(qztest::RectText(renderer->GetClippingRectangle()), "0,0,640,480");
}

TEST_F(WindowDrawTest, TheScreenClearsOnlyWhileOnTopUnlessToldOtherwise) {
    // Differs from black as well as from the red painted below, so each check on the pixel can
    // only match one of them.
    mScreen->mClearColor = TColor(0.25f, 0.5f, 0.75f, 1);
    struct Case {
        bool covered, always, never, cleared;
    } const cases[] = {
        {false, false, false, true}, {true, false, false, false}, {true, true, false, true},
        {false, false, true, false}, {true, true, true, false},
    };
    // The last case sets both switches while covered: mNoClear wins over mAlwaysClear.
    for (Case const& c : cases) {
        if (c.covered) {
            // The cover takes the top from the screen but spans only 100 to 110 each way, so the
            // pixel read at 5,5 is still the screen's.
            Push("cover", 100, 100, 10, 10);
        }
        mScreen->mAlwaysClear = c.always;
        mScreen->mNoClear = c.never;
        PaintRed();
        Frame();
        TColor32 pixel = qztest::TTestDisplay::Pixel(5, 5);
        EXPECT_EQ(IsColor(pixel, mScreen->mClearColor), c.cleared)
            << c.covered << c.always << c.never << " " << ColorText(pixel);
        // Uncleared, the screen shows what the frame started with: black, never the earlier
        // frame (the red one).
        EXPECT_EQ(IsColor(pixel, TColor(0, 0, 0, 1)), !c.cleared) << ColorText(pixel);
        EXPECT_FALSE(IsColor(pixel, TColor(1, 0, 0, 1))) << ColorText(pixel);
        if (c.covered) {
            // The next case needs the screen back on top, or it would count as covered.
            mManager->PopModal("cover");
        }
    }
}

TEST_F(WindowDrawTest, EnablingOrDisablingAWindowRedraws) {
    TProbe* w = Child(mScreen, "w", 0, 0, 10, 10);
    Idle(20);
    int frames = Frames();
    w->SetFlags(w->GetFlags());  // no change, no redraw
    // 20 ms is enough for a frame, so an unchanged count means nothing was invalidated, not that
    // the throttle held the frame back.
    Idle(20);
    EXPECT_EQ(Frames(), frames);
    w->SetFlags(0);
    Idle(20);
    EXPECT_EQ(Frames(), frames + 1);
}

TEST_F(WindowDrawTest, TheDrawPassStartsAtAModalWindowWithAScreenSizedOpaqueChild) {
    Push("dialog", 0, 0, 200, 100);
    TModalProbe* full = Push("full", 0, 0, kWidth, kHeight);
    TProbe* backdrop = Child(full, "backdrop", 0, 0, 0, 0);
    backdrop->SetFlags(backdrop->GetFlags() | TWindow::kWindowOpaque);
    // The size comes after the opaque flag, so this resize is the step that makes the child cover
    // the screen.
    backdrop->SetWindowSize(kWidth, kHeight);
    // The test sets the flag on the child alone, yet the modal window must carry it too for the
    // pass to leave out the dialog and the screen below.
    ASSERT_TRUE(full->GetFlags() & TWindow::kWindowOpaque);
    Take();
    Frame();
    EXPECT_EQ(Take(), (TLog{"full draw 0,0,640,480 clip 0,0,640,480",
                            "backdrop draw 0,0,640,480 clip 0,0,640,480", "backdrop postdraw",
                            "full postdraw"}));
}

TEST_F(WindowDrawTest, FramesFollowInvalidationAtMostEvery12Milliseconds) {
    Idle(0);
    EXPECT_EQ(Frames(), 1);
    mManager->InvalidateScreen();
    Idle(5);
    EXPECT_EQ(Frames(), 1);
    // 5 + 6 makes 11 ms since the last frame, one too few.
    Idle(6);
    EXPECT_EQ(Frames(), 1);
    Idle(1);  // 12 ms after the last frame: the screen stayed invalid
    EXPECT_EQ(Frames(), 2);
    Idle(100);
    EXPECT_EQ(Frames(), 2);

    // A redraw request invalidates and draws by itself, as the throttle allows.
    Send(15);
    EXPECT_EQ(Frames(), 3);
    // No time has passed since the third frame, so this request only leaves the screen invalid;
    // the idle event 12 ms later draws it.
    Send(15);
    EXPECT_EQ(Frames(), 3);
    Idle(12);
    EXPECT_EQ(Frames(), 4);

    SetForeground(false);
    mManager->InvalidateScreen();
    // In the background the interval is 200 ms: 199 is too early, and the one after it brings the
    // frame.
    Idle(199);
    EXPECT_EQ(Frames(), 4);
    Idle(1);
    EXPECT_EQ(Frames(), 5);
    SetForeground(true);

    // While a movie plays nothing is drawn; the screen stays invalid.
    mManager->SetDrawSuspended(true);
    mManager->InvalidateScreen();
    Idle(500);
    EXPECT_EQ(Frames(), 5);
    mManager->SetDrawSuspended(false);
    // No further time is needed: 500 ms have passed since the last frame, and the invalidation
    // made during the suspension still stands.
    Idle(0);
    EXPECT_EQ(Frames(), 6);

    // A frame that cannot begin leaves the screen invalid for the next allowed one.
    FailFrames(true);
    mManager->InvalidateScreen();
    Idle(20);
    EXPECT_EQ(Frames(), 6);
    FailFrames(false);
    // Nothing invalidates the screen again here; the mark that outlived the failed attempt brings
    // the seventh frame.
    Idle(20);
    EXPECT_EQ(Frames(), 7);
}

TEST_F(WindowDrawTest, TheTimerWrappingAroundDoesNotStopDrawing) {
    mTimer.Set(0xFFFFFFF0u);
    Idle(0);
    EXPECT_EQ(Frames(), 1);
    mManager->InvalidateScreen();
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, but the unsigned difference is still 0x20, or 32 ms, and so
    // beyond the 12 needed. Testing the reading against "last + 12" would fail, as 0x10 is far
    // below 0xFFFFFFFC.
    Idle(0x20);  // the timer now reads 0x10
    EXPECT_EQ(Frames(), 2);
}

TEST_F(WindowDrawTest, AnIdleEventRunsTheTopsTasksThenTheDrawTimeTasksThenDraws) {
    mPlatform->AdoptTask(new TLogTask(&mLog, "platform draw", TTask::kContextDraw));
    mScreen->AdoptTask(new TLogTask(&mLog, "screen idle", TTask::kContextIdle));
    mScreen->AdoptTask(new TLogTask(&mLog, "screen draw", TTask::kContextDraw));
    Child(mScreen, "w", 0, 0, 10, 10);
    Idle(0);
    // The platform's task was adopted first, yet the idle context runs before the draw context;
    // within the draw context the platform precedes the top window.
    EXPECT_EQ(Take(), (TLog{"screen idle", "platform draw", "screen draw",
                            "w draw 0,0,10,10 clip 0,0,10,10", "w postdraw"}));
    // Only the top modal window's tasks run.
    Push("dialog", 0, 0, 10, 10);
    Take();
    Idle(20);
    // Both of the screen's tasks are missing while its child is still drawn: being below the top
    // stops a window's tasks, not its drawing.
    EXPECT_EQ(Take(), (TLog{"platform draw", "w draw 0,0,10,10 clip 0,0,10,10", "w postdraw",
                            "dialog draw 0,0,10,10 clip 0,0,10,10", "dialog postdraw"}));
}

TEST_F(WindowDrawTest, AScreenSizedOpaqueModalWindowHidesTheStackBelow) {
    Child(mScreen, "base", 0, 0, 10, 10);
    TModalProbe* full = Push("full", 0, 0, kWidth, kHeight);
    full->SetFlags(full->GetFlags() | TWindow::kWindowOpaque);
    Push("small", 10, 10, 50, 50);
    Take();
    Idle(0);
    EXPECT_EQ(Take(), (TLog{"full draw 0,0,640,480 clip 0,0,640,480", "full postdraw",
                            "small draw 10,10,60,60 clip 10,10,60,60", "small postdraw"}));

    // Limits the pass to the top of the stack, so even the opaque window right behind the small
    // one is left out.
    mManager->DoLuaString(mScreen, "SetTopModalOnly(true)");
    mManager->InvalidateScreen();
    Idle(20);
    EXPECT_EQ(Take(), (TLog{"small draw 10,10,60,60 clip 10,10,60,60", "small postdraw"}));

    mManager->DoLuaString(mScreen, "SetTopModalOnly(false)");
    // Clears the opaque bit and keeps the other flags. The window still fills the screen but no
    // longer starts the pass, so the screen's child is drawn again.
    full->SetFlags(full->GetFlags() & ~unsigned(TWindow::kWindowOpaque));
    mManager->InvalidateScreen();
    Idle(20);
    EXPECT_EQ(Take(), (TLog{"base draw 0,0,10,10 clip 0,0,10,10", "base postdraw",
                            "full draw 0,0,640,480 clip 0,0,640,480", "full postdraw",
                            "small draw 10,10,60,60 clip 10,10,60,60", "small postdraw"}));
}

TEST_F(WindowDrawTest, PoppingAModalWindowWhileDrawingStopsThePass) {
    Child(mScreen, "w", 0, 0, 10, 10);
    TModalProbe* dialog = Push("dialog", 0, 0, 10, 10);
    dialog->AdoptTask(new TPopTask("dialog"));
    Take();
    Idle(0);
    // An empty log shows that w was not drawn and also that the dialog still exists, since its
    // destructor would have logged.
    EXPECT_EQ(Take(), (TLog{}));
    EXPECT_EQ(Frames(), 1);
    // Deleting the popped window invalidates the screen again.
    Idle(20);
    EXPECT_EQ(Take(), (TLog{"dialog deleted", "w draw 0,0,10,10 clip 0,0,10,10", "w postdraw"}));
    EXPECT_EQ(Frames(), 2);
}

TEST_F(WindowDrawTest, ATreeOfFilledWindowsDrawsAtItsPixels) {
    TColor const clear(0, 0, 0.25f, 1);
    TColor const red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), yellow(1, 1, 0, 1);
    TColor const white(1, 1, 1, 1), magenta(1, 0, 1, 1);
    mScreen->mClearColor = clear;
    mScreen->mAlwaysClear = true;  // the dialog on top would stop the clearing
    auto fill = [](TWindow* parent, TColor color, int left, int top, unsigned width,
                   unsigned height) {
        TWindow* window = new TFilled<TWindow>(color);
        window->SetWindowPos(left, top);
        window->SetWindowSize(width, height);
        parent->AdoptChild(window, false);
        return window;
    };
    // Covers 100 to 299 across and 80 to 229 down. Right and bottom edges are exclusive, which the
    // probes at 299 and 300 check.
    TWindow* back = fill(mScreen, red, 100, 80, 200, 150);
    fill(back, green, 150, 100, 100, 100);  // reaches past its parent: cut there
    fill(mScreen, blue, 250, 50, 100, 60);  // in front of the red window
    fill(mScreen, yellow, 400, 300, 50, 50)->SetFlags(0);
    TModalWindow* dialog = new TFilled<TModalWindow>(white);
    dialog->SetWindowPos(500, 350);
    dialog->SetWindowSize(100, 100);
    mManager->PushModal(dialog);
    // Counted from the dialog at 500,350, this starts at 510,360 and its last pixel is 539,389.
    fill(dialog, magenta, 10, 10, 30, 30);
    Frame();
    ASSERT_EQ(Frames(), 1);
    EXPECT_TRUE(qztest::TTestDisplay::SaveFrame("window_tree.png", kWidth, kHeight));

    struct Probe {
        int x, y;
        TColor color;
    } const probes[] = {
        {120, 100, red},   {120, 229, red},   {299, 150, red},  {300, 150, clear},
        {260, 200, green}, {299, 229, green}, {305, 200, clear}, {260, 235, clear},
        {270, 60, blue},   {270, 90, blue},   {349, 109, blue}, {350, 90, clear},
        {420, 320, clear}, {550, 400, white}, {515, 365, magenta}, {539, 389, magenta},
        {540, 390, white}, {599, 449, white}, {600, 450, clear}, {10, 10, clear},
        {639, 479, clear},
    };
    // The probes sit on both sides of the edges. For example 260,235 is within the green window's
    // own rows, 180 to 279, but below its parent's last row, 229, so it must show the clear
    // colour.
    for (Probe const& p : probes) {
        TColor32 pixel = qztest::TTestDisplay::Pixel(p.x, p.y);
        EXPECT_TRUE(IsColor(pixel, p.color)) << p.x << "," << p.y << " is " << ColorText(pixel);
    }
}
