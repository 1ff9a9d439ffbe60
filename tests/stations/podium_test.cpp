// The podium without art: its cycle of charge, boost and delay stepped by hand, the workers,
// the boost walk along the line, the small hearts' flight, the click box and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "files/xml_node.h"
#include "people/customer_animations.h"
#include "people/party_fixture.h"
#include "people/yoz.h"
#include "stations/podium.h"
#include "stations/stations_fixture.h"
#include "sound/sound.h"
#include "support/ogg_tools.h"

namespace qztest {
namespace {

class PodiumTest : public testing::Test {
protected:
    void SetUp() override {
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        mPlatform.WriteAsset("config/customer.xml", TypeFile());
        mPlatform.WriteAsset("config/actionpoints.xml", StationActionPoints());
        mPlatform.WriteAsset("setup.xml",
                             "<restaurant><podium x=\"180\" y=\"236\" standx=\"30\" "
                             "standy=\"4\"/></restaurant>");
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->mGameClock.Reset();
        gSettings->mReplaying = true;
        TCustomerAnimationManager::Initialize();
        TRestaurantSettings::GetInstance()->LoadSettings("setup.xml");
        mTypes.reset(new TCustomerSettings());
        testing::internal::CaptureStderr();  // the missing art is named once
        mPodium.reset(new TPodium());
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        mPodium.reset();
        mLine.clear();
        mParties.clear();
        mTypes.reset();
        TCustomerAnimationManager::Release();
        TRestaurantSettings::Release();
        TSettings::DeleteSettings();
    }

    // n parties with two hearts each, in line order.
    void Line(int n) {
        for (int i = 0; i < n; ++i) {
            TCustomerDef def = mTypes->CreateCustomerDefinition("diner");
            eCustomerColors colours[] = {kCustomerRed, kCustomerBlue};
            mParties.emplace_back(new TParty(uint16_t(i), 2, colours, def, 0, -1));
            mParties.back()->SetInLine(TPoint(300 + 40 * i, 200), false);
            mParties.back()->mState.mHearts = 2;
            mLine.push_back(mParties.back().get());
        }
    }
    std::vector<int> Hearts() const {
        std::vector<int> hearts;
        for (auto const& party : mParties) {
            hearts.push_back(party->mState.mHearts);
        }
        return hearts;
    }
    // The phase as a letter: i(dle), c(harging), a(ctive), d(elay).
    char Phase() const {
        TPodium::TPodiumState const& s = mPodium->mState;
        return s.mCharging ? 'c' : s.mActive ? 'a' : s.mDelay ? 'd' : 'i';
    }

