// The computer player on the demo's real levels under Xvfb: what it clicks and whom it seats,
// when it waits, the tutorial's gating, and that it reaches the world only through queued
// events.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/string_table.h"
#include "files/xml_node.h"
#include "levels/level_manager.h"
#include "levels/levels_fixture.h"
#include "levels/restaurant.h"
#include "levels/restaurant_settings.h"
#include "people/autopilot.h"
#include "people/customer.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "people/phone_staff.h"
#include "people/ram_animation.h"
#include "people/yoz.h"
#include "platform/platform.h"
#include "play/event_manager.h"
#include "play/game_data.h"
#include "play/game_event.h"
#include "stations/mop_station.h"
#include "stations/drink_station.h"
#include "stations/chair.h"
#include "stations/eating_station.h"
#include "stations/game_lua_api.h"
#include "support/test_display.h"

namespace {

namespace fs = std::filesystem;

// Fixture for tests that ask the pilot for a decision and read the answer from the queue. Level()
// builds a world, Arrive() and Seated() fill it, and the test then calls Update, MoveWaiter or
// PlaceQueue with mEvents and inspects Events(). Nothing queued reaches the world until
// PlayEvents() runs, so a test can look at the decision and its effect separately. Most
// preconditions are written straight into the mState fields instead of being played out in time.
class AutoPilot : public qztest::LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        mDisplay.reset(new qztest::TTestDisplay());
        // directory_iterator yields just the top-level entries, so the recursive flag is what
        // brings the subfolders along. Without overwrite_existing, fs::copy would throw at the
        // first file name already present in the platform's asset folder.
        fs::path assets = fs::path(QZ_SOURCE_DIR) / "assets";
        for (auto const& entry : fs::directory_iterator(assets)) {
            fs::copy(entry.path(), mPlatform.AssetPath(entry.path().filename().string()),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        Rescan();
        // A fatal failure here leaves SetUp at once, and googletest then skips the test body,
        // though it still runs TearDown.
        ASSERT_TRUE(TPlatform::GetInstance()->GetStringTable()->LoadStringTable("strings.xml"));
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName("prehistoric");
        mSettings->mReplaying = true;  // silent
        mGlobals.ParseFile("config/global.xml");
        TCustomerAnimationManager::Initialize();
        TGameLuaAPI::CreateInstance();
        // The counter is static and would otherwise carry on from the previous test. Level() does
        // not zero it when it builds another world, so the tests compare against GetStationId()
        // and never against literal station numbers.
        IStation::mStationIdCounter = 0;
        mSettings->mGameClock.Reset();
    }
    // Takes things down from the most dependent to the least: the world goes first, while the Lua
    // API, the animations and the display it was built on still exist, and the base fixture goes
    // last.
    void TearDown() override {
        mWorld.reset();
        TGameLuaAPI::DestroyInstance();
        TCustomerAnimationManager::Release();
        TRamAnimation::ClearCache();
        mDisplay.reset();
        LevelsTest::TearDown();
    }

    // The world of a demo level, its tables free and clean for long enough to seat at.
    TGameData& Level(int level) {
        // The level is chosen before the world is built and initialised. Each call throws away the
        // world before it, so tables, parties and pilots fetched earlier must not be used after a
        // second call. The event queue is not touched, which is why tests that loop over Level()
        // also reset mEvents.
        mSettings->SetCurrentLevel(level);
        // Deletes the old world before the new one is constructed. With the next line alone, the
        // new world would be built while the old one was still alive.
        mWorld.reset();
        mWorld.reset(new TGameData(&mGlobals, 0, 1, false));
        // The API was last given a raw pointer to the world that has just been deleted, so it has
        // to be pointed at the new one before anything uses it.
        TGameLuaAPI::GetInstance()->SetGameData(mWorld.get());
        mWorld->InitForLevel(&mGlobals);
        // A running tutorial changes whom the pilot may seat and serve, so it is off unless a test
        // turns it on again.
        mWorld->mTutorial.SetActive(false);
        for (TEatingStation* table : mWorld->mEatingStations) {
            // Five seconds is well past the pilot's default reaction time of 2, so no table is
            // refused for having been free too briefly.
            table->mState.mIdleTime = 5.0f;
        }
        return *mWorld;
    }

    // A copy in the world's own order, as a plain vector for ScoreTable. The tables themselves
    // still belong to the world.
    std::vector<TEatingStation*> Tables() {
        return std::vector<TEatingStation*>(mWorld->mEatingStations.begin(),
                                            mWorld->mEatingStations.end());
    }
    // Finds the nth table, counted from zero, with exactly that many seats. The && lets nth count
    // down only on tables of the right size: with nth = 1 the first match compares 1 with 0, fails
    // and leaves 0, and the second match is returned. When there is none, the failure recorded is
    // not fatal and the caller receives null.
    TEatingStation* TableWithSeats(int seats, int nth = 0) {
        for (TEatingStation* table : mWorld->mEatingStations) {
            if (table->GetSeatCount() == seats && nth-- == 0) {
                return table;
            }
        }
        ADD_FAILURE() << "no table of " << seats << " seats";
        return nullptr;
    }

    // A party that joined the line age seconds ago.
    TParty* Arrive(unsigned short id, std::vector<eCustomerColors> colours, float age = 5.0f) {
        // Builds the party by hand and enters it in both lists, without an arrival event. The two
        // lists are separate: a test that clears mLine takes the party out of the pilot's choice
        // but leaves it in mParties. The default age of 5 seconds is past the reaction time of 2.
        TCustomerSettings types;
        TCustomerDef def = types.CreateCustomerDefinition("villager");
        TParty* party = new TParty(id, int(colours.size()), colours.data(), def, 0, -1);
        party->mState.mAge = age;
        mWorld->mParties.push_back(party);
        mWorld->mLine.push_back(party);
        return party;
    }
    // A party seated at the table the way a seat event seats one, in the given state.
    TParty* Seated(unsigned short id, TEatingStation* table, int state, float stateTime = 3.0f) {
        // Always a red and blue party of two, placed from the table's first seat. State and state
        // time are written after the seating, so they replace whatever the seating set. The
        // default state time of 3 seconds is longer than the reaction time, so work at the table
        // is already due.
        TParty* party = Arrive(id, {kCustomerRed, kCustomerBlue});
        mWorld->HandleSeatParty(0, id, table->GetStationId(), uint8_t(table->GetFirstSeat()));
        EXPECT_EQ(table->mParty, party);
        party->mState.mState = state;
        party->mState.mStateTime = stateTime;
        return party;
    }

    // Returns a copy, so a test can hold on to it while the queue is played or reset. Callers that
    // use at(0) get an exception instead of undefined behaviour if the queue is empty.
    std::vector<TGameEvent> Events() const {
        return std::vector<TGameEvent>(mEvents.Pending().begin(), mEvents.Pending().end());
    }
    // Plays every queued event, the game clock moved past their time.
    void PlayEvents() {
        // A click made at clock 1000 is due at 1032; moving the clock to 1100 makes it due. Events
        // that tests park at 5000 or 9000 stay in the future.
        mSettings->mGameClock.SetTime(mSettings->mGameClock.GetTime() + 100);
        mEvents.PlayCurrentEvents(mWorld.get());
    }

    // What seating could change: the tables' try-outs, parties and chairs, the parties' seats
    // and places and where each customer stands.
    std::string Fingerprint() {
        // One string lets a single comparison cover the whole state, and a failure prints both
        // versions side by side. The line is recorded by its length.
        std::ostringstream out;
        for (TEatingStation* table : mWorld->mEatingStations) {
            out << "T" << table->GetStationId() << ":" << (table->mTryOutParty != nullptr)
                << (table->mParty != nullptr);
            for (TChair* chair : table->mChairs) {
                out << int(chair->IsOccupied());
            }
        }
        for (TParty* party : mWorld->mParties) {
            out << "P" << party->mState.mId << ":" << int(party->mState.mStartSeat) << ","
                << party->mState.mLocation.x << "," << party->mState.mLocation.y << ","
                << party->mState.mTableNumber << "," << party->mState.mState;
            for (TCustomer* customer : party->mCustomers) {
                out << "(" << customer->mState.mSeat << ")";
            }
        }
        out << "L" << mWorld->mLine.size();
        return out.str();
    }

    std::unique_ptr<qztest::TTestDisplay> mDisplay;
    // Each world is given a pointer to this node, so it is declared before mWorld and outlives it.
    TXmlNode mGlobals;
    std::unique_ptr<TGameData> mWorld;
    // Lives as long as the test, not the world. A leftover event of player 0 would block the next
    // decision, so loops reset the queue on each round.
    TEventManager mEvents;
};

TEST(AutoPilotRules, DefaultsResetAndTheMatchingWork) {
    TAutoPilot pilot(1);
    EXPECT_EQ(pilot.mPlayer, 1);
    EXPECT_FLOAT_EQ(pilot.mReactionTime, 2.0f);
    EXPECT_FLOAT_EQ(pilot.mChaining, 0.5f);
    EXPECT_FLOAT_EQ(pilot.mDrinks, 0.5f);
    EXPECT_FLOAT_EQ(pilot.mSeating, 0.5f);
    EXPECT_EQ(pilot.mLastChoice, 15);
    EXPECT_EQ(std::string(pilot.mName.c_str()), "");
    pilot.mReactionTime = 1.0f;
    pilot.mSeating = 0.9f;
    pilot.mTimer = 4.0f;
    pilot.mLastChoice = 3;
    // Reset clears the running state, which is the timer and the last choice, and keeps the
    // tuning: the reaction time stays at 1 and the seating at 0.9, as set above and not as
    // defaulted.
    pilot.Reset();
    EXPECT_EQ(pilot.mTimer, 0.0f);
    EXPECT_EQ(pilot.mLastChoice, 15);
    EXPECT_FLOAT_EQ(pilot.mReactionTime, 1.0f);
    EXPECT_FLOAT_EQ(pilot.mSeating, 0.9f);

    // Indexed by the last choice. 0 and 2 lead to each other, as do 3 and 5, and 4 and 7; from 9
    // upwards each entry is its own index. A change in the order of the work numbers has to be
    // carried into this table as well.
    int const expected[16] = {2, 15, 0, 5, 7, 3, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(gMatchingChoices[i], expected[i]) << "after " << i;
    }
}

TEST_F(AutoPilot, TheWorldOwnsTwoComputerPlayers) {
    TGameData& world = Level(1);
    ASSERT_NE(world.mAutoPilot[0], nullptr);
    ASSERT_NE(world.mAutoPilot[1], nullptr);
    // The index in mAutoPilot equals the player number, and the other tests rely on it when they
    // take pilot 0 and expect events with mPlayer 0.
    EXPECT_EQ(world.mAutoPilot[0]->mPlayer, 0);
    EXPECT_EQ(world.mAutoPilot[1]->mPlayer, 1);
}

TEST_F(AutoPilot, AClickIsAQueuedStationClickDueAfterTheLead) {
    TGameData& world = Level(1);
    TEatingStation* table = TableWithSeats(4);
    Seated(1, table, kStateReadyToOrder);
    mSettings->mGameClock.SetTime(1000);
    // A known start for the static counter: the click must take number 40 and leave 41 for the
    // next event.
    TGameEvent::mEventNumCounter = 40;
    TAutoPilot& pilot = *world.mAutoPilot[0];
    // Already past the reaction time of 2, so this one Update decides. The timer must then be back
    // at zero, which starts the wait for the next decision.
    pilot.mTimer = 3.0f;
    pilot.Update(0.032f, &mEvents, &world);

    std::vector<TGameEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mType, uint32_t(TGameEvent::kStationClick));
    EXPECT_EQ(events[0].mTime, 1032u);
    EXPECT_EQ(events[0].mStationId, table->GetStationId());
    EXPECT_EQ(events[0].mPartyId, 0);
    EXPECT_EQ(events[0].mDetail, 0);
    EXPECT_EQ(events[0].mPlayer, 0);
    EXPECT_TRUE(events[0].mIsLocal);
    EXPECT_EQ(events[0].mEventNum, 40u);
    EXPECT_EQ(TGameEvent::mEventNumCounter, 41u);
    EXPECT_EQ(pilot.mLastChoice, TAutoPilot::kTakeOrder);
    EXPECT_EQ(pilot.mTimer, 0.0f);

