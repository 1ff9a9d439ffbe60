// The player's own diner as an editor: the live diner with a catalogue of everything the
// player may choose for it, one list per choice category.
#pragma once

#include <vector>

#include "base/str.h"
#include "editors/my_diner_window.h"
#include "levels/my_diner.h"
#include "lua/lua_bind.h"
#include "ui/message.h"

// One item of the catalogue.
struct TMyDinerAsset {
    // Category 14 stands for none; the items of the regular restaurants keep it.
    static constexpr int kNoCategory = TMyDiner::kNumMyDinerOptions;

    int32_t mCategory = kNoCategory;
    // Stored as the player's choice.
    str mPath;
    // The picture shown on the item's icon button.
    str mIcon;
    int32_t mSeatLevel = 0;
    // The diner layout a counter belongs to.
    int32_t mLayout = 0;
    // A download the player has not seen.
    bool mNew = false;
};

// New items first; within each group by ascending path.
struct SMyDinerAssetSort {
    bool operator()(TMyDinerAsset const& a, TMyDinerAsset const& b) const {
        if (a.mNew != b.mNew) {
            return a.mNew;
        }
        return a.mPath < b.mPath;
    }
};

class TMyDinerEditor;

// Scans the catalogue again and rebuilds the row when new content arrived; lets every message
// go on.
class TMyDinerContentListener : public TMessageListener {
public:
    // Posted by scripts when new content is present.
    static int const kNewContent = 1004;

    explicit TMyDinerContentListener(TMyDinerEditor* editor) : mEditor(editor) {}
    bool OnMessage(TMessage* message) override;

private:
    TMyDinerEditor* mEditor;
};

TWindow* TMyDinerEditorDynamicCreate();

// The screen on which the player furnishes their diner: the live diner with a row of up to
// five icons of one category's items under it. A click on an icon applies the item at once.
class TMyDinerEditor : public TMyDinerWindow, public TLuaBoundObject {
public:
    static constexpr int kNumLists = TMyDiner::kNumMyDinerOptions;
    static constexpr int kIconsShown = 5;
    // The category shown at each mode.
    static int const uiOrder[kNumLists];
    // The string keys of the categories' names, by category.
    static char const* const kCategoryNames[kNumLists];
    static char const* const kMetric;
    static char const* const kFirstVisitSetting;

    // One row of the table that maps item folders to categories.
    struct TFolderRow {
        char const* mFolder;
        int mCategory;
        int mLayout;
    };
    static constexpr int kNumFolderRows = 16;
    static TFolderRow const myDinerFolders[kNumFolderRows];

    // Binds the editor's Lua globals to this editor; "mydiner" becomes current.
    TMyDinerEditor();
    // Records the choices as a metric and announces the changed diner to its windows.
    ~TMyDinerEditor() override;

    static int ClassId();
    char const* GetTypeName() override { return "TMyDinerEditor"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    // The preview, the icon row's placement, the whole catalogue and the animation.
    void PostChildrenInit(TWindowStyle& style) override;
    void OnParentModalPopped() override {}
    // Time in two-player sessions, the first visit's dialogs, the downloads' announcement.
    bool OnTaskAnimate() override;
    // The diner's preview and music; a diner never set up is set up and given random choices.
    void InitAssets() override;
    // Always the live diner, never a picture.
    str GetIconName() override { return ""; }

    // One step of the catalogue scan; an empty cursor starts a new one. True while there is
    // more to do; the last step adds the regular restaurants' items. Every list is kept
    // sorted, new items first, each item marked by the step that added it.
    bool LoadAssets(str& cursor);
    // Reads the next item file of the download area into its list (a file that fits no folder
    // is passed over); false when no file is left.
    bool ParseAssets(str& cursor);
    // The stations, entrees and music of the regular restaurants and the shared entrees.
    void LoadRegularRestarauntAssets();

    // The whole scan from a new cursor.
    void RescanAssets();

    // Shows the category of the mode (0..13) from its first item.
    void SetCurrentChoiceMode(int mode);
    // The mode that many categories on, going round.
    void AdvanceCategory(int step);
    // A page of five icons back (-1) or on (1), going round.
    void AdvanceIcons(int pages);
    // Rebuilds the row of icons on the parent window; nothing without a parent.
    void SetupIcons();
    // Applies the item to the diner as the choice of the current category.
    void ActivateChoice(TMyDinerAsset item);
    // A random item of every category that has any.
    void Randomize();
    void RecordCurrentSettings();
    // Applies again every recorded choice the catalogue still lists.
    void RestoreCurrentSettings();
    // The diner's picture that the diner windows show: "user:" + GUID + ".jpg".
    void SaveThumbnail();
    // A full-size picture under "desktop:"; false when it is not written.
    bool SaveToDesktop(str name);
    // Marks the diner shared and keeps its picture.
    void SubmitContent();
    void GetContent() {}

    std::vector<TMyDinerAsset> const& GetAssets(int category) const;
    bool AssetsLoaded() const { return mAssetsLoaded; }
    int GetMode() const { return mMode; }
    int GetCategory() const { return mCategory; }
    int GetScrollOffset() const { return mScrollOffset; }
    int GetItemCount() const { return mItemCount; }
    TOven* GetOven() const { return mOven; }

    // Where the thumbnail of a diner with this GUID is saved.
    static str ThumbnailName(str guid);

private:
    // Draws the scene at the draw scale in effect into a new texture of that size; null when
    // it cannot be made.
    boost::shared_ptr<TTexture> DrawToTexture(unsigned width, unsigned height);
    // Builds the preview's drink, snack or dessert station anew.
    void RebuildDrinkStation();
    void RebuildSnackStation();
    void RebuildDessertStation();
    void RebuildTables();
    // Shows or hides a window of the editor's screen; nothing without a parent.
    void EnableScreenWindow(str name, bool enable);

    // Appends the item unless its list holds the same path for the same layout already.
    void AddAsset(int list, TMyDinerAsset const& item);
    // Every "frame1.png" below the folder gives the entree of its folder.
    void AddEntrees(str const& folder);
    // The items appended since the last step marked new or not and moved to their places.
    void PlaceNewItems();
    static void MarkNew(TMyDinerAsset& item);

    std::vector<TMyDinerAsset> mAssets[kNumLists];
    // How many items of each list are marked and in their sorted places.
    size_t mPlaced[kNumLists];
    int32_t mMode;
    int32_t mCategory;
    int32_t mScrollOffset;
    int32_t mItemCount;
    int32_t mIconXPos;
    int32_t mIconXSpacing;
    int32_t mIconY;
    TMyDinerContentListener* mContentListener;  // adopted by the window manager
    // The catalogue was built and its downloads are still to be announced.
    bool mAssetsLoaded;
    str mRecordedChoices[kNumLists];
    // The layout when the choices were recorded: a counter serves two layouts.
    int32_t mRecordedLayout;
    uint32_t mLastTick;
};
