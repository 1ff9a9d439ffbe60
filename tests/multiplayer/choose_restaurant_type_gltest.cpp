// The two-player restaurant chooser under Xvfb: on the demo folder as the create-game screen
// shows it (pictures: build/artifacts/choose_mp_restaurant.png and
// choose_mp_restaurant_tavern.png), and on a test catalogue of
// three restaurants, one of them locked, with and without diners of the player's own: the
// stepping order with the own diners at the catalogue's wrap, what each step answers, the
// name, icon and preview it shows, and a catalogue where nothing may be chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/string_table.h"
#include "graphics/texture.h"
#include "levels/levels_fixture.h"
#include "levels/restaurant_window.h"
#include "multiplayer/choose_restaurant_type.h"
#include "multiplayer/multiplayer.h"
#include "people/ram_animation.h"
#include "play/game_window_fixture.h"
#include "stations/game_lua_api.h"
#include "support/asset_files.h"
#include "support/test_display.h"
#include "ui/image.h"
#include "ui/modal_window.h"
#include "ui/text.h"

namespace {

typedef std::vector<std::string> Texts;

// A str may hold a null pointer, and std::string must not be built from one, so null reads as the
// empty string.
std::string S(str const& s) { return s.c_str() ? s.c_str() : ""; }

// The chooser's part of the create-game screen: the preview rectangle, the name and the icon.
char const kDemoScript[] = R"(
    require("scripts/ui.lua")
    MakeDialog({
        Bitmap({ name = "background", image = "images/mainmenu_background.png" }),
        Bitmap({ name = "card", x = 160, y = 30, image = "images/intro_panel.png", alpha = true }),
        ChooseMPRestaurant({ name = "chooser", w = 800, h = 600,
            restaurantx = 250, restauranty = 90, restaurantw = 300.9, restauranth = 225,
            Text({ name = "restaurant_name", x = 200, y = 330, w = 400, h = 40, label = "",
                   font = { kTextFont, 26, kCharcoal }, flags = kHAlignCenter + kVAlignCenter }),
            Bitmap({ name = "restaurant_icon", x = 368, y = 380 }),
        }),
    })
)";

// Runs the chooser in the demo folder on top of the game window fixture. It adds the TMultiplayer
// instance, which lives inside the base fixture's span: created after its SetUp and released
// before its TearDown.
class ChooseMPRestaurantScreen : public qztest::GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        // A fatal failure in the base SetUp ends just that function, so it has to be asked for
        // here before more is built on it.
        if (HasFatalFailure()) {
            return;
        }
        TMultiplayer::CreateInstance();
    }
    void TearDown() override {
        // Pops whatever a test left above the fixture's own screen. The null test ends the loop
        // when no modal window is left, as after a SetUp that stopped early.
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        // The popped windows are cleared before TMultiplayer is released, so the chooser does not
        // outlive the instance it was opened with.
        mManager->ClearDestroyedWindows();
        TMultiplayer::Release();
        GameWindowTest::TearDown();
    }
};

