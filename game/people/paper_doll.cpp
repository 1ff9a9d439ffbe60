/*
 * Dresses a doll by picking a file for each slot, loading it as an animation, painting its sheet
 * and recording how far it sits from the body. The body comes first: loading it sets the shadow's
 * offset and links the layers to it, and dressing a slot then measures the layer against that
 * body. Both paths turn a colour name into catalogue values and repaint the locked sheet pixel by
 * pixel. An item that cannot be read falls back to a table of defaults before its slot is left
 * empty. Drawing and the bounding box read only the stored layers and offsets, so they load
 * nothing.
 */
#include "people/paper_doll.h"

#include "base/debug.h"
#include "files/file.h"
#include "graphics/animated_texture.h"
#include "graphics/texture.h"
#include "people/clothing.h"
#include "people/ram_animation.h"
#include "profile/settings.h"

namespace {

// Indexed directly by EClothingItems, so the entries must keep the enum's order. Too many entries
// fail to compile, but a forgotten last one would silently become a null pointer.
typedef char const* const TClothingTable[TPaperDoll::kNumClothingItems];

// A macro rather than kClothingFolder because only adjacent string literals are joined by the
// compiler; a constexpr pointer cannot be.
#define QZ_DOLL "downloads/_default/paperdoll/"

TClothingTable gDefaultClothing = {
    QZ_DOLL "yoz_shoes1/shoes1.anm", QZ_DOLL "yoz_bottom1/bottom1.anm",
    QZ_DOLL "yoz_top1/top1.anm",     QZ_DOLL "yoz_apron1/apron1.anm",
    QZ_DOLL "yoz_face1/face1.anm",   QZ_DOLL "yoz_hair1/hair1.anm",
    "",
};
TClothingTable gDefaultMPClothing = {
    QZ_DOLL "yoz_shoes2/shoes2.anm", QZ_DOLL "yoz_bottom2/bottom2.anm",
    QZ_DOLL "yoz_top2/top2.anm",     "",
    QZ_DOLL "yoz_face3/face3.anm",   QZ_DOLL "yoz_hair5/hair5.anm",
    "",
};
TClothingTable gDefaultClothing_Male_Waiter = {
    QZ_DOLL "male_waiter_shoes1/shoes1.anm", QZ_DOLL "male_waiter_bottom1/bottom1.anm",
    QZ_DOLL "male_waiter_top1/top1.anm",     QZ_DOLL "male_waiter_apron1/apron1.anm",
    QZ_DOLL "male_waiter_face2/face2.anm",   QZ_DOLL "male_waiter_hair2/hair2.anm",
    "",
};
TClothingTable gDefaultClothing_Yoz_Bot = {
    "",
    QZ_DOLL "yoz_bot_bottom1/bottom1.anm",
    QZ_DOLL "yoz_bot_top1/top1.anm",
    QZ_DOLL "yoz_bot_apron1/apron1.anm",
    QZ_DOLL "yoz_bot_face1/face1.anm",
    QZ_DOLL "yoz_bot_hair1/hair1.anm",
    "",
};

#undef QZ_DOLL

TClothingTable gDefaultColors = {"default_shoes", "default_pants", "default_top",
                                 "default_apron", "default_face",  "default_hair", ""};
TClothingTable gDefaultMPColors = {"lightgreen", "lightbrown", "lightgreen", "",
                                   "skin_02",    "black",      ""};
TClothingTable gDefaultColors_Male_Waiter = {"default_shoes", "default_pants", "default_top",
                                             "default_apron", "skin_01",       "black", ""};

// The mask test and the 44 and 3 of it: magenta-like or green-like shades are tintable, greys
// never are.
constexpr int kMaskRedBlue = 44;
constexpr int kMaskRedGreen = 3;

// Guards every array index taken from a caller, since an enum parameter can still carry a number
// outside the slots.
bool ValidSlot(int slot) { return slot >= 0 && slot < TPaperDoll::kNumClothingItems; }

int Distance(int a, int b) { return a > b ? a - b : b - a; }

unsigned char Channel(float value) {
    // Truncated towards zero, then held to 0 .. 255 (NaN reads 0).
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 255.0f) {
        return 255;
    }
    // Only values strictly between 0 and 255 get here; converting a float outside the target's
    // range would be undefined.
    return static_cast<unsigned char>(value);
}

