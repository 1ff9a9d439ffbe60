// The level world built from the demo's real assets under Xvfb: every demo level's world and
// its station lists and ids as the game's Lua state sees them, the line, the extras rule, the
// tutorial switched on, the values of "config/global.xml", the power-up draws, shakes, and the
// world's questions.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/string_table.h"
#include "files/xml_node.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "levels/my_diner.h"
#include "levels/restaurant.h"
#include "levels/restaurant_settings.h"
#include "levels/levels_fixture.h"
#include "lua/lua_table.h"
#include "lua/script.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/chef.h"
#include "people/party.h"
#include "people/ram_animation.h"
#include "platform/platform.h"
#include "play/game_data.h"
#include "stations/bench.h"
#include "stations/counter.h"
#include "stations/dish_cart.h"
#include "stations/drink_station.h"
#include "stations/entertainer.h"
#include "stations/fireplace_station.h"
#include "stations/flower_station.h"
#include "stations/food_station.h"
#include "stations/high_chair_station.h"
#include "stations/mop_station.h"
#include "stations/oven.h"
#include "stations/podium.h"
#include "stations/shelf_station.h"
#include "stations/game_lua_api.h"
#include "stations/table.h"
#include "stations/ticket_station.h"
#include "support/asset_files.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Records every id the stations announce, in order.
char const kRecordingApi[] =
    "created = {}\n"
    "destroyed = {}\n"
    "function CreateStation(id) created[#created + 1] = id end\n"
    "function DestroyStation(id) destroyed[#destroyed + 1] = id end\n";

// The test that ends the tutorial meets the second step with station id 3, so the -1 given as
// actionID there does not tie the step to one station. Scripts without such step tables, tried
// further down, leave the tutorial off.
char const kTwoSteps[] =
    "tutorial = {\n"
    " { action = 1, mX = 400, mY = 300, textName = 'tut_seat' },\n"
    " { action = 2, actionID = -1, mX = 400, mY = 300, textName = 'tut_seat' },\n"
    "}\n";