TEST_F(ChooseMPRestaurantScreen, TheDemoFolderShowsTheStoneAgeDinerAndStepsToTheTavernOnceOpen) {
    // The window is handed to the manager by PushModal and not deleted here; TearDown pops it.
    TModalWindow* modal = new TModalWindow();
    modal->SetName("creategame");
    mManager->PushModal(modal);
    mManager->DoLuaString(modal, kDemoScript);
    TChooseRestaurantType* chooser =
        TWindow::GetCast<TChooseRestaurantType>(modal->GetChildWindow("chooser", -1));
    // A failed cast or lookup gives null, and the chooser is dereferenced from here on, so the
    // test has to stop.
    ASSERT_TRUE(chooser);
    // No step has been made yet: building the chooser alone leaves the profile on an allowed
    // restaurant.
    EXPECT_EQ(S(gSettings->GetCurrentRestaurantName()), "prehistoric");
    TText* name = TWindow::GetCast<TText>(chooser->GetChildWindow("restaurant_name", -1));
    ASSERT_TRUE(name);
    EXPECT_EQ(S(name->GetText()), "The Stone Age Diner");
    TImage* icon = TWindow::GetCast<TImage>(chooser->GetChildWindow("restaurant_icon", -1));
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->GetTexture()) << "downloads/_default/restaurants/prehistoric/icon/icon";
    // The script names no such window. The chooser adds the preview itself, as a direct child,
    // which is why a depth of 1 is enough to find it.
    TRestaurantWindow* preview =
        TWindow::GetCast<TRestaurantWindow>(chooser->GetChildWindow("restaurantwin", 1));
    ASSERT_TRUE(preview);
    TRect rect;
    preview->GetWindowRect(&rect);
    EXPECT_EQ(rect.left, 250);
    EXPECT_EQ(rect.top, 90);
    // The script asks for a width of 300.9. Truncation gives 300, where rounding would give 301.
    EXPECT_EQ(rect.right - rect.left, 300) << "the style's numbers are truncated";
    EXPECT_EQ(rect.bottom - rect.top, 225);
    EXPECT_TRUE(preview->GetRestaurant()) << "the demo has no thumbnail: the live scene";

    // The tavern is locked: the only allowed restaurant stays, and the step says so.
    EXPECT_EQ(LuaText("tostring(IncrementRestaurant(1))"), "false");
    // A refused step must leave the profile's choice as it was, not just answer false.
    EXPECT_EQ(S(gSettings->GetCurrentRestaurantName()), "prehistoric");
    Picture("choose_mp_restaurant.png");

    // With the stone-age diner beaten the tavern opens, both ways round.
    for (int level = 0; level < 10; ++level) {
        // Scores for levels 0 to 9 are what makes the first restaurant count as beaten. The
        // chooser stays open meanwhile, so the next step has to look at the locks afresh.
        gSettings->RecordLevelScore("prehistoric", level, 100, false);
    }
    EXPECT_EQ(LuaText("tostring(IncrementRestaurant(1))"), "true");
    EXPECT_EQ(S(gSettings->GetCurrentRestaurantName()), "medieval");
    // The name text was looked up before the step and is still the same window: a step changes its
    // label in place, unlike the preview.
    EXPECT_EQ(S(name->GetText()), "The Jolly Flagon");
    Picture("choose_mp_restaurant_tavern.png");
    // With two restaurants open, an odd number of steps lands on the other one: back from medieval
    // to prehistoric, medieval and prehistoric again.
    EXPECT_EQ(LuaText("tostring(IncrementRestaurant(-3))"), "true");
    EXPECT_EQ(S(gSettings->GetCurrentRestaurantName()), "prehistoric");
}

// The test catalogue: scratch folders, each restaurant with a thumbnail for its preview and
// an icon of its own colour.
class ChooseMPRestaurantSteps : public qztest::LevelsTest {
protected:
    // The cache is shared between tests, so it is emptied before and after each one. Otherwise
    // pictures loaded from one test's scratch folder could turn up in the next.
    void SetUp() override {
        LevelsTest::SetUp();
        TRamAnimation::ClearCache();
        TGameLuaAPI::CreateInstance();
        TMultiplayer::CreateInstance();
    }
    void TearDown() override {
        // Leaves the fixture's own screen in place for the base TearDown, which runs last.
        while (Windows()->GetTopModalWindow() && Windows()->GetTopModalWindow() != mScreen) {
            Windows()->_PopModal();
        }
        Windows()->ClearDestroyedWindows();
        // The two instances go in the reverse order of their creation, after the windows that were
        // opened with them.
        TMultiplayer::Release();
        TGameLuaAPI::DestroyInstance();
        TRamAnimation::ClearCache();
        LevelsTest::TearDown();
    }

