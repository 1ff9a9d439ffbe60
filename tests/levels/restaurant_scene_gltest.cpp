// The restaurant scene on a window under Xvfb, checked by the pixels it draws: the demo
// restaurant, the background and counter under the draw scale, movers, shadows, scrolling
// strips, washed pictures, layers, upgrades, the event animation, bindings and bad files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/moving_overlay.h"
#include "levels/restaurant.h"
#include "levels/shadow_overlay.h"
#include "levels/static_overlay.h"
#include "levels/static_overlay_refresh.h"
#include "levels/uv_anim_overlay.h"
#include "levels_fixture.h"
#include "people/ram_animation.h"
#include "platform/platform.h"
#include "lua/script.h"
#include "sound/sound_stream.h"
#include "stations/game_lua_api.h"
#include "support/asset_files.h"
#include "support/ogg_tools.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace {

using qztest::TTestDisplay;

// Builds small restaurants from files written during the test, runs the scene classes over them
// and compares the screen, or what the objects hold, with values worked out beforehand. SceneTest
// supplies the steps: Restaurant and the picture helpers write assets, Play moves the clock, and
// Begin and End enclose the drawing, with pixels read between the two. Time has two sources, the
// seconds passed to Update and the game clock that Play moves, so a scene with both movers and
// animations needs both advanced. Two tests copy whole shipped restaurants instead of writing
// their own.
TColor32 const kBlack(0, 0, 0, 255), kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255),
    kBlue(0, 0, 255, 255), kWhite(255, 255, 255, 255);

// Compares channel by channel and leaves alpha out, so a match says nothing about transparency.
// The default tolerance of 3 absorbs rounding in blending and filtering: (252, 0, 0) still passes
// for red, (251, 0, 0) does not.
bool Near(TColor32 a, TColor32 b, int tolerance = 3) {
    return std::abs(a.Red() - b.Red()) <= tolerance &&
           std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

std::string Describe(TColor32 c) {
    return "(" + std::to_string(c.Red()) + ", " + std::to_string(c.Green()) + ", " +
           std::to_string(c.Blue()) + ")";
}

// Near gets a fresh read of the screen, and the message reads the pixel again, but only when the
// check fails. The coordinates appear several times in the expansion, so pass plain values without
// side effects.
#define EXPECT_PIXEL(x, y, colour)                                                    \
    EXPECT_TRUE(Near(TTestDisplay::Pixel(x, y), colour))                              \
        << "at (" << (x) << ", " << (y) << "): " << Describe(TTestDisplay::Pixel(x, y))

// Fixture for the scene tests, adding drawing and asset helpers to LevelsTest. Several helpers are
// overloads or wrappers of one another and end in Picture, which rescans the assets, so files
// written through them can be found straight away.
class SceneTest : public qztest::LevelsTest {
protected:
    // The base goes first because the helpers below work through the platform and settings it
    // prepares. The animation cache outlives a single test, so it is emptied before use, and a 4 x
    // 4 picture is put in place under the name ramanimation.png before the game's Lua interface is
    // created.
    void SetUp() override {
        LevelsTest::SetUp();
        TRamAnimation::ClearCache();
        Picture("ramanimation.png", 4, 4, TColor32(0u));
        TGameLuaAPI::CreateInstance();
    }
    // Undoes SetUp in reverse: the Lua interface goes first and the base last, so nothing made
    // here is left holding on to what the base takes down.
    void TearDown() override {
        TGameLuaAPI::DestroyInstance();
        TRamAnimation::ClearCache();
        LevelsTest::TearDown();
    }

    // Ends the folder with a slash, so a path is built by plain joining, as in F("pirate") +
    // "upgrades/box.png".
    static std::string F(std::string const& name) { return Folder(name) + "/"; }

    // A catalogue restaurant with this setup, made current.
    void Restaurant(std::string const& name, std::string const& setup) {
        // Both files must exist before ParseRestaurants reads the catalogue, and the name can be
        // made current only after that. The scene is not touched here: a test still has to call
        // Initialize.
        WriteInfo(name, Info(name, 1));
        mPlatform.WriteAsset(F(name) + "setup.xml", setup);
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName(name.c_str());
    }
    void Picture(std::string const& name, int w, int h, TColor32 colour) {
        Picture(name, w, h, std::vector<TColor32>(size_t(w * h), colour));
    }
    // The empty asset puts a file at the path before the PNG is written over it, and the rescan
    // comes last so that it sees the finished picture. A failed ASSERT leaves this helper only;
    // the calling test runs on, as with the other helpers that assert.
    void Picture(std::string const& name, int w, int h, std::vector<TColor32> const& pixels) {
        mPlatform.WriteAsset(name, "");
        ASSERT_TRUE(qztest::WritePng(mPlatform.AssetPath(name), w, h, pixels));
        mPlatform.Rescan();
    }
    // A JPEG through the engine's own writer.
    void Jpeg(std::string const& name, int w, int h, TColor32 colour) {
        // The picture takes a detour: a texture is filled, saved into the user folder as
        // picture.jpg and its bytes are then written as the asset. Each call overwrites that one
        // user file.
        boost::shared_ptr<TTexture> texture = TTexture::Create(unsigned(w), unsigned(h), false);
        ASSERT_TRUE(texture);
        TColor32* pixels = nullptr;
        unsigned pitch = 0;
        ASSERT_TRUE(texture->Lock(&pixels, &pitch));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The pitch counts pixels, not bytes, and may exceed the width, so rows are
                // stepped by pitch rather than by w.
                pixels[size_t(y) * pitch + size_t(x)] = colour;
            }
        }
        texture->Unlock();
        ASSERT_TRUE(texture->Save("user:picture.jpg", 0.95f));
        mPlatform.WriteAsset(name, qztest::ReadWholeFile(std::string(TFile::mUserDir.c_str()) +
                                                         "/picture.jpg"));
    }
    // An animation of `count` frames of w x h side by side on its own sheet, in one colour.
    void Animation(std::string const& name, int count, int w, int h, TColor32 colour,
                   std::string const& script = "") {
        // Writes the animation file and its sheet together. For "x/anims/bell.anm" with 2 frames
        // of 10 x 10 the base is "x/anims/bell", the file names its image as "bell.png", and a 20
        // x 10 sheet is written beside it.
        qztest::TAnmFile anm;
        anm.name = "a";
        std::string base = name.substr(0, name.rfind('.'));
        // The image is stored without its folder. Where the name has no slash, rfind gives npos,
        // and npos + 1 wraps to 0, so the whole base is kept.
        anm.image = base.substr(base.rfind('/') + 1) + ".png";
        anm.regX = 0;
        anm.regY = 0;
        for (int i = 0; i < count; ++i) {
            qztest::TAnmFrame frame;
            // Frame i starts at i * w on the sheet. As the sheet has one colour, a pixel tells
            // that the animation is drawn but not which frame is showing.
            frame.x = i * w;
            frame.width = w;
            frame.height = h;
            anm.frames.push_back(frame);
        }
        // An empty script text means a file without any script, not one with an empty script.
        anm.hasScript = !script.empty();
        anm.script = script;
        mPlatform.WriteAsset(name, qztest::AnmBytes(anm));
        Picture(base + ".png", w * count, h, colour);
    }

    // Opens a frame that starts as opaque black over the whole 800 x 600, so a pixel nothing has
    // drawn reads as black. Tasks waiting for the draw context run before the frame opens, since
    // no main loop does it for the test.
    void Begin() {
        mPlatform.Get()->GetTaskList()->DoAll(TTask::kContextDraw);
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        mRenderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1),
                            boost::shared_ptr<TTexture>());
        ASSERT_TRUE(mRenderer->Begin2d());
    }
    // Closes in the reverse order of Begin. The tests read their pixels before this call, while
    // the frame is still open.
    void End() {
        mRenderer->End2d();
        mRenderer->EndDraw(true);
    }
    // Moves the game clock and runs what waits on it.
    void Play(unsigned ms) {
        // The clock must move before the idle tasks run, as they act on the time they find. This
        // does not update a scene or an overlay; a test that needs that calls Update itself, with
        // the same span in seconds.
        mSettings->mGameClock.SetTime(mSettings->mGameClock.GetTime() + ms);
        mPlatform.Get()->GetTaskList()->DoAll(TTask::kContextIdle);
    }

    // Members are initialised in the order they are declared, so the display exists before the
    // renderer is fetched. Keep the two in this order.
    TTestDisplay mDisplay;
    TRenderer* mRenderer = TRenderer::GetInstance();
};

