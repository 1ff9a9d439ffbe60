// A level drawn from the demo's own game screen, art and strings on a real window under Xvfb:
// the restaurant, its tables in depth order, the closed sign, the HUD with its meter and
// timer, the banners and the flashlight's darkness, read back as pixels. Then the HUD's
// rules on the demo's panels and on a small panel of the test's own. Pictures go to
// build/artifacts/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "files/file.h"
#include "frontend/game_window_types.h"
#include "frontend/lua_functions.h"
#include "frontend/screen_fade.h"
#include "frontend/ui_utilities.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "people/ram_animation.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/game_layers.h"
#include "play/game_ui.h"
#include "play/score_manager.h"
#include "play/sorted_draw.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"
#include "stations/simple_station.h"
#include "stations/table.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "ui/image.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

using qztest::TTestDisplay;

class LevelDraw : public testing::Test {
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
        mData = data;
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
        BindGameLuaGlobals();
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->CreateNewUser("Kim <b>\\Ace");
        gSettings->SetCurrentUser(0, true);
        gSettings->SetCurrentGameMode(0);
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        gSettings->SetCurrentRestaurantByName("prehistoric");
        gSettings->SetCurrentLevel(0);
        TGameLuaAPI::CreateInstance();
        TCustomerSettings::LoadCustomerColors();
    }
    void TearDown() override {
        if (mGameModal) {
            mManager->PopModal("scripts/game.lua");
            mManager->ClearDestroyedWindows();
        }
        TGameLuaAPI::DestroyInstance();
        TSettings::DeleteSettings();
        TRestaurantSettings::Release();
        TRamAnimation::ClearCache();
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

    // The game screen as the menus open it; its window sets the level up.
    TGame* OpenGame() {
        mGameModal = new TModalWindow();
        mGameModal->SetName("scripts/game.lua");
        mManager->PushModal(mGameModal);
        EXPECT_TRUE(mManager->RunScript(mGameModal, "scripts/game.lua"));
        TGame* game = TWindow::GetCast<TGame>(mGameModal->GetChildWindow("maingamewindow", -1));
        EXPECT_NE(game, nullptr);
        if (game) {
            mHud = TWindow::GetCast<TGameUI>(game->GetChildWindow("gameui", -1));
            EXPECT_NE(mHud, nullptr);
            // Play, with the screen clear.
            game->GetGameData()->mGameState = TGame::kStatePlay;
            if (game->GetScreenFade()) {
                game->GetScreenFade()->SetFade(0);
            }
        }
        return game;
    }
    // Draws the modal stack; the picture is kept as a file when named.
    std::vector<TColor32> Picture(char const* name = nullptr) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        mManager->DrawLayer(TWindow::kDrawNormal);
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
        if (name) {
            EXPECT_TRUE(TTestDisplay::SaveFrame(name, 800, 600));
        }
        renderer->EndDraw(true);
        return frame;
    }
    static TColor32 At(std::vector<TColor32> const& frame, int x, int y) {
        return frame[size_t(y) * 800 + size_t(x)];
    }
    static bool Same(TColor32 a, TColor32 b, int tolerance = 3) {
        return std::abs(int(a.Red()) - int(b.Red())) <= tolerance &&
               std::abs(int(a.Green()) - int(b.Green())) <= tolerance &&
               std::abs(int(a.Blue()) - int(b.Blue())) <= tolerance;
    }
    static std::string TextOf(TWindow* window) {
        TText* text = TWindow::GetCast<TText>(window);
        return text ? std::string(text->GetText().c_str()) : std::string("<none>");
    }
    std::string HudText(char const* name) { return TextOf(mHud->GetChildWindow(name, -1)); }
    bool Shown(char const* name) {
        TWindow* window = mHud->GetChildWindow(name, -1);
        return window && (window->GetFlags() & TWindow::kWindowEnabled);
    }

    qztest::TempDir mRoot;
    std::string mOldCwd;
    qztest::ManualTimer mTimer{1000};
    std::unique_ptr<TPlatform> mPlatform;
    std::unique_ptr<TTestDisplay> mDisplay;
    TWindowManager* mManager = nullptr;
    TScreen* mScreen = nullptr;
    TModalWindow* mGameModal = nullptr;
    TGameUI* mHud = nullptr;
    TPlatformData* mData = nullptr;
};

