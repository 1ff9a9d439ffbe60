/*
 * Presents the result of a finished level as a small state machine. The setters fill the texts and
 * hide what is to appear later, so they belong before the count-up starts. A task given to the top
 * modal window calls Update with a fixed time step. The middle stages wait for the statistic in
 * flight to land and then launch the next, sharing one flying window with its position, target and
 * direction. The last stage turns on the buttons, which ends the task.
 */
#include "play/level_over.h"

#include <cmath>

#include "base/debug.h"
#include "platform/platform.h"
#include "play/window_slide.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "ui/image.h"
#include "ui/modal_window.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

// Where the statistics start their flights.
constexpr float kRightStartX = 400.0f;
constexpr float kLeftStartX = 50.0f;
constexpr float kStartY = 250.0f;
constexpr int kSoundEffect = 1000;

TWindowManager* Manager() { return TWindowManager::GetInstance(); }

void Repaint() {
    if (TWindowManager* manager = Manager()) {
        manager->InvalidateScreen();
    }
}

// Accepts null, so the result of a child lookup can be passed straight in and a child the script
// lacks is skipped.
void Show(TWindow* window, bool on) {
    if (!window) {
        return;
    }
    unsigned flags = window->GetFlags();
    window->SetFlags(on ? flags | TWindow::kWindowEnabled : flags & ~TWindow::kWindowEnabled);
    Repaint();
}

void PlaySound(boost::shared_ptr<TSound> const& sound) {
    if (sound) {
        sound->Play(false);
    }
}

bool EndlessMode() {
    return gSettings && gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode;
}

// One axis of the flight: moves toward the target, never past it.
void Step(float* position, float target, float delta) {
    if (*position == target) {
        return;
    }
    // Passing the target flips the sign of the distance left: at 100 with target 110 and delta 13
    // it goes from 10 to -3, and the position snaps to 110. A zero delta snaps too, otherwise that
    // axis could never arrive and the stage would hang.
    float before = target - *position;
    *position += delta;
    float after = target - *position;
    if (delta == 0.0f || (before > 0.0f) != (after > 0.0f) || after == 0.0f) {
        *position = target;
    }
}

}  // namespace

TWindow* TLevelOverDynamicCreate() { return new TLevelOver(); }

int TLevelOver::ClassId() {
    static int const sId = qzNewWindowClassId(&TLevelOverDynamicCreate);
    return sId;
}

TLevelOver::TLevelOver()
    : mStage(0),
      mExpert(false),
      mWon(false),
      mGameOver(false),
      mStageTimer(0.0f),
      mNewHighScore(false),
      mUnlockedNewExpert(false),
      mFlyingWindow(nullptr),
      mPositionX(0.0f),
      mPositionY(0.0f),
      mTargetX(0.0f),
      mTargetY(0.0f),
      mDirection(0.0f, 0.0f) {
    // The modal must already be on top when this window is created, since its task list runs the
    // count-up.
    TWindowManager* manager = Manager();
    TModalWindow* top =
        manager ? TWindow::GetCast<TModalWindow>(manager->GetTopModalWindow()) : nullptr;
    if (top) {
        top->AdoptTask(new TUpdateLevelOverTask(this));
    } else {
        WriteDbg("The level-over window has no modal window to count up in");
    }
    mLoseSound = TSound::Get("audio/sfx/level_lose.ogg", true, kSoundEffect);
    mWinSound = TSound::Get("audio/sfx/level_win.ogg", true, kSoundEffect);
    mExpertSound = TSound::Get("audio/sfx/expert.ogg", true, kSoundEffect);
    if (TWindowScript* script = manager ? manager->GetScript() : nullptr) {
        // The binding dies with this window; a newer level-over window takes the name over.
        lua_State* L = script->GetState();
        // Two slots hold the name and the closure, and lua_settable pops both, so the script's
        // stack is left as it was.
        lua_checkstack(L, 2);
        lua_pushstring(L, "GetUnlockedNewExpert");
        lua_pushdirectclosure(L, this, &TLevelOver::GetUnlockedNewExpert);
        lua_settable(L, LUA_GLOBALSINDEX);
    }
}

