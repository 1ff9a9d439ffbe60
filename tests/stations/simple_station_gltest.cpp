// The scripted station with small fixture art under Xvfb: its hit box from the "floor" art,
// where its animations stand, what its table says about visits and hits, and the animations
// it plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/animated_sprite.h"
#include "graphics/renderer.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"
#include "lua/script.h"
#include "stations/game_lua_api.h"
#include "stations/simple_station.h"
#include "stations_fixture.h"
#include "support/asset_files.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace qztest {
namespace {

// Runs stations against the real gameapi.lua and small white pictures on a 64 x 64 display. SetUp
// writes the script and the art, each test builds its own stations, Do changes a station's Lua
// table, and Number reads back the globals its hooks set.
class SimpleStationArt : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        mPlatform.WriteAsset("scripts/gameapi.lua",
                             ReadWholeFile(std::string(QZ_SOURCE_DIR) +
                                           "/assets/scripts/gameapi.lua"));
        mApi = TGameLuaAPI::CreateInstance();
        mApi->Reset();
        ASSERT_NE(mApi->GetScript(), nullptr);
        Picture("art/wide.png", 8, 6);
        Picture("art/small.png", 4, 4);
        // A 10 x 12 frame whose registration point is (5, 8); the animation's own is (1, 2).
        Picture("art/strip.png", 20, 12);
        // Two 10 x 12 frames lie side by side in the 20 x 12 picture, at x = 0 and x = 10. The
        // animation's point less the frame's gives d = (1 - 5, 2 - 8) = (-4, -6), on which the
        // expected boxes below rest.
        TAnmFile anm;
        anm.regX = 1;
        anm.regY = 2;
        anm.imageWidth = 20;
        anm.imageHeight = 12;
        anm.image = "strip.png";
        for (int i = 0; i < 2; ++i) {
            TAnmFrame frame;
            frame.x = 10 * i;
            frame.width = 10;
            frame.height = 12;
            frame.regX = 5;
            frame.regY = 8;
            frame.name = "f" + std::to_string(i);
            anm.frames.push_back(frame);
        }
        // `starts or 0` gives the counter a number before Go adds to it, so the tests can read how
        // often Go really ran.
        anm.hasScript = true;
        anm.script = "starts = starts or 0\nfunction DoAnim() end\n"
                     "function Go() starts = starts + 1 end\n";
        mPlatform.WriteAsset("art/strip.anm", AnmBytes(anm));
    }
    // The Lua side goes first, while the platform set up by the base class is still there.
    void TearDown() override {
        TGameLuaAPI::DestroyInstance();
        StationTest::TearDown();
    }
    // The picture is all white, so each pixel it covers passes the brightness test in Lit.
    void Picture(std::string const& name, int width, int height) {
        mPlatform.WriteAsset(name, "");
        std::vector<TColor32> white(size_t(width * height), TColor32(0xffffffffu));
        ASSERT_TRUE(WritePng(mPlatform.AssetPath(name), width, height, white));
    }
    // The text runs with `s` as the station's table. Results have to go into globals, since a
    // local ends with the chunk and Number looks up globals.
    void Do(TSimpleStation& station, std::string const& text) {
        mApi->GetScript()->DoLuaString(
            ("local s = stations[" + std::to_string(station.GetStationId()) + "]\n" + text)
                .c_str(),
            -1, 0);
    }
    double Number(char const* name) { return mApi->GetScript()->GetGlobalNumber(name); }
    static std::string Box(TRect const& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom);
    }
    // Counts the pixels the stations in mDrawn cover: the target is filled with opaque black, the
    // stations are drawn, and a pixel counts when its red is above 128. A pixel covered twice
    // counts once. The frame is read back before EndDraw closes it.
    int Lit() {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 64, 64), TColor(0, 0, 0, 1),
                           boost::shared_ptr<TTexture>());
        EXPECT_TRUE(renderer->Begin2d());
        for (TSimpleStation* station : mDrawn) {
            station->Draw();
        }
        renderer->End2d();
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(64, 64);
        renderer->EndDraw(false);
        int lit = 0;
        for (TColor32 p : frame) {
            lit += p.Red() > 128 ? 1 : 0;
        }
        return lit;
    }

    // As a member it is built before SetUp runs, so the display is there when the art is set up.
    // Its size matches the area Lit fills and reads.
    TTestDisplay mDisplay{64, 64};
    TGameLuaAPI* mApi = nullptr;
    // Borrowed pointers to the tests' local stations, never deleted here; Lit may only be called
    // while those stations live.
    std::vector<TSimpleStation*> mDrawn;
};

