// Animated sprites over real ".anm" files and PNG sheets in a platform's asset folder, played
// on a hand-driven timer and drawn on a window under Xvfb.
#include "graphics/animated_sprite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "lua/script.h"
#include "platform/platform.h"
#include "support/asset_files.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_platform.h"

namespace {

using qztest::AnmBytes;
using qztest::TAnmFile;
using qztest::TAnmFrame;
using qztest::TTestDisplay;
// Checks how an animated sprite runs the Lua script of its ".anm" file and which frame, box and
// pixels result. A test writes an animation into the test platform's assets, has a sprite load it
// with Init and start a script function with Play, then moves a manual clock forward; running the
// idle tasks resumes the script, which changes the current frame. Sprites of one animation share a
// single texture object, while each keeps its own frame number and script state, and several tests
// turn on that split. Scripts count frames from 1 and the C++ calls from 0, so frames{2} reads
// back as 1.
typedef boost::shared_ptr<TAnimatedSprite> TAnimRef;

// The sheet's four 20 x 20 frames, left to right.
TColor32 const kFrameColors[] = {TColor32(255, 0, 0, 255), TColor32(0, 255, 0, 255),
                                 TColor32(0, 0, 255, 255), TColor32(255, 255, 0, 255)};

// Allows each colour channel to be off by 2 and ignores alpha, so 253 against 255 passes for a
// drawn pixel and 252 does not.
bool Near(TColor32 a, TColor32 b) {
    return std::abs(a.Red() - b.Red()) <= 2 && std::abs(a.Green() - b.Green()) <= 2 &&
           std::abs(a.Blue() - b.Blue()) <= 2;
}

std::string Describe(TColor32 c) {
    return "(" + std::to_string(c.Red()) + ", " + std::to_string(c.Green()) + ", " +
           std::to_string(c.Blue()) + ")";
}

// Takes the expected edges in the order left, top, right, bottom and compares them exactly, with
// no tolerance.
bool SameRect(TRect const& r, int l, int t, int rr, int b) {
    return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}

// Four frames on "sheet.png", registration (5, 8); the script, when given, replaces the
// default one.
TAnmFile FourFrames(std::string const& script = "") {
    TAnmFile anm;
    anm.name = "walk";
    anm.image = "sheet.png";
    for (int i = 0; i < 4; ++i) {
        TAnmFrame frame;
        // The frames lie side by side on the sheet, so frame 2 starts at x = 40.
        frame.x = 20 * i;
        frame.width = 20;
        frame.height = 20;
        frame.regX = 5;
        frame.regY = 8;
        anm.frames.push_back(frame);
    }
    // An empty script is marked as no script at all, which is what makes the sprite fall back on
    // the default one.
    anm.hasScript = !script.empty();
    anm.script = script;
    return anm;
}

class AnimatedSpriteTest : public testing::Test {
protected:
    // Paints an 80 x 20 sheet whose column picks the colour: x = 45 gives 45 / 20 = 2, the blue
    // frame. A single pixel read from the screen is thus enough to tell which frame was drawn.
    AnimatedSpriteTest() {
        std::vector<TColor32> pixels(80 * 20);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 80; ++x) {
                pixels[size_t(y * 80 + x)] = kFrameColors[x / 20];
            }
        }
        mPlatform.WriteAsset("chars/sheet.png", "");
        // A constructor cannot use ASSERT_TRUE, which returns from the function it is in, so a
        // failed write is recorded here and the test body still runs.
        EXPECT_TRUE(qztest::WritePng(mPlatform.AssetPath("chars/sheet.png"), 80, 20, pixels));
    }

    // The name carries the ".anm" ending here, whereas Init is given the same path without it.
    void WriteAnimation(std::string const& name, TAnmFile const& anm) {
        mPlatform.WriteAsset(name, AnmBytes(anm));
    }

    // Moves the clock first and then runs the idle tasks once, so that they see the new time.
    // Tests that need to see each frame change therefore call it in small steps rather than one
    // long one.
    void Pass(unsigned ms) {
        mTimer.Advance(ms);
        mPlatform.Get()->GetTaskList()->DoAll(TTask::kContextIdle);
    }

    // Draws the sprite over a black frame and leaves the frame open for reading pixels.
    void DrawFrame(TAnimRef const& sprite) {
        // A failed ASSERT leaves only this helper, not the test that called it. On success the
        // caller must read its pixels and then call EndFrame before drawing again.
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        mRenderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1),
                            boost::shared_ptr<TTexture>());
        ASSERT_TRUE(mRenderer->Begin2d());
        sprite->Draw(TDrawSpec(), -1);
        mRenderer->End2d();
    }
    void EndFrame() { mRenderer->EndDraw(true); }

    qztest::TTestPlatform mPlatform;
    TTestDisplay mDisplay;
    qztest::ManualTimer mTimer{1000};
    // Members are built in the order they are declared, so the renderer is fetched only after the
    // platform and the display exist. Keep it below them.
    TRenderer* mRenderer = TRenderer::GetInstance();
};

