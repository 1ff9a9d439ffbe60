// A two-player game on one machine, through a real game window on the demo's two-player
// shift, set up as the harness sets it up: the computer is player 1, dressed, tuned and named
// from the practice offers at the intro; it starts after the first seat or 30 s; clicks
// travel 128 ms ahead and nothing is kept for rollbacks; the result comes from the gains; the
// rematch builds a new world with stations from 0 and offers the rivals again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game_window_fixture.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "multiplayer/multiplayer.h"
#include "people/autopilot.h"
#include "people/yoz.h"
#include "play/event_manager.h"
#include "play/game_event.h"
#include "play/level_over.h"
#include "play/score_manager.h"
#include "people/party.h"
#include "sound/sound.h"
#include "stations/food_station.h"
#include "stations/table.h"
#include "stations/station.h"
#include "ui/text.h"

namespace {

char const kShift[] = "downloads/_default/mplevels/_default/quickshift.xml";
char const kTeamFloor[] = "downloads/_default/mplevels/_default/teamfloor.xml";
char const kChoicesScript[] = "scripts/careerchoices.lua";
char const kLevelOverScript[] = "scripts/mplevelover.lua";

class TwoPlayerLocal : public qztest::GameWindowTest {
protected:
    // Preview builds write the usage metrics.
    void BeforeProfile() override { TPlatform::SetConfig(TPlatform::kFirstPeek, "1"); }
    void SetUp() override {
        GameWindowTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mMultiplayer = TMultiplayer::CreateInstance();
        gSettings->CreateNewUser("Player");
        TSettings::SetDefaultGameSettings();
        gSettings->SetCurrentRestaurantByName("prehistoric");
        gSettings->SetOneOffLevelName(kShift);
        gSettings->SetCurrentLevel(0);
        gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
        gSettings->SetLevelMode(2);
        gSettings->mMultiplayerMode = 1;
        gSettings->SetMultiplayerLevelTestMode(true);
    }
    void TearDown() override {
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        TMultiplayer::Release();
        GameWindowTest::TearDown();
    }

    // The rivals' card comes on, the pick is taken, and the intro card comes on.
    void PickRival(int offer) {
        ASSERT_GE(StepUntilTop(kChoicesScript), 0) << "no rivals offered";
        for (int i = 0; i < 60; ++i) {
            Step();
        }
        Lua(("SelectCareerOffer(" + std::to_string(offer) + ")").c_str());
        Click(mManager->GetTopModalWindow()->GetChildWindow("choose", -1));
        ASSERT_GE(StepUntilTop(TGame::kMPIntroScript), 0) << "no two-player card";
    }
    void StartShift(int offer) {
        mGame = OpenGame();
        ASSERT_NE(mGame, nullptr);
        PickRival(offer);
        for (int i = 0; i < 60; ++i) {
            Step();
        }
        Click(mManager->GetTopModalWindow()->GetChildWindow("letsplay", -1));
        ASSERT_GE(StepUntilTop(TGame::kGameModalName), 0);
        for (int i = 0; i < 40 && World()->mGameState != TGame::kStatePlay; ++i) {
            Step();
        }
        ASSERT_EQ(World()->mGameState, TGame::kStatePlay);
    }
    TGameData* World() { return mGame->GetGameData(); }
    unsigned Clock() { return gSettings->mGameClock.GetTime(); }
    std::string Clothing(int slot) {
        str name, color;
        gSettings->GetOpponentClothing(slot, &name, &color, "(none)", "(none)");
        return S(name) + " " + S(color);
    }
    static std::string S(str const& s) { return s.c_str() ? s.c_str() : ""; }
    std::string LastMetricLine() {
        std::ifstream in(mRoot.Join("user") + "/" + "metrics.txt");
        std::string line, last;
        while (std::getline(in, line)) {
            last = line;
        }
        return last;
    }

