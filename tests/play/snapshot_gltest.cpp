// Snapshots of a level played online on the demo's game screen under Xvfb: every snapshot of
// 24 s (or longer) of play with both waitresses driven by the computer restores to the hash it was saved
// with; the line, new and seated parties, the generator and the walking grid come back as they
// were; snapshots are taken every 480 ms only online; releases keep what a rollback needs; a
// restore keeps the play time; damaged records are refused; and the hash sees every field but
// the drawing-only ones, naming the step that differs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <algorithm>
#include <iterator>
#include <vector>

#include "online_fixture.h"

#include "lua/script.h"
#include "people/customer.h"
#include "people/fireplace_warmth.h"
#include "people/pathfinder.h"
#include "people/phone_staff.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "play/state_buffer.h"
#include "stations/bench.h"
#include "stations/chair.h"
#include "stations/drink_station.h"
#include "stations/eating_station.h"
#include "stations/fireplace_station.h"
#include "stations/food_station.h"
#include "stations/mop_station.h"
#include "stations/oven.h"
#include "stations/simple_station.h"
#include "stations/table.h"

namespace {

using qztest::OnlineLevelTest;

class Snapshot : public OnlineLevelTest {};

std::vector<unsigned> Times(TEventManager const& events) {
    std::vector<unsigned> times;
    for (TSnapShot* snapshot : events.mSnapShots) {
        times.push_back(snapshot->mTime);
    }
    return times;
}

TEST_F(Snapshot, EverySnapshotOfPlayRestoresToItsSavedHash) {
    struct Case {
        char const* restaurant;
        int level;
        // What puts the level's stations to work, at the start of play, and what shows they
        // worked.
        std::function<void(TGameData*)> prepare;
        std::function<bool(TGameData*)> working;
        // The other player clicks the first scripted station at this time (0: never).
        unsigned scriptedClick;
        // The drinks are fetched: the computer puts the drink station to work.
        bool drinks;
        unsigned playMs = 24000;
    } const cases[] = {
        {"prehistoric", kLevel, nullptr, nullptr, 0, false},
        // The tavern's third level with its drink, dessert and snack stations.
        {"medieval", 2, nullptr, nullptr, 0, true},
        // The tavern's fifth level: a spilled table sends a waitress to the mop, the vase
        // refills within the 24 s.
        {"medieval", 4,
         [](TGameData* world) {
             ASSERT_FALSE(world->mTables.empty());
             world->mTables.front()->DoSpill();
         },
         [](TGameData* world) { return world->mMopStation->mState.mMopOut; }, 0, false},
        {"medieval", 0, nullptr, nullptr, 2048, false},
        // The tavern's seventh level: the bus boy and the drink server called at the start,
        // every table dirty so that the waitress cannot bus them all before he comes.
        {"medieval", 6,
         [](TGameData* world) {
             ASSERT_FALSE(world->mTables.empty());
             for (TTable* table : world->mTables) {
                 table->mState.mDirty = 1;
             }
             world->mBusBoy->Activate(720, 200, 60.0f, 1);
             world->mDrinkServer->Activate(600, 200, 60.0f);
         },
         [](TGameData* world) {
             return world->mBusBoy->mState.mItems > 0 && world->mDrinkServer->mState.mItems > 0;
         },
         0, false},
        // The tavern's eighth level: the fire fed at once; snapshots are taken while its
        // warmth waits, after it fired and while it lingers.
        {"medieval", 7,
         [](TGameData* world) {
             world->mFireplaceStation->ForceActive();
             world->HandleStationClickEvent(0, world->mFireplaceStation->GetStationId(), 0);
         },
         [](TGameData* world) {
             return !world->mInteractions.empty() &&
                    TInteraction::GetCast<TFireplaceWarmth>(world->mInteractions.back());
         },
         0, false},
        // The tavern's seventh level for 130 s: parties leave while snapshots are kept, so a
        // restore must keep the gone ones that older snapshots still name.
        {"medieval", 6, nullptr, nullptr, 0, false, 130000},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.restaurant) + " level " + std::to_string(c.level + 1));
        OpenLevel(kOnline, c.level, c.restaurant);
        if (c.prepare) {
            c.prepare(mWorld);
        }
        mGame->mAutopilot = true;
        std::map<unsigned, TWorldHash> saved;
        bool worked = !c.working;
        bool fetched = false;
        while (Clock() < c.playMs) {
            if (Clock() % TGame::kSnapshotPeriodMs == 0) {
                // The step's first act takes the snapshot of the world as it is now.
                saved[Clock()] = Hash();
            }
            if (c.scriptedClick && Clock() == c.scriptedClick) {
                ASSERT_FALSE(mWorld->mSimpleStations.empty());
                TGameEvent click = Remote(TGameEvent::kStationClick, Clock() + 64,
                                          mWorld->mSimpleStations.front()->GetStationId(), 0);
                click.mPlayer = 1;
                Events().HandleRemoteEvent(click, mWorld);
            }
            bool const ready = mWorld->mDrinkStation->mState.mReady;
            PlayStep(true);
            worked = worked || c.working(mWorld);
            fetched = fetched || (ready && !mWorld->mDrinkStation->mState.mReady);
        }
        EXPECT_TRUE(worked) << "the station was put to work";
        if (c.drinks) {
            EXPECT_TRUE(fetched) << "the drinks were fetched";
        }
        // The other player's click releases the snapshots older than its time.
        size_t const taken = Events().mSnapShots.size();
        if (c.scriptedClick) {
            ASSERT_GE(taken, 40u);
        } else {
            ASSERT_EQ(taken, (c.playMs + TGame::kSnapshotPeriodMs - 1) / TGame::kSnapshotPeriodMs);
        }
        EXPECT_GE(mWorld->mLevelManager->mState.mPartiesCreated, 3)
            << "the level brought parties";
        if (c.scriptedClick) {
            lua_State* G = TGameLuaAPI::GetInstance()->GetScript()->GetState();
            lua_getglobal(G, "stations");
            lua_rawgeti(G, -1, mWorld->mSimpleStations.front()->GetStationId());
            lua_getfield(G, -1, "rang");
            EXPECT_TRUE(lua_isnumber(G, -1)) << "the station was put to work";
            lua_pop(G, 3);
        }
        // Newest first: each restore goes further back, so every party a snapshot names
        // exists.
        int restored = 0;
        for (auto it = Events().mSnapShots.rbegin(); it != Events().mSnapShots.rend(); ++it) {
            TSnapShot* snapshot = *it;
            ASSERT_TRUE(mWorld->RestoreGameState(snapshot->mStates)) << snapshot->mTime;
            TWorldHash now = Hash();
            EXPECT_EQ(now.mWhole, saved[snapshot->mTime].mWhole)
                << "at " << snapshot->mTime << " the steps differ: "
                << Differing(now, saved[snapshot->mTime]);
            ++restored;
        }
        EXPECT_EQ(size_t(restored), taken);
    }
}

