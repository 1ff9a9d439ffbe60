// A queued player action: seating, a station click, picking up, releasing or benching a party,
// or a heartbeat. Events are kept by value and played in (time, player, number) order.
#pragma once

#include <cstdint>
#include <type_traits>

class TGameEvent {
public:
    enum eEventType {
        kSeatParty = 0,
        kStationClick = 1,
        kPickupParty = 2,
        kReleaseParty = 3,
        kBenchParty = 4,
        kHeartbeat = 5,
    };

    uint32_t mType = kHeartbeat;
    // Game-clock milliseconds at which the event is played.
    uint32_t mTime = 0;
    // The clicked station (station click) or the table (seat); 0 otherwise.
    uint16_t mStationId = 0;
    // The party (seat, pick-up, release, bench); 0 otherwise.
    uint16_t mPartyId = 0;
    // What the station's hit test returned (station click); 0 otherwise.
    uint8_t mDetail = 0;
    // The first seat chosen for the party (seat); 0 otherwise.
    uint8_t mSeat = 0;
    // 0 or 1.
    int mPlayer = 0;
    // False for events received from the other player.
    bool mIsLocal = true;
    uint32_t mEventNum = 0;

    // The number of the next event; whoever builds an event takes it and counts on.
    static uint32_t mEventNumCounter;
};

static_assert(std::is_trivially_copyable<TGameEvent>::value, "events are kept and sent by value");