TEST_F(LevelDraw, ALevelShowsItsFloorTheMeterAndTheDayTimer) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game && mHud);
    TGameData* world = game->GetGameData();
    ASSERT_NE(world->mLevelManager, nullptr);
    EXPECT_FALSE(world->mTables.empty());
    EXPECT_EQ(HudText("level"), "Level 1");
    EXPECT_EQ(HudText("openclosed"), "Open");
    int const goal = world->mLevelManager->GetCurrentGoal();
    ASSERT_GT(goal, 0);
    // Seven tenths of the goal, and the clock 3/8 round: the meter settles, the timer shows
    // its third frame.
    world->mScoreManager->mState.mScore[0] += goal * 7 / 10;
    world->mState.mLevelProgress = 2.4f;
    for (int i = 0; i < 30; ++i) {
        game->UpdateUI(0.1f);
    }
    EXPECT_EQ(HudText("scoreval1"), std::to_string(goal * 7 / 10));
    EXPECT_EQ(HudText("goal"), "Goal: " + std::to_string(goal));
    std::vector<TColor32> frame = Picture("level_hud.png");
    // The meter turns about (60, 58): filled (green) on the left, the black track on the
    // right; the clock's pie covers its right half.
    TColor32 filled = At(frame, 30, 55), track = At(frame, 90, 55);
    EXPECT_GT(filled.Green(), filled.Red() + 20) << "meter left";
    EXPECT_LT(track.Red() + track.Green() + track.Blue(), 150) << "meter right";
    TColor32 pie = At(frame, 152, 76), rest = At(frame, 132, 76);
    EXPECT_GT(pie.Red(), pie.Blue() + 80) << "timer filled";
    EXPECT_GT(rest.Blue(), 180) << "timer empty";

    // The day is over: closed, and the timer is no longer drawn.
    world->mState.mLevelProgress = 6.2831855f;
    game->UpdateUI(0.1f);
    EXPECT_EQ(HudText("openclosed"), "Closed");
    std::vector<TColor32> closed = Picture("level_hud_closed.png");
    EXPECT_FALSE(Same(At(closed, 152, 76), pie, 20));
}

TEST_F(LevelDraw, TheFloorDrawsInDepthOrderAndTheSignsCaptionOnItsPanel) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game && mHud);
    TGameData* world = game->GetGameData();
    ASSERT_FALSE(world->mTables.empty());
    ASSERT_TRUE(world->mClosedSignTexture && world->mClosedText);
    TTable* table = world->mTables.front();
    TRect box = table->BoundingBox();
    int const x = (box.left + box.right) / 2;
    int const y = table->GetSortValue();
    // Just below the table's sort value the sign lies over it, just above it under it.
    world->mState.mClosedSignPos = TVec2(float(x), float(y + 1));
    std::vector<TColor32> over = Picture("level_sign_over_table.png");
    world->mState.mClosedSignPos = TVec2(float(x), float(y - 1));
    std::vector<TColor32> under = Picture();
    world->mState.mClosedSignPos = TVec2(-200, 0);
    std::vector<TColor32> none = Picture();
    EXPECT_FALSE(Same(At(over, x, y), At(none, x, y), 10));
    EXPECT_TRUE(Same(At(under, x, y), At(none, x, y)));

    // On the open floor: "Closed" in black, 8 to 28 pixels below the image's top...
    world->mState.mClosedSignPos = TVec2(620.5f, 420.5f);
    std::vector<TColor32> sign = Picture("level_closed_sign.png");
    int const h = int(world->mClosedSignTexture->GetHeight());
    int const top = 420 - h / 2;
    auto dark = [&](int y0, int y1) {
        int n = 0;
        for (int yy = y0; yy < y1; ++yy) {
            for (int xx = 580; xx < 660; ++xx) {
                TColor32 c = At(sign, xx, yy);
                n += c.Red() < 60 && c.Green() < 60 && c.Blue() < 60;
            }
        }
        return n;
    };
    EXPECT_GT(dark(top + 8, top + 28), 20);
    EXPECT_EQ(dark(top + 28, top + h - 8), 0);
    // ... in the middle of the sign's light panel, which the picture draws in that band: the
    // caption is what a frame without its text lacks.
    str const caption = world->mClosedText->GetText();
    world->mClosedText->SetText("");
    std::vector<TColor32> bare = Picture();
    world->mClosedText->SetText(caption);
    int panelTop = -1, panelBottom = -1, inkTop = -1, inkBottom = -1;
    for (int yy = top; yy < top + h; ++yy) {
        int cream = 0, ink = 0;
        for (int xx = 580; xx < 660; ++xx) {
            TColor32 c = At(bare, xx, yy);
            cream += c.Red() > 240 && c.Green() > 228 && c.Blue() > 208;
            ink += !Same(At(sign, xx, yy), c, 30);
        }
        if (cream > 20) {
            panelTop = panelTop < 0 ? yy : panelTop;
            panelBottom = yy;
        }
        if (ink > 0) {
            inkTop = inkTop < 0 ? yy : inkTop;
            inkBottom = yy;
        }
    }
    ASSERT_GE(panelTop, 0);
    ASSERT_GE(inkTop, 0);
    EXPECT_NEAR(panelTop - top, 8, 2);
    EXPECT_NEAR(panelBottom + 1 - top, 28, 2);
    EXPECT_NEAR(inkTop + inkBottom, panelTop + panelBottom, 3)
        << "caption " << inkTop << " to " << inkBottom << ", panel " << panelTop << " to "
        << panelBottom;
    EXPECT_GE(inkTop - panelTop, 3);
    EXPECT_GE(panelBottom - inkBottom, 3);
}

