// The game-wide values and free functions that the screen scripts reach as globals of the
// window script: quit confirmation, the version label, cursor and main-menu visibility, web
// pages, the referral code of the command line and the hooks of a hosting program. Also the
// settings key of the build, which the game's start sets before the profile exists.
#pragma once

#include "base/str.h"
#include "lua/lua_compat.h"

// The joined command line the game's main function received (each argument followed by one
// blank); null until then.
extern char const* gCmdLine;
// A quit-confirmation dialog is showing: close requests are not acted on.
extern bool gInQuitCofirm;
// A close request runs the confirmation script instead of quitting.
extern bool gAllowQuitConfirm;

// The value as a single-quoted Lua literal, quotes included, for values spliced into Lua
// texts: backslashes, quotes and line ends are escaped, so the text holds exactly the value.
str LuaQuoted(str value);

// The window script's Lua state; null without a window manager or script.
lua_State* WindowScriptState();
// Pops the value on top of L's stack into the global of that name.
void SetLuaGlobal(lua_State* L, char const* name);

// Sets the configuration's settings key to the build's; the engine then derives its cheat
// mode anew. Before the profile is created.
void SetSettingsKey();

// A window named "maingamewindow" exists anywhere under the root screen.
bool CurrentlyInGame();

// The text window "version" of the top modal window shows the configuration's version.
void SetVersion();
void AllowQuitCofirm(bool allow);
void InQuitCofirm(bool showing);
// true pauses the profile's interface clock: true when it was running; false starts it:
// always true.
bool QuitConfirmPause(bool pause);
void ShowAnyCursor(bool show);
// Sets (true) or clears (false) the enabled flag of "toplevelmainmenu" under the root screen.
void HideMainMenu(bool show);
// The privacy-policy page of the build's web site; empty when the build names no site.
str PrivacyPolicyAddress();
// Opens the privacy-policy page; without a site a debug line says so and nothing opens.
void LaunchPrivacyPolicy();
void LaunchWebBrowser(str address);
// In cheat mode, a movie that is not under the asset folder is looked for in the developers'
// add-on packs: the first "downloads/" becomes "downloadpacks/".
str ConvertSWFPath(str path);
// Nothing in this game.
void LaunchHarnessPost(str a, str b, str c, str d, str e);
// The token after the first "--refcode=" of the command line, up to the next blank, is the
// code (case counts); false without a command line or "--refcode=".
bool BuildHasRefCode(str code);
// Tells a hosting program to close everything; without one nothing happens.
void HarnessCloseAll();
// Ends the game unless online play or the level-design build is available.
void EnforceOnlineBuild();

// Binds the game's Lua globals in their fixed order; the game's main function calls it once
// its window types are registered.
void BindGameLuaGlobals();
