// The kitchen with the demo restaurant's art under Xvfb: the ticket wheel turning tickets into
// orders, the oven's queue and power-ups, the food stations with their zone lock, trays and
// power-ups, the dish cart's loads, the chef's fade and speed, the counter, snapshots of each,
// a restaurant that lacks the art and sounds, and the counter with a dish waiting and a loaded
// cart kept as build/artifacts/kitchen.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/text_graphic.h"
#include "kitchen_fixture.h"
#include "levels/restaurant.h"
#include "lua/script.h"
#include "people/chef.h"
#include "people/yoz.h"
#include "play/event_logger.h"
#include "play/tutorial.h"
#include "stations/counter.h"
#include "stations/dish_cart.h"
#include "stations/food_station.h"
#include "stations/oven.h"
#include "stations/ticket_station.h"

namespace qztest {
namespace {

// Fixture for the kitchen tests: one oven with a 2 s cook time and a list of food stations that
// starts empty, so a test that needs stations calls BuildStations first. The oven does not hold
// the stations; they are passed to each Update, while the wheel and the counter are given a
// pointer to the same list.
class Kitchen : public KitchenTest {
protected:
    void SetUp() override {
        // The base class goes first because it copies the art and makes the demo restaurant
        // current, and the kitchen objects built from here on take their art and places from those
        // settings.
        KitchenTest::SetUp();
        mOven.reset(new TOven());
        // Both times are 2 s, so an order counts as cooked after eight updates of 0.25 s. The
        // tests that change the speed alter only the second one and compare it with the first.
        mOven->SetBaseCookTime(2.0f);
        mOven->SetCookTime(2.0f);
    }
    void TearDown() override {
        // The list holds plain owning pointers, so they are deleted by hand and then cleared. This
        // happens before the base class releases the restaurant information.
        for (TFoodStation* station : mStations) {
            delete station;
        }
        mStations.clear();
        mOven.reset();
        // Only one test creates the logger, and it frees it itself. Freeing again here covers an
        // ASSERT that leaves that test early, and it runs harmlessly after the tests that never
        // made one.
        TEventLogger::Free();
        KitchenTest::TearDown();
    }

    // The demo's food stations, as the world builds them at a level start.
    void BuildStations(bool perPlayer = false) {
        // The setup may give fewer standing spots than stations, so the spots are dealt out in
        // turn and start over at the end: with three places and two spots the third station shares
        // the first spot. At least one spot is needed as soon as there is a place, since the
        // iterator is read without a check.
        std::list<TVec2> places, stands;
        TRestaurantSettings::GetInstance()->GetFoodStationLocations(places, stands);
        auto stand = stands.begin();
        for (TVec2 const& at : places) {
            mStations.push_back(new TFoodStation(TPoint(int(at.x), int(at.y)), *stand, perPlayer));
            if (++stand == stands.end()) {
                stand = stands.begin();
            }
        }
    }
    // The index must be below the number of stations built; stepping past the end of the list is
    // undefined.
    TFoodStation* Station(int i) { return *std::next(mStations.begin(), i); }
    // Occupies a station with a shared dish (zone -1) for table 99, a number no other order here
    // uses, so that the oven finds no room on it.
    static void Busy(TFoodStation* station) { station->PlaceOrder(0, 99, -1); }
    // Runs the oven in equal steps until the time is used up. The small margin keeps a rounding
    // error in the sum from adding one more step: 2 s in steps of 0.25 s gives exactly eight
    // updates. A time that is no multiple of the step is rounded up to the next one.
    void Cook(float seconds, float step = 0.25f) {
        for (float t = 0; t < seconds - 1e-4f; t += step) {
            mOven->Update(step, mStations, nullptr);
        }
    }
    // Clicks the station at its checkmark spot with no tutorial, so the answer depends only on
    // what the station holds and on which player clicks.
    static bool HitCentre(IStation& station, int player) {
        return station.HitTest(player, station.GetCheckmarkSpot(), nullptr, nullptr);
    }

