/*
 * Keeps an index into a list of restaurants that have an expert level file, and redraws the screen
 * from the entry at that index. The list is filled once the child windows exist, by walking the
 * catalogue and checking the disk for each level file. After that the script's step call moves
 * mIndex, and UpdateDisplay rewrites the windows from it. List entries hold a restaurant's name
 * rather than its data, so the folder, the texts and the expert win are looked up by that name at
 * each use.
 */
#include "levels/locked_levels.h"

#include "files/file.h"
#include "files/string_table.h"
#include "frontend/lua_functions.h"
#include "frontend/ui_utilities.h"
#include "graphics/texture.h"
#include "levels/restaurant_info.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/image.h"
#include "ui/text.h"
#include "ui/window_manager.h"

namespace {

// Gives an empty string when the platform or its string table is missing, so callers can pass the
// result straight to a window.
str Localised(str key, str a1 = "", str a2 = "") {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(key, a1, a2, "", "", "") : str("");
}

void SetText(TWindow* window, str text) {
    if (TText* t = TWindow::GetCast<TText>(window)) {
        t->SetText(text);
    }
}

// Changes just the enabled bit and leaves the window's other flags as they were. A null window is
// ignored, which lets UpdateDisplay pass on a child lookup that found nothing.
void Show(TWindow* window, bool show) {
    if (!window) {
        return;
    }
    unsigned flags = window->GetFlags();
    window->SetFlags(show ? flags | TWindow::kWindowEnabled : flags & ~TWindow::kWindowEnabled);
}

// Without settings no restaurant counts as beaten, so its expert level stays locked.
bool BeatOnExpert(str name) {
    TSettings* settings = TSettings::GetInstance();
    return settings && settings->BeatRestaurantOnExpert(name);
}

str CatalogueFolder(str name) {
    TRestaurantSetup* entry =
        TRestaurantInfo::HasInstance() ? TRestaurantInfo::GetInstance()->GetRestaurant(name)
                                       : nullptr;
    return entry ? entry->mFolder : str("");
}

}  // namespace

// Starts with a slash because it is appended to a folder without one: "a/zoo" becomes
// "a/zoo/levels/expertlevel.xml".
char const* const TLockedLevels::kExpertLevelFile = "/levels/expertlevel.xml";

TWindow* TLockedLevelsDynamicCreate() { return new TLockedLevels(); }

int TLockedLevels::ClassId() {
    // The static local makes the first call register the creator function; later calls return the
    // same id, which IsKindOf compares against.
    static int const sId = qzNewWindowClassId(&TLockedLevelsDynamicCreate);
    return sId;
}

TLockedLevels::TLockedLevels() : mIndex(0) {
    if (lua_State* L = WindowScriptState()) {
        lua_pushdirectclosure(L, this, &TLockedLevels::GetFullLevelName);
        SetLuaGlobal(L, "GetFullLevelName");
        lua_pushdirectclosure(L, this, &TLockedLevels::GetDescription);
        SetLuaGlobal(L, "GetDescription");
        lua_pushdirectclosure(L, this, &TLockedLevels::IncrementLockedLevel);
        SetLuaGlobal(L, "IncrementLockedLevel");
        lua_pushdirectclosure(L, this, &TLockedLevels::CanIncrementLockedLevel);
        SetLuaGlobal(L, "CanIncrementLockedLevel");
        lua_pushdirectclosure(L, this, &TLockedLevels::CanDecrementLockedLevel);
        SetLuaGlobal(L, "CanDecrementLockedLevel");
    }
}

TLockedLevels::~TLockedLevels() {}

// The list has to be built before UpdateDisplay, which would otherwise find no current entry and
// blank the screen.
void TLockedLevels::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    BuildGameList();
    UpdateDisplay();
    UIUtilities::EnableWindow("left", false);
}

void TLockedLevels::BuildGameList() {
    if (!TRestaurantInfo::HasInstance()) {
        return;
    }
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    TRestaurantInfo::iterator it = catalogue->StartIterator();
    TRestaurantSetup* entry = nullptr;
    while (catalogue->GetNextRestaurant(&it, &entry)) {
        // The level file decides membership: a restaurant without one is left out, so mIndex
        // counts list entries and not catalogue entries.
        if (TFile::Exists(entry->mFolder + kExpertLevelFile)) {
            AddGame(entry->mName, BeatOnExpert(entry->mName) ? kUnlocked : kLocked);
        }
    }
}

