// The tutorial of a tutorial level: steps read from a Lua script, each naming the action that
// completes it, a text box with up to three arrows, and while current it gates what the player
// may do. While it is off every query allows everything and every report does nothing.
#pragma once

#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/str.h"

class TGameData;
class TTextGraphic;
class TTexture;

enum eTutorialActions : int32_t {
    kTutorialPartyArrived = 0,
    kTutorialPickup = 1,
    kTutorialSeated = 2,
    kTutorialMenuRead = 3,
    kTutorialTicketStation = 4,
    kTutorialDishCooked = 5,
    kTutorialFoodStation = 6,
    kTutorialFinishedEating = 7,
    kTutorialDishCart = 8,
    kTutorialOrderTaken = 9,
    kTutorialFoodServed = 10,
    kTutorialCheckCollected = 11,
    kTutorialTableCleared = 12,
    kTutorialPartyLeft = 13,
    kTutorialWaitShort = 14,
    kTutorialWaitLong = 15,
    kTutorialUpgradeScreen = 16,
    kTutorialTwoPlayerArrival = 17,
    kTutorialAIPlaceParty = 18,
    kTutorialPassThrough1 = 19,
    kTutorialPassThrough2 = 20,
    kTutorialPassThrough3 = 21,
    kTutorialRefusedPickup = 22,
    kTutorialDrinkStation = 23,
    kTutorialTableWithParty = 24,
    kTutorialStationClick = 25,
    kTutorialLevelMayEnd = 26,
};

struct TTutorialDef {
    eTutorialActions mAction = kTutorialPartyArrived;
    int32_t mActionId = -1;
    float mBoxX = -1, mBoxY = -1;
    float mArrow1X = -1, mArrow1Y = -1, mArrow1Rot = -1;
    float mArrow2X = -1, mArrow2Y = -1, mArrow2Rot = -1;
    float mArrow3X = -1, mArrow3Y = -1, mArrow3Rot = -1;
    str mTextName;
    bool mDone = false;
    // 0 always, 1 career only, 2 endless only; any other value never.
    int32_t mGameMode = 0;
};

class TTutorial {
public:
    TTutorial();
    ~TTutorial();
    TTutorial(TTutorial const&) = delete;
    TTutorial& operator=(TTutorial const&) = delete;

    void LoadTutorialData();
    // Back to the first step; whether the tutorial runs is left as it is.
    void Reset();
    void AdvanceState(eTutorialActions action, int id);
    void RevertState(eTutorialActions action);
    // dt in seconds of play.
    void Update(float dt);
    void Draw();

    bool AllowAction(eTutorialActions action, int id);
    bool AllowCustomerDropoff(int table);
    bool AllowCustomerPickup();
    bool AllowQueueUpdate();
    bool AllowAIPlaceParty();
    bool ForceDropParty();

    bool IsActive() const { return mActive; }
    void SetActive(bool active) { mActive = active; }
    int GetCurrentStep() const { return mCurrentStep; }
    std::vector<TTutorialDef> const& GetSteps() const { return mSteps; }
    TTextGraphic* GetText() const { return mText; }

    boost::shared_ptr<TTexture> mBoxImage;
    boost::shared_ptr<TTexture> mArrowImage;
    TTextGraphic* mText;
    int32_t mCurrentStep;
    bool mActive;
    float mStepTimer;
    std::vector<TTutorialDef> mSteps;
    TGameData* mGameData;

private:
    // False when the step's game mode excludes the current game.
    static bool AppliesToGame(TTutorialDef const& step);
    static bool Matches(TTutorialDef const& step, eTutorialActions action, int id);
    void ShowStepText();
    void End();
};
