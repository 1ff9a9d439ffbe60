/*
 * Gives the Lua scripts, and other windows' code, functions that act on windows by name.
 * RegisterUtilities binds most of them as Lua globals; the rest of the code finds a window through
 * one of three searches, checks its type with GetCast and then acts on it. The searches differ in
 * reach: the top modal window, that window and then its parent, or everything under the screen. A
 * name that is not found, or is of the wrong type, mostly results in no action or a false or empty
 * answer. The closing functions share PopTop, whose result ends their loops.
 */
#include "frontend/ui_utilities.h"

#include "base/debug.h"
#include "frontend/fading_window.h"
#include "frontend/link_text.h"
#include "frontend/moving_window.h"
#include "play/window_slide.h"
#include "ui/button.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/text_edit.h"
#include "ui/window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

void SetGlobal(lua_State* L, char const* name) { lua_setglobal(L, name); }

// Pops the top modal window by its name (its id when it has none). False when the top did
// not change, so that no loop can spin on a window that will not go.
bool PopTop(TWindowManager* manager) {
    TWindow* top = manager->GetTopModalWindow();
    if (!top) {
        return false;
    }
    str name = top->GetName();
    manager->PopModal(name.length() ? name : top->GetIdText());
    // Compares the windows themselves, not their names, since two stacked windows can have the
    // same name.
    return manager->GetTopModalWindow() != top;
}

}  // namespace

void UIUtilities::RegisterUtilities() {
    TWindowManager* manager = TWindowManager::GetInstance();
    // The globals live in the window manager's script state, so this has to run after the manager
    // has its script; earlier calls register nothing.
    if (!manager || !manager->GetScript()) {
        return;
    }
    lua_State* L = manager->GetScript()->GetState();
    lua_pushdirectclosure(L, &UIUtilities::GetChecked);
    SetGlobal(L, "GetChecked");
    lua_pushdirectclosure(L, &UIUtilities::SetChecked);
    SetGlobal(L, "SetChecked");
    lua_pushdirectclosure(L, &UIUtilities::CreateChild);
    SetGlobal(L, "CreateChild");
    lua_pushdirectclosure(L, &UIUtilities::IsEnabled);
    SetGlobal(L, "IsEnabled");
    lua_pushdirectclosure(L, &UIUtilities::EnableWindow);
    SetGlobal(L, "EnableWindow");
    lua_pushdirectclosure(L, &UIUtilities::CloseAllWindows);
    SetGlobal(L, "CloseAllWindows");
    lua_pushdirectclosure(L, &UIUtilities::CloseNamedWindow);
    SetGlobal(L, "CloseNamedWindow");
    lua_pushdirectclosure(L, &UIUtilities::CloseInfoWindows);
    SetGlobal(L, "CloseInfoWindows");
    lua_pushdirectclosure(L, &UIUtilities::SlideOffWindow);
    SetGlobal(L, "SlideOffWindow");
    lua_pushdirectclosure(L, &UIUtilities::IsWindowOpen);
    SetGlobal(L, "IsWindowOpen");
    lua_pushdirectclosure(L, &UIUtilities::SlideMovingWindow);
    SetGlobal(L, "SlideMovingWindow");
    lua_pushdirectclosure(L, &UIUtilities::FadeWindow);
    SetGlobal(L, "FadeWindow");
    lua_pushdirectclosure(L, &UIUtilities::IsWindowFading);
    SetGlobal(L, "IsWindowFading");
    lua_pushdirectclosure(L, &UIUtilities::SetWindowText);
    SetGlobal(L, "SetWindowText");
    lua_pushdirectclosure(L, &UIUtilities::GetWindowText);
    SetGlobal(L, "GetWindowText");
    // The same function under a second name, so a change to GetWindowText affects scripts that use
    // either.
    lua_pushdirectclosure(L, &UIUtilities::GetWindowText);
    SetGlobal(L, "GetLabelSafe");
    lua_pushdirectclosure(L, &UIUtilities::SetTextEditLength);
    SetGlobal(L, "SetTextEditLength");
    lua_pushdirectclosure(L, &UIUtilities::SetTextEditIllegals);
    SetGlobal(L, "SetTextEditIllegals");
}

TWindow* UIUtilities::FindInTopModal(str name) {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindow* top = manager ? manager->GetTopModalWindow() : nullptr;
    return top ? top->GetChildWindow(name, -1) : nullptr;
}

