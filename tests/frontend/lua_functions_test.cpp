// The game-wide Lua functions as the screens call them: real Lua in the window script over a
// running platform, a profile and real windows.
#include <gtest/gtest.h>

#include <string>

#include "base/encrypt.h"
#include "frontend/build_settings.h"
#include "frontend/my_diner_downloader.h"
#include "frontend_fixture.h"
#include "ui/text.h"

namespace {

using qztest::FrontEndTest;

// Calls the game-wide Lua functions through the window script and checks what they change in the
// profile, the windows, the platform configuration and the error output. This list of names serves
// two tests, one for the presence of the functions and one for the order of their binding, so its
// order matters. The other tests first build the state a function looks at, such as a dialog, a
// command line or a key, then call it and read that state back from C++. Some functions are also
// called directly in C++.
char const* const kGlobals[] = {
    "GetLog", "ClearLog", "IsLogEmpty", "GetNumLogEntries", "GetLogEntry", "RemoveLogEntry",
    "SetVersion", "AllowQuitCofirm", "InQuitCofirm", "QuitConfirmPause", "CurrentlyInGame",
    "ShowAnyCursor", "HideMainMenu", "FileExists", "PlayMainMenuMusic", "StopMainMenuMusic",
    "EnterMultiplayerMusic", "PlayMovieMusic", "LaunchPrivacyPolicy", "LaunchWebBrowser",
    "ConvertSWFPath", "LaunchHarnessPost", "IsGameStillOpen", "DoFullScreenPopThrough",
    "GetUGCContent", "MarkUGCReturnInfo", "BuildHasRefCode", "HarnessCloseAll",
    "EnforceOnlineBuild",
};

class LuaFunctionsTest : public FrontEndTest {};

// Asks Lua for the type of each name, so a missing binding shows up as "nil" with the name in the
// message.
TEST_F(LuaFunctionsTest, EveryGlobalIsAFunction) {
    for (char const* name : kGlobals) {
        EXPECT_EQ(Lua(std::string("return type(") + name + ")"), "function") << name;
    }
    EXPECT_EQ(Lua("return tostring(FileExists('scripts/none.lua'))"), "false");
}

// The globals are bound in their fixed order: a recorder on the global table sees each new
// name as it is stored.
TEST_F(LuaFunctionsTest, TheGlobalsAreBoundInTheirOrder) {
    // Lua calls __newindex only for keys the table does not have. The fixture has already bound
    // these names, so without clearing them the new binding would overwrite them unseen and gBound
    // would stay empty.
    for (char const* name : kGlobals) {
        Lua(std::string(name) + " = nil");
    }
    // gBound is created before the metatable is set, so it does not record itself. rawset does the
    // real store without calling __newindex again; without it the names would be recorded but not
    // bound.
    Lua("gBound = {}; setmetatable(_G, { __newindex = function(t, k, v) "
        "table.insert(gBound, k); rawset(t, k, v) end })");
    BindGameLuaGlobals();
    // Takes the recorder off again, so later globals are stored in the plain way.
    Lua("setmetatable(_G, nil)");
    std::string expected;
    for (char const* name : kGlobals) {
        expected += std::string(name) + " ";
    }
    // The expected text has a space after every name, while table.concat puts one only between
    // names, hence the added ' '. For two names a and b both sides read "a b ". An extra, missing
    // or swapped name makes the texts differ.
    EXPECT_EQ(Lua("return table.concat(gBound, ' ') .. ' '"), expected);
}

// The code must equal the whole token after the switch, with case counted: "ab" and "abc " both
// fail against "abc". An empty code matches only when the switch is there with nothing behind it,
// and a second switch is ignored.
TEST_F(LuaFunctionsTest, TheReferralCodeIsTheTokenAfterTheFirstSwitch) {
    struct Case {
        char const* commandLine;
        char const* code;
        bool has;
    } const cases[] = {
        {"--refcode=abc --cheat=x ", "abc", true},
        {"--refcode=abc --cheat=x ", "ab", false},
        {"--refcode=abc --cheat=x ", "abc ", false},
        {"--refcode=abc --cheat=x ", "", false},
        {"--refcode=abc --cheat=x ", "ABC", false},
        {"--cheat=x --refcode=", "", true},
        {"--refcode= --cheat=x ", "", true},
        {"--refcode= --cheat=x ", "abc", false},
        {"--refcode=abc --refcode=xyz ", "xyz", false},
        {"--cheat=x ", "", false},
        {"", "", false},
        {nullptr, "", false},
    };
    for (Case const& c : cases) {
        gCmdLine = c.commandLine;
        // Streaming a null char pointer is undefined, so the case without a command line is
        // printed as "(none)".
        EXPECT_EQ(BuildHasRefCode(c.code), c.has)
            << (c.commandLine ? c.commandLine : "(none)") << " / '" << c.code << "'";
    }
    gCmdLine = "--refcode=abc ";
    // Lua cannot concatenate booleans, so both results go through tostring first.
    EXPECT_EQ(Lua("return tostring(BuildHasRefCode('abc')) .. tostring(BuildHasRefCode('ab'))"),
              "truefalse");
}

TEST_F(LuaFunctionsTest, QuitConfirmationFlagsAndThePauseOfTheInterfaceClock) {
    TSettings* s = Create();
    Lua("AllowQuitCofirm(true) InQuitCofirm(true)");
    EXPECT_TRUE(gAllowQuitConfirm);
    EXPECT_TRUE(gInQuitCofirm);
    Lua("AllowQuitCofirm(false) InQuitCofirm(false)");
    EXPECT_FALSE(gAllowQuitConfirm);
    EXPECT_FALSE(gInQuitCofirm);

    s->mInterfaceClock.Start();
    mTimer.Advance(100);
    unsigned before = s->mInterfaceClock.GetTime();
    // The first pause reports true and a repeated one false, because the clock is already stopped.
    // Resuming reports true both times.
    EXPECT_EQ(Lua("return QuitConfirmPause(true)"), "true");
    EXPECT_EQ(Lua("return QuitConfirmPause(true)"), "false");
    mTimer.Advance(250);
    EXPECT_EQ(s->mInterfaceClock.GetTime(), before);
    EXPECT_EQ(Lua("return QuitConfirmPause(false)"), "true");
    EXPECT_EQ(Lua("return QuitConfirmPause(false)"), "true");
    mTimer.Advance(40);
    // Only the 40 ms after the resume are added; the 250 ms that passed during the pause are lost
    // to the clock.
    EXPECT_EQ(s->mInterfaceClock.GetTime(), before + 40);
}

// Only the leading "downloads" turns into "downloadpacks"; the second "downloads" further along
// the path stays. Once the file exists at its first place, the path comes back unchanged even in
// cheat mode.
TEST_F(LuaFunctionsTest, MovieFilesMoveToTheAddOnPacksOnlyInCheatModeAndWhenMissing) {
    char const* movie = "downloads/_default/movies/downloads/intro.swf";
    // Without cheat mode the path comes back as it was, present or not.
    EXPECT_EQ(S(ConvertSWFPath(movie)), movie);
    EXPECT_EQ(Lua(std::string("return ConvertSWFPath('") + movie + "')"), movie);

    TPlatform::SetConfig(TPlatform::kCheatMode, "1");
    ASSERT_TRUE(TSettings::CheatsEnabled());
    EXPECT_EQ(S(ConvertSWFPath(movie)), "downloadpacks/_default/movies/downloads/intro.swf");
    mPlatform.WriteAsset(movie, "FWS");
    EXPECT_EQ(S(ConvertSWFPath(movie)), movie);
}

TEST_F(LuaFunctionsTest, TheVersionGoesIntoTheTopDialogsVersionText) {
    TPlatform::SetConfig(TPlatform::kGameVersion, "1.2.3.4");
    TModalWindow* dialog = PushDialog("about");
    // The text sits one level below the dialog, inside a panel, so a search of the dialog's direct
    // children alone would miss it.
    TWindow* panel = Child(dialog, "panel");
    TText* text = new TText(false);
    Child(panel, "version", text);
    ASSERT_TRUE(text->Create("v", 200, 20, 0, TText::kDefaultFont, 12, TColor(1, 1, 1, 1)));
    Lua("SetVersion()");
    EXPECT_EQ(S(text->GetText()), "1.2.3.4");

    // Only the top dialog counts, and only a text window named "version".
    TModalWindow* top = PushDialog("other");
    TWindow* plain = Child(top, "version");
    TPlatform::SetConfig(TPlatform::kGameVersion, "9");
    Lua("SetVersion()");
    EXPECT_EQ(S(text->GetText()), "1.2.3.4");
    EXPECT_EQ(S(plain->GetName()), "version");
}

// The argument is the wanted state of the flag, whatever the function's name suggests: true sets
// kWindowEnabled and false clears it. The repeated false shows that a call does not toggle.
TEST_F(LuaFunctionsTest, HideMainMenuSetsAndClearsTheEnabledFlag) {
    Lua("HideMainMenu(false)");  // no menu: nothing happens
    TModalWindow* dialog = PushDialog("mainmenumodal");
    TWindow* menu = Child(Child(dialog, "frame"), "toplevelmainmenu");
    auto shown = [menu] { return (menu->GetFlags() & TWindow::kWindowEnabled) != 0; };
    Lua("HideMainMenu(true)");
    EXPECT_TRUE(shown());
    Lua("HideMainMenu(false)");
    EXPECT_FALSE(shown());
    Lua("HideMainMenu(false)");
    EXPECT_FALSE(shown());
    Lua("HideMainMenu(true)");
    EXPECT_TRUE(shown());
}

TEST_F(LuaFunctionsTest, WindowsByNameAnywhereUnderTheRoot) {
    TSettings* s = Create();
    EXPECT_EQ(Lua("return CurrentlyInGame()"), "false");
    // Without a window named "mainmenumodal" the mark is stored as the text "false", not left
    // unset.
    Lua("MarkUGCReturnInfo()");
    EXPECT_EQ(S(s->GetSessionSetting("launchugcrecent")), "false");

    TModalWindow* menu = PushDialog("mainmenumodal");
    TModalWindow* level = PushDialog("level");
    // The game window lies two levels down in the dialog, so finding it takes a search through the
    // whole tree.
    Child(Child(level, "layer"), "maingamewindow");
    EXPECT_EQ(Lua("return CurrentlyInGame()"), "true");
    Lua("MarkUGCReturnInfo() GetUGCContent()");
    EXPECT_EQ(S(s->GetSessionSetting("launchugcrecent")), "true");

    // Renaming the menu is the only change to the windows since the mark was "true", which shows
    // that the mark depends on this name and not on the running game.
    menu->SetName("menu");
    TMyDinerDownloader::MarkUGCReturnInfo();
    TMyDinerDownloader::Update();
    EXPECT_EQ(S(s->GetSessionSetting("launchugcrecent")), "false");
}

TEST_F(LuaFunctionsTest, WithoutAWebSiteThePrivacyPolicyOpensNothing) {
    // The expected message below holds only for a build whose host text is empty, so other builds
    // skip the test.
    if (QZ_PRIVACY_POLICY_HOST[0]) {
        GTEST_SKIP() << "this build names a web site for its privacy policy";
    }
    EXPECT_EQ(S(PrivacyPolicyAddress()), "");
    testing::internal::CaptureStderr();
    Lua("LaunchPrivacyPolicy()");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "LaunchPrivacyPolicy: this build names no web site for its privacy policy; "
              "nothing is opened\n");
}

