// The player's own diner as an editor: the live diner with a catalogue of everything the
// player may choose for it, one list per choice category.
#pragma once

#include <vector>

#include "base/str.h"
#include "editors/my_diner_window.h"
#include "levels/my_diner.h"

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

class TMyDinerEditor : public TMyDinerWindow {
public:
    static constexpr int kNumLists = TMyDiner::kNumMyDinerOptions;

    // One row of the table that maps item folders to categories.
    struct TFolderRow {
        char const* mFolder;
        int mCategory;
        int mLayout;
    };
    static constexpr int kNumFolderRows = 16;
    static TFolderRow const myDinerFolders[kNumFolderRows];

    TMyDinerEditor();
    ~TMyDinerEditor() override;

    // One step of the catalogue scan; an empty cursor starts a new one. True while there is
    // more to do; the last step adds the regular restaurants' items. Every list is kept
    // sorted, new items first, each item marked by the step that added it.
    bool LoadAssets(str& cursor);
    // Reads the next item file of the download area into its list (a file that fits no folder
    // is passed over); false when no file is left.
    bool ParseAssets(str& cursor);
    // The stations, entrees and music of the regular restaurants and the shared entrees.
    void LoadRegularRestarauntAssets();

    // Stand-in until the editor applies choices to the diner: records the item it was given.
    void ActivateChoice(TMyDinerAsset item);

    std::vector<TMyDinerAsset> const& GetAssets(int category) const;
    bool AssetsLoaded() const { return mAssetsLoaded; }
    int GetActivations() const { return mActivations; }
    TMyDinerAsset const& GetLastChoice() const { return mLastChoice; }

private:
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
    bool mAssetsLoaded;
    // The stand-in's record.
    int mActivations;
    TMyDinerAsset mLastChoice;
};
