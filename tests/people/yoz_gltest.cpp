// The waitress in the level world of the demo restaurant under Xvfb, with the platform on a
// hand-driven timer: a station click sends her along a path around the tables to the
// station's standing spot; the arrival protocol on a station that records its calls; her
// hands, power-ups, pause, idle choices and snapshots; her entry in the game's Lua state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/task.h"
#include "files/string_table.h"
#include "files/xml_node.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "levels/levels_fixture.h"
#include "levels/restaurant_settings.h"
#include "lua/lua_memory.h"
#include "lua/script.h"
#include "people/customer_animations.h"
#include "people/pathfinder.h"
#include "people/ram_animation.h"
#include "people/yoz.h"
#include "platform/platform.h"
#include "play/game_data.h"
#include "sound/sound.h"
#include "stations/food_station.h"
#include "stations/game_lua_api.h"
#include "stations/table.h"
#include "support/test_display.h"
#include "support/test_support.h"

// Points compare and print by their coordinates.
static bool operator==(TPoint const& a, TPoint const& b) { return a.x == b.x && a.y == b.y; }
// Both operators stand outside the anonymous namespace, next to the global TPoint, so that gtest's
// templates find them by argument-dependent lookup. Without the printer a failed EXPECT_EQ on
// points would show raw bytes.
static std::ostream& operator<<(std::ostream& out, TPoint const& p) {
    return out << "(" << p.x << ", " << p.y << ")";
}

namespace {

namespace fs = std::filesystem;

// One play step in seconds. The movement tests count on it: 300 px a second times 1/60 is 5 px a
// step, and 10 px under a doubling dash.
float const kStep = 1.0f / 60.0f;

// A station the test places anywhere; it records what the waitress does to it.
class TRecordingStation : public IStation {
public:
    // The spot is given in world pixels and is the same for both players; the shift for player 1
    // is added by the waitress, not by the station.
    explicit TRecordingStation(TPoint spot) : mSpot(spot) {}
    TPoint GetStandingSpot() override { return mSpot; }
    bool HitTest(int, TPoint const&, TTutorial*, unsigned char*) override { return false; }
    // Records the call before answering, so a refused arrival is counted too. The detail is
    // widened to int, which lets gtest print 7 as a number and not as a control character.
    bool ArrivedAtStation(TYoz* yoz, TScoreManager*, TTutorial*, unsigned char detail) override {
        mArrivals.push_back(std::make_pair(yoz, int(detail)));
        return mAccept;
    }
    void LeavingStation(TYoz* yoz) override { mLeavings.push_back(yoz); }
    void SaveState(TStateList&) override {}
    // Reads nothing from the cursor, which matches SaveState writing nothing; reading here would
    // shift the records that follow.
    bool RestoreState(TStateCursor&) override { return true; }
    int GetSortValue() override { return 0; }
    void Draw() override {}

