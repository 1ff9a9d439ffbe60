// A hostile partner against the game window over a real socket pair: it floods the game with
// pings and never reads. The game's frame step must come back every frame, answer at most once
// a frame, and end the session as when the partner leaves.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontend/ui_utilities.h"
#include "multiplayer/loopback_link.h"
#include "multiplayer/mp_records.h"
#include "multiplayer/multiplayer.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/game_window_fixture.h"
#include "play/two_player_peer.h"
#include "profile/settings.h"

namespace qztest {
namespace {

class PeerFlood : public GameWindowTest {
protected:
    void TearDown() override {
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        TMultiplayer::Release();
        mPeer.reset();
        GameWindowTest::TearDown();
    }

    // The game online as the host, playing, its partner said hello.
    void OpenPlaying() {
        mPeer.reset(new TTwoPlayerPeer());
        ASSERT_TRUE(mPeer->Ok());
        gSettings->SetCurrentLevel(3);
        gSettings->SetMultiplayer("multi");
        gSettings->mMultiplayerMode = 1;
        ASSERT_TRUE(TMultiplayer::CreateInstance()->OpenLink(mPeer->GameLink(true)));
        mPeer->Hello("Flood");
        mData->RunIdleTasks();
        mGame = OpenGame();
        ASSERT_NE(mGame, nullptr);
        mGame->GetGameData()->mTutorial.SetActive(false);
        mGame->StartGamePlay();
    }
    void Frame() {
        mData->RunIdleTasks();
        mTimer.Advance(TGame::kFrameStepMs);
        Send(TEvent::kIdle);
    }

    std::unique_ptr<TTwoPlayerPeer> mPeer;
    TGame* mGame = nullptr;
};

TEST_F(PeerFlood, APartnerFloodingPingsWithoutReadingIsDroppedAndNoFrameBlocks) {
    OpenPlaying();
    char record[16];
    std::string const ping =
        QzBinaryEncode(record, CreatePing(record, sizeof(record), 1234, 0, 0)).c_str();

    // A send that blocked would hold the frame for ever: past the limit, the watchdog reads
    // the partner's end so that the test ends, and fails.
    std::atomic<bool> finished{false};
    std::atomic<bool> blocked{false};
    int const fd = mPeer->Fd();
    std::thread watchdog([&] {
        auto const limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!finished && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!finished) {
            blocked = true;
            char buf[8192];
            while (!finished) {
                if (recv(fd, buf, sizeof(buf), MSG_DONTWAIT) < 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        }
    });

    int const kPings = 100000;
    int sent = 0;
    int frames = 0;
    testing::internal::CaptureStderr();
    while (sent < kPings && TopName() != "scripts/ok.lua" && frames < 20000 && !blocked) {
        while (sent < kPings && mPeer->TrySay(ping)) {
            ++sent;
        }
        Frame();
        ++frames;
    }
    // The frames after the flood, until the queue overflows.
    while (TopName() != "scripts/ok.lua" && frames < 20000 && !blocked) {
        Frame();
        ++frames;
    }
    std::string const debug = testing::internal::GetCapturedStderr();
    finished = true;
    watchdog.join();
    ASSERT_FALSE(blocked) << "a frame step blocked after " << frames << " frames and " << sent
                          << " pings";
    EXPECT_NE(debug.find("reads nothing"), std::string::npos);

    // The partner is gone as one that left during play.
    ASSERT_EQ(TopName(), "scripts/ok.lua") << frames << " frames, " << sent << " pings";
    EXPECT_EQ(std::string(UIUtilities::GetWindowText("body").c_str()),
              "The other player has left. The game will end now.");
    // Nothing more is read from it: once its socket is full it stays full.
    for (int i = 0; i < 10000 && mPeer->TrySay(ping); ++i) {
    }
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    EXPECT_FALSE(mPeer->TrySay(ping));
    Click(mManager->GetTopModalWindow()->GetChildWindow("ok", -1));
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    mManager->ClearDestroyedWindows();
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    EXPECT_FALSE(TGame::IsGameStillOpen());

    // What the game managed to send: never more than one ping answer a frame step.
    int answers = 0;
    std::vector<std::string> const heard = mPeer->Heard();
    for (std::string const& text : heard) {
        char bytes[256];
        std::memset(bytes, 0xFF, sizeof(bytes));
        if (text[0] != '@' && QzBinaryDecode(text.c_str(), bytes, sizeof(bytes)) &&
            GetMPMessageType(bytes) == kMPPing) {
            ++answers;
        }
    }
    EXPECT_GT(answers, 0);
    EXPECT_LE(answers, frames);
    EXPECT_TRUE(mPeer->SawBye()) << "the game's end of the link is closed";
    std::cout << "flood: " << sent << " pings over " << frames << " frames, " << answers
              << " answers sent before the partner was dropped\n";
}

// Whatever a partner sends within one frame, each kind of answer goes once; the next frame
// may answer again.
TEST_F(PeerFlood, EachKindOfAnswerGoesAtMostOnceAFrame) {
    OpenPlaying();
    mGame->mConnectStage = 1;
    char record[16];
    std::string const ping =
        QzBinaryEncode(record, CreatePing(record, sizeof(record), 77, 0, 0)).c_str();
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        Frame();
        mPeer->Heard();
        for (int i = 0; i < 5; ++i) {
            mPeer->Say("@IAMREADY");
            mPeer->Say(ping);
            mPeer->Say("@LEVELGUID=another");
        }
        testing::internal::CaptureStderr();
        mData->RunIdleTasks();
        mData->RunIdleTasks();
        testing::internal::GetCapturedStderr();
        int ready = 0, badLevel = 0, pings = 0;
        for (std::string const& text : mPeer->Heard()) {
            char bytes[256];
            std::memset(bytes, 0xFF, sizeof(bytes));
            if (text == "@YOUAREREADY") {
                ++ready;
            } else if (text == "@BADLEVEL") {
                ++badLevel;
            } else if (text[0] != '@' && QzBinaryDecode(text.c_str(), bytes, sizeof(bytes)) &&
                       GetMPMessageType(bytes) == kMPPing) {
                ++pings;
            }
        }
        EXPECT_EQ(ready, 1);
        EXPECT_EQ(badLevel, 1);
        EXPECT_EQ(pings, 1);
    }
}

}  // namespace
}  // namespace qztest
