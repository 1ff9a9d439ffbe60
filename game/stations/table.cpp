/*
 * Loads the art for one seat count, passes the seating to the base class, and draws the look of
 * the current upgrade level. The art is fetched before the shared setup, which takes the
 * information animation as an argument. Drawing puts the table top between the base class's two
 * passes.
 */
#include "stations/table.h"

#include "base/debug.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "profile/settings.h"

TTable::TTable(str folder, int tableNumber, int seats, int* chairColours, TPoint const& location,
               bool zoned, int upgradeLevel, TOven* oven)
    : TEatingStation(tableNumber, seats, true, zoned, true, oven) {
    if (seats == 2 || seats == 4 || seats == 6) {
        // File numbers start at 1 and the array at 0, so with 4 seats index 0 loads
        // "tables/table1_4top".
        for (int i = 0; i < kNumLooks; ++i) {
            mLooks[i] = GetArt(folder + str::getFormatted("tables/table%d_%dtop", i + 1, seats));
        }
        str info = folder + str::getFormatted("tables/%dtopinfo.anm", seats);
        mInfo = TAnimatedTexture::Get(info, str::getFormatted("table1_%dtop", seats), "");
        if (!mInfo) {
            ReportOnce(str::getFormatted("Tables: the information animation \"%s\" is missing",
                                         info.c_str()));
        }
    } else {
        ReportOnce(str::getFormatted("Tables: there is no art for %d seats", seats));
    }
    Setup(folder + "chairs/", folder, mInfo, chairColours, location, false, false);
    SetUpgradeLevel(upgradeLevel);
    // In this restaurant the seat level from the settings replaces the upgradeLevel argument.
    if (gSettings && gSettings->GetCurrentRestaurantName() == TSettings::kMyDinerName) {
        SetUpgradeLevel(gSettings->GetMyDinerSeatLevel());
    }
}

TTable::~TTable() {
    for (int i = 0; i < kNumLooks; ++i) {
        mLooks[i].reset();
    }
    mInfo.reset();
}

void TTable::Draw() {
    if (mState.mHidden) {
        return;
    }
    DrawPreTable(0, 0);
    float s = gSettings ? gSettings->mDrawScale : 1.0f;
    boost::shared_ptr<TTexture> const& look = mLooks[GetUpgradeLevel()];
    if (look) {
        // Position and size share one scale: (200, 100) at 0.5 lands on (100, 50).
        look->DrawSprite(
            TDrawSpec(TVec2(float(mLocation.x) * s, float(mLocation.y) * s), 1.0f, s, 0));
    }
    DrawPostTable();
}
