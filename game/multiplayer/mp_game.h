// The game's handle on the two-player channel: the component "mpgame" and the receiver of the
// channel's events.
//
// Two parties carry it. The host (TMPHost, set with SetHost) runs the lobby: Open, the game
// offer and the create-game rectangle go to it, and it answers through Call. The link carries
// the partner's messages, chat, arrival and leave. Without either it is the empty stub:
// nothing is sent, names are empty, there are no players and the local id stays 255.
//
// Call's vocabulary (a missing argument, a flag other than "0"/"1" or an unknown command is
// dropped with one debug line):
//   "open"        a1 "1" ok / "0", a2 "1" hosting / "0", a3 the game type or "mainmenu"
//                 -> OnOpen(ok, hosting, a3)
//   "close"       a1 "1" / "0"                          -> OnClose(flag)
//   "creategame"  a1 "1" random / "0", a2 text          -> OnCreateGame(random, a2)
#pragma once

#include <memory>

#include "base/str.h"
#include "platform/exe_component.h"

class TPeerLink;
class TMPHost;
class TTaskList;

// What the channel reports. A receiver leaves alone the events it has no use for.
class TMPGameNotify {
public:
    virtual ~TMPGameNotify() {}
    virtual void OnOpen(bool, bool, str const&) {}
    virtual void OnClose(bool) {}
    virtual void OnChatMessage(unsigned char, str const&) {}
    virtual void OnGameMessage(unsigned char sender, str const& text) = 0;
    virtual void OnPlayerMessage(unsigned char sender, str const& text) = 0;
    virtual void OnPlayerEnters(unsigned char player) = 0;
    virtual void OnPlayerLeaves(unsigned char player) = 0;
    virtual void OnConnectionHeath(unsigned char, bool) {}
    virtual void OnCreateGame(bool, str const&) {}
};

class TMPGame : public TEXEComponentItem {
public:
    static constexpr unsigned char kNoPlayer = 255;
    // A chat line's limit in bytes; a longer one is cut at a character boundary.
    static constexpr unsigned kMaxChatBytes = 512;

    // notify is not owned and must outlive the component.
    explicit TMPGame(TMPGameNotify* notify);
    // Says bye on an open link.
    ~TMPGame() override;

    // The host's events, dispatched to the receiver (see above).
    void Call(char const* command, char const* a1, char const* a2, char const* a3,
              char const* a4) override;

    // Not owned; null forgets it.
    void SetHost(TMPHost* host) { mHost = host; }
    TMPHost* GetHost() const { return mHost; }

    // Takes the link, sends its hello with the profile's player name and starts its reading
    // task on the platform's task list (none without a platform: then tasks, or Poll by
    // hand). The local id becomes the link's.
    void AttachLink(std::unique_ptr<TPeerLink> link, TTaskList* tasks = nullptr);
    // Null for the empty stub.
    TPeerLink* GetLink() const { return mLink.get(); }

    // To the host; nothing without one.
    void Open(str const& gameType);
    void SetCreateGameDialogBounds(int x, int y, int width, int height);
    void CreateGameResult(bool cancelled, str const& gameType, str const& html);

    void Close(bool gameOver, unsigned char result);
    // A chat line for the partner, cut to kMaxChatBytes; once the link took it, it is also
    // reported here as the local player's line.
    void SendChatMessage(str const& text);
    // Every record and command for the partner.
    void SendGameMessage(str const& text);
    // Player 0 or 1 in id order; 255 when there is none.
    unsigned char GetPlayerId(int index);
    // Empty when unknown.
    str GetName(unsigned char id);
    int GetPlayerCount();
    unsigned char GetLocalPlayerId() const { return mLocalPlayerId; }

private:
    TMPGameNotify* mNotify;
    TMPHost* mHost = nullptr;
    unsigned char mLocalPlayerId = kNoPlayer;
    std::unique_ptr<TPeerLink> mLink;
};
