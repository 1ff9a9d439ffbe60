/*
 * Walks the paper-doll files of the download packs one step at a time and files what it finds
 * under a model and a category. BuildAssetList takes the item's name, model and category from the
 * path alone; AddFile then checks the files and asks the clothing catalogue about colours, locks
 * and wearer. The caller's cursor holds the place between steps, so the same string has to come
 * back until the answer is false. Only that last call sorts the lists.
 */
#include "frontend/yozs_closet_assets.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "files/file.h"
#include "levels/downloads.h"
#include "levels/restaurant_info.h"
#include "people/clothing.h"
#include "platform/platform.h"

namespace {

char const* const kClosetSuffix = "_closet.anm";
char const* const kNoTint = "<notint>";

std::string Std(str const& s) { return s.c_str() ? s.c_str() : ""; }

int ComparePaths(str const& a, str const& b) { return std::strcmp(Std(a).c_str(), Std(b).c_str()); }

int RestaurantId(str const& name) {
    TRestaurantSetup* setup = TRestaurantInfo::GetInstance()->GetRestaurant(name);
    return setup ? setup->mId : 0;
}

// The first lock offered stays, an unknown restaurant's lock always takes over, and between
// known restaurants the earlier unlock wins.
void OfferLock(std::vector<TLockedInfo>& locks, TLockedInfo const& lock) {
    if (locks.empty()) {
        locks.push_back(lock);
        return;
    }
    // With restaurant 3, level 4 kept, an offer of 3, level 2 replaces it and one of 4, level 1
    // does not. Once an id of 0 is kept, only another 0 can replace it.
    TLockedInfo& kept = locks.front();
    if (lock.mRestaurantId == 0) {
        kept = lock;
    } else if (kept.mRestaurantId != 0 &&
               (lock.mRestaurantId < kept.mRestaurantId ||
                (lock.mRestaurantId == kept.mRestaurantId && lock.mLevel < kept.mLevel))) {
        kept = lock;
    }
}

}  // namespace

char const* const TClosetScan::kCategoryWords[kNumCategories] = {
    "shoes", "bottom", "top", "apron", "face", "hair", "accessory"};

int StrToModel(str model) { return model == "yoz" ? 0 : 1; }

bool SYozsClosetAssetSort::operator()(TAssetInfo const& a, TAssetInfo const& b) const {
    if (a.mLocks.empty() || b.mLocks.empty()) {
        if (a.mLocks.empty() && b.mLocks.empty()) {
            return ComparePaths(a.mPath, b.mPath) < 0;
        }
        return a.mLocks.empty();
    }
    TLockedInfo const& la = a.mLocks.front();
    TLockedInfo const& lb = b.mLocks.front();
    if (la.mRestaurantId != lb.mRestaurantId) {
        return la.mRestaurantId < lb.mRestaurantId;
    }
    if (la.mLevel != lb.mLevel) {
        return la.mLevel < lb.mLevel;
    }
    return ComparePaths(a.mPath, b.mPath) < 0;
}