TEST_F(LevelDraw, AShakeMovesTheFloorButNotTheHud) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game && mHud);
    TGameData* world = game->GetGameData();
    world->mState.mClosedSignPos = TVec2(620, 420);
    // The sign's top-left corner: the first pixel of its plum frame.
    auto corner = [](std::vector<TColor32> const& frame) {
        for (int yy = 380; yy < 460; ++yy) {
            for (int xx = 540; xx < 700; ++xx) {
                TColor32 c = At(frame, xx, yy);
                if (c.Red() > 95 && c.Red() < 150 && c.Green() < 90 && c.Blue() > 80 &&
                    c.Blue() < 140) {
                    return TPoint(xx, yy);
                }
            }
        }
        return TPoint(-100, -100);
    };
    std::vector<TColor32> still = Picture();
    TPoint const rest = corner(still);
    ASSERT_GT(rest.x, 0);
    world->mState.mShaking = true;
    int moved = 0;
    for (unsigned seed : {7u, 8u, 9u, 10u, 11u, 12u}) {
        mData->mRandom.Seed(seed);
        std::vector<TColor32> shaken = Picture(seed == 7u ? "level_shake.png" : nullptr);
        TPoint at = corner(shaken);
        int dx = at.x - rest.x, dy = at.y - rest.y;
        EXPECT_GE(dx, -2) << seed;
        EXPECT_LE(dx, 3) << seed;
        EXPECT_GE(dy, -2) << seed;
        EXPECT_LE(dy, 3) << seed;
        moved += dx != 0 || dy != 0;
        // The HUD above the floor stays where it is.
        for (int yy = 10; yy < 100; yy += 5) {
            for (int xx = 10; xx < 220; xx += 5) {
                ASSERT_TRUE(Same(At(shaken, xx, yy), At(still, xx, yy), 2)) << xx << "," << yy;
            }
        }
    }
    EXPECT_GT(moved, 0);
    world->mState.mShaking = false;
    EXPECT_EQ(corner(Picture()).x, rest.x);
}

