// The window script in a running platform: real Lua scripts build real windows, wait for
// messages in the script's coroutine and post messages back through the window manager.
#include "ui/window_script.h"

#include <gtest/gtest.h>

#include <string>

#include "files/string_table.h"
#include "ui/button.h"
#include "ui/image.h"
#include "ui/scrolled_window.h"
#include "ui/slider.h"
#include "ui/text.h"
#include "ui/text_edit.h"
#include "ui/xsell_window.h"
#include "window_fixture.h"

using qztest::TLog;
using qztest::TModalProbe;
using qztest::TProbe;

namespace {

// Window classes made by id, to register as types.
template <int N>
class TKind : public TWindow {
public:
    static int ClassId() {
        static int const sId = qzNewWindowClassId(&Create);
        return sId;
    }
    static TWindow* Create() { return new TKind<N>(); }
    char const* GetTypeName() override { return N == 1 ? "TKind1" : "TKind2"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
};

// Refuses every parent; counts its deletions.
class TRefusing : public TWindow {
public:
    static int ClassId() {
        static int const sId = qzNewWindowClassId(&Create);
        return sId;
    }
    static TWindow* Create() { return new TRefusing(); }
    ~TRefusing() override { ++sDeleted; }
    bool OnNewParent() override { return false; }

    static int sDeleted;
};
int TRefusing::sDeleted = 0;

// A message that tells when it is deleted.
class TWatchedMessage : public TMessage {
public:
    TWatchedMessage(int type, char const* name, bool* deleted)
        : TMessage(type, name, nullptr), mDeleted(deleted) {}
    ~TWatchedMessage() override { *mDeleted = true; }

