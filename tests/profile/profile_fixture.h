// The profile's test bed: a running platform over scratch folders (the store is the real
// "user:prefs.dat" below them), a timer moved by hand, the real sound manager on SDL's dummy
// driver, a root screen, and helpers to restart the profile and to read the store as the next
// start would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/prefs.h"
#include "frontend/text_drop_button.h"
#include "levels/restaurant_info.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "online/hiscores.h"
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

    // Writes a restaurant folder of the built-in pack with its "info.xml" and reads the
    // catalogue again. Restaurants come out in the order they are added.
    TRestaurantSetup* AddRestaurant(char const* name, char const* table, bool locked = false,
                                    char const* lockRestaurant = "") {
        std::string xml = std::string("<restaurant><file>") + name + "</file><id>" +
                          std::to_string(++mRestaurantsAdded) + "</id><lock default=\"" +
                          (locked ? "1" : "0") + "\" restaurant=\"" + lockRestaurant +
                          "\"/><score table=\"" + table + "\"/></restaurant>";
        mPlatform.WriteAsset(std::string("downloads/_default/restaurants/") + name + "/info.xml",
                             xml);
        TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
        catalogue->ParseRestaurants();
        return catalogue->GetRestaurant(name);
    }

    static std::string S(str const& s) { return s.c_str() ? s.c_str() : ""; }

    TTestPlatform mPlatform;
    ManualTimer mTimer{5000};
    TScreen* mScreen = nullptr;
    int mRestaurantsAdded = 0;
};

}  // namespace qztest
