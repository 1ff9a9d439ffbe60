// The score of both players of a level: points for served actions, chains of the same action,
// the colour bonus of chairs, penalties that never take a score below its level-start value,
// and tips that fly up as coins and count when they land. Every change shows a floating
// bubble; every change is logged. The whole state goes into level snapshots.
#pragma once

#include <list>

#include <boost/shared_ptr.hpp>

#include "base/color.h"
#include "base/str.h"
#include "lua/lua_bind.h"
#include "play/state_buffer.h"

class TAnimatedSprite;
class TTextGraphic;

// A floating text: rises, or with the bounce flag rises and falls, for its life.
class TScoreBubble {
public:
    // The snapshot record: x to the colour.
    struct TScoreBubbleState {
        float mX = 0;
        float mY = 0;
        float mSpeed = 100.0f;  // pixels per second
        float mElapsed = 0;     // seconds
        float mLife = 0.75f;    // seconds
        bool mBounce = false;
        TColor mColor{1, 1, 1, 1};
    };

    TScoreBubble(float x, float y, str text, TColor const& color, TTextGraphic* graphic);

    // False once the bubble has outlived its life.
    bool Update(float seconds);
    void Draw();

    TScoreBubbleState mState;
    // The score manager's, shared by every bubble.
    TTextGraphic* mTextGraphic;
    str mText;
};

// A tip on its way: a spinning coin that jumps up from where it was given and lands there.
class TCoinFlip {
public:
    // The snapshot record: the player to the landing point.
    struct TCoinFlipState {
        int mPlayer = 0;
        int mAmount = 0;
        float mX = 0;
        float mY = 0;
        float mElapsed = 0;  // seconds
        float mLandX = 0;
        float mLandY = 0;
    };

    static char const* const kAnimation;

    // A fresh sprite playing the coin animation on the game clock.
    explicit TCoinFlip(TCoinFlipState const& state);

    // False once the coin has landed.
    bool Update(float seconds);
    void Draw();

    boost::shared_ptr<TAnimatedSprite> mSprite;
    TCoinFlipState mState;
};

class TScoreManager : public TLuaBoundObject {
public:
    enum eScoreAction : int {
        kActionNone = 0,
        kActionTicket = 1,
        kActionFood = 2,
        kActionDessert = 3,
        kActionDishes = 4,
        kActionCheck = 5,
        kActionDrinks = 6,
        kActionSnack = 7,
        kActionMop = 8,
        kActionCamera = 9,
        kActionFlowers = 10,
        kActionStarstruck = 11,
        kActionFlirt = 12,
        kActionWarmth = 13,
        kNumActions = 14,
        kNoLastAction = 14,
    };

    static char const* const kActionPointsFile;
    static char const* const kBubbleFont;
    // The string-table key of each action's bubble line.
    static char const* const CHAIN_STRINGS[kNumActions];

    // The snapshot record of the counters and the tuning.
    struct TScoreManagerState {
        int mScore[2] = {0, 0};
        int mLevelStartScore[2] = {0, 0};
        int mTablesServed[2] = {0, 0};
        int mPenaltyCount[2] = {0, 0};
        int mLastAction[2] = {kNoLastAction, kNoLastAction};
        int mChain[2] = {0, 0};
        int mMaxChairBonusMultiplier = 4;
        int mBaseChairBonus = 100;
        int mActionPoints[kNumActions] = {};
    };

    // Binds "GetScore" and "GetTablesServed" to this manager and reads the action points.
    TScoreManager();
    virtual ~TScoreManager();
    TScoreManager(TScoreManager const&) = delete;
    TScoreManager& operator=(TScoreManager const&) = delete;

    // Players are 0 and 1; any other index reads 0.
    int GetScore(int player);
    int GetTablesServed(int player);
    // A check collected without the waitress's action (the phone's bus boy): counted as a
    // table served, no points.
    void CountTableServed(int player);

    void ScoreAction(int player, eScoreAction action, float x, float y);
    void ScoreNonChainingAction(int player, eScoreAction action, float x, float y);
    void BreakChain(int player, eScoreAction action);
    void ChairBonus(int player, int chain, int colour, float x, float y);
    // A negative player splits the amount between both.
    void Penalize(int player, int amount, float x, float y);
    void Tip(int player, int amount, float x, float y);

    void Update(float seconds);
    // Coins, then bubbles.
    void Draw();

    // The present scores become the level's floors.
    void StartLevel();
    // Back to the level's start: its points are taken back.
    void ResetLevel();
    void ClearLists();

    virtual void SaveState(TStateList& records);
    // False, with nothing changed, when the records are not the ones SaveState writes.
    virtual bool RestoreState(TStateCursor& at);

    TScoreManagerState mState;
    TTextGraphic* mBubbleText;
    std::list<TScoreBubble*> mBubbles;
    std::list<TCoinFlip*> mCoins;

private:
    void ReadActionPoints();
    void RegisterScriptFunctions();
    int ActionPoints(int action) const;
    void AddBubble(float x, float y, str text, TColor const& color, bool bounce = false);
    void AddPoints(int player, long long points);
    void LogLine(str text);
};
