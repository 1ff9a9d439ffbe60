// The restaurant map under Xvfb: on the demo as the menu opens it, and on asset trees written
// here; the platform timer moves by hand and the mouse goes through the window manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frontend/choose_restaurant.h"
#include "frontend/frontend_fixture.h"
#include "frontend/game_window_types.h"
#include "frontend/ui_utilities.h"
#include "levels/restaurant_info.h"
#include "support/test_display.h"
#include "ui/text.h"
#include "frontend/moving_window.h"
#include "play/game_window_fixture.h"
#include "support/asset_files.h"
#include "support/test_support.h"
#include "ui/button.h"

namespace {

char const kMap[] = "scripts/chooserestaurant.lua";

class MapTest : public qztest::GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        // The real map screen, not the recorder of the game window's tests.
        Lua("LaunchMapScreen = nil _LOADED['scripts/ui.lua'] = nil");
        mManager->GetScript()->DoLuaString("require('scripts/ui.lua')", -1, 0);
        gSettings->CreateNewUser("Ann");
        gSettings->SetBoolSetting("showmenutip", false);
    }
    TChooseRestaurant* Map() {
        TWindow* top = mManager->GetTopModalWindow();
        return top ? TWindow::GetCast<TChooseRestaurant>(top->GetChildWindow("restaurantmap", -1))
                   : nullptr;
    }
    // The map in career mode as the game's texts open it, its panels come to rest.
    TChooseRestaurant* OpenMap() {
        Lua("SetCurrentGameMode(0)");
        mManager->GetScript()->DoLuaString("return function() LaunchMapScreen(false) end", -1, 0);
        EXPECT_EQ(TopName(), kMap);
        Settle();
        return Map();
    }
    // A step of the game clock with the platform's tasks (the panels' slides) run too.
    void Tick() {
        mTimer.Advance(16);
        mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
        Send(TEvent::kIdle);
    }
    // Until the panels stand in their places again.
    void Settle() {
        for (int i = 0; i < 400; ++i) {
            Tick();
            TChooseRestaurant* map = Map();
            TMovingWindow* back = TWindow::GetCast<TMovingWindow>(
                map ? map->GetChildWindow("backpanel", -1) : nullptr);
            if (i > 2 && map && !map->IsSlidePending() && (!back || !back->mMoving)) {
                return;
            }
        }
        ADD_FAILURE() << "the map's panels never came to rest";
    }
    TButton* Button(char const* name) {
        TWindow* top = mManager->GetTopModalWindow();
        return TWindow::GetCast<TButton>(top ? top->GetChildWindow(name, -1) : nullptr);
    }
    bool Checked(char const* name) {
        TButton* button = Button(name);
        return button && button->IsOn();
    }
    std::string Text(char const* name) {
        TWindow* top = mManager->GetTopModalWindow();
        TText* text = TWindow::GetCast<TText>(top ? top->GetChildWindow(name, -1) : nullptr);
        return text && text->GetText().c_str() ? text->GetText().c_str() : "";
    }
    void ClickAt(TPoint at) {
        Send(TEvent::kMouseMove, at.x, at.y);
        Send(TEvent::kMouseDown, at.x, at.y);
        Send(TEvent::kMouseUp, at.x, at.y);
    }
    // Maps anywhere under the root screen.
    int Maps() {
        struct TCounter : public TWindowSpider {
            int count = 0;
            bool Process(TWindow* window) override {
                count += TWindow::GetCast<TChooseRestaurant>(window) ? 1 : 0;
                window->ForEachChild(this, false);
                return true;
            }
        } counter;
        mScreen->ForEachChild(&counter, false);
        return counter.count;
    }
};

