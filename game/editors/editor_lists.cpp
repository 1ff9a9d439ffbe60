/*
 * Shows long lists of names through a fixed row of buttons and a slider. When its children exist,
 * the base list looks up the buttons, has the derived class gather its items, and draws the part
 * starting at mFirstShown. Slider messages change that start and UpdateDisplay relabels the
 * buttons. The level list also keeps all levels apart from those of the chosen pack; the choice
 * lives in TLevelEditor::mLevelPack, which it shares with the level editor.
 */
#include "editors/editor_lists.h"

#include <algorithm>

#include "base/debug.h"
#include "editors/level_editor.h"
#include "files/file.h"
#include "files/string_table.h"
#include "files/xml_node.h"
#include "frontend/lua_functions.h"
#include "levels/downloads.h"
#include "people/customer_settings.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/button.h"
#include "ui/message.h"
#include "ui/slider.h"
#include "ui/text.h"
#include "ui/text_edit.h"
#include "ui/window_manager.h"

namespace {

int const kMultiplayerLevels = 2;
char const kRestaurantPrefix[] = "restaurant_";

bool Contains(str const& text, char const* part) { return text.find(part) >= 0; }

TWindow* TopModal() {
    TWindowManager* manager = TWindowManager::GetInstance();
    return manager ? manager->GetTopModalWindow() : nullptr;
}

// The text field a pick of a list goes into: the one that had the focus last. Pressing a
// list's button hands the focus to the screen, so the lists note the field while they draw.
str gPickTarget;

str GetPickTarget() { return gPickTarget; }

TWindow* CustomerListCreate() { return new TCustomerWindow(); }
TWindow* GraphicsListCreate() { return new TGraphicsWindow(); }
TWindow* LevelListCreate() { return new TLevelNameWindow(); }

}  // namespace

// The pick target is shared by all lists, so creating one clears it; otherwise a field name from
// an earlier screen could be handed to Lua.
TEditorList::TEditorList() : mButtons{}, mFirstShown(0) {
    gPickTarget = "";
    if (lua_State* L = WindowScriptState()) {
        lua_pushdirectclosure(L, &GetPickTarget);
        SetLuaGlobal(L, "GetPickTarget");
    }
}

void TEditorList::PostChildrenInit(TWindowStyle& style) {
    TScrolledWindow::PostChildrenInit(style);
    for (int i = 0; i < kNumButtons; ++i) {
        // Window names count from 1 and mButtons from 0, so "gamebutton_1" is button 0. A button
        // that is missing stays null, which the other methods check for.
        str name = str::getFormatted("gamebutton_%d", i + 1);
        mButtons[i] = GetCast<TButton>(GetChildWindow(name, -1));
        if (!mButtons[i]) {
            WriteDbg("%s %s: no button %s", GetTypeName(), GetName().c_str(), name.c_str());
        }
    }
    // The items must be gathered before UpdateDisplay, which needs their count to choose the
    // labels and enabled states.
    BuildGameList();
    UpdateDisplay();
}

void TEditorList::Draw() {
    TWindowManager* manager = TWindowManager::GetInstance();
    // Focus on anything but a text edit leaves the noted name alone, so it survives the press of a
    // list button.
    if (TTextEdit* field = GetCast<TTextEdit>(manager ? manager->GetFocus() : nullptr)) {
        gPickTarget = field->GetName();
    }
    TScrolledWindow::Draw();
}

void TEditorList::UpdateDisplay() {
    int count = ItemCount();
    // Keeps the last row filled where possible: 12 items on five buttons allow a start of at most
    // 7. With 3 items the limit is -2, and the outer max, applied last, brings it back to 0.
    mFirstShown = std::max(0, std::min(mFirstShown, count - kNumButtons));
    for (int k = 0; k < kNumButtons; ++k) {
        TButton* button = mButtons[k];
        if (!button) {
            continue;
        }
        int item = mFirstShown + k;
        unsigned flags = button->GetFlags();
        if (item >= count) {
            // A button past the end of the list is only disabled; it keeps its old label.
            button->SetFlags(flags & ~unsigned(kWindowEnabled));
        } else {
            button->SetFlags(flags | kWindowEnabled);
            button->SetLabel(ItemName(item));
        }
    }
    if (mSlider) {
        mSlider->ShowHandle(count > kNumButtons);
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

bool TEditorList::OnMessage(TMessage* message) {
    int count = ItemCount();
    switch (message->mType) {
    case TMessage::kSliderValChanged:
        if (mSlider) {
            // The 4 is kNumButtons - 1, so count - 4 is the number of possible starts and each
            // gets an equal share of the slider. With 12 items, 0.5 gives start 4, and 1.0 gives
            // 8, which UpdateDisplay cuts to 7. For lists shorter than four the product is
            // negative or zero, and max makes it 0.
            mFirstShown = std::max(0, int(mSlider->GetValue() * float(count - 4)));
        }
        UpdateDisplay();
        return true;
    case TMessage::kSliderPageUp:
    case TMessage::kSliderPageDown:
        // A page is five items of the list; an empty list has none to page.
        if (mSlider && count > 0) {
            // The slider runs from 0 to 1, so a page is a fraction of it: with 20 items it moves
            // by 0.25. mFirstShown is not touched here; it follows the slider in the value-changed
            // case above.
            float page = float(kNumButtons) / float(count);
            float value = mSlider->GetValue() +
                          (message->mType == TMessage::kSliderPageUp ? -page : page);
            mSlider->SetValue(std::min(1.0f, std::max(0.0f, value)), false);
        }
        return true;
    default:
        return false;
    }
}

// Takes the index from 0, unlike the window names. The caller's name is used only in the debug
// line.
str TEditorList::ButtonLabel(int i, char const* caller) {
    if (i < 0 || i >= kNumButtons) {
        WriteDbg("%s: no list button %d (0 to %d)", caller, i, kNumButtons - 1);
        return "";
    }
    return mButtons[i] ? mButtons[i]->GetLabel() : str("");
}

// The customer types.

int TCustomerWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&CustomerListCreate);
    return sId;
}