TEST_F(Snapshot, TheLineNewAndSeatedPartiesTheGeneratorAndTheGridComeBack) {
    OpenLevel(kOnline);
    // An empty line: one count record of 0, no ids.
    TStateList empty;
    std::vector<size_t> ends;
    mWorld->SaveGameState(empty, &ends);
    ASSERT_EQ(ends.size(), size_t(TGameData::kNumSaveSteps));
    ASSERT_EQ(ends[2] - ends[1], 1u);
    auto line = std::next(empty.begin(), long(ends[1]));
    auto* count = dynamic_cast<TStateBuffer<int>*>(*line);
    ASSERT_TRUE(count && count->mOne);
    EXPECT_EQ(*count->mOne, 0);

    // A party that arrived after the snapshot is deleted by the restore.
    ASSERT_TRUE(PlayUntilLine(2));
    ASSERT_TRUE(mWorld->RestoreGameState(empty));
    for (TStateBufferBase* record : empty) {
        delete record;
    }
    EXPECT_TRUE(mWorld->mLine.empty());
    EXPECT_TRUE(mWorld->mParties.empty());

    // A party seated after the snapshot is back in the line, and the table free.
    ASSERT_TRUE(PlayUntilLine(2));
    TParty* party = mWorld->mLine.front();
    TTable* table = nullptr;
    for (TTable* candidate : mWorld->mTables) {
        if (mWorld->CanPartySitAtTable(party, candidate, true, 0, true)) {
            table = candidate;
            break;
        }
    }
    ASSERT_NE(table, nullptr);
    TStateList before;
    mWorld->SaveGameState(before);
    size_t const inLine = mWorld->mLine.size();
    mWorld->HandleSeatParty(0, party->mState.mId, table->GetStationId(),
                            uint8_t(table->GetFirstSeat()));
    ASSERT_EQ(table->mParty, party);
    PlayFor(320);
    ASSERT_TRUE(mWorld->RestoreGameState(before));
    EXPECT_EQ(mWorld->mLine.size(), inLine);
    EXPECT_EQ(mWorld->mLine.front(), party);
    EXPECT_EQ(party->GetState(), kStateInLine);
    EXPECT_EQ(table->mParty, nullptr);

    // The generator gives the same numbers again.
    std::vector<unsigned> first, again;
    for (int i = 0; i < 8; ++i) {
        first.push_back(gSettings->mRandom.Rand32());
    }
    ASSERT_TRUE(mWorld->RestoreGameState(before));
    for (int i = 0; i < 8; ++i) {
        again.push_back(gSettings->mRandom.Rand32());
    }
    EXPECT_EQ(first, again);

    // A moved table: the grid is rebuilt from the present tables when the layout version
    // differs, and keeps the snapshot's version; with the same version it is left alone.
    uint32_t const version = TPathfinder::GetLayoutVersion();
    table->SetLocation(TPoint(table->GetLocation().x + 60, table->GetLocation().y), false);
    mWorld->UpdateTables();
    ASSERT_EQ(TPathfinder::GetLayoutVersion(), version + 1);
    std::vector<uint8_t> moved(std::begin(TPathfinder::Shared().mNodeOccupied),
                               std::end(TPathfinder::Shared().mNodeOccupied));
    std::memset(TPathfinder::Shared().mNodeOccupied, 0, sizeof TPathfinder::Shared().mNodeOccupied);
    ASSERT_TRUE(mWorld->RestoreGameState(before));
    EXPECT_EQ(TPathfinder::GetLayoutVersion(), version);
    EXPECT_TRUE(std::equal(moved.begin(), moved.end(), TPathfinder::Shared().mNodeOccupied));
    std::memset(TPathfinder::Shared().mNodeOccupied, 0, sizeof TPathfinder::Shared().mNodeOccupied);
    ASSERT_TRUE(mWorld->RestoreGameState(before));
    EXPECT_EQ(std::count(std::begin(TPathfinder::Shared().mNodeOccupied),
                         std::end(TPathfinder::Shared().mNodeOccupied), 1),
              0)
        << "the same layout version rebuilds nothing";
    for (TStateBufferBase* record : before) {
        delete record;
    }
}

