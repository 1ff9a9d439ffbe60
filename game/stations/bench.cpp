/*
 * Loads a plain and a luxury look for the waiting bench and uses the chosen one for drawing, seat
 * positions and box. The constructor takes the place from the restaurant settings and leaves the
 * bench disabled, so Draw shows nothing until Enable. Saved records hold the flags and numbers but
 * no art.
 */
#include "stations/bench.h"

#include "base/debug.h"
#include "base/str.h"
#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "levels/restaurant_settings.h"

namespace {

// The restaurant's own art when it has the file, else the default furniture's.
str ArtFile(char const* name) {
    // Tested for each file, so a restaurant can replace one look and keep the default for the
    // other. The name brings its own leading slash.
    str folder = TRestaurantSettings::GetInstance()->GetStationAsset(TRestaurantSettings::kBench);
    if (folder.length() != 0 && TFile::Exists(folder + name)) {
        return folder + name;
    }
    return str("furniture") + name;
}

// Without art the sprite comes back with no texture, which its users here test for.
boost::shared_ptr<TAnimatedSprite> Sprite(char const* name) {
    boost::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
    str file = ArtFile(name);
    boost::shared_ptr<TAnimatedTexture> art = TAnimatedTexture::Get(file, "", "");
    if (art) {
        sprite->SetTexture(art);
    } else {
        WriteDbg("Bench: no art \"%s\"", file.c_str());
    }
    return sprite;
}

}  // namespace

TBench::TBench()
    : mPatience(1.0f), mEnabled(false), mOccupied(false), mLuxury(false), mFlipped(false) {
    mLocation = TRestaurantSettings::GetInstance()->GetLocation(TRestaurantSettings::kBench, 0);
    // A bench at exactly 400 is not mirrored.
    mFlipped = mLocation.x > kMirrorFromX;
    mSprite = Sprite("/bench.anm");
    mLuxurySprite = Sprite("/luxury_bench.anm");
}

TBench::~TBench() {}

void TBench::Enable(bool enabled, bool luxury) {
    mEnabled = enabled;
    mLuxury = luxury;
}

// mEnabled stays, so a visible bench remains visible but returns to the plain look.
void TBench::Reset() {
    mOccupied = false;
    mLuxury = false;
}

TAnimatedSprite* TBench::Look() const { return (mLuxury ? mLuxurySprite : mSprite).get(); }

void TBench::Draw() {
    if (!mEnabled) {
        return;
    }
    TAnimatedSprite* look = Look();
    if (look && look->GetAnimatedTexture()) {
        unsigned mirror = mFlipped ? unsigned(TDrawSpec::kMirrorX) : 0u;
        look->Draw(TDrawSpec(mLocation, 1.0f, 1.0f, mirror), -1);
    }
}

// Anchors count from the bench's location and are mirrored with it: at x 500 an anchor of 30 gives
// 530, or 470 when flipped.
TPoint TBench::GetSeatLocation(int seat) {
    TPoint at = Truncated();
    TAnimatedSprite* look = Look();
    boost::shared_ptr<TAnimatedTexture> art = look ? look->GetAnimatedTexture() : nullptr;
    int x = 0, y = 0;
    if (art && art->GetAnchorPoint(0, str::getFormatted("seat%d", seat + 1), &x, &y)) {
        at.x += mFlipped ? -x : x;
        at.y += y;
    }
    return at;
}

// Without art the box is empty and lies at the location.
TRect TBench::BoundingBox() {
    TPoint at = Truncated();
    TAnimatedSprite* look = Look();
    boost::shared_ptr<TAnimatedTexture> art = look ? look->GetAnimatedTexture() : nullptr;
    if (!art) {
        return TRect(at.x, at.y, at.x, at.y);
    }
    TRect box = art->GetAnimationBoundingBox();
    return TRect(box.left + at.x, box.top + at.y, box.right + at.x, box.bottom + at.y);
}

void TBench::SaveState(TStateList& records) {
    TBenchState state;
    state.mLocation = mLocation;
    state.mPatience = mPatience;
    state.mEnabled = mEnabled;
    state.mOccupied = mOccupied;
    state.mLuxury = mLuxury;
    state.mFlipped = mFlipped;
    SaveStateRecord(records, state);
}

// A failed read changes nothing. The side comes from the record and is not worked out from x
// again.
bool TBench::RestoreState(TStateCursor& at) {
    TBenchState const* saved = at.ReadOne<TBenchState>();
    if (!saved) {
        return false;
    }
    mLocation = saved->mLocation;
    mPatience = saved->mPatience;
    mEnabled = saved->mEnabled;
    mOccupied = saved->mOccupied;
    mLuxury = saved->mLuxury;
    mFlipped = saved->mFlipped;
    return true;
}