// Play shows frame 0 at once, and each frame then holds for 60 ms. The checks at 59 ms and one
// millisecond later pin the change to the exact tick. The last frame gets its full 60 ms as well,
// so playing ends at 4 x 60 = 240 ms.
TEST_F(AnimatedSpriteTest, DefaultScriptShowsEveryFrameSixtyMillisecondsApart) {
    WriteAnimation("chars/walk.anm", FourFrames());
    TAnimRef sprite = TAnimatedSprite::Create(0);
    ASSERT_TRUE(sprite->Init("chars/walk", "", ""));
    EXPECT_EQ(sprite->GetNumFrames(), 4);

    sprite->Play("DoAnim");
    // Playing an animation from "chars" adds that folder to the end of the Lua search path, after
    // the general and "scripts" entries.
    EXPECT_EQ(TScript::mLuaPath, str("?;?.lua;scripts/?;scripts/?.lua;chars/?;chars/?.lua"));
    std::vector<int> shown{sprite->GetCurrentFrame()};
    for (int frame = 1; frame < 4; ++frame) {
        Pass(59);
        EXPECT_EQ(sprite->GetCurrentFrame(), frame - 1);
        Pass(1);
        shown.push_back(sprite->GetCurrentFrame());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3}));
    Pass(59);
    EXPECT_TRUE(sprite->IsPlaying(0));
    Pass(1);
    EXPECT_FALSE(sprite->IsPlaying(0));
}

// The frame list {4, 2} comes from a separate Lua file beside the animation, so reading back 3 and
// then 1 proves that require found it there.
TEST_F(AnimatedSpriteTest, AnimationScriptRequiresFromItsOwnFolder) {
    WriteAnimation("chars/hop.anm",
                   FourFrames("require 'hopsteps'\n"
                              "function DoAnim() delay(30) frames(hopsteps) end\n"));
    mPlatform.WriteAsset("chars/hopsteps.lua", "hopsteps = {4, 2}\n");
    TAnimRef sprite = TAnimatedSprite::Create(0);
    ASSERT_TRUE(sprite->Init("chars/hop", "", ""));
    sprite->Play("DoAnim");
    EXPECT_EQ(sprite->GetCurrentFrame(), 3);
    Pass(30);
    EXPECT_EQ(sprite->GetCurrentFrame(), 1);
}