TEST_F(Snapshot, OnlyOnlineGamesTakeThemEveryFourHundredEightyMilliseconds) {
    OpenLevel(kOnline);
    PlayFor(31 * 32);
    EXPECT_EQ(Times(Events()), (std::vector<unsigned>{0, 480, 960}));
    EXPECT_FALSE(Events().mPlayed.empty()) << "the heartbeats were played and kept";
    EXPECT_EQ(Events().GetSafeDeleteTime(), 0u);

    OpenLevel(kLocalTwoPlayer);
    mGame->mAutopilot = true;
    PlayFor(4000, true);
    EXPECT_TRUE(Events().mSnapShots.empty());
    EXPECT_TRUE(Events().mPlayed.empty());
    EXPECT_EQ(Events().GetSafeDeleteTime(), Clock());
}

TEST_F(Snapshot, ReleasesKeepTheNewestBeforeTheirTimeAndSetTheSafeDeleteTime) {
    OpenLevel(kOnline);
    struct Case {
        unsigned release;
        std::vector<unsigned> kept;
        unsigned safe;
    } const cases[] = {
        {0, {0, 480, 960, 1440}, 0},   {480, {0, 480, 960, 1440}, 0},
        {481, {480, 960, 1440}, 479},  {1000, {960, 1440}, 959},
        {5000, {1440}, 1439},
    };
    for (Case const& c : cases) {
        Events().Reset();
        for (unsigned t : {0u, 480u, 960u, 1440u}) {
            gSettings->mGameClock.SetTime(t);
            Events().RecordSnapshot(mWorld);
        }
        Events().ReleaseOldSnapShots(c.release);
        EXPECT_EQ(Times(Events()), c.kept) << c.release;
        EXPECT_EQ(Events().GetSafeDeleteTime(), c.safe) << c.release;
    }
    // A snapshot replaces those taken at or after its time.
    gSettings->mGameClock.SetTime(960);
    Events().RecordSnapshot(mWorld);
    EXPECT_EQ(Times(Events()), (std::vector<unsigned>{960}));
}

