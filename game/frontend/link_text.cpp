#include "frontend/link_text.h"

#include "frontend/cursor.h"
#include "graphics/text_graphic.h"

namespace {

void ShowCursor(TCursor::eCursorState state) { TCursor::GetInstance(true)->SetState(state); }

}  // namespace

TWindow* TLinkTextDynamicCreate() { return new TLinkText(); }

int TLinkText::ClassId() {
    static int const sId = qzNewWindowClassId(&TLinkTextDynamicCreate);
    return sId;
}

bool TLinkText::OnMouseMove(TPoint const& point) {
    if (!TText::OnMouseMove(point)) {
        return false;
    }
    // The link under the pointer changed: onto one, off it, or straight onto another. The
    // hand shows exactly while a link is under the pointer.
    mOverLink = mTextGraphic && mTextGraphic->Pick(point, mLineSpacing).length() > 0;
    if (mOverLink) {
        ShowCursor(TCursor::click);
        return true;
    }
    ShowCursor(TCursor::arrow);
    return OnMouseLeave();
}

bool TLinkText::OnMouseDown(TPoint const& point) {
    if (TText::OnMouseDown(point)) {
        mOverLink = true;
        ShowCursor(TCursor::click2);
        return true;
    }
    mOverLink = false;
    return false;
}

bool TLinkText::OnMouseUp(TPoint const& point) {
    if (TText::OnMouseUp(point)) {
        mOverLink = true;
        ShowCursor(TCursor::click);
        return true;
    }
    mOverLink = false;
    return false;
}

bool TLinkText::OnMouseLeave() {
    mOverLink = false;
    ShowCursor(TCursor::arrow);
    return TText::OnMouseLeave();
}
