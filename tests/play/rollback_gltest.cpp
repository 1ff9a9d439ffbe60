// Rollbacks of a level played online on the demo's game screen under Xvfb, the other player's
// records handed to the event queue as the link would decode them: what records queue and
// release; late events of every kind, and two in one step, end in the world of a run that had
// them on time; a whole level recorded with the computer on both waitresses and replayed with
// the partner's events early and late ends alike; the release that keeps a pick-up's snapshot;
// a rollback that cannot restore the level ends the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "online_fixture.h"

#include "files/file.h"
#include "platform/platform.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "play/state_buffer.h"
#include "lua/script.h"
#include "stations/drink_station.h"
#include "stations/fireplace_station.h"
#include "stations/mop_station.h"
#include "stations/simple_station.h"
#include "stations/table.h"

namespace {

using qztest::OnlineLevelTest;

class Rollback : public OnlineLevelTest {
protected:
    void BeforeProfile() override { TPlatform::SetConfig("eventlog", "user:events.log"); }

    // The event log of the last game, once its window has gone.
    std::string EventLog() {
        CloseLevel();
        std::ifstream in(mRoot.Join("user") + "/events.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Whether the first scripted station's table holds the time of a ring.
    bool BellRang() {
        lua_State* G = TGameLuaAPI::GetInstance()->GetScript()->GetState();
        lua_getglobal(G, "stations");
        lua_rawgeti(G, -1, mWorld->mSimpleStations.front()->GetStationId());
        lua_getfield(G, -1, "rang");
        bool const rang = lua_isnumber(G, -1) != 0;
        lua_pop(G, 3);
        return rang;
    }

    static int Count(std::string const& text, std::string const& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++n;
        }
        return n;
    }

    // A table player 1 may seat the party at, or null.
    TTable* TableFor(TParty* party) {
        for (TTable* table : mWorld->mTables) {
            if (!table->mParty && mWorld->CanPartySitAtTable(party, table, true, 1, true)) {
                return table;
            }
        }
        return nullptr;
    }

    // One event of the other player and the clock at which it reaches this machine.
    struct TDelivery {
        unsigned mAt;
        TGameEvent mEvent;
    };
    // Plays to the end time, handing each delivery over before the step at its clock, and
    // keeps the last hash seen of every snapshot.
    void PlayDeliveries(std::vector<TDelivery> deliveries, unsigned end,
                        std::map<unsigned, uint64_t>* snapshots) {
        std::stable_sort(deliveries.begin(), deliveries.end(),
                         [](TDelivery const& a, TDelivery const& b) { return a.mAt < b.mAt; });
        auto next = deliveries.begin();
        while (Clock() < end && !mWorld->mState.mLevelEnded) {
            for (; next != deliveries.end() && next->mAt <= Clock(); ++next) {
                if (next->mEvent.mPlayer == mWorld->mLocalPlayer) {
                    TGameEvent local = next->mEvent;
                    local.mIsLocal = true;
                    local.mEventNum = TGameEvent::mEventNumCounter++;
                    Events().AddEvent(local, true);
                } else {
                    Events().HandleRemoteEvent(next->mEvent, mWorld);
                }
            }
            PlayStep();
            if (snapshots) {
                for (TSnapShot* snapshot : Events().mSnapShots) {
                    (*snapshots)[snapshot->mTime] = mWorld->GetSnapshotHash(snapshot->mStates);
                }
            }
        }
    }
};

TEST_F(Rollback, RemoteRecordsQueueForThePartnerAndMoveTheReleaseTime) {
    OpenLevel(kOnline);
    PlayFor(1024);
    unsigned const now = Clock();
    // A heartbeat queues nothing and releases up to 128 ms before it.
    size_t const pending = Events().mPending.size();
    Events().HandleRemoteHeartbeat(now - 64, mWorld);
    EXPECT_EQ(Events().mPending.size(), pending);
    EXPECT_TRUE(Events().mReleasePending);
    EXPECT_EQ(Events().mReleaseTime, now - 64 - TEventManager::kReleaseLag);
    EXPECT_EQ(Events().mLastRemoteTime, now - 64);
    EXPECT_FALSE(Events().mReplayPending);
    // A future event is only queued, for the other player.
    Events().HandleRemoteEvent(Remote(TGameEvent::kStationClick, now + 96, 3, 0, 1), mWorld);
    ASSERT_FALSE(Events().mPending.empty());
    TGameEvent const& queued = Events().mPending.back();
    EXPECT_EQ(queued.mPlayer, mWorld->mOtherPlayer);
    EXPECT_FALSE(queued.mIsLocal);
    EXPECT_EQ(queued.mTime, now + 96);
    EXPECT_FALSE(Events().mReplayPending);
    EXPECT_EQ(Events().mReleaseTime, now + 96 - TEventManager::kReleaseLag);
    // A heartbeat stamped earlier than that click moves no release time back.
    Events().HandleRemoteHeartbeat(now - 32, mWorld);
    EXPECT_EQ(Events().mReleaseTime, now + 96 - TEventManager::kReleaseLag);
    EXPECT_EQ(Events().mLastRemoteTime, now - 32);
    // Two late events ask for one rollback, to the earlier time; one at the clock for none.
    Events().HandleRemoteEvent(Remote(TGameEvent::kPickupParty, now, 0, 1), mWorld);
    EXPECT_FALSE(Events().mReplayPending);
    Events().HandleRemoteEvent(Remote(TGameEvent::kPickupParty, now - 256, 0, 1), mWorld);
    Events().HandleRemoteEvent(Remote(TGameEvent::kReleaseParty, now - 128, 0, 1), mWorld);
    EXPECT_TRUE(Events().mReplayPending);
    EXPECT_EQ(Events().mReplayTime, now - 256);
    // Records while the level is over are dropped.
    Events().Reset();
    mWorld->mGameState = TGame::kStateLevelOverOpen;
    Events().HandleRemoteEvent(Remote(TGameEvent::kPickupParty, 10, 0, 1), mWorld);
    Events().HandleRemoteHeartbeat(10, mWorld);
    EXPECT_TRUE(Events().mPending.empty());
    EXPECT_FALSE(Events().mReleasePending);
    mWorld->mGameState = TGame::kStatePlay;
}

// The other player's events of each kind, once delivered 32 ms before their stamps and once
// 200 ms after; from the first snapshot after the last delivery, both runs are one world.
TEST_F(Rollback, LateEventsOfEveryKindEndInTheWorldOfTheOnTimeRun) {
    // The events of a case, from the party at the front of the line and a free table.
    struct Plan {
        uint32_t type;
        unsigned offset;  // after the decision time
        int party;        // 0 front, 1 second in line
        unsigned lateBy;  // in the late run, delivered this long after its stamp; 0 on time
        // The station a click goes to; the party's table without one.
        IStation* (*station)(TGameData*) = nullptr;
        bool scripted = false;  // a click on the first scripted station, not the table
    };
    struct Case {
        char const* name;
        std::vector<Plan> plans;
        char const* restaurant = "prehistoric";
        int level = kLevel;
        // What puts the level's stations to work before the events.
        void (*prepare)(TGameData*) = nullptr;
        // The click goes to the drink station, its drinks ready from the start.
        bool drinks = false;
        unsigned length = 4000;  // played after the decision time
        // The fireplace is ready from the start.
        bool fire = false;
    } const cases[] = {
        {"pick-up", {{TGameEvent::kPickupParty, 64, 0, 200}}},
        {"release",
         {{TGameEvent::kPickupParty, 64, 0, 0}, {TGameEvent::kReleaseParty, 224, 0, 200}}},
        {"bench", {{TGameEvent::kBenchParty, 64, 0, 200}}},
        {"seat", {{TGameEvent::kSeatParty, 64, 0, 200}}},
        {"station click",
         {{TGameEvent::kSeatParty, 64, 0, 0}, {TGameEvent::kStationClick, 1024, 0, 200}}},
        // Both reach this machine before one step: one rollback, to the seat's time.
        {"two in one step",
         {{TGameEvent::kSeatParty, 64, 0, 328}, {TGameEvent::kPickupParty, 192, 1, 200}}},
        // The tavern's fifth level: a spilled table, and the other waitress's late click
        // fetches the mop.
        {"mop station click",
         {{TGameEvent::kStationClick, 64, 0, 200,
           [](TGameData* world) -> IStation* { return world->mMopStation; }}},
         "medieval",
         4,
         [](TGameData* world) { world->mTables.front()->DoSpill(); }},
        {"scripted station click", {{TGameEvent::kStationClick, 64, 0, 200, nullptr, true}},
         "medieval", 0},
        // The tavern's third level: the click goes to the drink station, its drinks ready.
        {"drink station click", {{TGameEvent::kStationClick, 64, 0, 200}}, "medieval", 2, nullptr,
         true},
        // The bell rings at about 2.2 s; the pick-up's rollback replays the ring.
        {"a replay through the bell's ring",
         {{TGameEvent::kStationClick, 64, 0, 0, nullptr, true},
          {TGameEvent::kPickupParty, 2000, 0, 400}},
         "medieval", 0, nullptr, false, 5000},
        // The tavern's eighth level: a party seated, then the other waitress's late click
        // feeds the fire, whose warmth gives its hearts once.
        {"fireplace click",
         {{TGameEvent::kSeatParty, 64, 0, 0},
          {TGameEvent::kStationClick, 128, 0, 200,
           [](TGameData* world) -> IStation* { return world->mFireplaceStation; }}},
         "medieval", 7, nullptr, false, 4000, true},
    };
    for (Case const& c : cases) {
        gSettings->SetCurrentRestaurantByName(c.restaurant);
        std::map<unsigned, TWorldHash> hashes[2];
        TWorldHash ends[2];
        std::string logs[2];
        bool tookMop[2] = {false, false};
        bool const scripted = std::any_of(c.plans.begin(), c.plans.end(),
                                          [](Plan const& plan) { return plan.scripted; });
        // Sounds played in each run (without a sound output every play writes a line), and
        // whether the step that rang the bell played one.
        int sounds[2] = {};
        bool rangAloud[2] = {};
        for (int late = 0; late < 2; ++late) {
            OpenLevel(kOnline, c.level, c.restaurant);
            if (c.prepare) {
                c.prepare(mWorld);
            }
            if (c.drinks) {
                mWorld->mDrinkStation->ForceActive();
            }
            if (c.fire) {
                mWorld->mFireplaceStation->ForceActive();
            }
            ASSERT_TRUE(PlayUntilLine(2)) << c.name;
            unsigned const decided = Clock();
            std::vector<TParty*> line(mWorld->mLine.begin(), mWorld->mLine.end());
            TTable* table = TableFor(line[0]);
            ASSERT_NE(table, nullptr) << c.name;
            std::vector<TDelivery> deliveries;
            // Compared from the first snapshot after the late run's last delivery.
            unsigned lastDelivery = 0;
            for (Plan const& plan : c.plans) {
                TParty* party = line[size_t(plan.party)];
                unsigned const stamp = decided + plan.offset;
                TGameEvent event = Remote(plan.type, stamp, 0, party->mState.mId);
                if (plan.type == TGameEvent::kSeatParty) {
                    event.mStationId = table->GetStationId();
                    event.mSeat = uint8_t(table->GetFirstSeat());
                } else if (plan.type == TGameEvent::kStationClick) {
                    event.mStationId = plan.station ? plan.station(mWorld)->GetStationId()
                                       : c.drinks   ? mWorld->mDrinkStation->GetStationId()
                                                    : table->GetStationId();
                    event.mPartyId = 0;
                    if (plan.scripted) {
                        ASSERT_FALSE(mWorld->mSimpleStations.empty()) << c.name;
                        event.mStationId = mWorld->mSimpleStations.front()->GetStationId();
                    }
                }
                event.mPlayer = 1;
                unsigned const at = late && plan.lateBy ? stamp + plan.lateBy : stamp - 32;
                deliveries.push_back({at, event});
                lastDelivery = std::max(lastDelivery, plan.lateBy ? stamp + plan.lateBy : 0u);
            }
            unsigned const end = decided + c.length;
            std::vector<TDelivery> queue = deliveries;
            std::stable_sort(queue.begin(), queue.end(),
                             [](TDelivery const& a, TDelivery const& b) { return a.mAt < b.mAt; });
            auto next = queue.begin();
            bool rang = false;
            while (Clock() < end) {
                if (scripted) {
                    testing::internal::CaptureStderr();
                }
                for (; next != queue.end() && next->mAt <= Clock(); ++next) {
                    Events().HandleRemoteEvent(next->mEvent, mWorld);
                }
                if (Clock() % TGame::kSnapshotPeriodMs == 0 && Clock() > lastDelivery) {
                    hashes[late][Clock()] = Hash();
                }
                PlayStep();
                tookMop[late] = tookMop[late] || mWorld->mYoz[1]->CarryingItem(kCarryMop, -1);
                if (scripted) {
                    int const played = Count(testing::internal::GetCapturedStderr(),
                                             "No Sound Manager");
                    sounds[late] += played;
                    if (!rang && BellRang()) {
                        rang = true;
                        rangAloud[late] = played > 0;
                    }
                }
            }
            if (c.drinks) {
                EXPECT_FALSE(mWorld->mDrinkStation->mState.mReady) << "nobody fetched the drinks";
            }
            if (c.fire) {
                EXPECT_FALSE(mWorld->mFireplaceStation->mState.mReady) << "nobody fed the fire";
            }
            ends[late] = Hash();
            for (Plan const& plan : c.plans) {
                if (plan.scripted) {
                    lua_State* G = TGameLuaAPI::GetInstance()->GetScript()->GetState();
                    lua_getglobal(G, "stations");
                    lua_rawgeti(G, -1, mWorld->mSimpleStations.front()->GetStationId());
                    lua_getfield(G, -1, "rang");
                    EXPECT_TRUE(lua_isnumber(G, -1)) << c.name << ": the station was put to work";
                    lua_pop(G, 3);
                }
            }
            logs[late] = EventLog();
        }
        ASSERT_EQ(hashes[0].size(), hashes[1].size()) << c.name;
        EXPECT_GE(hashes[0].size(), 4u) << c.name;
        for (auto const& [time, onTime] : hashes[0]) {
            TWorldHash const& late = hashes[1][time];
            EXPECT_EQ(late.mWhole, onTime.mWhole)
                << c.name << " at " << time << ": " << Differing(onTime, late);
        }
        EXPECT_EQ(ends[1].mWhole, ends[0].mWhole) << c.name << ": " << Differing(ends[0], ends[1]);
        if (c.prepare) {
            EXPECT_TRUE(tookMop[0] && tookMop[1]) << c.name << ": the click fetched the mop";
        }
        EXPECT_EQ(Count(logs[0], "Begin Replay"), 0) << c.name;
        EXPECT_EQ(Count(logs[1], "Begin Replay"), 1) << c.name;
        if (scripted) {
            // The bell rang aloud on time, and no rollback played a sound twice.
            EXPECT_TRUE(rangAloud[0]) << c.name;
            EXPECT_EQ(sounds[1], sounds[0]) << c.name;
        }
    }
}

TEST_F(Rollback, AWholeLevelReplayedWithThePartnersEventsEarlyAndLateEndsAlike) {
    // Recorded on one machine with the computer on both waitresses.
    OpenLevel(kLocalTwoPlayer, 1);
    mGame->mAutopilot = true;
    std::map<uint32_t, TGameEvent> recorded;
    auto closedAndEmpty = [this] {
        return mWorld->mLevelManager->IsClosed() && mWorld->mParties.empty();
    };
    while (Clock() < 200000 && !mWorld->mState.mLevelEnded && !closedAndEmpty()) {
        PlayStep(true);
        for (TGameEvent const& event : Events().Pending()) {
            recorded.emplace(event.mEventNum, event);
        }
    }
    unsigned const end = Clock() + 1000;
    int partner = 0;
    for (auto const& [number, event] : recorded) {
        partner += event.mPlayer == 1 ? 1 : 0;
    }
    ASSERT_GE(partner, 10) << "the partner's computer played";
    ASSERT_GE(int(recorded.size()) - partner, 10) << "the local computer played";

    std::map<unsigned, uint64_t> snapshots[2];
    uint64_t finals[2] = {};
    int scores[2][2] = {};
    std::string logs[2];
    std::mt19937 spread(52);
    for (int late = 0; late < 2; ++late) {
        OpenLevel(kOnline, 1);
        std::vector<TDelivery> deliveries;
        unsigned previous = 0;
        for (auto const& [number, event] : recorded) {
            unsigned at = event.mTime - 32;
            if (late && event.mPlayer == 1) {
                // Late by 100 to 400 ms, never ahead of the record before it.
                at = std::max(previous, event.mTime + 100 + unsigned(spread() % 301));
                previous = at;
            }
            deliveries.push_back({at, event});
        }
        PlayDeliveries(deliveries, end, &snapshots[late]);
        finals[late] = Hash().mWhole;
        scores[late][0] = mWorld->mScoreManager->mState.mScore[0];
        scores[late][1] = mWorld->mScoreManager->mState.mScore[1];
        logs[late] = EventLog();
    }
    EXPECT_GE(snapshots[0].size(), 20u);
    EXPECT_EQ(snapshots[0].size(), snapshots[1].size());
    for (auto const& [time, onTime] : snapshots[0]) {
        EXPECT_EQ(snapshots[1][time], onTime) << "the snapshot at " << time;
    }
    EXPECT_EQ(finals[1], finals[0]);
    EXPECT_EQ(scores[1][0], scores[0][0]);
    EXPECT_EQ(scores[1][1], scores[0][1]);
    EXPECT_GT(scores[0][0] + scores[0][1], 0);
    EXPECT_EQ(Count(logs[0], "Begin Replay"), 0);
    EXPECT_GT(Count(logs[1], "Begin Replay"), 0);
}

// A click travels 128 ms ahead: a pick-up sent with it but stamped earlier still finds the
// snapshot before its own time, though the click's record came first.
TEST_F(Rollback, APickUpStampedBeforeAnEarlierClickFindsItsSnapshot) {
    OpenLevel(kOnline);
    ASSERT_TRUE(PlayUntilLine(1));
    while (Clock() % TGame::kSnapshotPeriodMs != TGame::kSnapshotPeriodMs - 64) {
        PlayStep();
    }
    unsigned const sent = Clock();  // 64 ms before a snapshot
    uint16_t const id = mWorld->mLine.front()->mState.mId;
    Events().HandleRemoteEvent(Remote(TGameEvent::kStationClick, sent + 128, 0, 0), mWorld);
    PlayFor(160);  // past the next snapshot
    Events().HandleRemoteEvent(Remote(TGameEvent::kPickupParty, sent, 0, id), mWorld);
    PlayStep();
    EXPECT_FALSE(Events().RollbackFailed());
    // The party may have come after the snapshot the rollback restored: found again by id.
    TParty* party = nullptr;
    for (TParty* candidate : mWorld->mLine) {
        party = candidate->mState.mId == id ? candidate : party;
    }
    ASSERT_NE(party, nullptr);
    EXPECT_TRUE(party->mState.mPickedUp);
    EXPECT_EQ(party->mState.mPickingPlayer, 1);
    EXPECT_EQ(Count(EventLog(), "Begin Replay"), 1);
}

TEST_F(Rollback, ARollbackThatCannotRestoreTheLevelEndsTheGame) {
    struct Case {
        char const* name;
        bool release;    // the partner's heartbeat has released the old snapshots
        unsigned back;   // how far behind the clock the late event is stamped
    } const cases[] = {
        {"past the oldest snapshot", true, 1600},
        {"more than 5 s behind", false, 5120},
    };
    for (Case const& c : cases) {
        OpenLevel(kOnline);
        ASSERT_TRUE(PlayUntilLine(1));
        PlayFor(5600);
        if (c.release) {
            Events().HandleRemoteHeartbeat(Clock(), mWorld);
            PlayStep();
        }
        ASSERT_FALSE(Events().mSnapShots.empty());
        uint64_t const before = Hash().mWhole;
        unsigned const now = Clock();
        TParty* party = mWorld->mLine.empty() ? nullptr : mWorld->mLine.front();
        uint16_t const id = party ? party->mState.mId : 1;
        Events().HandleRemoteEvent(Remote(TGameEvent::kPickupParty, now - c.back, 0, id), mWorld);
        testing::internal::CaptureStderr();
        Events().UpdatePendingActions(mGame, mWorld);
        std::string const lines = testing::internal::GetCapturedStderr();
        EXPECT_NE(lines.find("cannot be replayed"), std::string::npos) << c.name << lines;
        EXPECT_TRUE(Events().RollbackFailed()) << c.name;
        EXPECT_EQ(Hash().mWhole, before) << c.name << ": the world stays";
        EXPECT_EQ(Clock(), now) << c.name;
        Events().HandleRemoteEvent(Remote(TGameEvent::kPickupParty, now + 64, 0, id), mWorld);
        for (TGameEvent const& event : Events().Pending()) {
            EXPECT_TRUE(event.mIsLocal) << c.name << ": the partner's records are dropped";
        }
        // No screen script waits here, so the windows close at once.
        EXPECT_NE(lines.find("The game ends"), std::string::npos) << c.name;
        EXPECT_EQ(mManager->GetTopModalWindow(), mScreen) << c.name << ": the game has closed";
        EXPECT_EQ(Count(EventLog(), "Begin Replay"), 0) << c.name;
    }
}

}  // namespace
