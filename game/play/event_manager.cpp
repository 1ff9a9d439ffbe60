#include "play/event_manager.h"

#include <algorithm>
#include <iterator>

#include "base/debug.h"
#include "base/str.h"
#include "platform/platform.h"
#include "play/event_logger.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/state_buffer.h"
#include "profile/settings.h"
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
    if (a.mTime != b.mTime) {
        return a.mTime < b.mTime;
    }
    if (a.mPlayer != b.mPlayer) {
        return a.mPlayer < b.mPlayer;
    }
    return a.mEventNum < b.mEventNum;
}

// Stand-in: the wire records and TMPGame::SendGameMessage come with the multiplayer classes;
// until then an online game's records go nowhere.
void SendToPeer(TGameEvent const&) {}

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
    if (!OnlineGame() || event.mType > TGameEvent::kHeartbeat) {
        return;
    }
    mLastSendTime = GameClock();
    SendToPeer(event);
}

// Stand-in: the ping record and its channel come with the multiplayer classes.
void TEventManager::SendPing(bool) {}

void TEventManager::RequestRelease(uint32_t time) {
    // Only the largest time counts: a click travels kReleaseLag ahead, so a later pick-up may
    // be stamped before an earlier click and still needs its snapshot.
    mLargestRemoteTime = std::max(mLargestRemoteTime, time);
    mReleasePending = true;
    mReleaseTime = mLargestRemoteTime > kReleaseLag ? mLargestRemoteTime - kReleaseLag : 0;
}

void TEventManager::HandleRemoteEvent(TGameEvent event, TGameData* world) {
    if (!world || world->mGameState == TGame::kStateLevelOverOpen || mRollbackFailed) {
        return;
    }
    if (event.mType > TGameEvent::kBenchParty) {
        return;
    }
    event.mPlayer = world->mOtherPlayer;
    event.mIsLocal = false;
    event.mEventNum = TGameEvent::mEventNumCounter++;
    AddEvent(event, false);
    mLastRemoteTime = event.mTime;
    if (event.mTime < GameClock()) {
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
        TGameEvent const event = mPending.front();
        mPending.pop_front();
        if (OnlineGame()) {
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
    mRollbackFailed = true;
    // The partner's records that are not played yet are dropped with every later one.
    mPending.remove_if([](TGameEvent const& event) { return !event.mIsLocal; });
    if (game) {
        game->EndGameAsPartnerLeft(false);
    }
}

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
    for (auto it = mSnapShots.rbegin(); it != mSnapShots.rend(); ++it) {
        if ((*it)->mTime <= time) {
            from = *it;
            break;
        }
    }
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
        game->UpdatePlay(kReplayStep, kReplayStepMs);
        // A step may have ended the level's world.
        if (game->GetGameData() != world) {
            break;
        }
    }
    // 7.
    world->ValidateMovingParty();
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
        return mSnapShots.front()->mTime - 1;
    }
    return GameClock();
}

bool TEventManager::IsPartyBeingSeated(int partyId) const {
    for (TGameEvent const& event : mPending) {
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
        if (event.mPlayer == player && event.mType == TGameEvent::kStationClick) {
            ids.push_back(event.mStationId);
        }
    }
}
