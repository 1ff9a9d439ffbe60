// TLogin: the facade of an online player login. This game has no login system: the facade
// answers the scripts with fixed values and keeps the few flags they set. A content listener
// marks the item update done when new content arrives (message 1004).
#pragma once

#include "base/str.h"
#include "lua/lua_bind.h"
#include "ui/message.h"

class TLoginContentListener : public TMessageListener {
public:
    static constexpr int kNewContent = 1004;
    // Never takes the message: the other receivers see it too.
    bool OnMessage(TMessage* message) override;
};

class TLogin : public TLuaBoundObject {
public:
    // Created on first use.
    static TLogin* GetInstance();
    // The window manager gives up the listener if it still exists.
    ~TLogin();

    // Binds the ten Lua globals to the facade.
    void Register();

    // True when the profile has a current player; the argument is not used.
    bool IsLoggedIn(bool unused);
    bool InAnonymousArea();
    void SetAnonymousArea(bool on);
    // No login takes place.
    void StartLogin(str name, str password, bool remember);
    int GetLoginState();
    void Logout();
    bool LoginSystemEnabled();
    str GetLoginDisplayName();
    void StartLoginItemUpdate();
    bool LoginItemUpdateDone();

    // Fields, in declaration order.
    bool mAnonymousArea;
    str mDisplayName;
    bool mItemUpdateDone;
    TLoginContentListener* mContentListener;
    bool mLoggedOut;

private:
    TLogin();
    TLogin(TLogin const&) = delete;
    TLogin& operator=(TLogin const&) = delete;
};
