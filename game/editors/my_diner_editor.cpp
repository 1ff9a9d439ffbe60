/*
 * Lets the player furnish a diner of their own and see each choice at once. Image files and the
 * regular restaurants' folders are sorted into one asset list per category, and SetupIcons shows a
 * page of the current list. ActivateChoice stores the chosen asset in the settings, applies it to
 * the diner and rebuilds the stations it affects; Randomize and RestoreCurrentSettings go through
 * it too. The methods share mCategory, mScrollOffset and mAssets, so the lists have to be filled
 * before icons are set up or choices made. Lua scripts drive much of this through globals
 * registered in the constructor.
 */
#include "editors/my_diner_editor.h"

#include <algorithm>

#include "base/debug.h"
#include "editors/icon_button.h"
#include "files/asset_manager.h"
#include "files/file.h"
#include "files/string_table.h"
#include "frontend/lua_functions.h"
#include "frontend/ui_utilities.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/downloads.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "stations/drink_station.h"
#include "stations/oven.h"
#include "stations/shelf_station.h"
#include "stations/table.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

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

// Positions in myDinerFolders, which ParseAssets treats specially. They have to be changed along
// with the table when a row is added, removed or moved.
constexpr int kFolderRowLayout1 = 2;
constexpr int kFolderRowLayout4 = 3;
constexpr int kFolderRowSeating = 15;

// The search gives a negative index when the part is missing, so a match at index 0 still counts.
bool Contains(str const& text, char const* part) { return text.find(str(part)) >= 0; }

// Everything before the last "/"; empty without one.
str FolderOf(str const& path) {
    int slash = path.find('/', str::kBackwards);
    return slash < 0 ? str() : path.substr(0, slash);
}

// The name without its last four characters (the extension).
str WithoutExtension(str const& name) {
    // A name of four characters or fewer gives an empty string, which also keeps the unsigned
    // subtraction from wrapping.
    unsigned length = name.length();
    return length > 4 ? name.substr(0, int(length - 4)) : str();
}

}  // namespace

// Maps a mode, the position on the screen, to a category, the index used for the asset lists and
// the settings. Mode 0 is the scenery and mode 13 the music.
int const TMyDinerEditor::uiOrder[kNumLists] = {
    TMyDiner::kScenery,      TMyDiner::kWall,         TMyDiner::kFloor,
    TMyDiner::kCounter,      TMyDiner::kPath,         TMyDiner::kSeating,
    TMyDiner::kDecorCenter,  TMyDiner::kDecorLeft,    TMyDiner::kDecorRight,
    TMyDiner::kEntre,        TMyDiner::kDrinkStation, TMyDiner::kSnackStation,
    TMyDiner::kDessertShelf, TMyDiner::kMusic,
};

// String table keys, looked up by category and not by mode. Changing the order in uiOrder
// therefore must not change the order here.
char const* const TMyDinerEditor::kCategoryNames[kNumLists] = {
    "md_flooring", "md_scenery", "md_paths", "md_walls", "md_leftdecor",
    "md_centerdecor", "md_rightdecor", "md_counters", "md_drink", "md_dessert",
    "md_snack", "md_entre", "md_music", "md_seating",
};

char const* const TMyDinerEditor::kMetric = "MyDinerData";
char const* const TMyDinerEditor::kFirstVisitSetting = "firstmydiner";

