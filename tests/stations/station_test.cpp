// The station interface, chairs and eating stations without art: ids and their notices to
// the game's Lua state, the colour chain of a chair, the chair queries and the snapshot of a
// station whose chairs were made by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lua/script.h"
#include "stations/chair.h"
#include "stations/game_lua_api.h"
#include "stations_fixture.h"

namespace qztest {
namespace {

// Checks station ids, chairs and eating stations by calling them directly and reading their public
// state, with no art loaded. Each test starts from the fixture, which sets the id counter to 0 and
// writes known bonus points, so exact ids and scores can be expected. The first tests follow a
// station's construction and destruction through the counter and into Lua. The chair tests then
// cover colouring, scoring and state records, and the later ones drive whole stations, four of
// whose tests' worth of queries rest on chairs pushed straight into the list. Save and restore go
// through a list of heap records that the test itself deletes.
TEST_F(StationTest, IdsFollowConstructionAndWrap) {
    {
        TPlainStation a, b, c;
        EXPECT_EQ(a.mStationId, 0);
        EXPECT_EQ(b.mStationId, 1);
        EXPECT_EQ(c.mStationId, 2);
        EXPECT_EQ(a.mClickCount, 0);
        // Defaults: check marks at the standing spot; a departure changes nothing.
        TPoint mark = a.GetCheckmarkSpot();
        EXPECT_EQ(mark.x, 30);
        EXPECT_EQ(mark.y, 40);
        a.LeavingStation(nullptr);
        EXPECT_EQ(IStation::mStationIdCounter, 3);
    }
    // A new game sets the counter back.
    IStation::mStationIdCounter = 0;
    TPlainStation first;
    EXPECT_EQ(first.mStationId, 0);

    // The counter holds 16 bits: the station built at 65535 keeps that id, the next one gets 0,
    // and the counter is left at 1. Ids are therefore unique only within a run of 65536
    // constructions.
    IStation::mStationIdCounter = 65535;
    TPlainStation last, wrapped;
    EXPECT_EQ(last.mStationId, 65535);
    EXPECT_EQ(wrapped.mStationId, 0);
    EXPECT_EQ(IStation::mStationIdCounter, 1);
}

TEST_F(StationTest, NoticesReachTheGameLuaStateWhenThereIsOne) {
    // Without the game's Lua state nothing is sent and nothing fails.
    ASSERT_EQ(TGameLuaAPI::GetInstance(), nullptr);
    { TPlainStation silent; }

    TGameLuaAPI* api = TGameLuaAPI::CreateInstance();
    ASSERT_EQ(TGameLuaAPI::GetInstance(), api);
    // Without a Lua state yet the notices are skipped too.
    { TPlainStation stateless; }
    // Reset gives the API its Lua state, so the script may be fetched only after it.
    api->Reset();
    TScript& script = *api->GetScript();
    script.DoLuaString(
        "log = ''\n"
        "function CreateStation(id) log = log .. 'C' .. id .. ';' end\n"
        "function DestroyStation(id) log = log .. 'D' .. id .. ';' end\n",
        -1, 0);
    {
        {
            // The two silent stations above already used ids 0 and 1, so these get 2 and 3. The
            // inner block destroys them before the log is read, in reverse order of construction,
            // which gives D3 before D2. An eating station sends the same notices as a plain one.
            TPlainStation a;
            TTestEatingStation b(0, 4);
        }
        lua_State* L = script.GetState();
        lua_getglobal(L, "log");
        EXPECT_STREQ(lua_tostring(L, -1), "C2;C3;D3;D2;");
        // The string belongs to Lua and is compared while still on the stack; the pop then leaves
        // the stack as it was found.
        lua_pop(L, 1);

        // Missing functions are Lua's to report; the station lives on.
        script.DoLuaString("CreateStation = nil DestroyStation = nil", -1, 0);
        // Captured only to keep Lua's error report out of the test output; the text itself is not
        // checked.
        testing::internal::CaptureStderr();
        { TPlainStation unheard; }
        testing::internal::GetCapturedStderr();
    }
    TGameLuaAPI::DestroyInstance();
    EXPECT_EQ(TGameLuaAPI::GetInstance(), nullptr);
    { TPlainStation afterwards; }
}

TEST_F(StationTest, ChairColourChains) {
    TScoreManager score;
    // The expected chains and points below depend on this cap and on the base bonus of 100, both
    // written by the fixture.
    ASSERT_EQ(score.mState.mMaxChairBonusMultiplier, 4);
    struct TCase {
        char const* name;
        int colour, chain;  // the chair before
        int customer;
        bool withScore;
        int wantColour, wantChain;
        bool wantResult;
        // A match scores 100 times the old chain plus one, up to the cap of 4: chain 2 gives 300
        // and becomes 3, chain 3 gives 400 and stays 3. A mismatch takes the new colour and drops
        // the chain to 0, but a blank chair stays blank. Without a score manager the chair is just
        // recoloured and its chain kept.
        int points;  // the bonus scored
    } const cases[] = {
        {"red on red at 2", 0, 2, 0, true, 0, 3, true, 300},
        {"red on red at the cap", 0, 3, 0, true, 0, 3, true, 400},
        {"blue on red", 0, 2, 1, true, 1, 0, false, 0},
        {"blank with score", 6, 0, 2, true, 6, 0, false, 0},
        {"blank without score", 6, 0, 2, false, 2, 0, false, 0},
        {"other without score", 0, 2, 1, false, 1, 2, false, 0},
        {"grey counts", 5, 0, 5, true, 5, 1, true, 100},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TChair chair("chairs/", c.colour, 1);
        chair.mState.mChain = c.chain;
        // One score manager serves all cases, so only the difference counts.
        int before = score.GetScore(0);
        EXPECT_EQ(chair.SetColor(0, c.customer, c.withScore ? &score : nullptr), c.wantResult);
        EXPECT_EQ(chair.GetColor(), c.wantColour);
        EXPECT_EQ(chair.GetChain(), c.wantChain);
        EXPECT_EQ(score.GetScore(0) - before, c.points);
    }
}

TEST_F(StationTest, ChairLooksMoodAndRecord) {
    TChair chair("chairs/", 0, 3);
    EXPECT_EQ(chair.GetNumber(), 3);
    EXPECT_EQ(chair.mState.mMood, 1);
    EXPECT_EQ(chair.mState.mShowChain, 1);
    EXPECT_EQ(chair.mTextOffset.x, -5);
    EXPECT_EQ(chair.mTextOffset.y, -10);
    // Only 2 is accepted; 5, -1 and 4 are out of range and leave it in place.
    for (int level : {2, 5, -1, 4}) {
        chair.SetChairUpgrade(level);
    }
    EXPECT_EQ(chair.mState.mUpgrade, 2);
    chair.SetChairMood(false);
    EXPECT_EQ(chair.mState.mMood, 0);
    chair.SetChairMood(true);
    EXPECT_EQ(chair.mState.mMood, 1);

    // Without art the box is empty at the location and the sit point is the location.
    chair.SetLocation(TPoint(100, 200));
    TRect box = chair.BoundingBox();
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.bottom, 200);
    // Starts as true so that the false below proves the call wrote it.
    bool flipped = true;
    TPoint sit = chair.GetSitLocation(&flipped);
    EXPECT_FALSE(flipped);
    EXPECT_EQ(sit.x, 100);