    // Played, the click sends her to the table.
    PlayEvents();
    ASSERT_EQ(world.mYoz[0]->GetDestinations().size(), 1u);
    EXPECT_EQ(world.mYoz[0]->GetDestinations().front().mStation, table);
}

TEST_F(AutoPilot, NothingWhileSheWalksOrOneOfItsEventsIsPending) {
    TGameData& world = Level(1);
    TEatingStation* four = TableWithSeats(4);
    Seated(1, four, kStateReadyToOrder);
    Arrive(2, {kCustomerRed, kCustomerBlue});
    TAutoPilot& pilot = *world.mAutoPilot[0];

    // With a destination outstanding she counts as walking, so the order waiting at this same
    // table is not taken.
    world.mYoz[0]->AddDestination(four, &world.mStations, 0);
    EXPECT_FALSE(pilot.MoveWaiter(&mEvents, &world));
    pilot.Update(0.032f, &mEvents, &world);
    EXPECT_TRUE(mEvents.Pending().empty());
    // Clears the destination, so that the refusals below can come from the pending event alone.
    world.mYoz[0]->Reset();

    // Any pending event of its player stops both decisions; the other player's does not.
    for (int type : {TGameEvent::kSeatParty, TGameEvent::kStationClick, TGameEvent::kBenchParty}) {
        // Party 77 does not exist and no station is named, so the event can block only through its
        // player number. The final count of 1 shows that neither decision added anything.
        mEvents.Reset();
        TGameEvent pending;
        pending.mType = uint32_t(type);
        pending.mTime = 5000;
        pending.mPartyId = 77;
        pending.mPlayer = 0;
        mEvents.AddEvent(pending, false);
        EXPECT_FALSE(pilot.MoveWaiter(&mEvents, &world)) << type;
        EXPECT_FALSE(pilot.PlaceQueue(&mEvents, &world)) << type;
        EXPECT_EQ(mEvents.Pending().size(), 1u) << type;
    }
    // The same kind of event for player 1 leaves pilot 0 free to act, so the block is per player
    // and not for the whole queue.
    mEvents.Reset();
    TGameEvent theirs;
    theirs.mType = TGameEvent::kStationClick;
    theirs.mTime = 5000;
    theirs.mPlayer = 1;
    mEvents.AddEvent(theirs, false);
    EXPECT_TRUE(pilot.MoveWaiter(&mEvents, &world));
}