    TMultiplayer* mMultiplayer = nullptr;
    TGame* mGame = nullptr;
};

TEST_F(TwoPlayerLocal, TheIntroDressesTunesAndNamesThePickedRival) {
    StartShift(1);
    TGameData* world = World();
    ASSERT_NE(world->mYoz[1], nullptr);
    ASSERT_NE(world->mAutoPilot[1], nullptr);
    EXPECT_EQ(world->mLevelManager->GetAIType(), 2) << "the computer plays the other waitress";
    // Rival b of the practice offers.
    EXPECT_FLOAT_EQ(world->mYoz[1]->mState.mBaseSpeed, 285.0f);
    EXPECT_FLOAT_EQ(world->mAutoPilot[1]->mReactionTime, 1.7f);
    EXPECT_FLOAT_EQ(world->mAutoPilot[1]->mChaining, 0.55f);
    EXPECT_FLOAT_EQ(world->mAutoPilot[1]->mDrinks, 0.5f);
    EXPECT_FLOAT_EQ(world->mAutoPilot[1]->mSeating, 0.55f);
    EXPECT_EQ(S(world->mAutoPilot[1]->mName), "Mira");
    EXPECT_EQ(S(mGame->GetUserName(true)), "Mira");
    EXPECT_EQ(Clothing(7), "yoz ");
    EXPECT_EQ(Clothing(2), "downloads/_default/paperdoll/yoz_top2/top2.anm plum");
    EXPECT_EQ(Clothing(5), "downloads/_default/paperdoll/yoz_hair5/hair5.anm auburn");
    EXPECT_TRUE(world->mYoz[1]->mState.mOpponentClothing) << "she wears the rival's clothes";
    EXPECT_FALSE(world->mYoz[0]->mState.mOpponentClothing);
    Picture("two_player_local_rival.png");
}

// The rivals' card: its hint names the choice of a rival, and each rival's name stands on its
// button's face on one line, clear of the face's round ends.
TEST_F(TwoPlayerLocal, TheRivalsCardNamesItsChoiceAndTheNamesFitTheirButtons) {
    mGame = OpenGame();
    ASSERT_NE(mGame, nullptr);
    ASSERT_GE(StepUntilTop(kChoicesScript), 0) << "no rivals offered";
    for (int i = 0; i < 60; ++i) {
        Step();
    }
    TWindow* card = mManager->GetTopModalWindow();
    TText* hint = TWindow::GetCast<TText>(card->GetChildWindow("hint", -1));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(S(hint->GetText()), LuaText("GetString('practiceopponenthint')"));
    EXPECT_NE(S(hint->GetText()), LuaText("GetString('CAREER_HINT')"));
    std::vector<TColor32> frame = Frame("two_player_rivals_card.png");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TWindow* offer = card->GetChildWindow(("offer" + std::to_string(i)).c_str(), -1);
        ASSERT_NE(offer, nullptr);
        TText* label = TWindow::GetCast<TText>(offer->GetChildWindow("label", -1));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetLineCount(), 1) << S(label->GetText());
        // The name's letters: what the face lacks without them.
        str const name = label->GetText();
        label->SetText("");
        std::vector<TColor32> bare = Frame();
        label->SetText(name);
        TRect face;
        offer->GetWindowRect(&face);
        int left = 800, right = -1, count = 0;
        for (int yy = face.top; yy < face.bottom; ++yy) {
            for (int xx = face.left; xx < face.right; ++xx) {
                TColor32 a = frame[size_t(yy) * 800 + size_t(xx)];
                TColor32 b = bare[size_t(yy) * 800 + size_t(xx)];
                if (std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) +
                        std::abs(a.Blue() - b.Blue()) > 30) {
                    left = std::min(left, xx);
                    right = std::max(right, xx);
                    ++count;
                }
            }
        }
        ASSERT_GT(count, 50);
        // The face's ends are half circles of its height: 12 pixels in, the letters are clear
        // of their curve.
        EXPECT_GE(left - face.left, 12) << face.left << " to " << face.right;
        EXPECT_GE(face.right - 1 - right, 12) << face.left << " to " << face.right;
    }
}

