/*
 * Implements the functions that the screen scripts call as Lua globals, and binds them.
 * BindGameLuaGlobals fetches the state through WindowScriptState and stores each closure with
 * SetLuaGlobal; the login facade uses the same two helpers. Most functions look up the window
 * manager, platform or profile at the moment of the call and do nothing, or return a plain
 * default, when it is absent. The quit flags are merely stored here for the code that handles
 * close requests.
 */
#include "frontend/lua_functions.h"

#include <cstring>
#include <string>

#include "base/debug.h"
#include "files/file.h"
#include "frontend/build_settings.h"
#include "frontend/main_menu_music.h"
#include "frontend/my_diner_downloader.h"
#include "frontend/pop_through_image.h"
#include "frontend/validate.h"
#include "levels/downloads.h"
#include "lua/lua_bind.h"
#include "platform/exe_component.h"
#include "platform/platform.h"
#include "play/game.h"
#include "profile/settings.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

char const* gCmdLine = nullptr;
bool gInQuitCofirm = false;
bool gAllowQuitConfirm = false;

namespace {

char const kRefCodeSwitch[] = "--refcode=";
char const kPrivacyPolicyPath[] = "/privacypolicy.html";

// Null when the manager, the root screen or the named window is missing, so callers need a single
// check.
TWindow* FindUnderRoot(char const* name) {
    TWindowManager* windows = TWindowManager::GetInstance();
    TScreen* root = windows ? windows->GetScreen() : nullptr;
    return root ? root->GetChildWindow(name, -1) : nullptr;
}

}  // namespace

// Works byte by byte: it's becomes 'it\'s', and a backslash becomes two. Without the escapes a
// quote inside the value would end the literal early and the rest would run as Lua code.
str LuaQuoted(str value) {
    std::string quoted = "'";
    // A string without a buffer is read as empty and gives ''.
    for (char const* p = value.c_str() ? value.c_str() : ""; *p; ++p) {
        switch (*p) {
            case '\\': quoted += "\\\\"; break;
            case '\'': quoted += "\\'"; break;
            case '\n': quoted += "\\n"; break;
            case '\r': quoted += "\\r"; break;
            default: quoted += *p; break;
        }
    }
    quoted += "'";
    return str(quoted.c_str());
}

lua_State* WindowScriptState() {
    TWindowManager* windows = TWindowManager::GetInstance();
    TWindowScript* script = windows ? windows->GetScript() : nullptr;
    return script ? script->GetState() : nullptr;
}