// The demo restaurant as the game ships it, on level index 2, where every mover shows.
TEST_F(SceneTest, TheDemoRestaurantDrawsWithItsCounterAmbientsAndEffect) {
    namespace fs = std::filesystem;
    // The shipped files are copied into the test's own asset tree, so the test works on a copy and
    // leaves the source tree alone.
    std::string const source = std::string(QZ_SOURCE_DIR) + "/assets/";
    std::string const demo = "downloads/_default/restaurants/prehistoric";
    // The parent folders are made first because fs::copy does not create missing ones above its
    // target.
    fs::create_directories(fs::path(mPlatform.AssetPath(demo)).parent_path());
    fs::copy(source + demo, mPlatform.AssetPath(demo), fs::copy_options::recursive);
    // SetUp has already written a picture under this name, and copy_file would throw on it without
    // overwrite_existing.
    fs::copy_file(source + "ramanimation.png", mPlatform.AssetPath("ramanimation.png"),
                  fs::copy_options::overwrite_existing);
    mPlatform.Rescan();
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    mSettings->SetCurrentRestaurantByName("prehistoric");
    // The level is set before SetupForLevel, which picks the ambient overlays by it.
    mSettings->SetCurrentLevel(2);

    // Loading problems are reported on stderr, so the capture spans both loading steps. Nothing
    // else in the test would notice a file that was merely left out with a message.
    testing::internal::CaptureStderr();
    TRestaurant scene;
    scene.Initialize();
    scene.SetupForLevel();
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.find("Restaurant scene"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("damaged"), std::string::npos) << messages;

    ASSERT_TRUE(scene.mBackground);
    ASSERT_TRUE(scene.mCounter);
    // The position is the document's origin less the counter's own point on each axis: 238 across
    // and 84 down. GetCounterY then gives the same 84.
    EXPECT_FLOAT_EQ(scene.mCounterPosition.x, 400 - 162);
    EXPECT_FLOAT_EQ(scene.mCounterPosition.y, 300 - 216);
    EXPECT_FLOAT_EQ(scene.GetCounterY(), 84);
    ASSERT_EQ(scene.mAmbientOverlays.size(), 4u);
    ASSERT_EQ(scene.mEffects.size(), 1u);

    // The background alone, for comparison.
    std::vector<TColor32> background;
    Begin();
    // Drawn by its middle, so (400, 300) makes the background fill the window. Comparing against
    // this frame lets the checks below find what the scene adds without knowing the colours of the
    // artwork.
    scene.mBackground->DrawSprite(400, 300, 1, 1, 0, 0);
    background = TTestDisplay::ReadFrame(800, 600);
    End();

    TMovingOverlay* dragonfly = nullptr;
    for (TRestaurantOverlay* overlay : scene.mAmbientOverlays) {
        if (overlay->mName == "dragonfly") {
            // The cast is unchecked and relies on the overlay of this name being a mover; renaming
            // the ambient in the shipped setup would leave the pointer null and stop the test at
            // the next check.
            dragonfly = static_cast<TMovingOverlay*>(overlay);
        }
    }
    ASSERT_NE(dragonfly, nullptr);
    TVec2 before = dragonfly->mPosition;
    // 300 steps of 16 ms make 4.8 seconds. Each step moves the game clock and the scene by the
    // same span, so animations and smoke advance together with the movers.
    for (int frame = 0; frame < 300; ++frame) {
        Play(16);
        scene.Update(0.016f);
    }
    EXPECT_GT(dragonfly->mPosition.x, before.x + 30);

    Begin();
    // The three passes go from back to front: the scene, then the counter over it, then what lies
    // above the counter.
    scene.Draw(false, false);
    scene.DrawCounter();
    scene.DrawOverlay();
    std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
    ASSERT_TRUE(TTestDisplay::SaveFrame("restaurant_scene_live.png", 800, 600));
    End();

    // Indexes the frame row by row, so the 800 here has to match the width given to ReadFrame.
    auto at = [](std::vector<TColor32> const& pixels, int x, int y) {
        return pixels[size_t(y) * 800 + size_t(x)];
    };
    // A corner of the floor far from everything is the background itself.
    EXPECT_TRUE(Near(at(frame, 790, 590), at(background, 790, 590)));
    // The counter covers its place; the smoke rises over the hearth.
    int counterDiffers = 0, smokeDiffers = 0;
    // A coarse grid of 20 rows by 60 columns, 1200 samples, each adding 1 where the colours differ
    // by more than 8 in some channel. Over 100 differences are asked for, which leaves room for
    // parts of the counter that resemble the floor.
    for (int y = 90; y < 170; y += 4) {
        for (int x = 250; x < 730; x += 8) {
            counterDiffers += !Near(at(frame, x, y), at(background, x, y), 8);
        }
    }
    // The smoke is sampled more finely, 33 rows by 20 columns, but more than 5 differences are
    // enough, because its particles are thin and move about.
    for (int y = 10; y < 75; y += 2) {
        for (int x = 670; x < 710; x += 2) {
            smokeDiffers += !Near(at(frame, x, y), at(background, x, y), 8);
        }
    }
    EXPECT_GT(counterDiffers, 100);
    EXPECT_GT(smokeDiffers, 5);
}

