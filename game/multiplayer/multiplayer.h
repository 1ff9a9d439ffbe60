// The two-player singleton: it owns the game component and the receiver of its events, knows
// which game window plays the online level and hands it the partner's messages.
//
// Stand-in for the multiplayer screens' singleton: only what the game window, the event queue
// and the level flow call, plus the loopback link, and the game-type chooser's window type.
// The lobby, the loader, the Lua globals and the other window types come with those screens.
#pragma once

#include <memory>

#include "base/str.h"
#include "multiplayer/mp_game.h"

class TGame;
class TPeerLink;
class TTaskList;

// Routes the channel's events to the registered game window.
class THostGameNotifier : public TMPGameNotify {
public:
    void OnGameMessage(unsigned char sender, str const& text) override;
    void OnPlayerMessage(unsigned char sender, str const& text) override;
    void OnPlayerEnters(unsigned char) override {}
    // Any player but the local one: "@OPPONENTLEFT" with that player as the sender.
    void OnPlayerLeaves(unsigned char player) override;
};

class TMultiplayer {
public:
    static char const* const kOpponentLeft;

    // The game's start-up makes it once; it takes the start link, if a launcher left one.
    static TMultiplayer* CreateInstance();
    // Null before CreateInstance and after Release.
    static TMultiplayer* GetInstance();
    // Shutdown: the component goes first (an open link says bye), then the notifier.
    static void Release();
    // A launcher's link for the game to come: opened when the singleton is made (at once when
    // it exists). Null forgets a link not yet taken.
    static void SetStartLink(std::unique_ptr<TPeerLink> link);

    // Opens the online game over the link; the host's link makes this side the hosting one.
    // False (with a debug line) for no link or while a game is open.
    bool OpenLink(std::unique_ptr<TPeerLink> link, TTaskList* tasks = nullptr);

    // The game window of the running online level; its partner's messages go to it.
    void SetGame(TGame* game) { mGame = game; }
    TGame* GetGame() const { return mGame; }
    bool GetHostingGame() const { return mHosting; }
    // The first of players 0 and 1 that is not the local player; 255 when there is none.
    unsigned char GetOpponentID();
    // The winner's id, or 0 for a draw.
    void GameOver(unsigned char result);
    bool IsGameOver() const { return mGameOver; }
    // Forgets the game window; an open game is closed once (the link says bye).
    void CloseGame();
    bool IsGameOpen() const { return mGameOpen; }

    TMPGame* GetMPGame() const { return mMPGame.get(); }
    THostGameNotifier* GetNotifier() const { return mNotifier.get(); }

private:
    TMultiplayer();
    ~TMultiplayer();
    TMultiplayer(TMultiplayer const&) = delete;
    TMultiplayer& operator=(TMultiplayer const&) = delete;

    static TMultiplayer* sInstance;
    static std::unique_ptr<TPeerLink>& StartLink();

    std::unique_ptr<THostGameNotifier> mNotifier;
    std::unique_ptr<TMPGame> mMPGame;
    TGame* mGame = nullptr;
    bool mHosting = false;
    unsigned char mResult = 0;
    bool mGameOver = false;
    bool mGameOpen = false;
};
