/*
 * Shows a level's scores, names, goal, lives and clock, with either a needle that compares two
 * players or a turning goal meter. The constructor loads the textures and Init reads the gauges'
 * geometry; both come before SetupForLevel, which has a Lua call build the panel, finds its
 * windows and picks the gauge. Update then writes the texts and moves the angles, which Draw and
 * PostDraw only read. Windows the panel lacks stay null and are skipped.
 */
#include "play/game_ui.h"

#include "base/debug.h"
#include "files/string_table.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "platform/platform.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "ui/image.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

float const kDegreesToRadians = 3.1415927f / 180.0f;
// One life left: the first icon blinks on the game clock, this many ms on and off.
unsigned const kLastLifeBlinkMs = 500;

char const* const kTimerAnimation = "ui/ui_timer.anm";
char const* const kNeedleImage = "ui/hud/ui_multi-compete_needle";

char const* const kAvatar[2] = {"ui/hud/avatar-base_purple", "ui/hud/avatar-base_turqoise"};
char const* const kScoreBase[2] = {"ui/hud/score-base_purple", "ui/hud/score-base_turqoise"};
char const* const kMeterBase[2] = {"ui/hud/battle-meter_purple",
                                   "ui/hud/battle-meter_turqoise"};

// Chooses the pictures, the style keys and the way the meter counts. SetupForLevel goes by its
// endlessStyle argument instead, so the two have to agree for the meter to fit its panel.
bool EndlessMode() { return gSettings && gSettings->GetCurrentGameModeInt() == 1; }

str Text(char const* key, int value) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    str number = str::getFormatted("%d", value);
    return table ? table->GetString(key, number, "", "", "", "") : number;
}

str Text(char const* key) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(key, "", "", "", "", "") : str(key);
}

void SetTextIfPresent(TText* text, str value) {
    if (text) {
        text->SetText(value);
    }
}

void SetShown(TWindow* window, bool shown) {
    if (!window) {
        return;
    }
    unsigned flags = window->GetFlags();
    window->SetFlags(shown ? flags | TWindow::kWindowEnabled : flags & ~TWindow::kWindowEnabled);
}

// Drawing parameters that turn an image about a screen point: the image's top-left lies at
// position when the angle is 0.
TDrawSpec TurnedSpec(TVec2 const& position, TVec2 const& pivot, float angle) {
    TDrawSpec spec;
    // The centre is the pivot measured from the image's corner, and the matrix below moves it to
    // the pivot's place on the screen. Position (100, 50) and pivot (130, 90) give (30, 40), so at
    // angle 0 the corner is again at (100, 50).
    spec.mCenter = TVec2(pivot.x - position.x, pivot.y - position.y);
    spec.mFlags |= TDrawSpec::kUseCenter;
    if (angle != 0.0f) {
        spec.mMatrix.Rotate(angle);
    }
    spec.mMatrix(2, 0) = pivot.x;
    spec.mMatrix(2, 1) = pivot.y;
    return spec;
}

}  // namespace

TWindow* TGameUIDynamicCreate() { return new TGameUI(); }

int TGameUI::ClassId() {
    // The static makes the class register on the first call only; later calls return the same id.
    static int const sId = qzNewWindowClassId(&TGameUIDynamicCreate);
    return sId;
}

TGameUI::TGameUI()
    : mNeedleShown(false),
      mNeedleRange(0),
      mNeedleAngle(0),
      mNeedleTarget(0),
      mNeedleSpeed(0),
      mSidesSwapped(false),
      mCombinedScore(false),
      mMeterShown(false),
      mStartAngle(0),
      mEndAngle(0),
      mMeterSpeed(0),
      mPreviousGoal(0),
      mCurrentGoal(0),
      mFullMeter(0),
      mClockAngle(0),
      mTimerShown(true),
      mScoreText1(nullptr),
      mNameText1(nullptr),
      mScoreText2(nullptr),
      mNameText2(nullptr),
      mGoalText(nullptr),
      mLevelText(nullptr),
      mOpenText(nullptr),
      mHeadWindow1(nullptr),
      mHeadWindow2(nullptr),
      mWorld(nullptr),
      mLivesIcons() {
    mTimerSprite = TAnimatedSprite::Create(0);
    if (mTimerSprite->Init(kTimerAnimation, "", "")) {
        if (boost::shared_ptr<TAnimatedTexture> timer = mTimerSprite->GetAnimatedTexture()) {
            TPoint reg = timer->GetRegistrationPoint();
            mTimerPosition = TVec2(float(reg.x), float(reg.y));
        }
    }
    mNeedleImage = TTexture::Get(kNeedleImage, 0);
    if (EndlessMode()) {
        mGoalBarImage = TTexture::Get("ui/hud/ui_single_endless_goal-bar", 0);
        // Endless play uses one texture for both bars; the second pointer must still be set,
        // because Draw does nothing unless it has both.
        mExpertBarImage = mGoalBarImage;
    } else {
        mGoalBarImage = TTexture::Get("ui/hud/ui_single_story_goal-bar", 0);
        mExpertBarImage = TTexture::Get("ui/hud/ui_single_story_expert-bar", 0);
    }
}

