// The service at a demo table under Xvfb: what a visit of the waitress does in each state of
// the seated party, the first matching rule winning; flowers, high chairs, mop and spills; the
// per-frame update with the spill chance, the departures and their penalty, and the food
// indicators; a replay without sounds.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "kitchen_fixture.h"
#include "people/customer.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "stations/chair.h"
#include "stations/food_station.h"

namespace qztest {
namespace {

class Service : public KitchenTest {
protected:
    void SetUp() override {
        KitchenTest::SetUp();
        TCustomerSettings::LoadCustomerColors();
        mTypes.reset(new TCustomerSettings());
        ASSERT_GT(mTypes->GetNumTypes(), 0);
        mScore.reset(new TScoreManager());
    }
    void TearDown() override {
        mTables.clear();
        mParties.clear();
        mScore.reset();
        mTypes.reset();
        KitchenTest::TearDown();
    }

    TTestEatingStation* Table(int seats, TPoint at = TPoint(300, 350), int number = 2,
                              bool zoned = false) {
        std::string folder = kDemoRestaurant + "/";
        boost::shared_ptr<TAnimatedTexture> info = TAnimatedTexture::Get(
            str((folder + "tables/" + std::to_string(seats) + "topinfo.anm").c_str()),
            str(("table1_" + std::to_string(seats) + "top").c_str()), "");
        mTables.emplace_back(new TTestEatingStation(number, seats, true, zoned));
        std::vector<int> colours(8, TChair::kNoColor);
        mTables.back()->Setup(str((folder + "chairs/").c_str()), str(folder.c_str()), info,
                              colours.data(), at, true, false);
        EXPECT_EQ(int(mTables.back()->mChairs.size()), seats);
        return mTables.back().get();
    }
    TParty* Party(int size) {
        std::vector<eCustomerColors> colours(size_t(size), kCustomerBlue);
        TCustomerDef def = mTypes->CreateCustomerDefinition("villager");
        mParties.emplace_back(new TParty(mNextId++, size, colours.data(), def, 0, -1));
        mParties.back()->ResetStateTimer();
        return mParties.back().get();
    }
    // Seated on the first chairs (or the given ones) without the seating rules.
    static TParty* Seat(TEatingStation* table, TParty* party, eCustomerStates state,
                        std::vector<int> seats = {}) {
        table->mParty = party;
        party->mState.mState = state;
        int i = 0;
        for (TCustomer* customer : party->mCustomers) {
            int seat = i < int(seats.size()) ? seats[size_t(i)] : i;
            table->OccupyChair(seat, true);
            customer->mState.mSeat = seat;
            ++i;
        }
        return party;
    }
    static TCustomer* Sitting(TParty* party, int seat) {
        for (TCustomer* customer : party->mCustomers) {
            if (customer->mState.mSeat == seat) {
                return customer;
            }
        }
        return nullptr;
    }
    int LastAction(int player) const { return mScore->mState.mLastAction[player]; }
    bool Visit(TEatingStation* table, TYoz& yoz, unsigned char detail = 0) {
        return table->ArrivedAtStation(&yoz, mScore.get(), nullptr, detail);
    }
    int Step(TEatingStation* table, TYoz** waitresses, float dt = 0.25f,
             bool spillsPossible = false, int leavePenalty = -300, int localPlayer = 0,
             std::list<TFoodStation*>* food = nullptr) {
        TTableList tables;
        return table->Update(dt, tables, waitresses, food, mScore.get(), nullptr,
                             &mInteractions, spillsPossible, false, leavePenalty, localPlayer);
    }

