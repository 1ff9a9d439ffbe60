#include "multiplayer/multiplayer.h"

#include "base/debug.h"
#include "multiplayer/choose_game_type.h"
#include "multiplayer/peer_link.h"
#include "play/game.h"

char const* const TMultiplayer::kOpponentLeft = "@OPPONENTLEFT";

TMultiplayer* TMultiplayer::sInstance = nullptr;

void THostGameNotifier::OnGameMessage(unsigned char sender, str const& text) {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    if (!multiplayer || !multiplayer->GetGame()) {
        return;
    }
    multiplayer->GetGame()->DoGameMessage(text, sender);
}

void THostGameNotifier::OnPlayerMessage(unsigned char sender, str const& text) {
    OnGameMessage(sender, text);
}

void THostGameNotifier::OnPlayerLeaves(unsigned char player) {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    unsigned char const local =
        multiplayer ? multiplayer->GetMPGame()->GetLocalPlayerId() : TMPGame::kNoPlayer;
    if (player != local) {
        OnGameMessage(player, TMultiplayer::kOpponentLeft);
    }
}

std::unique_ptr<TPeerLink>& TMultiplayer::StartLink() {
    static std::unique_ptr<TPeerLink> sLink;
    return sLink;
}

TMultiplayer* TMultiplayer::CreateInstance() {
    if (!sInstance) {
        sInstance = new TMultiplayer();
        if (StartLink()) {
            sInstance->OpenLink(std::move(StartLink()));
        }
    }
    return sInstance;
}

TMultiplayer* TMultiplayer::GetInstance() { return sInstance; }

void TMultiplayer::Release() {
    delete sInstance;
    sInstance = nullptr;
}

void TMultiplayer::SetStartLink(std::unique_ptr<TPeerLink> link) {
    if (sInstance && link) {
        sInstance->OpenLink(std::move(link));
        return;
    }
    StartLink() = std::move(link);
}

TMultiplayer::TMultiplayer()
    : mNotifier(new THostGameNotifier()), mMPGame(new TMPGame(mNotifier.get())) {
    TChooseGameType::Register();
}

TMultiplayer::~TMultiplayer() {
    mMPGame.reset();
    mNotifier.reset();
}

bool TMultiplayer::OpenLink(std::unique_ptr<TPeerLink> link, TTaskList* tasks) {
    if (!link) {
        WriteDbg("No two-player link to open");
        return false;
    }
    if (mGameOpen) {
        WriteDbg("A two-player link is refused: a game is open already");
        return false;
    }
    mMPGame->AttachLink(std::move(link), tasks);
    mHosting = mMPGame->GetLocalPlayerId() == TPeerLink::kHostId;
    mGameOver = false;
    mResult = 0;
    mGameOpen = true;
    return true;
}

unsigned char TMultiplayer::GetOpponentID() {
    unsigned char const local = mMPGame->GetLocalPlayerId();
    for (int index = 0; index < 2; ++index) {
        unsigned char const id = mMPGame->GetPlayerId(index);
        if (id != local) {
            return id;
        }
    }
    return TMPGame::kNoPlayer;
}

void TMultiplayer::GameOver(unsigned char result) {
    mGameOver = true;
    mResult = result;
}

void TMultiplayer::CloseGame() {
    // The window calls this from its destructor: a kept pointer would outlive it.
    mGame = nullptr;
    if (!mGameOpen) {
        return;
    }
    mMPGame->Close(mGameOver, mResult);
    mGameOpen = false;
    mResult = 0;
}
