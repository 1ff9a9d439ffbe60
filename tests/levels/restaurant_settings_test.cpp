// A restaurant's settings: its "setup.xml" and walking map, read from restaurant folders
// written by each test.
#include <filesystem>
#include <string>
#include <vector>

#include "base/color.h"
#include "levels_fixture.h"
#include "platform/platform.h"
#include "support/asset_files.h"

namespace {

using qztest::LevelsTest;
// The tests write restaurant folders into the test's assets, make one restaurant current and check
// what the settings object reads back from them. The usual path is info file, ParseRestaurants,
// SetCurrentRestaurantByName, then InitializeRestaurantSettings, which finds the setup and the map
// through the current restaurant. The settings are one shared object behind GetInstance, so a
// pointer taken earlier shows the values of a later load until Release. Some tests call
// LoadSettings directly to choose the path themselves, and the last ones reach the same object
// through Lua.
typedef TRestaurantSettings RS;

class RestaurantSettingsTest : public LevelsTest {
protected:
    // A catalogue restaurant with the given setup, made current.
    RS* Restaurant(std::string const& name, std::string const& setup) {
        // The info file has to exist before ParseRestaurants, because the restaurant is then
        // chosen by its name from the parsed catalogue.
        WriteInfo(name, Info(name, 1));
        // An empty setup means that no setup.xml is written at all, which is how a test asks for
        // the missing-file case.
        if (!setup.empty()) {
            mPlatform.WriteAsset(Folder(name) + "/setup.xml", setup);
        }
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName(name.c_str());
        RS::InitializeRestaurantSettings();
        return RS::GetInstance();
    }
    // Writes a path.png whose red value differs from pixel to pixel, so a shifted or transposed
    // map shows up. Its ASSERT_TRUE leaves only this helper; the calling test carries on after a
    // failed write.
    void WritePath(std::string const& name, int width, int height) {
        std::vector<TColor32> pixels;
        for (int r = 0; r < height; ++r) {
            for (int k = 0; k < width; ++k) {
                TColor32 pixel;
                // Red sits in bits 16 to 23 and wraps at 256: row 40, column 10 gives 290 & 0xFF =
                // 34. Green and blue stay at 0x33 and 0x44, so a map read from the wrong channel
                // would be constant.
                pixel.value = 0xFF000000u | static_cast<uint32_t>(((r * 7 + k) & 0xFF) << 16) |
                              0x00003300u | 0x00000044u;
                pixels.push_back(pixel);
            }
        }
        std::filesystem::create_directories(mPlatform.AssetPath(Folder(name)));
        ASSERT_TRUE(qztest::WritePng(mPlatform.AssetPath(Folder(name) + "/path.png"), width,
                                     height, pixels));
        // The picture was written straight to its path and not through WriteAsset, so the platform
        // is told to look again.
        mPlatform.Rescan();
    }
    // Casting to int drops any fraction towards zero, so this suits the whole-number positions of
    // these setups and would hide a half-pixel error.
    static std::string V(TVec2 v) {
        return std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y));
    }
};

// Holds the edge cases next to the ordinary values: a simplestation0 without a plain
// simplestation, two elements with the same foodstation name, a podium1 without a stand offset,
// and attributes that are present but empty.
char const* const kSetup =
    "<restaurant>"
    "<simplestation0 x=\"100\" y=\"200\" standx=\"1\" standy=\"2\"/>"
    "<simplestation2 x=\"300\" y=\"9\" standx=\"10\" standy=\"5\"/>"
    "<queue x=\"5\" y=\"6\" max_limit=\"\" modifyPathfinding=\"2\" xspacing=\"3\" yspacing=\"46\"/>"
    "<queue2 x=\"50\" y=\"60\"/>"
    "<podium x=\"10\" y=\"20\" standx=\"-4\" standy=\"8\" offscreenx=\"-80\" offscreeny=\"30\" "
    "file=\"art/podium\"/>"
    "<podium1 x=\"11\" y=\"21\" file=\"art/other\"/>"
    "<mop x=\"1\" y=\"1\" file=\"art/mop\"/>"
    "<dishcart x=\"1\" y=\"1\" file=\"\"/>"
    "<foodstation x=\"430\" y=\"132\" standx=\"0\" standy=\"64\"/>"
    "<foodstation x=\"530\" y=\"130\" standx=\"2\" standy=\"60\"/>"
    "<closedsign x=\"-90\" endx=\"44\" speed=\"240\"/>"
    "<food entre=\"food/entre/ribs\"/>"
    "<customer outfit=\"beach\"/>"
    "<chef file=\"people/chef\" flip=\"true\"/>"
    "<counter background=\"TRUE\"/>"
    "<careertuning yozspeed=\"1.25\"/>"
    "<helper kind=\"grandma\"/>"
    "<phonestation x=\"1\" busboy=\"1\" drinkserver=\"0\" hostess=\"\" entertainer=\"3\"/>"
    "<flashlight file=\"fx/torch\"/>"
    "</restaurant>";

