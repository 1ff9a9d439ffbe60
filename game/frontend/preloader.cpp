/*
 * Loads assets ahead of use and keeps them alive through global lists and maps, a step per call so
 * the screen can be redrawn in between. TUpdatePeloaderTask calls LoadNextAsset until it returns
 * false, then pops the top modal window. TPreLoader goes through sounds, image folders, two-player
 * levels and characters by mStage. TInGameLoader overrides the step to load the restaurant's
 * customer outfits, then default ones for the types still lacking. Building a TInGameLoader drops
 * the customers held before.
 */
#include "frontend/preloader.h"

#include "base/debug.h"
#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "lua/lua_bind.h"
#include "lua/script_code.h"
#include "multiplayer/choose_game_type.h"
#include "people/customer_animations.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "sound/asset_map.h"
#include "sound/sound.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

std::list<boost::shared_ptr<TSound>> gPreloadedSounds;
TAssetMap gPreloadedTextures;
std::list<boost::shared_ptr<TAnimatedSprite>> gPreloadedAnims;
std::list<boost::shared_ptr<TScriptCode>> gLuaScripts;
TAssetMap gPreloadedCustomers;
std::list<boost::shared_ptr<TCustomerAnimation>> gPreloadedCustomerAnims;

namespace {

char const kAnimSuffix[] = "/anim.anm";
// sizeof counts the terminating zero, so 1 is taken off, leaving the 9 characters to cut from a
// path.
unsigned const kAnimSuffixLength = sizeof(kAnimSuffix) - 1;

// The heroine and the babies, each a sprite of its own (the same file twice with two sheets).
struct TCharacterAnim {
    char const* animation;
    char const* image;
};
TCharacterAnim const kCharacterAnims[] = {
    {"yoz/base", ""},
    {"customers/default/mom_female/baby.anm", "baby_base"},
    {"customers/default/mom_female/baby.anm", "baby_tint"},
    {"furniture/highchairbaby.anm", "highchairbaby_base"},
    {"furniture/highchairbaby.anm", "highchairbaby_tint"},
};

// A match anywhere in the name counts, not only at its end.
bool Contains(str const& name, char const* part) { return name.find(str(part)) >= 0; }

// The engine answers a missing or damaged animation with nothing and no word.
void AppendAnim(str animation, str image) {
    boost::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(animation, image, "");
    if (!texture) {
        WriteDbg("Preloading: the animation %s (sheet \"%s\") could not be loaded",
                 animation.c_str(), image.c_str());
        return;
    }
    boost::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
    sprite->SetTexture(texture);
    gPreloadedAnims.push_back(sprite);
}

// A texture that does not load was reported by the engine; adding nothing keeps the map from
// loading it a second time by the name.
void AddTexture(TAssetMap& map, str const& name) {
    if (boost::shared_ptr<TTexture> texture = TTexture::Get(name, 0)) {
        map.AddAsset(name, texture);
    }
}

}  // namespace

// Drops this code's handles; an object that others still share lives on until its last handle
// goes.
void Preloader_FreeAllAssets() {
    gPreloadedAnims.clear();
    gPreloadedSounds.clear();
    gPreloadedTextures.Release();
    gPreloadedCustomers.Release();
    gPreloadedCustomerAnims.clear();
    gLuaScripts.clear();
    TChooseGameType::ReleaseLevels();
}

TUpdatePeloaderTask::TUpdatePeloaderTask(TPreLoader* loader)
    : TAnimTask(nullptr), mLoader(loader) {
    SetDelay(kStepMs, true, true, false);
}

bool TUpdatePeloaderTask::Animate() {
    TPlatform* platform = TPlatform::GetInstance();
    if (gSettings && platform) {
        // Brings the game clock up to the platform timer before each loading step, so it keeps
        // pace while assets load.
        gSettings->mGameClock.SetTime(platform->Timer());
    }
    TWindowManager* windows = TWindowManager::GetInstance();
    if (!mLoader->LoadNextAsset()) {
        // Popping the card destroys the loader and this task's list with it.
        TWindow* top = windows ? windows->GetTopModalWindow() : nullptr;
        if (top) {
            // After this call neither mLoader nor a member of this task may be touched; only the
            // return is left.
            windows->PopModal(top->GetName());
        }
        return false;
    }
    if (windows) {
        windows->InvalidateScreen();
    }
    return true;
}

char const* const TPreLoader::kSoundFolder = "audio/sfx";
char const* const TPreLoader::kImageFolders[4] = {"accessories", "ui", "furniture", "fx"};

TWindow* TPreLoaderDynamicCreate() { return new TPreLoader(); }

