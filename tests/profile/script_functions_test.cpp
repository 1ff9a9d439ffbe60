// The profile's functions as the screens' scripts call them: real Lua in the window script.
#include <gtest/gtest.h>

#include <string>

#include "profile_fixture.h"
#include "ui/window_script.h"

namespace {

using qztest::ProfileTest;

// Calls the profile's global functions from Lua text and checks the results both in Lua and in the
// C++ settings object. Run passes statements through the window manager as a screen's script
// would, while Lua evaluates one expression on the window script's state and returns it as text
// for comparison. Creating the profile adds the globals to that state, and they outlive the
// profile, so the tests cover the time before it exists, while it runs, after a restart and after
// its deletion.
class ScriptFunctionsTest : public ProfileTest {
protected:
    // The one result of the Lua text as text ("nil", "true" and "false" spelled out).
    std::string Lua(std::string const& text) {
        lua_State* L = Windows()->GetScript()->GetState();
        // Both ways out restore this height, so repeated calls leave nothing behind on the shared
        // Lua stack.
        int top = lua_gettop(L);
        // Loading and running both leave their error message on top of the stack, so one branch
        // reports either. One result is requested, so a text that returns nothing yields nil.
        if (luaL_loadstring(L, text.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            ADD_FAILURE() << text << ": " << lua_tostring(L, -1);
            lua_settop(L, top);
            return "<error>";
        }
        // Nil and booleans are sorted out first because lua_tostring gives a null pointer for
        // them, which a std::string cannot be built from. The text is copied here, before
        // lua_settop removes the value it belongs to.
        std::string value = lua_isnil(L, -1)       ? "nil"
                            : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                   : lua_tostring(L, -1);
        lua_settop(L, top);
        return value;
    }
    // Runs a screen's text the way the window system does.
    void Run(std::string const& text) { Windows()->DoLuaString(mScreen, text.c_str()); }
};

// Names a script may call. The test looks up each one, and the count is checked at compile time,
// so adding a global means changing both.
char const* const kGlobals[] = {
    "ToggleFullScreen", "ToggleSoundMute", "IsFullScreen", "SetCurrentGameMode",
    "GetCurrentGameMode", "IsAnonHighScoreMode", "GetLevelMode", "SetOneOffLevelName",
    "SetLevelInfoToOneOffLevel", "SetOneOffLevelDescription", "SetLevelMode", "GetNumUsers",
    "CreateNewUser", "SetCurrentUser", "GetCurrentUser", "SetUserName", "GetIndexedUserName",
    "ChangeCurrentUserName", "GetCurrentUserName", "DeleteUser", "IsNameInUse",
    "IsAnonymousNameInUse", "IsKorvanithNameInUse", "IsDinerNameInUse", "GetCurrentLevel",
    "SetCurrentLevel", "SetWindowNameMetric", "ActivateHelpClock", "ActivateMovieClock",
    "ActivatePauseClock", "EnterUpgradeScreen", "SetMultiplayerVisited", "SetMyDinerVisited",
    "ClearNewClothing", "HasCheckedLoadGame", "CheckedLoadGame", "SetMultiplayer",
    "MultiPlayerGame", "UseMyWaiter", "GetBoolSetting", "SetBoolSetting", "GetStrSetting",
    "SetStrSetting", "GetGlobalBoolSetting", "SetGlobalBoolSetting", "GetGlobalStrSetting",
    "SetGlobalStrSetting", "SaveSettings", "SetMultiplayerLevelTestMode",
    "PlayedEndlessTutorial", "HasPlayedEndlessTutorial", "GetCurrentRestaurantName",
    "SetDefaultGameSettings", "HasCustomizedMPAvatar", "BeatAnyRestaurantOnExpert",
    "GetNumMyDiners", "SetRandomMyDiner", "CreateMyDiner", "SetCurrentMyDiner",
    "GetCurrentMyDinerIndex", "ClearMyDinerChanged", "MyDinerChanged", "GetMyDinerName",
    "GetDefaultMyDinerName", "ChangeMyDinerName", "DeleteMyDiner", "RestorePreviousMyDiner",
    "ShowMPTutorial", "HideMPTutorial", "EnteredUnlockable", "EnterUnlockable",
    "IsMPTutorialLevel", "MultiplayerEnabled", "GetLastCareerRestaurant", "GetRestartScreen",
    "SetRestartScreen", "IsFirstPeek", "SetCurrentRestaurantByName", "MetricEvent",
    "GetMainMenuScript", "GetSessionSetting", "SetSessionSetting", "QZUserAccount",
    "GetMultiplayerMode", "IsMacintoshBuild", "GetLevelScore",
};

TEST_F(ScriptFunctionsTest, EveryGlobalIsAFunctionOnceTheProfileExists) {
    static_assert(sizeof(kGlobals) / sizeof(kGlobals[0]) == 86, "the profile offers 86 globals");
    // The window script exists before the profile, but its state has no such global until Create
    // runs.
    EXPECT_EQ(Lua("return type(GetNumUsers)"), "nil");
    Create();
    for (char const* name : kGlobals) {
        EXPECT_EQ(Lua(std::string("return type(") + name + ")"), "function") << name;
    }
    EXPECT_EQ(Lua("return GetMainMenuScript()"), "scripts/mainmenu_sp.lua");
    // Lua's .. operator does not join booleans, so each answer goes through tostring first.
    EXPECT_EQ(Lua("return tostring(IsMacintoshBuild()) .. tostring(MultiplayerEnabled()) .. "
                  "tostring(IsFirstPeek()) .. tostring(UseMyWaiter())"),
              "truefalsefalsefalse");
}

TEST_F(ScriptFunctionsTest, AScriptDrivesPlayersAndSettings) {
    Create();
    // Players get the indexes 0, 1 and 2 in order of creation. Player 1 is made current before the
    // rename, so Bob becomes Bobby, and deleting player 2 moves neither of the others.
    Run(R"(
        CreateNewUser("Ann")
        CreateNewUser("Bob")
        CreateNewUser("Cat")
        SetUserName(0, "Anna")
        SetCurrentUser(1, false)
        ChangeCurrentUserName("Bobby")
        DeleteUser(2)
        SetBoolSetting("firstmydiner", false)
        SetStrSetting("motto", "hello")
        SetGlobalStrSetting("colour", "blue")
        SetGlobalBoolSetting("flag", true)
        SetCurrentGameMode(1)
        SetCurrentGameMode(5)
        SetCurrentLevel(2)
        SetSessionSetting("disabledMP", "1")
        CreateMyDiner("Lunch")
        EnterUnlockable("story")
        MetricEvent(3) MetricEvent(3) MetricEvent(12) MetricEvent(13) MetricEvent(-1)
    )");
    TSettings* s = TSettings::GetInstance();
    EXPECT_EQ(Lua("return GetNumUsers()"), "2");
    EXPECT_EQ(Lua("return GetCurrentUser()"), "1");
    EXPECT_EQ(Lua("return GetIndexedUserName(0) .. ',' .. GetCurrentUserName()"), "Anna,Bobby");
    // The later call with mode 5 was refused and left mode 1 in place.
    EXPECT_EQ(Lua("return GetCurrentGameMode()"), "1");
    EXPECT_EQ(Lua("return GetCurrentLevel()"), "2");
    EXPECT_EQ(Lua("return IsNameInUse('Anna')"), "true");
    // The current player's own name does not count as taken, while Anna's does because she is
    // another player.
    EXPECT_EQ(Lua("return IsNameInUse('Bobby')"), "false");
    EXPECT_EQ(Lua("return GetBoolSetting('firstmydiner', true)"), "false");
    EXPECT_EQ(Lua("return GetStrSetting('motto', '')"), "hello");
    EXPECT_EQ(Lua("return GetGlobalStrSetting('colour', '') .. tostring(GetGlobalBoolSetting('flag', false))"),
              "bluetrue");
    EXPECT_EQ(Lua("return GetSessionSetting('disabledMP')"), "1");
    // The number of diners and the current diner's name joined together: one diner, called Lunch.
    EXPECT_EQ(Lua("return GetNumMyDiners() .. GetMyDinerName()"), "1Lunch");
    EXPECT_EQ(Lua("return EnteredUnlockable('story')"), "true");
    EXPECT_EQ(Lua("return QZUserAccount(0)"), "false");
    EXPECT_EQ(Lua("return GetMultiplayerMode()"), "0");
    // Event 3 was sent twice and event 12 once. Events 13 and -1 are out of range and leave no
    // count anywhere.
    for (int n = 0; n < TSettings::kNumMetricEvents; ++n) {
        EXPECT_EQ(s->mMetricEvents[n], n == 3 ? 2 : n == 12 ? 1 : 0) << n;
    }

    // After a restart the player is found again by identifier.
    s = Restart();
    EXPECT_EQ(Lua("return GetCurrentUserName()"), "Bobby");
    // The game mode and session settings last only as long as the profile object, whereas player
    // settings such as firstmydiner come back from the store.
    EXPECT_EQ(Lua("return GetCurrentGameMode()"), "0");
    EXPECT_EQ(Lua("return GetBoolSetting('firstmydiner', true)"), "false");
    EXPECT_EQ(Lua("return GetSessionSetting('disabledMP')"), "");
    Run("SetCurrentUser(0, true)");
    EXPECT_EQ(Lua("return GetCurrentUserName()"), "Anna");
    s = Restart();
    // The change to player 0 was saved as well, so the next start chooses Anna instead of Bobby.
    EXPECT_EQ(Lua("return GetCurrentUserName()"), "Anna");

    // Once the profile is gone the globals do nothing and answer defaults.
    TSettings::DeleteSettings();
    // Captured only to keep the messages of these calls out of the test output; their text is not
    // checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Lua("return GetNumUsers()"), "0");
    EXPECT_EQ(Lua("return GetCurrentUserName()"), "");
    EXPECT_EQ(Lua("return IsNameInUse('Anna')"), "false");
    // These would change or need a profile. They must neither fail nor bring one back.
    Lua("CreateNewUser('Late') SetDefaultGameSettings() SetLevelInfoToOneOffLevel()");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(TSettings::GetInstance(), nullptr);
    // Anna and Bobby are still there, and Late was never written.
    EXPECT_EQ(UsersOnDisk(), 2u);
}

}  // namespace
