/*
 * Draws the wardrobe's rack and palette buttons from tinted copies of shared pictures and hands an
 * activation on to the wardrobe. Tinting happens when a button is built or re-tinted, so drawing
 * just places finished textures. The shared picture keeps its own colours because the tint goes
 * onto pixels copied from it. A picture that cannot be loaded leaves an empty pointer, which
 * sizing and drawing pass over.
 */
#include "frontend/wardrobe_buttons.h"

#include <algorithm>
#include <cstring>

#include "base/debug.h"
#include "frontend/yozs_closet.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "people/paper_doll.h"
#include "profile/settings.h"

char const* const TRackButton::kHighlight = "yozscloset/ui/highlight";
char const* const TRackButton::kNewBadge = "mydinerui/newitem";
char const* const TSwatchButton::kSwatch = "yozscloset/ui/color_swatch";
char const* const TSwatchButton::kHighlight = "yozscloset/ui/color_swatch_highlight";

namespace {

// At the window's corner, untouched in size and alpha.
void DrawAt(boost::shared_ptr<TTexture> const& texture, TVec2 corner) {
    if (texture) {
        TDrawSpec spec(corner, 1.0f, 1.0f, TDrawSpec::kUseCenter);
        texture->DrawSprite(spec);
    }
}

// The picture, or empty with a line naming it.
boost::shared_ptr<TTexture> Picture(str const& name, char const* what) {
    if (name.length() == 0) {
        return boost::shared_ptr<TTexture>();
    }
    boost::shared_ptr<TTexture> texture = TTexture::Get(name, 0);
    if (!texture) {
        WriteDbg("Wardrobe: the %s %s cannot be loaded", what, name.c_str());
    }
    return texture;
}

}  // namespace

boost::shared_ptr<TTexture> wardrobe::TintedCopy(boost::shared_ptr<TTexture> const& source,
                                                 str colour) {
    if (!source) {
        return source;
    }
    unsigned width = source->GetWidth();
    unsigned height = source->GetHeight();
    boost::shared_ptr<TTexture> copy = TTexture::Create(width, height, source->HasAlpha());
    if (!copy) {
        WriteDbg("Wardrobe: no surface for a copy of %s", source->GetName().c_str());
        return copy;
    }
    TColor32* from = nullptr;
    TColor32* to = nullptr;
    unsigned fromPitch = 0;
    unsigned toPitch = 0;
    if (!source->Lock(&from, &fromPitch) || !from) {
        WriteDbg("Wardrobe: the pixels of %s cannot be read", source->GetName().c_str());
        return boost::shared_ptr<TTexture>();
    }
    bool locked = copy->Lock(&to, &toPitch) && to;
    if (locked) {
        // A pitch counts pixels here, not bytes, and the two surfaces may differ in it. Rows are
        // therefore copied one by one, no wider than the picture and both pitches: width 100 with
        // pitches 128 and 112 copies 100 pixels of each row.
        unsigned columns = std::min(width, std::min(fromPitch, toPitch));
        for (unsigned y = 0; y < height; ++y) {
            std::memcpy(to + size_t(y) * toPitch, from + size_t(y) * fromPitch,
                        columns * sizeof(TColor32));
        }
        copy->Unlock();
    }
    // The source is unlocked whether or not the copy could be written, before the failure is
    // reported.
    source->Unlock();
    if (!locked) {
        WriteDbg("Wardrobe: the copy of %s cannot be written", source->GetName().c_str());
        return boost::shared_ptr<TTexture>();
    }
    TPaperDoll::TintClothing(copy, colour);
    return copy;
}

// ---- rack button ----

int TRackButton::ClassId() {
    // No create function is registered, as these buttons need constructor arguments. The static
    // keeps the id the same on later calls.
    static int const sId = qzNewWindowClassId(nullptr);
    return sId;
}

TRackButton::TRackButton(str iconPath, str path, str closetPath, str colour, str overlayPath,
                         str overlayColour, bool overlayOnTop, TYozsCloset* closet,
                         TVec2 newBadgePos)
    : mOverlayOnTop(overlayOnTop), mPath(path), mClosetPath(closetPath), mColour(colour),
      mCloset(closet), mSelected(false), mNewBadgePos(newBadgePos), mNew(false) {
    // 1.
    SetType(kPush);
    // 2.
    if (gSettings && gSettings->UseMyWaiter()) {
        mNew = gSettings->IsNewFile(path, true);
        // The badge is loaded for new items alone, so Draw has to test nothing but the pointer.
        if (mNew) {
            mNewBadge = Picture(kNewBadge, "badge");
        }
    }
    // 3. and 4.
    mSourceIcon = Picture(iconPath, "rack picture");
    // The untinted picture is kept beside the tinted one because ReTint must start from it;
    // tinting the icon again would lay one colour over another.
    mIcon = wardrobe::TintedCopy(mSourceIcon, colour);
    mOverlay = wardrobe::TintedCopy(Picture(overlayPath, "rack picture"), overlayColour);
    // 5.
    mHighlight = Picture(kHighlight, "highlight");
    unsigned width = 0;
    unsigned height = 0;
    // The window takes the largest width and the largest height separately: an 80 by 90 icon with
    // a 96 by 84 highlight gives 96 by 90.
    for (boost::shared_ptr<TTexture> const* texture : {&mIcon, &mOverlay, &mHighlight}) {
        if (*texture) {
            width = std::max(width, (*texture)->GetWidth());
            height = std::max(height, (*texture)->GetHeight());
        }
    }
    SetWindowSize(width, height);
}

