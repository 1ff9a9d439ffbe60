// The loading screens' loaders on a window under Xvfb, over asset trees written here (real Ogg,
// PNG, JPEG and ".anm" files), with the platform timer moved by hand and the sounds on SDL's
// dummy driver: the start-up preloader's stages, the customer loader's outfits, the driving
// task on a loading card, and the preload lists' release.
#include "frontend/preloader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "frontend/frontend_fixture.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/image_file.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "lua/script_code.h"
#include "people/customer_animations.h"
#include "sound/asset_map.h"
#include "support/asset_files.h"
#include "support/test_display.h"
#include "ui/window_manager.h"

namespace {

std::string DemoFile(std::string const& name) {
    std::ifstream in(std::string(QZ_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LoadersTest : public qztest::FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        mDisplay.reset(new qztest::TTestDisplay(800, 600));
        Create();
        TCustomerAnimationManager::Initialize();
        Windows()->AddWindowType("PreLoader", TPreLoader::ClassId());
        TInGameLoader::Register();
        // The customer animations' stand-in picture while their frame is made.
        Png("ramanimation.png", 4, 4);
    }

    void TearDown() override {
        Preloader_FreeAllAssets();
        TCustomerAnimationManager::Release();
        TRestaurantSettings::Release();
        mDisplay.reset();
        FrontEndTest::TearDown();
    }

    void Png(std::string const& name, int w = 8, int h = 8) {
        mPlatform.WriteAsset(name, "");
        ASSERT_TRUE(qztest::WritePng(mPlatform.AssetPath(name), w, h,
                                     std::vector<TColor32>(size_t(w * h), TColor32(0xFF336699u))));
        qztest::TTestPlatform::Rescan();
    }

    void Jpeg(std::string const& name) {
        mPlatform.WriteAsset(name, "");
        std::vector<unsigned char> pixels(8 * 8 * 4, 200);
        ASSERT_TRUE(EzJpegSaveImage(name.c_str(), 0.9f, 8, 8, 8 * 4,
                                    pixels.data()));
        qztest::TTestPlatform::Rescan();
    }

    // An animation of one 8 x 8 frame over its sheet (also written unless told otherwise).
    void Anm(std::string const& name, std::string const& sheet, bool writeSheet = true) {
        qztest::TAnmFile anm;
        anm.name = "fixture";
        anm.image = sheet;
        qztest::TAnmFrame frame;
        frame.width = 8;
        frame.height = 8;
        anm.frames = {frame};
        mPlatform.WriteAsset(name, qztest::AnmBytes(anm));
        if (writeSheet) {
            Png(name.substr(0, name.rfind('/') + 1) + sheet);
        }
    }

    // The start-up tree: two sounds, a PNG and a JPEG, an animation beside its sheet, a
    // picture in a subfolder, no "furniture" folder, scripts that compile and one that does
    // not, a file of no known kind, and the five character animations.
    void WriteStartUpTree() {
        std::string const ogg = DemoFile("audio/sfx/tip_1.ogg");
        ASSERT_FALSE(ogg.empty());
        mPlatform.WriteAsset("audio/sfx/a.ogg", ogg);
        mPlatform.WriteAsset("audio/sfx/b.ogg", ogg);
        Png("accessories/tray.png");
        Jpeg("accessories/photo.jpg");
        Anm("ui/spin.anm", "spin.png");
        Png("ui/hud/deep.png");
        mPlatform.WriteAsset("fx/sparks.lua", "function Sparks() return 1 end\n");
        mPlatform.WriteAsset("fx/broken.lua", "function Broken( return end\n");
        mPlatform.WriteAsset("fx/readme.txt", "not an asset\n");
        Anm("yoz/base.anm", "base.png");
        Anm("customers/default/mom_female/baby.anm", "baby.png");
        Png("customers/default/mom_female/baby_base.png");
        Png("customers/default/mom_female/baby_tint.png");
        // The high chair's animation over one of its two sheets; both are pictures of
        // their own as well.
        Anm("furniture/highchairbaby.anm", "highchairbaby_base.png");
        Png("furniture/highchairbaby_tint.png");
    }

    // Runs the loader to its end; the stage after each call, -1 after the last.
    static std::vector<int> LoadAll(TPreLoader* loader) {
        std::vector<int> stages;
        for (int call = 0; call < 1000; ++call) {
            if (!loader->LoadNextAsset()) {
                stages.push_back(-1);
                break;
            }
            stages.push_back(loader->GetStage());
        }
        return stages;
    }

    static bool HoldsTexture(char const* name) {
        return bool(gPreloadedTextures.GetAsset(name));
    }

    static std::vector<std::string> OutfitFiles() {
        std::vector<std::string> files;
        for (auto const& anim : gPreloadedCustomerAnims) {
            files.push_back(anim->GetFile().c_str());
        }
        return files;
    }

    void Outfit(std::string const& folder) {
        Anm(folder + "/anim.anm", "anim.png");
        Png(folder + "/legs_base.png");
        Png(folder + "/legs_tint.png");
    }

    // The restaurant about to be played, with this "customer" element ("" for none).
    void Restaurant(std::string const& customer) {
        std::string const file = "restaurants/r" + std::to_string(++mRestaurants) + "/setup.xml";
        mPlatform.WriteAsset(file, "<restaurant>" + customer + "</restaurant>");
        TRestaurantSettings::GetInstance()->LoadSettings(file.c_str());
    }

    // The platform's own timer (the game clock's source) and the tasks' timer together.
    void Advance(unsigned ms) {
        mTimer.Advance(ms);
        mPlatform.Timer().Advance(ms);
    }

    void Idle() {
        TEvent idle(TEvent::kIdle, 0, TPoint(0, 0), 0);
        Windows()->HandleEvent(&idle);
    }

    std::unique_ptr<qztest::TTestDisplay> mDisplay;
    int mRestaurants = 0;
};

TEST_F(LoadersTest, ThePreloaderKeepsWhatEachFolderHolds) {
    WriteStartUpTree();
    TSettings* profile = TSettings::GetInstance();
    profile->SetCurrentGameMode(TSettings::kEndlessMode);
    profile->SetCurrentLevel(2);

    testing::internal::CaptureStderr();
    TPreLoader loader(true);
    LoadAll(&loader);
    std::string output = testing::internal::GetCapturedStderr();

    EXPECT_EQ(gPreloadedSounds.size(), 2u);
    struct {
        char const* name;
        bool held;
    } const textures[] = {
        {"accessories/tray", true},
        // A JPEG under its name without the extension's four characters.
        {"accessories/photo", true},
        // An animation's sheet loads with the animation only.
        {"ui/spin", false},
        // Subfolders are not scanned.
        {"ui/hud/deep", false},
        {"furniture/highchairbaby_base", true},
    };
    for (auto const& t : textures) {
        EXPECT_EQ(HoldsTexture(t.name), t.held) << t.name;
    }
    // "ui/spin", the high chair of the folder, and the five character animations.
    ASSERT_EQ(gPreloadedAnims.size(), 7u);
    EXPECT_EQ(gPreloadedAnims.front()->GetAnimatedTexture(),
              TAnimatedTexture::Get("ui/spin.anm", "", ""));
    EXPECT_EQ((*std::next(gPreloadedAnims.begin(), 2))->GetAnimatedTexture(),
              TAnimatedTexture::Get("yoz/base", "", ""));
    // The script that does not compile is not kept; the one after it is.
    EXPECT_EQ(gLuaScripts.size(), 1u);
    EXPECT_NE(output.find("broken.lua"), std::string::npos) << output;
    // The profile is back at a single-player career start.
    EXPECT_EQ(profile->GetCurrentGameModeInt(), int(TSettings::kCareerMode));
    EXPECT_EQ(profile->GetCurrentLevel(), 0);
}

TEST_F(LoadersTest, TheStagesRunInOrderOneAssetACallAndASecondLoaderAddsAgain) {
    WriteStartUpTree();
    testing::internal::CaptureStderr();
    TPreLoader loader(true);
    std::vector<int> const stages = LoadAll(&loader);
    std::vector<int> const expected = {
        0, 0, 1,        // two sounds, then the folder runs out
        1, 1, 1,        // photo.jpg, tray.png, "accessories" done
        1, 1,           // spin.anm (its sheet skipped in the next call), "ui" done
        1, 1, 1, 1,     // highchairbaby.anm, its two pictures, "furniture" done
        1, 1, 2,        // broken.lua (not kept), sparks.lua, "fx" done: the levels next
        2, 3,           // the two-player scan looks for level files and finds none
        -1};            // the characters in one call
    EXPECT_EQ(stages, expected);

    TPreLoader again(true);
    LoadAll(&again);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(gPreloadedSounds.size(), 4u);
    EXPECT_EQ(gPreloadedAnims.size(), 14u);
    EXPECT_EQ(gLuaScripts.size(), 2u);
}

TEST_F(LoadersTest, EmptyOrMissingFoldersAdvanceAndMissingCharactersAreReported) {
    testing::internal::CaptureStderr();
    TPreLoader loader(true);
    std::vector<int> const stages = LoadAll(&loader);
    std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stages, (std::vector<int>{1, 1, 1, 1, 2, 2, 3, -1}));
    for (char const* missing : {"yoz/base", "baby_base", "baby_tint", "highchairbaby_tint"}) {
        EXPECT_NE(output.find(missing), std::string::npos) << missing << ": " << output;
    }
    EXPECT_TRUE(gPreloadedAnims.empty());
}

TEST_F(LoadersTest, TheCustomerLoaderTakesTheRestaurantsOutfitsThenTheDefaultsLeft) {
    Outfit("customers/default/mom_female");
    Outfit("customers/default/kid");
    Outfit("customers/town/mom_female");
    Outfit("customers/town/dad");
    struct {
        char const* what;
        char const* customer;
        std::vector<std::string> loaded;
    } const cases[] = {
        {"the default outfits", "",
         {"customers/default/kid/anim.anm", "customers/default/mom_female/anim.anm"}},
        {"its own outfits, then the defaults not replaced", "<customer outfit=\"town\"/>",
         {"customers/town/dad/anim.anm", "customers/town/mom_female/anim.anm",
          "customers/default/kid/anim.anm"}},
        {"no outfit folder: the defaults", "<customer outfit=\"nowhere\"/>",
         {"customers/default/kid/anim.anm", "customers/default/mom_female/anim.anm"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Restaurant(c.customer);
        testing::internal::CaptureStderr();
        // What the last case loaded goes with the new loader.
        TInGameLoader loader(true);
        EXPECT_TRUE(gPreloadedCustomerAnims.empty());
        EXPECT_EQ(gPreloadedCustomers.Count(), 0u);
        int calls = 0;
        while (loader.LoadNextAsset() && calls < 100) {
            ++calls;
        }
        std::string output = testing::internal::GetCapturedStderr();
        EXPECT_EQ(calls, int(c.loaded.size()));
        EXPECT_EQ(OutfitFiles(), c.loaded);
        EXPECT_EQ(gPreloadedCustomers.Count(), 2 * c.loaded.size());
        for (auto const& anim : gPreloadedCustomerAnims) {
            EXPECT_FALSE(anim->IsVisible());
        }
        EXPECT_EQ(output, "");
    }
}

TEST_F(LoadersTest, CustomersLoadedOnceTheFirstOutfitIsHeld) {
    Outfit("customers/town/dad");
    Outfit("customers/town/mom_female");
    Restaurant("<customer outfit=\"town\"/>");
    TInGameLoader loader(true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Lua("return CustomersLoaded()"), "false");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loader.LoadNextAsset());
    EXPECT_EQ(Lua("return CustomersLoaded()"), "true");
    EXPECT_TRUE(TInGameLoader::CustomersLoaded());
    // No "/anim.anm" at all: never loaded.
    Restaurant("<customer outfit=\"nowhere\"/>");
    EXPECT_FALSE(TInGameLoader::CustomersLoaded());
}

TEST_F(LoadersTest, TheCardsTaskStepsWhileTheCardIsOnTopAndPopsItAtTheEnd) {
    WriteStartUpTree();
    mPlatform.WriteAsset("scripts/card.lua",
                         "MakeDialog({ PreLoader({ name = 'preloader' }) })\n");
    testing::internal::CaptureStderr();
    Windows()->DoLuaString(mScreen, "PushModal('scripts/card.lua'); "
                                    "ReadFile('scripts/card.lua'); DoFitToChildren()");
    TWindow* card = Windows()->GetTopModalWindow();
    ASSERT_EQ(std::string(card->GetName().c_str()), "scripts/card.lua");
    TPreLoader* loader = TWindow::GetCast<TPreLoader>(card->GetChildWindow("preloader", -1));
    ASSERT_NE(loader, nullptr);
    TSettings* profile = TSettings::GetInstance();

    // A step every 16 ms from the card's making, none between.
    Idle();
    EXPECT_EQ(gPreloadedSounds.size(), 0u);
    Advance(16);
    Idle();
    EXPECT_EQ(gPreloadedSounds.size(), 1u);
    EXPECT_EQ(profile->mGameClock.GetTime(), mPlatform.Get()->Timer());
    Advance(10);
    Idle();
    EXPECT_EQ(gPreloadedSounds.size(), 1u);
    Advance(6);
    Idle();
    EXPECT_EQ(gPreloadedSounds.size(), 2u);
    EXPECT_EQ(profile->mGameClock.GetTime(), mPlatform.Get()->Timer());

    // Covered by another dialog, the card loads nothing.
    TModalWindow* cover = PushDialog("cover");
    int const stage = loader->GetStage();
    for (int i = 0; i < 5; ++i) {
        Advance(16);
        Idle();
    }
    EXPECT_EQ(loader->GetStage(), stage);
    EXPECT_EQ(gPreloadedTextures.Count(), 0u);
    Windows()->PopModal(cover->GetName());
    Idle();

    int steps = 0;
    while (Windows()->GetTopModalWindow() != mScreen && steps < 100) {
        Advance(16);
        Idle();
        EXPECT_EQ(profile->mGameClock.GetTime(), mPlatform.Get()->Timer());
        ++steps;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Windows()->GetTopModalWindow(), mScreen);
    EXPECT_LT(steps, 100);
    // The lists keep what the card loaded.
    EXPECT_EQ(gPreloadedAnims.size(), 7u);
    EXPECT_TRUE(HoldsTexture("accessories/tray"));
}

TEST_F(LoadersTest, FreeingThePreloadedAssetsLetsThemGo) {
    WriteStartUpTree();
    Outfit("customers/default/kid");
    testing::internal::CaptureStderr();
    TPreLoader loader(true);
    LoadAll(&loader);
    TInGameLoader customers(true);
    LoadAll(&customers);
    testing::internal::GetCapturedStderr();
    boost::weak_ptr<TAsset> tray = gPreloadedTextures.GetAsset("accessories/tray");
    boost::weak_ptr<TAsset> legs = gPreloadedCustomers.GetAsset("customers/default/kid/legs_base");
    boost::weak_ptr<TScriptCode> script = gLuaScripts.front();
    ASSERT_FALSE(tray.expired());
    ASSERT_FALSE(legs.expired());
    ASSERT_FALSE(script.expired());

    Preloader_FreeAllAssets();
    EXPECT_TRUE(tray.expired());
    EXPECT_TRUE(legs.expired());
    EXPECT_TRUE(script.expired());
    EXPECT_TRUE(gPreloadedSounds.empty());
    EXPECT_TRUE(gPreloadedAnims.empty());
    EXPECT_TRUE(gPreloadedCustomerAnims.empty());
    Preloader_FreeAllAssets();
    EXPECT_EQ(gPreloadedTextures.Count(), 0u);
}

}  // namespace
