// The two-player session over a scratch platform with a real profile, catalogue, string
// sheet and window script: game types parsed, described and offered to a recording host,
// the profile set up for a game, the Lua functions, the host's calls, the notifier's
// events and routing, and chat over a real socket pair.
#include "multiplayer/multiplayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/task.h"
#include "files/string_table.h"
#include "frontend/ui_utilities.h"
#include "levels/levels_fixture.h"
#include "multiplayer/chat_window.h"
#include "multiplayer/choose_game_type.h"
#include "multiplayer/link_peer.h"
#include "multiplayer/loopback_link.h"
#include "multiplayer/mp_host.h"
#include "multiplayer/mp_loader.h"
#include "platform/platform.h"
#include "play/game.h"
#include "ui/modal_window.h"
#include "ui/text_edit.h"

namespace {

using namespace qztest;

// Writes each call to the host as one line of text, so that a single comparison checks which calls
// came, in what order and with what arguments.
class TRecordingHost : public TMPHost {
public:
    void Open(str const& gameType) override { mCalls.push_back("open " + S(gameType)); }
    void SetCreateGameDialogBounds(int x, int y, int width, int height) override {
        mCalls.push_back("bounds " + std::to_string(x) + " " + std::to_string(y) + " " +
                         std::to_string(width) + " " + std::to_string(height));
    }
    // The brackets make empty arguments visible: a withdrawn offer reads "result 1 [] []".
    void CreateGameResult(bool cancelled, str const& gameType, str const& html) override {
        mCalls.push_back(std::string("result ") + (cancelled ? "1" : "0") + " [" + S(gameType) +
                         "] [" + S(html) + "]");
    }
    // A str may hand back a null pointer, and building a std::string from null is undefined, so
    // null becomes the empty text.
    static std::string S(str const& s) { return s.c_str() ? s.c_str() : ""; }
    Texts mCalls;
};

// The host's events as the component dispatches them.
class TCallNotify : public TRecordingNotify {
public:
    // The two flags are written side by side, success first: a successful open as host with the
    // text "t" reads "open 11 t".
    void OnOpen(bool ok, bool hosting, str const& text) override {
        mCalls.push_back(std::string("open ") + (ok ? "1" : "0") + (hosting ? "1 " : "0 ") +
                         text.c_str());
    }
    void OnClose(bool flag) override { mCalls.push_back(flag ? "close 1" : "close 0"); }
    void OnCreateGame(bool random, str const& text) override {
        mCalls.push_back(std::string("creategame ") + (random ? "1 " : "0 ") + text.c_str());
    }
    Texts mCalls;
};

// Keeps each message behind its sender's number, as in "2 @IAMREADY". A test registers it with
// SetMPLoader, and its destruction ends that registration, so the tests use a block to limit how
// long someone listens.
class TRecordingLoader : public TMPLoader {
public:
    void DoGameMessage(str text, int sender) override {
        mGot.push_back(std::to_string(sender) + " " + text.c_str());
    }
    Texts mGot;
};

// Builds a session with a two-restaurant catalogue, a string sheet and a recording host. Tests
// drive it through the session itself, through TMPGame::Call as the host would, or through the
// notifier directly, and then look at the settings, the windows and the recorded calls.
class SessionTest : public LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        // This is a static of TGame that several tests change to pretend a level stands, so its
        // value is kept here and put back in TearDown.
        mObjectsCreated = TGame::mGameObjectsCreated;
        TGame::mGameObjectsCreated = 0;
        // The order of the two matters: prehistoric comes first in the catalogue and is therefore
        // the restaurant used when a game type names none. Its layout type 1 is also what the
        // random game's level asks for later.
        WriteInfo("prehistoric",
                  Info("prehistoric", 1, "<layout type=\"1\"/><mpiconpath>icons/stone.png</mpiconpath>"));
        WriteInfo("future", Info("future", 2, "<layout type=\"2\"/>"));
        // The catalogue is read from the files just written, so this has to come after both of
        // them.
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        // These rows turn a game type's numbers into words. In "0,1,2" shift 0 gives "Showdown",
        // table 1 gives "Assigned" and difficulty 2 gives "Hard"; in "1,0,0" they give "Team",
        // "Open" and "Easy". The level's name is looked up by its file name, so l3.xml becomes
        // "Level Three".
        mPlatform.WriteAsset("sheet.xml", Sheet({{"prehistoric_name", "Stone Age"},
                                                 {"future_name", "Tomorrow"},
                                                 {"mpdifficulty_0", "Easy"},
                                                 {"mpdifficulty_2", "Hard"},
                                                 {"mplevel_l3", "Level Three"},
                                                 {"mpgamemode1_harness", "Showdown"},
                                                 {"mpgamemode2_harness", "Team"},
                                                 {"mptablemode1", "Assigned"},
                                                 {"mptablemode2", "Open"},
                                                 {"mpchatseparator", ": "}}));
        ASSERT_TRUE(TPlatform::GetInstance()->GetStringTable()->MergeStringTable("sheet.xml"));
        // CloseAllWindows and the rest, as the game's start-up gives them.
        UIUtilities::RegisterUtilities();
        // The screen script waiting for messages, as the game's front end always is; what
        // opens a modal window runs inside its wait.
        Windows()->DoLuaString(mScreen, "return function() while true do WaitForMessage() end end");
        // Without a script parked in its wait, the tests that open modal windows would not run as
        // they do in the game, so the setup stops here.
        ASSERT_TRUE(Windows()->GetScript()->CoroutineActive());
        mMultiplayer = TMultiplayer::CreateInstance();
        mMultiplayer->GetMPGame()->SetHost(&mHost);
    }
    // Windows go first, then the level list and the session, and the base fixture last, because
    // the steps before it still use its window manager.
    void TearDown() override {
        // Stops at the screen the fixture owns, and also when no modal window is left at all.
        while (Windows()->GetTopModalWindow() && Windows()->GetTopModalWindow() != mScreen) {
            Windows()->_PopModal();
        }
        Windows()->ClearDestroyedWindows();
        TChooseGameType::ReleaseLevels();
        TMultiplayer::Release();
        TGame::mGameObjectsCreated = mObjectsCreated;
        LevelsTest::TearDown();
    }

    // Builds a sheet in the spreadsheet XML form, the key in the first cell of a row and the text
    // in the second. Keys and texts go in unescaped, so they must not hold "<" or "&".
    static std::string Sheet(std::vector<std::pair<std::string, std::string>> const& rows) {
        std::string text = "<Workbook><Worksheet Name=\"s\"><Table>";
        for (auto const& row : rows) {
            text += "<Row><Cell><Data Type=\"String\">" + row.first +
                    "</Data></Cell><Cell><Data Type=\"String\">" + row.second +
                    "</Data></Cell></Row>";
        }
        return text + "</Table></Worksheet></Workbook>";
    }
    // One idle pass of the platform's tasks.
    static void Pass() { TPlatform::GetInstance()->GetTaskList()->DoAll(TTask::kContextIdle); }
    // The window manager takes the window over; tests remove it by popping and never delete it
    // themselves.
    TModalWindow* PushModal(char const* name) {
        TModalWindow* modal = new TModalWindow();
        modal->SetName(name);
        Windows()->PushModal(modal);
        return modal;
    }
    std::string TopName() {
        TWindow* top = Windows()->GetTopModalWindow();
        return top ? S(top->GetName()) : "<none>";
    }
    // The chat window the notifier prints into, under the root.
    TChatWindow* OpenChatWindow() {
        TChatWindow* chat = new TChatWindow();
        chat->SetName("mpchatwindow");
        // The screen owns the chat window from here on. A test that wants to delete it must orphan
        // it first.
        mScreen->AdoptChild(chat, false);
        return chat;
    }
    // Gives the lines as the window stores them, with markup characters escaped by a backslash,
    // not as the player reads them.
    static Texts Lines(TChatWindow* chat) {
        Texts lines;
        for (str const& line : chat->GetLines()) {
            lines.push_back(S(line));
        }
        return lines;
    }

    TMultiplayer* mMultiplayer = nullptr;
    TRecordingHost mHost;
    int mObjectsCreated = 0;
};

