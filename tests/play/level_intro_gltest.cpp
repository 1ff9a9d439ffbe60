// The intro card and the pause screen drawn from the demo's own scripts, art and strings on a
// real window under Xvfb, over the restaurant dimmed to half by a screen fade: the card slides
// in to its scripted top, "letsplay" sends it away and pops its modal; the pause screen's
// buttons and Escape call the game's functions (recorded here by Lua stand-ins). Pictures go to
// build/artifacts/. Then the doodle's picture sizes on a scratch asset folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/file.h"
#include "frontend/game_window_types.h"
#include "frontend/screen_fade.h"
#include "frontend/ui_utilities.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "play/level_intro.h"
#include "play/window_slide.h"
#include "support/asset_files.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/window_fixture.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

using qztest::TTestDisplay;

class DemoScreens : public testing::Test {
protected:
    void SetUp() override {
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
        TPlatformData* data = new TPlatformData(folders, &mTimer);
        mPlatform.reset(new TPlatform(data));
        mDisplay.reset(new TTestDisplay(800, 600));
        data->mVecDraw = new TQzMiniVecDraw();
        data->mVecDraw->Calibrate();
        mManager = mPlatform->GetWindowManager();
        mScreen = new TScreen();
        mManager->SetScreen(mScreen);
        mScreen->SetWindowSize(800, 600);
        RegisterGameWindowTypes();
        UIUtilities::RegisterUtilities();
        // The game window's globals that these scripts call, recorded.
        Lua("gCalls = {} "
            "function GetIntroGoal() return GetString('introgoal', '300') end "
            "function GetIntroExpert() return GetString('introexpert', '500') end "
            "function PauseGame(on) table.insert(gCalls, 'PauseGame ' .. tostring(on)) end "
            "function QuitGame(on) table.insert(gCalls, 'QuitGame ' .. tostring(on)) end");
        // The restaurant behind, dimmed to half by the game's fade.
        mManager->DoLuaString(mScreen,
                              "MakeDialog({ Bitmap({ name = 'restaurant', image = "
                              "'downloads/_default/restaurants/prehistoric/background.png' }), "
                              "ScreenFade({ name = 'screenfade' }) })");
        Lua("SetFade(0.5)");
    }
    void TearDown() override {
        mDisplay.reset();
        mPlatform.reset();
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    void Lua(char const* text) {
        lua_State* L = mManager->GetScript()->GetState();
        ASSERT_EQ(luaL_dostring(L, text), 0) << lua_tostring(L, -1);
    }
    std::string Calls() {
        // Straight through the Lua state: the script would hand a call to its waiting body.
        lua_State* L = mManager->GetScript()->GetState();
        int top = lua_gettop(L);
        std::string calls;
        if (luaL_dostring(L, "return table.concat(gCalls, ', ')") == 0 && lua_isstring(L, -1)) {
            calls = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return calls;
    }
    TModalWindow* Open(char const* script) {
        TModalWindow* modal = new TModalWindow();
        modal->SetName(script);
        mManager->PushModal(modal);
        EXPECT_TRUE(mManager->RunScript(modal, script)) << script;
        return modal;
    }
    void Send(int type, int x = 0, int y = 0, int parameter = 0) {
        TEvent event(type, parameter, TPoint(x, y), 0);
        mManager->HandleEvent(&event);
    }
    void Step() {
        mTimer.Advance(TWindowSlide::kStepMs);
        Send(TEvent::kIdle);
    }
    void Click(TWindow* window) {
        TRect rect;
        window->GetWindowRect(&rect);
        int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
        Send(TEvent::kMouseMove, x, y);
        Send(TEvent::kMouseDown, x, y);
        Send(TEvent::kMouseUp, x, y);
    }
    // Draws the modal stack and keeps the picture.
    std::vector<TColor32> Picture(char const* name) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        mManager->DrawLayer(TWindow::kDrawNormal);
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
        EXPECT_TRUE(TTestDisplay::SaveFrame(name, 800, 600));
        renderer->EndDraw(true);
        return frame;
    }
    static bool Light(TColor32 c) { return c.Red() > 200 && c.Green() > 190 && c.Blue() > 170; }

    qztest::TempDir mRoot;
    std::string mOldCwd;
    qztest::ManualTimer mTimer{1000};
    std::unique_ptr<TPlatform> mPlatform;
    std::unique_ptr<TTestDisplay> mDisplay;
    TWindowManager* mManager = nullptr;
    TScreen* mScreen = nullptr;
};

TEST_F(DemoScreens, TheIntroCardSlidesInOverTheDimmedRestaurantAndAwayOnLetsPlay) {
    std::vector<TColor32> before = Picture("level_intro_backdrop.png");
    TModalWindow* modal = Open("scripts/levelintro.lua");
    TLevelIntro* card = TWindow::GetCast<TLevelIntro>(modal->GetChildWindow("levelintrowin", -1));
    ASSERT_NE(card, nullptr) << "the script built no \"levelintrowin\"";
    TWindow* panel = card->GetChildWindow("introbackground", -1);
    TWindow* button = card->GetChildWindow("letsplay", -1);
    ASSERT_TRUE(panel && button);
    card->SetupText(0, false,
                    "Word is out: the valley's hunters are coming for lunch. Keep them moving "
                    "and keep them smiling.",
                    0, 0);
    card->SetDoodle("ui/levelover_win");
    int const scriptedTop = TWindowSlide::CurrentTop(panel);
    EXPECT_EQ(scriptedTop, 30);
    modal->AdoptTask(new TWindowSlide(panel, 1, "letsplay"));
    EXPECT_EQ(TWindowSlide::CurrentTop(panel), -int(panel->GetWindowHeight()));

    int steps = 0;
    while (TWindowSlide::CurrentTop(panel) != scriptedTop && steps < 100) {
        Step();
        ++steps;
    }
    EXPECT_EQ(steps, 29);
    EXPECT_TRUE(button->GetFlags() & TWindow::kWindowEnabled);
    std::vector<TColor32> shown = Picture("level_intro_card.png");
    // The cream panel covers the middle; the restaurant beside it is dimmed, not black.
    EXPECT_TRUE(Light(shown[size_t(300) * 800 + 180]));
    TColor32 left = shown[size_t(300) * 800 + 60], undimmed = before[size_t(300) * 800 + 60];
    EXPECT_NEAR(left.Red(), undimmed.Red(), 2);
    EXPECT_GT(left.Red(), 40);

    Click(button);
    steps = 0;
    while (mManager->GetTopModalWindow() == modal && steps < 100) {
        Step();
        ++steps;
    }
    EXPECT_EQ(steps, 29);
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
}

TEST_F(DemoScreens, ThePauseScreenResumesOnEscapeAndQuitsTheGame) {
    // The game's modal, its script waiting for messages as "scripts/game.lua" does, so that
    // the buttons' commands run in the script.
    mManager->GetScript()->DoLuaString(
        "return function() PushModal('scripts/game.lua') while true do WaitForMessage() end end",
        -1, 0);
    TWindow* game = mManager->GetTopModalWindow();
    ASSERT_EQ(std::string(game->GetName().c_str()), "scripts/game.lua");
    // Opened as the game opens it when the application is deactivated.
    TModalWindow* pause = Open("scripts/pause.lua");
    ASSERT_NE(pause->GetChildWindow("resume", -1), nullptr);
    std::vector<TColor32> frame = Picture("pause_screen.png");
    EXPECT_TRUE(Light(frame[size_t(300) * 800 + 180]));

    Send(TEvent::kChar, 0, 0, TEvent::kEscape);
    Send(TEvent::kIdle);
    EXPECT_EQ(Calls(), "PauseGame false");
    EXPECT_EQ(mManager->GetTopModalWindow(), game);

    pause = Open("scripts/pause.lua");
    TWindow* quit = pause->GetChildWindow("quit", -1);
    ASSERT_NE(quit, nullptr);
    mTimer.Advance(100);
    Click(quit);
    Send(TEvent::kIdle);
    EXPECT_EQ(Calls(), "PauseGame false, QuitGame true");
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
}

// The doodle's picture: at most 125 pixels high, centred at half the window's width and 380
// pixels down.
class DoodleTest : public qztest::WindowTest {
protected:
    void OpenDisplay() override { mDisplay.reset(new TTestDisplay(800, 600)); }
    void CloseDisplay() override { mDisplay.reset(); }

