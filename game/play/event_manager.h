// The queue of time-stamped player events. Input, the computer player and (later) the other
// player's machine only queue events; the queue plays each into the world's handlers once the
// game clock reaches its time, in (time, player, number) order, so every player changes the
// level through the same road.
//
// A game on one machine keeps no played copies and no snapshots, broadcasts nothing and may
// delete a gone party at once. An online game keeps a copy of every played event and a
// snapshot of the world every 480 ms; an event of the other player that arrives after its
// time rolls the level back to the newest snapshot before it and plays it forward again.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "base/str.h"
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
    // A ping record of this machine's timer; its answer sets mPingTime and, with showResult,
    // writes the round trip into the chat window.
    void SendPing(bool showResult);
    // A text of the other player: a record is decoded, checked and handled; a ping answered.
    // Nothing once the level is over.
    void HandleBroadcastMessage(str message, TGameData* world);
    // What a decoded record of the other player does. An action (types 0 to 4, its fields
    // from the record) is queued for the world's other player; one stamped before the game
    // clock asks for a rollback to its time. Both kinds move the time up to which old
    // snapshots may go. Nothing happens once the level is over or a rollback has failed.
    void HandleRemoteEvent(TGameEvent event, TGameData* world);
    void HandleRemoteHeartbeat(uint32_t time, TGameData* world);
    // A rollback or the release of old snapshots, when one was asked for.
    void UpdatePendingActions(TGame* game, TGameData* world);
    // Rewinds the world to the newest snapshot at or before the time and plays it forward to
    // the present clock in 32-ms steps. A time that no snapshot covers while the clock is past
    // it, or more than kMaxRollbackMs behind the clock, cannot be restored: the world stays,
    // the other player's later records are dropped and the game ends as when the partner
    // leaves.
    void ReplayEvents(uint32_t time, TGame* game, TGameData* world);
    // A snapshot of the world at the game clock, replacing any taken at or after it.
    void RecordSnapshot(TGameData* world);
    // Deletes the snapshots older than the newest one taken before the time.
    void ReleaseOldSnapShots(uint32_t time);
    bool RollbackFailed() const { return mRollbackFailed; }
    // Gone parties may be deleted once their time of leaving is not later than this.
    uint32_t GetSafeDeleteTime();

    // Questions about the events not yet played.
    bool IsPartyBeingSeated(int partyId) const;
    bool IsTableBeingSeated(int tableId) const;
    bool DoesPlayerHavePendingAction(int player) const;
    void GetPendingStationIDs(std::vector<int>& ids, int player) const;

    std::list<TGameEvent> const& Pending() const { return mPending; }

    // What this side answers the partner's commands with. At most one answer of each kind
    // goes per frame step: a partner flooding a command is answered no more often than the
    // game steps, and an honest one never sends a kind twice within a frame.
    enum EAnswer { kAnswerPing, kAnswerReady, kAnswerBadLevel };
    // True, and the kind spent for this frame, when an answer of the kind may go now.
    bool TakeAnswer(EAnswer kind);
    // The game window's frame step begins: every kind may be answered again.
    void NewFrame() { mAnswered = 0; }

    // Clicks travel this far ahead of the clock and no other record does, so no record later
    // than the largest remote time seen can be stamped earlier than that time less this.
    static constexpr uint32_t kReleaseLag = 128;
    // The lag wait keeps a partner within about 1.3 s; further back is not a rollback.
    static constexpr uint32_t kMaxRollbackMs = 5000;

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
    // The largest time of any record received; releases stay kReleaseLag behind it.
    uint32_t mLargestRemoteTime;
    bool mRollbackFailed;

private:
    // The kinds answered since the frame step began, one bit each.
    unsigned mAnswered = 0;

    void DeleteSnapShots();
    void RequestRelease(uint32_t time);
    void FailRollback(uint32_t time, uint32_t clock, TGame* game);
};