TEST_F(LevelDraw, TheLineGivesTwoObjectsPerPartyUpToTheQueueMaximum) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game);
    TGameData* world = game->GetGameData();
    std::list<TParty*> line;
    std::vector<std::unique_ptr<TParty>> parties;
    TCustomerDef def{};
    eCustomerColors colours[2] = {eCustomerColors(0), eCustomerColors(1)};
    for (int i = 0; i < 9; ++i) {
        parties.emplace_back(new TParty(uint16_t(100 + i), 2, colours, def, 0, -1));
        parties.back()->mState.mLocation = TPoint(78, 262 + 46 * i);
        line.push_back(parties.back().get());
    }
    std::vector<TSortedObject*> objects;
    std::vector<TSortedQueueObject*> made;
    AppendLineObjects(line, 7, nullptr, world, &game->mReservation, objects, made);
    ASSERT_EQ(made.size(), 14u);
    ASSERT_EQ(objects.size(), 14u);
    for (size_t i = 0; i < made.size(); ++i) {
        int pass = i < 7 ? 0 : 1;
        // From the seventh party back to the first: the last two are left out.
        TParty* expected = parties[6 - i % 7].get();
        EXPECT_EQ(made[i]->mPass, pass) << i;
        EXPECT_EQ(made[i]->mParty, expected) << i;
        EXPECT_EQ(made[i]->GetSortValue(), expected->GetLocation().y) << i;
        EXPECT_EQ(objects[i], made[i]);
    }
    for (TSortedQueueObject* object : made) {
        delete object;
    }

    // In the level's line: a party with a reserved table shows the sign beside its hearts,
    // also while the other player holds it.
    TParty* reserved = parties[0].get();
    reserved->mState.mLocation = TPoint(620, 430);
    reserved->mState.mHeartSpot = TPoint(610, 400);
    world->mLine.push_back(reserved);
    std::vector<TColor32> plain = Picture();
    reserved->mState.mReservation = 0;
    std::vector<TColor32> sign = Picture("level_line_reservation.png");
    reserved->mState.mPickedUp = true;
    std::vector<TColor32> held = Picture();
    world->mLine.clear();
    auto changed = [&](std::vector<TColor32> const& frame, int x0, int x1) {
        int n = 0;
        for (int yy = 385; yy < 415; ++yy) {
            for (int xx = x0; xx < x1; ++xx) {
                n += !Same(At(frame, xx, yy), At(plain, xx, yy), 10);
            }
        }
        return n;
    };
    // The sign stands right of the heart spot; the hearts run left of it.
    EXPECT_EQ(changed(plain, 630, 670), 0);
    EXPECT_GT(changed(sign, 630, 670), 100);
    EXPECT_GT(changed(held, 630, 670), 100);
    EXPECT_EQ(changed(sign, 570, 610), 0) << "the hearts are drawn with or without the sign";
    EXPECT_GT(changed(held, 570, 610), 50) << "the held party's hearts are gone";
}

TEST_F(LevelDraw, TheFlashlightDarkensAroundTheMouseBeneathTheHud) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game);
    TGameData* world = game->GetGameData();
    std::vector<TColor32> plain = Picture();
    world->mLevelManager->mFlashLight = true;
    // The demo's restaurant names no flashlight picture: the darkness is skipped.
    EXPECT_FALSE(game->mFlashlight);
    std::vector<TColor32> without = Picture();
    EXPECT_TRUE(Same(At(without, 400, 200), At(plain, 400, 200)));

    game->mFlashlight = TTexture::Get("ui/closed", 0);
    ASSERT_TRUE(game->mFlashlight && game->mFlashlightFill);
    int const w = int(game->mFlashlight->GetWidth()), h = int(game->mFlashlight->GetHeight());
    world->mMousePoint = TPoint(400, 300);
    std::vector<TColor32> dark = Picture("level_flashlight.png");
    // The fill is charcoal.
    auto black = [](TColor32 c) { return c.Red() < 60 && c.Green() < 60 && c.Blue() < 60; };
    // One point inside each of the four rectangles, and just outside the light's box.
    EXPECT_TRUE(black(At(dark, 400, 300 - h / 2 - 3)));
    EXPECT_TRUE(black(At(dark, 400 - w / 2 - 3, 300)));
    EXPECT_TRUE(black(At(dark, 400 + w / 2 + 3, 300)));
    EXPECT_TRUE(black(At(dark, 400, 300 + h / 2 + 3)));
    EXPECT_TRUE(black(At(dark, 20, 590)));
    EXPECT_FALSE(black(At(dark, 400, 300)));
    // The HUD lies above the darkness.
    EXPECT_TRUE(Same(At(dark, 170, 30), At(plain, 170, 30)));

    // A quarter second into the intro the darkness is half.
    world->mGameState = TGame::kStateIntroOpen;
    world->mState.mGameOverStamp = mPlatform->Timer() - 250;
    std::vector<TColor32> half = Picture();
    TColor32 h0 = At(plain, 400, 200), h1 = At(half, 400, 200), full = At(dark, 400, 200);
    EXPECT_NEAR(int(h1.Red()), (int(h0.Red()) + int(full.Red())) / 2, 4);
    EXPECT_FLOAT_EQ(game->FlashlightAlpha(), 0.5f);
}

