// The kitchen window with its ticket wheel: the waitress drops the order tickets she took at
// the tables, each becomes an order in the oven, and the wheel spins. The counter draws it.
#pragma once

#include <list>

#include <boost/shared_ptr.hpp>

#include "base/vec.h"
#include "stations/station.h"

class TAnimatedSprite;
class TFoodStation;
class TOven;
class TSound;
class TTexture;

class TTicketStation : public IStation {
public:
    static char const* const kDefaultArt;

    struct TTicketStationState {
        float mTicketTime = 0;
    };

    explicit TTicketStation(TVec2 location);
    ~TTicketStation() override;

    // At every level start, once the level's food stations are built.
    void SetFoodStations(TOven* oven, std::list<TFoodStation*>* stations);
    void Update(float dt, TYoz** waitresses, int localPlayer);
    // The highlight's alpha while the local waitress carries tickets; 0 otherwise.
    float HighlightAlpha() const;

    // IStation.
    int GetSortValue() override { return 0; }
    void Draw() override;
    TPoint GetStandingSpot() override {
        return TPoint(int32_t(mStandLocation.x), int32_t(mStandLocation.y));
    }
    TPoint GetCheckmarkSpot() override;
    bool HitTest(int player, TPoint const& point, TTutorial* tutorial,
                 unsigned char* detail) override;
    bool ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                          unsigned char detail) override;
    void SaveState(TStateList& records) override { SaveStateRecord(records, mState); }
    bool RestoreState(TStateCursor& at) override;

    TVec2 mLocation;
    TVec2 mStandLocation;
    boost::shared_ptr<TAnimatedSprite> mSprite;
    std::list<TFoodStation*>* mFoodStations;
    TOven* mOven;
    boost::shared_ptr<TTexture> mCheckmark;
    boost::shared_ptr<TSound> mCookSounds[2];
    TTicketStationState mState;

private:
    bool Spinning();
    TPoint Origin() const { return TPoint(int32_t(mLocation.x), int32_t(mLocation.y)); }
};
