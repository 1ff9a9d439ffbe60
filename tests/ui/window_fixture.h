// The window system's test bed: a platform on scratch folders with a timer moved by hand, its
// window manager with a root screen of 640 x 480 pixels, and windows that write what reaches
// them into one shared log.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/event.h"
#include "files/file.h"
#include "graphics/renderer.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "support/manual_timer.h"
#include "support/test_support.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace qztest {

typedef std::vector<std::string> TLog;

inline std::string PointText(TPoint const& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

inline std::string RectText(TRect const& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Goes through int so that a clipping rectangle prints in the same form as a viewport; the edges
// must fit an int.
inline std::string RectText(TURect const& r) {
    return RectText(TRect(int(r.left), int(r.top), int(r.right), int(r.bottom)));
}

// Writes "<name> <what>" lines for every handler call, drawing (with the renderer's viewport
// and clipping rectangle of the moment) and its destruction; handles the event types in
// mHandles and the message types in mTakes.
template <class Base>
class TProbeOf : public Base {
public:
    TProbeOf(TLog* log, char const* name) : mLog(log) { this->SetName(name); }
    // The log must outlive the probe. With the fixture's mLog it does, as TearDown deletes the
    // platform, and the windows with it, before the members go.
    ~TProbeOf() override { Log("deleted"); }

    void Place(int left, int top, unsigned width, unsigned height) {
        this->SetWindowPos(left, top);
        this->SetWindowSize(width, height);
    }

    void Log(std::string const& what) {
        mLog->push_back(std::string(this->GetName().c_str()) + " " + what);
    }
    // Logs first, so a refused event is recorded too. True means handled and is given only for
    // types the test put into mHandles; a new probe refuses them all.
    bool Event(int type, char const* what, TPoint const& p) {
        Log(std::string(what) + " " + PointText(p));
        return mHandles.count(type) > 0;
    }

    bool OnMouseDown(TPoint const& p) override { return Event(TEvent::kMouseDown, "down", p); }
    bool OnMouseUp(TPoint const& p) override { return Event(TEvent::kMouseUp, "up", p); }
    bool OnMouseMove(TPoint const& p) override { return Event(TEvent::kMouseMove, "move", p); }
    bool OnMouseHover(TPoint const& p) override { return Event(TEvent::kMouseHover, "hover", p); }
    bool OnExtendedMouseEvent(TPoint const& p, TPlatform::ExtendedMouseEvents kind) override {
        // The temporary string lives until the whole call is over, so its pointer stays good
        // inside Event.
        return Event(TEvent::kExtendedMouse, ("ext" + std::to_string(int(kind))).c_str(), p);
    }
    bool OnMouseLeave() override {
        Log("leave");
        // Lets a test drop a listener while the manager is still delivering an event to it; the
        // rest of that event must then pass it by.
        if (mStopListeningOnLeave) {
            TWindowManager::GetInstance()->RemoveMouseListener(this);
        }
        return false;
    }
    bool OnKeyDown(char ch, unsigned modifiers) override {
        Log("key " + std::string(1, ch) + " " + std::to_string(modifiers));
        return mHandles.count(TEvent::kKeyDown) > 0;
    }
    bool OnKeyUp(char ch) override {
        Log("keyup " + std::string(1, ch));
        return mHandles.count(TEvent::kKeyUp) > 0;
    }
    bool OnChar(char ch) override {
        // Passing through unsigned char keeps bytes above 127 positive where char is signed: 0xE9
        // prints as 233, not -23.
        Log("char " + std::to_string(int(static_cast<unsigned char>(ch))));
        return mHandles.count(TEvent::kChar) > 0;
    }
    bool OnUTF8Char(str text) override {
        Log(std::string("utf8 ") + text.c_str());
        return mHandles.count(TEvent::kUnicodeChar) > 0;
    }
    void OnSetFocus(TWindow* previous) override {
        Log(std::string("focus from ") + (previous ? previous->GetName().c_str() : "none"));
        Base::OnSetFocus(previous);
    }
    bool OnMessage(TMessage* m) override {
        Log("message " + std::to_string(m->mType) + " " + m->mName.c_str());
        // A type in mTakes ends here without reaching Base. For others Base decides, so a modal
        // probe still passes messages on to its default focus or the script.
        return mTakes.count(m->mType) > 0 || Base::OnMessage(m);
    }
    void OnParentModalPopped() override { Log("popped"); }
    bool OnTaskAnimate() override {
        Log("animate");
        // Counts the calls down: with mAnimations at 2 the first call returns true and the second
        // false.
        return --mAnimations > 0;
    }
    void Draw() override {
        TRect viewport;
        // Read before Base::Draw, so the line shows the state the draw pass set up for this
        // window.
        TRenderer::GetInstance()->GetViewport(&viewport);
        Log("draw " + RectText(viewport) + " clip " +
            RectText(TRenderer::GetInstance()->GetClippingRectangle()));
        Base::Draw();
    }
    void PostDraw() override { Log("postdraw"); }

    TLog* mLog;
    std::set<int> mHandles;
    std::set<int> mTakes;
    bool mStopListeningOnLeave = false;
    int mAnimations = 1000;
};

typedef TProbeOf<TWindow> TProbe;
typedef TProbeOf<TModalWindow> TModalProbe;

// A message listener that logs and takes the message types in mTakes.
class TListenerProbe : public TMessageListener {
public:
    TListenerProbe(TLog* log, char const* name) : mLog(log), mName(name) {}
    ~TListenerProbe() override { mLog->push_back(mName + " deleted"); }
    bool OnMessage(TMessage* m) override {
        mLog->push_back(mName + " message " + std::to_string(m->mType) + " " + m->mName.c_str());
        // Runs after the listener's own line, so whatever the callback causes is logged behind it,
        // and it runs whether or not the type is in mTakes.
        if (mOnMessage) {
            mOnMessage(m);
        }
        return mTakes.count(m->mType) > 0;
    }

    TLog* mLog;
    std::string mName;
    std::set<int> mTakes;
    void (*mOnMessage)(TMessage*) = nullptr;
};

// Gives each test a fresh platform, manager and screen. The tests act through Send and the timer,
// then compare what Take returns with the expected lines.
class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        mOldCwd = std::filesystem::current_path().string();
        // The map is static and outlasts a single test, so it is emptied here before the platform
        // is made and again in TearDown.
        TConfig::mConfigMap.clear();
        std::filesystem::create_directories(mRoot.Join("res/assets"));
        std::filesystem::create_directories(mRoot.Join("user"));
        TPlatformFolders folders;
        folders.mResource = mRoot.Join("res");
        folders.mUser = mRoot.Join("user");
        // Keeps the platform's start-up output off the test log. The capture must be ended by
        // GetCapturedStderr, whose text is dropped here.
        testing::internal::CaptureStderr();
        mData = new TPlatformData(folders, &mTimer);
        mPlatform = new TPlatform(mData);
        testing::internal::GetCapturedStderr();
        mManager = mPlatform->GetWindowManager();
        OpenDisplay();
        mScreen = new TScreen();
        // The manager takes the screen over, which is why TearDown does not delete it separately.
        mManager->SetScreen(mScreen);
        // As the platform's display set-up does; without a display no frame ever begins.
        mScreen->SetWindowSize(kWidth, kHeight);
    }

    void TearDown() override {
        CloseDisplay();
        // A test may delete the platform itself if it then sets mPlatform to null, because
        // deleting null does nothing.
        delete mPlatform;
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        // These statics would otherwise carry this test's folders and ignored files into the next
        // one.
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TFile::mIgnoredFiles.clear();
        TConfig::mConfigMap.clear();
    }

    // The drawing tests open a display between the platform and the screen, and close it
    // before the platform goes.
    virtual void OpenDisplay() {}
    virtual void CloseDisplay() {}

    // The position comes before the parameter, unlike in TEvent. The event goes straight to the
    // manager, not through the platform's queue, and has been handled when Send returns.
    void Send(int type, int x = 0, int y = 0, int parameter = 0, int modifiers = 0) {
        TEvent event(type, parameter, TPoint(x, y), modifiers);
        mManager->HandleEvent(&event);
    }
    TWindowScript* Script() { return mManager->GetScript(); }
    // "type name" of each message the window script queued while no script waited, oldest
    // first.
    TLog Queued() {
        lua_State* L = Script()->GetState();
        // Restoring this height later drops the result or the error message, whichever the call
        // left, so the script's stack is unchanged.
        int top = lua_gettop(L);
        luaL_loadstring(L, "local t = {} for i, m in ipairs(gMessageQueue) do "
                           "t[i] = m.type .. ' ' .. m.name end return table.concat(t, '|')");
        char const* result = lua_pcall(L, 0, 1, 0) == 0 ? lua_tostring(L, -1) : nullptr;
        // Copied before the stack is cut back, since Lua's pointer is only good while the value is
        // on it. A failed call gives an empty text and so an empty list.
        std::string text = result ? result : "";
        lua_settop(L, top);
        TLog queued;
        // The check for empty text keeps an empty queue from yielding one empty entry. For "1001
        // focus|1001 top", 19 characters, the pieces start at 0 and 11, and the next start, 20,
        // ends the loop. A name must not contain '|'.
        for (size_t start = 0; !text.empty() && start <= text.size();) {
            size_t end = text.find('|', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            queued.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return queued;
    }
    void ClearQueued() {
        lua_State* L = Script()->GetState();
        // A new table rather than nil, because ipairs in Queued needs one to walk.
        lua_newtable(L);
        lua_setglobal(L, "gMessageQueue");
    }
    // A probe adopted by the parent at that place and size.
    TProbe* Child(TWindow* parent, char const* name, int left, int top, unsigned width,
                  unsigned height) {
        TProbe* probe = new TProbe(&mLog, name);
        probe->Place(left, top, width, height);
        // The parent now owns the probe and deletes it; the returned pointer is only for looking
        // and setting.
        parent->AdoptChild(probe, false);
        return probe;
    }
    TModalProbe* Push(char const* name, int left = 0, int top = 0, unsigned width = 0,
                      unsigned height = 0) {
        TModalProbe* modal = new TModalProbe(&mLog, name);
        // Placed before the push, because a modal window that still has no width then takes its
        // parent's size.
        modal->Place(left, top, width, height);
        // Pushing moves the focus, so the log may already hold a "focus from" line; tests that
        // compare only later lines call Take first.
        mManager->PushModal(modal);
        return modal;
    }
    // The log since the last call.
    TLog Take() {
        TLog log;
        // Swapping empties mLog but leaves it the same object, so the pointers held by the probes
        // stay valid.
        log.swap(mLog);
        return log;
    }

    static constexpr unsigned kWidth = 640;
    static constexpr unsigned kHeight = 480;

    TempDir mRoot;
    // The platform data keeps a pointer to this timer, so time stands still until a test advances
    // it.
    ManualTimer mTimer{1000};
    TPlatformData* mData = nullptr;
    TPlatform* mPlatform = nullptr;
    TWindowManager* mManager = nullptr;
    TScreen* mScreen = nullptr;
    TLog mLog;
    std::string mOldCwd;
};

}  // namespace qztest