// Each test gets a fresh copy of the assets, with the two Lua scripts above put in place of the
// real ones, and owns at most one world at a time through mWorld. The settings and the platform
// come from LevelsTest and are shared by every world a test builds, so a change to mSettings
// carries over to the next Build.
class GameData : public qztest::LevelsTest {
protected:
    // The order matters. The base set-up comes first because the later steps use its platform and
    // settings, the assets must be in place before anything is parsed, and the Lua API is created
    // only once the recording script has replaced the real one.
    void SetUp() override {
        LevelsTest::SetUp();
        mDisplay.reset(new qztest::TTestDisplay());
        fs::path assets = fs::path(QZ_SOURCE_DIR) / "assets";
        // Copies entry by entry, so that each lands under the platform's own asset path by its
        // file name. Existing files are overwritten, which is why the test scripts have to be
        // written after this loop and not before it.
        for (auto const& entry : fs::directory_iterator(assets)) {
            fs::copy(entry.path(), mPlatform.AssetPath(entry.path().filename().string()),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        mPlatform.WriteAsset("scripts/gameapi.lua", kRecordingApi);
        mPlatform.WriteAsset("scripts/tutorial.lua", kTwoSteps);
        Rescan();
        ASSERT_TRUE(TPlatform::GetInstance()->GetStringTable()->LoadStringTable("strings.xml"));
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName("prehistoric");
        mSettings->SetCurrentLevel(1);
        mSettings->mReplaying = true;  // silent
        mGlobals.ParseFile("config/global.xml");
        TCustomerAnimationManager::Initialize();
        TGameLuaAPI::CreateInstance();
        // The counter is static and would go on from the last test in the same process. Starting
        // it at 0 lets the tests name stations by fixed ids.
        IStation::mStationIdCounter = 0;
    }
    // Undoes SetUp from the top. The world goes first because its stations report their
    // destruction to the Lua state, which must still exist at that moment; the animation caches
    // follow, then the display, and the base fixture last.
    void TearDown() override {
        mWorld.reset();
        TGameLuaAPI::DestroyInstance();
        TCustomerAnimationManager::Release();
        TRamAnimation::ClearCache();
        mDisplay.reset();
        LevelsTest::TearDown();
    }

    // Gives the one world of the test, built from mGlobals and made known to the Lua API. The
    // reference holds only until the next Build or a reset of mWorld.
    TGameData& Build(int local = 0, int other = 1) {
        // The old world must be gone before the new one is constructed. The reset below would
        // evaluate its new expression first and only then delete the old world, so two worlds
        // would exist side by side and their station reports would mix.
        mWorld.reset();
        mWorld.reset(new TGameData(&mGlobals, local, other, false));
        TGameLuaAPI::GetInstance()->SetGameData(mWorld.get());
        return *mWorld;
    }

    // A party of two that has just joined the world's line.
    TParty* Arrive(TGameData& world, unsigned short id) {
        TCustomerSettings types;
        TCustomerDef def = types.CreateCustomerDefinition("villager");
        eCustomerColors colours[2] = {eCustomerColors(0), eCustomerColors(1)};
        TParty* party = new TParty(id, 2, colours, def, 0, -1);
        // The party is entered by hand in both lists, as mParties holds everyone in the world and
        // mLine only those waiting. It goes to the back, so the order of the Arrive calls is the
        // order in the line.
        world.mParties.push_back(party);
        world.mLine.push_back(party);
        return party;
    }

    // The ids a Lua list of the game's state holds.
    static std::vector<int> LuaIds(char const* name) {
        std::vector<int> ids;
        TScript* script = TGameLuaAPI::GetInstance()->GetScript();
        // The wrapper returned here is owned by this function. If it is null the loop ends at once
        // and the result is an empty vector. Lua lists count from 1, hence the loop's start and
        // its inclusive end.
        std::unique_ptr<TLuaTable> list(script->GetGlobalTable(name));
        for (int i = 1; list && i <= list->GetSize(); ++i) {
            ids.push_back(int(list->GetNumber(double(i), -1)));
        }
        return ids;
    }

    std::unique_ptr<qztest::TTestDisplay> mDisplay;
    // Parsed once in SetUp and passed by pointer to each world that Build makes. Members are
    // destroyed in reverse order, so standing before mWorld it also outlives the world.
    TXmlNode mGlobals;
    std::unique_ptr<TGameData> mWorld;
};

// Points are compared as text, so TPoint(555, 444) becomes "555,444" and a failed check prints
// both coordinates.
std::string At(TPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// The world keeps mTables in build order but its station lists with the newest table in front:
// tables built as 0, 1, 2 are expected there as 2, 1, 0. The copy also turns the pointers into
// IStation pointers, to compare with those lists.
std::vector<IStation*> Reversed(std::list<TTable*> const& tables) {
    return std::vector<IStation*>(tables.rbegin(), tables.rend());
}

// Runs each world through its whole life: the constructor, the level set-up, the order of the
// lists, the ids, and the destruction as Lua heard it. The id checks depend on the counter being
// set back for each case.
TEST_F(GameData, EveryDemoLevelBuildsItsWorldWithItsStationsInOrder) {
    struct Case {
        int mode;
        int level;
    };
    std::vector<Case> cases;
    for (int level = 0; level < TSettings::kNumLevels; ++level) {
        cases.push_back({TSettings::kCareerMode, level});
    }
    // In endless mode the level number is the difficulty, so 0 to 2 covers all three.
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        cases.push_back({TSettings::kEndlessMode, difficulty});
    }
    // An endless world whose tutorial has not been played starts with the tutorial and a level
    // manager in career mode, as the tutorial test below shows for difficulty 0. That would fail
    // the check of mMode.
    mSettings->PlayedEndlessTutorial();
    for (Case const& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
        mSettings->mGameMode = c.mode;
        mSettings->mCurrentLevel = c.level;
        // Ids keep counting from one world to the next. Without this the second world would start
        // where the first one ended, and the fixed ids used below would not fit.
        IStation::mStationIdCounter = 0;
        TGameData& world = Build();
        EXPECT_TRUE(world.mRestaurant);
        EXPECT_TRUE(world.mBench);
        EXPECT_TRUE(world.mClosedSignTexture);
        EXPECT_TRUE(world.mSeatSound);
        ASSERT_TRUE(world.mClosedText);
        EXPECT_STREQ(world.mClosedText->GetText().c_str(),
                     TPlatform::GetInstance()->GetStringTable()->GetString("closed", 0, nullptr)
                         .c_str());
        ASSERT_TRUE(world.mNoticeText);
        EXPECT_STREQ(world.mOutlineOpen.c_str(), "<outline \"color=000000\" size=\"2\">");
        EXPECT_EQ(world.mLevelManager->mMode, c.mode == TSettings::kEndlessMode
                                                  ? TLevelManager::kEndless
                                                  : TLevelManager::kCareer);
        EXPECT_EQ(world.mLevelManager->mWorld, &world);
        ASSERT_TRUE(world.mOven);
        ASSERT_TRUE(world.mChef);
        ASSERT_TRUE(world.mDishCart);
        ASSERT_TRUE(world.mTicketStation);
        ASSERT_TRUE(world.mFlowerStation);
        ASSERT_TRUE(world.mHighChairStation);
        ASSERT_TRUE(world.mMopStation);
        ASSERT_TRUE(world.mCounter);
        EXPECT_EQ(world.mCounter->mTicketStation, world.mTicketStation);
        EXPECT_EQ(world.mCounter->mChef, world.mChef);
        // The counter must point to the world's own list object and not hold a copy. The level
        // set-up, which comes later, fills that list, and the counter then sees the food stations
        // without being told again.
        EXPECT_EQ(world.mCounter->mFoodStations, &world.mFoodStations);
        world.InitForLevel(&mGlobals);
        ASSERT_FALSE(world.mTables.empty());
        // The tables in front of the ticket station, the dish cart first of the rest, then the
        // drink station, the podium, the dessert, snack, flower, high-chair and mop stations,
        // the phone, the entertainer and the fireplace.
        ASSERT_TRUE(world.mDrinkStation && world.mDessertStation && world.mSnackStation);
        ASSERT_TRUE(world.mPodium);
        ASSERT_TRUE(world.mPhoneStation);
        ASSERT_TRUE(world.mEntertainer);
        EXPECT_EQ(world.mCounter->mDrinkStation, world.mDrinkStation);
        std::vector<IStation*> stations = Reversed(world.mTables);
        stations.push_back(world.mTicketStation);
        stations.push_back(world.mDishCart);
        stations.push_back(world.mDrinkStation);
        stations.push_back(world.mPodium);
        stations.push_back(world.mDessertStation);
        stations.push_back(world.mSnackStation);
        stations.push_back(world.mFlowerStation);
        stations.push_back(world.mHighChairStation);
        stations.push_back(world.mMopStation);
        stations.push_back(world.mPhoneStation);
        stations.push_back(world.mEntertainer);
        ASSERT_TRUE(world.mFireplaceStation);
        stations.push_back(world.mFireplaceStation);
        // Lit only where the layout has one, and never in a one-player endless game.
        EXPECT_EQ(world.mFireplaceStation->mState.mEnabled,
                  c.mode != TSettings::kEndlessMode && world.mLevelManager->mHasFireplace);
        // The food stations are missing from the expected list on purpose: they have ids and
        // FindStation finds them, but they are kept in mFoodStations alone and not in mStations.
        EXPECT_EQ(std::vector<IStation*>(world.mStations.begin(), world.mStations.end()),
                  stations);
        EXPECT_EQ(std::vector<IStation*>(world.mEatingStations.begin(),
                                         world.mEatingStations.end()),
                  Reversed(world.mTables));
        // One food station for each place the restaurant gives, told to the ticket station.
        std::list<TVec2> positions, stands;
        TRestaurantSettings::GetInstance()->GetFoodStationLocations(positions, stands);
        ASSERT_FALSE(positions.empty());
        ASSERT_EQ(world.mFoodStations.size(), positions.size());
        EXPECT_EQ(world.mTicketStation->mFoodStations, &world.mFoodStations);
        EXPECT_EQ(world.mTicketStation->mOven, world.mOven);
        EXPECT_EQ(At(world.mFoodStations.front()->mLocation),
                  At(TPoint(int(positions.front().x), int(positions.front().y))));
        // Ids follow construction order: the dish cart, the ticket station, the dessert, drink,
        // snack, flower and fireplace stations, the high-chair and mop stations, the phone, the
        // podium, the entertainer, the tables, then the food stations; the game's Lua state
        // heard of every one.
        std::vector<int> ids;
        // The number of stations that exist once per world, which are the twelve pushed one by one
        // below. Tables therefore start at id 12; with five tables the first food station has id
        // 17.
        int const fixed = 12;
        ids.push_back(world.mDishCart->GetStationId());
        ids.push_back(world.mTicketStation->GetStationId());
        ids.push_back(world.mDessertStation->GetStationId());
        ids.push_back(world.mDrinkStation->GetStationId());
        ids.push_back(world.mSnackStation->GetStationId());
        ids.push_back(world.mFlowerStation->GetStationId());
        ids.push_back(world.mFireplaceStation->GetStationId());
        ids.push_back(world.mHighChairStation->GetStationId());
        ids.push_back(world.mMopStation->GetStationId());
        ids.push_back(world.mPhoneStation->GetStationId());
        ids.push_back(world.mPodium->GetStationId());
        ids.push_back(world.mEntertainer->GetStationId());
        for (TTable* table : world.mTables) {
            ids.push_back(table->GetStationId());
        }
        for (TFoodStation* food : world.mFoodStations) {
            ids.push_back(food->GetStationId());
        }
        // The expected ids are 0, 1, 2 and so on without a gap. Comparing the Lua list with this
        // as well shows that no station was announced twice, left out, or announced out of turn.
        std::vector<int> expected;
        for (size_t i = 0; i < ids.size(); ++i) {
            expected.push_back(int(i));
        }
        EXPECT_EQ(ids, expected);
        EXPECT_EQ(LuaIds("created"), expected);
        EXPECT_EQ(world.FindStation(9), world.mPhoneStation);
        EXPECT_EQ(world.FindStation(10), world.mPodium);
        EXPECT_EQ(world.FindStation(uint16_t(fixed)), world.mTables.front());
        int firstFood = int(fixed + world.mTables.size());
        EXPECT_EQ(world.FindStation(uint16_t(firstFood)), world.mFoodStations.front());
        // The ids run from 0 to one less than the count, so the count itself is the first id not
        // in use, and the lookup answers null for it.
        EXPECT_EQ(world.FindStation(uint16_t(expected.size())), nullptr);
        // Destruction: the tables, the food stations back to front, the dish cart, the
        // entertainer, the ticket station, the dessert, drink, snack, flower, fireplace,
        // high-chair and mop stations, the phone, then the podium.
        std::vector<int> gone(expected.begin() + fixed, expected.begin() + firstFood);
        // With five tables and three food stations, gone starts as 12 to 16 from the tables; this
        // loop adds 19, 18, 17, and the fixed stations follow, the dish cart (0) and the
        // entertainer (11) ahead of the rest.
        for (int id = int(expected.size()) - 1; id >= firstFood; --id) {
            gone.push_back(id);
        }
        for (int id : {0, 11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
            gone.push_back(id);
        }
        // Only the world is destroyed here. The Lua API stays alive, so the list its script filled
        // during the destruction can still be read on the next line.
        mWorld.reset();
        EXPECT_EQ(LuaIds("destroyed"), gone);
    }
}

TEST_F(GameData, TheClosedSignIsTheRestaurantsOwnWhenItHasOne) {
    EXPECT_EQ(Build().mClosedSignTexture->GetWidth(), 120u);  // "ui/closed"
    std::string own = mSettings->GetCurrentRestaurantFolder().c_str() + std::string("furniture/");
    mPlatform.WriteAsset(own + "closed.png", "");
    ASSERT_TRUE(qztest::WritePng(mPlatform.AssetPath(own + "closed.png"), 36, 12,
                                 std::vector<TColor32>(36 * 12, TColor32(255, 0, 0, 255))));
    // The first Build ran before the restaurant had a sign of its own. The rescan makes the new
    // file known, so that the second Build can pick it. The widths, 120 and 36, tell the two
    // pictures apart.
    Rescan();
    EXPECT_EQ(Build().mClosedSignTexture->GetWidth(), 36u);
}

// The own diner is its own scene, laid out as the catalogue restaurant of its layout; a
// fresh diner's layout 0 plays as its mirror twin 1.
TEST_F(GameData, TheOwnDinerIsLaidOutByItsLayoutsRestaurant) {
    mSettings->CreateNewUser("Ann");
    mSettings->CreateMyDiner("Mine");
    mSettings->PlayedEndlessTutorial();
    mSettings->mGameMode = TSettings::kEndlessMode;
    // Each pass first loads the catalogue restaurant and notes its line start and walking map,
    // then builds the own diner with that layout and expects the same values. Layouts 0 and 1 both
    // compare with "prehistoric", layout 2 with "medieval".
    for (int layout : {0, 1, 2}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        std::string const restaurant = layout == 2 ? "medieval" : "prehistoric";
        mSettings->SetCurrentRestaurantByName(str(restaurant.c_str()));
        // The settings are a single shared object. Releasing and initialising them makes them load
        // for the restaurant that has just become current.
        TRestaurantSettings::Release();
        TRestaurantSettings::InitializeRestaurantSettings();
        TVec2 line = TRestaurantSettings::GetInstance()->GetLocation(TRestaurantSettings::kQueue, 0);
        uint8_t* map = nullptr;
        int rows = 0, columns = 0;
        TRestaurantSettings::GetInstance()->GetPathInfo(&map, rows, columns);
        ASSERT_NE(map, nullptr);
        // The map is copied because the settings it was read from are released further down,
        // before the comparison.
        std::vector<uint8_t> expected(map, map + rows * columns);

        mSettings->SetMyDinerLayout(layout, false);
        mSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
        // Unlike above, no initialising call follows: the test leaves it to the game's own code to
        // load the right setup file for the diner, and checks its name below.
        TRestaurantSettings::Release();
        // A layout that fails to load might show only as a message, so stderr is captured for both
        // the construction and the level set-up. The words searched for are pieces of such
        // messages, and none may appear.
        testing::internal::CaptureStderr();
        TGameData& world = Build();
        world.InitForLevel(&mGlobals);
        std::string messages = testing::internal::GetCapturedStderr();
        for (char const* word : {"Walking map", "Restaurant settings", "Restaurant scene",
                                 "does not load", "Failed to find"}) {
            EXPECT_EQ(messages.find(word), std::string::npos) << messages;
        }
        ASSERT_NE(dynamic_cast<TMyDiner*>(world.mRestaurant), nullptr);
        EXPECT_TRUE(world.mRestaurant->mBackground);
        EXPECT_FALSE(world.mTables.empty());
        TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
        EXPECT_STREQ(settings->GetLoadedFile().c_str(),
                     (Folder(restaurant) + "/setup.xml").c_str());
        TVec2 seen = settings->GetLocation(TRestaurantSettings::kQueue, 0);
        EXPECT_FLOAT_EQ(seen.x, line.x);
        EXPECT_FLOAT_EQ(seen.y, line.y);
        settings->GetPathInfo(&map, rows, columns);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(map, map + rows * columns), expected);
        // The world goes before the next pass, which begins by changing the restaurant and
        // releasing the shared settings. Leaving it to Build would destroy the world only after
        // those changes.
        mWorld.reset();
    }
}

TEST_F(GameData, ANewLevelReplacesTheTablesAndRecordsItsLayoutFromTheWorld) {
    TGameData& world = Build();
    world.InitForLevel(&mGlobals);
    size_t first = world.mTables.size();
    // The set-up runs a second time on the same world, which must drop the first set of tables and
    // food stations and keep the twelve fixed stations.
    world.InitForLevel(&mGlobals);
    ASSERT_EQ(world.mTables.size(), first);
    // The second set of tables and food stations took the next ids, after the twelve fixed
    // stations and the first set.
    size_t const fixed = 12;
    size_t food = world.mFoodStations.size();
    // With five tables and three food stations the first set had ids 12 to 19, so the new tables
    // start at 20. Ids are not reused: the two lookups below ask for 12 and 17 and must find
    // nothing.
    EXPECT_EQ(world.mTables.front()->GetStationId(), uint16_t(fixed + first + food));
    EXPECT_EQ(world.FindStation(uint16_t(fixed)), nullptr);
    EXPECT_EQ(world.FindStation(uint16_t(fixed + first)), nullptr);
    EXPECT_EQ(world.mStations.size(), first + fixed);

    TLevelManager& level = *world.mLevelManager;
    level.RecordLevelLayout(0);
    TXmlNode* layout = level.GetLevelNode()->GetChild("xmllayout");
    ASSERT_TRUE(layout);
    size_t written = 0;
    str name;
    TXmlNode* child;
    // Sets the node's own read position back to the first child, since GetNextChild goes on from
    // wherever it stands.
    layout->ResetChildren();
    while (layout->GetNextChild(&name, &child)) {
        written += name == "table" ? 1 : 0;
    }
    EXPECT_EQ(written, first);
}

TEST_F(GameData, AnArrivingReservationMarksTheWorldsTableOfThatNumber) {
    TGameData& world = Build();
    world.InitForLevel(&mGlobals);
    // Table numbers count from 0, so there must be at least three tables for one to carry the
    // number 2 that is reserved below.
    ASSERT_GE(world.mEatingStations.size(), 3u);
    TLevelManager& level = *world.mLevelManager;
    level.mGroupType = "villager";
    level.mGroupColors = "rb";
    level.mState.mReservation = 2;
    ASSERT_TRUE(level.AddNextGroup(&world.mParties, &world.mLine));
    ASSERT_EQ(world.mLine.size(), 1u);
    for (TEatingStation* station : world.mEatingStations) {
        SCOPED_TRACE(station->GetTableNumber());
        EXPECT_EQ(station->mState.mReservationArrived, station->GetTableNumber() == 2 ? 1 : 0);
    }
}

TEST_F(GameData, TheLineKeepsTheHeldPartysSpotAndBenchPartiesTakeNone) {
    TGameData& world = Build();
    world.InitForLevel(&mGlobals);
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    TVec2 start = places->GetLocation(TRestaurantSettings::kQueue, 0);
    TVec2 spacing = places->GetQueueSpacing();
    // Each component is cut to a whole number before it is multiplied, the same rule as the
    // world's own line spots. A spacing of 30.7 puts spot 3 at 90 past the start and not at 92.
    auto spot = [&](int n) {
        return TPoint(int(start.x) + n * int(spacing.x), int(start.y) + n * int(spacing.y));
    };
    TParty* a = Arrive(world, 1);
    TParty* benched = Arrive(world, 2);
    TParty* held = Arrive(world, 3);
    TParty* d = Arrive(world, 4);
    // The benched party stays in mLine but must be passed over. Its odd location of -7,-7 shows at
    // once if AdjustQueue moves it. The spots then go 0 to a, 1 to held and 2 to d.
    benched->mState.mOnBench = true;
    benched->mState.mLocation = TPoint(-7, -7);
    held->mState.mLocation = TPoint(555, 444);
    world.mMouseMode = 1;
    world.mHeldParty = held;
    world.AdjustQueue();
    EXPECT_EQ(At(a->GetLocation()), At(spot(0)));
    EXPECT_EQ(At(benched->GetLocation()), At(TPoint(-7, -7)));
    EXPECT_EQ(At(held->GetLocation()), At(TPoint(555, 444)));
    // A held party follows the mouse, so its location is left alone, but its place in the line is
    // still counted and stored here. That is why d gets spot 2 and not spot 1.
    EXPECT_EQ(At(world.mHeldPartyHome), At(spot(1)));
    EXPECT_EQ(At(d->GetLocation()), At(spot(2)));

    // Let go, the held party takes its spot again.
    world.mMouseMode = 0;
    // mHeldParty is still set at this point. The mouse mode alone decides whether the party counts
    // as held.
    world.AdjustQueue();
    EXPECT_EQ(At(held->GetLocation()), At(spot(1)));

    world.PartyLeftTable(d, nullptr);
    // A new level empties both party lists and forgets the held party, so the four party pointers
    // above are not used after this call.
    world.InitForLevel(&mGlobals);
    EXPECT_TRUE(world.mParties.empty());
    EXPECT_TRUE(world.mLine.empty());
    EXPECT_EQ(world.mHeldParty, nullptr);
}

TEST_F(GameData, ExtrasAreOffInEndlessPlayAloneAndFollowTheLayoutOtherwise) {
    struct Case {
        int mode;
        bool twoPlayers;
        bool layoutBench;
        bool enabled;
    };
    // In career mode the layout alone decides. The third case has a bench in the layout and still
    // gets none, because endless play alone overrides the layout; with two players the layout
    // counts again.
    Case const cases[] = {
        {TSettings::kCareerMode, false, true, true},
        {TSettings::kCareerMode, false, false, false},
        {TSettings::kEndlessMode, false, true, false},
        {TSettings::kEndlessMode, true, true, true},
    };
    mSettings->PlayedEndlessTutorial();
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.twoPlayers ? " two players" : " alone") +
                     (c.layoutBench ? ", bench in the layout" : ""));
        mSettings->mGameMode = c.mode;
        mSettings->mCurrentLevel = c.mode == TSettings::kEndlessMode ? 0 : 1;
        mSettings->mMultiplayer = c.twoPlayers;
        TGameData& world = Build();
        world.mLevelManager->mHasBench = c.layoutBench;
        // The bench is first put in the opposite state, so the check can pass only if InitForLevel
        // really sets it. The layout flag must be changed before that call too, as the set-up
        // reads it.
        world.mBench->Enable(!c.enabled, true);
        world.InitForLevel(&mGlobals);
        EXPECT_EQ(world.mBench->mEnabled, c.enabled);
        EXPECT_FALSE(world.mBench->mLuxury);
    }
    mSettings->mMultiplayer = false;
}

