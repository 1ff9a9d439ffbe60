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
#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"
#include "people/chef.h"
#include "stations/chair.h"
#include "stations/dish_cart.h"
#include "stations/food_station.h"
#include "stations/oven.h"
#include "stations/table.h"
#include "stations/ticket_station.h"

namespace qztest {
namespace {

class Service : public KitchenTest {
protected:
    void SetUp() override {
        KitchenTest::SetUp();
        // The demo's points: 10 for a ticket, 20 for food, 30 for the check, 10 for dishes.
        mPlatform.WriteAsset("config/actionpoints.xml",
                             ReadWholeFile(std::string(QZ_SOURCE_DIR) +
                                           "/assets/config/actionpoints.xml"));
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

    TEatingStation* Table(int seats, TPoint at = TPoint(300, 350), int number = 2,
                          bool zoned = false) {
        std::vector<int> colours(8, TChair::kNoColor);
        mTables.emplace_back(new TTable(str((kDemoRestaurant + "/").c_str()), number, seats,
                                        colours.data(), at, zoned, 0, nullptr));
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
        party->SetHeartLocation(table->GetHeartLocation(), false);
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
    std::vector<std::unique_ptr<TEatingStation>> mTables;
    std::vector<std::unique_ptr<TParty>> mParties;
    TInteractionList mInteractions;
    unsigned short mNextId = 1;
};

TEST_F(Service, OrderFoodDessertAndCheckFollowTheFirstRuleThatMatches) {
    TEatingStation* table = Table(4);
    table->SetZone(1, true);
    TParty* p = Seat(table, Party(2), kStateReadyToOrder);

    // Ready to order, full hands: on to the drinks rule, which finds none.
    TYoz yoz = Waitress(1);
    yoz.mState.mActiveHands = 1;
    yoz.PickupItem(kCarryDrinks, 3, 0);
    unsigned sounds = Sounds();
    EXPECT_TRUE(Visit(table, yoz));  // the drinks are served instead
    EXPECT_EQ(LastAction(1), TScoreManager::kActionDrinks);
    EXPECT_EQ(p->GetState(), kStateReadyToOrder);
    EXPECT_NE(LastSound().find("table_drink"), std::string::npos);
    yoz.PickupItem(kCarryMop, 0, 0);
    EXPECT_FALSE(Visit(table, yoz));

    // A free hand takes the order with the table's number and zone.
    Hold(yoz, {});
    EXPECT_TRUE(Visit(table, yoz));
    ASSERT_EQ(Held(yoz).size(), 1u);
    EXPECT_EQ(Held(yoz)[0].kind, kCarryTicket);
    EXPECT_EQ(Held(yoz)[0].param, 2);
    EXPECT_EQ(Held(yoz)[0].extra, 1);
    EXPECT_EQ(p->GetState(), kStateWaitingForFood);
    EXPECT_EQ(LastAction(1), TScoreManager::kActionTicket);
    EXPECT_NE(LastSound().find("pencil_write"), std::string::npos);

    // Waiting for food: another table's dish is no use; its own is eaten.
    yoz.mState.mActiveHands = 2;
    Hold(yoz, {{kCarryFood, 5, -1}});
    EXPECT_FALSE(Visit(table, yoz));
    Hold(yoz, {{kCarryFood, 5, -1}, {kCarryFood, 2, 1}});
    EXPECT_TRUE(Visit(table, yoz));
    EXPECT_EQ(p->GetState(), kStateEating);
    EXPECT_EQ(table->mState.mFoodDelivered, 1);
    EXPECT_EQ(LastAction(1), TScoreManager::kActionFood);
    ASSERT_EQ(Held(yoz).size(), 1u);
    EXPECT_EQ(Held(yoz)[0].param, 5);
    EXPECT_NE(LastSound().find("deliver_food"), std::string::npos);

    // Wanting dessert: with a dessert it is served; without one and a free hand, the check.
    p->mState.mState = kStateWantsDessert;
    Hold(yoz, {{kCarryDessert, 0, 0}});
    EXPECT_TRUE(Visit(table, yoz));
    EXPECT_EQ(p->GetState(), kStateEatingDessert);
    EXPECT_EQ(LastAction(1), TScoreManager::kActionDessert);
    p->mState.mState = kStateWantsDessert;
    Hold(yoz, {{kCarryFood, 5, -1}});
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
    Hold(yoz, {{kCarryFood, 5, -1}, {kCarryDrinks, 4, 0}});
    EXPECT_TRUE(Visit(table, yoz));
    EXPECT_EQ(p->GetState(), kStateWantsDessert);
    EXPECT_EQ(LastAction(1), TScoreManager::kActionDrinks);
    Hold(yoz, {{kCarryFood, 5, -1}, {kCarryFood, 6, -1}});
    EXPECT_FALSE(Visit(table, yoz));
    // The four hands ran out while she held three: none of them is free for either check.
    yoz.mState.mActiveHands = TYoz::kFourHands;
    yoz.mState.mFourHandTime = -0.1f;
    Hold(yoz, {{kCarryFood, 5, -1}, {kCarryFood, 6, -1}, {kCarryFood, 7, -1}});
    EXPECT_FALSE(Visit(table, yoz));
    EXPECT_EQ(p->GetState(), kStateWantsDessert);
    p->mState.mState = kStateWantsCheck;
    EXPECT_FALSE(Visit(table, yoz));
    EXPECT_EQ(p->GetState(), kStateWantsCheck);

    // The check by player 0: the tip is hers.
    p->mState.mState = kStateWantsCheck;
    TYoz first = Waitress(0);
    EXPECT_TRUE(Visit(table, first));
    EXPECT_EQ(p->mState.mTipPlayer, 0);
    EXPECT_EQ(LastAction(0), TScoreManager::kActionCheck);
    // Paying, the table is dirty: the dishes go, scored as the check was collected.
    EXPECT_TRUE(Visit(table, first));
    ASSERT_EQ(Held(first).size(), 1u);
    EXPECT_EQ(Held(first)[0].kind, kCarryDishes);
    EXPECT_FALSE(table->mState.mDirty);
    EXPECT_EQ(LastAction(0), TScoreManager::kActionDishes);
    EXPECT_GT(Sounds(), sounds);
}

// A snack or a photo is taken only for a request on display; one still to come waits, and
// the visit goes on to the later rules.
TEST_F(Service, SnacksAndPhotosAnswerOnlyTheRequestOnDisplay) {
    TEatingStation* table = Table(2);
    TParty* p = Seat(table, Party(2), kStateEating);
    TYoz yoz = Waitress(0);
    yoz.mState.mActiveHands = 2;
    struct TCase {
        char const* name;
        bool snack;  // else a photo
        bool shown;
    };
    for (TCase c : {TCase{"snack to come", true, false}, {"snack shown", true, true},
                    {"photo to come", false, false}, {"photo shown", false, true}}) {
        SCOPED_TRACE(c.name);
        p->mState.mSnackPending = c.snack && !c.shown;
        p->mState.mSnackShown = c.snack && c.shown;
        p->mState.mPhotoPending = !c.snack && !c.shown;
        p->mState.mPhotoShown = !c.snack && c.shown;
        Hold(yoz, c.snack ? std::vector<THeld>{{kCarrySnack, 0, 0}} : std::vector<THeld>{});
        bool const served = Visit(table, yoz);
        EXPECT_EQ(served, c.shown);
        if (c.snack) {
            EXPECT_EQ(yoz.NumCarrying(kCarrySnack), c.shown ? 0 : 1);
            EXPECT_FALSE(p->mState.mSnackShown);
            EXPECT_EQ(p->mState.mSnackPending, !c.shown);
        } else {
            EXPECT_EQ(yoz.NumCarrying(kCarryCamera), c.shown ? 1 : 0);
            EXPECT_FALSE(p->mState.mPhotoShown);
            EXPECT_EQ(p->mState.mPhotoPending, !c.shown);
        }
        if (c.shown) {
            EXPECT_EQ(LastAction(0), c.snack ? TScoreManager::kActionSnack
                                             : TScoreManager::kActionCamera);
        }
    }
}

TEST_F(Service, DishesScoreOnlyAfterTheCheckAndTheMopComesFirst) {
    // A party that left in anger: the table is dirty, the check never came.
    TEatingStation* table = Table(2);
    table->MakeDirty(false);
    EXPECT_EQ(table->mState.mPlates[0] + table->mState.mPlates[1], 2);
    TYoz yoz = Waitress(0);
    yoz.mState.mActiveHands = 0;
    EXPECT_FALSE(Visit(table, yoz));  // no free hand
    yoz.mState.mActiveHands = 2;
    EXPECT_TRUE(Visit(table, yoz));
    EXPECT_EQ(LastAction(0), TScoreManager::kNoLastAction);
    EXPECT_EQ(mScore->GetScore(0), 0);
    EXPECT_FALSE(table->mState.mDirty);
    EXPECT_EQ(table->mState.mPlates[0] + table->mState.mPlates[1], 0);

    // A click on the spill of a table waiting for food: the mop first, the food stays.
    TEatingStation* other = Table(4, TPoint(500, 350), 3);
    TParty* p = Seat(other, Party(2), kStateWaitingForFood);
    other->DoSpill();
    EXPECT_TRUE(other->mState.mSpilled);
    unsigned sounds = Sounds();
    other->DoSpill();  // a second spill plays nothing
    EXPECT_EQ(Sounds(), sounds);
    TYoz mopper = Waitress(1);
    Hold(mopper, {{kCarryFood, 3, -1}, {kCarryMop, 0, 0}});
    EXPECT_TRUE(Visit(other, mopper, 1));
    EXPECT_FALSE(other->mState.mSpilled);
    EXPECT_FALSE(mopper.CarryingItem(kCarryMop, -1));  // used: no spill is left for it
    EXPECT_EQ(LastAction(1), TScoreManager::kActionMop);
    EXPECT_EQ(p->GetState(), kStateWaitingForFood);
    EXPECT_TRUE(mopper.CarryingItem(kCarryFood, 3));
    EXPECT_NE(LastSound().find("mop_spill"), std::string::npos);
    // With a mop again but without the spill click, the same visit serves the food.
    other->DoSpill();
    ASSERT_TRUE(mopper.PickupItem(kCarryMop, 0, 0));
    EXPECT_TRUE(Visit(other, mopper, 0));
    EXPECT_EQ(p->GetState(), kStateEating);
    EXPECT_TRUE(other->mState.mSpilled);

    // A table spilled at the start, silently, shows the spill's last frame.
    TEatingStation* third = Table(2, TPoint(100, 450), 4);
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
        TEatingStation* table = Table(2, TPoint(100 + 120 * number, 300), number);
        ++number;
        table->mState.mHidden = c.hidden;
        table->mState.mDirty = c.dirty;
        table->SetFlowers(c.flowers);
        if (c.leavingParty) {
            Seat(table, Party(2), kStateLeaving);
        }
        TYoz yoz = Waitress(0);
        Hold(yoz, {{kCarryFlowers, 0, 3}});
        if (c.dirty) {
            yoz.mState.mActiveHands = 1;  // no hand free for the dishes either
        }
        EXPECT_EQ(Visit(table, yoz), c.taken) << c.what;
        EXPECT_EQ(Held(yoz).empty(), c.taken) << c.what;
        if (c.taken) {
            EXPECT_TRUE(table->HasFlowers());
            EXPECT_EQ(table->mState.mFlowerBoost, 3);
        }
    }
}

TEST_F(Service, TheFlowerShowerRunsAfterTheFlowersAndThenRestsUntilTheNext) {
    TEatingStation* table = Table(4);
    // The effect's Lua state is made at the first shower, not with every table.
    EXPECT_EQ(table->mFlowerEffect, nullptr);
    TYoz* none[2] = {nullptr, nullptr};
    Step(table, none, 0.25f);
    EXPECT_FALSE(table->mFlowerShower);

    table->SetFlowers(true);
    TParty* p = Party(2);
    table->AdoptParty(0, p, mScore.get());
    ASSERT_NE(table->mFlowerEffect, nullptr);
    EXPECT_TRUE(table->mFlowerShower);
    Step(table, none, 0.25f);
    EXPECT_GT(table->mFlowerEffect->GetCollection()->GetCount(), 0);
    // The shower lasts a second and its flowers fall for a while longer; then it rests.
    for (int i = 0; i < 20 && table->mFlowerShower; ++i) {
        Step(table, none, 0.25f);
    }
    EXPECT_FALSE(table->mFlowerShower);
    EXPECT_EQ(table->mFlowerEffect->GetCollection()->GetCount(), 0);
}

TEST_F(Service, HighChairsGoToThePreferredSeatAndMoveASittingCustomer) {
    // A four-seat table whose preferred seat 2 is taken: the baby's chair is the last free one
    // (3); the customer on seat 2 moves there and seat 2 gets the high chair.
    TEatingStation* table = Table(4);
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
        TEatingStation* empty = Table(c.seats, TPoint(200, 450), 7);
        Party(1);
        empty->mParty = mParties.back().get();  // seated nowhere
        for (int seat : c.order) {
            empty->PlaceHighChair(kCustomerRed);
            EXPECT_TRUE(empty->mChairs[size_t(seat)]->HasHighChair()) << c.seats << " " << seat;
        }
        EXPECT_EQ(empty->NumHighChairs(), c.seats);
    }

