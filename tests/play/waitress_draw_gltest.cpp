// The waitress in the demo's own game screen on a real window under Xvfb: the play step walks
// her and lets two idle waitresses chatter; she is drawn dressed in her facings with what she
// carries, checkmarks mark her queued visits, and the HUD shows her head shot cut to the
// avatar. Pictures go to build/artifacts/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/file.h"
#include "files/string_table.h"
#include "frontend/game_window_types.h"
#include "frontend/lua_functions.h"
#include "frontend/screen_fade.h"
#include "frontend/ui_utilities.h"
#include "graphics/animated_texture.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "people/customer_settings.h"
#include "people/ram_animation.h"
#include "people/yoz.h"
#include "people/yoz_refresh.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/game_ui.h"
#include "profile/settings.h"
#include "stations/food_station.h"
#include "stations/game_lua_api.h"
#include "stations/table.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/window_manager.h"

namespace {

using qztest::TTestDisplay;

// Each test opens the game on a level of the prehistoric restaurant, puts waitresses into a chosen
// state, and checks that state directly or compares two pictures of it. SetUp builds the platform,
// display, settings and Lua bindings that OpenGame needs. OpenGame then loads the game script and
// switches straight to play. Picture and Drawn return a frame as 800 by 600 pixels in row order,
// and Differences reduces two frames to the box where they differ, so what one change draws can be
// measured. Time moves only by the steps that a test passes in.
typedef std::vector<TColor32> TFrame;

// Fixture that owns the platform, the display and any loose dolls, and holds plain pointers to the
// windows of the opened game. Those pointers stay null until OpenGame runs, so a test that needs
// the HUD checks mHud after calling it.
class WaitressDraw : public testing::Test {
protected:
    // The order matters: the folders exist before the platform is given them, the window manager
    // before the screen, and the settings before anything goes through gSettings. A failed
    // assertion on the settings ends SetUp and skips the test body, but TearDown still runs.
    void SetUp() override {
        mOldCwd = std::filesystem::current_path().string();
        // The configuration map is static and outlives a test, so it is emptied both here and in
        // TearDown to keep one test's values from reaching the next.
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
        BindGameLuaGlobals();
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->CreateNewUser("Kim");
        gSettings->SetCurrentUser(0, true);
        gSettings->SetCurrentGameMode(0);
        // The restaurants are parsed before one is picked by name, and the level is set once the
        // restaurant is known.
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        gSettings->SetCurrentRestaurantByName("prehistoric");
        gSettings->SetCurrentLevel(1);
        gSettings->mReplaying = true;  // silent
        TGameLuaAPI::CreateInstance();
        TCustomerSettings::LoadCustomerColors();
    }
    // Takes things down from the most dependent to the least: dolls, game window, Lua API and
    // settings, cached animations, display, platform.
    void TearDown() override {
        // The loose dolls were built on the world of the open game, so they go while that world
        // still exists.
        mDolls.clear();
        // Only a test that called OpenGame has a modal window to pop. ClearDestroyedWindows
        // follows at once, so that the popped game is gone before the settings and caches below
        // are released.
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
        // These folders are static too; left set, they would still name this test's temporary
        // directory when the next test starts.
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    // Opens the game through its own script and forces the play state, so no intro has to be
    // stepped through. Because the method returns a value it can only use EXPECT, so a failure
    // comes back as null and each caller has to assert the result.
    TGame* OpenGame() {
        mGameModal = new TModalWindow();
        mGameModal->SetName("scripts/game.lua");
        mManager->PushModal(mGameModal);
        EXPECT_TRUE(mManager->RunScript(mGameModal, "scripts/game.lua"));
        TGame* game = TWindow::GetCast<TGame>(mGameModal->GetChildWindow("maingamewindow", -1));
        EXPECT_NE(game, nullptr);
        if (game) {
            mHud = TWindow::GetCast<TGameUI>(game->GetChildWindow("gameui", -1));
            game->GetGameData()->mGameState = TGame::kStatePlay;
            if (game->GetScreenFade()) {
                game->GetScreenFade()->SetFade(0);
            }
        }
        return game;
    }
    // The modal stack drawn; kept as a file when named.
    TFrame Picture(char const* name = nullptr) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        mManager->DrawLayer(TWindow::kDrawNormal);
        // The pixels are read, and saved when a name is given, while drawing is still open;
        // EndDraw comes last.
        TFrame frame = TTestDisplay::ReadFrame(800, 600);
        if (name) {
            EXPECT_TRUE(TTestDisplay::SaveFrame(name, 800, 600));
        }
        renderer->EndDraw(true);
        return frame;
    }
    // Whatever the function draws on a grey screen.
    template <class F>
    TFrame Drawn(F draw, char const* name = nullptr) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(0.5f, 0.5f, 0.5f, 1),
                           boost::shared_ptr<TTexture>());
        EXPECT_TRUE(renderer->Begin2d());
        draw();
        renderer->End2d();
        TFrame frame = TTestDisplay::ReadFrame(800, 600);
        if (name) {
            EXPECT_TRUE(TTestDisplay::SaveFrame(name, 800, 600));
        }
        renderer->EndDraw(true);
        return frame;
    }
    // The box of pixels that differ between two frames; empty (left > right) when none do.
    static TRect Differences(TFrame const& a, TFrame const& b) {
        // The box starts inside out, so the first differing pixel sets all four sides; if there is
        // none it stays at left 800, right -1.
        TRect box(800, 600, -1, -1);
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                size_t i = size_t(y) * 800 + size_t(x);
                // The top byte of each pixel is masked off, so a difference in that byte alone
                // does not count.
                if ((a[i].value & 0xffffff) != (b[i].value & 0xffffff)) {
                    box = TRect(std::min(box.left, x), std::min(box.top, y),
                                std::max(box.right, x), std::max(box.bottom, y));
                }
            }
        }
        return box;
    }
    static TVec2 Centre(TRect const& box) {
        return TVec2(float(box.left + box.right) / 2.0f, float(box.top + box.bottom) / 2.0f);
    }
    // Makes an extra waitress on the game's world without putting her into world->mYoz. The vector
    // holds pointers, so the returned reference stays valid when later dolls make it grow; it ends
    // when TearDown clears the vector.
    TYoz& Doll(TGameData* world, TVec2 at) {
        mDolls.emplace_back(new TYoz(nullptr, world, false, 0, false));
        mDolls.back()->mState.mPosition = at;
        return *mDolls.back();
    }
    // Reads a named anchor from the frame the body shows at this moment, as an offset from her
    // position. The result belongs to that pose only, so it has to be read again after a change of
    // animation.
    static TPoint Anchor(TYoz& yoz, char const* name) {
        int x = 0, y = 0;
        boost::shared_ptr<TRamAnimation> base = yoz.GetDoll().GetBase();
        EXPECT_TRUE(base->GetAnimatedTexture()->GetAnchorPoint(base->GetCurrentFrame(), name, &x,
                                                               &y));
        return TPoint(x, y);
    }

    qztest::TempDir mRoot;
    std::string mOldCwd;
    // The platform data keeps this timer's address. Being declared before mPlatform, it is
    // destroyed after it.
    qztest::ManualTimer mTimer{1000};
    std::unique_ptr<TPlatform> mPlatform;
    std::unique_ptr<TTestDisplay> mDisplay;
    TWindowManager* mManager = nullptr;
    TScreen* mScreen = nullptr;
    TModalWindow* mGameModal = nullptr;
    TGameUI* mHud = nullptr;
    std::vector<std::unique_ptr<TYoz>> mDolls;
};