TEST_F(GameData, TheTutorialRunsOnTheTutorialRestaurantsFirstLevelWhenItHasSteps) {
    struct Case {
        char const* what;
        int mode;
        int level;
        bool endlessPlayed;
        char const* script;
        bool runs;
        TLevelManager::eLevelMode managerMode;
    };
    // The order counts: marking the endless tutorial as played is not undone, so that case has to
    // stay last. "no steps" has a tutorial list whose entries are numbers and not step tables. The
    // first endless game runs the tutorial under a manager in career mode.
    Case const cases[] = {
        {"career level 1", TSettings::kCareerMode, 0, false, kTwoSteps, true,
         TLevelManager::kCareer},
        {"career level 2", TSettings::kCareerMode, 1, false, kTwoSteps, false,
         TLevelManager::kCareer},
        {"no steps", TSettings::kCareerMode, 0, false, "tutorial = { 1, 2 }", false,
         TLevelManager::kCareer},
        {"no table", TSettings::kCareerMode, 0, false, "steps = {}", false,
         TLevelManager::kCareer},
        {"endless, first time", TSettings::kEndlessMode, 0, false, kTwoSteps, true,
         TLevelManager::kCareer},
        {"endless, played", TSettings::kEndlessMode, 0, true, kTwoSteps, false,
         TLevelManager::kEndless},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        mPlatform.WriteAsset("scripts/tutorial.lua", c.script);
        mSettings->mGameMode = c.mode;
        mSettings->mCurrentLevel = c.level;
        if (c.endlessPlayed) {
            mSettings->PlayedEndlessTutorial();
        }
        TGameData& world = Build();
        EXPECT_EQ(world.mTutorial.IsActive(), c.runs);
        EXPECT_EQ(world.mTutorial.mGameData, &world);
        EXPECT_EQ(world.mLevelManager->mMode, c.managerMode);
        // The level set-up goes back to the first step and leaves the flag alone.
        world.InitForLevel(&mGlobals);
        EXPECT_EQ(world.mTutorial.IsActive(), c.runs);
        EXPECT_EQ(world.mTutorial.GetCurrentStep(), 0);
    }
}