    bool* mDeleted;
};

// Records every message and command that reaches the waiting script in "gGot": "type name",
// "timeout" when the delay ran out, and "command" when a command came and ran.
char const kWaitLoop[] = R"(
gGot = {}
return function()
    while true do
        local m, c
        if gDelay then m, c = HandleGetMessage(gDelay) else m, c = HandleGetMessage() end
        if m then table.insert(gGot, m.type .. ' ' .. m.name) else table.insert(gGot, 'timeout') end
        if c then c() table.insert(gGot, 'command') end
        if gStop then return end
    end
end
)";

class WindowScriptTest : public qztest::WindowTest {
protected:
    // Runs Lua text with the screen as the current window.
    void Run(std::string const& text) { mManager->DoLuaString(mScreen, text.c_str()); }
    // The text's one result as text, run directly on the script's state (not offered to a
    // waiting script, as texts the window system runs are).
    std::string Lua(std::string const& text) {
        lua_State* L = Script()->GetState();
        int top = lua_gettop(L);
        if (luaL_loadstring(L, text.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            ADD_FAILURE() << text << ": " << lua_tostring(L, -1);
        }
        char const* result = lua_tostring(L, -1);
        std::string value = result ? result : "";
        lua_settop(L, top);
        return value;
    }
    std::string Got() { return Lua("return table.concat(gGot, '|')"); }
    // Delivers the queued messages.
    void Deliver() { Send(TEvent::kCloseRequest); }
    // A command handle on a Lua function of the script's state.
    TLuaFunction* Command(char const* body) {
        lua_State* L = Script()->GetState();
        luaL_loadstring(L, body);
        return new TLuaFunction(L);
    }
    // The rectangle of the window as left,top,right,bottom in its parent.
    static std::string Rect(TWindow* w) {
        TRect r;
        w->GetWindowRect(&r);
        TRect p;
        if (w->GetParent()) {
            w->GetParent()->GetWindowRect(&p);
        }
        return qztest::RectText(TRect(r.left - p.left, r.top - p.top, r.right - p.left,
                                      r.bottom - p.top));
    }
};

TEST_F(WindowScriptTest, TheLuaSideOfTheWindowSystemIsInPlace) {
    // Every function of the window system, each a native function.
    lua_State* L = Script()->GetState();
    char const* const names[] = {
        "PostCreate", "GetLabel", "_RegisterHotkey", "SetLabel", "TagHotKey", "_SetBitmap",
        "SetPosition", "SetCommand", "StripKeyFromLabel", "SetWindowName", "FillRect",
        "GetTimer", "GetConfig", "IsEnabled", "DoSelectLayer", "EnableWindow",
        "GetButtonToggleState", "SetButtonToggleState", "PopWindow", "RealSetFocus",
        "StringToClipboard", "UpdateWindow", "PushModal", "ClearModalChildren",
        "GetWindowDepth", "DoPopModal", "HandleGetMessage", "GenericCreate",
        "CreateNamedMessage", "CreateCloseMessage", "PostMessage", "PostMessageToParent",
        "_GetString", "StartMovie", "IsMoviePlaying", "StopMovie", "ImageLoaded",
        "DestroyWindow", "DoFitToChildren",
        // Added by the window manager, the script base and the game state.
        "SetTopModalOnly", "_ALERT", "DebugOut"};
    for (char const* name : names) {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
    // The window types and the language's constructors.
    struct Type {
        char const* name;
        int id;
    } const types[] = {
        {"Slider", TSlider::ClassId()},      {"Bitmap", TImage::ClassId()},
        {"Button", TButton::ClassId()},
        {"Text", TText::ClassId()},          {"TextEdit", TTextEdit::ClassId()},
        {"Window", TWindow::ClassId()},      {"XSellWindow", TXSellWindow::ClassId()},
    };
    for (Type const& type : types) {
        EXPECT_EQ(Script()->GetWindowType(type.name), type.id) << type.name;
    }
    // The scrolled window registers itself when the game asks it to.
    EXPECT_EQ(Script()->GetWindowType("ScrolledWindow"), 0);
    TScrolledWindow::Register();
    EXPECT_EQ(Script()->GetWindowType("ScrolledWindow"), TScrolledWindow::ClassId());
    EXPECT_EQ(Lua("return type(ScrolledWindow)"), "function");
    EXPECT_EQ(Lua("return type(Window) .. type(DoWindow) .. type(MakeDialog)"),
              "functionfunctionfunction");
    EXPECT_EQ(Script()->GetWaitState(), TWindowScript::kWaitCreated);

    // Message values: fields "type" and "name", nil for anything else.
    EXPECT_EQ(Lua("local m = CreateNamedMessage(1003, 'hello') "
                  "return type(m) .. ' ' .. m.type .. ' ' .. m.name .. ' ' .. tostring(m.x)"),
              "userdata 1003 hello nil");
    lua_pushstring(L, kMessageMetatable);
    lua_rawget(L, LUA_REGISTRYINDEX);
    ASSERT_TRUE(lua_istable(L, -1));
    lua_getfield(L, -1, "__gc");
    EXPECT_TRUE(lua_iscfunction(L, -1));
    lua_pop(L, 2);
}

TEST_F(WindowScriptTest, AFailingFinalizerIsReportedWhenTheScriptGoesAndEndsNothing) {
    testing::internal::CaptureStderr();
    {
        TWindowScript script(nullptr);
        script.DoLuaString("local p = newproxy(true) "
                           "getmetatable(p).__gc = function() error('finalizer boom') end",
                           -1, 0);
    }
    std::string debug = testing::internal::GetCapturedStderr();
    EXPECT_NE(debug.find("Lua error: "), std::string::npos) << debug;
    EXPECT_NE(debug.find("finalizer boom"), std::string::npos) << debug;
    // The window system's own script still runs.
    EXPECT_EQ(Lua("return 'alive'"), "alive");
}

TEST_F(WindowScriptTest, TablesBuildWindowTreesByTypeName) {
    Run("MakeDialog{ Window{ name = 'panel', x = 10, y = 20, w = 100, h = 50,"
        "  Window{ name = 'inner', w = 30, h = 12 } },"
        "  Window{ name = 'second', x = 80000, w = 40, h = 40 } }");
    TWindow* panel = mScreen->GetChildWindow("panel", 1);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Rect(panel), "10,20,110,70");
    TWindow* inner = panel->GetChildWindow("inner", 1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Rect(inner), "0,0,30,12");
    TWindow* second = mScreen->GetChildWindow("second", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Rect(second), "300,0,340,40");  // centred in the 640 pixels of the screen
    // The size of the window made last.
    EXPECT_EQ(Lua("return gDialogWidth .. 'x' .. gDialogHeight"), "40x40");
    EXPECT_EQ(Script()->GetWindowStack(), (std::vector<TWindow*>{mScreen}));

    // A constructor sets the table's type name and returns the entry that builds it.
    EXPECT_EQ(Lua("local t = {} local entry = Window(t) return t.typename .. type(entry)"),
              "Windowfunction");
}

TEST_F(WindowScriptTest, ARegisteredTypeCanBeReplacedAndAnUnknownOneCreatesNothing) {
    mManager->AddWindowType("TextEdit", TKind<1>::ClassId());
    Run("MakeDialog{ TextEdit{ name = 'first' } }");
    mManager->AddWindowType("TextEdit", TKind<2>::ClassId());
    Run("MakeDialog{ TextEdit{ name = 'second' } }");
    EXPECT_STREQ(mScreen->GetChildWindow("first", 1)->GetTypeName(), "TKind1");
    EXPECT_STREQ(mScreen->GetChildWindow("second", 1)->GetTypeName(), "TKind2");
    EXPECT_EQ(Lua("local t = {} TextEdit(t) return t.typename"), "TextEdit");

    // An unregistered name creates nothing, says so, and is then known with no factory.
    size_t children = mScreen->GetChildren().size();
    testing::internal::CaptureStderr();
    Run("DoWindow{ typename = 'Nothing', name = 'ghost' }");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no window type 'Nothing'"),
              std::string::npos);
    EXPECT_EQ(mScreen->GetChildren().size(), children);
    EXPECT_EQ(Script()->GetWindowType("Nothing"), 0);