// An endless shift has no levels to pick, but the side panel comes in with the endless texts
// and the way back to the menu.
TEST_F(MapTest, TheEndlessMapKeepsItsSidePanelAndTheWayBackWithoutTheLevelBar) {
    Lua("SetCurrentGameMode(1)");
    mManager->GetScript()->DoLuaString("return function() LaunchMapScreen(false) end", -1, 0);
    ASSERT_EQ(TopName(), kMap);
    Settle();
    TChooseRestaurant* map = Map();
    ASSERT_NE(map, nullptr);
    TButton* back = Button("back");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(Shown(back));
    TRect rect;
    back->GetWindowRect(&rect);
    EXPECT_GT(rect.left, 566);
    EXPECT_LT(rect.right, 800);
    for (char const* hidden : {"play", "lockedlevels"}) {
        EXPECT_FALSE(Shown(Button(hidden))) << hidden;
    }
    for (char const* hidden : {"buttonpanel", "markerpanel", "bestscore"}) {
        EXPECT_FALSE(Shown(map->GetChildWindow(hidden, -1))) << hidden;
    }
    EXPECT_TRUE(Shown(map->GetChildWindow("endlessinfo", -1)));
    Frame("map_endless.png");
    static_cast<TModalWindow*>(mManager->GetTopModalWindow())->PressButton("back");
    for (int i = 0; i < 5 && TopName() == kMap; ++i) {
        Tick();
    }
    EXPECT_NE(TopName(), kMap);
}

TEST_F(MapTest, TheMapOpensWithTheFirstLevelChecked) {
    TChooseRestaurant* map = OpenMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetRestaurants().size(), 2u);
    ASSERT_NE(map->GetSelected(), nullptr);
    EXPECT_EQ(std::string(map->GetSelected()->mName.c_str()), "prehistoric");
    EXPECT_TRUE(Checked("levelbutton_1"));
    EXPECT_TRUE(Shown(Button("levelbutton_1")));
    EXPECT_FALSE(Shown(Button("levelbutton_2")));
    EXPECT_TRUE(Shown(Button("lockedbutton_2")));
    Frame("map.png");
}

// Points on the demo's pictures: the stone-age diner's cave and the tavern's front.
TPoint const kDiner(169, 380);
TPoint const kTavern(418, 200);

TEST_F(MapTest, TheLevelButtonsShowOpenExpertAndLockedLevelsAndPlayTakesTheCheckedOne) {
    for (int level = 0; level < 3; ++level) {
        gSettings->RecordLevelScore("prehistoric", level, 100 * (level + 1), level == 1);
    }
    gSettings->SetLastCareerLevel("prehistoric", 2);
    Lua("SetCurrentGameMode(0)");
    mManager->GetScript()->DoLuaString("return function() LaunchMapScreen(false) end", -1, 0);
    TChooseRestaurant* map = Map();
    ASSERT_NE(map, nullptr);
    // The last career level is checked as the map opens; the panels, once back, check the
    // last open level.
    EXPECT_TRUE(Checked("levelbutton_3"));
    Settle();
    EXPECT_EQ(std::string(map->GetSelected()->mName.c_str()), "prehistoric");
    // Levels 1 to 4 open, level 2 with its expert mark, the rest locked.
    for (int n = 1; n <= 10; ++n) {
        std::string const at = std::to_string(n);
        EXPECT_EQ(Shown(Button(("levelbutton_" + at).c_str())), n <= 4 && n != 2) << n;
        EXPECT_EQ(Shown(Button(("expertbutton_" + at).c_str())), n == 2) << n;
        EXPECT_EQ(Shown(Button(("lockedbutton_" + at).c_str())), n > 4) << n;
    }
    EXPECT_TRUE(Checked("levelbutton_4"));
    EXPECT_FALSE(Checked("levelbutton_3"));
    EXPECT_EQ(Text("bestscore"), "Best score: 0");
    EXPECT_EQ(Text("restaurantname"), "The Stone Age Diner");

    // A level button's message shows that level's score; others change nothing.
    for (char const* name : {"expertbutton_2", "levelbutton_11", "levelbutton_0", "levelbutton_x",
                             "levelbutton_", "lockedbutton_12"}) {
        map->SendWindowMessage(new TMessage(3, name, map));
        EXPECT_EQ(Text("bestscore"), "Best score: 200") << name;
    }

    Button("levelbutton_3")->SetOn(true);
    Button("levelbutton_4")->SetOn(false);
    gSettings->SetLevelMode(TSettings::kExpertLevels);
    EXPECT_TRUE(map->SetupGame());
    EXPECT_EQ(std::string(gSettings->GetCurrentRestaurantName().c_str()), "prehistoric");
    EXPECT_EQ(gSettings->GetCurrentLevel(), 2);
    EXPECT_EQ(gSettings->GetLevelMode(), int(TSettings::kRegularLevels));
}

