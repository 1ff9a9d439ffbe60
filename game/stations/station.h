// The base of everything the waitress walks to. A station has a 16-bit id, taken in
// construction order from a class counter that the game window and a rematch set back to 0;
// events, wire records and the game's Lua state name stations by that id only. Birth and death
// are announced to the game's Lua state.
#pragma once

#include <cstdint>

#include "base/rect.h"
#include "play/state_buffer.h"
#include "stations/sorted_object.h"

class TEatingStation;
class TScoreManager;
class TTutorial;
class TYoz;

class IStation : public TSortedObject {
public:
    IStation();
    virtual ~IStation();
    IStation(IStation const&) = delete;
    IStation& operator=(IStation const&) = delete;

    virtual TPoint GetStandingSpot() = 0;
    // Where the check marks of queued clicks go; the standing spot unless a station says.
    virtual TPoint GetCheckmarkSpot() { return GetStandingSpot(); }
    // The station may write a click detail through detail (null while only hovering).
    virtual bool HitTest(int player, TPoint const& point, TTutorial* tutorial,
                         unsigned char* detail) = 0;
    // False tells the waitress to give up the rest of her queue.
    virtual bool ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                  unsigned char detail) = 0;
    virtual void LeavingStation(TYoz* yoz) { (void)yoz; }
    virtual void SaveState(TStateList& records) = 0;
    // False when the records are not the ones SaveState wrote.
    virtual bool RestoreState(TStateCursor& at) = 0;

    uint16_t GetStationId() const { return mStationId; }

    // While one lives, new stations are built outside any world (a restaurant's miniature):
    // they take no id from the counter, so a level's ids stay as they are, and the game's Lua
    // state hears nothing of them.
    class TOutsideWorld {
    public:
        TOutsideWorld() { ++sOutsideWorld; }
        ~TOutsideWorld() { --sOutsideWorld; }
        TOutsideWorld(TOutsideWorld const&) = delete;
        TOutsideWorld& operator=(TOutsideWorld const&) = delete;
    };
    static constexpr uint16_t kOutsideWorldId = 0xFFFF;

    // Counted by the level's click handling; nothing here reads it.
    int32_t mClickCount;
    uint16_t mStationId;

    // The id of the next station; wraps from 65535 to 0.
    static uint16_t mStationIdCounter;

private:
    bool mInWorld;
    static int sOutsideWorld;
};

// Eating stations by the start of their seat range (signed).
struct SStationSort {
    bool operator()(TEatingStation* a, TEatingStation* b) const;
};
