// The computer player: plays one waitress the way a player would, by queueing station clicks
// and seat events in the event queue, so every rule of the stations and of seating holds for
// it too. It reads the world and never changes it; its randomness is the cosmetic generator's.
#pragma once

#include <cstdint>
#include <vector>

#include "base/str.h"

class IStation;
class TEatingStation;
class TEventManager;
class TGameData;
class TParty;

class TAutoPilot {
public:
    static constexpr float DEFAULT_REACTION_TIME = 2.0f;
    static constexpr float DEFAULT_CHAINING = 0.5f;
    static constexpr float DEFAULT_DRINKS = 0.5f;
    static constexpr float DEFAULT_SEATING = 0.5f;

    // The kinds of work, numbered as the matching table keeps them.
    enum EWork {
        kTakeOrder = 0,
        kCollectCheck = 1,
        kHandInTickets = 2,
        kFetchFood = 3,
        kFetchDrinks = 4,
        kDropDishes = 5,
        kServeFood = 6,
        kServeDrinks = 7,
        kBusTable = 8,
        kDessert = 9,
        kSnack = 10,
        kHighChair = 11,
        kMop = 12,
        kDropUseless = 13,
        kPhoto = 14,
        kNoWork = 15,
        kNumWorks = 15,
    };

    explicit TAutoPilot(int player);

    void Reset();
    // dt in seconds of play.
    void Update(float dt, TEventManager* events, TGameData* world);
    bool MoveWaiter(TEventManager* events, TGameData* world);
    bool PlaceQueue(TEventManager* events, TGameData* world);

    int32_t mPlayer;
    float mTimer;
    float mReactionTime;
    float mChaining;
    float mDrinks;
    float mSeating;
    str mName;
    int32_t mLastChoice;

    // The start seat among the table's range: its first seat, or with pickBest the last seat
    // of the range from which a customer would sit on a chair of its own colour.
    static int ChooseStartSeat(TParty* party, TEatingStation* table, bool pickBest);
    // The score of seating the party at candidate among the world's tables.
    static float ScoreTable(TParty* party, TEatingStation* candidate,
                            std::vector<TEatingStation*> const& tables);

private:
    void PlacePartyAtTable(TEatingStation* table, TParty* party, TGameData* world,
                           TEventManager* events, int player, bool pickBest);
    void QueueEvent(TEventManager* events, TGameData* world, int player, int type,
                    uint16_t station, uint16_t party, uint8_t seat);
    // Whether the tutorial lets the computer offer this kind of work now.
    static bool TutorialAllows(TGameData* world, int work);
};

// The kind of work that goes with the last one, by last choice (15: none).
extern int const gMatchingChoices[TAutoPilot::kNumWorks + 1];
