// The two-player singleton over a real socket pair: the empty stub without a link, the host's
// and the joiner's sides, refused links, the bye said exactly once, and the partner-left
// command.
#include "multiplayer/multiplayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "multiplayer/link_peer.h"
#include "multiplayer/loopback_link.h"
#include "support/manual_timer.h"

namespace {

using namespace qztest;

typedef std::vector<std::string> Texts;

class MultiplayerTest : public testing::Test {
protected:
    ~MultiplayerTest() override {
        TMultiplayer::Release();
        TMultiplayer::SetStartLink(nullptr);
    }

    // The singleton's link reads when polled: there is no platform task list here.
    void PollGame() {
        if (TPeerLink* link = TMultiplayer::GetInstance()->GetMPGame()->GetLink()) {
            link->Poll();
        }
    }

    ManualTimer mTimer{500};
};

// Records the commands a notifier would hand on.
class TRecordingHostNotifier : public THostGameNotifier {
public:
    void OnGameMessage(unsigned char sender, str const& text) override {
        mGot.push_back(std::to_string(sender) + " " + text.c_str());
    }
    Texts mGot;
};

TEST_F(MultiplayerTest, WithoutALinkTheGameIsTheEmptyStub) {
    EXPECT_EQ(TMultiplayer::GetInstance(), nullptr);
    TMultiplayer* multiplayer = TMultiplayer::CreateInstance();
    ASSERT_NE(multiplayer, nullptr);
    EXPECT_EQ(TMultiplayer::CreateInstance(), multiplayer);
    EXPECT_EQ(TMultiplayer::GetInstance(), multiplayer);
    TMPGame* game = multiplayer->GetMPGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->GetLink(), nullptr);
    EXPECT_EQ(game->GetLocalPlayerId(), 255);
    EXPECT_EQ(game->GetPlayerCount(), 0);
    EXPECT_EQ(game->GetPlayerId(0), 255);
    EXPECT_EQ(game->GetPlayerId(1), 255);
    EXPECT_EQ(std::string(game->GetName(1).c_str()), "");
    EXPECT_EQ(multiplayer->GetOpponentID(), 255);
    EXPECT_FALSE(multiplayer->GetHostingGame());
    EXPECT_EQ(DebugLines([&] {
                  game->SendGameMessage("@IAMREADY");
                  multiplayer->GameOver(1);
                  multiplayer->CloseGame();
              }),
              0);
    EXPECT_TRUE(multiplayer->IsGameOver());
    EXPECT_FALSE(multiplayer->IsGameOpen());
    TMultiplayer::Release();
    EXPECT_EQ(TMultiplayer::GetInstance(), nullptr);
    TMultiplayer::Release();
}

TEST_F(MultiplayerTest, AHostsStartLinkMakesThisSideTheHostingOne) {
    TPair pair;
    TRecordingNotify joinNotify;
    std::unique_ptr<TLoopbackLink> join = TLoopbackLink::Open(pair.b, false, 0, 0, 1);
    join->Start(&joinNotify, "Joiner", nullptr);
    // The launcher's link waits for the singleton, which takes it as the game starts.
    TMultiplayer::SetStartLink(TLoopbackLink::Open(pair.a, true, 0, 0, 1));
    TMultiplayer* multiplayer = TMultiplayer::CreateInstance();
    TMPGame* game = multiplayer->GetMPGame();
    ASSERT_NE(game->GetLink(), nullptr);
    EXPECT_TRUE(multiplayer->GetHostingGame());
    EXPECT_TRUE(multiplayer->IsGameOpen());
    EXPECT_EQ(game->GetLocalPlayerId(), 1);
    // Until the partner's hello only this side is known.
    EXPECT_EQ(game->GetPlayerCount(), 1);
    EXPECT_EQ(multiplayer->GetOpponentID(), 255);
    PollGame();
    join->Poll();
    EXPECT_EQ(game->GetPlayerCount(), 2);
    EXPECT_EQ(multiplayer->GetOpponentID(), 2);
    EXPECT_EQ(std::string(game->GetName(2).c_str()), "Joiner");
    // No profile here: this side's name is empty.
    EXPECT_EQ(std::string(join->GetName(1).c_str()), "");

    game->SendGameMessage("@IAMREADY");
    join->Poll();
    EXPECT_EQ(joinNotify.What(), (Texts{"enters 1", "message 1 @IAMREADY"}));
    // Nothing is registered to take the partner's messages: they are dropped.
    join->SendGameMessage("@YOUAREREADY");
    EXPECT_EQ(DebugLines([&] { PollGame(); }), 0);
}

TEST_F(MultiplayerTest, AJoinersLinkOpenedLaterMakesThisSideTheJoiningOne) {
    TPair pair;
    TRecordingNotify hostNotify;
    std::unique_ptr<TLoopbackLink> host = TLoopbackLink::Open(pair.a, true, 0, 0, 1);
    host->Start(&hostNotify, "Hostess", nullptr);
    TMultiplayer* multiplayer = TMultiplayer::CreateInstance();
    ASSERT_TRUE(multiplayer->OpenLink(TLoopbackLink::Open(pair.b, false, 0, 0, 1)));
    TMPGame* game = multiplayer->GetMPGame();
    EXPECT_FALSE(multiplayer->GetHostingGame());
    EXPECT_EQ(game->GetLocalPlayerId(), 2);
    PollGame();
    host->Poll();
    EXPECT_EQ(multiplayer->GetOpponentID(), 1);
    EXPECT_EQ(game->GetPlayerId(0), 1);
    EXPECT_EQ(game->GetPlayerId(1), 2);
    EXPECT_EQ(std::string(game->GetName(1).c_str()), "Hostess");
    EXPECT_EQ(hostNotify.What(), (Texts{"enters 2"}));
}

