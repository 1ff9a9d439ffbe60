#include "multiplayer/choose_game_type.h"

bool TChooseGameType::PreLoadLevels() { return false; }

void TChooseGameType::ReleaseLevels() {}
