// TLinkText (window type "LinkText"): a text whose links show the pointing hand while the
// pointer is over one and the pressed hand while the button is down on one.
#pragma once

#include "ui/text.h"

TWindow* TLinkTextDynamicCreate();

class TLinkText : public TText {
public:
    TLinkText() : TText(false), mOverLink(false) {}

    static int ClassId();
    char const* GetTypeName() override { return "TLinkText"; }
    bool IsKindOf(int id) override { return id == ClassId() || TText::IsKindOf(id); }

    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseUp(TPoint const& point) override;
    bool OnMouseMove(TPoint const& point) override;
    bool OnMouseLeave() override;

    bool IsOverLink() const { return mOverLink; }

private:
    // The pointer is over a link or presses one.
    bool mOverLink;
};
