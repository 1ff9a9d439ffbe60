// Where an eating station and its chairs stand on the floor, and the points the waitress,
// the hearts, the table number, spills and flowers use, all read from frame 0 of the table's
// information animation.
#include "base/debug.h"
#include "graphics/animated_texture.h"
#include "graphics/texture.h"
#include "people/party.h"
#include "people/pathfinder.h"
#include "stations/chair.h"
#include "stations/eating_station.h"

// Anchors are relative to the table: location (200, 300) and anchor (12, -40) give (212, 260).
// Without the anchor the result is the location itself, so a caller that must know the difference
// passes found; null is accepted.
TPoint TEatingStation::ArtAnchor(char const* name, bool* found) const {
    int x = 0, y = 0;
    bool there = mTableArt && mTableArt->GetAnchorPoint(0, name, &x, &y);
    if (found) {
        *found = there;
    }
    return there ? TPoint(mLocation.x + x, mLocation.y + y) : mLocation;
}

void TEatingStation::ReadShadowSpot() {
    bool found = false;
    TPoint spot = ArtAnchor("shadow", &found);
    mShadowSpot = found ? spot : TPoint(-1, -1);
}

void TEatingStation::Setup(str chairFolder, str artFolder,
                           boost::shared_ptr<TAnimatedTexture> tableArt, int* colours,
                           TPoint location, bool keepPosition, bool flipped) {
    // The default location keeps the requested point, while mLocation may still be moved by the
    // snap. Chairs and anchors are computed from mLocation and must therefore come after
    // SnapToGrid.
    mLocation = mDefaultLocation = location;
    mTableArt = tableArt;
    if (!tableArt) {
        WriteDbg("Table %d: no information animation; it has no chairs and no box",
                 mTableNumber);
    }
    LoadMarks();

    CreateDefaultBoundingBox(false);
    if (!keepPosition) {
        SnapToGrid();
    }
    ReadShadowSpot();
    LoadTableArt(artFolder);

    CreateChairs(tableArt, chairFolder, GetSeatCount(), 1, colours, flipped);
    // With the chairs in place the box is computed again, because the standing spot below is taken
    // from its final width.
    CreateDefaultBoundingBox(true);
    mCheckMark = GetArt("ui/check");

    mStandSpot = TPoint(mBox.left + (mBox.right - mBox.left) / 2, mBox.top);
    mCheckmarkSpot = TPoint(mStandSpot.x, mStandSpot.y + 20);
    LoadNumberAndSounds();

    mHeartSpot = ArtAnchor("heart", nullptr);
    mNumberSpot = ArtAnchor("number", nullptr);
    mFlowerSpot = ArtAnchor("dirt", nullptr);
    // The vase is raised by half its height, 20 pixels for a picture 40 high. LoadTableArt must
    // have run before, since it loads the vase.
    if (mVase) {
        mFlowerSpot.y -= int(mVase->GetHeight() / 2u);
    }
    mNoiseSpot = mNumberSpot;
    mSpillSpot = TPoint(mLocation.x, mShadowSpot.y - 20);
}

// Up, a pixel at a time, until the box's top lies on a line of the walking grid.
void TEatingStation::SnapToGrid() {
    // Without art CreateDefaultBoundingBox leaves mBox unchanged, and the loop below could run
    // without end.
    if (!mTableArt) {
        return;
    }
    // With a grid of 20 and a top of 107 the table moves up 7 pixels, to 100. The box is rebuilt
    // on each step so that its top follows the location.
    while (mBox.top % TPathfinder::GridSize() != 0) {
        mLocation.y -= 1;
        CreateDefaultBoundingBox(false);
    }
}

void TEatingStation::CreateDefaultBoundingBox(bool withChairs) {
    if (!mTableArt) {
        return;
    }
    TRect art = mTableArt->GetBoundingBox(0);
    TRect box(art.left + mLocation.x, art.top + mLocation.y, art.right + mLocation.x,
              art.bottom + mLocation.y);
    if (withChairs) {
        // The snap put this top on a grid line, and Setup uses it as the height of the standing
        // spot, so it is kept across the union.
        int top = box.top;
        for (TChair* chair : mChairs) {
            box.Union(box, chair->BoundingBox());
        }
        // Chairs widen and lengthen the box but never raise it.
        box.top = top;
    }
    box.bottom -= 20;
    mBox = box;
}

// The box without chairs comes first because the snap needs it; the chairs are then placed from
// the snapped location, and the box is widened by them last.
void TEatingStation::SetLocation(TPoint p, bool snap) {
    mDefaultLocation = mLocation = p;
    CreateDefaultBoundingBox(false);
    if (snap) {
        SnapToGrid();
    }
    SetFlipped(mFlipped != 0);
    CreateDefaultBoundingBox(true);
}

void TEatingStation::SetFlipped(bool flipped) {
    if (!mTableArt) {
        return;
    }
    TRect art = mTableArt->GetBoundingBox(0);
    int centre = art.left + (art.right - art.left) / 2;
    for (int n = 1; n <= int(mChairs.size()); ++n) {
        int ax = 0, ay = 0;
        if (!mTableArt->GetAnchorPoint(0, str::getFormatted("chair%d", n), &ax, &ay)) {
            // The first absent anchor ends the loop, so the chair anchors must be numbered from 1
            // without a gap.
            break;
        }
        TChair* chair = mChairs[size_t(n - 1)];
        // Flipping mirrors the anchor around the table's location: with location 200, an anchor at
        // 30 gives 230, or 170 when flipped.
        TPoint at(flipped ? mLocation.x - ax : mLocation.x + ax, mLocation.y + ay);
        chair->SetLocation(at);
        // Chairs left of the art's centre face right, towards the table.
        chair->SetFlipped(centre >= at.x - mLocation.x);
    }
    ReadShadowSpot();
    mFlipped = flipped;
}

TRect TEatingStation::MouseOverBox() const {
    return TRect(mBox.left - 10, mBox.top - 20, mBox.right + 10, mBox.bottom + 15);
}

TVec2 TEatingStation::GetReservationLocation() {
    int half = 0;
    if (mTableArt) {
        TRect art = mTableArt->GetBoundingBox(0);
        half = (art.right - art.left) / 2;
    }
    return TVec2(float(mLocation.x + half), float(mLocation.y));
}

void TEatingStation::SetHeartLocation(TPoint p, bool column) {
    mHeartSpot = p;
    // The seated party holds its own heart position and has to be told; a party being dragged over
    // the table is not.
    if (mParty) {
        mParty->SetHeartLocation(p, column);
    }
}

void TEatingStation::SetNoiseLocation(TPoint p) {
    mNoiseSpot = p;
    if (mParty) {
        mParty->SetNoiseLocation(p);
    }
}