TEST_F(Snapshot, ARestoreKeepsThePresentPlayTime) {
    OpenLevel(kOnline);
    PlayFor(960);
    TStateList records;
    mWorld->SaveGameState(records);
    float const stateTime = mWorld->mState.mStateTime;
    PlayFor(640);
    mWorld->mState.mPlayTime = 12.5f;
    mWorld->mState.mPausedTime = 3.25f;
    mWorld->mState.mPauseStamp = 777;
    ASSERT_TRUE(mWorld->RestoreGameState(records));
    EXPECT_FLOAT_EQ(mWorld->mState.mStateTime, stateTime);
    EXPECT_FLOAT_EQ(mWorld->mState.mPlayTime, 12.5f);
    EXPECT_FLOAT_EQ(mWorld->mState.mPausedTime, 3.25f);
    EXPECT_EQ(mWorld->mState.mPauseStamp, 777u);
    for (TStateBufferBase* record : records) {
        delete record;
    }
}

TEST_F(Snapshot, DamagedRecordsAreRefusedWithALine) {
    OpenLevel(kOnline);
    ASSERT_TRUE(PlayUntilLine(1));
    struct Case {
        char const* name;
        std::function<void(TStateList&)> damage;
    } const cases[] = {
        {"a generator of the wrong size",
         [](TStateList& r) {
             delete r.front();
             r.pop_front();
             char bytes[16] = {};
             TStateList one;
             SaveStateArray(one, bytes, 16);
             r.push_front(one.front());
         }},
        {"the last record missing",
         [](TStateList& r) {
             delete r.back();
             r.pop_back();
         }},
        {"a record left over", [](TStateList& r) { SaveStateRecord(r, 5); }},
        {"no records", [](TStateList& r) {
             for (TStateBufferBase* record : r) {
                 delete record;
             }
             r.clear();
         }},
    };
    for (Case const& c : cases) {
        TStateList records;
        mWorld->SaveGameState(records);
        c.damage(records);
        testing::internal::CaptureStderr();
        bool const restored = mWorld->RestoreGameState(records);
        std::string const lines = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(restored) << c.name;
        EXPECT_NE(lines.find("Snapshot"), std::string::npos) << c.name << ": " << lines;
        for (TStateBufferBase* record : records) {
            delete record;
        }
    }
}