    // Writes one restaurant's info, setup and pictures. It returns void because ASSERT_TRUE needs
    // that; a failed picture leaves this helper but not the calling test. The catalogue sees the
    // entry after the next ParseRestaurants.
    void Restaurant(char const* name, int id, std::string const& lock) {
        WriteInfo(name, Info(name, id, lock));
        mPlatform.WriteAsset(Folder(name) + "/setup.xml", "<restaurant/>");
        for (char const* picture : {"/icon/thumb.png", "/icon/icon.png"}) {
            std::string const file = Folder(name) + picture;
            // The asset is created empty under its own name first; WritePng then writes the real
            // picture over it through the plain file path.
            mPlatform.WriteAsset(file, "");
            // An 8 by 8 picture takes 64 colours. The red part is 60 times the id, so ids 1, 2 and
            // 3 give 60, 120 and 180.
            ASSERT_TRUE(qztest::WritePng(mPlatform.AssetPath(file), 8, 8,
                                         std::vector<TColor32>(64, TColor32(id * 60, 0, 0, 255))));
        }
        mPlatform.Rescan();
    }
    // prehistoric and future open, medieval locked behind a restaurant not beaten.
    void Catalogue(bool medievalLocked = true) {
        // A lock with default 0 is open from the start. The ids follow the order in which the
        // chooser steps: prehistoric, then future, then medieval.
        Restaurant("prehistoric", 1, "<lock default=\"0\"/>");
        Restaurant("future", 2, "<lock default=\"0\"/>");
        // The lock waits for pirateship, which is not among the three restaurants and gets no
        // score in these tests, so medieval stays shut.
        Restaurant("medieval", 3,
                   medievalLocked ? "<lock default=\"1\" restaurant=\"pirateship\"/>"
                                  : "<lock default=\"0\"/>");
        // Parsing comes after all three folders are written, so that one pass finds the whole
        // catalogue.
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        // The shown names differ from the folder names, so a name of "Tomorrow" proves the lookup
        // of future_name. Medieval has no entry, being locked throughout the stepping test.
        mPlatform.WriteAsset("sheet.xml",
                             "<Workbook><Worksheet Name=\"s\"><Table>"
                             "<Row><Cell><Data Type=\"String\">future_name</Data></Cell>"
                             "<Cell><Data Type=\"String\">Tomorrow</Data></Cell></Row>"
                             "<Row><Cell><Data Type=\"String\">prehistoric_name</Data></Cell>"
                             "<Cell><Data Type=\"String\">Stone Age</Data></Cell></Row>"
                             "</Table></Worksheet></Workbook>");
        TPlatform::GetInstance()->GetStringTable()->MergeStringTable("sheet.xml");
    }
    // Diners "Home", "Cabin", ...; the own diner counts as played when allowed.
    void Diners(int count, bool allowed = true) {
        // Three names, so count may be at most 3. The order of creation is the order of the diner
        // indices: Home is 0 and Cabin is 1.
        char const* const names[] = {"Home", "Cabin", "Shed"};
        for (int i = 0; i < count; ++i) {
            mSettings->CreateMyDiner(names[i]);
        }
        // A score on level 0 under the own diner's name opens it. This is recorded for a count of
        // 0 too, so the case without diners shows that a score alone does not bring the own diner
        // into the round.
        if (allowed) {
            mSettings->RecordLevelScore(TSettings::kMyDinerName, 0, 100, false);
        }
    }
    // Builds a new chooser in a modal window of its own and returns it, or null when the script
    // made none; callers assert on the result before using it.
    TChooseRestaurantType* Open() {
        mPlatform.WriteAsset("scripts/choosempr.lua", R"(
            MakeDialog({ ChooseMPRestaurant({ name = "chooser", w = 640, h = 480,
                restaurantx = 10, restauranty = 20, restaurantw = 320, restauranth = 240,
                Text({ name = "restaurant_name", x = 10, y = 300, w = 300, h = 30 }),
                Bitmap({ name = "restaurant_icon", x = 10, y = 340 }) }) })
        )");
        TModalWindow* modal = new TModalWindow();
        modal->SetName("creategame");
        Windows()->PushModal(modal);
        // EXPECT is used because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(Windows()->RunScript(modal, "scripts/choosempr.lua"));
        return TWindow::GetCast<TChooseRestaurantType>(modal->GetChildWindow("chooser", -1));
    }
    // "name" or "mydiner:<diner>", from the profile, with the name the chooser shows.
    std::string Where(TChooseRestaurantType* chooser) {
        // Reads the profile rather than the chooser, so the answer proves that a step was stored.
        // With the second diner chosen it is "mydiner:Cabin [Cabin]".
        std::string where = S(mSettings->GetCurrentRestaurantName());
        if (where == TSettings::kMyDinerName) {
            where += ":" + S(mSettings->GetMyDinerName());
            // The chooser keeps a diner index of its own, which must stay equal to the profile's
            // after each step.
            EXPECT_EQ(chooser->GetDinerIndex(), mSettings->GetCurrentMyDinerIndex());
        }
        TText* name = TWindow::GetCast<TText>(chooser->GetChildWindow("restaurant_name", -1));
        return where + " [" + (name ? S(name->GetText()) : "<none>") + "]";
    }
};

