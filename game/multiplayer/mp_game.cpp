#include "multiplayer/mp_game.h"

#include "multiplayer/peer_link.h"
#include "platform/platform.h"
#include "profile/settings.h"

TMPGame::TMPGame(TMPGameNotify* notify) : TEXEComponentItem("mpgame"), mNotify(notify) {}

TMPGame::~TMPGame() = default;

void TMPGame::AttachLink(std::unique_ptr<TPeerLink> link, TTaskList* tasks) {
    if (!link) {
        return;
    }
    mLink = std::move(link);
    mLocalPlayerId = mLink->GetLocalId();
    if (!tasks && TPlatform::GetInstance()) {
        tasks = TPlatform::GetInstance()->GetTaskList();
    }
    TSettings* profile = TSettings::GetInstance();
    mLink->Start(mNotify, profile ? profile->GetCurrentUserName() : str(), tasks);
}

void TMPGame::Close(bool, unsigned char) {
    if (mLink) {
        mLink->Close();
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