TEST_F(LuaFunctionsTest, TheWebBrowserIsRefusedAnythingButAWebAddress) {
    testing::internal::CaptureStderr();
    // Both calls share one chunk, so the first refusal must not raise a Lua error, or the second
    // call would not run.
    Lua("LaunchWebBrowser('file:///etc/passwd') LaunchWebBrowser('; rm -rf ~')");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("refused an address that is not http or https: file:///etc/passwd"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("refused an address that is not http or https: ; rm -rf ~"),
              std::string::npos)
        << err;
}

TEST_F(LuaFunctionsTest, TheSettingsKeyIsTheBuildsAndIsNeverPrinted) {
    // Removes the key set by the fixture, so the cheat code stored below cannot match until
    // SetSettingsKey has run. That call is the only change between the two checks of
    // CheatsEnabled.
    TPlatform::SetConfig(TPlatform::kEncryptionKey, "");
    // A developer's cheat code: this machine's id enciphered with the build's key.
    str id = TPlatform::GetConfig(TPlatform::kComputerId, "");
    ASSERT_GT(id.length(), 0u);
    TPlatform::SetConfig("cheatcode", TEncrypt(QZ_SETTINGS_KEY).EncryptStr(id));
    EXPECT_FALSE(TSettings::CheatsEnabled());

    testing::internal::CaptureStderr();
    SetSettingsKey();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(S(TPlatform::GetConfig(TPlatform::kEncryptionKey, "")), QZ_SETTINGS_KEY);
    EXPECT_TRUE(TSettings::CheatsEnabled());
}