void SetLuaGlobal(lua_State* L, char const* name) {
    // Room for the name, which is pushed on top of the value already there.
    lua_checkstack(L, 2);
    lua_pushstring(L, name);
    // lua_settable expects the key below the value, but the name was pushed last; the insert swaps
    // the two. The call then pops both, leaving the stack one lower than on entry.
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

void SetSettingsKey() { TPlatform::SetConfig(TPlatform::kEncryptionKey, QZ_SETTINGS_KEY); }

bool CurrentlyInGame() { return FindUnderRoot("maingamewindow") != nullptr; }

void SetVersion() {
    TWindowManager* windows = TWindowManager::GetInstance();
    TWindow* top = windows ? windows->GetTopModalWindow() : nullptr;
    if (!top) {
        return;
    }
    // A top window without a "version" child, or with one that is not a text, is left as it is.
    if (TText* text = TWindow::GetCast<TText>(top->GetChildWindow("version", -1))) {
        text->SetText(TPlatform::GetConfig(TPlatform::kGameVersion, ""));
    }
}

void AllowQuitCofirm(bool allow) { gAllowQuitConfirm = allow; }

void InQuitCofirm(bool showing) { gInQuitCofirm = showing; }

bool QuitConfirmPause(bool pause) {
    TSettings* settings = TSettings::GetInstance();
    if (!settings) {
        return false;
    }
    if (pause) {
        // Pause's answer is negated, so a script can tell whether this call stopped the clock or
        // it was already stopped, and restart it only in the first case.
        return !settings->mInterfaceClock.Pause();
    }
    settings->mInterfaceClock.Start();
    return true;
}

void ShowAnyCursor(bool show) {
    if (TPlatform* platform = TPlatform::GetInstance()) {
        platform->ShowCursor(show);
    }
}

void HideMainMenu(bool show) {
    TWindow* menu = FindUnderRoot("toplevelmainmenu");
    if (!menu) {
        return;
    }
    // The flags are read, one bit is changed and the whole set is written back, so the menu's
    // other flags survive.
    unsigned flags = menu->GetFlags();
    menu->SetFlags(show ? flags | TWindow::kWindowEnabled : flags & ~TWindow::kWindowEnabled);
}

str PrivacyPolicyAddress() {
    char const* host = QZ_PRIVACY_POLICY_HOST;
    if (!host[0]) {
        return str();
    }
    return str("https://") + host + kPrivacyPolicyPath;
}

void LaunchPrivacyPolicy() {
    str address = PrivacyPolicyAddress();
    if (address.length() == 0) {
        WriteDbg("LaunchPrivacyPolicy: this build names no web site for its privacy policy; "
                 "nothing is opened");
        return;
    }
    LaunchWebBrowser(address);
}

void LaunchWebBrowser(str address) {
    if (TPlatform* platform = TPlatform::GetInstance()) {
        platform->OpenBrowser(address.c_str() ? address.c_str() : "");
    }
}

str ConvertSWFPath(str path) {
    // The disk is checked only in cheat mode; otherwise the path comes back unchanged. In cheat
    // mode a missing "downloads/a.swf" becomes "downloadpacks/a.swf", and whether that file exists
    // is not checked.
    if (TSettings::CheatsEnabled() && !TFile::Exists(str("::./assets/") + path)) {
        path.replace("downloads/", "downloadpacks/");
    }
    return path;
}

void LaunchHarnessPost(str, str, str, str, str) {}

// With the command line "--refcode=AB12 -x " the token is "AB12", so the code "AB12" matches while
// "AB1" and "ab12" do not.
bool BuildHasRefCode(str code) {
    char const* found = gCmdLine ? std::strstr(gCmdLine, kRefCodeSwitch) : nullptr;
    if (!found) {
        return false;
    }
    // sizeof counts the closing zero, so 11 - 1 = 10 skips exactly the characters of the switch.
    char const* token = found + sizeof(kRefCodeSwitch) - 1;
    // Stops at the first blank or at the end of the text, so a last argument without a trailing
    // blank still works; a blank right after the equals sign gives an empty token.
    size_t length = std::strcspn(token, " ");
    return str(token, length) == code;
}

void HarnessCloseAll() {
    // The two-player session closes its running game here once the game has one.
    if (TEXEComponentDispatch::gInstance) {
        TEXEComponentDispatch::Post("manager", "closeAll", nullptr, nullptr, nullptr);
    }
}

// Either multiplayer or the level designer build is enough to go on. Otherwise the platform is
// asked to exit with code 0; without a platform the call just returns.
void EnforceOnlineBuild() {
    if (TSettings::MultiplayerEnabled() || RunningLevelDesignerBuild()) {
        return;
    }
    if (TPlatform* platform = TPlatform::GetInstance()) {
        platform->Exit(0);
    }
}

// Without a window script nothing is bound. Each closure must be stored before the next is pushed,
// since SetLuaGlobal takes whatever lies on top of the stack.
void BindGameLuaGlobals() {
    lua_State* L = WindowScriptState();
    if (!L) {
        return;
    }
    // The log functions are members, so their closures carry this object's address; the free and
    // static functions further down are bound without one.
    TValidate* log = &TValidate::sValidate;
    lua_pushdirectclosure(L, log, &TValidate::GetLog);
    SetLuaGlobal(L, "GetLog");
    lua_pushdirectclosure(L, log, &TValidate::ClearLog);
    SetLuaGlobal(L, "ClearLog");
    // The Lua name differs from the method's here and in the next three bindings, so renaming
    // either side means changing this pairing.
    lua_pushdirectclosure(L, log, &TValidate::IsEmpty);
    SetLuaGlobal(L, "IsLogEmpty");
    lua_pushdirectclosure(L, log, &TValidate::GetNumEntries);
    SetLuaGlobal(L, "GetNumLogEntries");
    lua_pushdirectclosure(L, log, &TValidate::GetEntry);
    SetLuaGlobal(L, "GetLogEntry");
    lua_pushdirectclosure(L, log, &TValidate::RemoveEntry);
    SetLuaGlobal(L, "RemoveLogEntry");
    lua_pushdirectclosure(L, &SetVersion);
    SetLuaGlobal(L, "SetVersion");
    lua_pushdirectclosure(L, &AllowQuitCofirm);
    SetLuaGlobal(L, "AllowQuitCofirm");
    lua_pushdirectclosure(L, &InQuitCofirm);
    SetLuaGlobal(L, "InQuitCofirm");
    lua_pushdirectclosure(L, &QuitConfirmPause);
    SetLuaGlobal(L, "QuitConfirmPause");
    lua_pushdirectclosure(L, &CurrentlyInGame);
    SetLuaGlobal(L, "CurrentlyInGame");
    lua_pushdirectclosure(L, &ShowAnyCursor);
    SetLuaGlobal(L, "ShowAnyCursor");
    lua_pushdirectclosure(L, &HideMainMenu);
    SetLuaGlobal(L, "HideMainMenu");
    lua_pushdirectclosure(L, &TFile::Exists);
    SetLuaGlobal(L, "FileExists");
    lua_pushdirectclosure(L, &TMainMenuMusic::PlayMainMenuMusic);
    SetLuaGlobal(L, "PlayMainMenuMusic");
    lua_pushdirectclosure(L, &TMainMenuMusic::StopMainMenuMusic);
    SetLuaGlobal(L, "StopMainMenuMusic");
    lua_pushdirectclosure(L, &TMainMenuMusic::EnterMultiplayerMusic);
    SetLuaGlobal(L, "EnterMultiplayerMusic");
    lua_pushdirectclosure(L, &TMainMenuMusic::PlayMovieMusic);
    SetLuaGlobal(L, "PlayMovieMusic");
    lua_pushdirectclosure(L, &LaunchPrivacyPolicy);
    SetLuaGlobal(L, "LaunchPrivacyPolicy");
    lua_pushdirectclosure(L, &LaunchWebBrowser);
    SetLuaGlobal(L, "LaunchWebBrowser");
    lua_pushdirectclosure(L, &ConvertSWFPath);
    SetLuaGlobal(L, "ConvertSWFPath");
    lua_pushdirectclosure(L, &LaunchHarnessPost);
    SetLuaGlobal(L, "LaunchHarnessPost");
    lua_pushdirectclosure(L, &TGame::IsGameStillOpen);
    SetLuaGlobal(L, "IsGameStillOpen");
    lua_pushdirectclosure(L, &TPopThroughImage::DoFullScreenPopThrough);
    SetLuaGlobal(L, "DoFullScreenPopThrough");
    lua_pushdirectclosure(L, &TMyDinerDownloader::GetUGCContent);
    SetLuaGlobal(L, "GetUGCContent");
    lua_pushdirectclosure(L, &TMyDinerDownloader::MarkUGCReturnInfo);
    SetLuaGlobal(L, "MarkUGCReturnInfo");
    lua_pushdirectclosure(L, &BuildHasRefCode);
    SetLuaGlobal(L, "BuildHasRefCode");
    lua_pushdirectclosure(L, &HarnessCloseAll);
    SetLuaGlobal(L, "HarnessCloseAll");
    lua_pushdirectclosure(L, &EnforceOnlineBuild);
    SetLuaGlobal(L, "EnforceOnlineBuild");
}
