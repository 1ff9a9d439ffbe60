// Options on the real sound manager, one-time flags, clothing, the diner document and the
// profile's in-memory services.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/string_table.h"
#include "graphics/animated_sprite.h"
#include "lua/script.h"
#include "profile_fixture.h"

namespace {

using qztest::ProfileTest;

// Starts each test with one player, "Ann", in slot 0 and selected. After a Restart() a test has to
// go on with the pointer that call returns, because mSettings still holds the one from SetUp.
class OptionsTest : public ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        mSettings = Create();
        mSettings->CreateNewUser("Ann");
    }
    // Master volume x the type's volume.
    static float Volume(int type) { return Sound()->GetVolume(type); }

    TSettings* mSettings = nullptr;
};

TEST_F(OptionsTest, SoundLevelsReachTheSoundManager) {
    TSettings* s = mSettings;
    // A new player's keys are 750, 750 and 500, in thousandths of full volume. Types 1000 and 0
    // both follow "soundlevel", 1001 follows "musiclevel" and 1002 "environmentlevel".
    EXPECT_FLOAT_EQ(Volume(1000), 0.75f);
    EXPECT_FLOAT_EQ(Volume(0), 0.75f);
    EXPECT_FLOAT_EQ(Volume(1001), 0.75f);
    EXPECT_FLOAT_EQ(Volume(1002), 0.5f);

    s->mPrefs->SetInt("soundlevel", 200, 0, false);
    s->mPrefs->SetInt("musiclevel", 1000, 0, false);
    s->mPrefs->SetInt("environmentlevel", 0, 0, false);
    // Carries the stored keys over to the sound manager: 200 becomes 0.2, 1000 becomes 1.0 and 0
    // becomes silence.
    s->SetSoundForCurrentUser();
    EXPECT_FLOAT_EQ(Volume(1000), 0.2f);
    EXPECT_FLOAT_EQ(Volume(0), 0.2f);
    EXPECT_FLOAT_EQ(Volume(1001), 1.0f);
    EXPECT_FLOAT_EQ(Volume(1002), 0.0f);

    // Muting toggles "soundoff" and the master volume.
    s->ToggleSoundMute();
    EXPECT_EQ(OnDisk("soundoff", 0), "1");
    EXPECT_FLOAT_EQ(Volume(1001), 0.0f);
    // Type 77 has no level among the keys, so its reading shows the master volume alone: 0 while
    // muted, 1 otherwise.
    EXPECT_FLOAT_EQ(Volume(77), 0.0f);
    s->ToggleSoundMute();
    EXPECT_EQ(OnDisk("soundoff", 0), "0");
    EXPECT_FLOAT_EQ(Volume(1001), 1.0f);
    EXPECT_FLOAT_EQ(Volume(77), 1.0f);

    // Selecting a muted player mutes; the same player without force re-applies nothing.
    s->CreateNewUser("Bob");
    // Bob is already current as the newest player, and the key is written behind the profile's
    // back. Only the forced selection below brings it to the sound manager.
    s->mPrefs->SetInt("soundoff", 1, 1, false);
    s->SetCurrentUser(1, false);
    EXPECT_FLOAT_EQ(Volume(77), 1.0f);
    s->SetCurrentUser(1, true);
    EXPECT_FLOAT_EQ(Volume(77), 0.0f);
    // A real change of player needs no force: Ann's "soundoff" of 0 and her level of 200 are
    // applied.
    s->SetCurrentUser(0, false);
    EXPECT_FLOAT_EQ(Volume(77), 1.0f);
    EXPECT_FLOAT_EQ(Volume(1000), 0.2f);
}

TEST_F(OptionsTest, OneTimeFlags) {
    TSettings* s = mSettings;
    // Each of these methods answers true on the first visit only and stores "1" under its key, so
    // one loop can check them through member pointers.
    struct Visit {
        bool (TSettings::*visit)();
        char const* key;
    } const visits[] = {{&TSettings::EnterUpgradeScreen, "upgradetip"},
                        {&TSettings::SetMultiplayerVisited, "enteredmultiplayer"},
                        {&TSettings::SetMyDinerVisited, "enteredmydiner"}};
    for (Visit const& v : visits) {
        EXPECT_TRUE((s->*v.visit)()) << v.key;
        EXPECT_FALSE((s->*v.visit)()) << v.key;
        EXPECT_EQ(OnDisk(v.key, 0), "1");
    }
    EXPECT_FALSE(s->HasPlayedEndlessTutorial());
    s->PlayedEndlessTutorial();
    EXPECT_TRUE(s->HasPlayedEndlessTutorial());
    EXPECT_EQ(OnDisk("endlesstutorial", 0), "1");
    EXPECT_TRUE(s->ShowMPTutorial());
    s->HideMPTutorial(true);
    EXPECT_FALSE(s->ShowMPTutorial());
    s->HideMPTutorial(false);
    // The key stores the hide flag itself, so "0" means that the tutorial is shown.
    EXPECT_EQ(OnDisk("mptutorial", 0), "0");
    EXPECT_FALSE(s->HasCustomizedMPAvatar());
    s->SetCustomizedMPAvatar();
    EXPECT_TRUE(s->HasCustomizedMPAvatar());
    s->SetCurrentGameMode(1);
    // The skip is recorded for the current game mode only, here mode 1.
    s->SkipTutorial();
    EXPECT_FALSE(s->mTutorialSkipped[0]);
    EXPECT_TRUE(s->mTutorialSkipped[1]);
}