TEST_F(RestaurantSettingsTest, EveryGetterOfAFullSetup) {
    RS* rs = Restaurant("future", kSetup);
    std::string folder = Folder("future") + "/";
    EXPECT_EQ(S(rs->GetLoadedFile()), folder + "setup.xml");

    // Plain element only for n = 0, then "%s%d".
    EXPECT_EQ(V(rs->GetLocation(RS::kSimpleStation, 0)), "100,200");
    // The plain queue element answers for 0, while 2 needs the numbered queue2. Simplestation has
    // no plain element, so its item 0 came from simplestation0.
    EXPECT_EQ(V(rs->GetLocation(RS::kQueue, 0)), "5,6");
    EXPECT_EQ(V(rs->GetLocation(RS::kQueue, 2)), "50,60");
    EXPECT_EQ(V(rs->GetLocation(RS::kPodium, 1)), "11,21");
    // An item with no element gives the origin and not an error, so 0,0 can also mean "not in the
    // setup".
    EXPECT_EQ(V(rs->GetLocation(RS::kSimpleStation, 5)), "0,0");
    EXPECT_EQ(V(rs->GetOffscreenLocation(RS::kPodium, 0)), "-80,30");
    // The stand base is item 0's position whatever n is.
    EXPECT_EQ(V(rs->GetStandLocation(RS::kSimpleStation, 2)), "110,205");
    // Stand offsets are added to the position: 10 - 4 = 6 and 20 + 8 = 28. For simplestation2
    // above, 100,200 plus its own offset 10,5 gives 110,205, where its own position would have
    // given 310,14.
    EXPECT_EQ(V(rs->GetStandLocation(RS::kPodium, 0)), "6,28");
    EXPECT_EQ(V(rs->GetStandLocation(RS::kPodium, 1)), "6,28");  // the plain element's offset
    EXPECT_EQ(V(rs->GetStandLocation(RS::kRadio, 0)), "0,0");

    std::list<TVec2> positions, stands;
    // Repeated foodstation elements come back in file order, in two parallel lists. The second
    // list holds sums, not raw offsets: 530 + 2 = 532 and 130 + 60 = 190.
    rs->GetFoodStationLocations(positions, stands);
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(V(positions.back()), "530,130");
    EXPECT_EQ(V(stands.front()), "430,196");
    EXPECT_EQ(V(stands.back()), "532,190");
    EXPECT_EQ(V(rs->GetQueueSpacing()), "3,46");
    // Starting from -1 proves that both values are written when the setup has a closedsign.
    float endx = -1, speed = -1;
    rs->GetClosedSignEnding(endx, speed);
    EXPECT_EQ(endx, 44.0f);
    EXPECT_EQ(speed, 240.0f);

    EXPECT_EQ(S(rs->GetFilePath(RS::kPodium)), folder + "art/podium");
    EXPECT_EQ(S(rs->GetFilePath(RS::kMop)), folder + "art/mop");
    // An empty file attribute and an absent element both give an empty path; the folder is not
    // returned on its own.
    EXPECT_EQ(S(rs->GetFilePath(RS::kDishCart)), "");
    EXPECT_EQ(S(rs->GetFilePath(RS::kRadio)), "");
    // Pairs a station with the art expected below the restaurant's folder. These paths do not come
    // from the setup, which names no art for them.
    struct Asset {
        RS::ELocationSettings item;
        char const* asset;
    } const assets[] = {
        {RS::kDessertStation, "furniture/dessert_shelf"}, {RS::kDrinkStation, "furniture/drinkstation"},
        {RS::kSnackStation, "furniture/snackstation"},    {RS::kBench, "furniture"},
        {RS::kFireplaceStation, "anims/fire"},            {RS::kFireplaceLogPile, "furniture/logstation"},
        {RS::kPhoneStation, "furniture/phone_station"},
    };
    for (Asset const& a : assets) {
        EXPECT_EQ(S(rs->GetStationAsset(a.item)), folder + a.asset) << a.asset;
    }
    // An item without station art gives an empty string, even though the mop has a file of its own
    // in the setup.
    EXPECT_EQ(S(rs->GetStationAsset(RS::kMop)), "");
    EXPECT_EQ(S(rs->GetMusicFolder()), folder + "audio/music");
    EXPECT_EQ(S(rs->GetSeatingFolder()), folder);
    // The entre, chef and flashlight paths come back as written, without the restaurant's folder.
    // The outfit is a bare name and gains "customers/" in front.
    EXPECT_EQ(S(rs->GetEntre()), "food/entre/ribs");
    EXPECT_EQ(S(rs->GetCustomerOutfit()), "customers/beach");
    EXPECT_EQ(S(rs->GetChefFile()), "people/chef");
    EXPECT_EQ(S(rs->GetFlaslightFile()), "fx/torch");

    EXPECT_EQ(rs->GetQueueMaximum(), 7);  // empty
    // The attribute is "2", so a number other than 1 also turns this on.
    EXPECT_TRUE(rs->DoesQueueModifyPathfinding());
    EXPECT_TRUE(rs->GetChefFlipped());
    EXPECT_FALSE(rs->BackgroundCounter());  // only "true"
    EXPECT_EQ(rs->GetCareerTuning(RS::kYozSpeed), 1.25f);
    // A tuning value outside the known ones gives 0, unlike yozspeed, whose default is 1.
    EXPECT_EQ(rs->GetCareerTuning(static_cast<RS::ERestaurantTuning>(1)), 0.0f);
    EXPECT_EQ(S(rs->GetHelperType()), "grandma");
    EXPECT_EQ(rs->GetHelperMode(), 1);
    // The attributes are 1, 0, empty and 3 in turn: a non-zero number enables the helper, while
    // zero and empty do not. A call value of 4 is answered with false.
    EXPECT_TRUE(rs->IsPhoneStationHelperEnabled(TPhoneStation::kBusBoy));
    EXPECT_FALSE(rs->IsPhoneStationHelperEnabled(TPhoneStation::kDrinkServer));
    EXPECT_FALSE(rs->IsPhoneStationHelperEnabled(TPhoneStation::kHostess));
    EXPECT_TRUE(rs->IsPhoneStationHelperEnabled(TPhoneStation::kEntertainer));
    EXPECT_FALSE(rs->IsPhoneStationHelperEnabled(static_cast<TPhoneStation::EPhoneCall>(4)));

    // These strings are the element names used in the setup; a value that has no name gives an
    // empty string.
    EXPECT_EQ(S(itemToStr(RS::kDessertStation)), "dessertstation");
    EXPECT_EQ(S(itemToStr(RS::kPhoneStationDialog)), "phonestationdialog");
    EXPECT_EQ(S(itemToStr(RS::kSimpleStation)), "simplestation");
    EXPECT_EQ(S(itemToStr(static_cast<RS::ELocationSettings>(28))), "");
}