// The tavern as the game ships it, on its last level: its scene loads without a complaint,
// with its counter, lantern, oven fire and chandelier, and the oven's smoke; the chandelier
// hangs over the kitchen's mug rack (the fireplace's flames are the station's to draw).
TEST_F(SceneTest, TheTavernDrawsWithItsFireplaceLanternAndChandelier) {
    namespace fs = std::filesystem;
    std::string const source = std::string(QZ_SOURCE_DIR) + "/assets/";
    std::string const tavern = "downloads/_default/restaurants/medieval";
    fs::create_directories(fs::path(mPlatform.AssetPath(tavern)).parent_path());
    fs::copy(source + tavern, mPlatform.AssetPath(tavern), fs::copy_options::recursive);
    // Replaces the small picture SetUp wrote under this name, so the scene is drawn with the
    // shipped one.
    fs::copy_file(source + "ramanimation.png", mPlatform.AssetPath("ramanimation.png"),
                  fs::copy_options::overwrite_existing);
    mPlatform.Rescan();
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    mSettings->SetCurrentRestaurantByName("medieval");
    // Set before SetupForLevel for the same reason as in the demo test: the ambients counted below
    // depend on the level.
    mSettings->SetCurrentLevel(9);

    testing::internal::CaptureStderr();
    TRestaurant scene;
    scene.Initialize();
    scene.SetupForLevel();
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.find("Restaurant scene"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("damaged"), std::string::npos) << messages;
    ASSERT_TRUE(scene.mBackground);
    ASSERT_TRUE(scene.mCounter);
    EXPECT_FLOAT_EQ(scene.GetCounterY(), 84);
    ASSERT_EQ(scene.mAmbientOverlays.size(), 3u);
    ASSERT_EQ(scene.mEffects.size(), 1u);

    std::vector<TColor32> background;
    Begin();
    scene.mBackground->DrawSprite(400, 300, 1, 1, 0, 0);
    background = TTestDisplay::ReadFrame(800, 600);
    End();
    // 60 steps of 16 ms, just under one second, which has to be enough for smoke to appear over
    // the oven.
    for (int frame = 0; frame < 60; ++frame) {
        Play(16);
        scene.Update(0.016f);
    }
    Begin();
    scene.Draw(false, false);
    scene.DrawCounter();
    scene.DrawOverlay();
    std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
    ASSERT_TRUE(TTestDisplay::SaveFrame("tavern_scene_live.png", 800, 600));
    End();
    auto at = [](std::vector<TColor32> const& pixels, int x, int y) {
        return pixels[size_t(y) * 800 + size_t(x)];
    };
    // The chandelier, which the background does not have, and the oven's smoke.
    int chandelier = 0, smoke = 0;
    // 15 rows by 32 columns give 480 samples, of which more than 50 must differ from the bare
    // background.
    for (int y = 20; y < 50; y += 2) {
        for (int x = 224; x < 288; x += 2) {
            chandelier += !Near(at(frame, x, y), at(background, x, y), 8);
        }
    }
    for (int y = 10; y < 75; y += 2) {
        for (int x = 670; x < 710; x += 2) {
            smoke += !Near(at(frame, x, y), at(background, x, y), 8);
        }
    }
    EXPECT_GT(chandelier, 50);
    EXPECT_GT(smoke, 5);
    // A point low on the floor, away from the added overlays, has to remain pure background; this
    // guards against a scene that is drawn shifted or tinted as a whole.
    EXPECT_TRUE(Near(at(frame, 500, 590), at(background, 500, 590)));
}

// Checks where the counter, background and flashlight cover land at full and at half scale, each
// time with one pixel just inside an edge and one just outside. The counter's place is the
// document's point less the frame's: 100 - 90 = 10 and 100 - 80 = 20.
TEST_F(SceneTest, BackgroundCounterAndCoverFollowTheDrawScaleAsTheyShould) {
    Restaurant("future", "<restaurant><flashlightcover file=\"cover\" x=\"300\" y=\"300\" w=\"40\" "
                       "h=\"20\"/></restaurant>");
    mPlatform.WriteAsset(F("future") + "upgrades/upgrades.xml",
                         "<sequence><img regx=\"100\" regy=\"100\"/><framelist>"
                         "<f name=\"counter-default.png\" regx=\"90\" regy=\"80\"/>"
                         "</framelist></sequence>");
    Picture(F("future") + "upgrades/counter-default.png", 101, 51, kRed);
    Picture(F("future") + "cover.png", 10, 10, kBlue);
    TRestaurant scene;
    scene.Initialize();
    // Each initialisation gives the game's Lua state afresh.
    TScript* gameScript = TGameLuaAPI::GetInstance()->GetScript();
    ASSERT_NE(gameScript, nullptr);
    // Leaves a mark in the Lua state. The second Initialize at the end must give a state without
    // it, where the missing global reads as 0.
    gameScript->DoLuaString("sceneMarker = 1", -1, 0);
    ASSERT_TRUE(scene.mCounter);
    EXPECT_FLOAT_EQ(scene.mCounterPosition.x, 10);
    EXPECT_FLOAT_EQ(scene.mCounterPosition.y, 20);
    scene.EnableFlashlightMode(true);
    ASSERT_NE(scene.mFlashlightCover, nullptr);

    Begin();
    scene.Draw(false, false);
    scene.DrawCounter();
    // The 101 x 51 counter covers x from 10 to 111 and y from 20 to 71, so (109, 69) is inside and
    // (112, 72) is outside.
    EXPECT_PIXEL(11, 21, kRed);
    EXPECT_PIXEL(109, 69, kRed);
    EXPECT_PIXEL(8, 18, kBlack);
    EXPECT_PIXEL(112, 72, kBlack);
    // The cover's 10 x 10 picture is stretched to the 40 x 20 of the setup file, from (300, 300)
    // to (340, 320).
    EXPECT_PIXEL(303, 303, kBlue);
    EXPECT_PIXEL(336, 316, kBlue);
    EXPECT_PIXEL(344, 324, kBlack);
    End();

    // The centre is scaled along with the size: (10 + 50) / 2 = 30 and (20 + 25) / 2 = 22.5. The
    // picture then spans about 4.75 to 55.25 across and 9.75 to 35.25 down, which is what the next
    // four counter pixels probe.
    mSettings->mDrawScale = 0.5f;
    Begin();
    scene.Draw(false, false);
    scene.DrawCounter();
    // Centred at (30, 22.5), half size; the cover keeps its place and size.
    EXPECT_PIXEL(6, 11, kRed);
    EXPECT_PIXEL(54, 34, kRed);
    EXPECT_PIXEL(3, 8, kBlack);
    EXPECT_PIXEL(57, 37, kBlack);
    EXPECT_PIXEL(336, 316, kBlue);
    EXPECT_PIXEL(344, 324, kBlack);
    End();
    // Put back to 1 at once, so that nothing after this point is placed at half scale.
    mSettings->mDrawScale = 1.0f;

    scene.EnableFlashlightMode(false);
    EXPECT_EQ(scene.mFlashlightCover, nullptr);
    scene.Initialize();
    gameScript = TGameLuaAPI::GetInstance()->GetScript();
    ASSERT_NE(gameScript, nullptr);
    EXPECT_EQ(gameScript->GetGlobalNumber("sceneMarker"), 0);
}

// Releasing must take away the background and leave the rest of the scene able to draw, and
// loading must bring it back without another Initialize or SetupForLevel.
TEST_F(SceneTest, ReleasingTheBackgroundDrawsWithoutItUntilItIsLoadedAgain) {
    Restaurant("medieval", "<restaurant><ambient image=\"box\" layer=\"1\"/></restaurant>");
    Picture(F("medieval") + "background.png", 800, 600, kGreen);
    Picture(F("medieval") + "upgrades/box.png", 10, 10, kRed);
    TRestaurant scene;
    scene.Initialize();
    scene.SetupForLevel();
    EXPECT_FALSE(scene.mPathPicture);
    Begin();
    scene.Draw(false, true);  // no path picture: nothing more is drawn
    EXPECT_PIXEL(400, 300, kGreen);
    EXPECT_PIXEL(405, 305, kGreen);
    End();
    mSettings->mDrawScale = 0.5f;
    Begin();
    scene.Draw(false, false);
    // At half scale the 800 x 600 background ends at (400, 300), so the two pixels on either side
    // of that corner tell the scaled size to within a pixel or so.
    EXPECT_PIXEL(399, 299, kGreen);
    EXPECT_PIXEL(401, 301, kBlack);
    End();
    mSettings->mDrawScale = 1.0f;

    scene.ReleaseAssets();
    Begin();
    scene.Draw(false, false);
    EXPECT_PIXEL(400, 300, kBlack);
    EXPECT_PIXEL(5, 5, kRed);  // the ambient at the origin of an empty upgrade document
    End();
    scene.LoadAssets();
    Begin();
    scene.Draw(false, false);
    EXPECT_PIXEL(400, 300, kGreen);
    End();
}

