// The fades' arithmetic on the window test bed, driven by the hand-moved platform timer: a
// timed fade made by a script clears linearly over its length and then pops the top modal
// window; "SetFade" reaches the newest fade window and nothing once that window is gone.
#include <gtest/gtest.h>

#include "frontend/game_window_types.h"
#include "frontend/screen_fade.h"
#include "ui/window_fixture.h"

namespace {

class FadeTest : public qztest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterGameWindowTypes();
    }

    // A modal window holding what the Lua text makes.
    TModalWindow* Open(char const* name, char const* lua) {
        TModalWindow* modal = new TModalWindow();
        modal->SetName(name);
        mManager->PushModal(modal);
        mManager->DoLuaString(modal, lua);
        return modal;
    }
    void Step(unsigned ms) {
        mTimer.Advance(ms);
        Send(TEvent::kIdle);
    }
    lua_State* L() { return Script()->GetState(); }
};

TEST_F(FadeTest, ATimedFadeClearsOverItsLengthThenPopsTheTopModal) {
    TModalWindow* modal =
        Open("fadein", "MakeDialog({ TimedFade({ name = 'fade', length = 2 }) })");
    TTimedFade* fade = TWindow::GetCast<TTimedFade>(modal->GetChildWindow("fade", -1));
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->GetFade(), 1.0f);  // black from the start
    Step(TTimedFade::kStepMs);               // the first step starts the clock
    EXPECT_FLOAT_EQ(fade->GetFade(), 1.0f);
    Step(1000);
    EXPECT_FLOAT_EQ(fade->GetFade(), 0.5f);
    Step(500);
    EXPECT_FLOAT_EQ(fade->GetFade(), 0.25f);
    EXPECT_EQ(mManager->GetTopModalWindow(), modal);
    Step(500);
    EXPECT_NE(mManager->GetTopModalWindow(), modal);
}

TEST_F(FadeTest, ATimedFadeOfNoLengthPopsAtItsSecondStep) {
    for (char const* length : {"0", "-3"}) {
        TModalWindow* modal =
            Open("fadein", (std::string("MakeDialog({ TimedFade({ name = 'fade', length = ") +
                            length + " }) })")
                               .c_str());
        Step(TTimedFade::kStepMs);
        EXPECT_EQ(mManager->GetTopModalWindow(), modal) << length;
        Step(TTimedFade::kStepMs);
        EXPECT_NE(mManager->GetTopModalWindow(), modal) << length;
    }
}

TEST_F(FadeTest, SetFadeReachesTheNewestFadeWindowAndNothingOnceItIsGone) {
    TModalWindow* modal = Open("game", "MakeDialog({ ScreenFade({ name = 'first' }), "
                                       "ScreenFade({ name = 'second' }) })");
    auto* first = TWindow::GetCast<TScreenFade>(modal->GetChildWindow("first", -1));
    auto* second = TWindow::GetCast<TScreenFade>(modal->GetChildWindow("second", -1));
    ASSERT_TRUE(first && second);
    EXPECT_FLOAT_EQ(first->GetFade(), 0.0f);
    ASSERT_EQ(luaL_dostring(L(), "SetFade(0.25)"), 0);
    EXPECT_FLOAT_EQ(second->GetFade(), 0.25f);
    EXPECT_FLOAT_EQ(first->GetFade(), 0.0f);

    modal->OrphanChild(second);
    delete second;
    testing::internal::CaptureStderr();
    ASSERT_EQ(luaL_dostring(L(), "SetFade(0.75)"), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_FLOAT_EQ(first->GetFade(), 0.0f);
}

// The refresh task sits on the platform's texture-refresh list while the window lives.
class TFadeProbe : public TScreenFade {
public:
    TScreenFadeRefresh* Refresh() const { return mRefresh; }
};

TEST_F(FadeTest, TheRefreshTaskIsListedWhileTheWindowLives) {
    TFadeProbe* fade = new TFadeProbe();
    TScreenFadeRefresh* refresh = fade->Refresh();
    ASSERT_NE(refresh, nullptr);
    EXPECT_TRUE(mPlatform->OrphanTextureRefreshListener(refresh));
    mPlatform->AdoptTextureRefreshListener(refresh);
    delete fade;
    EXPECT_FALSE(mPlatform->OrphanTextureRefreshListener(refresh));
}

}  // namespace
