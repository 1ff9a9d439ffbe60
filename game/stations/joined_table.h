// Two small tables of one column pushed together for a big party: an eating station of its
// own with the seats of both, running round the pair. Either it is shown and hides its two
// tables, or it is hidden and they are shown.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "stations/eating_station.h"

class TAnimatedTexture;
class TOven;
class TTexture;

// The four table tops of a 2-, 4- or 6-seat table, by upgrade level; other counts load none.
void LoadTableTextures(TEatingStation* table, boost::shared_ptr<TTexture>* textures);

class TJoinedTable : public TEatingStation {
public:
    static constexpr int kNumTextures = 8;

    TJoinedTable(TEatingStation* first, TEatingStation* second, bool zoned, TOven* oven);
    ~TJoinedTable() override;

    void Join();
    void Unjoin();
    TEatingStation* GetTopStation() const { return mTop; }
    TEatingStation* GetBottomStation() const { return mBottom; }
    TEatingStation* GetFirst() const { return mFirst; }
    TEatingStation* GetSecond() const { return mSecond; }

    // The joined seat k, as the bottom partner's (*top false) or the top partner's seat, for
    // nB and nT seats.
    static int PartnerSeat(int k, int nB, int nT, bool* top);

    void Draw() override;
    void CreateDefaultBoundingBox(bool withChairs) override;
    TVec2 GetReservationLocation() override;
    bool HasFlowers() override;
    void SetFlowers(bool flowers) override;

    boost::shared_ptr<TTexture> mTableTextures[kNumTextures];
    boost::shared_ptr<TAnimatedTexture> mJoinedArt;
    TPoint mPartnerOffset;
    TEatingStation* mFirst;
    TEatingStation* mSecond;
    TEatingStation* mBottom;
    TEatingStation* mTop;
};