TEST_F(LuaFunctionsTest, FilesOfAnotherKeyAreNotReadAndTheNextSaveReplacesThem) {
    // With equal keys the file saved below would be readable after the switch, and the test would
    // have nothing to show.
    if (std::string(qztest::kTestKey) == QZ_SETTINGS_KEY) {
        GTEST_SKIP() << "this build's settings key is the test's";
    }
    TSettings* s = Create();  // under the fixture's key
    s->CreateNewUser("Ann");
    s->SaveSettings();
    // Drops the profile held in memory, so the next Create has to go to the saved file.
    TSettings::DeleteSettings();

    SetSettingsKey();
    testing::internal::CaptureStderr();
    s = Create();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s->GetNumUsers(), 0) << err;
    s->CreateNewUser("Bob");
    s->SaveSettings();
    s = Restart();
    // Exactly one user after the restart means that Bob's save replaced the file: Ann was neither
    // kept nor merged in.
    ASSERT_EQ(s->GetNumUsers(), 1);
    EXPECT_EQ(S(s->GetIndexedUserName(0)), "Bob");
}

TEST_F(LuaFunctionsTest, AnOfflineBuildEndsTheGameWhenAScreenNeedsOnlinePlay) {
    Lua("EnforceOnlineBuild()");
    TEvent event;
    // Takes the next event from the platform's queue, where the script call has to have put a
    // quit.
    TPlatform::GetInstance()->GetEvent(&event);
    EXPECT_EQ(event.type, TEvent::kQuit);
}

TEST_F(LuaFunctionsTest, HostHooksDoNothingWithoutAHost) {
    testing::internal::CaptureStderr();
    // The final return gives "1" only if the calls before it ran through without a Lua error.
    EXPECT_EQ(Lua("LaunchHarnessPost('a', 'b', 'c', 'd', 'e') HarnessCloseAll() "
                  "DoFullScreenPopThrough(true) return 1"),
              "1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
