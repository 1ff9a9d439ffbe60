// The game's start, loop and end on a real platform under Xvfb with a copy of the demo's
// assets: the start-up steps for real, events fed to the loop's handling one by one, the
// platform timer moved by hand.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "files/prefs.h"
#include "frontend/build_settings.h"
#include "frontend/cursor.h"
#include "frontend/game_main.h"
#include "frontend/login.h"
#include "frontend/lua_functions.h"
#include "frontend/preloader.h"
#include "levels/restaurant_info.h"
#include "editors/level_editor.h"
#include "multiplayer/multiplayer.h"
#include "people/customer_animations.h"
#include "platform/platform.h"
#include "play/game.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "sound/asset_map.h"
#include "sound/sound.h"
#include "stations/game_lua_api.h"
#include "support/test_platform.h"
#include "ui/button.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

// Records the type of every message the window manager delivers.
class TMessageRecorder : public TMessageListener {
public:
    bool OnMessage(TMessage* message) override {
        mTypes.push_back(message->mType);
        return false;
    }
    int Count(int type) const {
        int n = 0;
        for (int t : mTypes) {
            n += t == type ? 1 : 0;
        }
        return n;
    }
    std::vector<int> mTypes;
};

class GameMainTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mPlatform.Get()->InitSound()); }

    void TearDown() override {
        if (mRecorder && Windows()->OrphanMessageListener(mRecorder)) {
            delete mRecorder;
        }
        RunQuitPath(true);
        gCmdLine = nullptr;
        gInQuitCofirm = false;
        gAllowQuitConfirm = false;
    }

    static TWindowManager* Windows() { return TWindowManager::GetInstance(); }

    // The start-up with the program's own first screen, or with this one.
    void StartUp(char const* firstScreen = nullptr, char const* commandLine = "") {
        if (firstScreen) {
            mPlatform.WriteAsset("scripts/mainloop.lua", firstScreen);
        }
        testing::internal::CaptureStderr();
        RunStartUp(commandLine);
        if (!firstScreen) {
            ReachTheMenu();
        }
        mStartUpOutput = testing::internal::GetCapturedStderr();
    }

    // From the loading card to the main menu: a profile without a player is asked for a name
    // first, and a new player's first tip is read and closed.
    void ReachTheMenu() {
        PassUntil([] { return TopIs("mainmenumodal") || TopIs("entername"); });
        if (TopIs("entername")) {
            TModalWindow* entry = TWindow::GetCast<TModalWindow>(Windows()->GetTopModalWindow());
            TText* field = TWindow::GetCast<TText>(entry->GetChildWindow("nameedit", -1));
            ASSERT_NE(field, nullptr);
            field->SetText("Quince");
            entry->PressButton("enterok");
            PassUntil([] { return TopIs("mainmenumodal"); });
        }
        for (int i = 0; i < 5; ++i) {
            mPlatform.Timer().Advance(16);
            Pass(TEvent::kIdle);
        }
        if (TopIs("scripts/menutip.lua")) {
            TWindow::GetCast<TModalWindow>(Windows()->GetTopModalWindow())->PressButton("ok");
            PassUntil([] { return TopIs("mainmenumodal"); });
        }
    }

    static bool TopIs(char const* name) {
        TWindow* top = Windows()->GetTopModalWindow();
        return top && (top->GetName() == name || top->GetChildWindow(name, -1) != nullptr);
    }

    // Idle passes a loader's step apart until done() holds; false when it never did.
    template <class TDone>
    bool PassUntil(TDone done) {
        for (int pass = 0; pass < kMaxLoadingPasses; ++pass) {
            if (done()) {
                return true;
            }
            mPlatform.Timer().Advance(16);
            if (!Pass(TEvent::kIdle)) {
                return false;
            }
        }
        return done();
    }

    void Record() {
        mRecorder = new TMessageRecorder();
        Windows()->AdoptMessageListener(mRecorder);
    }

    // One pass of the loop with this event; false when the loop ended.
    bool Pass(int type, int parameter = 0) {
        mLoop.BeforeEvent();
        TEvent event(type, parameter, TPoint(0, 0), 0);
        return mLoop.HandleEvent(&event);
    }

    // The main menu's Play, the map's Play of the level it checks, and the loop passes that
    // open the game.
    void PressPlay() {
        TWindow* title = Windows()->GetTopModalWindow();
        TButton* play = TWindow::GetCast<TButton>(title->GetChildWindow("play", -1));
        ASSERT_NE(play, nullptr);
        // The buttons slide in first.
        ASSERT_TRUE(PassUntil([play] { return play->IsEnabled(); }));
        testing::internal::CaptureStderr();
        play->DoCommand();
        TButton* mapPlay = nullptr;
        bool mapOpened = PassUntil([this, &mapPlay] {
            TWindow* top = Windows()->GetTopModalWindow();
            if (!top || top->GetName() != "scripts/chooserestaurant.lua") {
                return false;
            }
            mapPlay = TWindow::GetCast<TButton>(top->GetChildWindow("play", -1));
            return mapPlay && mapPlay->IsEnabled();
        });
        if (!mapOpened) {
            testing::internal::GetCapturedStderr();
            FAIL() << "the menu's play opened no restaurant map";
        }
        mapPlay->DoCommand();
        // The customers' card comes first, then the game.
        bool opened = PassUntil([] { return CurrentlyInGame(); });
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(Pass(TEvent::kIdle));
        }
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(opened);
    }

    // Queued messages are delivered on the next idle event.
    void Deliver() {
        TEvent idle(TEvent::kIdle, 0, TPoint(0, 0), 0);
        Windows()->HandleEvent(&idle);
    }

    // The start-up's loading card takes a few hundred steps over the demo's assets.
    static int const kMaxLoadingPasses = 1000;

    qztest::TTestPlatform mPlatform{std::string(QZ_SOURCE_DIR) + "/assets"};
    TGameLoop mLoop;
    TMessageRecorder* mRecorder = nullptr;
    std::string mStartUpOutput;
};