TEST_F(AutoPilot, APartyIsSeatedOnlyAfterTheReactionTimeAtATableFreeForLongerThanIt) {
    // Both limits are strict and use the default reaction time of 2. Age 2.1 with idle 2.1 passes;
    // age 1.9 fails however long the table was free; idle of exactly 2.0 fails even for a party
    // that has waited 5 seconds.
    struct Case {
        float age, idle;
        bool seated;
    } const cases[] = {{1.9f, 5.0f, false}, {2.1f, 2.1f, true}, {2.1f, 1.9f, false},
                       {5.0f, 2.0f, false}};
    for (Case const& c : cases) {
        // A fresh world for each row, since a party from the row before would still be standing in
        // line and could be seated in place of this one.
        TGameData& world = Level(1);
        mEvents.Reset();
        for (TEatingStation* table : world.mEatingStations) {
            table->mState.mIdleTime = c.idle;
        }
        TParty* party = Arrive(1, {kCustomerRed, kCustomerBlue}, c.age);
        bool queued = world.mAutoPilot[0]->PlaceQueue(&mEvents, &world);
        EXPECT_EQ(queued, c.seated) << c.age << " " << c.idle;
        if (queued) {
            std::vector<TGameEvent> events = Events();
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].mType, uint32_t(TGameEvent::kSeatParty));
            EXPECT_EQ(events[0].mPartyId, party->mState.mId);
        }
    }
}

