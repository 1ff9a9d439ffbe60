// What the computer player reads of the world's stations other than the tables: each station as
// the thing its waitress is sent to (null while the world has none), and the readiness of the
// food counters and of the drinks.
#pragma once

class IStation;
class TGameData;

namespace AutoPilotStations {

enum EKind {
    kTicket,
    kDishCart,
    kDrinks,
    kDessert,
    kSnack,
    kHighChair,
    kMop,
};

IStation* Find(TGameData* world, EKind kind);

// The first food counter of the player's that has held something for longer than reaction
// seconds (zoned: only counters of no zone or of the player count); foodComing is set when one
// of them holds something not yet that long.
IStation* ReadyFoodCounter(TGameData* world, int player, bool zoned, float reaction,
                           bool* foodComing);

// Whether the drink station's drinks have been ready for longer than reaction seconds and are
// hers to fetch: not while the phone's drink server works, who keeps the station ready without
// end (she would go on fetching and serving drinks while the rest of the floor waits).
bool DrinksReady(TGameData* world, float reaction);

}  // namespace AutoPilotStations
