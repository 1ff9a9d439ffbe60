// The restaurant in miniature under Xvfb, checked by the pixels it draws: the live scene at
// the window's scale, a thumbnail in its place, the shared draw scale afterwards, the
// furniture of the demo restaurant, and the icon of the expert-level browser.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/levels_fixture.h"
#include "levels/locked_levels.h"
#include "levels/restaurant.h"
#include "levels/restaurant_window.h"
#include "people/customer_settings.h"
#include "people/ram_animation.h"
#include "stations/drink_station.h"
#include "stations/fireplace_station.h"
#include "stations/game_lua_api.h"
#include "stations/shelf_station.h"
#include "stations/table.h"
#include "support/asset_files.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "ui/image.h"

namespace {

using qztest::TTestDisplay;

TColor32 const kBlack(0, 0, 0, 255), kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255),
    kBlue(0, 0, 255, 255), kWhite(255, 255, 255, 255);

bool Near(TColor32 a, TColor32 b) {
    return std::abs(a.Red() - b.Red()) <= 3 && std::abs(a.Green() - b.Green()) <= 3 &&
           std::abs(a.Blue() - b.Blue()) <= 3;
}

std::string Describe(TColor32 c) {
    return "(" + std::to_string(c.Red()) + ", " + std::to_string(c.Green()) + ", " +
           std::to_string(c.Blue()) + ")";
}

class RestaurantWindowTest : public qztest::LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        TRamAnimation::ClearCache();
        TGameLuaAPI::CreateInstance();
    }
    void TearDown() override {
        TGameLuaAPI::DestroyInstance();
        TRamAnimation::ClearCache();
        LevelsTest::TearDown();
    }

    static std::string F(std::string const& name) { return Folder(name) + "/"; }

    void Restaurant(std::string const& name, std::string const& setup) {
        WriteInfo(name, Info(name, 1));
        mPlatform.WriteAsset(F(name) + "setup.xml", setup);
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName(name.c_str());
    }
    // A picture of w x h split into four quarters of the colours given, top-left first.
    void Quarters(std::string const& name, int w, int h, TColor32 const (&colours)[4]) {
        std::vector<TColor32> pixels(size_t(w * h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels[size_t(y * w + x)] = colours[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
            }
        }
        mPlatform.WriteAsset(name, "");
        ASSERT_TRUE(qztest::WritePng(mPlatform.AssetPath(name), w, h, pixels));
        mPlatform.Rescan();
    }
    void CopyDemo(std::string const& name) {
        namespace fs = std::filesystem;
        std::string const source = std::string(QZ_SOURCE_DIR) + "/assets/";
        std::string const folder = Folder(name);
        fs::create_directories(fs::path(mPlatform.AssetPath(folder)).parent_path());
        fs::copy(source + folder, mPlatform.AssetPath(folder), fs::copy_options::recursive);
        fs::copy_file(source + "ramanimation.png", mPlatform.AssetPath("ramanimation.png"),
                      fs::copy_options::overwrite_existing);
        // The plates of the set tables.
        fs::copy(source + "food", mPlatform.AssetPath("food"),
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        // The chairs' colours, which the game loads at start-up.
        fs::create_directories(mPlatform.AssetPath("customers"));
        fs::copy_file(source + "customers/colors.xml",
                      mPlatform.AssetPath("customers/colors.xml"),
                      fs::copy_options::overwrite_existing);
        mPlatform.Rescan();
        TCustomerSettings::LoadCustomerColors();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName(name.c_str());
    }

    // The window drawn alone over black, as the window manager draws it at the origin.
    void DrawAlone(TWindow* window) {
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        mRenderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1),
                            boost::shared_ptr<TTexture>());
        window->Draw();
    }
    void EndDraw() { mRenderer->EndDraw(true); }
    // The top-left w x h of the frame being drawn, as a picture in build/artifacts/.
    static void SaveCorner(std::string const& name, int w, int h) {
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
        std::vector<TColor32> corner;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                TColor32 pixel = frame[size_t(y * 800 + x)];
                pixel.SetAlpha(255);
                corner.push_back(pixel);
            }
        }
        ASSERT_TRUE(qztest::WritePng(qztest::ArtifactPath(name), w, h, corner));
    }

    void ExpectPixels(std::vector<std::pair<TPoint, TColor32>> const& expected) {
        for (auto const& e : expected) {
            TColor32 seen = TTestDisplay::Pixel(e.first.x, e.first.y);
            EXPECT_TRUE(Near(seen, e.second))
                << "at (" << e.first.x << ", " << e.first.y << "): " << Describe(seen);
        }
    }

    TTestDisplay mDisplay;
    TRenderer* mRenderer = TRenderer::GetInstance();
};

