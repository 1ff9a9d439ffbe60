/*
 * Connects the game's notifier with the multiplayer host and the link to the partner. Call turns
 * the host's text commands into notifier events, and AttachLink takes over a link and starts it
 * with the same notifier. Requests to open or create a game go to the host; messages, closing and
 * player queries go to the link. Without a host or link, requests are ignored and queries give an
 * empty answer.
 */
#include "multiplayer/mp_game.h"

#include <cstring>

#include "base/debug.h"
#include "frontend/ui_utilities.h"
#include "multiplayer/peer_link.h"
#include "multiplayer/mp_host.h"
#include "platform/platform.h"
#include "profile/settings.h"

namespace {

// "1" or "0" into *flag; anything else, a missing argument included, is refused.
bool ReadFlag(char const* text, bool* flag) {
    if (text && std::strcmp(text, "1") == 0) {
        *flag = true;
        return true;
    }
    if (text && std::strcmp(text, "0") == 0) {
        *flag = false;
        return true;
    }
    return false;
}

}  // namespace

TMPGame::TMPGame(TMPGameNotify* notify) : TEXEComponentItem("mpgame"), mNotify(notify) {}

TMPGame::~TMPGame() = default;

// Arguments are checked before the notifier is called, so a malformed command is dropped whole
// with a debug line. The fifth argument is ignored.
void TMPGame::Call(char const* command, char const* a1, char const* a2, char const* a3,
                   char const*) {
    // Gives the debug line at the end something printable when command is null.
    char const* const name = command ? command : "(none)";
    bool first = false;
    bool second = false;
    if (command && std::strcmp(command, "open") == 0) {
        if (!ReadFlag(a1, &first) || !ReadFlag(a2, &second) || !a3) {
            WriteDbg("TMPGame: \"open\" wants \"0\"/\"1\", \"0\"/\"1\" and a text: dropped");
            return;
        }
        if (mNotify) {
            mNotify->OnOpen(first, second, a3);
        }
        return;
    }
    if (command && std::strcmp(command, "close") == 0) {
        if (!ReadFlag(a1, &first)) {
            WriteDbg("TMPGame: \"close\" wants \"0\" or \"1\": dropped");
            return;
        }
        if (mNotify) {
            mNotify->OnClose(first);
        }
        return;
    }
    if (command && std::strcmp(command, "creategame") == 0) {
        if (!ReadFlag(a1, &first) || !a2) {
            WriteDbg("TMPGame: \"creategame\" wants \"0\"/\"1\" and a text: dropped");
            return;
        }
        if (mNotify) {
            mNotify->OnCreateGame(first, a2);
        }
        return;
    }
    WriteDbg("TMPGame: the host's command \"%s\" is unknown: dropped", name);
}

// A null link leaves the present one in place; otherwise the new link replaces it.
void TMPGame::AttachLink(std::unique_ptr<TPeerLink> link, TTaskList* tasks) {
    if (!link) {
        return;
    }
    mLink = std::move(link);
    mLocalPlayerId = mLink->GetLocalId();
    // A list given by the caller wins over the platform's. Without either, tasks stays null and
    // Start gets no list.
    if (!tasks && TPlatform::GetInstance()) {
        tasks = TPlatform::GetInstance()->GetTaskList();
    }
    TSettings* profile = TSettings::GetInstance();
    mLink->Start(mNotify, profile ? profile->GetCurrentUserName() : str(), tasks);
}

void TMPGame::Open(str const& gameType) {
    if (mHost) {
        mHost->Open(gameType);
    }
}

void TMPGame::SetCreateGameDialogBounds(int x, int y, int width, int height) {
    if (mHost) {
        mHost->SetCreateGameDialogBounds(x, y, width, height);
    }
}

void TMPGame::CreateGameResult(bool cancelled, str const& gameType, str const& html) {
    if (mHost) {
        mHost->CreateGameResult(cancelled, gameType, html);
    }
}

// Both arguments are ignored. The link is closed but stays attached, so mLink is not null
// afterwards.
void TMPGame::Close(bool, unsigned char) {
    if (mLink) {
        mLink->Close();
    }
}

void TMPGame::SendChatMessage(str const& text) {
    if (!mLink) {
        return;
    }
    // The cut line is both sent and shown locally, so the sender sees the text that went out, not
    // the longer one typed.
    str const line = UIUtilities::CutUTF8(text, kMaxChatBytes);
    // The service does not echo a line to its sender.
    if (mLink->SendChatMessage(line) && mNotify) {
        mNotify->OnChatMessage(mLocalPlayerId, line);
    }
}

void TMPGame::SendGameMessage(str const& text) {
    if (mLink) {
        mLink->SendGameMessage(text);
    }
}

unsigned char TMPGame::GetPlayerId(int index) {
    return mLink ? mLink->GetPlayerId(index) : kNoPlayer;
}

str TMPGame::GetName(unsigned char id) { return mLink ? mLink->GetName(id) : str(); }

int TMPGame::GetPlayerCount() { return mLink ? mLink->GetPlayerCount() : 0; }
