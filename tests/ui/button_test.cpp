// Layered windows and buttons made from Lua tables, driven by real mouse events through the
// window manager: layers per state, push, toggle and radio buttons, the messages a press
// sends, close buttons, Lua commands run inside a waiting script, and sounds.
#include "ui/button.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sound/sound.h"
#include "ui/message.h"
#include "widget_fixture.h"

using qztest::Layer;
using qztest::Shown;
using qztest::TListenerProbe;
using qztest::TLog;
using qztest::TModalProbe;
using qztest::TProbe;

namespace {

TWindow* Named(char const* name) {
    TWindow* window = new TWindow();
    window->SetName(name);
    return window;
}

// An engine action that records the button and may pop the button's dialog.
class TRecordingAction : public TButton::Action {
public:
    TRecordingAction(TLog* log, char const* popName) : mLog(log), mPop(popName) {}
    void DoAction(TButton* button) override {
        mLog->push_back(std::string("action ") + button->GetName().c_str());
        if (mPop.length() > 0) {
            TWindowManager::GetInstance()->PopModal(mPop);
        }
    }

    TLog* mLog;
    str mPop;
};

// A parent that notes the on state of its child "toggle" when a message arrives.
class TStateProbe : public TProbe {
public:
    TStateProbe(TLog* log) : TProbe(log, "states") {}
    bool OnMessage(TMessage* m) override {
        TButton* toggle = GetCast<TButton>(GetChildWindow("toggle", 1));
        Log("message " + std::to_string(m->mType) + (toggle && toggle->IsOn() ? " on" : " off"));
        return true;
    }
};

}  // namespace

TEST(LayeredWindow, ShowsOneLayerAtATime) {
    TLayeredWindow layered(3);
    TWindow* a = Named("a");
    layered.AdoptChild(a, false);  // layer 0
    layered.SetCurrentLayer(1);
    TWindow* b = Named("b");
    layered.AdoptChild(b, false);
    layered.SetCurrentLayer(TLayeredWindow::kAllLayers);
    TWindow* c = Named("c");
    layered.AdoptChild(c, false);
    EXPECT_EQ(Layer(&layered, 0), "c a");
    EXPECT_EQ(Layer(&layered, 1), "c b");
    EXPECT_EQ(Layer(&layered, 2), "c");

    layered.SetCurrentLayer(2);
    EXPECT_EQ(Shown(&layered), "c");
    layered.SetCurrentLayer(0);
    EXPECT_EQ(Shown(&layered), "c a");
    // All layers show layer 0's list, which holds what was adopted for all of them.
    layered.SetCurrentLayer(1);
    layered.SetCurrentLayer(TLayeredWindow::kAllLayers);
    EXPECT_EQ(Shown(&layered), "c a");

    layered.OrphanChild(c);
    EXPECT_EQ(Layer(&layered, 0), "a");
    EXPECT_EQ(Layer(&layered, 1), "b");
    EXPECT_EQ(Layer(&layered, 2), "");
    delete c;

    testing::internal::CaptureStderr();
    layered.SetCurrentLayer(3);
    layered.SetCurrentLayer(-2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("has no layer 3"), std::string::npos);
    EXPECT_EQ(layered.GetCurrentLayer(), TLayeredWindow::kAllLayers);
}

class ButtonTest : public qztest::WidgetTest {};