    // A name that cannot be a Lua function is refused before any Lua text is made of it.
    testing::internal::CaptureStderr();
    mManager->AddWindowType("Bad( x ) end gHacked = 1 function Y", TKind<1>::ClassId());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot name a Lua function"),
              std::string::npos);
    EXPECT_EQ(Lua("return tostring(gHacked)"), "nil");
}

TEST_F(WindowScriptTest, ATableThatMakesNoWindowLeavesItsParentAlone) {
    mManager->AddWindowType("Refusing", TRefusing::ClassId());
    TRefusing::sDeleted = 0;
    testing::internal::CaptureStderr();
    Run("MakeDialog{ Window{ name = 'panel', w = 50, h = 50,"
        "  Refusing{ name = 'refused', Window{ name = 'lost' } },"
        "  function() DoWindow{ typename = 'Unknown', name = 'ghost',"
        "                       Window{ name = 'lost too' } } end,"
        "  Window{ name = 'kept', w = 5, h = 5 } } }");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("refused by its parent"), std::string::npos);
    EXPECT_EQ(TRefusing::sDeleted, 1);  // nobody holds it
    // The children of those tables were made nowhere, the parent kept its name, and the
    // window after them is still the panel's.
    TWindow* panel = mScreen->GetChildWindow("panel", 1);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetChildren().size(), 1u);
    EXPECT_NE(panel->GetChildWindow("kept", 1), nullptr);
    EXPECT_EQ(mScreen->GetChildWindow("lost", -1), nullptr);
    EXPECT_EQ(mScreen->GetChildWindow("lost too", -1), nullptr);
    EXPECT_EQ(Script()->GetWindowStack(), (std::vector<TWindow*>{mScreen}));

    // Without a current window nothing is made.
    Script()->NewModalWindow(nullptr);
    testing::internal::CaptureStderr();
    Lua("Window{ name = 'orphan' }() return ''");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no current window"),
              std::string::npos);
    EXPECT_EQ(mScreen->GetChildWindow("orphan", -1), nullptr);
    EXPECT_EQ(Script()->GetWindowStack(), (std::vector<TWindow*>{nullptr}));
}

TEST_F(WindowScriptTest, TheWindowStackKeepsItsBottomEntry) {
    TProbe* a = Child(mScreen, "a", 0, 0, 10, 10);
    Script()->NewModalWindow(mScreen);
    Script()->PushWindow(a);
    Script()->PopWindow();
    Script()->PopWindow();
    EXPECT_EQ(Script()->GetWindowStack(), (std::vector<TWindow*>{mScreen}));
    Run("PopWindow() PopWindow()");
    EXPECT_EQ(Script()->GetWindowStack(), (std::vector<TWindow*>{mScreen}));
}

TEST_F(WindowScriptTest, PushModalOpensANamedModalWindowAndGivesItsId) {
    std::string id = Lua("return PushModal('dialog')");
    TWindow* top = mManager->GetTopModalWindow();
    ASSERT_NE(top, mScreen);
    EXPECT_EQ(top->GetName(), str("dialog"));
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(id, str::getFormatted("%8x", top->GetId()).c_str());
    EXPECT_EQ(Script()->GetWindowStack(), (std::vector<TWindow*>{top}));
    EXPECT_EQ(Lua("return GetWindowDepth()"), "2");

    // A close message named after the current window pops it.
    Lua("PostMessage(CreateCloseMessage())");
    Deliver();
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    EXPECT_EQ(Lua("return GetWindowDepth()"), "1");

    Lua("PushModal('one') PushModal('two')");
    Lua("DoPopModal('one')");
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
}

