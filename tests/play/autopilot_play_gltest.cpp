// The play step drives the computer players on the demo's game screen under Xvfb: the local
// player's while the autopilot switch is on, a computer opponent's once a party was seated or
// after 30 s of play, never while a replay runs; the opponent's name is the HUD's; and the
// first level played by the computer alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "files/file.h"
#include "frontend/game_window_types.h"
#include "frontend/lua_functions.h"
#include "frontend/screen_fade.h"
#include "frontend/ui_utilities.h"
#include "graphics/qz_mini_vec_draw.h"
#include "levels/level_manager.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "people/autopilot.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "people/ram_animation.h"
#include "people/yoz.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/game_event.h"
#include "play/game_ui.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "stations/eating_station.h"
#include "stations/game_lua_api.h"
#include "stations/table.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/window_manager.h"

namespace {

using qztest::TTestDisplay;

// Builds a platform with a manual timer, a test display, a user and the first level selected.
// OpenGame then runs the real game script on top, and the tests step the game by calling
// UpdatePlay themselves.
class AutoPilotPlay : public testing::Test {
protected:
    void SetUp() override {
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        for (char const* folder : {"user", "common", "desktop"}) {
            std::filesystem::create_directories(mRoot.Join(folder));
        }
        TPlatformFolders folders;
        // Scripts and data come from the source tree, while the user, common and desktop folders
        // lie under the scratch folder.
        folders.mResource = QZ_SOURCE_DIR;
        folders.mUser = mRoot.Join("user");
        folders.mCommon = mRoot.Join("common");
        folders.mDesktop = mRoot.Join("desktop");
        // The raw pointer is handed to TPlatform but kept for the lines below, which still have to
        // give it a drawing object.
        TPlatformData* data = new TPlatformData(folders, &mTimer);
        mPlatform.reset(new TPlatform(data));
        mDisplay.reset(new TTestDisplay(800, 600));
        data->mVecDraw = new TQzMiniVecDraw();
        data->mVecDraw->Calibrate();
        mManager = mPlatform->GetWindowManager();
        mScreen = new TScreen();
        mManager->SetScreen(mScreen);
        mScreen->SetWindowSize(800, 600);
        // Window types, utilities and Lua globals are registered before OpenGame runs the script
        // that relies on them.
        RegisterGameWindowTypes();
        UIUtilities::RegisterUtilities();
        BindGameLuaGlobals();
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->CreateNewUser("Kim");
        gSettings->SetCurrentUser(0, true);
        gSettings->SetCurrentGameMode(0);
        // The restaurants have to be parsed before one can be selected by name, and the level is
        // chosen within that restaurant.
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        gSettings->SetCurrentRestaurantByName("prehistoric");
        gSettings->SetCurrentLevel(1);
        // It also holds the computer players back: each test that wants them to act has to set
        // this to false first.
        gSettings->mReplaying = true;  // silent
        TGameLuaAPI::CreateInstance();
        TCustomerSettings::LoadCustomerColors();
    }
    void TearDown() override {
        // The game's windows go first, while the Lua interface, the settings and the platform they
        // were built on still exist. Tests that opened no game skip this.
        if (mGameModal) {
            mManager->PopModal("scripts/game.lua");
            mManager->ClearDestroyedWindows();
        }
        TGameLuaAPI::DestroyInstance();
        TSettings::DeleteSettings();
        TRestaurantSettings::Release();
        TRamAnimation::ClearCache();
        // Reverse of the order in SetUp: the display was made after the platform, so it goes
        // before it.
        mDisplay.reset();
        mPlatform.reset();
        // A failure is recorded without throwing, so the static folders and the configuration
        // below are still reset for the next test.
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    // Uses EXPECT because a function that returns a value cannot use ASSERT. It may return null
    // after a failure, so callers have to check the result.
    TGame* OpenGame() {
        mGameModal = new TModalWindow();
        mGameModal->SetName("scripts/game.lua");
        mManager->PushModal(mGameModal);
        EXPECT_TRUE(mManager->RunScript(mGameModal, "scripts/game.lua"));
        TGame* game = TWindow::GetCast<TGame>(mGameModal->GetChildWindow("maingamewindow", -1));
        EXPECT_NE(game, nullptr);
        if (game) {
            mHud = TWindow::GetCast<TGameUI>(game->GetChildWindow("gameui", -1));
            // The state is forced to play and the fade cleared, so a test can call UpdatePlay at
            // once without waiting for the level's opening.
            game->GetGameData()->mGameState = TGame::kStatePlay;
            if (game->GetScreenFade()) {
                game->GetScreenFade()->SetFade(0);
            }
        }
        return game;
    }
    // A party of two seated at the table and ready to order for 3 s.
    static TParty* ReadyToOrder(TGameData* world, TEatingStation* table, unsigned short id) {
        TCustomerSettings types;
        TCustomerDef def = types.CreateCustomerDefinition("villager");
        eCustomerColors colours[2] = {kCustomerRed, kCustomerBlue};
        TParty* party = new TParty(id, 2, colours, def, 0, -1);
        // The party is put into the world's lists first, because HandleSeatParty is given just its
        // id and has to find it there.
        world->mParties.push_back(party);
        world->mLine.push_back(party);
        world->HandleSeatParty(0, id, table->GetStationId(), uint8_t(table->GetFirstSeat()));
        EXPECT_EQ(table->mParty, party);
        // Written directly after seating, so the test need not play through the time in which the
        // guests make up their minds.
        party->mState.mState = kStateReadyToOrder;
        party->mState.mStateTime = 3.0f;
        return party;
    }
    // The players whose station clicks are queued.
    static std::string Clicks(TGame* game) {
        // One digit for each queued click, in queue order: a click by player 1 alone gives "1",
        // and clicks by 0 and then 1 give "01".
        std::string players;
        for (TGameEvent const& event : game->mEventManager.Pending()) {
            if (event.mType == TGameEvent::kStationClick) {
                players += std::to_string(event.mPlayer);
            }
        }
        return players;
    }

    qztest::TempDir mRoot;
    std::string mOldCwd;
    // Declared before mPlatform, which holds its address, so it is destroyed later than the
    // platform.
    qztest::ManualTimer mTimer{1000};
    std::unique_ptr<TPlatform> mPlatform;
    std::unique_ptr<TTestDisplay> mDisplay;
    TWindowManager* mManager = nullptr;
    TScreen* mScreen = nullptr;
    TModalWindow* mGameModal = nullptr;
    TGameUI* mHud = nullptr;
};

TEST_F(AutoPilotPlay, TheSwitchDrivesTheLocalWaitressButNeverDuringAReplay) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game);
    TGameData* world = game->GetGameData();
    world->mTutorial.SetActive(false);
    ASSERT_FALSE(world->mTables.empty());
    // Gives the waitress work that is waiting, so an empty click list means that nobody drove her
    // and not that there was nothing to do.
    ReadyToOrder(world, world->mTables.front(), 1);

