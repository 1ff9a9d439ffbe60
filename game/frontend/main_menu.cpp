/*
 * Drives the main menu from its animation step, a login listener and Lua globals. The constructor
 * binds the globals and hands the listener to the window manager. PostChildrenInit then fills in
 * the welcome line and starts the step, which has the script slide its windows and shows pending
 * notices. The tip rotation is a separate task on the top modal window. The menu keeps plain
 * pointers to task and listener, so it can take each back from its owner before deleting it.
 */
#include "frontend/main_menu.h"

#include "base/debug.h"
#include "base/event.h"
#include "files/file.h"
#include "files/string_table.h"
#include "frontend/lua_functions.h"
#include "frontend/ui_utilities.h"
#include "frontend/validate.h"
#include "graphics/text_graphic.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

char const kNotConnected[] = "DisplayDialog{'scripts/ok.lua', body ='login_notconnected',title = ''};";

char const kValidationDialog[] =
    "DisplayDialog { \t\t\t\t\t'scripts/bigok.lua', \t\t\t\t\tbody ='#<left>Application Will "
    "Now Shutdown: <br>%s</left>', \t\t\t\t\ttitle = '#<center><h1>Data Validation "
    "Failed!</h1></center>' \t\t\t\t}; \t\t\t\tPostMessage( CreateNamedMessage( kQuitNow, "
    "\"Quit\" ) );";

// Drops the text silently when there is no window manager or no script, so callers need no check
// of their own.
void RunLua(str const& text) {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager && manager->GetScript()) {
        manager->GetScript()->DoLuaString(text, -1, 0);
    }
}

TModalWindow* TopModal() {
    TWindowManager* manager = TWindowManager::GetInstance();
    return manager ? static_cast<TModalWindow*>(manager->GetTopModalWindow()) : nullptr;
}

void Invalidate() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

// Accepts null, so the result of a child lookup can be passed straight in. Only the enabled bit
// changes; the other flags are read first and written back.
void SetEnabled(TWindow* window, bool enable) {
    if (window) {
        unsigned flags = window->GetFlags();
        window->SetFlags(enable ? flags | TWindow::kWindowEnabled
                                : flags & ~TWindow::kWindowEnabled);
    }
}

void EnableInTopModal(char const* name, bool enable) {
    TWindow* top = TopModal();
    SetEnabled(top ? top->GetChildWindow(name, -1) : nullptr, enable);
}

// The text between the quotes of the shared Lua quoting, for a value spliced inside quotes.
str QuotedBody(str const& value) {
    // The first and last characters are cut: of a quoted text of length 8, the six characters from
    // index 1 remain. The dialog text brings its own quotes.
    str quoted = LuaQuoted(value);
    return quoted.substr(1, int(quoted.length()) - 2);
}

}  // namespace

bool TUpsellTask::Animate() {
    static char const* const kGroups[] = {"group1", "group2", "group3", "group4"};
    int shown = mPanel;
    // Adding 3 steps back one group without going below zero. From the initial mPanel of 1, the
    // first run shows group2 and hides group1; at mPanel 0 it shows group1 and hides (0 + 3) % 4 =
    // 3, which is group4.
    int hidden = (mPanel + 3) % 4;
    EnableInTopModal(kGroups[shown], true);
    EnableInTopModal(kGroups[hidden], false);
    mPanel = (mPanel + 1) % 4;
    Invalidate();
    return true;
}

bool TMainMenuLoginListener::OnMessage(TMessage* message) {
    if (message && message->mType == kLoginChanged) {
        // The listener keeps no pointer to a menu but looks it up for each message, so a login
        // change with no menu under the root does nothing.
        if (TMainMenu* menu = TWindow::GetCast<TMainMenu>(UIUtilities::FindUnderRoot("mainmenuwindow"))) {
            menu->SetWelcomeName();
        }
    }
    return false;
}

TWindow* TMainMenuDynamicCreate() { return new TMainMenu(); }

int TMainMenu::ClassId() {
    // The class is registered at the first call; later calls return the same id, which IsKindOf
    // depends on.
    static int const sId = qzNewWindowClassId(&TMainMenuDynamicCreate);
    return sId;
}

// The closures hold this object, so building another menu points the same globals at the new one.
// Without a window manager mLoginListener stays null, which the destructor allows for.
TMainMenu::TMainMenu() : mUpsellTask(nullptr), mLoginListener(nullptr) {
    if (lua_State* L = WindowScriptState()) {
        lua_pushdirectclosure(L, this, &TMainMenu::SetWelcomeName);
        SetLuaGlobal(L, "SetWelcomeName");
        lua_pushdirectclosure(L, this, &TMainMenu::CycleUpsell);
        SetLuaGlobal(L, "CycleUpsell");
        lua_pushdirectclosure(L, this, &TMainMenu::KillUpsell);
        SetLuaGlobal(L, "KillUpsell");
        lua_pushdirectclosure(L, this, &TMainMenu::ResetWindows);
        SetLuaGlobal(L, "ResetWindows");
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        mLoginListener = new TMainMenuLoginListener();
        manager->AdoptMessageListener(mLoginListener);
    }
}

