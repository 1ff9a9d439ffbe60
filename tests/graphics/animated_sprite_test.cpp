// Animated sprites driven by their Lua state on a running platform whose task list is run by
// hand on a hand-driven timer. These sprites have no texture: their functions are defined
// through GetScript, so the library and the sprite's bound globals are exercised alone.
#include "graphics/animated_sprite.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "lua/script.h"
#include "platform/platform.h"
#include "support/manual_timer.h"
#include "support/test_platform.h"

namespace {

typedef boost::shared_ptr<TAnimatedSprite> TAnimRef;

std::string Logged(std::function<void()> const& steps) {
    testing::internal::CaptureStderr();
    steps();
    return testing::internal::GetCapturedStderr();
}

// The global as text ("nil" when unset), read raw from a state.
std::string GlobalIn(lua_State* L, char const* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    char const* text = lua_tostring(L, -1);
    std::string value = text                  ? text
                        : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                               : lua_typename(L, lua_type(L, -1));
    lua_pop(L, 1);
    return value;
}

std::string Global(TAnimRef const& sprite, char const* name) {
    return GlobalIn(sprite->GetScript()->GetState(), name);
}

class AnimatedSpriteTest : public testing::Test {
protected:
    // Runs Lua text in the sprite's state (building it when there is none).
    static void Define(TAnimRef const& sprite, char const* text) {
        std::string log = Logged([&] { sprite->GetScript()->DoLuaString(text, -1, 0); });
        EXPECT_EQ(log, "") << text;
    }

    // Moves the timer on and runs one idle pass of the platform task list.
    void Pass(unsigned ms) {
        mTimer.Advance(ms);
        mPlatform.Get()->GetTaskList()->DoAll(TTask::kContextIdle);
    }