// The top modal window wins when both it and its parent hold a window of this name. The second
// search starts at the parent, so it also reaches the top window's siblings.
TWindow* UIUtilities::FindInTopModalOrParent(str name) {
    if (TWindow* found = FindInTopModal(name)) {
        return found;
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindow* top = manager ? manager->GetTopModalWindow() : nullptr;
    TWindow* parent = top ? top->GetParent() : nullptr;
    return parent ? parent->GetChildWindow(name, -1) : nullptr;
}

// Searches from the screen down, so it also finds windows under modal windows that are covered by
// others.
TWindow* UIUtilities::FindUnderRoot(str name) {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindow* root = manager ? manager->GetScreen() : nullptr;
    return root ? root->GetChildWindow(name, -1) : nullptr;
}

// A missing window and one that is not a button both count as unchecked.
bool UIUtilities::GetChecked(str name) {
    TButton* button = TWindow::GetCast<TButton>(FindInTopModal(name));
    return button && button->IsOn();
}

void UIUtilities::SetChecked(str name, bool on) {
    if (TButton* button = TWindow::GetCast<TButton>(FindInTopModal(name))) {
        button->SetOn(on);
    }
}

void UIUtilities::CreateChild(str name, str file) {
    TWindow* window = FindInTopModalOrParent(name);
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!window || !manager || !manager->GetScript()) {
        return;
    }
    // The file name goes to the window language's ReadFile as a value: spliced into Lua
    // source, a quote in it would end the string and run the rest as code.
    TWindowScript* script = manager->GetScript();
    lua_State* L = script->GetState();
    // The window is made the script's current one while the file runs, so that what the file
    // creates goes into it. PushWindow and PopWindow must stay paired, or later scripts would
    // build into the wrong window.
    script->PushWindow(window);
    lua_getglobal(L, "ReadFile");
    lua_pushstring(L, file.c_str() ? file.c_str() : "");
    // Lua's calling order: the function was pushed first, then its single argument. The call takes
    // one argument and leaves no results.
    script->RunFunction(1, 0);
    script->PopWindow();
}

// Looks at the window's own flag only; a disabled window above it does not make the answer false.
bool UIUtilities::IsEnabled(str name) {
    TWindow* window = FindInTopModal(name);
    return window && (window->GetFlags() & TWindow::kWindowEnabled) != 0;
}

void UIUtilities::EnableWindow(str name, bool enable) {
    TWindow* window = FindInTopModalOrParent(name);
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!window || !manager) {
        return;
    }
    if (enable) {
        window->SetFlags(window->GetFlags() | TWindow::kWindowEnabled);
        manager->InvalidateScreen();
        return;
    }
    if (TButton* button = TWindow::GetCast<TButton>(window)) {
        // The pointer's leaving is reported while the window is still enabled.
        // TTextDropButton::StateUpdate ignores cursor, label and rollovers for a hidden button, so
        // clearing the flag first could leave the hand cursor and the rollover windows behind.
        button->OnMouseLeave();
    }
    if (TLinkText* link = TWindow::GetCast<TLinkText>(window)) {
        link->OnMouseLeave();
    }
    manager->InvalidateScreen();
    window->SetFlags(window->GetFlags() & ~TWindow::kWindowEnabled);
}

void UIUtilities::CloseAllWindows() {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager) {
        return;
    }
    // The window without a parent is the root and must stay, so the loop ends there. PopTop's
    // result ends it too if a window refuses to go.
    while (manager->GetTopModalWindow() && manager->GetTopModalWindow()->GetParent()) {
        if (!PopTop(manager)) {
            break;
        }
    }
    if (TWindow* root = manager->GetScreen()) {
        // Popping removes only modal windows; plain children of the screen are destroyed here.
        root->DestroyAllChildren();
    }
    // The main loop opens the restart screen again once its screen was closed this way.
    if (TWindowScript* script = manager->GetScript()) {
        lua_State* L = script->GetState();
        lua_pushboolean(L, 1);
        lua_setglobal(L, "gAllWindowsClosed");
    }
}

void UIUtilities::CloseNamedWindow(str name) {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->PopModal(name);
    }
}

void UIUtilities::CloseInfoWindows() {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager) {
        return;
    }
    // Works from the top down and stops at the first window that is not an information box, so a
    // box lying beneath a game screen stays open.
    while (TWindow* top = manager->GetTopModalWindow()) {
        // DisplayDialog opens the message boxes as plain modal windows named by their script.
        str name = top->GetName();
        bool info = top->IsKindOf(TDialog::ClassId()) || name == "scripts/options.lua" ||
                    name == "scripts/yesno.lua" || name == "scripts/ok.lua" ||
                    name == "scripts/box.lua";
        if (!top->GetParent() || !info) {
            break;
        }
        if (!PopTop(manager)) {
            break;
        }
    }
    TWindow* top = manager->GetTopModalWindow();
    TWindow* login = top ? top->GetChildWindow("loginconnect", -1) : nullptr;
    // The search ran on the window left on top after the loop. Only a real child is removed, never
    // the modal window itself.
    if (login && login != top && login->GetParent()) {
        // Detached first, so that searches by name no longer find it, then handed to the manager
        // to destroy.
        login->GetParent()->OrphanChild(login);
        manager->SafeDestroyWindow(login);
    }
}