int TPreLoader::ClassId() {
    static int const sId = qzNewWindowClassId(&TPreLoaderDynamicCreate);
    return sId;
}

// With ownerDriven set no task is made, and the owner has to call LoadNextAsset itself. Otherwise
// the task joins the window that is top modal right now. It holds a plain pointer to this loader,
// so it must not run after the loader is gone.
TPreLoader::TPreLoader(bool ownerDriven) : mStage(kStageSounds), mFolderIndex(-1) {
    if (ownerDriven) {
        return;
    }
    TWindowManager* windows = TWindowManager::GetInstance();
    TModalWindow* top =
        TWindow::GetCast<TModalWindow>(windows ? windows->GetTopModalWindow() : nullptr);
    if (top) {
        top->AdoptTask(new TUpdatePeloaderTask(this));
    }
}

// True means call again, not that something was loaded: a call may only move to the next folder or
// stage. The characters are the last stage and load in a single call, which is why that call
// already returns false.
bool TPreLoader::LoadNextAsset() {
    switch (mStage) {
        case kStageSounds:
            return LoadNextSound();
        case kStageImages:
            return LoadNextFromImageFolder();
        case kStageTwoPlayerLevels:
            if (!TChooseGameType::PreLoadLevels()) {
                mStage = kStageCharacters;
            }
            return true;
        case kStageCharacters:
            LoadCharacters();
            return false;
        default:
            return false;
    }
}

bool TPreLoader::LoadNextSound() {
    if (TFile::GetNextFile(kSoundFolder, &mCurrentFile, false)) {
        // A sound that does not load was reported by the engine; nothing is held for it.
        if (boost::shared_ptr<TSound> sound = TSound::Get(mCurrentFile, true, kSoundType)) {
            gPreloadedSounds.push_back(sound);
        }
        return true;
    }
    mStage = kStageImages;
    // mCurrentFile carries the position within a folder from call to call, so it is reset before
    // another folder is walked.
    mCurrentFile = "";
    mFolderIndex = 0;
    return true;
}

bool TPreLoader::LoadNextFromImageFolder() {
    // Files that need no loading are passed over within the same call; one that is handled, even
    // if its load fails, ends the step.
    while (TFile::GetNextFile(kImageFolders[mFolderIndex], &mCurrentFile, false)) {
        if (LoadImageFolderFile(mCurrentFile)) {
            return true;
        }
    }
    mCurrentFile = "";
    mFolderIndex += 1;
    // The folders have indexes 0 to 3. When the index reaches 4 the stage changes in the same
    // call, so the array is not read past its end.
    if (mFolderIndex > 3) {
        mStage = kStageTwoPlayerLevels;
    }
    return true;
}

bool TPreLoader::LoadImageFolderFile(str const& name) {
    if (Contains(name, ".jpg") || Contains(name, ".png")) {
        // An image beside an animation of the same name is that animation's sheet.
        str animation = name.substr(0, int(name.length()) - 3) + "anm";
        // Cutting three characters keeps the dot: ui/box.png is checked against ui/box.anm.
        // Returning false lets the caller go on to the next file.
        if (TFile::Exists(animation)) {
            return false;
        }
        // Cutting four characters takes the dot as well, so ui/box.png is loaded and stored as
        // ui/box.
        str key = name.substr(0, int(name.length()) - 4);
        AddTexture(gPreloadedTextures, key);
        return true;
    }
    if (Contains(name, ".anm")) {
        AppendAnim(name, "");
        return true;
    }
    if (Contains(name, ".lua")) {
        str error;
        boost::shared_ptr<TScriptCode> code = TScriptCode::Get(name, "", &error);
        if (code) {
            gLuaScripts.push_back(code);
        } else {
            WriteDbg("Preloading: the script %s does not compile: %s", name.c_str(),
                     error.c_str());
        }
        return true;
    }
    return false;
}

void TPreLoader::LoadCharacters() {
    for (TCharacterAnim const& anim : kCharacterAnims) {
        AppendAnim(anim.animation, anim.image);
    }
    TSettings::SetDefaultGameSettings();
}

char const* const TInGameLoader::kDefaultOutfit = "customers/default";

TWindow* TInGameLoaderDynamicCreate() { return new TInGameLoader(); }

int TInGameLoader::ClassId() {
    static int const sId = qzNewWindowClassId(&TInGameLoaderDynamicCreate);
    return sId;
}

