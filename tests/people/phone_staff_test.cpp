// The staff the phone calls and the phone's helper slots, without art: the drink server's
// choice of table and its drink past its time, the bus boy's checks, plates and loads, the
// hostess at the podium, which helpers a restaurant and a level offer, and the call itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "people/customer_animations.h"
#include "people/party_fixture.h"
#include "people/phone_staff.h"
#include "play/score_manager.h"
#include "stations/dish_cart.h"
#include "stations/drink_station.h"
#include "stations/entertainer.h"
#include "stations/phone_station.h"
#include "stations/podium.h"
#include "stations/stations_fixture.h"

namespace qztest {
namespace {

// The flags are pasted into the phonestation element as raw attributes, so they must be
// well-formed, as in busboy="1"; an empty string offers no helper. The drink station's offset puts
// its standing spot at (368 + 0, 124 + 72) = (368, 196), the point ServerAtStation relies on.
std::string SetupFile(std::string const& phoneFlags) {
    return "<restaurant><drinkstation x=\"368\" y=\"124\" standx=\"0\" standy=\"72\"/>"
           "<dishcart x=\"100\" y=\"300\" standx=\"0\" standy=\"40\"/>"
           "<podium x=\"180\" y=\"236\" standx=\"30\" standy=\"0\"/>"
           "<phonestation x=\"766\" y=\"494\" standx=\"-58\" standy=\"4\" " +
           phoneFlags + "/><phonestationdialog x=\"400\" y=\"300\"/></restaurant>";
}

// Holds one small restaurant whose objects refer to each other by raw pointer while the fixture
// owns them. Tests that run several cases call TearDown and SetUp or Start themselves for a fresh
// restaurant each round, and clear mList in between.
class PhoneStaffTest : public testing::Test {
protected:
    void SetUp() override { Start("busboy=\"1\" drinkserver=\"1\" hostess=\"1\" entertainer=\"1\""); }
    // The order matters: configuration and asset files come first, then the settings, then the
    // stations and staff, and last the links between them. The ASSERT leaves only this function,
    // so a test calling Start directly would carry on after a failure.
    void Start(std::string const& flags) {
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        mPlatform.WriteAsset("config/customer.xml", TypeFile());
        mPlatform.WriteAsset("config/actionpoints.xml", StationActionPoints());
        mPlatform.WriteAsset("setup.xml", SetupFile(flags));
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->mGameClock.Reset();
        gSettings->mReplaying = true;
        TCustomerAnimationManager::Initialize();
        TRestaurantSettings::GetInstance()->LoadSettings("setup.xml");
        mTypes.reset(new TCustomerSettings());
        // The counter is static and would carry over from an earlier Start in the same process;
        // zeroing it makes each round begin alike.
        IStation::mStationIdCounter = 0;
        testing::internal::CaptureStderr();  // the missing art is named once
        mDrinks.reset(new TDrinkStation(TVec2(368, 124)));
        mCart.reset(new TDishCart(TVec2(100, 300)));
        mPodium.reset(new TPodium());
        mEntertainer.reset(new TEntertainer(nullptr, TVec2(700, 500), TVec2(720, 510)));
        mServer.reset(new TDrinkServer(nullptr));
        mBusBoy.reset(new TBusBoy(nullptr));
        mHostess.reset(new THostess());
        mPhone.reset(new TPhoneStation());
        // Ends the capture begun above and drops its text. Every capture must be closed before
        // another begins, because gtest allows only one on stderr at a time.
        testing::internal::GetCapturedStderr();
        // The links can be set only now that both ends exist. They are plain pointers, so the
        // stations have to outlive any use the staff make of them.
        mServer->mDrinkStation = mDrinks.get();
        mHostess->mPodium = mPodium.get();
        mPhone->SetPowerups(mWaitresses, mBusBoy.get(), mServer.get(), mHostess.get(),
                            mEntertainer.get());
        mDrinks->SwitchOn(10.0f, 1);
    }
    // Takes things down users first: the phone before the helpers it was given, the staff before
    // their stations, the tables before the parties they point to, and the parties before the
    // customer types. mList is left alone and still holds pointers to the deleted tables, which is
    // why a test that goes on clears it.
    void TearDown() override {
        mPhone.reset();
        mHostess.reset();
        mBusBoy.reset();
        mServer.reset();
        mEntertainer.reset();
        mPodium.reset();
        mCart.reset();
        mDrinks.reset();
        mTables.clear();
        mParties.clear();
        mTypes.reset();
        TCustomerAnimationManager::Release();
        TRestaurantSettings::Release();
        TSettings::DeleteSettings();
    }