TEST_F(WaitressDraw, ThePlayStepWalksHerAndTwoIdleWaitressesAtOneStationChatter) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game);
    TGameData* world = game->GetGameData();
    TYoz* first = world->mYoz[0];
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(world->mTables.empty());
    TTable* table = world->mTables.front();
    TVec2 start = first->mState.mPosition;
    world->HandleStationClickEvent(0, table->GetStationId(), 0);
    int steps = 0;
    // The walk is stepped in 16 ms ticks, with at most 2000 of them, or 32 s of game time. The
    // limit turns a walk that never ends into a failed check below and not a hang.
    while (!first->GetDestinations().empty() && steps++ < 2000) {
        game->UpdatePlay(0.016f, 16);
    }
    EXPECT_TRUE(first->GetDestinations().empty());
    EXPECT_TRUE(first->mState.mPosition.x != start.x || first->mState.mPosition.y != start.y);
    EXPECT_EQ(first->mState.mCurrentStation, table->GetStationId());

    // A second waitress idle at the same station: one of them speaks, then not for 5 s.
    world->mYoz[1] = new TYoz(nullptr, world, false, 1, false);
    TYoz* second = world->mYoz[1];
    // Giving her the table's station makes both waitresses idle at one place without a second
    // walk.
    second->mState.mCurrentStation = table->GetStationId();
    game->UpdatePlay(0.016f, 16);
    // Either of the two may be the one to speak, so the speaker is found by her running speech
    // time, and the other must then have none.
    TYoz* speaker = first->mState.mSpeechTime > 0 ? first : second;
    TYoz* other = speaker == first ? second : first;
    EXPECT_FLOAT_EQ(speaker->mState.mSpeechTime, 3.0f);
    EXPECT_EQ(other->mState.mSpeechTime, 0);
    ASSERT_NE(speaker->GetSpeechText(), nullptr);
    std::string said = speaker->GetSpeechText()->GetText().c_str();
    std::vector<std::string> lines;
    for (char const* key : {"bump1a", "bump1b", "bump1c"}) {
        lines.push_back(TPlatform::GetInstance()->GetStringTable()->GetString(key, 0, nullptr)
                            .c_str());
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), said), lines.end()) << said;
    // The step that starts the chatter already takes its 0.016 s off the 5 s cooldown, while the
    // speech above still has its full 3 s.
    EXPECT_NEAR(world->mState.mBumpCooldown, 5.0f - 0.016f, 1e-4f);
    // After these steps about 0.18 s of the cooldown is left (4.984 - 4.8), and the 3 s speech has
    // run out, so both must be silent.
    for (int i = 0; i < 300; ++i) {  // 4.8 s
        game->UpdatePlay(0.016f, 16);
    }
    EXPECT_EQ(other->mState.mSpeechTime, 0);
    EXPECT_LE(speaker->mState.mSpeechTime, 0);
    // Another 0.32 s takes the cooldown past zero, after about 12 of the 20 steps. The new speech
    // then has roughly 2.87 s left, hence the limit of 2.5; the sum is used because either
    // waitress may be speaking.
    for (int i = 0; i < 20; ++i) {
        game->UpdatePlay(0.016f, 16);
    }
    EXPECT_GT(first->mState.mSpeechTime + second->mState.mSpeechTime, 2.5f);
}

