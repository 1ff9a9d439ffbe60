// The score manager on a scratch asset folder without art: its tuning, chains, bonuses,
// penalties with their floors and sharing, tips that count when their coin lands, bubbles,
// the level start and reset, and its Lua globals. Time is stepped by hand.
#include "play/score_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lua/lua_compat.h"
#include "play_fixture.h"
#include "support/test_support.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

using Action = TScoreManager::eScoreAction;

// Counts overlapping matches too, since each search resumes one character after the last hit: "aa"
// in "aaa" gives 2.
int Count(std::string const& text, std::string const& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Fixture for the score tests. They read and write the manager's public state directly and pass
// time by calling Update with chosen steps, so no test waits on a real clock.
class ScoreManager : public qztest::PlayTest {
protected:
    // The tuning file has to be written before the manager is built, because the constructor is
    // what reads it. The caller owns the result, and a fresh manager starts without chains,
    // bubbles or coins from an earlier case.
    std::unique_ptr<TScoreManager> Make() {
        WriteActionPoints();
        return std::unique_ptr<TScoreManager>(new TScoreManager());
    }
    // Writes the scores and their floors straight into the state, so the setup leaves no bubble,
    // chain or penalty count behind. The floor is the level start score, below which Penalize does
    // not take a player.
    static void SetScores(TScoreManager& m, int s0, int s1, int floor0, int floor1) {
        m.mState.mScore[0] = s0;
        m.mState.mScore[1] = s1;
        m.mState.mLevelStartScore[0] = floor0;
        m.mState.mLevelStartScore[1] = floor1;
    }
};

TEST_F(ScoreManager, TheDemoTuningGivesEveryActionPoints) {
    std::string demo =
        qztest::ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/assets/config/actionpoints.xml");
    ASSERT_FALSE(demo.empty());
    WriteActionPoints(demo);
    // Tuning problems are reported on stderr while the manager is being constructed, so the
    // capture has to surround the constructor.
    testing::internal::CaptureStderr();
    TScoreManager manager;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "Scoring:"), 0) << err;
    EXPECT_EQ(manager.mState.mActionPoints[0], 0);
    // The loop starts at 1 because action 0 stands for no action and is worth 0 points, as checked
    // just above.
    for (int action = 1; action < TScoreManager::kNumActions; ++action) {
        EXPECT_GT(manager.mState.mActionPoints[action], 0) << "action " << action;
    }
    EXPECT_GT(manager.mState.mMaxChairBonusMultiplier, 0);
    EXPECT_GT(manager.mState.mBaseChairBonus, 0);
}

TEST_F(ScoreManager, MissingOrPartialTuningKeepsTheDefaultsAndSaysSoOnce) {
    struct TCase {
        char const* name;
        char const* file;  // null: none (the first case)
        int ticket;
        int food;
    } const cases[] = {
        {"missing", nullptr, 0, 0},
        {"no actionpoints", "<dataroot><points><ticket>5</ticket></points></dataroot>", 0, 0},
        {"no dataroot", "<actionpoints><ticket>5</ticket></actionpoints>", 0, 0},
        {"partial", "<dataroot><actionpoints><ticket> 12abc</ticket></actionpoints></dataroot>",
         12, 0},
    };
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // A file written by one case stays for the next, so the case without a file works only as
        // the first row.
        if (c.file) {
            WriteActionPoints(c.file);
        }
        testing::internal::CaptureStderr();
        TScoreManager manager;
        std::string err = testing::internal::GetCapturedStderr();
        // One line is expected however many entries are absent: the partial file lacks nearly
        // every action and still gives a single report.
        EXPECT_EQ(Count(err, "Scoring:"), 1) << err;
        // In the partial case " 12abc" reads as 12: the leading blank is skipped and reading stops
        // at the first character that is not a digit.
        EXPECT_EQ(manager.mState.mActionPoints[1], c.ticket);
        EXPECT_EQ(manager.mState.mActionPoints[2], c.food);
        EXPECT_EQ(manager.mState.mActionPoints[13], 0);
        // The two chair bonus values fall back to 4 and 100 rather than to zero, so colour matches
        // still pay when the tuning is absent.
        EXPECT_EQ(manager.mState.mMaxChairBonusMultiplier, 4);
        EXPECT_EQ(manager.mState.mBaseChairBonus, 100);
        // Zero points: no bubble, but the chain and the check still count.
        manager.ScoreAction(0, TScoreManager::kActionCheck, 0, 0);
        EXPECT_TRUE(manager.mBubbles.empty());
        EXPECT_EQ(manager.GetTablesServed(0), 1);
        EXPECT_EQ(manager.mState.mChain[0], 1);
    }
}

