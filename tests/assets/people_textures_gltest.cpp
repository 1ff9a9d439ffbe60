// The people's animations and effects loaded as the game loads them, on a real window under
// Xvfb: the customers' and the baby's animations with the images their callers pass, the
// tint scratch with its loading options, the waitress's body and clothes, the chef; the
// effects run until they switch themselves off. A scene of them is drawn through the engine
// and kept as build/artifacts/people_scene.png to be looked at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "asset_checks.h"
#include "files/file.h"
#include "files/flat_file.h"
#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "particles/lua_particle_system.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "support/manual_timer.h"
#include "support/particle_test_support.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace {

typedef boost::shared_ptr<TTexture> TTextureRef;
typedef boost::shared_ptr<TAnimatedTexture> TAnimRef;

std::string const kPaperdoll = "downloads/_default/paperdoll/";
// The order matters to the drawing test: the first entry is drawn at x = 90 and its clothes are
// sampled there as key green. The first of kGuests is sampled in the same way at x = 40.
std::vector<std::string> const kCustomers = {"caveman", "cavewoman", "cavekid", "hunter",
                                             "elder", "mom_female"};
// The guests of the optional stations.
std::vector<std::string> const kGuests = {
    "cellphone_male", "lovebird_female",   "lovebird_male", "celebrity_male", "flirt_male",
    "flirt_female",   "primadonna_female", "tourist_male",  "tourist_female", "kid_girl"};
// The first seven entries are the default outfit, from the bare base to the hair. The drawing test
// stacks exactly these seven in this order, so a new garment belongs after them. The list's length
// is also the size the wardrobe has to exceed in the next test.
std::vector<std::string> const kLayers = {
    "yoz_base/base",     "yoz_shoes1/shoes1", "yoz_bottom1/bottom1", "yoz_top1/top1",
    "yoz_apron1/apron1", "yoz_face1/face1",   "yoz_hair1/hair1",     "yoz_shoes2/shoes2",
    "yoz_bottom2/bottom2", "yoz_top2/top2",   "yoz_face3/face3",     "yoz_hair5/hair5",
    "yoz_face8/face8",     "yoz_hair12/hair12", "yoz_shoes12/shoes12", "yoz_bottom13/bottom13",
    "yoz_top16/top16"};

class PeopleTextures : public qztest::ParticleTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so its own state surrounds the
        // platform and the window.
        ParticleTest::SetUp();
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        for (char const* folder : {"user", "common", "desktop"}) {
            std::filesystem::create_directories(mRoot.Join(folder));
        }
        TPlatformFolders folders;
        folders.mResource = QZ_SOURCE_DIR;
        folders.mUser = mRoot.Join("user");
        folders.mCommon = mRoot.Join("common");
        folders.mDesktop = mRoot.Join("desktop");
        // The capture swallows what the platform prints to stderr while it is being built; the
        // text is fetched merely to end the capture and is then dropped.
        testing::internal::CaptureStderr();
        mPlatform = new TPlatform(new TPlatformData(folders, &mTimer));
        testing::internal::GetCapturedStderr();
        // The window is opened once the platform exists, and TearDown closes it before deleting
        // the platform. The two steps have to keep this mirrored order.
        mDisplay.reset(new qztest::TTestDisplay(800, 600));
    }

    void TearDown() override {
        mDisplay.reset();
        delete mPlatform;
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        // The ignored files and flat files are static lists too, so they are emptied along with
        // the folders to keep one test's entries out of the next.
        TFile::mIgnoredFiles.clear();
        TFlatFile::mFlatFiles.clear();
        TConfig::mConfigMap.clear();
        ParticleTest::TearDown();
    }

    // Frames of 16 ms for the given seconds; the most particles alive at once.
    static int RunFor(TLuaParticleSystem& system, double seconds) {
        int most = 0;
        testing::internal::CaptureStderr();
        // The loop runs whole steps, so it may simulate slightly more than was asked: 0.5 seconds
        // takes the steps from 0 to 496, which is 32 updates or 512 ms.
        for (int ms = 0; ms < seconds * 1000; ms += 16) {
            system.Update(16);
            // The count is taken after each update, so a burst that has died by the end of the run
            // still shows in the result.
            most = std::max(most, Live(system));
        }
        // Errors of the script during the updates would reach stderr, so any text there fails the
        // run even when the particle counts look right.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        return most;
    }

    qztest::TempDir mRoot;
    std::string mOldCwd;
    qztest::ManualTimer mTimer{1000};
    TPlatform* mPlatform = nullptr;
    std::unique_ptr<qztest::TTestDisplay> mDisplay;
};