TEST_F(LevelDraw, BannersBlinkAndRiseAboveTheHud) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game);
    TGameData* world = game->GetGameData();
    world->mTutorial.SetActive(false);
    std::vector<TColor32> plain = Picture();
    auto red = [&](std::vector<TColor32> const& frame, int y0, int y1) {
        int n = 0;
        for (int yy = y0; yy < y1; ++yy) {
            for (int xx = 100; xx < 700; ++xx) {
                TColor32 c = frame[size_t(yy) * 800 + size_t(xx)];
                TColor32 b = plain[size_t(yy) * 800 + size_t(xx)];
                n += c.Red() > 190 && c.Green() < 50 && c.Blue() < 50 && !Same(c, b, 10);
            }
        }
        return n;
    };
    struct Case {
        float timer;
        int restRed;  // red pixels about the rest place (centre y 200)
        int highRed;  // about y 100
    };
    for (Case c : {Case{0.1f, 1, 0}, Case{0.3f, 0, 0}, Case{1.75f, 0, 1}, Case{2.0f, 0, 0}}) {
        world->mState.mNoticeTimers[1] = c.timer;
        std::vector<TColor32> frame = Picture(c.timer == 0.1f ? "level_banner.png" : nullptr);
        EXPECT_EQ(red(frame, 180, 220) > 100, c.restRed == 1) << c.timer;
        EXPECT_EQ(red(frame, 80, 120) > 100, c.highRed == 1) << c.timer;
    }
    world->mState.mNoticeTimers[1] = 0;
    // The end of the game: the banner comes down to its rest place over four seconds.
    world->mGameState = TGame::kStateGameOverText;
    world->mState.mStateTime = 0;
    EXPECT_EQ(red(Picture(), 180, 220), 0);
    world->mState.mStateTime = 4;
    EXPECT_GT(red(Picture("level_game_over.png"), 180, 220), 100);
}

// The HUD's rules on the demo's career panel.
TEST_F(LevelDraw, TheCareerPanelShowsGoalLevelLivesAndBlinksTheLastLife) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game && mHud);
    struct GoalCase {
        int score;
        char const* text;
    } const goals[] = {{900, "Goal: 1000"}, {1000, "Goal: 1000"}, {1001, "Expert: 1500"}};
    for (GoalCase const& c : goals) {
        mHud->Update(0, c.score, 0, 1000, 1500, 0, 3, 0);
        EXPECT_EQ(HudText("goal"), c.text) << c.score;
        EXPECT_EQ(HudText("scoreval1"), std::to_string(c.score));
        EXPECT_EQ(HudText("level"), "Level 1");
    }
    struct LivesCase {
        int lives;
        int shown;
    } const lives[] = {{3, 3}, {0, 0}, {7, 5}, {-2, 0}};
    for (LivesCase const& c : lives) {
        mHud->Update(0, 0, 0, 1000, 1500, 4, c.lives, 0);
        for (int i = 0; i < 5; ++i) {
            std::string name = "livesicon_" + std::to_string(i);
            EXPECT_EQ(Shown(name.c_str()), i < c.shown) << c.lives << " " << i;
        }
    }
    gSettings->mGameClock.SetTime(1200);
    mHud->Update(0, 0, 0, 1000, 1500, 4, 1, 0);
    EXPECT_FALSE(Shown("livesicon_0"));
    gSettings->mGameClock.SetTime(1600);
    mHud->Update(0, 0, 0, 1000, 1500, 4, 1, 0);
    EXPECT_TRUE(Shown("livesicon_0"));
    EXPECT_FALSE(Shown("livesicon_1"));

    // Without its HUD the game window feeds and names nothing.
    std::string const shown = HudText("scoreval1");
    game->OrphanChild(mHud);
    game->GetGameData()->mScoreManager->mState.mScore[0] += 77;
    game->UpdateUI(0.5f);
    game->SetUINames(false);
    EXPECT_EQ(HudText("scoreval1"), shown);
    mManager->SafeDestroyWindow(mHud);
    mHud = nullptr;
}