namespace {

constexpr int kSeats = 4;
constexpr int kGreyChair = 5;
constexpr int kAnimationMs = 16;
// The profile's play-time entry of the diner editor.
constexpr int kDinerEditorActivity = 10;
// The thumbnail is the full picture at kThumbScale: 800 * 0.25 = 200 and 600 * 0.25 = 150.
// Changing one of these sizes without the scale would crop the picture or leave a margin.
constexpr unsigned kThumbWidth = 200;
constexpr unsigned kThumbHeight = 150;
constexpr float kThumbScale = 0.25f;
constexpr float kThumbQuality = 0.5f;
constexpr unsigned kPictureWidth = 800;
constexpr unsigned kPictureHeight = 600;
constexpr float kPictureQuality = 1.0f;
// Every thumbnail of a diner without a GUID.
char const* const kUnnamedThumbnail = "dinerthumbnail.jpg";
char const* const kDesktopPrefix = "desktop:";

// Shows the introduction, then asks for the diner's name. A nil answer keeps the present name, and
// the name on the screen is refreshed in both cases.
char const* const kIntroLua =
    "DisplayDialog{'scripts/bigok.lua', body ='md_intro',title = ''};\t\t\t name = "
    "MyDinerEnterTextDialog(GetMyDinerName());\t\t\t if (not(name == nil)) then\t\t\t "
    "\tChangeMyDinerName(name);\t\t\t end\t\t\t SetWindowText('mydinername', "
    "GetMyDinerName());";
char const* const kDownloadsLua =
    "DisplayDialog{'scripts/ok.lua', body ='md_downloadcontent',title = ''};";

// Does nothing when there is no window manager or no script to run the text in.
void RunLua(str const& text) {
    TWindowManager* windows = TWindowManager::GetInstance();
    if (TWindowScript* script = windows ? windows->GetScript() : nullptr) {
        script->DoLuaString(text, -1, 0);
    }
}

TVec2 Location(TRestaurantSettings::ELocationSettings item) {
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    return settings ? settings->GetLocation(item, 0) : TVec2(0, 0);
}

// The stored choice of a category. The built-in default serves both as the fallback handed to the
// settings and as the answer when there are no settings at all.
str Choice(int category) {
    return gSettings ? gSettings->GetMyDinerChoice(category, TMyDiner::kMyDinerDefaults[category])
                     : str(TMyDiner::kMyDinerDefaults[category]);
}

// A name that stays in its folder: no folder parts, no device, no way up.
bool PlainFileName(str const& name) {
    return name.length() > 0 && !Contains(name, "/") && !Contains(name, "\\") &&
           !Contains(name, ":") && !Contains(name, "..");
}

}  // namespace

TWindow* TMyDinerEditorDynamicCreate() { return new TMyDinerEditor(); }

// The function-local static registers the class on the first call only; later calls return the
// same id.
int TMyDinerEditor::ClassId() {
    static int const sId = qzNewWindowClassId(&TMyDinerEditorDynamicCreate);
    return sId;
}

// The lists are rescanned before the icons are set up, because the buttons are made from the list
// entries. The result is false for every message, handled or not.
bool TMyDinerContentListener::OnMessage(TMessage* message) {
    if (message && mEditor && message->mType == kNewContent) {
        mEditor->RescanAssets();
        mEditor->SetupIcons();
    }
    return false;
}

TMyDinerEditor::TMyDinerEditor()
    : mPlaced(),
      mMode(0),
      mCategory(0),
      mScrollOffset(0),
      mItemCount(0),
      mIconXPos(0),
      mIconXSpacing(0),
      mIconY(0),
      mContentListener(nullptr),
      mAssetsLoaded(true),
      mRecordedLayout(0),
      mLastTick(0) {
    // Makes the player's own diner the current restaurant as soon as the editor is built, before
    // the window's children and assets are initialized.
    if (gSettings) {
        gSettings->mUseOwnDiner = true;
        gSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
    }
    // Each global is a closure bound to this editor, so a script's call reaches this object's
    // method directly.
    if (lua_State* L = WindowScriptState()) {
        lua_pushdirectclosure(L, this, &TMyDinerEditor::SetCurrentChoiceMode);
        SetLuaGlobal(L, "SetCurrentChoiceMode");
        lua_pushdirectclosure(L, this, &TMyDinerEditor::AdvanceIcons);
        SetLuaGlobal(L, "AdvanceIcons");
        lua_pushdirectclosure(L, this, &TMyDinerEditor::AdvanceCategory);
        SetLuaGlobal(L, "AdvanceCategory");
        lua_pushdirectclosure(L, this, &TMyDinerEditor::SaveToDesktop);
        SetLuaGlobal(L, "SaveToDesktop");
        lua_pushdirectclosure(L, this, &TMyDinerEditor::Randomize);
        SetLuaGlobal(L, "Randomize");
        lua_pushdirectclosure(L, this, &TMyDinerEditor::SubmitContent);
        SetLuaGlobal(L, "SubmitContent");
        lua_pushdirectclosure(L, this, &TMyDinerEditor::GetContent);
        SetLuaGlobal(L, "GetContent");
        lua_pushdirectclosure(L, this, &TMyDinerEditor::RecordCurrentSettings);
        SetLuaGlobal(L, "RecordCurrentSettings");
        lua_pushdirectclosure(L, this, &TMyDinerEditor::RestoreCurrentSettings);
        SetLuaGlobal(L, "RestoreCurrentSettings");
        lua_pushdirectclosure(L, this, &TMyDinerEditor::SaveThumbnail);
        SetLuaGlobal(L, "SaveThumbnail");
    }
    if (TWindowManager* windows = TWindowManager::GetInstance()) {
        // The window manager adopts the listener, but the pointer is kept so that the destructor
        // can take it back and delete it.
        mContentListener = new TMyDinerContentListener(this);
        windows->AdoptMessageListener(mContentListener);
    }
}

