// The restaurant settings' living decoration: ambient overlays, particle effects, the
// flashlight cover, sound sources and the event animation.
#include <cstring>

#include "base/debug.h"
#include "files/xml_node.h"
#include "graphics/texture.h"
#include "levels/moving_overlay.h"
#include "levels/restaurant_settings.h"
#include "levels/scene_files.h"
#include "levels/shadow_overlay.h"
#include "levels/static_overlay.h"
#include "levels/uv_anim_overlay.h"
#include "particles/lua_particle_system.h"
#include "profile/settings.h"

namespace {

// The level number of two-player games, whatever the mode.
constexpr int kTwoPlayerLevelNumber = 5;

bool IsOwnDiner() {
    return gSettings && gSettings->GetCurrentRestaurantName() == TSettings::kMyDinerName;
}

str Folder() { return gSettings ? gSettings->GetCurrentRestaurantFolder() : str(""); }

// Guards against a str whose c_str() is null, so that SetAttribute is always given a real text.
char const* Text(str const& s) { return s.c_str() ? s.c_str() : ""; }

// Only an absent or empty attribute takes the fallback; a written "0" stays 0. The node must not
// be null, here and in FloatOf.
int IntOr(TXmlNode* node, char const* name, int fallback) {
    str value = node->GetAttribute(name);
    return value.length() == 0 ? fallback : value.to_int();
}

float FloatOf(TXmlNode* node, char const* name) { return node->GetAttribute(name).to_float(); }

// The asset name and file of a "mover" or "shadow": "anim" before "image".
void MoverAsset(TXmlNode* node, str& name, str& file) {
    str anim = node->GetAttribute("anim");
    if (anim.length() > 0) {
        name = anim;
        // An animation "bird" becomes "anims/bird.anm" below the restaurant's folder. An image
        // goes below "upgrades/" and gets no extension.
        file = Folder() + "anims/" + anim + ".anm";
    } else {
        name = node->GetAttribute("image");
        file = Folder() + "upgrades/" + name;
    }
}

}  // namespace

int TRestaurantSettings::GetAmbientLevelNumber() {
    if (!gSettings) {
        return 1;
    }
    // Asked before the mode, because a two-player game has its fixed number in every mode.
    if (gSettings->MultiPlayerGame(true)) {
        return kTwoPlayerLevelNumber;
    }
    if (gSettings->GetCurrentGameModeInt() == 0) {
        // In mode 0 the level being played counts, plus one: a current level of 3 gives 4. In the
        // other modes it is the number of levels beaten in this restaurant plus one, so 12 beaten
        // give 13.
        return gSettings->GetCurrentLevel() + 1;
    }
    return gSettings->GetNumBeatLevels(gSettings->GetCurrentRestaurantName()) + 1;
}

// Walks the setup file's elements once and appends an overlay for each fitting one, so the list
// keeps the file's order. Entries already in the list stay.
void TRestaurantSettings::CreateAmbients(std::list<TRestaurantOverlay*>& overlays,
                                         TXmlNode* upgrades) {
    if (IsOwnDiner()) {
        return;
    }
    int level = GetAmbientLevelNumber();
    TXmlNode* top = Top();
    if (!top) {
        return;
    }
    top->ResetChildren();
    str kind;
    TXmlNode* node = nullptr;
    while (top->GetNextChild(&kind, &node)) {
        int maxLevel = IntOr(node, "maxlevel", 100);
        if (kind != "mover" && kind != "ambient" && kind != "uvanim") {
            continue;
        }
        int minLevel = IntOr(node, "minlevel", 0);
        // Both ends are included: "minlevel" 5 and "maxlevel" 10 show the element on levels 5 to
        // 10. Without the attributes the range is 0 to 100, so an element without a "maxlevel" is
        // gone from level 101 on.
        if (level < minLevel || level > maxLevel) {
            continue;
        }
        int layer = IntOr(node, "layer", 1);
        if (kind == "mover") {
            str name, file;
            MoverAsset(node, name, file);
            TMovingOverlay* mover = new TMovingOverlay(layer, name, file);
            str endx = node->GetAttribute("endx");
            // "endx" decides alone whether there is an end point; without it "endy" is not read
            // and the end is (0, 0).
            TVec2 end = endx.length() == 0 ? TVec2(0, 0)
                                           : TVec2(endx.to_float(), FloatOf(node, "endy"));
            mover->SetLocations(TVec2(FloatOf(node, "startx"), FloatOf(node, "starty")), end,
                                node->GetAttribute("cycle") == "true");
            mover->SetSpeed(FloatOf(node, "speed"));
            // Only the exact text "top" moves the pivot to the top; any other value, or none,
            // turns the picture about its centre.
            mover->SetRotation(FloatOf(node, "minrotation"), FloatOf(node, "maxrotation"),
                               FloatOf(node, "period"),
                               node->GetAttribute("center") == "top"
                                   ? TMovingOverlay::kRotateTop
                                   : TMovingOverlay::kRotateCenter,
                               TMovingOverlay::kPendulum);
            overlays.push_back(mover);
            // The shadow has its own layer, 1 by default, and does not inherit the mover's. It is
            // built with the mover it belongs to and comes right after it in the list. Level
            // limits are read from the mover alone.
            TXmlNode* shadow = node->GetChild("shadow");
            if (shadow) {
                str shadowName, shadowFile;
                MoverAsset(shadow, shadowName, shadowFile);
                TShadowOverlay* overlay = new TShadowOverlay(IntOr(shadow, "layer", 1),
                                                             shadowName, shadowFile, mover);
                overlay->SetOffset(TVec2(FloatOf(shadow, "offsetx"), FloatOf(shadow, "offsety")));
                overlays.push_back(overlay);
            }
        } else if (kind == "ambient") {
            TAmbientInfo info;
            info.mAnim = node->GetAttribute("anim");
            info.mImage = node->GetAttribute("image");
            info.mCommand = node->GetAttribute("command");
            info.mBlendMode = node->GetAttribute("blendmode");
            // Written before the overlay is built, because its constructor is given this same
            // node. Each ambient overwrites the two attributes, so after the loop they hold those
            // of the last one shown.
            if (upgrades) {
                upgrades->SetAttribute("command", Text(info.mCommand));
                upgrades->SetAttribute("blendmode", Text(info.mBlendMode));
            }
            TStaticOverlay* overlay = nullptr;
            // An animation wins over an image. An element with neither makes no overlay, though
            // its command and blend mode have been written by then.
            if (info.mAnim.length() > 0) {
                overlay = new TStaticOverlay(layer, info.mAnim,
                                             Folder() + "anims/" + info.mAnim + ".anm", upgrades,
                                             "");
            } else if (info.mImage.length() > 0) {
                overlay = new TStaticOverlay(layer, info.mImage,
                                             Folder() + "upgrades/" + info.mImage, upgrades, "");
            }
            if (overlay) {
                overlays.push_back(overlay);
            }
        } else {
            // The test at the top of the loop lets three kinds through, so only "uvanim" is left
            // here. A further kind added to that test needs its own branch, or it would be built
            // as one of these.
            str image = node->GetAttribute("image");
            TUVAnimOverlay* overlay =
                new TUVAnimOverlay(layer, image, Folder() + "fx/" + image, upgrades);
            overlay->SetRect(TRect(node->GetAttribute("x1").to_int(),
                                   node->GetAttribute("y1").to_int(),
                                   node->GetAttribute("x2").to_int(),
                                   node->GetAttribute("y2").to_int()));
            overlay->SetAnimation(FloatOf(node, "periodx"), FloatOf(node, "periody"),
                                  FloatOf(node, "tiles"));
            overlays.push_back(overlay);
        }
    }
}