TEST_F(GameMainTest, StartUpMakesTheGameAndOpensTheMainMenu) {
    // The store was written with the build's key: the profile reads it only when the key is
    // set before the profile is made.
    SetSettingsKey();
    {
        TSettings* stored = TSettings::CreateSettings();
        stored->UpdateFullScreen();
        stored->CreateNewUser("Quince");
        TSettings::DeleteSettings();
    }
    TPlatform::SetConfig(TPlatform::kEncryptionKey, "");

    StartUp(nullptr, "--refcode=abc ");
    EXPECT_EQ(std::string(gCmdLine), "--refcode=abc ");
    EXPECT_EQ(std::string(TPlatform::GetConfig(TPlatform::kEncryptionKey, "").c_str()),
              QZ_SETTINGS_KEY);
    ASSERT_NE(TSettings::GetInstance(), nullptr);
    EXPECT_EQ(std::string(TSettings::GetInstance()->GetCurrentUserName().c_str()), "Quince");
    EXPECT_FALSE(TSettings::GetInstance()->IsFullScreen());
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window)), "Zarnoby Pellmoor");

    EXPECT_NE(TRestaurantInfo::GetInstance()->GetRestaurant("prehistoric"), nullptr);
    EXPECT_NE(TCustomerAnimationManager::GetInstance(), nullptr);
    EXPECT_NE(TMultiplayer::GetInstance(), nullptr);
    EXPECT_NE(TGameLuaAPI::GetInstance(), nullptr);
    ASSERT_NE(TCursor::GetInstance(false), nullptr);
    EXPECT_EQ(TCursor::GetInstance(false)->GetState(), TCursor::arrow);

    TScreen* root = Windows()->GetScreen();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->mNoClear);
    EXPECT_EQ(std::string(root->GetName().c_str()), "splashscreen");
    // The main menu is open, greeting the player.
    TWindow* title = root->GetChildWindow("mainmenumodal", -1);
    ASSERT_NE(title, nullptr) << mStartUpOutput;
    EXPECT_TRUE(AScreenIsOpen());
    EXPECT_EQ(std::string(TWindow::GetCast<TText>(title->GetChildWindow("playername", -1))
                              ->GetText()
                              .c_str()),
              "Quince");
    // The engine's and the game's types and globals exist for the scripts.
    TWindowScript* script = Windows()->GetScript();
    for (char const* type : {"Slider", "ScrolledWindow", "LinkText", "PopThroughBitmap"}) {
        EXPECT_NE(script->GetWindowType(type), 0) << type;
    }
    lua_State* L = script->GetState();
    for (char const* global : {"InitializeRestaurantSettings", "BuildHasRefCode", "IsLoggedIn",
                               "EnableWindow", "GetCurrentUserName"}) {
        lua_getglobal(L, global);
        EXPECT_TRUE(lua_isfunction(L, -1)) << global;
        lua_pop(L, 1);
    }
    EXPECT_TRUE(BuildHasRefCode("abc"));
    // Nothing went wrong on the way, the loading card's load included.
    EXPECT_EQ(mStartUpOutput, "");
}