// Each script must end in a reported Lua error and a stopped sprite, not in a crash or a hang. The
// unpack range 0 to 2147483647 asks for 2147483648 values, one more than a 32-bit signed int can
// hold, and the pattern is 'a?' repeated to 800000 characters. The compiled chunk is built with an
// explicit length of 12 because it contains zero bytes, which would otherwise cut the string
// short.
TEST_F(AnimatedSpriteTest, HostileScriptChunksFailAsLuaErrors) {
    struct {
        char const* name;
        std::string script;
        char const* report;
    } const cases[] = {
        {"chars/unpack.anm", "function DoAnim() unpack({}, 0, 2147483647) end\n",
         "too many results to unpack"},
        {"chars/pattern.anm",
         "function DoAnim() string.find('aaa', string.rep('a?', 400000)) end\n",
         "pattern too long"},
        // Lua's own signature byte first: a precompiled chunk.
        {"chars/compiled.anm", std::string("\x1bLua\x51\x00\x01\x04\x08\x04\x08\x00", 12),
         "precompiled chunks are not loaded"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAnimation(c.name, FourFrames(c.script));
        // The second sprite of the animation loads what the first compiled.
        TAnimRef sprites[2];
        for (TAnimRef& sprite : sprites) {
            sprite = TAnimatedSprite::Create(0);
            // Drops the four characters of ".anm", so "chars/unpack.anm" is loaded as
            // "chars/unpack".
            std::string stem(c.name, std::string(c.name).size() - 4);
            ASSERT_TRUE(sprite->Init(stem.c_str(), "", ""));
        }
        for (TAnimRef const& sprite : sprites) {
            // Capturing starts before Play and lasts through Pass, so the report is caught
            // whichever of the two raises the error.
            testing::internal::CaptureStderr();
            sprite->Play("DoAnim");
            Pass(100);
            std::string debug = testing::internal::GetCapturedStderr();
            EXPECT_NE(debug.find(c.report), std::string::npos) << debug;
            EXPECT_FALSE(sprite->IsPlaying(0));
        }
    }
}

// The animation's script is compiled once for its sprites; a sprite that builds its state
// after the text changed runs the new text, and a precompiled text is refused again.
TEST_F(AnimatedSpriteTest, SpritesOfOneAnimationRunItsScriptAsItIsNow) {
    WriteAnimation("chars/walk.anm", FourFrames("function DoAnim() frames{2} end\n"));
    TAnimRef first = TAnimatedSprite::Create(0);
    TAnimRef second = TAnimatedSprite::Create(0);
    ASSERT_TRUE(first->Init("chars/walk", "", ""));
    ASSERT_TRUE(second->Init("chars/walk", "", ""));
    boost::shared_ptr<TAnimatedTexture> texture = first->GetAnimatedTexture();
    ASSERT_TRUE(texture);
    // Both sprites must hold the same texture object, or parsing it again below would say nothing
    // about sharing.
    ASSERT_EQ(second->GetAnimatedTexture(), texture);
    first->Play("DoAnim");
    second->Play("DoAnim");
    EXPECT_EQ(first->GetCurrentFrame(), 1);
    EXPECT_EQ(second->GetCurrentFrame(), 1);

    WriteAnimation("chars/walk.anm",
                   FourFrames("function DoAnim() frames{4} end\nfunction Other() frames{3} end\n"));
    // Parses the rewritten file into the texture object that the earlier sprites still hold, so
    // the third sprite gets the same object with new text.
    ASSERT_TRUE(texture->ParseAnimation("", ""));
    TAnimRef third = TAnimatedSprite::Create(0);
    ASSERT_TRUE(third->Init("chars/walk", "", ""));
    ASSERT_EQ(third->GetAnimatedTexture(), texture);
    third->Play("DoAnim");
    EXPECT_EQ(third->GetCurrentFrame(), 3);
    third->Play("Other");
    EXPECT_EQ(third->GetCurrentFrame(), 2);
    // A sprite with its state keeps the text it ran.
    first->Play("DoAnim");
    // The old text shows frame 1 and the new one would show 3, so this value tells which of them
    // ran.
    EXPECT_EQ(first->GetCurrentFrame(), 1);

    WriteAnimation("chars/walk.anm",
                   FourFrames(std::string("\x1bLua\x51\x00\x01\x04\x08\x04\x08\x00", 12)));
    // Parsing succeeds even with a precompiled script; the refusal comes only when a new sprite
    // plays it.
    ASSERT_TRUE(texture->ParseAnimation("", ""));
    TAnimRef fourth = TAnimatedSprite::Create(0);
    ASSERT_TRUE(fourth->Init("chars/walk", "", ""));
    testing::internal::CaptureStderr();
    fourth->Play("DoAnim");
    Pass(100);
    std::string debug = testing::internal::GetCapturedStderr();
    EXPECT_NE(debug.find("precompiled chunks are not loaded"), std::string::npos) << debug;
    EXPECT_FALSE(fourth->IsPlaying(0));
}

// Follows one sprite through its frame number, its box and its change of textures. The steps build
// on each other: the flags, centre and texture set in one part are the starting point of the next.
TEST_F(AnimatedSpriteTest, FramesTexturesAndBoxesFollowTheSprite) {
    std::string const script = "function DoAnim() frames{2} end\n";
    WriteAnimation("chars/walk.anm", FourFrames(script));
    TAnimRef sprite = TAnimatedSprite::Create(0);
    ASSERT_TRUE(sprite->Init("chars/walk", "", ""));
    boost::shared_ptr<TAnimatedTexture> texture = sprite->GetAnimatedTexture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(sprite->GetTexture(), texture);
    EXPECT_EQ(sprite->GetData()->GetScriptString(), str(script.c_str()));
    // Lua's own GetScript() must return the same text that the C++ side reads from the sprite's
    // data.
    sprite->GetScript()->DoLuaString("text = GetScript()", -1, 0);
    lua_State* L = sprite->GetScript()->GetState();
    lua_getglobal(L, "text");
    EXPECT_STREQ(lua_tostring(L, -1), script.c_str());
    // Takes off the value lua_getglobal pushed, leaving the sprite's Lua stack as it was.
    lua_pop(L, 1);

    // A frame past the last is kept by the sprite and not handed to the texture.
    sprite->SetCurrentFrame(2);
    EXPECT_EQ(texture->GetCurrentFrame(), 2);
    sprite->SetCurrentFrame(10);
    EXPECT_EQ(sprite->GetCurrentFrame(), 10);
    EXPECT_EQ(texture->GetCurrentFrame(), 2);

    // The box lies around the frame's registration point, mirrored with the sprite.
    sprite->SetCurrentFrame(1);
    texture->SetCurrentFrame(3);  // another sprite's frame is replaced before measuring
    // With registration (5, 8) on the origin, a 20 x 20 frame runs from -5 to 15 across and from
    // -8 to 12 down.
    EXPECT_TRUE(SameRect(sprite->GetRect(TDrawSpec(), -1), -5, -8, 15, 12));
    EXPECT_EQ(texture->GetCurrentFrame(), 1);
    sprite->mDrawSpec.mFlags = TDrawSpec::kMirrorX;
    // Mirroring moves the registration point to 20 - 5 = 15 from the left, so the box runs from
    // -15 to 5; the vertical edges stay.
    EXPECT_TRUE(SameRect(sprite->GetRect(TDrawSpec(), -1), -15, -8, 5, 12));
    EXPECT_EQ(sprite->mDrawSpec.mFlags, uint32_t(TDrawSpec::kMirrorX));
    // Measuring also writes the centre it used into the sprite's own draw spec, here the mirrored
    // 15.
    EXPECT_FLOAT_EQ(sprite->mDrawSpec.mCenter.x, 15.0f);
    EXPECT_FLOAT_EQ(sprite->mDrawSpec.mCenter.y, 8.0f);
    // An explicit centre is the sprite's own.
    sprite->mDrawSpec.mFlags = TDrawSpec::kUseCenter;
    sprite->mDrawSpec.mCenter = TVec2(0, 0);
    EXPECT_TRUE(SameRect(sprite->GetRect(TDrawSpec(), -1), 0, 0, 20, 20));
    // Clearing the flags brings the registration point back as the centre, although mCenter was
    // just set to (0, 0). The box is again -5 to 15 by -8 to 12, so (14, 11) is its last inner
    // corner and (-6, 0) lies one pixel outside.
    sprite->mDrawSpec.mFlags = 0;
    EXPECT_TRUE(sprite->HitTest(TPoint(14, 11), TDrawSpec(), -1, -1));
    EXPECT_FALSE(sprite->HitTest(TPoint(-6, 0), TDrawSpec(), -1, -1));

    // Another texture clears the animation; a missing animation leaves none.
    sprite->SetTexture(TTexture::Create(8, 8, true));
    EXPECT_FALSE(sprite->GetAnimatedTexture());
    // A plain texture counts as a single frame.
    EXPECT_EQ(sprite->GetNumFrames(), 1);
    sprite->SetTexture(texture);
    EXPECT_EQ(sprite->GetAnimatedTexture(), texture);
    // A failed Init does not keep the previous animation: both texture getters come back empty.
    EXPECT_FALSE(sprite->Init("chars/nothing", "", ""));
    EXPECT_FALSE(sprite->GetAnimatedTexture());
    EXPECT_FALSE(sprite->GetTexture());
}

// The 10 ms delay set by the first script still holds in the second, which sets none. Frame 0
// shows at 0 ms and frame 1 at 10 ms; at 20 ms run switches the texture and showFrame() holds
// frame 1 for another delay; frame 3 shows at 30 ms, and the script ends at 40 ms.
TEST_F(AnimatedSpriteTest, RunLoadsAnotherAnimationAndPlaysItInTheSameCoroutine) {
    WriteAnimation("chars/first.anm",
                   FourFrames("function DoAnim() delay(10) frames{1, 2} "
                              "run{'chars/second', anim = 'Go'} done = true end\n"));
    WriteAnimation("chars/second.anm", FourFrames("function Go() showFrame() frames{4} end\n"));
    TAnimRef sprite = TAnimatedSprite::Create(0);
    ASSERT_TRUE(sprite->Init("chars/first", "", ""));
    boost::shared_ptr<TAnimatedTexture> first = sprite->GetAnimatedTexture();
    sprite->Play("DoAnim");
    Pass(10);
    EXPECT_EQ(sprite->GetCurrentFrame(), 1);

    // The new texture is in place at once; the frame carries on until Go shows another.
    Pass(10);
    boost::shared_ptr<TAnimatedTexture> second = sprite->GetAnimatedTexture();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetScript(), str("function Go() showFrame() frames{4} end\n"));
    EXPECT_EQ(sprite->GetCurrentFrame(), 1);
    Pass(10);
    EXPECT_EQ(sprite->GetCurrentFrame(), 3);
    EXPECT_TRUE(sprite->IsPlaying(0));
    Pass(10);
    EXPECT_FALSE(sprite->IsPlaying(0));
    lua_State* L = sprite->GetScript()->GetState();
    // The first script sets "done" after its run call, so a true value shows that control came
    // back to it once Go had finished.
    lua_getglobal(L, "done");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);

    // An animation that cannot be loaded ends the run there and leaves no texture.
    sprite->GetScript()->DoLuaString("run{'chars/none'} after = 1", -1, 0);
    EXPECT_FALSE(sprite->GetAnimatedTexture());
    // The statement after the failed run was still carried out, so a missing animation does not
    // stop the calling script.
    EXPECT_EQ(sprite->GetScript()->GetGlobalNumber("after"), 1);
}