// Steps overlays by hand with chosen times, without a scene, so each position and angle can be
// calculated. The mover, cycler and still cases differ only in path, speed and whether they go
// back and forth; the lamp of the swing case is then the parent of the shadow.
TEST_F(SceneTest, MoversFollowTheirPathsSwingAndCastShadows) {
    Restaurant("pirateship", "<restaurant/>");
    Picture(F("pirateship") + "upgrades/box.png", 20, 20, kRed);
    Picture(F("pirateship") + "upgrades/shade.png", 20, 20, kBlue);
    std::string const box = F("pirateship") + "upgrades/box";

    // One way: 50 px a second, back to the start once the end is reached exactly.
    TMovingOverlay mover(1, "box", str(box.c_str()));
    mover.SetLocations(TVec2(100, 100), TVec2(200, 100), false);
    mover.SetSpeed(50);
    mover.Update(1.0f);
    EXPECT_FLOAT_EQ(mover.mPosition.x, 150);
    Begin();
    mover.Draw();
    // A mover is drawn about its position: the 20 x 20 box at (150, 100) covers 140 to 160 across
    // and 90 to 110 down.
    EXPECT_PIXEL(141, 91, kRed);
    EXPECT_PIXEL(158, 108, kRed);
    EXPECT_PIXEL(138, 100, kBlack);
    EXPECT_PIXEL(162, 100, kBlack);
    End();
    // Two more seconds would cover 100 px with only 50 left. The rest is dropped rather than
    // carried into the next round, so the mover stands at 100, not at 150.
    mover.Update(2.0f);
    EXPECT_FLOAT_EQ(mover.mPosition.x, 100);
    EXPECT_FALSE(mover.mMirrored);

    // Back and forth: the turn mirrors it.
    TMovingOverlay cycler(1, "box", str(box.c_str()));
    cycler.SetLocations(TVec2(100, 100), TVec2(200, 100), true);
    cycler.SetSpeed(150);
    // 150 px are due on a path of 100. The cycler stops at the end, 200, and its target becomes
    // the old start, 100; the mirror flag is set in the same step, before anything is drawn.
    cycler.Update(1.0f);
    EXPECT_FLOAT_EQ(cycler.mPosition.x, 200);
    EXPECT_FLOAT_EQ(cycler.mEnd.x, 100);
    EXPECT_TRUE(cycler.mMirrored);
    EXPECT_TRUE(cycler.mSpec.mFlags & TDrawSpec::kMirrorX);
    cycler.Update(1.0f);
    EXPECT_FALSE(cycler.mMirrored);

    // Start equal to end never moves and never turns.
    TMovingOverlay still(1, "box", str(box.c_str()));
    still.SetLocations(TVec2(50, 60), TVec2(50, 60), true);
    still.SetSpeed(100);
    still.Update(3.0f);
    EXPECT_FLOAT_EQ(still.mPosition.x, 50);
    EXPECT_FALSE(still.mMirrored);

    // The pendulum: h sin(clock / T 2 pi) + min + h about the top centre.
    TMovingOverlay lamp(1, "box", str(box.c_str()));
    lamp.SetLocations(TVec2(300, 300), TVec2(300, 300), false);
    // Limits of -10 and 30 degrees give a half swing of 20 about a middle of 10. With a period of
    // 2 seconds the angle is 10 + 20 x 0.707 = 24.1 degrees at 0.25 s, the full 30 at 0.5 s and
    // about -1.8 at 1.2 s.
    lamp.SetRotation(-10, 30, 2.0f, TMovingOverlay::kRotateTop, TMovingOverlay::kPendulum);
    float const degree = 3.1415927f / 180.0f;
    for (float t : {0.25f, 0.5f, 1.2f}) {
        // The step is the difference to the overlay's own clock, so after each update the clock
        // stands at t and the formula can use t directly.
        lamp.Update(t - lamp.mSwingClock);
        float h = 20 * degree;
        EXPECT_NEAR(lamp.mAngle, h * std::sin(t / 2.0f * 6.2831855f) + (-10 * degree + h), 1e-5)
            << t;
    }
    EXPECT_TRUE(lamp.mSpec.mFlags & TDrawSpec::kUseCenter);
    // The pivot is in the picture's own pixels: half of the 20 px width, and 0 for the top edge.
    EXPECT_FLOAT_EQ(lamp.mSpec.mCenter.x, 10);
    EXPECT_FLOAT_EQ(lamp.mSpec.mCenter.y, 0);
    // Equal limits: no rotation and no pivot.
    EXPECT_FALSE(still.mSpec.mFlags & TDrawSpec::kUseCenter);
    EXPECT_FLOAT_EQ(still.mSpec.mMatrix.row[0].x, 1);

    // The shadow follows with its offset, pushed sideways by the tilt.
    TShadowOverlay shadow(1, "shade", str((F("pirateship") + "upgrades/shade").c_str()), &lamp);
    shadow.SetOffset(TVec2(3, 4));
    float const tilt = lamp.mAngle;
    // The tilt left by the loop is about -1.8 degrees, so the sideways push is tan(1.8 degrees) x
    // 5, some 0.15 px, and the shadow stands near x = 303.15. The push acts on x alone: y is just
    // 300 + 4.
    EXPECT_NEAR(shadow.mSpec.mMatrix.row[2].x, 300 + 3 + std::tan(-tilt) * 5, 1e-4);
    EXPECT_FLOAT_EQ(shadow.mSpec.mMatrix.row[2].y, 304);
    // At a quarter turn it stays where it was.
    float const kept = shadow.mSpec.mMatrix.row[2].x;
    // The tangent has no usable value at a quarter turn and would throw the shadow far off. Moving
    // the lamp to 500 at the same time shows that the shadow really skips the update; once the
    // angle is 0 again it catches up at 500 + 3.
    lamp.mAngle = 1.5707964f;
    lamp.mSpec.mMatrix.row[2].x = 500;
    shadow.Update(0.1f);
    EXPECT_FLOAT_EQ(shadow.mSpec.mMatrix.row[2].x, kept);
    lamp.mAngle = 0;
    shadow.Update(0.1f);
    EXPECT_FLOAT_EQ(shadow.mSpec.mMatrix.row[2].x, 503);

    // A new asset keeps the motion.
    TDrawSpec const moving = cycler.mSpec;
    // Only the picture may change. The copy taken above lets the place and the flags be compared
    // after the swap; the texture is compared by pointer, as both lookups give the same loaded
    // object.
    cycler.SwapOutAsset("shade", str((F("pirateship") + "upgrades/shade").c_str()), nullptr, "");
    EXPECT_EQ(cycler.mTexture, TTexture::Get(str((F("pirateship") + "upgrades/shade").c_str()), 0));
    EXPECT_FLOAT_EQ(cycler.mSpec.mMatrix.row[2].x, moving.mMatrix.row[2].x);
    EXPECT_EQ(cycler.mSpec.mFlags, moving.mFlags);
}

TEST_F(SceneTest, AnimatedOverlaysAskTheLevelAndLoopOnTheGameClock) {
    Restaurant("pirate", "<restaurant/>");
    // The level is asked for before the first delay, so the script has stored it by the time the
    // overlay is built, and the global can be read from its Lua state at once.
    Animation(F("pirate") + "anims/flag.anm", 2, 8, 8, kRed,
              "function DoAnim() level = GetCurrentLevel() delay(50) frames{1, 2} end\n");
    Animation(F("pirate") + "anims/still.anm", 1, 8, 8, kGreen);
    mSettings->SetCurrentLevel(6);
    TStaticOverlay flag(1, "flag", str((F("pirate") + "anims/flag.anm").c_str()), nullptr, "");
    ASSERT_TRUE(flag.mAnimation);
    lua_State* L = flag.mAnimation->GetScript()->GetState();
    lua_getglobal(L, "level");
    EXPECT_EQ(lua_tonumber(L, -1), 6);
    // Takes the value off again, so the stack of the animation's script is left as it was found.
    lua_pop(L, 1);
    EXPECT_TRUE(flag.mAnimation->IsPlaying(-1));
    // Moving the clock by 120 ms takes the script past its 50 ms delay and to its end. Update is
    // what notices that and starts the loop again, so it has to follow Play.
    Play(120);
    flag.Update(0.12f);
    EXPECT_TRUE(flag.mAnimation->IsPlaying(-1));  // started again
    EXPECT_TRUE(flag.mAnimation->GetFrameTexture());
    // One frame only: never started.
    TStaticOverlay still(1, "still", str((F("pirate") + "anims/still.anm").c_str()), nullptr, "");
    EXPECT_FALSE(still.mAnimation->IsPlaying(-1));
    still.Update(1.0f);
    EXPECT_FALSE(still.mAnimation->IsPlaying(-1));
}

