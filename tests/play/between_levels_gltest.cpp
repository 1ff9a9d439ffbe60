// The between-level cards built by the demo's scripts on a real window under Xvfb, on a
// hand-driven timer. The level-over card ("scripts/levelover.lua") counted up by its own task:
// the stages and their timing, the statistics' flights, the expert badge, the sounds, the
// buttons by level and game mode, the Lua function of the unlocked expert level, and cards
// whose script leaves windows out. The career-choices card ("scripts/careerchoices.lua") with
// the demo restaurant's offers: selecting one, pointing at another and taking the pick; and
// the practice game's card of rivals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/file.h"
#include "frontend/fading_window.h"
#include "frontend/game_window_types.h"
#include "frontend/screen_fade.h"
#include "frontend/ui_utilities.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/career_choices.h"
#include "levels/restaurant_info.h"
#include "online/hiscore_window.h"
#include "online/hiscores.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "play/level_over.h"
#include "play/window_slide.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "ui/button.h"
#include "ui/image.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

using qztest::TTestDisplay;

// Builds a whole platform with window, settings and Lua for each test, and opens the cards on it.
// Time moves only through mTimer, so the tests can count steps exactly. Open and OpenCareerCard
// put up a card, Step and StepsUntil drive it, and the small readers turn windows, sounds and Lua
// calls into values to compare.
class LevelOverTest : public testing::Test {
protected:
    void SetUp() override {
        mOldCwd = std::filesystem::current_path().string();
        // The config map is static and may hold entries of an earlier test. The settings key goes
        // in after this clear, which would wipe it, and before the settings are created.
        TConfig::mConfigMap.clear();
        for (char const* folder : {"user", "common", "desktop"}) {
            std::filesystem::create_directories(mRoot.Join(folder));
        }
        // Resources are read from the source tree, while the user, common and desktop folders lie
        // in the test's own temporary directory, so a run leaves no profile behind in the tree.
        TPlatformFolders folders;
        folders.mResource = QZ_SOURCE_DIR;
        folders.mUser = mRoot.Join("user");
        folders.mCommon = mRoot.Join("common");
        folders.mDesktop = mRoot.Join("desktop");
        TPlatformData* data = new TPlatformData(folders, &mTimer);
        mPlatform.reset(new TPlatform(data));
        ASSERT_TRUE(mPlatform->InitSound());
        mDisplay.reset(new TTestDisplay(800, 600));
        data->mVecDraw = new TQzMiniVecDraw();
        data->mVecDraw->Calibrate();
        mManager = mPlatform->GetWindowManager();
        mScreen = new TScreen();
        mManager->SetScreen(mScreen);
        mScreen->SetWindowSize(800, 600);
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        RegisterGameWindowTypes();
        UIUtilities::RegisterUtilities();
        // These two recorders take the names that the card's buttons call. A press therefore
        // starts no level but adds the function's name to gCalls, which Calls() reads back in
        // order.
        Lua("gCalls = {} "
            "function GoToNextLevel() table.insert(gCalls, 'GoToNextLevel') end "
            "function RestartLevel() table.insert(gCalls, 'RestartLevel') end");
        mManager->DoLuaString(mScreen,
                              "MakeDialog({ Bitmap({ name = 'restaurant', image = "
                              "'downloads/_default/restaurants/prehistoric/background.png' }), "
                              "ScreenFade({ name = 'screenfade' }) })");
        Lua("SetFade(0.5)");
    }
    // The settings and the restaurants go while the platform still exists, and the display goes
    // before the platform. After that, mManager, mScreen and the modal pointers no longer point to
    // anything usable.
    void TearDown() override {
        TSettings::DeleteSettings();
        TRestaurantInfo::Release();
        mDisplay.reset();
        mPlatform.reset();
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        // These paths are static and outlive the fixture. Left as they are, they would point the
        // next test at this test's temporary folders.
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    // The text should return nothing, since luaL_dostring leaves results on the stack. A failing
    // ASSERT in here ends only this helper, and the calling test runs on.
    void Lua(char const* text) {
        lua_State* L = mManager->GetScript()->GetState();
        ASSERT_EQ(luaL_dostring(L, text), 0) << lua_tostring(L, -1);
    }
    // Runs a chunk and gives its result as text. Booleans are told apart first because
    // lua_isstring is false for them; numbers count as strings; a table or a function comes out as
    // "nil", and a chunk that fails as "<error>". The text is copied before lua_settop drops the
    // value it points into.
    std::string LuaValue(char const* text) {
        lua_State* L = mManager->GetScript()->GetState();
        int top = lua_gettop(L);
        std::string value = "<error>";
        if (luaL_dostring(L, text) == 0) {
            value = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                    : lua_isstring(L, -1) ? lua_tostring(L, -1)
                                          : "nil";
        }
        lua_settop(L, top);
        return value;
    }
    void Send(int type, int x = 0, int y = 0) {
        TEvent event(type, 0, TPoint(x, y), 0);
        mManager->HandleEvent(&event);
    }
    // The timer moves before the idle event is sent, so that event already sees the new time.
    // Advancing mTimer alone lets time pass without the windows getting a chance to act on it.
    void Step(unsigned ms = TLevelOver::kStepMs) {
        mTimer.Advance(ms);
        Send(TEvent::kIdle);
    }
    // Steps until the card reaches the stage; the number of steps taken.
    int StepsUntil(int stage, int limit = 400) {
        // Gives 0 if the card is already at the stage or past it, and the limit if it never gets
        // there, so a stuck card shows up as a wrong count instead of a hang. The test is "less
        // than" because the stage can jump over a number, as it does in the endless mode.
        int steps = 0;
        while (mCard->mStage < stage && steps < limit) {
            Step();
            ++steps;
        }
        return steps;
    }
    // Presses the middle of the window, which must exist. The pointer moves there first, as a
    // player's would. No time passes during the click; tests that press twice advance the timer
    // themselves in between.
    void Click(TWindow* window) {
        TRect rect;
        window->GetWindowRect(&rect);
        int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
        Send(TEvent::kMouseMove, x, y);
        Send(TEvent::kMouseDown, x, y);
        Send(TEvent::kMouseUp, x, y);
        Send(TEvent::kIdle);
    }
    std::string Calls() { return LuaValue("return table.concat(gCalls, ', ')"); }

    // The career-choices card over the game's modal, slid in as the game slides it.
    TModalWindow* OpenCareerCard() {
        // Opened only for the game's modal that it leaves underneath; the level-over card itself
        // is popped at once. mModal and mCard still hold that popped card's addresses, so a test
        // of the career card must work with the modal returned.
        Open(true, false, false);  // the game's modal below
        mManager->PopModal(mModal->GetIdText());
        Send(TEvent::kIdle);
        TModalWindow* modal = new TModalWindow();
        modal->SetName("scripts/careerchoices.lua");
        mManager->PushModal(modal);
        EXPECT_TRUE(mManager->RunScript(modal, "scripts/careerchoices.lua"));
        TWindow* panel = modal->GetChildWindow("careerchoicesbg", -1);
        EXPECT_NE(panel, nullptr);
        if (!panel) {
            return nullptr;
        }
        modal->AdoptTask(new TWindowSlide(panel, 1, ""));
        // 40 steps are 640 ms, by which time the slide has to have come to rest at 30.
        for (int i = 0; i < 40; ++i) {
            Step();
        }
        EXPECT_EQ(TWindowSlide::CurrentTop(panel), 30);
        return modal;
    }
    // The text of a text window, or of a button's label.
    static std::string CardText(TWindow* modal, char const* name) {
        TWindow* window = modal->GetChildWindow(name, -1);
        if (TButton* button = TWindow::GetCast<TButton>(window)) {
            return button->GetLabel().c_str();
        }
        TText* text = TWindow::GetCast<TText>(window);
        return text ? text->GetText().c_str() : "<none>";
    }
    static bool CardShows(TWindow* modal, char const* name) {
        TWindow* window = modal->GetChildWindow(name, -1);
        // Looks at the window's own flag only, not at those of its parents. A window that is
        // missing counts as not shown.
        return window && (window->GetFlags() & TWindow::kWindowEnabled);
    }

    // The demo's card, filled as the game fills it, over the game's modal whose script waits
    // for messages as "scripts/game.lua" does, so that the buttons' commands run in it.
    TLevelOver* Open(bool won, bool expert, bool newBest) {
        // The game's modal is made once per test and stays under each later card. It has to be
        // pushed before the card, since it is picked up as the top modal.
        if (!mGameModal) {
            mManager->GetScript()->DoLuaString("return function() PushModal('scripts/game.lua') "
                                               "while true do WaitForMessage() end end",
                                               -1, 0);
            mGameModal = mManager->GetTopModalWindow();
        }
        mModal = new TModalWindow();
        mModal->SetName("scripts/levelover.lua");
        mManager->PushModal(mModal);
        EXPECT_TRUE(mManager->RunScript(mModal, "scripts/levelover.lua"));
        mCard = TWindow::GetCast<TLevelOver>(mModal->GetChildWindow("leveloverwin", -1));
        EXPECT_NE(mCard, nullptr);
        if (!mCard) {
            return nullptr;
        }
        if (newBest) {
            mCard->NewHighScore();
        }
        // The fourth value lands in "levelscorestr" and the fifth in "score", which is why the
        // tests look for 1450 and 3200 there.
        mCard->SetStats("12", "2", "2", "1450", "3200", "0");
        mCard->SetWin(won, false);
        mCard->SetExpertMode(expert);
        mCard->SetDescription(won ? "Well done! Level 2 is served." : "Not quite enough.");
        return mCard;
    }
    // Searches inside the current card only, so it needs a card that Open returned successfully.
    TWindow* W(char const* name) { return mCard->GetChildWindow(name, -1); }
    bool Shown(char const* name) {
        TWindow* window = W(name);
        return window && (window->GetFlags() & TWindow::kWindowEnabled);
    }
    // Lists what is shown in the fixed order of the names below, not by position on the screen, so
    // one string comparison checks both the windows present and those absent.
    std::string Buttons() {
        std::string shown;
        for (char const* name :
             {"continue", "tryagain", "quit", "highscorebutton", "highscoretext"}) {
            if (Shown(name)) {
                shown += shown.empty() ? name : std::string(" ") + name;
            }
        }
        return shown;
    }
    // A sound that is null or has no data also gives 0. An expected 0 therefore doesn't prove that
    // the sound was loaded, while an expected 1 does.
    static size_t Plays(boost::shared_ptr<TSound> const& sound) {
        return sound && sound->GetData() ? sound->GetData()->mInstances.size() : 0;
    }
    // "x,y" of the window in its parent.
    static std::string Place(TWindow* window) {
        return std::to_string(TWindowSlide::CurrentLeft(window)) + "," +
               std::to_string(TWindowSlide::CurrentTop(window));
    }
    // Writes a point the way Place does, for instance "400,250", so the two can be compared as
    // strings.
    static std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    // Members are destroyed in reverse order. The folders and the timer stand before the platform
    // because its data keeps a pointer to mTimer and paths below mRoot.
    qztest::TempDir mRoot;
    std::string mOldCwd;
    qztest::ManualTimer mTimer{1000};
    std::unique_ptr<TPlatform> mPlatform;
    std::unique_ptr<TTestDisplay> mDisplay;
    TWindowManager* mManager = nullptr;
    TScreen* mScreen = nullptr;
    TWindow* mGameModal = nullptr;
    TModalWindow* mModal = nullptr;
    TLevelOver* mCard = nullptr;
};

// Follows the stages one by one: 0 waits, 1 to 4 fly in "served", "lost", "levelscore" and
// "score", 5 grows the badge, 6 brings the buttons, and 7 is the end.
TEST_F(LevelOverTest, AWonCareerLevelCountsUpGrowsTheBadgeAndOffersContinue) {
    ASSERT_TRUE(Open(true, true, true));
    TWindow* servedWindow = W("served");
    ASSERT_NE(servedWindow, nullptr);
    // The places are read before any time passes. The windows stand at their scripted places while
    // still hidden, and each flight has to end there again, but at stage 1 "served" is already
    // moved to its start.
    int servedX = TWindowSlide::CurrentLeft(servedWindow);
    int servedY = TWindowSlide::CurrentTop(servedWindow);
    std::string served = Place(servedWindow), lost = Place(W("lost")),
                levelScore = Place(W("levelscore")), total = Place(W("score"));
    EXPECT_FALSE(Shown("yozlose"));
    EXPECT_TRUE(Shown("yozwin"));
    EXPECT_EQ(Buttons(), "");
    EXPECT_TRUE(Shown("level"));
    for (char const* name : {"served", "lost", "levelscore", "score", "levelmoney", "expert",
                             "experttext"}) {
        EXPECT_FALSE(Shown(name)) << name;
    }
    // The texts are filled in from the beginning, and only the showing waits for the stage.
    EXPECT_EQ(std::string(TWindow::GetCast<TText>(W("score"))->GetText().c_str()), "3200");
    EXPECT_FALSE(Shown("expertunlocked"));

    // A second of waiting: 62 steps are 0.992 s, the 63rd passes 1 s.
    EXPECT_EQ(StepsUntil(1), 63);
    EXPECT_EQ(Plays(mCard->mWinSound), 1u);
    EXPECT_EQ(Plays(mCard->mLoseSound), 0u);
    EXPECT_TRUE(Shown("served"));
    EXPECT_EQ(Place(W("served")), At(400, 250));
    // One step moves 800 px/s x 0.016 s along the line to the scripted place.
    Step();
    // The direction is the way from the start (400, 250) to the scripted place, divided by its
    // length, so a step covers 12.8 px whatever the angle. The result is cut to whole pixels: a
    // flight straight to the left would stand at x = 387 after one step, not 387.2.
    float dx = float(servedX - 400), dy = float(servedY - 250);
    float length = std::sqrt(dx * dx + dy * dy);
    EXPECT_EQ(Place(W("served")),
              At(int(400 + 12.8f * dx / length), int(250 + 12.8f * dy / length)));
    // The 1 added is the step already taken above. The tolerance of one step allows for the pixel
    // rounding at the ends of the flight. The place itself must match exactly, so the last step
    // may not overshoot.
    int flight = StepsUntil(2) + 1;
    EXPECT_NEAR(flight, std::ceil(length / 12.8f), 1);
    EXPECT_EQ(Place(W("served")), served);

    // More than one step means that the window really flew. One with no way to go, or one that is
    // missing, is done in a single step.
    EXPECT_GT(StepsUntil(3), 1);
    EXPECT_EQ(Place(W("lost")), lost);
    EXPECT_GT(StepsUntil(4), 1);
    EXPECT_EQ(Place(W("levelscore")), levelScore);
    EXPECT_GT(StepsUntil(5), 1);
    EXPECT_EQ(Place(W("score")), total);

    // The badge grows at double speed: full size after 16 steps (0.512 s of its timer).
    TImage* badge = TWindow::GetCast<TImage>(W("expert"));
    ASSERT_NE(badge, nullptr);
    // The texture's width is the size the badge has to reach; the window's own width changes while
    // it grows.
    unsigned full = badge->GetTexture()->GetWidth();
    Step();
    EXPECT_TRUE(Shown("expert"));
    // One step puts 0.032 s on the badge's timer, out of about half a second, so the width must
    // still be below a tenth of the full one.
    EXPECT_LT(badge->GetWindowWidth(), full / 10);
    EXPECT_FALSE(Shown("experttext"));
    EXPECT_EQ(Plays(mCard->mExpertSound), 0u);
    // 15 more steps after the one above. 15 steps in all would make 0.480 s and 16 make 0.512 s,
    // so half a second is first passed on the sixteenth.
    EXPECT_EQ(StepsUntil(6) + 1, 16);
    EXPECT_EQ(badge->GetWindowWidth(), full);
    EXPECT_TRUE(Shown("experttext"));
    EXPECT_EQ(Plays(mCard->mExpertSound), 1u);

    Step();
    EXPECT_EQ(mCard->mStage, TLevelOver::kFinished);
    EXPECT_EQ(Buttons(), "continue highscorebutton highscoretext");
    EXPECT_FALSE(Shown("levelmoney"));

    // The panel as it slid in, counted up; looked at by hand.
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    mManager->DrawLayer(TWindow::kDrawNormal);
    EXPECT_TRUE(TTestDisplay::SaveFrame("level_over.png", 800, 600));
    // Reads the point (330, 330), 160 right and 300 down from (170, 30). The pixel is taken before
    // EndDraw, while the frame just drawn is still the one being read.
    TColor32 panel = TTestDisplay::Pixel(170 + 160, 30 + 300);
    renderer->EndDraw(true);
    EXPECT_GT(panel.Red(), 200);

    // The task has ended: more time changes nothing.
    Step(1000);
    EXPECT_EQ(mCard->mStage, TLevelOver::kFinished);
    Click(W("continue"));
    EXPECT_EQ(Calls(), "GoToNextLevel");
}

TEST_F(LevelOverTest, ALostLevelOffersTryAgainAndQuitAndEndlessSkipsTheLevelScore) {
    ASSERT_TRUE(Open(false, false, true));
    EXPECT_TRUE(Shown("yozlose"));
    EXPECT_FALSE(Shown("yozwin"));
    EXPECT_EQ(StepsUntil(1), 63);
    EXPECT_EQ(Plays(mCard->mLoseSound), 1u);
    // Going on to stage 3 brings in the level score, which a lost career level shows as well. This
    // is the contrast to the endless card below.
    StepsUntil(3);
    EXPECT_TRUE(Shown("levelscore"));
    EXPECT_EQ(StepsUntil(TLevelOver::kFinished) > 0, true);
    EXPECT_EQ(Buttons(), "tryagain quit highscorebutton highscoretext");
    EXPECT_FALSE(Shown("expert"));
    Click(W("tryagain"));
    EXPECT_EQ(Calls(), "RestartLevel");
    // The first card has to go before Open pushes another, or both would be stacked over the
    // game's modal.
    mManager->PopModal(mModal->GetIdText());
    Send(TEvent::kIdle);

    // The mode is not set back at the end, since TearDown deletes the settings and the next SetUp
    // creates new ones.
    gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    ASSERT_TRUE(Open(true, false, false));
    EXPECT_FALSE(Shown("levelscorestr"));
    EXPECT_FALSE(Shown("levelmoneystr"));
    // The text is filled in although the window is hidden, so the check for hiding above isn't
    // passed by an empty window.
    EXPECT_EQ(std::string(TWindow::GetCast<TText>(W("levelscorestr"))->GetText().c_str()),
              "1450");
    std::vector<int> stages;
    // Notes the stage after each step and drops repeats. A stage entered and left within one step
    // would not appear in the list, and 2 and 5 don't appear in this run.
    for (int i = 0; i < 400 && mCard->mStage < TLevelOver::kFinished; ++i) {
        Step();
        if (stages.empty() || stages.back() != mCard->mStage) {
            stages.push_back(mCard->mStage);
        }
    }
    EXPECT_EQ(stages, (std::vector<int>{0, 1, 3, 4, 6, 7}));
    EXPECT_FALSE(Shown("levelscore"));
    EXPECT_TRUE(Shown("served") && Shown("lost") && Shown("score"));
    EXPECT_EQ(Buttons(), "tryagain quit");
}

TEST_F(LevelOverTest, AStatisticAtItsStartArrivesAtOnceAndTheCountWaitsForTheTopModal) {
    ASSERT_TRUE(Open(true, false, false));
    // Puts "served" where its flight starts, so the way is 0 px long. That is the edge case for
    // anything that divides by the length, as the first test's own calculation does.
    W("served")->SetWindowPos(400, 250);
    StepsUntil(1);
    Step();
    EXPECT_EQ(mCard->mStage, 2);

    // A dialog above the card halts the count-up.
    TModalWindow* above = new TModalWindow();
    mManager->PushModal(above);
    // 200 steps are 3.2 s, far more than a flight needs, so a count-up still running would have
    // left stage 2.
    for (int i = 0; i < 200; ++i) {
        Step();
    }
    EXPECT_EQ(mCard->mStage, 2);
    mManager->PopModal(above->GetIdText());
    // The time spent under the dialog is dropped, not caught up: the timer is still 0 and the next
    // step adds just one 0.016.
    EXPECT_FLOAT_EQ(mCard->mStageTimer, 0.0f);
    Step();
    EXPECT_NEAR(mCard->mStageTimer, 0.016f, 1e-5f);
    // Missed steps are caught up on the following events, each a fixed 16 ms step.
    Step(48);
    // 48 ms are three steps and Step sent one event, so two more events would do. The spare ones
    // show that no step is taken beyond the time due: 0.016 + 3 x 0.016 = 0.064.
    for (int i = 0; i < 4; ++i) {
        Send(TEvent::kIdle);
    }
    EXPECT_EQ(mCard->mStage, 2);
    EXPECT_NEAR(mCard->mStageTimer, 0.064f, 1e-5f);
}

TEST_F(LevelOverTest, TheHiscoreButtonOpensTheTableOfTheLevelJustPlayedAndBackCloses) {
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    gSettings->CreateNewUser("Ann");
    // The user just created is the last in the list, so its index is the number of users less one.
    gSettings->SetCurrentUser(gSettings->GetNumUsers() - 1, true);
    gSettings->SetCurrentRestaurantByName("prehistoric");
    gSettings->SetCurrentLevel(1);
    gSettings->SetCurrentGameMode(TSettings::kCareerMode);
    // Logged under Ann for the level and mode set above. The first row of the table has to give
    // back the name, the 3200 and the level 2 of this record.
    ASSERT_TRUE(gSettings->mHiscores->LogScore(3200, false, "lev:2;", nullptr));
    // The card has to be told of a new best score, as otherwise the hiscore button isn't offered
    // and there is nothing to press.
    ASSERT_TRUE(Open(true, false, true));
    StepsUntil(TLevelOver::kFinished);
    ASSERT_TRUE(Shown("highscorebutton"));
    Click(W("highscorebutton"));
    Send(TEvent::kIdle);
    TWindow* top = mManager->GetTopModalWindow();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(std::string(top->GetName().c_str()), "scripts/hiscores.lua");
    THiscore* screen = TWindow::GetCast<THiscore>(top->GetChildWindow("hiscores", -1));
    ASSERT_NE(screen, nullptr);
    // These look below the hiscore screen and not in the card, so Shown and W can't be used here.
    auto shown = [screen](char const* name) {
        TWindow* window = screen->GetChildWindow(name, -1);
        return window && (window->GetFlags() & TWindow::kWindowEnabled) != 0;
    };
    auto text = [screen](char const* name) {
        TText* window = TWindow::GetCast<TText>(screen->GetChildWindow(name, -1));
        return window ? std::string(window->GetText().c_str()) : std::string("<none>");
    };
    // The shipped game names no server: local tables only.
    EXPECT_TRUE(shown("topplayers"));
    for (char const* name : {"view", "submit", "moreinfo", "rightpanel", "local"}) {
        EXPECT_FALSE(shown(name)) << name;
    }
    EXPECT_EQ(text("name1"), "Ann");
    EXPECT_EQ(text("score1"), "3200");
    EXPECT_EQ(text("level1"), "2");

    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    mManager->DrawLayer(TWindow::kDrawNormal);
    EXPECT_TRUE(TTestDisplay::SaveFrame("hiscores_levelover.png", 800, 600));
    renderer->EndDraw(true);

    Click(screen->GetChildWindow("back", -1));
    Send(TEvent::kIdle);
    // Back has to uncover the very card that was open before, not a new one.
    EXPECT_EQ(mManager->GetTopModalWindow(), mModal);
}

TEST_F(LevelOverTest, ATwoPlayerLevelShowsQuitAndTryAgainWithoutHiscores) {
    gSettings->SetLevelMode(2);
    // The new best score is passed on purpose: in a two-player level it must not bring up the
    // hiscore button.
    ASSERT_TRUE(Open(true, false, true));
    StepsUntil(TLevelOver::kFinished);
    EXPECT_EQ(Buttons(), "tryagain quit");
    gSettings->SetLevelMode(1);
    mManager->PopModal(mModal->GetIdText());
    Send(TEvent::kIdle);
    // With one player again but no new best score, the buttons are the same, so the hiscore button
    // depends on both conditions.
    ASSERT_TRUE(Open(false, false, false));
    StepsUntil(TLevelOver::kFinished);
    EXPECT_EQ(Buttons(), "tryagain quit");
}

TEST_F(LevelOverTest, TheUnlockedExpertFlagReachesTheScriptUntilTheCardIsGone) {
    ASSERT_TRUE(Open(true, false, false));
    EXPECT_EQ(LuaValue("return GetUnlockedNewExpert()"), "false");
    // Set straight on the card while it is open. The Lua function must give the new value at once,
    // so it can't work from a copy made when the card was filled.
    mCard->mUnlockedNewExpert = true;
    EXPECT_EQ(LuaValue("return GetUnlockedNewExpert()"), "true");
    StepsUntil(TLevelOver::kFinished);
    // The first press announces the new expert level, the second goes on.
    Click(W("continue"));
    EXPECT_TRUE(Shown("expertunlocked"));
    EXPECT_EQ(Calls(), "");
    // The press must not fall on the same timer value as the one before it.
    mTimer.Advance(100);
    Click(W("continue"));
    EXPECT_EQ(Calls(), "GoToNextLevel");

    mManager->PopModal(mModal->GetIdText());
    // The card may outlast PopModal itself, so two idle events follow before the function is asked
    // without a card.
    Send(TEvent::kIdle);
    Send(TEvent::kIdle);
    // Anything the call writes to stderr without a card is swallowed and not checked; only the
    // value "false" counts.
    testing::internal::CaptureStderr();
    EXPECT_EQ(LuaValue("return GetUnlockedNewExpert()"), "false");
    testing::internal::GetCapturedStderr();
}

TEST_F(LevelOverTest, ACardWithoutStatisticsBadgeOrButtonsStillCountsToTheEnd) {
    mModal = new TModalWindow();
    mManager->PushModal(mModal);
    // The dialog holds the card window and nothing else, so each setter below and each stage looks
    // for children that don't exist.
    mManager->DoLuaString(mModal, "MakeDialog({ LevelOver({ name = 'leveloverwin' }) })");
    mCard = TWindow::GetCast<TLevelOver>(mModal->GetChildWindow("leveloverwin", -1));
    ASSERT_NE(mCard, nullptr);
    mCard->SetStats("1", "2", "3", "4", "5", "6");
    mCard->SetWin(true, false);
    mCard->SetExpertMode(true);
    mCard->NewHighScore();
    mCard->SetDescription("gone");
    int steps = StepsUntil(TLevelOver::kFinished);
    // 63 steps of waiting, four flights that find nothing, 16 steps of the badge's time, the
    // buttons.
    EXPECT_EQ(steps, 63 + 4 + 16 + 1);
    // The sound belongs to the badge's stage and not to its window, so it plays here too.
    EXPECT_EQ(Plays(mCard->mExpertSound), 1u);
}

TEST_F(LevelOverTest, TheCareerChoicesCardOffersTheDemosChoicePointAndTakesThePick) {
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    gSettings->CreateNewUser("Ann");
    gSettings->SetCurrentRestaurantByName("prehistoric");
    gSettings->SetCurrentLevel(1);
    // Nothing here hands this object to the card, yet the clicks change its mCurrentUIChoice. It
    // is therefore made before the card's script runs.
    TCareerChoices choices;
    TModalWindow* modal = OpenCareerCard();
    ASSERT_NE(modal, nullptr);
    auto text = [modal](char const* name) { return CardText(modal, name); };
    auto shown = [modal](char const* name) { return CardShows(modal, name); };
    EXPECT_TRUE(shown("hint"));
    EXPECT_NE(text("title").find("Dress up the diner"), std::string::npos) << text("title");
    for (char const* icon : {"icon0", "icon1", "icon2"}) {
        TImage* image = TWindow::GetCast<TImage>(modal->GetChildWindow(icon, -1));
        ASSERT_NE(image, nullptr) << icon;
        EXPECT_TRUE(image->GetTexture()) << icon;
    }
    // The first offer counts as chosen from the start: its description and its mark show before
    // anything is pressed.
    EXPECT_EQ(text("chosendescrip"), "A great arch of mammoth tusks over the kitchen pass.");
    EXPECT_FALSE(shown("longdescrip"));
    EXPECT_TRUE(shown("mark0"));
    EXPECT_FALSE(shown("mark2"));

    mTimer.Advance(100);
    Click(modal->GetChildWindow("offer2", -1));
    // The description, the marks and the index must change together. The mark of offer 0 goes,
    // since only one offer can be chosen.
    EXPECT_EQ(text("chosendescrip"), "A string of little clay lamps along the kitchen wall.");
    EXPECT_TRUE(shown("mark2"));
    EXPECT_FALSE(shown("mark0"));
    EXPECT_EQ(choices.mCurrentUIChoice, 2);

    // Pointing at another offer shows its own text and fades the chosen one out; leaving
    // brings the chosen one back.
    TFadingWindow* chosen =
        TWindow::GetCast<TFadingWindow>(modal->GetChildWindow("chosenpanel", -1));
    ASSERT_NE(chosen, nullptr);
    TRect offer;
    modal->GetChildWindow("offer1", -1)->GetWindowRect(&offer);
    // Off the offer pressed before, then onto the other one.
    Send(TEvent::kMouseMove, offer.left + 40, offer.top + 10);
    Send(TEvent::kMouseMove, offer.left + 40, offer.top + 20);
    // 20 steps are 320 ms, and the fade must be complete by then: the values are compared with
    // exactly 0 and 1, not with something near them.
    for (int i = 0; i < 20; ++i) {
        Step();
    }
    EXPECT_TRUE(shown("longdescrip"));
    EXPECT_EQ(text("longdescrip"), "A horned skull hung proudly over the kitchen pass.");
    EXPECT_EQ(chosen->GetFade(), 0.0f);
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    mManager->DrawLayer(TWindow::kDrawNormal);
    EXPECT_TRUE(TTestDisplay::SaveFrame("career_choice_hover.png", 800, 600));
    renderer->EndDraw(true);
    // A point outside the offers. Leaving must bring back offer 2, which was pressed, and not
    // offer 1, which was only pointed at.
    Send(TEvent::kMouseMove, 20, 20);
    for (int i = 0; i < 20; ++i) {
        Step();
    }
    EXPECT_FALSE(shown("longdescrip"));
    EXPECT_EQ(chosen->GetFade(), 1.0f);
    EXPECT_EQ(text("chosendescrip"), "A string of little clay lamps along the kitchen wall.");

    ASSERT_TRUE(renderer->BeginDraw(false));
    mManager->DrawLayer(TWindow::kDrawNormal);
    EXPECT_TRUE(TTestDisplay::SaveFrame("career_choices.png", 800, 600));
    renderer->EndDraw(true);

    mTimer.Advance(100);
    Click(modal->GetChildWindow("choose", -1));
    // The pick is the offer's index, 2 for "offer2". It is stored as soon as the click is done,
    // before the loop below waits for the card to go.
    EXPECT_EQ(gSettings->GetCareerChoice(1), 2);
    int steps = 0;
    // The card may take some time to close, so the loop waits for another top modal, for at most
    // 100 steps or 1.6 s.
    while (mManager->GetTopModalWindow() == modal && steps < 100) {
        Step();
        ++steps;
    }
    EXPECT_LT(steps, 100);
    // Below the card lies the game's modal, because OpenCareerCard popped the level-over card that
    // stood between them.
    EXPECT_EQ(mManager->GetTopModalWindow(), mGameModal);
}

// A practice game's card offers rivals: its own title, and its hint speaks of rivals, not of
// upgrades.
TEST_F(LevelOverTest, ThePracticeCardOffersRivalsWithoutTheCareerHint) {
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    gSettings->CreateNewUser("Ann");
    gSettings->SetCurrentRestaurantByName("prehistoric");
    // Switched on before the choices are made and the card's script runs, because the title, the
    // hint and the offers all depend on it.
    gSettings->SetMultiplayerLevelTestMode(true);
    TCareerChoices choices;
    TModalWindow* modal = OpenCareerCard();
    ASSERT_NE(modal, nullptr);
    EXPECT_NE(CardText(modal, "title").find("Choose your rival"), std::string::npos)
        << CardText(modal, "title");
    EXPECT_TRUE(CardShows(modal, "hint"));
    EXPECT_EQ(CardText(modal, "hint"), "Pick the waitress you play against.");
    // An offer is a button, so this reads its label. The name has to occur in it, and other text
    // may stand around it.
    EXPECT_NE(CardText(modal, "offer0").find("Ula"), std::string::npos);
    gSettings->SetMultiplayerLevelTestMode(false);
}

}  // namespace