TEST_F(PeopleTextures, AnimationsLoadWithTheImagesTheirCallersPass) {
    std::vector<std::string> everyone = kCustomers;
    everyone.insert(everyone.end(), kGuests.begin(), kGuests.end());
    for (std::string const& c : everyone) {
        std::string anim = "customers/default/" + c + "/anim.anm";
        EXPECT_TRUE(TAnimatedTexture::Get(str(anim.c_str()), "", "")) << anim;
        for (char const* legs : {"/legs_base", "/legs_tint"}) {
            // Legs come as two plain textures beside the animation, one base sheet and one to be
            // tinted, and both are needed for a figure to be coloured.
            std::string name = "customers/default/" + c + legs;
            EXPECT_TRUE(TTexture::Get(str(name.c_str()), 0)) << name;
        }
    }
    // The staff are memory-held animations made with no image name.
    for (char const* staff :
         {"people/busser/upper.anm", "people/busser/lower.anm", "people/busser/idle.anm",
          "people/hostess/idle.anm", "downloads/_default/restaurants/medieval/people/hostess/idle.anm",
          "downloads/_default/restaurants/medieval/people/entertainer/idle.anm",
          "downloads/_default/restaurants/medieval/people/entertainer/idle2.anm"}) {
        EXPECT_TRUE(TAnimatedTexture::Get(staff, "", "")) << staff;
    }
    for (char const* image : {"baby_base", "baby_tint"}) {
        // One animation file serves two sheets: the image name passed here picks the picture, so
        // both have to resolve against the same frames.
        EXPECT_TRUE(TAnimatedTexture::Get("customers/default/mom_female/baby.anm", image, ""))
            << image;
    }
    TTextureRef scratch = TTexture::Get("customers/scratchanim?instance=1,slow,alpha", 0);
    ASSERT_TRUE(scratch);
    // The sizes are lower bounds, enough for one customer's cell of 96 x 128; a larger surface
    // passes as well.
    EXPECT_GE(scratch->GetWidth(), 96u);
    EXPECT_GE(scratch->GetHeight(), 128u);
    for (std::string const& layer : kLayers) {
        std::string name = kPaperdoll + layer + ".anm";
        EXPECT_TRUE(TAnimatedTexture::Get(str(name.c_str()), "", "")) << name;
        // The sheet as the paper doll names it: "<stem>.png?<instance>", slow, beside it.
        std::string sheet = kPaperdoll + layer + ".png?2,slow";
        EXPECT_TRUE(TTexture::Get(str(sheet.c_str()), 0)) << sheet;
    }
    EXPECT_TRUE(TAnimatedTexture::Get("people/chef/chef.anm", "", ""));
    for (int i = 0; i < 3; ++i) {
        // The cast keeps 'a' + i a letter, since the sum is an int: the names become rival_a,
        // rival_b and rival_c.
        std::string icon = std::string("people/icons/rival_") + char('a' + i);
        EXPECT_TRUE(TTexture::Get(str(icon.c_str()), 0)) << icon;
    }
}

TEST_F(PeopleTextures, TheWardrobesAnimationsAndPicturesLoad) {
    std::vector<std::string> items = assetcheck::WardrobeItems();
    // This guards against a wardrobe listing that comes back short, which would let the loop below
    // pass while checking next to nothing.
    ASSERT_GT(items.size(), kLayers.size());
    // The bare base is added for its closet animation alone. It is no garment, so the loop skips
    // its rack picture, and its ".anm" is already loaded through kLayers in the test above.
    items.push_back("yoz_base/base");
    for (std::string const& stem : items) {
        SCOPED_TRACE(stem);
        for (char const* suffix : {".anm", "_closet.anm"}) {
            std::string name = kPaperdoll + stem + suffix;
            if (stem == "yoz_base/base" && std::string(suffix) == ".anm") {
                continue;
            }
            EXPECT_TRUE(TAnimatedTexture::Get(str(name.c_str()), "", "")) << name;
        }
        if (stem != "yoz_base/base") {
            std::string rack = kPaperdoll + stem + "_ui";
            EXPECT_TRUE(TTexture::Get(str(rack.c_str()), 0)) << rack;
        }
    }
    for (auto const& entry : std::filesystem::directory_iterator(
             assetcheck::AssetPath("yozscloset/ui"))) {
        // The extension is dropped, because the engine is asked for textures by name without it: a
        // file "x.png" is requested as "yozscloset/ui/x".
        std::string name = "yozscloset/ui/" + entry.path().stem().string();
        EXPECT_TRUE(TTexture::Get(str(name.c_str()), 0)) << name;
    }
}

