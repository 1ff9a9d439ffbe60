// Where a click lands on a station of the floor, and the tables by number: for the tests that
// play a level through the game window's own mouse input.
#pragma once

#include "base/rect.h"
#include "play/game_data.h"
#include "stations/eating_station.h"
#include "stations/station.h"

namespace qztest {

// The middle of the points the station's own hit test takes for the player (the tutorial
// left out); false when it takes none. A table's area takes its party in too: the hit
// nearest the middle of them all.
inline bool FloorHitPoint(IStation* station, int player, TPoint* at) {
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < 600; y += 3) {
        for (int x = 0; x < 800; x += 3) {
            if (station->HitTest(player, TPoint(x, y), nullptr, nullptr)) {
                sx += x, sy += y, ++n;
            }
        }
    }
    if (n == 0) {
        return false;
    }
    TPoint const middle(int(sx / n), int(sy / n));
    long best = -1;
    for (int y = 0; y < 600; y += 3) {
        for (int x = 0; x < 800; x += 3) {
            long d = long(x - middle.x) * (x - middle.x) + long(y - middle.y) * (y - middle.y);
            if ((best < 0 || d < best) && station->HitTest(player, TPoint(x, y), nullptr, nullptr)) {
                best = d;
                *at = TPoint(x, y);
            }
        }
    }
    return true;
}

// The world's table of that number (build order from 0); null when there is none.
inline TEatingStation* TableNumbered(TGameData* world, int number) {
    for (TEatingStation* table : world->mEatingStations) {
        if (table->GetTableNumber() == number) {
            return table;
        }
    }
    return nullptr;
}

}  // namespace qztest