TEST_F(ButtonTest, StyleKeysSetTypeMarksAndOnState) {
    TButton* plain = Button(mPanel, "{name = 'plain', w = 50, h = 20}");
    EXPECT_EQ(plain->GetType(), TButton::kPush);
    EXPECT_FALSE(plain->IsOn() || plain->IsClose() || plain->IsDefault() || plain->IsCancel() ||
                 plain->IsSendToParent());
    EXPECT_FALSE(plain->GetFlags() & TButton::kGroupStartFlag);
    EXPECT_EQ(plain->GetWindowWidth(), 50u);
    EXPECT_EQ(plain->GetCommand(), nullptr);

    TButton* full = Button(mPanel,
                           "{name = 'full', type = 17, on = true, close = true, default = 1,"
                           " cancel = true, sendToParent = true, beginGroup = true,"
                           " command = function() end, w = 50, h = 20}");
    EXPECT_EQ(full->GetType(), TButton::kToggle);  // the low four bits
    EXPECT_TRUE(full->IsOn() && full->IsClose() && full->IsDefault() && full->IsCancel() &&
                full->IsSendToParent());
    EXPECT_TRUE(full->GetFlags() & TButton::kGroupStartFlag);
    EXPECT_NE(dynamic_cast<TButton::LuaAction*>(full->GetCommand()), nullptr);
    EXPECT_EQ(full->GetMouseState(), TButton::kNormal);
    EXPECT_EQ(full->GetCurrentLayer(), 1);  // on, normal
}

TEST_F(ButtonTest, GraphicsFillTheLayersAndEmptyEntriesRepeatTheImageBefore) {
    // The textures do not load here: their image windows are made all the same.
    testing::internal::CaptureStderr();
    TButton* push = Button(mPanel, "{name = 'push', graphics = {'n', 'p', 'h', 'extra'}}");
    TButton* toggle = Button(mPanel, "{name = 'toggle', type = 1, graphics = {'off', 'on'}}");
    TButton* late = Button(mPanel, "{name = 'late', type = 2, graphics = {'', 'on', '', 'x'}}");
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(push->GetChildren().size(), 3u);  // three images for a push button
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(Layer(push, i), "image" + std::to_string(i));
    }
    EXPECT_EQ(Layer(push, 3), "");
    EXPECT_EQ(Layer(toggle, 0), "image0");
    for (unsigned i = 1; i < 4; ++i) {
        EXPECT_EQ(Layer(toggle, i), "image1") << i;
    }
    EXPECT_EQ(Layer(late, 0), "");
    EXPECT_EQ(Layer(late, 1), "image1");
    EXPECT_EQ(Layer(late, 2), "image1");
    EXPECT_EQ(Layer(late, 3), "image3");
    // Normal again after PostChildrenInit: layer 0 shows.
    EXPECT_EQ(Shown(push), "image0");
    EXPECT_EQ(Shown(toggle), "image0");
    EXPECT_EQ(Shown(late), "");
    EXPECT_NE(TWindow::GetCast<TImage>(push->GetChildWindow("image1", 1)), nullptr);
}

TEST_F(ButtonTest, ChildrenMadeAfterInitBelongToEveryLayer) {
    testing::internal::CaptureStderr();
    TButton* button = Button(mPanel, "{name = 'b', graphics = {'n', 'p', 'h'}}", AddLabel);
    testing::internal::GetCapturedStderr();
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(Layer(button, i), "label image" + std::to_string(i));
    }
    EXPECT_EQ(Layer(button, 3), "label");
    EXPECT_EQ(button->GetLabel(), str("OK"));
    button->SetLabel("Go");
    EXPECT_EQ(button->GetLabel(), str("Go"));

    TButton* bare = Button(mPanel, "{name = 'bare', w = 10, h = 10}");
    bare->SetLabel("Go");
    EXPECT_EQ(bare->GetLabel(), str(""));
}