TEST_F(SimpleStationArt, TheFloorArtMakesTheHitBoxAndItsUnion) {
    TSimpleStation station(0);
    station.AddImage("art/wide", "nothing/here", "background", 0, TPoint(40, 40));
    EXPECT_EQ(Box(station.mHitBox), "0,0,0,0");
    // The picture is 8 x 6, so the box runs from 20 - 4 = 16 to 24 across and from 20 - 3 = 17 to
    // 23 down. The background picture before it left the box empty.
    station.AddImage("art/wide", "nothing/here", "floor", 0, TPoint(20, 20));
    // A picture is centred on its point.
    EXPECT_EQ(Box(station.mHitBox), "16,17,24,23");
    // With this one floor picture the sort value equals the top of the box.
    EXPECT_EQ(station.GetSortValue(), 17);
    // The 4 x 4 picture covers 28,8 to 32,12; joined with 16,17 to 24,23 that makes 16,8 to 32,23.
    station.AddImage("art/small", "nothing/here", "floor", 1, TPoint(30, 10));
    EXPECT_EQ(Box(station.mHitBox), "16,8,32,23");
    // Neither picture covers (16, 8) or (31, 22): the test is against the joined box, not the
    // pixels. Left and top belong to the box, right and bottom do not, so x = 32 and y = 23 miss.
    EXPECT_TRUE(station.HitTest(0, TPoint(16, 8), nullptr, nullptr));
    EXPECT_TRUE(station.HitTest(0, TPoint(31, 22), nullptr, nullptr));
    EXPECT_FALSE(station.HitTest(0, TPoint(32, 22), nullptr, nullptr));
    EXPECT_FALSE(station.HitTest(0, TPoint(31, 23), nullptr, nullptr));
    mDrawn.push_back(&station);
    // The background picture lies apart from the others at (40, 40) and would add 48 pixels if
    // Draw showed it; the sum holds the floor art alone.
    EXPECT_EQ(Lit(), 8 * 6 + 4 * 4);
}

TEST_F(SimpleStationArt, AnimationsStandByTheirRegistrationPoints) {
    TSimpleStation centred(0);
    // The corner stands at (20 - 4, 30 - 6) = (16, 24), and the 10 x 12 frame ends at (26, 36).
    centred.AddAnimation("art/strip", "nothing/here", "floor", 0, TPoint(20, 30), true);
    // d = (1, 2) - (5, 8): with the centre the frame's corner stands at d + offset.
    EXPECT_EQ(Box(centred.mHitBox), "16,24,26,36");
    TSimpleStation registered(1);
    // The registration point stands at (-4 + 5 + 20, -6 + 6 + 30) = (21, 30). The corner is (5, 8)
    // before it, at (16, 22), so this box sits two pixels higher than the centred one.
    registered.AddAnimation("art/strip", "nothing/here", "floor", 0, TPoint(20, 30), false);
    // Without it the registration point stands at d + half the frame + offset.
    EXPECT_EQ(Box(registered.mHitBox), "16,22,26,34");
    mDrawn.push_back(&centred);
    // One frame's area, not the whole strip's 240 pixels.
    EXPECT_EQ(Lit(), 10 * 12);
}

TEST_F(SimpleStationArt, WithoutFloorArtItDrawsNothingAndIsNeverHit) {
    TSimpleStation station(0);
    station.AddImage("art/wide", "nothing/here", "background", 0, TPoint(20, 20));
    EXPECT_FALSE(station.LayerExists("floor"));
    // The box is still 0,0,0,0, and an empty box does not hold even its own corner.
    EXPECT_FALSE(station.HitTest(0, TPoint(0, 0), nullptr, nullptr));
    EXPECT_FALSE(station.HitTest(0, TPoint(20, 20), nullptr, nullptr));
    mDrawn.push_back(&station);
    EXPECT_EQ(Lit(), 0);
    // Asked again after drawing, because a lookup during Draw could have made the missing layer.
    EXPECT_FALSE(station.LayerExists("floor"));
}