// Reports the final choices as one metric, quoted and separated by commas in category order, tells
// the other windows that the diner changed, and then withdraws the content listener. The listener
// is deleted here only if the manager really hands it back, so that it is not deleted twice.
TMyDinerEditor::~TMyDinerEditor() {
    if (gSettings) {
        str value;
        for (int k = 0; k < kNumLists; ++k) {
            if (k > 0) {
                value += ", ";
            }
            value += str("\"") + Choice(k) + "\"";
        }
        gSettings->RecordEventMetric(kMetric, value);
    }
    TWindowManager* windows = TWindowManager::GetInstance();
    if (windows) {
        windows->PostWindowMessage(
            new TMessage(TMyDinerWindowListener::kMyDinerChanged, "kMyDinerChanged", nullptr));
    }
    // A window manager that is gone deleted its listeners.
    if (windows && mContentListener && windows->OrphanMessageListener(mContentListener)) {
        delete mContentListener;
    }
    mContentListener = nullptr;
}

void TMyDinerEditor::PostChildrenInit(TWindowStyle& style) {
    TRestaurantWindow::PostChildrenInit(style);
    mIconXPos = style.GetInt("iconXPos", 0);
    mIconXSpacing = style.GetInt("iconXSpacing", 0);
    mIconY = style.GetInt("iconY1", 0);
    style.GetInt("iconY2", 0);
    RescanAssets();
    StartWindowAnimation(kAnimationMs, true, true, false);
    TPlatform* platform = TPlatform::GetInstance();
    // The starting point for the play time. Left at 0, it would make the first frame count the
    // timer's whole value as time spent in the editor.
    mLastTick = platform ? platform->Timer() : 0;
}

void TMyDinerEditor::InitAssets() {
    TMyDinerWindow::InitAssets();
    if (mRestaurant) {
        mRestaurant->StartMusic();
    }
    // A diner that was never set up gets random furnishings once. Randomize skips categories whose
    // lists are empty, so those keep their defaults.
    if (gSettings && !gSettings->MyDinerInitialized()) {
        gSettings->InitializeMyDiner();
        Randomize();
    }
}

// Adds the time since the last frame to the play time and starts any dialogs that are due. A frame
// of 16 ms adds 0.016 seconds to both the session and the total.
bool TMyDinerEditor::OnTaskAnimate() {
    TPlatform* platform = TPlatform::GetInstance();
    uint32_t now = platform ? platform->Timer() : mLastTick;
    if (gSettings && gSettings->MultiPlayerGame(true)) {
        float seconds = float(now - mLastTick) / 1000.0f;
        gSettings->mSessionPlayTime[kDinerEditorActivity] += seconds;
        gSettings->mTotalPlayTime[kDinerEditorActivity] += seconds;
    }
    // Moves on even when no time was counted, so that a stretch outside the counted mode is not
    // added later in one lump.
    mLastTick = now;
    // One text, so that the announcement follows the introduction's dialogs instead of
    // standing in front of them.
    str lua;
    if (gSettings && gSettings->GetBoolSetting(kFirstVisitSetting, true)) {
        // Cleared before the script runs, so that later frames do not start the introduction
        // again.
        gSettings->SetBoolSetting(kFirstVisitSetting, false);
        lua = kIntroLua;
    }
    // Set by the constructor and by each new scan, so the question about downloaded content is
    // asked once per scan and not on every frame.
    if (mAssetsLoaded) {
        mAssetsLoaded = false;
        if (gSettings && gSettings->ShowDownloadedDialog("mydiner")) {
            lua += lua.length() > 0 ? str(" ") + kDownloadsLua : str(kDownloadsLua);
        }
    }
    if (lua.length() > 0) {
        RunLua(lua);
    }
    return true;
}