// With two played diners the round is Home, Cabin, prehistoric, future and then Home again, with
// medieval left out. A step of 3 from Home therefore ends on future, and 2 more pass Home and end
// on Cabin.
TEST_F(ChooseMPRestaurantSteps, TheOwnDinersSitAtTheCataloguesWrapAndLockedOnesArePassedOver) {
    struct {
        char const* what;
        // The number of diners to create. A negative number creates that many but leaves them
        // unplayed, so -2 gives two diners that may not be chosen.
        int diners;
        // One step per entry, run on the same chooser. The lists of places and answers are read at
        // the same index and must be as long as this one.
        std::vector<int> steps;
        Texts where;  // after each step
        std::vector<bool> answers;
    } const cases[] = {
        {"diner 1 forward to the first restaurant", 2, {1, 1},
         {"mydiner:Cabin [Cabin]", "prehistoric [Stone Age]"}, {true, true}},
        {"diner 0 back to the last allowed restaurant and forward again", 2, {-1, 1},
         {"future [Tomorrow]", "mydiner:Home [Home]"}, {true, true}},
        {"backward round the wrap to the last diner", 2, {-1, -1, -1, -1},
         {"future [Tomorrow]", "prehistoric [Stone Age]", "mydiner:Cabin [Cabin]",
          "mydiner:Home [Home]"},
         {true, true, true, true}},
        {"several steps at once", 2, {3, 2, -3},
         {"future [Tomorrow]", "mydiner:Cabin [Cabin]", "prehistoric [Stone Age]"},
         {true, true, true}},
        {"no step: the own diner answers true, another restaurant false", 2, {0, 1, 0, -1, 0},
         {"mydiner:Home [Home]", "mydiner:Cabin [Cabin]", "mydiner:Cabin [Cabin]",
          "mydiner:Home [Home]", "mydiner:Home [Home]"},
         {true, true, true, true, true}},
        {"without diners the own diner never comes", 0, {1, 1, 1, -1, -1, -1, 0},
         {"future [Tomorrow]", "prehistoric [Stone Age]", "future [Tomorrow]",
          "prehistoric [Stone Age]", "future [Tomorrow]", "prehistoric [Stone Age]",
          "prehistoric [Stone Age]"},
         {true, true, true, true, true, true, false}},
        {"the own diner not played yet is passed over", -2, {1, 1, -1},
         {"prehistoric [Stone Age]", "future [Tomorrow]", "prehistoric [Stone Age]"},
         {true, true, true}},
    };
    // The catalogue is shared by all cases; just the player and the chooser are new for each.
    Catalogue();
    int player = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new player each time: no diners, nothing played.
        while (Windows()->GetTopModalWindow() != mScreen) {
            // The previous case's chooser has to go before the player changes, as it shows the old
            // player's diner.
            Windows()->_PopModal();
        }
        Windows()->ClearDestroyedWindows();
        mSettings->CreateNewUser(str::getFormatted("Player %d", ++player));
        // Splits the signed count: -2 becomes two diners not allowed, and 0 becomes no diners but
        // a recorded score.
        Diners(c.diners < 0 ? -c.diners : c.diners, c.diners >= 0);
        testing::internal::CaptureStderr();
        TChooseRestaurantType* chooser = Open();
        ASSERT_TRUE(chooser);
        if (c.diners > 0) {
            EXPECT_EQ(Where(chooser), "mydiner:Home [Home]") << "a player's diner comes first";
        }
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(c.steps[i]);
            // Kept for comparing addresses after the step, not for use: the step takes this
            // preview out of the chooser.
            TWindow* before = chooser->GetChildWindow("restaurantwin", 1);
            bool const answer = chooser->IncrementRestaurant(c.steps[i]);
            EXPECT_EQ(answer, c.answers[i]);
            EXPECT_EQ(Where(chooser), c.where[i]);
            // The preview is built anew for every step, at the style's rectangle.
            TRestaurantWindow* preview = TWindow::GetCast<TRestaurantWindow>(
                chooser->GetChildWindow("restaurantwin", 1));
            ASSERT_TRUE(preview);
            // A step of 0 builds a new preview as well. The cast brings both pointers to the same
            // base type for the comparison.
            EXPECT_NE(static_cast<TWindow*>(preview), before);
            EXPECT_EQ(preview->GetWindowWidth(), 320u);
            EXPECT_EQ(preview->GetWindowHeight(), 240u);
            TImage* icon = TWindow::GetCast<TImage>(chooser->GetChildWindow("restaurant_icon", 1));
            ASSERT_TRUE(icon);
            // Searching backwards from position 0 can match just at the start, so this asks
            // whether the expected place begins with "mydiner".
            bool const ownDiner = c.where[i].rfind("mydiner", 0) == 0;
            EXPECT_EQ(bool(icon->GetTexture()), !ownDiner)
                << "a catalogue entry shows its icon; the own diner has none in the catalogue";
            // Cleared at the end of the step, after the comparison. Were the old preview freed
            // earlier, the new one could be given the same address and look unchanged.
            Windows()->ClearDestroyedWindows();
        }
        // gtest allows one capture of stderr at a time, so this one has to end before the next
        // case starts its own.
        testing::internal::GetCapturedStderr();
    }
}