// The pictures and sounds decoded ahead while the window is made are the first screen's own:
// every one of them was taken by it, none thrown away unused.
TEST_F(GameMainTest, TheFirstScreensPreloadsAreAllTaken) {
    testing::internal::CaptureStderr();
    RunStartUp("");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(TopIs("loadingscreen"));
    EXPECT_EQ(StartUpPreloadsDropped().pictures, 0u);
    EXPECT_EQ(StartUpPreloadsDropped().sounds, 0u);
}

TEST_F(GameMainTest, ShutdownReleasesEverythingOnceTheProfileLast) {
    StartUp();
    ASSERT_GT(gPreloadedTextures.Count(), 0u);
    ASSERT_FALSE(gPreloadedAnims.empty());
    Shutdown();
    EXPECT_EQ(gPreloadedTextures.Count(), 0u);
    EXPECT_TRUE(gPreloadedAnims.empty());
    EXPECT_TRUE(gPreloadedSounds.empty());
    EXPECT_EQ(TSettings::GetInstance(), nullptr);
    EXPECT_EQ(TCustomerAnimationManager::GetInstance(), nullptr);
    EXPECT_EQ(TMultiplayer::GetInstance(), nullptr);
    EXPECT_EQ(TGameLuaAPI::GetInstance(), nullptr);
    EXPECT_EQ(TCursor::GetInstance(false), nullptr);
    // A second call, as from the exit handlers, touches nothing made since.
    TSettings* later = TSettings::CreateSettings();
    TCustomerAnimationManager::Initialize();
    Shutdown();
    EXPECT_EQ(TSettings::GetInstance(), later);
    EXPECT_NE(TCustomerAnimationManager::GetInstance(), nullptr);
    TCustomerAnimationManager::Release();
    TSettings::DeleteSettings();

    std::vector<std::string> names;
    for (TGameStep const& step : ShutdownSteps()) {
        names.push_back(step.name);
    }
    std::vector<std::string> const order = {
        "menu music", "restaurant settings", "clothing catalogue", "two-player singleton",
        "customer animations", "game Lua state",
        "restaurant catalogue", "preloaded assets", "animation cache", "cursor", "login", "profile"};
    EXPECT_EQ(names, order);
}

TEST_F(GameMainTest, TheStartUpStepsKeepTheirOrder) {
    std::vector<std::string> names;
    for (TGameStep const& step : StartUpSteps()) {
        names.push_back(step.name);
    }
    // The key comes before the profile, the display after the catalogue, the types before
    // the globals, the root's name before the first script and the cursor after it.
    std::vector<std::string> const order = {
        "command line", "settings key", "window title", "profile", "login", "downloaded files",
        "restaurant catalogue", "display and sound", "customer animations", "two-player singleton",
        "game Lua state",
        "clothing catalogue", "window utilities", "engine window types", "root never cleared", "game window types",
        "game Lua globals", "in-game loader", "customer colours", "root named", "first screen script", "cursor",
        "shutdown at exit"};
    EXPECT_EQ(names, order);
}

