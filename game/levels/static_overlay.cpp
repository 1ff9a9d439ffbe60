/*
 * Shows one picture or one animation of the scene and can swap it for another. The constructor
 * registers a texture refresh task, binds a Lua callback and loads through SwapStaticAsset, which
 * keeps either mTexture or mAnimation and resets the other. A picture with a command goes through
 * Wash: the command runs in the window script, its scale arrives in a class static, and a copy
 * blended towards white goes into mWashedTexture. Update advances pulse and animation; Draw works
 * on a copy of mSpec, so flipping and scaling do not build up there.
 */
#include "levels/static_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/debug.h"
#include "files/file.h"
#include "files/xml_node.h"
#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/scene_files.h"
#include "levels/static_overlay_refresh.h"
#include "lua/lua_bind.h"
#include "lua/script.h"
#include "people/ram_animation.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

// The channel between Lua and Wash, shared by all overlays: it holds the scale stored last, and
// 1.0, which leaves colours as they are, until then.
float TStaticOverlay::sBlendComputationResult = 1.0f;

namespace {

TWindowScript* WindowScript() {
    TPlatform* platform = TPlatform::GetInstance();
    TWindowManager* windows = platform ? platform->GetWindowManager() : nullptr;
    return windows ? windows->GetScript() : nullptr;
}

// Bound as a free function: an overlay deleted since it was bound cannot be reached, and the
// value only ever went to the class static.
void StoreBlendComputationResult(float scale) { TStaticOverlay::sBlendComputationResult = scale; }

void BindStoreBlendComputationResult() {
    TWindowScript* script = WindowScript();
    if (!script) {
        return;
    }
    lua_State* L = script->GetState();
    // Room for the key and the closure; lua_settable pops both, so the stack ends as it began.
    lua_checkstack(L, 2);
    lua_pushstring(L, "StoreBlendComputationResult");
    lua_pushdirectclosure(L, &StoreBlendComputationResult);
    lua_settable(L, LUA_GLOBALSINDEX);
}

// Lua 5.1 runs precompiled chunks unchecked: a command from the restaurant's data must be
// source text.
bool IsPrecompiled(str const& text) {
    // The length is tested first, so memcmp does not read past a text shorter than the four-byte
    // signature.
    return text.length() >= 4 && std::memcmp(text.c_str(), LUA_SIGNATURE, 4) == 0;
}

int64_t Truncated(float value) {
    // NaN is the one value that differs from itself; it becomes 0, as converting it to an integer
    // is undefined.
    if (!(value == value)) {
        return 0;
    }
    // Far beyond any 8-bit meaning; keeps the conversion defined.
    float const limit = 1.0e12f;
    return int64_t(std::max(-limit, std::min(limit, value)));
}

}  // namespace

TStaticOverlay::TStaticOverlay(int layer, str name, str path, TXmlNode* node, str mask)
    : TRestaurantOverlay(layer, name), mSpec(TVec2(0, 0), 1.0f, 1.0f, 0), mRefreshTask(nullptr),
      mBlendScale(1.0f), mPulsePeriod(0), mPulseClock(0) {
    str blendMode, command;
    if (node) {
        blendMode = node->GetAttribute("blendmode");
        command = node->GetAttribute("command");
    }
    // The task receives the same inputs as the first load, together with the blend mode and
    // command read from the node.
    mRefreshTask =
        new TStaticOverlayHelperRefresh(this, name, path, node, mask, blendMode, command);
    TPlatform* platform = TPlatform::GetInstance();
    if (platform) {
        platform->AdoptTextureRefreshListener(mRefreshTask);
    }
    // Has to precede the load below, whose command may call StoreBlendComputationResult.
    BindStoreBlendComputationResult();
    SwapStaticAsset(name, path, node, mask);
}