TGameUI::~TGameUI() {}

void TGameUI::Init(TWindowStyle& style) {
    TWindow::Init(style);
    auto number = [&style](char const* key) { return float(style.GetNumber(key, 0)); };
    mNeedlePosition = TVec2(number("needlex"), number("needley"));
    mNeedlePivot = TVec2(number("needlecenterx"), number("needlecentery"));
    mNeedleRange = number("needlerange") * kDegreesToRadians;
    mNeedleSpeed = number("needlespeed") * kDegreesToRadians;
    mFullMeter = style.GetInt("mpfullmeter", 0);
    char const* prefix = EndlessMode() ? "endlessmeter" : "meter";
    // Joins prefix and key, so "x" reads "meterx" or "endlessmeterx". The joined string is a
    // temporary that lasts until number returns.
    auto meter = [&](char const* key) { return number((str(prefix) + key).c_str()); };
    mMeterPosition = TVec2(meter("x"), meter("y"));
    mStartAngle = meter("startdeg") * kDegreesToRadians;
    mEndAngle = meter("enddeg") * kDegreesToRadians;
    mMeterSpeed = meter("speed") * kDegreesToRadians;
    // The meter turns about the middle of its bottom edge: a picture 200 wide and 100 high at (10,
    // 20) gives (110, 120). Without the picture the pivot keeps its old value.
    if (mGoalBarImage) {
        mMeterPivot = TVec2(mMeterPosition.x + float(mGoalBarImage->GetWidth() / 2),
                            mMeterPosition.y + float(mGoalBarImage->GetHeight()));
    }
}

// Puts the gauges back to their start and replaces the panel. Init must have run before, since the
// meter is reset to mStartAngle. With an opponent of either kind there is a needle, or in endless
// style one shared total; a single player gets the meter.
void TGameUI::SetupForLevel(bool twoPlayer, bool endlessStyle, bool hasOpponent,
                            TGameData* world) {
    mTimerShown = !endlessStyle;
    mNeedleShown = false;
    mMeterShown = false;
    mCombinedScore = false;
    mSidesSwapped = false;
    mNeedleAngle = 0;
    mNeedleTarget = 0;
    mMeter.Reset(mStartAngle);
    mPreviousGoal = 0;
    mCurrentGoal = 0;
    mOpenText = nullptr;
    mWorld = world;

    // The old panel leaves the tree first, so that the lookups below find only the new one.
    TWindow* old = GetChildWindow("uihud", -1);
    if (old == this) {
        old = nullptr;
    }
    if (old && old->GetParent()) {
        old->GetParent()->OrphanChild(old);
    }

    TWindowManager* manager = TWindowManager::GetInstance();
    char const* call;
    bool hideLevel = false;
    if (twoPlayer || hasOpponent) {
        if (endlessStyle) {
            mCombinedScore = true;
            call = "MakeMultiplayerEndlessUI();";
        } else {
            call = "MakeMultiplayerShiftUI();";
            hideLevel = twoPlayer;
            mNeedleShown = true;
        }
    } else {
        mMeterShown = true;
        call = endlessStyle ? "MakeEndlessSingleUI();" : "MakeCareerSingleUI();";
    }
    if (manager) {
        manager->DoLuaString(this, call);
    }
    if (hideLevel) {
        SetShown(GetChildWindow("level", -1), false);
    }

    FindPanelWindows();
    // The old panel is destroyed only now, after FindPanelWindows has replaced the pointers into
    // it.
    if (old && manager) {
        manager->SafeDestroyWindow(old);
    }

    // For local player 1 the pointers cross, so Update's score1 lands in scoreval2 and score2 in
    // scoreval1, while callers keep their order. The pictures cross as well, so each colour stays
    // with its score.
    bool swap = twoPlayer && world && world->mLocalPlayer == 1;
    if (swap) {
        std::swap(mScoreText1, mScoreText2);
        std::swap(mNameText1, mNameText2);
        std::swap(mHeadWindow1, mHeadWindow2);
        mSidesSwapped = true;
        char const* const avatar[2] = {kAvatar[1], kAvatar[0]};
        char const* const score[2] = {kScoreBase[1], kScoreBase[0]};
        char const* const meter[2] = {kMeterBase[1], kMeterBase[0]};
        SetPanelPictures(true, avatar, score, meter);
    } else {
        SetPanelPictures(false, kAvatar, kScoreBase, kMeterBase);
    }

    mOpenText = TWindow::GetCast<TText>(GetChildWindow("openclosed", -1));
    SetTextIfPresent(mOpenText, Text("open"));
}