TEST_F(WindowScriptTest, AWaitingScriptIsResumedWithEachMessage) {
    Run(kWaitLoop);
    EXPECT_EQ(Script()->GetWaitState(), TWindowScript::kWaitForMessage);
    EXPECT_TRUE(Script()->CoroutineActive());
    // Paused: only a message wakes it.
    EXPECT_EQ(Script()->GetTimeUntilReady(), -1);

    mManager->PostWindowMessage(new TMessage(1000, "hello", nullptr));
    mManager->PostWindowMessage(new TMessage(TMessage::kButtonPress, "ok", nullptr));
    Deliver();
    EXPECT_EQ(Got(), "1000 hello|3 ok");
    EXPECT_EQ(Queued(), (TLog{}));

    Lua("gStop = true");
    Lua("PostMessage(CreateNamedMessage(1002, 'last'))");
    Deliver();
    EXPECT_EQ(Got(), "1000 hello|3 ok|1002 last");
    EXPECT_FALSE(Script()->CoroutineActive());
    // Anything else now queues.
    mManager->PostWindowMessage(new TMessage(1004, "later", nullptr));
    Deliver();
    EXPECT_EQ(Queued(), (TLog{"1004 later"}));
}

TEST_F(WindowScriptTest, AWaitingScriptBuildsWindowsWhenItWakes) {
    Run(R"(
return function()
    local m = HandleGetMessage()
    MakeDialog{ Window{ name = m.name, w = 25, h = 15 } }
    gSize = gDialogWidth .. 'x' .. gDialogHeight
    HandleGetMessage()
end
)");
    // Registering a type while the script waits leaves the wait alone.
    mManager->AddWindowType("Late", TKind<1>::ClassId());
    EXPECT_EQ(Lua("return type(Late)"), "function");
    EXPECT_EQ(Script()->GetWaitState(), TWindowScript::kWaitForMessage);
    EXPECT_EQ(Lua("return tostring(gSize)"), "nil");

    mManager->PostWindowMessage(new TMessage(1000, "woken", nullptr));
    Deliver();
    TWindow* woken = mScreen->GetChildWindow("woken", 1);
    ASSERT_NE(woken, nullptr);
    EXPECT_EQ(Rect(woken), "0,0,25,15");
    EXPECT_EQ(Lua("return gSize"), "25x15");
    EXPECT_TRUE(Script()->CoroutineActive());
}

TEST_F(WindowScriptTest, ThePostedValueItselfComesBack) {
    Run(R"(
gSame = {}
return function()
    gMine = CreateNamedMessage(1001, 'mine')
    PostMessage(gMine)
    local m = HandleGetMessage()
    table.insert(gSame, rawequal(m, gMine))
    PostMessage(7)
    PostMessage(CreateNamedMessage(1002, 'other'))
    m = HandleGetMessage()
    table.insert(gSame, rawequal(m, gMine))
end
)");
    testing::internal::CaptureStderr();
    Deliver();
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("PostMessage: the value is not a message"),
        std::string::npos);
    EXPECT_EQ(Lua("return tostring(gSame[1]) .. tostring(gSame[2])"), "truefalse");
}

TEST_F(WindowScriptTest, ADelayEndsTheWaitWithNothing) {
    Lua("gDelay = 50");
    Run(kWaitLoop);
    EXPECT_EQ(Script()->GetTimeUntilReady(), -50);
    mTimer.Advance(49);
    mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
    EXPECT_EQ(Got(), "");
    mTimer.Advance(1);
    mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
    EXPECT_EQ(Got(), "timeout");
    // A fractional delay is truncated.
    Lua("gDelay = 20.9");
    mTimer.Advance(50);
    mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
    EXPECT_EQ(Script()->GetTimeUntilReady(), -20);
}

TEST_F(WindowScriptTest, MessagesAndCommandsQueueWhileNoScriptWaits) {
    TLuaFunction* command = Command("gRan = (gRan or 0) + 1");
    lua_State* L = Script()->GetState();
    int top = lua_gettop(L);
    EXPECT_TRUE(Script()->OnMessage(new TMessage(1000, "first", nullptr), nullptr));
    EXPECT_TRUE(Script()->OnMessage(new TMessage(1001, "second", nullptr), command));
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(Queued(), (TLog{"1000 first", "1001 second"}));
    EXPECT_EQ(Lua("return #gCommandQueue .. type(gCommandQueue[1]) .. tostring(gRan)"),
              "1functionnil");
    EXPECT_EQ(Lua("return tostring(gMessageToQueue) .. tostring(gMessageCommand)"), "nilnil");
    // A command alone queues a command-only message with it.
    EXPECT_TRUE(Script()->OnMessage(nullptr, command));
    EXPECT_EQ(Queued().back(), "8 ");
    delete command;
}