TLevelOver::~TLevelOver() {
    mLoseSound.reset();
    mWinSound.reset();
    mExpertSound.reset();
}

// Hides the figures of the other outcome, and the buttons until TurnOnButtons. The stored mWon
// later picks the sound and the buttons.
void TLevelOver::SetWin(bool won, bool gameOver) {
    mWon = won;
    mGameOver = gameOver;
    Show(GetChildWindow(won ? "yozlose" : "yozwin", -1), false);
    // The customer beside her cheers or mourns with her.
    Show(GetChildWindow(won ? "customerlose" : "customerwin", -1), false);
    for (char const* name : {"continue", "tryagain", "highscorebutton", "highscoretext", "quit"}) {
        Show(GetChildWindow(name, -1), false);
    }
}

void TLevelOver::SetExpertMode(bool expert) {
    mExpert = expert;
    Show(GetChildWindow("expert", -1), false);
    Show(GetChildWindow("experttext", -1), false);
}

// The table points at the by-value parameters, which live until the return. The level stays
// visible because no stage brings it in.
void TLevelOver::SetStats(str served, str lost, str level, str levelScore, str total,
                          str money) {
    struct TField {
        char const* name;
        str const* text;
        bool hide;
    } const fields[] = {
        {"served", &served, true},   {"lost", &lost, true},      {"levelscore", &levelScore, true},
        {"levelmoney", &money, true}, {"score", &total, true},   {"level", &level, false},
    };
    for (TField const& field : fields) {
        TWindow* window = GetChildWindow(field.name, -1);
        if (TText* text = TWindow::GetCast<TText>(window)) {
            text->SetText(*field.text);
        }
        if (field.hide) {
            Show(window, false);
        }
    }
    if (EndlessMode()) {
        for (char const* name : {"levelscorestr", "levelmoneystr"}) {
            TWindow* window = GetChildWindow(name, -1);
            if (TText* text = TWindow::GetCast<TText>(window)) {
                text->SetText(levelScore);
            }
            Show(window, false);
        }
    }
}

void TLevelOver::SetDescription(str text) {
    if (TText* info = TWindow::GetCast<TText>(GetChildWindow("levelinfo", -1))) {
        info->SetText(text);
    }
}

// The target must be read before the window is moved, because its layout position is lost once
// SetWindowPos puts it at the start. A missing child leaves mFlyingWindow null, which counts as
// landed on the next tick, so the stages go on without it.
void TLevelOver::FlyIn(char const* name, float x, float y) {
    mFlyingWindow = GetChildWindow(name, -1);
    if (!mFlyingWindow) {
        return;
    }
    Show(mFlyingWindow, true);
    mTargetX = float(TWindowSlide::CurrentLeft(mFlyingWindow));
    mTargetY = float(TWindowSlide::CurrentTop(mFlyingWindow));
    mFlyingWindow->SetWindowPos(int(x), int(y));
    mPositionX = x;
    mPositionY = y;
    float dx = mTargetX - x;
    float dy = mTargetY - y;
    float length = std::sqrt(dx * dx + dy * dy);
    // From (400, 250) to (100, 250) the direction is (-1, 0). A window already in place gets a
    // zero direction instead of a division by zero.
    mDirection = length > 0.0f ? TVec2(dx / length, dy / length) : TVec2(0.0f, 0.0f);
}

// A tick of 0.016 s moves 12.8 pixels, so a flight of 300 pixels lands on the 24th tick. The
// position is kept in floats, because the whole-pixel window position would lose the fraction.
bool TLevelOver::TexTAnimatedSpriteRef(float dt) {
    if (!mFlyingWindow) {
        return true;
    }
    Step(&mPositionX, mTargetX, dt * kFlightSpeed * mDirection.x);
    Step(&mPositionY, mTargetY, dt * kFlightSpeed * mDirection.y);
    mFlyingWindow->SetWindowPos(int(mPositionX), int(mPositionY));
    Repaint();
    return mPositionX == mTargetX && mPositionY == mTargetY;
}

