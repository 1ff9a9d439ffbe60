// Two small windows around the player's own diner that scripts drive.
//
// TDinerCreator ("DinerCreator") prepares a diner in the background: it owns a diner editor
// that is never shown, scans the editor's catalogue a few steps a frame, lets the editor set
// the diner up (random choices for a diner never set up) and pops the modal it sits in. The
// hidden editor binds the editor's Lua globals while the creator works.
//
// TUGCDinerLauncher ("UGCDinerLauncher") starts a game in the player's diner once the content
// the diner needs is present.
#pragma once

#include "base/str.h"
#include "ui/window.h"

class TMyDinerEditor;

TWindow* TDinerCreatorDynamicCreate();
TWindow* TUGCDinerLauncherDynamicCreate();

class TDinerCreator : public TWindow {
public:
    static constexpr int kStepsPerTick = 20;
    static constexpr int kTickMs = 16;

    TDinerCreator();
    ~TDinerCreator() override;

    static int ClassId();
    char const* GetTypeName() override { return "TDinerCreator"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;

    void PostChildrenInit(TWindowStyle& style) override;
    // Up to 20 scan steps; at the scan's end the diner is set up and the modal popped.
    bool OnTaskAnimate() override;

    TMyDinerEditor* GetEditor() const { return mEditor; }
    // The last file the scan read.
    str const& GetCursor() const { return mCursor; }
    bool IsDone() const { return mDone; }

private:
    void Finish();

    TMyDinerEditor* mEditor;
    str mCursor;
    bool mDone;
};

class TUGCDinerLauncher : public TWindow {
public:
    static constexpr int kTickMs = 50;
    enum EState { kContentMissing = 0, kWaiting = 1, kReady = 2, kDone = 3 };

    TUGCDinerLauncher();
    ~TUGCDinerLauncher() override;

    static int ClassId();
    char const* GetTypeName() override { return "TUGCDinerLauncher"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;

    void PostChildrenInit(TWindowStyle& style) override;
    bool OnTaskAnimate() override;

    int GetState() const { return mState; }
    // Nothing sets the missing-content state yet; a downloader would.
    void SetState(int state) { mState = state; }
    int GetRequests() const { return mRequests; }

private:
    int32_t mState;
    int32_t mRequests;
};
