// The podium and the music on the tavern's sixth level, with its art, under Xvfb: the waitress
// charges the podium at a click and the head of the line waves with its hearts; what the
// podium, its meter, its small hearts, the radio and the flying notes draw; the career picks
// and the upgrade hooks that switch them on; snapshots with notes in flight.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "online_fixture.h"

#include "people/party.h"
#include "people/yoz.h"
#include "stations/entertainer.h"
#include "stations/podium.h"

namespace qztest {
namespace {

// Level 6 of the tavern brings in the podium.
int const kPodiumLevel = 5;

class PodiumLevel : public OnlineLevelTest {
protected:
    void SetUp() override {
        OnlineLevelTest::SetUp();
        TCustomerAnimationManager::Initialize();
        TCustomerSettings::LoadCustomerColors();
    }
    void TearDown() override {
        // The game and its parties go before the figures' manager.
        CloseLevel();
        TCustomerAnimationManager::Release();
        OnlineLevelTest::TearDown();
    }
    // One player on this machine, playing the tavern's level.
    void OpenTavern(EKind kind = kOnline) {
        gSettings->SetCurrentRestaurantByName("medieval");
        OpenLevel(kind, kPodiumLevel);
    }
    void Single() { OpenSingle("medieval", kPodiumLevel); }
    std::vector<TColor32> Drawn(char const* name = nullptr) { return Frame(name); }
    static TColor32 At(std::vector<TColor32> const& frame, int x, int y) {
        return frame[size_t(y) * 800 + size_t(x)];
    }
    static int Difference(TColor32 a, TColor32 b) {
        return std::abs(int(a.Red()) - int(b.Red())) + std::abs(int(a.Green()) - int(b.Green())) +
               std::abs(int(a.Blue()) - int(b.Blue()));
    }
    // How many pixels of the box differ between the two frames.
    static int Changed(std::vector<TColor32> const& a, std::vector<TColor32> const& b, int x0,
                       int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                n += Difference(At(a, x, y), At(b, x, y)) > 24 ? 1 : 0;
            }
        }
        return n;
    }
};

TEST_F(PodiumLevel, TheWaitressChargesThePodiumAndTheHeadOfTheLineWaves) {
    Single();
    TPodium* podium = mWorld->mPodium;
    ASSERT_NE(podium, nullptr);
    ASSERT_NE(mWorld->mEntertainer, nullptr);
    EXPECT_TRUE(podium->mState.mEnabled) << "the level's layout has a podium";
    EXPECT_FALSE(mWorld->mEntertainer->mState.mOn);
    EXPECT_FLOAT_EQ(podium->mState.mChargeTime, 8.0f);
    EXPECT_EQ(mWorld->mEntertainer->mEatingStations, &mWorld->mEatingStations);
    ASSERT_TRUE(PlayUntilLine(3));
    // The tuning is short here, so that the cycle fits the wait of the line.
    podium->mState.mChargeTime = 1.0f;
    podium->mState.mMoodBoost = 2;
    podium->mState.mPartiesToBoost = 2;
    TYoz* yoz = mWorld->mYoz[0];
    Click(TPoint(180, 236));
    ASSERT_TRUE(PlayUntil([&] { return podium->mState.mCharging; }, 400));
    EXPECT_EQ(podium->mState.mWorkerYoz, yoz);
    EXPECT_TRUE(yoz->mState.mAtPodium);
    std::vector<TParty*> line(mWorld->mLine.begin(), mWorld->mLine.end());
    std::vector<int> before;
    for (TParty* party : line) {
        party->mState.mHearts = 3;
        before.push_back(3);
    }
    std::vector<TColor32> charging = Drawn("podium_charging.png");
    ASSERT_TRUE(PlayUntil([&] { return podium->mState.mActive; }, 100));
    // The first two gained two hearts and wave 0.25 s apart; the third has neither.
    ASSERT_GE(line.size(), 3u);
    EXPECT_EQ(line[0]->mState.mHearts, 5);
    EXPECT_EQ(line[1]->mState.mHearts, 5);
    EXPECT_EQ(line[2]->mState.mHearts, 3);
    EXPECT_GT(line[0]->mState.mWaveTime, 0.0f);
    EXPECT_NEAR(line[1]->mState.mWaveDelay - line[0]->mState.mWaveDelay, 0.25f, 0.04f);
    EXPECT_EQ(line[2]->mState.mWaveTime, 0.0f);
    PlayFor(320);
    std::vector<TColor32> active = Drawn("podium.png");

    // The podium itself, the meter above it, and the small hearts in the heart shape while it
    // charges, against the same floor with the podium off.
    podium->mState.mEnabled = false;
    std::vector<TColor32> off = Drawn();
    podium->mState.mEnabled = true;
    EXPECT_GT(Changed(charging, off, 160, 236, 200, 260), 100) << "the podium";
    EXPECT_GT(Changed(charging, off, 170, 212, 190, 226), 20) << "the meter and hearts";
    // A heart at the base of heart 4 (0, 7) shows while charging; while active it has flown.
    EXPECT_GT(Changed(charging, off, 177, 240, 183, 246), 3);
    // While active, the small hearts have risen above the podium.
    EXPECT_GT(Changed(active, off, 100, 60, 260, 200), 10);
    // In the delay nothing but the podium (48 x 62 about its point).
    podium->mState.mActive = false;
    podium->mState.mDelay = true;
    std::vector<TColor32> delay = Drawn();
    EXPECT_EQ(Changed(delay, off, 100, 60, 260, 204), 0);
    EXPECT_GT(Changed(delay, off, 156, 205, 204, 267), 100);
    EXPECT_GT(Changed(delay, charging, 170, 212, 190, 230), 20) << "no meter, no hearts";
}