TEST_F(SessionTest, GameTypesAreParsedWithTheirDefaults) {
    // The texts cover each way a part can be missing. In "levels/b.xml:future:,1" the empty first
    // number leaves shift at 1, the table becomes 1, and the absent third number leaves the
    // caller's difficulty 7. In "l,9.xml:r:0" the first comma is inside the level's name, so the
    // table is read as 9.
    struct {
        char const* type;
        char const* level;
        char const* restaurant;
        int shift, table, difficulty;
    } const cases[] = {
        {"levels/a.xml:r1:0,1,2", "levels/a.xml", "r1", 0, 1, 2},
        {"downloads/x/mplevels/y/l3.xml:r:1,0,0", "downloads/x/mplevels/y/l3.xml", "r", 1, 0, 0},
        // No ":": the whole text is the level, in the catalogue's first restaurant.
        {"levels/b.xml", "levels/b.xml", "prehistoric", 1, 0, 7},
        // ":" without ",": the numbers keep their defaults.
        {"levels/b.xml:future", "levels/b.xml", "future", 1, 0, 7},
        {"levels/b.xml:future:0", "levels/b.xml", "future", 0, 0, 7},
        // Missing numbers keep shift 1, table 0 and the caller's difficulty.
        {"levels/b.xml:future:", "levels/b.xml", "future", 1, 0, 7},
        {"levels/b.xml:future:,1", "levels/b.xml", "future", 1, 1, 7},
        {"levels/b.xml:future:0,,", "levels/b.xml", "future", 0, 0, 7},
        // Numbers stop at the first non-digit.
        {"l.xml:r:0x,1y,2z", "l.xml", "r", 0, 1, 2},
        // The "," search runs over the whole text.
        {"l,9.xml:r:0", "l,9.xml", "r", 0, 9, 7},
        {"", "", "prehistoric", 1, 0, 7},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.type);
        // The starting values tell a written result from an untouched one. Restaurant, level,
        // shift and table must be replaced in every case, so neither "unchanged" nor 5 may
        // survive, while difficulty 7 is expected to stay where the text gives none.
        str restaurant = "unchanged", level = "unchanged";
        TLevelManager::EMPShiftType shift = 5;
        TLevelManager::ETableType table = 5;
        int difficulty = 7;
        ParseGameType(c.type, restaurant, level, shift, table, difficulty);
        EXPECT_EQ(S(level), c.level);
        EXPECT_EQ(S(restaurant), c.restaurant);
        EXPECT_EQ(shift, c.shift);
        EXPECT_EQ(table, c.table);
        EXPECT_EQ(difficulty, c.difficulty);
    }
}

