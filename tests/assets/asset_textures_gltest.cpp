// Every picture and animation of the asset folder loaded as the game loads it, on a real
// window under Xvfb: a sheet that the engine cannot load fails here. Then the level-1 floor is
// drawn through the engine and kept as build/artifacts/restaurant_scene.png to be looked at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "asset_checks.h"
#include "files/file.h"
#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace {

using assetcheck::kRestaurant;
typedef boost::shared_ptr<TTexture> TTextureRef;
typedef boost::shared_ptr<TAnimatedTexture> TAnimRef;

// Cuts at the last dot, so "cursor/arrow.png" becomes "cursor/arrow"; a name without a dot comes
// back whole, because substr then takes everything up to npos.
std::string WithoutExtension(std::string const& name) { return name.substr(0, name.rfind('.')); }

// Builds a real platform and display for each test. Members are initialised in the order they are
// declared, and StartPlatform runs while mPlatform is being initialised, so mRoot, mOldCwd and
// mTimer, which it uses, have to stay declared above mPlatform.
class AssetTextures : public testing::Test {
protected:
    AssetTextures() : mPlatform(StartPlatform()) {}

    // Tears down in reverse: the display goes before the platform it was created after. The
    // working directory, the folder strings and the configuration map belong to the whole process,
    // not to the fixture, so they are put back by hand for the next test.
    ~AssetTextures() override {
        mDisplay.reset();
        mPlatform.reset();
        if (chdir(mOldCwd.c_str()) != 0) {
            // A non-fatal failure is used because the ASSERT macros return from the function they
            // stand in, which a destructor does not allow.
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    // A platform whose resource folder is the source tree: its "assets/" is the game's.
    TPlatform* StartPlatform() {
        // Taken before the platform exists, so it is the directory the test program was in; the
        // destructor returns there.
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
        // The caller's mPlatform owns the new platform. It is handed a pointer to mTimer, which is
        // declared earlier and therefore destroyed later than the platform.
        return new TPlatform(new TPlatformData(folders, &mTimer));
    }

    qztest::TempDir mRoot;
    std::string mOldCwd;
    qztest::ManualTimer mTimer;
    std::unique_ptr<TPlatform> mPlatform;
    // Declared after mPlatform, so the 800 x 600 display is created once the platform is there,
    // and mRenderer is fetched after both.
    std::unique_ptr<qztest::TTestDisplay> mDisplay{new qztest::TTestDisplay(800, 600)};
    TRenderer* mRenderer = TRenderer::GetInstance();
};

TEST_F(AssetTextures, EveryPictureAndAnimationLoads) {
    std::vector<std::string> pictures = assetcheck::AssetFiles(".png");
    // Without this an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(pictures.empty());
    for (std::string const& name : pictures) {
        TTextureRef texture = TTexture::Get(str(WithoutExtension(name).c_str()), 0);
        ASSERT_TRUE(texture) << name << " does not load";
        // The expected size comes straight from the PNG header and not through the engine, so the
        // two readings check each other. A header that cannot be read gives 0 x 0 and shows up as
        // a mismatch.
        assetcheck::TPngSize size = assetcheck::PngSize(assetcheck::AssetPath(name));
        EXPECT_EQ(int(texture->GetWidth()), size.width) << name;
        EXPECT_EQ(int(texture->GetHeight()), size.height) << name;
    }
    for (std::string const& name : assetcheck::AssetFiles(".anm")) {
        TAnimRef anim = TAnimatedTexture::Get(str(name.c_str()), "", "");
        EXPECT_TRUE(anim) << name << " does not load with its sheet";
    }
    // The images callers pass instead of the file's own: the tables' and chairs' looks, the
    // joined tables' rectangles in the small table's picture, the bar stools' layers.
    std::vector<std::pair<std::string, std::string>> passed = {
        {"furniture/highchairbaby.anm", "highchairbaby_base"},
        {"furniture/highchairbaby.anm", "highchairbaby_tint"},
        {"furniture/barstools/green.anm", "green_base"},
        {"furniture/barstools/green.anm", "green_tint"}};
    for (std::string const& r : assetcheck::kRestaurants) {
        // The joined tables (2_4top, 4_2top, 4_4top) are paired with the two-seat picture, while
        // each topinfo file is paired with the picture of its own seat count.
        passed.insert(passed.end(), {{r + "tables/2topinfo.anm", "table1_2top"},
                                     {r + "tables/4topinfo.anm", "table1_4top"},
                                     {r + "tables/6topinfo.anm", "table1_6top"},
                                     {r + "chairs/chairinfo.anm", "chair1_base"},
                                     {r + "tables/2_4top.anm", "table1_2top"},
                                     {r + "tables/4_2top.anm", "table1_2top"},
                                     {r + "tables/4_4top.anm", "table1_2top"}});
    }
    // Index 1 is the medieval restaurant, the only one whose 2_2top.anm is tried with a passed
    // image; a change to the order of kRestaurants would move this check to another folder.
    passed.push_back({assetcheck::kRestaurants[1] + "tables/2_2top.anm", "table1_2top"});
    // The own diner's seating folders, read as a restaurant's tables and chairs.
    for (std::string const r : {"downloads/_default/mydiner/seating_12/12/",
                                "downloads/_default/mydiner/seating_cherry/red/"}) {
        passed.insert(passed.end(), {{r + "tables/2topinfo.anm", "table1_2top"},
                                     {r + "tables/4topinfo.anm", "table1_4top"},
                                     {r + "tables/6topinfo.anm", "table1_6top"},
                                     {r + "chairs/chairinfo.anm", "chair1_base"},
                                     {r + "tables/2_4top.anm", "table1_2top"},
                                     {r + "tables/4_2top.anm", "table1_2top"},
                                     {r + "tables/4_4top.anm", "table1_2top"}});
    }
    for (auto const& pair : passed) {
        // Expectations and not assertions, so one run reports every pair that fails to load.
        EXPECT_TRUE(TAnimatedTexture::Get(str(pair.first.c_str()), str(pair.second.c_str()), ""))
            << pair.first << " with " << pair.second;
    }
    // The walking map as the settings read it: slow, still the whole playfield.
    TTextureRef path = TTexture::Get(str((kRestaurant + "path.png?slow").c_str()), 0);
    ASSERT_TRUE(path);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    // Lock fills in the pixel pointer and the pitch. Both variables are used again for the cursors
    // below, where each texture is locked and unlocked before the next one.
    ASSERT_TRUE(path->Lock(&pixels, &pitch));
    EXPECT_EQ(path->GetWidth(), 800u);
    EXPECT_EQ(path->GetHeight(), 600u);
    path->Unlock();
    // The software cursors stand on the magenta colour key: exactly (255, 0, 255) around the
    // pointer, the pointer itself at the hot spot (1, 1).
    for (char const* cursor : {"arrow", "open", "grab", "click", "click2"}) {
        std::string name = std::string("cursor/") + cursor + "?colorkeyed";
        TTextureRef texture = TTexture::GetSimple(str(name.c_str()));
        ASSERT_TRUE(texture) << name;
        ASSERT_TRUE(texture->Lock(&pixels, &pitch)) << name;
        // The pitch counts pixels here, since it steps a TColor32 pointer. The corner is column 31
        // of row 31, so a cursor has to be at least 32 pixels each way; the tip is read at (2, 2),
        // one pixel in from the hot spot.
        TColor32 corner = pixels[31 * pitch + 31], tip = pixels[2 * pitch + 2];
        EXPECT_TRUE(corner.Red() == 255 && corner.Green() == 0 && corner.Blue() == 255)
            << name << ": the corner is not the colour key";
        EXPECT_FALSE(tip.Red() == 255 && tip.Green() == 0 && tip.Blue() == 255)
            << name << ": no pointer at the hot spot";
        texture->Unlock();
    }
}

TEST_F(AssetTextures, TheLevelOneFloorDrawsThroughTheEngine) {
    std::string const R = kRestaurant;
    TTextureRef background =
        TTexture::GetMerged(str((R + "background").c_str()), str((R + "mask").c_str()), 0);
    ASSERT_TRUE(background);
    TTextureRef counter = TTexture::Get(str((R + "upgrades/counter-default").c_str()), 0);
    ASSERT_TRUE(counter);
    TAnimRef wheel = TAnimatedTexture::Get(str((R + "furniture/ticketwheel.anm").c_str()), "", "");
    TAnimRef cart = TAnimatedTexture::Get(str((R + "furniture/dishcart.anm").c_str()), "", "");
    TTextureRef tray = TTexture::Get(str((R + "furniture/stonetray").c_str()), 0);
    TTextureRef chairBase = TTexture::Get(str((R + "chairs/chair1_base").c_str()), 0);
    TTextureRef chairTint = TTexture::Get(str((R + "chairs/chair1_tint").c_str()), 0);
    // All of these are checked before BeginDraw, so a missing picture ends the test before a frame
    // has been started.
    ASSERT_TRUE(wheel && cart && tray && chairBase && chairTint);

    ASSERT_TRUE(mRenderer->BeginDraw(false));
    // A black base under everything: where no sprite lands the frame stays black, which is what
    // the colour check at the end tells apart from a drawn floor.
    mRenderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1), TTextureRef());
    ASSERT_TRUE(mRenderer->Begin2d());
    // A texture is placed by its centre, so (400, 300) centres the background on the 800 x 600
    // screen. The counter below adds half its size to its corner for the same reason.
    background->DrawSprite(400, 300, 1, 1, 0, 0);
    // The counter by its top-left corner, as the scene places it.
    TDrawSpec spec(TVec2(238 + counter->GetWidth() / 2, 84 + counter->GetHeight() / 2));
    counter->DrawSprite(spec);
    wheel->DrawSprite(292, 118, 1, 1, 0, 0);
    for (int x : {430, 530, 630}) {
        tray->DrawSprite(float(x), 132, 1, 1, 0, 0);
    }
    cart->DrawSprite(748, 258, 1, 1, 0, 0);
    auto doc = assetcheck::ParseAsset(R + "levels/level_001.xml");
    ASSERT_TRUE(doc);
    // Each step is dereferenced at once, so the level must have dataroot and career. A missing
    // xmllayout is tolerated by Children, which returns an empty list, and the count of drawn
    // tables then fails.
    TXmlNode* layout = doc->GetChild("dataroot")->GetChild("career")->GetChild("xmllayout");
    int drawn = 0;
    for (auto const& t : assetcheck::Children(layout, "table")) {
        int seats = atoi(assetcheck::Attr(t.second, "numSeats").c_str());
        int row = atoi(assetcheck::Attr(t.second, "row").c_str());
        int column = atoi(assetcheck::Attr(t.second, "column").c_str());
        TTextureRef look =
            TTexture::Get(str((R + "tables/table1_" + std::to_string(seats) + "top").c_str()), 0);
        TAnimRef info = TAnimatedTexture::Get(
            str((R + "tables/" + std::to_string(seats) + "topinfo.anm").c_str()),
            str(("table1_" + std::to_string(seats) + "top").c_str()), "");
        ASSERT_TRUE(look && info);
        // The level places tables on a grid of 23 columns by 16 rows stretched over the screen and
        // cut to whole pixels: column 10, row 8 gives x = int(347.8) = 347 and y = 300.
        float x = float(int(float(column) / 23 * 800)), y = float(int(float(row) / 16 * 600));
        for (int k = 1; k <= seats; ++k) {
            int ax = 0, ay = 0;
            ASSERT_TRUE(info->GetAnchorPoint(0, str::getFormatted("chair%d", k), &ax, &ay));
            // Anchors are offsets from the table's position, so a chair with ax of 0 or less is on
            // the left or in the middle and is drawn mirrored. Base and tint get the same flags
            // and position, or the tint would not lie on its chair.
            unsigned flags = ax <= 0 ? TDrawSpec::kMirrorX : 0;
            chairBase->DrawSprite(x + float(ax), y + float(ay), 1, 1, 0, flags);
            chairTint->DrawSprite(x + float(ax), y + float(ay), 1, 1, 0, flags);
        }
        // Drawn after its chairs, so that the table covers the parts of them that reach under it.
        look->DrawSprite(x, y, 1, 1, 0, 0);
        ++drawn;
    }
    mRenderer->End2d();
    mRenderer->EndDraw(true);
    // Catches a level whose layout lists no tables, which would otherwise leave a plausible floor
    // and a passing test.
    EXPECT_GT(drawn, 0);
    ASSERT_TRUE(qztest::TTestDisplay::SaveFrame("restaurant_scene.png", 800, 600));
    // The floor in front of the counter is the calm sandstone, not the black of a failed draw.
    TColor32 floor = qztest::TTestDisplay::Pixel(120, 560);
    EXPECT_GT(floor.Red(), 150);
    EXPECT_GT(floor.Green(), 120);
}

}  // namespace
