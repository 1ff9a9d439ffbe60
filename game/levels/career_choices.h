// TCareerChoices: the career upgrades of the current restaurant. It reads the offers
// ("upgrades/choices.xml" of the restaurant, "config/practice.xml" in a two-player game),
// serves the choice screen's script with string keys, icons, chair looks and the pick stored
// before through eight Lua globals, records the player's pick in the profile, and replays
// every pick so far when a level is set up: the functional ones on the level's objects, the
// decor ones on the restaurant scene.
//
// Choice point k is the file's "choice<k>"; the screen before the level of index L offers
// choice point L + 1 and stores the pick as career choice L. Each pass starts from scratch.
#pragma once

#include <vector>

#include "base/str.h"
#include "files/xml_node.h"
#include "lua/lua_bind.h"

class TAutoPilot;
class TBench;
class TChef;
class TDrinkStation;
class TEntertainer;
class TOven;
class TPodium;
class TRestaurant;
class TYoz;

class TFunctionalUpgrade {
public:
    str mName;
    int mNextLevel = 0;
    std::vector<TXmlNode*> mLevels;  // owned by the document
};

// What the last functional pass set. The waitress's speed, the oven's entree and timing, the
// chef's pace, the bench, the podium and the entertainer are applied to their objects; the
// drink station takes these values once its class exists.
struct TFunctionalValues {
    float mSpeedMultiplier = 1.0f;
    bool mOvenUpgraded = false;
    float mFoodReadyTime = 0.0f;  // seconds
    bool mDrinksOn = false;
    float mDrinkRefreshTime = 0.0f;  // seconds
    int mDrinkMoodPoints = 0;
    bool mPodiumOn = false;
    float mPodiumCharge = 0.0f, mPodiumActive = 0.0f, mPodiumDelay = 0.0f;  // seconds
    int mPodiumMoodPoints = 0;
    int mPodiumParties = 0;
    int mStereoKind = -1;  // -1 no entertainer
    float mStereoFrequency = 0.0f;
};

class TCareerChoices : public TLuaBoundObject {
public:
    static char const* const kPracticeFile;  // "config/practice.xml"

    TCareerChoices();
    ~TCareerChoices();
    TCareerChoices(TCareerChoices const&) = delete;
    TCareerChoices& operator=(TCareerChoices const&) = delete;

    // String keys and the picture for the screen.
    str GetCurrentChoiceTitle();
    str GetCurrentItemDescrip(int offer);
    str GetCurrentItemLongDescrip(int offer);
    str GetCurrentItemIcon(int offer);
    // A chair offer's look for the screen to show: the seating folder's "chairs/chair<n>" of
    // the offer's item n, whose "_base" and "_tint" images the chairs' "chairinfo.anm" cuts;
    // empty for any other offer.
    str GetCurrentItemChair(int offer);
    void SetCurrentUIChoice(int offer);
    void ActivateCurrentChoice();
    // The offer stored as the pick of the choice point on offer, for the screen to select when
    // it opens: a restart or a new game shows the card again, and taking it as it opens keeps
    // the pick. 0 (offer a) when nothing was stored.
    int GetStoredChoice();

    void EnableFunctionalUpgrades(TYoz* waitress, TDrinkStation* drinks, TPodium* podium,
                                  TOven* oven, TChef* chef, TBench* bench,
                                  TEntertainer* entertainer);
    void EnableDecorUpgrades(TRestaurant& scene, bool atSetup);
    // Dresses, tunes and names the computer rival from the "waiter" choice points picked so
    // far: the profile's opponent clothing, her walking speed, the pilot's tuning and name.
    void SetupAIWaiter(TYoz* waiter, TAutoPilot* pilot);

    // The chef works at the pace of the oven: its cook time over the base cook time.
    static float ChefSpeed(float foodReadyTime, float baseFoodReadyTime) {
        return baseFoodReadyTime == 0.0f ? 1.0f : foodReadyTime / baseFoodReadyTime;
    }

    TXmlNode mDocument;
    int mCurrentUIChoice;
    std::vector<TFunctionalUpgrade> mFunctionalUpgrades;
    TFunctionalValues mValues;

private:
    void BindLuaFunctions();
    TXmlNode* Choices() const;
    TXmlNode* ChoicePoint(int k) const;
    static TXmlNode* Offer(TXmlNode* point, int offer);
    static str Type(TXmlNode* point);
    str Item(TXmlNode* offer, char const* what, char const* point, char const* child);
};