TEST_F(WaitressDraw, SheWalksInHerFacingsAndCarriesAtHerHands) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game);
    TGameData* world = game->GetGameData();
    struct Pose {
        int facing;
        int items;
    };
    // The checks below pick dolls by their index here (1, 3, 4, 5 and 6), so a new pose belongs at
    // the end, or those indices have to move with it.
    Pose const poses[] = {{TYoz::kFacingDown, 0}, {TYoz::kFacingLeft, 0},
                          {TYoz::kFacingRight, 0}, {TYoz::kFacingUp, 0},
                          {TYoz::kFacingDown, 1}, {TYoz::kFacingLeft, 2},
                          {TYoz::kFacingDown, 4}, {TYoz::kFacingIdle, 0}};
    std::vector<TYoz*> dolls;
    int i = 0;
    for (Pose const& pose : poses) {
        // The dolls stand 95 pixels apart, from x = 70 to x = 735 for the eighth, so all of them
        // fit on the 800 pixel screen without sharing the narrow columns searched later.
        TYoz& yoz = Doll(world, TVec2(float(70 + 95 * i++), 330));
        if (pose.items == 4) {
            yoz.Get4HandPower(10);
        }
        ECarryables const kinds[] = {kCarryTicket, kCarryDishes, kCarryMop, kCarryFlowers};
        for (int n = 0; n < pose.items; ++n) {
            ASSERT_TRUE(yoz.PickupItem(kinds[n], n, -1));
        }
        yoz.mState.mFacing = pose.facing;
        // SetupUpperAnim picks the walk from the facing and the number of items held, so it comes
        // after both are set: facing left with two items gives "TwoHandWalkSideways". The idle
        // pose has no such walk and names its animation itself.
        if (pose.facing == TYoz::kFacingIdle) {
            yoz.StartAnim("Idle2");
        } else {
            yoz.SetupUpperAnim(false);
        }
        // The upload comes after the last change of pose and before drawing; the same order is
        // kept below whenever a doll's pose changes.
        yoz.UploadToVRAM();
        dolls.push_back(&yoz);
    }
    EXPECT_EQ(dolls[1]->GetCurrentAnim(), "WalkSideways");
    EXPECT_EQ(dolls[3]->GetCurrentAnim(), "WalkBackward");
    EXPECT_EQ(dolls[5]->GetCurrentAnim(), "TwoHandWalkSideways");
    EXPECT_EQ(dolls[4]->GetCurrentAnim(), "OneHandWalkForward");
    TFrame all = Drawn([&] {
        for (TYoz* yoz : dolls) {
            yoz->Draw();
        }
    }, "waitress_facings.png");
    // Every doll shows: her own column differs from the empty screen.
    TFrame empty = Drawn([] {});
    // One changed pixel is enough, searched in a strip 21 pixels wide around her x and 90 high,
    // from y = 250 to 339.
    for (size_t n = 0; n < dolls.size(); ++n) {
        int x = int(dolls[n]->mState.mPosition.x);
        bool shown = false;
        for (int y = 250; y < 340 && !shown; ++y) {
            for (int dx = -10; dx <= 10 && !shown; ++dx) {
                size_t at = size_t(y) * 800 + size_t(x + dx);
                shown = (all[at].value & 0xffffff) != (empty[at].value & 0xffffff);
            }
        }
        EXPECT_TRUE(shown) << "doll " << n;
    }

    // Facing left, ticket and dishes sit at the mirrored hand anchors.
    TYoz& left = *dolls[5];
    // The art is mirrored when she faces left, so an anchor 12 pixels to the right of her position
    // lands 12 pixels to the left of it. Only x changes sign; y is added as usual.
    TPoint hand1 = Anchor(left, "hand1"), hand2 = Anchor(left, "hand2");
    TVec2 p;
    ASSERT_TRUE(left.ItemPoint(0, 0, &p));
    EXPECT_EQ(p.x, left.mState.mPosition.x - float(hand1.x));
    EXPECT_EQ(p.y, left.mState.mPosition.y + float(hand1.y));
    ASSERT_TRUE(left.ItemPoint(1, 1, &p));
    EXPECT_EQ(p.x, left.mState.mPosition.x - float(hand2.x));
    // The ticket alone, drawn: centred on its point.
    TYoz& lone = Doll(world, TVec2(400, 330));
    lone.mState.mFacing = TYoz::kFacingLeft;
    lone.SetupUpperAnim(false);
    lone.UploadToVRAM();
    // This picture without any item is the base that the ticket is measured against, so it is
    // taken before the pickup.
    TFrame bare = Drawn([&] { lone.Draw(); });
    ASSERT_TRUE(lone.PickupItem(kCarryTicket, 1, -1));
    lone.SetupUpperAnim(false);
    lone.UploadToVRAM();
    TFrame ticket = Drawn([&] { lone.Draw(); });
    ASSERT_TRUE(lone.ItemPoint(0, 0, &p));
    // Picking up can change her walk as well as add the ticket, so the box may also cover a moved
    // arm. The check therefore asks only that the item's point lies inside it.
    TRect box = Differences(bare, ticket);
    ASSERT_LE(box.left, box.right);
    EXPECT_TRUE(box.left <= p.x && p.x <= box.right && box.top <= p.y && p.y <= box.bottom)
        << p.x << "," << p.y;

    // Her speech bubble sits above her head.
    lone.TriggerSpeech("Hi!");
    TFrame speaking = Drawn([&] { lone.Draw(); });
    // Compared with the ticket picture and not the bare one, so the bubble is the only thing that
    // differs.
    TRect bubble = Differences(ticket, speaking);
    ASSERT_LE(bubble.left, bubble.right);
    EXPECT_LT(bubble.top, lone.BoundingBox().top);
    EXPECT_NEAR(Centre(bubble).x, lone.mState.mPosition.x, 3.0f);
    // Ends the speech, so that the bubble is not in the tray pictures that follow.
    lone.mState.mSpeechTime = 0;

    // A dish rides on her tray in its hand: without the tray the same pose lacks just that.
    ASSERT_TRUE(lone.PickupItem(kCarryFood, 4, -1));
    lone.SetupUpperAnim(false);
    lone.UploadToVRAM();
    TFrame dish = Drawn([&] { lone.Draw(); }, "waitress_tray.png");
    // The ticket holds hand 0, so the food and its tray are in hand 1.
    TFoodTray* tray = lone.mState.mHands[1].mTray;
    ASSERT_NE(tray, nullptr);
    // The tray is taken away for one picture only and put back before the next assertion, which
    // could leave the test early. Her animation is not set up again in between, so the two
    // pictures share one pose.
    lone.mState.mHands[1].mTray = nullptr;
    TFrame noTray = Drawn([&] { lone.Draw(); });
    lone.mState.mHands[1].mTray = tray;
    ASSERT_TRUE(lone.ItemPoint(1, 1, &p));
    TRect trayBox = Differences(noTray, dish);
    ASSERT_LE(trayBox.left, trayBox.right);
    EXPECT_TRUE(trayBox.left <= p.x && p.x <= trayBox.right && trayBox.top <= p.y &&
                p.y <= trayBox.bottom)
        << p.x << "," << p.y;
    ASSERT_TRUE(tray->mTrayTextures[0]);
    // The tray's art has a soft transparent rim.
    EXPECT_GE(trayBox.right - trayBox.left, int(tray->mTrayTextures[0]->GetWidth()) * 3 / 4);
    // Only the food goes. She keeps the ticket, which the podium check below needs in her hand.
    lone.DropItem(kCarryFood, 4, nullptr);

    // With four items the third and fourth move by (7, -3).
    TYoz& four = *dolls[6];
    // She faces down, so the anchors are added without mirroring. Slot 2 uses hand1 again and slot
    // 3 uses hand2: with hand1 at (12, -40), the third item sits at (19, -43) from her position.
    TPoint f1 = Anchor(four, "hand1"), f2 = Anchor(four, "hand2");
    ASSERT_TRUE(four.ItemPoint(2, 2, &p));
    EXPECT_EQ(p.x, four.mState.mPosition.x + float(f1.x) + 7);
    EXPECT_EQ(p.y, four.mState.mPosition.y + float(f1.y) - 3);
    ASSERT_TRUE(four.ItemPoint(3, 3, &p));
    EXPECT_EQ(p.x, four.mState.mPosition.x + float(f2.x) + 7);

    // Nothing carried is drawn while she plays "Podium" at the podium.
    lone.AtPodium(true, true);
    EXPECT_EQ(lone.GetCurrentAnim(), "Podium");
    lone.UploadToVRAM();
    EXPECT_FALSE(lone.DrawYoz(1.0f));
    TFrame podium = Drawn([&] { lone.Draw(); });
    // The same podium pose is now drawn with empty hands. If the ticket had been drawn in the
    // first picture, the two would differ, so an empty box proves that it was left out.
    lone.DropItem(kCarryTicket, -1, nullptr);
    lone.AtPodium(true, true);
    EXPECT_EQ(lone.GetCurrentAnim(), "Podium");
    lone.UploadToVRAM();
    TFrame podiumEmpty = Drawn([&] { lone.Draw(); });
    TRect none = Differences(podium, podiumEmpty);
    EXPECT_GT(none.left, none.right);
}