// A category out of range gets a shared empty list, so callers can loop over the result without a
// check. The reference points into the editor's own list and its elements do not outlast a rescan.
std::vector<TMyDinerAsset> const& TMyDinerEditor::GetAssets(int category) const {
    static std::vector<TMyDinerAsset> const sNone;
    return category >= 0 && category < kNumLists ? mAssets[category] : sNone;
}

// Path and layout together identify an item. The same path may be listed twice with different
// layouts, while a second find of the same pair is dropped and the first one's icon stays.
void TMyDinerEditor::AddAsset(int list, TMyDinerAsset const& item) {
    std::vector<TMyDinerAsset>& assets = mAssets[list];
    for (TMyDinerAsset const& have : assets) {
        if (have.mLayout == item.mLayout && have.mPath == item.mPath) {
            return;
        }
    }
    assets.push_back(item);
}

// One step of a scan. An empty cursor starts afresh and clears the lists; each further call
// handles one more image file, and the call that finds none left adds the regular restaurants'
// assets and returns false. Callers must pass the same cursor back unchanged.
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

// Looks for a file that stands for the item: the icon as named, then the icon with .png, and last
// the asset's path. Icon names from ParseAssets mostly lack an extension, hence the second try.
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
        // Everything before mPlaced is already sorted, which upper_bound relies on. With a, c
        // placed and b appended, the search finds the position of c, and the rotation moves b
        // there, giving a, b, c.
        for (size_t i = std::min(mPlaced[k], list.size()); i < list.size(); ++i) {
            MarkNew(list[i]);
            auto at = list.begin() + std::ptrdiff_t(i);
            std::rotate(std::upper_bound(list.begin(), at, *at, SMyDinerAssetSort()), at, at + 1);
        }
        mPlaced[k] = list.size();
    }
}

// The cursor is both the state of the walk and the path of the file found. Returning true means
// only that the walk goes on: a file that fits no folder row is passed over with true as well.
bool TMyDinerEditor::ParseAssets(str& cursor) {
    for (;;) {
        if (!GetNextDownloadFile("mydiner", &cursor)) {
            return false;
        }
        // Files that are no images are skipped within this call, and so are .png files below a
        // folder named m.
        if (Contains(cursor, ".jpg") || (Contains(cursor, ".png") && !Contains(cursor, "/m/"))) {
            break;
        }
    }
    str const& file = cursor;
    int row = 0;
    for (; row < kNumFolderRows; ++row) {
        str folder = myDinerFolders[row].mFolder;
        // The folder name must be followed by a slash or an underscore. Thus /wall/ and
        // /wall_blue/ count as walls but /wallpaper/ does not, and /layout_1 does not claim
        // /layout_12/.
        if (file.find(folder + "/") < 0 && file.find(folder + "_") < 0) {
            continue;
        }
        // A seating set consists of many pictures, and this single one stands for the whole set.
        // As seating is the last row, the set's other pictures match nothing and are passed over.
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
        // The asset is the set's folder, not the picture: x/seating/blue/tables/table1_2top.png
        // gives the path x/seating/blue, with the picture itself as the icon.
        item.mPath = tables < 0 ? file : file.substr(0, tables);
        item.mIcon = file;
        AddAsset(TMyDiner::kSeating, item);
        return true;
    }
    item.mPath = WithoutExtension(file);
    str folder = FolderOf(file);
    if (folder.length() != 0) {
        // The icon lies in an icons folder beside the asset: x/floor/tile.png has the path
        // x/floor/tile and the icon x/floor/icons/tile.
        item.mIcon = folder + "/icons/" + WithoutExtension(file.substr(folder.length() + 1));
    }
    AddAsset(match.mCategory, item);
    // These counters serve two layouts each, so they are listed twice with the same path and icon:
    // layout_1 for layouts 0 and 1, layout_4 for 3 and 2. AddAsset keeps both, since the layouts
    // differ.
    if (row == kFolderRowLayout1 || row == kFolderRowLayout4) {
        item.mLayout = row == kFolderRowLayout1 ? 1 : 2;
        AddAsset(match.mCategory, item);
    }
    return true;
}

