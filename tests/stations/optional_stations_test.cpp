// The high-chair, flower and mop stations without art, on a scratch asset folder: who needs a
// high chair and what the stack hands out, the vase's refill and the counts of tables that
// could take flowers, and the mop going out, coming back and being dropped.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <vector>

#include "people/customer.h"
#include "people/party_fixture.h"
#include "people/yoz.h"
#include "stations/flower_station.h"
#include "stations/high_chair_station.h"
#include "stations/mop_station.h"
#include "stations_fixture.h"

namespace qztest {
namespace {

class OptionalStations : public PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        gSettings->mReplaying = true;  // silent
        IStation::mStationIdCounter = 0;
        mYoz[0].reset(new TYoz(nullptr, nullptr, false, 0, false));
        mYoz[1].reset(new TYoz(nullptr, nullptr, false, 1, false));
        mSlots[0] = mYoz[0].get();
        mSlots[1] = mYoz[1].get();
    }
    void TearDown() override {
        for (auto& table : mOwned) {
            table->mParty = nullptr;
        }
        mList.clear();
        mOwned.clear();
        mParties.clear();
        mYoz[0].reset();
        mYoz[1].reset();
        PartyTest::TearDown();
    }

    // A four-seat table of the zone, in the list the world would pass.
    TEatingStation* Table(int zone = -1) {
        mOwned.emplace_back(new TTestEatingStation(int(mOwned.size()), 4));
        mOwned.back()->mState.mZone = zone;
        mList.push_back(mOwned.back().get());
        return mOwned.back().get();
    }
    // Seats a party of two, the first carrying a baby when asked.
    void Seat(TEatingStation* table, bool baby) {
        mParties.push_back(Make("diner", {kCustomerRed, kCustomerBlue}));
        mParties.back()->mCustomers.front()->mState.mCarriesBaby = baby;
        table->mParty = mParties.back().get();
    }
    static int Count(TYoz const& yoz, ECarryables kind) { return yoz.NumCarrying(kind); }

    std::unique_ptr<TYoz> mYoz[2];
    TYoz* mSlots[2] = {nullptr, nullptr};
    std::vector<std::unique_ptr<TTestEatingStation>> mOwned;
    std::list<TEatingStation*> mList;
    std::vector<std::unique_ptr<TParty>> mParties;
};

TEST_F(OptionalStations, HighChairsAreNeededWhileSheCarriesFewerThanHerTablesNeed) {
    THighChairStation stack;
    EXPECT_FALSE(stack.mBaseTexture);  // no art here: an empty box
    EXPECT_FALSE(stack.HitTest(0, TPoint(0, 0), nullptr, nullptr));
    stack.mState.mEnabled = true;
    stack.mState.mPatience = 1.25f;
    Seat(Table(), true);
    Seat(Table(), true);
    Seat(Table(), false);

    ASSERT_TRUE(mYoz[0]->PickupItem(kCarryHighChair, 0, 1250));
    stack.Update(0.25f, &mList, mSlots, false, 0);
    EXPECT_TRUE(stack.Needed(0));
    EXPECT_TRUE(stack.Needed(1));
    EXPECT_FLOAT_EQ(stack.mState.mWaitTime, 0.25f);
    ASSERT_TRUE(stack.ArrivedAtStation(mYoz[0].get(), nullptr, nullptr, 0));
    EXPECT_EQ(Count(*mYoz[0], kCarryHighChair), 2);
    EXPECT_EQ(mYoz[0]->mState.mHands[1].mExtra, 1250);

    // Two for two tables: no longer needed for her, and her hands are refused.
    stack.Update(0.25f, &mList, mSlots, false, 0);
    EXPECT_FALSE(stack.Needed(0));
    EXPECT_TRUE(stack.Needed(1));
    EXPECT_FLOAT_EQ(stack.mState.mWaitTime, 0.0f);
    EXPECT_FALSE(stack.ArrivedAtStation(mYoz[0].get(), nullptr, nullptr, 0));
    EXPECT_EQ(Count(*mYoz[0], kCarryHighChair), 2);

    // Switched off: not updated, refuses, never hit.
    stack.mState.mEnabled = false;
    stack.Update(0.25f, &mList, mSlots, false, 1);
    EXPECT_FLOAT_EQ(stack.mState.mWaitTime, 0.0f);
    EXPECT_FALSE(stack.ArrivedAtStation(mYoz[1].get(), nullptr, nullptr, 0));
}

