#include "ui/window_manager.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "lua/lua_compat.h"
#include "ui/xsell_window.h"
#include "window_fixture.h"

using qztest::TListenerProbe;
using qztest::TLog;
using qztest::TModalProbe;
using qztest::TProbe;

namespace {

std::string IdText(TWindow* w) {
    std::ostringstream text;
    text << std::setw(8) << std::hex << w->GetId();
    return text.str();
}

}  // namespace

class WindowManagerTest : public qztest::WindowTest {
protected:
    TListenerProbe* Listener(char const* name) {
        TListenerProbe* listener = new TListenerProbe(&mLog, name);
        mManager->AdoptMessageListener(listener);
        return listener;
    }
};

namespace {

void PostLate(TMessage* m) {
    if (m->mName == str("a")) {
        TWindowManager::GetInstance()->PostWindowMessage(new TMessage(1002, "late", nullptr));
    }
}

void PushOnMessage(TMessage*) { TWindowManager::GetInstance()->PushModal(new TModalWindow()); }

}  // namespace

TEST_F(WindowManagerTest, MessagesAreDeliveredInOrderIncludingThosePostedMeanwhile) {
    TListenerProbe* first = Listener("first");
    first->mTakes = {1000, 1001, 1002};
    first->mOnMessage = &PostLate;
    Listener("second");
    mManager->PostWindowMessage(new TMessage(1000, "a", nullptr));
    mManager->PostWindowMessage(new TMessage(1001, "b", nullptr));
    EXPECT_EQ(Take(), (TLog{}));
    Send(TEvent::kCloseRequest);
    EXPECT_EQ(Take(), (TLog{"first message 1000 a", "first message 1001 b",
                            "first message 1002 late"}));
}

TEST_F(WindowManagerTest, QuitNowEndsTheProgramWhateverItsTarget) {
    TProbe* w = Child(mScreen, "w", 0, 0, 10, 10);
    Listener("listener");
    mManager->PostWindowMessage(new TMessage(TMessage::kQuitNow, "", w));
    Send(TEvent::kCloseRequest);
    EXPECT_EQ(Take(), (TLog{}));
    TEvent event;
    mPlatform->GetEvent(&event);
    EXPECT_EQ(event.type, TEvent::kQuit);
}

TEST_F(WindowManagerTest, UntargetedMessagesGoToListenersThenFocusThenTop) {
    TModalProbe* dialog = Push("dialog", 0, 0, 100, 100);
    TProbe* w = Child(dialog, "w", 0, 0, 10, 10);
    TListenerProbe* first = Listener("first");
    Listener("second")->mTakes = {1000};
    Take();
    mManager->PostWindowMessage(new TMessage(1000, "taken", nullptr));
    mManager->SetFocus(w);
    mManager->PostWindowMessage(new TMessage(1001, "focus", nullptr));
    Send(TEvent::kCloseRequest);
    mManager->SetFocus(nullptr);
    mManager->PostWindowMessage(new TMessage(1001, "top", nullptr));
    Send(TEvent::kCloseRequest);
    EXPECT_EQ(Take(), (TLog{"w focus from dialog", "first message 1000 taken",
                            "second message 1000 taken",
                            "first message 1001 focus", "second message 1001 focus",
                            "w message 1001 focus", "dialog message 1001 focus",
                            "first message 1001 top",
                            "second message 1001 top", "dialog message 1001 top"}));
    EXPECT_EQ(Queued(), (TLog{"1001 focus", "1001 top"}));

    // The listeners stop when one of them changes the top modal window.
    first->mOnMessage = &PushOnMessage;
    mManager->PostWindowMessage(new TMessage(1000, "pushing", nullptr));
    Send(TEvent::kCloseRequest);
    EXPECT_EQ(Take(), (TLog{"first message 1000 pushing"}));
    EXPECT_EQ(Queued().back(), "1000 pushing");
}