// A swap to the other kind of asset leaves only the new one: the larger old asset would
// show round the smaller new one.
TEST_F(SceneTest, ASwapToTheOtherKindDrawsOnlyTheNewAsset) {
    Restaurant("pirate", "<restaurant/>");
    Picture(F("pirate") + "upgrades/big.png", 20, 20, kRed);
    Picture(F("pirate") + "upgrades/small.png", 10, 10, kBlue);
    Animation(F("pirate") + "anims/small.anm", 1, 10, 10, kGreen);
    Animation(F("pirate") + "anims/big.anm", 1, 20, 20, kWhite);
    std::string const pictures = F("pirate") + "upgrades/";
    std::string const anims = F("pirate") + "anims/";

    TStaticOverlay overlay(1, "rug", str((pictures + "big").c_str()), nullptr, "");
    overlay.SwapOutAsset("small", str((anims + "small.anm").c_str()), nullptr, "");
    EXPECT_FALSE(overlay.mTexture);
    Begin();
    overlay.Draw();
    EXPECT_PIXEL(5, 5, kGreen);
    EXPECT_PIXEL(15, 15, kBlack);
    End();

    overlay.SwapOutAsset("big", str((anims + "big.anm").c_str()), nullptr, "");
    ASSERT_TRUE(overlay.mAnimation);
    // Holding the old animation keeps its memory in use, so a new object cannot get the same
    // address and make the comparison below fail by chance.
    boost::shared_ptr<TAnimatedSprite> animation = overlay.mAnimation;
    ASSERT_EQ(mSettings->mAnimations["big"], animation);
    overlay.SwapOutAsset("small", str((pictures + "small").c_str()), nullptr, "");
    EXPECT_FALSE(overlay.mAnimation);
    // The animation is no longer reachable by the name it was registered under.
    EXPECT_NE(mSettings->mAnimations["big"], animation);
    Begin();
    overlay.Draw();
    EXPECT_PIXEL(5, 5, kBlue);
    EXPECT_PIXEL(15, 15, kBlack);
    End();
}

// Scrolls a two-coloured strip by changing the texture coordinates while the rectangle stays where
// it is. Which colour shows at a fixed pixel then tells the direction, and the coordinates give
// the exact amount.
TEST_F(SceneTest, AStripScrollsBothWays) {
    Restaurant("ancientegpyt", "<restaurant/>");
    // Left half red, right half green.
    std::vector<TColor32> halves(16 * 16);
    for (int i = 0; i < 16 * 16; ++i) {
        halves[size_t(i)] = (i % 16) < 8 ? kRed : kGreen;
    }
    Picture(F("ancientegpyt") + "fx/stripe.png", 16, 16, halves);
    TUVAnimOverlay strip(1, "stripe", str((F("ancientegpyt") + "fx/stripe").c_str()), nullptr);
    strip.SetRect(TRect(0, 0, 100, 100));
    // Four seconds for one full pass across and 0 for no movement down, so one second shifts u by
    // a quarter.
    strip.SetAnimation(4.0f, 0, 1.0f);
    ASSERT_TRUE(strip.mTexture);
    Begin();
    strip.Draw();
    EXPECT_PIXEL(10, 50, kRed);
    EXPECT_PIXEL(90, 50, kGreen);
    End();
    strip.Update(1.0f);  // a quarter of the way: u runs from -0.25 to 0.75
    EXPECT_FLOAT_EQ(strip.mVertices[0].mUV.x, -0.25f);
    EXPECT_FLOAT_EQ(strip.mVertices[1].mUV.x, 0.75f);
    Begin();
    strip.Draw();
    // Pixel 10 has u of about 0.105 - 0.25 = -0.145, which wraps to 0.855 and falls in the green
    // half; pixel 40 has 0.405 - 0.25 = 0.155 and is red. The strip needs a repeating texture for
    // this.
    EXPECT_PIXEL(10, 50, kGreen);
    EXPECT_PIXEL(40, 50, kRed);
    End();

    strip.SetAnimation(-4.0f, 0, 1.0f);
    strip.Update(1.0f);  // the other way: 0.25 to 1.25
    // Setting the animation starts the scroll afresh: continuing from -0.25 would have given 0
    // here instead of 0.25.
    EXPECT_FLOAT_EQ(strip.mVertices[0].mUV.x, 0.25f);
    EXPECT_FLOAT_EQ(strip.mVertices[2].mUV.x, 1.25f);
    Begin();
    strip.Draw();
    EXPECT_PIXEL(10, 50, kRed);
    EXPECT_PIXEL(40, 50, kGreen);
    End();
}