// Without a panel these pointers all become null, which Update and PostDraw accept, so none is
// left pointing into the previous panel.
void TGameUI::FindPanelWindows() {
    TWindow* panel = GetChildWindow("uihud", -1);
    if (panel == this) {
        panel = nullptr;
    }
    if (!panel) {
        WriteDbg("GameUI: the panel 'uihud' was not made; only the gauges move");
    }
    auto find = [panel](char const* name) {
        return panel ? panel->GetChildWindow(name, -1) : nullptr;
    };
    mScoreText1 = TWindow::GetCast<TText>(find("scoreval1"));
    mScoreText2 = TWindow::GetCast<TText>(find("scoreval2"));
    mNameText1 = TWindow::GetCast<TText>(find("playername1"));
    mNameText2 = TWindow::GetCast<TText>(find("playername2"));
    mHeadWindow1 = find("playerhead1");
    mHeadWindow2 = find("playerhead2");
    mGoalText = TWindow::GetCast<TText>(find("goal"));
    mLevelText = TWindow::GetCast<TText>(find("level"));
    for (int i = 0; i < kLivesIcons; ++i) {
        mLivesIcons[i] = find(str::getFormatted("livesicon_%d", i).c_str());
    }
}

void TGameUI::SetPanelPictures(bool mirror, char const* const avatar[2],
                               char const* const score[2], char const* const meter[2]) {
    auto set = [this](char const* window, char const* picture, bool flip) {
        TImage* image = TWindow::GetCast<TImage>(GetChildWindow(window, -1));
        if (!image) {
            return;
        }
        image->SetTexture(TTexture::Get(picture, 0), 1.0f);
        // Without flip the image's draw flags are left as they are, not cleared.
        if (flip) {
            image->SetDrawFlags(TDrawSpec::kMirrorX);
        }
    };
    set("player1base", avatar[0], false);
    set("player2base", avatar[1], false);
    set("player1scorebase", score[0], mirror);
    set("player2scorebase", score[1], mirror);
    set("player1meterbase", meter[0], mirror);
    set("player2meterbase", meter[1], mirror);
}

void TGameUI::Update(float dt, int score1, int score2, int goal, int expert, int level,
                     int lives, float clock) {
    if (mCombinedScore) {
        str sum = str::getFormatted("%d", score1 + score2);
        SetTextIfPresent(mScoreText1, sum);
        SetTextIfPresent(mScoreText2, sum);
    } else {
        SetTextIfPresent(mScoreText1, str::getFormatted("%d", score1));
        SetTextIfPresent(mScoreText2, str::getFormatted("%d", score2));
    }
    // A score equal to the goal still shows the goal; the expert goal appears from one point above
    // it.
    SetTextIfPresent(mGoalText, score1 > goal ? Text("expertgoal", expert) : Text("goal", goal));
    SetTextIfPresent(mLevelText, Text("level", level + 1));
    SetTextIfPresent(mOpenText, Text(clock >= kFullClock ? "closed" : "open"));

    // Clamped to the icons there are, so -1 shows none and a count above kLivesIcons shows them
    // all.
    int shown = lives < 0 ? 0 : (lives > kLivesIcons ? kLivesIcons : lives);
    for (int i = 0; i < kLivesIcons; ++i) {
        SetShown(mLivesIcons[i], i < shown);
    }
    // Runs after the loop so that it overrides icon 0: at 700 ms the phase is 1 and the icon
    // shows, at 1200 ms it is 2 and the icon is hidden.
    if (lives == 1 && gSettings) {
        unsigned phase = gSettings->mGameClock.GetTime() / kLastLifeBlinkMs;
        SetShown(mLivesIcons[0], phase % 2 == 1);
    }

    mClockAngle = clock;

    if (mNeedleShown) {
        bool twoPlayer = gSettings && gSettings->MultiPlayerGame(true);
        // Only a two-player game takes the needle's full scale from the style; otherwise the
        // expert goal sets it.
        int full = twoPlayer ? mFullMeter : expert;
        mNeedleTarget = DrawRules::NeedleTarget(score2 - score1, full, mNeedleRange, mSidesSwapped);
        mNeedleAngle = DrawRules::MoveToward(mNeedleAngle, mNeedleTarget, dt * mNeedleSpeed);
    }

    if (mMeterShown) {
        int n = score1;
        int d = goal;
        if (EndlessMode()) {
            // In endless play the meter measures only the stretch since the last goal. When the
            // goal goes from 1000 to 2500, a score of 1300 gives n = 300 and d = 1500. Before the
            // first goal mCurrentGoal is 0, so that stretch starts at 0.
            if (goal != mCurrentGoal) {
                mPreviousGoal = mCurrentGoal;
                mCurrentGoal = goal;
                mMeter.angle = -mStartAngle;
            }
            n = score1 - mPreviousGoal;
            d = goal - mPreviousGoal;
        }
        mMeter.Update(dt, n, d, expert, mStartAngle, mEndAngle, mMeterSpeed);
    }
}

