// The game's handle on the two-player channel: the component "mpgame" and the receiver of the
// channel's events.
//
// Stand-in for the hosted game service: of the component only what the game window, the event
// queue and the multiplayer singleton call, carried by a loopback link when one is attached.
// Without a link it is the empty stub: nothing is sent, names are empty, there are no players
// and the local id stays 255.
#pragma once

#include <memory>

#include "base/str.h"
#include "platform/exe_component.h"

class TPeerLink;
class TTaskList;

// What the channel reports.
class TMPGameNotify {
public:
    virtual ~TMPGameNotify() {}
    virtual void OnGameMessage(unsigned char sender, str const& text) = 0;
    virtual void OnPlayerMessage(unsigned char sender, str const& text) = 0;
    virtual void OnPlayerEnters(unsigned char player) = 0;
    virtual void OnPlayerLeaves(unsigned char player) = 0;
};

class TMPGame : public TEXEComponentItem {
public:
    static constexpr unsigned char kNoPlayer = 255;

    // notify is not owned and must outlive the component.
    explicit TMPGame(TMPGameNotify* notify);
    // Says bye on an open link.
    ~TMPGame() override;

    // No host calls in.
    void Call(char const*, char const*, char const*, char const*, char const*) override {}

    // Takes the link, sends its hello with the profile's player name and starts its reading
    // task on the platform's task list (none without a platform: then tasks, or Poll by
    // hand). The local id becomes the link's.
    void AttachLink(std::unique_ptr<TPeerLink> link, TTaskList* tasks = nullptr);
    // Null for the empty stub.
    TPeerLink* GetLink() const { return mLink.get(); }

    void Close(bool gameOver, unsigned char result);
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
    unsigned char mLocalPlayerId = kNoPlayer;
    std::unique_ptr<TPeerLink> mLink;
};