    game->mAutopilot = false;
    gSettings->mReplaying = false;
    // Both arguments describe the same step, 0.032 s and 32 ms, and have to be changed together.
    game->UpdatePlay(0.032f, 32);
    EXPECT_EQ(Clicks(game), "");

    game->mAutopilot = true;
    gSettings->mReplaying = true;
    game->UpdatePlay(0.032f, 32);
    EXPECT_EQ(Clicks(game), "");

    // The step that expects a click comes last, so no click can be left in the queue while the two
    // silent steps are checked.
    gSettings->mReplaying = false;
    game->UpdatePlay(0.032f, 32);
    EXPECT_EQ(Clicks(game), "0");
}

TEST_F(AutoPilotPlay, AComputerOpponentWaitsForASeatedPartyOrThirtySeconds) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game);
    TGameData* world = game->GetGameData();
    world->mTutorial.SetActive(false);
    ASSERT_NE(world->mLevelManager, nullptr);
    // Filled just when the game left slot 1 empty, since the cases that expect a click by player 1
    // need someone to make it.
    if (!world->mYoz[1]) {
        world->mYoz[1] = new TYoz(nullptr, world, false, 1, false);
    }
    ReadyToOrder(world, world->mTables.front(), 1);
    gSettings->mReplaying = false;
    // The local player's switch is off, so a "0" in the result would mean that the wrong player
    // was driven.
    game->mAutopilot = false;

    struct Case {
        // With type 0 no click is expected, even though that case has both a seated party and 40 s
        // of play.
        int aiType;
        bool started;
        float stateTime;
        // The times lie close to the limit on purpose: 29.9 s plus one step of 0.032 s is 29.932
        // s, still under 30, while 30.5 s is past it. With a party seated, 10 s is enough.
        char const* clicks;
    } const cases[] = {
        {0, true, 40.0f, ""},  {1, false, 10.0f, ""}, {1, false, 29.9f, ""},
        {1, false, 30.5f, "1"}, {1, true, 10.0f, "1"},
    };
    for (Case const& c : cases) {
        // Queued clicks and the pilot's own timer would carry over from the case before, so both
        // are cleared before each one.
        game->mEventManager.Reset();
        world->mAutoPilot[1]->Reset();
        world->mLevelManager->SetAIType(c.aiType);
        world->mState.mOpponentStarted = c.started;
        world->mState.mStateTime = c.stateTime;
        game->UpdatePlay(0.032f, 32);
        EXPECT_EQ(Clicks(game), c.clicks) << c.aiType << " " << c.started << " " << c.stateTime;
    }
}

