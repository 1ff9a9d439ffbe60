/*
 * Collects the two-player levels found in the download folders into one static list, then lets a
 * chooser window offer those that fit the current restaurant. The list is filled by repeated
 * PreLoadLevels calls and is sorted only by the call that returns false, so a chooser needs the
 * scan to be finished first. Each chooser copies its matching levels and shows four of them from
 * mFirst on. Slider messages move mFirst and redraw the rows, while row buttons set mSelected;
 * both are positions in the copied list, not on the screen. Lua fetches the outcome as a string
 * through a global bound to the window.
 */
#include "multiplayer/choose_game_type.h"

#include <algorithm>

#include "base/debug.h"
#include "files/file.h"
#include "files/string_table.h"
#include "files/xml_node.h"
#include "frontend/ui_utilities.h"
#include "levels/downloads.h"
#include "levels/level_manager.h"
#include "levels/my_diner.h"
#include "levels/restaurant_info.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/button.h"
#include "ui/message.h"
#include "ui/slider.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

char const kStringSheet[] = "/strings.xml";
char const kTutorialLevel[] = "/tutorial.xml";
char const kLocalisedSuffix[] = "_loc";
char const kLocalisedPart[] = ".xml_loc";
char const kRestaurantLevels[] = "/mplevels/";
char const kDefaultPack[] = "downloads/_default";
char const kMissingString[] = "#####";
// The enabled flag of the rows' windows.
unsigned const kEnabled = 0x100;
// Rows are "button_%d": the number starts at the eighth character.
unsigned const kRowNumberAt = 7;

// Null while there is no platform, so callers test the result before using the table.
TStringTable* Strings() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetStringTable() : nullptr;
}

// Falls back to the same marker that Update compares titles with, so a missing table and an
// untranslated title end in the same fallback text.
str String(str const& label) {
    TStringTable* table = Strings();
    return table ? table->GetString(label, 0, nullptr) : str(kMissingString);
}

bool Contains(str const& text, char const* part) { return text.find(str(part)) >= 0; }

// An empty prefix matches nothing here, although a plain search would find it at 0.
// FillForCurrentRestaurant relies on this when it has no restaurant folder to compare with.
bool StartsWith(str const& text, str const& prefix) {
    return prefix.length() != 0 && text.find(prefix) == 0;
}

// A missing element counts as 0, so a level file may leave out any of its settings.
int ChildInt(TXmlNode* node, char const* name) {
    TXmlNode* child = node->GetChild(name);
    return child ? child->GetContent().to_int() : 0;
}

// Changes the one flag bit and keeps the window's other flags; a null window is skipped, which
// lets callers pass lookup results directly.
void SetEnabled(TWindow* window, bool enable) {
    if (window) {
        unsigned flags = window->GetFlags();
        window->SetFlags(enable ? flags | kEnabled : flags & ~kEnabled);
    }
}

void InvalidateScreen() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

}  // namespace

std::vector<TLevelDefinition> TChooseGameType::mAllLevels;
str TChooseGameType::mScanCursor;
bool TChooseGameType::mScanPhase = false;

// Later keys count only when the earlier ones tie: layout 1 with difficulty 3 comes before layout
// 2 with difficulty 1.
bool SLevelSort::operator()(TLevelDefinition const& a, TLevelDefinition const& b) const {
    if (a.mLayout != b.mLayout) {
        return a.mLayout < b.mLayout;
    }
    if (a.mDifficulty != b.mDifficulty) {
        return a.mDifficulty < b.mDifficulty;
    }
    return a.mName < b.mName;
}

TWindow* TChooseGameTypeDynamicCreate() { return new TChooseGameType(); }

// The id is allocated on the first call and kept in a local static, so Register and IsKindOf see
// the same value whichever runs first.
int TChooseGameType::ClassId() {
    static int const sId = qzNewWindowClassId(&TChooseGameTypeDynamicCreate);
    return sId;
}

void TChooseGameType::Register() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->AddWindowType("ChooseGameType", ClassId());
    }
}