TEST_F(RestaurantSettingsTest, SmallerSetupsAndTheirDefaults) {
    // One setup with the values expected from it. The first row shows that a max_limit of "0" is
    // kept and not replaced by the default 7, that an outfit path under downloads/ gets no prefix,
    // and that a careertuning without yozspeed counts as 1.
    struct Case {
        char const* setup;
        int queueMaximum;
        char const* outfit;
        float speed;
        char const* helper;
        int helperMode;
    } const cases[] = {
        {"<restaurant><queue max_limit=\"0\"/><customer outfit=\"downloads/extra/crowd\"/>"
         "<careertuning/><helper kind=\"yozbot\"/></restaurant>",
         0, "downloads/extra/crowd", 1.0f, "yozbot", 1},
        {"<restaurant><queue max_limit=\"12\"/><helper kind=\"robot\"/></restaurant>", 12,
         "customers/default", 1.0f, "robot", 0},
        {"<restaurant/>", 7, "customers/default", 1.0f, "", 0},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.setup);
        mPlatform.WriteAsset(Folder("medieval") + "/setup.xml", c.setup);
        // The cache is by path: each case loads through a path of its own.
        std::string path = Folder("medieval") + "/setup" + std::to_string(n++) + ".xml";
        mPlatform.WriteAsset(path, c.setup);
        // The same object takes the setups one after another, so a load must also clear old
        // values: the last row expects 7 straight after a row that set 12.
        RS* rs = RS::GetInstance();
        rs->LoadSettings(path.c_str());
        EXPECT_EQ(rs->GetQueueMaximum(), c.queueMaximum);
        EXPECT_EQ(S(rs->GetCustomerOutfit()), c.outfit);
        EXPECT_EQ(rs->GetCareerTuning(RS::kYozSpeed), c.speed);
        EXPECT_EQ(S(rs->GetHelperType()), c.helper);
        EXPECT_EQ(rs->GetHelperMode(), c.helperMode);
        EXPECT_FALSE(rs->DoesQueueModifyPathfinding());
        EXPECT_FALSE(rs->IsPhoneStationHelperEnabled(TPhoneStation::kBusBoy));
        // Without a closedsign the arguments are left untouched, so callers must give them
        // sensible values first.
        float endx = 3, speed = 4;
        rs->GetClosedSignEnding(endx, speed);
        EXPECT_EQ(endx, 3.0f);
        EXPECT_EQ(speed, 4.0f);
    }
}

