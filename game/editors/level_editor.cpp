/*
 * Runs the level editor's screen: it loads the current level into a game world of its own, shows
 * it in text fields and buttons, and writes edits back to the level's file. InitLevel loads the
 * level and fills the windows. RecordLevelInfo goes the other way, from the windows to the level
 * manager, and SaveLevelData writes only when the level's text has changed. The current level and
 * restaurant live in gSettings, which also decides the file name, so the stepping methods save
 * before they move to another level. Screen scripts reach the editing methods through Lua globals
 * that the constructor binds.
 */
#include "editors/level_editor.h"

#include <algorithm>

#include "base/debug.h"
#include "editors/customer_editor.h"
#include "editors/editor_lists.h"
#include "editors/fill_window.h"
#include "editors/restaurant_picker.h"
#include "files/file.h"
#include "files/string_table.h"
#include "files/xml_node.h"
#include "frontend/lua_functions.h"
#include "frontend/ui_utilities.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "levels/restaurant.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "multiplayer/choose_game_type.h"
#include "platform/platform.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "stations/bar.h"
#include "stations/bench.h"
#include "stations/drink_station.h"
#include "stations/fireplace_station.h"
#include "stations/flower_station.h"
#include "stations/high_chair_station.h"
#include "stations/mop_station.h"
#include "stations/phone_station.h"
#include "stations/podium.h"
#include "stations/shelf_station.h"
#include "stations/table.h"
#include "ui/button.h"
#include "ui/message.h"
#include "ui/text.h"
#include "ui/window_manager.h"

// Both strings are static, so the chosen pack and its restaurant are known even while no editor
// exists.
str TLevelEditor::mLevelPack;
str TLevelEditor::mLevelPackRestaurant;

namespace {

char const kGlobalConfigFile[] = "config/global.xml";
char const kEndlessHud[] = "ui/hud/ui_single_endless_base";
char const kStoryHud[] = "ui/hud/ui_single_story_base";
int const kMultiplayerLevels = 2;
int const kNumDifficulties = 3;
int const kGreyChair = 5;
int const kBarSeats = 8;

str GetCurrentLevelPack() { return TLevelEditor::mLevelPack; }
void SetCurrentLevelPack(str pack) { TLevelEditor::mLevelPack = pack; }
str GetCurrentLevelPackRestaurant() { return TLevelEditor::mLevelPackRestaurant; }
void SetCurrentLevelPackRestaurant(str name) { TLevelEditor::mLevelPackRestaurant = name; }

// Without settings the editor behaves as outside endless play with level mode 0, because these two
// helpers fall back to false and 0.
bool Endless() { return gSettings && gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode; }
int LevelMode() { return gSettings ? gSettings->GetLevelMode() : 0; }

// Without restaurant settings the caller gets a default-constructed point, so stations can still
// be made.
TVec2 Location(TRestaurantSettings::ELocationSettings item) {
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    return places ? places->GetLocation(item, 0) : TVec2();
}

// Only the enabled bit changes; the window's other flags are read first and written back as they
// were.
void ShowWindow(TWindow* window, bool show) {
    if (window) {
        unsigned flags = window->GetFlags();
        window->SetFlags(show ? flags | TWindow::kWindowEnabled : flags & ~TWindow::kWindowEnabled);
    }
}

str Int(int value) { return str::getFormatted("%d", value); }

}  // namespace

TWindow* TLevelEditorDynamicCreate() { return new TLevelEditor(); }

int TLevelEditor::ClassId() {
    static int const sId = qzNewWindowClassId(&TLevelEditorDynamicCreate);
    return sId;
}

// Has to run before a screen that names these window types is built. The window manager and the
// script state are tested separately, so a missing one skips only its own half. Each call also
// sets the pack back to "_default" and clears the pack's restaurant.
void TLevelEditor::Register() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->AddWindowType("CustomerWindow", TCustomerWindow::ClassId());
        manager->AddWindowType("LevelNameWindow", TLevelNameWindow::ClassId());
        manager->AddWindowType("LevelEditor", TLevelEditor::ClassId());
        manager->AddWindowType("FillWindow", TFillWindow::ClassId());
        manager->AddWindowType("CustomerEditor", TCustomerEditor::ClassId());
        manager->AddWindowType("LevelEditorRestaurantPicker",
                               TLevelEditorRestaurantPicker::ClassId());
    }
    // These are plain functions over the static strings and need no editor object, unlike the
    // methods bound in the constructor.
    if (lua_State* L = WindowScriptState()) {
        lua_pushdirectclosure(L, &GetCurrentLevelPack);
        SetLuaGlobal(L, "GetCurrentLevelPack");
        lua_pushdirectclosure(L, &SetCurrentLevelPack);
        SetLuaGlobal(L, "SetCurrentLevelPack");
        lua_pushdirectclosure(L, &GetCurrentLevelPackRestaurant);
        SetLuaGlobal(L, "GetCurrentLevelPackRestaurant");
        lua_pushdirectclosure(L, &SetCurrentLevelPackRestaurant);
        SetLuaGlobal(L, "SetCurrentLevelPackRestaurant");
    }
    mLevelPack = "_default";
    mLevelPackRestaurant = "";
}

// Life.