    qztest::TTestPlatform mPlatform;
    qztest::ManualTimer mTimer{1000};
};

TEST_F(AnimatedSpriteTest, StateHoldsTheLibraryAndTheBoundGlobals) {
    TAnimRef sprite = TAnimatedSprite::Create(0);
    EXPECT_STREQ(sprite->GetTypeName(), "TAnimatedSprite");
    EXPECT_TRUE(sprite->IsKindOf(TSprite::ClassId()));
    EXPECT_TRUE(sprite->GetCast<TAnimatedSprite>());
    EXPECT_FALSE(TSprite::Create(0)->GetCast<TAnimatedSprite>());
    EXPECT_EQ(sprite->GetCurrentFrame(), 0);
    EXPECT_EQ(sprite->GetNumFrames(), 1);

    TScript* root = sprite->GetScript();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(sprite->GetScript(), root);
    lua_State* L = root->GetState();
    for (char const* name :
         {"SetCurrentFrame", "WaitLuaNextFrame", "Die", "Pause", "IsPlaying", "Load", "GetScript",
          "SetAlpha", "SetLayer", "RemoveSprite", "Random", "delay", "pause", "showFrame",
          "fadeout", "fadein", "setAlpha", "frames", "loop", "run", "die", "halt", "isPlaying",
          "endReferences", "stop", "random", "DumpTable"}) {
        EXPECT_EQ(GlobalIn(L, name), "function") << name;
    }
    EXPECT_EQ(GlobalIn(L, "alpha"), "1");
    EXPECT_EQ(GlobalIn(L, "alphadelta"), "0");
    EXPECT_EQ(GlobalIn(L, "alphacount"), "0");
    // The frame delay belongs to the library alone.
    EXPECT_EQ(GlobalIn(L, "framedelay"), "nil");

    // Each bound global reaches this sprite; numbers arrive truncated.
    TAnimRef parent = TAnimatedSprite::Create(0);
    parent->AddChild(sprite);
    Define(sprite,
           "SetCurrentFrame(2.9) SetLayer(3) setAlpha(0.5) "
           "script = GetScript() loaded = Load('nothing', '', '') RemoveSprite()");
    EXPECT_EQ(sprite->GetCurrentFrame(), 2);
    EXPECT_EQ(sprite->GetLayer(), 3);
    EXPECT_FLOAT_EQ(sprite->mDrawSpec.mAlpha, 0.5f);
    EXPECT_EQ(GlobalIn(L, "alpha"), "0.5");
    EXPECT_EQ(GlobalIn(L, "script"), "");
    EXPECT_EQ(GlobalIn(L, "loaded"), "false");
    EXPECT_FALSE(sprite->GetAnimatedTexture());
    EXPECT_EQ(sprite->GetParent(), nullptr);
    EXPECT_TRUE(parent->GetChildren().empty());

    // Below -1 is ignored; -1 is no frame.
    sprite->SetCurrentFrame(-2);
    EXPECT_EQ(sprite->GetCurrentFrame(), 2);
    sprite->SetCurrentFrame(-1);
    EXPECT_EQ(sprite->GetCurrentFrame(), -1);
}

TEST_F(AnimatedSpriteTest, FrameListsShowOneBasedFramesForTheFrameDelay) {
    TAnimRef sprite = TAnimatedSprite::Create(0);
    Define(sprite,
           "function Walk() delay(25) frames{3, 1, 2} done = true end "
           "function Plain() frames{1, 2} end "
           "function Twice() delay(10) loop(2, {4, 5}) end");

    // Until a delay is set a frame shows for 16 ms.
    sprite->Play("Plain");
    EXPECT_EQ(sprite->GetCurrentFrame(), 0);
    Pass(15);
    EXPECT_EQ(sprite->GetCurrentFrame(), 0);
    Pass(1);
    EXPECT_EQ(sprite->GetCurrentFrame(), 1);

    // The first frame shows within Play; each later one a frame delay after the previous.
    sprite->Play("Walk");
    EXPECT_EQ(sprite->GetCurrentFrame(), 2);
    EXPECT_TRUE(sprite->IsPlaying(0));
    EXPECT_EQ(sprite->GetScript(), sprite->GetData()->mThread);
    Pass(24);
    EXPECT_EQ(sprite->GetCurrentFrame(), 2);
    Pass(1);
    EXPECT_EQ(sprite->GetCurrentFrame(), 0);
    Pass(25);
    EXPECT_EQ(sprite->GetCurrentFrame(), 1);
    EXPECT_EQ(Global(sprite, "done"), "nil");
    Pass(25);
    EXPECT_EQ(Global(sprite, "done"), "true");
    EXPECT_FALSE(sprite->IsPlaying(0));
    EXPECT_EQ(Global(sprite, "count"), "3");
    EXPECT_EQ(Global(sprite, "frame"), "2");

    // A late pass does not catch up: the animation slows down instead.
    sprite->Play("Twice");
    std::vector<int> shown{sprite->GetCurrentFrame()};
    Pass(35);
    shown.push_back(sprite->GetCurrentFrame());
    for (int i = 0; i < 3; ++i) {
        Pass(10);
        shown.push_back(sprite->GetCurrentFrame());
    }
    EXPECT_EQ(shown, (std::vector<int>{3, 4, 3, 4, 4}));
    EXPECT_FALSE(sprite->IsPlaying(0));

}

TEST_F(AnimatedSpriteTest, FadesStepAlphaOnTheFramesThatFollow) {
    struct Case {
        char const* body;
        std::vector<float> alphas;  // after Play, then after each 10 ms pass
    };
    Case const cases[] = {
        {"fadeout(4) frames{1, 1, 1, 1}", {0.75f, 0.5f, 0.25f, 0.0f}},
        {"setAlpha(0) fadein(2) frames{1, 1, 1}", {0.5f, 1.0f, 1.0f}},
        // Waits that show no listed frame leave the fade where it is.
        {"fadeout(2) pause(10) showFrame() frames{1, 1, 1}", {1.0f, 1.0f, 0.5f, 0.0f, 0.0f}},
        // Steps are measured from the alpha at the call.
        {"setAlpha(0.5) fadeout(2) frames{1, 1}", {0.25f, 0.0f}},
    };
    for (Case const& c : cases) {
        TAnimRef sprite = TAnimatedSprite::Create(0);
        Define(sprite, ("function Fade() delay(10) " + std::string(c.body) + " end").c_str());
        sprite->Play("Fade");
        std::vector<float> alphas{sprite->mDrawSpec.mAlpha};
        while (alphas.size() < c.alphas.size()) {
            Pass(10);
            alphas.push_back(sprite->mDrawSpec.mAlpha);
        }
        EXPECT_EQ(alphas, c.alphas) << c.body;
        Pass(10);
        EXPECT_FALSE(sprite->IsPlaying(0)) << c.body;
        EXPECT_EQ(Global(sprite, "alphacount"), "0") << c.body;
        EXPECT_EQ(Global(sprite, "alphadelta"), "0") << c.body;
    }
}

TEST_F(AnimatedSpriteTest, HeldAnimationWaitsUntilContinuedOneMillisecondLater) {
    TAnimRef sprite = TAnimatedSprite::Create(0);
    Define(sprite,
           "function Walk() delay(10) frames{1, 2, 3} end "
           "function Wait() frames{1} WaitLuaNextFrame() step = 2 end "
           "function Idle() step = 1 pause() step = 2 pause(30) step = 3 end");

    // halt from outside the coroutine holds it between frames; it still counts as playing.
    sprite->Play("Walk");
    sprite->GetScript()->DoLuaString("halt()", -1, 0);
    Pass(500);
    EXPECT_EQ(sprite->GetCurrentFrame(), 0);
    EXPECT_TRUE(sprite->IsPlaying(0));
    sprite->Pause(false, -1);
    Pass(0);
    EXPECT_EQ(sprite->GetCurrentFrame(), 0);
    Pass(1);
    EXPECT_EQ(sprite->GetCurrentFrame(), 1);
    sprite->GetScript()->DoLuaString("stop()", -1, 0);
    Pass(100);
    EXPECT_EQ(sprite->GetCurrentFrame(), 1);
    sprite->Pause(false, 0);
    Pass(1);
    EXPECT_EQ(sprite->GetCurrentFrame(), 2);

    // A wait without a time holds the coroutine from inside.
    sprite->Play("Wait");
    Pass(16);
    Pass(1000);
    EXPECT_EQ(Global(sprite, "step"), "nil");
    EXPECT_TRUE(sprite->IsPlaying(0));
    sprite->Pause(false, 0);
    Pass(1);
    EXPECT_EQ(Global(sprite, "step"), "2");
    EXPECT_FALSE(sprite->IsPlaying(0));

    // pause() with no value waits 0 ms: the next pass continues it.
    sprite->Play("Idle");
    EXPECT_EQ(Global(sprite, "step"), "1");
    Pass(0);
    EXPECT_EQ(Global(sprite, "step"), "2");
    Pass(29);
    EXPECT_EQ(Global(sprite, "step"), "2");
    Pass(1);
    EXPECT_EQ(Global(sprite, "step"), "3");
}

TEST_F(AnimatedSpriteTest, PauseAndIsPlayingReachAnimatedChildrenByDepth) {
    TAnimRef parent = TAnimatedSprite::Create(0);
    TAnimRef child = TAnimatedSprite::Create(0);
    TAnimRef grandchild = TAnimatedSprite::Create(0);
    parent->AddChild(TSprite::Create(0));  // not animated: passed over
    parent->AddChild(child);
    child->AddChild(grandchild);
    for (TAnimRef const& sprite : {parent, child, grandchild}) {
        Define(sprite,
               "function Spin() delay(10) while true do frames{1, 2} end end "
               "function Ask() inside = isPlaying() insideOwn = isPlaying(0) end");
    }
    grandchild->Play("Spin");

    EXPECT_FALSE(parent->IsPlaying(0));
    EXPECT_FALSE(parent->IsPlaying(1));
    EXPECT_TRUE(parent->IsPlaying(2));
    EXPECT_TRUE(parent->IsPlaying(-1));
    EXPECT_FALSE(child->IsPlaying(0));
    EXPECT_TRUE(child->IsPlaying(1));

    // A coroutine asking about its own sprite is running, not waiting: it sees its children.
    child->Play("Ask");
    EXPECT_EQ(Global(child, "inside"), "true");
    EXPECT_EQ(Global(child, "insideOwn"), "false");

    // A sprite that never played passes nothing on to its children.
    child->Play("Spin");
    parent->Pause(true, -1);
    Pass(10);
    EXPECT_EQ(child->GetCurrentFrame(), 1);
    EXPECT_EQ(grandchild->GetCurrentFrame(), 1);

    parent->Play("Spin");
    parent->Pause(true, -1);
    Pass(100);
    EXPECT_EQ(parent->GetCurrentFrame(), 0);
    EXPECT_EQ(child->GetCurrentFrame(), 1);
    EXPECT_EQ(grandchild->GetCurrentFrame(), 1);
    EXPECT_TRUE(parent->IsPlaying(0));

    // Depth 1 continues the children but not the grandchildren.
    parent->Pause(false, 1);
    Pass(1);
    EXPECT_EQ(parent->GetCurrentFrame(), 1);
    EXPECT_EQ(child->GetCurrentFrame(), 0);
    EXPECT_EQ(grandchild->GetCurrentFrame(), 1);
}

TEST_F(AnimatedSpriteTest, DieFromInsideFinishesTheStepAndFreesTheStateOneResetLater) {
    TAnimRef sprite = TAnimatedSprite::Create(0);
    Define(sprite,
           "function Vanish() delay(10) frames{1} die() after = 1 frames{2} never = 1 end");
    sprite->Play("Vanish");
    TAnimatedSpriteData* data = sprite->GetData();
    TScript* root = data->mRootScript;
    TScript* thread = data->mThread;
    Pass(10);

    // The step went on to its next wait on the dropped state, and is never resumed.
    EXPECT_EQ(sprite->GetCurrentFrame(), 1);
    EXPECT_EQ(data->mRootScript, nullptr);
    EXPECT_EQ(data->mThread, nullptr);
    EXPECT_EQ(data->mHeldScript, root);
    EXPECT_EQ(data->mHeldThread, thread);
    EXPECT_FALSE(mPlatform.Get()->OrphanTask(root));
    EXPECT_FALSE(mPlatform.Get()->OrphanTask(thread));
    Pass(1000);
    EXPECT_EQ(GlobalIn(root->GetState(), "after"), "1");
    EXPECT_EQ(GlobalIn(root->GetState(), "never"), "nil");
    EXPECT_FALSE(sprite->IsPlaying(-1));

    // The next state is a fresh one; the held ones go as it is built.
    EXPECT_EQ(Global(sprite, "after"), "nil");
    EXPECT_EQ(data->mHeldScript, nullptr);
    EXPECT_EQ(data->mHeldThread, nullptr);

    // Dying twice in one step lets go of the state still running: it goes after the step.
    Define(sprite, "function Twice() pause(10) die() die() SetCurrentFrame(7) pause(10) end");
    sprite->Play("Twice");
    Pass(10);
    EXPECT_EQ(sprite->GetCurrentFrame(), 7);
    EXPECT_EQ(data->mRootScript, nullptr);
    EXPECT_EQ(data->mHeldScript, nullptr);
    EXPECT_EQ(data->mHeldThread, nullptr);
    Pass(0);

    // A thread replaced by the next Play waits in the held slot for one reset.
    Define(sprite, "function Spin() while true do frames{1} end end");
    sprite->Play("Spin");
    TScript* first = data->mThread;
    sprite->Play("Spin");
    EXPECT_EQ(data->mHeldThread, first);
    sprite->Stop();
    EXPECT_NE(data->mHeldThread, first);
    EXPECT_EQ(data->mThread, nullptr);
    EXPECT_FALSE(sprite->IsPlaying(0));
    EXPECT_NE(data->mRootScript, nullptr);
}

TEST_F(AnimatedSpriteTest, ResetHandsTheThreadsGlobalTableToTheRootState) {
    TAnimRef sprite = TAnimatedSprite::Create(0);
    Define(sprite, "function Swap() _G = {marker = 7} pause(10) end");
    sprite->Play("Swap");
    lua_State* root = sprite->GetData()->mRootScript->GetState();
    EXPECT_EQ(GlobalIn(root, "marker"), "nil");
    sprite->Stop();
    EXPECT_EQ(GlobalIn(root, "marker"), "7");
}

TEST_F(AnimatedSpriteTest, RandomStaysInItsRangeAndAnEmptyRangeGivesItsMinimum) {
    std::set<unsigned> seen;
    for (int i = 0; i < 200; ++i) {
        unsigned value = TAnimatedSprite::Random(5, 10);
        EXPECT_GE(value, 5u);
        EXPECT_LT(value, 10u);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(TAnimatedSprite::Random(7, 7), 7u);
    EXPECT_EQ(TAnimatedSprite::Random(9, 3), 9u);
    EXPECT_LT(TAnimatedSprite::Random(4294967290u, 4294967295u) - 4294967290u, 5u);

    TAnimRef sprite = TAnimatedSprite::Create(0);
    Define(sprite,
           "low, high = 10, 0 for i = 1, 100 do local r = random(5, 10) "
           "if r < low then low = r end if r > high then high = r end end "
           "same = random(4, 4) reversed = random(9, 3) negative = random(-5, 2)");
    EXPECT_EQ(Global(sprite, "low"), "5");
    EXPECT_EQ(Global(sprite, "high"), "9");
    EXPECT_EQ(Global(sprite, "same"), "4");
    EXPECT_EQ(Global(sprite, "reversed"), "9");
    // -5 reads as 0 for an unsigned argument.
    EXPECT_LT(std::stoi(Global(sprite, "negative")), 2);
}

TEST_F(AnimatedSpriteTest, FailedPlaysAreReportedAndLeaveAFinishedThread) {
    // Neither state nor texture: nothing at all.
    TAnimRef bare = TAnimatedSprite::Create(0);
    EXPECT_EQ(Logged([&] { bare->Play("DoAnim"); }), "");
    EXPECT_EQ(bare->GetData()->mRootScript, nullptr);
    EXPECT_EQ(bare->GetData()->mThread, nullptr);

    TAnimRef sprite = TAnimatedSprite::Create(0);
    Define(sprite, "function Broken() delay(10) frames{1} local x = nil + 1 end");
    std::string log = Logged([&] { sprite->Play("Missing"); });
    EXPECT_NE(log.find("TAnimatedSprite::Play: lua_resume error: "), std::string::npos) << log;
    EXPECT_NE(sprite->GetData()->mThread, nullptr);
    EXPECT_EQ(sprite->GetData()->mThread->GetTimeUntilReady(), -1);
    EXPECT_FALSE(sprite->IsPlaying(0));

    // An empty name makes a thread that never runs.
    EXPECT_EQ(Logged([&] { sprite->Play(""); }), "");
    EXPECT_NE(sprite->GetData()->mThread, nullptr);
    EXPECT_FALSE(sprite->IsPlaying(0));

    // An error later on is the thread's to report; the thread then stays paused.
    sprite->Play("Broken");
    EXPECT_TRUE(sprite->IsPlaying(0));
    log = Logged([&] { Pass(10); });
    EXPECT_NE(log.find("lua_resume ERROR: "), std::string::npos) << log;
    EXPECT_FALSE(sprite->IsPlaying(0));
    EXPECT_EQ(sprite->GetData()->mThread->GetTimeUntilReady(), -1);

    // Where the code cannot yield, a wait returns and the code goes on.
    sprite->Stop();
    Define(sprite, "showFrame() pause(5) WaitLuaNextFrame() afterWaits = true");
    EXPECT_EQ(Global(sprite, "afterWaits"), "true");
}

TEST_F(AnimatedSpriteTest, SpriteRemovingItselfFromItsOwnAnimationOutlivesTheCall) {
    TAnimRef parent = TAnimatedSprite::Create(0);
    boost::weak_ptr<TAnimatedSprite> weak;
    int const before = TSprite::GetSpriteCount();
    {
        TAnimRef child = TAnimatedSprite::Create(0);
        parent->AddChild(child);
        Define(child, "function Leave() delay(10) frames{1} RemoveSprite() frames{2} end");
        child->Play("Leave");
        weak = child;
    }
    EXPECT_FALSE(weak.expired());
    Pass(10);
    EXPECT_TRUE(parent->GetChildren().empty());
    Pass(0);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(TSprite::GetSpriteCount(), before);
}

TEST_F(AnimatedSpriteTest, AnimationRunsOnTheSpritesClock) {
    TClock clock;
    clock.Start();
    TAnimRef sprite = TAnimatedSprite::Create(0);
    sprite->SetClock(&clock);
    Define(sprite, "function Walk() delay(10) frames{1, 2, 3} end");
    sprite->Play("Walk");
    Pass(5);
    clock.Pause();
    Pass(100);
    EXPECT_EQ(sprite->GetCurrentFrame(), 0);
    clock.Start();
    Pass(5);
    EXPECT_EQ(sprite->GetCurrentFrame(), 1);

    // Moving to the platform timer keeps the time left.
    Pass(4);
    sprite->SetClock(nullptr);
    Pass(5);
    EXPECT_EQ(sprite->GetCurrentFrame(), 1);
    Pass(1);
    EXPECT_EQ(sprite->GetCurrentFrame(), 2);
}

}  // namespace