TEST_F(GameData, TheTutorialsEndRestartsTheTimersOfThePartiesInLine) {
    mSettings->SetCurrentLevel(0);
    TGameData& world = Build();
    ASSERT_TRUE(world.mTutorial.IsActive());
    world.InitForLevel(&mGlobals);
    TParty* party = Arrive(world, 1);
    // A value other than 0, so that a restarted timer can be told from one left alone. The first
    // step must leave it at 5; only the end of the tutorial sets it to 0, and the party's state
    // stays the same.
    party->mState.mStateTime = 5.0f;
    eCustomerStates state = party->GetState();
    world.mTutorial.AdvanceState(kTutorialPickup, -1);
    EXPECT_FLOAT_EQ(party->mState.mStateTime, 5.0f);
    world.mTutorial.AdvanceState(kTutorialSeated, 3);
    EXPECT_FALSE(world.mTutorial.IsActive());
    EXPECT_EQ(party->GetState(), state);
    EXPECT_FLOAT_EQ(party->mState.mStateTime, 0.0f);
}

TEST_F(GameData, GlobalValuesAndTheirDefaults) {
    mPlatform.WriteAsset(
        "config/global.xml",
        "<dataroot><globals><tablemergedistance>50</tablemergedistance>"
        "<closingTimeMS>4500</closingTimeMS><benchHeartBoost>2</benchHeartBoost>"
        "<benchPatienceMultiplier>0.5</benchPatienceMultiplier><drinkRefreshMS>1250"
        "</drinkRefreshMS><warmthDurationMS>1500.5</warmthDurationMS>"
        "<warmthRange>42.5</warmthRange><foodReadyMS>3500</foodReadyMS></globals></dataroot>");
    // mGlobals was parsed in SetUp, before the file was replaced, so Build still works with the
    // real values, and only this node holds the tuned ones.
    TXmlNode given;
    given.ParseFile("config/global.xml");
    TGameData& world = Build();
    EXPECT_EQ(world.mTableMergeDistance, 100);  // read from the real file
    mWorld.reset(new TGameData(&given, 0, 1, false));
    TGameData& tuned = *mWorld;
    EXPECT_EQ(tuned.mTableMergeDistance, 50);
    tuned.InitForLevel(&given);
    // Times given in milliseconds are kept in seconds, so 4500 becomes 4.5. The warmth duration of
    // 1500.5 must come out as 1.5005, which shows that the fraction is not cut off. Ranges and
    // factors are taken as they are.
    EXPECT_FLOAT_EQ(tuned.mState.mClosingTime, 4.5f);
    EXPECT_EQ(tuned.mState.mBenchHeartBoost, 2);
    EXPECT_FLOAT_EQ(tuned.mBench->mPatience, 0.5f);
    TGameData::TGlobalValues const& values = tuned.GetGlobalValues();
    EXPECT_FLOAT_EQ(values.mDrinkRefreshTime, 1.25f);
    EXPECT_FLOAT_EQ(values.mWarmthDuration, 1.5005f);
    EXPECT_FLOAT_EQ(values.mWarmthRange, 42.5f);
    // The test document has no value for the flower refresh, the warmth reaction delay or the
    // high-chair patience, so these three checks show their defaults.
    EXPECT_FLOAT_EQ(values.mFlowerRefreshTime, 10.0f);
    EXPECT_FLOAT_EQ(values.mWarmthReactDelay, 0.8f);
    EXPECT_FLOAT_EQ(values.mFoodReadyTime, 3.5f);
    EXPECT_FLOAT_EQ(tuned.mOven->GetBaseCookTime(), 3.5f);
    EXPECT_FLOAT_EQ(tuned.mOven->GetCookTime(), 3.5f);
    EXPECT_FLOAT_EQ(values.mHighChairPatience, 1.0f);

    // A later level without the values keeps the ones read before.
    TXmlNode empty;
    // A document that parses to nothing is different from a null one: the closing time and the
    // bench values stay as the last level left them, while the cook time falls back to 2 seconds.
    tuned.InitForLevel(&empty);
    EXPECT_FLOAT_EQ(tuned.mState.mClosingTime, 4.5f);
    EXPECT_EQ(tuned.mState.mBenchHeartBoost, 2);
    EXPECT_FLOAT_EQ(tuned.mBench->mPatience, 0.5f);
    // The food-ready time has its own default instead.
    EXPECT_FLOAT_EQ(tuned.mOven->GetBaseCookTime(), 2.0f);
    EXPECT_FLOAT_EQ(tuned.mOven->GetCookTime(), 2.0f);

    // Without a document: every default, and one line saying so.
    mWorld.reset();
    testing::internal::CaptureStderr();
    mWorld.reset(new TGameData(nullptr, 0, 1, false));
    mWorld->InitForLevel(nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("config/global.xml"), std::string::npos) << log;
    // The first and the last place of the name are the same only if it occurs once. The
    // constructor and the level set-up both get a null document, but just one of them may report
    // it.
    EXPECT_EQ(log.find("config/global.xml"), log.rfind("config/global.xml")) << log;
    EXPECT_EQ(mWorld->mTableMergeDistance, 0);
    EXPECT_FLOAT_EQ(mWorld->mState.mClosingTime, 10.0f);
    EXPECT_EQ(mWorld->mState.mBenchHeartBoost, 0);
    EXPECT_FLOAT_EQ(mWorld->mBench->mPatience, 1.0f);
}