TEST_F(AnimatedSpriteTest, PlayingSpriteShowsItsNextFrameOnScreen) {
    WriteAnimation("chars/walk.anm", FourFrames());
    TAnimRef sprite = TAnimatedSprite::Create(0);
    ASSERT_TRUE(sprite->Init("chars/walk", "", ""));
    // Row 2 of the matrix holds the translation: column 0 is x and column 1 is y.
    sprite->mDrawSpec.mMatrix(2, 0) = 200;
    sprite->mDrawSpec.mMatrix(2, 1) = 150;
    sprite->Play("DoAnim");

    // The frame's registration point (5, 8) lands on (200, 150).
    DrawFrame(sprite);
    TColor32 before = TTestDisplay::Pixel(205, 150);
    // The frame covers x from 200 - 5 = 195 up to 214, so 194 is the first column to its left and
    // must stay black.
    TColor32 outside = TTestDisplay::Pixel(194, 150);
    ASSERT_TRUE(TTestDisplay::SaveFrame("animated_sprite_frame0.png", 800, 600));
    EndFrame();

    // One default frame time, just enough to go from the red frame to the green one.
    Pass(60);
    DrawFrame(sprite);
    TColor32 after = TTestDisplay::Pixel(205, 150);
    ASSERT_TRUE(TTestDisplay::SaveFrame("animated_sprite_frame1.png", 800, 600));
    EndFrame();

    EXPECT_TRUE(Near(before, kFrameColors[0])) << Describe(before);
    EXPECT_TRUE(Near(after, kFrameColors[1])) << Describe(after);
    EXPECT_FALSE(Near(before, after));
    EXPECT_TRUE(Near(outside, TColor32(0, 0, 0, 255))) << Describe(outside);
}