// The lists must start empty, because LoadNextDefaultOutfit takes what they hold as the types this
// load already has.
TInGameLoader::TInGameLoader(bool ownerDriven) : TPreLoader(ownerDriven), mDefaultPhase(false) {
    gPreloadedCustomers.Release();
    gPreloadedCustomerAnims.clear();
    TCustomerAnimationManager::Release();
    TCustomerAnimationManager::Initialize();
}

// Continues from mOutfitFile and leaves the found path there for the caller to cut.
bool TInGameLoader::NextOutfit(str const& folder) {
    while (TFile::GetNextFile(folder, &mOutfitFile, true)) {
        if (Contains(mOutfitFile, kAnimSuffix)) {
            return true;
        }
    }
    return false;
}

bool TInGameLoader::LoadNextAsset() {
    if (!mDefaultPhase) {
        str outfit = TRestaurantSettings::GetInstance()->GetCustomerOutfit();
        if (NextOutfit(outfit)) {
            // Cutting the suffix gives the customer's folder: customers/default/x/anim.anm becomes
            // customers/default/x.
            LoadOutfit(mOutfitFile.substr(0, int(mOutfitFile.length() - kAnimSuffixLength)));
            return true;
        }
        // If the restaurant already uses the default outfit, a second phase would only walk the
        // same folder again.
        if (outfit == kDefaultOutfit) {
            return false;
        }
        mDefaultPhase = true;
        // The old position belongs to the restaurant's folder and is reset for the default one.
        // The call then falls through, so the change of phase does not use up a step.
        mOutfitFile = "";
    }
    return LoadNextDefaultOutfit();
}

bool TInGameLoader::LoadNextDefaultOutfit() {
    while (NextOutfit(kDefaultOutfit)) {
        str folder = mOutfitFile.substr(0, int(mOutfitFile.length() - kAnimSuffixLength));
        int slash = -1;
        for (int i = int(folder.length()) - 1; i >= 0; --i) {
            if (folder[i] == '/') {
                slash = i;
                break;
            }
        }
        // The folder customers/default/x gives /x/. The slashes on both sides keep a short type
        // from matching inside a longer one, as man would in woman. Without a slash in the folder,
        // slash + 1 is 0 and the whole name is used.
        str type = "/" + folder.substr(unsigned(slash + 1)) + "/";
        bool replaced = false;
        for (boost::shared_ptr<TCustomerAnimation> const& anim : gPreloadedCustomerAnims) {
            // Compares with the files of the animations held so far, so a default is skipped when
            // the restaurant's outfit supplied that type.
            if (Contains(anim->GetFile(), type.c_str())) {
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            LoadOutfit(folder);
            return true;
        }
    }
    return false;
}

void TInGameLoader::LoadOutfit(str const& folder) {
    boost::shared_ptr<TCustomerAnimation> anim =
        TCustomerAnimation::Create(folder + kAnimSuffix, TColor32(), "", 0);
    // An animation that fails is not listed, so a restaurant type that did not load can still get
    // its default.
    if (anim) {
        // The animation is held only to keep it loaded, so it must not show.
        anim->SetVisible(false);
        gPreloadedCustomerAnims.push_back(anim);
    }
    for (char const* legs : {"/legs_base", "/legs_tint"}) {
        AddTexture(gPreloadedCustomers, folder + legs);
    }
}

void TInGameLoader::Register() {
    TWindowManager* windows = TWindowManager::GetInstance();
    TWindowScript* script = windows ? windows->GetScript() : nullptr;
    if (!script) {
        return;
    }
    windows->AddWindowType("InGameLoader", ClassId());
    lua_State* L = script->GetState();
    // Two slots are needed because the name and the closure are on the stack together;
    // lua_settable pops both.
    lua_checkstack(L, 2);
    lua_pushstring(L, "CustomersLoaded");
    lua_pushdirectclosure(L, &TInGameLoader::CustomersLoaded);
    lua_settable(L, LUA_GLOBALSINDEX);
}

// Judges by a sample: it takes the first customer folder with an animation in the current outfit
// and asks the map for that folder's legs_base. An outfit without an animation gives false. The
// search uses its own file variable, so a loader's position is not disturbed.
bool TInGameLoader::CustomersLoaded() {
    str outfit = TRestaurantSettings::GetInstance()->GetCustomerOutfit();
    str file;
    bool found = false;
    while (TFile::GetNextFile(outfit, &file, true)) {
        if (Contains(file, kAnimSuffix)) {
            found = true;
            break;
        }
    }
    if (!found) {
        return false;
    }
    str folder = file.substr(0, int(file.length() - kAnimSuffixLength));
    return bool(gPreloadedCustomers.GetTexture(folder + "/legs_base"));
}
