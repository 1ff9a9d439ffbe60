#include "people/autopilot_stations.h"

#include "play/game_data.h"

namespace AutoPilotStations {

// Stand-in: the ticket station, the dish cart and the food counters come with the kitchen,
// the drink, dessert, snack, high-chair and mop stations later; until then there is none to
// send her to.
IStation* Find(TGameData* world, EKind kind) {
    (void)world, (void)kind;
    return nullptr;
}

IStation* ReadyFoodCounter(TGameData* world, int player, bool zoned, float reaction,
                           bool* foodComing) {
    (void)world, (void)player, (void)zoned, (void)reaction;
    if (foodComing) {
        *foodComing = false;
    }
    return nullptr;
}

bool DrinksReady(TGameData* world, float reaction) {
    (void)world, (void)reaction;
    return false;
}

}  // namespace AutoPilotStations
