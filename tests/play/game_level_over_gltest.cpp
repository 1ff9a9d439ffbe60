// The game window's end of a level on the demo restaurant under Xvfb, with the profile's
// real store, hiscore file and metrics file in a scratch user folder: a won career level
// records its score, fills and slides in the level-over card and leads through the career
// choices to the next intro with the pick applied; a lost one and an endless game over; the
// newly opened expert level; and the metric lines of finished and quit levels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "files/file.h"
#include "files/string_table.h"
#include "frontend/game_window_types.h"
#include "frontend/lua_functions.h"
#include "frontend/screen_fade.h"
#include "frontend/ui_utilities.h"
#include "graphics/animated_sprite.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "levels/level_manager.h"
#include "levels/restaurant.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_overlay.h"
#include "levels/restaurant_settings.h"
#include "lua/script.h"
#include "online/hiscores.h"
#include "people/chef.h"
#include "people/yoz.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/level_over.h"
#include "play/score_manager.h"
#include "play/window_slide.h"
#include "profile/settings.h"
#include "stations/eating_station.h"
#include "stations/game_lua_api.h"
#include "stations/oven.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "game_window_fixture.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

using qztest::TTestDisplay;

// Adds to the window fixture what a finished level needs: a fixed time zone, the metrics switch,
// and helpers that play up to a running level, set its score and read the card. A test calls
// PlayLevel, then Score, then EnterLevelOver or EnterGameOver on the game, and only then Card or
// CardText.
class GameLevelOver : public qztest::GameWindowTest {
protected:
    // Times are written in UTC; preview builds write the usage metrics (their hiscore
    // service saves nothing).
    void BeforeProfile() override {
        // The old zone is copied into a string because setenv may invalidate the pointer getenv
        // returned. mHadZone tells an unset TZ from an empty one, which mOldZone alone cannot.
        char const* zone = getenv("TZ");
        mOldZone = zone ? zone : "";
        mHadZone = zone != nullptr;
        setenv("TZ", "UTC", 1);
        // The C library may keep the zone it read earlier, so tzset makes it take the new TZ.
        tzset();
        if (WithMetrics()) {
            TPlatform::SetConfig(TPlatform::kFirstPeek, "1");
        }
    }
    // The base class tears down first, so whatever it still does runs in UTC. The environment
    // belongs to the whole process, so a zone left changed here would carry into later tests.
    void TearDown() override {
        GameWindowTest::TearDown();
        if (mHadZone) {
            setenv("TZ", mOldZone.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    // BeforeProfile asks this, so a derived fixture turns the metrics on by overriding it, without
    // repeating the time zone set-up.
    virtual bool WithMetrics() { return false; }
    // Reads the file anew on each call, so a test can call it again to see what a later step
    // added. Lines keep their file order.
    std::vector<std::string> MetricLines(char const* event) {
        std::istringstream in(qztest::ReadWholeFile(mRoot.Join("user") + "/metrics.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // Searching backwards from position 0 can match only at the start of the line. The
            // closing quote is part of the match, so an event whose name merely begins with
            // `event` is not counted.
            if (line.rfind(std::string("\"") + event + "\"", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // The value part of a metric line: what follows its event name and time stamp.
    static std::string Value(std::string const& line) {
        // Skips three separators: "E", a, b, c, d gives "c, d". Each search is guarded because
        // npos + 2 would wrap round to 1 and search the line again from its start. A line with
        // fewer than three separators gives an empty string.
        size_t first = line.find(", ");
        size_t second = first == std::string::npos ? first : line.find(", ", first + 2);
        size_t third = second == std::string::npos ? second : line.find(", ", second + 2);
        return third == std::string::npos ? "" : line.substr(third + 2);
    }
    // The game on level index `level`, its intro played through (and for a level after the
    // first the career choices taken first, with offer `pick`).
    TGame* PlayLevel(int level, int pick = 0) {
        // The level has to be current before the window opens, since the game sets itself up for
        // the level it finds in the settings.
        gSettings->SetCurrentLevel(level);
        TGame* game = OpenGame();
        if (!game) {
            return nullptr;
        }
        if (level > 0) {
            // The choices come up after 33 steps on a later level, so 40 leaves a little room. The
            // checks here are EXPECT because a fatal ASSERT cannot be used in a function that
            // returns a value.
            EXPECT_GE(StepUntilTop(TGame::kCareerChoicesScript, 40), 0);
            TWindow* top = mManager->GetTopModalWindow();
            for (int i = 0; i < 40; ++i) {
                Step();
            }
            // The timer is moved by hand, so no time passes between two clicks unless it is
            // advanced here. The idle event then delivers the messages the click has posted.
            mTimer.Advance(100);
            Click(top->GetChildWindow(("offer" + std::to_string(pick)).c_str(), -1));
            Send(TEvent::kIdle);
            mTimer.Advance(100);
            Click(top->GetChildWindow("choose", -1));
            Send(TEvent::kIdle);
            EXPECT_GE(StepUntilTop(TGame::kGameModalName), 0);
        }
        PlayThroughIntro(game);
        return game;
    }
    // Gives player 0 this level score.
    static void Score(TGame* game, int levelScore) {
        // The state is taken by reference, so this changes the running game. Adding to the level's
        // start score keeps earlier levels' points out of the level score: a start of 500 and a
        // level score of 60 give 560.
        TScoreManager::TScoreManagerState& s = game->GetGameData()->mScoreManager->mState;
        s.mScore[0] = s.mLevelStartScore[0] + levelScore;
    }
    // Looks the card up again on every call and gives null when another window is on top. Tests
    // therefore assert it once after opening the card and use it only while it stays on top.
    TLevelOver* Card() {
        TWindow* top = mManager->GetTopModalWindow();
        return top ? TWindow::GetCast<TLevelOver>(top->GetChildWindow("leveloverwin", -1))
                   : nullptr;
    }
    std::string CardText(char const* name) {
        TText* text = Card() ? TWindow::GetCast<TText>(Card()->GetChildWindow(name, -1)) : nullptr;
        return text ? text->GetText().c_str() : "<none>";
    }

    std::string mOldZone;
    bool mHadZone = false;
};

TEST_F(GameLevelOver, AWonCareerLevelIsRecordedAndLeadsThroughTheChoicesToTheNextIntro) {
    // The user is created before the game opens, so the scores go to "Ann", the name the hiscore
    // query below asks for.
    gSettings->CreateNewUser("Ann");
    TGame* game = PlayLevel(1, 0);
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    // The pick of choice point 2 (the tusks) furnishes level index 1.
    EXPECT_EQ(gSettings->GetCareerChoice(1), 0);
    bool tusks = false;
    for (TRestaurantOverlay* overlay : world->mRestaurant->mUpgradeOverlays) {
        tusks = tusks || overlay->mName == str("decor_tusks");
    }
    EXPECT_TRUE(tusks);

    int expert = world->mLevelManager->GetCurrentExpert();
    // Ten points over the expert score also pass the level's goal, so one score tests both marks.
    Score(game, expert + 10);
    EXPECT_TRUE(game->ReachedLevelGoal());
    EXPECT_TRUE(game->ReachedLevelExpert());
    world->mScoreManager->mState.mTablesServed[0] = 7;
    // Called directly, without the game-over text before it. Recording the score, filling the card
    // and opening it all happen inside this call, so the checks below need no frame step.
    game->EnterLevelOver();
    ASSERT_NE(Card(), nullptr);
    EXPECT_EQ(TopName(), TGame::kLevelOverScript);
    EXPECT_EQ(world->mGameState, TGame::kStateLevelOverOpen);
    EXPECT_FLOAT_EQ(Fade(game), 0.5f);
    EXPECT_EQ(gSettings->GetLevelScore("prehistoric", 1), expert + 10);
    EXPECT_TRUE(gSettings->GotExpert("prehistoric", 1));
    EXPECT_EQ(CardText("served"), "7");
    EXPECT_EQ(CardText("levelscore"), std::to_string(expert + 10));
    EXPECT_EQ(CardText("score"), std::to_string(gSettings->GetCareerScore("", -1)));
    EXPECT_TRUE(Card()->mExpert);
    EXPECT_TRUE(Card()->mWon);
    EXPECT_FALSE(Card()->mNewHighScore);  // a career game never reports one
    EXPECT_FALSE(Card()->mUnlockedNewExpert);

    // The panel slides in and counts up; only "continue" leads on.
    for (int i = 0; i < 400 && Card()->mStage < TLevelOver::kFinished; ++i) {
        Step();
    }
    EXPECT_EQ(Card()->mStage, TLevelOver::kFinished);
    TWindow* panel = Card()->GetChildWindow("overbackground", -1);
    EXPECT_EQ(TWindowSlide::CurrentTop(panel), 30);
    Picture("game_level_over.png");
    EXPECT_TRUE(Shown(Card()->GetChildWindow("continue", -1)));
    EXPECT_FALSE(Shown(Card()->GetChildWindow("tryagain", -1)));

    // The score is in the profile's store and the hiscore file a new start reads.
    TQzHiscores hiscores(true);
    // This is a second hiscore object, so the score it finds cannot come from the memory of the
    // one the game uses. User and table are chosen before the query.
    hiscores.SetProperty(TQzHiscores::kUserName, "Ann");
    hiscores.SetProperty(TQzHiscores::kGameModeTable, "zarnoby-pellmoor_career");
    int best = 0;
    char data[32];
    ASSERT_TRUE(hiscores.GetUserBestScore(0, &best, nullptr, data, sizeof(data)));
    EXPECT_EQ(best, gSettings->GetCareerScore("", -1));
    // The extra data stored with the score carries the number of beaten levels, so one beaten
    // level reads "lev:1;".
    EXPECT_EQ(std::string(data), "lev:" + std::to_string(gSettings->GetTotalBeatLevelsForMode()) + ";");

    mTimer.Advance(100);
    Click(Card()->GetChildWindow("continue", -1));
    Send(TEvent::kIdle);
    // The fade out takes 63 steps, the fade in 63 and the dimming for the choices 32, about 158 in
    // all. The limit of 200 leaves the rest for the card's panel to slide away first.
    ASSERT_EQ(StepUntilTop(TGame::kCareerChoicesScript, 200) >= 0, true);
    EXPECT_EQ(gSettings->GetCurrentLevel(), 2);
}

TEST_F(GameLevelOver, ALostLevelKeepsItsStarAndAnEndlessGameOverTellsItsTime) {
    TGame* game = PlayLevel(0);
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    // Noted before the level over, so the check below compares against the stars the player had
    // while playing.
    int stars = world->mState.mStars;
    Score(game, 1);
    game->EnterLevelOver();
    ASSERT_NE(Card(), nullptr);
    EXPECT_FALSE(Card()->mWon);
    EXPECT_FALSE(Card()->mGameOver);
    EXPECT_EQ(world->mState.mStars, stars);
    EXPECT_EQ(CardText("levelinfo"),
              std::string(world->mLevelManager->GetLevelOverText(false).c_str()));
    // A missed goal records no level score: the total is the career's, still 0.
    EXPECT_EQ(CardText("levelscore"), "1");
    EXPECT_EQ(gSettings->GetLevelScore("prehistoric", 0), 0);
    EXPECT_EQ(CardText("score"), "0");
    for (int i = 0; i < 400 && Card()->mStage < TLevelOver::kFinished; ++i) {
        Step();
    }
    Picture("game_level_over_lost.png");
    EXPECT_FALSE(Shown(Card()->GetChildWindow("continue", -1)));
    EXPECT_TRUE(Shown(Card()->GetChildWindow("tryagain", -1)));
    EXPECT_TRUE(Shown(Card()->GetChildWindow("quit", -1)));
    // Popping the card by hand leaves the same world in place for the endless cases. The idle
    // event lets the window manager finish with the popped card before another one opens.
    mManager->PopModal(TGame::kLevelOverScript);
    Send(TEvent::kIdle);

    // The first case needs both singular words, since 61000 ms is 1 minute and 1 second. The
    // second needs both plurals and shows that zero seconds are still spelled out.
    struct TCase {
        unsigned clock;
        char const* words;
    } const cases[] = {{61000, "1 minute and 1 second"}, {120000, "2 minutes and 0 seconds"}};
    // The mode changes only after the level was opened and played: a first game opened in endless
    // mode would start with the tutorial instead.
    gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    for (TCase const& c : cases) {
        gSettings->mGameClock.SetTime(c.clock);
        world->mScoreManager->mState.mTablesServed[0] = 4;
        game->EnterGameOver();
        ASSERT_NE(Card(), nullptr);
        EXPECT_TRUE(Card()->mGameOver);
        EXPECT_EQ(CardText("levelinfo"), std::string("You served 4 tables in ") + c.words + ".");
        mManager->PopModal(TGame::kLevelOverScript);
        Send(TEvent::kIdle);
    }
}

// Every value flies to its place over empty card: never across a caption, nor across a value
// that has landed before it.
TEST_F(GameLevelOver, TheStatisticsLandOnTheirPlacesWithoutCrossingTheCaptions) {
    gSettings->CreateNewUser("Ann");
    TGame* game = PlayLevel(0);
    ASSERT_NE(game, nullptr);
    Score(game, 1234);
    game->EnterLevelOver();
    ASSERT_NE(Card(), nullptr);
    auto screenRect = [](TWindow* window) {
        TRect rect;
        window->GetWindowRect(&rect);
        return rect;
    };
    // Edges that only touch do not count as overlap: a right edge at 100 and a left edge at 100
    // are clear of each other.
    auto overlap = [](TRect const& a, TRect const& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    char const* const captions[] = {"servedstr", "loststr", "levelscorestr", "scorestr",
                                    "levelcaption", "level"};
    std::vector<std::string> flown;
    std::vector<TRect> landed;
    TWindow* flying = nullptr;
    bool pictured = false;
    for (int i = 0; i < 600 && Card()->mStage < TLevelOver::kFinished; ++i) {
        Step();
        // A changed pointer means the last value has landed. Its rectangle is taken now, after the
        // step that ended its flight, and is stored before the next value is checked, so the
        // newcomer is tested against it from its first frame.
        if (Card()->mFlyingWindow != flying) {
            if (flying) {
                landed.push_back(screenRect(flying));
            }
            flying = Card()->mFlyingWindow;
            if (flying) {
                flown.push_back(flying->GetName().c_str());
            }
        }
        if (!flying) {
            continue;
        }
        TRect at = screenRect(flying);
        for (char const* name : captions) {
            TWindow* caption = Card()->GetChildWindow(name, -1);
            ASSERT_NE(caption, nullptr) << name;
            EXPECT_FALSE(overlap(at, screenRect(caption)))
                << flown.back() << " crosses \"" << name << "\" at (" << at.left << ", "
                << at.top << ")";
        }
        for (TRect const& value : landed) {
            EXPECT_FALSE(overlap(at, value))
                << flown.back() << " crosses a landed value at (" << at.left << ", " << at.top
                << ")";
        }
        // The flag keeps the picture to the first matching frame; without it, each later frame of
        // this flight would overwrite the file.
        if (!pictured && flown.back() == "score" && Card()->mStage == 4) {
            Picture("game_level_over_flight.png");
            pictured = true;
        }
    }
    EXPECT_EQ(Card()->mStage, TLevelOver::kFinished);
    // Compares the whole list, so a wrong order, a value that never flew and a value that flew
    // twice all fail.
    EXPECT_EQ(flown, (std::vector<std::string>{"served", "lost", "levelscore", "score"}));
    // Each value lands in its caption's row, right of the caption.
    for (auto const& row : {std::make_pair("levelscore", "levelscorestr"),
                            std::make_pair("score", "scorestr")}) {
        TRect value = screenRect(Card()->GetChildWindow(row.first, -1));
        TRect caption = screenRect(Card()->GetChildWindow(row.second, -1));
        EXPECT_EQ(value.top, caption.top) << row.first;
        EXPECT_GE(value.left, caption.right) << row.first;
    }
    EXPECT_EQ(CardText("levelscore"), "1234");
    Picture("game_level_over_landed.png");
}

TEST_F(GameLevelOver, TheTenthExpertScoreOpensTheExpertLevel) {
    gSettings->CreateNewUser("Ann");
    // Records expert scores for level indexes 0 to 8, which leaves index 9 as the only one
    // missing.
    for (int n = 0; n < 9; ++n) {
        gSettings->RecordLevelScore("prehistoric", n, 100000, true);
    }
    TGame* game = PlayLevel(9, 1);
    ASSERT_NE(game, nullptr);
    // Exactly the expert score, not a point more, so this also checks that reaching the mark is
    // enough.
    Score(game, game->GetGameData()->mLevelManager->GetCurrentExpert());
    game->EnterLevelOver();
    ASSERT_NE(Card(), nullptr);
    EXPECT_TRUE(gSettings->BeatRestaurantOnExpert("prehistoric"));
    EXPECT_TRUE(Card()->mUnlockedNewExpert);
    EXPECT_EQ(LuaText("tostring(GetUnlockedNewExpert())"), "true");
    mManager->PopModal(TGame::kLevelOverScript);
    Send(TEvent::kIdle);
    // Beaten on expert before: no news.
    game->EnterLevelOver();
    // The same level ended again with the same score, but this time the restaurant already counted
    // as beaten on expert when the card opened.
    ASSERT_NE(Card(), nullptr);
    EXPECT_FALSE(Card()->mUnlockedNewExpert);
}

TEST_F(GameLevelOver, TheIntroGivesEveryTableTheChairPickOnlyOnARegularCareerLevel) {
    gSettings->CreateNewUser("Ann");
    // Choice point 7 offers chairs; career choice 6 takes its offer c ("4": chair level 3).
    TGame* game = PlayLevel(6, 2);
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    EXPECT_EQ(world->mRestaurant->GetChairUpgrade(), 3);
    // Without this check an empty list would let the loop below pass without testing a single
    // table.
    ASSERT_FALSE(world->mEatingStations.empty());
    for (TEatingStation* station : world->mEatingStations) {
        EXPECT_EQ(station->GetUpgradeLevel(), 3);
    }
    // Round 0 is a career game on the expert levels. Round 1 goes back to the regular levels and
    // switches to endless mode, so in each round just one of the two conditions for the pick is
    // broken.
    for (int mode : {0, 1}) {
        // Clears the level 3 set by the intro, so an upgrade found after EnableCareerChoices could
        // only have come from that call.
        world->mRestaurant->EnableChairUpgrade(0);
        if (mode == 0) {
            gSettings->SetLevelMode(TSettings::kExpertLevels);
        } else {
            gSettings->SetLevelMode(TSettings::kRegularLevels);
            gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
        }
        game->EnableCareerChoices();
        EXPECT_EQ(world->mRestaurant->GetChairUpgrade(), 0) << mode;
    }
}

TEST_F(GameLevelOver, TheIntroPutsTheShoesOnTheWaitressAndTheOvenPickInTheKitchen) {
    gSettings->CreateNewUser("Ann");
    // Choice point 3 offers the shoes (a) and the oven (b): 1.15 and 1600 ms.
    TGame* game = PlayLevel(2, 0);
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    ASSERT_TRUE(world->mYoz[0] && world->mOven && world->mChef);
    // The base cook time is the yardstick for both picks: with the shoes the oven still cooks at
    // it, and with the oven pick the chef's speed is scaled against it.
    float const base = world->mOven->GetBaseCookTime();
    EXPECT_FLOAT_EQ(world->mYoz[0]->mState.mSpeedMultiplier, 1.15f);
    EXPECT_FLOAT_EQ(world->mOven->GetCookTime(), base);
    TScript* chef = world->mChef->mAnimation ? world->mChef->mAnimation->GetScript() : nullptr;
    ASSERT_NE(chef, nullptr);
    float const chefSpeed = world->mChef->GetBaseSpeed();
    EXPECT_FLOAT_EQ(float(chef->GetGlobalNumber("gChefSpeed")), chefSpeed);

    // Swaps the shoes for the oven in the stored choice and applies the choices again in the same
    // world. The waitress must drop back to 1.0, so applying has to undo the earlier pick as well
    // as add the new one.
    gSettings->SetCareerChoice(2, 1);
    game->EnableCareerChoices();
    EXPECT_FLOAT_EQ(world->mYoz[0]->mState.mSpeedMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(world->mOven->GetCookTime(), 1.6f);
    // The chef's script speed follows the ratio of new to base cook time: a base of 3.2 s would
    // halve it. The tolerance covers rounding between the script's numbers and float.
    EXPECT_NEAR(float(chef->GetGlobalNumber("gChefSpeed")), chefSpeed * 1.6f / base, 1e-3f);
}

// Runs with the preview setting that BeforeProfile makes, so ended levels leave lines in the
// metrics file.
class GameLevelOverMetrics : public GameLevelOver {
protected:
    bool WithMetrics() override { return true; }
};

TEST_F(GameLevelOverMetrics, FinishedAndQuitLevelsWriteOneLineEach) {
    gSettings->CreateNewUser("Ann");
    TGame* game = PlayLevel(1);
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    // Repeated types add up: the two "young" parties give the 2 in the expected line.
    game->RecordPartyType("teen_female_mom");
    game->RecordPartyType("young");
    game->RecordPartyType("young");
    game->RecordPartyType("bookworm");
    Score(game, 5);
    game->EnterLevelOver();
    std::vector<std::string> lines = MetricLines("LevelCompleteStory");
    ASSERT_EQ(lines.size(), 1u);
    // These values are checked by form only, an optional minus sign and six decimals. regex_match
    // must cover the whole value part, so a missing or extra field fails too.
    std::string const number = R"(-?\d+\.\d{6})";
    EXPECT_TRUE(std::regex_match(Value(lines[0]), std::regex("prehistoric, 1, " + number + ", " +
                                                             number + ", " + number +
                                                             ", 1, 5, 0, 2, 1, 0")))
        << lines[0];
    // The card's "quit" closes the game without a second line.
    for (int i = 0; i < 400 && Card()->mStage < TLevelOver::kFinished; ++i) {
        Step();
    }
    mTimer.Advance(100);
    Click(Card()->GetChildWindow("quit", -1));
    Send(TEvent::kIdle);
    // The line was written when the card opened, so leaving through the card must not count the
    // level again.
    EXPECT_EQ(MetricLines("LevelCompleteStory").size(), 1u);
    (void)world;
}

TEST_F(GameLevelOverMetrics, QuittingARunningLevelWritesEndKindTwo) {
    gSettings->CreateNewUser("Ann");
    TGame* game = PlayLevel(1);
    ASSERT_NE(game, nullptr);
    // With false, quitting writes no line, as the empty result below shows. The quit message and
    // QuitGame(true) then account for two lines between them.
    game->QuitGame(false);
    EXPECT_EQ(MetricLines("LevelCompleteStory").size(), 0u);
    TMessage message(TGame::kQuitGameMessage, "", nullptr);
    EXPECT_TRUE(game->OnMessage(&message));
    TMessage other(TGame::kQuitGameMessage + 1, "", nullptr);
    EXPECT_FALSE(game->OnMessage(&other));
    game->QuitGame(true);
    std::vector<std::string> lines = MetricLines("LevelCompleteStory");
    ASSERT_EQ(lines.size(), 2u);
    for (std::string const& line : lines) {
        // The 2 is the end kind; the zeros after it follow from a level in which nothing was
        // scored and no party was recorded.
        EXPECT_NE(Value(line).find(", 2, 0, 0, 0, 0, 0"), std::string::npos) << line;
    }

    // The pause screen's "quit" goes back to the screen that opened the game with one line.
    Lua("PauseGame(true)");
    // Builds the pause screen by hand but runs its real script in it, so the "quit" button clicked
    // below is the one players get.
    TModalWindow* pause = new TModalWindow();
    pause->SetName(TGame::kPauseScript);
    mManager->PushModal(pause);
    ASSERT_TRUE(mManager->RunScript(pause, TGame::kPauseScript));
    mTimer.Advance(100);
    Click(pause->GetChildWindow("quit", -1));
    Send(TEvent::kIdle);
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    // The two lines from the direct calls above are still in the file, so the pause screen added
    // exactly one.
    EXPECT_EQ(MetricLines("LevelCompleteStory").size(), 3u);
}

TEST_F(GameLevelOverMetrics, EndlessGameOverLogsAndWritesItsLayout) {
    gSettings->CreateNewUser("Ann");
    TGame* game = PlayLevel(0);
    ASSERT_NE(game, nullptr);
    // Endless mode is set after the level has been played in, which avoids the endless tutorial.
    // The restaurant is then selected by name, so the line does not depend on what the mode change
    // left current.
    gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    gSettings->SetCurrentRestaurantByName("prehistoric");
    // Five parties of four types: the last five numbers expected below, 1, 0, 1, 1 and 2, add up
    // to five, with the 2 for the repeated "kid".
    for (char const* type : {"young", "teen_male", "business", "kid", "kid"}) {
        game->RecordPartyType(type);
    }
    Score(game, 250);
    game->EnterGameOver();
    std::vector<std::string> lines = MetricLines("LevelCompleteEndless");
    ASSERT_EQ(lines.size(), 1u);
    std::string const number = R"(-?\d+\.\d{6})";
    EXPECT_TRUE(std::regex_match(Value(lines[0]),
                                 std::regex(R"(\d+, -?\d+, )" + number + ", " + number + ", " +
                                            number + ", 1, 250, 1, 0, 1, 1, 2")))
        << lines[0];
    // Local scores only (a preview build): logged, but never a new best to show.
    ASSERT_NE(Card(), nullptr);
    EXPECT_FALSE(Card()->mNewHighScore);
    // Shows that the score did reach the hiscore list, so the missing high score on the card does
    // not mean it was lost.
    EXPECT_EQ(gSettings->mHiscores->GetScoreCount(true), 1);
}

TEST_F(GameLevelOverMetrics, ATwoPlayerLevelNamesItsLevelByTheStringTable) {
    gSettings->CreateNewUser("Ann");
    TGame* game = PlayLevel(0);
    ASSERT_NE(game, nullptr);
    gSettings->SetMultiplayerLevelTestMode(true);
    // No "mplevel_duel" in the sheet: the table's placeholder stands for the title.
    gSettings->mOneOffLevelName = "levels/duel.xml";
    game->RecordEndOfGameMetric(-1);
    // Switched off before the checks, because a failing ASSERT leaves the test at once and would
    // skip it.
    gSettings->SetMultiplayerLevelTestMode(false);
    std::vector<std::string> lines = MetricLines("LevelCompleteMPPractice");
    ASSERT_EQ(lines.size(), 1u);
    // Asks the same string table for the text, so the test holds whatever the placeholder looks
    // like. The key is the level's file name without folder and extension, after "mplevel_".
    str placeholder = TPlatform::GetInstance()->GetStringTable()->GetString(
        "mplevel_duel", "", "", "", "", "");
    // This layout puts its texts in quotes, has an empty text in third place and ends with the
    // value passed to RecordEndOfGameMetric.
    EXPECT_EQ(Value(lines[0]),
              std::string("\"prehistoric\", \"") + placeholder.c_str() + "\", \"\", -1");
}

}  // namespace
