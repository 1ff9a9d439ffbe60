#include "editors/my_diner_editor.h"

#include <algorithm>

#include "files/file.h"
#include "levels/downloads.h"
#include "levels/restaurant_info.h"
#include "profile/settings.h"

// Tried in this order; the first row whose folder the path names wins.
TMyDinerEditor::TFolderRow const TMyDinerEditor::myDinerFolders[kNumFolderRows] = {
    {"/floor", TMyDiner::kFloor, 0},
    {"/wall", TMyDiner::kWall, 0},
    {"/layout_1", TMyDiner::kCounter, 0},
    {"/layout_4", TMyDiner::kCounter, 3},
    {"/layout_5", TMyDiner::kCounter, 4},
    {"/path", TMyDiner::kPath, 0},
    {"/music", TMyDiner::kMusic, 0},
    {"/drink", TMyDiner::kDrinkStation, 0},
    {"/snack", TMyDiner::kSnackStation, 0},
    {"/entre", TMyDiner::kEntre, 0},
    {"/scenery", TMyDiner::kScenery, 0},
    {"/decor_left", TMyDiner::kDecorLeft, 0},
    {"/decor_center", TMyDiner::kDecorCenter, 0},
    {"/decor_right", TMyDiner::kDecorRight, 0},
    {"/dessert", TMyDiner::kDessertShelf, 0},
    {"/seating", TMyDiner::kSeating, 0},
};

namespace {

constexpr int kFolderRowLayout1 = 2;
constexpr int kFolderRowLayout4 = 3;
constexpr int kFolderRowSeating = 15;

bool Contains(str const& text, char const* part) { return text.find(str(part)) >= 0; }

// Everything before the last "/"; empty without one.
str FolderOf(str const& path) {
    int slash = path.find('/', str::kBackwards);
    return slash < 0 ? str() : path.substr(0, slash);
}

// The name without its last four characters (the extension).
str WithoutExtension(str const& name) {
    unsigned length = name.length();
    return length > 4 ? name.substr(0, int(length - 4)) : str();
}

}  // namespace

TMyDinerEditor::TMyDinerEditor() : mPlaced(), mAssetsLoaded(true), mActivations(0) {}

TMyDinerEditor::~TMyDinerEditor() {}

std::vector<TMyDinerAsset> const& TMyDinerEditor::GetAssets(int category) const {
    static std::vector<TMyDinerAsset> const sNone;
    return category >= 0 && category < kNumLists ? mAssets[category] : sNone;
}

void TMyDinerEditor::AddAsset(int list, TMyDinerAsset const& item) {
    std::vector<TMyDinerAsset>& assets = mAssets[list];
    for (TMyDinerAsset const& have : assets) {
        if (have.mLayout == item.mLayout && have.mPath == item.mPath) {
            return;
        }
    }
    assets.push_back(item);
}

bool TMyDinerEditor::LoadAssets(str& cursor) {
    if (cursor.length() == 0) {
        mAssetsLoaded = true;
        for (int k = 0; k < kNumLists; ++k) {
            mAssets[k].clear();
            mPlaced[k] = 0;
        }
    }
    bool more = ParseAssets(cursor);
    if (!more) {
        LoadRegularRestarauntAssets();
    }
    PlaceNewItems();
    return more;
}

void TMyDinerEditor::MarkNew(TMyDinerAsset& item) {
    str name = item.mIcon;
    if (!TFile::Exists(name)) {
        name = item.mIcon + ".png";
        if (!TFile::Exists(name)) {
            name = item.mPath;
        }
    }
    item.mNew = gSettings && gSettings->IsNewFile(name, true);
}

