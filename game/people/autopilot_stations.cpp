#include "people/autopilot_stations.h"

#include "play/game_data.h"
#include "stations/dish_cart.h"
#include "stations/drink_station.h"
#include "stations/shelf_station.h"
#include "stations/food_station.h"
#include "stations/ticket_station.h"

namespace AutoPilotStations {

// The high-chair and mop stations come later: until then there is none to send her to.
IStation* Find(TGameData* world, EKind kind) {
    if (!world) {
        return nullptr;
    }
    switch (kind) {
    case kTicket:
        return world->mTicketStation;
    case kDishCart:
        return world->mDishCart;
    case kDrinks:
        return world->mDrinkStation;
    case kDessert:
        return world->mDessertStation;
    case kSnack:
        return world->mSnackStation;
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

bool DrinksReady(TGameData* world, float reaction) {
    TDrinkStation* drinks = world ? world->mDrinkStation : nullptr;
    return drinks && drinks->mState.mReady && drinks->mState.mWaitTime > reaction;
}

}  // namespace AutoPilotStations