TEST_F(ButtonTest, PushButtonFollowsTheMouseAndPressesOnRelease) {
    TButton* ok = Button(mPanel, "{name = 'ok', x = 20, y = 30, w = 50, h = 20}");
    // The button's screen rectangle is (30, 40) to (80, 60).
    Move(35, 45);
    EXPECT_EQ(ok->GetMouseState(), TButton::kHover);
    EXPECT_TRUE(mManager->IsMouseListener(ok));
    EXPECT_EQ(ok->GetCurrentLayer(), 2);
    Down(35, 45);
    EXPECT_EQ(ok->GetMouseState(), TButton::kPressed);
    EXPECT_EQ(ok->GetCurrentLayer(), 1);
    EXPECT_EQ(Messages(), (TLog{}));
    Up(36, 46);
    EXPECT_EQ(Messages(), (TLog{"panel message 3 ok"}));
    EXPECT_EQ(ok->GetMouseState(), TButton::kHover);

    // Leaving: normal and no longer listening; the click elsewhere reaches nothing else.
    Move(200, 200);
    EXPECT_EQ(ok->GetMouseState(), TButton::kNormal);
    EXPECT_FALSE(mManager->IsMouseListener(ok));
    Take();

    // Pressed, dragged off and released: no press.
    Move(35, 45);
    Down(35, 45);
    Move(100, 45);
    EXPECT_EQ(ok->GetMouseState(), TButton::kNormal);
    Up(100, 45);
    Move(79, 59);
    Up(79, 59);  // a release over a hovered button that was not pressed
    TLog log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "panel message 3 ok"), 0);
    EXPECT_EQ(ok->GetMouseState(), TButton::kHover);

    // A hidden button is not hit; the click goes to the panel.
    Move(200, 200);
    ok->SetFlags(ok->GetFlags() & ~unsigned(TWindow::kWindowEnabled));
    Take();
    Click(35, 45);
    EXPECT_EQ(ok->GetMouseState(), TButton::kNormal);
    log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "panel message 3 ok"), 0);
    EXPECT_NE(std::find(log.begin(), log.end(), "panel down 25,35"), log.end());
}

TEST_F(ButtonTest, ToggleFlipsAfterItsMessageIsPostedButBeforeItArrives) {
    TStateProbe* states = new TStateProbe(&mLog);
    states->Place(0, 0, 300, 200);
    mPanel->AdoptChild(states, false);
    TButton* toggle = Button(states, "{name = 'toggle', type = 1, x = 0, y = 0, w = 40, h = 40}");
    Click(20, 20);
    EXPECT_EQ(Messages(), (TLog{"states message 3 on"}));
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_EQ(toggle->GetCurrentLayer(), 3);  // on, hover
    Move(250, 150);
    EXPECT_EQ(toggle->GetCurrentLayer(), 1);  // on, normal
    Down(20, 20);
    EXPECT_EQ(toggle->GetCurrentLayer(), 0);  // on and pressed shows layer 0
    Up(20, 20);
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_EQ(toggle->GetCurrentLayer(), 2);  // off, hover
    Take();
}

TEST_F(ButtonTest, RadioButtonSwitchesOffItsGroupOnly) {
    // Groups: a b c | d e, made in that order; "c" is made after "b" is turned on.
    TButton* a = Button(mPanel, "{name = 'a', type = 2, beginGroup = true, on = true}");
    TButton* b = Button(mPanel, "{name = 'b', type = 2}");
    TButton* d = nullptr;
    b->SetOn(true);
    EXPECT_FALSE(a->IsOn());
    TButton* c = Button(mPanel, "{name = 'c', type = 2, on = true}");
    EXPECT_FALSE(b->IsOn());
    d = Button(mPanel, "{name = 'd', type = 2, beginGroup = true, on = true}");
    TButton* e = Button(mPanel, "{name = 'e', type = 2}");
    EXPECT_TRUE(c->IsOn());  // d started its own group
    EXPECT_TRUE(d->IsOn());

    a->SetOn(true);  // switches off c, a button made after it
    EXPECT_TRUE(a->IsOn());
    EXPECT_FALSE(b->IsOn() || c->IsOn());
    EXPECT_TRUE(d->IsOn());
    e->SetOn(true);
    EXPECT_FALSE(d->IsOn());
    EXPECT_TRUE(a->IsOn());
    e->SetOn(false);  // turning off touches nobody else
    EXPECT_TRUE(a->IsOn());
    EXPECT_FALSE(d->IsOn() || e->IsOn());

    // A press turns a radio button on; pressing it again keeps it on.
    EXPECT_TRUE(b->Press());
    EXPECT_TRUE(b->IsOn());
    EXPECT_FALSE(a->IsOn());
    EXPECT_TRUE(b->Press());
    EXPECT_TRUE(b->IsOn());

    // Without any group start before it, nothing is switched off.
    TProbe* loose = Child(mDialog, "loose", 0, 0, 10, 10);
    TButton* x = Button(loose, "{name = 'x', type = 2, on = true}");
    TButton* y = Button(loose, "{name = 'y', type = 2}");
    y->SetOn(true);
    EXPECT_TRUE(x->IsOn() && y->IsOn());
    Take();
}

