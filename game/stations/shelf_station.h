// The dessert shelf and the snack basket: one design, told apart by a small table of what a
// party wants, what goes into the hand, the chain action and the restaurant item. Neither
// refills or runs out: a shelf glows while a party of the local player's zone (or at a shared
// table) wants its item, and lets each waitress carry as many as parties of her zone want.
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "base/vec.h"
#include "levels/restaurant_settings.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "stations/station.h"

class TParty;
class TTexture;

// What sets one shelf apart from the other.
struct TShelfKind {
    char const* mOwner;  // for debug lines
    ECarryables mItem;
    TScoreManager::eScoreAction mAction;
    TRestaurantSettings::ELocationSettings mPlace;
    bool (*mWants)(TParty const& party);
};

// Kind is a type with a static kind() returning its TShelfKind; the template keeps the two
// snapshot records distinct types.
template <class Kind>
class TShelfStation : public IStation {
public:
    struct TShelfState {
        float mWaitTime = 0;
        bool mWanted[2] = {};
        bool mEnabled = false;
        int32_t mWantCount[2] = {};
    };

    explicit TShelfStation(TVec2 location);
    ~TShelfStation() override;

    // zoned: the level's two-player table type is not 0.
    void Update(float dt, std::list<TEatingStation*>* tables, TYoz** waitresses, bool zoned,
                int localPlayer);
    float HighlightAlpha() const;
    // The base look's box about the truncated location; empty without that look.
    TRect Box() const;

    // IStation.
    int GetSortValue() override { return int(mLocation.y); }
    void Draw() override;
    TPoint GetStandingSpot() override {
        return TPoint(int32_t(mStandLocation.x), int32_t(mStandLocation.y));
    }
    bool HitTest(int player, TPoint const& point, TTutorial* tutorial,
                 unsigned char* detail) override;
    bool ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                          unsigned char detail) override;
    void SaveState(TStateList& records) override { SaveStateRecord(records, mState); }
    bool RestoreState(TStateCursor& at) override;

    TVec2 mLocation;
    TVec2 mStandLocation;
    str mArt;
    boost::shared_ptr<TTexture> mBaseTexture;
    boost::shared_ptr<TTexture> mHighlightTexture;
    TShelfState mState;
};

struct TDessertKind {
    static TShelfKind const& kind();
};
struct TSnackKind {
    static TShelfKind const& kind();
};

extern template class TShelfStation<TDessertKind>;
extern template class TShelfStation<TSnackKind>;

class TDessertStation : public TShelfStation<TDessertKind> {
public:
    using TDessertStationState = TShelfState;
    explicit TDessertStation(TVec2 location) : TShelfStation(location) {}
};

class TSnackStation : public TShelfStation<TSnackKind> {
public:
    using TSnackState = TShelfState;
    explicit TSnackStation(TVec2 location) : TShelfStation(location) {}
};