    // A table standing at (x, 400), with a seated party of that many hearts (none: no party).
    TTestEatingStation* Table(int x, int hearts) {
        // The id is taken before the vector grows, so the first table gets 1, the second 2, and so
        // on.
        mTables.emplace_back(new TTestEatingStation(int(mTables.size()) + 1, 2));
        TTestEatingStation* table = mTables.back().get();
        table->SetStandLocation(TPoint(x, 400));
        if (hearts >= 0) {
            // Zero hearts still seats a party; only a negative number leaves the table empty.
            TCustomerDef def = mTypes->CreateCustomerDefinition("diner");
            eCustomerColors colours[] = {kCustomerRed, kCustomerBlue};
            mParties.emplace_back(
                new TParty(uint16_t(mParties.size()), 2, colours, def, 0, -1));
            // Hearts and state are written directly, skipping arrival, seating and ordering. A
            // test that needs another stage, such as wanting the check, overwrites mState
            // afterwards.
            mParties.back()->mState.mHearts = hearts;
            mParties.back()->mState.mState = kStateEating;
            table->mParty = mParties.back().get();
        }
        mList.push_back(table);
        return table;
    }
    // Steps the drink server until the condition holds or the seconds pass; true when it held.
    template <class F>
    bool RunServer(float seconds, F done) {
        // The condition is looked at after each step, so at least one Update runs even if it
        // already holds. A condition that never holds simply lets the time pass: one second is
        // about 20 steps of 0.05.
        for (float t = 0; t < seconds; t += kStep) {
            mServer->Update(kStep, &mList);
            if (done()) {
                return true;
            }
        }
        return false;
    }
    template <class F>
    bool RunBusBoy(float seconds, F done) {
        // Works like RunServer, but the bus boy is also handed the cart on each step, since that
        // is where his loads go.
        for (float t = 0; t < seconds; t += kStep) {
            mBusBoy->Update(kStep, &mList, mCart.get());
            if (done()) {
                return true;
            }
        }
        return false;
    }
    // The server standing at the drink station with the drinks ready.
    void ServerAtStation(float seconds) {
        // Starting on the station's standing spot leaves no walk before the pickup. The argument
        // is the length of the call, not the limit on waiting, which is one second here.
        mServer->Activate(368, 196, seconds);
        ASSERT_TRUE(RunServer(1.0f, [this] { return mServer->mState.mItems == 1; }));
    }

