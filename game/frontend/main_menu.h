// TMainMenu (window type "MainMenu"): the code behind the main menu's script. It greets the
// current player, hides what does not apply, has the script slide the panels in, shows the
// data-validation log when it holds entries, rotates the four tip groups while asked, and
// shows the editors' button to developers. Its four Lua globals reach the newest menu.
#pragma once

#include "base/anim_task.h"
#include "lua/lua_bind.h"
#include "ui/message.h"
#include "ui/window.h"

// Shows the tip groups "group1" to "group4" of the top modal window in turn.
class TUpsellTask : public TAnimTask {
public:
    TUpsellTask() : TAnimTask(nullptr), mPanel(1) {}
    bool Animate() override;

    // The group shown at the next run, from 0.
    int mPanel;
};

// Refreshes the menu's welcome line when the player changes (message type 1006).
class TMainMenuLoginListener : public TMessageListener {
public:
    static int const kLoginChanged = 1006;
    bool OnMessage(TMessage* message) override;
};

TWindow* TMainMenuDynamicCreate();

class TMainMenu : public TWindow, public TLuaBoundObject {
public:
    // The step of the menu's animation, in milliseconds.
    static int const kStepMs = 10;
    // How long each tip group shows.
    static unsigned const kUpsellMs = 3000;

    TMainMenu();
    ~TMainMenu() override;

    static int ClassId();
    char const* GetTypeName() override { return "TMainMenu"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void PostChildrenInit(TWindowStyle& style) override;
    using TWindow::Init;
    void OnParentModalPopped() override {}
    bool OnTaskAnimate() override;
    bool OnKeyDown(char key, unsigned int modifiers) override;

    void SetWelcomeName();
    void CycleUpsell();
    void KillUpsell();
    void ResetWindows();
    // Runs the script's SlideWindows().
    static void SlideWindows();

    TUpsellTask* GetUpsellTask() const { return mUpsellTask; }

private:
    TUpsellTask* mUpsellTask;               // owned by the top modal window's task list
    TMainMenuLoginListener* mLoginListener;  // adopted by the window manager
};
