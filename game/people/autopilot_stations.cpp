/*
 * Turns the kind of stop the computer player wants into a station to walk to, and tells whether
 * food or drinks have waited long enough to be fetched. The functions keep no state of their own,
 * so they can be asked again every frame. Waiting times must be strictly greater than the reaction
 * time, and a missing world gives null or false.
 */
#include "people/autopilot_stations.h"

#include "play/game_data.h"
#include "stations/dish_cart.h"
#include "people/phone_staff.h"
#include "stations/drink_station.h"
#include "stations/shelf_station.h"
#include "stations/food_station.h"
#include "stations/high_chair_station.h"
#include "stations/mop_station.h"
#include "stations/ticket_station.h"

namespace AutoPilotStations {

// Every station the computer sends her to is found here.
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
        // A negative zone belongs to nobody and passes for whichever player asks: for player 1,
        // zones -1 and 1 count while zone 0 is skipped.
        if (zoned && counter->mState.mZone >= 0 && counter->mState.mZone != player) {
            continue;
        }
        if (counter->mState.mDishTime > reaction) {
            return counter;
        }
        // The flag may already be set when a later counter is returned, so callers should look at
        // the result first.
        if (foodComing) {
            *foodComing = true;
        }
    }
    return nullptr;
}

bool DrinksReady(TGameData* world, float reaction) {
    TDrinkStation* drinks = world ? world->mDrinkStation : nullptr;
    if (world && world->mDrinkServer && world->mDrinkServer->mState.mActive) {
        return false;
    }
    return drinks && drinks->mState.mReady && drinks->mState.mWaitTime > reaction;
}

}  // namespace AutoPilotStations
