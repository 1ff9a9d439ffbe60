// Stand-in for the career choices, which come with the level-over screens: it reads and binds
// nothing and applies no pick, so the scene keeps its default counter.
#pragma once

class TBench;
class TChef;
class TDrinkStation;
class TEntertainer;
class TOven;
class TPodium;
class TRestaurant;
class TAutoPilot;
class TYoz;

class TCareerChoices {
public:
    TCareerChoices();
    ~TCareerChoices();
    TCareerChoices(TCareerChoices const&) = delete;
    TCareerChoices& operator=(TCareerChoices const&) = delete;

    void EnableDecorUpgrades(TRestaurant& scene, bool atSetup);
    void EnableFunctionalUpgrades(TYoz* waitress, TDrinkStation* drinks, TPodium* podium,
                                  TOven* oven, TChef* chef, TBench* bench,
                                  TEntertainer* entertainer);
    void SetupAIWaiter(TYoz* waitress, TAutoPilot* pilot);
};
