// Stand-in for the waitress: her hands (item, value and extra per hand, the active count), her
// player index, position and destination queue, and a record of the power-ups, mop use and
// pauses the stations hand her; she neither walks nor draws.
#pragma once

#include <algorithm>
#include <list>
#include <vector>

#include "base/vec.h"

class IStation;

// What the waitress carries in one hand.
enum ECarryables : int {
    kCarryNothing = 0,
    kCarryTicket = 1,
    kCarryFood = 2,
    kCarryDishes = 3,
    kCarryDrinks = 4,
    kCarryDessert = 5,
    kCarryHighChair = 6,
    kCarryMop = 7,
    kCarrySnack = 8,
    kCarryCamera = 9,
    kCarryFlowers = 10,
};

class TYoz {
public:
    struct THand {
        ECarryables item;
        int value;
        int extra;
    };

    explicit TYoz(int player = 0) : mPlayer(player) {}

    // Into the first free active hand; false when every active hand is full.
    bool PickupItem(ECarryables item, int value, int extra) {
        if (int(mHands.size()) >= mActiveHands) {
            return false;
        }
        mHands.push_back(THand{item, value, extra});
        return true;
    }
    // The first hand holding the item (value -1: any); the later hands move down. Its value,
    // or -1 when she holds no such item.
    int DropItem(ECarryables item, int value, int* extra) {
        for (auto it = mHands.begin(); it != mHands.end(); ++it) {
            if (it->item == item && (value == -1 || it->value == value)) {
                int held = it->value;
                if (extra) {
                    *extra = it->extra;
                }
                mHands.erase(it);
                return held;
            }
        }
        return -1;
    }
    bool CarryingItem(ECarryables item, int value) const {
        return std::any_of(mHands.begin(), mHands.end(), [&](THand const& h) {
            return h.item == item && (value == -1 || h.value == value);
        });
    }
    int NumCarrying(ECarryables item) const {
        return int(std::count_if(mHands.begin(), mHands.end(),
                                 [&](THand const& h) { return h.item == item; }));
    }
    // The occupied slots among her active hands.
    int NumActiveHands() const { return int(mHands.size()); }

    void EatDashBar(float power, float length) {
        mDashPower = power;
        mDashLength = length;
    }
    void Get4HandPower(float life) { mHandLife = life; }
    void UseMop() { mMopUses += 1; }
    void PauseMotion(float seconds, ECarryables item) {
        mPauseSeconds = seconds;
        mPauseItem = item;
    }
    bool IsStationQueued(IStation* station) const {
        return std::find(mDestinations.begin(), mDestinations.end(), station) !=
               mDestinations.end();
    }

    int mPlayer;
    // How many hands she may use: 2, 4 with the power-up.
    int mActiveHands = 2;
    int mHighChairBoost = 1;
    TVec2 mPosition;
    std::vector<THand> mHands;
    std::list<IStation*> mDestinations;

    // What the stations handed her.
    float mDashPower = 0;
    float mDashLength = 0;
    float mHandLife = 0;
    int mMopUses = 0;
    float mPauseSeconds = 0;
    ECarryables mPauseItem = kCarryNothing;
};
