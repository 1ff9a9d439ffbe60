// The drink station and the dessert and snack shelves without art: the drink station's refill
// timeline, its pulse and its switch; the shelves' wants and counts over shared and zoned
// tables. Time is stepped by hand.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "people/party_fixture.h"
#include "play/tutorial.h"
#include "stations/drink_station.h"
#include "stations/shelf_station.h"
#include "stations_fixture.h"

namespace qztest {
namespace {

class DrinkStationTest : public PartyTest {};

TEST_F(DrinkStationTest, DrinksAreReadyOnlyAfterTheRefreshTimeHasPassed) {
    TDrinkStation drinks(TVec2(100, 100));
    // Off: nothing runs, nothing forces it on.
    drinks.Update(10.0f, nullptr);
    drinks.ForceActive();
    EXPECT_FALSE(drinks.mState.mReady);
    EXPECT_FLOAT_EQ(drinks.mState.mRefreshTimer, 0.0f);

    drinks.SwitchOn(4.0f, 2);
    struct TStep {
        float dt;
        bool ready;
        float wait;
    };
    // Quarter seconds are exact in binary: 16 of them are exactly 4 s, which is not enough.
    std::vector<TStep> const steps = {
        {2.0f, false, 0.0f}, {2.0f, false, 0.0f}, {0.25f, true, 0.25f}, {0.5f, true, 0.75f}};
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        drinks.Update(steps[i].dt, nullptr);
        EXPECT_EQ(drinks.mState.mReady, steps[i].ready);
        EXPECT_FLOAT_EQ(drinks.mState.mWaitTime, steps[i].wait);
    }
    // The refill timer kept growing while they waited; a pick-up starts it over.
    EXPECT_FLOAT_EQ(drinks.mState.mRefreshTimer, 4.75f);
    drinks.PickupDrink();
    EXPECT_FALSE(drinks.mState.mReady);
    EXPECT_FLOAT_EQ(drinks.mState.mRefreshTimer, 0.0f);
    for (int i = 0; i < 16; ++i) {
        drinks.Update(0.25f, nullptr);
        EXPECT_FALSE(drinks.mState.mReady);
        EXPECT_FLOAT_EQ(drinks.mState.mWaitTime, 0.0f);
    }
    drinks.Update(0.25f, nullptr);
    EXPECT_TRUE(drinks.mState.mReady);

    // A level start: not ready, timers 0, the upgrade values kept.
    drinks.Reset();
    EXPECT_FALSE(drinks.mState.mReady);
    EXPECT_FLOAT_EQ(drinks.mState.mWaitTime, 0.0f);
    EXPECT_FLOAT_EQ(drinks.mState.mRefreshTimer, 0.0f);
    EXPECT_TRUE(drinks.mState.mEnabled);
    EXPECT_EQ(drinks.mState.mMoodPoints, 2);
    drinks.ForceActive();
    EXPECT_TRUE(drinks.mState.mReady);

