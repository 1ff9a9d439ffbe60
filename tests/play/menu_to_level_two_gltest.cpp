// The game from its main menu to its second level and back, in one process: the game's own
// start-up from a windowed profile with one player, the demo's front end, and the program's
// loop passes on the real 800 x 600 window of an X server of the test's own. The platform runs
// on a timer moved by hand, 16 ms a frame, so the levels play as fast as the machine allows.
// Every input is a mouse event pushed through SDL into the window, so it travels the engine's
// own translation; every place clicked comes from the live windows or the world's objects.
// A small player reads the tutorial's current step while it runs, else the floor.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/file.h"
#include "files/string_table.h"
#include "frontend/choose_restaurant.h"
#include "frontend/game_main.h"
#include "frontend/lua_functions.h"
#include "frontend/moving_window.h"
#include "graphics/renderer.h"
#include "levels/level_manager.h"
#include "levels/restaurant.h"
#include "levels/restaurant_overlay.h"
#include "levels/upgrade_picker.h"
#include "online/hiscores.h"
#include "people/customer.h"
#include "people/customer_types.h"
#include "people/party.h"
#include "people/yoz.h"
#include "platform/platform.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/level_over.h"
#include "play/score_manager.h"
#include "play/tutorial.h"
#include "play/window_slide.h"
#include "profile/settings.h"
#include "stations/dish_cart.h"
#include "stations/eating_station.h"
#include "stations/food_station.h"
#include "stations/ticket_station.h"
#include "support/private_x_server.h"
#include "support/test_display.h"
#include "support/test_platform.h"
#include "support/test_support.h"
#include "frontend/screen_fade.h"
#include "ui/button.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

using Clock = std::chrono::steady_clock;

// The whole run's wall time in the test build; the test command gives each test 300 s.
constexpr double kWallLimitSeconds = 200.0;
// One drawn frame in this many: nothing in the game waits for a frame to be drawn, and the
// software renderer of the sanitizer build draws far more slowly than the game steps.
constexpr int kDrawEvery = 8;
constexpr char kPlayer[] = "Quince";

