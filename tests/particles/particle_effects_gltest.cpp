// The demo asset folder's effects on a real window: loaded through the file layer with their
// sprites, run frame by frame, and drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "files/file.h"
#include "files/flat_file.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "particles/2d_particle_renderer.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "support/manual_timer.h"
#include "support/particle_test_support.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace {

// Runs each effect on a platform and an 800 by 600 display that SetUp builds and TearDown takes
// apart again. A test loads a description with InitClean, steps it with RunFor, flips its Lua
// switch with RunClean, and then reads the live records or the drawn pixels. The platform and the
// file classes keep static state and the process has a single working directory, so SetUp must
// note the directory before it builds the platform, and TearDown must restore and clear everything
// before the next test starts.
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
        // Whatever the platform prints while it starts is captured and dropped, so it stays out of
        // the test log. The capture has to end here, because RunFor opens one of its own.
        testing::internal::CaptureStderr();
        mPlatform = new TPlatform(new TPlatformData(mFolders, &mTimer));
        testing::internal::GetCapturedStderr();
        mDisplay.reset(new qztest::TTestDisplay(800, 600));
    }

    // Undoes SetUp in reverse: the display goes before the platform it was created after, and the
    // base class comes last. The platform is deleted here by hand, while mTimer, whose address it
    // was given, still exists.
    void TearDown() override {
        mDisplay.reset();
        delete mPlatform;
        // A failed return is recorded without stopping, so the static state below is still
        // cleared.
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
        // The frame count rounds up: 0.016 s is one frame, while 0.5 s is 32 frames, or 512 ms.
        for (int ms = 0; ms < seconds * 1000; ms += 16) {
            system.Update(16);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }

    // A system whose renderer is missing or of another type yields a default TVec2, so the
    // caller's size check decides instead of a null pointer being followed.
    static TVec2 TextureSize(TLuaParticleSystem& system) {
        auto* renderer = dynamic_cast<T2dParticleRenderer*>(system.GetRenderer());
        return renderer ? renderer->GetTextureSize() : TVec2();
    }

    std::unique_ptr<qztest::TTestDisplay> mDisplay;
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
    // The sprite is found beside the description.
    EXPECT_EQ(TextureSize(system).x, 32.0f);
    EXPECT_EQ(TextureSize(system).y, 32.0f);
    // Exactly one frame, so the 40 particles are the opening burst alone.
    RunFor(system, 0.016);
    EXPECT_EQ(Live(system), 40);
    RunFor(system, 12);
    // About 30 a second for 9 seconds each.
    EXPECT_GT(Live(system), 220);
    EXPECT_LT(Live(system), 320);
    // In a record, floats 0 and 1 are the position, with y growing downwards, 4 is the scale and 8
    // the alpha.
    for (float* r : system.GetCollection()->GetLiveList()) {
        EXPECT_LE(r[8], 0.85f + 1e-5f);
        EXPECT_GE(r[8], 0.0f);
        EXPECT_LT(r[1], 31.0f);           // never below where they start
        EXPECT_GT(r[1], -9 * 70.0f - 11);  // nor higher than the fastest can climb
        EXPECT_LT(std::abs(r[0]), 420.0f + 9 * 12.0f + 1);
    }
    EXPECT_FALSE(system.IsHalted());
}

TEST_F(ParticleEffectsTest, HeartsFollowTheGamesSwitch) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system, "fx/hearts.lua"));
    RunFor(system, 1);
    // The effect must stay empty until the switch is set, so the counts below come from the switch
    // alone.
    EXPECT_EQ(Live(system), 0);
    RunClean(system, "gEmitParticles = true;");
    RunFor(system, 2);
    EXPECT_GE(Live(system), 9);
    EXPECT_LE(Live(system), 13);
    RunClean(system, "gEmitParticles = false;");
    RunFor(system, 1.7);
    EXPECT_EQ(Live(system), 0);
}

TEST_F(ParticleEffectsTest, ConfettiFallsBackUnderGravity) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system, "fx/confetti.lua"));
    EXPECT_EQ(TextureSize(system).x, 16.0f);
    RunFor(system, 0.5);
    ASSERT_GT(Live(system), 40);
    // New particles join at the front, so the back is the oldest. The pointer stays on the same
    // record through the next run, but the comparison needs that particle to live that long, since
    // an expired record is reused first.
    float* first = system.GetCollection()->GetLiveList().back();
    float rising = first[11];
    RunFor(system, 0.5);
    // Float 11 lies past the renderer's ten, in the effect's own members. RunFor's 32 frames last
    // 512 ms, so a gain of 420 a second gives about 215, inside the 210 ± 10 allowed.
    EXPECT_NEAR(first[11] - rising, 0.5f * 420, 10.0f);
    // The up vector is a unit vector turning with the chip.
    EXPECT_NEAR(first[2] * first[2] + first[3] * first[3], 1.0f, 1e-4f);
    RunClean(system, "gEmitParticles = false;");
    RunFor(system, 2.1);
    EXPECT_EQ(Live(system), 0);
}