TEST_F(WaitressDraw, AStationQueuedFourTimesShowsThreeCheckmarks) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game);
    TGameData* world = game->GetGameData();
    TYoz& yoz = *world->mYoz[0];
    TTable* table = world->mTables.front();
    TPoint spot = table->GetCheckmarkSpot();
    std::vector<TFrame> frames;
    // Each picture is taken before the next visit is queued, so frames[n] shows n visits, and
    // frames[n] against frames[n + 1] isolates checkmark n + 1.
    for (int n = 0; n <= 4; ++n) {
        frames.push_back(Drawn([&] { yoz.DrawDestinations(&world->mStations, nullptr); },
                               n == 4 ? "waitress_checkmarks.png" : nullptr));
        yoz.AddDestination(table, &world->mStations, 0);
    }
    // Offsets of the three checkmarks from the table's spot: the second is beside the first, the
    // third below and between them.
    TPoint const expected[] = {TPoint(0, 0), TPoint(25, 0), TPoint(10, 15)};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE("checkmark " + std::to_string(n + 1));
        TRect box = Differences(frames[n], frames[n + 1]);
        ASSERT_LE(box.left, box.right);
        EXPECT_NEAR(Centre(box).x, float(spot.x + expected[n].x), 2.0f);
        EXPECT_NEAR(Centre(box).y, float(spot.y + expected[n].y), 2.0f);
    }
    // The fourth visit is queued but adds no mark, so the pictures with three and four visits have
    // to be equal.
    TRect fourth = Differences(frames[3], frames[4]);
    EXPECT_GT(fourth.left, fourth.right);
    // A queued station no longer in the list is not marked.
    std::list<IStation*> other;
    TFrame gone = Drawn([&] { yoz.DrawDestinations(&other, nullptr); });
    TRect nothing = Differences(gone, frames[0]);
    EXPECT_GT(nothing.left, nothing.right);
}