TEST_F(GameData, PowerUpTimesDrawOnlyForTheLevelsPowerUps) {
    struct Case {
        float handLife;
        float dashPower;
        int draws;
    };
    Case const cases[] = {{0, 0, 0}, {5, 0, 1}, {0, 2, 1}, {5, 2, 2}};
    TGameData& world = Build();
    world.InitForLevel(&mGlobals);
    // The level's power-up values reach the oven at the level start.
    float power = 0, length = 0, avail = 0, life = 0, handAvail = 0;
    world.mLevelManager->GetDashBarValue(&power, &length, &avail);
    world.mLevelManager->Get4HandValue(&life, &handAvail);
    EXPECT_FLOAT_EQ(world.mOven->mState.mDashPower, power);
    EXPECT_FLOAT_EQ(world.mOven->mState.mDashAvail, avail);
    EXPECT_FLOAT_EQ(world.mOven->mState.mHandLife, life);
    // The period is a third of the level's schedule: for 180 seconds it is 60, and the times
    // checked below must then lie from 60 up to, but not including, 120.
    unsigned period = TGameData::EventPeriod(world.mLevelManager->mState.mTotalTime, false);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.draws);
        world.mLevelManager->Set4HandValue(c.handLife, 1);
        world.mLevelManager->SetDashBarValue(c.dashPower, 1, 1);
        // A copy of the generator is moved on by the expected number of draws. If
        // PickRandomEventTimes drew exactly as often, both give the same next number; one draw
        // more or less would put them out of step.
        TRandom expected = mSettings->mRandom;
        for (int i = 0; i < c.draws; ++i) {
            expected.Rand32();
        }
        world.PickRandomEventTimes();
        EXPECT_EQ(mSettings->mRandom.Rand32(), expected.Rand32());
        // The oven gets its times: one period plus a draw below it, or 0 for never.
        for (float t : {world.mOven->mState.m4HandTime, world.mOven->mState.mDashBarTime}) {
            EXPECT_TRUE(t == 0 || (t >= float(period) && t < float(2 * period))) << t;
        }
        // Since the period is at least 1, a time that was drawn can never be 0, so 0 clearly
        // stands for a power-up that the level does not have.
        EXPECT_EQ(world.mOven->mState.m4HandTime != 0, c.handLife > 0);
        EXPECT_EQ(world.mOven->mState.mDashBarTime != 0, c.dashPower > 0);
    }
}

