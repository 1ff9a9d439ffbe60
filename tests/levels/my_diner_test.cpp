// The player's own diner without a display: which choices pass, and which catalogue layout a
// diner is played in.
#include <string>

#include "levels/level_manager.h"
#include "levels/levels_fixture.h"
#include "levels/my_diner.h"

namespace {

using qztest::LevelsTest;
typedef TMyDiner MD;

// Each test starts with a user and a diner already made, on top of the settings and the temporary
// assets of the base fixture. The catalogue isn't filled in here, so a test that needs restaurants
// calls Catalogue itself.
class MyDinerTest : public LevelsTest {
protected:
    void SetUp() override {
        // The base goes first, because mSettings is used on the very next line.
        LevelsTest::SetUp();
        mSettings->CreateNewUser("Ann");
        mSettings->CreateMyDiner("Mine");
    }
    // A catalogue of two restaurants, of layouts 1 and 2; "pirateship" is the tutorial's.
    void Catalogue() {
        // Both files have to be on disk before the parse below, which is what brings them into the
        // catalogue. Only two layouts exist afterwards, so every other number has to be mapped to
        // 1 or 2.
        WriteInfo("pirateship", Info("pirateship", 1, "<layout type=\"1\"/>"));
        WriteInfo("future", Info("future", 2, "<layout type=\"2\"/>"));
        TRestaurantInfo::GetInstance()->ParseRestaurants();
    }
    // A str may hand out a null pointer, and building a std::string from null is undefined. Null
    // is turned into "" here, so the tests can't tell a null string from an empty one.
    static std::string S(str const& s) { return s.c_str() ? s.c_str() : ""; }
};

// Each row asks for one option and one choice and compares the returned path. A choice passes when
// the picture that its kind of option needs is among the assets written first, and otherwise a
// default path comes back.
TEST_F(MyDinerTest, ChoicesWithoutTheirArtFallBackToTheirDefaults) {
    Catalogue();
    // The content "x" is no real picture, and the choices still pass, so it is the presence of the
    // file that counts. Each option looks for a different name under the choice: "drinks/own"
    // needs "own_a.png", a dish needs "frame1.png" in its folder, and seats need
    // "tables/table1_2top.png".
    mPlatform.WriteAsset("floors/jpegonly.jpg", "x");
    mPlatform.WriteAsset("walls/plain.png", "x");
    mPlatform.WriteAsset("drinks/own_a.png", "x");
    mPlatform.WriteAsset("drinks/bare.png", "x");
    mPlatform.WriteAsset("food/entre/soup/frame1.png", "x");
    mPlatform.WriteAsset("seats/oak/tables/table1_2top.png", "x");
    mPlatform.WriteAsset("counters/walnut/item.anm", "x");
    // The catalogue has no layout 3, so its twin 2 is played. That is why the missing counter
    // below falls back to a "layout_4" path.
    mSettings->SetMyDinerLayout(3, false);

    struct Case {
        int option;
        char const* choice;
        char const* expected;
    } const cases[] = {
        {MD::kFloor, "floors/jpegonly", "floors/jpegonly"},
        {MD::kFloor, "floors/missing", MD::kMyDinerDefaults[MD::kFloor]},
        {MD::kScenery, "floors/missing", MD::kMyDinerDefaults[MD::kScenery]},
        {MD::kWall, "walls/plain", "walls/plain"},
        {MD::kWall, "walls/brick", MD::kMyDinerDefaults[MD::kWall]},
        // The name itself may carry its extension.
        {MD::kCounter, "counters/walnut/item.anm", "counters/walnut/item.anm"},
        // The counter of the diner's layout: 3 shares layout 4's counter.
        {MD::kCounter, "counters/gone", "downloads/_default/mydiner/counters_walnut/layout_4/item"},
        {MD::kDrinkStation, "drinks/own", "drinks/own"},
        // Only the "_a" picture counts.
        {MD::kDrinkStation, "drinks/bare", "downloads/_default/restaurants/zoo/furniture/drinkstation"},
        {MD::kDessertShelf, "drinks/bare", MD::kMyDinerDefaults[MD::kDessertShelf]},
        {MD::kSnackStation, "drinks/own", "drinks/own"},
        {MD::kEntre, "food/entre/soup", "food/entre/soup"},
        {MD::kEntre, "food/entre/stew", "food/entre/kebabs"},
        {MD::kSeating, "seats/oak", "seats/oak"},
        {MD::kSeating, "seats/pine", MD::kMyDinerDefaults[MD::kSeating]},
        // Taken as they are, even empty.
        {MD::kPath, "", ""},
        {MD::kPath, "paths/none", "paths/none"},
        {MD::kDecorLeft, "x/y", "x/y"},
        {MD::kDecorCenter, "", ""},
        {MD::kDecorRight, "nothing", "nothing"},
        {MD::kMusic, "", ""},
        {MD::kMusic, "audio/none", "audio/none"},
        {14, "anything", "anything"},
        {-1, "", ""},
    };
    for (Case const& c : cases) {
        // The option and the choice are printed with a failure, since all rows fail on the same
        // source line.
        EXPECT_EQ(S(MD::ValidateMyDinerChoice(c.option, c.choice)), c.expected)
            << c.option << " " << c.choice;
    }
}

// Every row stores a layout and then checks four things that must agree: the layout played, the
// message on the debug output, the folder, and the default counter. A stored 3, for example, is
// played as 2, in the folder of "future", with the counter of "layout_4".
TEST_F(MyDinerTest, TheDinerIsPlayedInALayoutTheCatalogueHas) {
    Catalogue();
    struct Case {
        int stored;
        int played;
        char const* counter;
    } const cases[] = {
        {1, 1, "layout_1"}, {2, 2, "layout_4"},
        // The mirror twins share a counter.
        {0, 1, "layout_1"}, {3, 2, "layout_4"},
        // No twin in the catalogue, or no layout the game knows: the tutorial's.
        {4, 1, "layout_1"}, {7, 1, "layout_1"}, {-1, 1, "layout_1"}, {1000000, 1, "layout_1"},
    };
    for (Case const& c : cases) {
        // The layout is stored anew for each row, and a row that differs expects its own message.
        // 4, 7, -1 and 1000000 are all played as 1, yet each one is reported again.
        mSettings->SetMyDinerLayout(c.stored, false);
        // Google Test allows one capture of stderr at a time, so each capture is ended by
        // GetCapturedStderr before the next one begins.
        testing::internal::CaptureStderr();
        EXPECT_EQ(MD::GetPlayedLayout(), c.played) << c.stored;
        std::string messages = testing::internal::GetCapturedStderr();
        // A difference is said once, not on every question.
        if (c.played != c.stored) {
            EXPECT_NE(messages.find("layout"), std::string::npos) << c.stored << messages;
            testing::internal::CaptureStderr();
            // The same question a second time, with nothing stored in between, has to stay quiet.
            MD::GetPlayedLayout();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.stored;
        } else {
            EXPECT_EQ(messages, "") << c.stored;
        }
        EXPECT_EQ(S(MD::GetPlayedLayoutFolder()),
                  Folder(c.played == 1 ? "pirateship" : "future"))
            << c.stored;
        // A choice that doesn't exist forces the fallback, which shows the counter that belongs to
        // the played layout. Only the layout part of the path is compared.
        std::string counter = S(MD::ValidateMyDinerChoice(MD::kCounter, "missing"));
        EXPECT_NE(counter.find(c.counter), std::string::npos) << c.stored << " " << counter;
        // The choice stays as the player made it.
        EXPECT_EQ(mSettings->GetMyDinerLayout(), c.stored);
    }
    // This runs with the last row's 1000000 still stored, so an unknown layout must not lead to
    // any request either.
    EXPECT_EQ(MD::TriggerMyDinerAssetRequests(), 0);
}

// The diner's settings, walking map and endless levels come from the played layout.
TEST_F(MyDinerTest, AFreshDinersSetupAndEndlessLevelsComeFromThePlayedLayout) {
    Catalogue();
    // Only the folder of layout 1 gets a setup and endless levels, so the values 120 and 33 below
    // can't come from "future".
    mPlatform.WriteAsset(Folder("pirateship") + "/setup.xml",
                         "<restaurant><queue x=\"120\" y=\"340\"/></restaurant>");
    mPlatform.WriteAsset(Folder("pirateship") + "/levels/endless.xml",
                         "<dataroot><entry><level>1</level><goal1>33</goal1></entry></dataroot>");
    // The restaurant is chosen before the settings are initialized, because they are loaded for
    // the current one.
    mSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
    // The messages of the load are caught and dropped, as they aren't what is tested here.
    testing::internal::CaptureStderr();
    TRestaurantSettings::InitializeRestaurantSettings();
    testing::internal::GetCapturedStderr();
    TRestaurantSettings* rs = TRestaurantSettings::GetInstance();
    EXPECT_EQ(S(rs->GetLoadedFile()), Folder("pirateship") + "/setup.xml");
    EXPECT_FLOAT_EQ(rs->GetLocation(TRestaurantSettings::kQueue, 0).x, 120);

    // Mode and level are set before the level manager is built, so that it starts out with the
    // endless game of the own diner.
    mSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    mSettings->SetCurrentLevel(0);
    TLevelManager endless(TLevelManager::kEndless);
    // The goal starts at -1, so a call that leaves it alone can't pass for the 33 of the file.
    int goal = -1;
    endless.GetSectionInfo(0, &goal, nullptr);
    EXPECT_EQ(goal, 33);
}

}  // namespace