TEST_F(GameMainTest, TheHeartbeatOnlyOverTheRootAndAtMostTwiceASecond) {
    StartUp();
    Record();
    qztest::ManualTimer& timer = mPlatform.Timer();
    // The main menu is open above the root: no heartbeat however long it waits.
    for (int i = 0; i < 6; ++i) {
        timer.Advance(400);
        ASSERT_TRUE(Pass(TEvent::kIdle));
    }
    EXPECT_EQ(mRecorder->Count(0), 0);

    Windows()->PopModal("mainmenumodal");
    Deliver();
    mRecorder->mTypes.clear();
    unsigned const start = timer.GetTime();
    struct {
        unsigned at;
        int heartbeats;
    } const steps[] = {{0, 1}, {300, 1}, {500, 1}, {501, 2}, {900, 2}, {1002, 3}};
    for (auto const& step : steps) {
        timer.Set(start + step.at);
        ASSERT_TRUE(Pass(TEvent::kIdle));
        Deliver();
        EXPECT_EQ(mRecorder->Count(0), step.heartbeats) << "at " << step.at;
    }
    // A dialog above the root stops it again.
    TModalWindow* dialog = new TModalWindow();
    dialog->SetName("dialog");
    Windows()->PushModal(dialog);
    timer.Advance(2000);
    ASSERT_TRUE(Pass(TEvent::kIdle));
    Deliver();
    EXPECT_EQ(mRecorder->Count(0), 3);
}

TEST_F(GameMainTest, DeactivationPostsOneMessageAndActivationNone) {
    StartUp();
    Record();
    ASSERT_TRUE(Pass(TEvent::kActivate, 0));
    Deliver();
    EXPECT_EQ(mRecorder->Count(TGameLoop::kDeactivatedMessage), 1);
    ASSERT_TRUE(Pass(TEvent::kActivate, 1));
    Deliver();
    EXPECT_EQ(mRecorder->Count(TGameLoop::kDeactivatedMessage), 1);
    ASSERT_TRUE(Pass(TEvent::kActivate, 0));
    Deliver();
    EXPECT_EQ(mRecorder->Count(TGameLoop::kDeactivatedMessage), 2);
}

// The display switched behind the game's back (Alt+Return): the profile stores the new state.
TEST_F(GameMainTest, AFullScreenToggleIsStoredInTheProfile) {
    StartUp();
    ASSERT_TRUE(TSettings::GetInstance()->IsFullScreen());
    for (bool fullscreen : {false, true}) {
        ASSERT_TRUE(mPlatform.Get()->SetFullscreen(fullscreen));
        ASSERT_TRUE(Pass(TEvent::kFullscreenToggled));
        TPrefs stored(false);
        EXPECT_EQ(stored.GetInt("fullscreen", -1, -1), fullscreen ? 1 : 0);
    }
}

TEST_F(GameMainTest, ACloseRequestAsksWhileConfirmationIsOnAndOnlyOnce) {
    StartUp();
    AllowQuitCofirm(true);
    ASSERT_TRUE(Pass(TEvent::kCloseRequest));
    Deliver();
    // The dialog shows above the menu, and the game runs on.
    TWindow* top = Windows()->GetTopModalWindow();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(std::string(top->GetName().c_str()), "scripts/closeconfirm.lua");
    EXPECT_TRUE(gInQuitCofirm);
    EXPECT_NE(TSettings::GetInstance(), nullptr);
    // A second request while it shows is passed on untouched: no second dialog.
    ASSERT_TRUE(Pass(TEvent::kCloseRequest));
    Deliver();
    EXPECT_EQ(Windows()->GetTopModalWindow(), top);
    EXPECT_EQ(top->GetParent()->GetChildWindow("scripts/closeconfirm.lua", 1), top);

    // Escape answers "no": the menu is back; confirmation off, a request ends the loop.
    TEvent escape(TEvent::kChar, 0, TPoint(0, 0), 0);
    escape.parameter = TEvent::kEscape;
    ASSERT_TRUE(mLoop.HandleEvent(&escape));
    for (int i = 0; i < 3; ++i) {
        Deliver();
    }
    EXPECT_FALSE(gInQuitCofirm);
    EXPECT_NE(Windows()->GetTopModalWindow(), top);
    EXPECT_NE(Windows()->GetScreen()->GetChildWindow("mainmenumodal", -1), nullptr);
    AllowQuitCofirm(false);
    EXPECT_FALSE(Pass(TEvent::kCloseRequest));
    EXPECT_FALSE(mLoop.EndedByQuitEvent());
}

