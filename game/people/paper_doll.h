// A paper doll: a character model's body animation with up to seven clothing layers drawn on
// top, each a memory-held animation whose sheet is tinted in memory by a colour of the
// clothing catalogue. The layers follow the body's frame. The holder (the waitress, her
// helper, the wardrobe) plays animations, sets frames and uploads them on the base and the
// layers directly; the doll owns them.
//
// The instance number keeps the tinted sheets of two dolls wearing the same file apart (their
// texture names end in "png?<instance>"). Each layer tells its animation the colour it was
// painted in, so frame textures are shared only between dolls wearing a file in one colour.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/color.h"
#include "base/rect.h"
#include "base/str.h"
#include "base/vec.h"
#include "graphics/draw_spec.h"

class TRamAnimation;
class TTexture;

class TPaperDoll {
public:
    // Slots in drawing order: later slots cover earlier ones. The face's colour is the skin.
    enum EClothingItems {
        kShoes = 0,
        kBottom = 1,
        kTop = 2,
        kApron = 3,
        kFace = 4,
        kHair = 5,
        kSeventhLayer = 6,
        kNumClothingItems = 7,
    };

    // An item that empties its slot.
    static constexpr char const* kNoItem = "<off>";
    static constexpr char const* kClothingFolder = "downloads/_default/paperdoll/";

    TPaperDoll();
    ~TPaperDoll();
    TPaperDoll(TPaperDoll const&) = delete;
    TPaperDoll& operator=(TPaperDoll const&) = delete;

    // The model's default item and colour name of a slot; alternative picks the second set,
    // which only the default model has. Empty for none.
    static str GetDefaultClothing(EClothingItems slot, str model, bool alternative);
    static str GetDefaultColor(EClothingItems slot, str model, bool alternative);

    // "<folder><model>_base/base.anm", its sheet tinted by the colour name (the callers pass the
    // face slot's colour), animating on the profile's game clock. Layers already worn are
    // linked to the new body and keep their offsets.
    void LoadBaseAnim(str model, str colour, int instance);
    // Dresses a slot, after LoadBaseAnim. An empty item or "<off>" empties it; an item that
    // cannot be read is replaced by the model's default for the slot, in the colour asked for.
    void PutOnClothing(EClothingItems slot, str item, str model, str colour, int instance,
                       bool alternative);

    // Recolours the texture's tintable pixels in place: those whose red and blue lie within 44
    // of each other and whose red and green differ by 3 or more. The red channel carries the
    // brightness; alpha stays. Nothing happens without a texture, a colour or a lock.
    static void TintClothing(boost::shared_ptr<TTexture> texture, TColor const* colour);
    // The catalogue's colour of that name; a name it does not know leaves the texture as it is.
    static void TintClothing(boost::shared_ptr<TTexture> texture, str colour);
    // The same recolouring on the top-left width x height of a pixel buffer.
    static void TintPixels(TColor32* pixels, unsigned pitch, unsigned width, unsigned height,
                           TColor const& colour);
    // The catalogue's colour of that name; false, with a debug line naming what stays
    // untinted, when the catalogue does not know it.
    static bool ClothingColour(str colour, str what, TColor* out);

    // Shadow, body, then the layers at their offsets times scale (callers pass the factor at
    // which they draw the doll); a drawing mirrored in x mirrors the offsets.
    void Draw(TDrawSpec const& spec, float scale);
    // The body's box over all its frames, united with each layer's at its offset.
    TRect BoundingBox() const;

    boost::shared_ptr<TRamAnimation> GetBase() const { return mBase; }
    // Empty for an empty slot or a slot outside 0 .. 6.
    boost::shared_ptr<TRamAnimation> GetLayer(int slot) const;
    // Where the layer is drawn relative to the body.
    TPoint GetLayerOffset(int slot) const;
    TVec2 GetShadowOffset() const { return mShadowOffset; }
    boost::shared_ptr<TTexture> GetShadow() const { return mShadow; }

    // "top1.anm" worn as instance 2 has the sheet "top1.png?2" beside it.
    static str TextureName(str animationFile, int instance);

private:
    boost::shared_ptr<TRamAnimation> mBase;
    boost::shared_ptr<TRamAnimation> mLayers[kNumClothingItems];
    TPoint mLayerOffsets[kNumClothingItems];
    boost::shared_ptr<TTexture> mShadow;
    TVec2 mShadowOffset;
};