TEST_F(MultiplayerTest, RefusedLinksLeaveTheStub) {
    // A stream socket is refused where it is opened; the launcher hands on nothing.
    TPair stream(SOCK_STREAM);
    std::unique_ptr<TLoopbackLink> refused;
    EXPECT_EQ(DebugLines([&] { refused = TLoopbackLink::Open(stream.a, true, 0, 0, 1); }), 1);
    close(stream.b);
    TMultiplayer::SetStartLink(std::move(refused));
    TMultiplayer* multiplayer = TMultiplayer::CreateInstance();
    EXPECT_EQ(multiplayer->GetMPGame()->GetLink(), nullptr);
    EXPECT_FALSE(multiplayer->IsGameOpen());
    EXPECT_EQ(multiplayer->GetMPGame()->GetLocalPlayerId(), 255);

    std::string out;
    EXPECT_EQ(DebugLines([&] { EXPECT_FALSE(multiplayer->OpenLink(nullptr)); }, &out), 1);

    // While a game is open a second link is refused, and says its bye as it goes.
    TPair first, second;
    TRawPeer firstPeer(first.b), secondPeer(second.b);
    ASSERT_TRUE(multiplayer->OpenLink(TLoopbackLink::Open(first.a, true, 0, 0, 1)));
    EXPECT_EQ(DebugLines([&] {
                  EXPECT_FALSE(multiplayer->OpenLink(TLoopbackLink::Open(second.a, false, 0, 0, 1)));
              },
                         &out),
              1);
    EXPECT_NE(out.find("a game is open"), std::string::npos) << out;
    EXPECT_EQ(secondPeer.ReadAll(), (Texts{"\x03", "EOF"}));
    EXPECT_EQ(multiplayer->GetMPGame()->GetLocalPlayerId(), 1);
    EXPECT_TRUE(multiplayer->GetHostingGame());
}

TEST_F(MultiplayerTest, TheByeIsSaidExactlyOnce) {
    std::string const hello("\x01\x01", 2);
    {
        TPair pair;
        TRawPeer peer(pair.b);
        TMultiplayer* multiplayer = TMultiplayer::CreateInstance();
        ASSERT_TRUE(multiplayer->OpenLink(TLoopbackLink::Open(pair.a, true, 0, 0, 1)));
        multiplayer->GameOver(1);
        multiplayer->CloseGame();
        EXPECT_FALSE(multiplayer->IsGameOpen());
        multiplayer->CloseGame();
        TMultiplayer::Release();
        EXPECT_EQ(peer.ReadAll(), (Texts{hello, "\x03", "EOF"}));
    }
    {
        // Shutdown with the game still open says it too, once.
        TPair pair;
        TRawPeer peer(pair.b);
        TMultiplayer::CreateInstance()->OpenLink(TLoopbackLink::Open(pair.a, true, 0, 0, 1));
        TMultiplayer::Release();
        EXPECT_EQ(peer.ReadAll(), (Texts{hello, "\x03", "EOF"}));
    }
    {
        // After a game closed, the next link opens a new one.
        TPair a, b;
        TRawPeer peerA(a.b), peerB(b.b);
        TMultiplayer* multiplayer = TMultiplayer::CreateInstance();
        ASSERT_TRUE(multiplayer->OpenLink(TLoopbackLink::Open(a.a, true, 0, 0, 1)));
        multiplayer->CloseGame();
        ASSERT_TRUE(multiplayer->OpenLink(TLoopbackLink::Open(b.a, false, 0, 0, 1)));
        EXPECT_FALSE(multiplayer->GetHostingGame());
        EXPECT_FALSE(multiplayer->IsGameOver());
        TMultiplayer::Release();
        EXPECT_EQ(peerA.ReadAll(), (Texts{hello, "\x03", "EOF"}));
        EXPECT_EQ(peerB.ReadAll(), (Texts{std::string("\x01\x02", 2), "\x03", "EOF"}));
    }
}

TEST_F(MultiplayerTest, CloseGameForgetsTheGameWindowEvenWithNoGameOpen) {
    TMultiplayer* multiplayer = TMultiplayer::CreateInstance();
    int window = 0;
    TGame* game = reinterpret_cast<TGame*>(&window);
    multiplayer->SetGame(game);
    EXPECT_EQ(multiplayer->GetGame(), game);
    multiplayer->CloseGame();
    EXPECT_EQ(multiplayer->GetGame(), nullptr);
}

TEST_F(MultiplayerTest, APartnerLeavingBecomesOpponentLeftForAnyoneButTheLocalPlayer) {
    // Before the singleton exists the local id is 255.
    TRecordingHostNotifier notifier;
    notifier.OnPlayerLeaves(255);
    notifier.OnPlayerLeaves(1);
    EXPECT_EQ(notifier.mGot, (Texts{"1 @OPPONENTLEFT"}));

    TPair pair;
    TRawPeer peer(pair.b);
    TMultiplayer* multiplayer = TMultiplayer::CreateInstance();
    ASSERT_TRUE(multiplayer->OpenLink(TLoopbackLink::Open(pair.a, true, 0, 0, 1)));
    notifier.mGot.clear();
    notifier.OnPlayerLeaves(1);
    notifier.OnPlayerLeaves(2);
    notifier.OnPlayerLeaves(9);
    EXPECT_EQ(notifier.mGot, (Texts{"2 @OPPONENTLEFT", "9 @OPPONENTLEFT"}));

    // The singleton's own notifier, with no game window to tell, drops it quietly.
    peer.Hello(2, "J");
    peer.Close();
    EXPECT_EQ(DebugLines([&] {
                  PollGame();
                  PollGame();
              }),
              0);
    EXPECT_EQ(multiplayer->GetOpponentID(), 2);
}

}  // namespace