TEST_F(Snapshot, TheHashLeavesOutDrawingAndNamesTheStepThatDiffers) {
    OpenLevel(kOnline);
    ASSERT_TRUE(PlayUntilLine(2));
    TParty* party = mWorld->mLine.front();
    TCustomer* customer = party->mCustomers.front();
    TYoz* yoz = mWorld->mYoz[1];
    TTable* table = mWorld->mTables.front();
    TChair* chair = table->mChairs.front();
    TFoodStation* food = mWorld->mFoodStations.front();
    // -1: the hash stays; otherwise the one save step that changes.
    struct Case {
        char const* name;
        std::function<void()> change;
        int step;
    } const cases[] = {
        {"play time", [&] { mWorld->mState.mPlayTime += 1; }, -1},
        {"level start stamp", [&] { mWorld->mState.mLevelStartStamp += 1; }, -1},
        {"paused time", [&] { mWorld->mState.mPausedTime += 1; }, -1},
        {"pause stamp", [&] { mWorld->mState.mPauseStamp += 1; }, -1},
        {"game-over stamp", [&] { mWorld->mState.mGameOverStamp += 1; }, -1},
        {"customer rollover", [&] { customer->mState.mRollover = !customer->mState.mRollover; }, -1},
        {"customer standing", [&] { customer->mState.mStanding = !customer->mState.mStanding; }, -1},
        {"customer angry", [&] { customer->mState.mAngry = !customer->mState.mAngry; }, -1},
        {"customer pre-food", [&] { customer->mState.mPreFood = !customer->mState.mPreFood; }, -1},
        {"customer leave smoke",
         [&] { customer->mState.mLeaveSmokeStarted = !customer->mState.mLeaveSmokeStarted; }, -1},
        {"waitress facing", [&] { yoz->mState.mFacing = TYoz::kFacingIdle; }, -1},
        {"waitress idle time", [&] { yoz->mState.mIdleTime += 2; }, -1},
        {"waitress clothing",
         [&] { yoz->mState.mOpponentClothing = !yoz->mState.mOpponentClothing; }, -1},
        {"table food carrier", [&] { table->mState.mFoodCarrier = 1; }, -1},
        {"table food queued", [&] { table->mState.mFoodQueued = 1; }, -1},
        {"chair mood", [&] { chair->mState.mMood = !chair->mState.mMood; }, -1},
        {"generator", [&] { gSettings->mRandom.Rand32(); }, 0},
        {"stars", [&] { mWorld->mState.mStars += 1; }, 1},
        {"cache timer", [&] { mWorld->mState.mCacheClearTimer += 0.5f; }, 1},
        {"line order", [&] { mWorld->mLine.reverse(); }, 2},
        {"level goal", [&] { mWorld->mLevelManager->mState.mGoal += 1; }, 3},
        {"score", [&] { mWorld->mScoreManager->mState.mScore[1] += 10; }, 4},
        {"table dirty", [&] { table->mState.mDirty = !table->mState.mDirty; }, 5},
        {"chair chain", [&] { chair->mState.mChain += 1; }, 5},
        {"food station", [&] { food->mState.mDishTime += 1; }, 6},
        {"bench", [&] { mWorld->mBench->mPatience += 0.5f; }, 7},
        {"oven order", [&] { mWorld->mOven->PlaceOrder(1, 3, -1); }, 8},
        {"waitress place", [&] { yoz->mState.mPosition.x += 1; }, 10},
        {"waitress station", [&] { yoz->mState.mCurrentStation += 1; }, 10},
        {"layout version", [&] { TPathfinder::Shared().mLayoutVersion += 1; }, 11},
        {"party hearts", [&] { party->mState.mHearts -= 1; }, 12},
        {"customer place", [&] { customer->mState.mPosition.y += 1; }, 12},
        {"held customer", [&] { party->mState.mHeldCustomer = customer; }, 12},
    };
    for (Case const& c : cases) {
        TStateList records;
        mWorld->SaveGameState(records);
        TWorldHash before = Hash();
        c.change();
        TWorldHash after = Hash();
        if (c.step < 0) {
            EXPECT_EQ(after.mWhole, before.mWhole)
                << c.name << " changed the steps " << Differing(before, after);
        } else {
            EXPECT_NE(after.mWhole, before.mWhole) << c.name;
            EXPECT_EQ(Differing(before, after), TGameData::kSaveStepNames[c.step]) << c.name;
        }
        // Back as it was for the next case.
        ASSERT_TRUE(mWorld->RestoreGameState(records)) << c.name;
        for (TStateBufferBase* record : records) {
            delete record;
        }
    }
}

}  // namespace