void TGameUI::SetNames(str name1, str name2) {
    SetTextIfPresent(mNameText1, name1);
    SetTextIfPresent(mNameText2, name2);
}

void TGameUI::SetHeadShots(boost::shared_ptr<TTexture> head1, boost::shared_ptr<TTexture> head2) {
    mHeadShot1 = head1;
    mHeadShot2 = head2;
}

void TGameUI::Draw() {
    if (!mMeterShown || !mGoalBarImage || !mExpertBarImage) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    // End2d is called only if this call began the 2D pass, so a pass that was already open stays
    // open for its owner.
    bool began = renderer->Begin2d();
    TDrawSpec still = TurnedSpec(mMeterPosition, mMeterPivot, 0);
    // The goal bar is first drawn all black as a backing. Until the expert phase the coloured goal
    // bar turns over it; in that phase the goal bar lies still in full colour and the expert bar
    // turns on top.
    still.mTint = TColor(0, 0, 0, 1);
    mGoalBarImage->DrawSprite(still);
    still.mTint = TColor(1, 1, 1, 1);
    if (mMeter.expertPhase) {
        mGoalBarImage->DrawSprite(still);
    }
    TDrawSpec turned = TurnedSpec(mMeterPosition, mMeterPivot, mMeter.angle);
    (mMeter.expertPhase ? mExpertBarImage : mGoalBarImage)->DrawSprite(turned);
    if (began) {
        renderer->End2d();
    }
}

void TGameUI::PostDraw() {
    TRenderer* renderer = TRenderer::GetInstance();
    bool began = renderer->Begin2d();
    if (mTimerShown && mTimerSprite) {
        int frames = mTimerSprite->GetNumFrames() - 1;
        // mClockAngle holds the clock value given to Update, not an angle. With 61 frames, frames
        // is 60: half of kFullClock gives frame 30, and the full clock gives 60, which fails the
        // test below, so no clock is drawn then.
        int frame = int(float(frames) * mClockAngle / kFullClock);
        if (frame < frames) {
            mTimerSprite->SetCurrentFrame(frame);
            TRect rect;
            GetWindowRect(&rect);
            // The window's corner is subtracted because the sprite is placed relative to this
            // window, while mTimerPosition is a screen position.
            TDrawSpec spec(TVec2(mTimerPosition.x - float(rect.left),
                                 mTimerPosition.y - float(rect.top)));
            mTimerSprite->Draw(spec, -1);
        }
    }
    if (mNeedleShown && mNeedleImage) {
        mNeedleImage->DrawSprite(TurnedSpec(mNeedlePosition, mNeedlePivot, mNeedleAngle));
    }
    if (mWorld && mWorld->DrawYozs()) {
        TTexture* heads[2] = {mHeadShot1.get(), mHeadShot2.get()};
        TWindow* windows[2] = {mHeadWindow1, mHeadWindow2};
        for (int i = 0; i < 2; ++i) {
            if (!heads[i] || !windows[i]) {
                continue;
            }
            TRect rect;
            windows[i]->GetWindowRect(&rect);
            // The head goes to the middle of its window: left 100 and right 160 give x = 130.
            heads[i]->DrawSprite(float(rect.left) + float(rect.right - rect.left) * 0.5f,
                                 float(rect.top) + float(rect.bottom - rect.top) * 0.5f, 1.0f,
                                 1.0f, 0.0f, 0);
        }
    }
    if (began) {
        renderer->End2d();
    }
}