// The demo's effects and the scene's smoke, switched on again and again, leave the same
// particles as checked programs as on the general machine, frame by frame and bit for bit.
TEST_F(ParticleEffectsTest, EffectsRunAsCheckedProgramsAsOnTheGeneralMachine) {
    char const* const effects[] = {
        "fx/heartboost.lua", "fx/hearts.lua", "fx/confetti.lua", "fx/flowers.lua",
        "fx/credits.lua", "downloads/_default/restaurants/prehistoric/fx/smoke.lua",
        "fx/celebrity.lua", "fx/flirtleft.lua", "fx/flirtright.lua", "fx/flirtup.lua",
        "fx/flirtdown.lua"};
    for (char const* effect : effects) {
        qztest::TTwinSystems twins;
        ASSERT_TRUE(twins.Init(effect)) << effect;
        ASSERT_GT(twins.mChecked.GetFrameStream().size(), 0u) << effect;
        int most = 0;
        for (int frame = 0; frame < 300; ++frame) {
            // Seven switchings, at frames 0, 45 and so on up to 270.
            if (frame % 45 == 0) {
                ASSERT_TRUE(twins.Lua("gEmitParticles = true")) << effect;
            }
            // Mixing 32 ms and 16 ms steps compares the two machines under uneven frame times too.
            ASSERT_TRUE(twins.Update(frame % 3 == 0 ? 32 : 16)) << effect << ", frame " << frame;
            most = std::max(most, Live(twins.mChecked));
        }
        // Two empty pools would also agree, so the effect must have had particles to compare.
        EXPECT_GT(most, 5) << effect;
        // A program that is not runnable falls back to the general machine, and the twins would
        // then match without testing anything.
        EXPECT_TRUE(twins.mChecked.GetCreationProgram().IsRunnable()) << effect;
        EXPECT_TRUE(twins.mChecked.GetFrameProgram().IsRunnable()) << effect;
        EXPECT_FALSE(twins.mChecked.IsHalted()) << effect;
    }
}

// The three effects in one frame over the game's cream floor, saved for a look.
TEST_F(ParticleEffectsTest, EffectsDrawTheirSprites) {
    TLuaParticleSystem credits(nullptr);
    TLuaParticleSystem hearts(nullptr);
    TLuaParticleSystem confetti(nullptr);
    ASSERT_TRUE(InitClean(credits, "fx/credits.lua"));
    ASSERT_TRUE(InitClean(hearts, "fx/hearts.lua"));
    ASSERT_TRUE(InitClean(confetti, "fx/confetti.lua"));
    RunClean(hearts, "gEmitParticles = true;");
    RunFor(credits, 6);
    RunFor(hearts, 1.5);
    RunFor(confetti, 1.2);

    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    // The dark upper half lies behind the rising credits and the cream lower half behind the
    // hearts, so each sprite contrasts with its background.
    renderer->FillRect(TURect(0, 0, 800, 300), TColor(0.18f, 0.16f, 0.15f, 1),
                       boost::shared_ptr<TTexture>());
    renderer->FillRect(TURect(0, 300, 800, 600), TColor(0.96f, 0.92f, 0.85f, 1),
                       boost::shared_ptr<TTexture>());
    ASSERT_TRUE(renderer->Begin2d());
    credits.Draw(TVec3(400, 300, 0));
    hearts.Draw(TVec3(200, 480, 0));
    confetti.Draw(TVec3(560, 590, 0));
    renderer->End2d();
    EXPECT_TRUE(qztest::TTestDisplay::SaveFrame("particle_effects.png", 800, 600));

    // Something of each was drawn where its particles are.
    int lit = 0;
    for (float* r : credits.GetCollection()->GetLiveList()) {
        // Only nearly opaque, nearly full-size sparkles are sampled, as faint ones might not stand
        // out from the floor.
        if (r[8] > 0.8f && r[4] > 0.9f) {
            TColor32 pixel = qztest::TTestDisplay::Pixel(int(400 + r[0]), int(300 + r[1]));
            // The dark floor's red is about 46, so a pixel counts as lit above about 86.
            lit += pixel.Red() > 0.18f * 255 + 40 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 0);
    TColor32 cream(246, 235, 217, 255);
    int heartsSeen = 0;
    for (float* r : hearts.GetCollection()->GetLiveList()) {
        if (r[8] > 0.9f) {
            TColor32 pixel = qztest::TTestDisplay::Pixel(int(200 + r[0]), int(480 + r[1]));
            // The cream floor's blue is 217, so a heart shows where blue falls below 157.
            heartsSeen += pixel.Blue() < cream.Blue() - 60 ? 1 : 0;
        }
    }
    EXPECT_GT(heartsSeen, 0);
    // The frame is closed only after it has been saved and its pixels read.
    renderer->EndDraw(true);
}

}  // namespace
