// TYozsCloset ("YozsCloset"): the wardrobe, where the player dresses the waitress. The scan
// of the clothes (TClosetScan) finds what may be worn, the outfit is the profile's, and the
// doll shown here is a base body with seven layers, each tinted on a sheet of its own. The
// loader card (TClosetLoader, "ClosetLoader") drives the scan in slices above the wardrobe.
// The screen script must name the wardrobe "yozscloset": the loader finds it by that name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/clock.h"
#include "base/color.h"
#include "base/str.h"
#include "base/task.h"
#include "base/vec.h"
#include "frontend/yozs_closet_assets.h"
#include "lua/lua_bind.h"
#include "ui/message.h"
#include "ui/window.h"

class TAnimatedSprite;
class TAnimatedTexture;
class TRackButton;
class TSwatchButton;
class TTexture;
class TYozsCloset;

// After textures were lost: rebuilds the rack, the palette and the doll.
class TYozsClosetRefresh : public TTask {
public:
    explicit TYozsClosetRefresh(TYozsCloset* closet) : mCloset(closet) {}
    bool DoTask() override;

private:
    TYozsCloset* mCloset;
};

// New content (message 1004): scans again and rebuilds the rack. Never takes the message.
class TYozsClosetContentListener : public TMessageListener {
public:
    static constexpr int kNewContent = 1004;
    explicit TYozsClosetContentListener(TYozsCloset* closet) : mCloset(closet) {}
    bool OnMessage(TMessage* message) override;

private:
    TYozsCloset* mCloset;
};

TWindow* TYozsClosetDynamicCreate();

// The Lua globals go through TLuaBoundObject: once the wardrobe is gone a call does nothing.
class TYozsCloset : public TWindow, public TLuaBoundObject {
public:
    static constexpr int kNumModels = TClosetScan::kNumModels;
    static constexpr int kNumCategories = TClosetScan::kNumCategories;
    // The rack's category while the first load is pending.
    static constexpr int kRackLoading = 7;
    static char const* const kWindowName;
    static char const* const kLoaderScript;

    TYozsCloset();
    ~TYozsCloset() override;