void TRestaurantSettings::GetFX(std::list<TParticleEffect>& effects) {
    TXmlNode* top = Top();
    if (IsOwnDiner() || !top) {
        return;
    }
    // The position is held in the shared top node. Another walk over it from inside this loop
    // would upset this one.
    top->ResetChildren();
    str kind;
    TXmlNode* node = nullptr;
    while (top->GetNextChild(&kind, &node)) {
        if (kind != "fx") {
            continue;
        }
        TParticleEffect effect;
        effect.mSystem = new TLuaParticleSystem(nullptr);
        str file = node->GetAttribute("file");
        // The file name is used as it stands, with no restaurant folder before it. A script that
        // fails to start is reported, but its effect is still appended with its layer and
        // position.
        if (!effect.mSystem->Init(file)) {
            ReportSceneFile("effect script", file);
        }
        effect.mLayer = IntOr(node, "layer", 1);
        effect.mPosition = TVec2(FloatOf(node, "x"), FloatOf(node, "y"));
        effects.push_back(effect);
    }
}

TFlashlightCover* TRestaurantSettings::CreateFlashlightCover() {
    TXmlNode* node = Element("flashlightcover");
    if (!node) {
        return nullptr;
    }
    TFlashlightCover* cover = new TFlashlightCover();
    str file = Folder() + node->GetAttribute("file");
    cover->mTexture = TTexture::Get(file, 0);
    // A texture that cannot be had is reported and the cover is returned all the same, so whoever
    // uses it has to expect a null mTexture.
    if (!cover->mTexture) {
        ReportSceneFile("flashlight cover", file);
    }
    cover->mPosition = TVec2(FloatOf(node, "x"), FloatOf(node, "y"));
    cover->mWidth = FloatOf(node, "w");
    cover->mHeight = FloatOf(node, "h");
    return cover;
}

void TRestaurantSettings::GetNoiseGeneratorInfo(std::list<TNoiseGenerator>& generators) {
    TXmlNode* top = Top();
    if (IsOwnDiner() || !top) {
        return;
    }
    top->ResetChildren();
    str kind;
    TXmlNode* node = nullptr;
    while (top->GetNextChild(&kind, &node)) {
        if (kind != "noisegenerator") {
            continue;
        }
        TNoiseGenerator generator;
        generator.mPosition = TVec2(FloatOf(node, "x"), FloatOf(node, "y"));
        generator.mRange = FloatOf(node, "range");
        generator.mDirection = FloatOf(node, "direction");
        generator.mSound = node->GetAttribute("sound");
        // Only the exact text "true" turns the shaking on; "1" does not.
        generator.mShake = node->GetAttribute("shake") == "true";
        generators.push_back(generator);
    }
}

str TRestaurantSettings::GetEventAnimation(int& layer, str& sound, bool& hideOnIdle) {
    // The own diner is treated as if it had no such element. The caller should set the three
    // outputs beforehand, since they are written only when one is found.
    TXmlNode* node = IsOwnDiner() ? nullptr : Element("eventanim");
    if (!node) {
        return "";
    }
    layer = IntOr(node, "layer", 1);
    sound = node->GetAttribute("sound");
    hideOnIdle = node->GetAttribute("hideonidle") == "true";
    // This can be empty as well, when the element has no "anim"; the outputs have been set in that
    // case.
    return node->GetAttribute("anim");
}

float TRestaurantSettings::GetEventAnimationTime() {
    TXmlNode* node = IsOwnDiner() ? nullptr : Element("eventanim");
    // Zero stands for no event animation here, the own diner included.
    return node ? FloatOf(node, "triggertime") : 0.0f;
}
