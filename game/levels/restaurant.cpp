/*
 * Builds, updates and draws the scene of the current restaurant from the files in its folder.
 * Construction preloads sounds and table animations; Initialize then reads the upgrade document,
 * the effects, the pictures, the event animation and the default counter, in an order that matters
 * because the counter's place comes from the document. SetupForLevel rebuilds the ambient
 * overlays, and SetUpgrades adds overlays or swaps the pictures of those ambients. Each frame,
 * Update advances the clocks and animations, Draw paints from the back up to kLastUnderLayer, and
 * DrawOverlay paints the ambients above that. The overlay lists and the effect list hold raw
 * pointers that this class deletes.
 */
#include "levels/restaurant.h"

#include <string>

#include "base/debug.h"
#include "files/file.h"
#include "files/xml_check.h"
#include "files/zxml.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/restaurant_overlay.h"
#include "levels/restaurant_settings.h"
#include "levels/scene_files.h"
#include "levels/static_overlay.h"
#include "particles/lua_particle_system.h"
#include "people/ram_animation.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/game_lua_api.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

// Sound type of effects.
constexpr int kEffectSoundType = 1000;

// These names are appended to a folder with no separator between, so the folder has to end in "/".
char const* const kTableAnimations[] = {"tables/6top.anm", "tables/4top.anm", "tables/2top.anm",
                                        "tables/2_2top.anm"};

// Without settings the result is empty, and callers go on with bare file names instead of failing.
str Folder() { return gSettings ? gSettings->GetCurrentRestaurantFolder() : str(""); }

// Without settings this is false, so the scene is then handled like a catalogue restaurant.
bool IsOwnDiner() {
    return gSettings && gSettings->GetCurrentRestaurantName() == TSettings::kMyDinerName;
}

// Factor from scene coordinates to screen coordinates: at 1.5 the scene point (400, 300) lands on
// (600, 450).
float DrawScale() { return gSettings ? gSettings->mDrawScale : 1.0f; }

void DeleteOverlays(std::list<TRestaurantOverlay*>& overlays) {
    for (TRestaurantOverlay* overlay : overlays) {
        delete overlay;
    }
    // The pointers are dead after the loop; clearing lets the caller fill or delete the same list
    // again.
    overlays.clear();
}

// A TParticleEffect holds its system by raw pointer, so clearing the list alone would leak the
// systems.
void DeleteEffects(std::list<TParticleEffect>& effects) {
    for (TParticleEffect& effect : effects) {
        delete effect.mSystem;
    }
    effects.clear();
}

// The whole file as text, unpacked when it is a compressed document; false when unreadable.
bool ReadText(str const& name, std::string* text) {
    TFile* file = qz_open(name.c_str(), kFileRead);
    if (!file) {
        return false;
    }
    qz_seek(file, 0, kSeekEnd);
    long size = qz_tell(file);
    qz_seek(file, 0, kSeekStart);
    // A failed size query, an empty file or a size above kZxmlMaxTextSize leaves the buffer empty,
    // which also keeps a broken file from asking for a huge allocation.
    std::string bytes(size > 0 && size <= long(kZxmlMaxTextSize) ? size_t(size) : 0, '\0');
    // The buffer shrinks to the number of bytes that were read, so a short read leaves no zero
    // bytes at the end of the text.
    bytes.resize(bytes.empty() ? 0 : qz_read(file, &bytes[0], bytes.size()));
    qz_close(file);
    if (qzIsZxml(bytes.data(), bytes.size())) {
        return qzZxmlUnpack(bytes.data(), bytes.size(), text);
    }
    text->swap(bytes);
    return true;
}

}  // namespace