TEST_F(OptionsTest, ClothingKeysAndTheModel) {
    TSettings* s = mSettings;
    // The position in this list is the slot number, and the word is the middle of the stored key:
    // slot 0 uses "clothing_shoes_name" and "clothing_shoes_color".
    char const* const slots[] = {"shoes", "bottom", "top", "apron", "accessory", "face", "hair"};
    for (int slot = 0; slot < 7; ++slot) {
        s->SetClothing(slot, str::getFormatted("item%d", slot), str::getFormatted("c%d", slot), true);
        EXPECT_EQ(OnDisk(("clothing_" + std::string(slots[slot]) + "_name").c_str(), 0),
                  "item" + std::to_string(slot));
        EXPECT_EQ(OnDisk(("clothing_" + std::string(slots[slot]) + "_color").c_str(), 0),
                  "c" + std::to_string(slot));
        str name, color;
        s->GetClothing(slot, &name, &color, "none", "grey");
        EXPECT_EQ(S(name), "item" + std::to_string(slot));
        EXPECT_EQ(S(color), "c" + std::to_string(slot));
    }
    str name = "x";
    // Either output may be null when only the other one is wanted. Here the variable called name
    // receives the colour of slot 4.
    s->GetClothing(4, nullptr, &name, "none", "grey");
    EXPECT_EQ(S(name), "c4");
    s->CreateNewUser("Bob");
    // Clothing belongs to the player, so Bob, who has just been created and selected, still gets
    // the default.
    s->GetClothing(6, &name, nullptr, "none", "grey");
    EXPECT_EQ(S(name), "none");
    // A slot that does not exist reads the defaults and stores nothing.
    s->GetClothing(7, &name, nullptr, "none", "grey");
    EXPECT_EQ(S(name), "none");
    s->SetClothing(-1, "hat", "blue", true);

    // The own waiter is not in use in this build: the model is always the default.
    s->SetModelName("robot");
    // Slot 1 is Bob's. The name is stored for him even though GetModelName() does not return it.
    EXPECT_EQ(OnDisk("model_name", 1), "robot");
    EXPECT_EQ(S(s->GetModelName()), "yoz");
    s->SetCurrentRestaurantByName("mydiner");
    EXPECT_FALSE(s->UseMyWaiter());

    s->SetOpponentClothing(2, "shirt", "blue");
    // A second call for the same opponent replaces both name and colour. Opponent 3 was never
    // dressed and reads the defaults.
    s->SetOpponentClothing(2, "vest", "green");
    str color;
    s->GetOpponentClothing(2, &name, &color, "none", "grey");
    EXPECT_EQ(S(name) + S(color), "vestgreen");
    s->GetOpponentClothing(3, &name, &color, "none", "grey");
    EXPECT_EQ(S(name) + S(color), "nonegrey");
    s->ClearOpponentClothing();
    s->GetOpponentClothing(2, &name, nullptr, "none", "grey");
    EXPECT_EQ(S(name), "none");
    s->mNewClothing.push_back("hat");
    s->ClearNewClothing();
    EXPECT_TRUE(s->mNewClothing.empty());
}