TEST_F(GameData, AShakeSetsTheFlagAndRollsForSpillsOnlyWithAMop) {
    TGameData& world = Build();
    world.InitForLevel(&mGlobals);
    ASSERT_GE(world.mTables.size(), 2u);
    TParty* party = Arrive(world, 1);
    world.mTables.front()->mParty = party;
    world.mState.mShakeSpill = 100;
    TGameLuaAPI* api = TGameLuaAPI::GetInstance();
    // The pass without a mop has to come first, while no table has spilled. In the other order the
    // spill from the mop pass could still be there when none is expected.
    for (bool mop : {false, true}) {
        SCOPED_TRACE(mop ? "mop" : "no mop");
        world.mLevelManager->mHasMopStation = mop;
        // The same comparison with a copied generator as for the power-up times: without a mop no
        // number may be drawn at all, and with one exactly one for the single occupied table.
        TRandom expected = mSettings->mRandom;
        if (mop) {
            expected.Rand32();  // one occupied table, no spill yet
        }
        api->StartShake();
        EXPECT_TRUE(world.mState.mShaking);
        EXPECT_EQ(mSettings->mRandom.Rand32(), expected.Rand32());
        // With a mop the occupied table spills (a spill chance of 100 always wins).
        for (TTable* table : world.mTables) {
            EXPECT_EQ(table->mState.mSpilled, mop && table == world.mTables.front() ? 1 : 0);
        }
        api->EndShake();
        EXPECT_FALSE(world.mState.mShaking);
    }
    // The party was seated by setting the pointer directly, so the table is emptied the same way
    // before the world is taken down.
    world.mTables.front()->mParty = nullptr;
    // Without a world a shake does nothing.
    api->SetGameData(nullptr);
    api->StartShake();
    EXPECT_FALSE(world.mState.mShaking);
}

