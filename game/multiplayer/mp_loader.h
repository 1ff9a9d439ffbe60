// The pre-game loader as the session sees it: while it is registered with the multiplayer
// singleton (TMultiplayer::SetMPLoader) it takes the partner's messages, for the game window
// does not exist yet. The loader screen with its hand-shake derives from it, registers once
// it is whole (a leave kept for it is handed on at once) and answers the messages.
// Stand-in: only what the session calls; the loader screen's own class, window type and
// states come with the two-player loader hand-shake.
#pragma once

#include "base/str.h"
#include "ui/window.h"

class TMPLoader : public TWindow {
public:
    // Unregisters, when registered.
    ~TMPLoader() override;

    char const* GetTypeName() override { return "TMPLoader"; }

    // One message of the partner's (sender is its player id).
    virtual void DoGameMessage(str text, int sender) = 0;
};