TEST_F(SessionTest, AGameTypeIsOfferedWithItsDescriptionPictureAndHtml) {
    // The picture's address is this prefix followed by the restaurant's icon path.
    TPlatform::SetConfig("harnesspath", "http://host/");
    char const type[] = "downloads/x/mplevels/y/l3.xml:prehistoric:0,1,2";
    mMultiplayer->SetGameType(type);
    // The description names the restaurant, difficulty, level, game mode and table mode in that
    // order, although the game type lists the difficulty last.
    EXPECT_EQ(S(mMultiplayer->GetDescription()),
              "Stone Age - Hard - Level Three - Showdown - Assigned");
    // The static function must describe a type exactly as the session does after taking it.
    EXPECT_EQ(S(TMultiplayer::DescribeGameType(type)), S(mMultiplayer->GetDescription()));
    EXPECT_EQ(mHost.mCalls,
              Texts{std::string("result 0 [") + type +
                    "] [<div class=\"Level\">Level Three</div><div class=\"Mode\">Showdown</div>"
                    "<div class=\"Type\">Assigned</div><div class=\"Difficulty\">Hard</div>"
                    "<div class=\"AvatarLayer\"><img class=\"Avatar\" "
                    "src=\"http://host/icons/stone.png\" /></div>]"});

    // The other shift and open tables; a restaurant outside the catalogue has no picture.
    mHost.mCalls.clear();
    // The "_loc" ending does not disturb the lookup: the level is still found as l3. Shift 1,
    // table 0 and difficulty 0 select the other row of each kind.
    mMultiplayer->SetGameType("downloads/x/mplevels/y/l3.xml_loc:future:1,0,0");
    EXPECT_EQ(S(mMultiplayer->GetDescription()), "Tomorrow - Easy - Level Three - Team - Open");
    ASSERT_EQ(mHost.mCalls.size(), 1u);
    // The restaurant is known but has no icon, so the prefix stands alone. This differs from the
    // unknown restaurant below, whose address is wholly empty.
    EXPECT_NE(mHost.mCalls[0].find("src=\"http://host/\" />"), std::string::npos)
        << "future has no icon path: " << mHost.mCalls[0];
    mHost.mCalls.clear();
    // Output about the unknown restaurant is only kept off the console here; the test does not
    // judge it.
    testing::internal::CaptureStderr();
    mMultiplayer->SetGameType("l3.xml:nowhere:1,0,0");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(mHost.mCalls.size(), 1u);
    EXPECT_NE(mHost.mCalls[0].find("src=\"\" />"), std::string::npos) << mHost.mCalls[0];

    // Cancelled: the description goes and the offer is withdrawn.
    mHost.mCalls.clear();
    // The word "cancel" takes the place of a game type and is not parsed as a level name.
    mMultiplayer->SetGameType("cancel");
    EXPECT_EQ(S(mMultiplayer->GetDescription()), "");
    EXPECT_EQ(mHost.mCalls, Texts{"result 1 [] []"});
    TPlatform::SetConfig("harnesspath", "");

    // Without a host the offer goes nowhere.
    mMultiplayer->GetMPGame()->SetHost(nullptr);
    mMultiplayer->SetGameType(type);
    // The one entry is still the withdrawn offer from above, so the last game type added nothing.
    EXPECT_EQ(mHost.mCalls.size(), 1u);
}

TEST_F(SessionTest, CreatingAGameSetsTheProfileUpAndOnlineOpensTheLoader) {
    // The loader's screen, recorded.
    mPlatform.WriteAsset("scripts/mploader.lua", "gLoaderRan = (gLoaderRan or 0) + 1");
    // The shift number and the profile's flag run opposite ways: 0 sets the flag to 1 and 1 sets
    // it to 0. Any other number, such as 2, leaves the 5 it had. A type without numbers takes
    // shift 1 and so ends with 0.
    struct {
        char const* type;
        bool online;
        char const* restaurant;
        int regularShift;  // the profile's flag afterwards, from 5
    } const cases[] = {
        {"levels/a.xml:future:0,1,2", false, "future", 1},
        {"levels/a.xml:future:1,0,0", false, "future", 0},
        {"levels/a.xml:future:2,0,0", false, "future", 5},
        {"levels/a.xml", false, "prehistoric", 0},
        {"levels/a.xml:future:0,1,2", true, "future", 1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.online ? " online" : " local"));
        Lua("gLoaderRan = 0");
        mSettings->SetMultiplayer(c.online ? "multi" : "single");
        // Everything CreateGame must set starts from some other value, including the game-over
        // mark, so a setting it forgot would show.
        mSettings->SetCurrentGameMode(TSettings::kCareerMode);
        mSettings->SetLevelMode(TSettings::kRegularLevels);
        mSettings->mMultiplayerMode = 5;
        mMultiplayer->GameOver(1);
        testing::internal::CaptureStderr();
        mMultiplayer->CreateGame(c.type);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(mMultiplayer->IsGameOver());
        EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), c.restaurant);
        // Only the level's path is stored; the restaurant and the numbers are split off.
        EXPECT_EQ(S(mSettings->mOneOffLevelName), "levels/a.xml");
        EXPECT_EQ(mSettings->GetCurrentGameModeInt(), TSettings::kEndlessMode);
        EXPECT_EQ(mSettings->GetLevelMode(), 2);
        EXPECT_EQ(mSettings->mMultiplayerMode, c.regularShift);
        // The loader script counts its own runs: exactly one for an online game, none for a local
        // one.
        EXPECT_EQ(Lua("return gLoaderRan"), c.online ? "1" : "0");
    }

    mSettings->SetMultiplayer("single");
    // Starts from 0 so that the 1 expected below can only come from the tutorial.
    mSettings->mMultiplayerMode = 0;
    mMultiplayer->CreateMPTutorial();
    EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), "prehistoric");
    EXPECT_EQ(S(mSettings->mOneOffLevelName), "downloads/_default/mplevels/_default/tutorial.xml");
    EXPECT_EQ(mSettings->GetCurrentGameModeInt(), TSettings::kEndlessMode);
    EXPECT_EQ(mSettings->GetLevelMode(), 2);
    EXPECT_EQ(mSettings->mMultiplayerMode, 1);

    // Launched: the host is asked to open it, and the session counts as online.
    mSettings->SetMultiplayerLevelTestMode(true);
    mMultiplayer->LaunchMultiplayer("levels/a.xml:future:0,1,2");
    EXPECT_EQ(mHost.mCalls, Texts{"open levels/a.xml:future:0,1,2"});
    EXPECT_TRUE(mSettings->MultiPlayerGame(false));
    EXPECT_FALSE(mSettings->mMultiplayerLevelTest);
    EXPECT_TRUE(mMultiplayer->InMultiplayer());
    EXPECT_TRUE(mMultiplayer->IsGameOpen());
}

