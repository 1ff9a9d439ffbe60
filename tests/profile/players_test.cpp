// The profile's life, its players and their stored keys, over a real preferences file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "base/encrypt.h"
#include "base/random.h"
#include "profile_fixture.h"
#include "qz_version.h"

namespace {

using qztest::ProfileTest;

// GetInstance() and gSettings have to agree through creation, replacement and deletion. Deleting
// when there is no instance is allowed.
TEST_F(ProfileTest, LifeOfTheSingleton) {
    EXPECT_EQ(TSettings::GetInstance(), nullptr);
    TSettings::DeleteSettings();  // nothing to delete

    TSettings* settings = Create();
    EXPECT_EQ(TSettings::GetInstance(), settings);
    EXPECT_EQ(gSettings, settings);
    // A second creation replaces the first.
    TSettings* second = Create();
    // The second object is not compared with the first pointer, because the allocator may hand out
    // the same address again.
    EXPECT_EQ(TSettings::GetInstance(), second);
    TSettings::DeleteSettings();
    EXPECT_EQ(TSettings::GetInstance(), nullptr);
    EXPECT_EQ(gSettings, nullptr);
}

TEST_F(ProfileTest, FirstStartWithAnEmptyStore) {
    TSettings* s = Create();
    EXPECT_EQ(s->GetNumUsers(), 0);
    EXPECT_EQ(s->GetCurrentUser(), -1);
    EXPECT_EQ(S(s->GetCurrentUserName()), "");
    // Slot -1 holds the keys that belong to no player. "curuser" uses the same -1 for nobody, and
    // the matching "startupuser" is empty.
    EXPECT_EQ(OnDisk("curuser", -1), "-1");
    EXPECT_EQ(OnDisk("startupuser", -1), "");
    EXPECT_EQ(OnDisk("firstpeekbuild", -1), "0");

    // Defaults of the construction.
    EXPECT_EQ(s->GetCurrentGameModeInt(), 0);
    EXPECT_EQ(s->GetLevelMode(), 0);
    EXPECT_EQ(s->GetCurrentLevel(), 0);
    EXPECT_EQ(S(s->GetRestartScreen()), "scripts/mainmenu_sp.lua");
    EXPECT_EQ(S(s->GetMainMenuScript()), "scripts/mainmenu_sp.lua");
    EXPECT_FLOAT_EQ(s->mDrawScale, 1.0f);
    EXPECT_TRUE(s->mUseOwnDiner);
    EXPECT_TRUE(s->mHiscores->mData->mSaveEnabled);
    EXPECT_FALSE(TSettings::MultiplayerEnabled());
    EXPECT_TRUE(TSettings::IsMacintoshBuild());
    EXPECT_FALSE(s->UseMyWaiter());

    // The interface clock runs from construction; the game clock waits for level play.
    mTimer.Advance(250);
    EXPECT_EQ(s->mInterfaceClock.GetTime(), 250u);
    EXPECT_EQ(s->mGameClock.GetTime(), 0u);
}

TEST_F(ProfileTest, ANewPlayerGetsEveryKeyAndSurvivesARestart) {
    TSettings* s = Create();
    s->CreateNewUser("Ann");
    EXPECT_EQ(s->GetNumUsers(), 1);
    EXPECT_EQ(s->GetCurrentUser(), 0);
    EXPECT_EQ(OnDisk("name", 0), "Ann");
    EXPECT_EQ(OnDisk("version", 0), QZ_VERSION);
    EXPECT_EQ(OnDisk("soundlevel", 0), "750");
    EXPECT_EQ(OnDisk("musiclevel", 0), "750");
    EXPECT_EQ(OnDisk("environmentlevel", 0), "500");
    EXPECT_EQ(OnDisk("soundoff", 0), "0");
    std::string guid = OnDisk("playerguid", 0);
    // The identifier is made of 4 to 32 lower-case hexadecimal digits. Its value differs from run
    // to run, so only the form can be checked.
    EXPECT_TRUE(std::regex_match(guid, std::regex("[0-9a-f]{4,32}"))) << guid;
    EXPECT_EQ(S(s->GetPlayerGUID()), guid);
    EXPECT_EQ(OnDisk("curuser", -1), "0");
    // The selected player is stored twice, by slot number and by identifier. The identifier still
    // holds after slots have moved.
    EXPECT_EQ(OnDisk("startupuser", -1), guid);
    EXPECT_EQ(s->mHiscores->mData->mPlayer, str("Ann"));

    // The next player copies the current player's sound keys, not the defaults.
    s->mPrefs->SetInt("soundlevel", 300, 0, false);
    s->mPrefs->SetInt("soundoff", 1, 0, false);
    // Sets the flag for Ann so that the check after the next creation can show it being reset for
    // the new player.
    s->CheckedLoadGame();
    s->CreateNewUser("Bob");
    EXPECT_FALSE(s->HasCheckedLoadGame());
    EXPECT_EQ(s->GetCurrentUser(), 1);
    EXPECT_EQ(OnDisk("soundlevel", 1), "300");
    EXPECT_EQ(OnDisk("soundoff", 1), "1");
    EXPECT_NE(OnDisk("playerguid", 1), guid);

    // Renaming by slot works on a player who is not current: Bob stays selected while Ann's name
    // changes.
    s->SetUserName(0, "Anna");
    EXPECT_EQ(OnDisk("name", 0), "Anna");
    s->ChangeCurrentUserName("Bobby");
    EXPECT_EQ(OnDisk("name", 1), "Bobby");
    s->SetStrSetting("motto", "hi");
    EXPECT_EQ(OnDisk("motto", 1), "hi");

    // A player made by this build is not taken for an old one at the next start.
    s = Restart();
    ASSERT_EQ(s->GetNumUsers(), 2);
    EXPECT_EQ(s->GetCurrentUser(), 1);
    EXPECT_EQ(S(s->GetIndexedUserName(0)), "Anna");
    EXPECT_EQ(S(s->GetCurrentUserName()), "Bobby");
    EXPECT_EQ(S(s->GetStrSetting("motto", "")), "hi");
    // A key the player does not have gives the caller's default and not an error.
    EXPECT_EQ(S(s->GetStrSetting("other", "dflt")), "dflt");
}

TEST_F(ProfileTest, DeferredWritesReachTheDiskAtShutdown) {
    TSettings* s = Create();
    s->CreateNewUser("Ann");
    s->SetBoolSetting("firstmydiner", false);
    // The last argument false puts off the save. The value is held in memory until something
    // writes the file, here the deletion of the profile.
    s->SetClothing(2, "tshirt", "red", false);
    // Not saved at once...
    EXPECT_EQ(OnDisk("firstmydiner", 0), "<none>");
    EXPECT_EQ(OnDisk("clothing_top_name", 0), "<none>");
    // ...but not lost when the game quits.
    TSettings::DeleteSettings();
    EXPECT_EQ(OnDisk("firstmydiner", 0), "0");
    EXPECT_EQ(OnDisk("clothing_top_name", 0), "tshirt");
    EXPECT_EQ(OnDisk("clothing_top_color", 0), "red");
    s = Create();
    // The stored false wins over the default true, while the key that was never written returns
    // the default.
    EXPECT_FALSE(s->GetBoolSetting("firstmydiner", true));
    EXPECT_TRUE(s->GetBoolSetting("firstyozscloset", true));
}

TEST_F(ProfileTest, StartUpSelectsThePlayerByIdentifier) {
    TSettings* s = Create();
    s->CreateNewUser("Ann");
    s->CreateNewUser("Bob");
    s->CreateNewUser("Cat");
    s->SetCurrentUser(2, false);
    // Deleting an earlier slot moves Cat down; the identifier still finds her.
    s->DeleteUser(0);
    s->SetCurrentUser(1, false);
    EXPECT_EQ(S(s->GetCurrentUserName()), "Cat");
    // Makes the two records disagree: the slot number says Bob, the identifier says Cat. Start-up
    // follows the identifier and ends on slot 1.
    s->mPrefs->SetInt("curuser", 0, -1, true);
    s = Restart();
    EXPECT_EQ(S(s->GetCurrentUserName()), "Cat");
    EXPECT_EQ(s->GetCurrentUser(), 1);

    // An identifier no slot has: nobody by identifier, then slot 0.
    s->mPrefs->SetStr("startupuser", "feedbeef", -1, true);
    s = Restart();
    EXPECT_EQ(s->GetCurrentUser(), 0);
    EXPECT_EQ(S(s->GetCurrentUserName()), "Bob");

    // Selecting the current player again still rewrites "startupuser" and reloads the diners.
    s->CreateMyDiner("Lunch");
    // Both keys are changed behind the profile's back. If selecting the same player were skipped
    // entirely, "stale" would remain and the diner would still be in memory.
    s->mPrefs->SetStr("startupuser", "stale", -1, false);
    s->mPrefs->SetStr("mydiners", "", 0, false);
    s->SetCurrentUser(0, false);
    EXPECT_EQ(OnDisk("startupuser", -1), S(s->GetPlayerGUID()));
    EXPECT_EQ(s->GetNumMyDiners(), 0);

    // Selecting beyond the slots, or below nobody, does nothing; -1 deselects.
    for (int n : {5, 2, -2, -7}) {
        s->SetCurrentUser(n, true);
        EXPECT_EQ(s->GetCurrentUser(), 0) << n;
    }
    s->SetCurrentUser(-1, false);
    EXPECT_EQ(s->GetCurrentUser(), -1);
    EXPECT_EQ(OnDisk("startupuser", -1), "");
}

TEST_F(ProfileTest, AStoreWithACurrentPlayerButNoSlots) {
    {
        TPrefs prefs(true);
        prefs.SetInt("curuser", 2, -1, true);
    }
    TSettings* s = Create();
    EXPECT_EQ(s->GetNumUsers(), 0);
    EXPECT_EQ(s->GetCurrentUser(), -1);
    // The slot number that points at no player is corrected in the store too, not just in memory.
    EXPECT_EQ(OnDisk("curuser", -1), "-1");
}

TEST_F(ProfileTest, DeletingPlayersSelectsANeighbour) {
    struct Case {
        int count;
        int deleted;
        // The last player created is current. With three players, deleting slot 0 leaves slot 1
        // selected, which is P2 in its new place. Deleting slot 2 selects slot 1, and deleting
        // slot 1 selects slot 0, so P0 takes over although P2 was current. Deleting the only
        // player leaves nobody, -1.
        int selected;
    } const cases[] = {{3, 0, 1}, {3, 2, 1}, {3, 1, 0}, {1, 0, -1}};
    for (Case const& c : cases) {
        TSettings* s = Create();
        // The store outlives the profile within a test, so players left by the previous case have
        // to go before the slots are counted.
        while (s->GetNumUsers() > 0) {
            s->DeleteUser(0);
        }
        for (int i = 0; i < c.count; ++i) {
            s->CreateNewUser(str::getFormatted("P%d", i));
        }
        s->DeleteUser(c.deleted);
        EXPECT_EQ(s->GetNumUsers(), c.count - 1);
        EXPECT_EQ(s->GetCurrentUser(), c.selected) << c.count << " " << c.deleted;
        EXPECT_EQ(OnDisk("curuser", -1), std::to_string(c.selected));
    }
    // An index without a player changes nothing.
    TSettings* s = Create();
    // The last case of the table left no players, so these two get slots 0 and 1. The count of 2
    // below depends on that order.
    s->CreateNewUser("A");
    s->CreateNewUser("B");
    s->DeleteUser(7);
    s->DeleteUser(-1);
    EXPECT_EQ(s->GetNumUsers(), 2);
    EXPECT_EQ(s->GetCurrentUser(), 1);
}

TEST_F(ProfileTest, DeletingAPlayerDeletesTheirPictures) {
    TSettings* s = Create();
    s->CreateNewUser("Ann");
    s->CreateMyDiner("Ann's");
    // The diner's identifier has to be read while Ann is current, because GetMyDinerGUID() works
    // on the current player's diners.
    std::string diner = S(s->GetMyDinerGUID());
    s->CreateNewUser("Bob");
    std::string ann = OnDisk("playerguid", 0);
    std::string bob = OnDisk("playerguid", 1);
    std::filesystem::path user = S(TFile::mUserDir);
    for (std::string name : {ann + ".png", ann + ".jpg", diner + ".jpg", bob + ".png"}) {
        // The pictures carry the identifier of a player or of a diner as file name. Ann has one of
        // each kind, and Bob's must survive.
        std::ofstream(user / name) << "picture";
    }
    // Ann is not the current player at this point, so the deletion has to reach the diners of a
    // player who is not selected. Bob moves to slot 0 and stays selected.
    s->DeleteUser(0);
    EXPECT_FALSE(std::filesystem::exists(user / (ann + ".png")));
    EXPECT_FALSE(std::filesystem::exists(user / (ann + ".jpg")));
    EXPECT_FALSE(std::filesystem::exists(user / (diner + ".jpg")));
    EXPECT_TRUE(std::filesystem::exists(user / (bob + ".png")));
    EXPECT_EQ(S(s->GetCurrentUserName()), "Bob");

    // A stored diner identifier never names a file outside the user folder.
    std::filesystem::path outside = user.parent_path() / "x.jpg";
    std::ofstream(outside) << "not the player's";
    // Joined to the user folder, "../x" with ".jpg" would name exactly the file created above in
    // the parent folder. The player is deleted, the file has to stay.
    s->mPrefs->SetStr("mydiners", "<diner guid=\"../x\" name=\"evil\"></diner>", 0, true);
    s->DeleteUser(0);
    EXPECT_EQ(s->GetNumUsers(), 0);
    EXPECT_TRUE(std::filesystem::exists(outside));
    // The file lies beside the user folder and not in it, so the test removes it itself.
    std::filesystem::remove(outside);
}

TEST_F(ProfileTest, NameQuestionsNeverCountTheCurrentPlayer) {
    TSettings* s = Create();
    s->CreateNewUser("Sam");
    // Two players may share a name. While the first is current, the second is what makes "Sam"
    // count as used.
    s->CreateNewUser("Sam");
    s->CreateNewUser("Online");
    // A value under "qzuser" makes the player an account holder. The two narrower questions split
    // the players by this key: "Online" is found by one and "Sam" by the other.
    s->mPrefs->SetStr("qzuser", "account", 2, false);
    s->SetCurrentUser(0, false);
    EXPECT_TRUE(s->IsNameInUse("Sam"));
    EXPECT_FALSE(s->IsNameInUse("Nobody"));
    EXPECT_TRUE(s->QZUserAccount(2));
    EXPECT_FALSE(s->QZUserAccount(1));
    EXPECT_TRUE(s->IsKorvanithNameInUse("Online"));
    EXPECT_FALSE(s->IsAnonymousNameInUse("Online"));
    EXPECT_TRUE(s->IsAnonymousNameInUse("Sam"));
    EXPECT_FALSE(s->IsKorvanithNameInUse("Sam"));
    s->SetCurrentUser(2, false);
    EXPECT_FALSE(s->IsNameInUse("Online"));
    // Removes the second Sam and moves "Online" to slot 1. Only the current player has the name
    // then, so it no longer counts as used.
    s->DeleteUser(1);
    s->SetCurrentUser(0, false);
    EXPECT_FALSE(s->IsNameInUse("Sam"));
}

TEST(VersionTest, FieldByFieldComparison) {
    struct Case {
        char const* version;
        bool old;
    } const cases[] = {
        {"1.1.0.389", true},  {"1.1.0.390", false}, {"1.2.0.0", false}, {"1.0.5.100", false},
        {"1.0.0.0", true},    {"0", true},          {"", true},         {"2", false},
        {"1.1.0", true},      {"0.2.0.0", false}, {"0.0.0.400", false},
        {"1.1.0.389.7", true}, {"0.1.0", true},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(bIsOldVersion(c.version, 1, 1, 0, 389), c.old) << c.version;
    }
    // Missing fields repeat the last one: "1.1" is 1.1.1.1.
    EXPECT_FALSE(bIsOldVersion("1.1", 1, 1, 0, 389));
    // The build's own version must never read as old.
    EXPECT_FALSE(bIsOldVersion(QZ_VERSION, 1, 1, 0, 389));
    EXPECT_FALSE(bIsOldVersion(QZ_VERSION, 1, 1, 0, 190));
}

// Writes players with the given versions straight into the store, as older builds left it.
void WriteSlots(std::vector<char const*> const& versions, int current) {
    TPrefs prefs(true);
    for (size_t i = 0; i < versions.size(); ++i) {
        int slot = static_cast<int>(i);
        prefs.SetStr("name", str::getFormatted("P%d", slot), slot, false);
        prefs.SetStr("playerguid", str::getFormatted("guid%d", slot), slot, false);
        if (versions[i]) {
            prefs.SetStr("version", versions[i], slot, false);
        }
    }
    prefs.SetInt("curuser", current, -1, false);
    // Names the same player as "curuser", so that both records agree at start-up.
    prefs.SetStr("startupuser", str::getFormatted("guid%d", current), -1, false);
    prefs.SavePrefs();
}

TEST_F(ProfileTest, OldProfilesAreDeletedAtStart) {
    WriteSlots({"1.1.0.389", "1.1.0.390", nullptr, "1.2.0.0", "1.0.5.100", QZ_VERSION}, 0);
    TSettings* s = Create();
    std::vector<std::string> names;
    for (int n = 0; n < s->GetNumUsers(); ++n) {
        names.push_back(S(s->GetIndexedUserName(n)));
    }
    // P0 is exactly at the limit and P2 has no version, so both go. P4 stays although 1.0 is below
    // 1.1, because its third field, 5, exceeds 0. The others keep their order as the slots close
    // up.
    EXPECT_EQ(names, (std::vector<std::string>{"P1", "P3", "P4", "P5"}));
    // The current player was deleted: nobody before it, so slot 0 at the end.
    EXPECT_EQ(s->GetCurrentUser(), 0);
}

TEST_F(ProfileTest, ChangingTheBuildKindClearsEveryPlayerAndTheGlobalSettings) {
    TSettings* s = Create();
    s->CreateNewUser("Ann");
    s->SetGlobalStrSetting("colour", "blue");
    TSettings::DeleteSettings();

    // The kind is compared with the stored "firstpeekbuild" at creation, so the flag is changed
    // while no profile exists.
    TPlatform::SetConfig(TPlatform::kFirstPeek, "1");
    s = Create();
    EXPECT_EQ(s->GetNumUsers(), 0);
    EXPECT_EQ(OnDisk("globalprefs", -1), "");
    EXPECT_EQ(OnDisk("firstpeekbuild", -1), "1");
    // A preview build keeps its scores local and does not save the hiscore table.
    EXPECT_EQ(s->mHighScoreMode, TSettings::kLocalScores);
    EXPECT_FALSE(s->mHiscores->mData->mSaveEnabled);
    s->CreateNewUser("Bob");
    s->SetGlobalStrSetting("colour", "green");
    // The same kind again keeps them.
    s = Restart();
    EXPECT_EQ(s->GetNumUsers(), 1);
    // And back to a normal build: gone again.
    TPlatform::SetConfig(TPlatform::kFirstPeek, "0");
    s = Restart();
    EXPECT_EQ(s->GetNumUsers(), 0);
    EXPECT_EQ(OnDisk("globalprefs", -1), "");
    EXPECT_EQ(OnDisk("firstpeekbuild", -1), "0");
}

TEST_F(ProfileTest, OldGlobalSettingsAreReset) {
    {
        TPrefs prefs(true);
        // The version sits exactly at the limit and still counts as old, so the colour stored with
        // it is lost.
        prefs.SetStr("globalprefs", "<root version=\"1.1.0.190\" colour=\"blue\"></root>", -1,
                     true);
    }
    TSettings* s = Create();
    EXPECT_EQ(S(s->GetGlobalStrSetting("colour", "none")), "none");
    EXPECT_EQ(OnDisk("globalprefs", -1), "");
}

TEST_F(ProfileTest, TheGlobalSettingsDocument) {
    TSettings* s = Create();
    EXPECT_EQ(S(s->GetGlobalStrSetting("colour", "red")), "red");
    s->SetGlobalStrSetting("colour", "blue");
    s->SetGlobalIntSetting("count", -12);
    s->SetGlobalBoolSetting("flag", true);
    EXPECT_EQ(S(s->GetGlobalStrSetting("colour", "red")), "blue");
    EXPECT_EQ(s->GetGlobalIntSetting("count", 0), -12);
    EXPECT_TRUE(s->GetGlobalBoolSetting("flag", false));

    // One "root" element with "version" and one attribute per setting, saved at once.
    TXmlNode document;
    std::string text = OnDisk("globalprefs", -1);
    // The stored text starts with "<>" before the XML itself. The assertion has to come first,
    // because the parser is given the text from the third character on.
    ASSERT_EQ(text.rfind("<>", 0), 0u) << text;
    document.ParseString(text.c_str() + 2);
    TXmlNode* root = document.GetChild("root");
    ASSERT_NE(root, nullptr) << text;
    EXPECT_EQ(S(root->GetAttribute("version")), QZ_VERSION);
    EXPECT_EQ(S(root->GetAttribute("colour")), "blue");
    EXPECT_EQ(S(root->GetAttribute("count")), "-12");
    EXPECT_EQ(S(root->GetAttribute("flag")), "1");

    // A boolean is true only for exactly 1; an empty value reads as the default.
    s->SetGlobalStrSetting("flag", "2");
    // The default applies only when there is no value. "2" is a value but not 1, so the answer is
    // false although the default is true.
    EXPECT_FALSE(s->GetGlobalBoolSetting("flag", true));
    s->SetGlobalStrSetting("colour", "");
    EXPECT_EQ(S(s->GetGlobalStrSetting("colour", "red")), "red");

    s = Restart();
    EXPECT_EQ(s->GetGlobalIntSetting("count", 0), -12);

    // Text that is no document reads as none.
    for (char const* damaged : {"not xml at all", "<<<>>", "<root", "\x01\x02\x03"}) {
        // Only the memory copy is damaged. Each text is no readable document, and every getter has
        // to fall back to its default without failing.
        s->mPrefs->SetStr("globalprefs", damaged, -1, false);
        EXPECT_EQ(S(s->GetGlobalStrSetting("count", "d")), "d") << damaged;
        EXPECT_FALSE(s->GetGlobalBoolSetting("flag", false)) << damaged;
    }
}

TEST_F(ProfileTest, GameStateAndTheHiscoreTable) {
    TSettings* s = Create();
    // The lambda holds a copy of the pointer, so it must not be called after s is replaced by a
    // restart. The restarts come at the end of this test, after its last use.
    auto table = [s] { return S(s->mHiscores->mData->mTableId); };
    EXPECT_EQ(table(), "zarnoby-pellmoor_career");

    s->SetCurrentGameMode(1);
    EXPECT_EQ(table(), "zarnoby-pellmoor_easy");
    s->SetCurrentGameMode(2);
    // There is no mode 2, and the mode stays at 1.
    EXPECT_EQ(s->GetCurrentGameModeInt(), 1);
    struct Case {
        int level;
        char const* table;
    } const difficulties[] = {{0, "zarnoby-pellmoor_easy"}, {1, "zarnoby-pellmoor_medium"},
                              {2, "zarnoby-pellmoor_hard"}, {5, "zarnoby-pellmoor_easy"},
                              {-1, "zarnoby-pellmoor_easy"}};
    for (Case const& c : difficulties) {
        // Outside career the level picks the table by difficulty. Numbers other than 0, 1 and 2
        // use the easy table, but the level itself is kept as given.
        s->SetCurrentLevel(c.level);
        EXPECT_EQ(table(), c.table) << c.level;
        EXPECT_EQ(s->GetCurrentLevel(), c.level);
    }

    // Career: the restaurant's own table, the career table when it is not in the catalogue.
    AddRestaurant("prehistoric", "zarnoby-pellmoor_career");
    // The second restaurant has a table of its own, which lets the test tell it from the career
    // table that is also the fallback.
    AddRestaurant("future", "bonus_table");
    s->SetCurrentGameMode(0);
    s->SetCurrentRestaurantByName("future");
    EXPECT_EQ(table(), "bonus_table");
    EXPECT_EQ(S(s->GetCurrentRestaurantFolder()), "downloads/_default/restaurants/future/");
    s->SetCurrentRestaurantByName("unknown");
    EXPECT_EQ(table(), "zarnoby-pellmoor_career");
    // A restaurant outside the catalogue has no folder, so the path is empty.
    EXPECT_EQ(S(s->GetCurrentRestaurantFolder()), "");

    s->SetMultiplayer("multi");
    s->SetLevelMode(1);
    s->SetMultiplayerLevelTestMode(true);
    EXPECT_TRUE(s->MultiPlayerGame(false));
    s->SetMultiplayer("other");
    // An unknown word leaves the multiplayer state as it was.
    EXPECT_TRUE(s->MultiPlayerGame(false));
    // Resets mode, level, restaurant and both multiplayer flags together. Asking with true also
    // counts the level test mode, so false here means that neither flag is left.
    TSettings::SetDefaultGameSettings();
    EXPECT_FALSE(s->MultiPlayerGame(true));
    EXPECT_EQ(S(s->GetCurrentRestaurantName()), "prehistoric");
    EXPECT_EQ(s->GetLevelMode(), 0);
    EXPECT_EQ(s->GetCurrentLevel(), 0);
    EXPECT_EQ(table(), "zarnoby-pellmoor_career");
    s->SetMultiplayerLevelTestMode(true);
    // Test mode alone is not a multiplayer game. It counts only for a caller who asks for it with
    // true.
    EXPECT_FALSE(s->MultiPlayerGame(false));
    EXPECT_TRUE(s->MultiPlayerGame(true));

    s->SetOneOffLevelName("levels/mp/tutorial.xml");
    EXPECT_TRUE(s->IsMPTutorialLevel());
    // The whole path has to match, and one extra letter makes it an ordinary level.
    s->SetOneOffLevelName("levels/mp/tutorials.xml");
    EXPECT_FALSE(s->IsMPTutorialLevel());
    TSettings::SetLevelInfoToOneOffLevel();
    s->SetRestartScreen("scripts/map.lua");
    EXPECT_EQ(S(s->GetRestartScreen()), "scripts/map.lua");

    // The hiscore mode: local or preview first, then anonymous.
    struct Mode {
        char const* key;
        int mode;
    } const modes[] = {{"hiscoreanon", 1}, {"hiscorelocal", 2}};
    for (Mode const& m : modes) {
        // The settings add up over the loop. "hiscoreanon" is still on when "hiscorelocal" is set,
        // so the second round shows that local scores take precedence.
        TPlatform::SetConfig(m.key, "1");
        s = Restart();
        EXPECT_EQ(s->mHighScoreMode, m.mode) << m.key;
        EXPECT_EQ(s->IsAnonHighScoreMode(), m.mode == 1);
    }
}

TEST_F(ProfileTest, RandomNumbersAndTheCipher) {
    TSettings* s = Create();
    // Seeded from the platform's generator, not left at the fixed default seed.
    TRandom fixed;
    TRandom copy;
    unsigned char state[TRandom::kSavedStateSize];
    s->mRandom.SaveState(state, sizeof(state));
    // The number is drawn from a copy, so the profile's own sequence stays where the saved state
    // left it.
    copy.RestoreState(state);
    EXPECT_NE(copy.Rand32(), fixed.Rand32());
    // Cosmetic draws leave the gameplay sequence alone.
    for (int i = 0; i < 5; ++i) {
        // These draws come from a separate source. If they used mRandom, the state saved next
        // would differ, and logic that relies on the sequence would change with every cosmetic
        // effect.
        TSettings::NonLogicRandom();
    }
    unsigned char now[TRandom::kSavedStateSize];
    s->mRandom.SaveState(now, sizeof(now));
    // The strings are built with an explicit length, so zero bytes in the state do not cut the
    // comparison short.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(state), sizeof(state)),
              std::string(reinterpret_cast<char*>(now), sizeof(now)));

    str cipher = TSettings::EncryptString("secret level");
    EXPECT_NE(S(cipher), "secret level");
    // Deciphering with a second object and the test's key shows that the text depends on nothing
    // but the key and the input.
    TEncrypt decipher(qztest::kTestKey);
    EXPECT_EQ(S(decipher.DecryptStr(cipher)), "secret level");

    // No request is ever pending here: the poll clears a set flag at once.
    s->mHiscoreRequestPending = true;
    s->Update();
    EXPECT_FALSE(s->mHiscoreRequestPending);
}

}  // namespace