TEST_F(SimpleStationArt, TheTableDecidesVisitsAndHearsHits) {
    TSimpleStation station(0);
    station.AddImage("art/wide", "nothing/here", "floor", 0, TPoint(20, 20));
    station.Init();
    // Without OnEnter a visit runs nothing and is accepted; `active` missing accepts too.
    EXPECT_TRUE(station.ArrivedAtStation(nullptr, nullptr, nullptr, 0));
    Do(station, "s.active = nil");
    EXPECT_TRUE(station.ArrivedAtStation(nullptr, nullptr, nullptr, 0));
    // The hook clears `active` during the visit and that same visit is refused, so the field is
    // read after OnEnter has run.
    Do(station, "s.OnEnter = function (self, yoz) entered = (entered or 0) + 1; "
                "self.active = false end");
    EXPECT_FALSE(station.ArrivedAtStation(nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(Number("entered"), 1);
    // OnHit hears misses as well as hits: (20, 20) lies in the box and reports 1, (2, 2) lies
    // outside and reports 0, which makes two calls.
    Do(station, "s.OnHit = function (self, player, inside) hits = (hits or 0) + 1; "
                "lastPlayer = player; lastInside = inside end");
    EXPECT_TRUE(station.HitTest(1, TPoint(20, 20), nullptr, nullptr));
    EXPECT_EQ(Number("lastInside"), 1);
    EXPECT_EQ(Number("lastPlayer"), 1);
    EXPECT_FALSE(station.HitTest(0, TPoint(2, 2), nullptr, nullptr));
    EXPECT_EQ(Number("lastInside"), 0);
    EXPECT_EQ(Number("hits"), 2);
    Do(station, "s.OnExit = function (self, yoz) left = yoz == yozs[1] and 1 or 2 end");
    station.LeavingStation(nullptr);
    EXPECT_EQ(Number("left"), 1);
    // A station whose table went refuses.
    mApi->GetScript()->DoLuaString(
        ("stations[" + std::to_string(station.GetStationId()) + "] = nil").c_str(), -1, 0);
    // Captured so that whatever the calls report about the lost table stays out of the test's
    // output; the text is not checked. Update only has to get through without the table.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(station.ArrivedAtStation(nullptr, nullptr, nullptr, 0));
    station.Update(16);
    testing::internal::GetCapturedStderr();
}

TEST_F(SimpleStationArt, AnAnimationAskedForTwiceStartsOnce) {
    TSimpleStation station(0);
    station.AddAnimation("art/strip", "nothing/here", "floor", 0, TPoint(20, 30), true);
    station.Init();
    // The station's map keeps the sprite; the test borrows it and goes on using it after the
    // second Init.
    TAnimatedSprite* sprite = station.mAnimations["art/strip"].get();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetCurrentFrame(), 0);
    // The second request names an animation the station does not have and must not disturb the
    // first.
    Do(station, "s:PlayAnim('art/strip', 'Go'); s:PlayAnim('missing', 'Go')");
    station.Update(16);
    // Go is already on record for this animation, so asking again does not run it a second time
    // and the count stays at 1.
    Do(station, "s:PlayAnim('art/strip', 'Go')");
    station.Update(16);
    EXPECT_EQ(sprite->GetScript()->GetGlobalNumber("starts"), 1);
    EXPECT_EQ(station.mPlaying["art/strip"], str("Go"));
    // Another level: the animations start afresh.
    station.Init();
    Do(station, "s:PlayAnim('art/strip', 'Go')");
    station.Update(16);
    // On a fresh script the count begins at 0 and one Go makes it 1. A count carried over would
    // reach 2, and a request still turned down as already playing would leave 0.
    EXPECT_EQ(sprite->GetScript()->GetGlobalNumber("starts"), 1);
    // The step reaches the hook with its length.
    Do(station, "s.OnUpdate = function (self, ms) stepped = ms end");
    // The hook was set after Init and is still found, so the table is consulted at the step
    // itself.
    station.Update(33);
    EXPECT_EQ(Number("stepped"), 33);
}

}  // namespace
}  // namespace qztest