TEST_F(SessionTest, TheSevenLuaFunctionsReachTheSessionUntilItIsReleased) {
    mPlatform.WriteAsset("scripts/mploader.lua", "");
    EXPECT_EQ(Lua("return InMultiplayer()"), "false");
    Lua("EnterMultiplayer()");
    EXPECT_EQ(Lua("return InMultiplayer()"), "true");
    EXPECT_EQ(Lua("return GetHostingGame()"), "false");
    Lua("CreateMPGame('levels/a.xml:future:1,0,0')");
    EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), "future");
    EXPECT_EQ(mSettings->mMultiplayerMode, 0);
    Lua("CreateMPTutorial()");
    EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), "prehistoric");
    EXPECT_EQ(mSettings->mMultiplayerMode, 1);
    Lua("SetGameType('cancel')");
    Lua("LaunchMultiplayer('levels/a.xml:future:1,0,0')");
    // Only the cancel and the launch reach the host. Creating a game or the tutorial changes the
    // profile but tells the host nothing.
    EXPECT_EQ(mHost.mCalls, (Texts{"result 1 [] []", "open levels/a.xml:future:1,0,0"}));
    // The host's open makes this side the hosting one.
    mMultiplayer->GetMPGame()->Call("open", "1", "1", "levels/a.xml:future:1,0,0", nullptr);
    EXPECT_EQ(Lua("return GetHostingGame()"), "true");

    TMultiplayer::Release();
    // Both CreateMPGame and CreateMPTutorial below would choose prehistoric, so finding "future"
    // still set afterwards shows that neither did anything.
    mSettings->SetCurrentRestaurantByName("future");
    std::string out;
    // After the release the functions still exist in Lua: the two questions answer false and the
    // five commands do nothing. A missing function would be a script error instead.
    DebugLines(
        [&] {
            EXPECT_EQ(Lua("return InMultiplayer()"), "false");
            EXPECT_EQ(Lua("return GetHostingGame()"), "false");
            Lua("EnterMultiplayer() CreateMPGame('l.xml:prehistoric:0,0,0') CreateMPTutorial() "
                "SetGameType('cancel') LaunchMultiplayer('x')");
        },
        &out);
    EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), "future");
    // Still the two calls from before the release.
    EXPECT_EQ(mHost.mCalls.size(), 2u);
    // The next session binds them again.
    TMultiplayer::CreateInstance();
    EXPECT_EQ(Lua("return InMultiplayer()"), "false");
    Lua("EnterMultiplayer()");
    EXPECT_EQ(Lua("return InMultiplayer()"), "true");
}

TEST_F(SessionTest, TheHostsCallsReachTheNotifierAndMalformedOnesAreDropped) {
    TCallNotify notify;
    // A game object of its own, wired to the recording notifier, so that only the reading of
    // commands is tested and the session does not react.
    TMPGame game(&notify);
    // The rules behind the rows: commands match in exact case, a flag must be exactly "0" or "1"
    // (so "10", "2", "yes" and the empty text fail), and a text may be empty but not null. A
    // surplus argument is ignored, as in the second close.
    struct {
        char const* command;
        char const* a1;
        char const* a2;
        char const* a3;
        char const* dispatched;  // null: dropped with one debug line
    } const cases[] = {
        {"open", "1", "1", "l.xml:r:0,0,0", "open 11 l.xml:r:0,0,0"},
        {"open", "0", "0", "mainmenu", "open 00 mainmenu"},
        {"open", "1", "0", "", "open 10 "},
        {"close", "1", nullptr, nullptr, "close 1"},
        {"close", "0", "extra", nullptr, "close 0"},
        {"creategame", "1", "", nullptr, "creategame 1 "},
        {"creategame", "0", "text", nullptr, "creategame 0 text"},
        {"open", "1", "1", nullptr, nullptr},
        {"open", "1", nullptr, "t", nullptr},
        {"open", "yes", "1", "t", nullptr},
        {"open", "1", "2", "t", nullptr},
        {"close", nullptr, nullptr, nullptr, nullptr},
        {"close", "10", nullptr, nullptr, nullptr},
        {"close", "", nullptr, nullptr, nullptr},
        {"creategame", "1", nullptr, nullptr, nullptr},
        {"creategame", "true", "t", nullptr, nullptr},
        {"Open", "1", "1", "t", nullptr},
        {"chat", "hi", nullptr, nullptr, nullptr},
        {nullptr, "1", "1", "t", nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.command ? c.command : "(null)") + " " + (c.a1 ? c.a1 : "-"));
        notify.mCalls.clear();
        // DebugLines returns how many lines the call printed: none for a command that was passed
        // on, exactly one for a dropped one.
        int const lines = DebugLines([&] { game.Call(c.command, c.a1, c.a2, c.a3, nullptr); });
        if (c.dispatched) {
            EXPECT_EQ(notify.mCalls, Texts{c.dispatched});
            EXPECT_EQ(lines, 0);
        } else {
            EXPECT_TRUE(notify.mCalls.empty());
            EXPECT_EQ(lines, 1);
        }
    }
    // The component's host calls go nowhere without a host.
    EXPECT_EQ(DebugLines([&] {
                  game.Open("t");
                  game.CreateGameResult(false, "t", "h");
                  game.SetCreateGameDialogBounds(1, 2, 3, 4);
              }),
              0);
}