TEST_F(PodiumLevel, ARadioSendsRotatedNotesToEveryTableAndTheHooksSwitchThingsOn) {
    Single();
    mGame->EnableStereo(TEntertainer::kRadio, 1.0f);
    mGame->EnablePodium(2, 3, 4, 5, 6);
    EXPECT_EQ(mWorld->mPodium->PartiesToBoost(), 6);
    EXPECT_FLOAT_EQ(mWorld->mPodium->mState.mDelayTime, 4.0f);
    TEntertainer* music = mWorld->mEntertainer;
    EXPECT_TRUE(music->mState.mOn);
    EXPECT_EQ(music->mState.mPosition.x, 764);
    std::vector<TColor32> noNotes = Drawn();
    PlayFor(1500);
    ASSERT_EQ(music->mNotes.size(), mWorld->mEatingStations.size());
    std::vector<TColor32> notes = Drawn("notes.png");
    music->mState.mOn = false;
    std::vector<TColor32> off = Drawn();
    music->mState.mOn = true;
    EXPECT_GT(Changed(notes, off, 741, 178, 787, 218), 300) << "the radio";
    // Each group's first note where it is drawn now.
    int seen = 0;
    for (TEntertainer::TNote const& note : music->mNotes) {
        int x = int(note.mDrawX[0]), y = int(note.mDrawY[0]);
        if (x > 10 && x < 790 && y > 10 && y < 590 && note.mActive[0]) {
            seen += Changed(notes, off, x - 6, y - 6, x + 6, y + 6) > 4 ? 1 : 0;
        }
    }
    EXPECT_GE(seen, int(music->mNotes.size()) - 1);
    (void)noNotes;
}