TEST_F(MapTest, AClickOnAnotherOpenRestaurantSlidesThePanelsToItsLevels) {
    // The stone-age diner beaten opens the tavern.
    for (int level = 0; level < 10; ++level) {
        gSettings->RecordLevelScore("prehistoric", level, 100, false);
    }
    TChooseRestaurant* map = OpenMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(std::string(map->GetSelected()->mName.c_str()), "prehistoric");
    // The selected one again: nothing slides.
    ClickAt(kDiner);
    EXPECT_FALSE(map->IsSlidePending());
    // Pointing shows the rollover under the pointer only.
    Send(TEvent::kMouseMove, kTavern.x, kTavern.y);
    TWindow* top = mManager->GetTopModalWindow();
    EXPECT_TRUE(Shown(top->GetChildWindow("medieval_rollover", -1)));
    EXPECT_FALSE(Shown(top->GetChildWindow("prehistoric_rollover", -1)));
    ClickAt(kTavern);
    EXPECT_TRUE(map->IsSlidePending());
    EXPECT_EQ(std::string(map->GetSelected()->mName.c_str()), "medieval");
    Settle();
    EXPECT_EQ(Text("restaurantname"), "The Jolly Flagon");
    EXPECT_TRUE(Checked("levelbutton_1"));
    EXPECT_TRUE(Shown(Button("lockedbutton_2")));
    Frame("map_selected.png");
    Send(TEvent::kMouseMove, 5, 590);
    EXPECT_FALSE(Shown(top->GetChildWindow("medieval_rollover", -1)));

    // A page without an open restaurant: no selection, play disabled.
    map->SwitchMapPage("nowhere");
    map->SetupCurrentMapPage();
    EXPECT_EQ(map->GetSelected(), nullptr);
    Settle();
    EXPECT_FALSE(Shown(Button("play")));
    EXPECT_EQ(map->PulsingRestaurant(), nullptr);
}

TEST_F(MapTest, TheLockedTavernTakesNoClickAndThePulseIsATriangleWave) {
    struct {
        unsigned t;
        float a;
    } const cases[] = {{0, 0}, {250, 0.5f}, {500, 1}, {750, 0.5f}, {1000, 0}, {2500, 1}};
    for (auto const& c : cases) {
        EXPECT_FLOAT_EQ(TChooseRestaurant::PulseAlpha(c.t), c.a) << c.t;
    }
    TChooseRestaurant* map = OpenMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->PointToRestaurant(kTavern), nullptr);
    ClickAt(kTavern);
    EXPECT_FALSE(map->IsSlidePending());
    EXPECT_EQ(std::string(map->GetPulsingName().c_str()), "prehistoric");
    unsigned before = map->GetPulseTime();
    for (int i = 0; i < 10; ++i) {
        Tick();
    }
    EXPECT_EQ(map->GetPulseTime() - before, 160u);
}