TCustomerWindow::TCustomerWindow() {
    if (lua_State* L = WindowScriptState()) {
        lua_pushdirectclosure(L, this, &TCustomerWindow::GetCustomerName);
        SetLuaGlobal(L, "GetCustomerName");
    }
}

// Reads the file afresh, taking the "_loc" twin when there is one, so edits not yet saved by the
// customer editor do not appear. Customers without an id, and ids containing "powerup", are left
// out.
void TCustomerWindow::BuildGameList() {
    str file = str(TCustomerSettings::kCustomerFile) + "_loc";
    if (!TFile::Exists(file)) {
        file = TCustomerSettings::kCustomerFile;
    }
    TXmlNode document;
    document.ParseFile(file.c_str());
    TXmlNode* root = document.GetChild("dataroot");
    if (!root) {
        WriteDbg("CustomerWindow: %s holds no customer types", file.c_str());
        return;
    }
    root->ResetChildren();
    str name;
    TXmlNode* child = nullptr;
    while (root->GetNextChild(&name, &child)) {
        TXmlNode* id = name == "customer" ? child->GetChild("id") : nullptr;
        if (id && !Contains(id->GetContent(), "powerup")) {
            mItems.push_back(id->GetContent());
        }
    }
}

// The customer art.

int TGraphicsWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&GraphicsListCreate);
    return sId;
}

// Gathers the names of the folders that hold an anim.anm: "customers/x/anim.anm" gives "x". Under
// downloads the path must also contain "customers/", which keeps out other animations in a pack.
void TGraphicsWindow::BuildGameList() {
    auto gather = [this](char const* folder, bool pack) {
        str name;
        while (TFile::GetNextFile(folder, &name, true)) {
            if (!Contains(name, "anim.anm") || (pack && !Contains(name, "customers/"))) {
                continue;
            }
            // Worked on as a copy, because name is also what GetNextFile uses to find the
            // following file.
            std::string path = name.c_str();
            size_t cut = path.find("/anim.anm");
            if (cut != std::string::npos) {
                path.erase(cut);
            }
            size_t slash = path.rfind('/');
            str art = path.substr(slash == std::string::npos ? 0 : slash + 1).c_str();
            // The same art can be found in both folders, or more than once in downloads, and is
            // listed once.
            if (std::find(mItems.begin(), mItems.end(), art) == mItems.end()) {
                mItems.push_back(art);
            }
        }
    };
    gather("customers", false);
    gather("downloads", true);
}

// The two-player levels.

int TLevelNameWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&LevelListCreate);
    return sId;
}

TLevelNameWindow::TLevelNameWindow() {
    if (lua_State* L = WindowScriptState()) {
        lua_pushdirectclosure(L, this, &TLevelNameWindow::SetLevelName);
        SetLuaGlobal(L, "SetLevelName");
        lua_pushdirectclosure(L, this, &TLevelNameWindow::IncrementLevelPack);
        SetLuaGlobal(L, "IncrementLevelPack");
    }
}

void TLevelNameWindow::BuildGameList() {
    str file;
    while (GetNextDownloadFile("mplevels", &file)) {
        AddOneLevelFile(file);
    }
    // The file name doubles as the position of the walk, so it is emptied before a different
    // folder is walked.
    file = "";
    while (GetNextDownloadFile("restaurants", &file)) {
        if (Contains(file, "/mplevels/")) {
            AddOneLevelFile(file);
        }
    }
    FilterLevels();
}

