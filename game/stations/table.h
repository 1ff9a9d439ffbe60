// The ordinary 2-, 4- or 6-seat table of a level layout: an eating station with four upgrade
// looks and the information animation whose frame 0 carries its anchors.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "base/str.h"
#include "stations/eating_station.h"

class TAnimatedTexture;
class TOven;
class TTexture;

class TTable : public TEatingStation {
public:
    static constexpr int kNumLooks = 4;

    // folder is the restaurant's seating art, joined directly to the file names; zoned puts
    // the table in a player zone and mirrors nothing. Seat counts other than 2, 4 and 6 load
    // no art: such a table has no chairs and no box.
    TTable(str folder, int tableNumber, int seats, int* chairColours, TPoint const& location,
           bool zoned, int upgradeLevel, TOven* oven);
    ~TTable() override;

    void Draw() override;

    boost::shared_ptr<TTexture> mLooks[kNumLooks];
    boost::shared_ptr<TAnimatedTexture> mInfo;
};