TEST_F(AutoPilot, PartiesHeldPickedUpOrBeingSeatedArePassedOver) {
    TGameData& world = Level(1);
    TParty* held = Arrive(1, {kCustomerRed, kCustomerBlue});
    TParty* picked = Arrive(2, {kCustomerRed, kCustomerBlue});
    TParty* seating = Arrive(3, {kCustomerRed, kCustomerBlue});
    TParty* next = Arrive(4, {kCustomerRed, kCustomerBlue});
    // Each of the first three parties is ruled out in a different way: held, flagged as picked up,
    // or named in a seat event still in the queue. That event belongs to player 1, so it reserves
    // its party and table without stopping pilot 0 altogether.
    world.mHeldParty = held;
    picked->mState.mPickedUp = true;
    TGameEvent other;
    other.mType = TGameEvent::kSeatParty;
    other.mTime = 9000;
    other.mPartyId = seating->mState.mId;
    other.mStationId = TableWithSeats(4)->GetStationId();
    other.mPlayer = 1;
    mEvents.AddEvent(other, false);

    ASSERT_TRUE(world.mAutoPilot[0]->PlaceQueue(&mEvents, &world));
    std::vector<TGameEvent> events = Events();
    ASSERT_EQ(events.size(), 2u);
    // Finds the pilot's event by player, so the test does not depend on how the queue orders the
    // two.
    TGameEvent const& mine = events[0].mPlayer == 0 ? events[0] : events[1];
    EXPECT_EQ(mine.mPartyId, next->mState.mId);
    // The table the other event seats is not offered either.
    EXPECT_EQ(mine.mStationId, TableWithSeats(2)->GetStationId());
}

TEST_F(AutoPilot, TheBigTableIsDroppedForAPartyOfTwo) {
    TGameData& world = Level(1);
    TAutoPilot& pilot = *world.mAutoPilot[0];
    // Both ends of the seating setting, twelve rounds each, because one round could hit the right
    // table by luck if the choice were random. Clearing the line leaves the next party as the only
    // candidate, and as no event is played the small table stays free throughout.
    for (float seating : {0.0f, 1.0f}) {
        pilot.mSeating = seating;
        for (int i = 0; i < 12; ++i) {
            mEvents.Reset();
            Arrive(uint16_t(10 + i), {kCustomerRed, kCustomerBlue});
            ASSERT_TRUE(pilot.PlaceQueue(&mEvents, &world));
            EXPECT_EQ(Events().at(0).mStationId, TableWithSeats(2)->GetStationId());
            world.mLine.clear();
        }
    }
    // A party of three keeps to the tables that hold it: one of the two of four seats.
    mEvents.Reset();
    Arrive(30, {kCustomerRed, kCustomerBlue, kCustomerGreen});
    ASSERT_TRUE(pilot.PlaceQueue(&mEvents, &world));
    // Either table of four is accepted, since this rule settles which tables are offered and not
    // which of the equals wins.
    uint16_t const chosen = Events().at(0).mStationId;
    EXPECT_TRUE(chosen == TableWithSeats(4, 0)->GetStationId() ||
                chosen == TableWithSeats(4, 1)->GetStationId())
        << "station " << chosen;
}

TEST_F(AutoPilot, SeatingZeroChoosesAtRandomAndSeatingOneAlwaysByScore) {
    // Level 5: two tables of two below bigger ones; the one under a taken table scores less.
    TGameData& world = Level(5);
    TEatingStation* small = TableWithSeats(2, 0);
    TEatingStation* otherSmall = TableWithSeats(2, 1);
    TEatingStation* nearest = nullptr;
    for (TEatingStation* table : world.mEatingStations) {
        // Sharing the x coordinate puts the table of four in the same column as the first small
        // table. Seating a party there lowers the score of that small table, and the assertion
        // below confirms this before the draws rely on it.
        if (table->GetSeatCount() == 4 && table->GetLocation().x == small->GetLocation().x) {
            nearest = table;
        }
    }
    ASSERT_NE(nearest, nullptr);
    Seated(1, nearest, kStateEating);
    std::vector<TEatingStation*> tables = Tables();
    TParty* probe = Arrive(2, {kCustomerRed, kCustomerBlue});
    ASSERT_GT(TAutoPilot::ScoreTable(probe, otherSmall, tables),
              TAutoPilot::ScoreTable(probe, small, tables));
    // The probe party was needed only for scoring. It leaves the line so that PlaceQueue sees just
    // the party of each round.
    world.mLine.clear();

    TAutoPilot& pilot = *world.mAutoPilot[0];
    for (float seating : {0.0f, 1.0f}) {
        pilot.mSeating = seating;
        int picked[2] = {0, 0};
        // At seating 0 both tables must turn up at least once. If the two were equally likely,
        // forty draws would miss one of them about twice in 2^40 runs, so the check does not fail
        // by chance in practice. At seating 1 all forty must go to the better table.
        for (int i = 0; i < 40; ++i) {
            mEvents.Reset();
            Arrive(uint16_t(100 + i), {kCustomerRed, kCustomerBlue});
            ASSERT_TRUE(pilot.PlaceQueue(&mEvents, &world));
            uint16_t id = Events().at(0).mStationId;
            ASSERT_TRUE(id == small->GetStationId() || id == otherSmall->GetStationId());
            ++picked[id == small->GetStationId() ? 0 : 1];
            world.mLine.clear();
        }
        if (seating == 0.0f) {
            EXPECT_GT(picked[0], 0);
            EXPECT_GT(picked[1], 0);
        } else {
            EXPECT_EQ(picked[1], 40);
        }
    }
}

