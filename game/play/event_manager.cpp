/*
 * Keeps player actions sorted by time and hands the due ones to the world's handlers, turning
 * local actions into records for the partner and the partner's records back into actions. A record
 * that arrives late only sets a flag and a time. UpdatePendingActions later does the rollback: it
 * restores a snapshot, puts the played events back into the pending queue and steps the game
 * forward to the present clock. The pending queue, the played copies and the snapshots therefore
 * have to agree on time, and the snapshot list stays in ascending order.
 */
#include "play/event_manager.h"

#include <algorithm>
#include <iterator>

#include "base/debug.h"
#include "base/str.h"
#include "multiplayer/chat_window.h"
#include "multiplayer/mp_game.h"
#include "multiplayer/mp_records.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "play/event_logger.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/state_buffer.h"
#include "profile/settings.h"
#include "stations/phone_station.h"
#include "ui/screen.h"
#include "ui/window_manager.h"

namespace {

unsigned GameClock() { return gSettings ? gSettings->mGameClock.GetTime() : 0; }

bool OnlineGame() { return gSettings && gSettings->MultiPlayerGame(false); }

void Log(str const& text) {
    if (TEventLogger* logger = TEventLogger::GetInstance()) {
        logger->LogEvent(text);
    }
}

// True when a belongs before b: times and numbers unsigned, players signed.
bool PlaysBefore(TGameEvent const& a, TGameEvent const& b) {
    // Time decides first, then the player, then the number. At time 1000, player 0 with number 9
    // plays before player 1 with number 4. Numbers are given out on each machine as records
    // arrive, so they may differ between the two and can only settle ties within one player.
    if (a.mTime != b.mTime) {
        return a.mTime < b.mTime;
    }
    if (a.mPlayer != b.mPlayer) {
        return a.mPlayer < b.mPlayer;
    }
    return a.mEventNum < b.mEventNum;
}

// Every record leaves through here: encoded as text for the partner's channel.
void SendRecord(char const* record, int length) {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    // A record of no bytes is not sent, nor is anything outside a two-player session.
    if (multiplayer && multiplayer->GetMPGame() && length > 0) {
        multiplayer->GetMPGame()->SendGameMessage(QzBinaryEncode(record, length));
    }
}

unsigned PlatformTime() { return TPlatform::GetInstance() ? TPlatform::GetInstance()->Timer() : 0; }

constexpr int kRecordBufferBytes = 256;

// The same step in milliseconds and in seconds. Change both together, and keep them equal to the
// step of online play: a replay in other steps could end in a different world.
constexpr uint32_t kReplayStepMs = 32;
constexpr float kReplayStep = 0.032f;

}  // namespace

TEventManager::TEventManager()
    : mLastRemoteTime(0),
      mLastSendTime(0),
      mPingTime(0),
      mReplayPending(false),
      mReplayTime(0),
      mReleasePending(false),
      mReleaseTime(0),
      mLargestRemoteTime(0),
      mRollbackFailed(false) {}

TEventManager::~TEventManager() { DeleteSnapShots(); }

// The list holds plain pointers and owns them, so each snapshot is deleted before the list is
// emptied.
void TEventManager::DeleteSnapShots() {
    for (TSnapShot* snapshot : mSnapShots) {
        delete snapshot;
    }
    mSnapShots.clear();
}

void TEventManager::Reset() {
    mPending.clear();
    mPlayed.clear();
    DeleteSnapShots();
    mLastRemoteTime = 0;
    mLastSendTime = 0;
    mPingTime = 0;
    mReplayTime = 0;
    mReleaseTime = 0;
    mReplayPending = false;
    mReleasePending = false;
    mLargestRemoteTime = 0;
    mRollbackFailed = false;
    TGameEvent::mEventNumCounter = 0;
}

// Inserts in playing order and takes a copy. With 100, 200 and 300 waiting, a new event at 250
// passes 300 and lands behind 200. An event equal in time, player and number goes in front of the
// one already there. PlayCurrentEvents looks only at the front, so nothing else may insert out of
// order.
void TEventManager::AddEvent(TGameEvent& event, bool broadcast) {
    // From the back: after the first event that plays before this one, else at the front.
    auto at = mPending.end();
    while (at != mPending.begin()) {
        auto before = std::prev(at);
        if (PlaysBefore(*before, event)) {
            break;
        }
        at = before;
    }
    mPending.insert(at, event);
    if (broadcast) {
        BroadcastEvent(event);
    }
}

