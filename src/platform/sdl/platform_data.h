// The platform's private state, owned by TPlatform: the generator, the timer, the folders,
// the task list, the managers and the event pump.
//
// Provides: the folders handed in by the shell (or a test) in place of the bundle and
// preference-folder lookups, a monotonic millisecond timer, the name and version of the build,
// SDL's event subsystem and the event pump with what it asks of the platform, the window with
// its OpenGL context, the frame end and the cursors (platform_display.cpp).
// Leaves out: the menu bar and Dock, the mouse tracking region and the clipboard, which have no
// counterpart here.
#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "base/color.h"
#include "base/event.h"
#include "base/random.h"
#include "base/str.h"
#include "base/task.h"
#include "graphics/display_host.h"
#include "graphics/font_data.h"
#include "platform/sdl/display_window.h"
#include "platform/sdl/event_host.h"
#include "platform/sdl/event_pump.h"

class TPlatform;

class TAssetManager;
class TQzMiniVecDraw;
class TSoundManager;
class TStringTable;
class TTexture;
class TTimer;
class TWindowManager;

// Where the program's folders lie, found by the shell. The resource folder holds the asset
// folder and becomes the working folder; an empty entry stays empty.
struct TPlatformFolders {
    std::string mResource;
    std::string mUser;
    std::string mCommon;
    std::string mDesktop;
};

// The game's main function: the platform and the command line.
typedef void (*TMainFunc)(TPlatform* platform, char const* commandLine);

class TPlatformData : public TEventHost, public TDisplayHost {
public:
    // A null timer gives a steady timer started now; a given one is the caller's.
    TPlatformData(TPlatformFolders const& folders, TTimer* timer);
    ~TPlatformData() override;
    TPlatformData(TPlatformData const&) = delete;
    TPlatformData& operator=(TPlatformData const&) = delete;

    void Init() {}
    // Makes the event pump deliver kQuit once; the code is ignored.
    void Exit(int code);
    unsigned Timer();
    // The application's name in lower case, and its version.
    str GetProductName() const;
    str GetVersion() const;
    bool IsForeground() const override { return mEvents.IsForeground(); }

    void GetEvent(TEvent* event) { mEvents.GetEvent(event); }
    // The standard New command: an idle event waits on the queue.
    void CreateApplicationWindow();

    // The display (platform_display.cpp).
    void SetDisplay(unsigned width, unsigned height, bool fullscreen);
    bool BeginDraw(bool copyFront) override;
    void EndDraw(bool present) override;
    void SwapBuffers() override;
    void FillRect(int left, int top, int right, int bottom, TColor const& color,
                  boost::shared_ptr<TTexture> texture);
    void GetDisplay(unsigned* width, unsigned* height, bool* fullscreen);
    void GetViewPortScale(float* scale) { *scale = mViewportScale; }
    bool IsCursorShown() override { return mShowCursor; }
    TPoint GetMouse() override;
    bool IsMouseInContent() override;
    void ShowCursor(bool show);
    void SetCursor(boost::shared_ptr<TTexture> texture, TPoint hotSpot, bool flag);
    void SetWindowTitle(str title);

    // The event pump's side of the platform (platform_events.cpp).
    bool IsFullscreen() override { return mFullscreen; }
    void SetFullscreen(bool fullscreen) override;
    void SwapDisplayMode() override;
    void HideApplication() override;
    void RaiseWindowInFullscreen() override;
    void DisplayChanged() override;
    bool IsMoviePlaying() override;
    void ToggleHUD() override;
    void InvalidateScreen() override;
    TPoint ToFramePoint(TPoint windowPoint) override;
    void HideSystemCursorInContent() override;
    void ShowSystemCursorOutsideContent() override;
    void SetArrowCursor() override;
    void AppActivate(bool active) override;
    void PauseAllSounds(bool pause) override;
    void HandleSoundNotifications() override;
    void CloseRequested() override;
    void RunIdleTasks() override;
    void Sleep(unsigned milliseconds) override;
    unsigned TimeUntilIdleWork() override;

    TRandom mRandom;
    TTimer* mTimer;
    TTimer* mOwnTimer;
    TTimer* mPreviousTimer;
    bool mSdlEvents;  // SDL's event subsystem started
    TMainFunc mMainFunc;
    str mCommandLine;
    bool mFullscreen;
    std::string mUserFolder;
    std::string mCommonFolder;
    std::string mDesktopFolder;
    std::string mVersion;
    TTaskList mTaskList;
    TFontData mFontData;
    TQzMiniVecDraw* mVecDraw;
    TWindowManager* mWindowManager;
    TAssetManager* mAssetManager;
    TSoundManager* mSoundManager;
    TStringTable* mStringTable;
    int mCursorMode;
    std::string mWindowTitle;
    // The queue, the exit and close requests, the activation state and the translation.
    TEventPump mEvents;

    TDisplayWindow mWindow;
    bool mShowCursor;
    float mViewportScale;
    // The first SetDisplay fills a black frame; the frame-rate log of EndDraw.
    bool mFirstFrameDrawn;
    bool mFrameRateChecked;
    bool mFrameRateLog;
    unsigned mFrameTimes[15];
    unsigned mFrameIndex;
    unsigned mLastFrameRateLine;
    TDisplayHost* mPreviousDisplayHost;
};