TEST_F(OptionsTest, DinersAreKeptPerPlayer) {
    TSettings* s = mSettings;
    EXPECT_EQ(s->GetNumMyDiners(), 0);
    EXPECT_EQ(S(s->GetMyDinerName()), "");
    EXPECT_FALSE(s->MyDinerChanged());
    s->CreateMyDiner("Lunch");
    s->CreateMyDiner("Supper");
    EXPECT_EQ(s->GetNumMyDiners(), 2);
    // A new diner is added at the end and becomes the current one, so the second has index 1.
    EXPECT_EQ(s->GetCurrentMyDinerIndex(), 1);
    EXPECT_TRUE(s->MyDinerChanged());
    s->SetCurrentMyDiner(0);
    EXPECT_EQ(S(s->GetMyDinerName()), "Lunch");
    EXPECT_FALSE(s->IsDinerNameInUse("Lunch"));
    EXPECT_TRUE(s->IsDinerNameInUse("Supper"));
    // Asking about a name must leave the current diner selected, whichever diners were looked at
    // for the answer.
    EXPECT_EQ(S(s->GetMyDinerName()), "Lunch");

    // Readings of absent attributes; the choices mark the diner unshared, the seating not.
    EXPECT_TRUE(s->GetMyDinerWallDecor());
    EXPECT_EQ(s->GetMyDinerLayout(), 0);
    EXPECT_EQ(s->GetMyDinerSeatLevel(), 0);
    s->ClearMyDinerChanged();
    EXPECT_FALSE(s->MyDinerChanged());
    s->SetMyDinerSeatLevel(2, true);
    EXPECT_FALSE(s->MyDinerChanged());
    s->SetMyDinerWallDecor(false, true);
    s->SetMyDinerLayout(3, true);
    s->SetMyDinerChoice(5, "redchairs", true);
    EXPECT_TRUE(s->MyDinerChanged());
    EXPECT_EQ(S(s->GetMyDinerChoice(5, "plain")), "redchairs");
    EXPECT_EQ(S(s->GetMyDinerChoice(6, "plain")), "plain");
    EXPECT_FALSE(s->MyDinerInitialized());
    s->InitializeMyDiner();
    EXPECT_TRUE(s->MyDinerInitialized());
    s->ChangeMyDinerName("Brunch");
    // Kept for two later checks: the identifier has to be the same after the restart, and it is
    // the file name of the diner's picture.
    std::string guid = S(s->GetMyDinerGUID());
    EXPECT_FALSE(guid.empty());

    // The document is stored as the player's "mydiners" and read back at selection.
    s = Restart();
    ASSERT_EQ(s->GetNumMyDiners(), 2);
    // The first diner is selected explicitly before its values are read back.
    s->SetCurrentMyDiner(0);
    EXPECT_EQ(S(s->GetMyDinerName()), "Brunch");
    EXPECT_EQ(S(s->GetMyDinerGUID()), guid);
    EXPECT_EQ(s->GetMyDinerSeatLevel(), 2);
    EXPECT_FALSE(s->GetMyDinerWallDecor());
    EXPECT_EQ(s->GetMyDinerLayout(), 3);
    EXPECT_TRUE(s->MyDinerInitialized());
    EXPECT_EQ(S(s->GetMyDinerChoice(5, "plain")), "redchairs");

    // The peer's diner while the own one is not shown.
    s->mUseOwnDiner = false;
    s->SetMyDinerLayout(7, true);
    s->SetMyDinerChoice(5, "bluechairs", true);
    EXPECT_EQ(s->GetMyDinerLayout(), 7);
    EXPECT_EQ(S(s->GetMyDinerChoice(5, "plain")), "bluechairs");
    EXPECT_EQ(S(s->GetMyDinerChoice(4, "plain")), "plain");
    s->mUseOwnDiner = true;
    EXPECT_EQ(s->GetMyDinerLayout(), 3);

    // Deleting takes the picture along and leaves no diner current.
    std::filesystem::path picture = S(TFile::mUserDir) + "/" + guid + ".jpg";
    std::ofstream(picture) << "jpeg";
    s->DeleteMyDiner();
    EXPECT_FALSE(std::filesystem::exists(picture));
    EXPECT_EQ(s->GetNumMyDiners(), 1);
    EXPECT_EQ(S(s->GetMyDinerName()), "");
    // One diner is left, so the random choice can only be "Supper". Restoring then returns to the
    // state before it, in which no diner was current.
    s->SetRandomMyDiner();
    EXPECT_EQ(S(s->GetMyDinerName()), "Supper");
    s->RestorePreviousMyDiner();
    EXPECT_EQ(S(s->GetMyDinerName()), "");
    EXPECT_FALSE(s->IsUGCDiner());

    // A second player has diners of their own; unreadable text gives none.
    s->CreateNewUser("Bob");
    EXPECT_EQ(s->GetNumMyDiners(), 0);
    s->mPrefs->SetStr("mydiners", "<<diner garbage", 1, true);
    // Selecting the player again reads the stored text afresh. Ann's remaining diner is still
    // there afterwards, so the unreadable text affected Bob alone.
    s->SetCurrentUser(1, true);
    EXPECT_EQ(s->GetNumMyDiners(), 0);
    s->SetCurrentUser(0, true);
    EXPECT_EQ(s->GetNumMyDiners(), 1);
}