void TEventManager::BroadcastEvent(TGameEvent& event) {
    // Types numbered above the heartbeat are not sent at all; the default case below is for the
    // heartbeat itself.
    if (!OnlineGame() || event.mType > TGameEvent::kHeartbeat) {
        return;
    }
    char record[kRecordBufferBytes];
    int length = 0;
    switch (event.mType) {
    case TGameEvent::kSeatParty:
        length = CreatePartySeated(record, kRecordBufferBytes, event.mTime, event.mPartyId,
                                   event.mStationId, event.mSeat);
        break;
    case TGameEvent::kBenchParty:
        length = CreatePartyBenched(record, kRecordBufferBytes, event.mTime, event.mPartyId);
        break;
    case TGameEvent::kPickupParty:
        length = CreatePartyPickup(record, kRecordBufferBytes, event.mTime, event.mPartyId);
        break;
    case TGameEvent::kReleaseParty:
        length = CreatePartyRelease(record, kRecordBufferBytes, event.mTime, event.mPartyId);
        break;
    case TGameEvent::kStationClick:
        length = CreateStationClick(record, kRecordBufferBytes, event.mTime, event.mStationId,
                                    event.mDetail);
        break;
    default:
        length = CreateHeartbeat(record, kRecordBufferBytes, event.mTime);
        break;
    }
    // The moment of sending, not the event's own time, which may lie ahead of the clock. Pings do
    // not touch it.
    mLastSendTime = GameClock();
    SendRecord(record, length);
}

void TEventManager::SendPing(bool showResult) {
    if (!OnlineGame()) {
        return;
    }
    char record[kRecordBufferBytes];
    // The partner's answer returns this timer value unchanged, so the round trip is measured on
    // one machine's timer and the two need not agree. The 0 marks a question, not an answer.
    SendRecord(record, CreatePing(record, kRecordBufferBytes, PlatformTime(), 0,
                                  showResult ? 1 : 0));
}

// Decodes, checks and sorts the partner's text. Actions fall out of the switch into
// HandleRemoteEvent; heartbeats and pings are dealt with inside it and return, because they put
// nothing into the queue. A text that does not decode, fails the check or has another type is
// dropped.
void TEventManager::HandleBroadcastMessage(str message, TGameData* world) {
    if (!world || world->mGameState == TGame::kStateLevelOverOpen) {
        return;
    }
    // A short record reads 0xFF past its end; the check refuses it.
    char record[kRecordBufferBytes];
    std::fill(record, record + kRecordBufferBytes, static_cast<char>(0xFF));
    if (!QzBinaryDecode(message, record, kRecordBufferBytes)) {
        WriteDbg("A partner's record too long for its buffer was dropped");
        return;
    }
    if (!CheckMPRecord(message, record, GameClock())) {
        return;
    }
    TGameEvent event;
    // Each kind of record fills only some of these fields. The others stay 0, such as the station
    // and the seat of a pick-up.
    event.mStationId = 0;
    event.mPartyId = 0;
    event.mDetail = 0;
    event.mSeat = 0;
    switch (GetMPMessageType(record)) {
    case kMPStationClick:
        event.mType = TGameEvent::kStationClick;
        ParseStationClick(record, event.mTime, event.mStationId, event.mDetail);
        break;
    case kMPPartySeated:
        event.mType = TGameEvent::kSeatParty;
        ParsePartySeated(record, event.mTime, event.mPartyId, event.mStationId, event.mSeat);
        break;
    case kMPPartyPickup:
        event.mType = TGameEvent::kPickupParty;
        ParsePartyPickup(record, event.mTime, event.mPartyId);
        break;
    case kMPPartyRelease:
        event.mType = TGameEvent::kReleaseParty;
        ParsePartyRelease(record, event.mTime, event.mPartyId);
        break;
    case kMPPartyBenched:
        event.mType = TGameEvent::kBenchParty;
        ParsePartyBenched(record, event.mTime, event.mPartyId);
        break;
    case kMPHeartbeat: {
        unsigned time = 0;
        ParseHeartbeat(record, time);
        HandleRemoteHeartbeat(time, world);
        return;
    }
    case kMPPing: {
        unsigned timer = 0;
        unsigned char answer = 0, show = 0;
        ParsePing(record, timer, answer, show);
        if (answer) {
            // The timer is this machine's own, come back. The subtraction is unsigned, so it also
            // holds when the timer wraps: sent at 4294967290 and answered at 10 gives 16 ms.
            mPingTime = PlatformTime() - timer;
            if (show == 1) {
                TWindowManager* manager = TWindowManager::GetInstance();
                TWindow* root = manager ? manager->GetScreen() : nullptr;
                if (TChatWindow* chat = root ? TWindow::GetCast<TChatWindow>(
                                                   root->GetChildWindow("mpchatwindow", -1))
                                             : nullptr) {
                    chat->DoOutput(str::getFormatted("(ping result = %u ms)", mPingTime));
                }
            }
        } else if (TakeAnswer(kAnswerPing)) {
            // Echoes the asker's timer and show flag with the answer mark set to 1. An answer gets
            // no reply in turn, so one ping cannot bounce between the machines without end.
            char reply[kRecordBufferBytes];
            SendRecord(reply, CreatePing(reply, kRecordBufferBytes, timer, 1, show));
        }
        return;
    }
    default:
        return;
    }
    HandleRemoteEvent(event, world);
}