TEST_F(SessionTest, AFailedOpenLeavesMultiplayerAndGoesToTheMainMenuOrClearsTheFade) {
    // Replaces the script's fade function with one that joins its arguments, so "0" afterwards
    // means a single call with 0 and the empty text means no call.
    Lua("gFades = '' function SetFade(v) gFades = gFades .. tostring(v) end");
    str const mainMenu = mSettings->GetMainMenuScript();
    // Two separate choices are crossed here. Whether game objects exist decides if the open game
    // closes; whether the text is "mainmenu" decides between returning to the main menu and only
    // clearing the fade, which leaves the lobby up.
    struct {
        char const* text;
        int objects;  // a level's game objects exist
        bool closed;  // the open game closes
        bool mainMenu;
    } const cases[] = {
        {"mainmenu", 0, true, true},
        {"mainmenu", 1, false, true},
        {"somethingelse", 0, true, false},
        {"", 1, false, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " objects " + std::to_string(c.objects));
        Lua("gFades = ''");
        // A script that is not the main menu's, so the test can see whether the restart screen was
        // replaced.
        mSettings->SetRestartScreen("scripts/elsewhere.lua");
        mMultiplayer->LaunchMultiplayer("t");
        PushModal("lobby");
        TGame::mGameObjectsCreated = c.objects;
        mMultiplayer->GetMPGame()->Call("open", "0", "0", c.text, nullptr);
        // Put back at once, so that the CloseGame below does not run as if a level still stood.
        TGame::mGameObjectsCreated = 0;
        EXPECT_FALSE(mMultiplayer->InMultiplayer());
        EXPECT_EQ(mMultiplayer->IsGameOpen(), !c.closed);
        EXPECT_EQ(S(mSettings->GetRestartScreen()),
                  c.mainMenu ? S(mainMenu) : "scripts/elsewhere.lua");
        EXPECT_EQ(TopName(), c.mainMenu ? S(mScreen->GetName()) : "lobby");
        EXPECT_EQ(Lua("return gFades"), c.mainMenu ? "" : "0");
        // Two of the rows leave the game open and two leave the lobby up; both are cleared so that
        // the next row starts afresh.
        mMultiplayer->CloseGame();
        while (Windows()->GetTopModalWindow() != mScreen) {
            Windows()->_PopModal();
        }
    }
    // A fade window that is not there is no error.
    Lua("SetFade = nil");
    EXPECT_EQ(DebugLines([&] { mMultiplayer->GetNotifier()->OnOpen(false, false, "x"); }), 0);
}

TEST_F(SessionTest, TheHostsCloseClosesTheGameAndTheScreensOfMultiplayer) {
    str const mainMenu = mSettings->GetMainMenuScript();
    // Each result follows from one or two inputs. The game closes when no game objects exist. The
    // windows close only while in multiplayer. The restart screen changes only while in
    // multiplayer and with the flag off.
    struct {
        bool inMultiplayer;
        bool flag;
        int objects;
        bool closed;
        bool windowsClosed;
        bool mainMenu;
    } const cases[] = {
        {true, false, 0, true, true, true},
        {true, true, 0, true, true, false},
        {true, false, 1, false, true, true},
        {false, false, 0, true, false, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.inMultiplayer) + std::to_string(c.flag) +
                     std::to_string(c.objects));
        mSettings->SetRestartScreen("scripts/elsewhere.lua");
        mMultiplayer->LaunchMultiplayer("t");
        PushModal("lobby");
        if (!c.inMultiplayer) {
            // A failed open while a level still stands leaves multiplayer but not the game.
            TGame::mGameObjectsCreated = 1;
            // The text is not "mainmenu", so the lobby stays open. This row can then show that the
            // close leaves it alone outside multiplayer.
            mMultiplayer->GetNotifier()->OnOpen(false, false, "x");
            ASSERT_FALSE(mMultiplayer->InMultiplayer());
            ASSERT_TRUE(mMultiplayer->IsGameOpen());
        }
        TGame::mGameObjectsCreated = c.objects;
        mMultiplayer->GetMPGame()->Call("close", c.flag ? "1" : "0", nullptr, nullptr, nullptr);
        TGame::mGameObjectsCreated = 0;
        EXPECT_EQ(mMultiplayer->IsGameOpen(), !c.closed);
        EXPECT_EQ(TopName(), c.windowsClosed ? S(mScreen->GetName()) : "lobby");
        EXPECT_EQ(S(mSettings->GetRestartScreen()),
                  c.mainMenu ? S(mainMenu) : "scripts/elsewhere.lua");
        mMultiplayer->CloseGame();
        while (Windows()->GetTopModalWindow() != mScreen) {
            Windows()->_PopModal();
        }
    }
}