    TStateList records;
    chair.Occupy(true);
    chair.mState.mChain = 2;
    chair.SaveState(records);
    // Occupation, chain and colour are all changed after saving, so the values checked below can
    // come only from the record.
    chair.Occupy(false);
    chair.mState.mChain = 0;
    chair.mState.mColor = 4;
    TStateCursor at(records);
    EXPECT_TRUE(chair.RestoreState(at));
    EXPECT_TRUE(at.AtEnd());
    EXPECT_TRUE(chair.IsOccupied());
    EXPECT_EQ(chair.GetChain(), 2);
    EXPECT_EQ(chair.GetColor(), 0);
    // The wrong record changes nothing.
    TStateCursor none(records);
    TStateList other;
    SaveStateRecord(other, 5);
    TStateCursor wrong(other);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(chair.RestoreState(wrong));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(chair.GetChain(), 2);
    // The list holds plain pointers and restoring does not free them, so each record is deleted
    // here.
    for (TStateBufferBase* r : records) delete r;
    for (TStateBufferBase* r : other) delete r;
}

TEST_F(StationTest, StationsSortByFirstSeatAndHoldEightSeats) {
    TTestEatingStation bar1(100, 8, false, false, false), bar2(101, 8, false, false, false);
    bar1.SetSeatRange(4, 8);
    bar2.SetSeatRange(0, 4);
    TTestEatingStation bar3(102, 8, false, false, false);
    bar3.SetSeatRange(4, 6);
    SStationSort sort;
    // Only the first seat is compared: 0 sorts before 4, while the ranges 4 to 8 and 4 to 6 tie.
    // Both directions must be false for a tie, as a strict weak ordering requires.
    EXPECT_TRUE(sort(&bar2, &bar1));
    EXPECT_FALSE(sort(&bar1, &bar2));
    // Equal starts are equivalent.
    EXPECT_FALSE(sort(&bar1, &bar3));
    EXPECT_FALSE(sort(&bar3, &bar1));

    testing::internal::CaptureStderr();
    TTestEatingStation big(3, 12);
    std::string err = testing::internal::GetCapturedStderr();
    // Twelve seats are cut to the maximum, and the message names the table by its number, 3.
    EXPECT_EQ(big.GetSeatCount(), TEatingStation::kMaxChairs);
    EXPECT_NE(err.find("Table 3"), std::string::npos) << err;
}

// An eating station with four hand-made chairs in a row, 50 px apart.
class HandMadeChairs : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        mTable.reset(new TTestEatingStation(2, 4));
        int colours[4] = {0, 1, 5, 6};
        for (int i = 0; i < 4; ++i) {
            TChair* chair = new TChair("chairs/", colours[i], i + 1);
            // The chairs stand at x 100, 150, 200 and 250; their numbers run from 1, their list
            // indices from 0.
            chair->SetLocation(TPoint(100 + 50 * i, 300));
            mTable->mChairs.push_back(chair);
        }
    }
    void TearDown() override {
        // The table must go before the base class deletes the settings; left to the member's own
        // destructor, it would outlive them.
        mTable.reset();
        StationTest::TearDown();
    }
    std::unique_ptr<TTestEatingStation> mTable;
};

