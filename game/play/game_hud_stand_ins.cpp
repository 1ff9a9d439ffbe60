// Stand-ins until the level's drawing and the HUD exist: the floor draws nothing, the HUD is
// neither fed nor named, and the players' names are empty.
#include "play/game.h"

void TGame::Draw() {}
void TGame::DrawUI() {}
void TGame::DrawPostUI() {}
void TGame::UpdateUI(float) {}
void TGame::SetUINames(bool) {}
str TGame::GetUserName(bool) { return str(""); }
str TGame::GetUserNamePlayerNumber(int) { return str(""); }
