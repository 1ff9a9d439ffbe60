// The wardrobe's clothes: what a scan of the paper-doll folders of the download packs finds,
// per model and clothing category, checked against the clothing catalogue for colours, locks
// and who may wear each item. Kept apart from the screen and the doll, so a hidden wardrobe
// (the waiter creator) drives the same scan.
#pragma once

#include <vector>

#include "base/str.h"

// Where a locked item is unlocked.
class TLockedInfo {
public:
    str mRestaurant;
    // The restaurant's catalogue id; 0 when the catalogue lacks it.
    int mRestaurantId = 0;
    // Below 1: the restaurant as a whole.
    int mLevel = 0;
};

// One item the scan found.
class TAssetInfo {
public:
    // "<notint>" alone for an item without colours; empty for a locked item.
    std::vector<str> mColours;
    str mColour;
    // Empty, or the one place that unlocks the item.
    std::vector<TLockedInfo> mLocks;
    // The item's ".anm" path, its rack picture (without ".png") and the animation on the doll.
    str mPath;
    str mIconPath;
    str mClosetPath;
    // Items of the same category and model found before this one.
    int mIndex = 0;
};

// One clothing category of one model: the worn item and the items on offer.
class TClosetAsset {
public:
    // The worn item's ".anm" path, or "<off>".
    str mItem;
    str mColour;
    std::vector<TAssetInfo> mItems;

    // Adds the item to mItems when it may be offered; false only when one of its three files
    // is missing.
    bool AddFile(str folder, str prefix, str item, int index, bool ownWaiter);
};

// Available items first, by path; then locked ones in the order the game unlocks them.
struct SYozsClosetAssetSort {
    bool operator()(TAssetInfo const& a, TAssetInfo const& b) const;
};

// 0 for the heroine's model "yoz", 1 for any other.
int StrToModel(str model);

// The scan's results for both models and all seven categories.
class TClosetScan {
public:
    static constexpr int kNumModels = 2;
    static constexpr int kNumCategories = 7;
    // The words that file an item under a category, in category order.
    static char const* const kCategoryWords[kNumCategories];

    // One step: handles at most one item; false when the scan has finished (the lists are
    // then sorted). An empty cursor starts a new scan and empties both models' lists.
    bool BuildAssetList(str& cursor, bool ownWaiter);

    TClosetAsset mOutfit[kNumModels][kNumCategories];
    int mItemCounts[kNumModels][kNumCategories] = {};
    // A full scan has run and its notice has not been looked at yet.
    bool mFreshScan = true;
};
