// A counter with eight stools. Its stools are served by eating stations that each cover a
// run of seats: a party that sits down cuts the free stools before and after it off into
// stations of their own, and free neighbouring stations merge again once they are clean.
// Dividers drawn between the stations show where one party's seats end.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "base/str.h"
#include "stations/sorted_object.h"

class IStation;
class TAnimatedSprite;
class TEatingStation;
class TOven;
class TTexture;

class TBar : public TSortedObject {
public:
    static constexpr int kSeatCount = 8;
    // The snapshot of one section: seats first to end - 1, its number and its station id.
    struct TSection {
        int32_t mFirst;
        int32_t mEnd;
        int32_t mNumber;
        int32_t mStationId;
    };

    // chairColours holds eight colours, one a stool.
    TBar(int barNumber, int* chairColours, TPoint location, bool flipped, TOven* oven);
    virtual ~TBar();
    TBar(TBar const&) = delete;
    TBar& operator=(TBar const&) = delete;

    bool IsBarStation(IStation* station) const;
    // After a party sat at one of the bar's stations.
    void SplitEatingStation(TEatingStation* station, TOven* oven);
    // True when any two stations merged.
    bool MergeStations();
    // colours and chains hold eight entries, by seat.
    TEatingStation* CreateNewStation(int first, int end, int* colours, int* chains, TOven* oven);
    void UpdateStationSetup(TEatingStation* station, int first, int end);

    void SetLocation(TPoint point);
    void SetFlipped(bool flipped);
    TRect BoundingBox() const;

    int GetSortValue() override { return mLocation.y; }
    void Draw() override;

    int GetBarNumber() const { return mBarNumber; }
    bool IsFlipped() const { return mFlipped; }
    TPoint GetLocation() const { return mLocation; }

    // Snapshots: the sections in list order; a restore makes the bar hold exactly these,
    // in this order, keeping the sections that still match. False on a bad section list.
    std::vector<TSection> GetSections() const;
    bool RestoreSections(std::vector<TSection> const& sections, TOven* oven);

    TPoint mLocation;
    boost::shared_ptr<TAnimatedSprite> mSprite;
    boost::shared_ptr<TTexture> mDivider;
    std::list<TEatingStation*> mStations;
    bool mFlipped;
    int mBarNumber;
    int mSeatCount;

private:
    // The anchor "divider<n>" moved by the location; false when the art lacks it.
    bool Divider(int n, TPoint* at) const;
    int FreeSlot(TEatingStation const* except) const;
    // A station of the bar over seats first to end - 1, not yet in the list.
    TEatingStation* MakeStation(int number, int first, int end, int* colours, int* chains,
                                TOven* oven);
};