// The shared texture has only one current frame, so each sprite must set its own again when it
// draws. If the child's frame 2 were left in place, the parent would come out blue instead of red.
TEST_F(AnimatedSpriteTest, ParentAndChildBehindItShowingOneAnimationEachDrawTheirOwnFrame) {
    WriteAnimation("chars/walk.anm", FourFrames());
    TAnimRef parent = TAnimatedSprite::Create(0);
    TAnimRef behind = TAnimatedSprite::Create(-1);
    ASSERT_TRUE(parent->Init("chars/walk", "", ""));
    ASSERT_TRUE(behind->Init("chars/walk", "", ""));
    EXPECT_EQ(parent->GetAnimatedTexture(), behind->GetAnimatedTexture());
    parent->AddChild(behind);
    parent->mDrawSpec.mMatrix(2, 0) = 300;
    parent->mDrawSpec.mMatrix(2, 1) = 300;
    // The child's offset is relative to its parent, so it is drawn at x = 340 and covers 335 to
    // 354. The parent covers 295 to 314, so the two do not overlap and each pixel read below
    // belongs to one sprite.
    behind->mDrawSpec.mMatrix(2, 0) = 40;
    parent->SetCurrentFrame(0);
    behind->SetCurrentFrame(2);

    DrawFrame(parent);
    TColor32 own = TTestDisplay::Pixel(305, 300);
    TColor32 child = TTestDisplay::Pixel(345, 300);
    TTestDisplay::SaveFrame("animated_sprite_shared.png", 800, 600);
    EndFrame();
    EXPECT_TRUE(Near(own, kFrameColors[0])) << Describe(own);
    EXPECT_TRUE(Near(child, kFrameColors[2])) << Describe(child);
}

}  // namespace
