// Stand-ins for classes built later that the party calls: the interaction effects and
// their finders. Each has the real class's name and the interface the party uses,
// and does nothing; the real classes replace them.
#pragma once

#include <list>

#include "base/vec.h"

class TEatingStation;
class TTutorial;

class TInteractionEffect {
public:
    virtual ~TInteractionEffect() {}

    // Where the effect plays; a table whose party leaves removes the effects at its spot.
    TVec2 mPosition;
};

typedef std::list<TInteractionEffect*> TInteractionList;
typedef std::list<TEatingStation*> TTableList;

class TFlirtNoise {
public:
    // No effect: a flirt never finds a partner yet.
    static TInteractionEffect* CheckForFlirt(TEatingStation* table, TTableList& tables,
                                             TVec2 const& location, float rangeX, float rangeY,
                                             float scale, int direction, int player) {
        (void)table, (void)tables, (void)location, (void)rangeX, (void)rangeY, (void)scale;
        (void)direction, (void)player;
        return nullptr;
    }
    static int GetDirection(TInteractionEffect* effect, TTableList& tables) {
        (void)effect, (void)tables;
        return -1;
    }
};

class TCelebrityNoise {
public:
    // No effect: a celebrity never finds an admirer yet.
    static TInteractionEffect* CheckForNoise(TEatingStation* table, TTableList& tables,
                                             TVec2 const& location, float rangeX, float rangeY,
                                             float scale, int direction, int player) {
        (void)table, (void)tables, (void)location, (void)rangeX, (void)rangeY, (void)scale;
        (void)direction, (void)player;
        return nullptr;
    }
    static int GetDirection(TInteractionEffect* effect, TTableList& tables) {
        (void)effect, (void)tables;
        return -1;
    }
};