// A folder counts as a dish when it holds a frame1.png, and the folder becomes the asset's path.
// Without an icon.png of its own, the dish shows that first frame instead.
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

// Offers the furnishings of the other restaurants for the player's diner. The diner itself is left
// out, and a restaurant's music is listed only once at least one of its levels is unlocked; its
// stations and dishes are listed regardless.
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

// Runs a whole scan in one go. The empty cursor makes the first step clear the old lists.
void TMyDinerEditor::RescanAssets() {
    str cursor;
    while (LoadAssets(cursor)) {
    }
}

void TMyDinerEditor::EnableScreenWindow(str name, bool enable) {
    // A hidden editor (the diner creator's) has no screen of its own to show things on.
    if (GetParent()) {
        UIUtilities::EnableWindow(name, enable);
    }
}

void TMyDinerEditor::SetCurrentChoiceMode(int mode) {
    if (mode < 0 || mode >= kNumLists) {
        WriteDbg("Diner editor: there is no category mode %d (0 to %d); the shown one stays", mode,
                 kNumLists - 1);
        return;
    }
    // Category and scroll offset are set before SetupIcons, which reads both. The offset returns
    // to 0 because the old page may not exist in the new list.
    mMode = mode;
    mCategory = uiOrder[mode];
    mScrollOffset = 0;
    SetupIcons();
    EnableScreenWindow("walldecor", gSettings && gSettings->GetMyDinerWallDecor());
    TWindow* modal = FindParentModal();
    TText* label = GetCast<TText>(modal ? modal->GetChildWindow("mydinercategory", -1) : nullptr);
    if (label) {
        TPlatform* platform = TPlatform::GetInstance();
        TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
        str key = kCategoryNames[mCategory];
        // Without a string table the label shows the bare key.
        label->SetText(strings ? strings->GetString(key, "", "", "", "", "") : key);
    }
}

void TMyDinerEditor::AdvanceCategory(int step) {
    // Any step goes round, not only those of one turn.
    int mode = (mMode + step) % kNumLists;
    // The remainder keeps the sign of the step in C++: from mode 0, a step of -1 gives -1, and
    // adding 14 gives 13, the last mode. A step of -15 ends there too.
    if (mode < 0) {
        mode += kNumLists;
    }
    SetCurrentChoiceMode(mode);
}

// Scrolls by whole pages, measured against the item count that SetupIcons last stored. Going past
// the last item returns to the first page, and an empty list stays at offset 0. The icons are
// rebuilt only if the offset really changed.
void TMyDinerEditor::AdvanceIcons(int pages) {
    int offset = mScrollOffset + pages * kIconsShown;
    if (offset < 0) {
        offset = (mItemCount / kIconsShown) * kIconsShown;
    }
    if (offset >= mItemCount) {
        offset = 0;
    }
    if (offset < 0) {
        offset = 0;
    }
    if (offset != mScrollOffset) {
        mScrollOffset = offset;
        SetupIcons();
    }
}

