// The fireplace on the tavern's eighth level, with its art, under Xvfb and stepped by hand:
// the fire, its fizzle and the log pile's looks at their times, a visit that makes a warmth
// the world keeps with its effects, the hearts it gives the tables near the fire in height,
// and its heat ring. The level with the warmth lingering is kept as build/artifacts/fireplace.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "graphics/animated_sprite.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/restaurant.h"
#include "online_fixture.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/fireplace_warmth.h"
#include "people/ram_animation.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "stations/entertainer.h"
#include "stations/fireplace_station.h"
#include "stations/table.h"

namespace {

using qztest::TTestDisplay;

int const kTavernLevel8 = 7;
// Where the tavern's set-up puts the fire and the log pile, and what the art makes of them.
TVec2 const kFireplace(758, 340);
TPoint const kPile(704, 424);
// Inside the full pile's upper row of logs, which the last log alone does not reach.
TPoint const kUpperLog(694, 425);
// Just left of the full pile's leftmost log: only the ready glow lights it.
TPoint const kGlow(676, 437);
// The flames' box in the hearth's opening.
TRect const kFlames(728, 314, 758, 368);

class FireplaceLevel : public qztest::OnlineLevelTest {
protected:
    void SetUp() override {
        OnlineLevelTest::SetUp();
        TCustomerAnimationManager::Initialize();
        TCustomerSettings::LoadCustomerColors();
    }
    void TearDown() override {
        CloseLevel();
        TCustomerAnimationManager::Release();
        OnlineLevelTest::TearDown();
    }
    TFireplaceStation* Open() {
        gSettings->SetCurrentRestaurantByName("medieval");
        OpenLevel(kOnline, kTavernLevel8);
        return mWorld ? mWorld->mFireplaceStation : nullptr;
    }
    TParty* Arrive() {
        TLevelManager& level = *mWorld->mLevelManager;
        level.mGroupType = "villager";
        level.mGroupColors = "rb";
        EXPECT_TRUE(level.AddNextGroup(&mWorld->mParties, &mWorld->mLine));
        return mWorld->mLine.empty() ? nullptr : mWorld->mLine.back();
    }
    void Seat(TParty* party, TTable* table) {
        mWorld->HandleSeatParty(0, party->mState.mId, table->GetStationId(),
                                uint8_t(table->GetFirstSeat()));
        ASSERT_EQ(table->mParty, party);
    }
    // Player 0's waitress sent to the station, stepped until she has done there.
    void Visit(IStation* station) {
        TYoz* yoz = mWorld->mYoz[0];
        mWorld->HandleStationClickEvent(0, station->GetStationId(), 0);
        for (int i = 0; i < 1000 && !yoz->GetDestinations().empty(); ++i) {
            PlayStep();
        }
        EXPECT_TRUE(yoz->GetDestinations().empty()) << "she never got there";
    }
    // What draw() puts on a black floor, read back.
    template <class F>
    std::vector<TColor32> DrawAlone(F draw) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1),
                           boost::shared_ptr<TTexture>());
        EXPECT_TRUE(renderer->Begin2d());
        draw();
        renderer->End2d();
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
        renderer->EndDraw(true);
        return frame;
    }
    static TColor32 At(std::vector<TColor32> const& frame, TPoint p) {
        return frame[size_t(p.y) * 800 + size_t(p.x)];
    }
    static bool Lit(std::vector<TColor32> const& frame, TPoint p) {
        return (At(frame, p).value & 0x00ffffffu) != 0;
    }
    // Flame-coloured and smoke-coloured pixels in the flames' box.
    static void Colours(std::vector<TColor32> const& frame, int* flame, int* smoke) {
        *flame = *smoke = 0;
        for (int y = kFlames.top; y < kFlames.bottom; ++y) {
            for (int x = kFlames.left; x < kFlames.right; ++x) {
                TColor32 c = At(frame, TPoint(x, y));
                int const r = c.Red(), g = c.Green(), b = c.Blue();
                if (r + g + b < 25) {
                    continue;
                }
                bool const grey = std::abs(r - b) < 30 && std::abs(r - g) < 30;
                *flame += !grey && r > b + 80;
                *smoke += grey;
            }
        }
    }
};