TRestaurant::TRestaurant()
    : mCounterMirrored(false), mCounterPosition(0, 0), mChairUpgrade(0), mSequenceOrigin(0, 0),
      mSceneClock(0), mFlashlightCover(nullptr), mEventTime(0) {
    TPlatform* platform = TPlatform::GetInstance();
    TWindowManager* windows = platform ? platform->GetWindowManager() : nullptr;
    TWindowScript* script = windows ? windows->GetScript() : nullptr;
    if (script) {
        // The binding dies with the scene: a later call does nothing until a newer scene
        // binds the name again.
        lua_State* L = script->GetState();
        // Room for the two values pushed next, the name and the closure; lua_settable pops both
        // again.
        lua_checkstack(L, 2);
        lua_pushstring(L, "PauseMusic");
        lua_pushdirectclosure(L, this, &TRestaurant::PauseMusic);
        lua_settable(L, LUA_GLOBALSINDEX);
    }

    str folder = Folder();
    // The own diner's tables are those of its seating choice.
    str tables = IsOwnDiner() ? TRestaurantSettings::GetInstance()->GetSeatingFolder() : folder;
    // The assets are stored under their full path, so tables from different folders do not share a
    // key.
    for (char const* table : kTableAnimations) {
        str name = tables + table;
        mPreloads.AddAsset(name, TAnimatedTexture::Get(name, "", ""));
    }
    str name;
    // The search takes and returns its place through the name, which therefore starts empty and
    // must not be changed inside the loop.
    while (TFile::GetNextFile(folder + "audio/sfx", &name, false)) {
        if (name.find(str(".ogg")) >= 0) {
            mPreloads.AddAsset(name, TSound::Get(name, true, kEffectSoundType));
        }
    }
}

TRestaurant::~TRestaurant() {
    mMusic.StopMusic();
    mBackground.reset();
    DeleteEffects(mEffects);
    delete mFlashlightCover;
    mFlashlightCover = nullptr;
    DeleteOverlays(mAmbientOverlays);
    DeleteOverlays(mUpgradeOverlays);
    mPreloads.Release();
}

// Can run again on a living scene, so each part first drops or replaces what the previous
// restaurant left.
void TRestaurant::Initialize() {
    TGameLuaAPI* lua = TGameLuaAPI::GetInstance();
    if (lua) {
        lua->Reset();
    }
    // Runs before the instance is fetched and before the reads below, so that effects and event
    // animation come from the current restaurant's settings.
    TRestaurantSettings::InitializeRestaurantSettings();
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    mMusic.Initialize();
    mSceneClock = 0;
    // LoadAssets is virtual and does nothing in the player's own diner; without this reset the
    // previous background would stay there.
    mBackground.reset();

    ReadUpgradeDocument();

    // A scene initialised again shows the new restaurant's effects only.
    DeleteEffects(mEffects);
    settings->GetFX(mEffects);

    LoadAssets();

    // A restaurant without an event gets an empty record and time 0, so nothing of an earlier
    // event is drawn.
    mEventAnimation = TEventAnimation();
    mEventTime = 0;
    int layer = 1;
    str sound;
    bool hideOnIdle = false;
    // Layer, sound and hide flag go in with their defaults and are filled by the call; an empty
    // name means that the restaurant has no event animation.
    str event = settings->GetEventAnimation(layer, sound, hideOnIdle);
    if (event.length() > 0) {
        mEventAnimation.mLayer = layer;
        mEventAnimation.mHideOnIdle = hideOnIdle;
        str file = Folder() + "anims/" + event + ".anm";
        mEventAnimation.mAnimation = TRamAnimation::Create(file, "", 0, "");
        // A missing animation is reported but its object is kept; DrawLayeredItems tests for the
        // picture again before it draws.
        if (!mEventAnimation.mAnimation->GetAnimatedTexture()) {
            ReportSceneFile("event animation", file);
        }
        if (gSettings) {
            // Ties the animation to the game clock rather than to a clock of its own.
            mEventAnimation.mAnimation->SetClock(&gSettings->mGameClock);
        }
        mEventAnimation.mAnimation->Play("DoAnim");
        mEventAnimation.mAnimation->UploadToVRAM();
        if (sound.length() > 0) {
            mEventAnimation.mSound = TSound::Get(sound, true, kEffectSoundType);
        }
        mEventTime = settings->GetEventAnimationTime();
    }

    // The own diner takes its counter from the player's choices, so no default is set for it here.
    if (!IsOwnDiner()) {
        SetCounter("counter-default");
    }
}