void UIUtilities::SlideOffWindow(str name) {
    TWindow* window = FindInTopModal(name);
    TWindowManager* manager = TWindowManager::GetInstance();
    TModalWindow* top =
        manager ? TWindow::GetCast<TModalWindow>(manager->GetTopModalWindow()) : nullptr;
    if (window && top) {
        // The slide runs as a task of the top modal window, not of the window that moves, so both
        // must exist before the task is created.
        top->AdoptTask(new TWindowSlide(window, -1, ""));
    }
}

// Open means present anywhere under the screen; a hidden or covered window counts as well.
bool UIUtilities::IsWindowOpen(str name) { return FindUnderRoot(name) != nullptr; }

void UIUtilities::SlideMovingWindow(str name, bool slideIn) {
    if (TMovingWindow* window = TWindow::GetCast<TMovingWindow>(FindUnderRoot(name))) {
        // Slide takes the opposite sense to the script's argument, so slideIn = true is passed on
        // as false.
        window->Slide(!slideIn);
    }
}

void UIUtilities::FadeWindow(str name, bool fadeOut) {
    if (TFadingWindow* window = TWindow::GetCast<TFadingWindow>(FindUnderRoot(name))) {
        window->Fade(fadeOut);
    }
}

bool UIUtilities::IsWindowFading(str name) {
    TFadingWindow* window = TWindow::GetCast<TFadingWindow>(FindUnderRoot(name));
    return window && window->mFading;
}

// One call serves text fields and buttons: a field gets the text itself, a button gets it as its
// label. FadeRollover in the drop button relies on this to fill its "_text" windows.
void UIUtilities::SetWindowText(str name, str text) {
    TWindow* window = FindInTopModalOrParent(name);
    if (TText* field = TWindow::GetCast<TText>(window)) {
        field->SetText(text);
    } else if (TButton* button = TWindow::GetCast<TButton>(window)) {
        button->SetLabel(text);
    }
}

str UIUtilities::GetWindowText(str name) {
    // Reads text fields only. A button's label is not returned, and an empty answer can mean an
    // empty field as well as a missing one.
    TText* field = TWindow::GetCast<TText>(FindInTopModalOrParent(name));
    return field ? field->GetText() : str("");
}

// Shortens text to at most maxBytes bytes without splitting a UTF-8 character, so the result can
// be shorter than the limit. Text that already fits comes back unchanged.
str UIUtilities::CutUTF8(str text, unsigned maxBytes) {
    char const* bytes = text.c_str();
    unsigned length = text.length();
    if (!bytes || length <= maxBytes) {
        return text;
    }
    unsigned cut = maxBytes;
    // Step back over continuation bytes to the start of the character that the cut splits.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, int(cut));
}

void UIUtilities::SetTextEditLength(str name, int length) {
    TTextEdit* edit = TWindow::GetCast<TTextEdit>(FindUnderRoot(name));
    if (!edit) {
        return;
    }
    edit->mLengthLimit = length;
    // A negative length counts as 0 for the cut, which then empties the field, while mLengthLimit
    // keeps the number as given. Converting it directly to unsigned would make it a huge limit.
    unsigned limit = length > 0 ? unsigned(length) : 0;
    str text = edit->GetText();
    // The limit is compared in bytes, not characters. Text that fits is not set again.
    if (text.length() > limit) {
        edit->SetText(CutUTF8(text, limit));
    }
}

void UIUtilities::SetTextEditIllegals(str name, str characters) {
    if (TTextEdit* edit = TWindow::GetCast<TTextEdit>(FindUnderRoot(name))) {
        edit->SetIgnoreChars(characters);
    }
}

void UIUtilities::CloseWindowsUntil(str name) {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindow* window = FindUnderRoot(name);
    if (!manager || !window) {
        return;
    }
    // A name may belong to a modal window or to something inside one; in the second case the modal
    // window that holds it is the one to stop at.
    TWindow* target = TWindow::GetCast<TModalWindow>(window) ? window : window->FindParentModal();
    if (!target) {
        return;
    }
    // Pops until the target is on top. The parent test keeps the root open even if the target is
    // never met.
    while (manager->GetTopModalWindow() && manager->GetTopModalWindow() != target &&
           manager->GetTopModalWindow()->GetParent()) {
        if (!PopTop(manager)) {
            break;
        }
    }
}