// Follows a node's command through the overlay: the Lua text reports a scale into a static, the
// overlay takes it over as its own mBlendScale and makes a washed copy of its picture with it.
// Because the static is shared by all overlays, the test sets it before each construction it
// depends on.
TEST_F(SceneTest, ACommandWashesThePictureTowardWhite) {
    Restaurant("pirate", "<restaurant/>");
    Picture(F("pirate") + "upgrades/grey.png", 8, 8, TColor32(200, 100, 0, 128));
    Picture(F("pirate") + "upgrades/wide.png", 16, 4, TColor32(0, 0, 0, 255));
    TXmlNode node("upgrades");
    node.SetAttribute("command", "StoreBlendComputationResult(0.5)");
    node.SetAttribute("blendmode", "Multiplicative");
    std::string const grey = F("pirate") + "upgrades/grey";
    TStaticOverlay::sBlendComputationResult = 1.0f;
    TStaticOverlay overlay(1, "grey", str(grey.c_str()), &node, "");
    EXPECT_FLOAT_EQ(overlay.mBlendScale, 0.5f);
    EXPECT_EQ(overlay.mSpec.mBlendMode, kBlendMultiplicative);
    ASSERT_TRUE(overlay.mWashedTexture);
    TColor32* pixels = nullptr;
    unsigned pitch = 0;
    ASSERT_TRUE(overlay.mWashedTexture->Lock(&pixels, &pitch));
    // The values match an even mix with white, cut to whole numbers: 200 / 2 + 127.5 = 227.5 gives
    // 227, 100 gives 177 and 0 gives 127. The copy is opaque although the source has an alpha of
    // 128.
    EXPECT_EQ(pixels[0].Red(), 227);
    EXPECT_EQ(pixels[0].Green(), 177);
    EXPECT_EQ(pixels[0].Blue(), 127);
    EXPECT_EQ(pixels[0].Alpha(), 255);
    overlay.mWashedTexture->Unlock();

    // After textures were lost the refresh puts back the node's texts it was built with.
    node.SetAttribute("command", "");
    node.SetAttribute("blendmode", "AdditiveAlpha");
    overlay.mWashedTexture.reset();
    TStaticOverlay::sBlendComputationResult = 1.0f;
    EXPECT_TRUE(overlay.mRefreshTask->DoTask());
    EXPECT_EQ(node.GetAttribute("command"), str("StoreBlendComputationResult(0.5)"));
    EXPECT_EQ(overlay.mSpec.mBlendMode, kBlendMultiplicative);
    EXPECT_FLOAT_EQ(overlay.mBlendScale, 0.5f);
    EXPECT_TRUE(overlay.mWashedTexture);

    // A command that reports nothing, one that fails and a precompiled one: the last reported
    // scale of any overlay stays, the swap goes on, and bytecode is never run.
    node.SetAttribute("blendmode", "");
    // The third text starts with the escape byte and "Lua" that mark a compiled Lua chunk, so it
    // must be refused before it runs. The first character of the command later picks the message
    // to look for; the plain assignment has none to check.
    for (char const* command : {"x = 1", "error('broken')", "\033Lua\x51 whatever"}) {
        // Differs from the default of 1 and from the earlier 0.5, so finding 0.25 in the new
        // overlay proves that it took whatever the static held.
        TStaticOverlay::sBlendComputationResult = 0.25f;
        node.SetAttribute("command", command);
        testing::internal::CaptureStderr();
        TStaticOverlay other(1, "grey", str(grey.c_str()), &node, "");
        std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_FLOAT_EQ(other.mBlendScale, 0.25f) << command;
        EXPECT_TRUE(other.mWashedTexture) << command;
        EXPECT_EQ(other.mSpec.mBlendMode, kBlendNormal);
        if (command[0] == '\033') {
            EXPECT_NE(messages.find("precompiled"), std::string::npos) << messages;
        } else if (command[0] == 'e') {
            EXPECT_NE(messages.find("broken"), std::string::npos) << messages;
        }
    }

    // A swap to a picture of another size washes at the new size; one without a command
    // drops the washed copy so that the new picture shows.
    node.SetAttribute("command", "StoreBlendComputationResult(1)");
    overlay.SwapOutAsset("wide", str((F("pirate") + "upgrades/wide").c_str()), &node, "");
    ASSERT_TRUE(overlay.mWashedTexture);
    EXPECT_EQ(overlay.mWashedTexture->GetWidth(), 16u);
    EXPECT_EQ(overlay.mWashedTexture->GetHeight(), 4u);
    node.SetAttribute("command", "");
    overlay.SwapOutAsset("grey", str(grey.c_str()), &node, "");
    EXPECT_FALSE(overlay.mWashedTexture);
    Begin();
    overlay.Draw();
    // The plain picture has alpha 128, so over black it shows at about half strength: 200 gives
    // 100 and 100 gives 50. A washed copy left in use would be opaque and much lighter.
    EXPECT_TRUE(Near(TTestDisplay::Pixel(2, 2), TColor32(100, 50, 0, 255), 4))
        << Describe(TTestDisplay::Pixel(2, 2));
    End();
}

// Puts one item on each kind of layer and looks at the screen after each pass. Negative points
// place them to the right: 0 - (-100) = 100, so "top" stands at (100, 100), "decor" at (200, 100)
// and "low" at (300, 100).
TEST_F(SceneTest, LayersAboveTwoAreDrawnOnlyByTheOverlayPass) {
    Restaurant("medi", "<restaurant><ambient image=\"top\" layer=\"5\"/>"
                         "<eventanim anim=\"bell\" layer=\"1\" hideonidle=\"true\"/></restaurant>");
    mPlatform.WriteAsset(F("medi") + "upgrades/upgrades.xml",
                         "<sequence><img regx=\"0\" regy=\"0\"/><framelist>"
                         "<f name=\"top.png\" regx=\"-100\" regy=\"-100\"/>"
                         "<f name=\"decor.png\" regx=\"-200\" regy=\"-100\"/>"
                         "<f name=\"low.png\" regx=\"-300\" regy=\"-100\"/>"
                         "</framelist></sequence>");
    Picture(F("medi") + "upgrades/top.png", 10, 10, kRed);
    Picture(F("medi") + "upgrades/decor.png", 10, 10, kGreen);
    Picture(F("medi") + "upgrades/low.png", 10, 10, kBlue);
    Animation(F("medi") + "anims/bell.anm", 2, 10, 10, kWhite);
    TRestaurant scene;
    scene.Initialize();
    scene.SetupForLevel();
    std::list<TUpgradeDescription> upgrades(2);
    upgrades.front().mName = "decor";
    upgrades.front().mLayer = 5;
    upgrades.back().mName = "low";
    upgrades.back().mLayer = 2;
    scene.SetUpgrades(upgrades);
    ASSERT_TRUE(scene.GetEventSprite());
    EXPECT_TRUE(scene.GetEventSprite()->IsPlaying(-1));

    Begin();
    scene.Draw(false, false);
    EXPECT_PIXEL(105, 105, kBlack);
    EXPECT_PIXEL(205, 105, kBlack);
    EXPECT_PIXEL(305, 105, kBlue);
    EXPECT_PIXEL(5, 5, kWhite);  // the event animation while it plays
    scene.DrawOverlay();
    EXPECT_PIXEL(105, 105, kRed);
    // An upgrade on layer 5 stays out of this pass, and asking for layer 5 directly does not draw
    // it either; the overlay pass shows the ambient of that layer but not the upgrade.
    EXPECT_PIXEL(205, 105, kBlack);
    scene.DrawLayeredItems(5);
    EXPECT_PIXEL(205, 105, kBlack);
    End();

    // Played out, it is neither drawn nor started again.
    for (int i = 0; i < 5; ++i) {
        Play(100);
        scene.Update(0.1f);
    }
    EXPECT_FALSE(scene.GetEventSprite()->IsPlaying(-1));
    Begin();
    scene.Draw(false, false);
    EXPECT_PIXEL(5, 5, kBlack);
    End();
}

// The counterpart of the test before: the same two-frame animation without hideonidle must be
// playing after every step. The setup also leaves the layer out, which gives 1, and has an empty
// sound name, which must not stop the animation.
TEST_F(SceneTest, AnEventAnimationWithoutHideOnIdleLoops) {
    Restaurant("fut", "<restaurant><eventanim anim=\"bell\" sound=\"\" triggertime=\"2.5\"/>"
                         "</restaurant>");
    Animation(F("fut") + "anims/bell.anm", 2, 10, 10, kWhite);
    TRestaurant scene;
    scene.Initialize();
    EXPECT_FLOAT_EQ(scene.GetEventTime(), 2.5f);
    EXPECT_EQ(scene.mEventAnimation.mLayer, 1);
    for (int i = 0; i < 5; ++i) {
        Play(100);
        scene.Update(0.1f);
        EXPECT_TRUE(scene.GetEventSprite()->IsPlaying(-1)) << i;
    }
    Begin();
    scene.Draw(false, false);
    EXPECT_PIXEL(5, 5, kWhite);
    End();
}

// The limits 3 to 5 count levels from 1, while the current level counts from 0, so the mover shows
// for indices 2, 3 and 4. Other modes derive the number differently, and the rest of the test
// covers those.
TEST_F(SceneTest, AmbientsShowByTheLevelNumberOfTheMode) {
    Restaurant("ship", "<restaurant><mover image=\"box\" minlevel=\"3\" maxlevel=\"5\" "
                         "startx=\"1\" starty=\"2\"/></restaurant>");
    TRestaurantSettings::InitializeRestaurantSettings();
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    // CreateAmbients hands its overlays to the caller, so they are deleted here after counting.
    // The box picture is never written: an overlay is made and counted even when its picture is
    // missing.
    auto shown = [&]() {
        std::list<TRestaurantOverlay*> overlays;
        settings->CreateAmbients(overlays, nullptr);
        size_t count = overlays.size();
        for (TRestaurantOverlay* overlay : overlays) {
            delete overlay;
        }
        return count;
    };
    mSettings->SetCurrentGameMode(0);
    for (int index = 0; index < 7; ++index) {
        mSettings->SetCurrentLevel(index);
        EXPECT_EQ(shown(), (index >= 2 && index <= 4) ? 1u : 0u) << index;
    }
    mSettings->SetCurrentLevel(0);
    mSettings->SetMultiplayerLevelTestMode(true);
    // The level test mode gives 5 whatever the current level is; index 0, set just before, would
    // otherwise mean level 1 and show nothing.
    EXPECT_EQ(TRestaurantSettings::GetAmbientLevelNumber(), 5);
    EXPECT_EQ(shown(), 1u);
    mSettings->SetMultiplayerLevelTestMode(false);

    mSettings->CreateNewUser("Ann");
    mSettings->SetCurrentGameMode(1);
    EXPECT_EQ(shown(), 0u);  // nothing beaten: level 1
    // Three levels beaten make the next one, 4, the number that counts, and that lies within 3 to
    // 5.
    for (int n = 0; n < 3; ++n) {
        mSettings->RecordLevelScore("ship", n, 100, false);
    }
    EXPECT_EQ(TRestaurantSettings::GetAmbientLevelNumber(), 4);
    EXPECT_EQ(shown(), 1u);
}