TEST_F(HandMadeChairs, QueriesOutsideTheListChangeNothing) {
    // -1 and 4 lie just outside the valid indices 0 to 3.
    for (int bad : {-1, 4, 100}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(mTable->GetChairColor(bad), -1);
        bool flipped = true;
        TPoint at = mTable->GetChairLocation(bad, &flipped);
        EXPECT_EQ(at.x, 0);
        EXPECT_EQ(at.y, 0);
        mTable->OccupyChair(bad, true);
        EXPECT_FALSE(mTable->ColorSeat(0, bad, kCustomerRed, nullptr));
    }
    EXPECT_EQ(mTable->GetMinOccupiedSeat(), -1);
    // The maximum is one past the last occupied seat: seats 1 and 2 give 3. An empty station also
    // answers 4, the same as when the last seat is taken, so only the minimum of -1 tells that
    // nobody sits there.
    EXPECT_EQ(mTable->GetMaxOccupiedSeat(), 4);

    mTable->OccupyChair(1, true);
    mTable->OccupyChair(2, true);
    EXPECT_EQ(mTable->GetMinOccupiedSeat(), 1);
    EXPECT_EQ(mTable->GetMaxOccupiedSeat(), 3);
    mTable->OccupyChair(3, true);
    EXPECT_EQ(mTable->GetMaxOccupiedSeat(), 4);

    // A swap moves colour, chain and occupation, not places.
    mTable->mChairs[0]->mState.mChain = 2;
    mTable->SwapSeats(0, 1);
    EXPECT_EQ(mTable->GetChairColor(0), 1);
    EXPECT_EQ(mTable->GetChairColor(1), 0);
    EXPECT_EQ(mTable->mChairs[1]->GetChain(), 2);
    EXPECT_TRUE(mTable->mChairs[0]->IsOccupied());
    EXPECT_FALSE(mTable->mChairs[1]->IsOccupied());
    EXPECT_EQ(mTable->mChairs[0]->mLocation.x, 100);

    int colours[4], chains[4];
    mTable->GetChairColors(colours);
    mTable->GetChairChains(chains);
    EXPECT_EQ(colours[0], 1);
    EXPECT_EQ(chains[1], 2);
    int newColours[4] = {3, 3, 3, 3}, newChains[4] = {1, 1, 1, 1};
    // The range is half open: it starts at chair 1 and stops before chair 3, so chairs 0 and 3
    // keep colours 1 and 6.
    mTable->SetChairStates(newColours, newChains, 1, 3);
    EXPECT_EQ(mTable->GetChairColor(0), 1);
    EXPECT_EQ(mTable->GetChairColor(1), 3);
    EXPECT_EQ(mTable->GetChairColor(3), 6);
}

