#include "people/autopilot_stations.h"

#include "play/game_data.h"
#include "stations/dish_cart.h"
#include "stations/food_station.h"
#include "stations/high_chair_station.h"
#include "stations/mop_station.h"
#include "stations/ticket_station.h"

namespace AutoPilotStations {

// The drink, dessert and snack stations come later: until then there is none to send her to.
IStation* Find(TGameData* world, EKind kind) {
    if (!world) {
        return nullptr;
    }
    switch (kind) {
    case kTicket:
        return world->mTicketStation;
    case kDishCart:
        return world->mDishCart;
    case kHighChair:
        return world->mHighChairStation;
    case kMop:
        return world->mMopStation;
    default:
        return nullptr;
    }
}

IStation* ReadyFoodCounter(TGameData* world, int player, bool zoned, float reaction,
                           bool* foodComing) {
    if (foodComing) {
        *foodComing = false;
    }
    if (!world) {
        return nullptr;
    }
    for (TFoodStation* counter : world->mFoodStations) {
        if (!counter || !counter->IsActive()) {
            continue;
        }
        if (zoned && counter->mState.mZone >= 0 && counter->mState.mZone != player) {
            continue;
        }
        if (counter->mState.mDishTime > reaction) {
            return counter;
        }
        if (foodComing) {
            *foodComing = true;
        }
    }
    return nullptr;
}

// Stand-in: the drink station comes later.
bool DrinksReady(TGameData* world, float reaction) {
    (void)world, (void)reaction;
    return false;
}

}  // namespace AutoPilotStations