TEST_F(SessionTest, MessagesGoToTheLoaderAndALeaveNobodyHeardIsKeptForTheNextOne) {
    THostGameNotifier* notifier = mMultiplayer->GetNotifier();
    // Nobody registered: dropped without a word.
    EXPECT_EQ(DebugLines([&] { notifier->OnGameMessage(2, "@IAMREADY"); }), 0);
    {
        TRecordingLoader loader;
        mMultiplayer->SetMPLoader(&loader);
        notifier->OnGameMessage(2, "@MPLOADERREADY1");
        // Player messages reach the loader by the same way as game messages and look the same to
        // it.
        notifier->OnPlayerMessage(2, "@VERSION=1");
        EXPECT_EQ(loader.mGot, (Texts{"2 @MPLOADERREADY1", "2 @VERSION=1"}));
    }
    EXPECT_EQ(mMultiplayer->GetMPLoader(), nullptr) << "the loader unregisters as it goes";

    // The partner leaves while no one listens: the next loader hears it at the platform's
    // next pass (not while it is being built), once.
    notifier->OnGameMessage(2, "@GOTOGAME");
    notifier->OnPlayerLeaves(2);
    {
        TRecordingLoader loader;
        mMultiplayer->SetMPLoader(&loader);
        // Registering alone delivers nothing yet; the kept leave waits for the idle pass.
        EXPECT_TRUE(loader.mGot.empty());
        Pass();
        EXPECT_EQ(loader.mGot, Texts{"2 @OPPONENTLEFT"});
        Pass();
        EXPECT_EQ(loader.mGot.size(), 1u);
    }
    {
        // The leave was used up by the loader before, so a later one hears nothing.
        TRecordingLoader loader;
        mMultiplayer->SetMPLoader(&loader);
        Pass();
        EXPECT_TRUE(loader.mGot.empty());
    }
    // A loader gone before the pass leaves it for the next one.
    notifier->OnPlayerLeaves(2);
    {
        // Registered and destroyed with no pass between, so the delivery it asked for has no
        // receiver when the pass below runs. The leave must survive that and must not reach the
        // dead loader.
        TRecordingLoader loader;
        mMultiplayer->SetMPLoader(&loader);
    }
    Pass();
    {
        TRecordingLoader loader;
        mMultiplayer->SetMPLoader(&loader);
        Pass();
        EXPECT_EQ(loader.mGot, Texts{"2 @OPPONENTLEFT"});
    }
    // A closed game forgets it, also when it closes between the registration and the pass.
    notifier->OnPlayerLeaves(2);
    // Here the leave is forgotten before anyone registers; the block after it closes the game when
    // the delivery is already pending.
    mMultiplayer->CloseGame();
    {
        TRecordingLoader loader;
        mMultiplayer->SetMPLoader(&loader);
        Pass();
        EXPECT_TRUE(loader.mGot.empty());
    }
    notifier->OnPlayerLeaves(2);
    {
        TRecordingLoader loader;
        mMultiplayer->SetMPLoader(&loader);
        mMultiplayer->CloseGame();
        Pass();
        EXPECT_TRUE(loader.mGot.empty());
    }

    // The local player's own leave does nothing; entering keeps the opponent.
    TPair pair;
    TRawPeer peer(pair.b);
    // Opened as the host, this side is player 1 and the partner player 2, which is what makes 1
    // the local player below.
    ASSERT_TRUE(mMultiplayer->OpenLink(TLoopbackLink::Open(pair.a, true, 0, 0, 1)));
    notifier->OnPlayerEnters(1);
    // Zero means that no opponent has entered; the local player's own entering does not count as
    // one.
    EXPECT_EQ(mMultiplayer->GetEnteredOpponent(), 0);
    notifier->OnPlayerEnters(2);
    EXPECT_EQ(mMultiplayer->GetEnteredOpponent(), 2);
    notifier->OnPlayerLeaves(1);
    TRecordingLoader loader;
    mMultiplayer->SetMPLoader(&loader);
    // The same leave as before, now with a loader registered: it is not passed on in this case
    // either.
    notifier->OnPlayerLeaves(1);
    EXPECT_TRUE(loader.mGot.empty());
    notifier->OnConnectionHeath(2, false);
    notifier->OnPlayerLeaves(2);
    // With a loader already registered the leave arrives at once, without a pass. The connection
    // report before it adds no message.
    EXPECT_EQ(loader.mGot, Texts{"2 @OPPONENTLEFT"});
    mMultiplayer->SetMPLoader(nullptr);
}