// Replaces the icon buttons by those of the current page and updates the arrows and the marks for
// new items. An editor without a parent window has nowhere to put them and returns at once.
void TMyDinerEditor::SetupIcons() {
    TWindow* parent = GetParent();
    if (!parent) {
        return;
    }
    TWindowManager* windows = TWindowManager::GetInstance();
    for (int n = 0; n < kIconsShown; ++n) {
        str name = str::getFormatted("icon_%d", n);
        for (TWindow* child : parent->GetChildren()) {
            if (child && child->GetName() == name) {
                parent->OrphanChild(child);
                if (windows) {
                    windows->SafeDestroyWindow(child);
                } else {
                    delete child;
                }
                // Taking out the child changes the list being walked, so the loop has to end here.
                break;
            }
        }
    }
    std::vector<TMyDinerAsset> const& list = GetAssets(mCategory);
    int shown = 0;
    for (size_t i = 0; i < list.size() && shown < kIconsShown; ++i) {
        if (int(i) < mScrollOffset) {
            continue;
        }
        TIconButton* button = new TIconButton(list[i], this);
        button->SetName(str::getFormatted("icon_%d", shown));
        parent->AdoptChild(button, true);
        int width = int(button->GetWindowWidth());
        int height = int(button->GetWindowHeight());
        // The style gives the icons' centres, so half the size is taken off. With a start of 100,
        // a spacing of 80 and a width of 60, the third icon begins at 2 * 80 + 100 - 30 = 230.
        button->SetWindowPos(shown * mIconXSpacing + mIconXPos - width / 2, mIconY - height / 2);
        ++shown;
    }
    mItemCount = int(list.size());
    for (int k = 0; k < kIconsShown; ++k) {
        TIconButton* icon = GetCast<TIconButton>(
            parent->GetChildWindow(str::getFormatted("icon_%d", k), -1));
        // A place left empty on a short page has no button, so its mark is switched off as well.
        EnableScreenWindow(str::getFormatted("new%d", k), icon && icon->IsNew());
    }
    EnableScreenWindow("iconleft", mScrollOffset > 0);
    EnableScreenWindow("iconright", mItemCount - mScrollOffset > kIconsShown);
}

// The station takes its place from the restaurant settings when it is built. After a change of
// layout those settings must therefore be initialized first, as ActivateChoice does; the snack and
// dessert stations work the same way.
void TMyDinerEditor::RebuildDrinkStation() {
    IStation::TOutsideWorld outside;
    delete mDrinkStation;
    mDrinkStation = new TDrinkStation(Location(TRestaurantSettings::kDrinkStation));
    mDrinkStation->SwitchOn(1.0f, 1);
    mDrinkStation->ForceActive();
}

void TMyDinerEditor::RebuildSnackStation() {
    IStation::TOutsideWorld outside;
    delete mSnackStation;
    mSnackStation = new TSnackStation(Location(TRestaurantSettings::kSnackStation));
    mSnackStation->mState.mEnabled = true;
}

void TMyDinerEditor::RebuildDessertStation() {
    IStation::TOutsideWorld outside;
    delete mDessertStation;
    mDessertStation = new TDessertStation(Location(TRestaurantSettings::kDessertStation));
    mDessertStation->mState.mEnabled = true;
}

// Reads the seating folder from the settings, so a new choice must be stored before this is
// called. The tables are also given the present oven.
void TMyDinerEditor::RebuildTables() {
    IStation::TOutsideWorld outside;
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    str seating = settings ? settings->GetSeatingFolder() : str("");
    for (int i = 0; i < kNumTables; ++i) {
        delete mTables[i];
        int colours[kSeats] = {kGreyChair, kGreyChair, kGreyChair, kGreyChair};
        mTables[i] = new TTable(seating, 0, kSeats, colours, TPoint(mTableX[i], mTableY[i]),
                                false, 0, mOven);
        // Every plate shows a full dish.
        mTables[i]->mState.mShowcase = 1;
    }
}

