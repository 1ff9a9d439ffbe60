// TGameUI ("GameUI"): the in-game HUD, the game window's child "gameui". For each level it
// builds its panel "uihud" by one Lua function of the game screen's script and then, fed by
// the game window on every tick, shows the scores, the goal, the level, open or closed, the
// lives, the names and head shots, the day timer and one gauge: the goal meter of a
// single-player level or the needle of a duel. Window pointers belong to the window tree.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "base/vec.h"
#include "play/draw_rules.h"
#include "ui/window.h"

class TAnimatedSprite;
class TGameData;
class TText;
class TTexture;
class TWindowStyle;

TWindow* TGameUIDynamicCreate();

class TGameUI : public TWindow {
public:
    static int const kLivesIcons = 5;
    // A full turn of the level clock: the restaurant closes.
    static constexpr float kFullClock = 6.2831855f;

    TGameUI();
    ~TGameUI() override;

    static int ClassId();
    char const* GetTypeName() override { return "TGameUI"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    void Draw() override;
    void PostDraw() override;

    void SetupForLevel(bool twoPlayer, bool endlessStyle, bool hasOpponent, TGameData* world);
    // dt in seconds, level 0-based, clock the level clock in radians.
    void Update(float dt, int score1, int score2, int goal, int expert, int level, int lives,
                float clock);
    void SetNames(str name1, str name2);
    void SetHeadShots(boost::shared_ptr<TTexture> head1, boost::shared_ptr<TTexture> head2);

    boost::shared_ptr<TAnimatedSprite> mTimerSprite;
    TVec2 mTimerPosition;
    boost::shared_ptr<TTexture> mNeedleImage;
    bool mNeedleShown;
    TVec2 mNeedlePosition;
    TVec2 mNeedlePivot;
    float mNeedleRange;
    float mNeedleAngle;
    float mNeedleTarget;
    float mNeedleSpeed;
    bool mSidesSwapped;
    bool mCombinedScore;
    boost::shared_ptr<TTexture> mGoalBarImage;
    boost::shared_ptr<TTexture> mExpertBarImage;
    bool mMeterShown;
    DrawRules::TGoalMeter mMeter;
    TVec2 mMeterPosition;
    TVec2 mMeterPivot;
    float mStartAngle;
    float mEndAngle;
    float mMeterSpeed;
    int mPreviousGoal;
    int mCurrentGoal;
    int mFullMeter;
    float mClockAngle;
    bool mTimerShown;
    TText* mScoreText1;
    TText* mNameText1;
    TText* mScoreText2;
    TText* mNameText2;
    TText* mGoalText;
    TText* mLevelText;
    TText* mOpenText;
    TWindow* mHeadWindow1;
    TWindow* mHeadWindow2;
    boost::shared_ptr<TTexture> mHeadShot1;
    boost::shared_ptr<TTexture> mHeadShot2;
    TGameData* mWorld;
    TWindow* mLivesIcons[kLivesIcons];

private:
    void FindPanelWindows();
    void SetPanelPictures(bool mirror, char const* const avatar[2], char const* const score[2],
                          char const* const meter[2]);
};