// Fills mUpgradeDocument, from which counter and overlays take their places. A restaurant without
// the file is no error: the document stays empty and GetUpgradeLocation answers (0, 0).
void TRestaurant::ReadUpgradeDocument() {
    mUpgradeDocument.Clear();
    str name = Folder() + "upgrades/upgrades.xml";
    if (!TFile::Exists(name)) {
        return;
    }
    std::string text;
    std::string fault;
    if (!ReadText(name, &text)) {
        fault = "it cannot be read";
    } else {
        // The text is checked before it is parsed, so that a damaged file is reported with its
        // reason and never reaches the parser.
        fault = qzFindXmlFault(text.data(), text.size());
    }
    if (fault.empty()) {
        mUpgradeDocument.ParseString(text.data(), text.size());
        if (!mUpgradeDocument.GetChild("sequence")) {
            fault = "it has no element \"sequence\"";
        }
    }
    if (!fault.empty()) {
        WriteDbg("Upgrade document %s is damaged (%s): every upgrade is placed at (0, 0)",
                 name.c_str(), fault.c_str());
        // Also drops a document that parsed but has no "sequence"; past this point that element
        // surely exists, so the next lines use it without a test.
        mUpgradeDocument.Clear();
        return;
    }
    TXmlNode* image = mUpgradeDocument.GetChild("sequence")->GetChild("img");
    if (image) {
        // Kept as the reference point from which SetCounter measures a counter frame's offset.
        mSequenceOrigin = TVec2(image->GetAttribute("regx").to_float(),
                                image->GetAttribute("regy").to_float());
    }
}

// Prefers the background merged with its mask and falls back to the plain picture. Only when both
// fail is the background reported; a missing path picture is accepted, since Draw tests for it.
void TRestaurant::LoadAssets() {
    str folder = Folder();
    mBackground = TTexture::GetMerged(folder + "background", folder + "mask", 0);
    mPathPicture = TTexture::Get(folder + "path", 2);
    if (!mBackground) {
        mBackground = TTexture::Get(folder + "background", 0);
    }
    if (!mBackground) {
        ReportSceneFile("background", folder + "background");
    }
}

// Only the background is let go; path picture, counter and overlays stay. Draw copes with a null
// background.
void TRestaurant::ReleaseAssets() { mBackground.reset(); }

void TRestaurant::SetupForLevel() {
    // The own diner's ambient list holds the overlays that mChoiceOverlays points to; rebuilding
    // it here would leave those pointers dangling.
    if (!IsOwnDiner()) {
        std::list<TRestaurantOverlay*> old;
        // The swap hands CreateAmbients an empty list, while the old overlays live until the new
        // ones are made.
        old.swap(mAmbientOverlays);
        TRestaurantSettings::GetInstance()->CreateAmbients(mAmbientOverlays, &mUpgradeDocument);
        DeleteOverlays(old);
    }
    if (mEventAnimation.mAnimation) {
        mEventAnimation.mAnimation->Play("DoAnim");
        mEventAnimation.mAnimation->UploadToVRAM();
    }
}

void TRestaurant::Update(float seconds) {
    // Effects take whole milliseconds, with the fraction cut off: 0.0167 seconds becomes 16. The
    // overlays get the full value.
    int ms = int(seconds * 1000.0f);
    for (TParticleEffect& effect : mEffects) {
        effect.mSystem->Update(ms);
    }
    mSceneClock += seconds;
    for (TRestaurantOverlay* overlay : mAmbientOverlays) {
        overlay->Update(seconds);
    }
    for (TRestaurantOverlay* overlay : mUpgradeOverlays) {
        overlay->Update(seconds);
    }
    boost::shared_ptr<TRamAnimation> const& event = mEventAnimation.mAnimation;
    if (event) {
        // An event that has ended starts over, so it loops; with mHideOnIdle it stays stopped, and
        // DrawLayeredItems then leaves it out.
        if (!event->IsPlaying(-1) && !mEventAnimation.mHideOnIdle) {
            event->Play("DoAnim");
        }
        event->UploadToVRAM();
    }
}

