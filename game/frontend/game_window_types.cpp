#include "frontend/game_window_types.h"

#include "frontend/screen_fade.h"
#include "play/game.h"
#include "play/game_layers.h"
#include "play/game_ui.h"
#include "play/level_intro.h"
#include "play/level_over.h"
#include "play/mouse_shield.h"
#include "ui/window_manager.h"

namespace {

struct TWindowTypeRow {
    char const* name;
    int (*classId)();
};

// In registration order. Rows of classes the game does not have yet are left out where they
// stand: "MPLoader" after "GameWindow", the types after "GameUI" up to "PreLoader" before
// "ScreenFade", the animation, diner, wardrobe and widget types between
// "Doodle" and "LevelIntro", and "ChooseRestaurant" last.
TWindowTypeRow const kGameWindowTypes[] = {
    {"GameWindow", &TGame::ClassId},
    {"MouseShield", &TMouseShield::ClassId},
    {"GameUILayer", &TGameUILayer::ClassId},
    {"GamePostUILayer", &TGamePostUILayer::ClassId},
    {"GameUI", &TGameUI::ClassId},
    {"ScreenFade", &TScreenFade::ClassId},
    {"TimedFade", &TTimedFade::ClassId},
    {"Doodle", &TLevelIntroDoodle::ClassId},
    {"LevelIntro", &TLevelIntro::ClassId},
    {"LevelOver", &TLevelOver::ClassId},
};

}  // namespace

void RegisterGameWindowTypes() {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager) {
        return;
    }
    for (TWindowTypeRow const& row : kGameWindowTypes) {
        manager->AddWindowType(row.name, row.classId());
    }
}