// Splits a path into pack and level: "downloads/p/mplevels/first.xml" gives pack "p" and level
// "first". String sheets and names without ".xml" are passed over.
void TLevelNameWindow::AddOneLevelFile(str path) {
    std::string text = path.c_str() ? path.c_str() : "";
    if (text.find("/strings.xml") != std::string::npos) {
        return;
    }
    size_t last = text.rfind('/');
    std::string name = last == std::string::npos ? text : text.substr(last + 1);
    // The pack is the first folder below "downloads/".
    std::string pack = last == std::string::npos ? "" : text.substr(0, last);
    size_t first = pack.find('/');
    pack = first == std::string::npos ? "" : pack.substr(first + 1);
    // Cuts folders from the end until one is left, so "p/a/b" becomes "p/a" and then "p".
    for (size_t cut = pack.rfind('/'); cut != std::string::npos; cut = pack.rfind('/')) {
        pack.erase(cut);
    }
    if (name.find(".xml") == std::string::npos) {
        return;
    }
    // The length of ".xml_loc" or ".xml". Both "first.xml" and "first.xml_loc" come out as
    // "first", and the duplicate check below then lists the level once.
    size_t suffix = name.find(".xml_loc") != std::string::npos ? 8 : 4;
    name.erase(name.size() >= suffix ? name.size() - suffix : 0);
    str shown = name.c_str();
    if (gSettings && gSettings->GetLevelMode() == kMultiplayerLevels) {
        TPlatform* platform = TPlatform::GetInstance();
        TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
        str title = strings ? strings->GetString(("mplevel_" + name).c_str(), "", "", "", "", "")
                            : str("");
        // SetLevelName takes the file name back out of the brackets, so the two must agree on this
        // form.
        shown = title + " (" + name.c_str() + ")";
    }
    for (TLevelPackLevel const& level : mAllLevels) {
        if (level.name == shown) {
            return;
        }
    }
    mAllLevels.push_back(TLevelPackLevel{pack.c_str(), shown});
    // Packs are noted as their first new level is met, which sets the order IncrementLevelPack
    // steps through.
    if (std::find(mPacks.begin(), mPacks.end(), str(pack.c_str())) == mPacks.end()) {
        mPacks.push_back(pack.c_str());
    }
}

// Rebuilds the shown levels from the full list, so changing packs loses nothing. It has to run
// again whenever TLevelEditor::mLevelPack changes.
void TLevelNameWindow::FilterLevels() {
    mLevels.clear();
    for (TLevelPackLevel const& level : mAllLevels) {
        if (level.pack == TLevelEditor::mLevelPack) {
            mLevels.push_back(level);
        }
    }
}

void TLevelNameWindow::SetLevelName(int i) {
    if (i < 0 || i >= kNumButtons) {
        WriteDbg("SetLevelName: no list button %d (0 to %d)", i, kNumButtons - 1);
        return;
    }
    std::string name = ButtonLabel(i, "SetLevelName").c_str();
    if (gSettings && gSettings->GetLevelMode() == kMultiplayerLevels) {
        // In two-player mode the label reads "Title (first)", and only "first" is wanted in the
        // field. In other modes the label is already the name.
        size_t open = name.find('(');
        if (open != std::string::npos) {
            name.erase(0, open + 1);
        }
        size_t close = name.find(')');
        if (close != std::string::npos) {
            name.erase(close);
        }
    }
    TWindow* top = TopModal();
    if (!top) {
        return;
    }
    if (TTextEdit* field = GetCast<TTextEdit>(top->GetChildWindow("nameedit", -1))) {
        field->SetText(name.c_str());
    }
    if (TWindow* ok = top->GetChildWindow("enterok", -1)) {
        ok->SetFlags(ok->GetFlags() | kWindowEnabled);
    }
}

void TLevelNameWindow::IncrementLevelPack(int step) {
    // A current pack with no listed levels is not found, and then the choice stays as it is; only
    // the text at the end is refreshed.
    auto at = std::find(mPacks.begin(), mPacks.end(), TLevelEditor::mLevelPack);
    if (at != mPacks.end()) {
        int count = int(mPacks.size());
        // Wraps at both ends: with three packs, step 1 from 2 gives 0 and step -1 from 0 gives 2.
        int j = int(at - mPacks.begin()) + step;
        if (j < 0) {
            j = count - 1;
        } else if (j >= count) {
            j = 0;
        }
        TLevelEditor::mLevelPack = mPacks[size_t(j)];
        std::string pack = TLevelEditor::mLevelPack.c_str();
        // A pack named "restaurant_x" belongs to restaurant "x"; any other pack clears the
        // restaurant. The size less one leaves out the terminating zero, so 11 characters are
        // compared and cut.
        TLevelEditor::mLevelPackRestaurant =
            pack.compare(0, sizeof(kRestaurantPrefix) - 1, kRestaurantPrefix) == 0
                ? str(pack.substr(sizeof(kRestaurantPrefix) - 1).c_str())
                : str("");
        FilterLevels();
        UpdateDisplay();
    }
    // Climbs to the nearest modal window at or above the list, so the label is sought in the
    // list's own dialog. If there is none, the loop ends at null and no text is set.
    TWindow* modal = this;
    while (modal && !(modal->GetFlags() & kWindowModal)) {
        modal = modal->GetParent();
    }
    if (TText* text = GetCast<TText>(modal ? modal->GetChildWindow("levelpack", -1) : nullptr)) {
        text->SetText(TLevelEditor::mLevelPack);
    }
}