// Paints from back to front: flashlight cover, background, path, then the layers under the
// characters. Changing the order would hide the earlier pictures.
void TRestaurant::Draw(bool unused, bool showPath) {
    (void)unused;
    float s = DrawScale();
    TRenderer* renderer = TRenderer::GetInstance();
    if (mFlashlightCover && mFlashlightCover->mTexture) {
        boost::shared_ptr<TTexture> const& cover = mFlashlightCover->mTexture;
        TDrawSpec spec(mFlashlightCover->mPosition, 1.0f, 1.0f, TDrawSpec::kUseCenter);
        float width = float(cover->GetWidth()), height = float(cover->GetHeight());
        // Stretches the picture to the wanted size: a cover 256 wide with mWidth 512 gets factor
        // 2. The test avoids a division by zero for an empty picture.
        spec.mMatrix.row[0].x = width > 0 ? mFlashlightCover->mWidth / width : 0;
        spec.mMatrix.row[1].y = height > 0 ? mFlashlightCover->mHeight / height : 0;
        spec.mCenter = TVec2(0, 0);
        cover->DrawSprite(spec);
    }
    if (mBackground) {
        mBackground->DrawSprite(400.0f * s, 300.0f * s, 1.0f, s, 0, 0);
        if (showPath && mPathPicture) {
            // Multiplying tints the background with the path instead of covering it; normal
            // blending must be restored, or everything drawn afterwards would be multiplied too.
            renderer->SetBlendMode(kBlendMultiplicative);
            mPathPicture->DrawSprite(400.0f * s, 300.0f * s, 1.0f, s, 0, 0);
            renderer->SetBlendMode(kBlendNormal);
        }
    }
    for (int layer = 0; layer <= kLastUnderLayer; ++layer) {
        DrawLayeredItems(layer);
    }
}

// Within one layer, ambients come first, then upgrades, the event sprite and the effects, so later
// kinds cover earlier ones.
void TRestaurant::DrawLayeredItems(int layer, bool unused, float unusedScale) {
    (void)unused;
    (void)unusedScale;
    for (TRestaurantOverlay* overlay : mAmbientOverlays) {
        if (overlay->mLayer == layer) {
            overlay->Draw();
        }
    }
    // Upgrades, the event sprite and effects exist only under the characters.
    if (layer > kLastUnderLayer) {
        return;
    }
    for (TRestaurantOverlay* overlay : mUpgradeOverlays) {
        if (overlay->mLayer == layer) {
            overlay->Draw();
        }
    }
    boost::shared_ptr<TRamAnimation> const& event = mEventAnimation.mAnimation;
    // The event is skipped only when it is both marked to hide and not playing; an idle one
    // without the mark still shows.
    if (event && mEventAnimation.mLayer == layer &&
        !(mEventAnimation.mHideOnIdle && !event->IsPlaying(-1))) {
        boost::shared_ptr<TAnimatedTexture> animated = event->GetAnimatedTexture();
        if (animated) {
            TPoint reg = animated->GetRegistrationPoint();
            event->Draw(TDrawSpec(TVec2(float(reg.x), float(reg.y)), 1.0f, 1.0f, 0), -1);
        }
    }
    for (TParticleEffect& effect : mEffects) {
        if (effect.mLayer == layer) {
            effect.mSystem->Draw(TVec3(effect.mPosition.x, effect.mPosition.y, 1));
        }
    }
}

// Draws in list order, not sorted by layer: an ambient of layer 3 that follows one of layer 5 in
// the list is painted over it.
void TRestaurant::DrawOverlay() {
    for (TRestaurantOverlay* overlay : mAmbientOverlays) {
        if (overlay->mLayer > kLastUnderLayer) {
            overlay->Draw();
        }
    }
}

// mCounterPosition is the upper left corner, but the sprite is placed by its middle, so half the
// size is added before scaling. A 300 by 80 counter at (100, 200) with scale 1 is drawn at (250,
// 240).
void TRestaurant::DrawCounter() {
    if (!mCounter) {
        return;
    }
    boost::shared_ptr<TTexture> const& texture = mCounter->GetTexture();
    unsigned w = texture ? texture->GetWidth() / 2 : 0;
    unsigned h = texture ? texture->GetHeight() / 2 : 0;
    float s = DrawScale();
    TVec2 at((mCounterPosition.x + float(w)) * s, (mCounterPosition.y + float(h)) * s);
    TDrawSpec spec(at, 1.0f, s, TDrawSpec::kUseCenter);
    spec.mCenter = TVec2(0, 0);
    if (mCounterMirrored) {
        // The sprite is placed by its middle, so mirroring turns it within the same area.
        spec.mFlags |= TDrawSpec::kMirrorX;
    }
    mCounter->Draw(spec, -1);
}

// The old cover is deleted first, so switching on twice leaks nothing; switching off leaves null,
// which Draw takes as no cover.
void TRestaurant::EnableFlashlightMode(bool on) {
    delete mFlashlightCover;
    mFlashlightCover = on ? TRestaurantSettings::GetInstance()->CreateFlashlightCover() : nullptr;
}

void TRestaurant::StartMusic() { mMusic.StartMusic(); }

void TRestaurant::PauseMusic(bool pause) { mMusic.PauseMusic(pause); }