// Once the shift has closed, the closed sign slides in to its end and stands there whole,
// clear of the screen's left edge, beside the two-player HUD.
TEST_F(TwoPlayerLocal, TheClosedSignEndsWhollyOnTheScreen) {
    StartShift(0);
    TGameData* world = World();
    ASSERT_TRUE(world->mClosedSignTexture);
    int const h = int(world->mClosedSignTexture->GetHeight());
    float endX = 0, speed = 0;
    TRestaurantSettings::GetInstance()->GetClosedSignEnding(endX, speed);
    world->mLevelManager->mState.mPartiesCreated =
        uint16_t(world->mLevelManager->mState.mShiftCustomers);
    ASSERT_TRUE(world->mLevelManager->IsClosed());
    for (int i = 0; i < 200 && world->mState.mClosedSignPos.x != endX; ++i) {
        Step();
    }
    ASSERT_EQ(world->mState.mClosedSignPos.x, endX);
    TVec2 const end = world->mState.mClosedSignPos;
    // The columns of the sign's plum board, drawn where it stands.
    auto board = [&](std::vector<TColor32> const& frame, int x) {
        int left = 800, right = -1;
        int const top = int(end.y) - h / 2;
        for (int yy = std::max(top, 0); yy < std::min(top + h, 600); ++yy) {
            for (int xx = std::max(x - 100, 0); xx < std::min(x + 100, 800); ++xx) {
                TColor32 c = frame[size_t(yy) * 800 + size_t(xx)];
                if (std::abs(c.Red() - 122) < 12 && std::abs(c.Green() - 62) < 12 &&
                    std::abs(c.Blue() - 107) < 12) {
                    left = std::min(left, xx);
                    right = std::max(right, xx);
                }
            }
        }
        return std::make_pair(left, right);
    };
    auto atEnd = board(Frame("two_player_closed_sign.png"), int(end.x));
    world->mState.mClosedSignPos = TVec2(400, end.y);
    auto onTheFloor = board(Frame("two_player_closed_sign_floor.png"), 400);
    ASSERT_GT(onTheFloor.second, onTheFloor.first);
    EXPECT_EQ(atEnd.second - atEnd.first, onTheFloor.second - onTheFloor.first)
        << "the whole board is drawn";
    EXPECT_GE(atEnd.first, 8) << "its outline and its picture's margin are on the screen too";
}

TEST_F(TwoPlayerLocal, TheComputerWaitsThirtySecondsWhenNobodySeats) {
    StartShift(0);
    TAutoPilot* rival = World()->mAutoPilot[1];
    // 29.9 s of play by frame steps: the rival has not looked at the floor yet.
    while (World()->mState.mStateTime < 29.9f) {
        Step();
    }
    EXPECT_FALSE(World()->mState.mOpponentStarted);
    EXPECT_EQ(rival->mTimer, 0.0f) << "the computer played before its start";
    for (int i = 0; i < 20; ++i) {
        Step();
    }
    EXPECT_GT(rival->mTimer, 0.0f) << "the computer did not start after 30 s";
}