TEST_F(ButtonTest, CloseButtonClosesItsDialogBeforeItsOwnMessage) {
    TListenerProbe* listener = new TListenerProbe(&mLog, "listener");
    mManager->AdoptMessageListener(listener);
    TButton* close = Button(mPanel, "{name = 'closer', close = true, w = 40, h = 40}");
    Click(20, 20);
    str id = mDialog->GetIdText();
    // The close message pops the dialog; the button's message, aimed at a window that went
    // with it, then travels untargeted.
    TLog log;
    for (std::string const& line : Take()) {
        if (line.rfind("listener", 0) == 0) {
            log.push_back(line);
        }
    }
    EXPECT_EQ(log, (TLog{std::string("listener message 1 ") + id.c_str(),
                         "listener message 3 closer"}));
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    lua_getglobal(L(), "gReturnValue");
    EXPECT_STREQ(lua_tostring(L(), -1), "closer");
    lua_pop(L(), 1);
    (void)close;
}

TEST_F(ButtonTest, SendToParentAimsAtTheWindowBelowTheTopModal) {
    // The dialog of the fixture is below this one.
    TModalProbe* top = Push("top", 0, 0, 200, 200);
    TButton* button = Button(top, "{name = 'up', sendToParent = true, w = 40, h = 40}");
    Take();
    Click(20, 20);
    EXPECT_EQ(Messages(), (TLog{"dialog message 3 up"}));
    (void)button;
}

TEST_F(ButtonTest, AnActionThatPopsItsDialogStopsTheButton) {
    for (bool sendToParent : {false, true}) {
        TModalProbe* popper = Push("popper", 0, 0, 200, 200);
        TButton* toggle = Button(popper, std::string("{name = 'toggle', type = 1, w = 40,"
                                                     " h = 40, sendToParent = ") +
                                             (sendToParent ? "true}" : "false}"));
        toggle->SetCommand(new TRecordingAction(&mLog, "popper"));
        Take();
        Click(20, 20);
        TLog log = Take();
        EXPECT_NE(std::find(log.begin(), log.end(), "action toggle"), log.end());
        // Sent to the parent of the top modal of the moment, the dialog below.
        EXPECT_EQ(std::count(log.begin(), log.end(), "dialog message 3 toggle"),
                  sendToParent ? 1 : 0);
        EXPECT_EQ(std::count(log.begin(), log.end(), "popper message 3 toggle"), 0);
        EXPECT_FALSE(toggle->IsOn());
        EXPECT_EQ(toggle->GetMouseState(), TButton::kNormal);
        EXPECT_FALSE(mManager->IsMouseListener(toggle));
        EXPECT_EQ(mManager->GetTopModalWindow(), mDialog);
        Send(TEvent::kIdle);  // deletes the popped dialog
    }
}

