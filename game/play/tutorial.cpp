/*
 * Runs a scripted sequence of steps. The constructor loads the images, makes the text graphic and
 * reads the steps; reports of play then arrive through AdvanceState and RevertState, while Update
 * supplies the timed ones. AdvanceState moves mCurrentStep past finished and unsuitable steps,
 * Draw shows the step it names, and the Allow queries compare play with that step's action.
 * mActive starts false, so SetActive has to be called before reports, drawing or gating take
 * effect.
 */
#include "play/tutorial.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/color.h"
#include "base/debug.h"
#include "base/rect.h"
#include "files/string_table.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "lua/lua_table.h"
#include "lua/script.h"
#include "people/party.h"
#include "platform/platform.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "ui/screen.h"
#include "ui/window.h"
#include "ui/window_manager.h"

namespace {

char const kBoxImage[] = "ui/tutorialbox";
char const kArrowImage[] = "ui/tutorialarrow";
char const kFont[] = "fonts/heading.mvec";
unsigned const kFontSize = 20;
unsigned const kTextFlags = 5;
int const kTextMargin = 40;

// ReadStep reads these same names. A key added there has to be added here too, or scripts that use
// it are reported as mistaken.
char const* const kStepKeys[] = {"action", "actionID", "mX", "mY", "arrow1X", "arrow1Y",
                                 "arrow1Rot", "arrow2X", "arrow2Y", "arrow2Rot", "arrow3X",
                                 "arrow3Y", "arrow3Rot", "textName", "gameMode"};

// Converting an out-of-range double to an integer is undefined in C++, so the value is clamped
// first, and NaN, the one value unequal to itself, becomes 0. For example -1.9 gives -1 and 3e9
// gives 2147483647.
int32_t Truncated(double value) {
    if (!(value == value)) {
        return 0;
    }
    return int32_t(std::max(-2147483648.0, std::min(2147483647.0, std::trunc(value))));
}

// A key the steps do not know is a script mistake worth a line: the step takes its default.
void ReportUnknownKeys(TLuaTable& entry, int index) {
    TLuaObjectWrapper* key = nullptr;
    while (TLuaObjectWrapper* value = entry.GetNext(&key)) {
        // The value only shows that another entry exists, so it is freed at once; the name comes
        // from the key.
        delete value;
        str name = key->AsString();
        bool known = false;
        for (char const* k : kStepKeys) {
            known = known || std::strcmp(name.c_str(), k) == 0;
        }
        if (!known) {
            WriteDbg("Tutorial: step %d has the unknown key \"%s\"", index, name.c_str());
        }
    }
}

// Missing keys fall back to values the other methods understand: action id -1 matches any id, a
// negative x hides the box or arrow, and game mode 0 suits every game.
TTutorialDef ReadStep(TLuaTable& entry) {
    TTutorialDef step;
    step.mAction = eTutorialActions(Truncated(entry.GetNumber("action", 0)));
    step.mActionId = Truncated(entry.GetNumber("actionID", -1));
    step.mBoxX = float(entry.GetNumber("mX", -1));
    step.mBoxY = float(entry.GetNumber("mY", -1));
    step.mArrow1X = float(entry.GetNumber("arrow1X", -1));
    step.mArrow1Y = float(entry.GetNumber("arrow1Y", -1));
    step.mArrow1Rot = float(entry.GetNumber("arrow1Rot", -1));
    step.mArrow2X = float(entry.GetNumber("arrow2X", -1));
    step.mArrow2Y = float(entry.GetNumber("arrow2Y", -1));
    step.mArrow2Rot = float(entry.GetNumber("arrow2Rot", -1));
    step.mArrow3X = float(entry.GetNumber("arrow3X", -1));
    step.mArrow3Y = float(entry.GetNumber("arrow3Y", -1));
    step.mArrow3Rot = float(entry.GetNumber("arrow3Rot", -1));
    step.mTextName = entry.GetString("textName", "");
    step.mGameMode = Truncated(entry.GetNumber("gameMode", 0));
    return step;
}

}  // namespace

TTutorial::TTutorial()
    : mText(nullptr), mCurrentStep(0), mActive(false), mStepTimer(0), mGameData(nullptr) {
    mBoxImage = TTexture::Get(kBoxImage, 0);
    mArrowImage = TTexture::Get(kArrowImage, 0);
    if (!mBoxImage) {
        WriteDbg("Tutorial: \"%s\" is missing; the text box is not drawn", kBoxImage);
    }
    if (!mArrowImage) {
        WriteDbg("Tutorial: \"%s\" is missing; the arrows are not drawn", kArrowImage);
    }
    int width = mBoxImage ? int(mBoxImage->GetWidth()) : 0;
    int height = mBoxImage ? int(mBoxImage->GetHeight()) : 0;
    // A 300 by 200 box image leaves 260 by 160 for the text. The max keeps an image smaller than
    // the margin from wrapping round to a huge unsigned size.
    mText = TTextGraphic::Create("", unsigned(std::max(0, width - kTextMargin)),
                                 unsigned(std::max(0, height - kTextMargin)), kTextFlags, kFont,
                                 kFontSize, TColor(0, 0, 0, 1));
    // Loading comes last because it shows the first step's text, which needs mText.
    LoadTutorialData();
}

