// A level of the demo played as an online two-player game inside one process: the profile's
// two-player word set to "multi" (what the world and the event queue read for "online"), both
// waitresses present, play started at once and stepped by hand in the 32-ms steps of online
// play, each step after the event queue's pending rollback or release as the game window does.
// The gameplay generator and the platform's (the computer player's) are seeded alike for every
// run, and every run opens a fresh game window (station ids start again at 0), so two runs of
// one test play the same level.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "levels/level_manager.h"
#include "people/autopilot.h"
#include "people/party.h"
#include "play/event_manager.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/game_event.h"
#include "game_window_fixture.h"

namespace qztest {

class OnlineLevelTest : public GameWindowTest {
protected:
    static constexpr unsigned kSeed = 20240611;
    // Career level index: level 4 of the demo restaurant brings parties quickly.
    static constexpr int kLevel = 3;

    enum EKind { kOnline, kLocalTwoPlayer };

    void TearDown() override {
        CloseLevel();
        GameWindowTest::TearDown();
    }

    // Opens the game at the level of the restaurant (without one, the current restaurant) and
    // starts play at clock 0.
    void OpenLevel(EKind kind, int level = kLevel, char const* restaurant = nullptr) {
        CloseLevel();
        if (restaurant) {
            gSettings->SetCurrentRestaurantByName(restaurant);
        }
        gSettings->SetCurrentLevel(level);
        gSettings->SetMultiplayer(kind == kOnline ? "multi" : "single");
        gSettings->SetMultiplayerLevelTestMode(kind == kLocalTwoPlayer);
        // The game's modal as Play opens it, without a script waiting on it, so that a test
        // may open the level again.
        mModal = new TModalWindow();
        mModal->SetName(TGame::kGameModalName);
        mManager->PushModal(mModal);
        ASSERT_TRUE(mManager->RunScript(mModal, TGame::kGameModalName));
        mGame = TWindow::GetCast<TGame>(mModal->GetChildWindow(TGame::kGameWindowName, -1));
        ASSERT_NE(mGame, nullptr);
        mWorld = mGame->GetGameData();
        ASSERT_NE(mWorld, nullptr);
        ASSERT_NE(mWorld->mYoz[1], nullptr) << "a two-player world has both waitresses";
        mWorld->mTutorial.SetActive(false);
        gSettings->mRandom.Seed(kSeed);
        // The computer player draws its choices from the platform's generator, which the
        // platform seeds from the time of day.
        mData->mRandom.Seed(kSeed);
        mGame->StartGamePlay();
        gSettings->mReplaying = false;
        mGame->mAutopilot = false;
    }
    // One player on this machine, the level opened as the game's Play opens it; no fade.
    void OpenSingle(char const* restaurant, int level) {
        CloseLevel();
        gSettings->SetCurrentRestaurantByName(restaurant);
        gSettings->SetCurrentLevel(level);
        gSettings->SetMultiplayer("single");
        mModal = new TModalWindow();
        mModal->SetName(TGame::kGameModalName);
        mManager->PushModal(mModal);
        ASSERT_TRUE(mManager->RunScript(mModal, TGame::kGameModalName));
        mGame = TWindow::GetCast<TGame>(mModal->GetChildWindow(TGame::kGameWindowName, -1));
        ASSERT_NE(mGame, nullptr);
        mWorld = mGame->GetGameData();
        mWorld->mTutorial.SetActive(false);
        gSettings->mRandom.Seed(kSeed);
        mGame->StartGamePlay();
        gSettings->mReplaying = false;
        mGame->mAutopilot = false;
        if (mGame->GetScreenFade()) {
            mGame->GetScreenFade()->SetFade(0);
        }
    }
    // A click of the local player's mouse on the game window.
    void Click(TPoint p) {
        mGame->OnMouseMove(p);
        mGame->OnMouseDown(p);
        mGame->OnMouseUp(p);
    }
    // Steps until the test holds; false when it did not within the steps.
    template <class F>
    bool PlayUntil(F test, int steps = 2000) {
        for (int i = 0; i < steps && !test(); ++i) {
            PlayStep();
        }
        return test();
    }
    void CloseLevel() {
        if (!mGame) {
            return;
        }
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        mModal = nullptr;
        mGame = nullptr;
        mWorld = nullptr;
    }

    TEventManager& Events() { return mGame->mEventManager; }
    unsigned Clock() { return gSettings->mGameClock.GetTime(); }

    // One online step: the pending rollback or release, then the play step; with drive, the
    // computer plays player 1's waitress as well (before the step, as the play step drives
    // player 0's).
    void PlayStep(bool drive = false) {
        Events().UpdatePendingActions(mGame, mWorld);
        if (drive && !gSettings->mReplaying) {
            mWorld->mAutoPilot[1]->Update(0.032f, &Events(), mWorld);
        }
        mGame->UpdatePlay(0.032f, 32);
    }
    void PlayFor(unsigned ms, bool drive = false) {
        unsigned const end = Clock() + ms;
        while (Clock() < end) {
            PlayStep(drive);
        }
    }
    // Plays until the line holds at least count parties; false when none came in 60 s.
    bool PlayUntilLine(size_t count) {
        for (int i = 0; i < 2000 && mWorld->mLine.size() < count; ++i) {
            PlayStep();
        }
        return mWorld->mLine.size() >= count;
    }

    // The hash and, on a mismatch, the names of the save steps that differ.
    struct TWorldHash {
        uint64_t mWhole = 0;
        uint64_t mSteps[TGameData::kNumSaveSteps] = {};
    };
    TWorldHash Hash() {
        TWorldHash hash;
        hash.mWhole = mWorld->GetStateHash(hash.mSteps);
        return hash;
    }
    static std::string Differing(TWorldHash const& a, TWorldHash const& b) {
        std::string names;
        for (int i = 0; i < TGameData::kNumSaveSteps; ++i) {
            if (a.mSteps[i] != b.mSteps[i]) {
                names += std::string(names.empty() ? "" : ", ") + TGameData::kSaveStepNames[i];
            }
        }
        return names.empty() ? "none" : names;
    }

    // A record of the other player as its decoded fields.
    static TGameEvent Remote(uint32_t type, uint32_t time, uint16_t station, uint16_t party,
                             uint8_t detail = 0, uint8_t seat = 0) {
        TGameEvent event;
        event.mType = type;
        event.mTime = time;
        event.mStationId = station;
        event.mPartyId = party;
        event.mDetail = detail;
        event.mSeat = seat;
        return event;
    }

    TModalWindow* mModal = nullptr;
    TGame* mGame = nullptr;
    TGameData* mWorld = nullptr;
};

}  // namespace qztest
