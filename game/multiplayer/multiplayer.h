// The two-player session: the singleton owns the game component and the receiver of its
// events, turns a chosen game type ("file:restaurant:shift,table,difficulty") into the
// profile's settings and into the offer the host shows, knows which game window or loader
// takes the partner's messages, and gives the multiplayer screens their Lua functions.
#pragma once

#include <memory>

#include "base/str.h"
#include "levels/level_manager.h"
#include "lua/lua_bind.h"
#include "multiplayer/mp_game.h"

class TGame;
class TLanLobby;
class TPeerLink;
class TMPLoader;
class TTaskList;

// Splits a game type: level = the whole text, shift 1, table 0 and the catalogue's first
// restaurant unless the text says otherwise; difficulty is left as passed. The "," search
// runs over the whole text, the second ":" search over what follows the first; a number
// stops at its first non-digit, and a missing one keeps its value.
void ParseGameType(str type, str& restaurant, str& level, TLevelManager::EMPShiftType& shift,
                   TLevelManager::ETableType& table, int& difficulty);

// Routes the channel's events into the session and the screens.
class THostGameNotifier : public TMPGameNotify {
public:
    // Ok: this side hosts or joins the game of the type in text, and the profile is set up
    // for it. Failed: back to the main menu when text is "mainmenu", else the fade is cleared.
    void OnOpen(bool ok, bool hosting, str const& text) override;
    // The host closed the game; flag true keeps the restart screen.
    void OnClose(bool flag) override;
    // The sender's name, the separator and the text, shown as typed, into "mpchatwindow".
    void OnChatMessage(unsigned char sender, str const& text) override;
    // To the registered game window, else the loader, else dropped; a leave that finds
    // neither is kept for the next one to register.
    void OnGameMessage(unsigned char sender, str const& text) override;
    void OnPlayerMessage(unsigned char sender, str const& text) override;
    // Any player but the local one becomes the opponent.
    void OnPlayerEnters(unsigned char player) override;
    // Any player but the local one: "@OPPONENTLEFT" with that player as the sender.
    void OnPlayerLeaves(unsigned char player) override;
    void OnConnectionHeath(unsigned char, bool) override {}
    // Random: a random game is offered at once. Else the create-game screen opens and its
    // "mpchoosegametypewin" is the rectangle the host's controls go over.
    void OnCreateGame(bool random, str const& text) override;
};

class TMultiplayer : public TLuaBoundObject {
public:
    static char const* const kOpponentLeft;
    static char const* const kLoaderScript;
    static char const* const kCreateGameScript;
    static char const* const kTutorialRestaurant;
    static char const* const kTutorialLevel;

    // The game's start-up makes it once; it takes the start link, if a launcher left one.
    static TMultiplayer* CreateInstance();
    // Null before CreateInstance and after Release.
    static TMultiplayer* GetInstance();
    // Shutdown: the lobby goes first, then the component (an open link says bye), then the
    // notifier. The Lua functions do nothing afterwards.
    static void Release();
    // A launcher's link for the game to come: opened when the singleton is made (at once when
    // it exists). Null forgets a link not yet taken.
    static void SetStartLink(std::unique_ptr<TPeerLink> link);

    // Opens the online game over the link; the host's link makes this side the hosting one.
    // False (with a debug line) for no link or while a game is open.
    bool OpenLink(std::unique_ptr<TPeerLink> link, TTaskList* tasks = nullptr);

    // Lua CreateMPGame: the profile set up for the game type (restaurant, level file, game
    // mode, two-player levels, regular-shift flag); online the loader opens.
    void CreateGame(str type);
    // Lua CreateMPTutorial: the profile set up for the two-player tutorial.
    void CreateMPTutorial();
    // Lua LaunchMultiplayer: an online game of the type is asked of the host.
    void LaunchMultiplayer(str type);
    // Lua SetGameType: the game offered to the host with its description and HTML, or
    // withdrawn ("cancel").
    void SetGameType(str type);
    // "restaurant - difficulty - level - mode - table" from the string sheet.
    static str DescribeGameType(str const& type);
    str const& GetDescription() const { return mDescription; }
    // Lua EnterMultiplayer and InMultiplayer: the multiplayer screens are active.
    void EnterMultiplayer() { mInMultiplayer = true; }
    bool InMultiplayer() { return mInMultiplayer; }

    // The game window of the running online level; its partner's messages go to it. A leave
    // kept since no one could hear it follows at the platform's next pass.
    void SetGame(TGame* game);
    TGame* GetGame() const { return mGame; }
    // The pre-game loader while it exists; messages go to it while no game window is set,
    // a kept leave as to the game window.
    void SetMPLoader(TMPLoader* loader);
    TMPLoader* GetMPLoader() const { return mLoader; }
    // Lua GetHostingGame.
    bool GetHostingGame() { return mHosting; }
    // The first of players 0 and 1 that is not the local player; 255 when there is none.
    unsigned char GetOpponentID();
    // The last player other than the local one that entered; 0 before any.
    unsigned char GetEnteredOpponent() const { return mOpponentId; }
    // The winner's id, or 0 for a draw.
    void GameOver(unsigned char result);
    bool IsGameOver() const { return mGameOver; }
    // Forgets the game window and a kept leave; an open game is closed once (the link says
    // bye).
    void CloseGame();
    bool IsGameOpen() const { return mGameOpen; }

    TMPGame* GetMPGame() const { return mMPGame.get(); }
    THostGameNotifier* GetNotifier() const { return mNotifier.get(); }
    // The LAN lobby, the component's host unless a test set another.
    TLanLobby* GetLobby() const { return mLobby.get(); }

private:
    friend class THostGameNotifier;

    TMultiplayer();
    ~TMultiplayer();
    TMultiplayer(TMultiplayer const&) = delete;
    TMultiplayer& operator=(TMultiplayer const&) = delete;

    static TMultiplayer* sInstance;
    static std::unique_ptr<TPeerLink>& StartLink();

    class TKeptLeaveTask;

    void BindLuaGlobals();
    // A leave that no one heard yet goes to whoever registers next, at the platform's next
    // pass (a window registers while it is being built), or at once without a platform.
    void KeepLeave(unsigned char sender);
    void HandOnKeptLeaveLater();
    void HandOnKeptLeave();

    std::unique_ptr<THostGameNotifier> mNotifier;
    std::unique_ptr<TMPGame> mMPGame;
    std::unique_ptr<TLanLobby> mLobby;
    str mDescription;
    TGame* mGame = nullptr;
    TMPLoader* mLoader = nullptr;
    bool mHosting = false;
    unsigned char mOpponentId = 0;
    unsigned char mResult = 0;
    bool mGameOver = false;
    bool mInMultiplayer = false;
    bool mGameOpen = false;
    bool mLeaveKept = false;
    unsigned char mLeftPlayer = 0;
};