TMainMenu::~TMainMenu() {
    TModalWindow* top = TopModal();
    // The task is deleted only once the list has given it up; deleting one still listed would
    // leave the list with a dangling pointer.
    if (mUpsellTask && top && top->OrphanTask(mUpsellTask)) {
        delete mUpsellTask;
    }
    mUpsellTask = nullptr;
    // A window manager that is gone deleted its listeners.
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager && mLoginListener && manager->OrphanMessageListener(mLoginListener)) {
        delete mLoginListener;
    }
    mLoginListener = nullptr;
}

void TMainMenu::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    SetWelcomeName();
    if (!TFile::Exists("xsell/xsell.xml")) {
        SetEnabled(GetChildWindow("moregames", -1), false);
    }
    // The button starts disabled for everyone; OnKeyDown is what enables it.
    SetEnabled(GetChildWindow("editors", -1), false);
    if (TModalWindow* modal = GetCast<TModalWindow>(FindParentModal())) {
        modal->SetDefaultFocus(this);
        modal->SetWindowSize(800, 600);
    }
    StartWindowAnimation(kStepMs, true, true, false);
}

bool TMainMenu::OnTaskAnimate() {
    TSettings* settings = TSettings::GetInstance();
    if (settings && settings->GetSessionSetting("disabledMP") == "true") {
        // Clearing the flag before the dialog makes one "true" give one dialog. This step returns
        // without sliding or looking at the validation log.
        settings->SetSessionSetting("disabledMP", "false");
        RunLua(kNotConnected);
        return true;
    }
    SlideWindows();
    if (!TValidate::sValidate.IsEmpty()) {
        str log = TValidate::sValidate.GetLog();
        // Line breaks are turned into the dialog's markup first, and the result is then quoted for
        // Lua, so the quoting covers the final text.
        log.replace("\n", "<br>");
        str text = str::getFormatted(kValidationDialog, QuotedBody(log).c_str());
        // The log is emptied once its text has been copied into the script, so a later step does
        // not show the same entries again.
        TValidate::sValidate.ClearLog();
        RunLua(text);
    }
    return false;
}

bool TMainMenu::OnKeyDown(char key, unsigned int modifiers) {
    (void)modifiers;
    // With cheats off these two keys are treated like the rest and the button stays as it is.
    if (TSettings::CheatsEnabled() && (key == TEvent::kPageUp || key == TEvent::kPageDown)) {
        SetEnabled(GetChildWindow("editors", -1), true);
        Invalidate();
        return true;
    }
    return false;
}

void TMainMenu::SetWelcomeName() {
    TSettings* settings = TSettings::GetInstance();
    // A negative user index means no current player: the welcome windows are disabled and no text
    // is set.
    if (!settings || settings->GetCurrentUser() < 0) {
        for (char const* name : {"welcome", "changeplayer", "welcomebox"}) {
            UIUtilities::EnableWindow(name, false);
        }
        return;
    }
    for (char const* name : {"welcome", "changeplayer", "welcomebox", "playername"}) {
        UIUtilities::EnableWindow(name, true);
    }
    // The name is the player's own text: its tags show as typed.
    UIUtilities::SetWindowText("playername",
                               TTextGraphic::EscapeMarkup(settings->GetCurrentUserName()));
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    if (strings) {
        UIUtilities::SetWindowText("changeplayer",
                                   strings->GetString("changeplayer", "", "", "", "", ""));
    }
}

void TMainMenu::CycleUpsell() {
    TModalWindow* top = TopModal();
    if (!top) {
        return;
    }
    // One rotation at a time.
    KillUpsell();
    // group1 is left out because it is the one on show until the task's first run, which starts at
    // mPanel 1 and replaces it with group2.
    for (char const* name : {"group2", "group3", "group4"}) {
        SetEnabled(top->GetChildWindow(name, -1), false);
    }
    mUpsellTask = new TUpsellTask();
    mUpsellTask->SetDelay(kUpsellMs, true, true, false);
    top->AdoptTask(mUpsellTask);
}

// Does nothing when no rotation exists, so CycleUpsell can call it unconditionally. The groups
// stay as the last run left them.
void TMainMenu::KillUpsell() {
    TModalWindow* top = TopModal();
    if (mUpsellTask && top && top->OrphanTask(mUpsellTask)) {
        delete mUpsellTask;
    }
    mUpsellTask = nullptr;
}

// Does not slide at once: it starts the animation again, and OnTaskAnimate runs the slide after
// its check for the not-connected notice.
void TMainMenu::ResetWindows() { StartWindowAnimation(kStepMs, true, true, false); }

void TMainMenu::SlideWindows() { RunLua("SlideWindows();"); }