TEST_F(SessionTest, CreateGameOffersARandomGameOrOpensTheScreenForTheHostsControls) {
    // One two-player level fits the stone-age diner's layout.
    mPlatform.WriteAsset("downloads/_default/mplevels/_default/l3.xml",
                         "<dataroot><endless><mpShift>0</mpShift><mpTableType>1</mpTableType>"
                         "<mpLayout>1</mpLayout><difficulty>2</difficulty></endless></dataroot>");
    // Each call does one step of the loading and returns false when nothing is left, so the loop
    // has no body.
    while (TChooseGameType::PreLoadLevels()) {
    }
    mMultiplayer->GetMPGame()->Call("creategame", "1", "", nullptr, nullptr);
    ASSERT_EQ(mHost.mCalls.size(), 1u);
    // Position 0 means the call starts with this text; the rest of the HTML is left open. The
    // numbers 0,1,2 are the file's shift, table type and difficulty, and prehistoric is chosen
    // because its layout type equals the level's mpLayout.
    EXPECT_EQ(mHost.mCalls[0].find(
                  "result 0 [downloads/_default/mplevels/_default/l3.xml:prehistoric:0,1,2] "
                  "[<div class=\"Level\">Level Three</div>"),
              0u)
        << mHost.mCalls[0];
    EXPECT_EQ(S(mMultiplayer->GetDescription()),
              "Stone Age - Hard - Level Three - Showdown - Assigned");

    // No level to offer: the offer is withdrawn rather than made of nothing.
    TChooseGameType::ReleaseLevels();
    mHost.mCalls.clear();
    // One debug line reports that there is nothing to offer, and the host gets the same withdrawal
    // as for a cancel.
    EXPECT_EQ(DebugLines([&] { mMultiplayer->GetNotifier()->OnCreateGame(true, ""); }), 1);
    EXPECT_EQ(mHost.mCalls, Texts{"result 1 [] []"});

    // Not random: the create-game screen, and the screen rectangle of its window.
    mHost.mCalls.clear();
    // The inner window's position is relative to the panel, while the host needs screen
    // coordinates: 20 + 40 gives 60 and 10 + 60 gives 70. The size is passed on as it is.
    mPlatform.WriteAsset("scripts/multiplayer/choosegamerestaurant.lua", R"(
        MakeDialog({ Window({ name = "panel", x = 20, y = 10, w = 700, h = 500,
            Text({ name = "mpchoosegametypewin", x = 40, y = 60, w = 300, h = 200 }) }) })
    )");
    PushModal("lobby");
    testing::internal::CaptureStderr();
    mMultiplayer->GetMPGame()->Call("creategame", "0", "", nullptr, nullptr);
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(mHost.mCalls, Texts{"bounds 60 70 300 200"}) << log;
    // The screen opens above the lobby and carries its script's path as its name.
    EXPECT_EQ(TopName(), "scripts/multiplayer/choosegamerestaurant.lua");

    // A screen without that window gives the host nothing.
    mHost.mCalls.clear();
    mPlatform.WriteAsset("scripts/multiplayer/choosegamerestaurant.lua", "MakeDialog({})");
    testing::internal::CaptureStderr();
    mMultiplayer->GetMPGame()->Call("creategame", "0", "", nullptr, nullptr);
    std::string const missing = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(mHost.mCalls.empty());
    // The message must name the window it did not find, so that a broken screen script can be
    // traced.
    EXPECT_NE(missing.find("mpchoosegametypewin"), std::string::npos) << missing;
}

TEST_F(SessionTest, ChatLinesTravelBothWaysAndShowAsTyped) {
    // Both names hold characters that mean something in the chat window's markup, to show that
    // names are escaped as well as lines.
    mSettings->CreateNewUser("Ho<st");
    TChatWindow* chat = OpenChatWindow();
    TPair pair;
    TRecordingNotify partnerNotify;
    std::unique_ptr<TLoopbackLink> partner = TLoopbackLink::Open(pair.b, false, 0, 0, 1);
    // There is no task list, so the partner reads its socket only when the test calls Poll. That
    // makes the order of events exact.
    partner->Start(&partnerNotify, "<i>Joe\\", nullptr);
    ASSERT_TRUE(mMultiplayer->OpenLink(TLoopbackLink::Open(pair.a, true, 0, 0, 1)));
    TMPGame* game = mMultiplayer->GetMPGame();
    // Each side takes in the other's hello first; a chat line that arrives before it has no sender
    // and would be dropped.
    game->GetLink()->Poll();
    partner->Poll();

    // Sent: the partner gets it as typed, and this side shows it at once.
    game->SendChatMessage("<b>x</b>");
    partner->Poll();
    // The markup crosses the link untouched; escaping is done only for display.
    EXPECT_EQ(partnerNotify.What(), (Texts{"enters 1", "chat 1 <b>x</b>"}));
    // Received: shown with the partner's name.
    partner->SendChatMessage("hi <u>there</u>");
    game->GetLink()->Poll();
    // A backslash goes before each "<" and each backslash, while ">" stays. The partner's name,
    // typed as <i>Joe and a backslash, therefore ends in two backslashes. The ": " between name
    // and line comes from the string sheet.
    EXPECT_EQ(Lines(chat), (Texts{"Ho\\<st: \\<b>x\\</b>", "\\<i>Joe\\\\: hi \\<u>there\\</u>"}));

    // A line over 512 bytes is cut at a character boundary: 511 bytes and a two-byte letter.
    partnerNotify.mReports.clear();
    // The two-byte letter takes up bytes 512 and 513. Cutting at exactly 512 would leave half of
    // it, so the cut moves back and 511 bytes go out.
    std::string const longLine = std::string(511, 'a') + "\xC3\xA9" + "tail";
    game->SendChatMessage(longLine.c_str());
    partner->Poll();
    EXPECT_EQ(partnerNotify.What(), Texts{"chat 1 " + std::string(511, 'a')});
    // This side shows the shortened line too, so both players see the same text.
    EXPECT_EQ(Lines(chat).back(), "Ho\\<st: " + std::string(511, 'a'));
    // Nothing to say sends nothing.
    EXPECT_EQ(DebugLines([&] { game->SendChatMessage(""); }), 1);
    partner->Poll();
    EXPECT_EQ(partnerNotify.What().size(), 1u);
    // The three are the line sent, the line received and the long one; the empty line added
    // nothing here either.
    EXPECT_EQ(Lines(chat).size(), 3u);

    // No chat window: the line is dropped.
    mScreen->OrphanChild(chat);
    delete chat;
    partner->SendChatMessage("unheard");
    EXPECT_EQ(DebugLines([&] { game->GetLink()->Poll(); }), 0);
}