TEST_F(WindowScriptTest, ACommandReachesTheWaitingScriptWithItsMessage) {
    Run(kWaitLoop);
    TLuaFunction* command = Command("gRan = coroutine.running() ~= nil");
    lua_State* L = Script()->GetState();
    int top = lua_gettop(L);
    EXPECT_TRUE(Script()->OnMessage(new TMessage(TMessage::kButtonPress, "ok", nullptr), command));
    // Without a message: a new command-only message with an empty name.
    EXPECT_TRUE(Script()->OnMessage(nullptr, command));
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(Got(), "3 ok|command|8 |command");
    EXPECT_EQ(Lua("return tostring(gRan)"), "true");
    delete command;
}

TEST_F(WindowScriptTest, AScriptSuspendedElsewhereTakesNoMessageButRunsTheCommand) {
    Run("return function() coroutine.yield() gResumed = true end");
    ASSERT_TRUE(Script()->CoroutineActive());
    EXPECT_EQ(Script()->GetWaitState(), TWindowScript::kWaitCreated);
    TLuaFunction* command = Command("gRan = coroutine.running() == nil");
    TMessage* message = new TMessage(1000, "left", nullptr);
    EXPECT_FALSE(Script()->OnMessage(message, command));
    delete message;  // still the caller's
    EXPECT_EQ(Lua("return tostring(gRan) .. tostring(gResumed)"), "truenil");
    // A failing command is reported and changes nothing.
    TLuaFunction* failing = Command("error('no luck')");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Script()->OnMessage(nullptr, failing));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no luck"), std::string::npos);
    EXPECT_TRUE(Script()->CoroutineActive());
    delete failing;
    delete command;
}

TEST_F(WindowScriptTest, AFailedResumeEndsTheWait) {
    Run("return function() HandleGetMessage() error('broken') end");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Script()->OnMessage(new TMessage(1000, "m", nullptr), nullptr));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lua_resume ERROR"), std::string::npos);
    EXPECT_NE(err.find("broken"), std::string::npos);
    EXPECT_EQ(Script()->GetWaitState(), TWindowScript::kWaitFailed);
    EXPECT_FALSE(Script()->CoroutineActive());
    EXPECT_EQ(Script()->GetTimeUntilReady(), -1);
    // The next script starts afresh.
    Run(kWaitLoop);
    EXPECT_EQ(Script()->GetWaitState(), TWindowScript::kWaitForMessage);
}

TEST_F(WindowScriptTest, AScriptRunWhileOneWaitsRunsInsideTheWait) {
    Run(kWaitLoop);
    Run("gInside = coroutine.running() ~= nil");
    EXPECT_EQ(Lua("return tostring(gInside)"), "true");
    // The wait saw nil and the function, which it ran as a command.
    EXPECT_EQ(Got(), "timeout|command");
    EXPECT_EQ(Script()->GetWaitState(), TWindowScript::kWaitForMessage);

    // Outside a coroutine there is nothing to wait in.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Lua("return select('#', HandleGetMessage(5))"), "0");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("HandleGetMessage"),
              std::string::npos);
}

TEST_F(WindowScriptTest, LuaOwnsTheMessagesItHolds) {
    bool deleted = false;
    EXPECT_TRUE(Script()->OnMessage(new TWatchedMessage(1000, "kept", &deleted), nullptr));
    Lua("collectgarbage() return ''");
    EXPECT_FALSE(deleted);  // the queue holds it
    Lua("gMessageQueue = {} collectgarbage() return ''");
    EXPECT_TRUE(deleted);

    // A value posted from Lua lives while its message travels; the wrapper that carried it
    // back is gone once the script has the value.
    Run(kWaitLoop);
    Lua("PostMessage(CreateNamedMessage(1005, 'travel')) collectgarbage() return ''");
    Deliver();
    EXPECT_EQ(Got(), "1005 travel");
}