TTutorial::~TTutorial() {
    TTextGraphic::Destroy(mText);
    mText = nullptr;
    mBoxImage.reset();
    mArrowImage.reset();
}

void TTutorial::LoadTutorialData() {
    mSteps.clear();
    mCurrentStep = 0;
    TSettings* settings = TSettings::GetInstance();
    char const* file = settings && settings->MultiPlayerGame(true) ? "scripts/mptutorial.lua"
                                                                   : "scripts/tutorial.lua";
    // A state of its own, gone once the steps are read.
    std::unique_ptr<TScript> script(new TScript(nullptr));
    if (!script->RunScript(file)) {
        WriteDbg("Tutorial: \"%s\" did not run; the tutorial has no steps", file);
    }
    std::unique_ptr<TLuaTable> table(script->GetGlobalTable("tutorial"));
    if (!table) {
        WriteDbg("Tutorial: \"%s\" gives no \"tutorial\" table", file);
    } else {
        int size = table->GetSize();
        // Lua arrays count from 1 and mSteps from 0. A skipped entry leaves no gap, so after a bad
        // entry 2, entry 3 becomes mSteps[1].
        for (int i = 1; i <= size; ++i) {
            std::unique_ptr<TLuaTable> entry(table->GetTable(double(i)));
            if (!entry) {
                WriteDbg("Tutorial: entry %d of \"%s\" is not a table; skipped", i, file);
                continue;
            }
            ReportUnknownKeys(*entry, i);
            mSteps.push_back(ReadStep(*entry));
        }
    }
    for (TTutorialDef& step : mSteps) {
        step.mDone = false;
    }
    if (!mSteps.empty()) {
        ShowStepText();
    }
    // The table goes before the script whose state it was read from.
    table.reset();
    script.reset();
}

void TTutorial::Reset() {
    mCurrentStep = 0;
    mStepTimer = 0;
    for (TTutorialDef& step : mSteps) {
        step.mDone = false;
    }
}

bool TTutorial::AppliesToGame(TTutorialDef const& step) {
    TSettings* settings = TSettings::GetInstance();
    int mode = settings ? settings->GetCurrentGameModeInt() : 0;
    switch (step.mGameMode) {
    case 0:
        return true;
    case 1:
        return mode == 0;
    case 2:
        return mode == 1;
    default:
        return false;
    }
}

// The wildcard works one way. A step with id -1 accepts a report with any id, but a report with id
// -1 is accepted only by a step whose id is -1.
bool TTutorial::Matches(TTutorialDef const& step, eTutorialActions action, int id) {
    return step.mAction == action && (step.mActionId == id || step.mActionId == -1);
}

void TTutorial::ShowStepText() {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    if (!mText || mCurrentStep < 0 || size_t(mCurrentStep) >= mSteps.size()) {
        return;
    }
    str const& name = mSteps[size_t(mCurrentStep)].mTextName;
    // A missing label reads "#####", so the mistake shows on screen.
    mText->SetText(strings ? strings->GetString(name, 0, nullptr) : str("#####"));
}

void TTutorial::End() {
    // Cleared first, so that a report or query arriving during the rest finds the tutorial off.
    mActive = false;
    TWindowManager* windows = TWindowManager::GetInstance();
    TScreen* root = windows ? windows->GetScreen() : nullptr;
    if (TWindow* skip = root ? root->GetChildWindow("skiptutorial", -1) : nullptr) {
        skip->SetFlags(skip->GetFlags() & ~unsigned(TWindow::kWindowEnabled));
    }
    // The parties in line stood still while the tutorial ran: re-entering their state starts
    // their timers again.
    if (mGameData) {
        for (TParty* party : mGameData->mLine) {
            party->SetState(party->GetState());
        }
    }
}

// Completes the current step when the report fits it; otherwise the report may be credited to a
// later step, which is then skipped when its turn comes.
void TTutorial::AdvanceState(eTutorialActions action, int id) {
    if (!mActive || mSteps.empty()) {
        return;
    }
    size_t current = size_t(mCurrentStep);
    if (Matches(mSteps[current], action, id)) {
        mSteps[current].mDone = true;
        size_t next = current;
        // The current step was just marked, so the search moves on by at least one. If step 1 was
        // finished early and step 2 is for another game mode, completing step 0 lands on step 3.
        while (next < mSteps.size() && (mSteps[next].mDone || !AppliesToGame(mSteps[next]))) {
            ++next;
        }
        if (next >= mSteps.size()) {
            End();
        } else {
            mCurrentStep = int32_t(next);
            ShowStepText();
            mStepTimer = 0;
        }
    } else if (action != kTutorialPickup) {
        // Only the nearest later match is marked, so one report settles at most one step ahead. A
        // pickup is left out, so its step still has to be performed in its turn.
        for (size_t i = current + 1; i < mSteps.size(); ++i) {
            if (Matches(mSteps[i], action, id)) {
                mSteps[i].mDone = true;
                break;
            }
        }
    }
    if (mActive) {
        eTutorialActions now = mSteps[size_t(mCurrentStep)].mAction;
        if (now == kTutorialPassThrough1 || now == kTutorialPassThrough2 ||
            now == kTutorialPassThrough3) {
            // A pass-through step whose action id is -1 completes itself through this call, and a
            // row of them is passed by recursion. One that is current from the start waits for the
            // first report of any action.
            AdvanceState(now, -1);
        }
    }
}