    std::unique_ptr<TOven> mOven;
    std::list<TFoodStation*> mStations;
};

TEST_F(Kitchen, TheTicketWheelTurnsEveryTicketIntoAnOrderOfItsZone) {
    TTicketStation wheel(TRestaurantSettings::GetInstance()->GetLocation(
        TRestaurantSettings::kTicketStation, 0));
    ASSERT_TRUE(wheel.mSprite->GetAnimatedTexture());
    EXPECT_EQ(wheel.GetStandingSpot().x, 292);
    // She stands straight below the wheel: same x, 78 pixels further down.
    EXPECT_EQ(wheel.GetStandingSpot().y, 118 + 78);
    BuildStations();
    wheel.SetFoodStations(mOven.get(), &mStations);

    // Empty hands: refused, silent, still.
    TYoz yoz = Waitress(1);
    // Sounds are compared with an earlier reading of the play log, because only the difference
    // tells what this visit played.
    unsigned sounds = Sounds();
    EXPECT_FALSE(wheel.ArrivedAtStation(&yoz, nullptr, nullptr, 0));
    EXPECT_EQ(Sounds(), sounds);
    EXPECT_FALSE(wheel.mSprite->IsPlaying(0));
    EXPECT_TRUE(mOven->mOrders.empty());

    // Two tickets from tables in the two zones, and a dish she keeps.
    yoz.mState.mActiveHands = 3;
    ASSERT_TRUE(yoz.PickupItem(kCarryTicket, 3, 0));
    ASSERT_TRUE(yoz.PickupItem(kCarryFood, 7, 1));
    ASSERT_TRUE(yoz.PickupItem(kCarryTicket, 5, 1));
    EXPECT_TRUE(wheel.ArrivedAtStation(&yoz, nullptr, nullptr, 0));
    ASSERT_EQ(mOven->mOrders.size(), 2u);
    // The orders are queued in the order of her hands, and they carry her player number, 1, which
    // is different from both the table and the zone of the first ticket.
    TCookingOrder first = mOven->mOrders.front(), second = mOven->mOrders.back();
    EXPECT_EQ(first.mTable, 3);
    EXPECT_EQ(first.mZone, 0);
    EXPECT_EQ(second.mTable, 5);
    EXPECT_EQ(second.mZone, 1);
    EXPECT_EQ(first.mPlayer, 1);
    EXPECT_EQ(second.mPlayer, 1);
    ASSERT_EQ(Held(yoz).size(), 1u);
    EXPECT_EQ(Held(yoz)[0].kind, kCarryFood);
    // One sound for the visit, not one for each ticket. The name is matched by its beginning
    // because the sound has more than one recording.
    EXPECT_EQ(Sounds(), sounds + 1);
    EXPECT_NE(LastSound().find("chef_cook"), std::string::npos) << LastSound();
    EXPECT_TRUE(wheel.mSprite->IsPlaying(0));

    // While it spins the carrying time does not grow; once still, it does.
    TYoz carrier = Waitress(0);
    ASSERT_TRUE(carrier.PickupItem(kCarryTicket, 1, -1));
    TYoz* both[2] = {&carrier, nullptr};
    // The game clock has not moved since the arrival, so the wheel is still spinning and this
    // quarter second must not count.
    wheel.Update(0.25f, both, 0);
    EXPECT_EQ(wheel.mState.mTicketTime, 0.0f);
    // The spin follows the game clock, not the wheel's own Update, so the clock has to be moved to
    // bring it to rest.
    Pass(2000);
    EXPECT_FALSE(wheel.mSprite->IsPlaying(0));
    // The highlight is a triangle wave with a period of 1 s, peaking halfway. The steps add up to
    // 0.25, 0.5, 1.0 and 1.25 s, which gives 0.5, 1, 0 and again 0.5.
    struct TPulse {
        float step;
        float alpha;
    } const pulses[] = {{0.25f, 0.5f}, {0.25f, 1.0f}, {0.5f, 0.0f}, {0.25f, 0.5f}};
    for (TPulse const& p : pulses) {
        wheel.Update(p.step, both, 0);
        EXPECT_NEAR(wheel.HighlightAlpha(), p.alpha, 1e-5f) << wheel.mState.mTicketTime;
    }
    // Player 1 is not the local player here; without a ticket the time is 0 again.
    wheel.Update(0.25f, both, 1);
    EXPECT_EQ(wheel.mState.mTicketTime, 0.0f);

    // The snapshot gives the time back.
    wheel.Update(0.25f, both, 0);
    TStateList records;
    wheel.SaveState(records);
    wheel.Update(0.5f, both, 0);
    TStateCursor at(records);
    EXPECT_TRUE(wheel.RestoreState(at));
    EXPECT_FLOAT_EQ(wheel.mState.mTicketTime, 0.25f);
    // SaveState allocates the records and leaves them to the caller, so each test that saves has
    // to delete them.
    for (TStateBufferBase* r : records) {
        delete r;
    }

    // A new level's stations: the wheel stops on frame 0.
    ASSERT_TRUE(yoz.PickupItem(kCarryTicket, 2, -1));
    EXPECT_TRUE(wheel.ArrivedAtStation(&yoz, nullptr, nullptr, 0));
    wheel.SetFoodStations(mOven.get(), &mStations);
    EXPECT_FALSE(wheel.mSprite->IsPlaying(0));
    EXPECT_EQ(wheel.mSprite->GetCurrentFrame(), 0);
}

TEST_F(Kitchen, TheWheelIsClickedInsideItsFirstFrameWhileTheTutorialAllowsTickets) {
    TTicketStation wheel(TVec2(292, 118));
    TRect box = wheel.mSprite->GetAnimatedTexture()->GetBoundingBox(0);
    ASSERT_GT(box.right, box.left);
    // The bounding box is relative to the sprite's place, so the wheel's location is added to get
    // a point on the screen.
    TPoint topLeft(292 + box.left, 118 + box.top);
    // Starts at a value the wheel would not report, so the 0 afterwards shows that HitTest wrote
    // it.
    unsigned char detail = 9;
    EXPECT_TRUE(wheel.HitTest(1, topLeft, nullptr, &detail));
    EXPECT_EQ(detail, 0);
    // The box is half open: its left and top edges belong to it, its right and bottom edges do
    // not, and one pixel left of the corner is outside.
    EXPECT_FALSE(wheel.HitTest(0, TPoint(292 + box.right, 118), nullptr, nullptr));
    EXPECT_FALSE(wheel.HitTest(0, TPoint(292, 118 + box.bottom), nullptr, nullptr));
    EXPECT_FALSE(wheel.HitTest(0, TPoint(topLeft.x - 1, topLeft.y), nullptr, nullptr));

    TTutorial tutorial;
    TTutorialDef step;
    step.mAction = kTutorialFoodStation;
    tutorial.mSteps.push_back(step);
    tutorial.SetActive(true);
    EXPECT_FALSE(wheel.HitTest(0, topLeft, &tutorial, nullptr));
    // The same tutorial with its step changed in place: the point and the wheel are the same as
    // before, so only the step's action can turn the refusal into a hit.
    tutorial.mSteps[0].mAction = kTutorialTicketStation;
    EXPECT_TRUE(wheel.HitTest(0, topLeft, &tutorial, nullptr));
}

TEST_F(Kitchen, CookedOrdersWaitForAFreeStationAndPowerUpsComeFirst) {
    BuildStations();
    ASSERT_EQ(mStations.size(), 3u);
    // With all three stations occupied, a finished order has nowhere to go.
    for (TFoodStation* station : mStations) {
        Busy(station);
    }
    mOven->PlaceOrder(0, 4, -1);
    EXPECT_TRUE(mOven->IsCooking());
    // Eight steps of 0.25 s add up to exactly 2.0 in floating point, so the order sits right on
    // the limit.
    Cook(2.0f);
    // Cooked (the test is >=), but nowhere to go: it waits and its time keeps growing.
    EXPECT_FALSE(mOven->IsCooking());
    Cook(1.0f);
    ASSERT_EQ(mOven->mOrders.size(), 1u);
    EXPECT_FLOAT_EQ(mOven->mOrders.front().mCookedTime, 3.0f);

    // The second station comes free in the frame in which the order is cooked and a dash bar
    // falls due: the bar takes it.
    Station(1)->CancelOrder();
    // Reset drops the order still waiting from above and sets the oven's clock back to 0. Both
    // matter below: the queue must hold just the new order, and the dash bar's 2 s are counted
    // from here.
    mOven->Reset(1.5f, 8, 5, 20, 6);
    mOven->PlaceOrder(1, 4, 0);
    mOven->SetDashBarTime(2.0f);
    // Three steps bring order and clock to 1.5 s, where nothing is due. The single update after
    // the check takes both to 2.0 s at once, so order and dash bar compete for the one free
    // station.
    Cook(1.5f, 0.5f);
    EXPECT_FALSE(Station(1)->IsActive());
    mOven->Update(0.5f, mStations, nullptr);
    EXPECT_TRUE(Station(1)->mState.mHasDashBar);
    // A power-up lies in no zone, which is what lets either player take it.
    EXPECT_EQ(Station(1)->mState.mZone, -1);
    ASSERT_EQ(mOven->mOrders.size(), 1u);
    // The last station comes free: the order goes there with its table, zone and player.
    Station(2)->CancelOrder();
    // The order has long been cooked, so an update of no time at all is enough to hand it over
    // once a station is free.
    mOven->Update(0.0f, mStations, nullptr);
    EXPECT_TRUE(mOven->mOrders.empty());
    EXPECT_TRUE(Station(2)->IsActive());
    EXPECT_EQ(Station(2)->mState.mTable, 4);
    EXPECT_EQ(Station(2)->mState.mZone, 0);
    EXPECT_EQ(Station(2)->mState.mPlayer, 1);

    // Reset keeps the cook times.
    EXPECT_FLOAT_EQ(mOven->GetCookTime(), 2.0f);
    EXPECT_FLOAT_EQ(mOven->GetBaseCookTime(), 2.0f);
}

TEST_F(Kitchen, PowerUpsComeOncePerLevelAloneAndEveryNinetySecondsForTwo) {
    BuildStations();
    // For two players each power-up repeats 90 s after its last offer: 50 s and 140 s fit into the
    // 200 s, 230 s does not, hence two 4-hands in the last row. Alone, the first offer is the only
    // one.
    struct TCase {
        bool twoPlayers;
        float dashTime, handTime;
        int dashBars, hands;  // offered in 200 s of oven time
    } const cases[] = {
        {false, 10, 30, 1, 1},
        {true, 10, 30, 3, 2},  // 10, 100, 190 and 30, 120
        {false, 0, 0, 0, 0},   // 0 never fires, not even in the first frame
        {true, 0, 50, 0, 2},
    };
    for (TCase const& c : cases) {
        gSettings->SetMultiplayerLevelTestMode(c.twoPlayers);
        // Each case needs the oven's clock back at 0, or the times set next would be measured from
        // the end of the case before.
        mOven->Reset(1.5f, 8, 5, 20, 6);
        mOven->SetDashBarTime(c.dashTime);
        mOven->Set4HandTime(c.handTime);
        int dashBars = 0, hands = 0;
        for (int frame = 0; frame < 400; ++frame) {
            mOven->Update(0.5f, mStations, nullptr);
            // No orders are placed here, so an active station can only hold a power-up. Clearing
            // it in the frame in which it was offered counts each offer once and keeps a station
            // free for the next.
            for (TFoodStation* station : mStations) {
                if (station->IsActive()) {
                    dashBars += station->mState.mHasDashBar ? 1 : 0;
                    hands += station->mState.mHas4Hand ? 1 : 0;
                    station->CancelOrder();  // taken at once
                }
            }
        }
        EXPECT_EQ(dashBars, c.dashBars) << c.twoPlayers << " " << c.dashTime;
        EXPECT_EQ(hands, c.hands) << c.twoPlayers << " " << c.handTime;
    }
    gSettings->SetMultiplayerLevelTestMode(false);
}

TEST_F(Kitchen, OvenCancelsTheOldestOrderAndSnapshotsItsQueue) {
    // Two orders for table 2 with different zones, one on each side of the order for table 3, so
    // the zone tells which of the two was cancelled: the first goes and the one of zone 0 remains.
    mOven->PlaceOrder(0, 2, -1);
    mOven->PlaceOrder(1, 3, 1);
    mOven->PlaceOrder(0, 2, 0);
    mOven->Update(0.5f, mStations, nullptr);
    mOven->CancelOrder(2);
    ASSERT_EQ(mOven->mOrders.size(), 2u);
    EXPECT_EQ(mOven->mOrders.front().mTable, 3);
    EXPECT_EQ(mOven->mOrders.back().mZone, 0);
    // A table without an order leaves the queue as it is.
    mOven->CancelOrder(8);
    EXPECT_EQ(mOven->mOrders.size(), 2u);

    // The entree's frames for the plates.
    EXPECT_TRUE(mOven->GetFoodTexture(0));
    EXPECT_TRUE(mOven->GetFoodTexture(4));
    EXPECT_FALSE(mOven->GetFoodTexture(5));
    EXPECT_FALSE(mOven->GetFoodTexture(-1));

    // Three records with orders, two without; each restores what was saved.
    mOven->SetDashBarTime(12);
    // The orders themselves take a record only when there are some, so the length of a snapshot
    // depends on the queue. The reader must therefore take just as many records as were written,
    // which the AtEnd checks confirm.
    TStateList withOrders, without;
    mOven->SaveState(withOrders);
    EXPECT_EQ(withOrders.size(), 3u);
    TOven other;
    other.SaveState(without);
    EXPECT_EQ(without.size(), 2u);

    TStateCursor a(withOrders);
    ASSERT_TRUE(other.RestoreState(a));
    EXPECT_TRUE(a.AtEnd());
    ASSERT_EQ(other.mOrders.size(), 2u);
    EXPECT_EQ(other.mOrders.front().mTable, 3);
    EXPECT_FLOAT_EQ(other.mOrders.front().mCookedTime, 0.5f);
    EXPECT_FLOAT_EQ(other.mState.mDashBarTime, 12);
    EXPECT_FLOAT_EQ(other.mState.mClock, 0.5f);
    // Restoring an empty snapshot into an oven with two orders must clear them, not merely leave
    // them alone.
    TStateCursor b(without);
    ASSERT_TRUE(mOven->RestoreState(b));
    EXPECT_TRUE(b.AtEnd());
    EXPECT_TRUE(mOven->mOrders.empty());
    // Records of something else are refused and change nothing.
    mOven->PlaceOrder(0, 6, -1);
    TStateList broken;
    // A lone float is not a record the oven writes. The order placed just before must survive, so
    // the refusal has to come before anything is overwritten.
    SaveStateRecord(broken, 1.5f);
    TStateCursor c(broken);
    EXPECT_FALSE(mOven->RestoreState(c));
    EXPECT_EQ(mOven->mOrders.size(), 1u);
    for (TStateList* list : {&withOrders, &without, &broken}) {
        for (TStateBufferBase* r : *list) {
            delete r;
        }
    }
}

TEST_F(Kitchen, AssignedTablesLockTheirDishesToTheirPlayer) {
    BuildStations(true);
    TFoodStation* mine = Station(0);
    // Player 0 sends the order, yet player 1 gets the dish: the lock follows the table's zone, not
    // whoever brought the ticket.
    mine->PlaceOrder(0, 6, 1);  // table 6 lies in player 1's zone
    TYoz first = Waitress(0), second = Waitress(1);
    EXPECT_FALSE(HitCentre(*mine, 0));
    // The lock is checked on arrival as well as on the click, so a waitress who gets to the
    // station anyway still leaves with empty hands.
    EXPECT_FALSE(mine->ArrivedAtStation(&first, nullptr, nullptr, 0));
    EXPECT_TRUE(Held(first).empty());
    EXPECT_TRUE(HitCentre(*mine, 1));
    unsigned sounds = Sounds();
    EXPECT_TRUE(mine->ArrivedAtStation(&second, nullptr, nullptr, 0));
    EXPECT_FALSE(mine->IsActive());
    ASSERT_EQ(Held(second).size(), 1u);
    // The dish in her hand carries the table and the zone on from the order.
    EXPECT_EQ(Held(second)[0].kind, kCarryFood);
    EXPECT_EQ(Held(second)[0].param, 6);
    EXPECT_EQ(Held(second)[0].extra, 1);
    EXPECT_EQ(Sounds(), sounds + 1);
    EXPECT_NE(LastSound().find("pickup_food"), std::string::npos);
    // Shared tables and power-ups serve either player.
    mine->PlaceOrder(1, 2, -1);
    EXPECT_TRUE(HitCentre(*mine, 0) && HitCentre(*mine, 1));
    mine->CancelOrder();
    mine->DoDashBar(1.5f, 8, 5);
    EXPECT_TRUE(HitCentre(*mine, 0) && HitCentre(*mine, 1));

    // Without assigned tables every dish is anyone's.
    TFoodStation open(TPoint(430, 132), TVec2(430, 196), false);
    open.PlaceOrder(0, 6, 1);
    EXPECT_TRUE(HitCentre(open, 0));
    // An empty station is not clicked.
    open.CancelOrder();
    EXPECT_FALSE(HitCentre(open, 0));
}

TEST_F(Kitchen, FoodStationsHandOutDishesAndPowerUps) {
    // The name is set before the logger is created. The "user:" prefix stands for the user folder,
    // where the file is read back below.
    TPlatform::SetConfig(TEventLogger::kEventLogKey, "user:kitchen.log");
    TEventLogger::Create(0);
    BuildStations();
    TFoodStation* station = Station(0);

    // Full hands: the dish stays and the visit is refused.
    station->PlaceOrder(0, 3, -1);
    EXPECT_TRUE(station->mSprite->IsPlaying(0));  // the poof
    TYoz yoz = Waitress(0);
    // Her only active hand already holds drinks, so there is no room for the dish.
    yoz.mState.mActiveHands = 1;
    ASSERT_TRUE(yoz.PickupItem(kCarryDrinks, 2, 0));
    EXPECT_FALSE(station->ArrivedAtStation(&yoz, nullptr, nullptr, 0));
    EXPECT_TRUE(station->IsActive());
    EXPECT_EQ(Held(yoz).size(), 1u);
    station->CancelOrder();

    // A dash bar stays its 5 s and goes in the first update below 0.
    station->DoDashBar(1.5f, 8.75f, 5);
    // Twenty steps of 0.25 s use up the 5 s exactly and leave 0, which still counts as present;
    // the step after that goes below 0 and removes the bar.
    for (int i = 0; i < 20; ++i) {
        station->Update(0.25f);
    }
    EXPECT_TRUE(station->IsActive());
    station->Update(0.25f);
    EXPECT_FALSE(station->IsActive());

    // Eaten: the power is hers, the visit reports false, the station is free for the oven.
    station->DoDashBar(1.5f, 8.75f, 5);
    // Her one hand is still full of drinks: a power-up is used on the spot and needs no free hand.
    // The result is false although the visit had an effect, so a caller cannot take false to mean
    // that nothing happened.
    EXPECT_FALSE(station->ArrivedAtStation(&yoz, nullptr, nullptr, 0));
    EXPECT_FLOAT_EQ(yoz.mState.mDashMultiplier, 1.5f);
    EXPECT_FLOAT_EQ(yoz.mState.mDashTime, 8.75f);
    EXPECT_FALSE(station->IsActive());
    // A 4-hand on the same station afterwards is a 4-hand.
    station->Do4Hand(20.5f, 6);
    EXPECT_TRUE(HitCentre(*station, 0));
    TYoz other = Waitress(1);
    EXPECT_FALSE(station->ArrivedAtStation(&other, nullptr, nullptr, 0));
    EXPECT_FLOAT_EQ(other.mState.mFourHandTime, 20.5f);
    EXPECT_EQ(other.mState.mActiveHands, TYoz::kFourHands);
    EXPECT_FLOAT_EQ(other.mState.mDashMultiplier, 0.0f);
    EXPECT_FLOAT_EQ(other.mState.mDashTime, 0.0f);
    // The logger is freed before its file is read, so that everything logged has been written out.
    TEventLogger::Free();
    std::string log = ReadWholeFile(std::string(TFile::mUserDir.c_str()) + "/kitchen.log");
    // The log cuts the fractions off: 1.5 becomes 1, 8.75 becomes 8, and 20.5 becomes 20. The
    // player's number comes before the colon.
    EXPECT_NE(log.find(": Dashbar eaten by 0: 1, 8\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": 4-hand power up 1: 20\n"), std::string::npos) << log;

    // Snapshot.
    station->PlaceOrder(1, 12, 0);
    station->Update(0.75f);
    TStateList records;
    station->SaveState(records);
    station->CancelOrder();
    TStateCursor at(records);
    ASSERT_TRUE(station->RestoreState(at));
    EXPECT_TRUE(station->IsActive());
    EXPECT_EQ(station->mState.mTable, 12);
    EXPECT_FLOAT_EQ(station->mState.mDishTime, 0.75f);
    for (TStateBufferBase* r : records) {
        delete r;
    }

    // While replaying, a dish arrives without its sound.
    gSettings->mReplaying = true;
    unsigned sounds = Sounds();
    Station(1)->PlaceOrder(0, 1, -1);
    EXPECT_EQ(Sounds(), sounds);
    gSettings->mReplaying = false;
    Station(2)->PlaceOrder(0, 1, -1);
    EXPECT_EQ(Sounds(), sounds + 1);
    EXPECT_NE(LastSound().find("food_ready"), std::string::npos);
}

TEST_F(Kitchen, TraysShowTheTableOrTheStoolAndTheirPlayersColour) {
    // Numbers up to 100 are shown as they are. Above that, each hundred stands for eight letters:
    // 208 is the eighth of the second group, so letter 16, P, and 308 is letter 24, X.
    struct TLabel {
        int number;
        char const* text;
    } const labels[] = {{1, "1"},   {100, "100"}, {101, "A"}, {108, "H"},
                        {201, "I"}, {208, "P"},   {301, "Q"}, {308, "X"}};
    for (TLabel const& l : labels) {
        EXPECT_STREQ(TFoodTray::Label(l.number).c_str(), l.text) << l.number;
    }
    // The demo restaurant has its own three trays.
    EXPECT_EQ(std::string(TFoodTray::TrayArt().c_str()), kDemoRestaurant + "/furniture/stonetray");
    TFoodTray tray;
    // One plain tray and one for each player; the frames compared below show that all three look
    // different.
    ASSERT_TRUE(tray.mTrayTextures[0] && tray.mTrayTextures[1] && tray.mTrayTextures[2]);
    TRect box = tray.BoundingBox();
    EXPECT_LT(box.left, 0);
    EXPECT_LT(box.top, -20);  // the tag above

    TVec2 at(200, 200);
    // Draws the same tray with the same number at the same place each time, so any pixel that
    // differs comes from the choice of tray.
    auto draw = [&](bool perPlayer, int player) {
        return Frame([&] { tray.Draw(at, 7, perPlayer, player); });
    };
    std::vector<TColor32> plain = draw(false, -1);
    TRect area(100, 100, 300, 300);
    // Both conditions are needed for a coloured tray: assigned tables and a valid player. With
    // either one missing, the plain tray is drawn pixel for pixel.
    EXPECT_EQ(Changed(plain, draw(false, 1), area), 0);
    EXPECT_EQ(Changed(plain, draw(true, -1), area), 0);
    EXPECT_GT(Changed(plain, draw(true, 0), area), 50);
    EXPECT_GT(Changed(draw(true, 0), draw(true, 1), area), 50);
    EXPECT_STREQ(tray.mNumberText->GetText().c_str(), "7");

    // Without the restaurant's second coloured tray, the default trays.
    std::string stone = ReadWholeFile(Demo("furniture/stonetray.png"));
    // Only the plain and the first coloured tray are written. The set is taken whole or not at
    // all, so one missing picture sends all three back to the default.
    mPlatform.WriteAsset(kDemoRestaurant + "/furniture/halftray.png", stone);
    mPlatform.WriteAsset(kDemoRestaurant + "/furniture/halftray1.png", stone);
    EditSetup([](std::string& s) {
        // The length passed to replace must match the text searched for. If the setup no longer
        // contains it, replace throws on the failed search, so the edit cannot be skipped
        // unnoticed.
        s.replace(s.find("furniture/stonetray"), 19, "furniture/halftray");
    });
    EXPECT_STREQ(TFoodTray::TrayArt().c_str(), TFoodTray::kDefaultTray);
}

TEST_F(Kitchen, TheDishCartFillsUpAndEmptiesASecondAfterItIsFull) {
    TVec2 where = TRestaurantSettings::GetInstance()->GetLocation(TRestaurantSettings::kDishCart, 0);
    TDishCart cart(where);
    ASSERT_TRUE(cart.mSprite->GetAnimatedTexture());
    EXPECT_EQ(cart.GetStandingSpot().x, 748 - 52);
    TYoz yoz = Waitress(0);
    yoz.mState.mActiveHands = 4;
    TYoz* both[2] = {&yoz, nullptr};

    EXPECT_FALSE(cart.ArrivedAtStation(&yoz, nullptr, nullptr, 0));
    EXPECT_EQ(cart.mSprite->GetCurrentFrame(), 0);

    // One load stays.
    yoz.PickupItem(kCarryDishes, 1, 0);
    unsigned sounds = Sounds();
    EXPECT_TRUE(cart.ArrivedAtStation(&yoz, nullptr, nullptr, 0));
    EXPECT_EQ(cart.mSprite->GetCurrentFrame(), 2);
    EXPECT_NE(LastSound().find("dish_dropoff"), std::string::npos);
    // Five seconds go by, far more than the wait of a full cart, and the single load is still
    // there.
    for (int i = 0; i < 20; ++i) {
        cart.Update(0.25f, both, 0);
    }
    EXPECT_EQ(cart.mState.mLoads, 1);

    // Dishes and drinks: both go, with the drinks' sound; full, it empties after more than 1 s.
    yoz.PickupItem(kCarryDrinks, 2, 0);
    yoz.PickupItem(kCarryDishes, 4, 0);
    yoz.PickupItem(kCarryFlowers, 0, 3);
    EXPECT_TRUE(cart.ArrivedAtStation(&yoz, nullptr, nullptr, 0));
    EXPECT_TRUE(Held(yoz).empty());
    EXPECT_EQ(cart.mState.mLoads, 4);
    EXPECT_EQ(cart.mSprite->GetCurrentFrame(), 4);
    EXPECT_EQ(Sounds(), sounds + 2);
    EXPECT_NE(LastSound().find("dropoff_drinks"), std::string::npos);
    cart.Update(0.5f, both, 0);
    // A drop half a second later starts the wait again.
    cart.DropOffDishes(2);
    for (int i = 0; i < 4; ++i) {
        cart.Update(0.25f, both, 0);
    }
    EXPECT_EQ(cart.mState.mLoads, 6);  // exactly 1 s: not more than 1 s
    // This step takes the wait to 1.25 s, the first value above the limit.
    cart.Update(0.25f, both, 0);
    EXPECT_EQ(cart.mState.mLoads, 0);
    EXPECT_EQ(cart.mSprite->GetCurrentFrame(), 0);

    // The pulse runs while the local waitress carries dishes.
    yoz.PickupItem(kCarryDishes, 1, 0);
    cart.Update(0.25f, both, 0);
    EXPECT_FLOAT_EQ(cart.mState.mCarryTime, 0.25f);
    cart.Update(0.25f, both, 1);
    EXPECT_EQ(cart.mState.mCarryTime, 0.0f);

    // A rollback to three loads shows the full cart.
    cart.mState.mLoads = 3;
    TStateList records;
    cart.SaveState(records);
    cart.Reset();
    EXPECT_EQ(cart.mSprite->GetCurrentFrame(), 0);
    TStateCursor at(records);
    ASSERT_TRUE(cart.RestoreState(at));
    EXPECT_EQ(cart.mState.mLoads, 3);
    EXPECT_EQ(cart.mSprite->GetCurrentFrame(), 4);
    for (TStateBufferBase* r : records) {
        delete r;
    }

    // Clicked inside the union of its frames, by either player, when the tutorial allows.
    TRect box = cart.mSprite->GetAnimatedTexture()->GetAnimationBoundingBox();
    TPoint inside(int(where.x) + box.left, int(where.y) + box.top);
    EXPECT_TRUE(cart.HitTest(1, inside, nullptr, nullptr));
    EXPECT_FALSE(cart.HitTest(0, TPoint(int(where.x) + box.right, inside.y), nullptr, nullptr));
    TTutorial tutorial;
    TTutorialDef step;
    step.mAction = kTutorialTicketStation;
    tutorial.mSteps.push_back(step);
    tutorial.SetActive(true);
    EXPECT_FALSE(cart.HitTest(0, inside, &tutorial, nullptr));
}

TEST_F(Kitchen, TheChefFadesInWhileTheOvenCooksAndTakesItsSpeedFromTheCookTime) {
    TChef chef;
    ASSERT_TRUE(chef.mAnimation->GetAnimatedTexture());
    TPoint reg = chef.mAnimation->GetAnimatedTexture()->GetRegistrationPoint();
    EXPECT_FLOAT_EQ(chef.GetPosition().x, float(reg.x));
    EXPECT_FLOAT_EQ(chef.GetPosition().y, float(reg.y));
    EXPECT_FLOAT_EQ(chef.GetBaseSpeed(), 120.0f);  // the demo script's
    TScript* script = chef.mAnimation->GetScript();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetGlobalNumber("gChefVisible"), 0.0);

    mOven->PlaceOrder(0, 1, -1);
    // The fade moves by 2 per second, so each step of 0.125 s adds a quarter. The repeated 1.0
    // shows that it stops there, as the repeated 0 does on the way down.
    float const fades[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float fade : fades) {
        chef.Update(0.125f, mOven.get());
        EXPECT_FLOAT_EQ(chef.GetFade(), fade);
    }
    EXPECT_EQ(chef.mAnimation->GetScript()->GetGlobalNumber("gChefVisible"), 1.0);
    // The order is cooked: the chef fades out in half a second.
    mOven->mOrders.front().mCookedTime = 2.0f;
    for (float fade : {0.75f, 0.5f, 0.25f, 0.0f, 0.0f}) {
        chef.Update(0.125f, mOven.get());
        EXPECT_FLOAT_EQ(chef.GetFade(), fade);
    }
    EXPECT_EQ(chef.mAnimation->GetScript()->GetGlobalNumber("gChefVisible"), 0.0);

    // A faster oven: the speed factor times the base speed, in the C locale's notation.
    mOven->SetCookTime(1.0f);
    chef.ChangeSpeed(mOven->GetSpeedFactor());
    EXPECT_EQ(chef.mAnimation->GetScript()->GetGlobalNumber("gChefSpeed"), 60.0);
    EXPECT_TRUE(chef.mAnimation->IsPlaying(0));
    chef.Reset();
    EXPECT_EQ(chef.GetFade(), 0.0f);
    EXPECT_FALSE(chef.IsCooking());
}

TEST_F(Kitchen, AChefMirroredByTheRestaurantOrWithoutArt) {
    EditSetup([](std::string& s) {
        s.replace(s.find("<chef file=\"people/chef/chef\"/>"), 31,
                  "<chef file=\"people/chef/chef\" flip=\"true\"/>");
    });
    {
        TChef chef;
        TPoint reg = chef.mAnimation->GetAnimatedTexture()->GetRegistrationPoint();
        // The registration point is mirrored across the screen's width of 800 pixels.
        EXPECT_FLOAT_EQ(chef.GetPosition().x, 800.0f - float(reg.x));
        EXPECT_TRUE(chef.mFlipped);
    }
    // A script without the speed reads 0.
    EditSetup([](std::string& s) {
        s.replace(s.find("people/chef/chef"), 16, "people/chef/plain");
    });
    std::string anm = ReadWholeFile(mPlatform.AssetPath("people/chef/chef.anm"));
    size_t speed = anm.find("gChefSpeed = 120;");
    ASSERT_NE(speed, std::string::npos);
    // Renaming the variable leaves the script valid but without the one the chef asks for. The
    // replacement is padded to the same 17 characters, so nothing else in the file moves.
    anm.replace(speed, 17, "gChefPace  = 120;");
    mPlatform.WriteAsset("people/chef/plain.anm", anm);
    {
        TChef chef;
        ASSERT_TRUE(chef.mAnimation->GetAnimatedTexture());
        EXPECT_EQ(chef.GetBaseSpeed(), 0.0f);
    }
    // Without the animation: at (0, 0), the base speed untouched, nothing run or drawn.
    EditSetup([](std::string& s) {
        s.replace(s.find("people/chef/plain"), 17, "people/chef/gone");
    });
    // Only the chef's creation is captured, since that is when the missing animation is reported.
    testing::internal::CaptureStderr();
    TChef chef;
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("people/chef/gone.anm"), std::string::npos) << messages;
    EXPECT_FALSE(chef.mAnimation->GetAnimatedTexture());
    // The setup still asks for a mirrored chef, but without a picture there is no registration
    // point to mirror, so the position stays at 0 and does not become 800.
    EXPECT_EQ(chef.GetPosition().x, 0.0f);
    EXPECT_EQ(chef.GetPosition().y, 0.0f);
    EXPECT_EQ(chef.GetBaseSpeed(), TChef::kDefaultSpeed);
    mOven->PlaceOrder(0, 1, -1);
    // The fade runs on the oven alone and does not need the animation: half a second takes it all
    // the way to 1.
    chef.Update(0.5f, mOven.get());
    chef.ChangeSpeed(2.0f);
    EXPECT_EQ(chef.GetFade(), 1.0f);
    Frame([&] { chef.Draw(); });
}

// The same kitchen without the default art and the sounds. LeftOut is read during SetUp, before
// the folder is scanned, because the file layer would go on listing files removed later.
class BareKitchen : public Kitchen {
protected:
    std::vector<std::string> LeftOut() const override {
        return {"furniture/ticketstation.anm", "furniture/dishcart.anm", "ui/foodpoof.anm",
                "ui/traynumber.png", "ui/dashbar.png", "audio/sfx/chef_cook1.ogg",
                "audio/sfx/chef_cook2.ogg", "audio/sfx/sfx_food_ready_1_snd.ogg",
                "audio/sfx/sfx_food_ready_2_snd.ogg", "audio/sfx/sfx_pickup_food_1_snd.ogg",
                "audio/sfx/sfx_dish_dropoff_1_snd.ogg", "audio/sfx/sfx_dish_dropoff_2_snd.ogg",
                "accessories/foodtray.png"};
    }
};

TEST_F(BareKitchen, ARestaurantWithoutItsStationArtAndSoundsPlaysOn) {
    // The restaurant's own wheel and cart are gone too: the defaults are tried, and missing.
    EditSetup([](std::string& s) {
        s.replace(s.find("furniture/ticketwheel"), 21, "furniture/nowheel");
        // The closing quote is part of the search but not of the 18 characters replaced. It picks
        // the name that ends there and stays in place.
        s.replace(s.find("furniture/dishcart\""), 18, "furniture/nocart");
        s.replace(s.find("furniture/stonetray"), 19, "furniture/notray");
    });
    testing::internal::CaptureStderr();
    TTicketStation wheel(TVec2(292, 118));
    TDishCart cart(TVec2(748, 258));
    BuildStations();
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find(TTicketStation::kDefaultArt), std::string::npos) << messages;
    EXPECT_NE(messages.find("furniture/dishcart.anm"), std::string::npos) << messages;
    EXPECT_NE(messages.find("chef_cook1.ogg"), std::string::npos) << messages;
    EXPECT_STREQ(TFoodTray::TrayArt().c_str(), TFoodTray::kDefaultTray);
    wheel.SetFoodStations(mOven.get(), &mStations);