TEST_F(RestaurantWindowTest, TheLiveSceneIsDrawnAtTheWindowsScale) {
    Restaurant("pirateship", "<restaurant/>");
    Quarters(F("pirateship") + "background.png", 800, 600, {kRed, kGreen, kBlue, kWhite});
    TRestaurantWindow window;
    window.SetWindowSize(200, 150);
    window.InitAssets();
    ASSERT_NE(window.GetRestaurant(), nullptr);
    EXPECT_FALSE(window.GetThumbnail());

    mSettings->mDrawScale = 1.0f;
    DrawAlone(&window);
    // The 800 x 600 floor at a quarter: the background's middle at (100, 75), nothing beyond.
    ExpectPixels({{TPoint(97, 72), kRed},
                  {TPoint(103, 72), kGreen},
                  {TPoint(97, 78), kBlue},
                  {TPoint(103, 78), kWhite},
                  {TPoint(2, 2), kRed},
                  {TPoint(197, 147), kWhite},
                  {TPoint(203, 75), kBlack},
                  {TPoint(100, 153), kBlack}});
    EndDraw();
    EXPECT_FLOAT_EQ(mSettings->mDrawScale, 1.0f);
}

TEST_F(RestaurantWindowTest, AThumbnailReplacesTheSceneScaledToTheWidthFromTheCorner) {
    Restaurant("pirateship", "<restaurant/>");
    Quarters(F("pirateship") + "background.png", 800, 600, {kWhite, kWhite, kWhite, kWhite});
    Quarters(F("pirateship") + "icon/thumb.png", 400, 200, {kRed, kGreen, kBlue, kWhite});
    TRestaurantWindow window;
    window.SetWindowSize(200, 150);
    window.InitAssets();
    ASSERT_TRUE(window.GetThumbnail());
    EXPECT_EQ(window.GetRestaurant(), nullptr);
    EXPECT_EQ(window.GetTable(0), nullptr);

    DrawAlone(&window);
    // 400 x 200 at half size: 200 x 100 from the window's top-left corner.
    ExpectPixels({{TPoint(97, 47), kRed},
                  {TPoint(103, 47), kGreen},
                  {TPoint(97, 53), kBlue},
                  {TPoint(103, 53), kWhite},
                  {TPoint(100, 103), kBlack},
                  {TPoint(203, 50), kBlack}});
    EndDraw();
    EXPECT_FLOAT_EQ(mSettings->mDrawScale, 1.0f);
}