TEST_F(PeopleTextures, EffectsEmitWhenAskedAndSwitchThemselvesOff) {
    for (char const* effect : {"fx/heartboost.lua", "fx/flowers.lua", "fx/celebrity.lua",
                               "fx/flirtleft.lua", "fx/flirtright.lua", "fx/flirtup.lua",
                               "fx/flirtdown.lua"}) {
        SCOPED_TRACE(effect);
        TLuaParticleSystem system(nullptr);
        ASSERT_TRUE(InitClean(system, effect));
        EXPECT_EQ(RunFor(system, 0.5), 0) << "it emits before it is asked";
        // This plays the part of the game code, which starts a burst by setting the script's
        // global. The script has to clear it again by itself.
        RunClean(system, "gEmitParticles = true;");
        EXPECT_GT(RunFor(system, 0.4), 5);
        RunFor(system, 1.5);
        // The type is checked on its own because in Lua nil == false is not true: a script that
        // drops the variable is told apart from one that goes on emitting.
        EXPECT_EQ(Type(system, "gEmitParticles"), "boolean");
        RunClean(system, "assert(gEmitParticles == false, 'still emitting')");
        // About two seconds have passed since the request, and emission is over. These further 2.5
        // seconds are for the particles already in the air, which have to run out their lives.
        RunFor(system, 2.5);
        EXPECT_EQ(Live(system), 0) << "the last particles never expire";
        // A second burst works the same way.
        RunClean(system, "gEmitParticles = true;");
        EXPECT_GT(RunFor(system, 0.3), 5);
        RunFor(system, 4);
        EXPECT_EQ(Live(system), 0);
        // A system that halted would also report no live particles, so this makes sure that the
        // zero above comes from an effect that is still running.
        EXPECT_FALSE(system.IsHalted());
    }
}