// Against the computer: the needle, the names and the exchanged sides.
TEST_F(LevelDraw, TheDuelPanelTurnsTheNeedleAndSwapsSidesForPlayerOne) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game && mHud);
    TGameData* world = game->GetGameData();
    mHud->SetupForLevel(false, false, true, world);
    ASSERT_TRUE(mHud->mNeedleShown);
    EXPECT_FALSE(mHud->mMeterShown);
    EXPECT_TRUE(Shown("level"));
    ASSERT_NE(mHud->GetChildWindow("scoreval2", -1), nullptr);
    float const range = mHud->mNeedleRange;
    ASSERT_GT(range, 0);
    // Without a second player the full meter is the expert score.
    mHud->Update(0, 0, 1000, 1000, 2000, 0, 0, 0);
    EXPECT_FLOAT_EQ(mHud->mNeedleTarget, range / 2);
    mHud->Update(0, 0, 5000, 1000, 2000, 0, 0, 0);
    EXPECT_FLOAT_EQ(mHud->mNeedleTarget, range);
    EXPECT_FLOAT_EQ(mHud->mNeedleAngle, 0) << "dt 0 leaves the needle still";
    mHud->Update(1000, 0, 5000, 1000, 2000, 0, 0, 0);
    EXPECT_FLOAT_EQ(mHud->mNeedleAngle, range);

    // The own name as typed, markup included.
    game->SetUINames(false);
    EXPECT_EQ(HudText("playername1"),
              std::string(TTextGraphic::EscapeMarkup("Kim <b>\\Ace").c_str()));
    EXPECT_EQ(HudText("playername2"), "");
    Picture("level_duel.png");

    // A two-player game where this machine plays player 1 (on one machine: online the names
    // come from the link).
    gSettings->SetMultiplayerLevelTestMode(true);
    world->mLocalPlayer = 1;
    mHud->SetupForLevel(true, false, true, world);
    EXPECT_FALSE(Shown("level"));
    mHud->Update(0, 300, 700, 1000, 2000, 0, 0, 0);
    EXPECT_EQ(HudText("scoreval1"), "700");
    EXPECT_EQ(HudText("scoreval2"), "300");
    // The full meter of the style: 2000; the lead of player 1 turns the other way.
    EXPECT_FLOAT_EQ(mHud->mNeedleTarget, -range * 400 / 2000);
    game->SetUINames(false);
    EXPECT_EQ(HudText("playername1"),
              std::string(TTextGraphic::EscapeMarkup("Kim <b>\\Ace").c_str()));
    TImage* score1 = TWindow::GetCast<TImage>(mHud->GetChildWindow("player1scorebase", -1));
    TImage* avatar1 = TWindow::GetCast<TImage>(mHud->GetChildWindow("player1base", -1));
    ASSERT_TRUE(score1 && avatar1);
    EXPECT_EQ(score1->GetTexture(), TTexture::Get("ui/hud/score-base_turqoise", 0));
    EXPECT_EQ(score1->GetDrawFlags(), 1u);
    EXPECT_EQ(avatar1->GetTexture(), TTexture::Get("ui/hud/avatar-base_turqoise", 0));
    EXPECT_EQ(avatar1->GetDrawFlags(), 0u);
    Picture("level_duel_player1.png");
    gSettings->SetMultiplayerLevelTestMode(false);
}

// The endless panels: one player's with its own picture, and the shared score of two.
TEST_F(LevelDraw, TheEndlessPanelsBuildTheirWindows) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game && mHud);
    TGameData* world = game->GetGameData();
    mHud->SetupForLevel(false, true, false, world);
    EXPECT_TRUE(mHud->mMeterShown);
    TImage* base = TWindow::GetCast<TImage>(mHud->GetChildWindow("singlebase", -1));
    ASSERT_TRUE(base && base->GetTexture());
    EXPECT_NE(std::string(base->GetTexture()->GetName().c_str()).find("ui_single_endless_base"),
              std::string::npos)
        << base->GetTexture()->GetName().c_str();
    for (char const* name : {"scoreval1", "goal", "openclosed", "level", "livesicon_4"}) {
        EXPECT_NE(mHud->GetChildWindow(name, -1), nullptr) << name;
    }
    Picture("level_endless_panel.png");

    mHud->SetupForLevel(true, true, false, world);
    EXPECT_TRUE(mHud->mCombinedScore);
    EXPECT_EQ(mHud->GetChildWindow("singlebase", -1), nullptr);
    for (char const* name :
         {"scoreval1", "playername1", "playername2", "playerhead2", "livesicon_0"}) {
        EXPECT_NE(mHud->GetChildWindow(name, -1), nullptr) << name;
    }
    EXPECT_EQ(mHud->GetChildWindow("compete_dial", -1), nullptr);
}