TEST_F(ButtonTest, LuaCommandRunsInsideTheWaitingScriptAndKnowsItsButton) {
    // A script that waits for a message and runs the command that comes with it, as the
    // window language's wait does.
    Run("gLog = ''"
        "function Body()"
        "  local message, command = HandleGetMessage()"
        "  gSeen = message.type .. ' ' .. message.name"
        "  if command then command() end"
        "  gLog = gLog .. ' after'"
        "end");
    ASSERT_EQ(luaL_loadstring(L(), "return Body"), 0);
    ASSERT_EQ(Script()->RunFunction(0, 1), 0);
    lua_settop(L(), 0);
    ASSERT_TRUE(Script()->CoroutineActive());

    TButton* odd = Button(mPanel,
                          "{name = 'odd]]name', w = 40, h = 40, command = function()"
                          "  gLog = gLog .. GetButtonName() .. ' '"
                          "      .. tostring(coroutine.running() ~= nil) end}");
    Click(20, 20);
    lua_getglobal(L(), "gLog");
    EXPECT_STREQ(lua_tostring(L(), -1), "odd]]name true after");
    lua_getglobal(L(), "gSeen");
    EXPECT_STREQ(lua_tostring(L(), -1), "8 LuaAction:odd]]name");
    lua_pop(L(), 2);
    EXPECT_FALSE(Script()->CoroutineActive());
    // The command left the button on the screen: its own message follows, and with no script
    // waiting any more it queues.
    EXPECT_EQ(Messages(), (TLog{"panel message 3 odd]]name"}));

    // With no script waiting the command queues with its message, for the next wait.
    ClearQueued();
    Click(20, 20);
    lua_getglobal(L(), "gLog");
    EXPECT_STREQ(lua_tostring(L(), -1), "odd]]name true after");
    lua_pop(L(), 1);
    EXPECT_EQ(Queued(), (TLog{"8 LuaAction:odd]]name"}));
    ASSERT_EQ(luaL_dostring(L(), "return #gCommandQueue"), 0);
    EXPECT_EQ(lua_tonumber(L(), -1), 1);
    lua_pop(L(), 1);
    (void)odd;
}

TEST_F(ButtonTest, SoundsPlayOnStateChangesAndPresses) {
    StartSound({"hover.ogg", "press.ogg", "normal.ogg"});
    TButton* b = Button(mPanel,
                        "{name = 'b', w = 40, h = 40, sound = 'sfx/press.ogg',"
                        " rolloversound = 'sfx/hover.ogg'}");
    ASSERT_TRUE(b->GetSound(TButton::kPressed));
    ASSERT_TRUE(b->GetSound(TButton::kHover));
    EXPECT_FALSE(b->GetSound(TButton::kNormal));
    b->SetSound(TButton::kNormal, "sfx/normal.ogg");
    EXPECT_EQ(b->GetSound(TButton::kNormal)->GetName(), str("sfx/normal.ogg"));

    struct Step {
        char const* what;
        int type, x, y;
        size_t playing;  // streams started so far
    } const steps[] = {
        {"enter: hover", TEvent::kMouseMove, 20, 20, 1},
        {"move within: nothing", TEvent::kMouseMove, 21, 21, 1},
        {"down: the pressed state has no sound of its own", TEvent::kMouseDown, 21, 21, 1},
        {"up: the press, then hover again", TEvent::kMouseUp, 21, 21, 3},
        {"leave: normal", TEvent::kMouseMove, 200, 150, 4},
    };
    for (Step const& step : steps) {
        Send(step.type, step.x, step.y);
        EXPECT_EQ(Playing(), step.playing) << step.what;
    }
    // A press by hotkey plays the pressed sound; hidden, nothing plays.
    b->Press();
    EXPECT_EQ(Playing(), 5u);
    b->SetFlags(b->GetFlags() & ~unsigned(TWindow::kWindowEnabled));
    b->Press();
    b->SetState(TButton::kHover);
    EXPECT_EQ(Playing(), 5u);
    Take();
}

TEST_F(ButtonTest, ClickMaskWithoutPixelsIsIgnored) {
    TButton* b = Button(mPanel, "{name = 'b', w = 40, h = 40}");
    b->SetClickMask(boost::shared_ptr<TTexture>());
    EXPECT_FALSE(b->HasClickMask());
    EXPECT_FALSE(b->ReleaseCapture(TPoint(0, 0)));
    EXPECT_FALSE(b->ReleaseCapture(TPoint(39, 39)));
    EXPECT_TRUE(b->ReleaseCapture(TPoint(40, 0)));  // half open
    EXPECT_TRUE(b->ReleaseCapture(TPoint(-1, 5)));
}