// One call and the points it must add to player 0.
struct TStep {
    // Selects the call the step makes: ScoreAction, ScoreNonChainingAction or BreakChain. A break
    // adds no points itself, so its row carries 0 and its effect shows in the steps after it.
    enum { kScore, kNonChain, kBreak } kind;
    Action action;
    int points;
};

// An action pays its base points times the length of its chain, so a 10 point ticket gives 10, 20,
// then 30. A different chaining action starts again at 1. Actions 10 to 13 pay their base and
// leave the chain as it was: food, four kinds of extras, then food again still pays 2 x 20 = 40.
TEST_F(ScoreManager, ChainsMultiplyRepeatedActions) {
    using S = TScoreManager;
    struct TCase {
        char const* name;
        std::vector<TStep> steps;
    } const cases[] = {
        {"three in a row",
         {{TStep::kScore, S::kActionTicket, 10}, {TStep::kScore, S::kActionTicket, 20},
          {TStep::kScore, S::kActionTicket, 30}}},
        {"another action restarts the chain",
         {{TStep::kScore, S::kActionTicket, 10}, {TStep::kScore, S::kActionFood, 20},
          {TStep::kScore, S::kActionTicket, 10}}},
        {"actions 10 to 13 leave the chain alone",
         {{TStep::kScore, S::kActionFood, 20}, {TStep::kScore, S::kActionFlowers, 100},
          {TStep::kScore, S::kActionStarstruck, 110}, {TStep::kScore, S::kActionFlirt, 120},
          {TStep::kScore, S::kActionWarmth, 130}, {TStep::kScore, S::kActionWarmth, 130},
          {TStep::kScore, S::kActionFood, 40}}},
        {"a high chair (action 0) counts as another action",
         {{TStep::kScore, S::kActionTicket, 10}, {TStep::kScore, S::kActionNone, 0},
          {TStep::kScore, S::kActionTicket, 10}}},
        {"breaking with the last action keeps the chain",
         {{TStep::kScore, S::kActionTicket, 10}, {TStep::kBreak, S::kActionTicket, 0},
          {TStep::kScore, S::kActionTicket, 20}}},
        {"breaking with another action starts every action at 1",
         {{TStep::kScore, S::kActionTicket, 10}, {TStep::kBreak, S::kActionFood, 0},
          {TStep::kScore, S::kActionFood, 20}, {TStep::kScore, S::kActionFood, 40}}},
        {"breaking then the old action",
         {{TStep::kScore, S::kActionDishes, 40}, {TStep::kScore, S::kActionDishes, 80},
          {TStep::kBreak, S::kActionMop, 0}, {TStep::kScore, S::kActionDishes, 40}}},
        {"actions outside chains score plainly and keep the chain",
         {{TStep::kScore, S::kActionTicket, 10}, {TStep::kNonChain, S::kActionFood, 20},
          {TStep::kNonChain, S::kActionFood, 20}, {TStep::kScore, S::kActionTicket, 20}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own manager, or the chain and score left by the previous one would
        // change its first step.
        std::unique_ptr<TScoreManager> m = Make();
        int expected = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            TStep const& step = c.steps[i];
            if (step.kind == TStep::kScore) {
                m->ScoreAction(0, step.action, 0, 0);
            } else if (step.kind == TStep::kNonChain) {
                m->ScoreNonChainingAction(0, step.action, 0, 0);
            } else {
                m->BreakChain(0, step.action);
            }
            // The expected total is cumulative and compared after every step, so a failure names
            // the first step that paid wrongly.
            expected += step.points;
            EXPECT_EQ(m->GetScore(0), expected) << "after step " << i;
        }
        EXPECT_EQ(m->GetScore(1), 0);
    }
}

// The chain line appears from the second repeat on, so a first ticket reads "+ 10" alone. Which
// line a bubble gets also depends on the call: flirting through ScoreAction shows bare points,
// while ScoreNonChainingAction adds "Sweet talk!". Switching player 1 from drinks to checks
// restarts the chain, hence 50 and then 100.
TEST_F(ScoreManager, BubbleTextsCarryTheChainLine) {
    using S = TScoreManager;
    std::unique_ptr<TScoreManager> m = Make();
    m->ScoreAction(0, S::kActionTicket, 100, 200);
    m->ScoreAction(0, S::kActionTicket, 0, 0);
    m->ScoreAction(0, S::kActionWarmth, 0, 0);
    m->ScoreAction(0, S::kActionFlirt, 0, 0);
    m->ScoreNonChainingAction(0, S::kActionFlirt, 0, 0);
    m->ScoreNonChainingAction(0, S::kActionFlowers, 0, 0);
    m->ScoreAction(1, S::kActionDrinks, 0, 0);
    m->ScoreAction(1, S::kActionDrinks, 0, 0);
    m->ScoreAction(1, S::kActionCheck, 0, 0);
    m->ScoreAction(1, S::kActionCheck, 0, 0);
    EXPECT_EQ(Texts(*m), (std::vector<std::string>{
                             "+ 10", "+ 20<br>Order chain x2", "+ 130<br>Warm and cosy!",
                             "+ 120", "+ 120<br>Sweet talk!", "+ 100",
                             // Drinks have no line of their own: the points alone.
                             "+ 60", "+ 120", "+ 50", "+ 100<br>Check chain x2"}));
    TScoreBubble const* first = m->mBubbles.front();
    EXPECT_EQ(first->mState.mX, 100);
    EXPECT_EQ(first->mState.mY, 200);
    // With components of at most 1, a sum of 3 can only be white.
    EXPECT_EQ(first->mState.mColor.r + first->mState.mColor.g + first->mState.mColor.b, 3);
    // Both checks of player 1 count as tables served, though the second was a chained one. Player
    // 0 scored other actions and stays at 0.
    EXPECT_EQ(m->GetTablesServed(1), 2);
    EXPECT_EQ(m->GetTablesServed(0), 0);
    EXPECT_EQ(m->GetScore(1), 60 + 120 + 50 + 100);
}

// The bonus is 100 times the colour chain, with the multiplier capped at 4: a chain of 3 pays 300,
// a chain of 6 pays 400 and its text says x4. A chain of zero or less gives neither points nor a
// bubble. Colours outside 0 to 4, negative ones included, fall back to white text.
TEST_F(ScoreManager, ChairBonusGrowsWithTheColourChainUpToItsCap) {
    struct TCase {
        int chain;
        int colour;
        int points;
        char const* text;
        TColor color;
    } const cases[] = {
        {1, 0, 100, "+ 100!<br>Colour match x1", TColor(1, 0, 0, 1)},
        {2, 1, 200, "+ 200!<br>Colour match x2", TColor(0, 0, 1, 1)},
        {4, 2, 400, "+ 400!<br>Colour match x4", TColor(0, 1, 0, 1)},
        {6, 3, 400, "+ 400!<br>Colour match x4", TColor(1, 1, 0, 1)},
        {3, 4, 300, "+ 300!<br>Colour match x3", TColor(1, 0, 1, 1)},
        {3, 5, 300, "+ 300!<br>Colour match x3", TColor(1, 1, 1, 1)},
        {3, -2, 300, "+ 300!<br>Colour match x3", TColor(1, 1, 1, 1)},
        {0, 0, 0, nullptr, TColor()},
        {-3, 0, 0, nullptr, TColor()},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE("chain " + std::to_string(c.chain) + " colour " + std::to_string(c.colour));
        std::unique_ptr<TScoreManager> m = Make();
        m->ChairBonus(1, c.chain, c.colour, 10, 20);
        EXPECT_EQ(m->GetScore(1), c.points);
        // Rows without a text are those that must pay nothing, so there is no bubble whose text or
        // colour could be compared.
        if (!c.text) {
            EXPECT_TRUE(m->mBubbles.empty());
            continue;
        }
        ASSERT_EQ(m->mBubbles.size(), 1u);
        EXPECT_EQ(Texts(*m)[0], c.text);
        TColor got = m->mBubbles.front()->mState.mColor;
        EXPECT_EQ(got.r, c.color.r);
        EXPECT_EQ(got.g, c.color.g);
        EXPECT_EQ(got.b, c.color.b);
    }
}

// A team game passes on what the penalized player cannot pay. With scores 100 and 50 and a floor
// of 40 for player 1, a penalty of 30 takes 10 from player 1 and the other 20 from player 0. In
// the rows played on one machine, the bubble shows what player 0 really lost, or the full amount
// when player 0 lost nothing. The online row shows the full amount although player 0 paid 20.
TEST_F(ScoreManager, PenaltiesStopAtTheFloorAndShareOnlyInATeamGame) {
    enum eGame { kSingle, kLocalTeam, kLocalShift, kOnlineTeam };
    struct TCase {
        char const* name;
        eGame game;
        int player;
        int amount;
        // Scores before, floors, and scores after the penalty, each indexed by player.
        int start[2];
        int floor[2];
        int after[2];
        char const* bubble;
    } const cases[] = {
        {"a plain penalty", kSingle, 0, -30, {100, 0}, {0, 0}, {70, 0}, "-30"},
        {"stopped by the floor", kSingle, 0, -50, {100, 0}, {80, 0}, {80, 0}, "-20"},
        {"player 1: the bubble shows the amount", kSingle, 1, -50, {100, 90}, {0, 0}, {100, 40},
         "-50"},
        {"both players, an odd amount halves toward zero", kSingle, -1, -25, {100, 50}, {0, 0},
         {88, 38}, "-12"},
        {"any negative player means both", kSingle, -5, -7, {10, 10}, {0, 0}, {7, 7}, "-3"},
        {"both players at their floors", kSingle, -1, -25, {10, 10}, {5, 0}, {5, 0}, "-5"},
        {"no sharing alone", kSingle, 1, -100, {60, 50}, {0, 40}, {60, 40}, "-100"},
        {"sharing takes the rest from player 0", kLocalTeam, 1, -30, {100, 50}, {0, 40},
         {80, 40}, "-20"},
        {"sharing never goes below player 0's floor", kLocalTeam, 1, -100, {60, 50}, {10, 40},
         {10, 40}, "-50"},
        {"sharing when player 0 is penalized", kLocalTeam, 0, -100, {60, 50}, {0, 0}, {0, 10},
         "-60"},
        {"no sharing in a shift game", kLocalShift, 1, -100, {60, 50}, {0, 40}, {60, 40},
         "-100"},
        {"online the bubble shows the amount", kOnlineTeam, 1, -30, {100, 50}, {0, 40},
         {80, 40}, "-30"},
        {"a player above 1 changes nothing", kSingle, 2, -30, {100, 50}, {0, 0}, {100, 50},
         nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Three settings make up the kind of game: online or not, two players on one machine, and
        // mode 1 for a shift game against 0 for a team game. Every row sets all three, so none
        // inherits from the row before.
        gSettings->SetMultiplayer(c.game == kOnlineTeam ? "multi" : "single");
        gSettings->SetMultiplayerLevelTestMode(c.game == kLocalTeam || c.game == kLocalShift);
        gSettings->mMultiplayerMode = c.game == kLocalShift ? 1 : 0;
        std::unique_ptr<TScoreManager> m = Make();
        SetScores(*m, c.start[0], c.start[1], c.floor[0], c.floor[1]);
        m->Penalize(c.player, c.amount, 5, 6);
        EXPECT_EQ(m->GetScore(0), c.after[0]);
        EXPECT_EQ(m->GetScore(1), c.after[1]);
        if (!c.bubble) {
            EXPECT_TRUE(m->mBubbles.empty());
            // A penalty for a player that does not exist must not be counted either.
            EXPECT_EQ(m->mState.mPenaltyCount[0] + m->mState.mPenaltyCount[1], 0);
            continue;
        }
        ASSERT_EQ(m->mBubbles.size(), 1u);
        EXPECT_EQ(Texts(*m)[0], c.bubble);
        TColor red = m->mBubbles.front()->mState.mColor;
        // The sum of 1 together with a red component of 1 means pure red.
        EXPECT_EQ(red.r + red.g + red.b, 1);
        EXPECT_EQ(red.r, 1);
        // A negative player penalizes both and counts twice in total. A shared penalty counts
        // once, even when the other player pays part of it.
        int counted = c.player < 0 ? 2 : 1;
        EXPECT_EQ(m->mState.mPenaltyCount[0] + m->mState.mPenaltyCount[1], counted);
    }
    // gSettings is global, so the switches go back to a single player game whichever kind the last
    // row used.
    gSettings->SetMultiplayer("single");
    gSettings->SetMultiplayerLevelTestMode(false);
}

// Penalize is left out of the loop because a negative player is meaningful there and stands for
// both players.
TEST_F(ScoreManager, PlayersOtherThanZeroAndOneReadZeroAndChangeNothing) {
    std::unique_ptr<TScoreManager> m = Make();
    SetScores(*m, 5, 6, 0, 0);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign is applied.
    for (int player : {-1, 2, 1000, -2147483647 - 1}) {
        m->ScoreAction(player, TScoreManager::kActionTicket, 0, 0);
        m->ScoreNonChainingAction(player, TScoreManager::kActionFlirt, 0, 0);
        m->BreakChain(player, TScoreManager::kActionFood);
        m->ChairBonus(player, 3, 0, 0, 0);
        m->Tip(player, 50, 0, 0);
        EXPECT_EQ(m->GetScore(player), 0);
        EXPECT_EQ(m->GetTablesServed(player), 0);
    }
    // Shows that a bad player index did not end up in player 0's slot: its chain record is still
    // untouched after all the calls.
    EXPECT_EQ(m->mState.mLastAction[0], TScoreManager::kNoLastAction);
    // Actions outside the table are worth nothing and read nothing beyond it.
    m->ScoreAction(0, Action(99), 0, 0);
    m->ScoreNonChainingAction(1, Action(-3), 0, 0);
    // Both scores are still those given by SetScores, so neither the bad players nor the bad
    // actions added anything.
    EXPECT_EQ(m->GetScore(0), 5);
    EXPECT_EQ(m->GetScore(1), 6);
    EXPECT_TRUE(m->mBubbles.empty());
    EXPECT_TRUE(m->mCoins.empty());
}

// Tip only launches a coin. The points and the green bubble come from the Update that brings the
// coin's age to one second, so 0.999 s pays nothing and a further 0.001 s pays the 25.
TEST_F(ScoreManager, ATipCountsOnlyWhenItsCoinLands) {
    struct TCase {
        char const* name;
        std::vector<float> steps;
        size_t landsAfter;  // steps; 0: not within them
    } const cases[] = {
        {"quarter seconds", {0.25f, 0.25f, 0.25f, 0.25f}, 4},
        {"just before a second", {0.5f, 0.499f}, 0},
        {"a second exactly", {0.999f, 0.001f}, 2},
        // The bubble a coin makes starts ageing at the next update: a step longer than its
        // life leaves it for the next draw.
        {"one second", {1.0f}, 1},
        {"one long step", {3.0f}, 1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TScoreManager> m = Make();
        m->Tip(1, 25, 300, 400);
        ASSERT_EQ(m->mCoins.size(), 1u);
        EXPECT_TRUE(m->mBubbles.empty());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            m->Update(c.steps[i]);
            // The index starts at 0 while landsAfter counts steps from 1: with landsAfter 4 the
            // coin has landed from i = 3 on. Zero means it is still in the air at the end.
            bool landed = c.landsAfter != 0 && i + 1 >= c.landsAfter;
            EXPECT_EQ(m->GetScore(1), landed ? 25 : 0) << "after step " << i;
            EXPECT_EQ(m->mCoins.size(), landed ? 0u : 1u);
        }
        if (c.landsAfter) {
            ASSERT_EQ(m->mBubbles.size(), 1u);
            TScoreBubble const* bubble = m->mBubbles.front();
            EXPECT_EQ(bubble->mText, str("+ 25!"));
            EXPECT_TRUE(bubble->mState.mBounce);
            EXPECT_EQ(bubble->mState.mColor.g, 1);
            EXPECT_EQ(bubble->mState.mColor.r + bubble->mState.mColor.b, 0);
            EXPECT_EQ(bubble->mState.mX, 300);
            EXPECT_EQ(bubble->mState.mY, 400);
            EXPECT_EQ(bubble->mState.mElapsed, 0) << "not aged by the update that made it";
            // Its life then runs from the next update on.
            m->Update(0.5f);
            // A bubble lives 0.75 s, so it survives the first half second and is gone after the
            // second.
            EXPECT_EQ(m->mBubbles.size(), 1u);
            m->Update(0.5f);
            EXPECT_TRUE(m->mBubbles.empty());
        } else {
            EXPECT_TRUE(m->mBubbles.empty());
        }
    }
    std::unique_ptr<TScoreManager> m = Make();
    // Tips of zero or less launch no coin, so a tip cannot lower a score.
    m->Tip(0, 0, 0, 0);
    m->Tip(0, -5, 0, 0);
    EXPECT_TRUE(m->mCoins.empty());
}

// The height is 40 px times a curve over the coin's one second. The first half rises as the square
// root of 2t; the second falls as 1 - (2t - 1)^2. At 0.875 s that gives 1 - 0.75^2 = 0.4375, or
// 17.5 px above the start.
TEST_F(ScoreManager, CoinsJumpAndFallBackToWhereTheyWereGiven) {
    std::unique_ptr<TScoreManager> m = Make();
    m->Tip(0, 10, 300, 400);
    // This pointer belongs to the manager's list. It stays usable here because the steps add up to
    // 0.875 s, short of the landing that removes the coin.
    TCoinFlip* coin = m->mCoins.front();
    struct TPoint {
        // Time added by this step, not the age reached: the four rows stand at 0.125, 0.5, 0.75
        // and 0.875 s.
        float step;
        float y;
    } const path[] = {
        {0.125f, 400 - 20},  // sqrt(2 x 0.125) x 40
        {0.375f, 400 - 40},  // the top at half a second
        {0.25f, 400 - 30},   // (1 - 0.5^2) x 40
        {0.125f, 400 - 17.5f},
    };
    for (auto const& p : path) {
        m->Update(p.step);
        EXPECT_NEAR(coin->mState.mY, p.y, 1e-3);
        EXPECT_EQ(coin->mState.mX, 300);
    }
}

TEST_F(ScoreManager, BubblesRiseOrBounceForTheirLife) {
    std::unique_ptr<TScoreManager> m = Make();
    m->ScoreAction(0, TScoreManager::kActionTicket, 0, 500);
    TScoreBubble* rising = m->mBubbles.front();
    // Built outside the manager and updated by hand, since ScoreAction makes rising bubbles and a
    // bouncing one would otherwise need a tip to land first.
    TScoreBubble bouncing(0, 500, "b", TColor(0, 1, 0, 1), nullptr);
    bouncing.mState.mBounce = true;
    // Steps of 1/8 s; the bounce rule takes the elapsed time before each step.
    float const bounceY[] = {487.5f, 479.16667f, 475.0f, 475.0f, 479.16667f, 487.5f};
    // The bounce starts upward at 100 px/s, slows to a stop at 0.375 s, half its life, and then
    // falls back at the mirrored speed. The step from 0.125 s moves 100 x (1 - 0.125 / 0.375) x
    // 0.125 = 8.33 px up, from 487.5 to 479.17. The step taken at 0.375 s does not move it, which
    // is why 475 appears twice.
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(bouncing.Update(0.125f));
        EXPECT_NEAR(bouncing.mState.mY, bounceY[i], 1e-3) << "step " << i;
    }
    // Update returns false once the life is exceeded. The sixth step reached exactly 0.75 s and
    // still returned true; the seventh goes past it.
    EXPECT_FALSE(bouncing.Update(0.125f));

    m->Update(0.25f);
    // A rising bubble climbs at a steady 100 px/s: 25 px in a quarter second, from 500 to 475.
    EXPECT_FLOAT_EQ(rising->mState.mY, 475);
    m->Update(0.25f);
    m->Update(0.25f);
    // Alive at its life exactly, gone once past it.
    ASSERT_EQ(m->mBubbles.size(), 1u);
    // Last use of the pointer, because the next update removes the bubble from the manager's list.
    EXPECT_FLOAT_EQ(rising->mState.mY, 425);
    m->Update(0.001f);
    EXPECT_TRUE(m->mBubbles.empty());
}

TEST_F(ScoreManager, StartAndResetSetTheFloorsAndTakeTheLevelBack) {
    std::unique_ptr<TScoreManager> m = Make();
    SetScores(*m, 500, 300, 0, 0);
    // Takes the current scores, 500 and 300, as the floors for penalties and as the scores
    // ResetLevel returns to.
    m->StartLevel();
    m->ScoreAction(0, TScoreManager::kActionCheck, 0, 0);
    m->ScoreAction(1, TScoreManager::kActionFood, 0, 0);
    m->Penalize(0, -10, 0, 0);
    m->Tip(0, 5, 0, 0);
    // 500 plus 50 for the check minus the 10 penalty. The tip of 5 is missing because no Update
    // has let its coin land.
    EXPECT_EQ(m->GetScore(0), 540);
    m->Penalize(0, -1000, 0, 0);
    EXPECT_EQ(m->GetScore(0), 500);

    m->ResetLevel();
    EXPECT_EQ(m->GetScore(0), 500);
    // Player 1 loses the 20 points earned for food since StartLevel and is back at 300.
    EXPECT_EQ(m->GetScore(1), 300);
    EXPECT_EQ(m->GetTablesServed(0), 0);
    EXPECT_EQ(m->mState.mPenaltyCount[0], 0);
    EXPECT_EQ(m->mState.mLastAction[1], TScoreManager::kNoLastAction);
    EXPECT_EQ(m->mState.mChain[1], 0);
    EXPECT_TRUE(m->mBubbles.empty());
    // The coin still in the air is dropped as well, so a tip from the abandoned try cannot pay
    // into the next one.
    EXPECT_TRUE(m->mCoins.empty());

    // Pays 20 and not 40, since the reset also forgot the food chain from before. The second
    // StartLevel then raises the floor to 320.
    m->ScoreAction(1, TScoreManager::kActionFood, 0, 0);
    m->StartLevel();
    EXPECT_EQ(m->mState.mLevelStartScore[1], 320);
    m->Penalize(1, -1000, 0, 0);
    EXPECT_EQ(m->GetScore(1), 320);
    m->Tip(1, 5, 0, 0);
    // Clearing the lists discards the coin without paying it. The two second update below would
    // have landed it, yet the score stays at 320.
    m->ClearLists();
    EXPECT_TRUE(m->mBubbles.empty());
    EXPECT_TRUE(m->mCoins.empty());
    m->Update(2.0f);
    EXPECT_EQ(m->GetScore(1), 320);
}

// Runs the text in the window script and reads back one global, so L has to be that same script's
// state. A value that is not a number comes back as -999, which keeps it apart from a genuine 0.
// The pop leaves the Lua stack as it was found.
double LuaNumber(lua_State* L, char const* text, char const* global) {
    TWindowScript* script = TPlatform::GetInstance()->GetWindowManager()->GetScript();
    script->DoLuaString(text, -1, 0);
    lua_getglobal(L, global);
    double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -999;
    lua_pop(L, 1);
    return value;
}

// The Lua functions follow the manager constructed last. When that one is destroyed they read 0
// and do not return to the first manager, although it is still alive with 11 points.
TEST_F(ScoreManager, TheLuaGlobalsReadTheLatestManagerAndNothingOnceItIsGone) {
    lua_State* L = Platform()->GetWindowManager()->GetScript()->GetState();
    std::unique_ptr<TScoreManager> first = Make();
    SetScores(*first, 11, 12, 0, 0);
    first->mState.mTablesServed[1] = 3;
    EXPECT_EQ(LuaNumber(L, "v = GetScore(0)", "v"), 11);
    EXPECT_EQ(LuaNumber(L, "v = GetScore(1)", "v"), 12);
    EXPECT_EQ(LuaNumber(L, "v = GetTablesServed(1)", "v"), 3);
    EXPECT_EQ(LuaNumber(L, "v = GetScore(2)", "v"), 0);
    EXPECT_EQ(LuaNumber(L, "v = GetTablesServed(-1)", "v"), 0);
    EXPECT_EQ(LuaNumber(L, "v = GetScore('x')", "v"), 11);  // a string reads as 0

    std::unique_ptr<TScoreManager> second = Make();
    SetScores(*second, 21, 22, 0, 0);
    EXPECT_EQ(LuaNumber(L, "v = GetScore(0)", "v"), 21);
    second.reset();
    // Keeps whatever the calls print without a manager out of the test output; the text is
    // discarded unchecked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(LuaNumber(L, "v = GetScore(0)", "v"), 0);
    EXPECT_EQ(LuaNumber(L, "v = GetTablesServed(1)", "v"), 0);
    testing::internal::GetCapturedStderr();
}

}  // namespace
