#include "play/event_manager.h"

#include <iterator>

#include "base/str.h"
#include "play/event_logger.h"
#include "play/game_data.h"
#include "play/state_buffer.h"
#include "profile/settings.h"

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

}  // namespace

TEventManager::TEventManager()
    : mLastRemoteTime(0),
      mLastSendTime(0),
      mPingTime(0),
      mReplayPending(false),
      mReplayTime(0),
      mReleasePending(false),
      mReleaseTime(0) {}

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

// Games on one machine send nothing; the wire records come with two-player games.
void TEventManager::BroadcastEvent(TGameEvent&) {}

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

// Rollbacks happen only in online games, which come with two-player games; the flags are
// never set before then.
void TEventManager::UpdatePendingActions(TGame*, TGameData*) {
    mReplayPending = false;
    mReleasePending = false;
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