TEST_F(PeopleTextures, ThePeopleDrawThroughTheEngine) {
    std::string const R = assetcheck::kRestaurant;
    TTextureRef background = TTexture::GetMerged(str((R + "background").c_str()),
                                                 str((R + "mask").c_str()), 0);
    TTextureRef counter = TTexture::Get(str((R + "upgrades/counter-default").c_str()), 0);
    TAnimRef chef = TAnimatedTexture::Get("people/chef/chef.anm", "", "");
    ASSERT_TRUE(background && counter && chef);
    TLuaParticleSystem hearts(nullptr), flowers(nullptr);
    ASSERT_TRUE(InitClean(hearts, "fx/heartboost.lua"));
    ASSERT_TRUE(InitClean(flowers, "fx/flowers.lua"));
    RunClean(hearts, "gEmitParticles = true;");
    RunClean(flowers, "gEmitParticles = true;");
    // The effects are advanced before the frame begins, so that particles are alive when the scene
    // draws them. The two runs differ in length and so show different moments of a burst.
    RunFor(hearts, 0.3);
    RunFor(flowers, 0.4);

    TRenderer* renderer = TRenderer::GetInstance();
    // The order is fixed: BeginDraw, the black fill, Begin2d, the sprites from back to front,
    // End2d and EndDraw. The frame is saved and sampled after that.
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1), TTextureRef());
    ASSERT_TRUE(renderer->Begin2d());
    background->DrawSprite(400, 300, 1, 1, 0, 0);
    // The draw position is the picture's middle, so half its size is added to place the counter's
    // top left corner at (238, 84).
    TDrawSpec counterSpec(TVec2(238 + counter->GetWidth() / 2, 84 + counter->GetHeight() / 2));
    counter->DrawSprite(counterSpec);
    // The chef at his header registration point, cooking.
    TPoint place(chef->GetAnimation().regX, chef->GetAnimation().regY);
    chef->SetCurrentFrame(1);
    chef->DrawSprite(float(place.x), float(place.y), 1, 1, 0, 0);
    // A line of customers in their untinted sheets, a few poses each.
    for (size_t i = 0; i < kCustomers.size(); ++i) {
        TAnimRef body = TAnimatedTexture::Get(
            str(("customers/default/" + kCustomers[i] + "/anim.anm").c_str()), "", "");
        TTextureRef legs = TTexture::Get(
            str(("customers/default/" + kCustomers[i] + "/legs_base").c_str()), 0);
        ASSERT_TRUE(body && legs);
        int lx = 0, ly = 0;
        // The body's first frame says where the legs belong relative to its own position. That one
        // offset is used for the standing poses drawn below.
        ASSERT_TRUE(body->GetAnchorPoint(0, "legs", &lx, &ly));
        for (int pose = 0; pose < 3; ++pose) {
            float x = 90.0f + float(i) * 110 + float(pose) * 34, y = 330.0f + float(pose) * 90;
            // The middle pose is drawn from the body's sheet alone. In the other two the legs go
            // down first, so that the body covers where they join.
            if (pose != 1) {
                legs->DrawSprite(x + float(lx), y + float(ly), 1, 1, 0, 0);
            }
            body->SetCurrentFrame(pose == 0 ? 0 : pose == 1 ? 6 : 10);
            body->DrawSprite(x, y, 1, 1, 0, 0);
        }
    }
    // The guests at half size along the bottom, standing.
    for (size_t i = 0; i < kGuests.size(); ++i) {
        TAnimRef body = TAnimatedTexture::Get(
            str(("customers/default/" + kGuests[i] + "/anim.anm").c_str()), "", "");
        ASSERT_TRUE(body) << kGuests[i];
        body->SetCurrentFrame(0);
        // Ten guests at a step of 76 run from x = 40 to x = 724, which keeps the row inside the
        // 800 px window.
        body->DrawSprite(40.0f + float(i) * 76, 560, 1, 0.5f, 0, 0);
    }
    // The bus boy standing on the mat in his upper and lower body, and the hostess.
    for (char const* part : {"people/busser/lower.anm", "people/busser/upper.anm"}) {
        TAnimRef body = TAnimatedTexture::Get(part, "", "");
        ASSERT_TRUE(body) << part;
        body->SetCurrentFrame(0);
        body->DrawSprite(200, 250, 1, 1, 0, 0);
    }
    TAnimRef hostess = TAnimatedTexture::Get("people/hostess/idle.anm", "", "");
    ASSERT_TRUE(hostess);
    hostess->SetCurrentFrame(0);
    hostess->DrawSprite(260, 250, 1, 1, 0, 0);
    // The waitress's base and default clothes stacked, facing forward and walking sideways.
    for (int frame : {2, 13}) {
        // The layers are drawn from the base upwards at one position, in the order of kLayers.
        // Both frames, 2 and 13, have to exist in each of the seven animations.
        for (size_t k = 0; k < 7; ++k) {
            TAnimRef layer = TAnimatedTexture::Get(
                str((kPaperdoll + kLayers[k] + ".anm").c_str()), "", "");
            ASSERT_TRUE(layer);
            layer->SetCurrentFrame(frame);
            layer->DrawSprite(frame == 2 ? 400.0f : 470.0f, 214, 1, 1, 0, 0);
        }
    }
    hearts.Draw(TVec3(560, 220, 0));
    flowers.Draw(TVec3(660, 420, 0));
    renderer->End2d();
    renderer->EndDraw(true);
    // The picture is written before the colours are checked, so that it is there to look at when
    // one of them fails.
    ASSERT_TRUE(qztest::TTestDisplay::SaveFrame("people_scene.png", 800, 600));
    // The chef's white jacket over the counter's back wall.
    TColor32 jacket = qztest::TTestDisplay::Pixel(place.x, place.y - 16);
    EXPECT_GT(jacket.Red(), 220);
    EXPECT_GT(jacket.Blue(), 220);
    // The first customer's key-green tunic, untinted.
    TColor32 tunic = qztest::TTestDisplay::Pixel(90 + 2, 330 + 20);
    EXPECT_GT(tunic.Green(), tunic.Red());
    EXPECT_GT(tunic.Green(), tunic.Blue());
    // The bus boy's terracotta cap.
    TColor32 cap = qztest::TTestDisplay::Pixel(200, 250 - 62);
    EXPECT_GT(cap.Red(), 180);
    EXPECT_LT(cap.Blue(), 120);
    // The first guest's key-green clothes, at half size.
    TColor32 guest = qztest::TTestDisplay::Pixel(40 + 1, 560 + 10);
    EXPECT_GT(guest.Green(), guest.Red());
    EXPECT_GT(guest.Green(), guest.Blue());
}

}  // namespace
