// The demo asset folder's effects, loaded through the file layer and run frame by frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/config.h"
#include "core/file.h"
#include "core/flat_file.h"
#include "core/lua_particle_system.h"
#include "core/particle_collection.h"
#include "core/platform.h"
#include "particle_test_support.h"
#include "sdl/platform_data.h"
#include "support/manual_timer.h"
#include "support/test_support.h"

namespace {

// Runs the effects on a platform whose resources are the demo's and whose user, common and desktop
// folders are one scratch folder. The file and config state is static and outlives a test, so
// TearDown resets it by hand.
class ParticleEffectsTest : public qztest::ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        mFolders.mResource = QZ_SOURCE_DIR;
        mFolders.mUser = mUser.Path();
        mFolders.mCommon = mUser.Path();
        mFolders.mDesktop = mUser.Path();
        // What the platform prints while starting is captured and dropped, so it is neither
        // checked nor shown.
        testing::internal::CaptureStderr();
        mPlatform = new TPlatform(new TPlatformData(mFolders, &mTimer));
        testing::internal::GetCapturedStderr();
    }

    void TearDown() override {
        // Deleted first, while the timer and folders it was given still exist.
        delete mPlatform;
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TFile::mIgnoredFiles.clear();
        TFlatFile::mFlatFiles.clear();
        TConfig::mConfigMap.clear();
        ParticleTest::TearDown();
    }

    // Runs frames of 16 ms for the given seconds; fails on any debug output.
    static void RunFor(TLuaParticleSystem& system, double seconds) {
        testing::internal::CaptureStderr();
        // Rounds up to whole frames: 0.016 seconds run one update, 0.5 seconds run 32, which is
        // 512 ms.
        for (int ms = 0; ms < seconds * 1000; ms += 16) {
            system.Update(16);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }

    qztest::TempDir mUser;
    TPlatformFolders mFolders;
    qztest::ManualTimer mTimer{1000};
    TPlatform* mPlatform = nullptr;
    std::string mOldCwd;
};

TEST_F(ParticleEffectsTest, CreditsSparklesRiseAndFade) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system, "fx/credits.lua"));
    EXPECT_EQ(system.GetCollection()->GetCapacity(), 320);
    RunFor(system, 0.016);
    EXPECT_EQ(Live(system), 40);
    RunFor(system, 12);
    // About 30 a second for 9 seconds each.
    EXPECT_GT(Live(system), 220);
    // Emission and expiry balance near 30 * 9 = 270. Staying under the capacity of 320 shows that
    // a full collection is not what limits the number.
    EXPECT_LT(Live(system), 320);
    for (float* r : system.GetCollection()->GetLiveList()) {
        EXPECT_LE(r[8], 0.85f + 1e-5f);
        EXPECT_GE(r[8], 0.0f);
        EXPECT_LT(r[1], 31.0f);           // never below where they start
        // Upwards is negative: nine seconds at 70 a second, with 11 to spare, put the limit at
        // -641.
        EXPECT_GT(r[1], -9 * 70.0f - 11);  // nor higher than the fastest can climb
        EXPECT_LT(std::abs(r[0]), 420.0f + 9 * 12.0f + 1);
    }
    EXPECT_FALSE(system.IsHalted());
}

TEST_F(ParticleEffectsTest, HeartsFollowTheGamesSwitch) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system, "fx/hearts.lua"));
    RunFor(system, 1);
    EXPECT_EQ(Live(system), 0);
    RunClean(system, "gEmitParticles = true;");
    RunFor(system, 2);
    EXPECT_GE(Live(system), 9);
    EXPECT_LE(Live(system), 13);
    RunClean(system, "gEmitParticles = false;");
    // Switching off stops new hearts but does not remove the live ones; they need this time to run
    // out.
    RunFor(system, 1.7);
    EXPECT_EQ(Live(system), 0);
}

TEST_F(ParticleEffectsTest, ConfettiFallsBackUnderGravity) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system, "fx/confetti.lua"));
    RunFor(system, 0.5);
    ASSERT_GT(Live(system), 40);
    // The pointer is read again after the next run, so this particle must stay alive and in place
    // until then.
    float* first = system.GetCollection()->GetLiveList().back();
    float rising = first[11];
    RunFor(system, 0.5);
    // The run really lasts 512 ms, so the speed changes by about 215 rather than 210; the
    // tolerance of 10 covers that.
    EXPECT_NEAR(first[11] - rising, 0.5f * 420, 10.0f);
    // The up vector is a unit vector turning with the chip.
    EXPECT_NEAR(first[2] * first[2] + first[3] * first[3], 1.0f, 1e-4f);
    RunClean(system, "gEmitParticles = false;");
    RunFor(system, 2.1);
    EXPECT_EQ(Live(system), 0);
}

}  // namespace