bool TEventManager::TakeAnswer(EAnswer kind) {
    // Kind 0 uses bit 1, kind 1 bit 2, kind 2 bit 4. NewFrame clears them all, so without it each
    // kind could be answered just once.
    unsigned const bit = 1u << kind;
    if (mAnswered & bit) {
        return false;
    }
    mAnswered |= bit;
    return true;
}

void TEventManager::RequestRelease(uint32_t time) {
    // Only the largest time counts: a click travels kReleaseLag ahead, so a later pick-up may
    // be stamped before an earlier click and still needs its snapshot.
    mLargestRemoteTime = std::max(mLargestRemoteTime, time);
    mReleasePending = true;
    // A largest time of 1000 releases up to 872. At 128 or less the result is 0, because the
    // unsigned subtraction would otherwise wrap to a huge time and let nearly every snapshot go.
    mReleaseTime = mLargestRemoteTime > kReleaseLag ? mLargestRemoteTime - kReleaseLag : 0;
}

void TEventManager::HandleRemoteEvent(TGameEvent event, TGameData* world) {
    if (!world || world->mGameState == TGame::kStateLevelOverOpen || mRollbackFailed) {
        return;
    }
    if (event.mType > TGameEvent::kBenchParty) {
        return;
    }
    // The player, origin and number are set here and not taken from the record, so the partner's
    // records can only act for the other player.
    event.mPlayer = world->mOtherPlayer;
    event.mIsLocal = false;
    event.mEventNum = TGameEvent::mEventNumCounter++;
    AddEvent(event, false);
    mLastRemoteTime = event.mTime;
    // An event stamped exactly at the clock is not late: PlayCurrentEvents still takes it from the
    // queue.
    if (event.mTime < GameClock()) {
        // The earliest late event wins, so one rollback serves them all. With the clock at 2000,
        // events at 1800 and 1700 leave 1700.
        if (!mReplayPending || event.mTime < mReplayTime) {
            mReplayTime = event.mTime;
        }
        mReplayPending = true;
    }
    RequestRelease(event.mTime);
}

void TEventManager::HandleRemoteHeartbeat(uint32_t time, TGameData* world) {
    if (!world || world->mGameState == TGame::kStateLevelOverOpen || mRollbackFailed) {
        return;
    }
    // A heartbeat takes an event number as every record does.
    ++TGameEvent::mEventNumCounter;
    mLastRemoteTime = time;
    RequestRelease(time);
}