TEST_F(RestaurantSettingsTest, AMissingSetupAndMapGiveDefaultsWithALineEach) {
    // Standard error is captured around the whole load, since both the setup and the map should be
    // reported by path.
    testing::internal::CaptureStderr();
    RS* rs = Restaurant("medieval", "");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(Folder("medieval") + "/setup.xml"), std::string::npos) << err;
    EXPECT_NE(err.find(Folder("medieval") + "/path.png"), std::string::npos) << err;
    EXPECT_EQ(V(rs->GetLocation(RS::kQueue, 0)), "0,0");
    EXPECT_EQ(V(rs->GetStandLocation(RS::kQueue, 3)), "0,0");
    EXPECT_EQ(rs->GetQueueMaximum(), 7);
    EXPECT_EQ(rs->GetCareerTuning(RS::kYozSpeed), 1.0f);
    EXPECT_EQ(S(rs->GetEntre()), "");
    EXPECT_EQ(S(rs->GetChefFile()), "");
    EXPECT_FALSE(rs->GetChefFlipped());
    EXPECT_EQ(S(rs->GetCustomerOutfit()), "customers/default");
    // A non-null start shows that GetPathInfo really writes null. The pointer is only compared,
    // not read through.
    uint8_t* map = reinterpret_cast<uint8_t*>(1);
    int rows = -1, columns = -1;
    rs->GetPathInfo(&map, rows, columns);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 0);

    // A damaged file reads as a missing one.
    mPlatform.WriteAsset(Folder("medieval") + "/broken.xml", "\x01\x02<<");
    testing::internal::CaptureStderr();
    rs->LoadSettings((Folder("medieval") + "/broken.xml").c_str());
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("broken.xml"), std::string::npos) << err;
    EXPECT_EQ(rs->GetQueueMaximum(), 7);
}