// 100 / d^2 between two tables.
float Scale(TEatingStation* a, TEatingStation* b) {
    float dx = float(a->GetLocation().x - b->GetLocation().x);
    float dy = float(a->GetLocation().y - b->GetLocation().y);
    // Nearness weighs by the square: tables 10 apart give 1, tables 20 apart give 0.25. The two
    // must stand in different places, or the distance is zero and the division has no finite
    // result.
    return 100.0f / (dx * dx + dy * dy);
}

TEST_F(AutoPilot, ScoresByNeighboursKindHeartsFitAndDistance) {
    Level(1);
    std::vector<TEatingStation*> tables = Tables();  // two, four, four
    ASSERT_EQ(tables.size(), 3u);
    TEatingStation* two = TableWithSeats(2);
    TEatingStation* four = TableWithSeats(4, 0);
    TEatingStation* empty = TableWithSeats(4, 1);

    TParty* quiet = Arrive(1, {kCustomerRed, kCustomerBlue});
    TParty* noisy = Arrive(2, {kCustomerRed, kCustomerBlue});
    // Parties take their kind from mType, so the test changes it on the party itself and needs no
    // separate customer definition.
    noisy->mType.interaction = 1;
    // Empty neighbours: +10 each, doubled at the table that fits exactly.
    EXPECT_FLOAT_EQ(TAutoPilot::ScoreTable(quiet, four, tables),
                    10.0f * Scale(four, two) + 10.0f * Scale(four, empty));
    // The share of the third table, which stays empty for the rest of the test: 10 for an empty
    // neighbour, doubled because two guests fill the table of two. It is added to each expected
    // score below.
    float const emptyPart = 20.0f * Scale(two, empty);
    EXPECT_FLOAT_EQ(TAutoPilot::ScoreTable(quiet, two, tables),
                    20.0f * Scale(two, four) + emptyPart);

    TParty* neighbour = Seated(3, four, kStateEating);
    struct Case {
        TParty* party;
        int neighbourKind, noiseHearts;
        // The value expected after doubling for the exact fit. A row with 60 therefore stands for
        // 30 from the neighbour, and one with -20 for -10.
        float value;
    } const cases[] = {
        {quiet, 0, 0, 0.0f},    {quiet, 3, 0, 60.0f},  {quiet, 7, 0, -20.0f},
        {noisy, 0, 0, 20.0f},   {noisy, 0, 1, -10.0f}, {noisy, 0, 3, -20.0f},
    };
    for (Case const& c : cases) {
        neighbour->mType.interaction = c.neighbourKind;
        neighbour->mState.mNoiseHearts = c.noiseHearts;
        EXPECT_FLOAT_EQ(TAutoPilot::ScoreTable(c.party, two, tables),
                        c.value * Scale(two, four) + emptyPart)
            << c.party->mType.interaction << " next to " << c.neighbourKind << " losing "
            << c.noiseHearts;
    }
    // A boy flirt next to a girl flirt: +30 on top, then doubled for the exact fit.
    noisy->mType.interaction = 4;
    neighbour->mType.interaction = 5;
    neighbour->mState.mNoiseHearts = 0;
    // 80 is the ordinary 10 plus the flirts' 30, which makes 40, doubled.
    EXPECT_FLOAT_EQ(TAutoPilot::ScoreTable(noisy, two, tables),
                    80.0f * Scale(two, four) + emptyPart);
}

TEST_F(AutoPilot, TheBestSeatIsTheLastThatMatchesAColourElseTheFirst) {
    Level(1);
    TEatingStation* table = nullptr;
    for (TEatingStation* t : Tables()) {
        if (t->GetSeatCount() == 4 && t->GetChairColor(t->GetFirstSeat()) == kCustomerRed) {
            table = t;
        }
    }
    ASSERT_NE(table, nullptr);  // red, blue, green, yellow, around the table
    ASSERT_EQ(table->GetChairColor(table->GetFirstSeat() + 2), kCustomerGreen);
    // Seats are offsets from the table's first seat. Both guests wear the same colour, so a match
    // depends on the chairs covered and not on who takes which. With best off the first seat is
    // returned even though green would match at 2.
    struct Case {
        eCustomerColors colour;
        bool best;
        int seat;
    } const cases[] = {
        {kCustomerPurple, true, 0},
        {kCustomerGreen, true, 2},  // from 1 or from 2 one sits on green
        {kCustomerRed, true, 3},    // from 0, or from 3 round to the first chair
        {kCustomerGreen, false, 0},
    };
    unsigned short id = 1;
    for (Case const& c : cases) {
        TParty* party = Arrive(id++, {c.colour, c.colour});
        EXPECT_EQ(TAutoPilot::ChooseStartSeat(party, table, c.best),
                  table->GetFirstSeat() + c.seat)
            << c.colour << " " << c.best;
    }
}