    TTestPlatform mPlatform;
    std::unique_ptr<TCustomerSettings> mTypes;
    std::unique_ptr<TPodium> mPodium;
    std::vector<std::unique_ptr<TParty>> mParties;
    std::list<TParty*> mLine;
};

TEST_F(PodiumTest, BuiltFromTheSetupPointWithItsDefaults) {
    EXPECT_EQ(mPodium->mLocation.x, 180);
    EXPECT_EQ(mPodium->GetStandingSpot().x, 210);
    EXPECT_EQ(mPodium->GetStandingSpot().y, 240);
    EXPECT_EQ(mPodium->GetSortValue(), 236);
    EXPECT_EQ(mPodium->PartiesToBoost(), 8);
    EXPECT_FALSE(mPodium->mState.mEnabled);
    EXPECT_FALSE(mPodium->Ready());
    EXPECT_EQ(mPodium->mMiniHearts[1].x, 170);
    EXPECT_EQ(mPodium->mMiniHearts[1].y, 216);
}

TEST_F(PodiumTest, LevelValuesAreMillisecondsAndMissingOnesStay) {
    mPodium->Setup(9, 8, 7, 6, 5);
    TXmlNode doc;
    doc.ParseString("<dataroot><globals><podiumChargeTime>2500</podiumChargeTime>"
                    "<podiumMoodBoost>3</podiumMoodBoost></globals></dataroot>");
    mPodium->SetDefaults(&doc);
    EXPECT_FLOAT_EQ(mPodium->mState.mChargeTime, 2.5f);
    EXPECT_FLOAT_EQ(mPodium->mState.mActiveTime, 8.0f);
    EXPECT_FLOAT_EQ(mPodium->mState.mDelayTime, 7.0f);
    EXPECT_EQ(mPodium->mState.mMoodBoost, 3);
    TXmlNode bare;
    bare.ParseString("<dataroot/>");
    mPodium->SetDefaults(&bare);
    mPodium->SetDefaults(nullptr);
    EXPECT_FLOAT_EQ(mPodium->mState.mChargeTime, 2.5f);
    EXPECT_EQ(mPodium->PartiesToBoost(), 5);
}

// Charge 2 s, active 1 s, delay 1 s, half-second steps; the hostess stays throughout.
TEST_F(PodiumTest, TheCycleCompletesOnTheStepPastEachTimeAndAStayingWorkerGoesOn) {
    mPodium->Setup(2, 1, 1, 2, 3);
    Line(5);
    ASSERT_TRUE(mPodium->Ready());
    mPodium->Activate(false);
    struct TStep {
        char phase;
        bool boosted;
    };
    // 0.5 .. 2.0 charging, 2.5 > 2 completes; 1.5 s later past the active time ...
    std::vector<TStep> const steps = {{'c', false}, {'c', false}, {'c', false}, {'c', false},
                                      {'a', true},  {'a', false}, {'a', false}, {'d', false},
                                      {'d', false}, {'d', false}, {'c', false}};
    for (size_t i = 0; i < steps.size(); ++i) {
        bool completed = mPodium->Update(0.5f, &mLine);
        EXPECT_EQ(completed, steps[i].boosted) << i;
        EXPECT_EQ(Phase(), steps[i].phase) << i;
        if (completed) {
            // Three of five parties gain the two hearts.
            EXPECT_EQ(Hearts(), (std::vector<int>{4, 4, 4, 2, 2}));
        }
    }
    EXPECT_EQ(mPodium->mState.mWorker, TPodium::kHostess);
    EXPECT_FLOAT_EQ(mPodium->mState.mChargeTimer, 0.0f);

    // The hostess's time ends: her charge stops; the hostess-only cancel keeps a charge.
    mPodium->Activate(false);
    mPodium->Cancel(true);
    EXPECT_EQ(Phase(), 'c');
    EXPECT_EQ(mPodium->mState.mWorker, TPodium::kNoWorker);
    mPodium->Activate(false);
    mPodium->Cancel(false);
    EXPECT_EQ(Phase(), 'i');
    EXPECT_TRUE(mPodium->Ready());
}

TEST_F(PodiumTest, WithoutAWorkerTheDelayEndsIdle) {
    mPodium->Setup(0.2f, 0.2f, 0.2f, 1, 8);
    mPodium->Activate(false);
    mPodium->Cancel(true);
    for (int i = 0; i < 4; ++i) {
        mPodium->Update(0.25f, &mLine);  // an empty line boosts none
    }
    EXPECT_EQ(Phase(), 'i');
}

TEST_F(PodiumTest, TheBoostWalkStopsAtTheCountButAlwaysReachesTheHead) {
    struct TCase {
        int parties, toBoost;
        std::vector<int> hearts;
    };
    std::vector<TCase> const cases = {
        {3, 8, {3, 3, 3}}, {3, 0, {3, 2, 2}}, {3, -2, {3, 2, 2}}, {4, 2, {3, 3, 2, 2}}};
    for (TCase const& c : cases) {
        mParties.clear();
        mLine.clear();
        Line(c.parties);
        mPodium->Setup(0, 1, 1, 1, c.toBoost);
        mPodium->Reset();
        mPodium->Activate(false);
        EXPECT_TRUE(mPodium->Update(0.1f, &mLine));
        EXPECT_EQ(Hearts(), c.hearts) << c.parties << " " << c.toBoost;
    }
}

// Every party of the walk gains, but only the head of the line sounds its heart: the parties
// share the one sound, so its playings are the walk's.
TEST_F(PodiumTest, OnlyTheHeadOfTheLineSoundsItsHeart) {
    ASSERT_TRUE(TPlatform::GetInstance()->InitSound());
    mPlatform.WriteAsset("audio/sfx/sfx_gain_heart_1.ogg", "");
    ASSERT_TRUE(MakeTone(mPlatform.AssetPath("audio/sfx/sfx_gain_heart_1.ogg"), 22050, 1, 0.5));
    Line(3);
    boost::shared_ptr<TSound> heart = mParties[0]->mSounds[TParty::kSoundGainHeart];
    ASSERT_TRUE(heart);
    ASSERT_EQ(heart, mParties[2]->mSounds[TParty::kSoundGainHeart]);
    gSettings->mReplaying = false;
    mPodium->Setup(0, 1, 1, 1, 8);
    mPodium->Reset();
    mPodium->Activate(false);
    EXPECT_TRUE(mPodium->Update(0.1f, &mLine));
    EXPECT_EQ(Hearts(), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(heart->GetData()->mInstances.size(), 1u);
    heart->Kill();
}

TEST_F(PodiumTest, TheWaitressChargesOrWaitsForTheDelayAndLeaving) {
    mPodium->Setup(1, 1, 1, 1, 8);
    TScoreManager score;
    testing::internal::CaptureStderr();
    TYoz yoz(nullptr, nullptr, false, 0, false);
    TYoz other(nullptr, nullptr, false, 1, false);
    testing::internal::GetCapturedStderr();

    // Idle: she starts the charge at once.
    EXPECT_TRUE(mPodium->ArrivedAtStation(&yoz, &score, nullptr, 0));
    EXPECT_EQ(Phase(), 'c');
    EXPECT_EQ(mPodium->mState.mWorkerYoz, &yoz);
    EXPECT_TRUE(yoz.mState.mAtPodium);
    // A second arrival changes nothing.
    EXPECT_TRUE(mPodium->ArrivedAtStation(&other, &score, nullptr, 0));
    EXPECT_EQ(mPodium->mState.mWorkerYoz, &yoz);
    EXPECT_FALSE(other.mState.mAtPodium);
    // Only the recorded waitress leaving counts.
    mPodium->LeavingStation(&other);
    EXPECT_EQ(Phase(), 'c');
    mPodium->Update(1.5f, &mLine);
    EXPECT_EQ(Phase(), 'a');
    mPodium->LeavingStation(&yoz);
    EXPECT_FALSE(yoz.mState.mAtPodium);
    EXPECT_EQ(mPodium->mState.mWorkerYoz, nullptr);
    EXPECT_EQ(Phase(), 'a');  // the boost runs on

    // Arriving while active: recorded, marked, and the delay's end starts her charge.
    EXPECT_TRUE(mPodium->ArrivedAtStation(&yoz, &score, nullptr, 0));
    EXPECT_EQ(mPodium->mState.mWorker, TPodium::kWaitress);
    EXPECT_TRUE(yoz.mState.mAtPodium);
    EXPECT_EQ(Phase(), 'a');
    mPodium->Update(1.0f, &mLine);  // not past the active time yet
    EXPECT_EQ(Phase(), 'a');
    mPodium->Update(0.5f, &mLine);
    EXPECT_EQ(Phase(), 'd');
    mPodium->Update(1.5f, &mLine);
    EXPECT_EQ(Phase(), 'c');
    EXPECT_EQ(mPodium->mState.mWorkerYoz, &yoz);
}

TEST_F(PodiumTest, TheSmallHeartsLeaveOneAfterAnotherAndComeBackAfterTheDelay) {
    mPodium->Setup(0, 2, 1, 1, 8);
    mPodium->Activate(false);
    mPodium->Cancel(true);  // nobody stays for another charge
    mPodium->Update(0.01f, &mLine);  // completes: active timer 0
    mPodium->Update(0.25f, &mLine);
    TVec2 const* h = mPodium->mMiniHearts;
    // Heart 0: t 0.25, j 0; heart 2: t 0.05, j 2; heart 3 (t < 0) still at its base.
    EXPECT_NEAR(h[0].x, 180 - 50 * std::sin(0.25f * 6), 1e-3);
    EXPECT_NEAR(h[0].y, 236 - 16 - 0.25f * 300, 1e-3);
    EXPECT_NEAR(h[2].x, 180 - 14 - 20 * std::sin(0.05f * 4), 1e-3);
    EXPECT_NEAR(h[2].y, 236 - 10 - 0.05f * 100, 1e-3);
    EXPECT_EQ(h[3].x, 180 - 7);
    EXPECT_EQ(h[3].y, 236 + 1);
    mPodium->Update(1.0f, &mLine);
    // Heart 5 (j 0 again) at t 1.25 - 0.5.
    EXPECT_NEAR(h[5].x, 187 - 50 * std::sin(0.75f * 6), 1e-3);
    EXPECT_NEAR(h[5].y, 237 - 0.75f * 300, 1e-3);
    mPodium->Update(1.0f, &mLine);  // into the delay: they stay where they flew
    EXPECT_EQ(Phase(), 'd');
    EXPECT_NE(h[0].y, 220);
    mPodium->Update(1.5f, &mLine);
    EXPECT_EQ(Phase(), 'i');
    EXPECT_EQ(h[0].y, 220);
    EXPECT_EQ(h[7].x, 190);
}

TEST_F(PodiumTest, TheRecordRestoresTheCycleAndIsExpectedFirst) {
    mPodium->Setup(2, 1, 1, 2, 3);
    mPodium->Activate(false);
    mPodium->Update(0.75f, &mLine);
    TStateList records;
    mPodium->SaveState(records);
    mPodium->Cancel(false);
    mPodium->Setup(5, 5, 5, 5, 5);
    TStateCursor at(records);
    ASSERT_TRUE(mPodium->RestoreState(at));
    EXPECT_TRUE(at.AtEnd());
    EXPECT_EQ(Phase(), 'c');
    EXPECT_FLOAT_EQ(mPodium->mState.mChargeTimer, 0.75f);
    EXPECT_EQ(mPodium->PartiesToBoost(), 3);
    // Another record kind is refused without moving.
    TStateList wrong;
    SaveStateRecord(wrong, 5);
    TStateCursor bad(wrong);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mPodium->RestoreState(bad));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(bad.AtEnd());
    for (TStateBufferBase* r : records) delete r;
    for (TStateBufferBase* r : wrong) delete r;
}

}  // namespace
}  // namespace qztest
