/*
 * Draws the restaurant's counter art and the things standing on it in one fixed back-to-front
 * order, so that together they take a single place among the floor's objects. Null pointers are
 * skipped.
 */
#include "stations/counter.h"

#include "levels/restaurant.h"
#include "levels/restaurant_settings.h"
#include "people/chef.h"
#include "stations/food_station.h"
#include "stations/ticket_station.h"

TCounter::TCounter()
    : mRestaurant(nullptr),
      mTicketStation(nullptr),
      mDrinkStation(nullptr),
      mDrawDrinkStation(false),
      mChef(nullptr),
      mFoodStations(nullptr),
      mBackground(TRestaurantSettings::GetInstance()->BackgroundCounter()) {}

int TCounter::GetSortValue() {
    // The cast cuts the fraction before 30 is added: a counter y of 210.8 sorts at 240.
    return mRestaurant ? int(mRestaurant->GetCounterY()) + 30 : 0;
}

void TCounter::Draw() {
    if (mRestaurant) {
        mRestaurant->DrawCounter();
    }
    if (mTicketStation) {
        mTicketStation->Draw();
    }
    if (mDrinkStation && mDrawDrinkStation) {
        mDrinkStation->Draw();
    }
    if (mChef) {
        mChef->Draw();
    }
    if (mFoodStations) {
        for (TFoodStation* station : *mFoodStations) {
            if (station) {
                station->Draw();
            }
        }
    }
}