void TEventManager::PlayCurrentEvents(TGameData* world) {
    unsigned const now = GameClock();
    while (!mPending.empty() && mPending.front().mTime <= now) {
        // The event is copied and removed before its handler runs. A handler that asks about
        // pending events no longer finds it, and one that queues an event already due sees it
        // played in this same loop.
        TGameEvent const event = mPending.front();
        mPending.pop_front();
        if (OnlineGame()) {
            // A later rollback takes these copies back into the queue. A replay passes here too
            // and so rebuilds the list.
            mPlayed.push_back(event);
        }
        switch (event.mType) {
        case TGameEvent::kSeatParty:
            Log(str::getFormatted("Seat Party - player %d: %d %d %d", event.mPlayer,
                                  int(event.mPartyId), int(event.mStationId), int(event.mSeat)));
            if (world) {
                world->HandleSeatParty(event.mPlayer, event.mPartyId, event.mStationId,
                                       event.mSeat);
            }
            break;
        case TGameEvent::kBenchParty:
            Log(str::getFormatted("Bench Party - player %d: %d", event.mPlayer,
                                  int(event.mPartyId)));
            if (world) {
                world->HandleBenchParty(event.mPlayer, event.mPartyId);
            }
            break;
        case TGameEvent::kPickupParty:
            Log(str::getFormatted("Party Pickup - player %d: %d %u", event.mPlayer,
                                  int(event.mPartyId), event.mEventNum));
            if (world) {
                world->HandlePickupParty(event.mPlayer, event.mPartyId);
            }
            break;
        case TGameEvent::kReleaseParty:
            Log(str::getFormatted("Party Release - player %d: %d %u", event.mPlayer,
                                  int(event.mPartyId), event.mEventNum));
            if (world) {
                world->HandleReleaseParty(event.mPlayer, event.mPartyId);
            }
            break;
        case TGameEvent::kStationClick:
            Log(str::getFormatted("Station Click - player %d: %d %d", event.mPlayer,
                                  int(event.mStationId), int(event.mDetail)));
            if (world) {
                world->HandleStationClickEvent(event.mPlayer, event.mStationId, event.mDetail);
            }
            break;
        default:
            break;
        }
    }
}

void TEventManager::UpdatePendingActions(TGame* game, TGameData* world) {
    // The rollback has to come before the release. With events at 1700 and 2300, the release time
    // is 2172 and would keep the snapshot of 1920 but delete that of 1440, which the rollback to
    // 1700 needs.
    if (mReplayPending) {
        mReplayPending = false;
        ReplayEvents(mReplayTime, game, world);
    }
    if (mReleasePending) {
        mReleasePending = false;
        ReleaseOldSnapShots(mReleaseTime);
    }
}

void TEventManager::FailRollback(uint32_t time, uint32_t clock, TGame* game) {
    uint32_t const oldest = mSnapShots.empty() ? 0 : mSnapShots.front()->mTime;
    WriteDbg("Rollback: an event at %u cannot be replayed at clock %u (oldest snapshot %u, "
             "%u kept); the game ends",
             time, clock, oldest, unsigned(mSnapShots.size()));
    // Stays set until Reset. From here on remote events, heartbeats and further rollbacks are
    // ignored, while the local player's events remain in the queue.
    mRollbackFailed = true;
    // The partner's records that are not played yet are dropped with every later one.
    mPending.remove_if([](TGameEvent const& event) { return !event.mIsLocal; });
    if (game) {
        game->EndGameAsPartnerLeft(false);
    }
}

// Takes back everything since a snapshot and plays it again with the late event in its place. That
// event already waits in the pending queue, put there by HandleRemoteEvent.
void TEventManager::ReplayEvents(uint32_t time, TGame* game, TGameData* world) {
    if (!world || !gSettings || mRollbackFailed) {
        return;
    }
    // 1.
    uint32_t const now = GameClock();
    if (time >= now) {
        // At the clock itself nothing needs replaying: the next step plays it.
        return;
    }
    // 2.
    TSnapShot* from = nullptr;
    // Searched from the newest, since the list ascends. With snapshots at 960, 1440 and 1920, time
    // 1700 finds 1440, which leaves the fewest steps to replay.
    for (auto it = mSnapShots.rbegin(); it != mSnapShots.rend(); ++it) {
        if ((*it)->mTime <= time) {
            from = *it;
            break;
        }
    }
    // Tested before the world is touched, so a rollback refused here leaves it as it was. The
    // subtraction cannot wrap, because time is below now.
    if (!from || now - time > kMaxRollbackMs) {
        FailRollback(time, now, game);
        return;
    }
    uint32_t const start = from->mTime;
    if (!world->RestoreGameState(from->mStates)) {
        FailRollback(time, now, game);
        return;
    }
    world->AdjustQueue();
    // 3. The played events from the start time go back into the queue, in playing order.
    for (auto it = mPlayed.begin(); it != mPlayed.end();) {
        if (it->mTime >= start) {
            // Not broadcast, because the partner had these events the first time. The played copy
            // is erased as the event moves back, or the replay would store it twice and the next
            // rollback would play it twice.
            AddEvent(*it, false);
            it = mPlayed.erase(it);
        } else {
            ++it;
        }
    }
    // 4.
    TEventLogger* logger = TEventLogger::GetInstance();
    if (logger) {
        logger->SetReplayMode(true);
    }
    gSettings->mReplaying = true;
    // 5.
    gSettings->mGameClock.SetTime(start);
    // 6.
    while (game && GameClock() < now && !world->mState.mLevelEnded) {
        // The loop relies on this call to move the game clock. From 1440 to 2400 it takes 30 steps
        // of 32 ms.
        game->UpdatePlay(kReplayStep, kReplayStepMs);
        // A step may have ended the level's world.
        if (game->GetGameData() != world) {
            break;
        }
    }
    // 7.
    world->ValidateMovingParty();
    // The replayed events may have left the player without the party being dragged, so the game
    // stops listening for the mouse.
    if (!world->mHeldParty && game) {
        if (TPlatform* platform = TPlatform::GetInstance()) {
            if (TWindowManager* manager = platform->GetWindowManager()) {
                manager->RemoveMouseListener(game);
            }
        }
    }
    // 8.
    world->AdjustQueue();
    if (game) {
        game->SetupStars(false);
    }
    gSettings->mReplaying = false;
    if (logger) {
        logger->SetReplayMode(false);
    }
    if (game) {
        game->ValidatePickedUpParties();
    }
}

