// The pre-game loader of an online two-player level (window type "MPLoader", made by
// "scripts/mploader.lua", which TMultiplayer::CreateGame opens). Both copies run it: they agree
// that both are there, that both run the same version, what each waiter wears and where the
// level is played (a catalogue restaurant or the host's own diner), load the restaurant's
// customer outfits and swap the loader's screen for the game's. While it is registered with
// the multiplayer singleton it takes the partner's messages, for the game window does not
// exist yet.
#pragma once

#include "base/str.h"
#include "lua/lua_bind.h"
#include "ui/window.h"

class TInGameLoader;

TWindow* TMPLoaderDynamicCreate();

class TMPLoader : public TWindow, public TLuaBoundObject {
public:
    // Between two ready calls in state 1.
    static constexpr unsigned kReadyRepeatMs = 1000;
    static constexpr int kStepMs = 16;

    // Registers with the session, binds CancelMPGameLoader, points the profile's diner at the
    // host's stored one or, joining, at the values the host's list fills.
    TMPLoader();
    // Unregisters, when registered.
    ~TMPLoader() override;

    static int ClassId();
    char const* GetTypeName() override { return "TMPLoader"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;

    void PostChildrenInit(TWindowStyle& style) override;
    // One step of the hand-shake; always asks for a redraw.
    bool OnTaskAnimate() override;

    // One message of the partner's (sender is its player id).
    virtual void DoGameMessage(str text, int sender);
    // Lua: the online game is closed (the partner hears a bye).
    void CancelMPGameLoader();
    // The status line "mploadtext" for the state.
    void SetupText();
    // The partner's outfit list becomes the opponent's clothing.
    void SetupClothing(str list);
    // The host's diner list fills this side's diner.
    void ParseMyDiner(str text);
    // Content only the other side may have; nothing is fetched here.
    void RequestAsset(str path);

    // The lists this side sends, from the profile.
    static str ClothingList();
    static str DinerList();

    int GetState() const { return mState; }
    bool GoSent() const { return mGoSent; }
    bool PeerGo() const { return mPeerGo; }
    bool Launched() const { return mGameLaunched; }
    bool RestaurantSettled() const { return mRestaurantSettled; }
    str const& GetPeerVersion() const { return mPeerVersion; }

private:
    void Send(str const& text);
    // A text that may open a dialog runs inside the screen script's wait.
    static void RunWaiting(char const* text, void (*fallback)());
    void Launch();

    int mState = 0;
    unsigned mLastReadyTime = 0;
    bool mHeardByPeer = false;
    bool mPeerReady = false;
    bool mClothingReceived = false;
    bool mRestaurantSettled = false;
    bool mGoSent = false;
    bool mPeerGo = false;
    bool mGameLaunched = false;
    TInGameLoader* mInGameLoader = nullptr;
    int mPendingRequests = 0;
    str mPeerVersion;
    // The first ready call goes out whatever the timer reads; an empty version is a version.
    bool mReadySent = false;
    bool mPeerVersionArrived = false;
};

// Splits a version text at its first three "." and reads the four parts as decimal numbers;
// missing parts read 0.
void sParseVersion(str text, int& a, int& b, int& c, int& d);