    TPoint mSpot;
    // The answer to the next arrival. A test sets it to false before she gets there to see the
    // rest of her queue dropped.
    bool mAccept = true;
    // One entry for each arrival, in order, with the detail byte that was given when the visit was
    // queued.
    std::vector<std::pair<TYoz*, int>> mArrivals;
    std::vector<TYoz*> mLeavings;
};

// Stands in for the demo's own script. Lua counts from 1, so yozs[1] is player 0. The stations
// table starts empty, and a station has a handler only when a test writes one into it.
char const kGameApi[] =
    "stations = {}\n"
    "yozs = { {} }\n"
    "entered = {}\n"
    "function CreateStation(id) end\n"
    "function DestroyStation(id) end\n";

// Fixture with the demo's assets and settings but no world yet. The world is built by the first
// call of World() or Yoz(), so a test that removes assets or changes settings has to do so before
// that call.
class Waitress : public qztest::LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        mDisplay.reset(new qztest::TTestDisplay());
        fs::path assets = fs::path(QZ_SOURCE_DIR) / "assets";
        // Copies the demo's assets into the platform's own asset folder, where a test can delete
        // or replace files without touching the source tree.
        for (auto const& entry : fs::directory_iterator(assets)) {
            fs::copy(entry.path(), mPlatform.AssetPath(entry.path().filename().string()),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        // Has to follow the copy, which overwrites existing files and would put a script of the
        // same name back in place.
        mPlatform.WriteAsset("scripts/gameapi.lua", kGameApi);
        Rescan();
        ASSERT_TRUE(TPlatform::GetInstance()->GetStringTable()->LoadStringTable("strings.xml"));
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        // The restaurant is chosen by name, so the list must have been parsed by the line above.
        mSettings->SetCurrentRestaurantByName("prehistoric");
        mSettings->SetCurrentLevel(1);
        mSettings->mReplaying = true;  // silent
        mGlobals.ParseFile("config/global.xml");
        TCustomerAnimationManager::Initialize();
        // Created before any world exists, because World() hands the new level data to this
        // instance.
        TGameLuaAPI::CreateInstance();
        // Starts station ids afresh for each test, so they do not depend on how many stations
        // earlier tests made.
        IStation::mStationIdCounter = 0;
    }
    void TearDown() override {
        // The world goes first, while the Lua interface, the animations and the display it was
        // built on still exist; the rest follows in the reverse order of SetUp.
        mWorld.reset();
        TGameLuaAPI::DestroyInstance();
        TCustomerAnimationManager::Release();
        TRamAnimation::ClearCache();
        mDisplay.reset();
        LevelsTest::TearDown();
    }

    // Builds the level on the first call and returns the same one until mWorld is reset; the next
    // call then builds a new level under the settings of that moment.
    TGameData& World() {
        if (!mWorld) {
            mWorld.reset(new TGameData(&mGlobals, 0, 1, false));
            // The Lua interface gets the level data before InitForLevel, so it already knows the
            // world while the level is being set up.
            TGameLuaAPI::GetInstance()->SetGameData(mWorld.get());
            mWorld->InitForLevel(&mGlobals);
        }
        return *mWorld;
    }
    TYoz& Yoz() { return *World().mYoz[0]; }

    // One play step of the waitress as the play step runs it.
    bool Step(TYoz& yoz, float dt = kStep) {
        // Passes the level's own lists, so a waitress built by a test outside the world still
        // finds the same stations. The result is true on an arrival that leaves another visit
        // queued and false on the last one.
        TGameData& world = World();
        return yoz.Update(dt, &world.mStations, &world.mEatingStations, world.mScoreManager,
                          &world.mTutorial);
    }
    // Steps until her queue is empty; the number of steps, -1 when it never emptied.
    int WalkOut(TYoz& yoz, int limit = 2000) {
        // Steps first and looks afterwards, so an already empty queue gives 1, not 0. Callers can
        // therefore test for a result above 0. The limit of 2000 steps is about 33 seconds of
        // play.
        for (int steps = 1; steps <= limit; ++steps) {
            Step(yoz);
            if (yoz.GetDestinations().empty()) {
                return steps;
            }
        }
        return -1;
    }
    // Adds a recording station to the world's list, as a station of the level.
    TRecordingStation& Place(TPoint spot) {
        // The vector holds pointers, so the returned reference stays valid when later stations
        // make it grow. The fixture keeps ownership; the world's list gets only the raw pointer.
        mStations.emplace_back(new TRecordingStation(spot));
        World().mStations.push_back(mStations.back().get());
        return *mStations.back();
    }
    // Cuts the fraction off: 399.9 becomes 399. A comparison with a whole-pixel spot therefore
    // fails if she stops even slightly short of it.
    static TPoint At(TVec2 p) { return TPoint(int(p.x), int(p.y)); }

    std::unique_ptr<qztest::TTestDisplay> mDisplay;
    TXmlNode mGlobals;
    // Null until World() is first called.
    std::unique_ptr<TGameData> mWorld;
    std::vector<std::unique_ptr<TRecordingStation>> mStations;
};

TEST_F(Waitress, ConstructionReadsTheTuningTheStartSpotAndHerArt) {
    TYoz& yoz = Yoz();
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    TVec2 start = places->GetLocation(TRestaurantSettings::kYoz1, 0);
    EXPECT_EQ(At(yoz.mState.mPosition), At(start));
    // The speed is a base of 300 px a second scaled by the career tuning, so the expected value is
    // computed from the tuning and not written out.
    EXPECT_FLOAT_EQ(yoz.mState.mBaseSpeed,
                    300.0f * places->GetCareerTuning(TRestaurantSettings::kYozSpeed));
    // This 1 comes from the configuration document: the waitress built without one further down
    // has 0.
    EXPECT_EQ(yoz.mState.mHighChairBoost, 1);
    // -1 stands for no station, here and in the Lua field currentStation.
    EXPECT_EQ(yoz.mState.mCurrentStation, -1);
    EXPECT_EQ(World().mYoz[1], nullptr);
    // The sort value lies 10 px below her position and is cut to a whole number after the
    // addition.
    EXPECT_EQ(yoz.GetSortValue(), int(start.y + 10.0f));
    // The restaurant has no dishes of its own: the common art.
    ASSERT_TRUE(yoz.GetProp(kCarryDishes));
    EXPECT_EQ(yoz.GetProp(kCarryDishes)->GetWidth(),
              TTexture::Get("accessories/dirty_dishes", 0)->GetWidth());
    EXPECT_TRUE(yoz.GetProp(kCarryTicket));
    EXPECT_FALSE(yoz.GetProp(kCarryFood));
    ASSERT_NE(yoz.GetSpeechText(), nullptr);
    // Without a configuration document the defaults hold.
    TYoz bare(nullptr, &World(), false, 0, false);
    EXPECT_FLOAT_EQ(bare.mState.mBaseSpeed,
                    300.0f * places->GetCareerTuning(TRestaurantSettings::kYozSpeed));
    EXPECT_EQ(bare.mState.mHighChairBoost, 0);
}

TEST_F(Waitress, WithoutTheBubbleSheHasNoSpeechTextAndWithoutTheAvatarASmallHeadShot) {
    // The files have to go before the first Yoz(), which builds the level and loads her art. The
    // rescan makes the platform notice that they are missing.
    fs::remove(mPlatform.AssetPath("ui/bubbles/request_bubble.png"));
    fs::remove(mPlatform.AssetPath("ui/hud/avatar-base_purple.png"));
    Rescan();
    TYoz& yoz = Yoz();
    ASSERT_TRUE(yoz.GetHeadShot());
    // Without the avatar picture she still gets a head shot, of 50 by 50 pixels, so callers need
    // not deal with a null one.
    EXPECT_EQ(yoz.GetHeadShot()->GetWidth(), 50u);
    EXPECT_EQ(yoz.GetHeadShot()->GetHeight(), 50u);
    EXPECT_EQ(yoz.GetSpeechText(), nullptr);
    // The speech timer runs even though there is no text to show: it starts at 3 seconds, and a
    // step of one second leaves 2.
    yoz.TriggerSpeech("hello");
    EXPECT_FLOAT_EQ(yoz.mState.mSpeechTime, 3.0f);
    Step(yoz, 1.0f);
    EXPECT_FLOAT_EQ(yoz.mState.mSpeechTime, 2.0f);
}

TEST_F(Waitress, AStationClickSendsHerAroundTheTablesToItsStandingSpot) {
    TGameData& world = World();
    ASSERT_FALSE(world.mTables.empty());
    for (TTable* table : world.mTables) {
        SCOPED_TRACE("table " + std::to_string(table->GetStationId()));
        TYoz& yoz = Yoz();
        // Puts her back at her start, so each table is approached from the same place and not from
        // the table before it.
        yoz.Reset();
        TVec2 from = yoz.mState.mPosition;
        // Goes through the world's click handler for player 0 instead of calling AddDestination,
        // so the lookup of the station by its id is covered as well.
        world.HandleStationClickEvent(0, table->GetStationId(), 3);
        ASSERT_EQ(yoz.GetNextDestination(), table);
        // The path is planned by the click itself, before any step has run.
        ASSERT_FALSE(yoz.GetPathfinder().GetPoints().empty());
        bool arrived = false;
        bool onOpenGround = false;
        TVec2 last = from;
        // 3000 steps of 5 px allow a path of 15000 px, so running out of them means that she is
        // stuck.
        for (int i = 0; i < 3000 && !arrived; ++i) {
            Step(yoz);
            TVec2 p = yoz.mState.mPosition;
            // 5 px a step, and once on open ground never onto a blocked square.
            EXPECT_LE(std::hypot(p.x - last.x, p.y - last.y), 5.01f);
            bool blocked = TPathfinder::IsBlocked(TPathfinder::pointToIndex(At(p)));
            EXPECT_FALSE(blocked && onOpenGround) << At(p).x << "," << At(p).y;
            // Stays true once set. Her start may lie on a blocked square, so blocked squares count
            // as errors only after she has stood on an open one.
            onOpenGround = onOpenGround || !blocked;
            last = p;
            arrived = yoz.GetDestinations().empty();
        }
        ASSERT_TRUE(arrived);
        TPoint spot = table->GetStandingSpot();
        // A standing spot on a blocked square need not be reached to the pixel, so the position is
        // compared only for open spots. The arrival itself is checked for every table.
        if (!TPathfinder::IsBlocked(TPathfinder::pointToIndex(spot))) {
            EXPECT_EQ(At(yoz.mState.mPosition), spot);
        }
        EXPECT_EQ(yoz.mState.mCurrentStation, table->GetStationId());
        EXPECT_EQ(yoz.mState.mFacing, TYoz::kFacingDown);
    }
}

TEST_F(Waitress, PlayerOneStandsOneSquareLeftOfAndAbovePlayerZero) {
    TGameData& world = World();
    TYoz second(&mGlobals, &world, false, 1, false);
    // This second waitress is not in world.mYoz, so nothing but the test steps her; Reset puts her
    // on player 1's start.
    second.Reset();
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    EXPECT_EQ(At(second.mState.mPosition), At(places->GetLocation(TRestaurantSettings::kYoz2, 0)));
    TRecordingStation& station = Place(TPoint(400, 300));
    // One square is 10 px, so x goes from 400 to 390 for player 1 and stays at 400 for player 0.
    // The shift in y shows in the final position below.
    EXPECT_EQ(second.OffsetStandPoint(TPoint(400, 300)).x, 390);
    EXPECT_EQ(Yoz().OffsetStandPoint(TPoint(400, 300)).x, 400);
    // Both queue the same station and walk one after the other; each WalkOut steps only the
    // waitress it is given.
    Yoz().AddDestination(&station, &world.mStations, 0);
    second.AddDestination(&station, &world.mStations, 0);
    ASSERT_GT(WalkOut(Yoz()), 0);
    ASSERT_GT(WalkOut(second), 0);
    EXPECT_EQ(At(Yoz().mState.mPosition), TPoint(400, 300));
    EXPECT_EQ(At(second.mState.mPosition), TPoint(390, 290));
}

TEST_F(Waitress, ArrivalHandsOverToTheStationAndARefusalEmptiesTheQueue) {
    TGameData& world = World();
    TYoz& yoz = Yoz();
    TRecordingStation& a = Place(TPoint(400, 300));
    TRecordingStation& b = Place(TPoint(450, 300));
    TRecordingStation& c = Place(TPoint(500, 300));
    // The details 7 and 8 differ so that the recorded arrivals show which click each visit came
    // from.
    world.HandleStationClickEvent(0, a.GetStationId(), 7);
    world.HandleStationClickEvent(0, b.GetStationId(), 8);
    EXPECT_TRUE(yoz.IsStationQueued(&b));
    EXPECT_FALSE(yoz.IsStationQueued(&c));
    // The second click only queues: her path still leads to the first station.
    EXPECT_EQ(At(yoz.GetPathfinder().GetDestPoint()), TPoint(400, 300));
    int steps = 0;
    bool result = false;
    // Stops on the very step that reaches a, so result holds what that step returned and b has not
    // been approached yet.
    while (a.mArrivals.empty() && steps++ < 2000) {
        result = Step(yoz);
    }
    ASSERT_EQ(a.mArrivals.size(), 1u);
    EXPECT_EQ(a.mArrivals[0].first, &yoz);
    EXPECT_EQ(a.mArrivals[0].second, 7);
    EXPECT_TRUE(result);  // another station still queued
    // Setting off to b tells a that she leaves it; b is now planned.
    ASSERT_EQ(a.mLeavings.size(), 1u);
    EXPECT_EQ(a.mLeavings[0], &yoz);
    EXPECT_EQ(At(yoz.GetPathfinder().GetDestPoint()), TPoint(450, 300));
    // Set while she is on her way, since the station is asked only when she gets there.
    b.mAccept = false;
    world.HandleStationClickEvent(0, c.GetStationId(), 9);
    // The queue runs empty here because of the refusal: c was still waiting behind b.
    ASSERT_GT(WalkOut(yoz), 0);
    ASSERT_EQ(b.mArrivals.size(), 1u);
    EXPECT_EQ(b.mArrivals[0].second, 8);
    // b refused: c is never visited.
    EXPECT_TRUE(c.mArrivals.empty());
    // A refusal does not undo the arrival: she stands at b, and b is her current station.
    EXPECT_EQ(yoz.mState.mCurrentStation, b.GetStationId());
    // The next click leaves b.
    world.HandleStationClickEvent(0, a.GetStationId(), 0);
    // No step has run since the click. With an empty queue the click sets her off at once, and b
    // is told right then.
    EXPECT_EQ(b.mLeavings.size(), 1u);
}

TEST_F(Waitress, AQueuedStationNoLongerInTheListsEmptiesTheQueue) {
    TGameData& world = World();
    TYoz& yoz = Yoz();
    TRecordingStation& a = Place(TPoint(400, 300));
    TRecordingStation& b = Place(TPoint(450, 300));
    yoz.AddDestination(&a, &world.mStations, 0);
    yoz.AddDestination(&b, &world.mStations, 0);
    // Her queue still holds the pointer. She must check it against the lists before calling the
    // station, since a station that has left them may already be deleted.
    world.mStations.remove(&a);
    ASSERT_GT(WalkOut(yoz), 0);
    EXPECT_TRUE(a.mArrivals.empty());
    // b is still in the level, yet its visit is lost as well: the whole queue goes, not just the
    // missing entry.
    EXPECT_TRUE(b.mArrivals.empty());
    EXPECT_EQ(yoz.mState.mCurrentStation, -1);
}

TEST_F(Waitress, AFoodStationIsOneOfHersAndItsDishGoesOnHerTray) {
    TGameData& world = World();
    TYoz& yoz = Yoz();
    ASSERT_FALSE(world.mFoodStations.empty());
    TFoodStation* food = world.mFoodStations.back();
    // Food stations are not in the level's station list, only in hers.
    EXPECT_EQ(std::find(world.mStations.begin(), world.mStations.end(), food),
              world.mStations.end());
    // Her lookups cover both the list passed in and the level's food stations; without the second,
    // a click on a dish could not be resolved.
    EXPECT_TRUE(yoz.ValidStation(food, &world.mStations));
    EXPECT_EQ(yoz.FindStation(food->GetStationId(), &world.mStations), food);
    TFoodStation stray(TPoint(430, 132), TVec2(430, 196), false);
    // Being a food station is not enough: this one is in no list, so it is not valid, and a search
    // by its id gives null.
    EXPECT_FALSE(yoz.ValidStation(&stray, &world.mStations));
    EXPECT_EQ(yoz.FindStation(stray.GetStationId(), &world.mStations), nullptr);

    // Clicked with a dish for table 4 on it: she walks there and takes it on her tray.
    food->PlaceOrder(0, 4, 1);
    world.HandleStationClickEvent(0, food->GetStationId(), 0);
    ASSERT_EQ(yoz.GetNextDestination(), food);
    ASSERT_GT(WalkOut(yoz), 0);
    EXPECT_EQ(yoz.mState.mCurrentStation, food->GetStationId());
    // Taking the dish leaves the station inactive, so the same order cannot be picked up twice.
    EXPECT_FALSE(food->IsActive());
    TYoz::THandState const& hand = yoz.mState.mHands[0];
    EXPECT_EQ(hand.mKind, kCarryFood);
    EXPECT_EQ(hand.mParam, 4);
    EXPECT_EQ(hand.mExtra, 1);
    EXPECT_NE(hand.mTray, nullptr);
    // Other items have no tray; a drop moves the tray down with its dish.
    yoz.DropItem(kCarryFood, 4, nullptr);
    ASSERT_TRUE(yoz.PickupItem(kCarryTicket, 2, -1));
    ASSERT_TRUE(yoz.PickupItem(kCarryFood, 3, -1));
    // The ticket took slot 0, which held the dish with its tray a moment ago. The tray must not
    // stay behind with the slot.
    EXPECT_EQ(yoz.mState.mHands[0].mTray, nullptr);
    yoz.DropItem(kCarryTicket, 2, nullptr);
    EXPECT_EQ(yoz.mState.mHands[0].mKind, kCarryFood);
    EXPECT_EQ(yoz.mState.mHands[0].mTray, hand.mTray);
    // The slot the dish moved out of is cleared completely, its tray included.
    EXPECT_EQ(yoz.mState.mHands[1].mTray, nullptr);
}

TEST_F(Waitress, AStationClickedThreeTimesIsVisitedThreeTimesInARow) {
    TGameData& world = World();
    TYoz& yoz = Yoz();
    TRecordingStation& a = Place(TPoint(400, 300));
    for (int i = 0; i < 3; ++i) {
        // The details 0, 1 and 2 tell the three visits to the same station apart.
        yoz.AddDestination(&a, &world.mStations, uint8_t(i));
    }
    for (int i = 0; i < 2000 && a.mArrivals.empty(); ++i) {
        // The queue must not run empty before the first arrival; repeated clicks may not be merged
        // or dropped on the way.
        ASSERT_FALSE(yoz.GetDestinations().empty());
        Step(yoz);
    }
    ASSERT_EQ(a.mArrivals.size(), 1u);
    // Each later visit is a path of no length that ends on the next step.
    EXPECT_TRUE(Step(yoz));
    EXPECT_EQ(a.mArrivals.size(), 2u);
    EXPECT_FALSE(Step(yoz));
    ASSERT_EQ(a.mArrivals.size(), 3u);
    EXPECT_EQ(a.mArrivals[2].second, 2);
    EXPECT_TRUE(yoz.GetDestinations().empty());
    // Setting off for the second and the third visit each counts as leaving the station, although
    // she does not move. After the last visit she stays, so there is no third call.
    EXPECT_EQ(a.mLeavings.size(), 2u);
}

TEST_F(Waitress, HandsPackAtTheFrontAndDropsMatchTheirParam) {
    TYoz& yoz = Yoz();
    // Two hands normally.
    EXPECT_TRUE(yoz.PickupItem(kCarryTicket, 4, 40));
    EXPECT_TRUE(yoz.PickupItem(kCarryDishes, 5, -1));
    // Both hands are full, so the pick-up is refused and her hands stay as they are.
    EXPECT_FALSE(yoz.PickupItem(kCarryDrinks, 1, -1));
    EXPECT_EQ(yoz.GetCurrentAnim(), "TwoHandForward");
    int extra = 0;
    // The return value is the param of the dropped item, and the extra is written through the
    // pointer. Callers that do not need it pass null.
    EXPECT_EQ(yoz.DropItem(kCarryTicket, 4, &extra), 4);
    EXPECT_EQ(extra, 40);
    // The dishes have moved from slot 1 to slot 0. Held items fill the slots from the front
    // without gaps, which the helper hands below depend on.
    EXPECT_EQ(yoz.mState.mHands[0].mKind, kCarryDishes);
    EXPECT_EQ(yoz.DropItem(kCarryDishes, -1, nullptr), 5);
    EXPECT_FALSE(yoz.HasItem());
    EXPECT_EQ(yoz.GetCurrentAnim(), "IdleForward");

    // With four hands: ticket, food, dishes; the food dropped packs {ticket, dishes}.
    yoz.Get4HandPower(10.0f);
    EXPECT_EQ(yoz.mState.mActiveHands, 4);
    EXPECT_TRUE(yoz.PickupItem(kCarryTicket, 1, -1));
    EXPECT_TRUE(yoz.PickupItem(kCarryFood, 2, -1));
    EXPECT_TRUE(yoz.PickupItem(kCarryDishes, 3, -1));
    // Slots 0 and 1 are her own hands and slots 2 and 3 the helper's. Three items thus put one
    // into the helper's hands, and the pointer leads to slot 2.
    EXPECT_EQ(yoz.NumHelperHands(), 1);
    EXPECT_EQ(yoz.HelperHandStates(), &yoz.mState.mHands[2]);
    EXPECT_EQ(yoz.DropItem(kCarryFood, -1, nullptr), 2);
    EXPECT_EQ(yoz.mState.mHands[0].mKind, kCarryTicket);
    EXPECT_EQ(yoz.mState.mHands[1].mKind, kCarryDishes);
    EXPECT_EQ(yoz.mState.mHands[2].mKind, kCarryNothing);
    // A freed slot is reset to no kind and a param of -1, so an old table number cannot match
    // later.
    EXPECT_EQ(yoz.mState.mHands[2].mParam, -1);
    // With only two items left the helper holds nothing, and the pointer is null even though four
    // hands are still active.
    EXPECT_EQ(yoz.HelperHandStates(), nullptr);

    // Drops by param: -1 takes the first of the kind, a table number only that table's.
    EXPECT_TRUE(yoz.PickupItem(kCarryDishes, 7, -1));
    EXPECT_EQ(yoz.NumCarrying(kCarryDishes), 2);
    EXPECT_EQ(yoz.DropItem(kCarryDishes, 7, nullptr), 7);
    EXPECT_TRUE(yoz.CarryingItem(kCarryDishes, 3));
    EXPECT_FALSE(yoz.CarryingItem(kCarryDishes, 7));
    // She holds dishes for table 3 only, so asking for 9 gives -1 and drops nothing.
    EXPECT_EQ(yoz.DropItem(kCarryDishes, 9, nullptr), -1);
    EXPECT_TRUE(yoz.PickupItem(kCarryDishes, 8, -1));
    // She holds dishes for 3 and 8 at this point; -1 takes the one nearer the front, which is 3.
    EXPECT_EQ(yoz.DropItem(kCarryDishes, -1, nullptr), 3);
    EXPECT_EQ(yoz.DropItem(kCarryMop, -1, nullptr), -1);
    // The prop follows the kind.
    EXPECT_EQ(yoz.mState.mHands[0].mProp, yoz.GetProp(kCarryTicket).get());
}

TEST_F(Waitress, FourHandsRunningOutStayUntilSheHoldsTwo) {
    TYoz& yoz = Yoz();
    // Half a second of power, less than the single step of one second below, which takes the timer
    // under zero.
    yoz.Get4HandPower(0.5f);
    ASSERT_TRUE(yoz.PickupItem(kCarryTicket, 1, -1));
    ASSERT_TRUE(yoz.PickupItem(kCarryTicket, 2, -1));
    ASSERT_TRUE(yoz.PickupItem(kCarryTicket, 3, -1));
    Step(yoz, 1.0f);  // the power runs out
    EXPECT_LT(yoz.mState.mFourHandTime, 0);
    // A further step with the timer already run out: three items do not fit into two hands, so the
    // four hands have to stay.
    Step(yoz, kStep);
    EXPECT_EQ(yoz.mState.mActiveHands, 4);
    // Four active hands, a free fourth slot, and still no pick-up.
    EXPECT_FALSE(yoz.PickupItem(kCarryDishes, 4, -1));
    EXPECT_EQ(yoz.NumActiveHands(), 3);
    // Dropping the item alone does not change the number of hands; the next step sees two items
    // and goes back to two.
    EXPECT_EQ(yoz.DropItem(kCarryTicket, 1, nullptr), 1);
    Step(yoz, kStep);
    EXPECT_EQ(yoz.mState.mActiveHands, 2);
    // The tickets for 2 and 3 moved into slots 0 and 1, so nothing is lost when the helper goes.
    EXPECT_TRUE(yoz.CarryingItem(kCarryTicket, 3));
}

TEST_F(Waitress, ADashDoublesHerSpeedForItsUnpausedSteps) {
    TGameData& world = World();
    TYoz& yoz = Yoz();
    // Set directly, so that the x values below are easy to follow: she starts at 100 and walks
    // right along y 300.
    yoz.mState.mPosition = TVec2(100, 300);
    TRecordingStation& far = Place(TPoint(700, 300));
    // Keep the row open so that she walks straight.
    TPathfinder::BlockRect(TRect(0, 290, 800, 310), 0, false);
    // Added only after the row has been opened, because the path is planned as the first station
    // enters her queue.
    yoz.AddDestination(&far, &world.mStations, 0);
    // Twice the speed for 3 seconds. The first step then covers 5 px times 2, from 100 to 110.
    yoz.EatDashBar(2.0f, 3.0f);
    Step(yoz, kStep);
    EXPECT_NEAR(yoz.mState.mPosition.x, 110.0f, 0.01f);
    // A pause spends no dash time and does not move her.
    yoz.PauseMotion(1.0f, kCarryNothing);
    // 30 steps are half a second, so she is still in the middle of the one-second pause.
    for (int i = 0; i < 30; ++i) {
        Step(yoz, kStep);
    }
    // Only the one step before the pause was paid for: 3 minus 1/60, about 2.983 seconds.
    EXPECT_NEAR(yoz.mState.mDashTime, 3.0f - kStep, 0.001f);
    EXPECT_NEAR(yoz.mState.mPosition.x, 110.0f, 0.01f);
    while (yoz.mState.mPaused) {
        Step(yoz, kStep);
    }
    // The step that ends the pause spends no dash time either.
    EXPECT_NEAR(yoz.mState.mDashTime, 3.0f - kStep, 0.001f);
    // Read again after the pause, so the next check measures one step and nothing else.
    float x = yoz.mState.mPosition.x;
    Step(yoz, kStep);
    EXPECT_NEAR(yoz.mState.mPosition.x - x, 10.0f, 0.01f);
    // Ends the dash by hand; the next step is back to 5 px.
    yoz.mState.mDashTime = 0;
    x = yoz.mState.mPosition.x;
    Step(yoz, kStep);
    EXPECT_NEAR(yoz.mState.mPosition.x - x, 5.0f, 0.01f);
}

TEST_F(Waitress, TheCameraClicksAsThePauseCrossesThreeQuartersAndIsDroppedAtItsEnd) {
    TYoz& yoz = Yoz();
    // The sound is fetched here so that the test can ask about it. Kill returns whether it was
    // playing, so each call below both checks the click and silences it for the next check.
    boost::shared_ptr<TSound> click = TSound::Get("audio/sfx/camera1.ogg", true, 1000);
    ASSERT_TRUE(click);
    for (bool replaying : {false, true}) {
        SCOPED_TRACE(replaying ? "replaying" : "playing");
        mSettings->mReplaying = replaying;
        // Makes sure that a sound left from before is not taken for this round's click.
        click->Kill();
        ASSERT_TRUE(yoz.PickupItem(kCarryCamera, -1, -1));
        EXPECT_EQ(yoz.mState.mHands[0].mAnimation, yoz.GetCameraFlash().get());
        yoz.PauseMotion(1.25f, kCarryCamera);
        Step(yoz, 0.25f);  // 1.0 left
        // 0.76 is still above the mark of 0.75, so there is no click yet.
        Step(yoz, 0.24f);  // 0.76 left
        EXPECT_FALSE(click->Kill());
        Step(yoz, 0.02f);  // 0.74 left: the click
        // The step from 0.76 to 0.74 crosses 0.75. During a replay the mark is crossed in the same
        // way, but without a sound.
        EXPECT_EQ(click->Kill(), !replaying);
        Step(yoz, 0.5f);  // 0.24 left
        // The click belongs to the crossing, not to the time below the mark, so it does not come a
        // second time.
        EXPECT_FALSE(click->Kill());
        EXPECT_TRUE(yoz.CarryingItem(kCarryCamera, -1));
        EXPECT_TRUE(yoz.mState.mPaused);
        // 0.24 minus 0.25 is below zero: the pause ends and the camera leaves her hand in the same
        // step, so the second round starts with a free hand.
        Step(yoz, 0.25f);  // the rest: dropped
        EXPECT_FALSE(yoz.mState.mPaused);
        EXPECT_FALSE(yoz.CarryingItem(kCarryCamera, -1));
    }
}

TEST_F(Waitress, AHighChairNoTableNeedsIsDroppedAtTheEndOfTheStep) {
    TYoz& yoz = Yoz();
    ASSERT_TRUE(yoz.PickupItem(kCarryHighChair, 2, 5000));
    ASSERT_TRUE(yoz.PickupItem(kCarryTicket, 2, -1));
    // The precondition of the test: a table that needed a high chair would be a reason for her to
    // keep it.
    for (TEatingStation* table : World().mEatingStations) {
        ASSERT_EQ(table->HighChairsNeeded(), 0);
    }
    Step(yoz);
    EXPECT_FALSE(yoz.CarryingItem(kCarryHighChair, -1));
    // The ticket has moved up from slot 1, as it does after an ordinary drop.
    EXPECT_EQ(yoz.mState.mHands[0].mKind, kCarryTicket);
}

TEST_F(Waitress, IdleAnimationsComeAfterThreeOrFourSecondsButNeverAtThePodium) {
    struct Case {
        int player;
        bool podium;
        float idleBy;  // seconds; 0 for never
    };
    Case const cases[] = {{0, false, 3.0f}, {1, false, 4.0f}, {0, true, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE("player " + std::to_string(c.player) + (c.podium ? " at the podium" : ""));
        // A new waitress for each case, so that no idle time or animation carries over. She is not
        // in world.mYoz but uses the level's stations.
        TYoz yoz(&mGlobals, &World(), false, c.player, false);
        yoz.Reset();
        // The demo's "IdleForward" plays once; she idles once it has ended.
        ASSERT_TRUE(yoz.GetDoll().GetBase());
        EXPECT_TRUE(yoz.AnimationPlaying());
        if (c.podium) {
            yoz.AtPodium(true, false);
        }
        float t = 0, ended = -1;
        // 12 seconds is three times the longest wait expected, enough to trust that the podium
        // case does not idle.
        while (t < 12.0f && yoz.mState.mFacing != TYoz::kFacingIdle) {
            // Her animations run on the game clock.
            mSettings->mGameClock.SetTime(mSettings->mGameClock.GetTime() + 250);
            TPlatform::GetInstance()->GetTaskList()->DoAll(TTask::kContextIdle);
            Step(yoz, 0.25f);
            t += 0.25f;
            // Keeps the first step that found the animation over and ignores later ones.
            if (ended < 0 && !yoz.AnimationPlaying()) {
                ended = t;
            }
        }
        if (c.idleBy == 0) {
            // At the podium she plays it again each time it ends.
            EXPECT_NE(yoz.mState.mFacing, TYoz::kFacingIdle);
            EXPECT_EQ(yoz.GetCurrentAnim(), "IdleForward");
        } else {
            ASSERT_GT(ended, 0) << "\"IdleForward\" never ends";
            EXPECT_LT(ended, 3.0f);
            // Her idle clock runs from the step that first found it ended.
            EXPECT_EQ(t - (ended - 0.25f), c.idleBy + 0.25f);  // more than the wait
            // Only the start of the name is checked, because she has several idle animations to
            // choose from.
            EXPECT_EQ(yoz.GetCurrentAnim().substr(0, 4), "Idle");
            // Back to zero, so the next wait is counted in full.
            EXPECT_EQ(yoz.mState.mIdleTime, 0);
        }
    }
}

TEST_F(Waitress, CountRepeatsStopsAtFour) {
    TRecordingStation& a = Place(TPoint(0, 0));
    TRecordingStation& b = Place(TPoint(0, 0));
    // Five times a and then b, one more than the count goes up to.
    TStationList list(5, &a);
    list.push_back(&b);
    EXPECT_EQ(countRepeats(&a, &list), 4);
    // b is counted although it is not at the front of the list.
    EXPECT_EQ(countRepeats(&b, &list), 1);
    // A null list is allowed and counts as empty.
    EXPECT_EQ(countRepeats(&b, nullptr), 0);
    TStationList three(3, &a);
    EXPECT_EQ(countRepeats(&a, &three), 3);
}

TEST_F(Waitress, SaveChangeAndRestoreGiveBackTheSameRecords) {
    TGameData& world = World();
    TYoz& yoz = Yoz();
    TRecordingStation& a = Place(TPoint(600, 400));
    TRecordingStation& b = Place(TPoint(200, 400));
    yoz.AddDestination(&a, &world.mStations, 4);
    yoz.AddDestination(&b, &world.mStations, 5);
    yoz.PickupItem(kCarryTicket, 3, 33);
    yoz.EatDashBar(1.5f, 2.0f);
    // Ten steps take her part of the way to a, so the snapshot holds a half-walked path and a dash
    // that is partly used.
    for (int i = 0; i < 10; ++i) {
        Step(yoz);
    }
    TStateList saved;
    yoz.SaveState(saved);
    // A plain copy to compare against later; SaveState writes the snapshot into the list
    // separately.
    TYoz::TYozState before = yoz.mState;
    size_t points = yoz.GetPathfinder().GetPoints().size();

    // From here on everything the snapshot covers is changed: position, dash time, hands, number
    // of hands and queue.
    for (int i = 0; i < 40; ++i) {
        Step(yoz);
    }
    yoz.DropItem(kCarryTicket, -1, nullptr);
    yoz.Get4HandPower(3.0f);
    yoz.AddDestination(&a, &world.mStations, 9);

    TStateCursor at(saved);
    ASSERT_TRUE(yoz.RestoreState(at));
    // Restoring must read exactly the records that saving wrote; one too many or too few would
    // upset whatever is restored after her.
    EXPECT_TRUE(at.AtEnd());
    // A comparison of bytes, pointers included, so the record has to come back as a whole.
    EXPECT_EQ(std::memcmp(&yoz.mState, &before, sizeof before), 0);
    EXPECT_EQ(yoz.GetPathfinder().GetPoints().size(), points);
    ASSERT_EQ(yoz.GetDestinations().size(), 2u);
    EXPECT_EQ(yoz.GetDestinations().front().mStation, &a);
    // The last visit is the one with detail 5 again; the one with detail 9, added after the save,
    // is gone.
    EXPECT_EQ(yoz.GetDestinations().back().mDetail, 5);
    TStateList again;
    yoz.SaveState(again);
    ASSERT_EQ(again.size(), saved.size());

    // A station that is gone by the rollback loses its visit.
    world.mStations.remove(&b);
    TStateCursor second(saved);
    ASSERT_TRUE(yoz.RestoreState(second));
    ASSERT_EQ(yoz.GetDestinations().size(), 1u);
    EXPECT_EQ(yoz.GetDestinations().front().mStation, &a);
    // Records of another kind are refused.
    TStateList wrong;
    // A record of a different type in her place: the restore reports failure instead of reading it
    // as her state.
    SaveStateRecord(wrong, int32_t(1));
    TStateCursor bad(wrong);
    EXPECT_FALSE(yoz.RestoreState(bad));
    // The lists hold plain pointers and do not free their records, so the test deletes them.
    for (TStateList* list : {&saved, &again, &wrong}) {
        for (TStateBufferBase* record : *list) {
            delete record;
        }
    }
}

TEST_F(Waitress, TheGamesLuaStateSeesHerAndAStationsOnEnterRunsOnlyWhenItHasOne) {
    TGameData& world = World();
    TYoz& yoz = Yoz();
    TScript* script = TGameLuaAPI::GetInstance()->GetScript();
    ASSERT_NE(script, nullptr);
    TRecordingStation& a = Place(TPoint(400, 300));
    TRecordingStation& b = Place(TPoint(420, 300));
    TRecordingStation& c = Place(TPoint(440, 300));
    // The handler checks its two arguments by identity: self is the station's own table and yoz is
    // the entry of player 0. Both true gives the text 'true:true' that is looked for below.
    script->DoLuaString(str::getFormatted(
                            "stations[%d] = { OnEnter = function(self, yoz) "
                            "entered[#entered + 1] = tostring(self == stations[%d]) .. ':' .. "
                            "tostring(yoz == yozs[1]) end }",
                            int(a.GetStationId()), int(a.GetStationId())),
                        -1, 0);
    // b's handler fails: the script layer reports it and she goes on.
    script->DoLuaString(str::getFormatted("stations[%d] = { OnEnter = function() error('boom') "
                                          "end }",
                                          int(b.GetStationId())),
                        -1, 0);
    yoz.AddDestination(&a, &world.mStations, 0);
    yoz.AddDestination(&b, &world.mStations, 0);
    yoz.AddDestination(&c, &world.mStations, 0);
    // c is queued twice, so a station without a handler is also arrived at with another visit
    // still to come.
    yoz.AddDestination(&c, &world.mStations, 0);
    // Writes her current values into the Lua tables; the scripts see what the last update wrote,
    // so this has to run before the checks.
    TGameLuaAPI::GetInstance()->Update(16);
    // The value goes through a global because the script object is asked for a global number. A
    // condition therefore has to be turned into 1 or 0 within the expression.
    auto number = [&](char const* expression) {
        script->DoLuaString(str("gProbe = ") + expression, -1, 0);
        return int(script->GetGlobalNumber("gProbe"));
    };
    EXPECT_EQ(number("yozs[1].position[1]"), int(yoz.mState.mPosition.x));
    EXPECT_EQ(number("yozs[1].position[2]"), int(yoz.mState.mPosition.y));
    EXPECT_EQ(number("yozs[1].currentStation"), -1);
    EXPECT_EQ(number("yozs[1].destinationStation"), int(a.GetStationId()));
    // Arriving at a (with b still to come) runs a's handler; c has none and runs nothing.
    int top = lua_gettop(script->GetState());
    ASSERT_GT(WalkOut(yoz), 0);
    EXPECT_EQ(lua_gettop(script->GetState()), top);
    // Both visits to c took place, so the error in b's handler did not empty her queue.
    EXPECT_EQ(c.mArrivals.size(), 2u);
    EXPECT_EQ(number("#entered"), 1);
    EXPECT_EQ(number("(entered[1] == 'true:true') and 1 or 0"), 1);
    // The tables still hold the values from before the walk until this update.
    TGameLuaAPI::GetInstance()->Update(16);
    EXPECT_EQ(number("yozs[1].currentStation"), int(c.GetStationId()));
    EXPECT_EQ(number("yozs[1].destinationStation"), -1);
}

}  // namespace

namespace {

TEST_F(Waitress, TheWorldAddsPlayerOneForTwoPlayersAndForAComputerOpponent) {
    // Must be set before the first World(), which decides how many waitresses the level gets.
    mSettings->SetMultiplayerLevelTestMode(true);
    {
        TGameData& world = World();
        ASSERT_NE(world.mYoz[1], nullptr);
        // A second human player keeps the normal clothing; only a computer opponent gets the
        // other.
        EXPECT_FALSE(world.mYoz[1]->mState.mOpponentClothing);
        EXPECT_EQ(world.mYoz[1]->mPlayer, 1);
        EXPECT_EQ(At(world.mYoz[1]->mState.mPosition),
                  At(TRestaurantSettings::GetInstance()->GetLocation(TRestaurantSettings::kYoz2,
                                                                     0)));
        EXPECT_EQ(world.mYoz[1]->GetDoll().GetBase()->GetAnimationFile(),
                  world.mYoz[0]->GetDoll().GetBase()->GetAnimationFile());
    }
    // Drops the two-player level, so that the next World() builds one under the changed setting.
    mWorld.reset();
    mSettings->SetMultiplayerLevelTestMode(false);
    TGameData& world = World();
    EXPECT_EQ(world.mYoz[1], nullptr);
    // Takes effect only when the level is set up again, which is why InitForLevel follows each
    // change.
    world.mLevelManager->mAIType = 1;
    world.InitForLevel(&mGlobals);
    ASSERT_NE(world.mYoz[1], nullptr);
    EXPECT_TRUE(world.mYoz[1]->mState.mOpponentClothing);
    EXPECT_TRUE(world.mState.mHasComputerOpponent);
    // She takes part in the level like player 0.
    EXPECT_EQ(world.mYoz[1]->mState.mCurrentStation, -1);
    TYoz* second = world.mYoz[1];
    world.mLevelManager->mAIType = 1;
    world.InitForLevel(&mGlobals);
    // Setting up again with the same opponent keeps the existing waitress, so pointers to her stay
    // valid.
    EXPECT_EQ(world.mYoz[1], second);
    world.mLevelManager->mAIType = 0;
    world.InitForLevel(&mGlobals);
    // Without an opponent she is removed and the slot is null again, so the pointer kept above
    // must not be used any more.
    EXPECT_EQ(world.mYoz[1], nullptr);
    EXPECT_FALSE(world.mState.mHasComputerOpponent);
}

// A station whose Lua appends to a table for ever (a script of the test tree) fails with
// "not enough memory" in the game's state: the station's table goes, the state is collected
// and she goes on to the next station, whose Lua still runs; the station does nothing more.
// A script that keeps its garbage in a global leaves the state full: the game's Lua interface
// lets the state go at its next update, and the level plays on without it.
TEST_F(Waitress, AStationWhoseLuaRunsOutOfMemoryDoesNothingFurther) {
    // Holds the memory limit for the length of the test. The destructor writes the setting again
    // even when an ASSERT returns early, so the 16 does not carry over to other tests.
    struct TLimit {
        explicit TLimit(char const* megabytes) { Set(megabytes); }
        ~TLimit() { Set(""); }
        // Changing the configuration is not enough; the budget takes the value over only when it
        // is told to read it.
        static void Set(char const* megabytes) {
            TPlatform::SetConfig(TLuaMemoryBudget::kSettingKey, megabytes);
            TLuaMemoryBudget::ReadSetting();
        }
    } const limit("16");
    TGameData& world = World();
    TYoz& yoz = Yoz();
    TGameLuaAPI* api = TGameLuaAPI::GetInstance();
    TScript* script = api->GetScript();
    ASSERT_NE(script, nullptr);
    TLuaMemoryBudget const* budget = TLuaMemoryBudget::Of(script->GetState());
    ASSERT_NE(budget, nullptr);
    {
        // Loads the function AppendForEver, which the handlers below call.
        std::ifstream in(std::string(QZ_TEST_DATA_DIR) + "/lua/appends_for_ever.lua");
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty());
        script->DoLuaString(text.str().c_str(), -1, 0);
    }
    // Measured after the script is loaded, so its code does not count as garbage later.
    std::size_t const before = budget->GetInUse();
    TRecordingStation& hog = Place(TPoint(400, 300));
    TRecordingStation& next = Place(TPoint(450, 300));
    TRecordingStation& last = Place(TPoint(500, 300));
    int const hogId = hog.GetStationId();
    // The growing list hangs on the station's own table. Once stations[hogId] is cleared nothing
    // refers to it, and the collector can free all of it; the global further down is the opposite
    // case.
    script->DoLuaString(str::getFormatted("entered = {} stations[%d] = { OnEnter = function(self) "
                                          "self.list = {} AppendForEver(self.list) end } "
                                          "stations[%d] = { OnEnter = function() "
                                          "entered[#entered + 1] = 'next' end }",
                                          hogId, int(next.GetStationId())),
                        -1, 0);
    yoz.AddDestination(&hog, &world.mStations, 0);
    yoz.AddDestination(&next, &world.mStations, 0);
    // This station has no Lua at all; her arrival there shows that the walk went on to its end.
    yoz.AddDestination(&last, &world.mStations, 0);
    std::string out;
    testing::internal::CaptureStderr();
    int const steps = WalkOut(yoz);
    out = testing::internal::GetCapturedStderr();
    ASSERT_GT(steps, 0);
    EXPECT_NE(out.find("not enough memory"), std::string::npos) << out;
    EXPECT_NE(out.find(str::getFormatted("the Lua of station %d ran out of memory", hogId).c_str()),
              std::string::npos)
        << out;
    EXPECT_EQ(last.mArrivals.size(), 1u) << "she went on";
    auto number = [&](char const* expression) {
        script->DoLuaString(str("gProbe = ") + expression, -1, 0);
        return int(script->GetGlobalNumber("gProbe"));
    };
    EXPECT_EQ(number("#entered"), 1);
    EXPECT_EQ(number(str::getFormatted("stations[%d] == nil and 1 or 0", hogId).c_str()), 1);
    // 256 shifted left by 10 is 262144 bytes, so 256 KB of growth is tolerated, far less than the
    // megabytes the list had taken.
    EXPECT_LT(budget->GetInUse(), before + (256u << 10)) << "its garbage went";

