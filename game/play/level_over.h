// The level-over card. TLevelOver ("LevelOver") is the window "leveloverwin" of the level-over
// scripts: the game fills its texts, then its task counts up in stages: after a second the
// result's sound plays and the statistics fly in one after the other from fixed start points
// to where the script laid them out, the expert badge grows to full size when the level's
// expert score was reached, and last the buttons that lead on appear.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/anim_task.h"
#include "base/str.h"
#include "base/vec.h"
#include "lua/lua_bind.h"
#include "ui/window.h"

class TSound;

TWindow* TLevelOverDynamicCreate();

class TLevelOver : public TWindow, public TLuaBoundObject {
public:
    // Statistics fly this fast, in pixels per second.
    static constexpr float kFlightSpeed = 800.0f;
    // The count-up's fixed step, whatever time passed.
    static constexpr float kStepSeconds = 0.016f;
    static unsigned const kStepMs = 16;
    // The first statistic waits this long; the badge grows for this long of its double-speed
    // timer.
    static constexpr float kFirstDelay = 1.0f;
    static constexpr float kBadgeGrowth = 0.5f;
    static constexpr int kFinished = 7;

    TLevelOver();
    ~TLevelOver() override;

    static int ClassId();
    char const* GetTypeName() override { return "TLevelOver"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Draw() override {}
    using TWindow::Init;

    void SetWin(bool won, bool gameOver);
    void SetExpertMode(bool expert);
    void SetStats(str served, str lost, str level, str levelScore, str total, str money);
    void SetDescription(str text);
    void NewHighScore() { mNewHighScore = true; }
    bool GetUnlockedNewExpert() { return mUnlockedNewExpert; }

    void Update(float dt);
    // One step of the flight; true once the flying statistic is in place.
    bool TexTAnimatedSpriteRef(float dt);
    void TurnOnButtons();

    int mStage;
    bool mExpert;
    bool mWon;
    bool mGameOver;
    float mStageTimer;
    bool mNewHighScore;
    bool mUnlockedNewExpert;
    TWindow* mFlyingWindow;  // not owned
    float mPositionX, mPositionY;
    float mTargetX, mTargetY;
    TVec2 mDirection;
    boost::shared_ptr<TSound> mLoseSound;
    boost::shared_ptr<TSound> mWinSound;
    boost::shared_ptr<TSound> mExpertSound;

private:
    // Shows the named child and starts it flying in from (x, y).
    void FlyIn(char const* name, float x, float y);
};

// Drives the count-up every 16 ms of the platform timer; ends once it is finished. The task
// list of the level-over modal owns it, so it runs only while that modal is on top.
class TUpdateLevelOverTask : public TAnimTask {
public:
    explicit TUpdateLevelOverTask(TLevelOver* window);
    ~TUpdateLevelOverTask() override {}

    bool Animate() override;

    TLevelOver* mWindow;  // not owned
};