TEST_F(GameData, QuestionsFollowTheGameStateAndThePlayers) {
    TGameData& world = Build();
    for (int state = 0; state <= 15; ++state) {
        SCOPED_TRACE(state);
        world.mGameState = state;
        // States 0 and 3 to 6 hide the first kind of drawing. The second differs from it only in
        // state 0, where new items are still drawn.
        bool hidden = state == 0 || (state >= 3 && state <= 6);
        EXPECT_EQ(world.DrawYozs(), !hidden);
        EXPECT_EQ(world.DrawNewItems(), state < 3 || state > 6);
    }
    world.mGameState = 3;
    // State 3 normally hides new items. A restart and level 0 are each enough to show them, so the
    // flag is cleared again before the level is changed, to test one reason at a time.
    world.mState.mRestarted = true;
    EXPECT_TRUE(world.DrawNewItems());
    world.mState.mRestarted = false;
    mSettings->mCurrentLevel = 0;
    EXPECT_TRUE(world.DrawNewItems());

    mSettings->mGameClock.SetTime(1000);
    // The next event lies 32 past the game clock: 1000 gives 1032.
    EXPECT_EQ(world.GetNextEventTime(), 1032u);
    EXPECT_EQ(world.GetNextClickDelay(), 0);
    world.mState.mHasComputerOpponent = true;
    // A computer opponent alone gives no delay. The 128 comes only when the game is also set to
    // multiplayer.
    EXPECT_EQ(world.GetNextClickDelay(), 0);
    mSettings->mMultiplayer = true;
    EXPECT_EQ(world.GetNextClickDelay(), 128);
    mSettings->mMultiplayer = false;
}

// The default constructor makes a world without players, restaurant or level manager. Such a world
// must still have its default values and accept the level calls.
TEST_F(GameData, TheEditorsBareWorld) {
    TGameData bare;
    EXPECT_EQ(bare.mLocalPlayer, -1);
    EXPECT_EQ(bare.mOtherPlayer, -1);
    EXPECT_EQ(bare.mRestaurant, nullptr);
    EXPECT_EQ(bare.mLevelManager, nullptr);
    EXPECT_EQ(bare.mTutorial.mGameData, &bare);
    EXPECT_TRUE(bare.mTables.empty());
    EXPECT_FLOAT_EQ(bare.mState.mClosingTime, 10.0f);
    EXPECT_FLOAT_EQ(bare.mState.mBenchPatienceFactor, 1.0f);
    bare.ClearLevelData();
    // Even with a real document the set-up has to leave this world empty, as there is no level
    // manager to take a layout from. A lookup in the empty world answers null.
    bare.InitForLevel(&mGlobals);
    EXPECT_TRUE(bare.mStations.empty());
    EXPECT_EQ(bare.FindStation(0), nullptr);
}

}  // namespace
