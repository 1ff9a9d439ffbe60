/*
 * Ages all queued orders at once and hands each finished one to a food station that is not active.
 * PlaceOrder appends to mOrders, Update adds the frame time to the orders and removes those it
 * places, and CancelOrder takes one out early. The power-up times live in mState and Reset zeroes
 * them, so they have to be set after Reset. SaveState and RestoreState must keep to the same
 * record order.
 */
#include "stations/oven.h"

#include <vector>

#include "base/debug.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "play/tutorial.h"
#include "profile/settings.h"
#include "stations/eating_station.h"
#include "stations/food_station.h"
#include "stations/kitchen_assets.h"

TOven::TOven() { SetCurrentEntre(TRestaurantSettings::GetInstance()->GetEntre()); }

TOven::~TOven() {
    for (auto& texture : mFoodTextures) {
        texture.reset();
    }
    mOrders.clear();
}

void TOven::Reset(float dashPower, float dashLength, float dashAvail, float handLife,
                  float handAvail) {
    mOrders.clear();
    mState.mClock = 0;
    mState.mDashBarTime = 0;
    mState.mDashPower = dashPower;
    mState.mDashLength = dashLength;
    mState.mDashAvail = dashAvail;
    mState.mDashBarGiven = 0;
    mState.m4HandTime = 0;
    mState.mHandLife = handLife;
    mState.mHandAvail = handAvail;
    mState.m4HandGiven = 0;
}

float TOven::GetSpeedFactor() const {
    // Cooking in 8 seconds against a base of 10 gives 0.8, so a smaller factor is a faster chef.
    // The test keeps an unset base from dividing by zero.
    return mState.mBaseCookTime == 0 ? 1.0f : mState.mCookTime / mState.mBaseCookTime;
}

TFoodStation* TOven::FreeStation(std::list<TFoodStation*>& stations) {
    for (TFoodStation* station : stations) {
        // The list may hold null entries, which are skipped. List order decides which free station
        // wins.
        if (station && !station->IsActive()) {
            return station;
        }
    }
    return nullptr;
}

void TOven::Update(float dt, std::list<TFoodStation*>& stations, TTutorial* tutorial) {
    TOvenState& st = mState;
    st.mClock += dt;
    bool twoPlayers = gSettings && gSettings->MultiPlayerGame(true);

    // Power-ups take a free station before cooked orders do.
    if (!st.mDashBarGiven && st.mDashBarTime > 0 && st.mClock >= st.mDashBarTime) {
        // With no free station the power-up stays due and is tried again on the next update.
        if (TFoodStation* station = FreeStation(stations)) {
            station->DoDashBar(st.mDashPower, st.mDashLength, st.mDashAvail);
            if (twoPlayers) {
                // The next time counts from the scheduled time, not from the moment of placing:
                // one due at 30 that finds a station only at 40 is next due at 120.
                st.mDashBarTime += kPowerUpRepeat;
            } else {
                st.mDashBarGiven = 1;
            }
        }
    }
    if (!st.m4HandGiven && st.m4HandTime > 0 && st.mClock >= st.m4HandTime) {
        if (TFoodStation* station = FreeStation(stations)) {
            station->Do4Hand(st.mHandLife, st.mHandAvail);
            if (twoPlayers) {
                st.m4HandTime += kPowerUpRepeat;
            } else {
                st.m4HandGiven = 1;
            }
        }
    }

    for (auto it = mOrders.begin(); it != mOrders.end();) {
        // Time keeps adding up while a cooked order waits for a station, so it goes out on the
        // first update that finds one. Older orders come first in the list and get the first pick.
        it->mCookedTime += dt;
        if (it->mCookedTime >= st.mCookTime) {
            if (TFoodStation* station = FreeStation(stations)) {
                station->PlaceOrder(it->mPlayer, it->mTable, it->mZone);
                if (tutorial) {
                    tutorial->AdvanceState(kTutorialDishCooked, it->mTable);
                }
                // erase returns the following order, so the loop must not advance again; hence the
                // continue.
                it = mOrders.erase(it);
                continue;
            }
        }
        ++it;
    }
}

void TOven::PlaceOrder(int player, int table, int zone) {
    TCookingOrder order;
    order.mTable = table;
    order.mZone = zone;
    order.mPlayer = player;
    order.mCookedTime = 0;
    mOrders.push_back(order);
}

void TOven::CancelOrder(int table) {
    for (auto it = mOrders.begin(); it != mOrders.end(); ++it) {
        if (it->mTable == table) {
            mOrders.erase(it);
            return;
        }
    }
}

bool TOven::IsCooking() const {
    for (TCookingOrder const& order : mOrders) {
        if (order.mCookedTime < mState.mCookTime) {
            return true;
        }
    }
    return false;
}

void TOven::SetCurrentEntre(str entree) {
    if (entree.length() == 0) {
        TEatingStation::ReportOnce("Oven: the restaurant names no entree; plates stay empty");
        for (auto& texture : mFoodTextures) {
            // Drops the pictures of an earlier entree, so GetFoodTexture returns empty pointers.
            texture.reset();
        }
        return;
    }
    for (int i = 0; i < kNumFoodFrames; ++i) {
        mFoodTextures[i] =
            kitchen::Texture("Oven", entree + str::getFormatted("/frame%d", i + 1));
    }
}

boost::shared_ptr<TTexture> TOven::GetFoodTexture(int frame) const {
    return frame >= 0 && frame < kNumFoodFrames ? mFoodTextures[frame]
                                                : boost::shared_ptr<TTexture>();
}

void TOven::SaveState(TStateList& records) {
    int32_t count = int32_t(mOrders.size());
    SaveStateRecord(records, count);
    if (count > 0) {
        // A list is not contiguous in memory, so the orders are copied into a vector that can be
        // written as one array.
        std::vector<TCookingOrder> orders(mOrders.begin(), mOrders.end());
        SaveStateArray(records, orders.data(), unsigned(orders.size()));
    }
    SaveStateRecord(records, mState);
}

bool TOven::RestoreState(TStateCursor& at) {
    int32_t const* count = at.ReadOne<int32_t>();
    if (!count) {
        return false;
    }
    // Orders are read into a local list and swapped in only after the state record is read too, so
    // a failed restore leaves both mOrders and mState as they were.
    std::list<TCookingOrder> orders;
    if (*count > 0) {
        unsigned n = 0;
        TCookingOrder const* saved = at.ReadArray<TCookingOrder>(&n);
        if (!saved || n != unsigned(*count)) {
            WriteDbg("Oven: the snapshot's orders do not match their count");
            return false;
        }
        orders.assign(saved, saved + n);
    }
    TOvenState const* state = at.ReadOne<TOvenState>();
    if (!state) {
        return false;
    }
    mOrders.swap(orders);
    mState = *state;
    return true;
}