TEST_F(GameMainTest, AQuitEventClosesEveryWindowAndShutsDownOnce) {
    StartUp();
    ASSERT_FALSE(Pass(TEvent::kQuit));
    EXPECT_TRUE(mLoop.EndedByQuitEvent());
    // A window of that name that is not a game is left to the closing of all windows.
    TWindow* notAGame = new TWindow();
    notAGame->SetName("maingamewindow");
    Windows()->GetScreen()->AdoptChild(notAGame, false);
    EXPECT_TRUE(CurrentlyInGame());
    RunQuitPath(true);
    Deliver();
    EXPECT_EQ(Windows()->GetTopModalWindow(), Windows()->GetScreen());
    EXPECT_TRUE(Windows()->GetScreen()->GetChildren().empty());
    EXPECT_FALSE(CurrentlyInGame());
    EXPECT_EQ(TSettings::GetInstance(), nullptr);
    EXPECT_EQ(TCursor::GetInstance(false), nullptr);
}

// The menu greets the player who played last; another chosen through the profile's globals,
// as the player dialog chooses, is the one Play opens the career of the demo restaurant for.
TEST_F(GameMainTest, PlayOpensTheCareerForThePlayerChosen) {
    SetSettingsKey();
    {
        TSettings* stored = TSettings::CreateSettings();
        stored->CreateNewUser("Ada");
        stored->CreateNewUser("Bo");
        TSettings::DeleteSettings();
    }
    StartUp();
    TSettings* profile = TSettings::GetInstance();
    ASSERT_EQ(profile->GetCurrentUser(), 1);
    TWindow* title = Windows()->GetTopModalWindow();
    TText* field = TWindow::GetCast<TText>(title->GetChildWindow("playername", -1));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(std::string(field->GetText().c_str()), "Bo");
    Windows()->DoLuaString(title, "SetCurrentUser(0, true); SetWelcomeName()");
    EXPECT_EQ(std::string(field->GetText().c_str()), "Ada");
    PressPlay();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(profile->GetCurrentUser(), 0);
    EXPECT_EQ(profile->GetNumUsers(), 2);
    EXPECT_TRUE(CurrentlyInGame());
    // The customers' card loaded every figure of the default outfit, two sheets each.
    size_t figures = 0;
    std::string const outfit = std::string(QZ_SOURCE_DIR) + "/assets/customers/default";
    for (auto const& entry : std::filesystem::directory_iterator(outfit)) {
        figures += entry.is_directory();
    }
    ASSERT_GT(figures, 0u);
    EXPECT_EQ(gPreloadedCustomerAnims.size(), figures);
    EXPECT_EQ(gPreloadedCustomers.Count(), 2 * figures);
    EXPECT_EQ(profile->GetCurrentGameModeInt(), int(TSettings::kCareerMode));
    EXPECT_EQ(std::string(profile->GetCurrentRestaurantName().c_str()), "prehistoric");
    EXPECT_EQ(profile->GetCurrentLevel(), 0);
}

// The start-up's loading card held every sound effect a demo level asks for when it is set
// up: the scene keeps its own restaurant folder's, the preloader the root folder's that the
// tables, stations and parties play.
TEST_F(GameMainTest, SettingUpADemoLevelAfterTheStartUpDecodesNoSoundEffect) {
    SetSettingsKey();
    TSettings::CreateSettings()->CreateNewUser("Ada");
    TSettings::DeleteSettings();
    StartUp();
    ASSERT_TRUE(TopIs("mainmenumodal"));
    unsigned const before = TSound::GetMadeCount(1000);
    PressPlay();
    ASSERT_FALSE(HasFatalFailure());
    TGame* game =
        TWindow::GetCast<TGame>(Windows()->GetScreen()->GetChildWindow("maingamewindow", -1));
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetGameData(), nullptr);
    EXPECT_EQ(TSound::GetMadeCount(1000), before);
}

// Play, and the map's Play as the map opens, start the last career level read from the store
// a new start reads: a player who won level 1 and closed the game on its level-over card finds
// level 1 checked (the last level reached); with every level won, the last level reached.
struct TStartLevelCase {
    char const* what;
    int won;   // levels won from the first
    int last;  // the last level reached, -1 none stored
    int opens;
};