TChooseGameType::TChooseGameType() {
    if (gSettings) {
        // The lobby shows the player's own diner: one of them must be current.
        if (gSettings->GetCurrentMyDinerIndex() < 0) {
            gSettings->SetCurrentMyDiner(0);
        }
        gSettings->mUseOwnDiner = true;
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    if (TWindowScript* script = manager ? manager->GetScript() : nullptr) {
        // Both Lua names are globals bound to this instance, so a chooser created later takes them
        // over from an earlier one.
        lua_State* L = script->GetState();
        lua_pushdirectclosure(L, this, &TChooseGameType::GetGameTypeSelected);
        lua_setglobal(L, "GetGameTypeSelected");
        lua_pushdirectclosure(L, this, &TChooseGameType::FillForCurrentRestaurant);
        lua_setglobal(L, "RebuildGameTypes");
    }
}

TChooseGameType::~TChooseGameType() {}

// The scan.

bool TChooseGameType::PreLoadLevels() {
    // The first phase loads one file per call. When its folders are exhausted, a call only
    // switches the phase and clears the cursor, so that the restaurant walk does not start from a
    // position in the other folder; it still returns true because work remains.
    if (!mScanPhase) {
        if (GetNextDownloadFile("mplevels", &mScanCursor)) {
            LoadLevelFile(mScanCursor);
            return true;
        }
        mScanPhase = true;
        mScanCursor = "";
        return true;
    }
    // Files outside an "mplevels" subfolder are passed over within the same call, so one call may
    // step over many files but loads at most one.
    while (GetNextDownloadFile("restaurants", &mScanCursor)) {
        if (Contains(mScanCursor, kRestaurantLevels)) {
            LoadLevelFile(mScanCursor);
            return true;
        }
    }
    // Equal keys keep the order of the scan.
    std::stable_sort(mAllLevels.begin(), mAllLevels.end(), SLevelSort());
    // The phase stays at the restaurant folders, so a complete new scan needs ReleaseLevels first;
    // without it the old entries would also remain in the list.
    mScanCursor = "";
    return false;
}

void TChooseGameType::ReleaseLevels() {
    mAllLevels.clear();
    mScanCursor = "";
    mScanPhase = false;
}

void TChooseGameType::LoadLevelFile(str file) {
    char const* name = file.c_str() ? file.c_str() : "";
    if (Contains(file, kStringSheet)) {
        // Merging the pack's strings is what lets Update find titles for levels that came with the
        // pack.
        if (TStringTable* table = Strings()) {
            table->MergeStringTable(file);
        }
        return;
    }
    // Localised variants are not levels of their own; they are reached below through their base
    // file, which avoids listing a level twice.
    if (Contains(file, kTutorialLevel) || Contains(file, kLocalisedPart)) {
        return;
    }
    // Finds the last two slashes. For "downloads/_default/mplevels/easy.xml" folderSlash is 18 and
    // slash is 27, giving "mplevels/easy" and "easy" after the cut. With fewer slashes the -1
    // turns into a start at 0, so the text is taken from its beginning.
    int slash = -1;
    int folderSlash = -1;
    for (unsigned i = 0; i < file.length(); ++i) {
        if (file[i] == '/') {
            folderSlash = slash;
            slash = int(i);
        }
    }
    str fileName = file.substr(unsigned(slash + 1));
    str withFolder = file.substr(unsigned(folderSlash + 1));
    // Both lose ".xml".
    auto cut = [](str const& text) {
        return text.length() >= 4 ? text.substr(0, int(text.length()) - 4) : str("");
    };

    str source = file;
    if (TSettings::CheatsEnabled() && TFile::Exists(file + kLocalisedSuffix)) {
        source = file + kLocalisedSuffix;
    }
    TXmlNode document;
    TXmlNode* level = nullptr;
    if (TLevelManager::ParseLevelFile(source, &document)) {
        TXmlNode* root = document.GetChild("dataroot");
        level = root ? root->GetChild("endless") : nullptr;
    }
    // An unreadable file and one without the expected elements end up here alike; the level is
    // dropped and the scan goes on.
    if (!level) {
        WriteDbg("Two-player level %s is left out: it has no dataroot/endless", name);
        return;
    }
    TLevelDefinition definition;
    // The base path is stored even when the content was read from the localised variant, so
    // game-type strings name the base file.
    definition.mFile = file;
    definition.mName = cut(withFolder);
    definition.mShortName = cut(fileName);
    definition.mShiftType = ChildInt(level, "mpShift");
    definition.mTableType = ChildInt(level, "mpTableType");
    definition.mLayout = ChildInt(level, "mpLayout");
    definition.mDifficulty = ChildInt(level, "difficulty");
    mAllLevels.push_back(definition);
}

str TChooseGameType::GetRandomGameDescription() {
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    // Holds pointers into mAllLevels, which is valid only because the list does not change before
    // the function returns.
    std::vector<TLevelDefinition const*> candidates;
    for (TLevelDefinition const& level : mAllLevels) {
        if (level.mLayout < 5 && catalogue->GetRestaurantFolderWithLayout(level.mLayout).length()) {
            candidates.push_back(&level);
        }
    }
    TPlatform* platform = TPlatform::GetInstance();
    if (candidates.empty() || !platform) {
        return "";
    }
    TLevelDefinition const& level = *candidates[platform->Rand() % candidates.size()];
    str restaurant;
    // The first catalogue entry with the level's layout supplies the name, so the same layout
    // gives the same restaurant each time.
    for (TRestaurantSetup* entry : catalogue->mRestaurants) {
        if (entry->mHasLayout && entry->mLayout == level.mLayout) {
            restaurant = entry->mName;
            break;
        }
    }
    // Must keep the same field order as GetGameTypeSelected. Shift 1, table 0 and difficulty 3 end
    // the string with ":1,0,3".
    return str::getFormatted("%s:%s:%d,%d,%d", level.mFile.c_str(), restaurant.c_str(),
                             level.mShiftType, level.mTableType, level.mDifficulty);
}

// The window.

void TChooseGameType::PostChildrenInit(TWindowStyle& style) {
    // 1.
    TScrolledWindow::PostChildrenInit(style);
    // 2.
    for (int r = 0; r < kRows; ++r) {
        // Rows count from 0 in the array but from 1 in the window names, hence r + 1. Row pointers
        // are tested before each use.
        auto text = [this, r](char const* format) {
            return TWindow::GetCast<TText>(GetChildWindow(str::getFormatted(format, r + 1), -1));
        };
        mRows[r].button =
            TWindow::GetCast<TButton>(GetChildWindow(str::getFormatted("button_%d", r + 1), -1));
        mRows[r].name = text("gamename_%d");
        mRows[r].mode = text("gamemode_%d");
        mRows[r].table = text("tablemode_%d");
        mRows[r].difficulty = text("difficulty_%d");
    }
    FillForCurrentRestaurant();
}

void TChooseGameType::FillForCurrentRestaurant() {
    // 3.
    str restaurant = gSettings ? gSettings->GetCurrentRestaurantName() : str("");
    if (TStringTable* table = Strings()) {
        str display = String(restaurant + "_name");
        UIUtilities::SetWindowText("mppickgametypeinfo",
                                   table->GetString("mppickgametypeinfo", 1, &display));
    }
    // 4. A restaurant the catalogue does not know fits no level.
    mLevels.clear();
    // Needed besides the layout: wanted starts at 0, and a level file without "mpLayout" also has
    // layout 0, so an unknown restaurant could otherwise match.
    bool known = false;
    int wanted = 0;
    str folder;
    if (gSettings && restaurant == str(TSettings::kMyDinerName)) {
        known = true;
        // The player's own diner leaves folder empty, so only levels of the default pack can fit
        // it.
        wanted = TMyDiner::GetPlayedLayout();
    } else if (TRestaurantSetup* entry = TRestaurantInfo::GetInstance()->GetRestaurant(restaurant)) {
        known = true;
        wanted = entry->mLayout;
        // The closing slash stops a folder such as "diner" from also matching "diner2/".
        folder = entry->mFolder + "/";
    }
    for (TLevelDefinition const& level : mAllLevels) {
        bool fromPack = StartsWith(level.mFile, kDefaultPack) || StartsWith(level.mFile, folder);
        if (known && fromPack && level.mLayout == wanted) {
            // Copies the level, so the chooser's rows do not depend on the static list afterwards.
            mLevels.push_back(level);
        }
    }
    // 5.
    for (TRow const& row : mRows) {
        if (row.button) {
            row.button->SetOn(false);
        }
    }
    mCount = int(mLevels.size());
    mFirst = 0;
    SetSlider(0.0f);
    Update();
    // Comes after Update, which sets the buttons from mSelected and would undo an earlier
    // clearing.
    for (int r = 1; r <= kRows; ++r) {
        UIUtilities::SetChecked(str::getFormatted("button_%d", r), false);
    }
    UpdateDisplay();
}

TSlider* TChooseGameType::FindSlider() {
    // The slider takes the name the script gives; the base keeps it either way.
    if (TSlider* named = TWindow::GetCast<TSlider>(GetChildWindow("slider", 1))) {
        return named;
    }
    return GetSlider();
}

void TChooseGameType::SetSlider(float value) {
    if (TSlider* slider = FindSlider()) {
        slider->SetValue(value, false);
    }
}

void TChooseGameType::EnableRow(TRow const& row, bool enable) {
    SetEnabled(row.button, enable);
    SetEnabled(row.name, enable);
    SetEnabled(row.mode, enable);
    SetEnabled(row.table, enable);
    SetEnabled(row.difficulty, enable);
}

void TChooseGameType::Update() {
    for (int r = 0; r < kRows; ++r) {
        TRow const& row = mRows[r];
        int i = mFirst + r;
        // Disabled first and enabled again only if a level falls on the row; a row past the end
        // keeps its old texts but stays disabled.
        EnableRow(row, false);
        if (i >= 0 && i < int(mLevels.size())) {
            TLevelDefinition const& level = mLevels[size_t(i)];
            EnableRow(row, true);
            str title = String("mplevel_" + level.mShortName);
            // Without a translated title the level's folder and file name are appended, as in
            // "##### (mplevels/easy)", so that untitled levels can be told apart.
            if (title == str(kMissingString)) {
                title = title + " (" + level.mName + ")";
            }
            if (row.name) {
                row.name->SetText(title);
            }
            if (row.mode) {
                row.mode->SetText(String(level.mShiftType == 1 ? "mpgamemode2" : "mpgamemode1"));
            }
            if (row.table) {
                row.table->SetText(String(level.mTableType != 0 ? "mptablemode1" : "mptablemode2"));
            }
            if (row.difficulty) {
                row.difficulty->SetText(
                    String(str::getFormatted("mpdifficulty_%d", level.mDifficulty)));
            }
        }
        if (row.button) {
            // Compares list positions, so the mark travels with its level when the list scrolls.
            row.button->SetOn(i == mSelected);
        }
    }
}

void TChooseGameType::UpdateDisplay() {
    int size = int(mLevels.size());
    // The upper limit must come before the lower one: with 3 levels it gives -1, which the next
    // test raises to 0. With 10 levels the last allowed first row is 6.
    if (mFirst > size - kRows) {
        mFirst = size - kRows;
    }
    if (mFirst < 0) {
        mFirst = 0;
    }
    for (int r = 0; r < kRows; ++r) {
        EnableRow(mRows[r], mFirst + r < size);
    }
    if (TSlider* slider = FindSlider()) {
        slider->ShowHandle(size > kRows);
    }
    InvalidateScreen();
}

str TChooseGameType::GetGameTypeSelected() {
    // Also covers the empty list, where the initial selection 0 is already out of range.
    if (mSelected < 0 || mSelected >= int(mLevels.size())) {
        return "";
    }
    TLevelDefinition const& level = mLevels[size_t(mSelected)];
    str restaurant = gSettings ? gSettings->GetCurrentRestaurantName() : str("");
    return str::getFormatted("%s:%s:%d,%d,%d", level.mFile.c_str(), restaurant.c_str(),
                             level.mShiftType, level.mTableType, level.mDifficulty);
}

bool TChooseGameType::OnMessage(TMessage* message) {
    TWindowManager* manager = TWindowManager::GetInstance();
    // A disabled chooser still handles messages while the focus lies in the same modal window;
    // otherwise it declines them.
    if (!IsEnabled()) {
        TWindow* focus = manager ? manager->GetFocus() : nullptr;
        if (!focus || focus->FindParentModal() != FindParentModal()) {
            return false;
        }
    }
    int const size = int(mLevels.size());
    switch (message->mType) {
    case TMessage::kButtonPress: {
        str const& sender = message->mName;
        if (sender.find(str("button")) != 0) {
            return false;
        }
        str number = sender.length() > kRowNumberAt ? sender.substr(kRowNumberAt) : str("");
        // Turns the 1-based row number into a list position: "button_3" with mFirst at 2 selects
        // level 4, counting from 0.
        int selected = number.to_int() + mFirst - 1;
        // A sender without a row number, or a row beyond the list, selects nothing.
        if (number.length() == 0 || selected < 0 || selected >= size) {
            return false;
        }
        // "ok" and "okdisabled" are switched as a pair, and only once a valid row has been
        // pressed.
        SetEnabled(UIUtilities::FindInTopModal("ok"), true);
        SetEnabled(GetChildWindow("okdisabled", -1), false);
        mSelected = selected;
        InvalidateScreen();
        return true;
    }
    case TMessage::kSliderValChanged: {
        TSlider* slider = FindSlider();
        float value = slider ? slider->GetValue() : 0.0f;
        // The slider value is a fraction of the scrollable range: 10 levels at 0.5 give (10 - 4) *
        // 0.5 = 3. With fewer than four levels the product can be negative, so it is held at 0.
        mFirst = std::max(0, int(float(size - kRows) * value));
        Update();
        UpdateDisplay();
        return true;
    }
    case TMessage::kSliderPageUp:
    case TMessage::kSliderPageDown: {
        TSlider* slider = FindSlider();
        // An empty list has nothing to page through.
        if (size == 0 || !slider) {
            return true;
        }
        // With 10 levels a step is 0.4, so paging down from 0 sets the slider to 0.4. The rows are
        // not touched here; the slider's change message moves mFirst, in this case to 2. Short
        // lists give steps above 1, which the clamp below limits.
        float step = float(kRows) / float(size);
        float value = slider->GetValue() +
                      (message->mType == TMessage::kSliderPageUp ? -step : step);
        SetSlider(std::min(1.0f, std::max(0.0f, value)));
        return true;
    }
    default:
        return false;
    }
}
