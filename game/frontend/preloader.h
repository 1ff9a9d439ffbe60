// The loading screens' invisible windows. TPreLoader ("PreLoader") loads, once at start-up,
// the sound effects, the images, animations and scripts of four folders, the two-player levels
// and the heroine's and babies' animations; TInGameLoader ("InGameLoader") loads the customer
// outfits of the restaurant about to be played. Each loads one asset per step; a 16-ms task
// on the loading card's modal window drives the steps and pops the card after the last one.
// What they load stays held by the preload lists below until Preloader_FreeAllAssets, so that
// the asset manager finds it by name meanwhile.
#pragma once

#include <list>

#include <boost/shared_ptr.hpp>

#include "base/anim_task.h"
#include "base/str.h"
#include "ui/window.h"

class TAnimatedSprite;
class TAssetMap;
class TCustomerAnimation;
class TScriptCode;
class TSound;

extern std::list<boost::shared_ptr<TSound>> gPreloadedSounds;
extern TAssetMap gPreloadedTextures;
extern std::list<boost::shared_ptr<TAnimatedSprite>> gPreloadedAnims;
extern std::list<boost::shared_ptr<TScriptCode>> gLuaScripts;
extern TAssetMap gPreloadedCustomers;
extern std::list<boost::shared_ptr<TCustomerAnimation>> gPreloadedCustomerAnims;

// Empties every preload list, then drops the two-player level list.
void Preloader_FreeAllAssets();

class TPreLoader;

// Steps its loader every 16 ms of the platform timer; pops the top modal window when the
// loader has nothing left.
class TUpdatePeloaderTask : public TAnimTask {
public:
    static unsigned const kStepMs = 16;

    explicit TUpdatePeloaderTask(TPreLoader* loader);
    bool Animate() override;

private:
    TPreLoader* mLoader;
};

TWindow* TPreLoaderDynamicCreate();

class TPreLoader : public TWindow {
public:
    enum EStage { kStageSounds = 0, kStageImages = 1, kStageTwoPlayerLevels = 2, kStageCharacters = 3 };
    static int const kSoundType = 1000;
    static char const* const kSoundFolder;
    static char const* const kImageFolders[4];

    TPreLoader() : TPreLoader(false) {}
    // Unless the owner drives it, the loader's task joins the modal window on top now.
    explicit TPreLoader(bool ownerDriven);
    ~TPreLoader() override {}

    static int ClassId();
    char const* GetTypeName() override { return "TPreLoader"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;

    // Loads the next asset; false when everything is loaded.
    virtual bool LoadNextAsset();

    int GetStage() const { return mStage; }

protected:
    str mCurrentFile;
    int32_t mStage;
    int32_t mFolderIndex;

private:
    bool LoadNextSound();
    bool LoadNextFromImageFolder();
    // One file of an image folder; false when it was skipped.
    bool LoadImageFolderFile(str const& name);
    void LoadCharacters();
};

TWindow* TInGameLoaderDynamicCreate();

class TInGameLoader : public TPreLoader {
public:
    static char const* const kDefaultOutfit;

    TInGameLoader() : TInGameLoader(false) {}
    // Only the outfits of the latest restaurant stay loaded: the lists start empty and the
    // customer-animation manager afresh.
    explicit TInGameLoader(bool ownerDriven);
    ~TInGameLoader() override {}

    static int ClassId();
    char const* GetTypeName() override { return "TInGameLoader"; }
    bool IsKindOf(int id) override { return id == ClassId() || TPreLoader::IsKindOf(id); }
    using TWindow::Init;

    // One outfit per call: the restaurant's own, then the default ones it does not replace.
    bool LoadNextAsset() override;

    // The window type "InGameLoader" and the Lua global "CustomersLoaded".
    static void Register();
    // True once the first outfit of the current restaurant's outfit folder is loaded.
    static bool CustomersLoaded();

protected:
    str mOutfitFile;
    bool mDefaultPhase;

private:
    // The next "/anim.anm" after mOutfitFile in the folder, subfolders included.
    bool NextOutfit(str const& folder);
    bool LoadNextDefaultOutfit();
    static void LoadOutfit(str const& folder);
};
