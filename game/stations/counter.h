// The kitchen counter drawn as one object of the floor, with what stands on it.
#pragma once

#include <list>

#include "stations/sorted_object.h"

class IStation;
class TChef;
class TFoodStation;
class TRestaurant;
class TTicketStation;

// The counter with what stands on it, drawn as one object of the floor. The world hands it
// the scene and the objects on the counter; any of them may be missing.
class TCounter final : public TSortedObject {
public:
    TCounter();

    // The sort value is 0 while there is no scene.
    int GetSortValue() override;
    void Draw() override;

    // The scene's counter art, then the ticket station, the drink station while it shows,
    // the chef and the food stations in list order.
    TRestaurant* mRestaurant;
    TTicketStation* mTicketStation;
    IStation* mDrinkStation;
    bool mDrawDrinkStation;
    TChef* mChef;
    std::list<TFoodStation*>* mFoodStations;
    // The counter is part of the background art: the level draws it before the depth sort.
    bool mBackground;
};