TEST_F(AutoPilot, UrgentDrinksGoFirstWhateverElseIsOffered) {
    // Four combinations, each in a new world. One heart makes the low party urgent and two hearts
    // do not, and the outcome must be the same whichever way the drinks came into her hands.
    for (bool fromStation : {false, true})
    for (int hearts : {1, 2}) {
        SCOPED_TRACE(fromStation ? "drinks from the station" : "drinks put in her hand");
        TGameData& world = Level(1);
        mEvents.Reset();
        std::vector<TEatingStation*> tables = Tables();
        ASSERT_GE(tables.size(), 2u);
        TParty* ready = Seated(1, tables[0], kStateReadyToOrder);
        // Plenty of hearts, so only the other party can count as urgent.
        ready->mState.mHearts = 10;
        TParty* low = Seated(2, tables[1], kStateReadingMenu);
        low->mState.mHearts = hearts;
        if (fromStation) {
            TDrinkStation& drinks = *world.mDrinkStation;
            drinks.SwitchOn(5.0f, 2);
            drinks.ForceActive();
            ASSERT_TRUE(drinks.ArrivedAtStation(world.mYoz[0], world.mScoreManager, nullptr, 0));
            ASSERT_TRUE(world.mYoz[0]->CarryingItem(kCarryDrinks, 2));
        } else {
            world.mYoz[0]->PickupItem(kCarryDrinks, 0, -1);
        }
        TAutoPilot& pilot = *world.mAutoPilot[0];
        // Raised from the default 0.5 and equal in all four runs, so the hearts alone account for
        // the different results.
        pilot.mDrinks = 1.0f;
        ASSERT_TRUE(pilot.MoveWaiter(&mEvents, &world));
        if (hearts == 1) {
            EXPECT_EQ(Events().at(0).mStationId, tables[1]->GetStationId());
            // An urgent delivery is not recorded as one of the numbered kinds of work, unlike the
            // order in the other branch.
            EXPECT_EQ(pilot.mLastChoice, TAutoPilot::kNoWork);
        } else {
            // Not urgent: the lowest work, the order, comes first.
            EXPECT_EQ(Events().at(0).mStationId, tables[0]->GetStationId());
            EXPECT_EQ(pilot.mLastChoice, TAutoPilot::kTakeOrder);
        }
    }
}

// Work 4: ready drinks are fetched once they have waited longer than the reaction time, for a
// seated party, with a free hand, unless the drink server is at work.
TEST_F(AutoPilot, ReadyDrinksAreFetchedAfterTheReactionTime) {
    TGameData& world = Level(1);
    std::vector<TEatingStation*> tables = Tables();
    ASSERT_FALSE(tables.empty());
    TParty* eating = Seated(1, tables[0], kStateEating);
    // Long past the reaction time, yet an eating party asks for nothing here, so the refusals
    // below concern the drinks alone.
    eating->mState.mStateTime = 10.0f;
    TDrinkStation& drinks = *world.mDrinkStation;
    drinks.SwitchOn(5.0f, 1);
    drinks.ForceActive();
    TAutoPilot& pilot = *world.mAutoPilot[0];
    // Exactly the reaction time is not enough; the comparison is strict.
    drinks.mState.mWaitTime = pilot.mReactionTime;
    EXPECT_FALSE(pilot.MoveWaiter(&mEvents, &world)) << "not yet longer than the reaction time";
    drinks.mState.mWaitTime = pilot.mReactionTime + 0.1f;
    // While the phone's drink server works the station stays ready for him: the drinks are his.
    ASSERT_NE(world.mDrinkServer, nullptr);
    world.mDrinkServer->mState.mActive = true;
    EXPECT_FALSE(pilot.MoveWaiter(&mEvents, &world)) << "drinks fetched beside the drink server";
    world.mDrinkServer->mState.mActive = false;
    ASSERT_TRUE(pilot.MoveWaiter(&mEvents, &world));
    EXPECT_EQ(Events().at(0).mStationId, drinks.GetStationId());
    EXPECT_EQ(pilot.mLastChoice, TAutoPilot::kFetchDrinks);
}

