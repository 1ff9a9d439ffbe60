#include "levels/career_choices.h"

TCareerChoices::TCareerChoices() {}

TCareerChoices::~TCareerChoices() {}

void TCareerChoices::EnableDecorUpgrades(TRestaurant& scene, bool atSetup) {
    (void)scene, (void)atSetup;
}

void TCareerChoices::EnableFunctionalUpgrades(TYoz* waitress, TDrinkStation* drinks,
                                              TPodium* podium, TOven* oven, TChef* chef,
                                              TBench* bench, TEntertainer* entertainer) {
    (void)waitress, (void)drinks, (void)podium, (void)oven, (void)chef, (void)bench;
    (void)entertainer;
}

void TCareerChoices::SetupAIWaiter(TYoz* waitress, TAutoPilot* pilot) { (void)waitress, (void)pilot; }