TEST_F(OptionalStations, HighChairNeedsFollowTheZones) {
    struct TCase {
        int zone;
        bool zoned;
        bool forFirst, forSecond;
    } const cases[] = {
        {1, true, false, true}, {0, true, true, false}, {-1, true, true, true},
        {1, false, true, true},
    };
    for (TCase const& c : cases) {
        mList.clear();
        THighChairStation stack;
        stack.mState.mEnabled = true;
        Seat(Table(c.zone), true);
        stack.Update(0.1f, &mList, mSlots, c.zoned, 1);
        EXPECT_EQ(stack.Needed(0), c.forFirst) << c.zone << c.zoned;
        EXPECT_EQ(stack.Needed(1), c.forSecond) << c.zone << c.zoned;
        EXPECT_EQ(stack.mState.mWaitTime > 0, c.forSecond) << c.zone << c.zoned;
        EXPECT_EQ(stack.ArrivedAtStation(mYoz[0].get(), nullptr, nullptr, 0), c.forFirst);
        mYoz[0]->DropItem(kCarryHighChair, -1, nullptr);
    }
    // A party as large as the table, or no party: nothing needed.
    mList.clear();
    THighChairStation stack;
    stack.mState.mEnabled = true;
    TEatingStation* full = Table();
    full->SetSeatRange(0, 2);
    Seat(full, true);
    Table();
    stack.Update(0.1f, &mList, mSlots, false, 0);
    EXPECT_FALSE(stack.Needed(0));
    EXPECT_FALSE(stack.ArrivedAtStation(mYoz[0].get(), nullptr, nullptr, 0));
}

TEST_F(OptionalStations, FlowersRefillAfterTheRefreshTimeStrictly) {
    TFlowerStation vase(TVec2(600, 500));
    vase.mState.mEnabled = true;
    vase.mState.mRefreshTime = 10.0f;
    vase.mState.mMoodPoints = 3;
    Table();
    for (int i = 0; i < 20; ++i) {
        vase.Update(0.5f, &mList, mSlots, false, 0, true);
    }
    EXPECT_FLOAT_EQ(vase.mState.mRefreshTimer, 10.0f);
    EXPECT_FALSE(vase.mState.mReady);
    EXPECT_FALSE(vase.ArrivedAtStation(mYoz[0].get(), nullptr, nullptr, 0));
    vase.Update(0.5f, &mList, mSlots, false, 0, true);
    EXPECT_TRUE(vase.mState.mReady);
    EXPECT_FLOAT_EQ(vase.mState.mWaitTime, 0.5f);
    EXPECT_TRUE(vase.mState.mHighlight);

    ASSERT_TRUE(vase.ArrivedAtStation(mYoz[0].get(), nullptr, nullptr, 0));
    EXPECT_EQ(Count(*mYoz[0], kCarryFlowers), 1);
    EXPECT_EQ(mYoz[0]->mState.mHands[0].mExtra, 3);
    EXPECT_FALSE(vase.mState.mReady);
    EXPECT_FLOAT_EQ(vase.mState.mRefreshTimer, 0.0f);
    EXPECT_FALSE(vase.ArrivedAtStation(mYoz[1].get(), nullptr, nullptr, 0));
    vase.Update(0.5f, &mList, mSlots, false, 0, true);
    EXPECT_FLOAT_EQ(vase.mState.mWaitTime, 0.0f);
    // One table wants flowers: the bunch stays with her.
    EXPECT_EQ(Count(*mYoz[0], kCarryFlowers), 1);

    vase.Reset();
    EXPECT_FALSE(vase.mState.mReady);
    EXPECT_FLOAT_EQ(vase.mState.mRefreshTimer, 0.0f);
}

TEST_F(OptionalStations, FlowerCountsAndTheExcessDropped) {
    TFlowerStation vase(TVec2(600, 500));
    TEatingStation* shared = Table(-1);
    TEatingStation* first = Table(0);
    TEatingStation* second = Table(1);
    Table(1)->mState.mDirty = 1;
    Table(1)->mState.mHidden = 1;
    Table(1)->SetFlowers(true);
    Seat(Table(1), false);
    (void)shared, (void)first, (void)second;

    // Off, but counted all the same, and a waitress with too many bunches drops the excess.
    mYoz[0]->mState.mActiveHands = 3;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(mYoz[0]->PickupItem(kCarryFlowers, 0, 1));
    }
    vase.Update(0.5f, &mList, mSlots, true, 1, true);
    EXPECT_EQ(vase.mState.mWantCount[0], 2);
    EXPECT_EQ(vase.mState.mWantCount[1], 2);
    EXPECT_TRUE(vase.mState.mHighlight);
    EXPECT_EQ(Count(*mYoz[0], kCarryFlowers), 2);
    EXPECT_FLOAT_EQ(vase.mState.mRefreshTimer, 0.0f);

    // Unzoned every counted table counts for both.
    vase.Update(0.5f, &mList, mSlots, false, 1, true);
    EXPECT_EQ(vase.mState.mWantCount[0], 3);
    EXPECT_EQ(vase.mState.mWantCount[1], 3);

    // Closed with nobody in line: nothing is wanted and every bunch goes.
    ASSERT_TRUE(mYoz[1]->PickupItem(kCarryFlowers, 0, 1));
    vase.Update(0.5f, &mList, mSlots, false, 1, false);
    EXPECT_EQ(vase.mState.mWantCount[0], 0);
    EXPECT_EQ(vase.mState.mWantCount[1], 0);
    EXPECT_FALSE(vase.mState.mHighlight);
    EXPECT_EQ(Count(*mYoz[0], kCarryFlowers), 0);
    EXPECT_EQ(Count(*mYoz[1], kCarryFlowers), 0);
}