// Keeps a null pointer from reaching a %s in the debug lines.
char const* Text(str const& s) { return s.c_str() ? s.c_str() : ""; }

// An animation object can exist without its animated texture, so a non-null pointer alone does not
// mean that the file was read.
bool HasAnimation(boost::shared_ptr<TRamAnimation> const& animation) {
    return animation && animation->GetAnimatedTexture();
}

// One line for a file that is not there; a file that is there but was refused has been named
// by the animation reader already.
void ReportUnreadable(str file, char const* outcome) {
    if (!TFile::Exists(file)) {
        WriteDbg("Paper doll: %s is missing, %s", Text(file), outcome);
    }
}

// Moves the drawing's translation by the offset, mirrored as the drawing is.
TDrawSpec Moved(TDrawSpec const& spec, float x, float y) {
    TDrawSpec moved = spec;
    moved.mMatrix.row[2].x += (spec.mFlags & TDrawSpec::kMirrorX) ? -x : x;
    moved.mMatrix.row[2].y += y;
    return moved;
}

}  // namespace

// A missing shadow is only reported: Draw tests the pointer. The offset stays at zero until a body
// is loaded.
TPaperDoll::TPaperDoll() : mShadowOffset(0, 0) {
    mShadow = TTexture::Get("ui/dropshadow", 0);
    if (!mShadow) {
        WriteDbg("Paper doll: the shadow ui/dropshadow cannot be loaded, dolls have none");
    }
}

TPaperDoll::~TPaperDoll() {
    mShadow.reset();
    for (boost::shared_ptr<TRamAnimation>& layer : mLayers) {
        layer.reset();
    }
    mBase.reset();
}

// Any model name other than the default and "male_waiter" ends at the last table. The alternative
// flag counts for the default model only.
str TPaperDoll::GetDefaultClothing(EClothingItems slot, str model, bool alternative) {
    if (!ValidSlot(slot)) {
        return str();
    }
    if (model == TSettings::kDefaultModelName) {
        return alternative ? gDefaultMPClothing[slot] : gDefaultClothing[slot];
    }
    if (model == "male_waiter") {
        return gDefaultClothing_Male_Waiter[slot];
    }
    return gDefaultClothing_Yoz_Bot[slot];
}

// Unlike the clothing lookup there are two cases only: every model but the default shares one
// colour table.
str TPaperDoll::GetDefaultColor(EClothingItems slot, str model, bool alternative) {
    if (!ValidSlot(slot)) {
        return str();
    }
    if (model == TSettings::kDefaultModelName) {
        return alternative ? gDefaultMPColors[slot] : gDefaultColors[slot];
    }
    return gDefaultColors_Male_Waiter[slot];
}

str TPaperDoll::TextureName(str animationFile, int instance) {
    // Cuts the three letters of the extension but keeps the dot, so "a/top1.anm" with instance 2
    // becomes "a/top1.png?2" and then "top1.png?2". The cast to int lets a name shorter than three
    // characters go negative instead of wrapping round.
    int keep = int(animationFile.length()) - 3;
    str name = keep > 0 ? animationFile.substr(0, keep) : str();
    name += str::getFormatted("png?%d", instance);
    int slash = name.find('/', str::kBackwards);
    return slash >= 0 ? name.substr(static_cast<unsigned>(slash) + 1) : name;
}

