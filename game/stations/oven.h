// The kitchen's order queue and cook timer. Every ticket dropped at the ticket station becomes
// an order; an order that has cooked long enough goes onto the first free food station, and
// at the times the world picks the oven also puts a dash bar and a 4-hand there. It also holds
// the entree's five pictures that the tables draw on their plates. It is not a station: it is
// neither clicked nor drawn.
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "play/state_buffer.h"

class TFoodStation;
class TTexture;
class TTutorial;

struct TCookingOrder {
    int32_t mTable = 0;
    // The player whose zone the table was in when the order was taken; negative: shared.
    int32_t mZone = -1;
    // The waitress who dropped the ticket.
    int32_t mPlayer = 0;
    float mCookedTime = 0;
};

class TOven {
public:
    static constexpr int kNumFoodFrames = 5;
    // In two-player games a power-up comes back this many seconds after the last one.
    static constexpr float kPowerUpRepeat = 90.0f;

    struct TOvenState {
        float mBaseCookTime = 0;
        float mCookTime = 0;
        float mClock = 0;
        float mDashBarTime = 0;
        float mDashPower = 0;
        float mDashLength = 0;
        float mDashAvail = 0;
        float m4HandTime = 0;
        float mHandLife = 0;
        float mHandAvail = 0;
        uint8_t mDashBarGiven = 0;
        uint8_t m4HandGiven = 0;
    };

    // Loads the restaurant's entree.
    TOven();
    ~TOven();
    TOven(TOven const&) = delete;
    TOven& operator=(TOven const&) = delete;

    // Start of a level; the cook times stay.
    void Reset(float dashPower, float dashLength, float dashAvail, float handLife,
               float handAvail);
    // Oven clock times of the power-ups; 0 never.
    void SetDashBarTime(float t) { mState.mDashBarTime = t; }
    void Set4HandTime(float t) { mState.m4HandTime = t; }
    void SetBaseCookTime(float seconds) { mState.mBaseCookTime = seconds; }
    void SetCookTime(float seconds) { mState.mCookTime = seconds; }
    float GetBaseCookTime() const { return mState.mBaseCookTime; }
    float GetCookTime() const { return mState.mCookTime; }
    // The chef's speed factor: the cook time over the base, 1 without a base.
    float GetSpeedFactor() const;

    void Update(float dt, std::list<TFoodStation*>& stations, TTutorial* tutorial);
    void PlaceOrder(int player, int table, int zone);
    // The oldest order of the table, if any.
    void CancelOrder(int table);
    // Some order has not cooked its time yet.
    bool IsCooking() const;

    // "<entree>/frame1" .. "<entree>/frame5", frame 1 in the first slot.
    void SetCurrentEntre(str entree);
    // Empty outside 0..4.
    boost::shared_ptr<TTexture> GetFoodTexture(int frame) const;

    // A count, the orders when there are any, and the state record.
    void SaveState(TStateList& records);
    bool RestoreState(TStateCursor& at);

    std::list<TCookingOrder> mOrders;
    TOvenState mState;
    boost::shared_ptr<TTexture> mFoodTextures[kNumFoodFrames];

private:
    // The first station with nothing on it, or null.
    static TFoodStation* FreeStation(std::list<TFoodStation*>& stations);
};
