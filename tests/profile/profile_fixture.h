// The profile's test bed: a running platform over scratch folders (the store is the real
// "user:prefs.dat" below them), a timer moved by hand, the real sound manager on SDL's dummy
// driver, a root screen, and helpers to restart the profile and to read the store as the next
// start would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/prefs.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "profile/stand_ins.h"
#include "sound/sound_manager.h"
#include "support/manual_timer.h"
#include "support/test_platform.h"
#include "ui/screen.h"
#include "ui/window_manager.h"

namespace qztest {

// Twelve characters of the Base64 alphabet, as the game sets before the profile exists.
constexpr char kTestKey[] = "Qz0Prefs9Key";

class ProfileTest : public testing::Test {
protected:
    void SetUp() override {
        TPlatform::SetConfig(TPlatform::kEncryptionKey, kTestKey);
        ASSERT_TRUE(mPlatform.Get()->InitSound());
        mScreen = new TScreen();
        Windows()->SetScreen(mScreen);
        mScreen->SetName("rootscreen");
    }

    void TearDown() override {
        TSettings::DeleteSettings();
        TRestaurantInfo::Release();
    }

    TSettings* Create() { return TSettings::CreateSettings(); }
    // Ends the profile (as the game's shutdown does) and makes a new one over the same store.
    TSettings* Restart() {
        TSettings::DeleteSettings();
        return TSettings::CreateSettings();
    }

    static TWindowManager* Windows() { return TPlatform::GetInstance()->GetWindowManager(); }
    static TSoundManager* Sound() { return TPlatform::GetInstance()->GetSoundManager(); }

    // A value as the file on disk holds it now; "<none>" when the key is absent.
    static std::string OnDisk(char const* key, int user) {
        TPrefs prefs(false);
        std::string value = prefs.GetStr(key, "<none>", user).c_str();
        return value;
    }
    static unsigned UsersOnDisk() {
        TPrefs prefs(false);
        return prefs.GetNumUsers();
    }

    // Adds a catalogue entry (the catalogue is empty until a test fills it).
    static TRestaurantSetup* AddRestaurant(char const* name, char const* table, bool locked = false,
                                           char const* lockRestaurant = "") {
        TRestaurantSetup* entry = new TRestaurantSetup();
        entry->mName = name;
        entry->mFolder = str("restaurants/") + name;
        entry->mScoreTable = table;
        entry->mLocked = locked;
        entry->mLockRestaurant = lockRestaurant;
        TRestaurantInfo::GetInstance()->mRestaurants.push_back(entry);
        return entry;
    }

    static std::string S(str const& s) { return s.c_str() ? s.c_str() : ""; }

    TTestPlatform mPlatform;
    ManualTimer mTimer{5000};
    TScreen* mScreen = nullptr;
};

}  // namespace qztest