TPoint Centre(TRect const& r) { return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

bool Shown(TWindow* window) { return window && (window->GetFlags() & TWindow::kWindowEnabled); }

std::string Text(TWindow* window) {
    TText* text = TWindow::GetCast<TText>(window);
    return text && text->GetText().c_str() ? text->GetText().c_str() : "<none>";
}

// Sets an environment variable for the test's lifetime.
class TScopedEnv {
public:
    TScopedEnv(char const* name, char const* value) : mName(name) {
        char const* old = getenv(name);
        mHad = old != nullptr;
        mOld = old ? old : "";
        setenv(name, value, 1);
    }
    ~TScopedEnv() {
        if (mHad) {
            setenv(mName.c_str(), mOld.c_str(), 1);
        } else {
            unsetenv(mName.c_str());
        }
    }

private:
    std::string mName;
    bool mHad;
    std::string mOld;
};

class MenuToLevelTwo : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mServer.Display().empty()) << "Xvfb did not start";
        mPlatform.reset(new qztest::TTestPlatform(std::string(QZ_SOURCE_DIR) + "/assets"));
        // The player's store, made with the build's key as a first run of the game makes it:
        // no display is open yet, so the store says windowed.
        SetSettingsKey();
        {
            TSettings* stored = TSettings::CreateSettings();
            ASSERT_NE(stored, nullptr);
            stored->UpdateFullScreen();
            stored->CreateNewUser(kPlayer);
            TSettings::DeleteSettings();
        }
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "");
        // What the shell does before it calls the game's main function.
        TRenderer::GetInstance();
        Platform()->CreateApplicationWindow();
        ASSERT_TRUE(Platform()->InitSound());
        mStarted = Clock::now();
    }

    void TearDown() override {
        if (!mEnded) {
            RunQuitPath(true);
        } else if (gSettings) {
            TSettings::DeleteSettings();
        }
        gCmdLine = nullptr;
        gAllowQuitConfirm = false;
        mPlatform.reset();
    }

    TPlatform* Platform() { return mPlatform->Get(); }
    static TWindowManager* Windows() { return TWindowManager::GetInstance(); }
    double Seconds() const {
        return std::chrono::duration<double>(Clock::now() - mStarted).count();
    }
    std::string TopName() {
        TWindow* top = Windows()->GetTopModalWindow();
        return top && top->GetName().c_str() ? top->GetName().c_str() : "";
    }
    // The menu's buttons slid in and standing still.
    bool ButtonsIn() {
        TMovingWindow* buttons = TWindow::GetCast<TMovingWindow>(TopChild("menubuttons"));
        if (!buttons || buttons->mMoving) {
            return false;
        }
        TRect rect;
        buttons->GetWindowRect(&rect);
        return rect.left == buttons->GetOnPos().x && rect.top == buttons->GetOnPos().y;
    }
    // The restaurant map on top with its side panel and level bar standing in their places.
    bool MapIn() {
        if (TopName() != "scripts/chooserestaurant.lua") {
            return false;
        }
        for (char const* name : {"backpanel", "buttonpanel"}) {
            TMovingWindow* panel = TWindow::GetCast<TMovingWindow>(TopChild(name));
            if (!panel || panel->mMoving) {
                return false;
            }
            TRect rect;
            panel->GetWindowRect(&rect);
            if (rect.left != panel->GetOnPos().x || rect.top != panel->GetOnPos().y) {
                return false;
            }
        }
        return true;
    }
    bool Checked(char const* name) {
        TButton* button = TWindow::GetCast<TButton>(TopChild(name));
        return button && button->IsOn();
    }
    TWindow* TopChild(char const* name) {
        TWindow* top = Windows()->GetTopModalWindow();
        return top ? top->GetChildWindow(name, -1) : nullptr;
    }
    TGame* Game() {
        TScreen* root = Windows()->GetScreen();
        return root ? TWindow::GetCast<TGame>(root->GetChildWindow(TGame::kGameWindowName, -1))
                    : nullptr;
    }

    // One pass of the program's loop; false once the loop has ended.
    bool Pass(TEvent* event) {
        mLoop.BeforeEvent();
        Platform()->GetEvent(event);
        if (!mLoop.HandleEvent(event)) {
            mEnded = true;
            RunQuitPath(mLoop.EndedByQuitEvent());
            return false;
        }
        NoteTutorialStep();
        return true;
    }

    // One frame: the timer moves 16 ms and the loop passes until its idle pass has run (the
    // frame step and, one frame in eight, the drawing). False once the loop has ended or the
    // wall-time limit is past.
    bool Frame() {
        mPlatform->Timer().Advance(TGame::kFrameStepMs);
        ++mFrames;
        Windows()->SetDrawSuspended(mFrames % kDrawEvery != 0);
        for (int i = 0; i < 64; ++i) {
            TEvent event;
            if (!Pass(&event)) {
                return false;
            }
            if (event.type == TEvent::kIdle) {
                break;
            }
        }
        if (Seconds() > kWallLimitSeconds) {
            ADD_FAILURE() << "past the wall-time limit of " << kWallLimitSeconds << " s at frame "
                          << mFrames;
            return false;
        }
        return true;
    }

    // Frames until the condition holds; false when it did not within the limit.
    bool FramesUntil(std::function<bool()> const& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            if (!Frame()) {
                return false;
            }
        }
        return done();
    }

    // Frames with no input; false once the loop has ended or the limit is past.
    bool Wait(int frames) {
        for (int i = 0; i < frames; ++i) {
            if (!Frame()) {
                return false;
            }
        }
        return true;
    }

    // A mouse event as SDL delivers it to the window; the loop passes until it was handled.
    void Mouse(Uint32 type, TPoint at) {
        SDL_Event event{};
        event.type = type;
        Uint32 const id = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = id;
            event.motion.x = at.x;
            event.motion.y = at.y;
        } else {
            event.button.windowID = id;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = at.x;
            event.button.y = at.y;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        int const wanted = type == SDL_MOUSEMOTION       ? TEvent::kMouseMove
                           : type == SDL_MOUSEBUTTONDOWN ? TEvent::kMouseDown
                                                         : TEvent::kMouseUp;
        for (int i = 0; i < 64; ++i) {
            TEvent translated;
            if (!Pass(&translated)) {
                return;
            }
            if (translated.type == wanted && translated.point.x == at.x &&
                translated.point.y == at.y) {
                return;
            }
        }
        ADD_FAILURE() << "SDL event " << type << " never arrived";
    }
    void Click(TPoint at) {
        Mouse(SDL_MOUSEMOTION, at);
        Mouse(SDL_MOUSEBUTTONDOWN, at);
        Mouse(SDL_MOUSEBUTTONUP, at);
        ++mClicks;
    }
    // A button of the top modal window, found by name and clicked in its middle once it has
    // been shown for a moment (a button hovered first, as a hand does).
    bool ClickButton(char const* name) {
        TWindow* button = TopChild(name);
        if (!button || !Shown(button)) {
            ADD_FAILURE() << "no button \"" << name << "\" shown on " << TopName();
            return false;
        }
        TRect rect;
        button->GetWindowRect(&rect);
        TPoint at = Centre(rect);
        Mouse(SDL_MOUSEMOTION, at);
        for (int i = 0; i < 6; ++i) {
            if (!Frame()) {
                return false;
            }
        }
        Mouse(SDL_MOUSEBUTTONDOWN, at);
        Mouse(SDL_MOUSEBUTTONUP, at);
        ++mClicks;
        return true;
    }

    // Level play.

    TGameData* World() {
        TGame* game = Game();
        return game ? game->GetGameData() : nullptr;
    }
    void NoteTutorialStep() {
        TGameData* world = World();
        if (world && world->mTutorial.IsActive()) {
            mStepsSeen.insert(world->mTutorial.GetCurrentStep());
        }
    }
    // Whether the point lies on one of the game modal's buttons (the HUD's), where a click
    // would not reach the floor.
    bool OnAButton(TPoint p) {
        TWindow* top = Windows()->GetTopModalWindow();
        TPoint inner = p;
        top->ScreenToClient(&inner);
        for (TWindow* hit = top->ChildWindowFromPoint(inner, -1); hit && hit != top;
             hit = hit->GetParent()) {
            if (TWindow::GetCast<TButton>(hit)) {
                return true;
            }
        }
        return false;
    }
    // The first station the game's click order finds at the point, tutorial aside.
    IStation* FirstStationAt(TPoint p) {
        TGameData* world = World();
        int player = world->mLocalPlayer;
        for (TFoodStation* food : world->mFoodStations) {
            if (food->HitTest(player, p, nullptr, nullptr)) {
                return food;
            }
        }
        for (IStation* station : world->mStations) {
            if (station->HitTest(player, p, nullptr, nullptr)) {
                return station;
            }
        }
        return nullptr;
    }
    // A place on the floor where a click reaches the station: the middle of the places where
    // the station is the first one hit and no HUD button lies. Stations stand still, so a
    // place found is kept while it still holds.
    bool PlaceOf(IStation* station, TPoint* place) {
        auto kept = mPlaces.find(station);
        if (kept != mPlaces.end() && FirstStationAt(kept->second) == station &&
            !OnAButton(kept->second)) {
            *place = kept->second;
            return true;
        }
        std::vector<TPoint> hits;
        long sx = 0, sy = 0;
        for (int y = 2; y < 600; y += 4) {
            for (int x = 2; x < 800; x += 4) {
                TPoint p(x, y);
                if (FirstStationAt(p) == station && !OnAButton(p)) {
                    hits.push_back(p);
                    sx += x;
                    sy += y;
                }
            }
        }
        if (hits.empty()) {
            return false;
        }
        TPoint mean(int(sx / long(hits.size())), int(sy / long(hits.size())));
        TPoint best = hits.front();
        long bestD = -1;
        for (TPoint p : hits) {
            long d = long(p.x - mean.x) * (p.x - mean.x) + long(p.y - mean.y) * (p.y - mean.y);
            if (bestD < 0 || d < bestD) {
                best = p;
                bestD = d;
            }
        }
        mPlaces[station] = best;
        *place = best;
        return true;
    }
    // A click on the station, made only when the game takes it now (the tutorial refuses
    // clicks its step does not ask for); a player waits rather than click in vain.
    bool ClickStation(IStation* station) {
        TPoint at;
        if (!station || !PlaceOf(station, &at)) {
            return false;
        }
        TGameData* world = World();
        if (!station->HitTest(world->mLocalPlayer, at, &world->mTutorial, nullptr)) {
            return false;
        }
        Click(at);
        ++mStationClicks[KindOf(station)];
        return true;
    }
    std::string KindOf(IStation* station) {
        TGameData* world = World();
        if (station == world->mTicketStation) {
            return "wheel";
        }
        if (station == world->mDishCart) {
            return "dish cart";
        }
        for (TFoodStation* food : world->mFoodStations) {
            if (station == food) {
                return "food station";
            }
        }
        for (TEatingStation* table : world->mEatingStations) {
            if (station == table) {
                return "table";
            }
        }
        return "other";
    }
    TEatingStation* Table(int number) {
        for (TEatingStation* table : World()->mEatingStations) {
            if (table->GetTableNumber() == number) {
                return table;
            }
        }
        return nullptr;
    }
    bool WaitressIsFree() {
        TGameData* world = World();
        int player = world->mLocalPlayer;
        TYoz* yoz = world->mYoz[player];
        return yoz && yoz->GetDestinations().empty() &&
               !Game()->mEventManager.DoesPlayerHavePendingAction(player);
    }
    bool FreeHand() {
        TYoz* yoz = World()->mYoz[World()->mLocalPlayer];
        return yoz->NumActiveHands() < yoz->mState.mActiveHands;
    }
    // The first party of the line dragged onto the table (any table that takes it when
    // number is negative) and let go there.
    bool SeatParty(int number) {
        TGameData* world = World();
        TGame* game = Game();
        if (world->mHeldParty) {
            return false;
        }
        for (TParty* party : world->mLine) {
            if (party->mState.mPickedUp || party->mCustomers.empty() ||
                game->mEventManager.IsPartyBeingSeated(party->mState.mId)) {
                continue;
            }
            for (TEatingStation* table : world->mEatingStations) {
                if ((number >= 0 && table->GetTableNumber() != number) ||
                    game->mEventManager.IsTableBeingSeated(table->GetStationId()) ||
                    !world->CanPartySitAtTable(party, table, true, world->mLocalPlayer, true)) {
                    continue;
                }
                TPoint from = Centre(party->mCustomers.front()->BoundingBox(0));
                TPoint to = Centre(table->MouseOverBox());
                Mouse(SDL_MOUSEMOTION, from);
                Mouse(SDL_MOUSEBUTTONDOWN, from);
                if (world->mHeldParty != party) {
                    Mouse(SDL_MOUSEBUTTONUP, from);
                    return false;
                }
                Mouse(SDL_MOUSEMOTION, TPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
                Mouse(SDL_MOUSEMOTION, to);
                Mouse(SDL_MOUSEBUTTONUP, to);
                ++mDrags;
                return true;
            }
            // Front of the line first, as the tutorial wants it.
            return false;
        }
        return false;
    }
    // The step's table: its own number, or that of the seat step after it.
    int TutorialTable(int current) {
        std::vector<TTutorialDef> const& steps = World()->mTutorial.GetSteps();
        for (size_t i = size_t(current); i < steps.size(); ++i) {
            if (steps[i].mActionId >= 0) {
                return steps[i].mActionId;
            }
        }
        return -1;
    }
    TFoodStation* ReadyFood() {
        for (TFoodStation* food : World()->mFoodStations) {
            if (food->IsActive()) {
                return food;
            }
        }
        return nullptr;
    }
    // What the tutorial's current step asks for; true when something was done.
    bool FollowTutorial() {
        TTutorial& tutorial = World()->mTutorial;
        int current = tutorial.GetCurrentStep();
        std::vector<TTutorialDef> const& steps = tutorial.GetSteps();
        if (current < 0 || size_t(current) >= steps.size()) {
            return false;
        }
        TTutorialDef const& step = steps[size_t(current)];
        switch (step.mAction) {
        case kTutorialPickup:
        case kTutorialSeated:
            return SeatParty(TutorialTable(current));
        case kTutorialOrderTaken:
        case kTutorialFoodServed:
        case kTutorialCheckCollected:
        case kTutorialTableCleared:
            return WaitressIsFree() && ClickStation(Table(TutorialTable(current)));
        case kTutorialTicketStation:
            return WaitressIsFree() && ClickStation(World()->mTicketStation);
        case kTutorialFoodStation:
            return WaitressIsFree() && ClickStation(ReadyFood());
        case kTutorialDishCart:
            return WaitressIsFree() && ClickStation(World()->mDishCart);
        default:
            return false;  // the game moves on by itself
        }
    }
    // The floor as a player reads it: parties to the tables, then the waitress's next job.
    bool PlayTheFloor() {
        TGameData* world = World();
        if (!world->mLine.empty() && SeatParty(-1)) {
            return true;
        }
        if (!WaitressIsFree()) {
            return false;
        }
        TYoz* yoz = world->mYoz[world->mLocalPlayer];
        for (TEatingStation* table : world->mEatingStations) {
            TParty* party = table->mParty;
            if (party && party->GetState() == kStateWaitingForFood &&
                yoz->CarryingItem(kCarryFood, table->GetTableNumber())) {
                return ClickStation(table);
            }
        }
        if (yoz->NumCarrying(kCarryTicket) > 0) {
            return ClickStation(world->mTicketStation);
        }
        if (yoz->NumCarrying(kCarryDishes) > 0) {
            return ClickStation(world->mDishCart);
        }
        if (!FreeHand()) {
            return false;
        }
        for (TEatingStation* table : world->mEatingStations) {
            TParty* party = table->mParty;
            if (party && (party->GetState() == kStateReadyToOrder ||
                          party->GetState() == kStateWantsCheck)) {
                return ClickStation(table);
            }
        }
        if (TFoodStation* food = ReadyFood()) {
            return ClickStation(food);
        }
        for (TEatingStation* table : world->mEatingStations) {
            if (!table->mParty && table->mState.mDirty) {
                return ClickStation(table);
            }
        }
        return false;
    }
    // Plays the level in progress until its level-over card is open.
    bool PlayUntilLevelOver(int frameLimit) {
        mPlaces.clear();
        for (int i = 0; i < frameLimit; ++i) {
            TGameData* world = World();
            if (!world) {
                ADD_FAILURE() << "the game window went away during the level";
                return false;
            }
            if (world->mGameState == TGame::kStateLevelOverOpen) {
                return true;
            }
            if (TopName() != TGame::kGameModalName) {
                // Nothing here opens a screen: the level lost the screen (say, the focus).
                ADD_FAILURE() << "the level lost the screen to \"" << TopName() << "\" at frame "
                              << mFrames;
                return false;
            }
            if (world->mGameState == TGame::kStatePlay) {
                if (world->mTutorial.IsActive()) {
                    FollowTutorial();
                } else {
                    PlayTheFloor();
                }
            }
            if (!Frame()) {
                return false;
            }
        }
        ADD_FAILURE() << "the level did not end within " << frameLimit << " frames";
        return false;
    }

    // The "LevelCompleteStory" lines of the profile's metrics file.
    std::vector<std::string> StoryLines() {
        std::filesystem::path file =
            std::filesystem::path(TFile::mUserDir.c_str()) / "metrics.txt";
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("\"LevelCompleteStory\"", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // A metric line's value: what follows its event name and time stamp (a date and a time).
    static std::string Value(std::string const& line) {
        size_t first = line.find(", ");
        size_t second = first == std::string::npos ? first : line.find(", ", first + 2);
        size_t third = second == std::string::npos ? second : line.find(", ", second + 2);
        return third == std::string::npos ? "" : line.substr(third + 2);
    }
    static std::vector<std::string> Fields(std::string const& value) {
        std::vector<std::string> fields;
        std::stringstream in(value);
        for (std::string field; std::getline(in, field, ',');) {
            size_t start = field.find_first_not_of(' ');
            fields.push_back(start == std::string::npos ? "" : field.substr(start));
        }
        return fields;
    }

    TPrivateXServer mServer{"1024x768x24"};
    TScopedEnv mVideo{"SDL_VIDEODRIVER", "x11"};
    std::unique_ptr<qztest::TTestPlatform> mPlatform;
    TGameLoop mLoop;
    bool mEnded = false;
    Clock::time_point mStarted;
    int mFrames = 0;
    int mClicks = 0;
    int mDrags = 0;
    // Where each station of the present world was last clicked.
    std::map<IStation*, TPoint> mPlaces;
    // Clicks on the floor by the kind of station clicked.
    std::map<std::string, int> mStationClicks;
    std::set<int> mStepsSeen;
};

TEST_F(MenuToLevelTwo, PlaysTheFirstLevelFromTheMenuAndQuitsTheSecondBackToTheMenu) {
    RecordProperty("wall_limit_seconds", int(kWallLimitSeconds));
    // The game's start-up, as its main function runs it.
    testing::internal::CaptureStderr();
    RunStartUp("");
    std::string startUp = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(AScreenIsOpen()) << startUp;
    ASSERT_NE(gSettings, nullptr);
    ASSERT_FALSE(gSettings->IsFullScreen());
    int width = 0, height = 0;
    SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &width, &height);
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 600);
    // Only preview builds write the usage metrics (and their hiscore service saves nothing):
    // the file is opened here so the level's lines can be read.
    if (!gSettings->mMetricsFile.IsValid()) {
        ASSERT_TRUE(gSettings->mMetricsFile.Open("user:metrics.txt", kFileAppendText));
    }

    // The loading card first (some 130 steps over the demo's assets, one a frame), then the
    // main menu greeting the one player, with the player's first tip over it once; Play.
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "mainmenumodal"; }, 300)) << TopName();
    EXPECT_EQ(Text(TopChild("playername")), kPlayer);
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "scripts/menutip.lua"; }, 30))
        << TopName();
    ASSERT_TRUE(ClickButton("ok"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "mainmenumodal" && ButtonsIn(); }, 400))
        << TopName();
    ASSERT_TRUE(ClickButton("play"));
    // The restaurant map, level 1 checked; its "play".
    ASSERT_TRUE(FramesUntil([&] { return MapIn(); }, 300)) << TopName();
    EXPECT_TRUE(Checked("levelbutton_1"));
    TWindow* firstMap = TopChild("restaurantmap");
    ASSERT_TRUE(ClickButton("play"));

    // Level 1's intro, then play with its tutorial.
    ASSERT_TRUE(FramesUntil([&] { return TopName() == TGame::kIntroScript; }, 200)) << TopName();
    TGame* game = Game();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(gSettings->GetCurrentGameModeInt(), int(TSettings::kCareerMode));
    EXPECT_EQ(gSettings->GetCurrentLevel(), 0);
    ASSERT_TRUE(Wait(60));
    ASSERT_TRUE(ClickButton("letsplay"));
    ASSERT_TRUE(FramesUntil([&] { return World()->mGameState == TGame::kStatePlay; }, 200));
    TGameData* world = World();
    ASSERT_TRUE(world->mTutorial.IsActive());
    for (TRestaurantOverlay* overlay : world->mRestaurant->mUpgradeOverlays) {
        EXPECT_NE(overlay->mName, str("decor_lamps")) << "lamps before they were chosen";
    }
    size_t const tutorialSteps = world->mTutorial.GetSteps().size();
    ASSERT_GT(tutorialSteps, 0u);

    ASSERT_TRUE(PlayUntilLevelOver(12000));
    int const levelFrames = mFrames;
    // The tutorial was played to its end: every step was the current one at some point.
    EXPECT_FALSE(world->mTutorial.IsActive());
    for (size_t i = 0; i < tutorialSteps; ++i) {
        EXPECT_TRUE(mStepsSeen.count(int(i))) << "tutorial step " << i << " never came";
    }

    // The level-over card: the floor dimmed to half, the panel sliding in, the statistics
    // flying in one after the other, the badge, then "continue" only.
    TScoreManager::TScoreManagerState const& scores = world->mScoreManager->mState;
    int const served = scores.mTablesServed[0];
    int const lost = scores.mPenaltyCount[0];
    int const levelScore = scores.mScore[0] - scores.mLevelStartScore[0];
    int const goal = world->mLevelManager->GetCurrentGoal();
    int const expert = world->mLevelManager->GetCurrentExpert();
    EXPECT_GT(served, 0);
    EXPECT_GE(levelScore, goal);
    EXPECT_EQ(TopName(), TGame::kLevelOverScript);
    TLevelOver* card = TWindow::GetCast<TLevelOver>(TopChild("leveloverwin"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->mWon);
    EXPECT_GE(levelScore, expert);
    EXPECT_TRUE(card->mExpert);
    for (char const* kind : {"table", "wheel", "food station", "dish cart"}) {
        EXPECT_GT(mStationClicks[kind], 0) << "no click on a " << kind;
    }
    EXPECT_FLOAT_EQ(game->GetScreenFade()->GetFade(), TGame::kHalfDim);
    TWindow* panel = card->GetChildWindow("overbackground", -1);
    ASSERT_NE(panel, nullptr);
    int const panelStart = TWindowSlide::CurrentTop(panel);
    char const* const order[] = {"served", "lost", "levelscore", "score", "expert"};
    std::map<std::string, int> shownAt;
    int panelArrived = -1;
    for (int i = 0; i < 600 && card->mStage < TLevelOver::kFinished; ++i) {
        ASSERT_TRUE(Frame());
        ASSERT_EQ(TopName(), TGame::kLevelOverScript);
        EXPECT_FLOAT_EQ(game->GetScreenFade()->GetFade(), TGame::kHalfDim);
        if (panelArrived < 0 && TWindowSlide::CurrentTop(panel) == 30) {
            panelArrived = mFrames;
        }
        for (char const* name : order) {
            if (!shownAt.count(name) && Shown(card->GetChildWindow(name, -1))) {
                shownAt[name] = mFrames;
            }
        }
        EXPECT_FALSE(Shown(card->GetChildWindow("continue", -1)) &&
                     card->mStage < TLevelOver::kFinished);
    }
    ASSERT_EQ(card->mStage, TLevelOver::kFinished);
    EXPECT_NE(panelStart, 30) << "the panel did not slide";
    EXPECT_GT(panelArrived, 0) << "the panel never arrived";
    int last = 0;
    for (char const* name : order) {
        ASSERT_TRUE(shownAt.count(name)) << name << " never came";
        EXPECT_GT(shownAt[name], last) << name << " came out of order";
        last = shownAt[name];
    }
    EXPECT_EQ(Text(card->GetChildWindow("served", -1)), std::to_string(served));
    EXPECT_EQ(Text(card->GetChildWindow("lost", -1)), std::to_string(lost));
    EXPECT_EQ(Text(card->GetChildWindow("levelscore", -1)), std::to_string(levelScore));
    EXPECT_EQ(Text(card->GetChildWindow("score", -1)),
              std::to_string(gSettings->GetCareerScore("", -1)));
    EXPECT_TRUE(Shown(card->GetChildWindow("continue", -1)));
    EXPECT_FALSE(Shown(card->GetChildWindow("tryagain", -1)));
    // The picture, drawn on its own: the floor beside the card at half its brightness.
    TPoint const floorPoints[] = {TPoint(780, 400), TPoint(100, 150), TPoint(60, 590)};
    std::vector<TColor32> clear, dimmed;
    for (float fade : {0.0f, TGame::kHalfDim}) {
        game->GetScreenFade()->SetFade(fade);
        TRenderer* renderer = TRenderer::GetInstance();
        ASSERT_TRUE(renderer->BeginDraw(false));
        Windows()->DrawLayer(TWindow::kDrawNormal);
        for (TPoint p : floorPoints) {
            (fade > 0 ? dimmed : clear).push_back(qztest::TTestDisplay::Pixel(p.x, p.y));
        }
        if (fade > 0) {
            EXPECT_TRUE(qztest::TTestDisplay::SaveFrame("level_over.png", 800, 600));
        }
        renderer->EndDraw(true);
    }
    for (size_t i = 0; i < clear.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(clear[i].Red() + clear[i].Green() + clear[i].Blue(), 150);
        EXPECT_NEAR(dimmed[i].Red(), clear[i].Red() / 2.0, 3);
        EXPECT_NEAR(dimmed[i].Green(), clear[i].Green() / 2.0, 3);
        EXPECT_NEAR(dimmed[i].Blue(), clear[i].Blue() / 2.0, 3);
    }
    // The score is stored: in the profile, and in the hiscore file a new start reads.
    EXPECT_EQ(gSettings->GetLevelScore("prehistoric", 0), levelScore);
    {
        TQzHiscores hiscores(true);
        hiscores.SetProperty(TQzHiscores::kUserName, kPlayer);
        hiscores.SetProperty(TQzHiscores::kGameModeTable, "zarnoby-pellmoor_career");
        int best = 0;
        char data[32] = {};
        EXPECT_TRUE(hiscores.GetUserBestScore(0, &best, nullptr, data, sizeof(data)));
        EXPECT_EQ(best, gSettings->GetCareerScore("", -1));
    }

    // "continue": the career choices of choice point 2 before level index 1.
    ASSERT_TRUE(ClickButton("continue"));
    bool sawChoicesIn = false;
    ASSERT_TRUE(FramesUntil(
        [&] {
            sawChoicesIn = sawChoicesIn || World()->mGameState == TGame::kStateCareerChoicesIn;
            return TopName() == TGame::kCareerChoicesScript;
        },
        300))
        << TopName();
    EXPECT_TRUE(sawChoicesIn);
    EXPECT_EQ(gSettings->GetCurrentLevel(), 1);
    world = World();
    char const* const icons[] = {"ui/icons/icon_tusks", "ui/icons/icon_skull",
                                 "ui/icons/icon_lamps"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(world->mCareerChoices.GetCurrentItemIcon(i).c_str()), icons[i]);
        EXPECT_EQ(std::string(world->mCareerChoices.GetCurrentItemDescrip(i).c_str()),
                  std::string("career_prehistoric_upgrade_item_2_") + char('a' + i));
    }
    ASSERT_TRUE(Wait(40));
    ASSERT_TRUE(ClickButton("offer2"));
    ASSERT_TRUE(Wait(4));
    ASSERT_TRUE(ClickButton("choose"));
    EXPECT_EQ(gSettings->GetCareerChoice(1), 2);

    // Level 2's intro, with the lamps on the scene.
    ASSERT_TRUE(FramesUntil([&] { return TopName() == TGame::kIntroScript; }, 300)) << TopName();
    world = World();
    bool lamps = false;
    for (TRestaurantOverlay* overlay : world->mRestaurant->mUpgradeOverlays) {
        lamps = lamps || overlay->mName == str("decor_lamps");
    }
    EXPECT_TRUE(lamps);
    ASSERT_TRUE(Wait(60));
    ASSERT_TRUE(ClickButton("letsplay"));
    ASSERT_TRUE(FramesUntil([&] { return World()->mGameState == TGame::kStatePlay; }, 200));
    ASSERT_TRUE(Wait(120));

    // The pause button, and the pause screen's "quit": back to the menu.
    ASSERT_EQ(TopName(), TGame::kGameModalName);
    ASSERT_TRUE(ClickButton("pausebutton"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == TGame::kPauseScript; }, 30)) << TopName();
    ASSERT_TRUE(ClickButton("quit"));
    // The map again, built anew: level 2 open and checked, and its "back" to the menu.
    ASSERT_TRUE(FramesUntil([&] { return TopChild("restaurantmap") != firstMap && MapIn(); }, 300))
        << TopName();
    EXPECT_EQ(Game(), nullptr);
    EXPECT_TRUE(Checked("levelbutton_2"));
    EXPECT_FALSE(Checked("levelbutton_1"));
    EXPECT_TRUE(Shown(TopChild("levelbutton_2")));
    EXPECT_TRUE(Shown(TopChild("lockedbutton_3")));
    ASSERT_TRUE(ClickButton("back"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "mainmenumodal"; }, 60)) << TopName();
    std::vector<std::string> lines = StoryLines();
    ASSERT_EQ(lines.size(), 2u);
    std::vector<std::string> won = Fields(Value(lines[0]));
    std::vector<std::string> quit = Fields(Value(lines[1]));
    ASSERT_EQ(won.size(), 11u) << lines[0];
    ASSERT_EQ(quit.size(), 11u) << lines[1];
    EXPECT_EQ(won[0], "prehistoric");
    EXPECT_EQ(won[1], "0");
    EXPECT_EQ(won[5], "0") << lines[0];
    EXPECT_EQ(won[6], std::to_string(levelScore)) << lines[0];
    EXPECT_EQ(quit[1], "1") << lines[1];
    EXPECT_EQ(quit[5], "2") << lines[1];

    // Quit: the program's own way out, once the buttons stand still again.
    ASSERT_TRUE(FramesUntil([&] { return ButtonsIn(); }, 400));
    ASSERT_TRUE(ClickButton("quit"));
    for (int i = 0; i < 60 && !mEnded; ++i) {
        Frame();
    }
    ASSERT_TRUE(mEnded) << "the loop did not end after Quit";
    EXPECT_EQ(gSettings, nullptr);

    // The profile and its hiscore service built again from the player's folder.
    SetSettingsKey();
    TSettings* again = TSettings::CreateSettings();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(again->GetCurrentUserName().c_str()), kPlayer);
    EXPECT_EQ(again->GetLevelScore("prehistoric", 0), levelScore);
    EXPECT_TRUE(TFile::Exists("user:hiscore.dat"));
    int best = 0;
    ASSERT_NE(again->mHiscores, nullptr);
    char data[32] = {};
    EXPECT_TRUE(again->mHiscores->GetUserBestScore(0, &best, nullptr, data, sizeof(data)));
    EXPECT_EQ(best, levelScore);
    TSettings::DeleteSettings();

    double const seconds = Seconds();
    RecordProperty("wall_seconds", int(seconds));
    std::printf("Level 1: %d frames, %d served, score %d (goal %d, expert %d), %d clicks (%d "
                "on tables, %d on the wheel, %d on food stations, %d on the dish cart), %d "
                "drags; the whole run %d frames in %.1f s of wall time (limit %.0f s)\n",
                levelFrames, served, levelScore, goal, expert, mClicks, mStationClicks["table"],
                mStationClicks["wheel"], mStationClicks["food station"],
                mStationClicks["dish cart"], mDrags, mFrames, seconds, kWallLimitSeconds);
    EXPECT_LT(seconds, kWallLimitSeconds);
}

