#include "people/customer_animations.h"

#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "lua/lua_bind.h"
#include "lua/script.h"
#include "profile/settings.h"
#include "sound/sound.h"

namespace {

void SetGlobal(lua_State* L, char const* name) {
    lua_checkstack(L, 2);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

TClock* GameClock() { return gSettings ? &gSettings->mGameClock : nullptr; }

boost::shared_ptr<TAnimatedSprite> Smoke(char const* animation) {
    boost::shared_ptr<TAnimatedSprite> smoke = TAnimatedSprite::Create(0);
    smoke->SetClock(GameClock());
    boost::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(animation, "", "");
    if (texture) {
        smoke->SetTexture(texture);
    }
    return smoke;
}

}  // namespace

TCustomerAnimations::TCustomerAnimations() : mStartFrame(0) {}

TCustomerAnimations::~TCustomerAnimations() {}

void TCustomerAnimations::LoadAnimations(str folder, eCustomerColors colour) {
    // The untinted body ignores the colour; the tinted one uses it.
    (void)colour;
    mBody = TAnimatedSprite::Create(0);
    mBody->SetClock(GameClock());
    boost::shared_ptr<TAnimatedTexture> texture =
        TAnimatedTexture::Get(folder + "/anim.anm", "", "");
    if (texture) {
        mBody->SetTexture(texture);
        // Only a body with art has a script; without one every Play is a no-op.
        TScript* script = mBody->GetScript();
        lua_State* L = script ? script->GetState() : nullptr;
        if (L) {
            lua_pushdirectclosure(L, this, &TCustomerAnimations::PlayScriptedSound);
            SetGlobal(L, "PlayScriptedSound");
            if (gSettings) {
                lua_pushdirectclosure(L, gSettings, &TSettings::PlayAnimation);
                SetGlobal(L, "PlayRegisteredAnim");
            }
        }
    }
    mAngerSmoke = Smoke("ui/angersmoke.anm");
    mLeaveSmoke = Smoke("ui/leavesmoke.anm");
}

int TCustomerAnimations::PlayRegularAnim(str name) {
    mCurrentAnimation = name;
    if (!mBody) {
        mStartFrame = 0;
        return 0;
    }
    mBody->Play(name);
    mStartFrame = mBody->GetCurrentFrame();
    return mStartFrame;
}

void TCustomerAnimations::PlayScriptedSound(str name) {
    if (gSettings && gSettings->mReplaying) {
        return;
    }
    boost::shared_ptr<TSound> sound = TSound::Get(name, true, 1000);
    if (sound) {
        sound->Play(false);
    }
}
