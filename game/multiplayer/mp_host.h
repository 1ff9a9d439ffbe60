// The program that arranges an online game around this one: it runs the lobby, publishes the
// game offers and opens the game. The game component hands it these calls; it answers through
// TMPGame::Call.
#pragma once

#include "base/str.h"

class TMPHost {
public:
    virtual ~TMPHost() {}

    // Opens an online game of the game type; the answer is the "open" call.
    virtual void Open(str const& gameType) = 0;
    // The screen rectangle the host's own game-creation controls go over.
    virtual void SetCreateGameDialogBounds(int x, int y, int width, int height) = 0;
    // Publishes the offer of the game type with its HTML snippet, or withdraws it
    // (cancelled, both texts empty).
    virtual void CreateGameResult(bool cancelled, str const& gameType, str const& html) = 0;
};
