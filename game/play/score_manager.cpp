/*
 * Turns game events into score changes, floating texts and log lines. Scoring calls change the
 * counters in mState at once and add a bubble, while a tip becomes a coin whose points count only
 * when Update sees it land. Update ages and deletes the bubbles and coins, and Draw shows them,
 * the bubbles sharing one text graphic. StartLevel fixes the scores that penalties cannot go below
 * and that ResetLevel returns to. SaveState and RestoreState must go through the same records in
 * the same order.
 */
#include "play/score_manager.h"

#include <climits>
#include <cmath>
#include <vector>

#include "base/debug.h"
#include "files/file.h"
#include "files/string_table.h"
#include "files/xml_node.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/text_graphic.h"
#include "lua/lua_bind.h"
#include "people/tuning_values.h"
#include "platform/platform.h"
#include "play/event_logger.h"
#include "profile/settings.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

char const* const TScoreManager::kActionPointsFile = "config/actionpoints.xml";
char const* const TScoreManager::kBubbleFont = "assets/fonts/heading.mvec";
// Indexed by action number, like kActionKeys below, so a new action needs an entry at the same
// position in both. An empty string means that the action has no text line and its bubble shows
// the points alone.
char const* const TScoreManager::CHAIN_STRINGS[kNumActions] = {
    "",          "orderchain", "foodchain", "dessertchain", "disheschain",
    "checkchain", "",          "snackchain", "mopchain",    "",
    "",          "starstruck", "flirtbonus", "warmthbonus"};

char const* const TCoinFlip::kAnimation = "ui/coinflip.anm";