TEST_F(OptionsTest, DefaultDinerNamesComeFromTheStringTable) {
    TSettings* s = mSettings;
    // Adds the two texts the default name is built from. %1% takes the player's name and %2% the
    // number.
    TPlatform::GetInstance()->GetStringTable()->MergeSheet(
        "<Workbook><Worksheet><Table>"
        "<Row><Cell><Data>defaultmydiner</Data></Cell><Cell><Data>%1%'s Diner</Data></Cell></Row>"
        "<Row><Cell><Data>defaultmydinernumber</Data></Cell>"
        "<Cell><Data>%1%'s Diner %2%</Data></Cell></Row>"
        "</Table></Worksheet></Workbook>");
    EXPECT_EQ(S(s->GetDefaultMyDinerName()), "Ann's Diner");
    s->CreateMyDiner("Ann's Diner");
    // The current diner's own name does not count.
    EXPECT_EQ(S(s->GetDefaultMyDinerName()), "Ann's Diner");
    // Making "x" current turns "Ann's Diner" into another diner's name, so it now counts as taken
    // and numbering starts at 2.
    s->CreateMyDiner("x");
    EXPECT_EQ(S(s->GetDefaultMyDinerName()), "Ann's Diner 2");
    s->CreateMyDiner("Ann's Diner 2");
    s->CreateMyDiner("y");
    EXPECT_EQ(S(s->GetDefaultMyDinerName()), "Ann's Diner 3");
    // Takes the numbers 3 to 49 as well. The search ends at 49, so with every name in use it still
    // returns "Ann's Diner 49" instead of going on to 50.
    for (int k = 3; k <= 49; ++k) {
        s->CreateMyDiner(str::getFormatted("Ann's Diner %d", k));
    }
    s->CreateMyDiner("z");
    EXPECT_EQ(S(s->GetDefaultMyDinerName()), "Ann's Diner 49");
}

TEST_F(OptionsTest, RunOnlySettingsDownloadsAndAnimations) {
    TSettings* s = mSettings;
    EXPECT_EQ(S(s->GetSessionSetting("disabledMP")), "");
    s->SetSessionSetting("disabledMP", "1");
    EXPECT_EQ(S(s->GetSessionSetting("disabledMP")), "1");
    // Session settings live in memory only and never reach the preferences file.
    EXPECT_EQ(OnDisk("disabledMP", 0), "<none>");

    mPlatform.WriteAsset("downloads/_default/clothing/hat.png", "png");
    mPlatform.WriteAsset("downloads/_default/restaurants/old.xml", "xml");
    // With false the files found are taken as already known. A later call with true marks what has
    // been added since, which is why the scarf is not new until then.
    s->UpdateDownloadedFiles(false);
    mPlatform.WriteAsset("downloads/pack/clothing/scarf.jpg", "jpg");
    EXPECT_FALSE(s->IsNewFile("downloads/pack/clothing/scarf.jpg", false));
    s->UpdateDownloadedFiles(true);
    EXPECT_FALSE(s->IsNewFile("downloads/_default/clothing/hat.png", false));
    EXPECT_TRUE(s->IsNewFile("downloads/pack/clothing/scarf.jpg", false));
    // With true as second argument the name is given without its extension, so "scarf" finds
    // "scarf.jpg". With false the whole name has to match.
    EXPECT_TRUE(s->IsNewFile("downloads/pack/clothing/scarf", true));
    EXPECT_FALSE(s->IsNewFile("downloads/pack/clothing/scarf", false));
    mPlatform.WriteAsset("downloads/pack/clothing/cap.png", "png");
    s->UpdateDownloadedFiles(true);
    EXPECT_TRUE(s->IsNewFile("downloads/pack/clothing/cap", true));
    // The dialog is due once for a folder with new files. Showing it does not take the mark off
    // the files, as the last check on cap.png proves.
    EXPECT_TRUE(s->ShowDownloadedDialog("clothing"));
    EXPECT_FALSE(s->ShowDownloadedDialog("clothing"));
    EXPECT_FALSE(s->ShowDownloadedDialog("restaurants"));
    EXPECT_TRUE(s->IsNewFile("downloads/pack/clothing/cap.png", false));
    s->mDownloadRequests.push_back(3);
    s->ResetClientDownloadRequests();
    EXPECT_TRUE(s->mDownloadRequests.empty());

    boost::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
    // PlayAnimation() calls a function of this name in the script of the sprite registered under
    // the given key. The frame number set by Wave shows whether the call arrived; the unknown key
    // "nobody" leaves it at 0.
    sprite->GetScript()->DoLuaString("function Wave() SetCurrentFrame(4) end", -1, 0);
    s->RegisterAnimation("waiter", sprite);
    s->PlayAnimation("nobody", "Wave");
    EXPECT_EQ(sprite->GetCurrentFrame(), 0);
    s->PlayAnimation("waiter", "Wave");
    EXPECT_EQ(sprite->GetCurrentFrame(), 4);
    // One reference is held here and one by the registry. Clearing the registry has to release its
    // own, or sprites would outlive their screen.
    EXPECT_EQ(sprite.use_count(), 2);
    s->ClearAllRegisteredAnimations();
    EXPECT_EQ(sprite.use_count(), 1);
}

}  // namespace
