#include "frontend/game_window_types.h"

#include "frontend/link_text.h"
#include "frontend/pop_through_image.h"
#include "frontend/preloader.h"
#include "frontend/screen_fade.h"
#include "play/game.h"
#include "play/game_layers.h"
#include "play/game_ui.h"
#include "play/level_intro.h"
#include "play/level_over.h"
#include "play/mouse_shield.h"
#include "ui/window_manager.h"

std::vector<TGameWindowType> const& GameWindowTypes() {
    // Rows of classes the game does not have yet are left out where they stand: "MPLoader"
    // after "GameWindow", "LockedLevels" between "GameUI" and "PreLoader", the
    // animation, diner and wardrobe types between "Doodle" and "LinkText", the sliding
    // windows, widgets, chat, diner launcher, editors, hiscore, player, credits and name
    // windows between "LinkText" and "LevelIntro", those after "LevelOver" up to
    // "DelayedPopup" before "PopThroughBitmap", and "ChooseRestaurant" last.
    static std::vector<TGameWindowType> const sTypes = {
        {"GameWindow", &TGame::ClassId},
        {"MouseShield", &TMouseShield::ClassId},
        {"GameUILayer", &TGameUILayer::ClassId},
        {"GamePostUILayer", &TGamePostUILayer::ClassId},
        {"GameUI", &TGameUI::ClassId},
        {"PreLoader", &TPreLoader::ClassId},
        {"ScreenFade", &TScreenFade::ClassId},
        {"TimedFade", &TTimedFade::ClassId},
        {"Doodle", &TLevelIntroDoodle::ClassId},
        {"LinkText", &TLinkText::ClassId},
        {"LevelIntro", &TLevelIntro::ClassId},
        {"LevelOver", &TLevelOver::ClassId},
        {"PopThroughBitmap", &TPopThroughImage::ClassId},
    };
    return sTypes;
}

void RegisterGameWindowTypes() {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager) {
        return;
    }
    for (TGameWindowType const& row : GameWindowTypes()) {
        manager->AddWindowType(row.name, row.classId());
    }
}
