// The game's Lua interface under Xvfb, since its heart-boost effects load their texture: the
// fresh state and its internal functions, the game clock, effects that end themselves or
// not, and shakes without a world.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "lua/script.h"
#include "stations/game_lua_api.h"
#include "stations_fixture.h"
#include "support/asset_files.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace qztest {
namespace {

// Records what the internal functions are and the stations announced to it.
char const kGameApi[] =
    "stations = {}\n"
    "yozs = {}\n"
    "loaded = true\n"
    "kinds = type(_Internal_Now) .. type(_Internal_StartShake) .. type(_Internal_EndShake) ..\n"
    "        type(_Internal_DoHeartBoost) .. type(_Internal_PlaySound)\n"
    "function CreateStation(id) stations[id] = true end\n"
    "function DestroyStation(id) stations[id] = nil end\n";

// An effect that stops emitting after `stopAfter` seconds (never when it is negative); its
// particles live 0.2 s.
std::string Effect(double stopAfter) {
    return "SetTexture(\"spark.png\")\n"
           "pAge = Allocate(1)\n"
           "SetNumParticles(10)\n"
           "pAge:Anim(pAge + fTimeScale(1))\n"
           "Anim(fExpire(fLess(0.2, pAge)))\n"
           "gEmitParticles = gEmitParticles or false\n"
           "local emit = NewParticleGenerator()\n"
           "local age = 0\n"
           "function Update(seconds)\n"
           "    if gEmitParticles then\n"
           "        CreateParticles(emit(20, seconds * 1000))\n"
           "        age = age + seconds\n"
           "        if " + std::to_string(stopAfter) + " >= 0 and age >= " +
           std::to_string(stopAfter) + " then gEmitParticles = false end\n"
           "    end\n"
           "end\n";
}

class GameLuaApi : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        mPlatform.WriteAsset("scripts/gameapi.lua", kGameApi);
        std::vector<TColor32> white(4 * 4, TColor32(0xffffffffu));
        mPlatform.WriteAsset("fx/spark.png", "");  // makes the folder
        ASSERT_TRUE(WritePng(mPlatform.AssetPath("fx/spark.png"), 4, 4, white));
        mApi = TGameLuaAPI::CreateInstance();
        ASSERT_NE(mApi, nullptr);
    }
    void TearDown() override {
        TGameLuaAPI::DestroyInstance();
        StationTest::TearDown();
    }

    double Global(char const* name) { return mApi->GetScript()->GetGlobalNumber(name); }
    std::string Text(char const* code) {
        TScript* script = mApi->GetScript();
        script->DoLuaString(code, -1, 1);
        return std::string(script->PopString().c_str());
    }

    // The pixels the effects light on a black 64 x 64 frame.
    int LitByEffects() {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 64, 64), TColor(0, 0, 0, 1),
                           boost::shared_ptr<TTexture>());
        EXPECT_TRUE(renderer->Begin2d());
        mApi->DrawOverlays();
        renderer->End2d();
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(64, 64);
        renderer->EndDraw(false);
        int lit = 0;
        for (TColor32 p : frame) {
            lit += p.Red() > 128 ? 1 : 0;
        }
        return lit;
    }

    TTestDisplay mDisplay{64, 64};
    TGameLuaAPI* mApi = nullptr;
};

TEST_F(GameLuaApi, ResetGivesAFreshStateWithTheInternalFunctions) {
    EXPECT_EQ(TGameLuaAPI::CreateInstance(), mApi);
    EXPECT_EQ(mApi->GetScript(), nullptr);
    EXPECT_EQ(mApi->GetGameData(), nullptr);
    mApi->Reset();
    ASSERT_NE(mApi->GetScript(), nullptr);
    EXPECT_EQ(Text("return tostring(loaded)"), "true");
    EXPECT_EQ(Text("return kinds"), "functionfunctionfunctionfunctionfunction");

    mApi->GetScript()->DoLuaString("leftover = 5", -1, 0);
    {
        TPlainStation station;
        EXPECT_EQ(Text("return tostring(stations[0])"), "true");
    }
    EXPECT_EQ(Text("return tostring(stations[0])"), "nil");
    mApi->Reset();
    EXPECT_EQ(Global("leftover"), 0);
    EXPECT_EQ(Text("return tostring(loaded)"), "true");
}