TEST_F(MapTest, PageUpOutsideCheatModeDoesNothingAndTheGlobalsDieWithTheMap) {
    TChooseRestaurant* map = OpenMap();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->OnKeyDown(TEvent::kPageUp, 0));
    EXPECT_EQ(Map(), map);
    // New content: the list and the page again.
    TMessage content(TChooseRestaurantContentListener::kNewContent, "", nullptr);
    TChooseRestaurantContentListener listener(map);
    EXPECT_FALSE(listener.OnMessage(&content));
    EXPECT_EQ(map->GetRestaurants().size(), 2u);
    EXPECT_TRUE(map->IsSlidePending());
    Settle();

    // The map's window goes: its globals reach nothing.
    Lua("PopModal('scripts/chooserestaurant.lua')");
    mManager->ClearDestroyedWindows();
    EXPECT_EQ(Map(), nullptr);
    Lua("gResult = SetupGame() SwitchMapPage('x') SetupCurrentMapPage() ReleaseMapAssets() "
        "FlashRestaurant() SetMapBackground('x') HideBuyButton('prehistoric', 'play')");
    EXPECT_EQ(LuaText("tostring(gResult)"), "false");
}

TEST_F(MapTest, LaunchMapScreenOpensOneMapAndTheGameReturningRebuildsIt) {
    TChooseRestaurant* first = OpenMap();
    ASSERT_NE(first, nullptr);
    // Called while a map is open: no second map.
    Lua("LaunchMapScreen(false)");
    EXPECT_EQ(Map(), first);
    EXPECT_EQ(Maps(), 1);
    static_cast<TModalWindow*>(mManager->GetTopModalWindow())->PressButton("play");
    ASSERT_GE(StepUntilTop(TGame::kIntroScript, 60), 0) << TopName();
    // The end of a restaurant pops the game and asks for the map: the one below is rebuilt.
    Lua(TGame::EndOfRestaurantText().c_str());
    ASSERT_GE(StepUntilTop(kMap, 10), 0) << TopName();
    for (int i = 0; i < 3; ++i) {
        Step();
    }
    mManager->ClearDestroyedWindows();
    EXPECT_EQ(Maps(), 1);
    EXPECT_NE(Map(), nullptr);
    EXPECT_NE(Map(), first);
}

}  // namespace

