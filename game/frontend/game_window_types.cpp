/*
 * Keeps one table that pairs the window type names used by the scripts with the functions that
 * yield their class ids, and feeds that table to the window manager. GameWindowTypes builds it on
 * the first call and hands out the same table afterwards; RegisterGameWindowTypes walks it from
 * top to bottom, so the order of the rows is the order of registration. The window manager has to
 * exist before the walk, and the engine's own types have to be registered already, because a row
 * here takes over an engine name.
 */
#include "frontend/game_window_types.h"

#include "editors/diner_creator.h"
#include "editors/level_editor.h"
#include "editors/my_diner_editor.h"
#include "editors/my_diner_window.h"
#include "frontend/anim_window.h"
#include "frontend/auto_fit_text.h"
#include "frontend/choose_restaurant.h"
#include "frontend/choose_player.h"
#include "frontend/credits.h"
#include "frontend/delayed_popup.h"
#include "frontend/download_dialog.h"
#include "frontend/fading_window.h"
#include "frontend/link_text.h"
#include "frontend/main_menu.h"
#include "frontend/moving_window.h"
#include "frontend/options_window.h"
#include "frontend/pop_through_image.h"
#include "frontend/preloader.h"
#include "frontend/screen_fade.h"
#include "frontend/text_drop_button.h"
#include "frontend/text_edit_extra.h"
#include "frontend/waiter_creator.h"
#include "frontend/yozs_closet.h"
#include "levels/career_choice_button.h"
#include "levels/locked_levels.h"
#include "levels/upgrade_picker.h"
#include "multiplayer/chat_window.h"
#include "multiplayer/mp_loader.h"
#include "online/hiscore_window.h"
#include "people/yoz_window.h"
#include "play/game.h"
#include "play/game_layers.h"
#include "play/game_ui.h"
#include "play/level_intro.h"
#include "play/level_over.h"
#include "play/mouse_shield.h"
#include "ui/window_manager.h"

// The rows hold the address of each ClassId function, so building the table calls none of them. A
// row with two entries, such as "GameWindow", leaves registerGroup null through its default
// initializer; "LevelEditor" is the one row that fills it.
std::vector<TGameWindowType> const& GameWindowTypes() {
    // Every type of the game, in its fixed registration order.
    static std::vector<TGameWindowType> const sTypes = {
        {"GameWindow", &TGame::ClassId},
        {"MPLoader", &TMPLoader::ClassId},
        {"MouseShield", &TMouseShield::ClassId},
        {"GameUILayer", &TGameUILayer::ClassId},
        {"GamePostUILayer", &TGamePostUILayer::ClassId},
        {"GameUI", &TGameUI::ClassId},
        {"LockedLevels", &TLockedLevels::ClassId},
        {"PreLoader", &TPreLoader::ClassId},
        {"ScreenFade", &TScreenFade::ClassId},
        {"TimedFade", &TTimedFade::ClassId},
        {"Doodle", &TLevelIntroDoodle::ClassId},
        {"AnimWindow", &TAnimWindow::ClassId},
        {"CustomerAnimationWindow", &TCustomerAnimationWindow::ClassId},
        {"YozWindow", &TYozWindow::ClassId},
        {"MyDinerWindow", &TMyDinerWindow::ClassId},
        {"MyDinerEditor", &TMyDinerEditor::ClassId},
        {"DinerCreator", &TDinerCreator::ClassId},
        {"YozsCloset", &TYozsCloset::ClassId},
        {"ClosetLoader", &TClosetLoader::ClassId},
        {"WaiterCreator", &TWaiterCreator::ClassId},
        {"LinkText", &TLinkText::ClassId},
        {"MovingWindow", &TMovingWindow::ClassId},
        {"FadingWindow", &TFadingWindow::ClassId},
        {"TextDropButton", &TTextDropButton::ClassId},
        {"AutoFitText", &TAutoFitText::ClassId},
        {"CareerChoiceButton", &TCareerChoiceButton::ClassId},
        {"ChatWindow", &TChatWindow::ClassId},
        {"UGCDinerLauncher", &TUGCDinerLauncher::ClassId},
        {"DownloadDialog", &TDownloadDialog::ClassId},
        {"LevelEditor", &TLevelEditor::ClassId, &TLevelEditor::Register},
        {"HiscoreWindow", &THiscore::ClassId},
        {"ChoosePlayerWindow", &TChoosePlayer::ClassId},
        {"CreditsWindow", &TCredits::ClassId},
        {"EnterNameWindow", &TEnterName::ClassId},
        {"LevelIntro", &TLevelIntro::ClassId},
        {"LevelOver", &TLevelOver::ClassId},
        {"ChooseRestaurant", &TChooseRestaurant::ClassId},
        {"UpgradePicker", &TUpgradePicker::ClassId},
        {"MainMenu", &TMainMenu::ClassId},
        {"OptionsWindow", &TOptions::ClassId},
        // After the engine's own "TextEdit", which the window script registered: this one
        // replaces it.
        {"TextEdit", &TTextEditExtra::ClassId},
        {"DelayedPopup", &TDelayedPopup::ClassId},
        {"PopThroughBitmap", &TPopThroughImage::ClassId},
    };
    return sTypes;
}

// Without a window manager nothing is registered and nothing is remembered for later, so a call
// that came too early has to be repeated.
void RegisterGameWindowTypes() {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager) {
        return;
    }
    for (TGameWindowType const& row : GameWindowTypes()) {
        // A group row bypasses AddWindowType here: for "LevelEditor" the loop calls
        // TLevelEditor::Register and uses neither the row's name nor its classId.
        if (row.registerGroup) {
            row.registerGroup();
        } else {
            // The id is fetched only now. For "LinkText" the first ClassId call draws an id for
            // its factory and keeps it in a static, so later calls return the same number.
            manager->AddWindowType(row.name, row.classId());
        }
    }
}