namespace {

// The keys of "config/actionpoints.xml" for actions 1 to 13.
char const* const kActionKeys[TScoreManager::kNumActions] = {
    nullptr, "ticket", "food",   "dessert",    "dishes", "check", "drinks",
    "snack", "mop",    "camera", "flowers", "starstruck", "flirt",  "warmth"};

TColor const kWhite(1, 1, 1, 1);
TColor const kRed(1, 0, 0, 1);
TColor const kGreen(0, 1, 0, 1);

// Guards the two-element arrays of mState; methods that index them by player check this first or
// rely on their caller having done so.
bool ValidPlayer(int player) { return player == 0 || player == 1; }

// Saturates instead of wrapping. It only helps if the caller did the arithmetic in long long,
// because an int sum would already have overflowed before it got here.
int Clamp(long long value) {
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// The localised text of a key with one argument; empty for an empty key.
str Localised(char const* key, str argument) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    if (!key || !*key || !table) {
        return str("");
    }
    return table->GetString(key, argument, "", "", "", "");
}

str Number(char const* format, int value) { return str::getFormatted(format, value); }

// Pops the value on top of the stack and stores it as a global. The name is pushed above the
// value, but lua_settable wants the key below it, hence the lua_insert. The stack ends one entry
// lower than it began.
void SetGlobal(lua_State* L, char const* name) {
    lua_checkstack(L, 2);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

}  // namespace

// ---- TScoreBubble ----

TScoreBubble::TScoreBubble(float x, float y, str text, TColor const& color, TTextGraphic* graphic)
    : mTextGraphic(graphic), mText(text) {
    mState.mX = x;
    mState.mY = y;
    mState.mColor = color;
}

// Moves first, then ages. With the default 100 pixels per second and 0.75 seconds, a plain bubble
// rises about 75 pixels. A bouncing one slows to a stop at 0.375 seconds, roughly 19 pixels up,
// then speeds up downwards and ends near where it started.
bool TScoreBubble::Update(float seconds) {
    TScoreBubbleState& s = mState;
    if (!s.mBounce) {
        s.mY -= s.mSpeed * seconds;
    } else {
        float half = s.mLife / 2;
        if (s.mElapsed < half) {
            s.mY -= (1 - s.mElapsed / half) * s.mSpeed * seconds;
        } else {
            s.mY += ((s.mElapsed - half) / half) * s.mSpeed * seconds;
        }
    }
    s.mElapsed += seconds;
    // The comparison is strict, so a bubble whose age equals its life exactly lasts for one more
    // update.
    return !(s.mElapsed > s.mLife);
}

void TScoreBubble::Draw() {
    if (!mTextGraphic) {
        return;
    }
    // Text and colour are set on every draw because the graphic is shared and still holds whatever
    // the previous bubble put there.
    mTextGraphic->SetText(str("<outline \"color=000000\" size=\"2\">") + mText + "</outline>");
    mTextGraphic->SetColor(mState.mColor);
    int x = static_cast<int>(mState.mX);
    int y = static_cast<int>(mState.mY);
    // The rectangle is 400 by 200, the size the manager creates the graphic with, and the
    // graphic's centring puts the text's middle on the bubble's position.
    mTextGraphic->Draw(TRect(x - 200, y - 100, x + 200, y + 100), 1.0f, 0, 1.0f,
                       boost::shared_ptr<TTexture>());
}

// ---- TCoinFlip ----

TCoinFlip::TCoinFlip(TCoinFlipState const& state) : mState(state) {
    // The sprite is not part of the state, so a coin rebuilt from a snapshot plays its animation
    // from the start while its flight goes on from the saved mElapsed.
    mSprite = TAnimatedSprite::Create(0);
    boost::shared_ptr<TAnimatedTexture> animation = TAnimatedTexture::Get(kAnimation, "", "");
    if (gSettings) {
        mSprite->SetClock(&gSettings->mGameClock);
    }
    if (animation) {
        mSprite->SetTexture(animation);
        mSprite->Play("DoAnim");
    }
}

// Height is worked out from the total elapsed time, not added up step by step, so the frame rate
// does not change the path. The coin is 20 pixels up at 0.125 seconds, 40 at 0.5, 30 at 0.75 and
// back down at 1.0. On the landing step mY is left as it was; the manager uses mLandX and mLandY
// from then on.
bool TCoinFlip::Update(float seconds) {
    TCoinFlipState& s = mState;
    s.mElapsed += seconds;
    if (s.mElapsed < 0.5f) {
        s.mY = s.mLandY - std::sqrt(2 * s.mElapsed) * 40;
    } else if (s.mElapsed < 1.0f) {
        float e = (s.mElapsed - 0.5f) * 2;
        s.mY = s.mLandY - (1 - e * e) * 40;
    }
    return s.mElapsed < 1.0f;
}

void TCoinFlip::Draw() {
    if (mSprite) {
        mSprite->Draw(TDrawSpec(TVec2(mState.mX, mState.mY), 1.0f, 1.0f, 0), -1);
    }
}

// ---- TScoreManager ----

TScoreManager::TScoreManager() : mBubbleText(nullptr) {
    RegisterScriptFunctions();
    ReadActionPoints();
    mBubbleText = TTextGraphic::Create("", 400, 200, TTextGraphic::kCenter |
                                       TTextGraphic::kVerticalCenter,
                                       kBubbleFont, 30, TColor(0, 0, 0, 1));
}

TScoreManager::~TScoreManager() {
    // The bubbles point at the shared graphic without owning it, so they go before it does.
    ClearLists();
    TTextGraphic::Destroy(mBubbleText);
    mBubbleText = nullptr;
}

void TScoreManager::RegisterScriptFunctions() {
    TPlatform* platform = TPlatform::GetInstance();
    TWindowManager* windows = platform ? platform->GetWindowManager() : nullptr;
    TWindowScript* script = windows ? windows->GetScript() : nullptr;
    // Without a window script the manager still works, but the two Lua functions are not bound;
    // nothing here tries again later.
    if (!script) {
        return;
    }
    lua_State* L = script->GetState();
    // Each push leaves one closure on the stack and the SetGlobal after it takes that closure off,
    // so the Lua stack is balanced on return.
    lua_pushdirectclosure(L, this, &TScoreManager::GetScore);
    SetGlobal(L, "GetScore");
    lua_pushdirectclosure(L, this, &TScoreManager::GetTablesServed);
    SetGlobal(L, "GetTablesServed");
}

// Fills the tuning part of mState. Whatever the file does not supply keeps its default: multiplier
// limit 4, chair bonus 100 and 0 points for an action. Absent values are counted and reported
// together in one line.
void TScoreManager::ReadActionPoints() {
    if (!TFile::Exists(kActionPointsFile)) {
        WriteDbg("Scoring: %s is missing, every action is worth 0 points", kActionPointsFile);
        return;
    }
    TXmlNode document;
    document.ParseFile(kActionPointsFile);
    TXmlNode* root = document.GetChild("dataroot");
    TXmlNode* points = root ? root->GetChild("actionpoints") : nullptr;
    if (!points) {
        WriteDbg("Scoring: %s has no \"dataroot\"/\"actionpoints\", every action is worth 0 "
                 "points",
                 kActionPointsFile);
        return;
    }
    int missing = 0;
    auto read = [points, &missing](char const* key, int* field) {
        TXmlNode* node = points->GetChild(key);
        if (node) {
            *field = ReadTuningInt(node->GetContent());
        } else {
            ++missing;
        }
    };
    read("maxChairBonusMultiplier", &mState.mMaxChairBonusMultiplier);
    read("baseChairBonus", &mState.mBaseChairBonus);
    // Starts at 1 because action 0 has a null key; it therefore stays worth 0 points.
    for (int action = 1; action < kNumActions; ++action) {
        read(kActionKeys[action], &mState.mActionPoints[action]);
    }
    if (missing) {
        WriteDbg("Scoring: %s lacks %d of its values, which keep their defaults",
                 kActionPointsFile, missing);
    }
}

// kNoLastAction equals kNumActions, one past the end of the table, so the range check makes it
// worth 0 like any other unknown number.
int TScoreManager::ActionPoints(int action) const {
    return action >= 0 && action < kNumActions ? mState.mActionPoints[action] : 0;
}

int TScoreManager::GetScore(int player) {
    return ValidPlayer(player) ? mState.mScore[player] : 0;
}

int TScoreManager::GetTablesServed(int player) {
    return ValidPlayer(player) ? mState.mTablesServed[player] : 0;
}

void TScoreManager::AddBubble(float x, float y, str text, TColor const& color, bool bounce) {
    TScoreBubble* bubble = new TScoreBubble(x, y, text, color, mBubbleText);
    bubble->mState.mBounce = bounce;
    mBubbles.push_back(bubble);
}

// Does not check the player, so callers must. The long long parameter widens the sum, which lets
// Clamp stop a score at the int limits.
void TScoreManager::AddPoints(int player, long long points) {
    mState.mScore[player] = Clamp(mState.mScore[player] + points);
}

void TScoreManager::LogLine(str text) {
    if (TEventLogger* logger = TEventLogger::GetInstance()) {
        logger->LogEvent(text);
    }
}

// Points are the action's value times the length of the player's chain. If food is worth 10, three
// in a row give 10, 20 and 30. The chain advances even when the action is worth nothing.
void TScoreManager::ScoreAction(int player, eScoreAction action, float x, float y) {
    if (!ValidPlayer(player)) {
        return;
    }
    int chain = 1;
    // Flowers, starstruck, flirt and warmth stand outside chains: they score once their value and
    // leave the stored chain alone. Food, food, flirt, food therefore makes the last food number 3
    // of its chain.
    if (action < kActionFlowers || action > kActionWarmth) {
        if (action != mState.mLastAction[player]) {
            mState.mLastAction[player] = action;
            // A different action starts at 1. After BreakChain has stored this same action with a
            // chain of 0, the other branch raises it to 1, so both ways lead to a first link.
            mState.mChain[player] = 1;
        } else if (mState.mChain[player] < INT_MAX) {
            ++mState.mChain[player];
        }
        chain = mState.mChain[player];
    }
    int points = Clamp(static_cast<long long>(chain) * ActionPoints(action));
    if (points > 0) {
        str text = Number("+ %d", points);
        char const* key = action >= 0 && action < kNumActions ? CHAIN_STRINGS[action] : "";
        // An action without a line of its own shows the points alone.
        if (chain >= 2 && *key) {
            // Only chaining actions get here, since the others keep a chain of 1. That is why
            // warmth has its own branch below.
            text += str("<br>") + Localised(key, Number("%d", chain));
        } else if (chain == 1 && action == kActionWarmth) {
            text += str("<br>") + Localised("warmthbonus", "");
        }
        AddBubble(x, y, text, kWhite);
        AddPoints(player, points);
    }
    // Outside the points test, so a table counts as served even if the check is worth 0.
    if (action == kActionCheck) {
        ++mState.mTablesServed[player];
    }
    LogLine(str::getFormatted("Score Action - player %d: %d - new score: %d", player,
                              static_cast<int>(action), mState.mScore[player]));
}

void TScoreManager::CountTableServed(int player) {
    if (ValidPlayer(player)) {
        ++mState.mTablesServed[player];
    }
}

// Scores the plain value and neither reads nor changes the chain, so it can come between two links
// without breaking them. Unlike ScoreAction, it does not count a table for a check.
void TScoreManager::ScoreNonChainingAction(int player, eScoreAction action, float x, float y) {
    if (!ValidPlayer(player)) {
        return;
    }
    int points = ActionPoints(action);
    if (points > 0) {
        str text = Number("+ %d", points);
        char const* key = action >= 0 && action < kNumActions ? CHAIN_STRINGS[action] : "";
        if (*key) {
            text += str("<br>") + Localised(key, "");
        }
        AddBubble(x, y, text, kWhite);
        AddPoints(player, points);
    }
    LogLine(str::getFormatted("Score Action - player %d: %d - new score: %d", player,
                              static_cast<int>(action), mState.mScore[player]));
}

void TScoreManager::BreakChain(int player, eScoreAction action) {
    if (!ValidPlayer(player)) {
        return;
    }
    // Naming the action already in progress keeps its chain. Any other action becomes the last one
    // with a chain of 0, so scoring it next gives a chain of 1.
    if (mState.mLastAction[player] != action) {
        mState.mChain[player] = 0;
        mState.mLastAction[player] = action;
    }
}

void TScoreManager::ChairBonus(int player, int chain, int colour, float x, float y) {
    if (!ValidPlayer(player)) {
        return;
    }
    // The limit caps the multiplier, not the chain passed in. With the defaults, a chain of 2
    // gives 200 points and a chain of 6 gives 4 times 100, or 400. A chain of 0 or less gives no
    // bubble and no points.
    int multiplier = chain < mState.mMaxChairBonusMultiplier ? chain
                                                             : mState.mMaxChairBonusMultiplier;
    int points = Clamp(static_cast<long long>(multiplier) * mState.mBaseChairBonus);
    if (points > 0) {
        static TColor const kChairColors[] = {TColor(1, 0, 0, 1), TColor(0, 0, 1, 1),
                                              TColor(0, 1, 0, 1), TColor(1, 1, 0, 1),
                                              TColor(1, 0, 1, 1)};
        // Indexes 0 to 4 choose red, blue, green, yellow and magenta; any other colour falls back
        // to white.
        TColor color = colour >= 0 && colour < 5 ? kChairColors[colour] : kWhite;
        str text = Number("+ %d!", points) + "<br>" + Localised("colorchain", Number("%d", multiplier));
        AddBubble(x, y, text, color);
        AddPoints(player, points);
    }
    LogLine(str::getFormatted("Chair Bonus - player %d: new score: %d", player,
                              mState.mScore[player]));
}

// The amount is added, so a penalty is passed as a negative number. No score is taken below its
// level-start value, and the penalty is counted even when nothing could be taken.
void TScoreManager::Penalize(int player, int amount, float x, float y) {
    // Only indexes above 1 are refused here, because a negative player is a valid request to
    // charge both.
    if (player > 1) {
        return;
    }
    bool sharing = gSettings && gSettings->MultiPlayerGame(true) &&
                   gSettings->mMultiplayerMode == 0;
    bool online = gSettings && gSettings->MultiPlayerGame(false);
    int before = mState.mScore[0];
    int* score = mState.mScore;
    int const* floor = mState.mLevelStartScore;

    if (player < 0) {
        for (int p = 0; p < 2; ++p) {
            // Integer division drops the odd point: -25 takes 12 from each player. What one
            // player's floor holds back is not charged to the other.
            score[p] = Clamp(static_cast<long long>(score[p]) + amount / 2);
            if (score[p] < floor[p]) {
                score[p] = floor[p];
            }
            ++mState.mPenaltyCount[p];
        }
        LogLine(str::getFormatted("Score Penalty - player %d: new scores: %d %d", player,
                                  score[0], score[1]));
    } else {
        long long overflow = 0;
        long long lowered = static_cast<long long>(score[player]) + amount;
        if (lowered < floor[player]) {
            // With a score of 130, a floor of 100 and an amount of -50, lowered is 80, so the
            // score stops at 100 and 20 is left as overflow.
            overflow = floor[player] - lowered;
            score[player] = floor[player];
        } else {
            score[player] = Clamp(lowered);
        }
        ++mState.mPenaltyCount[player];
        LogLine(str::getFormatted("Score Penalty - player %d: - new score: %d", player,
                                  score[player]));
        if (sharing && overflow > 0) {
            // What the penalized player could not pay comes off player 0, then player 1.
            for (int p = 0; p < 2 && overflow > 0; ++p) {
                // The penalized player is already at the floor, so that player's own turn passes
                // the overflow on unchanged. An overflow of 20 against a score of 110 with floor
                // 100 takes 10 and carries 10 on. Whatever remains after player 1 is dropped.
                long long left = static_cast<long long>(score[p]) - overflow;
                if (left < floor[p]) {
                    overflow = floor[p] - left;
                    score[p] = floor[p];
                    LogLine(str::getFormatted("Shared Penalty - player %d: - new score: %d",
                                              player, score[0]));
                } else {
                    score[p] = Clamp(left);
                    overflow = 0;
                }
            }
        }
    }

    long long change = static_cast<long long>(mState.mScore[0]) - before;
    // Compares player 0's score before and after, so a penalty of -50 that the floor cut to 30
    // shows as -30. If that score did not move, or online is set, the bubble shows the full
    // amount.
    int shown = change != 0 && !online ? Clamp(change) : amount;
    AddBubble(x, y, Number("%d", shown), kRed);
}

// Adds no points yet. They are paid in Update when the coin lands, so a coin removed by ClearLists
// before that pays nothing.
void TScoreManager::Tip(int player, int amount, float x, float y) {
    if (!ValidPlayer(player) || amount <= 0) {
        return;
    }
    TCoinFlip::TCoinFlipState state;
    state.mPlayer = player;
    state.mAmount = amount;
    state.mX = state.mLandX = x;
    state.mY = state.mLandY = y;
    state.mElapsed = 0;
    mCoins.push_back(new TCoinFlip(state));
}

void TScoreManager::Update(float seconds) {
    // The bubbles first: one that a coin makes below starts ageing at the next update, so a
    // step longer than a bubble's life does not end it before it is drawn.
    for (auto it = mBubbles.begin(); it != mBubbles.end();) {
        if ((*it)->Update(seconds)) {
            ++it;
            continue;
        }
        delete *it;
        it = mBubbles.erase(it);
    }
    for (auto it = mCoins.begin(); it != mCoins.end();) {
        TCoinFlip* coin = *it;
        if (coin->Update(seconds)) {
            ++it;
            continue;
        }
        TCoinFlip::TCoinFlipState const& s = coin->mState;
        // Appending to mBubbles is fine here because this loop walks mCoins. The bubble goes to
        // the landing point, as mY still holds the height of an earlier step.
        AddBubble(s.mLandX, s.mLandY, Number("+ %d!", s.mAmount), kGreen, true);
        // Tip accepts only valid players, but a coin restored from a snapshot carries whatever
        // index was recorded, so it is checked again before indexing.
        if (ValidPlayer(s.mPlayer)) {
            AddPoints(s.mPlayer, s.mAmount);
            LogLine(str::getFormatted("Tip - player %d: %d - new score: %d", s.mPlayer,
                                      s.mAmount, mState.mScore[s.mPlayer]));
        }
        // Comes last because s refers into the coin.
        delete coin;
        it = mCoins.erase(it);
    }
}

void TScoreManager::Draw() {
    for (TCoinFlip* coin : mCoins) {
        coin->Draw();
    }
    for (TScoreBubble* bubble : mBubbles) {
        bubble->Draw();
    }
}

// Scores carry over from level to level; only the per-level counters restart. Tips still in flight
// are discarded unpaid and are not in the new floors.
void TScoreManager::StartLevel() {
    for (int p = 0; p < 2; ++p) {
        mState.mLevelStartScore[p] = mState.mScore[p];
        mState.mTablesServed[p] = 0;
        mState.mPenaltyCount[p] = 0;
        mState.mChain[p] = 0;
        // This value matches no real action, so the first chaining action of the level begins a
        // new chain.
        mState.mLastAction[p] = kNoLastAction;
    }
    ClearLists();
}

void TScoreManager::ResetLevel() {
    for (int p = 0; p < 2; ++p) {
        // The floor itself is left unchanged, so a level can be reset repeatedly and returns to
        // the same score each time.
        mState.mScore[p] = mState.mLevelStartScore[p];
        mState.mTablesServed[p] = 0;
        mState.mPenaltyCount[p] = 0;
        mState.mChain[p] = 0;
        mState.mLastAction[p] = kNoLastAction;
    }
    ClearLists();
}

// The lists own their raw pointers, so each object is deleted before its list is emptied.
void TScoreManager::ClearLists() {
    for (TScoreBubble* bubble : mBubbles) {
        delete bubble;
    }
    mBubbles.clear();
    for (TCoinFlip* coin : mCoins) {
        delete coin;
    }
    mCoins.clear();
}

// The order is the manager's state, the coin count, the coin array, the bubble count, the bubble
// array and then one text per bubble. Arrays are written only when their count is above zero, and
// RestoreState relies on exactly that.
void TScoreManager::SaveState(TStateList& records) {
    SaveStateRecord(records, mState);

    int coins = static_cast<int>(mCoins.size());
    SaveStateRecord(records, coins);
    if (coins > 0) {
        std::vector<TCoinFlip::TCoinFlipState> states;
        states.reserve(mCoins.size());
        for (TCoinFlip* coin : mCoins) {
            states.push_back(coin->mState);
        }
        SaveStateArray(records, states.data(), static_cast<unsigned>(states.size()));
    }

    int bubbles = static_cast<int>(mBubbles.size());
    SaveStateRecord(records, bubbles);
    if (bubbles > 0) {
        std::vector<TScoreBubble::TScoreBubbleState> states;
        states.reserve(mBubbles.size());
        for (TScoreBubble* bubble : mBubbles) {
            states.push_back(bubble->mState);
        }
        SaveStateArray(records, states.data(), static_cast<unsigned>(states.size()));
        for (TScoreBubble* bubble : mBubbles) {
            char const* text = bubble->mText.c_str() ? bubble->mText.c_str() : "";
            // With its terminating zero.
            SaveStateArray(records, text, bubble->mText.length() + 1);
        }
    }
}

bool TScoreManager::RestoreState(TStateCursor& at) {
    // Everything is read and checked before anything changes.
    TStateCursor read = at;
    TScoreManagerState const* state = read.ReadOne<TScoreManagerState>();
    // A missing state record leaves coinCount null too, so the one test below covers both.
    int const* coinCount = state ? read.ReadOne<int>() : nullptr;
    if (!coinCount || *coinCount < 0) {
        WriteDbg("Scoring: the snapshot's score records are damaged, the score stays");
        return false;
    }
    TCoinFlip::TCoinFlipState const* coins = nullptr;
    if (*coinCount > 0) {
        unsigned n = 0;
        coins = read.ReadArray<TCoinFlip::TCoinFlipState>(&n);
        // The count is stored apart from the array, and the loops further down index by the count,
        // so the two have to agree.
        if (!coins || n != unsigned(*coinCount)) {
            WriteDbg("Scoring: the snapshot's coin records are damaged, the score stays");
            return false;
        }
    }
    int const* bubbleCount = read.ReadOne<int>();
    if (!bubbleCount || *bubbleCount < 0) {
        WriteDbg("Scoring: the snapshot's bubble records are damaged, the score stays");
        return false;
    }
    TScoreBubble::TScoreBubbleState const* bubbles = nullptr;
    std::vector<str> texts;
    if (*bubbleCount > 0) {
        unsigned n = 0;
        bubbles = read.ReadArray<TScoreBubble::TScoreBubbleState>(&n);
        if (!bubbles || n != unsigned(*bubbleCount)) {
            WriteDbg("Scoring: the snapshot's bubble records are damaged, the score stays");
            return false;
        }
        for (int i = 0; i < *bubbleCount; ++i) {
            unsigned length = 0;
            char const* text = read.ReadArray<char>(&length);
            if (!text) {
                WriteDbg("Scoring: the snapshot's bubble texts are damaged, the score stays");
                return false;
            }
            // Up to the terminating zero, never past the record.
            unsigned end = 0;
            while (end < length && text[end]) {
                ++end;
            }
            texts.push_back(str(text, end));
        }
    }

    // The tuning is part of this record, so the snapshot's action points and chair bonus replace
    // those read from the file.
    mState = *state;
    ClearLists();
    for (int i = 0; i < *coinCount; ++i) {
        mCoins.push_back(new TCoinFlip(coins[i]));
    }
    for (int i = 0; i < *bubbleCount; ++i) {
        // Position and colour passed here are placeholders that the next line overwrites. The text
        // and the graphic are given separately because the saved state holds neither.
        TScoreBubble* bubble = new TScoreBubble(0, 0, texts[size_t(i)], kWhite, mBubbleText);
        bubble->mState = bubbles[i];
        mBubbles.push_back(bubble);
    }
    // Moved only now, so that the caller goes on after the score records.
    at = read;
    return true;
}