TEST_F(WaitressDraw, TheHudShowsHerHeadShotCutToTheAvatar) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game && mHud);
    TGameData* world = game->GetGameData();
    TYoz& yoz = *world->mYoz[0];
    boost::shared_ptr<TTexture> shot = yoz.GetHeadShot();
    boost::shared_ptr<TTexture> avatar = TTexture::Get("ui/hud/avatar-base_purple", 0);
    ASSERT_TRUE(shot && avatar);
    EXPECT_EQ(shot->GetWidth(), avatar->GetWidth());
    EXPECT_EQ(yoz.GetHeadShotAnchor().y, 64.0f);
    // No pixel is more opaque than the avatar's; some of her shows.
    TColor32* shotPixels = nullptr;
    TColor32* maskPixels = nullptr;
    unsigned shotPitch = 0, maskPitch = 0;
    // Both textures stay locked while they are compared pixel by pixel. The pitch counts pixels,
    // not bytes, as it indexes TColor32 directly, and each texture uses its own.
    ASSERT_TRUE(avatar->Lock(&maskPixels, &maskPitch));
    ASSERT_TRUE(shot->Lock(&shotPixels, &shotPitch));
    int opaque = 0, over = 0;
    for (unsigned y = 0; y < avatar->GetHeight(); ++y) {
        for (unsigned x = 0; x < avatar->GetWidth(); ++x) {
            unsigned a = shotPixels[y * shotPitch + x].Alpha();
            opaque += a > 200 ? 1 : 0;
            over += a > maskPixels[y * maskPitch + x].Alpha() ? 1 : 0;
        }
    }
    shot->Unlock();
    avatar->Unlock();
    // Without this count, a fully transparent head shot would pass the check against the avatar's
    // alpha.
    EXPECT_GT(opaque, 200);
    EXPECT_EQ(over, 0);

    // The duel panel has the head windows.
    mHud->SetupForLevel(false, false, true, world);
    game->UpdateUI(0.1f);
    TFrame with = Picture("waitress_hud.png");
    // Only the head shots are cleared between the two pictures, with no UpdateUI in between, so
    // the box of differences is the head alone.
    mHud->SetHeadShots(boost::shared_ptr<TTexture>(), boost::shared_ptr<TTexture>());
    TFrame without = Picture("waitress_hud_without.png");
    TRect box = Differences(with, without);
    ASSERT_LE(box.left, box.right);
    // Inside the head window at the top left.
    EXPECT_GE(box.left, 0);
    EXPECT_LE(box.right, 100);
    EXPECT_LE(box.bottom, 100);
}