// The expert levels from the front end: a player who has beaten the stone-age diner on
// expert opens the browser, steps to the locked tavern and back, and plays the diner's
// expert level as a one-off level; the pause screen's "quit" comes back with the browser
// closed.
TEST_F(MenuToLevelTwo, TheExpertBrowserPlaysTheOpenExpertLevel) {
    constexpr double kBrowserWallLimitSeconds = 60.0;
    {
        SetSettingsKey();
        TSettings* stored = TSettings::CreateSettings();
        ASSERT_NE(stored, nullptr);
        for (int n = 0; n < 10; ++n) {
            stored->RecordLevelScore("prehistoric", n, 5000, true);
        }
        TSettings::DeleteSettings();
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "");
    }
    RunStartUp("");
    ASSERT_TRUE(AScreenIsOpen());
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "mainmenumodal"; }, 300)) << TopName();
    ASSERT_TRUE(gSettings->BeatRestaurantOnExpert("prehistoric"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "scripts/menutip.lua"; }, 30))
        << TopName();
    ASSERT_TRUE(ClickButton("ok"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "mainmenumodal" && ButtonsIn(); }, 400));

    // What the map's expert button runs; the menu's own script thread takes it in.
    Windows()->GetScript()->DoLuaString("DoModal('scripts/expertlevels.lua')", -1, 0);
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "expertlevels"; }, 30)) << TopName();
    EXPECT_EQ(Text(TopChild("levelname")), "Mammoth Rush");
    EXPECT_EQ(Text(TopChild("levelindicator")), "1 of 2");
    EXPECT_FALSE(Shown(TopChild("left")));
    ASSERT_TRUE(ClickButton("right"));
    ASSERT_TRUE(Wait(4));
    EXPECT_EQ(Text(TopChild("levelname")), "Feast Night");
    EXPECT_NE(Text(TopChild("leveldescrip")).find("The Jolly Flagon"), std::string::npos)
        << Text(TopChild("leveldescrip"));
    EXPECT_FALSE(Shown(TopChild("playlockedlevel")));
    EXPECT_FALSE(Shown(TopChild("right")));
    ASSERT_TRUE(Wait(4));
    {
        TRenderer* renderer = TRenderer::GetInstance();
        ASSERT_TRUE(renderer->BeginDraw(false));
        Windows()->DrawLayer(TWindow::kDrawNormal);
        EXPECT_TRUE(qztest::TTestDisplay::SaveFrame("expert_browser_locked.png", 800, 600));
        renderer->EndDraw(true);
    }
    ASSERT_TRUE(ClickButton("left"));
    ASSERT_TRUE(Wait(4));
    EXPECT_EQ(Text(TopChild("levelname")), "Mammoth Rush");
    {
        TRenderer* renderer = TRenderer::GetInstance();
        ASSERT_TRUE(renderer->BeginDraw(false));
        Windows()->DrawLayer(TWindow::kDrawNormal);
        EXPECT_TRUE(qztest::TTestDisplay::SaveFrame("expert_browser_open.png", 800, 600));
        renderer->EndDraw(true);
    }

    // Play: the diner's expert level, through the customer card, as a one-off level.
    ASSERT_TRUE(ClickButton("playlockedlevel"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == TGame::kIntroScript; }, 300)) << TopName();
    EXPECT_EQ(gSettings->GetLevelMode(), 1);
    EXPECT_EQ(std::string(gSettings->mOneOffLevelName.c_str()),
              "downloads/_default/restaurants/prehistoric/levels/expertlevel.xml");
    EXPECT_EQ(std::string(gSettings->GetCurrentRestaurantName().c_str()), "prehistoric");
    ASSERT_NE(World(), nullptr);
    EXPECT_EQ(World()->mLevelManager->GetCurrentGoal(), 1300);
    ASSERT_TRUE(Wait(60));
    ASSERT_TRUE(ClickButton("letsplay"));
    ASSERT_TRUE(FramesUntil([&] { return World()->mGameState == TGame::kStatePlay; }, 200));
    ASSERT_TRUE(Wait(60));
    ASSERT_TRUE(ClickButton("pausebutton"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == TGame::kPauseScript; }, 30)) << TopName();
    ASSERT_TRUE(ClickButton("quit"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "mainmenumodal"; }, 60)) << TopName();
    EXPECT_EQ(Game(), nullptr);

    double const seconds = Seconds();
    RecordProperty("wall_seconds", int(seconds));
    std::printf("The expert browser's run: %d frames in %.1f s of wall time (limit %.0f s)\n",
                mFrames, seconds, kBrowserWallLimitSeconds);
    EXPECT_LT(seconds, kBrowserWallLimitSeconds);
}