TRackButton::~TRackButton() {}

void TRackButton::ReTint(str colour) {
    if (mSourceIcon) {
        mIcon = wardrobe::TintedCopy(mSourceIcon, colour);
    }
    // The colour is noted even without a picture, since a press hands it to the wardrobe.
    mColour = colour;
}

void TRackButton::Draw() {
    TRenderer* renderer = TRenderer::GetInstance();
    // Drawing goes on when Begin2d returns false; End2d is then left out, so a pass opened by
    // someone else stays open.
    bool began = renderer->Begin2d();
    TVec2 corner(0, 0);
    if (mIcon) {
        // The overlay appears only together with the icon. It goes first when it belongs
        // underneath, as the worn face does under each hair, and last when it belongs on top.
        if (mOverlay && !mOverlayOnTop) {
            DrawAt(mOverlay, corner);
        }
        DrawAt(mIcon, corner);
        if (mOverlay && mOverlayOnTop) {
            DrawAt(mOverlay, corner);
        }
    }
    if (mNewBadge) {
        DrawAt(mNewBadge, mNewBadgePos);
    }
    if (mSelected) {
        DrawAt(mHighlight, corner);
    }
    if (began) {
        renderer->End2d();
    }
}

bool TRackButton::OnMouseMove(TPoint const& point) {
    TWindow* parent = GetParent();
    TWindow* topmost = nullptr;
    if (parent) {
        // The parent looks up its children in its own coordinates, so a copy of the point is
        // converted and the original is kept for the base class.
        TPoint inParent = point;
        ClientToParent(&inParent);
        topmost = parent->ChildWindowFromPoint(inParent, -1);
    }
    if (topmost == this) {
        return TTextDropButton::OnMouseMove(point);
    }
    // With another window over this one the button acts as if the pointer had left, which ends a
    // lit state from an earlier move.
    OnMouseLeave();
    return false;
}

void TRackButton::StateUpdate(EMouseState newState, EMouseState oldState) {
    if (newState == kActivated && mCloset) {
        // The wardrobe does not rebuild the rack in this call, so the button still exists for the
        // base class call below. The texts are passed by value, so ReTint can change mColour
        // meanwhile.
        mCloset->HandleRackButton(mPath, mClosetPath, mColour);
    }
    TTextDropButton::StateUpdate(newState, oldState);
}

// ---- swatch ----

int TSwatchButton::ClassId() {
    static int const sId = qzNewWindowClassId(nullptr);
    return sId;
}

TSwatchButton::TSwatchButton(str closetPath, str colour, TYozsCloset* closet)
    : mClosetPath(closetPath), mColour(colour), mCloset(closet), mSelected(false) {
    SetType(kPush);
    mSwatch = wardrobe::TintedCopy(Picture(kSwatch, "swatch"), colour);
    mHighlight = Picture(kHighlight, "swatch highlight");
    if (mSwatch) {
        SetWindowSize(mSwatch->GetWidth(), mSwatch->GetHeight());
    }
}

TSwatchButton::~TSwatchButton() {}

void TSwatchButton::Draw() {
    // Without its picture a swatch shows nothing at all, not even the highlight when it is
    // selected.
    if (!mSwatch) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    bool began = renderer->Begin2d();
    DrawAt(mSwatch, TVec2(0, 0));
    if (mSelected) {
        DrawAt(mHighlight, TVec2(0, 0));
    }
    if (began) {
        renderer->End2d();
    }
}

void TSwatchButton::StateUpdate(EMouseState newState, EMouseState oldState) {
    if (newState == kActivated && mCloset) {
        // The palette is left standing by this call, unlike after a rack press; rebuilding it
        // there would discard the swatch whose state is being updated.
        mCloset->HandleSwatchButton(mClosetPath, mColour);
    }
    TTextDropButton::StateUpdate(newState, oldState);
}