    // The visit: a baby in the party and a high chair in her hands.
    TEatingStation* two = Table(4, TPoint(600, 350), 9);
    TParty* family = Seat(two, Party(2), kStateReadingMenu);
    family->mCustomers.front()->mState.mCarriesBaby = true;
    ASSERT_EQ(family->NumHighChairsWanted(), 1);
    TYoz yoz = Waitress(0);
    Hold(yoz, {{kCarryHighChair, 0, 2000}});
    EXPECT_TRUE(Visit(two, yoz));
    EXPECT_TRUE(Held(yoz).empty());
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
        TEatingStation* table = Table(4, TPoint(300, 350), number++, c.zoned);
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
        TYoz first = Waitress(0), second = Waitress(1);
        Hold(first, {{kCarryFood, table->mTableNumber, -1}, {kCarryTicket, 9, -1}});
        Hold(second, {{kCarryTicket, table->mTableNumber, -1}, {kCarryDrinks, 1, 0}});
        TYoz* both[2] = {&first, &second};
        // One effect where the party stood and one elsewhere.
        mInteractions.push_back(new TInteraction());
        mInteractions.back()->mInfo.mPosition = TVec2(310.7f, 340.2f);
        mInteractions.push_back(new TInteraction());
        mInteractions.back()->mInfo.mPosition = TVec2(40, 40);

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
        EXPECT_EQ(Held(first).size(), 1u);
        EXPECT_EQ(Held(second).size(), 1u);
        EXPECT_EQ(Held(first)[0].param, 9);
        EXPECT_EQ(Held(second)[0].kind, kCarryDrinks);
        ASSERT_EQ(mInteractions.size(), 1u);
        EXPECT_EQ(mInteractions.front()->mInfo.mPosition.x, 40.0f);
        for (TChair* chair : table->mChairs) {
            EXPECT_FALSE(chair->IsOccupied());
            EXPECT_FALSE(chair->HasHighChair());
            EXPECT_EQ(chair->mState.mBabyColor, 0);
            EXPECT_TRUE(chair->mState.mShowChain);
        }
        for (TInteraction* effect : mInteractions) {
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
        TEatingStation* table = Table(2, TPoint(200 + 200 * number, 300), number);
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
    TEatingStation* idle = Table(2, TPoint(200, 500), 8);
    TYoz* none[2] = {nullptr, nullptr};
    Step(idle, none, 0.5f);
    Step(idle, none, 0.25f);
    EXPECT_FLOAT_EQ(idle->mState.mIdleTime, 0.75f);
    idle->mState.mDirty = 1;
    Step(idle, none, 0.25f);
    EXPECT_EQ(idle->mState.mIdleTime, 0.0f);
}

TEST_F(Service, TheFoodIndicatorsFollowTheWaitressesAndTheQueuedDish) {
    TEatingStation* table = Table(4);
    Seat(table, Party(2), kStateWaitingForFood);
    TYoz first = Waitress(0), second = Waitress(1);
    TYoz* both[2] = {&first, &second};
    TFoodStation station(TPoint(430, 132), TVec2(430, 196), false);
    std::list<TFoodStation*> stations = {&station};

    Step(table, both, 0.01f, false, -300, 0, &stations);
    EXPECT_EQ(table->mState.mFoodCarrier, -1);
    EXPECT_EQ(table->mState.mFoodQueued, 0);
    Hold(first, {{kCarryFood, 2, -1}});
    Step(table, both, 0.01f, false, -300, 0, &stations);
    EXPECT_EQ(table->mState.mFoodCarrier, 0);
    // Both carry this table's food: player 1's waitress, the last one checked, wins.
    Hold(second, {{kCarryFood, 2, -1}});
    Step(table, both, 0.01f, false, -300, 0, &stations);
    EXPECT_EQ(table->mState.mFoodCarrier, 1);
    Step(table, both, 0.01f, false, -300, 1, &stations);
    EXPECT_EQ(table->mState.mFoodCarrier, 0);

    // The dish on a food station queued by the local waitress.
    TStationList level = {&station};
    first.AddDestination(&station, &level, 0);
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
    TEatingStation* table = Table(4);
    TParty* p = Seat(table, Party(2), kStateReadyToOrder);
    TYoz yoz = Waitress(0);
    EXPECT_TRUE(Visit(table, yoz));
    EXPECT_EQ(p->GetState(), kStateWaitingForFood);
    EXPECT_FALSE(Visit(table, yoz));  // she holds the ticket, not the dish
    EXPECT_EQ(LastAction(0), TScoreManager::kActionTicket);
    Hold(yoz, {{kCarryFood, 2, -1}});
    EXPECT_TRUE(Visit(table, yoz));
    EXPECT_EQ(p->GetState(), kStateEating);
    table->DoSpill();
    EXPECT_TRUE(table->mState.mSpilled);
    table->PlaceHighChair(kCustomerRed);
    EXPECT_EQ(table->NumHighChairs(), 1);
    EXPECT_EQ(Sounds(), sounds);
}

// Three tables served from the order to the cart, every object stepped in the level's order
// on the game clock: tables, oven, food stations, ticket station, dish cart, chef.
TEST_F(Service, AWholeMealFromTheMenuToTheDishCart) {
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    TOven oven;
    oven.SetBaseCookTime(2.0f);  // the demo's "foodReadyMS"
    oven.SetCookTime(2.0f);
    oven.Reset(0, 0, 0, 0, 0);
    TTicketStation wheel(settings->GetLocation(TRestaurantSettings::kTicketStation, 0));
    TDishCart cart(settings->GetLocation(TRestaurantSettings::kDishCart, 0));
    TChef chef;
    std::list<TVec2> places, stands;
    settings->GetFoodStationLocations(places, stands);
    std::vector<std::unique_ptr<TFoodStation>> owned;
    std::list<TFoodStation*> stations;
    auto stand = stands.begin();
    for (TVec2 const& at : places) {
        owned.emplace_back(new TFoodStation(TPoint(int(at.x), int(at.y)), *stand++, false));
        stations.push_back(owned.back().get());
    }
    wheel.SetFoodStations(&oven, &stations);

    std::vector<TEatingStation*> tables;
    std::vector<TParty*> parties;
    for (int i = 0; i < 3; ++i) {
        tables.push_back(Table(4, TPoint(200 + 200 * i, 420), i));
        tables.back()->mOven = &oven;
        parties.push_back(Seat(tables.back(), Party(2), kStateReadingMenu));
        parties.back()->SetState(kStateReadingMenu);
    }
    TYoz yoz = Waitress(0);
    yoz.mState.mActiveHands = 3;
    TYoz* both[2] = {&yoz, nullptr};
    TTableList list(tables.begin(), tables.end());
    int departures = 0;
    auto step = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            for (TEatingStation* table : tables) {
                departures += table->Update(0.032f, list, both, &stations, mScore.get(), nullptr,
                                            &mInteractions, false, false, -300, 0) == 1;
            }
            oven.Update(0.032f, stations, nullptr);
            for (TFoodStation* station : stations) {
                station->Update(0.032f);
            }
            wheel.Update(0.032f, both, 0);
            cart.Update(0.032f, both, 0);
            chef.Update(0.032f, &oven);
            mScore->Update(0.032f);
            Pass(32);
        }
    };
    auto until = [&](std::function<bool()> done, int limit = 1000) {
        for (int f = 0; f < limit && !done(); ++f) {
            step(1);
        }
        return done();
    };
    auto visit = [&](IStation& station) {
        return station.ArrivedAtStation(&yoz, mScore.get(), nullptr, 0);
    };