TEST_F(FireplaceLevel, TheFireTellsItsStateAndTheReadyPilePulses) {
    TFireplaceStation* fire = Open();
    ASSERT_NE(fire, nullptr);
    TFireplaceStation::TFireplaceStationState const& st = fire->mState;
    // Set up with the game's warmth values; the last of the fixed stations.
    EXPECT_TRUE(st.mEnabled);
    EXPECT_FALSE(st.mReady);
    EXPECT_FLOAT_EQ(st.mRechargeTime, 10.0f);
    EXPECT_EQ(st.mMood, 1);
    EXPECT_FLOAT_EQ(st.mWarmthLifetime, 20.0f);
    EXPECT_FLOAT_EQ(st.mReactionDelay, 0.8f);
    EXPECT_FLOAT_EQ(st.mRange, 100.0f);
    auto after = std::find(mWorld->mStations.begin(), mWorld->mStations.end(),
                           static_cast<IStation*>(mWorld->mEntertainer));
    ASSERT_NE(after, mWorld->mStations.end());
    EXPECT_EQ(*std::next(after), fire);
    // The pile is clicked and stood at by its own point, whether or not it is ready.
    EXPECT_EQ(fire->GetCheckmarkSpot().x, kPile.x);
    EXPECT_EQ(fire->GetCheckmarkSpot().y, kPile.y);
    EXPECT_EQ(fire->GetStandingSpot().x, kPile.x);
    EXPECT_EQ(fire->GetStandingSpot().y, kPile.y + 15);
    unsigned char detail = 9;
    EXPECT_TRUE(fire->HitTest(0, TPoint(673, 397), nullptr, &detail));
    EXPECT_EQ(detail, 0);
    EXPECT_TRUE(fire->HitTest(0, TPoint(734, 450), nullptr, nullptr));
    EXPECT_FALSE(fire->HitTest(0, TPoint(735, 424), nullptr, nullptr));
    EXPECT_FALSE(fire->HitTest(0, TPoint(704, 451), nullptr, nullptr));

    auto draw = [fire]() { fire->Draw(); };
    int flame = 0, smoke = 0;
    // The level opens on a cold hearth and the last log.
    std::vector<TColor32> cold = DrawAlone(draw);
    Colours(cold, &flame, &smoke);
    EXPECT_EQ(flame, 0);
    EXPECT_GT(smoke, 0);
    EXPECT_FALSE(Lit(cold, kUpperLog));

    // A visit before it is ready: she walks there for nothing.
    Visit(fire);
    EXPECT_TRUE(mWorld->mInteractions.empty());
    PlayFor(10016 - Clock());
    ASSERT_TRUE(st.mReady);
    std::vector<TColor32> ready = DrawAlone(draw);
    EXPECT_TRUE(Lit(ready, kUpperLog)) << "the full pile";
    // The glow follows the timer: none at a whole second, full at a half.
    fire->mState.mTimer = 11.0f;
    EXPECT_FALSE(Lit(DrawAlone(draw), kGlow));
    fire->mState.mTimer = 10.5f;
    EXPECT_TRUE(Lit(DrawAlone(draw), kGlow));
    Frame("fireplace_ready.png");

    // Fed: the fire burns with the last log beside it until it dies down at 9.5 s.
    Visit(fire);
    EXPECT_FALSE(st.mReady);
    std::vector<TColor32> burning = DrawAlone(draw);
    Colours(burning, &flame, &smoke);
    EXPECT_GT(flame, 50);
    EXPECT_FALSE(Lit(burning, kUpperLog));
    while (st.mTimer + 0.032f < 9.5f) {
        PlayStep();
    }
    Colours(DrawAlone(draw), &flame, &smoke);
    EXPECT_GT(flame, 50) << "still burning at " << st.mTimer;
    PlayStep();
    ASSERT_GT(st.mTimer, 9.5f);
    ASSERT_FALSE(st.mReady);
    Colours(DrawAlone(draw), &flame, &smoke);
    EXPECT_EQ(flame, 0) << "fizzled out at " << st.mTimer;
    EXPECT_GT(smoke, 0);
}