TStaticOverlay::~TStaticOverlay() {
    TPlatform* platform = TPlatform::GetInstance();
    // The task is deleted here when the platform hands it back, or when there is no platform to
    // have adopted it. On false it is left alone.
    if (!platform || platform->OrphanTextureRefreshListener(mRefreshTask)) {
        delete mRefreshTask;
    }
    mAnimation.reset();
    mWashedTexture.reset();
    mTexture.reset();
    mCommand = str();
}

// At least one character must stand before the extension: "fire.anm" is found at 4 and counts, a
// bare ".anm" at 0 does not.
bool TStaticOverlay::IsAnimationPath(str path) { return path.find(str(".anm")) >= 1; }

int32_t TStaticOverlay::BlendModeFromName(str name) {
    if (name == "AdditiveAlpha") {
        return kBlendAdditiveAlpha;
    }
    if (name == "Subtractive") {
        return kBlendSubtractive;
    }
    if (name == "Multiplicative") {
        return kBlendMultiplicative;
    }
    // An empty or unknown name also ends up here.
    return kBlendNormal;
}

uint8_t TStaticOverlay::WashChannel(uint8_t channel, float scale) {
    // The two parts are truncated separately: channel 200 at scale 0.5 gives 100 + 127 = 227.
    // Scale 1 keeps the channel and scale 0 gives 255.
    int64_t sum = Truncated(float(channel) * scale) + Truncated((1.0f - scale) * 255.0f);
    // Keeps the low eight bits, so a sum outside 0 to 255 wraps and is not clamped: channel 100 at
    // scale 2 gives 200 - 255 = -55, stored as 201.
    return uint8_t(uint64_t(sum) & 0xFFu);
}

void TStaticOverlay::SwapOutAsset(str name, str path, TXmlNode* node, str mask) {
    SwapStaticAsset(name, path, node, mask);
}

void TStaticOverlay::SwapStaticAsset(str name, str path, TXmlNode* node, str mask) {
    TVec2 position(0, 0);
    int32_t blendMode = kBlendNormal;
    bool picture = !IsAnimationPath(path);
    if (!picture) {
        // An animation replaces a picture: the picture is no longer drawn.
        mTexture.reset();
        mWashedTexture.reset();
        mCommand = str();
        mAnimation = TRamAnimation::Create(path, "", 0, mask);
        if (gSettings) {
            lua_State* L = mAnimation->GetScript()->GetState();
            lua_checkstack(L, 2);
            // The animation's script has its own Lua state, so the function is bound there, and
            // before Play, so that the script can call it from the start.
            lua_pushstring(L, "GetCurrentLevel");
            lua_pushdirectclosure(L, gSettings, &TSettings::GetCurrentLevel);
            lua_settable(L, LUA_GLOBALSINDEX);
            mAnimation->SetClock(&gSettings->mGameClock);
        }
        // A single frame has nothing to play; Update makes the same test before restarting.
        if (mAnimation->GetNumFrames() > 1) {
            mAnimation->Play("DoAnim");
        }
        boost::shared_ptr<TAnimatedTexture> animated = mAnimation->GetAnimatedTexture();
        if (animated) {
            // An animation stands at the registration point stored with its texture; a picture's
            // place is looked up through the node below.
            TPoint reg = animated->GetRegistrationPoint();
            position = TVec2(float(reg.x), float(reg.y));
        } else {
            ReportSceneFile("animation", path);
        }
        if (gSettings) {
            gSettings->RegisterAnimation(name, mAnimation);
        }
    } else {
        // A picture replaces an animation: it stops playing and leaves the scene's registry.
        if (mAnimation) {
            // The registry is told while mAnimation still points to the animation, so this comes
            // before the reset.
            if (gSettings) {
                gSettings->UnregisterAnimation(mAnimation);
            }
            mAnimation.reset();
        }
        // For the path "art/wall", a file "art/wall_mask.png" means that the picture is merged
        // from "art/wall.jpg" and that mask. Its location is then looked up with the suffix
        // "_jpg.png" in place of ".png".
        if (TFile::Exists(path + "_mask.png")) {
            mTexture = TTexture::GetMerged(path + ".jpg", path + "_mask.png", 0);
            position = sGetUpgradeLocation(node, name + "_jpg.png");
            if (!mTexture) {
                ReportSceneFile("picture", path + ".jpg");
            }
        } else {
            mTexture = TTexture::Get(path, 0);
            position = sGetUpgradeLocation(node, name + ".png");
            if (!mTexture) {
                ReportSceneFile("picture", path);
            }
        }
        // Without a node the blend mode is normal, while a command from an earlier load stays and
        // is run on the new picture.
        if (node) {
            mCommand = node->GetAttribute("command");
            blendMode = BlendModeFromName(node->GetAttribute("blendmode"));
        }
        if (mCommand.length() > 0) {
            Wash();
        } else {
            // Without a command the picture itself is drawn again.
            mWashedTexture.reset();
        }
    }

    // The whole spec is replaced, which also discards the current pulse alpha; the Update(0) at
    // the end sets it again for a pulsing overlay.
    mSpec = TDrawSpec(position, 1.0f, 1.0f, 0);
    if (picture) {
        mSpec.mFlags = TDrawSpec::kUseCenter;
        mSpec.mCenter = TVec2(0, 0);
        mSpec.mBlendMode = blendMode;
    }
    // No time passes, but the animation's first frame is uploaded, ready for a draw before the
    // next regular update.
    Update(0);
}

