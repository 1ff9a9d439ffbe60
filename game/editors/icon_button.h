// One catalogue item on the diner editor's row of icons: the item's picture fitted into a
// frame over a background, the frame lit while the pointer is over it or holds it. A click
// hands the item to the editor. It has a class id of its own, so that a script's plain text
// drop button of the same name is never taken for one.
#pragma once

#include <boost/shared_ptr.hpp>

#include "editors/my_diner_editor.h"
#include "frontend/text_drop_button.h"

class TTexture;

class TIconButton : public TTextDropButton {
public:
    static char const* const kFrame;
    static char const* const kFrameLit;
    static char const* const kBackground;
    // The size without a frame picture.
    static constexpr int kDefaultSize = 100;

    TIconButton(TMyDinerAsset item, TMyDinerEditor* editor);
    ~TIconButton() override;

    static int ClassId();
    bool IsKindOf(int id) override { return id == ClassId() || TTextDropButton::IsKindOf(id); }

    void Draw() override;
    void StateUpdate(EMouseState newState, EMouseState oldState) override;

    TMyDinerAsset const& GetItem() const { return mItem; }
    bool IsNew() const { return mNew; }
    float GetIconScale() const { return mIconScale; }
    boost::shared_ptr<TTexture> const& GetIcon() const { return mIcon; }
    // Where the icon's corner goes in the button.
    TPoint GetIconCorner() const;

private:
    boost::shared_ptr<TTexture> mIcon;
    boost::shared_ptr<TTexture> mFrame;
    boost::shared_ptr<TTexture> mFrameLit;
    boost::shared_ptr<TTexture> mBackground;
    TMyDinerAsset mItem;
    TMyDinerEditor* mEditor;  // not owned
    float mIconScale;
    bool mNew;
    int32_t mWidth;
    int32_t mHeight;
};