// Looks for the frame of exactly this name and returns its registration point; the first match
// wins. An absent document or an unknown name gives (0, 0).
TVec2 TRestaurant::GetUpgradeLocation(str frameName) {
    TXmlNode* sequence = mUpgradeDocument.GetChild("sequence");
    TXmlNode* frames = sequence ? sequence->GetChild("framelist") : nullptr;
    if (!frames) {
        return TVec2(0, 0);
    }
    // The node itself remembers how far the last walk came; without the reset, a search after an
    // early return would start behind the frame found before.
    frames->ResetChildren();
    str childName;
    TXmlNode* child = nullptr;
    while (frames->GetNextChild(&childName, &child)) {
        if (child->GetAttribute("name") == frameName) {
            return TVec2(child->GetAttribute("regx").to_float(),
                         child->GetAttribute("regy").to_float());
        }
    }
    return TVec2(0, 0);
}

// The files decide the kind of counter: a "_mask.png" beside it means a JPEG merged with that
// mask, a name with ".anm" an animation, anything else a plain picture. Each kind has its own
// frame name in the upgrade document, such as "counter-default_jpg.png" for the masked form.
void TRestaurant::SetCounter(str name) {
    str upgrade = Folder() + "upgrades/" + name;
    boost::shared_ptr<TTexture> texture;
    str frame;
    str file;
    bool animation = false;
    if (TFile::Exists(upgrade + "_mask.png")) {
        file = upgrade + ".jpg";
        texture = TTexture::GetMerged(file, upgrade + "_mask.png", 0);
        frame = name + "_jpg.png";
    } else if (name.find(str(".anm")) < 0) {
        file = upgrade;
        texture = TTexture::Get(upgrade, 0);
        frame = name + ".png";
    } else {
        file = upgrade;
        texture = TAnimatedTexture::Get(upgrade, "", "");
        frame = name + ".anm";
        animation = true;
    }
    if (!texture) {
        // The old counter stays where its own frame put it: moved to the missing one's place
        // (often the bare origin) it would stand across the floor.
        ReportSceneFile("counter", file);
        return;
    }
    // The corner is the offset between both registration points: origin (400, 300) less frame
    // (150, 100) gives (250, 200). Needs the document that Initialize has read.
    mCounterPosition = mSequenceOrigin - GetUpgradeLocation(frame);
    mCounter = TAnimatedSprite::Create(0);
    mCounter->SetTexture(texture);
    if (animation && gSettings) {
        gSettings->RegisterAnimation("counter", mCounter);
    }
}

// Replaces the whole set of upgrade overlays. Call it after SetupForLevel, which remakes the
// ambients of a catalogue restaurant and so undoes any picture swapped in here.
void TRestaurant::SetUpgrades(std::list<TUpgradeDescription>& upgrades) {
    std::list<TRestaurantOverlay*> old;
    old.swap(mUpgradeOverlays);
    str folder = Folder();
    for (TUpgradeDescription const& upgrade : upgrades) {
        // An animation path is taken from the restaurant's folder itself, not from "upgrades/",
        // and is added without regard to fade or replacement.
        if (TStaticOverlay::IsAnimationPath(upgrade.mName)) {
            mUpgradeOverlays.push_back(new TStaticOverlay(
                upgrade.mLayer, upgrade.mName, folder + upgrade.mName, &mUpgradeDocument, ""));
            continue;
        }
        str path = folder + "upgrades/" + upgrade.mName;
        TStaticOverlay* overlay =
            new TStaticOverlay(upgrade.mLayer, upgrade.mName, path, &mUpgradeDocument, "");
        if (upgrade.mFade > 0) {
            overlay->SetFadeTimer(upgrade.mFade);
        }
        if (upgrade.mReplaces.length() == 0) {
            mUpgradeOverlays.push_back(overlay);
            continue;
        }
        // Every ambient with the replaced name takes the new picture and keeps its place in the
        // list; when none has that name, the upgrade shows nothing.
        for (TRestaurantOverlay* ambient : mAmbientOverlays) {
            if (ambient->mName == upgrade.mReplaces) {
                ambient->SwapOutAsset(upgrade.mName, path, &mUpgradeDocument, "");
            }
        }
        // A replacing upgrade lives on in the ambient, so this overlay has no list to own it and
        // must be freed here.
        delete overlay;
    }
    DeleteOverlays(old);
}