namespace {

std::string ReadSource(std::string const& name) {
    std::ifstream in(std::string(QZ_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The map's screen script on a written catalogue: "prehistoric" and "medieval" overlap on page "p1",
// "future" is on no page, "pirateship" (locked by prehistoric) is alone on "p2", "ancientegpyt" has no
// pictures and no states. (Names from the catalogue's list of allowed folders.)
class MapFixture : public qztest::FrontEndTest {
protected:
    // The picture of prehistoric: 100 x 60 (its surface is 128 wide), every pixel's alpha its own.
    static unsigned char AlphaOf(int x, int y) {
        if (y == 10 && (x == 10 || x == 11)) {
            return x == 10 ? 50 : 51;
        }
        return static_cast<unsigned char>(60 + (x * 7 + y * 13) % 190);
    }

    void SetUp() override {
        FrontEndTest::SetUp();
        mDisplay.reset(new qztest::TTestDisplay(800, 600));
        for (char const* script : {"scripts/ui.lua", "scripts/chooserestaurant.lua"}) {
            mPlatform.WriteAsset(script, ReadSource(script));
        }
        mPlatform.WriteAsset("scripts/maps/map_p1.lua",
                             "MakeDialog({ Window({ name = 'prehistoric_rollover', w = 10, h = 10 }),"
                             " Window({ name = 'medieval_rollover', w = 10, h = 10 }) })");
        mPlatform.WriteAsset("scripts/choosedifficulty.lua",
                             "MakeDialog({ Window({ name = 'difficulty', w = 10, h = 10 }) })");
        std::vector<TColor32> alpha;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 100; ++x) {
                alpha.push_back(TColor32(200, 100, 50, AlphaOf(x, y)));
            }
        }
        Restaurant("prehistoric", 1, "p1", "", 100, 60, alpha, 50, 50);
        Restaurant("medieval", 2, "p1", "", 40, 40, Solid(40, 40), 120, 90);
        Restaurant("future", 3, "", "", 40, 40, Solid(40, 40), 0, 0);
        // Locked: its dark picture is missing.
        Restaurant("pirateship", 5, "p2", "prehistoric", 40, 40, Solid(40, 40), 0, 0);
        std::filesystem::remove(
            mPlatform.AssetPath("downloads/_default/restaurants/pirateship/map/map_d.png"));
        qztest::TTestPlatform::Rescan();
        mSettings = Create();
        mSettings->CreateNewUser("Ann");
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        RegisterGameWindowTypes();
        UIUtilities::RegisterUtilities();
    }
    void TearDown() override {
        while (Windows()->GetTopModalWindow() && Windows()->GetTopModalWindow() != mScreen) {
            Windows()->_PopModal();
        }
        Windows()->ClearDestroyedWindows();
        mDisplay.reset();
        FrontEndTest::TearDown();
    }

    static std::vector<TColor32> Solid(int w, int h) {
        return std::vector<TColor32>(size_t(w * h), TColor32(10, 200, 10, 255));
    }
    void Info(std::string const& name, int id, std::string const& page, std::string const& lock) {
        std::string folder = "downloads/_default/restaurants/" + name + "/";
        mPlatform.WriteAsset(
            folder + "info.xml",
            "<restaurant><file>" + name + "</file><id>" + std::to_string(id) +
                "</id><lock default=\"" + (lock.empty() ? "0" : "1") + "\" restaurant=\"" + lock +
                "\"/><score table=\"zarnoby-pellmoor_career\"/>" +
                (page.empty() ? "" : "<map page=\"" + page + "\"/>") + "</restaurant>");
    }
    // A restaurant with its bright, dark and glow pictures, placed at (x, y) by its states.
    void Restaurant(std::string const& name, int id, std::string const& page,
                    std::string const& lock, int w, int h, std::vector<TColor32> const& pixels,
                    int x, int y) {
        Info(name, id, page, lock);
        std::string map = "downloads/_default/restaurants/" + name + "/map/";
        for (char const* picture : {"map_a.png", "map_d.png", "map_b.png", "logo.png"}) {
            mPlatform.WriteAsset(map + picture, "");
            ASSERT_TRUE(qztest::WritePng(mPlatform.AssetPath(map + picture), w, h, pixels));
        }
        mPlatform.WriteAsset(
            map + "states.xml",
            "<sequence name=\"map\"><img regx=\"400\" regy=\"300\"/><framelist>"
            "<frame name=\"map_a.png\" regx=\"" + std::to_string(400 - x) + "\" regy=\"" +
                std::to_string(300 - y) + "\"/><frame name=\"map_d.png\" regx=\"" +
                std::to_string(400 - x) + "\" regy=\"" + std::to_string(300 - y) +
                "\"/><frame name=\"map_b.png\" regx=\"" + std::to_string(404 - x) +
                "\" regy=\"" + std::to_string(304 - y) + "\"/></framelist></sequence>");
    }

    void Lua(std::string const& text) {
        lua_State* L = Windows()->GetScript()->GetState();
        ASSERT_EQ(luaL_dostring(L, text.c_str()), 0) << lua_tostring(L, -1);
    }
    std::string TopName() {
        TWindow* top = Windows()->GetTopModalWindow();
        return top && top->GetName().c_str() ? top->GetName().c_str() : "";
    }
    TChooseRestaurant* Open() {
        Windows()->GetScript()->DoLuaString(
            "return function() DoModal('scripts/chooserestaurant.lua') end", -1, 0);
        EXPECT_EQ(TopName(), kMap);
        return Map();
    }
    TChooseRestaurant* Map() {
        TWindow* top = Windows()->GetTopModalWindow();
        return top ? TWindow::GetCast<TChooseRestaurant>(top->GetChildWindow("restaurantmap", -1))
                   : nullptr;
    }
    void Send(int type, int x, int y) {
        TEvent event(type, 0, TPoint(x, y), 0);
        Windows()->HandleEvent(&event);
    }
    void ClickAt(int x, int y) {
        Send(TEvent::kMouseMove, x, y);
        Send(TEvent::kMouseDown, x, y);
        Send(TEvent::kMouseUp, x, y);
    }
    TButton* Button(std::string const& name) {
        TWindow* top = Windows()->GetTopModalWindow();
        return TWindow::GetCast<TButton>(top ? top->GetChildWindow(name.c_str(), -1) : nullptr);
    }
    static bool Shown(TWindow* window) {
        return window && (window->GetFlags() & TWindow::kWindowEnabled);
    }
    bool Shown(std::string const& name) { return Shown(Button(name)); }
    static std::string Name(TMapRestaurant const* r) { return r ? r->mName.c_str() : "<none>"; }

    std::unique_ptr<qztest::TTestDisplay> mDisplay;
    TSettings* mSettings = nullptr;
};

TEST_F(MapFixture, TheHitTestReadsEachPicturesOwnPixelsAndTheEarlierRestaurantWins) {
    TChooseRestaurant* map = Open();
    ASSERT_NE(map, nullptr);
    std::vector<std::string> names;
    for (TMapRestaurant const* r : map->GetRestaurants()) {
        names.push_back(Name(r));
    }
    // future is on no page.
    EXPECT_EQ(names, (std::vector<std::string>{"prehistoric", "medieval", "pirateship"}));
    TMapRestaurant const* alpha = map->GetRestaurants().front();
    ASSERT_EQ(alpha->mWidth, 100);
    ASSERT_EQ(alpha->mHeight, 60);
    EXPECT_GE(alpha->mPitch, 128u);
    ASSERT_EQ(alpha->mPixels.size(), 6000u);
    for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 59}, {99, 59}, {37, 23}}) {
        EXPECT_EQ(alpha->AlphaAt(x, y), AlphaOf(x, y)) << x << "," << y;
    }
    EXPECT_EQ(alpha->mPictureOffset.x, 50);
    EXPECT_EQ(alpha->mPictureOffset.y, 50);
    EXPECT_EQ(alpha->mHighlightOffset.x, 46);

    struct {
        int x, y;
        char const* expected;
    } const cases[] = {
        {80, 70, "prehistoric"},
        {50 + 10, 50 + 10, "<none>"},       // its pixel of alpha 50 is transparent
        {50 + 11, 50 + 10, "prehistoric"},  // alpha 51 counts
        {130, 100, "prehistoric"},          // on both pictures: the earlier in the catalogue
        {155, 125, "medieval"},             // on the second alone
        {49, 70, "<none>"},                 // just left of the first
        {150, 70, "<none>"},                // just right of it, above the second
        {10, 10, "<none>"},  // pirateship is on another page, locked and without its picture
    };
    for (auto const& c : cases) {
        EXPECT_EQ(Name(map->PointToRestaurant(TPoint(c.x, c.y))), c.expected) << c.x << "," << c.y;
    }
    TMapRestaurant const* missing = map->GetRestaurants().back();
    EXPECT_TRUE(missing->mPixels.empty());
    EXPECT_FALSE(missing->mPicture);
    EXPECT_FALSE(missing->mUnlocked);
}

TEST_F(MapFixture, InTheEndlessGameAClickGoesOnToTheDifficultyDialog) {
    mSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    TChooseRestaurant* map = Open();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(Shown(Button("play")));
    // No pulse without a restaurant under the pointer.
    EXPECT_EQ(map->PulsingRestaurant(), nullptr);
    Send(TEvent::kMouseMove, 155, 125);
    EXPECT_EQ(Name(map->PulsingRestaurant()), "medieval");
    ClickAt(155, 125);
    EXPECT_EQ(std::string(mSettings->GetCurrentRestaurantName().c_str()), "medieval");
    EXPECT_EQ(TopName(), "scripts/choosedifficulty.lua");
    EXPECT_NE(Windows()->GetTopModalWindow()->GetChildWindow("difficulty", -1), nullptr);
}

}  // namespace