void TPaperDoll::LoadBaseAnim(str model, str colour, int instance) {
    str file = str(kClothingFolder) + model + "_base/base.anm";
    // Worn layers are unlinked from the old body before it is released, then linked to the new one
    // below.
    for (boost::shared_ptr<TRamAnimation>& layer : mLayers) {
        if (layer) {
            layer->SetFrameSource(boost::shared_ptr<TAnimatedSprite>(), 0);
        }
    }
    mBase.reset();
    mBase = TRamAnimation::Create(file, TextureName(file, instance), 0, "");
    for (boost::shared_ptr<TRamAnimation>& layer : mLayers) {
        if (layer) {
            layer->SetFrameSource(mBase, 0);
        }
    }
    // Without a readable body mShadowOffset keeps its former value. Otherwise it is sampled once,
    // from the frame current at loading, and does not follow later frames.
    if (HasAnimation(mBase)) {
        int x = 0, y = 0;
        mBase->GetAnimatedTexture()->GetAnchorPoint(mBase->GetCurrentFrame(), "shadow", &x, &y);
        mShadowOffset = TVec2(float(x), float(y));
        if (!mBase->GetSheet()) {
            WriteDbg("Paper doll: the body %s has no sheet and shows nothing", Text(file));
        }
        TintClothing(mBase->GetSheet(), colour);
        mBase->SetTint(colour);
    } else {
        ReportUnreadable(file, "the doll has no body");
    }
    if (gSettings) {
        mBase->SetClock(&gSettings->mGameClock);
    }
}

void TPaperDoll::PutOnClothing(EClothingItems slot, str item, str model, str colour,
                               int instance, bool alternative) {
    if (!ValidSlot(slot)) {
        WriteDbg("Paper doll: there is no clothing slot %d", int(slot));
        return;
    }
    boost::shared_ptr<TRamAnimation>& layer = mLayers[slot];
    // Emptying the slot first means that each later return without a new layer leaves it bare, not
    // in its former item.
    layer.reset();
    if (item.length() == 0 || item == kNoItem) {
        return;
    }
    layer = TRamAnimation::Create(item, TextureName(item, instance), 0, "");
    if (!HasAnimation(layer)) {
        layer.reset();
        str fallback = GetDefaultClothing(slot, model, alternative);
        // A default equal to the item that has just failed is not tried a second time.
        if (fallback.length() == 0 || fallback == item) {
            ReportUnreadable(item, "its slot stays empty");
        } else {
            ReportUnreadable(item, "the default item is worn instead");
            layer = TRamAnimation::Create(fallback, TextureName(fallback, instance), 0, "");
            if (!HasAnimation(layer)) {
                layer.reset();
                ReportUnreadable(fallback, "its slot stays empty");
            }
        }
    }
    if (!layer) {
        return;
    }
    layer->SetFrameSource(mBase, 0);
    // The difference of the registration points makes both coincide: a layer's (30, 40) against a
    // body's (25, 50) gives (5, -10). With no body to measure against, the offset is zero.
    TPoint offset(0, 0);
    if (HasAnimation(mBase)) {
        TPoint mine = layer->GetAnimatedTexture()->GetRegistrationPoint();
        TPoint body = mBase->GetAnimatedTexture()->GetRegistrationPoint();
        offset = TPoint(mine.x - body.x, mine.y - body.y);
    }
    // An emptied slot returns before this and keeps its old offset, which Draw and BoundingBox
    // ignore while the slot has no layer.
    mLayerOffsets[slot] = offset;
    if (!layer->GetSheet()) {
        WriteDbg("Paper doll: %s has no sheet and shows nothing", Text(layer->GetAnimationFile()));
    }
    TintClothing(layer->GetSheet(), colour);
    layer->SetTint(colour);
}

void TPaperDoll::TintClothing(boost::shared_ptr<TTexture> texture, TColor const* colour) {
    if (!texture || !colour) {
        return;
    }
    TColor32* pixels = nullptr;
    unsigned pitch = 0;
    if (!texture->Lock(&pixels, &pitch) || !pixels) {
        return;
    }
    TintPixels(pixels, pitch, texture->GetWidth(), texture->GetHeight(), *colour);
    texture->Unlock();
}