TEST_F(WindowScriptTest, PostingToTheParentOfTheTopModalWindow) {
    TModalProbe* dialog = Push("dialog", 0, 0, 100, 100);
    dialog->mTakes = {1006};
    TModalProbe* inner = Push("inner", 0, 0, 50, 50);
    (void)inner;
    Take();
    Lua("PostMessageToParent(CreateNamedMessage(1006, 'up'))");
    Deliver();
    EXPECT_EQ(Take(), (TLog{"dialog message 1006 up"}));
}

TEST_F(WindowScriptTest, AKeptMessageWhoseWindowIsGoneTravelsUntargeted) {
    TProbe* w = Child(mScreen, "w", 0, 0, 10, 10);
    Run(R"(
return function()
    gKept = HandleGetMessage()
    HandleGetMessage()
end
)");
    w->SendWindowMessage(new TMessage(1007, "kept", w));
    ASSERT_EQ(Lua("return gKept.name"), "kept");
    mScreen->OrphanChild(w);
    mManager->SafeDestroyWindow(w);
    Deliver();  // deletes w
    TProbe* other = Child(mScreen, "other", 0, 0, 10, 10);
    other->mTakes = {1007};
    mManager->SetFocus(other);
    Take();
    Lua("PostMessage(gKept)");
    Deliver();
    EXPECT_EQ(Take(), (TLog{"other message 1007 kept"}));
}

TEST_F(WindowScriptTest, WindowsFoundByName) {
    TModalProbe* lower = Push("lower", 0, 0, 200, 200);
    TProbe* shared = Child(lower, "shared", 0, 0, 10, 10);
    TModalProbe* dialog = Push("dialog", 0, 0, 100, 100);
    TProbe* panel = Child(dialog, "panel", 0, 0, 50, 50);
    TProbe* field = Child(panel, "field", 5, 5, 10, 10);
    Take();

    // Shown and hidden along the chain of modal windows, top first.
    EXPECT_EQ(Lua("return tostring(EnableWindow('shared', false))"), "true");
    EXPECT_FALSE(shared->GetFlags() & TWindow::kWindowEnabled);
    EXPECT_EQ(Lua("return tostring(EnableWindow('panel', false))"), "true");
    EXPECT_FALSE(panel->GetFlags() & TWindow::kWindowEnabled);
    Lua("EnableWindow('panel', true)");
    EXPECT_TRUE(panel->GetFlags() & TWindow::kWindowEnabled);
    EXPECT_EQ(Lua("return tostring(EnableWindow('nobody', true))"), "false");

    // Placement codes resolve in the parent: centred in the 50 pixels of the panel.
    Lua("SetPosition('field', 80000, 3)");
    EXPECT_EQ(Rect(field), "20,3,30,13");
    Lua("SetPosition('nobody', 1, 1)");

    // The focus goes to the named window of the current window, or to none.
    Lua("RealSetFocus('field')");
    EXPECT_EQ(mManager->GetFocus(), field);
    EXPECT_EQ(Take(), (TLog{"field focus from dialog"}));
    Lua("RealSetFocus('nobody')");
    EXPECT_EQ(mManager->GetFocus(), nullptr);

    // Renaming and fitting act on the current window.
    Script()->PushWindow(panel);
    Lua("SetWindowName('renamed') DoFitToChildren()");
    Script()->PopWindow();
    EXPECT_EQ(panel->GetName(), str("renamed"));

    EXPECT_EQ(Lua("return GetLabel('nobody')"), "nobody_is_not_found");
    EXPECT_EQ(Lua("return GetWindowDepth()"), "3");
}

TEST_F(WindowScriptTest, DestroyingAndClearingWindows) {
    TModalProbe* dialog = Push("dialog", 10, 10, 100, 100);
    TProbe* panel = Child(dialog, "panel", 0, 0, 50, 50);
    Child(panel, "field", 0, 0, 10, 10);
    Take();
    Script()->PushWindow(panel);
    Lua("DestroyWindow('panel')");
    // The destroyed window left the stack with its parent's orphaning.
    EXPECT_EQ(Script()->GetWindowStack(), (std::vector<TWindow*>{dialog}));
    EXPECT_TRUE(dialog->GetChildren().empty());
    Deliver();
    EXPECT_EQ(Take(), (TLog{"panel deleted", "field deleted"}));

    // A modal window on the stack is popped rather than left half-destroyed.
    TModalProbe* inner = Push("inner", 0, 0, 20, 20);
    (void)inner;
    Lua("DestroyWindow('inner')");
    EXPECT_EQ(mManager->GetTopModalWindow(), dialog);
    Deliver();

    Child(dialog, "a", 0, 0, 10, 10);
    Child(dialog, "b", 0, 0, 10, 10);
    Take();
    Lua("ClearModalChildren()");
    EXPECT_TRUE(dialog->GetChildren().empty());
    EXPECT_EQ(Rect(dialog), "0,0,0,0");
    Deliver();
    EXPECT_EQ(Take(), (TLog{"b deleted", "a deleted"}));
}