// A HUD whose panel function is missing keeps no panel windows; only the gauges move.
TEST_F(LevelDraw, AHudWithoutItsPanelMovesOnlyTheGauges) {
    TModalWindow* modal = new TModalWindow();
    modal->SetName("hudonly");
    mManager->PushModal(modal);
    mManager->DoLuaString(modal,
                          "MakeDialog({ GameUI({ name = 'gameui', w = 800, h = 600, "
                          "meterstartdeg = 180, meterspeed = 90 }) })");
    TGameUI* hud = TWindow::GetCast<TGameUI>(modal->GetChildWindow("gameui", -1));
    ASSERT_NE(hud, nullptr);
    // The panel functions belong to the game screen's script, which was not run here.
    hud->SetupForLevel(false, false, false, nullptr);
    EXPECT_EQ(hud->GetChildWindow("uihud", -1), nullptr);
    EXPECT_EQ(hud->mScoreText1, nullptr);
    EXPECT_EQ(hud->mGoalText, nullptr);
    EXPECT_FLOAT_EQ(hud->mMeter.angle, -3.1415927f);
    hud->Update(1.0f, 500, 0, 1000, 2000, 0, 3, 1.0f);
    EXPECT_FLOAT_EQ(hud->mMeter.angle, -3.1415927f / 2);
    hud->SetNames("a", "b");
    Picture();
    mManager->PopModal("hudonly");
}

// A scripted station's "background" layer lies on the floor, its "foreground" layer above
// the floor objects, mirrored in place for a flipped station.
TEST_F(LevelDraw, AScriptedStationsLayersDrawAndAFlippedOneMirrorsItsForeground) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game && mHud);
    TGameData* world = game->GetGameData();
    std::vector<TColor32> bare = Picture();
    char const* lute = "downloads/_default/restaurants/medieval/furniture/lute";
    TSimpleStation* station = new TSimpleStation(0);
    world->mSimpleStations.push_back(station);  // the world deletes it
    TPoint const at = station->GetLocation();
    station->AddImage(lute, "none", "foreground", 0, TPoint(400 - at.x, 300 - at.y));
    station->AddImage(lute, "none", "background", 0, TPoint(600 - at.x, 300 - at.y));
    std::vector<TColor32> plain = Picture("scripted_layers.png");
    auto changed = [&](std::vector<TColor32> const& frame, int cx, int cy) {
        int n = 0;
        for (int y = cy - 17; y < cy + 17; ++y) {
            for (int x = cx - 20; x < cx + 20; ++x) {
                n += Same(At(frame, x, y), At(bare, x, y)) ? 0 : 1;
            }
        }
        return n;
    };
    EXPECT_GT(changed(plain, 400, 300), 100);
    EXPECT_GT(changed(plain, 600, 300), 100);
    station->mFlipped = 1;
    std::vector<TColor32> flipped = Picture("scripted_layers_flipped.png");
    // Of the lute's own pixels (the floor shows through the rest), each is its mirror image's.
    int covered = 0, mirrored = 0, same = 0;
    for (int y = 283; y < 317; ++y) {
        for (int x = 380; x < 420; ++x) {
            if (Same(At(flipped, x, y), At(bare, x, y)) ||
                Same(At(plain, 799 - x, y), At(bare, 799 - x, y))) {
                continue;
            }
            ++covered;
            mirrored += Same(At(flipped, x, y), At(plain, 799 - x, y), 6) ? 1 : 0;
            same += Same(At(flipped, x, y), At(plain, x, y), 6) ? 1 : 0;
        }
    }
    EXPECT_GT(covered, 200);
    EXPECT_GT(mirrored, covered * 9 / 10) << "the foreground is mirrored about its own middle";
    EXPECT_LT(same, mirrored);
    // The background layer is not mirrored.
    EXPECT_EQ(changed(flipped, 600, 300), changed(plain, 600, 300));
}

}  // namespace