// Endless play from the menu: a player whose endless tutorial is behind them picks the stone-age
// diner on the map and the relaxed shift; at the first goal the upgrade button shows, and its
// screen offers the new table first, which stands in the room once bought.
TEST_F(MenuToLevelTwo, EndlessFromTheMenuBuysANewTableAtTheFirstGoal) {
    constexpr double kEndlessWallLimitSeconds = 90.0;
    {
        SetSettingsKey();
        TSettings* stored = TSettings::CreateSettings();
        ASSERT_NE(stored, nullptr);
        stored->PlayedEndlessTutorial();
        TSettings::DeleteSettings();
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "");
    }
    RunStartUp("");
    ASSERT_TRUE(AScreenIsOpen());
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "mainmenumodal"; }, 300)) << TopName();
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "scripts/menutip.lua"; }, 30))
        << TopName();
    ASSERT_TRUE(ClickButton("ok"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "mainmenumodal" && ButtonsIn(); }, 400));
    ASSERT_TRUE(ClickButton("endless"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "scripts/chooserestaurant.lua"; }, 60))
        << TopName();
    EXPECT_EQ(gSettings->GetCurrentGameModeInt(), int(TSettings::kEndlessMode));
    ASSERT_TRUE(Wait(30));

    // The diner on the map: a point of its picture.
    TChooseRestaurant* map = TWindow::GetCast<TChooseRestaurant>(TopChild("restaurantmap"));
    ASSERT_NE(map, nullptr);
    TPoint diner(-1, -1);
    for (int y = 40; y < 520 && diner.x < 0; y += 8) {
        for (int x = 8; x < 792 && diner.x < 0; x += 8) {
            TMapRestaurant* under = map->PointToRestaurant(TPoint(x, y));
            if (under && under->mName == str("prehistoric")) {
                diner = TPoint(x, y);
            }
        }
    }
    ASSERT_GE(diner.x, 0) << "the stone-age diner is not on the map";
    Click(diner);
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "scripts/choosedifficulty.lua"; }, 30))
        << TopName();
    ASSERT_TRUE(ClickButton("easy"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == TGame::kIntroScript; }, 300)) << TopName();
    EXPECT_EQ(gSettings->GetCurrentLevel(), 0);
    EXPECT_EQ(gSettings->GetLevelMode(), 0);
    ASSERT_NE(World(), nullptr);
    EXPECT_EQ(World()->mLevelManager->mMode, TLevelManager::kEndless);
    ASSERT_TRUE(Wait(60));
    ASSERT_TRUE(ClickButton("letsplay"));
    ASSERT_TRUE(FramesUntil([&] { return World()->mGameState == TGame::kStatePlay; }, 200));
    ASSERT_TRUE(Wait(30));
    {
        TRenderer* renderer = TRenderer::GetInstance();
        ASSERT_TRUE(renderer->BeginDraw(false));
        Windows()->DrawLayer(TWindow::kDrawNormal);
        EXPECT_TRUE(qztest::TTestDisplay::SaveFrame("endless_hud.png", 800, 600));
        renderer->EndDraw(true);
    }

    // The first goal reached: the upgrade button shows.
    TGame* game = Game();
    TGameData* world = World();
    size_t const tables = world->mTables.size();
    EXPECT_FALSE(Shown(TopChild("upgrade")));
    int const goal = world->mLevelManager->GetCurrentGoal();
    world->mScoreManager->mState.mScore[0] = goal;
    ASSERT_TRUE(FramesUntil([&] { return Shown(TopChild("upgrade")); }, 10));
    EXPECT_GT(world->mLevelManager->GetCurrentGoal(), goal);
    ASSERT_TRUE(ClickButton("upgrade"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "scripts/upgrades.lua"; }, 30))
        << TopName();
    TUpgradePicker* picker = TWindow::GetCast<TUpgradePicker>(TopChild("upgradepicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(std::string(picker->GetName(0).c_str()), "table");
    EXPECT_EQ(Text(TopChild("item1")), "New Table");
    ASSERT_TRUE(Wait(8));
    ASSERT_TRUE(ClickButton("upgrade0"));
    ASSERT_TRUE(FramesUntil([&] { return Shown(TopChild("continue")); }, 10));
    ASSERT_TRUE(Wait(8));
    {
        TRenderer* renderer = TRenderer::GetInstance();
        ASSERT_TRUE(renderer->BeginDraw(false));
        Windows()->DrawLayer(TWindow::kDrawNormal);
        EXPECT_TRUE(qztest::TTestDisplay::SaveFrame("upgrade_picker.png", 800, 600));
        renderer->EndDraw(true);
    }
    ASSERT_TRUE(ClickButton("continue"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == TGame::kGameModalName; }, 30))
        << TopName();
    EXPECT_EQ(World(), world);
    EXPECT_EQ(world->mTables.size(), tables + 1);
    EXPECT_EQ(game->mUpgrades.GetCount(), 1);
    // Play goes on.
    unsigned const clock = gSettings->mGameClock.GetTime();
    ASSERT_TRUE(Wait(10));
    EXPECT_EQ(world->mGameState, TGame::kStatePlay);
    EXPECT_GT(gSettings->mGameClock.GetTime(), clock);

    double const seconds = Seconds();
    RecordProperty("wall_seconds", int(seconds));
    std::printf("The endless run: %d frames in %.1f s of wall time (limit %.0f s)\n", mFrames,
                seconds, kEndlessWallLimitSeconds);
    EXPECT_LT(seconds, kEndlessWallLimitSeconds);
}

}  // namespace