    // The menus are read; the orders are taken in a chain: 10, 20, 30.
    ASSERT_TRUE(until([&] {
        for (TParty* p : parties) {
            if (p->GetState() != kStateReadyToOrder) return false;
        }
        return true;
    }));
    int score = mScore->GetScore(0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(visit(*tables[size_t(i)]));
        EXPECT_EQ(mScore->GetScore(0) - score, 10 * (i + 1));
        score = mScore->GetScore(0);
    }
    EXPECT_EQ(yoz.NumCarrying(kCarryTicket), 3);
    step(2);
    EXPECT_GT(wheel.HighlightAlpha(), 0.0f);

    // At the wheel: it spins, three orders cook, the chef fades in.
    EXPECT_TRUE(visit(wheel));
    EXPECT_TRUE(wheel.mSprite->IsPlaying(0));
    EXPECT_EQ(oven.mOrders.size(), 3u);
    step(16);  // half a second
    EXPECT_FLOAT_EQ(chef.GetFade(), 1.0f);
    EXPECT_TRUE(oven.IsCooking());
    for (TFoodStation* station : stations) {
        EXPECT_FALSE(station->IsActive());
    }
    // After "foodReadyMS" the dishes lie on the stations, each with its poof.
    step(47);
    EXPECT_EQ(oven.mOrders.size(), 0u);
    for (TFoodStation* station : stations) {
        EXPECT_TRUE(station->IsActive());
        EXPECT_TRUE(station->mSprite->IsPlaying(0));
    }
    EXPECT_EQ(stations.front()->GetTable(), 0);
    ASSERT_TRUE(until([&] { return chef.GetFade() == 0.0f; }, 40));