    void Png(std::string const& name, int w, int h) {
        std::filesystem::create_directories(mRoot.Join("res/assets/doodles"));
        std::vector<TColor32> red(size_t(w * h), TColor32(255, 0, 0, 255));
        ASSERT_TRUE(qztest::WritePng(mRoot.Join("res/assets/" + name + ".png"), w, h, red));
        TFile::ScanForResources();
    }
    // Which of the probed points are red after the doodle drew on black.
    std::string Drawn(char const* name) {
        TModalWindow* modal = new TModalWindow();
        mManager->PushModal(modal);
        TLevelIntroDoodle* doodle = new TLevelIntroDoodle();
        modal->AdoptChild(doodle, false);
        doodle->SetWindowSize(200, 460);
        doodle->SetDoodle(name);
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1),
                           boost::shared_ptr<TTexture>());
        doodle->Draw();
        std::string red;
        // Rows 320 and 440 lie inside 125 pixels about 380; 312 and 448 outside; columns 85
        // and 115 inside a 40-pixel width, outside a 20-pixel one.
        for (TPoint p : {TPoint(100, 320), TPoint(100, 440), TPoint(100, 312), TPoint(100, 448),
                         TPoint(85, 380), TPoint(115, 380)}) {
            red += TTestDisplay::Pixel(p.x, p.y).Red() > 128 ? "1" : "0";
        }
        renderer->EndDraw(true);
        mManager->PopModal(modal->GetIdText());
        return red;
    }

    std::unique_ptr<TTestDisplay> mDisplay;
};