TLevelEditor::TLevelEditor()
    : mMouseMode(0),
      mStationButtons{},
      mBarButtons{},
      mLayoutNumber(0),
      mWorld(nullptr),
      mDragging(false),
      mDragTable(nullptr),
      mDragBar(nullptr),
      mTableMergeDistance(0) {
    // The starting restaurant and level are set before the world is made below, because the
    // restaurant scene is built for the restaurant the settings name.
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    if (gSettings && catalogue) {
        gSettings->SetCurrentRestaurantByName(catalogue->GetTutorialRestaurantName());
        gSettings->SetCurrentLevel(0);
    }
    // Each closure carries this object, so the globals act on the editor that was made last.
    if (lua_State* L = WindowScriptState()) {
        lua_pushdirectclosure(L, this, &TLevelEditor::SetMouseMode);
        SetLuaGlobal(L, "SetMouseMode");
        lua_pushdirectclosure(L, this, &TLevelEditor::ToggleStation);
        SetLuaGlobal(L, "ToggleStation");
        lua_pushdirectclosure(L, this, &TLevelEditor::IncrementLevel);
        SetLuaGlobal(L, "IncrementLevel");
        lua_pushdirectclosure(L, this, &TLevelEditor::IncrementRestaurant);
        SetLuaGlobal(L, "IncrementRestaurant");
        lua_pushdirectclosure(L, this, &TLevelEditor::IncrementLayout);
        SetLuaGlobal(L, "IncrementLayout");
        lua_pushdirectclosure(L, this, &TLevelEditor::IncrementDifficulty);
        SetLuaGlobal(L, "IncrementDifficulty");
        lua_pushdirectclosure(L, this, &TLevelEditor::SetupCustomers);
        SetLuaGlobal(L, "SetupCustomers");
        lua_pushdirectclosure(L, this, &TLevelEditor::RecordCustomers);
        SetLuaGlobal(L, "RecordCustomers");
        lua_pushdirectclosure(L, this, &TLevelEditor::SaveLevelData);
        SetLuaGlobal(L, "SaveLevelData");
        lua_pushdirectclosure(L, this, &TLevelEditor::GotoLevel);
        SetLuaGlobal(L, "GotoLevel");
        lua_pushdirectclosure(L, this, &TLevelEditor::ShowUI);
        SetLuaGlobal(L, "ShowUI");
    }
    // The world belongs to the editor and is deleted in the destructor. The kind of level manager
    // is fixed here, while Endless() asks the settings afresh elsewhere, so the game mode has to
    // stay the same as long as the editor lives.
    mWorld = new TGameData();
    bool endless = Endless();
    mWorld->mLevelManager =
        new TLevelManager(endless ? TLevelManager::kEndless : TLevelManager::kCareer);
    mWorld->mLevelManager->mWorld = mWorld;
    mHudBase = TTexture::Get(endless ? kEndlessHud : kStoryHud, 0);
    NewRestaurantScene();

    // The file and each element on the way down may be missing; the merge distance then stays 0
    // from the initialiser list.
    if (TFile::Exists(kGlobalConfigFile)) {
        TXmlNode config;
        config.ParseFile(kGlobalConfigFile);
        TXmlNode* root = config.GetChild("dataroot");
        TXmlNode* globals = root ? root->GetChild("globals") : nullptr;
        TXmlNode* distance = globals ? globals->GetChild("tablemergedistance") : nullptr;
        if (distance) {
            mTableMergeDistance = distance->GetContent().to_int();
        }
    }
}

// Saving comes first because it needs the level manager inside mWorld. With mWorld null
// afterwards, GetLevelManager returns null instead of reaching into a deleted world.
TLevelEditor::~TLevelEditor() {
    SaveLevelData();
    delete mWorld;
    mWorld = nullptr;
    mHudBase.reset();
}

// Replaces only the restaurant scene; tables, bars and stations stay as they are until InitLayout
// runs. mWorld is used unchecked and must already exist.
void TLevelEditor::NewRestaurantScene() {
    delete mWorld->mRestaurant;
    mWorld->mRestaurant = new TRestaurant();
    mWorld->mRestaurant->Initialize();
}

// Null means there is no world to edit. Entry points such as InitLevel and SaveLevelData test for
// it, while helpers such as FillLevelValues and RecordCareerValues count on their caller having
// done so.
TLevelManager* TLevelEditor::GetLevelManager() const {
    return mWorld ? mWorld->mLevelManager : nullptr;
}

// The buttons have to be looked up before InitLevel, because loading a level switches them on or
// off through the stored pointers. With the pointers still null those settings would be dropped
// silently.
void TLevelEditor::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    if (gSettings) {
        gSettings->SetCurrentLevel(0);
    }
    // Outside endless play the screen shows either the two career groups, for level mode 0, or the
    // bonus group, for the other modes.
    if (!Endless()) {
        bool regular = LevelMode() == 0;
        ShowWindow(GetChildWindow("careerlevelgroup", -1), regular);
        ShowWindow(GetChildWindow("careerlayoutgroup", -1), regular);
        ShowWindow(GetChildWindow("bonuslevelgroup", -1), !regular);
    }
    FindButton(mStationButtons[kFireplace], "fireplacestation");
    FindButton(mStationButtons[kDrink], "drinkstation");
    FindButton(mStationButtons[kSnack], "snackstation");
    FindButton(mStationButtons[kFlower], "flowerstation");
    FindButton(mStationButtons[kDessert], "dessertstation");
    FindButton(mStationButtons[kMop], "mop");
    FindButton(mStationButtons[kHighChair], "highchair");
    FindButton(mStationButtons[kPhone], "phone");
    FindButton(mStationButtons[kPodium], "podium");
    FindButton(mStationButtons[kBench], "bench");
    FindButton(mBarButtons[0], "bar1");
    FindButton(mBarButtons[1], "bar2");
    FindButton(mBarButtons[2], "bar3");
    // Two-player levels have no bars.
    if (LevelMode() == kMultiplayerLevels) {
        for (char const* name : {"bar1", "bar2", "bar3"}) {
            ShowWindow(GetChildWindow(name, -1), false);
        }
    }
    InitLevel();
    StartWindowAnimation(kAnimationMs, true, true, false);
}

// Each animation step asks for a redraw of the screen, so a switched station or bar shows up
// although ToggleStation requests no redraw itself.
bool TLevelEditor::OnTaskAnimate() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
    return true;
}

// Buttons and value windows.