// The career's road to the second restaurant, from the menu's Play and the map's Play: a
// player who has won the stone-age diner's ten levels, with "lastlevel" at the tavern's first
// as the end of a restaurant leaves it, finds the tavern selected on the map with its first
// level checked, and its Play opens the tavern's first intro; "letsplay" starts the level and
// the pause screen's "quit" comes back to the map. A "lastlevel" naming a restaurant the
// catalogue lacks plays the diner, at its last open level.
struct TRoadCase {
    char const* what;
    int won;               // the diner's levels won
    char const* last;      // the restaurant of "lastlevel", its level 0
    char const* opens;     // the restaurant the map selects and its Play opens
    int level;             // the level it checks and opens, from 1
};
void PrintTo(TRoadCase const& c, std::ostream* out) { *out << c.what; }

class CareerRoad : public MenuToLevelTwo, public testing::WithParamInterface<TRoadCase> {};

TEST_P(CareerRoad, TheMapsPlayOpensTheFirstLevelOfTheLastCareerRestaurant) {
    constexpr double kRoadWallLimitSeconds = 60.0;
    TRoadCase const& c = GetParam();
    {
        SetSettingsKey();
        TSettings* stored = TSettings::CreateSettings();
        ASSERT_NE(stored, nullptr);
        for (int n = 0; n < c.won; ++n) {
            ASSERT_TRUE(stored->RecordLevelScore("prehistoric", n, 1000 + n, false));
        }
        stored->SetLastCareerLevel(c.last, 0);
        TSettings::DeleteSettings();
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "");
    }
    RunStartUp("");
    ASSERT_TRUE(AScreenIsOpen());
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "mainmenumodal"; }, 300)) << TopName();
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "scripts/menutip.lua"; }, 30))
        << TopName();
    ASSERT_TRUE(ClickButton("ok"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == "mainmenumodal" && ButtonsIn(); }, 400));
    ASSERT_TRUE(ClickButton("play"));
    ASSERT_TRUE(FramesUntil([&] { return MapIn(); }, 300)) << TopName();
    std::string const button = "levelbutton_" + std::to_string(c.level);
    EXPECT_TRUE(Checked(button.c_str())) << button;
    ASSERT_TRUE(ClickButton("play"));

    // A level after a choice point opens on its career choices: offer a.
    ASSERT_TRUE(FramesUntil(
        [&] {
            return TopName() == TGame::kIntroScript || TopName() == TGame::kCareerChoicesScript;
        },
        300))
        << TopName();
    if (TopName() == TGame::kCareerChoicesScript) {
        ASSERT_TRUE(Wait(60));
        ASSERT_TRUE(ClickButton("offer0"));
        ASSERT_TRUE(ClickButton("choose"));
    }
    ASSERT_TRUE(FramesUntil([&] { return TopName() == TGame::kIntroScript; }, 300)) << TopName();
    EXPECT_EQ(std::string(gSettings->GetCurrentRestaurantName().c_str()), c.opens);
    EXPECT_EQ(gSettings->GetCurrentLevel(), c.level - 1);
    ASSERT_NE(World(), nullptr);
    std::string const key =
        std::string("career_") + c.opens + "_" + std::to_string(c.level) + "_intro";
    std::string const intro = TPlatform::GetInstance()
                                  ->GetStringTable()
                                  ->GetString(key.c_str(), "", "", "", "", "")
                                  .c_str();
    EXPECT_FALSE(intro.empty()) << key;
    EXPECT_EQ(Text(TopChild("careerintro")), intro);
    ASSERT_TRUE(Wait(60));
    ASSERT_TRUE(ClickButton("letsplay"));
    ASSERT_TRUE(FramesUntil([&] { return World()->mGameState == TGame::kStatePlay; }, 200));
    ASSERT_TRUE(Wait(30));
    ASSERT_TRUE(ClickButton("pausebutton"));
    ASSERT_TRUE(FramesUntil([&] { return TopName() == TGame::kPauseScript; }, 30)) << TopName();
    ASSERT_TRUE(ClickButton("quit"));
    ASSERT_TRUE(FramesUntil([&] { return MapIn(); }, 300)) << TopName();
    EXPECT_EQ(Game(), nullptr);

    double const seconds = Seconds();
    std::printf("The road to %s level %d and back: %d frames in %.1f s of wall time "
                "(limit %.0f s)\n",
                c.opens, c.level, mFrames, seconds, kRoadWallLimitSeconds);
    EXPECT_LT(seconds, kRoadWallLimitSeconds);
}

INSTANTIATE_TEST_SUITE_P(Career, CareerRoad,
                         testing::Values(TRoadCase{"AfterTheDiner", 10, "medieval",
                                                   "medieval", 1},
                                         TRoadCase{"UnknownRestaurant", 10, "atlantis",
                                                   "prehistoric", 10}),
                         [](testing::TestParamInfo<TRoadCase> const& info) {
                             return std::string(info.param.what);
                         });