void TStaticOverlay::Wash() {
    // The washed copy has the picture's size, also after a swap to a picture of another size.
    if (mTexture && (!mWashedTexture || mWashedTexture->GetWidth() != mTexture->GetWidth() ||
                     mWashedTexture->GetHeight() != mTexture->GetHeight())) {
        mWashedTexture =
            TTexture::Create(mTexture->GetWidth(), mTexture->GetHeight(), mTexture->HasAlpha());
    }
    TWindowScript* script = WindowScript();
    if (IsPrecompiled(mCommand)) {
        WriteDbg("Restaurant overlay %s: its command is a precompiled chunk and is not run",
                 mName.c_str() ? mName.c_str() : "");
    } else if (script) {
        script->DoLuaString(mCommand, -1, 0);
    }
    // The command returns nothing directly: it calls StoreBlendComputationResult, and the value is
    // read as soon as the script has run. If the command did not run or stored nothing, the value
    // stored earlier applies.
    mBlendScale = sBlendComputationResult;
    if (!mTexture || !mWashedTexture) {
        return;
    }
    // A plain copy first, so the washed texture holds the picture even if one of the locks below
    // fails.
    mTexture->CopyPixels(0, 0, nullptr, mWashedTexture);
    TColor32* source = nullptr;
    TColor32* target = nullptr;
    unsigned int sourcePitch = 0, targetPitch = 0;
    // Each Unlock sits inside the branch of its own successful Lock, and the target is released
    // before the source.
    if (mTexture->Lock(&source, &sourcePitch)) {
        if (mWashedTexture->Lock(&target, &targetPitch)) {
            unsigned int width = std::min(mTexture->GetWidth(), mWashedTexture->GetWidth());
            unsigned int height = std::min(mTexture->GetHeight(), mWashedTexture->GetHeight());
            float s = mBlendScale;
            for (unsigned int y = 0; y < height; ++y) {
                for (unsigned int x = 0; x < width; ++x) {
                    // The pitch is used as a count of pixels, not bytes, and may exceed the width,
                    // so rows are stepped by it. The size_t cast keeps the product from
                    // overflowing an unsigned int.
                    TColor32 c = source[size_t(y) * sourcePitch + x];
                    target[size_t(y) * targetPitch + x] =
                        TColor32(WashChannel(c.Red(), s), WashChannel(c.Green(), s),
                                 WashChannel(c.Blue(), s), 255);
                }
            }
            mWashedTexture->Unlock();
        }
        mTexture->Unlock();
    }
}