    // Fetched and served: food, 20, 40, 60.
    for (TFoodStation* station : stations) {
        EXPECT_TRUE(visit(*station));
    }
    EXPECT_EQ(yoz.NumCarrying(kCarryFood), 3);
    score = mScore->GetScore(0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(visit(*tables[size_t(i)]));
        EXPECT_EQ(parties[size_t(i)]->GetState(), kStateEating);
    }
    EXPECT_EQ(mScore->GetScore(0) - score, 20 + 40 + 60);

    // The plates show the meal's stages as it goes.
    auto draw = [&] {
        for (TEatingStation* table : tables) {
            table->Draw();
        }
    };
    std::vector<TColor32> early = Frame(draw);
    step(100);
    std::vector<TColor32> later = Frame(draw, "service_meal.png");
    EXPECT_GT(Changed(early, later, TRect(150, 350, 650, 500)), 30);

    // The checks: 30, 60, 90; the parties pay with their tips and leave.
    ASSERT_TRUE(until([&] { return parties[2]->GetState() == kStateWantsCheck; }));
    score = mScore->GetScore(0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(visit(*tables[size_t(i)]));
        EXPECT_EQ(parties[size_t(i)]->GetState(), kStatePaying);
    }
    EXPECT_EQ(mScore->GetScore(0) - score, 30 + 60 + 90);
    score = mScore->GetScore(0);
    ASSERT_TRUE(until([&] { return departures == 3; }));
    EXPECT_GT(mScore->GetScore(0), score);  // the tips
    for (TEatingStation* table : tables) {
        EXPECT_EQ(table->mParty, nullptr);
        EXPECT_TRUE(table->mState.mDirty);
    }

    // The dishes (10, 20, 30) go to the cart, which shows them and empties after a second.
    score = mScore->GetScore(0);
    for (TEatingStation* table : tables) {
        EXPECT_TRUE(visit(*table));
        EXPECT_FALSE(table->mState.mDirty);
    }
    EXPECT_EQ(mScore->GetScore(0) - score, 10 + 20 + 30);
    step(1);
    EXPECT_GT(cart.mState.mCarryTime, 0.0f);
    EXPECT_TRUE(visit(cart));
    EXPECT_TRUE(Held(yoz).empty());
    EXPECT_EQ(cart.mSprite->GetCurrentFrame(), 4);
    step(31);
    EXPECT_EQ(cart.mState.mLoads, 3);
    step(2);
    EXPECT_EQ(cart.mState.mLoads, 0);
    EXPECT_EQ(cart.mSprite->GetCurrentFrame(), 0);
}

}  // namespace
}  // namespace qztest