TEST_F(TwoPlayerLocal, ALocalClickTravels128MsAheadAndNothingIsKeptForRollbacks) {
    StartShift(0);
    for (int i = 0; i < 30; ++i) {
        Step();
    }
    // A point on a station: the first that one of them takes.
    TGameData* world = World();
    std::vector<IStation*> stations(world->mStations.begin(), world->mStations.end());
    stations.insert(stations.end(), world->mFoodStations.begin(), world->mFoodStations.end());
    TPoint hit(-1, -1);
    uint8_t detail = 0;
    for (int y = 0; y < 600 && hit.x < 0; y += 4) {
        for (int x = 0; x < 800 && hit.x < 0; x += 4) {
            for (IStation* station : stations) {
                if (station->HitTest(0, TPoint(x, y), nullptr, &detail)) {
                    hit = TPoint(x, y);
                    break;
                }
            }
        }
    }
    ASSERT_GE(hit.x, 0) << "no station takes a click";
    unsigned const clock = Clock();
    ASSERT_TRUE(mGame->CheckStationClicks(hit));
    TEventManager& events = mGame->mEventManager;
    ASSERT_FALSE(events.Pending().empty());
    TGameEvent const& click = events.Pending().back();
    EXPECT_EQ(click.mType, uint32_t(TGameEvent::kStationClick));
    EXPECT_EQ(click.mTime, clock + 128);
    EXPECT_EQ(click.mPlayer, 0);
    EXPECT_TRUE(click.mIsLocal);
    // Play on past several snapshot times: none is taken off line, and gone parties may be
    // deleted at once.
    for (int i = 0; i < 100; ++i) {
        Step();
    }
    EXPECT_EQ(events.GetSafeDeleteTime(), Clock());
    EXPECT_EQ(events.mSnapShots.size(), 0u);
    EXPECT_TRUE(events.mPlayed.empty()) << "played events are kept only online";
}

// The result from the level's gains, as the game-over step gives it: the winner's id (0 for a
// draw) to the multiplayer object and the end kind to the practice metric.
TEST_F(TwoPlayerLocal, TheResultComesFromTheGainsAndEqualGainsAreADraw) {
    StartShift(0);
    TScoreManager* scores = World()->mScoreManager;
    struct {
        int start0, score0, start1, score1;
        int result;
    } const cases[] = {
        {100, 700, 0, 500, TGame::kEndWon},    // gains 600 and 500
        {0, 300, 0, 400, TGame::kEndLost},     // 300 and 400
        {200, 600, 100, 500, TGame::kEndDraw}, // 400 and 400: scores differ, gains do not
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.result);
        scores->mState.mLevelStartScore[0] = c.start0;
        scores->mState.mScore[0] = c.score0;
        scores->mState.mLevelStartScore[1] = c.start1;
        scores->mState.mScore[1] = c.score1;
        EXPECT_EQ(mGame->DecideTwoPlayerResult(), c.result);
        EXPECT_TRUE(mMultiplayer->IsGameOver());
    }

    // The whole step: the two-player card on top, the metric with the result.
    scores->mState.mLevelStartScore[0] = scores->mState.mLevelStartScore[1] = 0;
    scores->mState.mScore[0] = 250;
    scores->mState.mScore[1] = 250;
    mGame->EnterGameOver();
    EXPECT_EQ(TopName(), kLevelOverScript);
    EXPECT_EQ(World()->mGameState, TGame::kStateLevelOverOpen);
    std::string line = LastMetricLine();
    EXPECT_EQ(line.rfind("\"LevelCompleteMPPractice\",", 0), 0u) << line;
    EXPECT_NE(line.find("\"Quick Shift\""), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 4), ", -1") << line;
    for (int i = 0; i < 120; ++i) {
        Step();
    }
    TWindow* card = mManager->GetTopModalWindow();
    EXPECT_TRUE(Shown(card->GetChildWindow("rematch", -1)));
    EXPECT_TRUE(Shown(card->GetChildWindow("quit", -1)));
    EXPECT_TRUE(Shown(card->GetChildWindow("tryagain", -1))) << "off line it offers a new try";
    EXPECT_FALSE(Shown(card->GetChildWindow("accept", -1)));
    Picture("two_player_local_draw.png");

    // The card's count-in sounds the result: the win sound only for the higher gain; a
    // loss, a draw and a team game's end, whatever the gains, sound the loss.
    // The sounds play on the dummy driver.
    ASSERT_TRUE(mPlatform->InitSound());
    struct {
        int score0, score1, mode;
        bool win;
    } const sounds[] = {
        {600, 500, 1, true}, {300, 400, 1, false}, {400, 400, 1, false}, {600, 500, 0, false},
    };
    for (auto const& c : sounds) {
        SCOPED_TRACE(std::to_string(c.score0) + " " + std::to_string(c.score1) + " mode " +
                     std::to_string(c.mode));
        mManager->PopModal(kLevelOverScript);
        mManager->ClearDestroyedWindows();
        gSettings->mMultiplayerMode = c.mode;
        scores->mState.mScore[0] = c.score0;
        scores->mState.mScore[1] = c.score1;
        mGame->EnterGameOver();
        ASSERT_EQ(TopName(), kLevelOverScript);
        TLevelOver* over = TWindow::GetCast<TLevelOver>(
            mManager->GetTopModalWindow()->GetChildWindow("leveloverwin", -1));
        ASSERT_TRUE(over);
        ASSERT_TRUE(over->mWinSound && over->mLoseSound);
        over->mWinSound->Kill();
        over->mLoseSound->Kill();
        for (int i = 0; i < 200 && over->mStage == 0; ++i) {
            Step();
        }
        ASSERT_EQ(over->mStage, 1);
        // Kill reports whether the sound had an instance, and ends it.
        EXPECT_EQ(over->mWinSound->Kill(), c.win);
        EXPECT_EQ(over->mLoseSound->Kill(), !c.win);
    }
    gSettings->mMultiplayerMode = 1;
}

