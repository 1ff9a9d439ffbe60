// Windows that show game art on the screens outside play. TAnimWindow ("AnimWindow") shows one
// animated sprite, optionally with a second layer cut from the same animation and tinted in a
// customer colour; TCustomerAnimationWindow ("CustomerAnimationWindow") shows one customer
// animation in a customer colour. Both fit themselves to the area the animation can draw, so
// that the style's point is where the animation's registration point lands, and, while they
// play an animation script, repaint the screen every 16 ms.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "base/vec.h"
#include "ui/window.h"

class TAnimatedSprite;
class TAnimatedTexture;
class TCustomerAnimation;

TWindow* TAnimWindowDynamicCreate();

class TAnimWindow : public TWindow {
public:
    static int const kRepaintMs = 16;

    TAnimWindow();
    ~TAnimWindow() override;

    static int ClassId();
    char const* GetTypeName() override { return "TAnimWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    void Draw() override;
    bool OnTaskAnimate() override;

    boost::shared_ptr<TAnimatedSprite> mSprite;
    // Empty unless the style names a tint image.
    boost::shared_ptr<TAnimatedSprite> mTintSprite;
    // eCustomerColors of the tinted layer; -1 draws none.
    int32_t mColor;
    // Where the registration point is drawn, in the window.
    TVec2 mOffset;
    bool mMirrored;
};

TWindow* TCustomerAnimationWindowDynamicCreate();

class TCustomerAnimationWindow : public TWindow {
public:
    TCustomerAnimationWindow();
    ~TCustomerAnimationWindow() override;

    static int ClassId();
    char const* GetTypeName() override { return "TCustomerAnimationWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    void Draw() override;
    bool OnTaskAnimate() override;

    boost::shared_ptr<TCustomerAnimation> mAnimation;
    TVec2 mOffset;
    bool mMirrored;
};