    // Another visit runs nothing of it.
    yoz.AddDestination(&hog, &world.mStations, 0);
    yoz.AddDestination(&last, &world.mStations, 0);
    testing::internal::CaptureStderr();
    ASSERT_GT(WalkOut(yoz), 0);
    // The station's table is gone, so there is no handler to run and nothing to report.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("memory"), std::string::npos);
    api->Update(16);
    EXPECT_EQ(api->GetScript(), script) << "a state that could be collected stays";

    // Garbage held by a global: the state goes at the next update.
    script->DoLuaString(str::getFormatted("stations[%d] = { OnEnter = function() gKept = {} "
                                          "AppendForEver(gKept) end }",
                                          int(next.GetStationId())),
                        -1, 0);
    yoz.AddDestination(&next, &world.mStations, 0);
    yoz.AddDestination(&last, &world.mStations, 0);
    testing::internal::CaptureStderr();
    ASSERT_GT(WalkOut(yoz), 0);
    // Inside the capture, because the message about the stopped scripts comes from this update and
    // not from the walk.
    api->Update(16);
    out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("its scripts stop until the next level"), std::string::npos) << out;
    // The state is gone, so script and the number helper that uses it must not be touched from
    // here on.
    EXPECT_EQ(api->GetScript(), nullptr);
    // The level plays on without it.
    yoz.AddDestination(&next, &world.mStations, 0);
    yoz.AddDestination(&last, &world.mStations, 0);
    ASSERT_GT(WalkOut(yoz), 0);
    // An update without a state has to be harmless, since the level keeps running until its end.
    api->Update(16);
    // Only the reset makes a new state; the updates before it do not bring one back.
    api->Reset();
    ASSERT_NE(api->GetScript(), nullptr) << "the next level's state";
}

}  // namespace