// Applies an item to the category in mCategory; the item's own mCategory is not consulted. Callers
// that mean another category have to set the member first and put it back afterwards.
void TMyDinerEditor::ActivateChoice(TMyDinerAsset item) {
    int const k = mCategory;
    if (!gSettings || k < 0 || k >= kNumLists) {
        return;
    }
    // 1.
    gSettings->SetMyDinerChoice(k, item.mPath, false);
    // 2.
    if (k == TMyDiner::kWall) {
        bool decor = item.mLayout == 0;
        gSettings->SetMyDinerWallDecor(decor, false);
        EnableScreenWindow("walldecor", decor);
    }
    // 3.
    int layout = gSettings->GetMyDinerLayout();
    // Only a counter carries a new layout. The old one was read just before, so that the
    // comparison further down can tell whether it changed.
    if (k == TMyDiner::kCounter) {
        gSettings->SetMyDinerLayout(item.mLayout, false);
    }
    // 4.
    TMyDiner* diner = dynamic_cast<TMyDiner*>(mRestaurant);
    if (diner) {
        diner->SetupChoice(TMyDiner::eMyDinerOptions(k), item.mPath);
        if (k == TMyDiner::kWall) {
            diner->SetupChoice(TMyDiner::kScenery, Choice(TMyDiner::kScenery));
        }
    }
    // 5.
    bool layoutChanged = gSettings->GetMyDinerLayout() != layout;
    // The station positions depend on the layout, so the settings are initialized again before any
    // station is rebuilt. All three stations are then replaced, whichever item was chosen.
    if (layoutChanged) {
        TRestaurantSettings::InitializeRestaurantSettings();
    }
    // 6. and 7.
    if (k == TMyDiner::kDrinkStation || layoutChanged) {
        RebuildDrinkStation();
    }
    if (k == TMyDiner::kSnackStation || layoutChanged) {
        RebuildSnackStation();
    }
    if (k == TMyDiner::kDessertShelf || layoutChanged) {
        RebuildDessertStation();
    }
    // 8.
    if (k == TMyDiner::kEntre && mOven) {
        mOven->SetCurrentEntre(item.mPath);
    }
    // 9.
    if (k == TMyDiner::kSeating) {
        gSettings->SetMyDinerSeatLevel(item.mSeatLevel, false);
        RebuildTables();
    }
    // 10.
    if (k == TMyDiner::kMusic && mRestaurant) {
        mRestaurant->StartMusic();
    }
    // 11.
    if (diner) {
        diner->SetupForLayout();
    }
    // Saved once, after all the setters above have run.
    gSettings->SaveSettings();
    if (TWindowManager* windows = TWindowManager::GetInstance()) {
        windows->InvalidateScreen();
    }
}

void TMyDinerEditor::Randomize() {
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform) {
        return;
    }
    // ActivateChoice works on mCategory, so it is borrowed for each list in turn and then
    // restored, leaving the player on the category that was shown.
    int const shown = mCategory;
    for (int k = 0; k < kNumLists; ++k) {
        std::vector<TMyDinerAsset> const& list = mAssets[k];
        if (list.empty()) {
            continue;
        }
        mCategory = k;
        ActivateChoice(list[platform->Rand() % list.size()]);
    }
    mCategory = shown;
}

// Keeps the choices and the layout for RestoreCurrentSettings, which needs this to have run first.
// The layout is recorded separately because a counter's path alone does not determine it.
void TMyDinerEditor::RecordCurrentSettings() {
    for (int k = 0; k < kNumLists; ++k) {
        mRecordedChoices[k] = Choice(k);
    }
    mRecordedLayout = gSettings ? gSettings->GetMyDinerLayout() : 0;
}

// Finds each recorded path in the present lists and activates it again. A category whose recorded
// item is no longer listed keeps its current choice.
void TMyDinerEditor::RestoreCurrentSettings() {
    int const shown = mCategory;
    for (int k = 0; k < kNumLists; ++k) {
        TMyDinerAsset const* found = nullptr;
        for (TMyDinerAsset const& item : mAssets[k]) {
            if (item.mPath != mRecordedChoices[k]) {
                continue;
            }
            if (!found) {
                // The first match is kept in case no entry has the recorded layout. If a counter
                // is listed for layouts 0 and 1 and layout 1 was recorded, the entry for 0 is held
                // until the one for 1 replaces it.
                found = &item;
            }
            // A counter listed for two layouts comes back in the layout it had.
            if (k != TMyDiner::kCounter || item.mLayout == mRecordedLayout) {
                found = &item;
                break;
            }
        }
        if (found) {
            mCategory = k;
            ActivateChoice(*found);
        }
    }
    mCategory = shown;
}

