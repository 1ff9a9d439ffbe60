// Every sound the level-play code loads, and the music, decoded from the asset folder by the
// engine's sound assets on a platform whose sound manager plays into nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "asset_checks.h"
#include "files/file.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "sound/sound.h"
#include "sound/sound_manager.h"
#include "sound/sound_output.h"
#include "support/manual_timer.h"
#include "support/test_support.h"

namespace {

// An output that takes the mixer and never pulls from it.
class TSilentOutput : public TSoundOutput {
public:
    bool Open(TSoundMixer*) override { return true; }
    void Close() override {}
    void Lock() override {}
    void Unlock() override {}
};

// These are bare names: EveryEffectDecodesAndIsShort adds "audio/sfx/" in front and ".ogg" behind,
// so an effect added here is held to that test's limits of 0.05 and 1 second.
std::vector<std::string> const kEffects = {
    "customer_ditch", "upgrade_flash", "closing_time", "turbulence", "dialog_up", "dialog_down",
    "sfx_seat_people_snd", "sfx_party_arrive_1_snd", "sfx_gain_heart_1", "cellphone_noise_1",
    "cellphone_noise_2", "teen_talking", "baby_cry", "bothsmooching1", "sfx_menu_down", "tip_1",
    "tip_2", "tip_3", "starstruck", "sfx_deliver_food_1_snd", "sfx_deliver_food_2_snd",
    "sfx_pencil_write_2", "highchair_deliver", "spill", "mop_spill", "table_drink",
    "chef_cook1", "chef_cook2", "sfx_food_ready_1_snd", "sfx_food_ready_2_snd",
    "sfx_pickup_food_1_snd", "sfx_dish_dropoff_1_snd", "sfx_dish_dropoff_2_snd",
    "sfx_dropoff_drinks_1", "sfx_dropoff_drinks_2", "camera1", "level_win", "level_lose",
    "expert", "keystroke2", "map_ui_bar",
    // The optional stations'.
    "sfx_get_drinks_1_snd", "highchair_pickup", "mop_pickup", "powerup_appear",
    "fireplace_activate"};

class PeopleSounds : public testing::Test {
protected:
    void SetUp() override {
        // Taken before the platform is built, because TearDown changes back to this folder
        // whatever the working directory has become by then.
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        for (char const* folder : {"user", "common", "desktop"}) {
            std::filesystem::create_directories(mRoot.Join(folder));
        }
        TPlatformFolders folders;
        // Sounds are read from the real source tree, while the user, common and desktop folders
        // lie in the temporary directory, so nothing a test writes there lands in the tree.
        folders.mResource = QZ_SOURCE_DIR;
        folders.mUser = mRoot.Join("user");
        folders.mCommon = mRoot.Join("common");
        folders.mDesktop = mRoot.Join("desktop");
        TPlatformData* data = new TPlatformData(folders, &mTimer);
        // The silent manager goes into the data before the platform takes it, and so before
        // InitSound. TearDown deletes the platform alone; the data, the manager and the output are
        // handed on as raw pointers.
        data->mSoundManager = new TSoundManager(new TSilentOutput);
        mPlatform = new TPlatform(data);
        ASSERT_TRUE(mPlatform->InitSound());
    }

    void TearDown() override {
        delete mPlatform;
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        // These are statics that outlive the fixture. Left alone, they would carry paths inside
        // this test's temporary directory into the next test of the process.
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    // Seconds of the decoded sound; -1 when it does not load.
    static double Seconds(std::string const& name, int type) {
        // The callers pass 1000 as the type for effects and 1001 for music; the mono check below
        // applies to both.
        boost::shared_ptr<TSound> sound = TSound::Get(str(name.c_str()), false, type);
        if (!sound || !sound->GetData()) {
            return -1;
        }
        TSoundData const& data = *sound->GetData();
        EXPECT_EQ(data.mChannels, 1) << name << " is not mono";
        // The length counts bytes, at two bytes a sample: 22050 bytes of mono at 44100 Hz give
        // 22050 / (2 * 1 * 44100) = 0.25 seconds.
        return double(data.mLength) / (2.0 * data.mChannels * data.mRate);
    }

    qztest::TempDir mRoot;
    qztest::ManualTimer mTimer;
    // Null until SetUp has built the platform, so that the delete in TearDown is harmless if SetUp
    // stops before that.
    TPlatform* mPlatform = nullptr;
    std::string mOldCwd;
};

TEST_F(PeopleSounds, EveryEffectDecodesAndIsShort) {
    testing::internal::CaptureStderr();
    for (std::string const& effect : kEffects) {
        double seconds = Seconds("audio/sfx/" + effect + ".ogg", 1000);
        // A sound that does not load comes back as -1, which fails this lower bound and passes the
        // upper one, so it is reported once and with the right message.
        EXPECT_GT(seconds, 0.05) << effect << " does not decode";
        EXPECT_LT(seconds, 1.0) << effect << " is longer than a second";
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("OGG file not found"),
              std::string::npos);
}

// The name fields click once per typed key: a click that outlasts a fast typist's keystroke
// runs into the next.
TEST_F(PeopleSounds, TheKeyClickIsShorterThanATenthOfASecond) {
    double seconds = Seconds("audio/sfx/keystroke2.ogg", 1000);
    EXPECT_GT(seconds, 0.0) << "keystroke2 does not decode";
    EXPECT_LT(seconds, 0.1);
}

TEST_F(PeopleSounds, TheMusicLoopsDecode) {
    EXPECT_GT(Seconds("audio/music/mainmenumusic.ogg", 1001), 4.0);
    EXPECT_GT(Seconds("audio/music/mpmusic.ogg", 1001), 4.0);
    for (std::string const& restaurant : assetcheck::kRestaurants) {
        SCOPED_TRACE(restaurant);
        // Restaurant folders are joined to the rest of the path without a separator, so entries of
        // kRestaurants have to end in a slash.
        EXPECT_GT(Seconds(restaurant + "audio/intro/music_intro.ogg", 1001), 2.0);
        int pieces = 0;
        for (auto const& entry : std::filesystem::directory_iterator(
                 std::string(QZ_SOURCE_DIR) + "/assets/" + restaurant + "audio/music")) {
            std::string name = entry.path().filename().string();
            // A piece's opening, named with "_intro.ogg", is neither measured nor counted, so it
            // cannot trip the four-second minimum or the count of two below.
            if (name.find(".ogg") != std::string::npos &&
                name.find("_intro.ogg") == std::string::npos) {
                EXPECT_GT(Seconds(restaurant + "audio/music/" + name, 1001), 4.0) << name;
                ++pieces;
            }
        }
        EXPECT_EQ(pieces, 2);
    }
}

// The tavern's drum, beaten by its noise generator, and its scripted bell's ring.
TEST_F(PeopleSounds, TheTavernsDrumAndBellDecode) {
    std::string const tavern = assetcheck::kRestaurants[1];
    for (char const* sound : {"audio/sfx/drum.ogg", "audio/sfx/bell.ogg"}) {
        double seconds = Seconds(tavern + sound, 1000);
        EXPECT_GT(seconds, 0.3) << sound << " does not decode";
        EXPECT_LT(seconds, 2.0) << sound;
    }
}

}  // namespace