TEST_F(SceneTest, TheOwnDinerGetsNeitherTheDefaultCounterNorAmbients) {
    Restaurant("future", "<restaurant><ambient image=\"box\"/></restaurant>");
    // The own diner has no folder: its counter would be found at the top.
    Picture("upgrades/counter-default.png", 10, 10, kRed);
    Picture(F("future") + "upgrades/box.png", 10, 10, kRed);
    mSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
    testing::internal::CaptureStderr();
    TRestaurant scene;
    scene.Initialize();
    // The settings of another restaurant are loaded on purpose. Their ambient is then available,
    // so an empty list can only come from the rule for the own diner.
    TRestaurantSettings::GetInstance()->LoadSettings(str((F("future") + "setup.xml").c_str()));
    scene.SetupForLevel();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(scene.mCounter);
    EXPECT_TRUE(scene.mAmbientOverlays.empty());
    // The same files serve a catalogue restaurant.
    scene.SetCounter("counter-default");
    EXPECT_TRUE(scene.mCounter);
    mSettings->SetCurrentRestaurantByName("future");
    // SetupForLevel looks at the current restaurant again, so the ambient appears without a new
    // Initialize.
    scene.SetupForLevel();
    EXPECT_EQ(scene.mAmbientOverlays.size(), 1u);
}

// Walks one scene through counter choice, a failed counter change and lists of upgrades.
// SetUpgrades is given the full list each time and rebuilds its overlays from it, which is why
// repeating it adds nothing and an empty list clears them.
TEST_F(SceneTest, UpgradesAddReskinAndReplaceTheirOverlays) {
    Restaurant("ancient", "<restaurant><ambient image=\"rug\" layer=\"1\"/>"
                         "<ambient image=\"rug\" layer=\"1\"/></restaurant>");
    // The counter's JPEG with its mask wins over a PNG of the same name.
    Picture(F("ancient") + "upgrades/counter-default.png", 16, 16, kGreen);
    Jpeg(F("ancient") + "upgrades/counter-default.jpg", 16, 16, kRed);
    Picture(F("ancient") + "upgrades/counter-default_mask.png", 16, 16, kWhite);
    Picture(F("ancient") + "upgrades/rug.png", 10, 10, kRed);
    Picture(F("ancient") + "upgrades/green.png", 10, 10, kGreen);
    Picture(F("ancient") + "upgrades/blue.png", 10, 10, kBlue);
    TRestaurant scene;
    scene.Initialize();
    scene.SetupForLevel();
    ASSERT_TRUE(scene.mCounter);
    Begin();
    scene.DrawCounter();
    // JPEG does not keep colours exactly, hence the wider tolerance of 12; the green PNG would
    // still be far outside it.
    EXPECT_TRUE(Near(TTestDisplay::Pixel(8, 8), kRed, 12)) << Describe(TTestDisplay::Pixel(8, 8));
    End();

    // A counter that does not load keeps the old one where it stands.
    boost::shared_ptr<TAnimatedSprite> counter = scene.mCounter;
    // The frame given for the missing counter would place it at (40, 40). The default stands at
    // (50, 60), so a position changed before the load was known to succeed would show.
    mPlatform.WriteAsset(F("ancient") + "upgrades/upgrades.xml",
                         "<sequence><img regx=\"50\" regy=\"60\"/><framelist>"
                         "<f name=\"gone.anm.anm\" regx=\"10\" regy=\"20\"/>"
                         "</framelist></sequence>");
    scene.Initialize();
    testing::internal::CaptureStderr();
    scene.SetCounter("gone.anm");
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("upgrades/gone.anm"), std::string::npos) << messages;
    EXPECT_NE(scene.mCounter, counter);  // Initialize set the default again
    counter = scene.mCounter;
    // The default has no frame in this document: its corner is the origin.
    EXPECT_FLOAT_EQ(scene.mCounterPosition.x, 50);
    EXPECT_FLOAT_EQ(scene.mCounterPosition.y, 60);
    testing::internal::CaptureStderr();
    scene.SetCounter("gone.anm");
    testing::internal::GetCapturedStderr();
    // Same pointer and same place: a failed load must leave both the sprite and the position
    // alone, not just one of them.
    EXPECT_EQ(scene.mCounter, counter);
    EXPECT_FLOAT_EQ(scene.mCounterPosition.x, 50);
    EXPECT_FLOAT_EQ(scene.mCounterPosition.y, 60);

    // Two descriptions replacing the same ambient: the later asset stays on both rugs, and
    // no overlay is left behind for them.
    std::list<TUpgradeDescription> upgrades(3);
    // The second entry must still find the rugs by their first name, "rug", though the first entry
    // has already given them the green picture. The third entry replaces nothing, so it alone gets
    // an overlay of its own.
    auto it = upgrades.begin();
    it->mName = "green";
    it->mReplaces = "rug";
    (++it)->mName = "blue";
    it->mReplaces = "rug";
    (++it)->mName = "green";
    it->mLayer = 2;
    scene.SetUpgrades(upgrades);
    ASSERT_EQ(scene.mAmbientOverlays.size(), 2u);
    for (TRestaurantOverlay* ambient : scene.mAmbientOverlays) {
        EXPECT_EQ(static_cast<TStaticOverlay*>(ambient)->mTexture,
                  TTexture::Get(str((F("ancient") + "upgrades/blue").c_str()), 0));
    }
    EXPECT_EQ(scene.mUpgradeOverlays.size(), 1u);
    // The same list again must not pile up: the old upgrade overlays go before new ones are made,
    // and the count stays at 1.
    scene.SetUpgrades(upgrades);
    EXPECT_EQ(scene.mUpgradeOverlays.size(), 1u);
    std::list<TUpgradeDescription> none;
    scene.SetUpgrades(none);
    EXPECT_TRUE(scene.mUpgradeOverlays.empty());

    scene.EnableChairUpgrade(3);
    EXPECT_EQ(scene.GetChairUpgrade(), 3);
}