TEST_F(AutoPilotPlay, SettingUpALevelResetsBothButKeepsTheirTuning) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game);
    TGameData* world = game->GetGameData();
    for (TAutoPilot* pilot : world->mAutoPilot) {
        // The values differ from the ones a reset gives, so an unchanged field cannot pass by
        // chance. The timer and the last choice belong to one play of a level, while mSeating is
        // tuning that has to survive.
        pilot->mTimer = 7.0f;
        pilot->mLastChoice = TAutoPilot::kBusTable;
        pilot->mSeating = 0.8f;
    }
    game->SetupLevel();
    for (TAutoPilot* pilot : world->mAutoPilot) {
        EXPECT_EQ(pilot->mTimer, 0.0f);
        EXPECT_EQ(pilot->mLastChoice, TAutoPilot::kNoWork);
        EXPECT_FLOAT_EQ(pilot->mSeating, 0.8f);
    }
}

TEST_F(AutoPilotPlay, TheOpponentsNameIsPlayerOnesComputerPlayers) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game);
    TGameData* world = game->GetGameData();
    EXPECT_EQ(std::string(game->GetUserName(true).c_str()), "");
    // The name is read from pilot 1 at the time of the call, so a change shows without opening the
    // game again. Passing false still gives the user created in SetUp.
    world->mAutoPilot[1]->mName = "Marla";
    EXPECT_EQ(std::string(game->GetUserName(true).c_str()), "Marla");
    EXPECT_EQ(std::string(game->GetUserName(false).c_str()), "Kim");
}

}  // namespace

namespace {

// The level's schedule played for 96 s of game time at 32-ms steps by the computer alone: every
// party it brings is seated, served and pays or walks out, and none is left anywhere.
TEST_F(AutoPilotPlay, OnItsOwnTheWaitressSeatsServesAndClearsOnTheFirstLevel) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game);
    TGameData* world = game->GetGameData();
    world->mTutorial.SetActive(false);
    game->StartGamePlay();
    // Both settings are needed: a replay or a switched-off autopilot would leave the waitress
    // standing.
    gSettings->mReplaying = false;
    game->mAutopilot = true;
    // Sets of addresses count a party once, however many steps it is seen in. The pointers are not
    // followed after the loop, when the parties have left the world.
    std::set<TParty*> seated, served, paid, angry;
    for (int i = 0; i < 3000; ++i) {
        game->UpdatePlay(0.032f, 32);
        // The tables are looked at after each step, so a state is noticed if it lasts until the
        // end of a step.
        for (TEatingStation* table : world->mEatingStations) {
            if (TParty* party = table->mParty) {
                seated.insert(party);
                int state = party->mState.mState;
                // Relies on the order of the state values: eating and whatever comes after it
                // count as served. A new state has to be placed in the enumeration with this in
                // mind.
                if (state >= kStateEating) {
                    served.insert(party);
                }
                if (state == kStatePaying) {
                    paid.insert(party);
                }
            }
        }
        // Angry parties are searched for in the whole world and not at the tables, so one that
        // walks out of the line is found as well.
        for (TParty* party : world->mParties) {
            if (party->mState.mState == kStateLeavingAngry) {
                angry.insert(party);
            }
        }
    }
    int created = int(world->mLevelManager->mState.mPartiesCreated);
    // Without a lower limit the sums below would also hold for a level that brought nobody, as 0
    // equals 0.
    EXPECT_GE(created, 2);
    // Each party has to end in exactly one of the two ways: with 5 created, 4 paying and 1 angry
    // fits, but a party lost on the way or counted in both sets does not.
    EXPECT_EQ(int(paid.size() + angry.size()), created);
    EXPECT_GE(paid.size(), 2u);
    // Everyone who got food also paid, so no party walked out after being served.
    EXPECT_EQ(served.size(), paid.size());
    EXPECT_TRUE(world->mLine.empty());
    EXPECT_TRUE(world->mParties.empty());
    EXPECT_GT(world->mScoreManager->mState.mScore[0], 0);
}

}  // namespace