TEST_F(HandMadeChairs, UpgradeLevelsZonesAndPartners) {
    mTable->SetUpgradeLevel(2);
    for (int ignored : {4, -1}) {
        mTable->SetUpgradeLevel(ignored);
        EXPECT_EQ(mTable->GetUpgradeLevel(), 2);
        for (TChair* chair : mTable->mChairs) {
            EXPECT_EQ(chair->mState.mUpgrade, 2);
        }
    }
    // The flag decides whether the home zone is set along with the current one; with false it
    // stays at -1.
    mTable->SetZone(1, false);
    EXPECT_EQ(mTable->mState.mZone, 1);
    EXPECT_EQ(mTable->mState.mHomeZone, -1);
    mTable->SetZone(0, true);
    EXPECT_EQ(mTable->mState.mHomeZone, 0);

    TTestEatingStation joinedA(10, 4), joinedB(11, 4);
    mTable->AddHidingPartner(&joinedA);
    mTable->AddHidingPartner(&joinedB);
    joinedA.mState.mHidden = 1;
    EXPECT_TRUE(mTable->AreAnyHidingPartnersVisible(nullptr));
    // The argument is a partner to leave out. With A hidden, B is the only visible one, so
    // skipping B or removing it both give false.
    EXPECT_FALSE(mTable->AreAnyHidingPartnersVisible(&joinedB));
    mTable->RemoveHidingPartner(&joinedB);
    EXPECT_FALSE(mTable->AreAnyHidingPartnersVisible(nullptr));

    // The service arrives with the kitchen: nothing applies yet.
    EXPECT_FALSE(mTable->ArrivedAtStation(nullptr, nullptr, nullptr, 0));
    TTableList tables;
    EXPECT_EQ(mTable->Update(0.016f, tables, nullptr, nullptr, nullptr, nullptr, nullptr, true,
                             true, 100, 0),
              0);
}

TEST_F(HandMadeChairs, TheConstructionRecordAndItsSnapshot) {
    TEatingStation::TEatingStationState const& s = mTable->mState;
    EXPECT_EQ(s.mCheckCollected, 1);
    EXPECT_EQ(s.mFoodCarrier, -1);
    EXPECT_EQ(s.mSavedPartyId, -1);
    EXPECT_EQ(s.mSavedTryOutId, -1);
    EXPECT_EQ(s.mZone, -1);
    EXPECT_EQ(s.mSeatsWrap, 1);
    EXPECT_EQ(s.mHighChairsAllowed, 1);
    EXPECT_FALSE(mTable->mNewTable);
    EXPECT_EQ(mTable->GetSortValue(), 0);

    TStateList records;
    mTable->mState.mDirty = 1;
    mTable->OccupyChair(2, true);
    mTable->SaveState(records);
    // One record for the station and one for each of its four chairs.
    EXPECT_EQ(records.size(), 5u);
    mTable->mState.mDirty = 0;
    mTable->OccupyChair(2, false);
    TStateCursor at(records);
    // Restoring fills the existing chairs in place, and the cursor reaching the end shows that all
    // five records were read.
    EXPECT_TRUE(mTable->RestoreState(at));
    EXPECT_TRUE(at.AtEnd());
    EXPECT_EQ(mTable->mState.mDirty, 1);
    EXPECT_TRUE(mTable->mChairs[2]->IsOccupied());
    for (TStateBufferBase* r : records) delete r;
}

}  // namespace
}  // namespace qztest