// Covers both lookups, which give different things for the same frame: sGetUpgradeLocation returns
// the place on screen, the scene's GetUpgradeLocation the frame's own point.
TEST_F(SceneTest, UpgradeLocationsComeFromTheSequenceDocument) {
    Restaurant("eval", "<restaurant/>");
    TXmlNode document;
    document.ParseString("<sequence><img regx=\"400\" regy=\"300\"/><framelist>"
                         "<a name=\"lamp.png\" regx=\"150\" regy=\"-20\"/>"
                         "<b name=\"lamp.png\" regx=\"1\" regy=\"1\"/>"
                         "<c name=\"rug_jpg.png\" regx=\"400.5\" regy=\"0\"/>"
                         "</framelist></sequence>");
    struct Case {
        char const* frame;
        // The place is the img point less the frame's: 400 - 150 = 250 and 300 + 20 = 320. The
        // first frame of a name wins, as the second lamp would give 399 and 299; the tag name
        // plays no part. An unknown frame counts as (0, 0) and gets the img point itself.
        float x, y;
    } const cases[] = {{"lamp.png", 250, 320}, {"rug_jpg.png", -0.5f, 300}, {"none.png", 400, 300}};
    for (Case const& c : cases) {
        TVec2 at = sGetUpgradeLocation(&document, c.frame);
        EXPECT_FLOAT_EQ(at.x, c.x) << c.frame;
        EXPECT_FLOAT_EQ(at.y, c.y) << c.frame;
    }
    EXPECT_FLOAT_EQ(sGetUpgradeLocation(nullptr, "lamp.png").x, 0);
    TXmlNode empty;
    EXPECT_FLOAT_EQ(sGetUpgradeLocation(&empty, "lamp.png").x, 0);

    // The scene's own lookup gives the frame's point; a damaged document gives one line and
    // (0, 0) everywhere, a missing one nothing at all.
    mPlatform.WriteAsset(F("eval") + "upgrades/upgrades.xml",
                         "<sequence><img regx=\"400\" regy=\"300\"/><framelist>"
                         "<a name=\"lamp.png\" regx=\"150\" regy=\"-20\"/></framelist></sequence>");
    TRestaurant scene;
    scene.Initialize();
    // The raw 150, not the difference of 250; the origin is kept apart in mSequenceOrigin for the
    // caller to combine.
    EXPECT_FLOAT_EQ(scene.GetUpgradeLocation("lamp.png").x, 150);
    EXPECT_FLOAT_EQ(scene.mSequenceOrigin.x, 400);
    // The frame's tag is left open and the document is cut short, so it cannot be parsed. The new
    // Initialize must also drop the values read from the good document, which the 0 below
    // confirms.
    mPlatform.WriteAsset(F("eval") + "upgrades/upgrades.xml",
                         "<sequence><img regx=\"400\" regy=\"300\"/><framelist>"
                         "<a name=\"lamp.png\" regx=\"150\" regy=\"-20\"></framelist>");
    testing::internal::CaptureStderr();
    scene.Initialize();
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("upgrades/upgrades.xml is damaged"), std::string::npos) << messages;
    EXPECT_FLOAT_EQ(scene.GetUpgradeLocation("lamp.png").x, 0);
    std::filesystem::remove(mPlatform.AssetPath(F("eval") + "upgrades/upgrades.xml"));
    // The asset list has to be read again after the removal, or the file would still count as
    // present.
    Rescan();
    testing::internal::CaptureStderr();
    scene.Initialize();
    messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.find("upgrades.xml"), std::string::npos) << messages;
}

// Gives the scene one broken file and several missing ones, and expects it to draw the rest and
// report each just once. The capture runs from Initialize to the last drawing pass, so a message
// repeated on drawing would be counted too.
TEST_F(SceneTest, FilesThatDoNotLoadAreNamedOnceAndLeftOut) {
    Restaurant("egpyt", "<restaurant><ambient anim=\"torch\" layer=\"1\"/>"
                         "<ambient image=\"nothing\"/><ambient anim=\"absent\"/>"
                         "<fx file=\"fx/none.lua\" x=\"1\" y=\"1\"/>"
                         "<eventanim anim=\"ghost\"/></restaurant>");
    // The file exists but its content is no animation, so it takes the path for damaged files,
    // unlike the names below that lead to no file at all.
    mPlatform.WriteAsset(F("egpyt") + "anims/torch.anm", "ANIM this is not an animation");
    Picture(F("egpyt") + "anims/torch.png", 4, 4, kRed);
    testing::internal::CaptureStderr();
    TRestaurant scene;
    scene.Initialize();
    scene.SetupForLevel();
    Begin();
    scene.Draw(false, false);
    scene.DrawCounter();
    scene.DrawOverlay();
    EXPECT_PIXEL(1, 1, kBlack);
    End();
    std::string messages = testing::internal::GetCapturedStderr();
    auto count = [&](std::string const& what) {
        size_t n = 0;
        // Counts every occurrence by starting the next search one character further on.
        for (size_t at = messages.find(what); at != std::string::npos;
             at = messages.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("egpyt/background"), 1u) << messages;
    EXPECT_EQ(count("upgrades/counter-default"), 1u) << messages;
    EXPECT_EQ(count("upgrades/nothing"), 1u) << messages;
    EXPECT_EQ(count("anims/absent.anm"), 1u) << messages;
    EXPECT_EQ(count("fx/none.lua"), 1u) << messages;
    EXPECT_EQ(count("anims/ghost.anm"), 1u) << messages;
    EXPECT_NE(messages.find("torch.anm is damaged"), std::string::npos) << messages;
    // The damaged file has already been named by the loader, so the scene must not add a second
    // line of its own.
    EXPECT_EQ(count("Restaurant scene: the animation " + F("egpyt") + "anims/torch"), 0u)
        << messages;
    // Those six and nothing else: absent optional parts (path picture, upgrade document,
    // flashlight cover) are silent.
    EXPECT_EQ(count("Restaurant scene"), 6u) << messages;
    EXPECT_EQ(count("upgrades.xml"), 0u) << messages;
    scene.EnableFlashlightMode(true);
    EXPECT_EQ(scene.mFlashlightCover, nullptr);
}

// Lua functions stay bound after the object that registered them is gone. The test checks that
// such a call does no harm and that a later object takes the binding over.
TEST_F(SceneTest, BindingsReachOnlyLivingObjects) {
    Restaurant("hist", "<restaurant/>");
    std::string const piece = mPlatform.AssetPath(F("hist") + "audio/music/piece.ogg");
    std::filesystem::create_directories(std::filesystem::path(piece).parent_path());
    ASSERT_TRUE(qztest::MakeTone(piece, 22050, 1, 0.5));
    mPlatform.Rescan();

    TRestaurant* first = new TRestaurant();
    first->Initialize();
    delete first;
    // The returned 1 shows that the text ran on past the call to its end, so PauseMusic neither
    // failed nor stopped the script once its restaurant was deleted.
    EXPECT_EQ(Lua("PauseMusic(true) return 1"), "1");  // reaches nothing

    TRestaurant second;
    second.Initialize();
    second.StartMusic();
    // Holding the instance allows the stream's state to be read directly, so the Lua calls are
    // judged by their effect on the sound itself.
    boost::shared_ptr<TSoundInstance> playing = second.mMusic.GetInstance();
    ASSERT_TRUE(playing);
    ASSERT_NE(playing->GetStream(), nullptr);
    Lua("PauseMusic(true)");
    EXPECT_TRUE(playing->GetStream()->IsPaused());
    Lua("PauseMusic(false)");
    EXPECT_FALSE(playing->GetStream()->IsPaused());

    // The blend result is stored after the overlay that bound it is gone.
    Picture(F("hist") + "upgrades/box.png", 4, 4, kRed);
    delete new TStaticOverlay(1, "box", str((F("hist") + "upgrades/box").c_str()), nullptr, "");
    TStaticOverlay::sBlendComputationResult = 1.0f;
    // The result lives in a static member and not in the overlay, so the function still has a
    // place to write to after the delete above.
    Lua("StoreBlendComputationResult(0.75)");
    EXPECT_FLOAT_EQ(TStaticOverlay::sBlendComputationResult, 0.75f);
    // The static outlives this test, so it goes back to 1 for whatever is built next.
    TStaticOverlay::sBlendComputationResult = 1.0f;
}

}  // namespace