    static constexpr float kStep = 0.05f;
    TTestPlatform mPlatform;
    std::unique_ptr<TCustomerSettings> mTypes;
    std::unique_ptr<TDrinkStation> mDrinks;
    std::unique_ptr<TDishCart> mCart;
    std::unique_ptr<TPodium> mPodium;
    std::unique_ptr<TEntertainer> mEntertainer;
    std::unique_ptr<TDrinkServer> mServer;
    std::unique_ptr<TBusBoy> mBusBoy;
    std::unique_ptr<THostess> mHostess;
    std::unique_ptr<TPhoneStation> mPhone;
    // No test here needs a waitress, so the phone is given two empty places.
    TYoz* mWaitresses[2] = {nullptr, nullptr};
    std::vector<std::unique_ptr<TTestEatingStation>> mTables;
    std::vector<std::unique_ptr<TParty>> mParties;
    // Does not own the tables; mTables does. Its order is the order of the Table calls, and that
    // order settles ties between equally unhappy parties.
    std::list<TEatingStation*> mList;
};

TEST_F(PhoneStaffTest, TheDrinkServerFetchesADrinkAndServesTheUnhappiestPartyPastItsTime) {
    TTestEatingStation* happy = Table(200, 7);
    TTestEatingStation* sad = Table(500, 3);
    (void)happy;
    // Called at (600, 200) for one second: it walks to the station and takes one drink.
    mServer->Activate(600, 200, 1.0f);
    mServer->Update(kStep, &mList);
    EXPECT_TRUE(mServer->mState.mHeading);
    // The wait allows more than the one second of the call, because the walk from x = 600 to x =
    // 368 may use up that time.
    ASSERT_TRUE(RunServer(3.0f, [this] { return mServer->mState.mItems == 1; }));
    EXPECT_TRUE(mDrinks->mState.mReady) << "forced ready while the server works";
    // The time runs out on the way: the drink keeps the server until it is given.
    ASSERT_TRUE(RunServer(5.0f, [&] { return sad->mParty->mState.mSubstate == 1; }));
    // A negative remainder proves that the drink was served after the call had run out, not just
    // before.
    EXPECT_LT(mServer->mState.mTimeLeft, 0.0f);
    EXPECT_EQ(mServer->mState.mItems, 0);
    EXPECT_EQ(happy->mParty->mState.mSubstate, 0);
    EXPECT_TRUE(mServer->IsActive());
    // Giving the drink and leaving are separate steps: the server is still active in the step that
    // empties its hands and goes in the next Update.
    mServer->Update(kStep, &mList);
    EXPECT_FALSE(mServer->IsActive()) << "empty-handed past its time, it leaves";
}

TEST_F(PhoneStaffTest, TheDrinkServersChoiceOfTable) {
    // The numbers in drinking are indexes into hearts, not table ids.
    struct TCase {
        char const* name;
        std::vector<int> hearts;  // -1: a table without a party
        std::vector<int> drinking;
        int chosen;  // index, -1 for none
    };
    // Ten hearts count as full, so {10, 10} yields nobody. In {2, 6} with party 0 drinking, the
    // lower count is passed over and index 1 is chosen.
    std::vector<TCase> const cases = {
        {"fewest hearts", {6, 2, 4}, {}, 1},
        {"equal hearts: the first in list order", {5, 3, 3}, {}, 1},
        {"every party full", {10, 10}, {}, -1},
        {"a drinking party is never chosen", {2, 6}, {0}, 1},
        {"no party at the table", {-1, 8}, {}, 1},
        {"only drinking parties", {2}, {0}, -1},
    };
    // Each case gets a new restaurant, so no target, drink or party is left from the one before.
    // The last round is cleared by gtest's own TearDown.
    for (TCase const& c : cases) {
        TearDown();
        mList.clear();
        SetUp();
        std::vector<TTestEatingStation*> tables;
        for (int hearts : c.hearts) {
            tables.push_back(Table(300 + 100 * int(tables.size()), hearts));
        }
        for (int index : c.drinking) {
            // Substate 1 is what a served party shows in the other tests, so setting it by hand
            // stands for a drink already given.
            tables[size_t(index)]->mParty->mState.mSubstate = 1;
        }
        ServerAtStation(60.0f);
        // One more step after the pickup gives the server its chance to choose. The drink must
        // still be in hand afterwards, as choosing a table does not yet serve it.
        mServer->Update(kStep, &mList);
        EXPECT_EQ(mServer->mTarget, c.chosen < 0 ? nullptr : tables[size_t(c.chosen)]) << c.name;
        EXPECT_EQ(mServer->mState.mItems, 1) << c.name;
    }
}

TEST_F(PhoneStaffTest, AFullRoomKeepsTheDrinkUntilAPartyDropsAndALeftPartyLosesIt) {
    TTestEatingStation* first = Table(300, 10);
    TTestEatingStation* second = Table(500, 10);
    ServerAtStation(60.0f);
    // The condition never holds, so this only lets a second pass, and the result is ignored on
    // purpose.
    RunServer(1.0f, [] { return false; });
    EXPECT_EQ(mServer->mTarget, nullptr);
    EXPECT_TRUE(mServer->mState.mAtStation);
    // One heart below full is enough to make this party eligible, while the other table still has
    // ten.
    first->mParty->mState.mHearts = 9;
    mServer->Update(kStep, &mList);
    ASSERT_EQ(mServer->mTarget, first);
    // The party leaves on the way: the drink goes to the other table instead.
    first->mParty = nullptr;
    second->mParty->mState.mHearts = 4;
    // Stops at the step in which the target is dropped, so the next check can show that the drink
    // was kept rather than lost with the party.
    ASSERT_TRUE(RunServer(5.0f, [this] { return mServer->mTarget == nullptr; }));
    EXPECT_EQ(mServer->mState.mItems, 1);
    ASSERT_TRUE(RunServer(5.0f, [&] { return second->mParty->mState.mSubstate == 1; }));
    EXPECT_EQ(mServer->mState.mItems, 0);
    // A target table taken out of the list is forgotten at once.
    mServer->mState.mItems = 1;
    // The server is put back by hand to holding a drink, standing still and away from the table.
    // The substate is cleared as well, or the party just served would not be chosen again.
    mServer->mState.mHeading = false;
    mServer->mState.mPosition = TVec2(100, 100);
    second->mParty->mState.mSubstate = 0;
    mServer->Update(kStep, &mList);
    ASSERT_EQ(mServer->mTarget, second);
    // Only the list entry goes; mTables still owns the table and its party is still seated. The
    // server must therefore judge by the list, not by the state of the table.
    mList.remove(second);
    mServer->Update(kStep, &mList);
    EXPECT_EQ(mServer->mTarget, nullptr);
    // The saved form of the target has to follow the pointer: -1 stands for no table.
    EXPECT_EQ(mServer->mState.mTarget, -1);
}

TEST_F(PhoneStaffTest, TheBusBoyClearsPlatesOfATableWhoseCheckTheWaitressTook) {
    TTestEatingStation* table = Table(400, 5);
    table->mParty->mState.mState = kStateWantsCheck;
    mBusBoy->Activate(720, 200, 60.0f, 0);
    mBusBoy->Update(kStep, &mList, mCart.get());
    ASSERT_EQ(mBusBoy->mTarget, table);
    // The waitress is there first.
    table->ClearCheck(0);
    // The errand began as a check, but that is gone when he arrives. The same visit turns to the
    // plates instead, leaving one load in his hands and the table clean.
    ASSERT_TRUE(RunBusBoy(5.0f, [this] { return mBusBoy->mTarget == nullptr; }));
    EXPECT_EQ(mBusBoy->mState.mItems, 1);
    EXPECT_EQ(table->mState.mDirty, 0);
}

// The first delivery shows the limit: with three dirty tables he brings two loads and leaves 3 - 2
// = 1 table dirty; with one he does not wait for a second load.
TEST_F(PhoneStaffTest, TheBusBoyBringsAtMostTwoLoadsAndGoesToTheCartWithOne) {
    struct TCase {
        int dirtyTables;
        int firstDrop;
    };
    for (TCase const& c : {TCase{3, 2}, TCase{1, 1}}) {
        TearDown();
        mList.clear();
        SetUp();
        for (int i = 0; i < c.dirtyTables; ++i) {
            Table(300 + 150 * i, -1)->mState.mDirty = 1;
        }
        mBusBoy->Activate(720, 200, 60.0f, 0);
        // Stops at the first step with anything in the cart, so a count of two there means both
        // loads were put down in the same step.
        ASSERT_TRUE(RunBusBoy(20.0f, [this] { return mCart->mState.mLoads > 0; }))
            << c.dirtyTables;
        EXPECT_EQ(mCart->mState.mLoads, c.firstDrop) << "all loads at once";
        EXPECT_EQ(mBusBoy->mState.mItems, 0);
        int dirty = 0;
        for (auto const& table : mTables) {
            dirty += table->mState.mDirty;
        }
        EXPECT_EQ(dirty, c.dirtyTables - c.firstDrop);
    }
}

// The tip starts out with the other player, so finding the caller there at the end proves that the
// collection changed it. Both callers are tried, since a fixed player 0 would pass with one.
TEST_F(PhoneStaffTest, TheBusBoyCollectsTheCheckForThePlayerWhoCalled) {
    for (int caller : {0, 1}) {
        TearDown();
        mList.clear();
        SetUp();
        TTestEatingStation* table = Table(400, 5);
        table->mParty->mState.mState = kStateWantsCheck;
        table->mParty->mState.mTipPlayer = 1 - caller;
        TScoreManager scores;
        mBusBoy->mScores = &scores;
        mBusBoy->Activate(720, 200, 60.0f, caller);
        ASSERT_TRUE(RunBusBoy(5.0f, [&] { return table->mState.mDirty != 0; }));
        EXPECT_EQ(table->mParty->GetState(), kStatePaying);
        EXPECT_EQ(table->mParty->mState.mTipPlayer, caller);
        EXPECT_EQ(mBusBoy->mState.mItems, 0) << "a check is no load";
        // The caller's table served, as the waitress's checks count, but without points.
        EXPECT_EQ(scores.GetTablesServed(caller), 1);
        EXPECT_EQ(scores.GetTablesServed(1 - caller), 0);
        EXPECT_EQ(scores.GetScore(caller), 0);
        // The score manager lives only for this round of the loop while the bus boy lasts until
        // TearDown, so the pointer is cleared first.
        mBusBoy->mScores = nullptr;
    }
}

// A dirty table the waitress busses before he gets there gives him nothing to take, and a
// party seated there since keeps its food.
TEST_F(PhoneStaffTest, TheBusBoyTakesNothingFromATableBussedBeforeHeCame) {
    TTestEatingStation* table = Table(400, -1);
    table->mState.mDirty = 1;
    mBusBoy->Activate(720, 200, 60.0f, 0);
    mBusBoy->Update(kStep, &mList, mCart.get());
    ASSERT_EQ(mBusBoy->mTarget, table);
    // The table becomes clean while he is already on his way, so what he finds on arrival differs
    // from what he set out for.
    table->ClearPlates();
    TCustomerDef def = mTypes->CreateCustomerDefinition("diner");
    eCustomerColors colours[] = {kCustomerRed, kCustomerBlue};
    TParty party(7, 2, colours, def, 0, -1);
    party.mState.mState = kStateEating;
    table->mParty = &party;
    // Delivered food and a filled plate are what a mistaken clearing would wipe out, so both are
    // set here and compared after his visit.
    table->mState.mFoodDelivered = 1;
    table->mState.mPlates[0] = 2;
    ASSERT_TRUE(RunBusBoy(5.0f, [this] { return mBusBoy->mTarget == nullptr; }));
    EXPECT_EQ(mBusBoy->mState.mItems, 0) << "dishes taken from a clean table";
    EXPECT_EQ(table->mState.mFoodDelivered, 1);
    EXPECT_EQ(table->mState.mPlates[0], 2);
    // The party is a local of this test and ends before the fixture's table does, so the table
    // must let go of it.
    table->mParty = nullptr;
}

TEST_F(PhoneStaffTest, TheHostessKeepsThePodiumChargingAndStopsItWhenSheLeaves) {
    mPodium->Setup(2, 1, 1, 2, 3);
    mHostess->Activate(3.0f);
    TPoint spot = mPodium->GetStandingSpot();
    EXPECT_EQ(mHostess->mState.mPosition.x, float(spot.x) + 5.0f);
    EXPECT_EQ(mHostess->GetSortValue(), spot.y);
    mHostess->Update(0.5f);
    EXPECT_TRUE(mPodium->mState.mCharging);
    EXPECT_EQ(mPodium->mState.mWorker, TPodium::kHostess);
    // With the half second above, the hostess gets 0.5 + 6 * 0.5 = 3.5 s, just past her 3 s. The
    // podium is stepped after her each time, so it sees what she did in that step.
    for (int i = 0; i < 6; ++i) {
        mHostess->Update(0.5f);
        mPodium->Update(0.5f, nullptr);
    }
    EXPECT_FALSE(mHostess->IsActive());
    EXPECT_EQ(mPodium->mState.mWorker, TPodium::kNoWorker);
    EXPECT_FALSE(mPodium->mState.mCharging);
}

// A helper needs its flag and, for the drink server and the hostess, a working station too. Those
// offered fill the slots from the front without gaps: with the drinks off, the hostess moves up to
// slot 1 behind the bus boy.
TEST_F(PhoneStaffTest, AvailabilityAndSlotsFollowTheRestaurantAndTheLevel) {
    struct TCase {
        char const* flags;
        bool drinks, podium;
        int available;
        std::vector<int> slots;
    };
    int const B = TPhoneStation::kBusBoy, D = TPhoneStation::kDrinkServer,
              H = TPhoneStation::kHostess, N = TPhoneStation::kNobody;
    // Without its art the entertainer is never offered.
    std::vector<TCase> const cases = {
        {"busboy=\"1\" drinkserver=\"1\" hostess=\"1\" entertainer=\"1\"", true, true, 3,
         {B, D, H, N}},
        {"busboy=\"1\" drinkserver=\"1\" hostess=\"1\"", false, true, 2, {B, H, N, N}},
        {"drinkserver=\"1\" hostess=\"1\"", true, true, 2, {D, H, N, N}},
        {"busboy=\"1\" drinkserver=\"1\" hostess=\"1\"", false, false, 1, {B, N, N, N}},
        {"hostess=\"1\" entertainer=\"1\"", true, true, 1, {H, N, N, N}},
        {"", true, true, 0, {N, N, N, N}},
    };
    for (TCase const& c : cases) {
        TearDown();
        mList.clear();
        Start(c.flags);
        // Set after Start, which switches the drink station on and would otherwise override the
        // case.
        mDrinks->mState.mEnabled = c.drinks;
        mPodium->mState.mEnabled = c.podium;
        EXPECT_EQ(mBusBoy->Available(), std::string(c.flags).find("busboy") != std::string::npos)
            << c.flags;
        EXPECT_EQ(mPhone->AvailableHelpers(), c.available) << c.flags;
        mPhone->SetButtons(true);
        for (int slot = 0; slot < TPhoneStation::kNumSlots; ++slot) {
            EXPECT_EQ(mPhone->GetSlot(slot), c.slots[size_t(slot)]) << c.flags << " " << slot;
        }
    }
}

TEST_F(PhoneStaffTest, AButtonHandsItsSlotsHelperOverAndTheCallUsesThePhoneUp) {
    mPhone->mState.mEnabled = true;
    mPodium->mState.mEnabled = true;
    mPhone->SetButtons(true);
    std::vector<int> calls;
    // Records the helper instead of calling it. It holds a reference to a local vector, so it may
    // run only within this test.
    mPhone->mCallHandler = [&calls](int helper) { calls.push_back(helper); };
    // Slot 3 is empty because the entertainer is not offered, and -1, 4 and 99 lie outside the
    // four slots; all four must report nobody.
    for (int slot : {0, 2, 3, -1, 4, 99}) {
        mPhone->PhoneButton(slot);
    }
    int const N = TPhoneStation::kNobody;
    EXPECT_EQ(calls, (std::vector<int>{TPhoneStation::kBusBoy, TPhoneStation::kHostess, N, N,
                                       N, N}));
    // A button alone changes nothing: the call acts when its event plays.
    EXPECT_TRUE(mPhone->mState.mEnabled);
    EXPECT_FALSE(mBusBoy->IsActive());

    mPhone->CallHelper(TPhoneStation::kBusBoy, 1);
    EXPECT_TRUE(mBusBoy->IsActive());
    EXPECT_EQ(mBusBoy->mState.mCaller, 1);
    EXPECT_EQ(mBusBoy->mState.mPosition.x, 720);
    EXPECT_EQ(mBusBoy->mState.mPosition.y, 200);
    EXPECT_FLOAT_EQ(mBusBoy->mState.mTimeLeft, 60.0f);
    EXPECT_FALSE(mPhone->mState.mEnabled);
    // The point is the phone's own place from the setup file, so the miss comes from the phone
    // being used up, not from the position.
    EXPECT_FALSE(mPhone->HitTest(0, TPoint(766, 494), nullptr, nullptr));
    EXPECT_FALSE(mPhone->ArrivedAtStation(nullptr, nullptr, nullptr, 0));
    // A level start resets the staff; the phone stays as the level sets it.
    mBusBoy->Reset();
    mPhone->Reset();
    EXPECT_FALSE(mBusBoy->IsActive());
    EXPECT_FALSE(mPhone->mState.mEnabled);

    // Each call uses the phone up, so it has to be enabled again before the next one.
    mPhone->mState.mEnabled = true;
    mPhone->CallHelper(TPhoneStation::kDrinkServer, 0);
    EXPECT_TRUE(mServer->IsActive());
    EXPECT_EQ(mServer->mState.mPosition.x, 600);
    mPhone->mState.mEnabled = true;
    mPhone->CallHelper(N, 0);
    EXPECT_FALSE(mPhone->mState.mEnabled) << "a call of nobody still uses the phone up";
}

TEST_F(PhoneStaffTest, TheWalkingNamesFollowDirectionAndItems) {
    struct TCase {
        TVec2 from, to;
        int direction;
        int items;
        char const* upper;
        char const* lower;
    };
    // A step that changes y counts as forward or backward even when x changes as much: (5, 5) to
    // (4, 6) is forward, not left. With y unchanged x decides, and no movement at all gives right.
    std::vector<TCase> const cases = {
        {TVec2(5, 5), TVec2(4, 6), TWalkingStaff::kForward, 0, "ForwardUpper", "ForwardLower"},
        {TVec2(5, 5), TVec2(6, 4), TWalkingStaff::kBackward, 1, "OneHandBackwardUpper",
         "BackwardLower"},
        {TVec2(5, 5), TVec2(4, 5), TWalkingStaff::kLeft, 2, "TwoHandSideUpperWalk", "SideLower"},
        {TVec2(5, 5), TVec2(6, 5), TWalkingStaff::kRight, 1, "OneHandSideUpperWalk",
         "SideLower"},
        {TVec2(5, 5), TVec2(5, 5), TWalkingStaff::kRight, 0, "SideUpper", "SideLower"},
    };
    for (TCase const& c : cases) {
        int direction = TWalkingStaff::StepDirection(c.from, c.to);
        EXPECT_EQ(direction, c.direction) << c.upper;
        // Items change only the upper body's name: no prefix for none, OneHand for one, TwoHand
        // for two. Left and right share the Side names, and the sideways names end in Walk only
        // when something is carried.
        EXPECT_EQ(std::string(TWalkingStaff::WalkingUpper(direction, c.items).c_str()), c.upper);
        EXPECT_EQ(std::string(TWalkingStaff::WalkingLower(direction).c_str()), c.lower);
    }
}

TEST_F(PhoneStaffTest, TheRecordsRoundTripWithTheTargetByIdAndTheCaller) {
    TTestEatingStation* table = Table(400, 3);
    mBusBoy->Activate(720, 200, 60.0f, 1);
    table->mParty->mState.mState = kStateWantsCheck;
    // About six steps: enough to pick the table and have a path, but too short to reach it, so the
    // snapshot is taken in mid-walk.
    RunBusBoy(0.3f, [] { return false; });
    ASSERT_EQ(mBusBoy->mTarget, table);
    TStateList records;
    mBusBoy->SaveState(records);
    // A copy, because Reset wipes the live state before the comparison.
    TWalkingStaff::TStaffState const saved = mBusBoy->mState;
    size_t const points = mBusBoy->mPathfinder.GetPoints().size();
    mBusBoy->Reset();
    TStateCursor at(records);
    ASSERT_TRUE(mBusBoy->RestoreState(at, &mList));
    // Reading must use up exactly the records that were written; a leftover would shift whatever
    // is stored after them.
    EXPECT_TRUE(at.AtEnd());
    EXPECT_EQ(mBusBoy->mTarget, table);
    EXPECT_EQ(mBusBoy->mState.mCaller, 1);
    EXPECT_EQ(mBusBoy->mState.mPosition.x, saved.mPosition.x);
    EXPECT_EQ(mBusBoy->mPathfinder.GetPoints().size(), points);
    // A table gone since the snapshot is no target.
    std::list<TEatingStation*> none;
    // The first cursor is at its end, so the same records need a new one. Restoring still succeeds
    // when the id matches no table; only the target is dropped.
    TStateCursor again(records);
    ASSERT_TRUE(mBusBoy->RestoreState(again, &none));
    EXPECT_EQ(mBusBoy->mTarget, nullptr);
    EXPECT_EQ(mBusBoy->mState.mTarget, -1);
    // Damaged records fail.
    TStateList empty;
    TStateCursor nothing(empty);
    EXPECT_FALSE(mBusBoy->RestoreState(nothing, &mList));
    // The list holds plain pointers made by SaveState, so the test deletes them, and only after
    // the last cursor has read them.
    for (TStateBufferBase* r : records) {
        delete r;
    }
}

}  // namespace
}  // namespace qztest