TEST_F(PodiumLevel, TheCareerPicksSwitchOnTheStereoAndThePodium) {
    Single();
    gSettings->SetCareerChoice(1, 2);  // before level 2: the stereo
    gSettings->SetCareerChoice(3, 2);  // before level 4: the stereo again
    gSettings->SetCareerChoice(5, 1);  // before level 6: the podium
    mGame->EnableCareerChoices();
    TEntertainer* music = mWorld->mEntertainer;
    EXPECT_TRUE(music->mState.mOn);
    EXPECT_EQ(music->mState.mKind, TEntertainer::kStereo);
    EXPECT_FLOAT_EQ(music->mState.mNoteInterval, 5.0f);
    TPodium* podium = mWorld->mPodium;
    EXPECT_FLOAT_EQ(podium->mState.mChargeTime, 8.0f);
    EXPECT_EQ(podium->PartiesToBoost(), 2);
    EXPECT_TRUE(podium->mState.mEnabled);
}

TEST_F(PodiumLevel, EverySnapshotWithNotesInFlightRestoresToItsSavedHash) {
    OpenTavern();
    mGame->EnableStereo(TEntertainer::kRadio, 2.0f);
    mGame->mAutopilot = true;
    std::map<unsigned, TWorldHash> saved;
    int withNotes = 0;
    while (Clock() < 12000) {
        if (Clock() % TGame::kSnapshotPeriodMs == 0) {
            saved[Clock()] = Hash();
            withNotes += mWorld->mEntertainer->mNotes.empty() ? 0 : 1;
        }
        PlayStep(true);
    }
    EXPECT_GT(withNotes, 5);
    int restored = 0;
    for (auto it = Events().mSnapShots.rbegin(); it != Events().mSnapShots.rend(); ++it) {
        ASSERT_TRUE(mWorld->RestoreGameState((*it)->mStates)) << (*it)->mTime;
        TWorldHash now = Hash();
        EXPECT_EQ(now.mWhole, saved[(*it)->mTime].mWhole)
            << "at " << (*it)->mTime << ": " << Differing(now, saved[(*it)->mTime]);
        ++restored;
    }
    EXPECT_GT(restored, 20);
}

TEST_F(PodiumLevel, ALateClickOnThePodiumEndsAfterItsRollbackInTheOnTimeWorld) {
    std::map<unsigned, TWorldHash> hashes[2];
    TWorldHash ends[2];
    int boosts[2] = {0, 0};
    for (int late = 0; late < 2; ++late) {
        OpenTavern();
        // Notes fly across the rollback.
        mGame->EnableStereo(TEntertainer::kRadio, 1.0f);
        ASSERT_TRUE(PlayUntilLine(2));
        unsigned const stamp = Clock() + 64;
        TGameEvent click =
            Remote(TGameEvent::kStationClick, stamp, mWorld->mPodium->GetStationId(), 0);
        click.mPlayer = 1;
        unsigned const at = late ? stamp + 400 : stamp - 32;
        unsigned const end = stamp + 12000;  // past the charge of 8 s
        bool delivered = false;
        bool wasActive = false;
        while (Clock() < end) {
            if (!delivered && Clock() >= at) {
                Events().HandleRemoteEvent(click, mWorld);
                delivered = true;
            }
            if (Clock() % TGame::kSnapshotPeriodMs == 0 && Clock() > stamp + 400) {
                hashes[late][Clock()] = Hash();
            }
            PlayStep();
            bool active = mWorld->mPodium->mState.mActive;
            boosts[late] += active && !wasActive ? 1 : 0;
            wasActive = active;
        }
        EXPECT_EQ(mWorld->mPodium->mState.mWorkerYoz, mWorld->mYoz[1]) << late;
        ends[late] = Hash();
    }
    EXPECT_EQ(boosts[0], 1);
    EXPECT_EQ(boosts[1], 1);
    ASSERT_EQ(hashes[0].size(), hashes[1].size());
    EXPECT_GE(hashes[0].size(), 10u);
    for (auto const& [time, onTime] : hashes[0]) {
        EXPECT_EQ(hashes[1][time].mWhole, onTime.mWhole)
            << "at " << time << ": " << Differing(onTime, hashes[1][time]);
    }
    EXPECT_EQ(ends[1].mWhole, ends[0].mWhole) << Differing(ends[0], ends[1]);
}

}  // namespace
}  // namespace qztest