    // The whole round runs, silently and without pictures.
    unsigned sounds = Sounds();
    TYoz yoz = Waitress(0);
    TYoz* both[2] = {&yoz, nullptr};
    yoz.PickupItem(kCarryTicket, 2, -1);
    // Without a frame there is no box to click in, yet the visit below still works: the orders do
    // not depend on the sprite.
    EXPECT_FALSE(wheel.HitTest(0, TPoint(292, 118), nullptr, nullptr));
    wheel.Update(0.25f, both, 0);
    EXPECT_TRUE(wheel.ArrivedAtStation(&yoz, nullptr, nullptr, 0));
    // The ticket has become an order, and after 2 s it lands on the first station, all of them
    // being free.
    Cook(2.0f);
    EXPECT_TRUE(Station(0)->IsActive());
    EXPECT_TRUE(Station(0)->ArrivedAtStation(&yoz, nullptr, nullptr, 0));
    Station(1)->DoDashBar(1, 1, 1);
    // The dish is handed over by hand to make room for the two loads that follow.
    yoz.DropItem(kCarryFood, 2, nullptr);
    yoz.PickupItem(kCarryDishes, 2, 0);
    yoz.PickupItem(kCarryDishes, 3, 0);
    cart.Update(0.25f, both, 0);
    EXPECT_TRUE(cart.ArrivedAtStation(&yoz, nullptr, nullptr, 0));
    EXPECT_EQ(cart.mState.mLoads, 2);
    EXPECT_FALSE(cart.HitTest(0, TPoint(748, 258), nullptr, nullptr));
    Frame([&] {
        wheel.Draw();
        cart.Draw();
        for (TFoodStation* station : mStations) {
            station->Draw();
        }
    });
    EXPECT_EQ(Sounds(), sounds);
}

// The bytes of a record list whose single and array records hold the given types.
template <class... T>
std::string RecordBytes(TStateList const& records) {
    std::string out;
    for (TStateBufferBase* record : records) {
        bool known = false;
        // Tries one type on the record. The cast gives null when the type does not fit, and once
        // one has fitted the rest are passed over, so no record is added twice.
        auto add = [&](auto* typed) {
            if (!typed || known) {
                return;
            }
            known = true;
            // A record holds either a single object or an array with a count; the pointer to the
            // single object tells which.
            if (typed->mOne) {
                out.append(reinterpret_cast<char const*>(typed->mOne), sizeof *typed->mOne);
            } else {
                out.append(reinterpret_cast<char const*>(typed->mArray),
                           sizeof *typed->mArray * typed->mCount);
            }
        };
        (add(dynamic_cast<TStateBuffer<T>*>(record)), ...);
        EXPECT_TRUE(known);
    }
    return out;
}

TEST_F(Kitchen, EveryKitchenObjectRestoresTheRecordsItSaved) {
    BuildStations(true);
    TTicketStation wheel(TVec2(292, 118));
    TDishCart cart(TVec2(748, 258));
    wheel.SetFoodStations(mOven.get(), &mStations);
    // The order of saving is the contract: one cursor runs through all the records, so restoring
    // must go through oven, stations, wheel and cart in the same sequence. Whoever calls this
    // deletes the records.
    auto save = [&] {
        TStateList records;
        mOven->SaveState(records);
        for (TFoodStation* station : mStations) {
            station->SaveState(records);
        }
        wheel.SaveState(records);
        cart.SaveState(records);
        return records;
    };
    auto bytes = [](TStateList const& records) {
        return RecordBytes<int32_t, TCookingOrder, TOven::TOvenState,
                           TFoodStation::TFoodStationState,
                           TTicketStation::TTicketStationState, TDishCart::TDishCartState>(
            records);
    };
    auto drop = [](TStateList& records) {
        for (TStateBufferBase* r : records) {
            delete r;
        }
    };
    // A busy moment: two orders, a dish, a dash bar, a carried ticket, a loaded cart.
    TYoz yoz = Waitress(0);
    TYoz* both[2] = {&yoz, nullptr};
    yoz.PickupItem(kCarryTicket, 1, 0);
    mOven->Reset(1.5f, 8, 5, 20, 6);
    // The clock reaches 0.75 s in the first update and 1.25 s in the second, so the bar falls due
    // in the second, when the first station already has a dish. Both orders are then at 1.25 s,
    // still uncooked, and stay in the queue for the snapshot.
    mOven->SetDashBarTime(1.0f);
    mOven->PlaceOrder(0, 3, 1);
    mOven->PlaceOrder(1, 4, -1);
    mOven->Update(0.75f, mStations, nullptr);
    Station(0)->PlaceOrder(1, 6, 0);
    mOven->Update(0.5f, mStations, nullptr);
    wheel.Update(0.3f, both, 0);
    cart.DropOffDishes(1);
    cart.Update(0.2f, both, 0);
    TStateList first = save();
    // Three records for the oven because orders are waiting, one for each of the three stations,
    // and one each for the wheel and the cart.
    ASSERT_EQ(first.size(), 3u + 3u + 2u);

    // Everything moves on, then comes back.
    for (int i = 0; i < 12; ++i) {
        mOven->Update(0.25f, mStations, nullptr);
        for (TFoodStation* station : mStations) {
            station->Update(0.25f);
        }
        wheel.Update(0.25f, both, 0);
        cart.Update(0.25f, both, 0);
    }
    Station(1)->CancelOrder();
    cart.DropOffDishes(3);
    TStateList moved = save();
    // If nothing had changed, the equality at the end would hold even for a restore that does
    // nothing.
    EXPECT_NE(bytes(moved), bytes(first));
    TStateCursor at(first);
    ASSERT_TRUE(mOven->RestoreState(at));
    for (TFoodStation* station : mStations) {
        ASSERT_TRUE(station->RestoreState(at));
    }
    ASSERT_TRUE(wheel.RestoreState(at));
    ASSERT_TRUE(cart.RestoreState(at));
    EXPECT_TRUE(at.AtEnd());
    TStateList again = save();
    EXPECT_EQ(bytes(again), bytes(first));
    // The frame is not part of the records compared, so it is checked on its own: one load again,
    // after four.
    EXPECT_EQ(cart.mSprite->GetCurrentFrame(), 2);
    drop(first);
    drop(moved);
    drop(again);
}

TEST_F(Kitchen, TheCounterDrawsWhatStandsOnItAndSortsBelowItsArt) {
    {
        // None of the counter's pointers is set here, and it must cope with that: it sorts at 0
        // and draws nothing.
        TCounter bare;
        EXPECT_EQ(bare.GetSortValue(), 0);
        EXPECT_FALSE(bare.mBackground);
        bare.Draw();  // nothing to draw, nothing happens
    }
    EditSetup([](std::string& s) {
        s.replace(s.find("<counter background=\"false\"/>"), 29,
                  "<counter background=\"true\"/>");
    });
    // The setting is read when a counter is created, so each edit needs a new one to show its
    // effect.
    EXPECT_TRUE(TCounter().mBackground);
    EditSetup([](std::string& s) {
        s.replace(s.find("<counter background=\"true\"/>"), 28,
                  "<counter background=\"false\"/>");
    });

    gSettings->SetCurrentLevel(2);
    TRestaurant scene;
    scene.Initialize();
    scene.SetupForLevel();
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    TTicketStation wheel(settings->GetLocation(TRestaurantSettings::kTicketStation, 0));
    TDishCart cart(settings->GetLocation(TRestaurantSettings::kDishCart, 0));
    TChef chef;
    BuildStations();
    wheel.SetFoodStations(mOven.get(), &mStations);
    TCounter counter;
    // The counter only borrows these objects. They are declared before it and therefore outlive
    // it.
    counter.mRestaurant = &scene;
    counter.mTicketStation = &wheel;
    counter.mChef = &chef;
    counter.mFoodStations = &mStations;
    EXPECT_EQ(counter.GetSortValue(), int(scene.GetCounterY()) + 30);

    // A dish waiting on the first station, a dash bar on the last, the chef at work, the
    // cart with two loads and the waitress carrying a ticket.
    auto floor = [&] {
        scene.Draw(false, false);
        cart.Draw();
        counter.Draw();
    };
    // Taken before anything happens, as the picture the busy frame is compared with.
    std::vector<TColor32> empty = Frame(floor);
    TYoz yoz = Waitress(0);
    TYoz* both[2] = {&yoz, nullptr};
    yoz.PickupItem(kCarryTicket, 4, -1);
    mOven->PlaceOrder(0, 4, -1);
    mOven->PlaceOrder(0, 7, -1);
    // Only the first order is marked as cooked and goes to the first station. The second is still
    // cooking, and that is what keeps the chef at work while he fades in.
    mOven->mOrders.front().mCookedTime = 2.0f;
    mOven->Update(0.0f, mStations, nullptr);
    Station(2)->DoDashBar(1.5f, 8, 5);
    // Four rounds give the chef 0.5 s, enough to fade in fully, and the wheel 0.25 s, where its
    // highlight stands at half. The clock moves in steps of 10 ms, so each 125 ms becomes 130.
    for (int i = 0; i < 4; ++i) {
        chef.Update(0.125f, mOven.get());
        wheel.Update(0.0625f, both, 0);
        Pass(125);
    }
    yoz.PickupItem(kCarryDishes, 4, 0);
    cart.DropOffDishes(1);
    cart.Update(0.25f, both, 0);
    std::vector<TColor32> busy = Frame(floor, "kitchen.png");
    TPoint dish(Station(0)->mLocation), bar(Station(2)->mLocation);
    // The rectangles lie close around each object, and more than 100 changed pixels are asked for,
    // so a few stray ones cannot pass for a dish, a bar or a loaded cart.
    EXPECT_GT(Changed(empty, busy, TRect(dish.x - 30, dish.y - 40, dish.x + 30, dish.y + 30)), 100);
    EXPECT_GT(Changed(empty, busy, TRect(bar.x - 30, bar.y - 30, bar.x + 30, bar.y + 30)), 100);
    EXPECT_GT(Changed(empty, busy, TRect(700, 200, 800, 320)), 100);  // the cart
}

}  // namespace
}  // namespace qztest