// True means the three files exist, not that the item went into mItems: one the wearer check turns
// down is still counted by the caller.
bool TClosetAsset::AddFile(str folder, str prefix, str item, int index, bool ownWaiter) {
    TAssetInfo info;
    info.mIndex = index;
    info.mPath = folder + "/" + item + ".anm";
    info.mIconPath = folder + "/" + item + "_ui";
    info.mClosetPath = folder + "/" + item + kClosetSuffix;
    if (!TFile::Exists(info.mPath) || !TFile::Exists(info.mIconPath + ".png") ||
        !TFile::Exists(info.mClosetPath)) {
        return false;
    }

    std::vector<TClothingItem*> entries;
    TClothing* catalogue = TClothing::GetInstance();
    catalogue->GetClothing(entries, prefix, item);
    // The last catalogue entry decides the wearer. Without entries it stays 0, which is offered
    // with the own waiter (0 is not 1) but not without him.
    int wearer = 0;
    for (TClothingItem* entry : entries) {
        TLockedInfo lock;
        lock.mRestaurant = "";
        lock.mLevel = -1;
        bool locked = true;
        wearer = catalogue->GetStatus(entry, lock.mRestaurant, lock.mLevel, locked);
        if (!locked) {
            if (entry->mColorName != "notint") {
                info.mColours.push_back(entry->mColorName);
            }
        } else {
            lock.mRestaurantId = RestaurantId(lock.mRestaurant);
            OfferLock(info.mLocks, lock);
        }
    }
    // Both lists are empty when the catalogue has no entry for the item or only unlocked "notint"
    // ones; the marker keeps such an item from looking locked.
    if (info.mColours.empty() && info.mLocks.empty()) {
        info.mColours.push_back(kNoTint);
    }

    bool offered = ownWaiter ? wearer != 1 : (wearer == 1 || wearer == 2);
    if (!offered) {
        return true;
    }
    // One unlocked colour makes the item available, so the locks of its other colours go and the
    // sort puts it in front. The test also keeps the modulo away from a size of 0.
    if (!info.mColours.empty()) {
        info.mLocks.clear();
        info.mColour = info.mColours[TPlatform::GetInstance()->Rand() % info.mColours.size()];
    }
    mItems.push_back(info);
    return true;
}

bool TClosetScan::BuildAssetList(str& cursor, bool ownWaiter) {
    if (cursor.length() == 0) {
        mFreshScan = true;
        for (int model = 0; model < kNumModels; ++model) {
            for (int category = 0; category < kNumCategories; ++category) {
                mItemCounts[model][category] = 0;
                mOutfit[model][category] = TClosetAsset();
            }
        }
    }

    std::string path;
    // Other files are passed over within the same step, so a step ends at a closet animation or at
    // the end of the walk.
    for (;;) {
        if (!GetNextDownloadFile("paperdoll", &cursor)) {
            for (auto& model : mOutfit) {
                for (TClosetAsset& category : model) {
                    std::stable_sort(category.mItems.begin(), category.mItems.end(),
                                     SYozsClosetAssetSort());
                }
            }
            return false;
        }
        path = Std(cursor);
        if (path.find(kClosetSuffix) != std::string::npos) {
            break;
        }
    }

    // For "d/yoz_top1/top1_closet.anm" the item is "top1", the folder "d/yoz_top1", the prefix
    // "yoz" and the model 0. The prefix ends at the last underscore, so a folder "a_b_top1" gives
    // "a_b" and model 1.
    size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t suffix = std::strlen(kClosetSuffix);
    std::string item = file.size() > suffix ? file.substr(0, file.size() - suffix) : "";
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    size_t folderStart = folder.rfind('/');
    std::string last = folderStart == std::string::npos ? folder : folder.substr(folderStart + 1);
    size_t underscore = last.rfind('_');
    std::string prefix = underscore == std::string::npos ? last : last.substr(0, underscore);
    int model = StrToModel(prefix.c_str());

    int category = -1;
    for (int i = 0; i < kNumCategories && category < 0; ++i) {
        if (item.find(kCategoryWords[i]) != std::string::npos) {
            category = i;
        }
    }
    if (category < 0) {
        return true;
    }
    // The heroine keeps her own face, hair, shoes and apron when the player's waiter is dressed.
    if (prefix == "yoz" && ownWaiter &&
        (item == "face1" || item == "hair1" || item == "shoes1" || item == "apron3")) {
        return true;
    }
    // The count rises for items that are not offered too, so mIndex can have gaps within mItems.
    if (mOutfit[model][category].AddFile(folder.c_str(), prefix.c_str(), item.c_str(),
                                         mItemCounts[model][category], ownWaiter)) {
        ++mItemCounts[model][category];
    }
    return true;
}