void PrintTo(TStartLevelCase const& c, std::ostream* out) { *out << c.what; }

class PlayStartLevel : public GameMainTest, public testing::WithParamInterface<TStartLevelCase> {};

TEST_P(PlayStartLevel, PlayOpensTheLastCareerLevelTheMapChecks) {
    TStartLevelCase const& c = GetParam();
    SetSettingsKey();
    {
        TSettings* stored = TSettings::CreateSettings();
        stored->CreateNewUser("Ada");
        for (int n = 0; n < c.won; ++n) {
            stored->RecordLevelScore("prehistoric", n, 900 + n, false);
        }
        if (c.last >= 0) {
            stored->SetLastCareerLevel("prehistoric", c.last);
        }
        TSettings::DeleteSettings();
    }
    StartUp();
    TSettings* profile = TSettings::GetInstance();
    ASSERT_NE(profile, nullptr);
    PressPlay();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(std::string(profile->GetCurrentUserName().c_str()), "Ada");
    EXPECT_EQ(profile->GetCurrentLevel(), c.opens);
    TGame* game =
        TWindow::GetCast<TGame>(Windows()->GetScreen()->GetChildWindow("maingamewindow", -1));
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetGameData(), nullptr);
    EXPECT_EQ(game->GetGameData()->mTutorial.IsActive(), c.opens == 0);
}

INSTANTIATE_TEST_SUITE_P(Progress, PlayStartLevel,
                         testing::Values(TStartLevelCase{"NewPlayer", 0, -1, 0},
                                         TStartLevelCase{"FirstWonLeftOnItsCard", 1, 0, 0},
                                         TStartLevelCase{"FourWonFifthReached", 4, 4, 4},
                                         TStartLevelCase{"AllWonSeventhLast", 10, 6, 6}),
                         [](testing::TestParamInfo<TStartLevelCase> const& info) {
                             return std::string(info.param.what);
                         });

// The window closed during a level, confirmed with "yes": the quit event finds the game open,
// tells it, and the game window goes with every other window before the singletons.
TEST_F(GameMainTest, QuittingWithAGameOpenClosesItBeforeTheShutdown) {
    StartUp();
    TWindow* title = Windows()->GetTopModalWindow();
    testing::internal::CaptureStderr();
    Windows()->DoLuaString(title, "SetDefaultGameSettings(); PushModal('scripts/game.lua'); "
                                  "ReadFile('scripts/game.lua'); DoFitToChildren()");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Pass(TEvent::kIdle));
    }
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(CurrentlyInGame());
    ASSERT_NE(TWindow::GetCast<TGame>(Windows()->GetScreen()->GetChildWindow("maingamewindow", -1)),
              nullptr);
    EXPECT_TRUE(gAllowQuitConfirm);

    ASSERT_TRUE(Pass(TEvent::kCloseRequest));
    Deliver();
    TWindow* dialog = Windows()->GetTopModalWindow();
    ASSERT_EQ(std::string(dialog->GetName().c_str()), "scripts/closeconfirm.lua");
    TButton* yes = TWindow::GetCast<TButton>(dialog->GetChildWindow("yes", -1));
    ASSERT_NE(yes, nullptr);
    yes->DoCommand();
    Deliver();
    Deliver();
    TEvent event;
    mPlatform.Get()->GetEvent(&event);
    ASSERT_EQ(event.type, TEvent::kQuit);
    ASSERT_FALSE(mLoop.HandleEvent(&event));
    RunQuitPath(mLoop.EndedByQuitEvent());
    EXPECT_FALSE(CurrentlyInGame());
    EXPECT_TRUE(Windows()->GetScreen()->GetChildren().empty());
    EXPECT_EQ(TSettings::GetInstance(), nullptr);
    // The windows closed are gone before the platform is.
    Deliver();
}