TEST_F(FireplaceLevel, AVisitWarmsTheTablesNearTheFireInHeightAMomentLater) {
    TFireplaceStation* fire = Open();
    ASSERT_NE(fire, nullptr);
    // The two-player offers name a counter the tavern lacks: its own stays at its frame's
    // place behind the kitchen, not at the bare origin across the tables and the hearth.
    TRestaurant& scene = *mWorld->mRestaurant;
    ASSERT_TRUE(scene.mCounter);
    TVec2 const counter = scene.mSequenceOrigin - scene.GetUpgradeLocation("counter-default.png");
    EXPECT_FLOAT_EQ(scene.mCounterPosition.x, counter.x);
    EXPECT_FLOAT_EQ(scene.mCounterPosition.y, counter.y);
    TScoreManager* score = mWorld->mScoreManager;
    // One party at a table near the fire in height and one at a table that is not.
    TTable* near = nullptr;
    TTable* far = nullptr;
    for (TTable* table : mWorld->mTables) {
        int d = std::abs(int(kFireplace.y) - table->BoundingBox().top);
        (d < 100 ? near : far) = (d < 100 ? near : far) ? (d < 100 ? near : far) : table;
    }
    ASSERT_TRUE(near && far);
    Seat(Arrive(), near);
    Seat(Arrive(), far);
    PlayFor(10016 - Clock());
    ASSERT_TRUE(fire->mState.mReady);
    int points[2] = {0, 0};

    Visit(fire);
    // Taken in by the world in the step of her arrival, which already counts for its delay.
    unsigned const arrived = Clock() - 32;
    // The world holds the warmth among its effects, born at the fireplace.
    ASSERT_EQ(mWorld->mInteractions.size(), 1u);
    TFireplaceWarmth* warmth = TInteraction::GetCast<TFireplaceWarmth>(mWorld->mInteractions.front());
    ASSERT_NE(warmth, nullptr);
    EXPECT_EQ(warmth->mInfo.mPosition.x, kFireplace.x);
    EXPECT_EQ(warmth->mInfo.mPosition.y, kFireplace.y);
    EXPECT_FALSE(warmth->mState.mFired);
    // Before it fires the ring stays hidden (the frame is copied out between frames, as the
    // game's task does).
    auto ring = [warmth]() { warmth->Draw(); };
    warmth->Draw();
    PlayStep();
    warmth->mHeatRing->UploadToVRAM();
    EXPECT_FALSE(Lit(DrawAlone(ring), TPoint(int(kFireplace.x), int(kFireplace.y) - 40)));
    // It fires once its reaction delay has run, in the step that takes it past 0.8 s. The
    // parties' hearts also follow their waiting: the firing step is compared on its own.
    int before[2] = {0, 0};
    while (!warmth->mState.mFired && Clock() - arrived < 2000) {
        before[0] = near->mParty->mState.mHearts;
        before[1] = far->mParty->mState.mHearts;
        points[0] = score->GetScore(0);
        points[1] = score->GetScore(1);
        PlayStep();
    }
    ASSERT_TRUE(warmth->mState.mFired);
    EXPECT_GE(Clock() - arrived, 800u);
    EXPECT_LE(Clock() - arrived, 832u);
    int const warmthPoints = score->mState.mActionPoints[TScoreManager::kActionWarmth];
    EXPECT_GT(warmthPoints, 0);
    EXPECT_EQ(near->mParty->mState.mHearts, std::min(before[0] + 1, int(TParty::kMaxHearts)));
    EXPECT_EQ(far->mParty->mState.mHearts, before[1]);
    EXPECT_EQ(score->GetScore(0) - points[0], warmthPoints);
    EXPECT_EQ(score->GetScore(1) - points[1], warmthPoints);
    // Given once.
    int const after = near->mParty->mState.mHearts;
    PlayStep();
    EXPECT_EQ(near->mParty->mState.mHearts, after);

    // While it lingers its ring shows around the fireplace, and only there.
    PlayFor(320);
    warmth->mHeatRing->UploadToVRAM();
    std::vector<TColor32> shown = DrawAlone(ring);
    int inside = 0, outside = 0;
    for (int y = 0; y < 600; y += 2) {
        for (int x = 0; x < 800; x += 2) {
            bool lit = Lit(shown, TPoint(x, y));
            bool close = std::abs(x - int(kFireplace.x)) <= 46 && std::abs(y - int(kFireplace.y)) <= 46;
            (close ? inside : outside) += lit;
        }
    }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    Frame("fireplace.png");

    // It ends after its lifetime, and the world lets it go.
    PlayFor(20000);
    EXPECT_TRUE(mWorld->mInteractions.empty());
}

}  // namespace