TEST_F(WindowManagerTest, AMessageForADestroyedWindowTravelsUntargeted) {
    TProbe* early = Child(mScreen, "early", 0, 0, 10, 10);
    TProbe* late = Child(mScreen, "late", 0, 0, 10, 10);
    TProbe* below = Child(early, "below", 0, 0, 5, 5);
    Listener("listener");
    mManager->PostWindowMessage(new TMessage(1000, "to below", below));
    mScreen->OrphanChild(early);
    mManager->SafeDestroyWindow(early);
    // Posted after the window was handed over: it is deleted before delivery.
    mScreen->OrphanChild(late);
    mManager->SafeDestroyWindow(late);
    mManager->PostWindowMessage(new TMessage(1001, "to late", late));
    Take();
    Send(TEvent::kCloseRequest);
    EXPECT_EQ(Take(), (TLog{"early deleted", "below deleted", "late deleted",
                            "listener message 1000 to below", "listener message 1001 to late"}));
}

TEST_F(WindowManagerTest, MessagesClimbTheParentsToTheModalWindowsDefaultFocusOrScript) {
    TModalProbe* dialog = Push("dialog", 0, 0, 100, 100);
    TProbe* panel = Child(dialog, "panel", 0, 0, 50, 50);
    TProbe* button = Child(panel, "button", 0, 0, 10, 10);
    TProbe* keeper = Child(dialog, "keeper", 60, 60, 10, 10);
    keeper->mTakes = {1001};
    mManager->PostWindowMessage(new TMessage(1000, "up", button));
    Take();
    Send(TEvent::kCloseRequest);
    EXPECT_EQ(Take(), (TLog{"button message 1000 up", "panel message 1000 up",
                            "dialog message 1000 up"}));
    EXPECT_EQ(Queued(), (TLog{"1000 up"}));

    dialog->SetDefaultFocus(keeper);
    Take();
    button->SendWindowMessage(new TMessage(1001, "kept", button));
    EXPECT_EQ(Take(), (TLog{"button message 1001 kept", "panel message 1001 kept",
                            "dialog message 1001 kept", "keeper message 1001 kept"}));
    EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(WindowManagerTest, ListenersSeeTheMessageThatALuaMessageHolds) {
    lua_State* L = Script()->GetState();
    lua_pushstring(L, kMessageMetatable);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    TMessage inner(1005, "from lua", nullptr);
    *static_cast<TMessage**>(lua_newuserdata(L, sizeof(TMessage*))) = &inner;
    lua_pushstring(L, kMessageMetatable);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_setmetatable(L, -2);
    int height = lua_gettop(L);
    TLuaMessageWrapper* wrapper = new TLuaMessageWrapper(L);
    EXPECT_EQ(lua_gettop(L), height - 1);
    EXPECT_EQ(wrapper->mType, 1005);
    EXPECT_EQ(wrapper->mName, str("from lua"));
    EXPECT_STREQ(wrapper->GetTypeName(), "TLuaMessageWrapper");
    EXPECT_TRUE(wrapper->IsKindOf(TMessage::ClassId()));

    // A value that holds no message gives none.
    lua_newtable(L);
    EXPECT_EQ(qzLuaToMessage(L, -1), nullptr);
    lua_pop(L, 1);

    struct TSeen : TMessageListener {
        TMessage* mSeen = nullptr;
        bool OnMessage(TMessage* m) override {
            mSeen = m;
            return true;
        }
    };
    TSeen* seen = new TSeen();
    mManager->AdoptMessageListener(seen);
    mManager->PostWindowMessage(wrapper);
    Send(TEvent::kCloseRequest);
    EXPECT_EQ(seen->mSeen, &inner);
}

TEST_F(WindowManagerTest, AListeningWindowGetsEveryMouseEventAndLeavesWhenItIsOutside) {
    TProbe* capture = Child(mScreen, "capture", 100, 100, 50, 50);
    TProbe* other = Child(mScreen, "other", 0, 0, 50, 50);
    mManager->AddMouseListener(capture);
    mManager->AddMouseListener(capture);
    Take();
    Send(TEvent::kMouseMove, 110, 120);
    Send(TEvent::kMouseDown, 10, 10);  // outside, but it keeps listening
    EXPECT_EQ(Take(), (TLog{"capture move 10,20", "capture leave", "capture down -90,-90"}));

    // With the cursor mode set there is no hit test and moves keep their point.
    mData->mCursorMode = 2;
    Send(TEvent::kMouseMove, 5, 5);
    Send(TEvent::kMouseUp, 5, 5);
    EXPECT_EQ(Take(), (TLog{"capture move 5,5", "capture up -95,-95"}));
    mData->mCursorMode = 0;

    capture->mStopListeningOnLeave = true;
    Send(TEvent::kMouseDown, 10, 10);
    EXPECT_EQ(Take(), (TLog{"capture leave"}));
    EXPECT_FALSE(mManager->IsMouseListener(capture));

    // Without listeners the deepest window under the point gets it; in cursor mode 1 moves
    // are dropped.
    Send(TEvent::kMouseMove, 10, 10);
    mData->mCursorMode = 1;
    Send(TEvent::kMouseMove, 10, 10);
    mData->mCursorMode = 0;
    EXPECT_EQ(Take(), (TLog{"other move 10,10"}));

    // The pointer leaving the application tells every listener.
    mManager->AddMouseListener(other);
    mManager->AddMouseListener(capture);
    Send(TEvent::kMouseLeave);
    EXPECT_EQ(Take(), (TLog{"capture leave", "other leave"}));
}

TEST_F(WindowManagerTest, PushingAModalWindowDropsTheMouseListenersAndTakesTheFocus) {
    TProbe* a = Child(mScreen, "a", 0, 0, 10, 10);
    TProbe* b = Child(mScreen, "b", 0, 0, 10, 10);
    mManager->AddMouseListener(a);
    mManager->AddMouseListener(b);
    mManager->SetFocus(a);
    Take();
    TModalProbe* dialog = Push("dialog", 100, 100, 50, 50);
    EXPECT_EQ(Take(), (TLog{"b leave", "a leave", "dialog focus from a"}));
    EXPECT_FALSE(mManager->IsMouseListener(a));
    EXPECT_EQ(mManager->GetTopModalWindow(), dialog);
    EXPECT_EQ(dialog->GetParent(), mScreen);
    EXPECT_EQ(Script()->GetWindowStack(), (std::vector<TWindow*>{dialog}));

    // The top's tree alone is hit: a click beside it reaches the modal window itself.
    Send(TEvent::kMouseDown, 5, 5);
    EXPECT_EQ(Take(), (TLog{"dialog down -95,-95", "dialog focus from dialog"}));

    // A modal window without a width takes its parent's size.
    TModalProbe* sized = Push("sized");
    EXPECT_EQ(sized->GetWindowWidth(), 50u);
    EXPECT_EQ(sized->GetWindowHeight(), 50u);
}

TEST_F(WindowManagerTest, PopModalPopsDownToTheNamedWindowAndRestartsTheClock) {
    TListenerProbe* listener = Listener("listener");
    listener->mTakes = {TMessage::kModalClosed};
    TModalProbe* first = Push("first");
    TModalProbe* second = Push("second");
    Child(second, "kid", 0, 0, 10, 10);
    TModalProbe* third = Push("third");
    std::string secondId = IdText(second);
    std::string thirdId = IdText(third);
    mTimer.Advance(100);
    unsigned firstTime = first->GetClock()->GetTime();

    mManager->PopModal("nobody");
    EXPECT_EQ(mManager->GetTopModalWindow(), third);
    Take();
    mManager->PopModal(secondId.c_str());
    EXPECT_EQ(Take(), (TLog{"second focus from third", "first focus from second", "kid popped"}));
    EXPECT_EQ(mManager->GetTopModalWindow(), first);
    EXPECT_EQ(first->GetChildren().size(), 0u);
    EXPECT_EQ(Script()->GetWindowStack(), (std::vector<TWindow*>{first}));
    mTimer.Advance(30);
    EXPECT_EQ(first->GetClock()->GetTime(), firstTime + 30);

    Send(TEvent::kCloseRequest);
    EXPECT_EQ(Take(), (TLog{"third deleted", "second deleted", "kid deleted",
                            "listener message 6 " + thirdId,
                            "listener message 6 " + secondId}));

    // By name, the named window and everything above it.
    Push("fourth");
    mManager->PopModal("first");
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
}

TEST_F(WindowManagerTest, KeysGoToTheFocusWindowWhereverThePointerIs) {
    TModalProbe* dialog = Push("dialog", 0, 0, 100, 100);
    TProbe* field = Child(dialog, "field", 0, 0, 10, 10);
    mManager->SetFocus(field);
    Take();
    Send(TEvent::kKeyDown, 500, 400, 'a', TEvent::kControl);
    mManager->SetFocus(nullptr);
    Send(TEvent::kKeyDown, 5, 5, 'b', 0);
    EXPECT_EQ(Take(), (TLog{"field key a 2", "dialog key a 2", "field message 4 raw:a",
                            "dialog message 4 raw:a", "dialog key b 0",
                            "dialog message 4 raw:b"}));
}

namespace {

// A window that opens a screen on Escape's key-down, as the game's pause key does, and closes
// the top one on 'Q'.
class TKeyScreens : public TProbe {
public:
    TKeyScreens(TLog* log, char const* name) : TProbe(log, name) {}
    bool OnKeyDown(char ch, unsigned modifiers) override {
        TProbe::OnKeyDown(ch, modifiers);
        TWindowManager* manager = TWindowManager::GetInstance();
        if (ch == char(TEvent::kEscape)) {
            TModalProbe* opened = new TModalProbe(mLog, "opened");
            manager->PushModal(opened);
        } else if (ch == 'Q') {
            manager->_PopModal();
        }
        return false;
    }
};

}  // namespace

// A key press is its key-down and then its character; a key-down that opened or closed a
// screen has done its work, and its character does not act again on the screen now on top.
TEST_F(WindowManagerTest, TheCharacterOfAKeyDownThatChangedTheScreensIsNotHandedOn) {
    TModalProbe* game = Push("game", 0, 0, 100, 100);
    TKeyScreens* floor = new TKeyScreens(&mLog, "floor");
    floor->Place(0, 0, 10, 10);
    game->AdoptChild(floor, false);
    mManager->SetFocus(floor);
    Take();

    // A key that changes nothing: both reach the focus and bubble to its modal window.
    Send(TEvent::kKeyDown, 0, 0, 'B');
    Send(TEvent::kChar, 0, 0, 'b');
    EXPECT_EQ(Take(), (TLog{"floor key B 0", "game key B 0", "floor message 4 raw:B",
                            "game message 4 raw:B", "floor char 98", "game char 98"}));

    // Escape opens a screen: its character is held back; the next Escape reaches the screen.
    Send(TEvent::kKeyDown, 0, 0, TEvent::kEscape);
    TWindow* opened = mManager->GetTopModalWindow();
    ASSERT_NE(opened, game);
    Send(TEvent::kChar, 0, 0, TEvent::kEscape);
    Send(TEvent::kKeyUp, 0, 0, TEvent::kEscape);
    Send(TEvent::kKeyDown, 0, 0, TEvent::kEscape);
    Send(TEvent::kChar, 0, 0, TEvent::kEscape);
    EXPECT_EQ(Take(), (TLog{"floor key \x1b 0", "opened focus from floor", "game key \x1b 0",
                            "opened message 4 raw:\x1b", "opened keyup \x1b",
                            "opened key \x1b 0", "opened message 4 raw:\x1b",
                            "opened char 27"}));

    // Closed by a key-down: its character does not reach the screen below either, in the
    // Unicode form as well; another character after it does.
    mManager->SetFocus(floor);
    Take();
    std::string const openedId = IdText(opened);
    Send(TEvent::kKeyDown, 0, 0, 'Q');
    EXPECT_EQ(mManager->GetTopModalWindow(), game);
    Send(TEvent::kUnicodeChar, 0, 0, 'q');
    Send(TEvent::kChar, 0, 0, 'x');
    EXPECT_EQ(Take(), (TLog{"floor key Q 0", "game focus from floor", "game key Q 0",
                            "game message 4 raw:Q", "opened deleted",
                            "game message 6 " + openedId, "game char 120"}));
}

TEST_F(WindowManagerTest, ScriptConnection) {
    EXPECT_EQ(Script()->GetWindowType("XSellWindow"), TXSellWindow::ClassId());
    mManager->AddWindowType("Thing", 77);
    EXPECT_EQ(Script()->GetWindowType("Thing"), 77);
    // The previous setting comes back.
    EXPECT_FALSE(mManager->EnableStringTable(true));
    EXPECT_TRUE(Script()->IsStringTableEnabled());
    EXPECT_TRUE(mManager->EnableStringTable(true));

    mManager->DoLuaString(mScreen, "gRan = 7");
    EXPECT_EQ(Script()->GetGlobalNumber("gRan"), 7);
    EXPECT_EQ(Script()->GetWindowStack(), (std::vector<TWindow*>{mScreen}));
    mRoot.WriteFile("res/assets/run.lua", "gRan = 8");
    TFile::ScanForResources();
    mManager->RunScript(mScreen, "run.lua");
    EXPECT_EQ(Script()->GetGlobalNumber("gRan"), 8);

    // The platform task list owns the script.
    EXPECT_TRUE(mPlatform->OrphanTask(Script()));
    mPlatform->AdoptTask(Script());

    // A script attached once the screen exists starts with it as its window.
    TWindowScript* second = new TWindowScript(nullptr);
    mManager->AttachWindowScript(second);
    EXPECT_EQ(second->GetWindowStack(), (std::vector<TWindow*>{mScreen}));
}

TEST_F(WindowManagerTest, DeletingTheManagerDeletesEveryWindowAndListener) {
    Child(mScreen, "w", 0, 0, 10, 10);
    Push("dialog");
    Listener("listener");
    mManager->PostWindowMessage(new TMessage(1000, "never", nullptr));
    Take();
    delete mPlatform;
    mPlatform = nullptr;
    // The pops tell the windows below, then the windows are deleted.
    EXPECT_EQ(Take(), (TLog{"listener deleted", "w popped", "dialog deleted", "w deleted"}));
}

namespace {

class TDueTask : public TAnimTask {
public:
    explicit TDueTask(unsigned delay) : TAnimTask(nullptr) { SetDelay(delay, false, true, false); }
    bool Animate() override { return true; }
};

}  // namespace

TEST_F(WindowManagerTest, IdleWorkIsTheNextTaskOrFrameOrAWaitingMessage) {
    // The screen starts invalid and no frame has been drawn: the first one may come now.
    EXPECT_EQ(mManager->TimeUntilIdleWork(), 0u);
    EXPECT_EQ(mData->TimeUntilIdleWork(), 0u);
    // An idle event tries a frame (none begins without a display); the next is 12 ms on.
    Send(TEvent::kIdle);
    EXPECT_EQ(mManager->TimeUntilIdleWork(), unsigned(TWindowManager::kFrameIntervalMs));
    mTimer.Advance(5);
    EXPECT_EQ(mManager->TimeUntilIdleWork(), 7u);

    // The sooner of the frame and the tasks of the top modal window and of the platform.
    TDueTask* modalTask = new TDueTask(4);
    mScreen->AdoptTask(modalTask);
    EXPECT_EQ(mManager->TimeUntilIdleWork(), 4u);
    TDueTask* platformTask = new TDueTask(2);
    mPlatform->AdoptTask(platformTask);
    EXPECT_EQ(mManager->TimeUntilIdleWork(), 2u);
    EXPECT_EQ(mData->TimeUntilIdleWork(), 2u);

    // A message waiting for delivery is work now.
    mManager->PostWindowMessage(new TMessage(1000, "waiting", nullptr));
    EXPECT_EQ(mManager->TimeUntilIdleWork(), 0u);
    mManager->DispatchMessages();
    EXPECT_EQ(mManager->TimeUntilIdleWork(), 2u);

    // A task of a modal window below the top waits for its window to come back on top.
    Push("dialog");
    EXPECT_EQ(mManager->TimeUntilIdleWork(), 2u);
    EXPECT_TRUE(mPlatform->OrphanTask(platformTask));
    delete platformTask;
    EXPECT_EQ(mManager->TimeUntilIdleWork(), 7u);

    // With drawing suspended nothing is scheduled at all.
    mManager->SetDrawSuspended(true);
    EXPECT_EQ(mManager->TimeUntilIdleWork(), TTask::kUnreadyForever);
    mManager->PopModal("dialog");
    EXPECT_EQ(mManager->TimeUntilIdleWork(), 4u);
}