    static int ClassId();
    char const* GetTypeName() override { return "TYozsCloset"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;

    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    // Every 50 ms: time keeping, the first-visit tip, the loader, the first rack.
    bool OnTaskAnimate() override;
    bool OnKeyDown(char key, unsigned int modifiers) override;

    // The scan: one step; the loader calls UpdateLoading, which dresses the doll at the end.
    bool BuildAssetList(str& cursor);
    bool UpdateLoading(str& cursor);

    // The outfit of the current model and the profile.
    void LoadOutfit();
    void SaveOutfit();
    void RecordCurrentSettings();
    void RestoreCurrentSettings();
    void SetClosetModel(str model);

    // The doll.
    void LoadBase(str colour);
    void SetupModel();
    void UpdateClothing(int category, str closetPath, str colour);
    void RefreshModel();

    // Pictures of the waitress in the user folder.
    void SaveThumbnail(bool png);
    void SaveWaiterToProfile();

    // The rack and the palette.
    void SetupChoices();
    void SetupPalette();
    void SetActiveItem();
    void ResetCurrentChoices();
    void SetRackType(int category);
    void AdvanceRack(int direction);
    void AdvancePalette(int direction);
    void HandleRackButton(str path, str closetPath, str colour);
    void HandleSwatchButton(str closetPath, str colour);
    void RemoveItem();
    void Shuffle(bool apply, bool pickModel);

    // The first rack slot of a category; one later with the own waiter.
    int sGetStartSlot(int category);
    bool OwnWaiter() const;
    str ModelName() const;
    int CurrentModel() const { return StrToModel(ModelName()); }

    TClosetAsset& Outfit(int category) { return mScan.mOutfit[CurrentModel()][category]; }
    TClosetScan& GetScan() { return mScan; }
    int GetRackType() const { return mRackType; }
    bool IsLoaded() const { return mRefreshTask != nullptr; }
    boost::shared_ptr<TAnimatedSprite> GetBaseSprite() const { return mBaseSprite; }
    boost::shared_ptr<TAnimatedSprite> GetLayer(int category) const;
    int GetRackFirst() const { return mRackFirst; }
    int GetRackCount() const { return mRackCount; }
    int GetPaletteFirst() const { return mPaletteFirst; }
    int GetPaletteCount() const { return mPaletteCount; }
    // The worn item of the rack's category among the scanned ones; null when there is none.
    TAssetInfo* WornItem();
    // The rack button of the slot (a direct child of that name that is one), or null.
    TRackButton* RackButton(int slot);
    // The swatch of the place on the palette page, or null.
    TSwatchButton* Swatch(int place);

private:
    // A sheet the wardrobe loaded under its own name, kept with its pixels as loaded: a
    // dressing tints a copy of those instead of decoding the picture again.
    struct TSheet {
        boost::shared_ptr<TAnimatedTexture> mTexture;
        std::vector<TColor32> mUntinted;
        // What a tint covers: the size of the current frame of the freshly loaded sheet.
        unsigned mTintWidth = 0;
        unsigned mTintHeight = 0;
    };

    void BindLuaFunctions();
    // The text of the tray for an item without colours to pick.
    void MakeNoColorsText(TWindow* tray, str key);
    // The animation's sheet in that colour, every earlier tint gone; empty when it cannot be
    // loaded.
    boost::shared_ptr<TAnimatedTexture> TintedSheet(str const& animationFile, str const& colour);
    boost::shared_ptr<TAnimatedSprite> NewLayer(str const& animationFile, str const& colour);
    // Lets go of the sheets neither the body nor a layer shows.
    void DropUnusedSheets();

    // The scan's items and the worn outfit per model and category, and the scan's counters.
    TClosetScan mScan;
    TClock mClock;
    TYozsClosetRefresh* mRefreshTask;
    boost::shared_ptr<TAnimatedSprite> mBaseSprite;
    TVec2 mBaseRegPoint;
    bool mLayerShown[kNumCategories];
    boost::shared_ptr<TAnimatedSprite> mLayers[kNumCategories];
    boost::shared_ptr<TTexture> mLockedTexture;
    int mRackType;
    int mRackFirst;
    int mRackCount;
    int mPaletteFirst;
    int mPaletteCount;
    int mClothingXPos;
    int mClothingXSpacing;
    int mClothingY1;
    int mClothingY2;
    int mClothingY3;
    int mSwatchX;
    int mSwatchY;
    int mSwatchSpacing;
    int mSwatchButtonX;
    int mSwatchButtonY;
    int mSwatchButtonY2;
    TVec2 mNewItemPos;
    unsigned mLastTime;
    str mBackupItem[kNumCategories];
    str mBackupColour[kNumCategories];
    TYozsClosetContentListener* mContentListener;
    // Part of this wardrobe's sheet names: no other holder of the pictures shares them.
    std::string mSheetTag;
    std::map<std::string, TSheet> mSheets;
    std::vector<TColor32> mTintBuffer;
};

TWindow* TClosetLoaderDynamicCreate();

// The loading card's window: 20 scan steps every 16 ms, then it pops its card.
class TClosetLoader : public TWindow {
public:
    static constexpr int kStepsPerTick = 20;
    static constexpr int kTickMs = 16;

    TClosetLoader() : mCloset(nullptr) {}
    ~TClosetLoader() override {}

    static int ClassId();
    char const* GetTypeName() override { return "TClosetLoader"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;

    void PostChildrenInit(TWindowStyle& style) override;
    bool OnTaskAnimate() override;

    TYozsCloset* GetCloset() const { return mCloset; }

private:
    TYozsCloset* mCloset;
    str mCursor;
};