TEST_F(RestaurantSettingsTest, TheWalkingMapIsTheRedChannel) {
    // Width and height differ so that swapped rows and columns would be noticed.
    WritePath("medieval", 80, 60);
    RS* rs = Restaurant("medieval", "<restaurant/>");
    uint8_t* map = nullptr;
    int rows = 0, columns = 0;
    rs->GetPathInfo(&map, rows, columns);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(rows, 60);
    EXPECT_EQ(columns, 80);
    // Mismatches are counted, so a broken map gives one failure and not up to 4800.
    int wrong = 0;
    for (int r = 0; r < 60; ++r) {
        for (int k = 0; k < 80; ++k) {
            // The map holds one byte per pixel, row after row: row 2, column 5 is at 2 * 80 + 5 =
            // 165 and holds 2 * 7 + 5 = 19.
            wrong += map[r * 80 + k] != ((r * 7 + k) & 0xFF);
        }
    }
    EXPECT_EQ(wrong, 0);

    // A later restaurant without a map leaves none, and the sizes as they were.
    testing::internal::CaptureStderr();
    rs = Restaurant("future", "<restaurant/>");
    testing::internal::GetCapturedStderr();
    // Sizes can outlive the map they belonged to, so code using the map has to test the pointer
    // and not rows or columns.
    rs->GetPathInfo(&map, rows, columns);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(rows, 60);
    EXPECT_EQ(columns, 80);
}

TEST_F(RestaurantSettingsTest, TheSameFileIsReadOnceOutsideCheatMode) {
    RS* rs = Restaurant("medieval", "<restaurant><queue max_limit=\"3\"/></restaurant>");
    EXPECT_EQ(rs->GetQueueMaximum(), 3);
    mPlatform.WriteAsset(Folder("medieval") + "/setup.xml",
                         "<restaurant><queue max_limit=\"4\"/></restaurant>");
    // The path is the one already loaded, so the changed file is not read and the limit stays 3.
    RS::InitializeRestaurantSettings();
    EXPECT_EQ(rs->GetQueueMaximum(), 3);
    // With cheatmode set, the same call reads the file again, and the pointer taken at the start
    // sees the new limit.
    TPlatform::SetConfig("cheatmode", "1");
    RS::InitializeRestaurantSettings();
    EXPECT_EQ(rs->GetQueueMaximum(), 4);
}

