// The queue of time-stamped player events. Input, the computer player and (later) the other
// player's machine only queue events; the queue plays each into the world's handlers once the
// game clock reaches its time, in (time, player, number) order, so every player changes the
// level through the same road.
//
// A game on one machine keeps no played copies and no snapshots, broadcasts nothing and may
// delete a gone party at once; the network half of the queue comes with two-player games.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "play/game_event.h"

class TGame;
class TGameData;
class TSnapShot;

class TEventManager {
public:
    TEventManager();
    ~TEventManager();
    TEventManager(TEventManager const&) = delete;
    TEventManager& operator=(TEventManager const&) = delete;

    // Empties both queues, drops every snapshot, zeroes the times and the flags, and starts
    // the event numbers again at 0.
    void Reset();
    void AddEvent(TGameEvent& event, bool broadcast);
    // Plays every event that is due (its time not after the game clock) into the world.
    void PlayCurrentEvents(TGameData* world);
    // Sends the event to the other player in an online game; nothing on one machine.
    void BroadcastEvent(TGameEvent& event);
    // A rollback or the release of old snapshots, when one was asked for.
    void UpdatePendingActions(TGame* game, TGameData* world);
    // Gone parties may be deleted once their time of leaving is not later than this.
    uint32_t GetSafeDeleteTime();

    // Questions about the events not yet played.
    bool IsPartyBeingSeated(int partyId) const;
    bool IsTableBeingSeated(int tableId) const;
    bool DoesPlayerHavePendingAction(int player) const;
    void GetPendingStationIDs(std::vector<int>& ids, int player) const;

    std::list<TGameEvent> const& Pending() const { return mPending; }

    // Fields, in order.
    std::list<TGameEvent> mPending;
    std::list<TGameEvent> mPlayed;
    std::list<TSnapShot*> mSnapShots;
    uint32_t mLastRemoteTime;
    uint32_t mLastSendTime;
    uint32_t mPingTime;
    bool mReplayPending;
    uint32_t mReplayTime;
    bool mReleasePending;
    uint32_t mReleaseTime;

private:
    void DeleteSnapShots();
};