// A request stops the state's clock, so one raised in a state's first seconds is timed from
// when it showed; and after the four-hand power only the hands she can use count as free.
TEST_F(AutoPilot, ARequestIsAnsweredOnceItShowedForTheReactionTime) {
    TGameData& world = Level(1);
    std::vector<TEatingStation*> tables = Tables();
    ASSERT_FALSE(tables.empty());
    TParty* party = Seated(1, tables[0], kStateEating, 0.5f);
    party->mState.mPhotoShown = true;
    party->mState.mRequestLength = 8.0f;
    TAutoPilot& pilot = *world.mAutoPilot[0];
    // The time shown is the request's length minus what is left. Here 8 - 6.1 gives 1.9 seconds,
    // just short of 2; the second try leaves 5.9, so 2.1 seconds have passed. The state time of
    // 0.5 would refuse both if it were the clock used.
    party->mState.mRequestLeft = 8.0f - (pilot.mReactionTime - 0.1f);
    EXPECT_FALSE(pilot.MoveWaiter(&mEvents, &world)) << "shown for less than the reaction time";
    party->mState.mRequestLeft = 8.0f - (pilot.mReactionTime + 0.1f);
    ASSERT_TRUE(pilot.MoveWaiter(&mEvents, &world));
    EXPECT_EQ(Events().at(0).mStationId, tables[0]->GetStationId());
    EXPECT_EQ(pilot.mLastChoice, TAutoPilot::kPhoto);

    // Two items held as the power ended: the raw count still says four, but no hand is free.
    mEvents.Reset();
    TYoz& yoz = *world.mYoz[0];
    ASSERT_TRUE(yoz.PickupItem(kCarryDishes, 0, -1));
    ASSERT_TRUE(yoz.PickupItem(kCarryDishes, 0, -1));
    // Two dishes fill both usable hands, while the raw count of 4 would suggest two more are free.
    // MoveWaiter still finds something to queue, so the check is on which work it chose and not on
    // whether it acted.
    yoz.mState.mActiveHands = 4;
    yoz.mState.mFourHandTime = -1;
    ASSERT_EQ(yoz.UsableHands(), 2);
    ASSERT_TRUE(pilot.MoveWaiter(&mEvents, &world));
    EXPECT_NE(pilot.mLastChoice, TAutoPilot::kPhoto) << "no free hand for the camera";
}

// A wish to have the spill mopped stops the state's clock too: it is timed from when it
// showed, and the computer goes for the mop.
TEST_F(AutoPilot, AWishForTheMopIsAnsweredOnceItShowedForTheReactionTime) {
    TGameData& world = Level(1);
    std::vector<TEatingStation*> tables = Tables();
    ASSERT_FALSE(tables.empty());
    ASSERT_NE(world.mMopStation, nullptr);
    TParty* party = Seated(1, tables[0], kStateWaitingForFood, 0.5f);
    party->mState.mWantsCleanUp = true;
    TAutoPilot& pilot = *world.mAutoPilot[0];
    // This clock counts up, unlike mRequestLeft above: 1.9 seconds is refused and 2.1 accepted,
    // while the state time stays at 0.5. The click goes to the mop station, not to the party's
    // table.
    party->mState.mCleanUpTime = pilot.mReactionTime - 0.1f;
    EXPECT_FALSE(pilot.MoveWaiter(&mEvents, &world)) << "wished for less than the reaction time";
    party->mState.mCleanUpTime = pilot.mReactionTime + 0.1f;
    ASSERT_TRUE(pilot.MoveWaiter(&mEvents, &world));
    EXPECT_EQ(Events().at(0).mStationId, world.mMopStation->GetStationId());
    EXPECT_EQ(pilot.mLastChoice, TAutoPilot::kMop);
}

TEST_F(AutoPilot, AfterAnOrderItHoldsOnWhileAnotherPartyReadsTheMenu) {
    TGameData& world = Level(1);
    std::vector<TEatingStation*> tables = Tables();
    TParty* reading = Seated(1, tables[0], kStateReadingMenu);
    tables[1]->mState.mDirty = 1;
    TAutoPilot& pilot = *world.mAutoPilot[0];
    pilot.mLastChoice = TAutoPilot::kTakeOrder;

    // Below the chaining time of 0.5, so the pilot waits for the menu reader to be ready although
    // a dirty table could be cleared now.
    pilot.mTimer = 0.3f;
    EXPECT_FALSE(pilot.MoveWaiter(&mEvents, &world));
    EXPECT_TRUE(mEvents.Pending().empty());

    // An order to take is taken at once.
    reading->mState.mState = kStateReadyToOrder;
    ASSERT_TRUE(pilot.MoveWaiter(&mEvents, &world));
    EXPECT_EQ(Events().at(0).mStationId, tables[0]->GetStationId());
    EXPECT_EQ(pilot.mLastChoice, TAutoPilot::kTakeOrder);

    // Past the chaining time, other work is done.
    mEvents.Reset();
    // The order just queued left mLastChoice at kTakeOrder, so the hold could apply again. Only
    // the timer, now 0.6 against 0.5, lets the bussing through.
    reading->mState.mState = kStateReadingMenu;
    pilot.mTimer = 0.6f;
    ASSERT_TRUE(pilot.MoveWaiter(&mEvents, &world));
    EXPECT_EQ(Events().at(0).mStationId, tables[1]->GetStationId());
    EXPECT_EQ(pilot.mLastChoice, TAutoPilot::kBusTable);
}

TEST_F(AutoPilot, TablesOfTheOtherZoneAndHiddenTablesAreNotItsWork) {
    TGameData& world = Level(1);
    std::vector<TEatingStation*> tables = Tables();
    tables[0]->mState.mDirty = 1;
    tables[1]->mState.mDirty = 1;
    // Both tables are dirty but each is barred for its own reason, one hidden and one in zone 1.
    // Zone -1 then opens the first to player 0, while the second stays hidden and cannot account
    // for the click.
    tables[1]->mState.mHidden = 1;
    tables[0]->mState.mZone = 1;
    world.mLevelManager->SetTableType(1);
    EXPECT_FALSE(world.mAutoPilot[0]->MoveWaiter(&mEvents, &world));
    tables[0]->mState.mZone = -1;
    ASSERT_TRUE(world.mAutoPilot[0]->MoveWaiter(&mEvents, &world));
    EXPECT_EQ(Events().at(0).mStationId, tables[0]->GetStationId());
}