// Goes back a single step, and only from a step that waits for this action. The earlier step keeps
// its mDone mark, but Matches does not look at it, so that step must be performed again to move
// on.
void TTutorial::RevertState(eTutorialActions action) {
    if (mCurrentStep <= 0 || size_t(mCurrentStep) >= mSteps.size() ||
        mSteps[size_t(mCurrentStep)].mAction != action) {
        return;
    }
    --mCurrentStep;
    if (mActive) {
        ShowStepText();
        mStepTimer = 0;
    }
}

void TTutorial::Update(float dt) {
    if (!mActive || mSteps.empty()) {
        return;
    }
    mStepTimer += dt;
    eTutorialActions action = mSteps[size_t(mCurrentStep)].mAction;
    // The comparison is strict: with updates of 0.5 seconds the fourth reaches 2.0 and the fifth
    // completes the step.
    if (action == kTutorialWaitShort && mStepTimer > 2.0f) {
        AdvanceState(kTutorialWaitShort, -1);
    } else if (action == kTutorialWaitLong && mStepTimer > 4.0f) {
        AdvanceState(kTutorialWaitLong, -1);
    }
}

void TTutorial::Draw() {
    if (!mActive || mSteps.empty()) {
        return;
    }
    TTutorialDef const& step = mSteps[size_t(mCurrentStep)];
    // A negative x hides the whole step, arrows included.
    if (step.mBoxX < 0) {
        return;
    }
    if (mBoxImage) {
        mBoxImage->DrawSprite(step.mBoxX, step.mBoxY, 1, 1, 0, 0);
    }
    if (mArrowImage) {
        float const arrows[3][3] = {{step.mArrow1X, step.mArrow1Y, step.mArrow1Rot},
                                    {step.mArrow2X, step.mArrow2Y, step.mArrow2Rot},
                                    {step.mArrow3X, step.mArrow3Y, step.mArrow3Rot}};
        for (auto const& arrow : arrows) {
            if (arrow[0] >= 0) {
                mArrowImage->DrawSprite(arrow[0], arrow[1], 1, 1, arrow[2], 0);
            }
        }
    }
    if (mText && mBoxImage) {
        // The text is centred on the box position. For a box 300 wide at x 400, halfW is 130 and
        // the text runs from 270 to 530.
        int halfW = (int(mBoxImage->GetWidth()) - kTextMargin) / 2;
        int halfH = (int(mBoxImage->GetHeight()) - kTextMargin) / 2;
        TRect rect(int32_t(step.mBoxX - float(halfW)), int32_t(step.mBoxY - float(halfH)),
                   int32_t(step.mBoxX + float(halfW)), int32_t(step.mBoxY + float(halfH)));
        mText->Draw(rect, 1.0f, 0, 1.0f, boost::shared_ptr<TTexture>());
    }
}

// Uses the same test as AdvanceState, so what is allowed is exactly what would complete the
// current step.
bool TTutorial::AllowAction(eTutorialActions action, int id) {
    if (!mActive || mSteps.empty()) {
        return true;
    }
    return Matches(mSteps[size_t(mCurrentStep)], action, id);
}

// Limits the table only while a party is to be seated: a step with id 3 then admits table 3 alone,
// and steps with other actions leave the choice free.
bool TTutorial::AllowCustomerDropoff(int table) {
    if (!mActive || mSteps.empty()) {
        return true;
    }
    TTutorialDef const& step = mSteps[size_t(mCurrentStep)];
    return step.mAction != kTutorialSeated || step.mActionId == table || step.mActionId == -1;
}

bool TTutorial::AllowCustomerPickup() {
    if (!mActive || mSteps.empty()) {
        return true;
    }
    eTutorialActions action = mSteps[size_t(mCurrentStep)].mAction;
    return action == kTutorialPickup || action == kTutorialSeated;
}

bool TTutorial::AllowQueueUpdate() {
    if (!mActive || mSteps.empty()) {
        return true;
    }
    return mSteps[size_t(mCurrentStep)].mAction == kTutorialTwoPlayerArrival;
}

bool TTutorial::AllowAIPlaceParty() {
    if (!mActive || mSteps.empty()) {
        return true;
    }
    return mSteps[size_t(mCurrentStep)].mAction == kTutorialAIPlaceParty;
}

// True here demands something instead of permitting it, so the answer is false while the tutorial
// is off.
bool TTutorial::ForceDropParty() {
    if (!mActive || mSteps.empty()) {
        return false;
    }
    return mSteps[size_t(mCurrentStep)].mAction == kTutorialRefusedPickup;
}