TEST_F(GameLuaApi, NowIsTheGameClock) {
    mApi->Reset();
    gSettings->mGameClock.SetTime(12345);
    EXPECT_EQ(Text("return tostring(_Internal_Now())"), "12345");
    gSettings->mGameClock.SetTime(40000);
    EXPECT_EQ(Text("return tostring(_Internal_Now())"), "40000");
}

TEST_F(GameLuaApi, AnErrorInTheGameScriptLeavesTheInterfaceRunning) {
    mPlatform.WriteAsset("scripts/gameapi.lua", "loaded = true\nerror('broken')\n");
    testing::internal::CaptureStderr();
    mApi->Reset();
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("broken"), std::string::npos) << out;
    ASSERT_NE(mApi->GetScript(), nullptr);
    EXPECT_EQ(Text("return type(_Internal_Now)"), "function");
    { TPlainStation unheard; }  // CreateStation is missing: Lua reports, the station lives
}

TEST_F(GameLuaApi, AHeartBoostEndsWithItsLastParticleAfterItsScriptStopsEmitting) {
    mApi->Reset();
    mPlatform.WriteAsset("fx/heartboost.lua", Effect(0.3));
    mApi->GetScript()->DoLuaString("_Internal_DoHeartBoost(20, 30)", -1, 0);
    mApi->DoHeartBoost(40, 50);
    ASSERT_EQ(mApi->GetHeartBoostCount(), 2u);
    // 10 steps of 32 ms make 320 ms: both have stopped emitting, their particles still fly.
    for (int i = 0; i < 10; ++i) {
        mApi->Update(32);
    }
    EXPECT_EQ(mApi->GetHeartBoostCount(), 2u);
    EXPECT_GT(LitByEffects(), 0) << "the stopped effects still draw their particles";
    // Both emitted together and go together once the last particle has died, within the
    // particles' 0.2 s.
    int steps = 0;
    while (mApi->GetHeartBoostCount() == 2u && steps < 1000) {
        mApi->Update(32);
        ++steps;
    }
    EXPECT_EQ(mApi->GetHeartBoostCount(), 0u);
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, 8);
}

TEST_F(GameLuaApi, AHeartBoostThatNeverStopsStaysAndDraws) {
    mApi->Reset();
    mPlatform.WriteAsset("fx/heartboost.lua", Effect(-1));
    mApi->DoHeartBoost(32, 32);
    for (int i = 0; i < 100; ++i) {
        mApi->Update(32);
    }
    EXPECT_EQ(mApi->GetHeartBoostCount(), 1u);

    // The one left draws its particles about its point.
    EXPECT_GT(LitByEffects(), 0);

    // A Reset keeps the effects: they belong to the interface, not to its Lua state.
    mApi->Reset();
    EXPECT_EQ(mApi->GetHeartBoostCount(), 1u);
}

TEST_F(GameLuaApi, AMissingEffectIsDroppedAndAMissingSoundPlaysNothing) {
    mApi->Reset();
    testing::internal::CaptureStderr();
    mApi->DoHeartBoost(1, 2);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("fx/heartboost.lua"), std::string::npos) << out;
    // Kept, it would never stop emitting and live as long as the interface.
    EXPECT_EQ(mApi->GetHeartBoostCount(), 0u);
    testing::internal::CaptureStderr();
    mApi->PlaySoundA("sounds/nothing.ogg");
    mApi->GetScript()->DoLuaString("_Internal_PlaySound('sounds/none.ogg')", -1, 0);
    testing::internal::GetCapturedStderr();
    mApi->GetScript()->DoLuaString("_Internal_StartShake() _Internal_EndShake()", -1, 0);
    mApi->StartShake();
    mApi->EndShake();
}

}  // namespace
}  // namespace qztest