void TEventManager::RecordSnapshot(TGameData* world) {
    if (!world) {
        return;
    }
    uint32_t const now = GameClock();
    for (auto it = mSnapShots.begin(); it != mSnapShots.end();) {
        // A replay runs over times that already have snapshots, and those show the world without
        // the late event. Deleting them also keeps the list ascending, which the search for a
        // rollback, the release and the use of the front as the oldest rely on.
        if ((*it)->mTime >= now) {
            delete *it;
            it = mSnapShots.erase(it);
        } else {
            ++it;
        }
    }
    TSnapShot* snapshot = new TSnapShot(now);
    world->SaveGameState(snapshot->mStates);
    mSnapShots.push_back(snapshot);
}

void TEventManager::ReleaseOldSnapShots(uint32_t time) {
    auto keep = mSnapShots.end();
    for (auto it = mSnapShots.begin(); it != mSnapShots.end(); ++it) {
        // The last match is the newest snapshot before the time, and it stays as the base for a
        // rollback. With 480, 960 and 1440 and a time of 1000, 960 is kept and only 480 goes.
        if ((*it)->mTime < time) {
            keep = it;
        }
    }
    if (keep == mSnapShots.end()) {
        return;
    }
    for (auto it = mSnapShots.begin(); it != keep;) {
        delete *it;
        it = mSnapShots.erase(it);
    }
}

uint32_t TEventManager::GetSafeDeleteTime() {
    if (OnlineGame()) {
        if (mSnapShots.empty() || mSnapShots.front()->mTime == 0) {
            return 0;
        }
        // A party that left at or after the oldest snapshot can return when it is restored. With
        // the oldest at 960, only those gone by 959 may be deleted. The test for 0 above keeps
        // this subtraction from wrapping.
        return mSnapShots.front()->mTime - 1;
    }
    return GameClock();
}

bool TEventManager::IsPartyBeingSeated(int partyId) const {
    for (TGameEvent const& event : mPending) {
        // A party waiting to be benched counts as well, since its place is already decided.
        if ((event.mType == TGameEvent::kSeatParty || event.mType == TGameEvent::kBenchParty) &&
            event.mPartyId == partyId) {
            return true;
        }
    }
    return false;
}

bool TEventManager::IsTableBeingSeated(int tableId) const {
    for (TGameEvent const& event : mPending) {
        if (event.mType == TGameEvent::kSeatParty && event.mStationId == tableId) {
            return true;
        }
    }
    return false;
}

bool TEventManager::DoesPlayerHavePendingAction(int player) const {
    for (TGameEvent const& event : mPending) {
        // Pick-ups and releases do not count as actions here.
        if (event.mPlayer == player &&
            (event.mType == TGameEvent::kSeatParty || event.mType == TGameEvent::kStationClick ||
             event.mType == TGameEvent::kBenchParty)) {
            return true;
        }
    }
    return false;
}

void TEventManager::GetPendingStationIDs(std::vector<int>& ids, int player) const {
    for (TGameEvent const& event : mPending) {
        // A phone call's waitress is at the phone already: no check mark.
        if (event.mPlayer == player && event.mType == TGameEvent::kStationClick &&
            !(event.mDetail & TPhoneStation::kCallDetail)) {
            // Appended without clearing the list, in playing order. A station clicked twice
            // appears twice.
            ids.push_back(event.mStationId);
        }
    }
}