    // Without art the box is empty and nothing is hit.
    unsigned char detail = 9;
    EXPECT_FALSE(drinks.HitTest(0, TPoint(100, 100), nullptr, &detail));
    EXPECT_EQ(detail, 0);
}

// In the tutorial the drinks are ready exactly while the current step is about them, and the
// station is clicked only then.
TEST_F(DrinkStationTest, TheTutorialHoldsTheDrinksToItsDrinksStep) {
    TTutorial tutorial;
    TTutorialDef drinksStep, cartStep;
    drinksStep.mAction = kTutorialDrinkStation;
    cartStep.mAction = kTutorialDishCart;
    tutorial.mSteps = {cartStep, drinksStep};
    tutorial.mCurrentStep = 0;
    tutorial.SetActive(true);

    TDrinkStation drinks(TVec2(0, 0));
    drinks.mReadyTexture.reset();
    // Off: never ready, whatever the step.
    tutorial.mCurrentStep = 1;
    drinks.Update(0.25f, &tutorial);
    EXPECT_FALSE(drinks.mState.mReady);
    EXPECT_FLOAT_EQ(drinks.mState.mRefreshTimer, 0.25f);

    drinks.SwitchOn(100.0f, 1);
    tutorial.mCurrentStep = 0;
    for (int i = 0; i < 40; ++i) {
        drinks.Update(0.25f, &tutorial);
    }
    // Ten seconds on another step: refilling, not clickable.
    EXPECT_FALSE(drinks.mState.mReady);
    EXPECT_FLOAT_EQ(drinks.mState.mWaitTime, 0.0f);
    unsigned char detail = 5;
    EXPECT_FALSE(drinks.HitTest(0, TPoint(0, 0), &tutorial, &detail));
    EXPECT_EQ(detail, 5) << "the tutorial is asked before anything else";

    // The drinks step: ready at once, long before the refresh time; the wait grows from 0.
    tutorial.mCurrentStep = 1;
    drinks.Update(0.25f, &tutorial);
    EXPECT_TRUE(drinks.mState.mReady);
    EXPECT_FLOAT_EQ(drinks.mState.mWaitTime, 0.0f);
    drinks.Update(0.25f, &tutorial);
    EXPECT_FLOAT_EQ(drinks.mState.mWaitTime, 0.25f);
    drinks.HitTest(0, TPoint(0, 0), &tutorial, &detail);
    EXPECT_EQ(detail, 0);
    // Back on another step: gone again.
    tutorial.mCurrentStep = 0;
    drinks.Update(0.25f, &tutorial);
    EXPECT_FALSE(drinks.mState.mReady);
    EXPECT_FLOAT_EQ(drinks.mState.mWaitTime, 0.0f);
}

TEST_F(DrinkStationTest, TheHighlightPulsesOnceASecond) {
    TDrinkStation drinks(TVec2(0, 0));
    TDessertStation dessert(TVec2(0, 0));
    struct TCase {
        float t;
        float alpha;
    };
    for (TCase c : {TCase{0.0f, 0.0f}, {0.25f, 0.5f}, {0.5f, 1.0f}, {0.75f, 0.5f}, {1.0f, 0.0f},
                    {3.5f, 1.0f}}) {
        SCOPED_TRACE(c.t);
        drinks.mState.mRefreshTimer = c.t;
        dessert.mState.mWaitTime = c.t;
        EXPECT_FLOAT_EQ(drinks.HighlightAlpha(), c.alpha);
        EXPECT_FLOAT_EQ(dessert.HighlightAlpha(), c.alpha);
    }
}

TEST_F(DrinkStationTest, ShelvesCountWantsByZone) {
    auto a = Make("diner", {kCustomerRed});
    auto b = Make("diner", {kCustomerRed});
    TTestEatingStation shared(1, 2), zoneOne(2, 2);
    zoneOne.mState.mZone = 1;
    shared.mParty = a.get();
    zoneOne.mParty = b.get();
    std::list<TEatingStation*> tables = {&shared, &zoneOne};

    struct TCase {
        char const* name;
        bool zoned;
        int localPlayer;
        int counts[2];
        bool localWait;
    };
    std::vector<TCase> const cases = {
        // Unzoned, both tables count for both players.
        {"two shared wants", false, 0, {2, 2}, true},
        // Zoned: the zone-1 table counts only for player 1.
        {"zoned, player 0 looks", true, 0, {1, 2}, true},
        {"zoned, player 1 looks", true, 1, {1, 2}, true},
    };
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.name);
        TDessertStation dessert(TVec2(0, 0));
        TSnackStation snack(TVec2(0, 0));
        dessert.mState.mEnabled = snack.mState.mEnabled = true;
        a->SetState(kStateWantsDessert);
        b->SetState(kStateWantsDessert);
        a->mState.mSnackShown = b->mState.mSnackShown = true;
        dessert.Update(0.25f, &tables, nullptr, c.zoned, c.localPlayer);
        snack.Update(0.25f, &tables, nullptr, c.zoned, c.localPlayer);
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(dessert.mState.mWantCount[p], c.counts[p]);
            EXPECT_EQ(snack.mState.mWantCount[p], c.counts[p]);
            EXPECT_TRUE(dessert.mState.mWanted[p]);
        }
        EXPECT_FLOAT_EQ(dessert.mState.mWaitTime, 0.25f);
    }

    // Only the zone-1 party wants a snack: player 0's shelf stays dark, player 1's glows.
    a->mState.mSnackShown = false;
    b->mState.mSnackShown = true;
    for (int local = 0; local < 2; ++local) {
        TSnackStation snack(TVec2(0, 0));
        snack.mState.mEnabled = true;
        snack.Update(0.5f, &tables, nullptr, true, local);
        EXPECT_FALSE(snack.mState.mWanted[0]);
        EXPECT_TRUE(snack.mState.mWanted[1]);
        EXPECT_EQ(snack.mState.mWantCount[0], 0);
        EXPECT_FLOAT_EQ(snack.mState.mWaitTime, local == 1 ? 0.5f : 0.0f);
    }

    // A disabled shelf counts nothing and is never hit.
    TDessertStation off(TVec2(0, 0));
    off.Update(1.0f, &tables, nullptr, false, 0);
    EXPECT_EQ(off.mState.mWantCount[0], 0);
    EXPECT_FALSE(off.mState.mWanted[0]);
    EXPECT_FALSE(off.HitTest(0, TPoint(0, 0), nullptr, nullptr));
    EXPECT_EQ(off.GetSortValue(), 0);
    TSnackStation low(TVec2(10, 321.7f));
    EXPECT_EQ(low.GetSortValue(), 321);
    shared.mParty = zoneOne.mParty = nullptr;
}

}  // namespace
}  // namespace qztest