// Draws the diner into a new texture at the current draw scale, which the caller sets. The result
// is null if the texture cannot be created or drawing cannot begin; EndRenderTarget is called only
// after a successful begin.
boost::shared_ptr<TTexture> TMyDinerEditor::DrawToTexture(unsigned width, unsigned height) {
    boost::shared_ptr<TTexture> picture = TTexture::Create(width, height, false);
    if (!picture) {
        WriteDbg("Diner editor: no %ux%u texture for the diner's picture", width, height);
        return picture;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->BeginRenderTarget(picture, TRenderer::kTargetKeepAlpha)) {
        WriteDbg("Diner editor: the diner's picture cannot be drawn now");
        return boost::shared_ptr<TTexture>();
    }
    DrawCurrentScale();
    renderer->EndRenderTarget();
    return picture;
}

str TMyDinerEditor::ThumbnailName(str guid) {
    if (guid.length() == 0) {
        return str("user:") + kUnnamedThumbnail;
    }
    // The GUID becomes part of a file name, so one with folder or device parts falls back to the
    // shared name. A GUID of ab12 gives user:ab12.jpg.
    if (!PlainFileName(guid)) {
        WriteDbg("Diner editor: the diner's GUID %s is no plain name; its picture is saved as %s",
                 guid.c_str(), kUnnamedThumbnail);
        return str("user:") + kUnnamedThumbnail;
    }
    return "user:" + guid + ".jpg";
}

void TMyDinerEditor::SaveThumbnail() {
    if (!gSettings) {
        return;
    }
    gSettings->mDrawScale = kThumbScale;
    boost::shared_ptr<TTexture> picture = DrawToTexture(kThumbWidth, kThumbHeight);
    // Restored before the result is checked, so that a failed picture does not leave the diner
    // drawn at a quarter of its size.
    gSettings->mDrawScale = 1.0f;
    if (!picture) {
        return;
    }
    str name = ThumbnailName(gSettings->GetMyDinerGUID());
    if (!picture->Save(name, kThumbQuality)) {
        WriteDbg("Diner editor: the diner's picture %s could not be saved", name.c_str());
        return;
    }
    // The diner windows load the picture by its name without the extension: the next one
    // that does reads the new file, not the picture loaded before.
    if (TAssetManager* assets = TAssetManager::GetInstance()) {
        // Both results of ThumbnailName end in .jpg, so cutting four characters leaves exactly the
        // name without the extension.
        str shown = name.substr(0, int(name.length() - 4));
        for (str const& loaded : {name, shown}) {
            assets->RemoveAsset(TTextureData::TextureHandle(loaded, false, false, false));
        }
    }
}

// Accepts only a plain .jpg name directly after the prefix: desktop:diner.jpg passes, while
// desktop:.jpg has nothing before the extension and is refused. False also means that drawing or
// saving failed.
bool TMyDinerEditor::SaveToDesktop(str name) {
    unsigned prefix = str(kDesktopPrefix).length();
    str file = name.find(str(kDesktopPrefix)) == 0 ? name.substr(int(prefix)) : str();
    unsigned length = file.length();
    if (length <= 4 || file.substr(int(length - 4)) != ".jpg" || !PlainFileName(file)) {
        WriteDbg("Diner editor: %s is not a JPEG file name under desktop:; nothing is saved",
                 name.c_str());
        return false;
    }
    boost::shared_ptr<TTexture> picture = DrawToTexture(kPictureWidth, kPictureHeight);
    return picture && picture->Save(name, kPictureQuality);
}

// Marks the diner as unchanged and renews its thumbnail. A thumbnail that fails is reported only
// in the debug output, as SaveThumbnail returns nothing.
void TMyDinerEditor::SubmitContent() {
    if (gSettings) {
        gSettings->ClearMyDinerChanged();
    }
    SaveThumbnail();
}
