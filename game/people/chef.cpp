/*
 * Shows the cook by driving a scripted animation from the oven's state. Update copies whether the
 * oven cooks into mCooking, passes it to the script and moves mFade up or down; Draw then uses
 * that fade as opacity. ChangeSpeed writes a new speed into the same script and restarts the
 * animation.
 */
#include "people/chef.h"

#include <algorithm>
#include <cstdio>

#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "levels/restaurant_settings.h"
#include "lua/lua_bind.h"
#include "lua/script.h"
#include "profile/settings.h"
#include "stations/kitchen_assets.h"
#include "stations/oven.h"

namespace {

// A full fade takes half a second.
constexpr float kFadeRate = 2.0f;

}  // namespace

TChef::TChef()
    : mCooking(false), mFlipped(false), mFade(0), mPosition(0, 0), mBaseSpeed(kDefaultSpeed) {
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    mAnimation = kitchen::Sprite("Chef", settings->GetChefFile() + ".anm");
    kitchen::Animate(mAnimation, "DoAnim");
    // Without art the object stays usable: the base speed keeps its default, the position stays at
    // the origin, and Run, ChangeSpeed and Draw do nothing.
    if (!kitchen::HasArt(mAnimation)) {
        return;
    }
    TScript* script = mAnimation->GetScript();
    lua_State* L = script ? script->GetState() : nullptr;
    if (L && gSettings) {
        lua_checkstack(L, 2);
        // Name and closure fill the two stack slots reserved above; lua_settable pops both,
        // leaving the stack balanced.
        lua_pushstring(L, "PlayRegisteredAnim");
        lua_pushdirectclosure(L, gSettings, &TSettings::PlayAnimation);
        lua_settable(L, LUA_GLOBALSINDEX);
    }
    TPoint reg = mAnimation->GetAnimatedTexture()->GetRegistrationPoint();
    mPosition = TVec2(float(reg.x), float(reg.y));
    if (settings->GetChefFlipped()) {
        // Mirrors the position across a width of 800, so x = 200 becomes 600; Draw mirrors the
        // picture itself through mFlipped.
        mPosition.x = 800.0f - mPosition.x;
        mFlipped = true;
    }
    mBaseSpeed = script ? float(script->GetGlobalNumber("gChefSpeed")) : 0.0f;
    Run("gChefVisible = 0;");
}

TChef::~TChef() {}

void TChef::Run(char const* text) {
    if (!kitchen::HasArt(mAnimation)) {
        return;
    }
    if (TScript* script = mAnimation->GetScript()) {
        script->DoLuaString(text, -1, 0);
    }
}

// The same assignment as running "gChefVisible = 1;" (or 0), without compiling it every frame.
void TChef::SetVisible(bool visible) {
    TScript* script = kitchen::HasArt(mAnimation) ? mAnimation->GetScript() : nullptr;
    lua_State* L = script ? script->GetState() : nullptr;
    if (!L) {
        return;
    }
    lua_checkstack(L, 1);
    lua_pushnumber(L, visible ? 1 : 0);
    lua_setfield(L, LUA_GLOBALSINDEX, "gChefVisible");
}

void TChef::Reset() {
    mCooking = false;
    Run("gChefVisible = 0;");
    // The fade drops to zero at once here, unlike the gradual fade-out in Update.
    mFade = 0;
    kitchen::Animate(mAnimation, "DoAnim");
}

void TChef::Update(float dt, TOven* oven) {
    mCooking = oven && oven->IsCooking();
    SetVisible(mCooking);
    // With dt = 0.1 the step is 0.2, so five updates take the fade from 0 to 1; the clamp below
    // keeps it in that range.
    float step = kFadeRate * dt;
    mFade = std::min(1.0f, std::max(0.0f, mCooking ? mFade + step : mFade - step));
    if (kitchen::HasArt(mAnimation) && !mAnimation->IsPlaying(0)) {
        mAnimation->Play("DoAnim");
    }
}

void TChef::ChangeSpeed(float factor) {
    if (!kitchen::HasArt(mAnimation)) {
        return;
    }
    mAnimation->Stop();
    // The C locale's decimal point: the program never sets the numeric locale.
    char text[64];
    // Scales the base speed, not the current one, so repeated calls do not compound: base 120 and
    // factor 0.5 give 60 each time.
    std::snprintf(text, sizeof text, "gChefSpeed = %f;", double(factor * mBaseSpeed));
    Run(text);
    mAnimation->Play("DoAnim");
}

void TChef::Draw() {
    if (mFade <= 0 || !kitchen::HasArt(mAnimation)) {
        return;
    }
    unsigned flags = mFlipped ? unsigned(TDrawSpec::kMirrorX) : 0u;
    mAnimation->Draw(TDrawSpec(mPosition, mFade, 1.0f, flags), -1);
}