// Without quit confirmation a close request saves an open level editor's level before the
// windows close.
TEST_F(GameMainTest, ACloseRequestSavesAnOpenLevelEditorFirst) {
    StartUp();
    TPlatform::SetConfig(TPlatform::kCheatMode, "1");
    TWindow* title = Windows()->GetTopModalWindow();
    testing::internal::CaptureStderr();
    Windows()->DoLuaString(title, "PushModal('scripts/editors/leveleditor.lua'); "
                                  "ReadFile('scripts/editors/leveleditor.lua'); DoFitToChildren()");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Pass(TEvent::kIdle));
    }
    testing::internal::GetCapturedStderr();
    TWindow* editor = Windows()->GetScreen()->GetChildWindow("leveleditorwindow", -1);
    ASSERT_NE(TWindow::GetCast<TLevelEditor>(editor), nullptr);
    TText* goal = TWindow::GetCast<TText>(editor->GetChildWindow("goalval", -1));
    ASSERT_NE(goal, nullptr);
    goal->SetText("1234");
    std::string const twin =
        mPlatform.AssetPath("downloads/_default/restaurants/prehistoric/levels/level_001.xml_loc");
    ASSERT_FALSE(std::filesystem::exists(twin));

    AllowQuitCofirm(false);
    EXPECT_FALSE(Pass(TEvent::kCloseRequest));
    EXPECT_EQ(Windows()->GetScreen()->GetChildWindow("leveleditorwindow", -1), editor);
    EXPECT_NE(qztest::ReadWholeFile(twin).find("1234"), std::string::npos);
    TPlatform::SetConfig(TPlatform::kCheatMode, "0");
}

TEST_F(GameMainTest, AFirstScreenScriptThatFailsAfterOpeningAScreenLeavesTheLoopRunning) {
    StartUp("return function()\n"
            "  PushModal('broken')\n"
            "  MakeDialog({ Bitmap({ name = 'half', image = 'images/dim.png' }) })\n"
            "  local t = nil\n"
            "  t.x = 1\n"
            "end\n");
    EXPECT_NE(mStartUpOutput.find("scripts/mainloop.lua:5: attempt to index local 't'"),
              std::string::npos)
        << mStartUpOutput;
    EXPECT_TRUE(AScreenIsOpen());
    EXPECT_EQ(std::string(Windows()->GetScreen()->GetName().c_str()), "splashscreen");
    EXPECT_TRUE(Pass(TEvent::kIdle));
    EXPECT_EQ(GameExitStatus(), 0);
}

TEST_F(GameMainTest, MainEndsWithAFailureWhenTheFirstScreenScriptOpensNothing) {
    struct {
        char const* what;
        char const* script;
        char const* says;
    } const cases[] = {
        {"a syntax error", "x = = 1\n", "scripts/mainloop.lua:1: unexpected symbol near '='"},
        {"a body that fails", "return function()\n  error('gone')\nend\n",
         "scripts/mainloop.lua:2: gone"},
        {"a script that opens nothing", "return function() end\n", ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        mPlatform.WriteAsset("scripts/mainloop.lua", c.script);
        testing::internal::CaptureStderr();
        Main(mPlatform.Get(), "");
        std::string output = testing::internal::GetCapturedStderr();
        EXPECT_EQ(GameExitStatus(), 1);
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        EXPECT_NE(output.find("The front end script scripts/mainloop.lua failed before "
                              "anything was shown; the game ends"),
                  std::string::npos)
            << output;
        EXPECT_EQ(TSettings::GetInstance(), nullptr);
        EXPECT_EQ(TCursor::GetInstance(false), nullptr);
    }
}

TEST_F(GameMainTest, MainRunsTheLoopUntilTheScriptsQuit) {
    // The first screen opens and, on the first message pass, asks for the end of the program.
    mPlatform.WriteAsset("scripts/mainloop.lua",
                         "return function()\n"
                         "  PushModal('first')\n"
                         "  PostMessage(CreateNamedMessage(kQuitNow, 'quit'))\n"
                         "  DoMainWindow('scripts/ok.lua')\n"
                         "end\n");
    testing::internal::CaptureStderr();
    Main(mPlatform.Get(), "");
    std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GameExitStatus(), 0) << output;
    EXPECT_EQ(output, "");
    EXPECT_EQ(TSettings::GetInstance(), nullptr);
    EXPECT_TRUE(Windows()->GetScreen()->GetChildren().empty());
}

}  // namespace