// A search for the next allowed entry has no goal here, so it must stop after coming round to its
// start, answer false and leave the profile alone.
TEST_F(ChooseMPRestaurantSteps, WithNothingAllowedTheStepEndsWhereItStarted) {
    // Every restaurant locked, two diners of a diner not played: nothing may be chosen.
    Restaurant("prehistoric", 1, "<lock default=\"1\" restaurant=\"pirateship\"/>");
    Restaurant("future", 2, "<lock default=\"1\" restaurant=\"pirateship\"/>");
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    // The diners are made before the chooser opens, which is why it starts on Home although Home
    // may not be chosen.
    Diners(2, false);
    testing::internal::CaptureStderr();
    TChooseRestaurantType* chooser = Open();
    ASSERT_TRUE(chooser);
    EXPECT_FALSE(chooser->IncrementRestaurant(1));
    // Five steps back are more than the four entries of the round, two diners and two restaurants,
    // so the walk has to end past a full turn as well.
    EXPECT_FALSE(chooser->IncrementRestaurant(-5));
    EXPECT_EQ(Where(chooser), "mydiner:Home [Home]");
    testing::internal::GetCapturedStderr();

    // Without diners too, from the catalogue's first restaurant.
    Windows()->_PopModal();
    Windows()->ClearDestroyedWindows();
    // A new player has no diners, so the same walk now starts from a catalogue entry.
    mSettings->CreateNewUser("Nobody");
    testing::internal::CaptureStderr();
    chooser = Open();
    ASSERT_TRUE(chooser);
    EXPECT_FALSE(chooser->IncrementRestaurant(2));
    EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), "prehistoric");
    testing::internal::GetCapturedStderr();
}

}  // namespace
