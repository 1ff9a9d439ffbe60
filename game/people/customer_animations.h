// The animations of one customer figure: its body, the anger smoke and the leave smoke, with
// the name of the animation last started on the body and the frame it started at.
//
// Stand-in until the tinted customer animations exist: the body is a plain animated sprite
// showing the figure's own animation untinted, whose frames, boxes and anchors are those of
// the tinted body that replaces it; the legs, menu and cup textures come with the drawing.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "lua/lua_bind.h"
#include "people/customer_types.h"

class TAnimatedSprite;

class TCustomerAnimations : public TLuaBoundObject {
public:
    TCustomerAnimations();
    ~TCustomerAnimations();
    TCustomerAnimations(TCustomerAnimations const&) = delete;
    TCustomerAnimations& operator=(TCustomerAnimations const&) = delete;

    // The body from folder + "/anim.anm" and both smokes, all on the profile's game clock.
    void LoadAnimations(str folder, eCustomerColors colour);
    // Plays the named animation on the body; the result is the body's frame right after.
    int PlayRegularAnim(str name);
    // Plays the sound once; nothing when it is missing.
    void PlayScriptedSound(str name);

    boost::shared_ptr<TAnimatedSprite> mBody;
    boost::shared_ptr<TAnimatedSprite> mAngerSmoke;
    boost::shared_ptr<TAnimatedSprite> mLeaveSmoke;
    str mCurrentAnimation;
    int mStartFrame;
};