    std::unique_ptr<TCustomerSettings> mTypes;
    std::unique_ptr<TScoreManager> mScore;
    std::vector<std::unique_ptr<TTestEatingStation>> mTables;
    std::vector<std::unique_ptr<TParty>> mParties;
    TInteractionList mInteractions;
    unsigned short mNextId = 1;
};

TEST_F(Service, OrderFoodDessertAndCheckFollowTheFirstRuleThatMatches) {
    TTestEatingStation* table = Table(4);
    table->SetZone(1, true);
    TParty* p = Seat(table, Party(2), kStateReadyToOrder);

    // Ready to order, full hands: on to the drinks rule, which finds none.
    TYoz yoz(1);
    yoz.mActiveHands = 1;
    yoz.PickupItem(kCarryDrinks, 3, 0);
    unsigned sounds = Sounds();
    EXPECT_TRUE(Visit(table, yoz));  // the drinks are served instead
    EXPECT_EQ(LastAction(1), TScoreManager::kActionDrinks);
    EXPECT_EQ(p->GetState(), kStateReadyToOrder);
    EXPECT_NE(LastSound().find("table_drink"), std::string::npos);
    yoz.PickupItem(kCarryMop, 0, 0);
    EXPECT_FALSE(Visit(table, yoz));

    // A free hand takes the order with the table's number and zone.
    yoz.mHands.clear();
    EXPECT_TRUE(Visit(table, yoz));
    ASSERT_EQ(yoz.mHands.size(), 1u);
    EXPECT_EQ(yoz.mHands[0].item, kCarryTicket);
    EXPECT_EQ(yoz.mHands[0].value, 2);
    EXPECT_EQ(yoz.mHands[0].extra, 1);
    EXPECT_EQ(p->GetState(), kStateWaitingForFood);
    EXPECT_EQ(LastAction(1), TScoreManager::kActionTicket);
    EXPECT_NE(LastSound().find("pencil_write"), std::string::npos);

    // Waiting for food: another table's dish is no use; its own is eaten.
    yoz.mActiveHands = 2;
    yoz.mHands = {{kCarryFood, 5, -1}};
    EXPECT_FALSE(Visit(table, yoz));
    yoz.mHands = {{kCarryFood, 5, -1}, {kCarryFood, 2, 1}};
    EXPECT_TRUE(Visit(table, yoz));
    EXPECT_EQ(p->GetState(), kStateEating);
    EXPECT_EQ(table->mState.mFoodDelivered, 1);
    EXPECT_EQ(LastAction(1), TScoreManager::kActionFood);
    ASSERT_EQ(yoz.mHands.size(), 1u);
    EXPECT_EQ(yoz.mHands[0].value, 5);
    EXPECT_NE(LastSound().find("deliver_food"), std::string::npos);

    // Wanting dessert: with a dessert it is served; without one and a free hand, the check.
    p->mState.mState = kStateWantsDessert;
    yoz.mHands = {{kCarryDessert, 0, 0}};
    EXPECT_TRUE(Visit(table, yoz));
    EXPECT_EQ(p->GetState(), kStateEatingDessert);
    EXPECT_EQ(LastAction(1), TScoreManager::kActionDessert);
    p->mState.mState = kStateWantsDessert;
    yoz.mHands = {{kCarryFood, 5, -1}};
    EXPECT_TRUE(Visit(table, yoz));
    EXPECT_EQ(p->GetState(), kStatePaying);
    EXPECT_EQ(p->mState.mTipPlayer, 1);
    EXPECT_EQ(LastAction(1), TScoreManager::kActionCheck);
    EXPECT_TRUE(table->mState.mDirty && table->mState.mCheckCollected);
    EXPECT_EQ(table->mState.mPlates[0] + table->mState.mPlates[1] + table->mState.mPlates[2] +
                  table->mState.mPlates[3],
              2);
    // Full hands and no dessert: drinks when she has some, else nothing.
    p->mState.mState = kStateWantsDessert;
    yoz.mHands = {{kCarryFood, 5, -1}, {kCarryDrinks, 4, 0}};
    EXPECT_TRUE(Visit(table, yoz));
    EXPECT_EQ(p->GetState(), kStateWantsDessert);
    EXPECT_EQ(LastAction(1), TScoreManager::kActionDrinks);
    yoz.mHands = {{kCarryFood, 5, -1}, {kCarryFood, 6, -1}};
    EXPECT_FALSE(Visit(table, yoz));

    // The check by player 0: the tip is hers.
    p->mState.mState = kStateWantsCheck;
    TYoz first(0);
    EXPECT_TRUE(Visit(table, first));
    EXPECT_EQ(p->mState.mTipPlayer, 0);
    EXPECT_EQ(LastAction(0), TScoreManager::kActionCheck);
    // Paying, the table is dirty: the dishes go, scored as the check was collected.
    EXPECT_TRUE(Visit(table, first));
    ASSERT_EQ(first.mHands.size(), 1u);
    EXPECT_EQ(first.mHands[0].item, kCarryDishes);
    EXPECT_FALSE(table->mState.mDirty);
    EXPECT_EQ(LastAction(0), TScoreManager::kActionDishes);
    EXPECT_GT(Sounds(), sounds);
}

TEST_F(Service, DishesScoreOnlyAfterTheCheckAndTheMopComesFirst) {
    // A party that left in anger: the table is dirty, the check never came.
    TTestEatingStation* table = Table(2);
    table->MakeDirty(false);
    EXPECT_EQ(table->mState.mPlates[0] + table->mState.mPlates[1], 2);
    TYoz yoz(0);
    yoz.mActiveHands = 0;
    EXPECT_FALSE(Visit(table, yoz));  // no free hand
    yoz.mActiveHands = 2;
    EXPECT_TRUE(Visit(table, yoz));
    EXPECT_EQ(LastAction(0), TScoreManager::kNoLastAction);
    EXPECT_EQ(mScore->GetScore(0), 0);
    EXPECT_FALSE(table->mState.mDirty);
    EXPECT_EQ(table->mState.mPlates[0] + table->mState.mPlates[1], 0);

    // A click on the spill of a table waiting for food: the mop first, the food stays.
    TTestEatingStation* other = Table(4, TPoint(500, 350), 3);
    TParty* p = Seat(other, Party(2), kStateWaitingForFood);
    other->DoSpill();
    EXPECT_TRUE(other->mState.mSpilled);
    unsigned sounds = Sounds();
    other->DoSpill();  // a second spill plays nothing
    EXPECT_EQ(Sounds(), sounds);
    TYoz mopper(1);
    mopper.mHands = {{kCarryFood, 3, -1}, {kCarryMop, 0, 0}};
    EXPECT_TRUE(Visit(other, mopper, 1));
    EXPECT_FALSE(other->mState.mSpilled);
    EXPECT_EQ(mopper.mMopUses, 1);
    EXPECT_EQ(LastAction(1), TScoreManager::kActionMop);
    EXPECT_EQ(p->GetState(), kStateWaitingForFood);
    EXPECT_TRUE(mopper.CarryingItem(kCarryFood, 3));
    EXPECT_NE(LastSound().find("mop_spill"), std::string::npos);
    // Without the spill click the same visit serves the food.
    other->DoSpill();
    EXPECT_TRUE(Visit(other, mopper, 0));
    EXPECT_EQ(p->GetState(), kStateEating);
    EXPECT_TRUE(other->mState.mSpilled);

    // A table spilled at the start, silently, shows the spill's last frame.
    TTestEatingStation* third = Table(2, TPoint(100, 450), 4);
    sounds = Sounds();
    third->MakeDirty(true);
    EXPECT_TRUE(third->mState.mSpilled);
    EXPECT_EQ(Sounds(), sounds);
    ASSERT_TRUE(third->mSpill->GetAnimatedTexture());
    EXPECT_EQ(third->mSpill->GetCurrentFrame(), third->mSpill->GetNumFrames() - 1);
}

TEST_F(Service, FlowersGoOnlyOnAVisibleCleanFreeTable) {
    struct TCase {
        char const* what;
        bool hidden, dirty, flowers, leavingParty;
        bool taken;
    } const cases[] = {
        {"clean and free", false, false, false, false, true},
        {"hidden", true, false, false, false, false},
        {"dirty", false, true, false, false, false},
        {"with flowers", false, false, true, false, false},
        {"party still leaving", false, false, false, true, false},
    };
    int number = 0;
    for (TCase const& c : cases) {
        TTestEatingStation* table = Table(2, TPoint(100 + 120 * number, 300), number);
        ++number;
        table->mState.mHidden = c.hidden;
        table->mState.mDirty = c.dirty;
        table->SetFlowers(c.flowers);
        if (c.leavingParty) {
            Seat(table, Party(2), kStateLeaving);
        }
        TYoz yoz(0);
        yoz.mHands = {{kCarryFlowers, 0, 3}};
        if (c.dirty) {
            yoz.mActiveHands = 1;  // no hand free for the dishes either
        }
        EXPECT_EQ(Visit(table, yoz), c.taken) << c.what;
        EXPECT_EQ(yoz.mHands.empty(), c.taken) << c.what;
        if (c.taken) {
            EXPECT_TRUE(table->HasFlowers());
            EXPECT_EQ(table->mState.mFlowerBoost, 3);
        }
    }
}

TEST_F(Service, HighChairsGoToThePreferredSeatAndMoveASittingCustomer) {
    // A four-seat table whose preferred seat 2 is taken: the baby's chair is the last free one
    // (3); the customer on seat 2 moves there and seat 2 gets the high chair.
    TTestEatingStation* table = Table(4);
    TParty* p = Seat(table, Party(3), kStateReadingMenu);
    TCustomer* moved = Sitting(p, 2);
    ASSERT_NE(moved, nullptr);
    unsigned sounds = Sounds();
    table->PlaceHighChair(kCustomerGreen);
    EXPECT_EQ(moved->mState.mSeat, 3);
    bool flipped = false;
    TPoint sit = table->mChairs[3]->GetSitLocation(&flipped);
    int dx = flipped ? -moved->mSitOffsetX : moved->mSitOffsetX;
    EXPECT_FLOAT_EQ(moved->GetPosition().x, float(sit.x + dx));
    EXPECT_FLOAT_EQ(moved->GetPosition().y, float(sit.y + moved->mSitOffsetY));
    EXPECT_TRUE(table->mChairs[2]->HasHighChair());
    EXPECT_EQ(table->mChairs[2]->mState.mBabyColor, int(kCustomerGreen));
    EXPECT_FALSE(table->mChairs[2]->IsOccupied());
    EXPECT_TRUE(table->mChairs[3]->IsOccupied());
    EXPECT_EQ(Sounds(), sounds + 1);
    EXPECT_NE(LastSound().find("highchair_deliver"), std::string::npos);

    // The preferred order by seat count, one high chair after another.
    struct TCase {
        int seats;
        std::vector<int> order;
    } const cases[] = {{2, {0, 1}}, {4, {2, 1, 3, 0}}, {6, {3, 2, 4, 1, 5, 0}}};
    for (TCase const& c : cases) {
        TTestEatingStation* empty = Table(c.seats, TPoint(200, 450), 7);
        Party(1);
        empty->mParty = mParties.back().get();  // seated nowhere
        for (int seat : c.order) {
            empty->PlaceHighChair(kCustomerRed);
            EXPECT_TRUE(empty->mChairs[size_t(seat)]->HasHighChair()) << c.seats << " " << seat;
        }
        EXPECT_EQ(empty->NumHighChairs(), c.seats);
    }

    // The visit: a baby in the party and a high chair in her hands.
    TTestEatingStation* two = Table(4, TPoint(600, 350), 9);
    TParty* family = Seat(two, Party(2), kStateReadingMenu);
    family->mCustomers.front()->mState.mCarriesBaby = true;
    ASSERT_EQ(family->NumHighChairsWanted(), 1);
    TYoz yoz(0);
    yoz.mHands = {{kCarryHighChair, 0, 2000}};
    EXPECT_TRUE(Visit(two, yoz));
    EXPECT_TRUE(yoz.mHands.empty());
    EXPECT_TRUE(two->mChairs[2]->HasHighChair());
    EXPECT_EQ(family->NumHighChairsWanted(), 0);
}

TEST_F(Service, AnAngryDepartureCostsTheZoneOrBothPlayersAndClearsTheTable) {
    struct TCase {
        bool zoned;
        eCustomerStates leaving;
        int result;
        int score0, score1;  // from 1000 each
    } const cases[] = {
        {true, kStateLeavingAngry, 2, 1000, 1000 - 499},
        {false, kStateLeavingAngry, 2, 1000 - 249, 1000 - 249},
        {true, kStateLeaving, 1, 1000, 1000},
    };
    int number = 0;
    for (TCase const& c : cases) {
        TTestEatingStation* table = Table(4, TPoint(300, 350), number++, c.zoned);
        table->SetZone(0, true);
        table->SetZone(1, false);
        TParty* p = Seat(table, Party(2), kStateEating);
        table->mChairs[1]->mState.mHighChair = 1;
        table->mChairs[1]->mState.mBabyColor = 3;
        p->mType.leavePenaltyMultiplier = 1.5f;
        p->mState.mLocation = TPoint(310, 340);
        p->SetState(c.leaving);
        mScore->mState.mScore[0] = mScore->mState.mScore[1] = 1000;

        // Both waitresses hold something of this table and something else.
        TYoz first(0), second(1);
        first.mHands = {{kCarryFood, table->mTableNumber, -1}, {kCarryTicket, 9, -1}};
        second.mHands = {{kCarryTicket, table->mTableNumber, -1}, {kCarryDrinks, 1, 0}};
        TYoz* both[2] = {&first, &second};
        // One effect where the party stood and one elsewhere.
        mInteractions.push_back(new TInteractionEffect());
        mInteractions.back()->mPosition = TVec2(310.7f, 340.2f);
        mInteractions.push_back(new TInteractionEffect());
        mInteractions.back()->mPosition = TVec2(40, 40);

        int result = 0;
        for (int i = 0; i < 200 && result == 0; ++i) {
            result = Step(table, both, 0.25f, false, -333);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(mScore->GetScore(0), c.score0) << c.zoned;
        EXPECT_EQ(mScore->GetScore(1), c.score1) << c.zoned;
        if (c.result == 2) {
            EXPECT_NE(LastSound().find("customer_ditch"), std::string::npos);
        }
        EXPECT_EQ(table->mParty, nullptr);
        EXPECT_EQ(table->mState.mZone, c.zoned ? 0 : 1);
        EXPECT_EQ(first.mHands.size(), 1u);
        EXPECT_EQ(second.mHands.size(), 1u);
        EXPECT_EQ(first.mHands[0].value, 9);
        EXPECT_EQ(second.mHands[0].item, kCarryDrinks);
        ASSERT_EQ(mInteractions.size(), 1u);
        EXPECT_EQ(mInteractions.front()->mPosition.x, 40.0f);
        for (TChair* chair : table->mChairs) {
            EXPECT_FALSE(chair->IsOccupied());
            EXPECT_FALSE(chair->HasHighChair());
            EXPECT_EQ(chair->mState.mBabyColor, 0);
            EXPECT_TRUE(chair->mState.mShowChain);
        }
        for (TInteractionEffect* effect : mInteractions) {
            delete effect;
        }
        mInteractions.clear();
    }
}

TEST_F(Service, ASpillChanceOncePastHalfTheMealAndTheIdleTime) {
    struct TCase {
        bool possible;
        float chance;
        bool spilled;
    } const cases[] = {{true, 1.0f, true}, {false, 1.0f, false}, {true, 0.0f, false}};
    int number = 0;
    for (TCase const& c : cases) {
        TTestEatingStation* table = Table(2, TPoint(200 + 200 * number, 300), number);
        ++number;
        TParty* p = Seat(table, Party(2), kStateReadingMenu);
        p->mType.spillChance = c.chance;
        p->SetState(kStateEating);
        TYoz* none[2] = {nullptr, nullptr};
        while (p->GetStagePercent() <= 0.5f && p->GetState() == kStateEating) {
            EXPECT_FALSE(table->mState.mSpillTried);
            Step(table, none, 0.25f, c.possible);
        }
        EXPECT_TRUE(table->mState.mSpillTried);
        EXPECT_EQ(table->mState.mSpilled != 0, c.spilled) << c.possible << " " << c.chance;
    }

    // A free, clean table counts its idle time; a dirty one does not.
    TTestEatingStation* idle = Table(2, TPoint(200, 500), 8);
    TYoz* none[2] = {nullptr, nullptr};
    Step(idle, none, 0.5f);
    Step(idle, none, 0.25f);
    EXPECT_FLOAT_EQ(idle->mState.mIdleTime, 0.75f);
    idle->mState.mDirty = 1;
    Step(idle, none, 0.25f);
    EXPECT_EQ(idle->mState.mIdleTime, 0.0f);
}

TEST_F(Service, TheFoodIndicatorsFollowTheWaitressesAndTheQueuedDish) {
    TTestEatingStation* table = Table(4);
    Seat(table, Party(2), kStateWaitingForFood);
    TYoz first(0), second(1);
    TYoz* both[2] = {&first, &second};
    TFoodStation station(TPoint(430, 132), TVec2(430, 196), false);
    std::list<TFoodStation*> stations = {&station};

    Step(table, both, 0.01f, false, -300, 0, &stations);
    EXPECT_EQ(table->mState.mFoodCarrier, -1);
    EXPECT_EQ(table->mState.mFoodQueued, 0);
    first.mHands = {{kCarryFood, 2, -1}};
    Step(table, both, 0.01f, false, -300, 0, &stations);
    EXPECT_EQ(table->mState.mFoodCarrier, 0);
    // Both carry this table's food: player 1's waitress, the last one checked, wins.
    second.mHands = {{kCarryFood, 2, -1}};
    Step(table, both, 0.01f, false, -300, 0, &stations);
    EXPECT_EQ(table->mState.mFoodCarrier, 1);
    Step(table, both, 0.01f, false, -300, 1, &stations);
    EXPECT_EQ(table->mState.mFoodCarrier, 0);

    // The dish on a food station queued by the local waitress.
    first.mDestinations.push_back(&station);
    Step(table, both, 0.01f, false, -300, 0, &stations);
    EXPECT_EQ(table->mState.mFoodQueued, 0);  // nothing on it yet
    station.PlaceOrder(0, 2, -1);
    Step(table, both, 0.01f, false, -300, 0, &stations);
    EXPECT_EQ(table->mState.mFoodQueued, 1);
    Step(table, both, 0.01f, false, -300, 1, &stations);  // player 1 has not queued it
    EXPECT_EQ(table->mState.mFoodQueued, 0);
}

TEST_F(Service, AReplayChangesEveryStateButPlaysNoSound) {
    gSettings->mReplaying = true;
    unsigned sounds = Sounds();
    TTestEatingStation* table = Table(4);
    TParty* p = Seat(table, Party(2), kStateReadyToOrder);
    TYoz yoz(0);
    EXPECT_TRUE(Visit(table, yoz));
    EXPECT_EQ(p->GetState(), kStateWaitingForFood);
    EXPECT_FALSE(Visit(table, yoz));  // she holds the ticket, not the dish
    EXPECT_EQ(LastAction(0), TScoreManager::kActionTicket);
    yoz.mHands = {{kCarryFood, 2, -1}};
    EXPECT_TRUE(Visit(table, yoz));
    EXPECT_EQ(p->GetState(), kStateEating);
    table->DoSpill();
    EXPECT_TRUE(table->mState.mSpilled);
    table->PlaceHighChair(kCustomerRed);
    EXPECT_EQ(table->NumHighChairs(), 1);
    EXPECT_EQ(Sounds(), sounds);
}

}  // namespace
}  // namespace qztest