void TLevelEditor::FindButton(TButton*& button, str name) {
    // Numbered buttons first; the plain name when there is no first one.
    button = nullptr;
    TWindow* first = GetChildWindow(str::getFormatted("%s%d", name.c_str(), 1), -1);
    if (first) {
        for (int i = 1; first; ++i) {
            button = GetCast<TButton>(GetChildWindow(str::getFormatted("%s%d", name.c_str(), i), -1));
            first = button;
        }
    } else {
        button = GetCast<TButton>(GetChildWindow(name, -1));
    }
    if (!button) {
        WriteDbg("Level editor: the screen has no button \"%s\"; it reads as off", name.c_str());
    }
}

// A missing button counts as off, and that carries through: its station is not drawn, and
// RecordLayoutInfo records the level as not having it.
bool TLevelEditor::ButtonOn(TButton* button) const { return button && button->IsOn(); }

void TLevelEditor::SetButton(TButton* button, bool on) {
    if (button) {
        button->SetOn(on);
    }
}

// Looks below the editor first and then in the top modal window, so that fields of a dialog opened
// over the editor are reached by name as well. If both have a window of that name, the editor's is
// used; if neither has one, the result is null.
TWindow* TLevelEditor::FindValueWindow(str const& name) {
    if (TWindow* below = GetChildWindow(name, -1)) {
        return below;
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindow* top = manager ? manager->GetTopModalWindow() : nullptr;
    return top ? top->GetChildWindow(name, -1) : nullptr;
}

// A window that is missing or is no text field gives the same empty string as an empty field, so
// callers cannot tell these cases apart.
str TLevelEditor::GetWindowText(str name) {
    TText* text = GetCast<TText>(FindValueWindow(name));
    return text ? text->GetText() : str("");
}

bool TLevelEditor::GetButtonVal(str name) {
    TButton* button = GetCast<TButton>(FindValueWindow(name));
    return button && button->IsOn();
}

void TLevelEditor::SetButtonVal(str name, bool on) {
    SetButton(GetCast<TButton>(FindValueWindow(name)), on);
}

namespace {

// Shows text in the named window: below the editor, else where the screen utilities look.
void Show(TLevelEditor* editor, str const& name, str const& text) {
    // The fallback is only for names that do not exist below the editor. A window that is found
    // but is no text field is left alone.
    TWindow* window = editor->GetChildWindow(name, -1);
    if (TText* field = TWindow::GetCast<TText>(window)) {
        field->SetText(text);
    } else if (!window) {
        UIUtilities::SetWindowText(name, text);
    }
}

}  // namespace

// Loading a level and filling its windows.

void TLevelEditor::InitLevel() {
    TLevelManager* levels = GetLevelManager();
    if (!levels) {
        return;
    }
    levels->SetupLevel();
    // The text is taken straight after loading, before any window value is recorded, and
    // SaveLevelData compares with it. Taken later it could already hold edits, and those would
    // then look unchanged and not be saved.
    mLevelTextAtLoad = levels->LevelAsStr();
    FillLevelValues();
    // Two-player levels bring their own layout number; in the other modes editing starts at layout
    // 0. InitLayout shows this number and RecordLayoutInfo records under it, so it is set before
    // either runs.
    mLayoutNumber = LevelMode() == kMultiplayerLevels ? levels->GetMPLevelLayout() : 0;
    InitLayout();
    if (LevelMode() == kMultiplayerLevels) {
        MatchRestaurantToLayout();
    }
}

// Counterpart of RecordCareerValues and RecordEndlessValues. The window names have to match those
// read there, or an edit in the field would not be recorded. The level manager is not tested here,
// so the caller must have done that.
void TLevelEditor::FillLevelValues() {
    TLevelManager* levels = GetLevelManager();
    int level = gSettings ? gSettings->GetCurrentLevel() : 0;
    str restaurant = gSettings ? gSettings->GetCurrentRestaurantName() : str("");
    if (!Endless()) {
        // Levels count from 0 in the settings and from 1 on the screen, so index 4 is shown as 5.
        Show(this, "levelval", Int(level + 1));
        Show(this, "careerrestaurantval", restaurant);
        Show(this, "goalval", Int(levels->GetCurrentGoal()));
        Show(this, "expertval", Int(levels->GetCurrentExpert()));
        // The penalty is shown with its sign turned: a stored -5 reads 5. RecordCareerValues
        // passes on the number as it stands in the field.
        Show(this, "leavepenaltyval", Int(-levels->mState.mLeavePenalty));
        Show(this, "snackchanceval", Int(levels->mState.mSnackChance));
        Show(this, "doodleval", levels->GetDoodle());
        Show(this, "layoutval", levels->GetLayoutName());
        return;
    }
    int stepMs = 0, shiftCustomers = 0;
    float start = 0, minimum = 0, decrease = 0;
    bool doubleUp = false;
    levels->GetLevelTuningInformation(&stepMs, &start, &minimum, &decrease, &shiftCustomers,
                                      &doubleUp);
    Show(this, "endlesslevelval", Int(level + 1));
    Show(this, "endlessrestaurantval", restaurant);
    Show(this, "endlessstarsval", Int(levels->mState.mStars));
    Show(this, "endlessstartdiffval", str::getFormatted("%f", double(start)));
    Show(this, "endlessmindiffval", str::getFormatted("%f", double(minimum)));
    Show(this, "endlesstimerval", Int(stepMs));
    Show(this, "endlessdiffdeltaval", str::getFormatted("%f", double(decrease)));
    Show(this, "numcustomersval", Int(shiftCustomers));
    SetButtonVal("twoatatime", doubleUp);
    // Among the endless-mode levels only two-player ones fill the snack chance, just as
    // RecordEndlessValues reads it back only for them.
    if (LevelMode() == kMultiplayerLevels) {
        Show(this, "snackchanceval", Int(levels->mState.mSnackChance));
    }
}

// The fields hold rounded text, and RecordShakeHandDash reads that text back. Recording therefore
// keeps two decimals, or one for the hand values: a hand life of 1.27 is shown as 1.3 and is
// recorded as 1.3 even if nobody touched the field.
void TLevelEditor::FillShakeHandDash() {
    TLevelManager* levels = GetLevelManager();
    float freq = 0, length = 0, spill = 0;
    levels->GetShakeValue(&freq, &length, &spill);
    Show(this, "shakespillval", str::getFormatted("%2.2f", double(spill)));
    Show(this, "shakelengthval", str::getFormatted("%2.2f", double(length)));
    Show(this, "shakefreqval", str::getFormatted("%2.2f", double(freq)));
    float life = 0, avail = 0;
    levels->Get4HandValue(&life, &avail);
    Show(this, "handavailval", str::getFormatted("%3.1f", double(avail)));
    Show(this, "handlifeval", str::getFormatted("%3.1f", double(life)));
    float power = 0, dashLength = 0, dashAvail = 0;
    levels->GetDashBarValue(&power, &dashLength, &dashAvail);
    Show(this, "dashbaravailval", str::getFormatted("%2.2f", double(dashAvail)));
    Show(this, "dashbarlengthval", str::getFormatted("%2.2f", double(dashLength)));
    Show(this, "dashbarval", str::getFormatted("%2.2f", double(power)));
}

void TLevelEditor::FillLayoutValues() {
    TLevelManager* levels = GetLevelManager();
    if (!Endless()) {
        SetButtonVal("flashlight", levels->GetFlashLight());
        int ai = levels->GetAIType();
        // Type 2 chooses ai_comp, 1 ai_coop and any other value ai_none. RecordCareerValues asks
        // the buttons in the same order, so ai_comp wins if several are on.
        SetButtonVal(ai == 2 ? "ai_comp" : ai == 1 ? "ai_coop" : "ai_none", true);
        SetButtonVal("startdirty", levels->GetStartDirty());
        SetButtonVal("mustcolor", levels->GetMustColorMatch());
        int type = levels->GetTableType();
        SetButtonVal("table_assigned", type == 1);
        SetButtonVal("table_open", type == 0);
    }
    FillShakeHandDash();
    if (LevelMode() == kMultiplayerLevels) {
        int shift = levels->GetMPShiftType();
        int type = levels->GetTableType();
        SetButtonVal("mpregularshift", shift == 0);
        SetButtonVal("mpendlessshift", shift == 1);
        SetButtonVal("mpassignedtables", type == 1);
        SetButtonVal("mpopenfloor", type == 0);
        // The two numbers run opposite ways: shift type 0, the regular shift, goes with
        // multiplayer mode 1, and any other shift type with mode 0. RecordEndlessValues keeps the
        // same pairing.
        if (gSettings) {
            gSettings->mMultiplayerMode = shift == 0 ? 1 : 0;
        }
    }
    TLevelLayout& layout = levels->GetLayout();
    Show(this, "gridrows", Int(layout.mRows));
    Show(this, "gridcols", Int(layout.mColumns));
    if (Endless() || LevelMode() == kMultiplayerLevels) {
        Show(this, "endlesslayoutnum", Int(mLayoutNumber));
    }
    RefreshDifficulty();
}

// The level's number becomes part of a string table key, so difficulty 1 shows the text stored
// under "mpdifficulty_1". Without a string table the field keeps its old text.
void TLevelEditor::RefreshDifficulty() {
    TLevelManager* levels = GetLevelManager();
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    if (!levels || !strings) {
        return;
    }
    str key = str::getFormatted("mpdifficulty_%d", levels->GetLevelDifficulty());
    Show(this, "mpdifficultyval", strings->GetString(key, "", "", "", "", ""));
}

// The layout and stations.

void TLevelEditor::RebuildStations() {
    // Makes every station afresh, also those the level does not have. Whether the level has a
    // station shows only in its button, which Draw tests, so switching one on or off needs no
    // rebuild. The buttons are set from the level's flags here, and RecordLayoutInfo copies them
    // back.
    TLevelManager& level = *GetLevelManager();
    TGameData& world = *mWorld;

    delete world.mDrinkStation;
    world.mDrinkStation = new TDrinkStation(Location(TRestaurantSettings::kDrinkStation));
    TDrinkStation::TDrinkStationState& drinks = world.mDrinkStation->mState;
    drinks.mEnabled = true;
    drinks.mReady = false;
    drinks.mRefreshTime = 0;
    drinks.mMoodPoints = 0;
    SetButton(mStationButtons[kDrink], level.mHasDrinkStation);

    delete world.mFireplaceStation;
    world.mFireplaceStation =
        new TFireplaceStation(Location(TRestaurantSettings::kFireplaceStation));
    world.mFireplaceStation->SetupStation(0, 0, 0, 0, 0);
    SetButton(mStationButtons[kFireplace], level.mHasFireplace);

    delete world.mDessertStation;
    world.mDessertStation = new TDessertStation(Location(TRestaurantSettings::kDessertStation));
    world.mDessertStation->mState.mEnabled = true;
    SetButton(mStationButtons[kDessert], level.mHasDessertStation);

    delete world.mSnackStation;
    world.mSnackStation = new TSnackStation(Location(TRestaurantSettings::kSnackStation));
    world.mSnackStation->mState.mEnabled = true;
    SetButton(mStationButtons[kSnack], level.mHasSnackStation);

    delete world.mFlowerStation;
    world.mFlowerStation = new TFlowerStation(Location(TRestaurantSettings::kFlowerStation));
    world.mFlowerStation->mState.mEnabled = true;
    SetButton(mStationButtons[kFlower], level.mHasFlowerStation);

    delete world.mHighChairStation;
    world.mHighChairStation = new THighChairStation();
    world.mHighChairStation->mState.mEnabled = true;
    SetButton(mStationButtons[kHighChair], level.mHasHighChairStation);

    delete world.mMopStation;
    world.mMopStation = new TMopStation();
    world.mMopStation->mState.mEnabled = true;
    SetButton(mStationButtons[kMop], level.mHasMopStation);

    delete world.mBench;
    world.mBench = new TBench();
    world.mBench->Enable(true, false);
    SetButton(mStationButtons[kBench], level.mHasBench);

    delete world.mPhoneStation;
    world.mPhoneStation = new TPhoneStation();
    world.mPhoneStation->mState.mEnabled = true;
    world.mPhoneStation->mState.mHelperDuration = TPhoneStation::kDefaultHelperSeconds;
    SetButton(mStationButtons[kPhone], level.mHasPhoneStation);

    delete world.mPodium;
    world.mPodium = new TPodium();
    world.mPodium->mState.mEnabled = true;
    SetButton(mStationButtons[kPodium], level.mHasPodium);
}

// Rebuilds tables, bars and stations from the level manager. Button changes that were not recorded
// are overwritten, because RebuildStations sets the buttons from the level's flags; a caller that
// wants to keep them has to record first.
void TLevelEditor::InitLayout() {
    TLevelManager* levels = GetLevelManager();
    if (!levels) {
        return;
    }
    // The drag state is dropped before the tables and bars are replaced, so that no drag goes on
    // with an object of the old layout.
    mDragging = false;
    mDragTable = nullptr;
    mDragBar = nullptr;
    mWorld->ClearLevelData();
    RebuildStations();
    str folder = gSettings ? gSettings->GetCurrentRestaurantFolder() : str("");
    levels->SetupTables(&mWorld->mTables, &mWorld->mBars, folder, nullptr);
    for (TTable* table : mWorld->mTables) {
        table->mState.mZoned = 1;
    }
    // Bars sit in fixed slots, slot 0 belonging to "bar1", and a slot may be null. The buttons are
    // all switched off first, so slots past the end of mBars read as off too. With bars in slots 0
    // and 2, "bar1" and "bar3" end up on.
    for (int i = 0; i < kNumBars; ++i) {
        SetButton(mBarButtons[i], false);
    }
    for (size_t slot = 0; slot < mWorld->mBars.size() && slot < size_t(kNumBars); ++slot) {
        if (mWorld->mBars[slot]) {
            SetButton(mBarButtons[slot], true);
        }
    }
    FillLayoutValues();
}

// Reverse of the button settings in RebuildStations. A station added there needs its line here as
// well, or a change of its button is lost when the layout is recorded.
void TLevelEditor::RecordLayoutInfo() {
    TLevelManager* levels = GetLevelManager();
    if (!levels) {
        return;
    }
    levels->mHasDrinkStation = ButtonOn(mStationButtons[kDrink]);
    levels->mHasFireplace = ButtonOn(mStationButtons[kFireplace]);
    levels->mHasSnackStation = ButtonOn(mStationButtons[kSnack]);
    levels->mHasDessertStation = ButtonOn(mStationButtons[kDessert]);
    levels->mHasMopStation = ButtonOn(mStationButtons[kMop]);
    levels->mHasHighChairStation = ButtonOn(mStationButtons[kHighChair]);
    levels->mHasPhoneStation = ButtonOn(mStationButtons[kPhone]);
    levels->mHasPodium = ButtonOn(mStationButtons[kPodium]);
    levels->mHasBench = ButtonOn(mStationButtons[kBench]);
    levels->mHasFlowerStation = ButtonOn(mStationButtons[kFlower]);
    levels->RecordLevelLayout(mLayoutNumber);
}

// Works from the button's state before the change: a button that reads on means the station or bar
// is to go, one that reads off means it is to come. The index matters only for bars and counts
// from 0, while the debug line counts them from 1.
void TLevelEditor::ToggleStation(int kind, int index) {
    TLevelManager* levels = GetLevelManager();
    if (!levels) {
        return;
    }
    // The kind comes from a script and indexes both the table of flags and mStationButtons, so it
    // is checked before either is used.
    if (kind < 0 || kind >= kNumStationKinds) {
        WriteDbg("Level editor: there is no station kind %d", kind);
        return;
    }
    if (kind != kBarKind) {
        // The table is indexed by station kind, so its order has to follow the enum, and a new
        // kind needs its entry at the matching place. For a null entry nothing is changed here.
        bool* flags[kNumStationKinds] = {
            &levels->mHasDrinkStation, &levels->mHasSnackStation, &levels->mHasDessertStation,
            &levels->mHasMopStation,   &levels->mHasHighChairStation, &levels->mHasPhoneStation,
            &levels->mHasPodium,       &levels->mHasBench,        nullptr,
            &levels->mHasFlowerStation, nullptr};
        // The fireplace's flag follows its button at the next recording.
        if (flags[kind]) {
            *flags[kind] = !ButtonOn(mStationButtons[kind]);
        }
        return;
    }
    if (index < 0 || index >= kNumBars) {
        WriteDbg("Level editor: there is no bar %d", index + 1);
        return;
    }
    std::vector<TBar*>& bars = mWorld->mBars;
    size_t slot = size_t(index);
    // The slot is set to null rather than erased, so that the bars after it keep their places and
    // their buttons.
    if (slot < bars.size() && ButtonOn(mBarButtons[index])) {
        delete bars[slot];
        bars[slot] = nullptr;
        return;
    }
    TVec2 place = Location(TRestaurantSettings::kBar);
    TLevelLayout& layout = levels->GetLayout();
    int row = 0, column = 0;
    // The settings give the bar's place as a point, which is turned into a grid cell. A negative
    // row or column is raised to 0, and GetBarLocation then places the eight-seat bar from that
    // cell, so a new bar starts on the grid.
    layout.PointToGrid(TPoint(int(place.x), int(place.y)), &row, &column, 0.0f);
    row = std::max(row, 0);
    column = std::max(column, 0);
    // The list grows just far enough, with null in the slots between: switching on the third bar
    // in an empty list gives three slots, the first two null.
    if (bars.size() <= slot) {
        bars.resize(slot + 1, nullptr);
    }
    int colours[kBarSeats];
    std::fill(colours, colours + kBarSeats, kGreyChair);
    // A slot can still hold a bar although its button reads off; that bar is deleted before the
    // new one takes its place.
    delete bars[slot];
    bars[slot] = new TBar(1, colours, layout.GetBarLocation(row, column, kBarSeats), false, nullptr);
}

// Recording.

void TLevelEditor::RecordShakeHandDash() {
    // The arguments follow the order of the getters in FillShakeHandDash, which differs from the
    // order in which that method shows the fields.
    TLevelManager* levels = GetLevelManager();
    levels->SetShakeValue(GetWindowText("shakefreqval").to_float(),
                          GetWindowText("shakelengthval").to_float(),
                          GetWindowText("shakespillval").to_float());
    levels->Set4HandValue(GetWindowText("handlifeval").to_float(),
                          GetWindowText("handavailval").to_float());
    levels->SetDashBarValue(GetWindowText("dashbarval").to_float(),
                            GetWindowText("dashbarlengthval").to_float(),
                            GetWindowText("dashbaravailval").to_float());
}

// Except for the restaurant's name, which comes from the settings, the values are taken from the
// windows. A missing field is therefore recorded from an empty text and does not keep the level's
// old value.
void TLevelEditor::RecordCareerValues() {
    TLevelManager* levels = GetLevelManager();
    str restaurant = gSettings ? gSettings->GetCurrentRestaurantName() : str("");
    levels->SetCurrentLevelDefinition(restaurant, GetWindowText("goalval").to_int(),
                                      GetWindowText("expertval").to_int(),
                                      GetWindowText("leavepenaltyval").to_int(),
                                      GetWindowText("snackchanceval").to_int(),
                                      GetWindowText("doodleval"));
    levels->SetFlashLight(GetButtonVal("flashlight"));
    levels->SetAIType(GetButtonVal("ai_comp") ? 2 : GetButtonVal("ai_coop") ? 1 : 0);
    levels->SetStartDirty(GetButtonVal("startdirty"));
    levels->SetMustColorMatch(GetButtonVal("mustcolor"));
    // With neither button on, the level's table type stays as it was. RecordEndlessValues differs:
    // there a button that is not on means type 0.
    if (GetButtonVal("table_assigned")) {
        levels->SetTableType(1);
    } else if (GetButtonVal("table_open")) {
        levels->SetTableType(0);
    }
    RecordShakeHandDash();
}

void TLevelEditor::RecordEndlessValues() {
    TLevelManager* levels = GetLevelManager();
    bool doubleUp = GetButtonVal("twoatatime");
    int stars = GetWindowText("endlessstarsval").to_int();
    int stepMs = GetWindowText("endlesstimerval").to_int();
    float start = GetWindowText("endlessstartdiffval").to_float();
    float minimum = GetWindowText("endlessmindiffval").to_float();
    float decrease = GetWindowText("endlessdiffdeltaval").to_float();
    int shiftCustomers = GetWindowText("numcustomersval").to_int();
    if (LevelMode() == kMultiplayerLevels) {
        // Only the regular shift's button is read. If it is off or missing, the level becomes an
        // endless shift, whatever "mpendlessshift" shows.
        bool regular = GetButtonVal("mpregularshift");
        levels->SetMPShiftType(regular ? 0 : 1);
        if (gSettings) {
            gSettings->mMultiplayerMode = regular ? 1 : 0;
        }
        levels->SetTableType(GetButtonVal("mpassignedtables") ? 1 : 0);
        RecordShakeHandDash();
        levels->SetLevelSnackChance(GetWindowText("snackchanceval").to_int());
    }
    levels->SetEndlessLevelDefinition(stars, stepMs, start, minimum, decrease, shiftCustomers,
                                      doubleUp);
}

// The layout is recorded in every mode, then the values of the mode in play. Edits in the text
// fields exist only in the windows until this runs, so it has to come before the level is
// compared, saved or left. The customer schedule is not included; RecordCustomers records that.
void TLevelEditor::RecordLevelInfo() {
    if (!GetLevelManager()) {
        return;
    }
    RecordLayoutInfo();
    if (Endless()) {
        RecordEndlessValues();
    } else {
        RecordCareerValues();
    }
}

// The schedule.

void TLevelEditor::SetupCustomers() {
    TLevelManager* levels = GetLevelManager();
    if (!levels) {
        return;
    }
    // Endless play describes its customers as sections, each with a goal, a gap and weighted
    // candidates. The other modes use a fixed number of single groups, so "timeval" holds a
    // section's gap in one case and a group's time in the other.
    if (Endless()) {
        for (int s = 0; s < kNumSections; ++s) {
            int goal = 0, gap = 0;
            levels->GetSectionInfo(s, &goal, &gap);
            Show(this, str::getFormatted("timeval%d", s), Int(gap));
            Show(this, str::getFormatted("goalval%d", s), Int(goal));
            // Candidates are lettered from "a" and sections numbered from 0, so candidate 1 of
            // section 2 uses "typeval_b2" and "freqval_b2". RecordCustomers builds the same names.
            for (int c = 0; c < kNumCandidates; ++c) {
                str type;
                int weight = 0;
                levels->GetPartyInfo(s, c, &type, &weight);
                Show(this, str::getFormatted("typeval_%c%d", 'a' + c, s), type);
                Show(this, str::getFormatted("freqval_%c%d", 'a' + c, s), Int(weight));
            }
        }
        return;
    }
    for (int i = 0; i < kNumGroups; ++i) {
        // Reservations count from 0 in the level and from 1 on the screen, and a negative one
        // means none: 0 is shown as "1", 4 as "5" and -1 as an empty field.
        int reservation = levels->GetGroupReservation(i);
        Show(this, str::getFormatted("timeval%d", i), Int(levels->GetGroupTime(i)));
        Show(this, str::getFormatted("defval%d", i), levels->GetGroupDef(i));
        Show(this, str::getFormatted("reserval%d", i),
             reservation < 0 ? str("") : Int(reservation + 1));
        Show(this, str::getFormatted("typeval%d", i), levels->GetGroupType(i));
    }
}

// Run this only while the schedule's fields are on the screen. It reads every field without asking
// whether it exists, and a missing one gives an empty text that replaces the level's entry. The
// result goes to the level manager only; a file is written by SaveLevelData.
void TLevelEditor::RecordCustomers() {
    TLevelManager* levels = GetLevelManager();
    if (!levels) {
        return;
    }
    if (Endless()) {
        for (int s = 0; s < kNumSections; ++s) {
            levels->SetSectionInfo(s, GetWindowText(str::getFormatted("goalval%d", s)).to_int(),
                                   GetWindowText(str::getFormatted("timeval%d", s)).to_int());
            for (int c = 0; c < kNumCandidates; ++c) {
                levels->SetPartyInfo(
                    s, c, GetWindowText(str::getFormatted("typeval_%c%d", 'a' + c, s)),
                    GetWindowText(str::getFormatted("freqval_%c%d", 'a' + c, s)).to_int());
            }
        }
        return;
    }
    for (int i = 0; i < kNumGroups; ++i) {
        // Undoes the shift made in SetupCustomers: "3" is recorded as 2 and an empty field as -1.
        str reservation = GetWindowText(str::getFormatted("reserval%d", i));
        levels->SetGroupDefinition(i, GetWindowText(str::getFormatted("timeval%d", i)).to_int(),
                                   reservation.length() == 0 ? -1 : reservation.to_int() - 1,
                                   GetWindowText(str::getFormatted("defval%d", i)),
                                   GetWindowText(str::getFormatted("typeval%d", i)));
    }
}

// Moving between levels and restaurants.

int TLevelEditor::SteppedLevel(int index, long long count) {
    // Endless play steps through three levels; in the other modes the current restaurant decides
    // how many there are. A count of 0 returns level 0 before the modulo below could divide by it.
    long long levels = kNumDifficulties;
    if (!Endless()) {
        str restaurant = gSettings ? gSettings->GetCurrentRestaurantName() : str("");
        levels = gSettings ? gSettings->GetNumLevelsInRestaurant(restaurant) : 0;
    }
    if (levels <= 0) {
        return 0;
    }
    // The step is reduced before the index is added, and a negative remainder is lifted back into
    // range. With 10 levels, index 8 and step 5 give 13 % 10 = 3, while index 0 and step -1 give
    // -1 and then 9.
    long long moved = (index + count % levels) % levels;
    return int(moved < 0 ? moved + levels : moved);
}

void TLevelEditor::IncrementLevel(int step, bool unused) {
    (void)unused;
    if (!gSettings || !GetLevelManager()) {
        return;
    }
    // Edits are recorded and saved while the settings still name the old level, because
    // LevelFileName builds the file's name from them. If the level were changed first, the old
    // level's values would go to the new level's file.
    RecordLevelInfo();
    SaveLevelData();
    gSettings->SetCurrentLevel(SteppedLevel(gSettings->GetCurrentLevel(), step));
    InitLevel();
}

void TLevelEditor::GotoLevel() {
    if (!gSettings || !GetLevelManager()) {
        return;
    }
    // The number is read while the old level's windows still stand, and is kept as a long long so
    // that the subtraction below cannot overflow even for the smallest int.
    long long number = GetWindowText("gotolevelval").to_int();
    RecordLevelInfo();
    SaveLevelData();
    str before = gSettings->GetCurrentRestaurantName();
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    gSettings->SetCurrentRestaurantByName(catalogue->GetTutorialRestaurantName());
    gSettings->SetCurrentLevel(0);
    // The scene follows the restaurant, so that the floor is drawn where its tables are.
    if (gSettings->GetCurrentRestaurantName() != before) {
        NewRestaurantScene();
    }
    gSettings->SetCurrentLevel(SteppedLevel(0, number - 2));
    InitLevel();
}

// In level mode 0 the level is saved before the step and loaded anew after it. In the other modes
// the values are recorded and the scene changes, but the loaded level stays.
void TLevelEditor::IncrementRestaurant(int step) {
    if (!gSettings || !GetLevelManager()) {
        return;
    }
    RecordLevelInfo();
    bool regular = LevelMode() == 0;
    if (regular) {
        SaveLevelData();
    }
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    // The entry named kMyDinerName is left out of the count, because the stepping loop below
    // passes over it as well. The two have to agree, or the modulo would give a wrong number of
    // steps.
    long long count = 0;
    for (TRestaurantSetup* entry : catalogue->mRestaurants) {
        if (entry->mName != TSettings::kMyDinerName) {
            ++count;
        }
    }
    str name = gSettings->GetCurrentRestaurantName();
    // With a count of 0 the modulo below would divide by zero, and the inner loop would have no
    // name to stop at.
    if (count == 0 || !catalogue->RestaurantExists(name)) {
        WriteDbg("Level editor: no restaurant to step to from \"%s\"", name.c_str());
        return;
    }
    // Forward steps modulo the restaurants reach the same entry as the steps given.
    long long forward = ((step % count) + count) % count;
    // With 5 restaurants a step of -1 becomes (-1 + 5) % 5 = 4 steps forward, and a step of 7
    // becomes 2. A step of 0 keeps the current name.
    for (long long i = 0; i < forward; ++i) {
        do {
            name = catalogue->GetNextRestaurantName(name, true);
        } while (name == TSettings::kMyDinerName);
    }
    // The settings have to name the new restaurant before the scene is made, because the scene
    // follows them.
    gSettings->SetCurrentRestaurantByName(name);
    NewRestaurantScene();
    Show(this, "restaurantval", name);
    if (regular) {
        InitLevel();
    }
}

// A step past either end lands on the opposite end, however far it goes: from 2 a step of 1 or of
// 2 gives 0, and from 0 a step of -1 or of -2 gives 2. Only the level manager and the shown text
// change; nothing is saved here.
void TLevelEditor::IncrementDifficulty(int step) {
    TLevelManager* levels = GetLevelManager();
    if (!levels) {
        return;
    }
    long long d = (long long)levels->GetLevelDifficulty() + step;
    if (d < 0) {
        d = kNumDifficulties - 1;
    } else if (d >= kNumDifficulties) {
        d = 0;
    }
    levels->SetLevelDifficulty(int(d));
    RefreshDifficulty();
}

// Turns the window's enabled flag over, so the calling script need not know whether the window is
// showing.
void TLevelEditor::ShowUI() {
    TWindow* ui = GetChildWindow("uiwindow", -1);
    if (!ui) {
        return;
    }
    ShowWindow(ui, (ui->GetFlags() & kWindowEnabled) == 0);
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

// Saving.

str TLevelEditor::LevelFileName() {
    // An empty name tells SaveLevelData that there is no file to write. That happens without
    // settings, for a restaurant the catalogue does not know and for the mode combinations ruled
    // out below.
    if (!gSettings) {
        return "";
    }
    int mode = LevelMode();
    if (Endless() && mode == kMultiplayerLevels) {
        // As an example, "downloads/p/levels/a.xml" first becomes
        // "assets/downloads/p/levels/a.xml_loc" and then "downloadpacks/p/levels/a.xml_loc". A
        // path that contains "/_default/" keeps its place below "assets/".
        str name = gSettings->mOneOffLevelName + "_loc";
        if (name.find("assets/") != 0) {
            name = "assets/" + name;
        }
        // A download pack's levels go to the pack's writable copy.
        if (name.find("/_default/") < 0) {
            name.replace("assets/downloads", "downloadpacks");
        }
        return name;
    }
    // What is left after this test is level mode 0 in endless play, and the career and expert
    // levels outside it.
    if (mode == kMultiplayerLevels || (Endless() && mode != 0)) {
        return "";
    }
    TRestaurantSetup* entry =
        TRestaurantInfo::GetInstance()->GetRestaurant(gSettings->GetCurrentRestaurantName());
    if (!entry) {
        return "";
    }
    if (Endless()) {
        return entry->mWriteFolder + "levels/endless.xml_loc";
    }
    if (mode == 1) {
        return entry->mWriteFolder + "levels/expertlevel.xml_loc";
    }
    // File numbers count from 1 and have at least three digits, so level index 6 goes to
    // "levels/level_007.xml_loc".
    return entry->mWriteFolder +
           str::getFormatted("levels/level_%03d.xml_loc", gSettings->GetCurrentLevel() + 1);
}

// Records the windows and then compares the level's text with the one kept by InitLevel. An
// unchanged level leaves both its file and the preloaded levels alone. The destructor calls this
// too, so leaving the editor saves without being asked.
void TLevelEditor::SaveLevelData() {
    TLevelManager* levels = GetLevelManager();
    if (!gSettings || !levels) {
        return;
    }
    RecordLevelInfo();
    str text = levels->LevelAsStr();
    if (text == mLevelTextAtLoad) {
        return;
    }
    str file = LevelFileName();
    if (file.length() > 0) {
        levels->SaveLevelDefinition(file, false);
    }
    // The preloaded levels were read before this save, so they are released and loaded again.
    // PreLoadLevels works in steps and is called until it returns false.
    TChooseGameType::ReleaseLevels();
    while (TChooseGameType::PreLoadLevels()) {
    }
}

// Drawing.

void TLevelEditor::Draw() {
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer || !mWorld) {
        return;
    }
    bool began = renderer->Begin2d();
    TGameData& world = *mWorld;
    // What is drawn later lies on top: the restaurant with its counter and overlay, then the
    // stations, the tables, the bars, what DrawMergeTables adds and finally the HUD picture.
    if (world.mRestaurant) {
        world.mRestaurant->Draw(false, true);
        world.mRestaurant->DrawCounter();
        world.mRestaurant->DrawOverlay();
    }
    // The station objects exist whether or not the level has them, so the button decides. It is
    // read at each drawing, which makes a switched station appear or vanish with the next redraw.
    auto on = [this](int kind) { return ButtonOn(mStationButtons[kind]); };
    if (world.mFireplaceStation && on(kFireplace)) {
        world.mFireplaceStation->Draw();
    }
    if (world.mDrinkStation && on(kDrink)) {
        world.mDrinkStation->Draw();
    }
    if (world.mDessertStation && on(kDessert)) {
        world.mDessertStation->Draw();
    }
    if (world.mSnackStation && on(kSnack)) {
        world.mSnackStation->Draw();
    }
    if (world.mFlowerStation && on(kFlower)) {
        world.mFlowerStation->Draw();
    }
    if (world.mHighChairStation && on(kHighChair)) {
        world.mHighChairStation->Draw();
    }
    if (world.mMopStation && on(kMop)) {
        world.mMopStation->Draw();
    }
    if (world.mBench && on(kBench)) {
        world.mBench->Draw();
    }
    if (world.mPhoneStation && on(kPhone)) {
        world.mPhoneStation->Draw();
    }
    if (world.mPodium && on(kPodium)) {
        world.mPodium->Draw();
    }
    for (TTable* table : world.mTables) {
        table->Draw();
    }
    // A slot is null where a bar was switched off or was skipped when the list grew.
    for (TBar* bar : world.mBars) {
        if (bar) {
            bar->Draw();
        }
    }
    DrawMergeTables();
    if (mHudBase) {
        // The y value is that of the picture's middle: one 100 high is drawn at 550, so its lower
        // edge meets 600, and x 400 centres it on a width of 800.
        mHudBase->DrawSprite(400.0f, 600.0f - float(mHudBase->GetHeight()) / 2.0f, 1.0f, 1.0f,
                             0.0f, 0);
    }
    // Only a 2D pass that was begun here is ended here; one that was already running is left to
    // whoever began it.
    if (began) {
        renderer->End2d();
    }
}
