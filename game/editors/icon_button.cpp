/*
 * Shows one diner catalogue item as a framed button that reports a click to the diner editor. The
 * constructor loads the pictures, takes the button's size from the frame and works out one scale
 * for the icon. GetIconCorner turns that scale into a centred position, which Draw uses between
 * background and frame.
 */
#include "editors/icon_button.h"

#include <algorithm>

#include "base/debug.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"

char const* const TIconButton::kFrame = "mydinerui/iconbox_a";
char const* const TIconButton::kFrameLit = "mydinerui/iconbox_b";
char const* const TIconButton::kBackground = "mydinerui/iconbox_background";

namespace {

boost::shared_ptr<TTexture> Picture(str const& name) {
    if (name.length() == 0) {
        return boost::shared_ptr<TTexture>();
    }
    return TTexture::Get(name, 0);
}

void DrawAt(boost::shared_ptr<TTexture> const& texture, TVec2 corner, float scale,
            unsigned flags) {
    if (texture) {
        TDrawSpec spec(corner, 1.0f, scale, flags);
        texture->DrawSprite(spec);
    }
}

}  // namespace

int TIconButton::ClassId() {
    // No factory is registered, since one without arguments could not supply the item and the
    // editor.
    static int const sId = qzNewWindowClassId(nullptr);
    return sId;
}

TIconButton::TIconButton(TMyDinerAsset item, TMyDinerEditor* editor)
    : mItem(item), mEditor(editor), mIconScale(1.0f), mNew(item.mNew), mWidth(kDefaultSize),
      mHeight(kDefaultSize) {
    SetType(kPush);
    mFrame = Picture(kFrame);
    mFrameLit = Picture(kFrameLit);
    mBackground = Picture(kBackground);
    if (mFrame) {
        mWidth = int32_t(mFrame->GetWidth());
        mHeight = int32_t(mFrame->GetHeight());
    }
    mIcon = Picture(mItem.mIcon);
    if (!mIcon) {
        // An animation's picture is named without its ".anm".
        str name = mItem.mPath;
        // The last four characters are cut, so "chair.anm" looks for the picture "chair".
        if (name.find(str(".anm")) >= 0 && name.length() >= 4) {
            name = name.substr(0, int(name.length() - 4));
        }
        mIcon = Picture(name);
    }
    if (mIcon && mIcon->GetWidth() > 0 && mIcon->GetHeight() > 0) {
        float sx = float(mWidth) / float(mIcon->GetWidth());
        float sy = float(mHeight) / float(mIcon->GetHeight());
        // Icons are only ever shrunk, by the smaller ratio so that both sides fit. In a 100 by 100
        // frame a 200 by 150 icon gives 0.5 and 0.67, so 0.5 is used; a 60 by 40 icon keeps 1.
        if (sx < 1.0f || sy < 1.0f) {
            mIconScale = std::min(sx, sy);
        }
    } else {
        WriteDbg("Icon button: no picture for %s", mItem.mPath.c_str());
    }
    SetWindowSize(unsigned(mWidth), unsigned(mHeight));
}

TIconButton::~TIconButton() {
    mIcon.reset();
    mFrame.reset();
    mFrameLit.reset();
    mBackground.reset();
}

TPoint TIconButton::GetIconCorner() const {
    if (!mIcon) {
        return TPoint(0, 0);
    }
    int width = int(float(mIcon->GetWidth()) * mIconScale);
    int height = int(float(mIcon->GetHeight()) * mIconScale);
    // Half of the space left over goes on each side: an icon scaled to 100 by 75 in a 100 by 100
    // button starts at (0, 12).
    return TPoint((mWidth - width) / 2, (mHeight - height) / 2);
}

void TIconButton::Draw() {
    TRenderer* renderer = TRenderer::GetInstance();
    bool began = renderer->Begin2d();
    DrawAt(mBackground, TVec2(0, 0), 1.0f, TDrawSpec::kUseCenter);
    if (mIcon) {
        // The counters of layouts 1 and 2 are the others turned round.
        bool mirrored = mItem.mCategory == TMyDiner::kCounter &&
                        (mItem.mLayout == 1 || mItem.mLayout == 2);
        unsigned flags = TDrawSpec::kUseCenter;
        if (mirrored) {
            flags |= TDrawSpec::kMirrorX;
        }
        TPoint corner = GetIconCorner();
        DrawAt(mIcon, TVec2(float(corner.x), float(corner.y)), mIconScale, flags);
    }
    // The frame comes last, so it lies over the icon's edges.
    DrawAt(GetMouseState() != kNormal ? mFrameLit : mFrame, TVec2(0, 0), 1.0f,
           TDrawSpec::kUseCenter);
    if (began) {
        renderer->End2d();
    }
}

void TIconButton::StateUpdate(EMouseState newState, EMouseState oldState) {
    // Without an editor a click changes only the button's own state.
    if (newState == kActivated && mEditor) {
        mEditor->ActivateChoice(mItem);
    }
    TTextDropButton::StateUpdate(newState, oldState);
}