void TStaticOverlay::SetFadeTimer(float period) {
    mPulsePeriod = period;
    // The pulse starts invisible; from the next Update on, the alpha follows the pulse clock.
    mSpec.mAlpha = 0;
}

boost::shared_ptr<TTexture> TStaticOverlay::GetTexture() const {
    if (mAnimation) {
        return mAnimation->GetTexture();
    }
    // This is the picture as loaded, not the washed copy that Draw prefers.
    return mTexture;
}

TVec2 TStaticOverlay::GetFrameLocation(int frame) const {
    boost::shared_ptr<TAnimatedTexture> animated =
        mAnimation ? mAnimation->GetAnimatedTexture() : boost::shared_ptr<TAnimatedTexture>();
    if (!animated) {
        return TVec2(0, 0);
    }
    // The result is how far the frame's own point lies from the whole image's: image (50, 40) and
    // frame (20, 10) give (30, 30).
    TPoint image = animated->GetRegistrationPoint();
    TPoint own = animated->GetRegistrationPoint(frame);
    return TVec2(float(image.x - own.x), float(image.y - own.y));
}

void TStaticOverlay::Update(float seconds) {
    if (mPulsePeriod > 0) {
        mPulseClock += seconds;
        if (mPulseClock > mPulsePeriod) {
            // Drops all whole periods at once, so one long step is enough: clock 7.5 with period 3
            // loses 3 * 2 and becomes 1.5.
            mPulseClock -= mPulsePeriod * std::floor(mPulseClock / mPulsePeriod);
        }
        // A triangle wave: with period 4 the clock values 1, 2 and 3 give 0.5, 1.0 and 1.5, and
        // the last is folded back to 0.5.
        float f = 2.0f * mPulseClock / mPulsePeriod;
        if (f > 1.0f) {
            f = 2.0f - f;
        }
        mSpec.mAlpha = f;
    }
    // Starts an animation over once it has stopped, so it loops for as long as updates arrive.
    if (mAnimation && !mAnimation->IsPlaying(-1) && mAnimation->GetNumFrames() > 1) {
        mAnimation->Play("DoAnim");
    }
    // The frame is ready before the next draw; nothing is copied while a frame is drawn.
    if (mAnimation) {
        mAnimation->UploadToVRAM();
    }
}

void TStaticOverlay::Draw() {
    TDrawSpec spec = mSpec;
    if ((mMirrorWhenFlipped && mLayoutFlipped) || (mMirrorWhenNotFlipped && !mLayoutFlipped)) {
        spec.mFlags |= TDrawSpec::kMirrorX;
        // Mirrors the position across the 800-wide floor: 100 becomes 700. This comes before
        // scaling because 800 is in unscaled units.
        spec.mMatrix.row[2].x = 800.0f - spec.mMatrix.row[2].x;
    }
    float s = gSettings ? gSettings->mDrawScale : 1.0f;
    if (s != 1.0f) {
        // The position is scaled along with the size, so the overlay keeps its place in a
        // miniature: x 700 at 0.5 becomes 350.
        spec.mMatrix.Scale(s);
        spec.mMatrix.row[2].x *= s;
        spec.mMatrix.row[2].y *= s;
    }
    // The washed copy takes precedence. SwapStaticAsset resets it when the picture has no command,
    // so an outdated one is not drawn.
    boost::shared_ptr<TTexture> picture = mWashedTexture ? mWashedTexture : mTexture;
    if (picture) {
        picture->DrawSprite(spec);
    }
    if (mAnimation) {
        mAnimation->Draw(spec, -1);
    }
    // The blend mode is renderer state that would carry over to whatever is drawn next, so it is
    // set back to normal.
    if (mSpec.mBlendMode != kBlendNormal) {
        TRenderer::GetInstance()->SetBlendMode(kBlendNormal);
    }
}