TEST_F(OptionalStations, AReadyVaseNobodyWantsStillGivesFlowersThatAreDroppedAgain) {
    TFlowerStation vase(TVec2(600, 500));
    vase.mState.mEnabled = true;
    vase.mState.mReady = true;
    Seat(Table(), false);
    ASSERT_TRUE(vase.ArrivedAtStation(mYoz[1].get(), nullptr, nullptr, 0));
    EXPECT_EQ(Count(*mYoz[1], kCarryFlowers), 1);
    vase.Update(0.1f, &mList, mSlots, false, 0, true);
    EXPECT_EQ(Count(*mYoz[1], kCarryFlowers), 0);
}

TEST_F(OptionalStations, TheMopGoesOutComesBackAndIsDropped) {
    TMopStation mop;
    EXPECT_FALSE(mop.mBaseTexture);
    mop.mState.mEnabled = true;
    TEatingStation* mine = Table(0);
    TEatingStation* hers = Table(1);

    // No spill, no mop: refused.
    mop.Update(0.1f, &mList, mSlots, true, 0);
    EXPECT_FALSE(mop.ArrivedAtStation(mYoz[0].get(), nullptr, nullptr, 0));

    mine->mState.mSpilled = 1;
    hers->mState.mSpilled = 1;
    mop.Update(0.1f, &mList, mSlots, true, 0);
    ASSERT_TRUE(mop.ArrivedAtStation(mYoz[0].get(), nullptr, nullptr, 0));
    EXPECT_EQ(mYoz[0]->mState.mHands[0].mKind, kCarryMop);
    EXPECT_EQ(mYoz[0]->mState.mHands[0].mExtra, 1000);
    mop.Update(0.1f, &mList, mSlots, true, 0);
    EXPECT_TRUE(mop.mState.mMopOut);
    // The other waitress takes a mop of her own at the bucket.
    ASSERT_TRUE(mop.ArrivedAtStation(mYoz[1].get(), nullptr, nullptr, 0));
    EXPECT_TRUE(mYoz[1]->CarryingItem(kCarryMop, -1));

    // A click with the mop puts it back although her spill remains.
    ASSERT_TRUE(mop.ArrivedAtStation(mYoz[0].get(), nullptr, nullptr, 0));
    EXPECT_FALSE(mYoz[0]->CarryingItem(kCarryMop, -1));
    mop.Update(0.1f, &mList, mSlots, true, 0);
    EXPECT_TRUE(mop.mState.mMopOut);  // the other one still has hers

    // Her last spill mopped: she drops the mop in the next update.
    hers->mState.mSpilled = 0;
    mop.Update(0.1f, &mList, mSlots, true, 0);
    EXPECT_FALSE(mYoz[1]->CarryingItem(kCarryMop, -1));
    EXPECT_FALSE(mop.mState.mMopOut);
    EXPECT_TRUE(mop.Spill(0));
    EXPECT_FALSE(mop.Spill(1));
}

TEST_F(OptionalStations, SpillsLightTheMopByZone) {
    struct TCase {
        int zone;
        bool zoned, hidden;
        bool first, second;
    } const cases[] = {
        {1, false, false, true, true}, {1, true, false, false, true},
        {0, true, false, true, false}, {-1, true, false, true, true},
        {-1, false, true, false, false},
    };
    for (TCase const& c : cases) {
        mList.clear();
        TMopStation mop;
        mop.mState.mEnabled = true;
        Table(c.zone);  // clean
        TEatingStation* spilled = Table(c.zone);
        spilled->mState.mSpilled = 1;
        spilled->mState.mHidden = c.hidden;
        mop.Update(0.5f, &mList, mSlots, c.zoned, 1);
        EXPECT_EQ(mop.Spill(0), c.first) << c.zone << c.zoned << c.hidden;
        EXPECT_EQ(mop.Spill(1), c.second) << c.zone << c.zoned << c.hidden;
        EXPECT_FLOAT_EQ(mop.mState.mWaitTime, c.second ? 0.5f : 0.0f);
    }
}

}  // namespace
}  // namespace qztest
