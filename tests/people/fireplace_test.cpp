// The fireplace without art on a scratch asset folder: its recharge, the visits it takes and
// refuses, the ready pile's pulse; and the warmth it makes over bare tables with real parties:
// who is in range, the hearts and scores given once, the delay and the lingering.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "people/fireplace_warmth.h"
#include "people/party_fixture.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "stations/fireplace_station.h"
#include "stations/stations_fixture.h"

namespace qztest {
namespace {

class Fireplace : public PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        mPlatform.WriteAsset("config/actionpoints.xml",
                             "<dataroot><actionpoints><warmth>25</warmth></actionpoints>"
                             "</dataroot>");
        gSettings->mReplaying = true;  // silent
        IStation::mStationIdCounter = 0;
        mYoz.reset(new TYoz(nullptr, nullptr, false, 0, false));
    }
    void TearDown() override {
        for (auto& table : mOwned) {
            table->mParty = nullptr;
        }
        mTables.clear();
        mOwned.clear();
        mParties.clear();
        mYoz.reset();
        PartyTest::TearDown();
    }

    // A table whose box top lies at top, at location; with a seated party when asked.
    TTestEatingStation* Table(int top, int x, bool seated) {
        mOwned.emplace_back(new TTestEatingStation(int(mOwned.size()) + 1, 4));
        TTestEatingStation* table = mOwned.back().get();
        table->mLocation = TPoint(x + 30, top + 40);
        table->SetBoundingBox(TRect(x, top, x + 60, top + 80));
        if (seated) {
            mParties.push_back(Make("diner", {kCustomerRed, kCustomerBlue}, 0, -1,
                                    static_cast<unsigned short>(100 + mOwned.size())));
            mParties.back()->mState.mHearts = 2;
            table->mParty = mParties.back().get();
        }
        mTables.push_back(table);
        return table;
    }

    std::unique_ptr<TYoz> mYoz;
    std::vector<std::unique_ptr<TTestEatingStation>> mOwned;
    std::vector<std::unique_ptr<TParty>> mParties;
};

TEST_F(Fireplace, RechargesForItsTimeAndTakesAVisitOnlyWhenReady) {
    TFireplaceStation fire(TVec2(400, 300));
    // Off until set up: no time passes, nothing forces it, nobody is served.
    fire.Update(20, nullptr);
    fire.ForceActive();
    EXPECT_FALSE(fire.mState.mReady);
    EXPECT_EQ(fire.mState.mTimer, 0.0f);

    fire.SetupStation(10, 3, 20, 0.8f, 100);
    EXPECT_TRUE(fire.mState.mEnabled);
    EXPECT_EQ(fire.mState.mMood, 3);
    // Ready only once the timer has passed the recharge time.
    struct TStep {
        float dt;
        float timer;
        bool ready;
    } const steps[] = {{4, 4, false}, {5.5f, 9.5f, false}, {0.5f, 10, false}, {0.25f, 10.25f, true}};
    for (TStep const& s : steps) {
        SCOPED_TRACE(s.timer);
        if (!s.ready) {
            // A visit before it is ready does nothing and makes no warmth.
            EXPECT_FALSE(fire.ArrivedAtStation(mYoz.get(), nullptr, nullptr, 0));
            EXPECT_EQ(fire.OrphanWarmthInteraction(), nullptr);
        }
        fire.Update(s.dt, nullptr);
        EXPECT_FLOAT_EQ(fire.mState.mTimer, s.timer);
        EXPECT_EQ(fire.mState.mReady, s.ready);
    }

    // The visit: a warmth at the fireplace with the level's tuning, and the recharge anew.
    TScoreManager score;
    ASSERT_TRUE(fire.ArrivedAtStation(mYoz.get(), &score, nullptr, 0));
    EXPECT_FALSE(fire.mState.mReady);
    EXPECT_EQ(fire.mState.mTimer, 0.0f);
    std::unique_ptr<TFireplaceWarmth> warmth(fire.OrphanWarmthInteraction());
    ASSERT_NE(warmth, nullptr);
    EXPECT_EQ(fire.OrphanWarmthInteraction(), nullptr);  // handed over once
    EXPECT_EQ(warmth->mInfo.mPosition.x, 400.0f);
    EXPECT_EQ(warmth->mInfo.mPosition.y, 300.0f);
    EXPECT_EQ(warmth->mInfo.mXRange, 100.0f);
    EXPECT_EQ(warmth->mInfo.mYRange, 100.0f);
    EXPECT_FLOAT_EQ(warmth->mState.mReactionDelay, 0.8f);
    EXPECT_FLOAT_EQ(warmth->mState.mLifetime, 20.0f);
    EXPECT_FALSE(warmth->mState.mFired);
    EXPECT_FALSE(fire.ArrivedAtStation(mYoz.get(), &score, nullptr, 0));

    // Forced ready at once; a reset makes it recharge from the start.
    fire.ForceActive();
    EXPECT_TRUE(fire.mState.mReady);
    fire.Reset();
    EXPECT_FALSE(fire.mState.mReady);
    EXPECT_TRUE(fire.mState.mEnabled);
}