// A team game on the demo's team level with the computer on both waitresses: one combined
// score on the team panel throughout, the team's stars on the lives icons, and the game's end
// with the team's text, all within a minute of game time.
TEST_F(TwoPlayerLocal, ATeamGamePlaysOnTheTeamPanelToTheTeamsEnd) {
    auto const wall = std::chrono::steady_clock::now();
    gSettings->SetOneOffLevelName(kTeamFloor);
    gSettings->mMultiplayerMode = 0;
    mData->mRandom.Seed(97);
    gSettings->mRandom.Seed(97);
    StartShift(0);
    mGame->mAutopilot = true;
    TWindow* hud = mGame->GetChildWindow("gameui", -1);
    ASSERT_TRUE(hud);
    TText* score = TWindow::GetCast<TText>(hud->GetChildWindow("scoreval1", -1));
    ASSERT_TRUE(score);
    EXPECT_EQ(hud->GetChildWindow("scoreval2", -1), nullptr) << "the team panel has one score";
    TScoreManager* scores = World()->mScoreManager;
    int const stars = World()->mState.mStars;
    EXPECT_EQ(stars, 3);
    auto gain = [scores](int player) {
        return scores->mState.mScore[player] - scores->mState.mLevelStartScore[player];
    };
    auto icons = [hud]() {
        int shown = 0;
        for (int i = 0; i < 5; ++i) {
            shown += Shown(hud->GetChildWindow(("livesicon_" + std::to_string(i)).c_str(), -1));
        }
        return shown;
    };
    EXPECT_EQ(icons(), stars);

    // Nothing is drawn while the minute plays; the card is pictured at the end.
    mManager->SetDrawSuspended(true);
    unsigned const start = Clock();
    int wrongScores = 0, wrongStars = 0, steps = 0, fewestStars = stars;
    while (Clock() - start < 60000 && TopName() == TGame::kGameModalName &&
           !World()->mState.mLevelEnded) {
        Step();
        ++steps;
        wrongScores += S(score->GetText()) != std::to_string(gain(0) + gain(1));
        int const left = World()->mState.mStars;
        fewestStars = std::min(fewestStars, left);
        // The last star blinks.
        wrongStars += left != 1 && icons() != left;
        if (steps == 1000) {
            Picture("two_player_team_panel.png");
        }
    }
    EXPECT_EQ(wrongScores, 0) << "of " << steps << " steps";
    EXPECT_EQ(wrongStars, 0) << "of " << steps << " steps";
    // Both waitresses served; the walk-outs' penalties, shared, may take one's gain to 0.
    EXPECT_GT(scores->mState.mTablesServed[0], 0);
    EXPECT_GT(scores->mState.mTablesServed[1], 0);
    EXPECT_GT(gain(0) + gain(1), 0);
    EXPECT_LT(fewestStars, stars) << "the team lost stars";
    ASSERT_TRUE(World()->mState.mLevelEnded) << "the team game did not end within 60 s";
    std::printf("the team game ended after %.1f s of game time\n", (Clock() - start) / 1000.0);
    ASSERT_GE(StepUntilTop(kLevelOverScript, 400), 0);
    TWindow* card = mManager->GetTopModalWindow();
    TText* done = TWindow::GetCast<TText>(card->GetChildWindow("mpdone", -1));
    ASSERT_TRUE(done);
    EXPECT_NE(S(done->GetText()).find("Great teamwork!"), std::string::npos) << S(done->GetText());
    for (int i = 0; i < 120; ++i) {
        Step();
    }
    mManager->SetDrawSuspended(false);
    Picture("two_player_team_over.png");
    double const seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    std::printf("the team game took %.1f s of wall time\n", seconds);
    EXPECT_LT(seconds, 60.0);
}