void TLockedLevels::AddGame(str name, EContentState state) {
    TLockedInfo info;
    info.mName = name;
    info.mState = state;
    mGames.push_back(info);
}

// Null means an empty list or an index outside it; callers test for this instead of checking the
// range themselves. The pointer goes into mGames, so it must not be kept across an AddGame, which
// may move the entries.
TLockedLevels::TLockedInfo* TLockedLevels::Current() {
    if (mIndex < 0 || mIndex >= int(mGames.size())) {
        return nullptr;
    }
    return &mGames[size_t(mIndex)];
}

void TLockedLevels::UpdateDisplay() {
    // The icon and the play button are looked up from the enclosing modal, the texts from this
    // window. Without a modal parent both searches start here.
    TWindow* modal = FindParentModal();
    if (!modal) {
        modal = this;
    }
    TImage* icon = GetCast<TImage>(modal->GetChildWindow("restaurant_icon", -1));
    TWindow* play = modal->GetChildWindow("playlockedlevel", -1);
    TLockedInfo* info = Current();
    if (!info) {
        for (char const* name : {"levelname", "levelnamedescrip", "leveldescrip", "levelindicator"}) {
            SetText(GetChildWindow(name, -1), "");
        }
        if (icon) {
            icon->SetTexture(boost::shared_ptr<TTexture>(), 1.0f);
        }
        Show(play, false);
    } else {
        // The lock may have opened since the list was built.
        info->mState = BeatOnExpert(info->mName) ? kUnlocked : kLocked;
        str display = Localised(info->mName + "_name");
        SetText(GetChildWindow("levelname", -1), Localised("expertlevel_" + info->mName + "_name"));
        SetText(GetChildWindow("levelnamedescrip", -1), display);
        SetText(GetChildWindow("leveldescrip", -1),
                info->mState == kUnlocked ? GetDescription()
                                          : Localised("howtounlockexpert", display));
        // The place is shown counting from 1: mIndex 0 in a list of five passes "1" and "5".
        SetText(GetChildWindow("levelindicator", -1),
                Localised("expertleveltag", str::getFormatted("%d", mIndex + 1),
                          str::getFormatted("%d", int(mGames.size()))));
        if (icon) {
            str folder = CatalogueFolder(info->mName);
            boost::shared_ptr<TTexture> texture;
            // An unknown folder leaves the texture null, so the icon drops the picture of the
            // entry shown before.
            if (folder.length()) {
                texture = TTexture::Get(folder + "/icon/icon");
            }
            icon->SetTexture(texture, 1.0f);
        }
        Show(play, info->mState == kUnlocked);
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

str TLockedLevels::GetFullLevelName() {
    TLockedInfo* info = Current();
    return info ? CatalogueFolder(info->mName) + kExpertLevelFile : str("");
}

str TLockedLevels::GetDescription() {
    TLockedInfo* info = Current();
    return info ? Localised("expertlevel_" + info->mName + "_description") : str("");
}

void TLockedLevels::IncrementLockedLevel(int step) {
    int count = int(mGames.size());
    if (count == 0) {
        return;
    }
    // Wider than int: a huge step must not overflow.
    long long next = (long long)mIndex + step;
    // The wrap goes to an end of the list and is not a modulo. With three entries, index 2 and
    // step 1 give 3, which becomes 0; index 1 and step 5 give 6, which also becomes 0.
    if (next < 0) {
        next = count - 1;
    } else if (next >= count) {
        next = 0;
    }
    mIndex = int(next);
    UpdateDisplay();
}

// False on the last entry although IncrementLockedLevel would wrap from there, so the script can
// treat the list as having ends.
bool TLockedLevels::CanIncrementLockedLevel() {
    return !mGames.empty() && mIndex + 1 != int(mGames.size());
}

bool TLockedLevels::CanDecrementLockedLevel() { return !mGames.empty() && mIndex != 0; }
