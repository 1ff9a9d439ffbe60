// The game's window types as scripts see them after RegisterGameWindowTypes, and the mouse
// shield that one of them makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editors/customer_editor.h"
#include "editors/editor_lists.h"
#include "editors/fill_window.h"
#include "editors/level_editor.h"
#include "editors/restaurant_picker.h"
#include "frontend/anim_window.h"
#include "frontend/auto_fit_text.h"
#include "frontend/choose_player.h"
#include "frontend/delayed_popup.h"
#include "frontend/download_dialog.h"
#include "frontend/fading_window.h"
#include "frontend/game_window_types.h"
#include "frontend/link_text.h"
#include "frontend/main_menu.h"
#include "frontend/moving_window.h"
#include "frontend/pop_through_image.h"
#include "frontend/text_drop_button.h"
#include "frontend/text_edit_extra.h"
#include "levels/career_choice_button.h"
#include "online/hiscore_window.h"
#include "play/mouse_shield.h"
#include "ui/window_fixture.h"

namespace {

// Registers the game's window types and checks the result from both sides: the C++ table of rows,
// and the windows a script gets when it names a type. The first test compares the table with the
// fixed order, calls the registration, looks up the class ids through the script and then builds
// one dialog from the type names. The second test puts a mouse shield in front of a recording
// probe and sends it mouse events. Registration must come before any script that names the types,
// so both tests call it before their dialogs are made.
class GameTypesTest : public qztest::WindowTest {};

// Every type of the game in its fixed registration order; the game's table holds those whose
// classes exist.
std::vector<std::string> const kFullOrder = {
    "GameWindow", "MPLoader", "MouseShield", "GameUILayer", "GamePostUILayer", "GameUI",
    "LockedLevels", "PreLoader", "ScreenFade", "TimedFade", "Doodle", "AnimWindow",
    "CustomerAnimationWindow", "YozWindow", "MyDinerWindow", "MyDinerEditor", "DinerCreator",
    "YozsCloset", "ClosetLoader", "WaiterCreator", "LinkText", "MovingWindow", "FadingWindow",
    "TextDropButton", "AutoFitText", "CareerChoiceButton", "ChatWindow", "UGCDinerLauncher",
    "DownloadDialog", "LevelEditor", "HiscoreWindow", "ChoosePlayerWindow", "CreditsWindow", "EnterNameWindow",
    "LevelIntro", "LevelOver", "ChooseRestaurant", "UpgradePicker", "MainMenu", "OptionsWindow",
    "TextEdit", "DelayedPopup", "PopThroughBitmap"};

// Works in stages: the table's names alone, then the ids known to the script after registration,
// then the level-pack functions, and last real windows made by name. The stages share one window
// manager and one Lua state.
TEST_F(GameTypesTest, TheTypesAreRegisteredInTheirOrderEachToItsClass) {
    std::vector<std::string> names;
    for (TGameWindowType const& row : GameWindowTypes()) {
        names.push_back(row.name);
    }
    // The table follows the fixed order: each name comes after the one before it.
    size_t at = 0;
    // The search starts just behind the last match, so a name that comes too early, twice or not
    // in the list is not found. For example "GameWindow" matches at 0 and sets at to 1; a second
    // "GameWindow" would then be searched from "MPLoader" on and fail. ASSERT stops the test
    // there, because at could not be computed from an end iterator.
    for (std::string const& name : names) {
        auto found = std::find(kFullOrder.begin() + long(at), kFullOrder.end(), name);
        ASSERT_NE(found, kFullOrder.end()) << name << " is out of order or unknown";
        at = size_t(found - kFullOrder.begin()) + 1;
    }
    // The order check above accepts gaps, since a missing row merely makes the search skip
    // further. This list closes that hole: a row dropped from the table fails here by name. A new
    // type has to be added to both lists.
    for (char const* name :
         {"GameWindow", "MPLoader", "MouseShield", "GameUILayer", "GamePostUILayer", "GameUI",
          "LockedLevels", "PreLoader",
          "ScreenFade", "TimedFade", "Doodle", "AnimWindow", "CustomerAnimationWindow",
          "YozWindow", "MyDinerWindow", "MyDinerEditor", "DinerCreator", "YozsCloset", "ClosetLoader", "WaiterCreator", "LinkText", "MovingWindow",
          "FadingWindow",
          "TextDropButton", "AutoFitText", "CareerChoiceButton", "ChatWindow", "UGCDinerLauncher",
          "DownloadDialog", "LevelEditor", "HiscoreWindow", "ChoosePlayerWindow", "CreditsWindow", "EnterNameWindow",
          "LevelIntro", "LevelOver", "ChooseRestaurant", "UpgradePicker", "MainMenu", "OptionsWindow",
          "TextEdit", "DelayedPopup", "PopThroughBitmap"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }

    // Both statics get values that differ from what the script reads below, so the "_default|"
    // expected there cannot be left over from an earlier state. They must be set before the
    // registration; set after it, they would overwrite what is being checked.
    TLevelEditor::mLevelPack = "";
    TLevelEditor::mLevelPackRestaurant = "x";
    RegisterGameWindowTypes();
    // The row holds a function for the class id, not the id itself, so it is called here and
    // compared with what the script has stored under the row's name.
    for (TGameWindowType const& row : GameWindowTypes()) {
        EXPECT_EQ(Script()->GetWindowType(row.name), row.classId()) << row.name;
    }
    // The editors' row registers their six types and the four level-pack functions.
    int const editorTypes[] = {TCustomerWindow::ClassId(), TLevelNameWindow::ClassId(),
                               TLevelEditor::ClassId(), TFillWindow::ClassId(),
                               TCustomerEditor::ClassId(),
                               TLevelEditorRestaurantPicker::ClassId()};
    // Runs parallel to editorTypes: entry i of both arrays belongs together, and the loop's count
    // of 6 must grow with them.
    char const* const editorNames[] = {"CustomerWindow", "LevelNameWindow", "LevelEditor",
                                       "FillWindow", "CustomerEditor",
                                       "LevelEditorRestaurantPicker"};
    for (int i = 0; i < 6; ++i) {
        // Without this check an id of 0 on both sides would compare equal and hide a class that
        // has no id.
        EXPECT_NE(editorTypes[i], 0) << editorNames[i];
        EXPECT_EQ(Script()->GetWindowType(editorNames[i]), editorTypes[i]) << editorNames[i];
    }
    TModalWindow* packs = Push("packs", 0, 0, 200, 200);
    // The getters run before the setters in the same chunk, so gPack holds the state left by the
    // registration. The result goes into a Lua global because it is read back through the Lua
    // state afterwards.
    mManager->DoLuaString(packs,
                          "gPack = GetCurrentLevelPack() .. '|' .. GetCurrentLevelPackRestaurant(); "
                          "SetCurrentLevelPack('mine'); SetCurrentLevelPackRestaurant('zoo')");
    lua_State* L = Script()->GetState();
    lua_getglobal(L, "gPack");
    char const* pack = lua_tostring(L, -1);
    EXPECT_EQ(std::string(pack ? pack : "<none>"), "_default|");
    lua_pop(L, 1);
    // The setters called by the script write straight to the editor's static members, which C++
    // code reads without going through Lua.
    EXPECT_EQ(std::string(TLevelEditor::mLevelPack.c_str()), "mine");
    EXPECT_EQ(std::string(TLevelEditor::mLevelPackRestaurant.c_str()), "zoo");
    // Scripts make the game's own classes by these names.
    TModalWindow* modal = Push("types", 0, 0, 200, 200);
    // One dialog makes a window of many types at once, and the name given to each is the key for
    // the lookups below. A single unknown type name would break the whole script, and with it the
    // lookups that follow.
    mManager->DoLuaString(modal,
                          "MakeDialog({ LinkText({ name = 'link', label = 'a', w = 50, h = 20 }), "
                          "PopThroughBitmap({ name = 'pop' }), AnimWindow({ name = 'anim' }), "
                          "CustomerAnimationWindow({ name = 'customer' }), "
                          "AutoFitText({ name = 'fit', label = 'a', w = 50, h = 20 }), "
                          "DownloadDialog({ name = 'download' }), "
                          "TextEdit({ name = 'edit', w = 50, h = 20 }), "
                          "DelayedPopup({ name = 'later' }), MovingWindow({ name = 'slide' }), "
                          "FadingWindow({ name = 'fade' }), TextDropButton({ name = 'drop' }), "
                          "CareerChoiceButton({ name = 'offer' }), "
                          "HiscoreWindow({ name = 'hiscores' }), "
                          "ChoosePlayerWindow({ name = 'players' }), "
                          "EnterNameWindow({ name = 'entername' }), "
                          "MainMenu({ name = 'menu' }) })");
    EXPECT_NE(TWindow::GetCast<TLinkText>(modal->GetChildWindow("link", -1)), nullptr);
    EXPECT_NE(TWindow::GetCast<TPopThroughImage>(modal->GetChildWindow("pop", -1)), nullptr);
    EXPECT_NE(TWindow::GetCast<TAnimWindow>(modal->GetChildWindow("anim", -1)), nullptr);
    EXPECT_NE(TWindow::GetCast<TCustomerAnimationWindow>(modal->GetChildWindow("customer", -1)),
              nullptr);
    EXPECT_NE(TWindow::GetCast<TAutoFitText>(modal->GetChildWindow("fit", -1)), nullptr);
    EXPECT_NE(TWindow::GetCast<TDownloadDialog>(modal->GetChildWindow("download", -1)), nullptr);
    // The game's field replaces the engine's under its name.
    EXPECT_NE(TWindow::GetCast<TTextEditExtra>(modal->GetChildWindow("edit", -1)), nullptr);
    EXPECT_NE(TWindow::GetCast<TDelayedPopup>(modal->GetChildWindow("later", -1)), nullptr);
    EXPECT_NE(TWindow::GetCast<TMovingWindow>(modal->GetChildWindow("slide", -1)), nullptr);
    EXPECT_NE(TWindow::GetCast<TFadingWindow>(modal->GetChildWindow("fade", -1)), nullptr);
    // The same window is cast twice: it has to be a text drop button and must not be a career
    // choice button. The second cast shows that the two names lead to different classes, which a
    // successful first cast alone would not prove.
    TWindow* drop = modal->GetChildWindow("drop", -1);
    EXPECT_NE(TWindow::GetCast<TTextDropButton>(drop), nullptr);
    EXPECT_EQ(TWindow::GetCast<TCareerChoiceButton>(drop), nullptr);
    EXPECT_NE(TWindow::GetCast<TCareerChoiceButton>(modal->GetChildWindow("offer", -1)), nullptr);
    EXPECT_NE(TWindow::GetCast<THiscore>(modal->GetChildWindow("hiscores", -1)), nullptr);
    EXPECT_NE(TWindow::GetCast<TChoosePlayer>(modal->GetChildWindow("players", -1)), nullptr);
    EXPECT_NE(TWindow::GetCast<TEnterName>(modal->GetChildWindow("entername", -1)), nullptr);
    EXPECT_NE(TWindow::GetCast<TMainMenu>(modal->GetChildWindow("menu", -1)), nullptr);
}

TEST_F(GameTypesTest, AMouseShieldSwallowsTheMouseOverWhatIsBehind) {
    RegisterGameWindowTypes();
    qztest::TModalProbe* modal = Push("game", 0, 0, 200, 200);
    qztest::TProbe* behind = Child(modal, "behind", 0, 0, 200, 200);
    // The probe takes the three mouse events sent below, so its silence has to come from the
    // shield in front of it.
    behind->mHandles = {TEvent::kMouseDown, TEvent::kMouseUp, TEvent::kMouseMove};
    // The shield covers 100 by 100 of a 200 by 200 window, so the point 50,50 lies on it and
    // 150,150 beside it. It is made after the probe, which puts it in front.
    mManager->DoLuaString(modal,
                          "MakeDialog({ MouseShield({ name = 'shield', w = 100, h = 100 }) })");
    ASSERT_NE(TWindow::GetCast<TMouseShield>(modal->GetChildWindow("shield", -1)), nullptr);
    // Drops what was recorded during the set-up, so the loop below sees only the lines of the
    // three events.
    Take();
    Send(TEvent::kMouseMove, 50, 50);
    Send(TEvent::kMouseDown, 50, 50);
    Send(TEvent::kMouseUp, 50, 50);
    // Looks for the probe's name anywhere in a line, so an event of any kind that reaches it
    // fails. An empty record passes, which is why the press beside the shield is needed as a
    // counter-check.
    for (std::string const& line : Take()) {
        EXPECT_EQ(line.find("behind"), std::string::npos) << line;
    }
    // Beside the shield the window behind gets the press.
    Send(TEvent::kMouseDown, 150, 150);
    // Other windows may record lines of their own, so one exact match among them is enough. It
    // also proves that the probe was able to receive events during the first part.
    bool reached = false;
    for (std::string const& line : Take()) {
        reached = reached || line == "behind down 150,150";
    }
    EXPECT_TRUE(reached);
}

}  // namespace
