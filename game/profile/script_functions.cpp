// The profile's operations as global functions of the window script, for the screens.
#include "lua/lua_bind.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

// Expects the value to be named on top of the stack and removes it, leaving the stack one lower
// than on entry. The stack check makes room for the name before it is pushed.
void SetGlobal(lua_State* L, char const* name) {
    lua_checkstack(L, 2);
    lua_pushstring(L, name);
    // lua_settable wants the key below the value, but the name was pushed last, so it is moved
    // under the value. The call then pops both.
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

}  // namespace

// Publishes settings methods to the window script in pairs: one line pushes a closure, the next
// stores it under a global name, so the Lua stack ends at its starting height. The text is what
// scripts call, so renaming a C++ method leaves scripts working as long as the text stays. Most
// closures are bound to this object, which must therefore outlive any script call made through
// them.
void TSettings::RegisterScriptFunctions() {
    TPlatform* platform = TPlatform::GetInstance();
    // Each step of the chain may yield null, and the null is carried down to the single test
    // below.
    TWindowManager* windows = platform ? platform->GetWindowManager() : nullptr;
    TWindowScript* script = windows ? windows->GetScript() : nullptr;
    // Without a window script nothing is registered and nothing is remembered for later, so this
    // must be called when the script already exists.
    if (!script) {
        return;
    }
    lua_State* L = script->GetState();
    // Names whatever is on top of the stack, so it has to come straight after the push it belongs
    // to. Anything pushed in between would take the name instead.
    auto global = [L](char const* name) { SetGlobal(L, name); };

    // The argument and result types come from the method pointer, so changing a method's signature
    // also changes how scripts have to call it.
    lua_pushdirectclosure(L, this, &TSettings::ToggleFullScreen);
    global("ToggleFullScreen");
    lua_pushdirectclosure(L, this, &TSettings::ToggleSoundMute);
    global("ToggleSoundMute");
    lua_pushdirectclosure(L, this, &TSettings::IsFullScreen);
    global("IsFullScreen");
    lua_pushdirectclosure(L, this, &TSettings::SetCurrentGameMode);
    global("SetCurrentGameMode");
    // The script name differs from the method's: scripts ask for GetCurrentGameMode and reach the
    // Int variant.
    lua_pushdirectclosure(L, this, &TSettings::GetCurrentGameModeInt);
    global("GetCurrentGameMode");
    lua_pushdirectclosure(L, this, &TSettings::IsAnonHighScoreMode);
    global("IsAnonHighScoreMode");
    lua_pushdirectclosure(L, this, &TSettings::GetLevelMode);
    global("GetLevelMode");
    lua_pushdirectclosure(L, this, &TSettings::SetOneOffLevelName);
    global("SetOneOffLevelName");
    // Bound without an object, unlike its neighbours, so the method has to be callable without
    // one. SetDefaultGameSettings, MultiplayerEnabled, IsFirstPeek and IsMacintoshBuild are
    // registered the same way.
    lua_pushdirectclosure(L, &TSettings::SetLevelInfoToOneOffLevel);
    global("SetLevelInfoToOneOffLevel");
    lua_pushdirectclosure(L, this, &TSettings::SetOneOffLevelDescription);
    global("SetOneOffLevelDescription");
    lua_pushdirectclosure(L, this, &TSettings::SetLevelMode);
    global("SetLevelMode");
    lua_pushdirectclosure(L, this, &TSettings::GetNumUsers);
    global("GetNumUsers");
    lua_pushdirectclosure(L, this, &TSettings::CreateNewUser);
    global("CreateNewUser");
    lua_pushdirectclosure(L, this, &TSettings::SetCurrentUser);
    global("SetCurrentUser");
    // The value scripts get here is the same one the progress code passes to the store to choose
    // whose scores, flags and unlockables it reads or writes.
    lua_pushdirectclosure(L, this, &TSettings::GetCurrentUser);
    global("GetCurrentUser");
    lua_pushdirectclosure(L, this, &TSettings::SetUserName);
    global("SetUserName");
    lua_pushdirectclosure(L, this, &TSettings::GetIndexedUserName);
    global("GetIndexedUserName");
    lua_pushdirectclosure(L, this, &TSettings::ChangeCurrentUserName);
    global("ChangeCurrentUserName");
    lua_pushdirectclosure(L, this, &TSettings::GetCurrentUserName);
    global("GetCurrentUserName");
    lua_pushdirectclosure(L, this, &TSettings::DeleteUser);
    global("DeleteUser");
    lua_pushdirectclosure(L, this, &TSettings::IsNameInUse);
    global("IsNameInUse");
    lua_pushdirectclosure(L, this, &TSettings::IsAnonymousNameInUse);
    global("IsAnonymousNameInUse");
    lua_pushdirectclosure(L, this, &TSettings::IsKorvanithNameInUse);
    global("IsKorvanithNameInUse");
    lua_pushdirectclosure(L, this, &TSettings::IsDinerNameInUse);
    global("IsDinerNameInUse");
    lua_pushdirectclosure(L, this, &TSettings::GetCurrentLevel);
    global("GetCurrentLevel");
    lua_pushdirectclosure(L, this, &TSettings::SetCurrentLevel);
    global("SetCurrentLevel");
    lua_pushdirectclosure(L, this, &TSettings::SetWindowNameMetric);
    global("SetWindowNameMetric");
    lua_pushdirectclosure(L, this, &TSettings::ActivateHelpClock);
    global("ActivateHelpClock");
    lua_pushdirectclosure(L, this, &TSettings::ActivateMovieClock);
    global("ActivateMovieClock");
    lua_pushdirectclosure(L, this, &TSettings::ActivatePauseClock);
    global("ActivatePauseClock");
    lua_pushdirectclosure(L, this, &TSettings::EnterUpgradeScreen);
    global("EnterUpgradeScreen");
    lua_pushdirectclosure(L, this, &TSettings::SetMultiplayerVisited);
    global("SetMultiplayerVisited");
    lua_pushdirectclosure(L, this, &TSettings::SetMyDinerVisited);
    global("SetMyDinerVisited");
    lua_pushdirectclosure(L, this, &TSettings::ClearNewClothing);
    global("ClearNewClothing");
    lua_pushdirectclosure(L, this, &TSettings::HasCheckedLoadGame);
    global("HasCheckedLoadGame");
    lua_pushdirectclosure(L, this, &TSettings::CheckedLoadGame);
    global("CheckedLoadGame");
    lua_pushdirectclosure(L, this, &TSettings::SetMultiplayer);
    global("SetMultiplayer");
    lua_pushdirectclosure(L, this, &TSettings::MultiPlayerGame);
    global("MultiPlayerGame");
    lua_pushdirectclosure(L, this, &TSettings::UseMyWaiter);
    global("UseMyWaiter");
    lua_pushdirectclosure(L, this, &TSettings::GetBoolSetting);
    global("GetBoolSetting");
    lua_pushdirectclosure(L, this, &TSettings::SetBoolSetting);
    global("SetBoolSetting");
    lua_pushdirectclosure(L, this, &TSettings::GetStrSetting);
    global("GetStrSetting");
    lua_pushdirectclosure(L, this, &TSettings::SetStrSetting);
    global("SetStrSetting");
    lua_pushdirectclosure(L, this, &TSettings::GetGlobalBoolSetting);
    global("GetGlobalBoolSetting");
    lua_pushdirectclosure(L, this, &TSettings::SetGlobalBoolSetting);
    global("SetGlobalBoolSetting");
    lua_pushdirectclosure(L, this, &TSettings::GetGlobalStrSetting);
    global("GetGlobalStrSetting");
    lua_pushdirectclosure(L, this, &TSettings::SetGlobalStrSetting);
    global("SetGlobalStrSetting");
    lua_pushdirectclosure(L, this, &TSettings::SaveSettings);
    global("SaveSettings");
    lua_pushdirectclosure(L, this, &TSettings::SetMultiplayerLevelTestMode);
    global("SetMultiplayerLevelTestMode");
    lua_pushdirectclosure(L, this, &TSettings::PlayedEndlessTutorial);
    global("PlayedEndlessTutorial");
    lua_pushdirectclosure(L, this, &TSettings::HasPlayedEndlessTutorial);
    global("HasPlayedEndlessTutorial");
    lua_pushdirectclosure(L, this, &TSettings::GetCurrentRestaurantName);
    global("GetCurrentRestaurantName");
    lua_pushdirectclosure(L, &TSettings::SetDefaultGameSettings);
    global("SetDefaultGameSettings");
    lua_pushdirectclosure(L, this, &TSettings::HasCustomizedMPAvatar);
    global("HasCustomizedMPAvatar");
    // Of the expert questions only this one is offered to scripts. It reads the store afresh on
    // each call, up to ten times per restaurant until one is found complete, so a screen does
    // better to keep the answer than to ask repeatedly.
    lua_pushdirectclosure(L, this, &TSettings::BeatAnyRestaurantOnExpert);
    global("BeatAnyRestaurantOnExpert");
    lua_pushdirectclosure(L, this, &TSettings::GetNumMyDiners);
    global("GetNumMyDiners");
    lua_pushdirectclosure(L, this, &TSettings::SetRandomMyDiner);
    global("SetRandomMyDiner");
    lua_pushdirectclosure(L, this, &TSettings::CreateMyDiner);
    global("CreateMyDiner");
    lua_pushdirectclosure(L, this, &TSettings::SetCurrentMyDiner);
    global("SetCurrentMyDiner");
    lua_pushdirectclosure(L, this, &TSettings::GetCurrentMyDinerIndex);
    global("GetCurrentMyDinerIndex");
    lua_pushdirectclosure(L, this, &TSettings::ClearMyDinerChanged);
    global("ClearMyDinerChanged");
    lua_pushdirectclosure(L, this, &TSettings::MyDinerChanged);
    global("MyDinerChanged");
    lua_pushdirectclosure(L, this, &TSettings::GetMyDinerName);
    global("GetMyDinerName");
    lua_pushdirectclosure(L, this, &TSettings::GetDefaultMyDinerName);
    global("GetDefaultMyDinerName");
    lua_pushdirectclosure(L, this, &TSettings::ChangeMyDinerName);
    global("ChangeMyDinerName");
    lua_pushdirectclosure(L, this, &TSettings::DeleteMyDiner);
    global("DeleteMyDiner");
    lua_pushdirectclosure(L, this, &TSettings::RestorePreviousMyDiner);
    global("RestorePreviousMyDiner");
    lua_pushdirectclosure(L, this, &TSettings::ShowMPTutorial);
    global("ShowMPTutorial");
    lua_pushdirectclosure(L, this, &TSettings::HideMPTutorial);
    global("HideMPTutorial");
    // Scripts pass the bare name; the key prefix is added on the C++ side. A name that was never
    // entered gives false.
    lua_pushdirectclosure(L, this, &TSettings::EnteredUnlockable);
    global("EnteredUnlockable");
    // Saved at once, and not only a note for the screens: entering the name held in
    // kStoryModeUnlockStr also changes how many levels GetNumUnlockedLevels reports.
    lua_pushdirectclosure(L, this, &TSettings::EnterUnlockable);
    global("EnterUnlockable");
    // GetCareerChoice asks the same question in multiplayer, to report choice 0 on the tutorial
    // level.
    lua_pushdirectclosure(L, this, &TSettings::IsMPTutorialLevel);
    global("IsMPTutorialLevel");
    lua_pushdirectclosure(L, &TSettings::MultiplayerEnabled);
    global("MultiplayerEnabled");
    // Gives scripts the restaurant name alone. The matching level comes out of GetLastCareerLevel
    // through reference parameters, and that method is not registered here. For a player with no
    // stored last level this is the tutorial restaurant.
    lua_pushdirectclosure(L, this, &TSettings::GetLastCareerRestaurant);
    global("GetLastCareerRestaurant");
    lua_pushdirectclosure(L, this, &TSettings::GetRestartScreen);
    global("GetRestartScreen");
    lua_pushdirectclosure(L, this, &TSettings::SetRestartScreen);
    global("SetRestartScreen");
    lua_pushdirectclosure(L, &TSettings::IsFirstPeek);
    global("IsFirstPeek");
    lua_pushdirectclosure(L, this, &TSettings::SetCurrentRestaurantByName);
    global("SetCurrentRestaurantByName");
    lua_pushdirectclosure(L, this, &TSettings::MetricEvent);
    global("MetricEvent");
    lua_pushdirectclosure(L, this, &TSettings::GetMainMenuScript);
    global("GetMainMenuScript");
    lua_pushdirectclosure(L, this, &TSettings::GetSessionSetting);
    global("GetSessionSetting");
    lua_pushdirectclosure(L, this, &TSettings::SetSessionSetting);
    global("SetSessionSetting");
    lua_pushdirectclosure(L, this, &TSettings::QZUserAccount);
    global("QZUserAccount");
    // Another name that differs from its method: scripts call GetMultiplayerMode, without the Int.
    lua_pushdirectclosure(L, this, &TSettings::GetMultiplayerModeInt);
    global("GetMultiplayerMode");
    lua_pushdirectclosure(L, &TSettings::IsMacintoshBuild);
    global("IsMacintoshBuild");
    // The title screen's Play opens the first level not yet won.
    lua_pushdirectclosure(L, this, &TSettings::GetLevelScore);
    global("GetLevelScore");
}