TEST_F(RestaurantSettingsTest, TheOwnDinerBorrowsItsLayoutsFolder) {
    // The two restaurants carry different layout types, so choosing layout 2 below can only lead
    // to medieval.
    WriteInfo("future", Info("future", 2, "<layout type=\"0\"/>"));
    WriteInfo("medieval", Info("medieval", 1, "<layout type=\"2\"/>"));
    mPlatform.WriteAsset(Folder("medieval") + "/setup.xml", kSetup);
    WritePath("medieval", 4, 3);
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    mSettings->CreateNewUser("Ann");
    mSettings->CreateMyDiner("Mine");
    mSettings->SetMyDinerLayout(2, false);
    // The first argument selects the kind of choice; the checks below show 12 read back as music,
    // 13 as seating, 11 as the entre and 8 as the drink station.
    mSettings->SetMyDinerChoice(12, "audio/diner", false);
    mSettings->SetMyDinerChoice(13, "seating/wood", false);
    mSettings->SetMyDinerChoice(11, "food/entre/kebabs", false);
    mSettings->SetMyDinerChoice(8, "diner/drinks", false);
    // Choices whose art exists.
    mPlatform.WriteAsset("seating/wood/tables/table1_2top.png", "x");
    mPlatform.WriteAsset("diner/drinks_a.png", "x");
    // Station art of the layout's own restaurant, named relative to its folder.
    mPlatform.WriteAsset(Folder("medieval") + "/art/podium.png", "x");
    mSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
    RS::InitializeRestaurantSettings();
    RS* rs = RS::GetInstance();

    EXPECT_EQ(S(rs->GetLoadedFile()), Folder("medieval") + "/setup.xml");
    EXPECT_EQ(rs->GetQueueMaximum(), 7);
    EXPECT_EQ(V(rs->GetLocation(RS::kQueue, 2)), "50,60");
    uint8_t* map = nullptr;
    int rows = 0, columns = 0;
    rs->GetPathInfo(&map, rows, columns);
    EXPECT_NE(map, nullptr);
    // The map is the 4 x 3 picture from the layout's folder, hence 12 cells.
    EXPECT_EQ(rows * columns, 12);
    // The own diner has no folder of its own: art the layout's folder holds is read from
    // there, anything else from the top level.
    EXPECT_EQ(S(RS::GetArtFolder()), Folder("medieval") + "/");
    EXPECT_EQ(S(rs->GetFilePath(RS::kPodium)), Folder("medieval") + "/art/podium");
    // Only podium.png was written to the layout's folder, so the mop's path stays as the setup
    // names it.
    EXPECT_EQ(S(rs->GetFilePath(RS::kMop)), "art/mop");
    EXPECT_EQ(S(rs->GetMusicFolder()), "audio/diner");
    EXPECT_EQ(S(rs->GetSeatingFolder()), "seating/wood/");
    // The player's choice wins over the "food/entre/ribs" of the borrowed setup.
    EXPECT_EQ(S(rs->GetEntre()), "food/entre/kebabs");
    EXPECT_EQ(S(rs->GetStationAsset(RS::kDrinkStation)), "diner/drinks");
    // No bench was chosen, so the result is empty and does not fall back to the layout's
    // furniture.
    EXPECT_EQ(S(rs->GetStationAsset(RS::kBench)), "");
    // The borrowed setup names grandma, but the own diner takes no helper from it.
    EXPECT_EQ(S(rs->GetHelperType()), "");
    EXPECT_EQ(rs->GetHelperMode(), 0);
}

TEST_F(RestaurantSettingsTest, TheScriptFunctionLoadsAndALateCallDoesNothing) {
    WriteInfo("medieval", Info("medieval", 1));
    mPlatform.WriteAsset(Folder("medieval") + "/setup.xml",
                         "<restaurant><queue max_limit=\"2\"/></restaurant>");
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    mSettings->SetCurrentRestaurantByName("medieval");
    // The global does not exist until Register has run.
    EXPECT_EQ(Lua("return InitializeRestaurantSettings"), "nil");
    RS::Register();
    testing::internal::CaptureStderr();
    Lua("InitializeRestaurantSettings()");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(RS::GetInstance()->GetQueueMaximum(), 2);

    // Release leaves the Lua function in place, so a script can still call it afterwards; that
    // call must return nil and load nothing.
    RS::Release();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Lua("return InitializeRestaurantSettings()"), "nil");
    testing::internal::GetCapturedStderr();
    // The call did not bring the settings back to life with the file loaded.
    EXPECT_EQ(S(RS::GetInstance()->GetLoadedFile()), "");
}

TEST_F(RestaurantSettingsTest, TheScreensReadTheLivingSettingsCustomerOutfit) {
    WriteInfo("medieval", Info("medieval", 1));
    mPlatform.WriteAsset(Folder("medieval") + "/setup.xml",
                         "<restaurant><customer outfit=\"knights\"/></restaurant>");
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    mSettings->SetCurrentRestaurantByName("medieval");
    RS::Register();
    // Registering loads no setup, so the outfit is still the default here.
    EXPECT_EQ(Lua("return GetCustomerOutfit()"), "customers/default");
    testing::internal::CaptureStderr();
    RS::InitializeRestaurantSettings();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lua("return GetCustomerOutfit()"), "customers/knights");
    // Settings made anew after a release answer, never the released ones.
    RS::Release();
    EXPECT_EQ(Lua("return GetCustomerOutfit()"), "customers/default");
    // No second Register is needed: the Lua function looks up the current settings at each call
    // and does not hold on to the object it was registered with.
    RS::InitializeRestaurantSettings();
    EXPECT_EQ(Lua("return GetCustomerOutfit()"), "customers/knights");
}

}  // namespace
