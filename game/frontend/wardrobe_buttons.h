// The wardrobe's rack and palette buttons, and the paging arithmetic the wardrobe and its
// tests share. A rack button shows one item's rack picture tinted in the item's colour (the
// face and hair racks with the other of the two drawn under or over it); a swatch shows one
// colour of the worn item. Both are push buttons without images of their own that tell the
// wardrobe when they are activated. Each has a class id of its own, so a script's plain text
// drop button of the same name is never taken for one.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "base/vec.h"
#include "frontend/text_drop_button.h"

class TTexture;
class TYozsCloset;

namespace wardrobe {

// A rack shows nine slots from the category's first slot on; a palette ten swatches.
constexpr int kRackSlots = 9;
constexpr int kPalettePage = 10;
constexpr int kSwatchesPerRow = 5;

inline int RackPage(int startSlot) { return kRackSlots - startSlot; }

// The start of the page that holds the entry at position.
inline int PageHolding(int position, int page) {
    return page > 0 && position > 0 ? position / page * page : 0;
}

// The page start after moving direction pages: before the first page comes the last one
// (the largest multiple of page below count; 0 for nothing), past the last the first.
inline int AdvancePage(int first, int direction, int page, int count) {
    int next = first + direction * page;
    if (next < 0) {
        next = count > 0 && page > 0 ? (count - 1) / page * page : 0;
    } else if (next >= count) {
        next = 0;
    }
    return next;
}

// A copy of the picture tinted with the colour; empty without a picture or a surface.
boost::shared_ptr<TTexture> TintedCopy(boost::shared_ptr<TTexture> const& source, str colour);

}  // namespace wardrobe

class TRackButton : public TTextDropButton {
public:
    static char const* const kHighlight;
    static char const* const kNewBadge;

    TRackButton(str iconPath, str path, str closetPath, str colour, str overlayPath,
                str overlayColour, bool overlayOnTop, TYozsCloset* closet, TVec2 newBadgePos);
    ~TRackButton() override;

    static int ClassId();
    bool IsKindOf(int id) override { return id == ClassId() || TTextDropButton::IsKindOf(id); }

    // Tints a fresh copy of the untinted picture.
    void ReTint(str colour);
    void Draw() override;
    // Only the topmost window under the pointer lights up.
    bool OnMouseMove(TPoint const& point) override;
    void StateUpdate(EMouseState newState, EMouseState oldState) override;

    str const& GetPath() const { return mPath; }
    str const& GetClosetPath() const { return mClosetPath; }
    str const& GetColour() const { return mColour; }
    bool IsSelected() const { return mSelected; }
    void SetSelected(bool selected) { mSelected = selected; }
    boost::shared_ptr<TTexture> GetIcon() const { return mIcon; }
    boost::shared_ptr<TTexture> GetOverlay() const { return mOverlay; }

private:
    boost::shared_ptr<TTexture> mIcon;
    boost::shared_ptr<TTexture> mOverlay;
    boost::shared_ptr<TTexture> mSourceIcon;
    boost::shared_ptr<TTexture> mHighlight;
    boost::shared_ptr<TTexture> mNewBadge;
    bool mOverlayOnTop;
    str mPath;
    str mClosetPath;
    str mColour;
    TYozsCloset* mCloset;
    bool mSelected;
    TVec2 mNewBadgePos;
    bool mNew;
};

class TSwatchButton : public TTextDropButton {
public:
    static char const* const kSwatch;
    static char const* const kHighlight;

    TSwatchButton(str closetPath, str colour, TYozsCloset* closet);
    ~TSwatchButton() override;

    static int ClassId();
    bool IsKindOf(int id) override { return id == ClassId() || TTextDropButton::IsKindOf(id); }

    void Draw() override;
    void StateUpdate(EMouseState newState, EMouseState oldState) override;

    str const& GetClosetPath() const { return mClosetPath; }
    str const& GetColour() const { return mColour; }
    bool IsSelected() const { return mSelected; }
    void SetSelected(bool selected) { mSelected = selected; }
    boost::shared_ptr<TTexture> GetSwatch() const { return mSwatch; }

private:
    boost::shared_ptr<TTexture> mSwatch;
    boost::shared_ptr<TTexture> mHighlight;
    str mClosetPath;
    str mColour;
    TYozsCloset* mCloset;
    bool mSelected;
};