TEST_F(WindowScriptTest, HotkeyLabels) {
    struct Case {
        char const* lua;
        char const* result;
    } const cases[] = {
        {"return TagHotKey('@S', 'Save', 'x')", "<u>S</u>ave"},
        {"return TagHotKey('@s', 'Save', 'x')", "<u>S</u>ave"},
        {"return TagHotKey('@v', 'Save', 'x')", "Sa<u>v</u>e"},
        {"return TagHotKey('x', 'Save', 'x')", "Save"},
        {"return TagHotKey('', 'Save', 'x')", "Save"},
        {"return table.concat({StripKeyFromLabel('&Save')}, '|')", "Save|@S"},
        {"return table.concat({StripKeyFromLabel('Qu&it')}, '|')", "Quit|@i"},
        {"return table.concat({StripKeyFromLabel('Save')}, '|')", "Save|"},
        {"return table.concat({StripKeyFromLabel('&\xc3\xa9t\xc3\xa9')}, '|')",
         "\xc3\xa9t\xc3\xa9|"},
        {"return table.concat({StripKeyFromLabel('end&')}, '|')", "end|"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Lua(c.lua), c.result) << c.lua;
    }
}

TEST_F(WindowScriptTest, StringsConfigurationAndTime) {
    mPlatform->GetStringTable()->MergeSheet(
        "<Workbook><Worksheet><Table><Row><Cell><Data>GREET</Data></Cell>"
        "<Cell><Data>Hello %1%, %2%</Data></Cell></Row></Table></Worksheet></Workbook>");
    EXPECT_EQ(Lua("return _GetString('GREET', 'Ann', ']] x', '', '', '')"), "Hello Ann, ]] x");
    EXPECT_EQ(Lua("return _GetString('#as it is', '', '', '', '', '')"), "as it is");
    TPlatform::SetConfig("colour", "blue");
    TPlatform::SetConfig("flag", "2");
    EXPECT_EQ(Lua("return GetConfig('colour', 'red') .. GetConfig('none', 'red') .. "
                  "tostring(IsEnabled('flag')) .. tostring(IsEnabled('none'))"),
              "bluered" "truefalse");
    EXPECT_EQ(Lua("return GetTimer()"), std::to_string(mPlatform->Timer()));
    EXPECT_EQ(Lua("return tostring(StringToClipboard('x'))"), "false");
    EXPECT_FALSE(Script()->EnableStringTable(true));
    EXPECT_TRUE(Script()->EnableStringTable(false));
}

TEST_F(WindowScriptTest, ACloseRequestWithoutAMovieChangesNothing) {
    Run(kWaitLoop);
    Script()->CloseRequested();
    EXPECT_EQ(Got(), "");
    EXPECT_TRUE(Script()->CoroutineActive());
    // No movie can play on this platform: the script takes its still-image path.
    mRoot.WriteFile("res/assets/movies/intro.swf", "FWS");
    TFile::ScanForResources();
    EXPECT_EQ(Lua("return tostring(StartMovie('', false, false)) .."
                  "tostring(StartMovie('movies/intro.swf', true, false)) .."
                  "tostring(IsMoviePlaying())"),
              "falsefalsefalse");
    EXPECT_EQ(Script()->GetMovie(), nullptr);
    Lua("StopMovie()");
}

// A dialog of widgets made by a script, as screens are.
char const kWidgets[] = R"(
PushModal('widgets')
MakeDialog{ Window{ name = 'box', w = 300, h = 200,
    Text{ name = 'title', w = 200, h = 20, label = 'Hello' },
    Button{ name = 'ok', y = 30, w = 40, h = 20,
        Text{ name = 'label', w = 40, h = 20, label = 'OK' } },
    Button{ name = 'toggle', type = kToggle or 1, y = 60, w = 40, h = 20 } } }
)";