void TPaperDoll::TintPixels(TColor32* pixels, unsigned pitch, unsigned width, unsigned height,
                            TColor const& colour) {
    for (unsigned y = 0; y < height; ++y) {
        // The pitch is counted in pixels, not bytes, because it steps a TColor32 pointer. Widening
        // y first keeps the product from overflowing 32 bits.
        TColor32* row = pixels + size_t(y) * pitch;
        for (unsigned x = 0; x < width; ++x) {
            TColor32& pixel = row[x];
            int r = pixel.Red(), g = pixel.Green(), b = pixel.Blue();
            if (Distance(r, b) > kMaskRedBlue || Distance(r, g) < kMaskRedGreen) {
                continue;
            }
            // Taken before red is overwritten, as all three channels scale by it. For example
            // (201, 40, 180) passes the mask with distances 21 and 161; a colour with red 0.5 and
            // green 0.25 gives 100.5 and 50.25, stored as 100 and 50.
            float k = float(r) / 255.0f;
            pixel.SetRed(Channel(k * colour.r * 255.0f));
            pixel.SetGreen(Channel(k * colour.g * 255.0f));
            pixel.SetBlue(Channel(k * colour.b * 255.0f));
        }
    }
}

bool TPaperDoll::ClothingColour(str colour, str what, TColor* out) {
    TColor c = gClothing->GetColor(colour);
    // A negative component marks a name the catalogue lacks. In that case out is left untouched,
    // and an empty name fails without a debug line.
    if (c.r >= 0 && c.g >= 0 && c.b >= 0 && c.a >= 0) {
        *out = c;
        return true;
    }
    if (colour.length() > 0) {
        WriteDbg("Paper doll: the colour \"%s\" is not in the clothing catalogue, %s stays "
                 "untinted",
                 Text(colour), Text(what));
    }
    return false;
}

void TPaperDoll::TintClothing(boost::shared_ptr<TTexture> texture, str colour) {
    if (!texture) {
        return;
    }
    TColor c;
    if (ClothingColour(colour, texture->GetName(), &c)) {
        TintClothing(texture, &c);
    }
}

// With scale 2, a layer offset of (5, -10) moves the layer by (10, -20), or by (-10, -20) when
// mirrored. The offsets must be scaled here because they are stored in unscaled units.
void TPaperDoll::Draw(TDrawSpec const& spec, float scale) {
    if (mShadow) {
        mShadow->DrawSprite(Moved(spec, scale * mShadowOffset.x, scale * mShadowOffset.y));
    }
    if (mBase) {
        mBase->Draw(spec, -1);
    }
    for (int slot = 0; slot < kNumClothingItems; ++slot) {
        if (mLayers[slot]) {
            mLayers[slot]->Draw(Moved(spec, scale * float(mLayerOffsets[slot].x),
                                      scale * float(mLayerOffsets[slot].y)),
                                -1);
        }
    }
}

TRect TPaperDoll::BoundingBox() const {
    TRect box(0, 0, 0, 0);
    if (HasAnimation(mBase)) {
        box = mBase->GetAnimatedTexture()->GetAnimationBoundingBox();
    }
    for (int slot = 0; slot < kNumClothingItems; ++slot) {
        if (!HasAnimation(mLayers[slot])) {
            continue;
        }
        TRect layer = mLayers[slot]->GetAnimatedTexture()->GetAnimationBoundingBox();
        TPoint at = mLayerOffsets[slot];
        // Shifts the layer's box into the body's coordinates, unscaled and unmirrored: 0 to 20
        // across at offset 5 becomes 5 to 25.
        layer = TRect(layer.left + at.x, layer.top + at.y, layer.right + at.x, layer.bottom + at.y);
        box.Union(box, layer);
    }
    return box;
}

// The caller gets shared ownership, so a layer it holds outlives a change of clothes but is then
// no longer the one drawn.
boost::shared_ptr<TRamAnimation> TPaperDoll::GetLayer(int slot) const {
    return ValidSlot(slot) ? mLayers[slot] : boost::shared_ptr<TRamAnimation>();
}

TPoint TPaperDoll::GetLayerOffset(int slot) const {
    return ValidSlot(slot) ? mLayerOffsets[slot] : TPoint(0, 0);
}