TEST_F(AutoPilot, ATutorialLetsItSeatOnePartyAndServeOnlyWhatTheStepAllows) {
    TGameData& world = Level(1);
    auto step = [](eTutorialActions action) {
        TTutorialDef def;
        def.mAction = action;
        return def;
    };
    TTutorial& tutorial = world.mTutorial;
    // The order matters: the cases at the end of the test select steps by their index in this
    // list.
    tutorial.mSteps = {step(kTutorialAIPlaceParty), step(kTutorialWaitShort),
                       step(kTutorialOrderTaken), step(kTutorialTableCleared),
                       step(kTutorialWaitLong)};
    tutorial.mCurrentStep = 0;
    tutorial.SetActive(true);
    for (TEatingStation* table : world.mEatingStations) {
        // Far below the reaction time of 2, as are the parties' ages, so a seating here shows that
        // the tutorial waives both waits.
        table->mState.mIdleTime = 0.1f;
    }
    TEatingStation* one = nullptr;
    for (TEatingStation* table : world.mEatingStations) {
        if (table->GetTableNumber() == 1) {
            one = table;
        }
    }
    ASSERT_NE(one, nullptr);
    // No delay in a tutorial: parties that have only just come are seated, at table 1 only.
    Arrive(1, {kCustomerRed, kCustomerBlue}, 0.1f);
    Arrive(2, {kCustomerRed, kCustomerBlue}, 0.1f);
    TAutoPilot& pilot = *world.mAutoPilot[0];
    pilot.Update(0.032f, &mEvents, &world);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].mStationId, one->GetStationId());
    // The step moves on when the seat event is queued; the event itself is played only on the next
    // line.
    EXPECT_EQ(tutorial.GetCurrentStep(), 1);
    PlayEvents();
    ASSERT_NE(one->mParty, nullptr);
    // The remaining tables are again just as free as when the first party was accepted, so the
    // second party is not refused over idle time.
    for (TEatingStation* table : world.mEatingStations) {
        table->mState.mIdleTime = 0.1f;
    }
    pilot.Update(0.032f, &mEvents, &world);
    EXPECT_TRUE(mEvents.Pending().empty()) << "a second party seated";

    // The step decides the service: an order only while orders are taught, bussing only
    // while clearing is.
    TEatingStation* other = one == Tables()[0] ? Tables()[1] : Tables()[0];
    one->mParty->mState.mState = kStateReadyToOrder;
    one->mParty->mState.mStateTime = 3.0f;
    other->mState.mDirty = 1;
    other->mState.mIdleTime = 0;
    struct Case {
        int step;
        IStation* clicked;
    } const cases[] = {{1, nullptr}, {2, one}, {3, other}, {4, nullptr}};
    for (Case const& c : cases) {
        mEvents.Reset();
        tutorial.mCurrentStep = c.step;
        // Forgets the order chosen at step 2, which could otherwise influence the choice at step
        // 3. Order and dirty table are present in all four cases, so only the step decides between
        // them.
        pilot.Reset();
        bool queued = pilot.MoveWaiter(&mEvents, &world);
        EXPECT_EQ(queued, c.clicked != nullptr) << "step " << c.step;
        // The expectation above is not fatal, so this guard keeps a mismatch from reading an empty
        // queue or a null station.
        if (queued && c.clicked) {
            EXPECT_EQ(Events().at(0).mStationId, c.clicked->GetStationId()) << c.step;
        }
    }
}

TEST_F(AutoPilot, ChoosingASeatChangesNothingAndARefusedSeatLeavesNothingBehind) {
    TGameData& world = Level(1);
    TParty* party = Arrive(1, {kCustomerBlue, kCustomerRed});
    TAutoPilot& pilot = *world.mAutoPilot[0];
    pilot.mSeating = 1.0f;  // scored, so the best seat is looked for
    std::string before = Fingerprint();
    ASSERT_TRUE(pilot.PlaceQueue(&mEvents, &world));
    // The pilot has weighed tables and seats by now, yet no try-out, seat or position may differ.
    // The queued event is its only trace.
    EXPECT_EQ(Fingerprint(), before);
    std::vector<TGameEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mType, uint32_t(TGameEvent::kSeatParty));
    TEatingStation* table = TableWithSeats(2);
    EXPECT_EQ(events[0].mStationId, table->GetStationId());

    // The table is taken before the seat plays: the party stays in line and nothing tries out.
    table->mState.mDirty = 1;
    PlayEvents();
    EXPECT_EQ(table->mParty, nullptr);
    EXPECT_EQ(table->mTryOutParty, nullptr);
    EXPECT_EQ(world.mLine.front(), party);
    for (TEatingStation* t : world.mEatingStations) {
        EXPECT_EQ(t->mTryOutParty, nullptr);
    }

    // It tries again once the table is clean.
    table->mState.mDirty = 0;
    table->mState.mIdleTime = 5.0f;
    // This also shows that the refused event has left the queue: a pending seat event of player 0
    // would make PlaceQueue return false.
    ASSERT_TRUE(pilot.PlaceQueue(&mEvents, &world));
    PlayEvents();
    EXPECT_EQ(table->mParty, party);
    EXPECT_TRUE(world.mLine.empty());
}

}  // namespace