TEST_F(DoodleTest, APictureIsAtMost125PixelsHigh) {
    Png("doodles/tall", 40, 250);
    Png("doodles/exact", 40, 125);
    EXPECT_EQ(Drawn("doodles/tall"), "110000");   // half size: 20 x 125
    EXPECT_EQ(Drawn("doodles/exact"), "110011");  // unscaled: 40 x 125
    testing::internal::CaptureStderr();
    EXPECT_EQ(Drawn("doodles/missing"), "000000");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Drawn(""), "000000");
}

// A customer figure in one of the customer colours, also held to 125 pixels: a 20 x 180 figure
// standing on its registration point is drawn 14 x 125 above the doodle's point.
TEST_F(DoodleTest, ACustomerDoodleIsTintedAndAtMost125PixelsHigh) {
    TCustomerAnimationManager::Initialize();
    std::filesystem::create_directories(mRoot.Join("res/assets/customers/tall"));
    ASSERT_TRUE(qztest::WritePng(mRoot.Join("res/assets/ramanimation.png"), 4, 4,
                                 std::vector<TColor32>(16, TColor32(0u))));
    ASSERT_TRUE(qztest::WritePng(mRoot.Join("res/assets/customers/scratchanim.png"), 128, 192,
                                 std::vector<TColor32>(128 * 192, TColor32(0u))));
    ASSERT_TRUE(qztest::WritePng(mRoot.Join("res/assets/customers/tall/anim.png"), 32, 256,
                                 std::vector<TColor32>(32 * 256, TColor32(0, 255, 0, 255))));
    qztest::TAnmFile anm;
    anm.name = "tall";
    anm.image = "anim.png";
    qztest::TAnmFrame frame;
    frame.x = 0;
    frame.y = 0;
    frame.width = 20;
    frame.height = 180;
    frame.regX = 10;
    frame.regY = 180;
    anm.frames = {frame};
    mRoot.WriteFile("res/assets/customers/tall/anim.anm", qztest::AnmBytes(anm));
    TFile::ScanForResources();
    float saved[7][3];
    for (int c = 0; c < 7; ++c) {
        for (int k = 0; k < 3; ++k) {
            saved[c][k] = TCustomerSettings::mCustomerColors[c][k];
            TCustomerSettings::mCustomerColors[c][k] = k == 0 ? 1.0f : 0.0f;
        }
    }

    TModalWindow* modal = new TModalWindow();
    mManager->PushModal(modal);
    TLevelIntroDoodle* doodle = new TLevelIntroDoodle();
    modal->AdoptChild(doodle, false);
    doodle->SetWindowSize(200, 460);
    doodle->SetDoodle("customers/tall/anim.xml");
    ASSERT_TRUE(doodle->mCustomer);
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1), boost::shared_ptr<TTexture>());
    doodle->Draw();
    EXPECT_GT(TTestDisplay::Pixel(100, 260).Red(), 128);
    EXPECT_GT(TTestDisplay::Pixel(100, 378).Red(), 128);
    EXPECT_EQ(TTestDisplay::Pixel(100, 250).Red(), 0);
    EXPECT_EQ(TTestDisplay::Pixel(100, 384).Red(), 0);
    EXPECT_EQ(TTestDisplay::Pixel(110, 320).Red(), 0);
    renderer->EndDraw(true);
    mManager->PopModal(modal->GetIdText());

    for (int c = 0; c < 7; ++c) {
        for (int k = 0; k < 3; ++k) {
            TCustomerSettings::mCustomerColors[c][k] = saved[c][k];
        }
    }
    TCustomerAnimationManager::Release();
}

}  // namespace