TEST_F(WindowScriptTest, LabelsOfTextsAndButtonsAreReadAndWrittenAsValues) {
    Lua(kWidgets);
    EXPECT_EQ(Lua("return GetLabel('title') .. '|' .. GetLabel('ok')"), "Hello|OK");
    // Any text, "]]" and quotes included, reaches the window as it was given.
    Lua("SetLabel('title', \"a ]] b ' c\") SetLabel('ok', ']]')");
    EXPECT_EQ(Lua("return GetLabel('title') .. '|' .. GetLabel('ok')"), "a ]] b ' c|]]");
    EXPECT_EQ(Lua("return GetLabel('box')"), "box_is_not_a_TText_window_or_TButton");
    Lua("SetLabel('box', 'x') SetLabel('nobody', 'x')");
    EXPECT_EQ(mManager->GetTopModalWindow()->GetChildWindow("box", -1)->GetName(), str("box"));
    // Without a top modal window there is nothing to read.
    mManager->PopModal("widgets");
    mManager->_PopModal();
    EXPECT_EQ(mManager->GetTopModalWindow(), nullptr);
    EXPECT_EQ(Lua("return GetLabel('title')"), "");
}

TEST_F(WindowScriptTest, ToggleStatesAcrossStackedModalWindows) {
    Lua(kWidgets);
    TWindow* lower = mManager->GetTopModalWindow();
    Lua(kWidgets);
    TWindow* upper = mManager->GetTopModalWindow();
    auto* lowerToggle = TWindow::GetCast<TButton>(
        lower->GetChildWindow("box", 1)->GetChildWindow("toggle", -1));
    auto* upperToggle = TWindow::GetCast<TButton>(upper->GetChildWindow("toggle", -1));
    ASSERT_NE(lowerToggle, nullptr);
    ASSERT_NE(upperToggle, nullptr);
    ASSERT_NE(lowerToggle, upperToggle);

    Lua("SetButtonToggleState('toggle', true)");
    EXPECT_TRUE(lowerToggle->IsOn());
    EXPECT_TRUE(upperToggle->IsOn());
    upperToggle->SetOn(false);
    EXPECT_EQ(Lua("return tostring(GetButtonToggleState('toggle'))"), "false");
    // Found first in the upper window, a window that is no button decides too.
    EXPECT_EQ(Lua("return tostring(GetButtonToggleState('box'))"), "false");
    EXPECT_EQ(Lua("return tostring(GetButtonToggleState('nobody'))"), "false");
    upperToggle->SetOn(true);
    EXPECT_EQ(Lua("return tostring(GetButtonToggleState('toggle'))"), "true");
}

TEST_F(WindowScriptTest, AButtonCommandSetFromLuaRunsInTheWaitingScript) {
    Lua(kWidgets);
    TWindow* top = mManager->GetTopModalWindow();
    auto* ok = TWindow::GetCast<TButton>(top->GetChildWindow("ok", -1));
    ASSERT_NE(ok, nullptr);
    Lua("SetCommand('ok', function() gPressed = GetButtonName() .. ' ' .."
        "    tostring(coroutine.running() ~= nil) end)"
        "SetCommand('box', function() end) SetCommand('nobody', function() end)");
    Run(kWaitLoop);
    ok->Press();
    Deliver();
    EXPECT_EQ(Lua("return gPressed"), "ok true");
    EXPECT_EQ(Got(), "8 LuaAction:ok|command|3 ok");

    // Hotkeys go to the top modal window; an empty one is not registered.
    Lua("_RegisterHotkey('@x', 'ok') _RegisterHotkey('', 'toggle')");
    auto* modal = TWindow::GetCast<TModalWindow>(top);
    ASSERT_EQ(modal->GetHotkeys().size(), 1u);
    EXPECT_EQ(modal->GetHotkeys().begin()->second, str("ok"));
}

TEST_F(WindowScriptTest, EnablingAndLayersOfButtons) {
    Lua(kWidgets);
    TWindow* top = mManager->GetTopModalWindow();
    auto* ok = TWindow::GetCast<TButton>(top->GetChildWindow("ok", -1));
    ok->SetState(TButton::kHover);
    Lua("EnableWindow('ok', false)");
    EXPECT_EQ(ok->GetMouseState(), TButton::kNormal);
    EXPECT_FALSE(ok->GetFlags() & TWindow::kWindowEnabled);

    Script()->PushWindow(ok);
    Lua("DoSelectLayer(2)");
    EXPECT_EQ(ok->GetCurrentLayer(), 2);
    Script()->PopWindow();
    Lua("DoSelectLayer(1)");  // the dialog is no layered window
    EXPECT_EQ(ok->GetCurrentLayer(), 2);
}

}  // namespace