TEST_F(Fireplace, TheReadyPilePulsesOnceASecond) {
    TFireplaceStation fire(TVec2(400, 300));
    struct TCase {
        float timer;
        float alpha;
    } const cases[] = {{10.25f, 0.5f}, {10.5f, 1.0f}, {10.75f, 0.5f}, {11.0f, 0.0f}, {0, 0}};
    for (TCase const& c : cases) {
        fire.mState.mTimer = c.timer;
        EXPECT_FLOAT_EQ(fire.PulseAlpha(), c.alpha) << c.timer;
    }
}

TEST_F(Fireplace, TheWarmthReachesTablesNearInHeightOnceForBothPlayers) {
    TScoreManager score;
    // Box tops 99 px above and below the warmth at any x are in range, 100 px are not.
    TTestEatingStation* above = Table(300 - 99, 0, true);
    TTestEatingStation* farAway = Table(300 + 99, 700, true);
    TTestEatingStation* empty = Table(300 + 20, 100, false);
    TTestEatingStation* tooHigh = Table(300 - 100, 400, true);
    TTestEatingStation* tooLow = Table(300 + 100, 400, true);
    TFireplaceWarmth warmth(TVec2(400, 300), 100, 0.5f, 2);

    // The delay runs first; nobody is warmed yet.
    EXPECT_TRUE(warmth.Update(0.25f, mTables, &score, nullptr));
    EXPECT_FALSE(warmth.mState.mFired);
    EXPECT_EQ(above->mParty->mState.mHearts, 2);
    EXPECT_TRUE(warmth.Update(0.25f, mTables, &score, nullptr));
    EXPECT_TRUE(warmth.mState.mFired);
    EXPECT_EQ(above->mParty->mState.mHearts, 3);
    EXPECT_EQ(farAway->mParty->mState.mHearts, 3);
    EXPECT_EQ(empty->mParty, nullptr);
    EXPECT_EQ(tooHigh->mParty->mState.mHearts, 2);
    EXPECT_EQ(tooLow->mParty->mState.mHearts, 2);
    // Two warmed parties: the warmth's 25 points each, for each player.
    EXPECT_EQ(score.GetScore(0), 50);
    EXPECT_EQ(score.GetScore(1), 50);

    // It lingers for its lifetime (counted from the firing update) without giving more, and
    // ends once that is below 0.
    EXPECT_FLOAT_EQ(warmth.mState.mLifetime, 1.75f);
    EXPECT_TRUE(warmth.Update(1.5f, mTables, &score, nullptr));
    EXPECT_TRUE(warmth.Update(0.25f, mTables, &score, nullptr));  // exactly 0 left
    EXPECT_FALSE(warmth.Update(0.01f, mTables, &score, nullptr));
    EXPECT_EQ(above->mParty->mState.mHearts, 3);
    EXPECT_EQ(score.GetScore(0), 50);
}

TEST_F(Fireplace, AWarmthWithNobodyInRangeStillFiresAndLingers) {
    TScoreManager score;
    TTestEatingStation* far = Table(600, 0, true);
    struct TCase {
        float delay;
        int updates;  // of 0.25 s until it ends
    } const cases[] = {{0, 4}, {0.5f, 5}};
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.delay);
        TFireplaceWarmth warmth(TVec2(400, 300), 100, c.delay, 0.75f);
        int n = 1;
        while (warmth.Update(0.25f, mTables, &score, nullptr) && n < 100) {
            ++n;
        }
        EXPECT_EQ(n, c.updates);
        EXPECT_TRUE(warmth.mState.mFired);
    }
    EXPECT_EQ(far->mParty->mState.mHearts, 2);
    EXPECT_EQ(score.GetScore(0), 0);
}

TEST_F(Fireplace, TheWarmthIsRebuiltByItsClassFromItsRecords) {
    TFireplaceWarmth warmth(TVec2(400, 300), 80, 0.3f, 5);
    EXPECT_TRUE(warmth.Update(0.5f, mTables, nullptr, nullptr));
    int const id = TInteraction::ClassIdOf(&warmth);
    EXPECT_EQ(id, TFireplaceWarmth::ClassId());
    EXPECT_NE(id, TInteraction::ClassId());
    EXPECT_EQ(TInteraction::KindOfClass(id), 5);
    EXPECT_TRUE(warmth.IsKindOf(TInteraction::ClassId()));
    EXPECT_STREQ(warmth.GetTypeName(), "TFireplaceWarmth");

    TStateList records;
    warmth.SaveState(records);
    std::unique_ptr<TInteraction> made(TInteraction::CreateFromId(id));
    TFireplaceWarmth* copy = TInteraction::GetCast<TFireplaceWarmth>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mInfo.mXRange, 100.0f);  // the empty form
    TStateCursor at(records);
    ASSERT_TRUE(copy->RestoreState(at));
    EXPECT_EQ(copy->mInfo.mPosition.y, 300.0f);
    EXPECT_EQ(copy->mInfo.mXRange, 80.0f);
    EXPECT_TRUE(copy->mState.mFired);
    EXPECT_FLOAT_EQ(copy->mState.mLifetime, 4.5f);
    // Records of another kind are refused.
    TStateList other;
    SaveStateRecord(other, copy->mInfo);
    SaveStateRecord(other, 7);
    TStateCursor wrong(other);
    EXPECT_FALSE(copy->RestoreState(wrong));
    for (TStateBufferBase* record : records) {
        delete record;
    }
    for (TStateBufferBase* record : other) {
        delete record;
    }
}

}  // namespace
}  // namespace qztest