void TLevelOver::Update(float dt) {
    mStageTimer += dt;
    switch (mStage) {
        case 0:
            // With steps of 0.016 s the delay ends on the 63rd tick, at about 1.008 s.
            if (mStageTimer > kFirstDelay) {
                mStage = 1;
                mStageTimer = 0.0f;
                PlaySound(mWon ? mWinSound : mLoseSound);
                FlyIn("served", kRightStartX, kStartY);
            }
            break;
        case 1:
            if (TexTAnimatedSpriteRef(dt)) {
                // Endless mode skips stage 2, which would launch "levelscore"; stage 3 then waits
                // for "lost" instead.
                mStage = EndlessMode() ? 3 : 2;
                mStageTimer = 0.0f;
                FlyIn("lost", kRightStartX, kStartY);
            }
            break;
        case 2:
            if (TexTAnimatedSpriteRef(dt)) {
                mStage = 3;
                mStageTimer = 0.0f;
                FlyIn("levelscore", kLeftStartX, kStartY);
            }
            break;
        case 3:
            if (TexTAnimatedSpriteRef(dt)) {
                mStage = 4;
                mStageTimer = 0.0f;
                FlyIn("score", kLeftStartX, kStartY);
            }
            break;
        case 4:
            if (TexTAnimatedSpriteRef(dt)) {
                mStage = mExpert ? 5 : 6;
                mStageTimer = 0.0f;
                mFlyingWindow = nullptr;
            }
            break;
        case 5: {
            // The badge grows at twice the pace of the timer.
            mStageTimer += dt;
            TWindow* badge = GetChildWindow("expert", -1);
            Show(badge, true);
            if (TImage* image = TWindow::GetCast<TImage>(badge)) {
                // The timer gains 0.032 a tick here, so the scale starts at 0.064 and reaches 0.96
                // on the 15th tick; the 16th passes kBadgeGrowth and fixes it at 1.
                float scale = mStageTimer >= kBadgeGrowth ? 1.0f : 2.0f * mStageTimer;
                image->SetTexture(image->GetTexture(), scale);
            }
            if (mStageTimer >= kBadgeGrowth) {
                PlaySound(mExpertSound);
                mStage = 6;
                mStageTimer = 0.0f;
                Show(GetChildWindow("experttext", -1), true);
            }
            break;
        }
        case 6:
            TurnOnButtons();
            mStage = kFinished;
            break;
        default:
            break;
    }
}

void TLevelOver::TurnOnButtons() {
    // Every button is looked up and skipped when the script has none.
    auto show = [this](char const* name) { Show(GetChildWindow(name, -1), true); };
    int levelMode = gSettings ? gSettings->GetLevelMode() : TSettings::kRegularLevels;
    // Returns before the high-score windows, so they stay hidden on such levels. A multiplayer
    // game gets no "tryagain".
    if (levelMode != TSettings::kRegularLevels) {
        show("quit");
        if (!(gSettings && gSettings->MultiPlayerGame(false))) {
            show("tryagain");
        }
        return;
    }
    // Endless play offers the same two buttons whatever mWon says.
    if (EndlessMode()) {
        show("quit");
        show("tryagain");
    } else if (mWon) {
        show("continue");
    } else {
        show("quit");
        show("tryagain");
    }
    if (mNewHighScore) {
        show("highscorebutton");
        show("highscoretext");
    }
}

TUpdateLevelOverTask::TUpdateLevelOverTask(TLevelOver* window)
    : TAnimTask(nullptr), mWindow(window) {
    SetDelay(TLevelOver::kStepMs, true, false, true);
}

// Returning false at kFinished ends the task, after stage 6 has turned the buttons on. The window
// is used without a check, so it must outlive the task.
bool TUpdateLevelOverTask::Animate() {
    mWindow->Update(TLevelOver::kStepSeconds);
    return mWindow->mStage != TLevelOver::kFinished;
}