// The demo restaurants as they ship: no thumbnail, so the live preview, every piece at the
// setup's own place and none of it known to the level's station ids or the game's Lua state.
TEST_F(RestaurantWindowTest, TheDemoRestaurantsAreFurnishedInMiniature) {
    for (std::string name : {"prehistoric", "medieval"}) {
        SCOPED_TRACE(name);
        CopyDemo(name);
        uint16_t ids = IStation::mStationIdCounter;
        {
            TRestaurantWindow window;
            window.SetWindowSize(200, 150);
            window.InitAssets();
            EXPECT_FALSE(window.GetThumbnail());
            ASSERT_NE(window.GetRestaurant(), nullptr);
            ASSERT_NE(window.GetFireplace(), nullptr);
            ASSERT_NE(window.GetDrinkStation(), nullptr);
            ASSERT_NE(window.GetSnackStation(), nullptr);
            ASSERT_NE(window.GetDessertStation(), nullptr);
            for (TVec2 at :
                 {window.GetFireplace()->mLocation, window.GetDrinkStation()->mLocation,
                  window.GetSnackStation()->mLocation, window.GetDessertStation()->mLocation}) {
                EXPECT_FALSE(at.x == 0 && at.y == 0) << "a station at (0, 0)";
            }
            EXPECT_TRUE(window.GetDrinkStation()->mState.mEnabled);
            EXPECT_TRUE(window.GetDrinkStation()->mState.mReady);
            EXPECT_TRUE(window.GetSnackStation()->mState.mEnabled);
            EXPECT_TRUE(window.GetDessertStation()->mState.mEnabled);
            for (int i = 0; i < TRestaurantWindow::kNumTables; ++i) {
                TTable* table = window.GetTable(i);
                ASSERT_NE(table, nullptr) << i;
                EXPECT_EQ(table->mState.mShowcase, 1);
                EXPECT_EQ(table->GetStationId(), IStation::kOutsideWorldId);
            }
            EXPECT_EQ(window.GetDrinkStation()->GetStationId(), IStation::kOutsideWorldId);
            EXPECT_EQ(IStation::mStationIdCounter, ids);

            // Built again, it keeps one set of everything (the sanitizers watch the old one
            // go).
            window.InitAssets();
            ASSERT_NE(window.GetTable(3), nullptr);

            testing::internal::CaptureStderr();
            DrawAlone(&window);
            std::string messages = testing::internal::GetCapturedStderr();
            // Art a restaurant lacks is left out without a word.
            EXPECT_EQ(messages.find("missing"), std::string::npos) << messages;
            // The floor fills the miniature; the screen beyond it stays black.
            EXPECT_FALSE(Near(TTestDisplay::Pixel(100, 75), kBlack));
            ExpectPixels({{TPoint(205, 75), kBlack}, {TPoint(100, 155), kBlack}});
            SaveCorner(name == "prehistoric" ? "restaurant_preview_window.png"
                                             : "restaurant_preview_window_" + name + ".png",
                       200, 150);
            EndDraw();

            // A larger one, to see the pieces.
            window.SetWindowSize(400, 300);
            DrawAlone(&window);
            SaveCorner("restaurant_preview_window_" + name + "_400.png", 400, 300);
            EndDraw();
            EXPECT_FLOAT_EQ(mSettings->mDrawScale, 1.0f);
        }
        EXPECT_EQ(IStation::mStationIdCounter, ids);
    }
}

// The browser puts the shown restaurant's icon into its modal window's "restaurant_icon".
TEST_F(RestaurantWindowTest, TheExpertBrowserShowsTheRestaurantsIcon) {
    CopyDemo("prehistoric");
    TModalWindow* modal = new TModalWindow();
    modal->SetName("browser");
    Windows()->PushModal(modal);
    TImage* icon = new TImage(false);
    icon->SetName("restaurant_icon");
    modal->AdoptChild(icon, false);
    TLockedLevels* browser = new TLockedLevels();
    modal->AdoptChild(browser, false);
    browser->BuildGameList();
    browser->AddGame("zoo", TLockedLevels::kLocked);
    browser->UpdateDisplay();
    ASSERT_TRUE(icon->HasTexture());
    EXPECT_EQ(icon->GetTexture()->GetWidth(), 112u);
    // A restaurant missing from the catalogue has no icon.
    browser->IncrementLockedLevel(1);
    EXPECT_FALSE(icon->HasTexture());
    Windows()->_PopModal();
}

}  // namespace