TEST_F(SessionTest, TextSentFromTheChatEntryGoesOutOnceAndAPingNeedsAGameWindow) {
    mSettings->CreateNewUser("Ann");
    // Makes ChatWindow known to the scripts, which the dialog below needs.
    TChatWindow::Register();
    TModalWindow* lobby = PushModal("lobby");
    Windows()->DoLuaString(lobby, "MakeDialog({ ChatWindow({ name = 'mpchatwindow', w = 400, "
                                  "h = 100, TextEdit({ name = 'chatentry', w = 300, h = 30 }) }) })");
    TChatWindow* chat = TWindow::GetCast<TChatWindow>(lobby->GetChildWindow("mpchatwindow", -1));
    ASSERT_NE(chat, nullptr);
    // The window has to find the text field inside it by itself; everything below types through
    // that field.
    ASSERT_NE(chat->GetEntry(), nullptr);
    TPair pair;
    TRecordingNotify partnerNotify;
    std::unique_ptr<TLoopbackLink> partner = TLoopbackLink::Open(pair.b, false, 0, 0, 1);
    partner->Start(&partnerNotify, "Joe", nullptr);
    ASSERT_TRUE(mMultiplayer->OpenLink(TLoopbackLink::Open(pair.a, true, 0, 0, 1)));
    mMultiplayer->GetMPGame()->GetLink()->Poll();
    partner->Poll();
    // Sending from the entry depends on this setting and not just on the open link, as the last
    // part of the test shows.
    mSettings->SetMultiplayer("multi");

    // Online: one chat frame; the line shows once, by the session's echo.
    chat->GetEntry()->SetText("<b>hi</b>");
    chat->ChatSendButton();
    partner->Poll();
    EXPECT_EQ(partnerNotify.What(), (Texts{"enters 1", "chat 1 <b>hi</b>"}));
    // A single line means that the window does not add the text itself as well when the session
    // echoes it.
    EXPECT_EQ(Lines(chat), Texts{"Ann: \\<b>hi\\</b>"});
    EXPECT_STREQ(chat->GetEntry()->GetText().c_str(), "");
    // "/ping" without a running game window sends nothing; "/PING" is chat.
    for (char const* text : {"/ping", "/PING"}) {
        chat->GetEntry()->SetText(text);
        chat->ChatSendButton();
    }
    partner->Poll();
    EXPECT_EQ(partnerNotify.What(), (Texts{"enters 1", "chat 1 <b>hi</b>", "chat 1 /PING"}));
    // The greeting and "/PING": the real command is not shown as chat even though it sent nothing.
    EXPECT_EQ(Lines(chat).size(), 2u);

    // Offline the text stays here.
    mSettings->SetMultiplayer("single");
    chat->GetEntry()->SetText("local");
    chat->ChatSendButton();
    partner->Poll();
    // Still three reports: the entering and the two chat lines.
    EXPECT_EQ(partnerNotify.What().size(), 3u);
    // The text stands without the player's name, which the session's echo adds online.
    EXPECT_EQ(Lines(chat).back(), "local");
}

TEST_F(SessionTest, ChatFramesTooLongOrHoldingAZeroByteAreDropped) {
    TChatWindow* chat = OpenChatWindow();
    TPair pair;
    // Writes frames straight to the socket. A TLoopbackLink partner would shorten a long line
    // before sending it, so the receiver's own limit could not be reached.
    TRawPeer peer(pair.b);
    ASSERT_TRUE(mMultiplayer->OpenLink(TLoopbackLink::Open(pair.a, true, 0, 0, 1)));
    TPeerLink* link = mMultiplayer->GetMPGame()->GetLink();
    // Before the hello a chat line has no sender.
    peer.Chat("early");
    EXPECT_EQ(DebugLines([&] { link->Poll(); }), 1);
    peer.Hello(2, "Joe");
    // The length is given because the text would otherwise end at its zero byte and arrive as a
    // valid "ab".
    peer.Chat(std::string("ab\0c", 4));
    peer.Chat(std::string(513, 'b'));
    peer.Chat("");
    // One debug line for each of the three bad frames: the zero byte, 513 bytes, and the empty
    // line. The hello read in the same pass prints nothing.
    EXPECT_EQ(DebugLines([&] { link->Poll(); }), 3);
    // Exactly at the limit, so it is kept whole, and the dropped frames before it have not
    // disturbed the link.
    peer.Chat(std::string(512, 'c'));
    peer.Chat("last");
    link->Poll();
    EXPECT_EQ(Lines(chat), (Texts{"Joe: " + std::string(512, 'c'), "Joe: last"}));
    // Chat lines and game messages come in side by side, each to its own receiver.
    TRecordingLoader loader;
    mMultiplayer->SetMPLoader(&loader);
    peer.Message("@ONE");
    peer.Chat("between");
    peer.Message("@TWO");
    // A single poll reads all three frames and sorts them by kind, keeping the order within each
    // kind.
    link->Poll();
    EXPECT_EQ(loader.mGot, (Texts{"2 @ONE", "2 @TWO"}));
    EXPECT_EQ(Lines(chat).back(), "Joe: between");
    mMultiplayer->SetMPLoader(nullptr);
}

}  // namespace