// Each step marks only the items it appended and inserts them after their equals (as a stable
// sort would), so that the last step neither marks nor sorts the whole catalogue.
void TMyDinerEditor::PlaceNewItems() {
    for (int k = 0; k < kNumLists; ++k) {
        std::vector<TMyDinerAsset>& list = mAssets[k];
        for (size_t i = std::min(mPlaced[k], list.size()); i < list.size(); ++i) {
            MarkNew(list[i]);
            auto at = list.begin() + std::ptrdiff_t(i);
            std::rotate(std::upper_bound(list.begin(), at, *at, SMyDinerAssetSort()), at, at + 1);
        }
        mPlaced[k] = list.size();
    }
}

bool TMyDinerEditor::ParseAssets(str& cursor) {
    for (;;) {
        if (!GetNextDownloadFile("mydiner", &cursor)) {
            return false;
        }
        if (Contains(cursor, ".jpg") || (Contains(cursor, ".png") && !Contains(cursor, "/m/"))) {
            break;
        }
    }
    str const& file = cursor;
    int row = 0;
    for (; row < kNumFolderRows; ++row) {
        str folder = myDinerFolders[row].mFolder;
        if (file.find(folder + "/") < 0 && file.find(folder + "_") < 0) {
            continue;
        }
        if (row == kFolderRowSeating && !Contains(file, "/table1_2top.png")) {
            continue;
        }
        break;
    }
    if (row == kNumFolderRows) {
        return true;
    }
    TFolderRow const& match = myDinerFolders[row];
    TMyDinerAsset item;
    item.mCategory = match.mCategory;
    item.mLayout = match.mLayout;
    if (row == kFolderRowSeating) {
        int tables = file.find(str("/tables/"));
        item.mPath = tables < 0 ? file : file.substr(0, tables);
        item.mIcon = file;
        AddAsset(TMyDiner::kSeating, item);
        return true;
    }
    item.mPath = WithoutExtension(file);
    str folder = FolderOf(file);
    if (folder.length() != 0) {
        item.mIcon = folder + "/icons/" + WithoutExtension(file.substr(folder.length() + 1));
    }
    AddAsset(match.mCategory, item);
    if (row == kFolderRowLayout1 || row == kFolderRowLayout4) {
        item.mLayout = row == kFolderRowLayout1 ? 1 : 2;
        AddAsset(match.mCategory, item);
    }
    return true;
}

void TMyDinerEditor::AddEntrees(str const& folder) {
    str file;
    while (TFile::GetNextFile(folder, &file, true)) {
        if (!Contains(file, "frame1.png")) {
            continue;
        }
        TMyDinerAsset item;
        item.mPath = FolderOf(file);
        str icon = item.mPath + "/icon.png";
        item.mIcon = TFile::Exists(icon) ? icon : file;
        AddAsset(TMyDiner::kEntre, item);
    }
}

void TMyDinerEditor::LoadRegularRestarauntAssets() {
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    TRestaurantInfo::iterator it = catalogue->StartIterator();
    TRestaurantSetup* restaurant = nullptr;
    while (catalogue->GetNextRestaurant(&it, &restaurant)) {
        if (!restaurant || restaurant->mName == TSettings::kMyDinerName) {
            continue;
        }
        str const& f = restaurant->mFolder;
        TMyDinerAsset item;
        if (gSettings && gSettings->GetNumUnlockedLevels(restaurant->mName) > 0) {
            item.mPath = f + "/audio/music";
            item.mIcon = f + "/icon/icon";
            AddAsset(TMyDiner::kMusic, item);
        }
        struct {
            char const* mName;
            int mList;
        } const stations[] = {
            {"/furniture/dessert_shelf", TMyDiner::kDessertShelf},
            {"/furniture/drinkstation", TMyDiner::kDrinkStation},
            {"/furniture/snackstation", TMyDiner::kSnackStation},
        };
        for (auto const& station : stations) {
            item.mPath = f + station.mName;
            item.mIcon = item.mPath + "_a";
            AddAsset(station.mList, item);
        }
        AddEntrees(f + "/food/entre");
    }
    AddEntrees("food/entre");
}

void TMyDinerEditor::ActivateChoice(TMyDinerAsset item) {
    ++mActivations;
    mLastChoice = item;
}
