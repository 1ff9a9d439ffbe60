/*
 * Answers the login questions of the scripts from a few flags and the profile, without any login
 * taking place. GetInstance creates the single object, whose constructor hands a content listener
 * to the window manager; Register then publishes the methods as Lua globals. The listener reports
 * back by setting mItemUpdateDone, which the scripts poll through LoginItemUpdateDone.
 */
#include "frontend/login.h"

#include "frontend/lua_functions.h"
#include "profile/settings.h"
#include "ui/window_manager.h"

namespace {

TLogin* sLogin = nullptr;

}  // namespace

bool TLoginContentListener::OnMessage(TMessage* message) {
    if (message && message->mType == kNewContent) {
        TLogin::GetInstance()->mItemUpdateDone = true;
    }
    return false;
}

TLogin* TLogin::GetInstance() {
    if (!sLogin) {
        sLogin = new TLogin();
    }
    return sLogin;
}

// The listener is created only if a window manager exists at this moment; one that appears later
// is not given a listener, and mItemUpdateDone then stays false.
TLogin::TLogin()
    : mAnonymousArea(false), mItemUpdateDone(false), mContentListener(nullptr),
      mLoggedOut(false) {
    // Without a window manager no message arrives, and nothing would own the listener.
    if (TWindowManager* windows = TWindowManager::GetInstance()) {
        mContentListener = new TLoginContentListener();
        windows->AdoptMessageListener(mContentListener);
    }
}

TLogin::~TLogin() {
    // A window manager that is gone deleted its listeners.
    TWindowManager* windows = TWindowManager::GetInstance();
    // The listener is deleted here only if the manager confirms giving it up; otherwise it is not
    // ours to delete.
    if (windows && mContentListener && windows->OrphanMessageListener(mContentListener)) {
        delete mContentListener;
    }
    // Clearing the pointer lets a later GetInstance build a new object instead of returning a dead
    // one.
    if (sLogin == this) {
        sLogin = nullptr;
    }
}

// Needs the window script's state; without it no global is bound. Each push leaves one closure on
// the stack, which the following SetLuaGlobal takes off again.
void TLogin::Register() {
    lua_State* L = WindowScriptState();
    if (!L) {
        return;
    }
    lua_pushdirectclosure(L, this, &TLogin::IsLoggedIn);
    SetLuaGlobal(L, "IsLoggedIn");
    lua_pushdirectclosure(L, this, &TLogin::InAnonymousArea);
    SetLuaGlobal(L, "InAnonymousArea");
    lua_pushdirectclosure(L, this, &TLogin::SetAnonymousArea);
    SetLuaGlobal(L, "SetAnonymousArea");
    lua_pushdirectclosure(L, this, &TLogin::StartLogin);
    SetLuaGlobal(L, "StartLogin");
    lua_pushdirectclosure(L, this, &TLogin::GetLoginState);
    SetLuaGlobal(L, "GetLoginState");
    lua_pushdirectclosure(L, this, &TLogin::Logout);
    SetLuaGlobal(L, "Logout");
    lua_pushdirectclosure(L, this, &TLogin::LoginSystemEnabled);
    SetLuaGlobal(L, "LoginSystemEnabled");
    lua_pushdirectclosure(L, this, &TLogin::GetLoginDisplayName);
    SetLuaGlobal(L, "GetLoginDisplayName");
    lua_pushdirectclosure(L, this, &TLogin::StartLoginItemUpdate);
    SetLuaGlobal(L, "StartLoginItemUpdate");
    lua_pushdirectclosure(L, this, &TLogin::LoginItemUpdateDone);
    SetLuaGlobal(L, "LoginItemUpdateDone");
}

bool TLogin::IsLoggedIn(bool) {
    TSettings* settings = TSettings::GetInstance();
    // User 0 counts as a current player; a negative number means there is none.
    return settings && settings->GetCurrentUser() >= 0;
}

bool TLogin::InAnonymousArea() { return mAnonymousArea; }

void TLogin::SetAnonymousArea(bool on) { mAnonymousArea = on; }

void TLogin::StartLogin(str, str, bool) { mLoggedOut = false; }

int TLogin::GetLoginState() { return 0; }

// Sets only the flag: IsLoggedIn keeps answering by the profile's current user.
void TLogin::Logout() { mLoggedOut = true; }

bool TLogin::LoginSystemEnabled() { return false; }

str TLogin::GetLoginDisplayName() { return mDisplayName; }

// Requests nothing; it just rearms the flag until the next message 1004.
void TLogin::StartLoginItemUpdate() { mItemUpdateDone = false; }

bool TLogin::LoginItemUpdateDone() { return mItemUpdateDone; }