TEST_F(TwoPlayerLocal, TheRematchNumbersStationsFromZeroAndOffersTheRivalsAgain) {
    StartShift(2);
    int const firstStation = World()->mStations.front()->GetStationId();
    World()->mScoreManager->mState.mScore[0] = 900;
    mGame->EnterGameOver();
    ASSERT_EQ(TopName(), kLevelOverScript);
    for (int i = 0; i < 120; ++i) {
        Step();
    }
    IStation::mStationIdCounter = 700;
    Click(mManager->GetTopModalWindow()->GetChildWindow("rematch", -1));
    ASSERT_EQ(TopName(), TGame::kGameModalName) << "the rematch closes the level-over card";
    EXPECT_EQ(World()->mStations.front()->GetStationId(), firstStation)
        << "the new world numbers its stations from 0 again";
    PickRival(0);
    EXPECT_EQ(S(World()->mAutoPilot[1]->mName), "Ula");
}

// The other waitress's seat events (here the computer's, online the partner's) go through the
// same rules as the player's: a party too big for the table or a table of the other zone
// sends the party back to the line; a shared table or one of her own zone seats it.
TEST_F(TwoPlayerLocal, TheOtherPlayersSeatsAreRefusedOrTakenByTheSeatingRules) {
    StartShift(0);
    TGameData* world = World();
    for (int i = 0; i < 2000 && world->mLine.size() < 2; ++i) {
        Step();
    }
    ASSERT_GE(world->mLine.size(), 2u) << "two parties did not come";
    world->mLevelManager->SetTableType(1);
    // The shift's tables seat 4, 2, 4, 2 and 4: any party fits at a four-seat one.
    std::vector<TTable*> fours, twos;
    for (TTable* table : world->mTables) {
        (table->GetSeatCount() == 4 ? fours : twos).push_back(table);
    }
    ASSERT_EQ(fours.size(), 3u);
    ASSERT_FALSE(twos.empty());
    TTable* small = twos[0];
    TTable* theirs = fours[0];
    TTable* shared = fours[1];
    TTable* hers = fours[2];
    for (TTable* table : world->mTables) {
        table->mState.mZoned = 1;
        table->mState.mZone = -1;
    }
    small->SetSeatRange(0, 0);
    theirs->mState.mZone = 0;
    hers->mState.mZone = 1;
    struct {
        TTable* table;
        bool seated;
    } const cases[] = {{small, false}, {theirs, false}, {shared, true}, {hers, true}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.table == small ? "too few seats" : c.table == theirs ? "the other zone"
                     : c.table == shared                                   ? "a shared table"
                                                                           : "her own zone");
        TParty* party = world->mLine.front();
        size_t const waiting = world->mLine.size();
        world->HandleSeatParty(1, party->mState.mId, c.table->GetStationId(), 0);
        EXPECT_EQ(c.table->mParty == party, c.seated);
        EXPECT_EQ(world->mLine.size(), c.seated ? waiting - 1 : waiting);
        if (!c.seated) {
            EXPECT_EQ(world->mLine.front(), party) << "the refused party is back in its place";
        }
    }
    world->mLevelManager->SetTableType(0);
}

}  // namespace