TEST_F(WaitressDraw, DressingAgainKeepsWhatSheShowsAndReleasingLeavesTheBody) {
    TGame* game = OpenGame();
    ASSERT_TRUE(game);
    TYoz& yoz = *game->GetGameData()->mYoz[0];
    for (int slot = 0; slot < TPaperDoll::kNumClothingItems; ++slot) {
        // A slot has a layer exactly when its default clothing has a name; an empty name means
        // that nothing is worn there.
        bool wears = TPaperDoll::GetDefaultClothing(TPaperDoll::EClothingItems(slot), "yoz",
                                                    false)
                         .length() > 0;
        EXPECT_EQ(bool(yoz.GetDoll().GetLayer(slot)), wears) << "slot " << slot;
    }
    // An animation is started before the release, so that the refresh below has something to carry
    // over: it has to be the current one, and playing, once she is dressed again.
    yoz.StartAnim("WalkSideways");
    game->ReleaseGameAssets();
    EXPECT_TRUE(yoz.GetDoll().GetBase());
    for (int slot = 0; slot < TPaperDoll::kNumClothingItems; ++slot) {
        EXPECT_FALSE(yoz.GetDoll().GetLayer(slot)) << "slot " << slot;
    }
    // Runs the refresh task directly, which dresses the bare body that ReleaseGameAssets left.
    TYozRefresh refresh(&yoz);
    EXPECT_TRUE(refresh.DoTask());
    EXPECT_TRUE(yoz.GetDoll().GetLayer(TPaperDoll::kTop));
    EXPECT_EQ(yoz.GetCurrentAnim(), "WalkSideways");
    EXPECT_TRUE(yoz.AnimationPlaying());
    // The opponent's "<off>" top leaves that slot empty; the rest is the alternative set.
    gSettings->SetOpponentClothing(TPaperDoll::kTop, "<off>", "");
    yoz.TurnOnOpponentClothing();
    EXPECT_FALSE(yoz.GetDoll().GetLayer(TPaperDoll::kTop));
    EXPECT_TRUE(yoz.GetDoll().GetLayer(TPaperDoll::kBottom));
}

}  // namespace
