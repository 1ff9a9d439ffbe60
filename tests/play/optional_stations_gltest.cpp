// The high-chair, flower and mop stations on the tavern's fifth level, with its art, under
// Xvfb and stepped by hand: the looks drawn and mirrored by the half of the screen they stand
// in, a baby's high chair fetched and placed, flowers set on a table for the next party, and a
// shake's spill mopped up. The level with the mop out is kept as build/artifacts/mop_station.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "online_fixture.h"
#include "people/customer.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "stations/chair.h"
#include "stations/dish_cart.h"
#include "stations/flower_station.h"
#include "stations/high_chair_station.h"
#include "stations/mop_station.h"
#include "stations/table.h"

namespace {

using qztest::TTestDisplay;

// Level 5 of the tavern: every one of the three stations, and shakes that spill.
int const kTavernLevel = 4;

class TavernStations : public qztest::OnlineLevelTest {
protected:
    void SetUp() override {
        OnlineLevelTest::SetUp();
        // The customers animated, as the game's start-up prepares them.
        TCustomerAnimationManager::Initialize();
        TCustomerSettings::LoadCustomerColors();
    }
    void TearDown() override {
        CloseLevel();
        TCustomerAnimationManager::Release();
        OnlineLevelTest::TearDown();
    }
    void Open() {
        gSettings->SetCurrentRestaurantByName("medieval");
        OpenLevel(kOnline, kTavernLevel);
    }

    // A party of the type that has just come in, at the end of the line.
    TParty* Arrive(char const* type, char const* colours) {
        TLevelManager& level = *mWorld->mLevelManager;
        level.mGroupType = type;
        level.mGroupColors = colours;
        EXPECT_TRUE(level.AddNextGroup(&mWorld->mParties, &mWorld->mLine));
        return mWorld->mLine.empty() ? nullptr : mWorld->mLine.back();
    }
    TTable* Table(int number) {
        for (TTable* table : mWorld->mTables) {
            if (table->GetTableNumber() == number) {
                return table;
            }
        }
        return nullptr;
    }
    // Seated at once by player 0, from the seat given on.
    void Seat(TParty* party, TTable* table, int seat = 0) {
        mWorld->HandleSeatParty(0, party->mState.mId, table->GetStationId(),
                                uint8_t(table->GetFirstSeat() + seat));
        ASSERT_EQ(table->mParty, party);
    }
    // Player 0's waitress sent to the station, stepped until she has done there.
    void Visit(IStation* station, uint8_t detail = 0) {
        TYoz* yoz = mWorld->mYoz[0];
        mWorld->HandleStationClickEvent(0, station->GetStationId(), detail);
        for (int i = 0; i < 1000 && !yoz->GetDestinations().empty(); ++i) {
            PlayStep();
        }
        EXPECT_TRUE(yoz->GetDestinations().empty()) << "she never got there";
    }
    // The station alone on a flat floor, read back.
    std::vector<TColor32> DrawAlone(IStation* station) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1),
                           boost::shared_ptr<TTexture>());
        EXPECT_TRUE(renderer->Begin2d());
        station->Draw();
        renderer->End2d();
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
        renderer->EndDraw(true);
        return frame;
    }
    // Outside the frame reads as black.
    static TColor32 At(std::vector<TColor32> const& frame, int x, int y) {
        if (x < 0 || x >= 800 || y < 0 || y >= 600) {
            return TColor32(0u);
        }
        return frame[size_t(y) * 800 + size_t(x)];
    }
    // How many lit pixels of `a` around (ax, y0..y1) have their match in `b`, with b read
    // from bx the other way (mirrored) or the same way.
    static int Matches(std::vector<TColor32> const& a, int ax, std::vector<TColor32> const& b,
                       int bx, bool mirrored, int half, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int d = -half; d < half; ++d) {
                TColor32 p = At(a, ax + d, y);
                TColor32 q = At(b, mirrored ? bx - d : bx + d, y);
                n += p.value == q.value && (p.value & 0x00ffffffu) != 0 ? 1 : 0;
            }
        }
        return n;
    }
    // The best match of the picture mirrored (or as it was), one pixel either way.
    static int Best(std::vector<TColor32> const& a, int ax, std::vector<TColor32> const& b,
                    int bx, bool mirrored, int half, int y0, int y1) {
        int best = 0;
        for (int shift = -1; shift <= 1; ++shift) {
            best = std::max(best, Matches(a, ax, b, bx + shift, mirrored, half, y0, y1));
        }
        return best;
    }
    static int Turned(std::vector<TColor32> const& a, int ax, std::vector<TColor32> const& b,
                      int bx, int half, int y0, int y1) {
        return Best(a, ax, b, bx, true, half, y0, y1);
    }
    static int Kept(std::vector<TColor32> const& a, int ax, std::vector<TColor32> const& b,
                    int bx, int half, int y0, int y1) {
        return Best(a, ax, b, bx, false, half, y0, y1);
    }
    static int Lit(std::vector<TColor32> const& frame, TRect r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                n += (At(frame, x, y).value & 0x00ffffffu) != 0 ? 1 : 0;
            }
        }
        return n;
    }
};

TEST_F(TavernStations, TheStationsTakeTheirPlacesAndLooksFromTheTavern) {
    Open();
    THighChairStation* chairs = mWorld->mHighChairStation;
    TMopStation* mop = mWorld->mMopStation;
    TFlowerStation* vase = mWorld->mFlowerStation;
    ASSERT_TRUE(chairs && mop && vase);
    EXPECT_TRUE(chairs->mState.mEnabled && mop->mState.mEnabled && vase->mState.mEnabled);
    EXPECT_EQ(chairs->GetStandingSpot().x, 386);
    EXPECT_EQ(chairs->GetStandingSpot().y, 512);
    EXPECT_EQ(chairs->GetSortValue(), 560);
    EXPECT_EQ(mop->GetSortValue(), 562);
    EXPECT_EQ(vase->GetSortValue(), 0);
    EXPECT_FLOAT_EQ(vase->mState.mRefreshTime, 10.0f);
    ASSERT_TRUE(chairs->mBaseTexture && chairs->mHighlightTexture);
    ASSERT_TRUE(mop->mBaseTexture && mop->mHighlightTexture && mop->mBucketTexture);
    ASSERT_TRUE(vase->mReadyTexture && vase->mHighlightTexture && vase->mRefillTexture);
    EXPECT_EQ(std::string(mop->mBaseTexture->GetName().c_str()).find("furniture/mop_station_a"),
              0u);
    EXPECT_EQ(
        std::string(chairs->mBaseTexture->GetName().c_str()).find("furniture/highchair_prop_a"),
        0u);

    // Boxes: the base look's size centred on the location; the vase only while ready.
    int w = int(chairs->mBaseTexture->GetWidth()), h = int(chairs->mBaseTexture->GetHeight());
    TPoint corner(386 + (-w) / 2, 560 + (-h) / 2);
    EXPECT_TRUE(chairs->HitTest(0, corner, nullptr, nullptr));
    EXPECT_FALSE(chairs->HitTest(0, TPoint(corner.x - 1, corner.y), nullptr, nullptr));
    EXPECT_FALSE(chairs->HitTest(1, TPoint(386 + w / 2, 560), nullptr, nullptr));
    EXPECT_TRUE(mop->HitTest(0, TPoint(290, 562), nullptr, nullptr));
    EXPECT_FALSE(vase->HitTest(0, TPoint(652, 560), nullptr, nullptr));
    vase->mState.mReady = true;
    EXPECT_TRUE(vase->HitTest(0, TPoint(652, 560), nullptr, nullptr));
}

TEST_F(TavernStations, TheHighChairsAndTheMopAreMirroredLeftOfTheMiddle) {
    Open();
    // The high chairs' own look is symmetric: an asymmetric one of the tavern's shows the turn.
    THighChairStation* chairs = mWorld->mHighChairStation;
    chairs->mBaseTexture = TTexture::Get("furniture/mop_station_a", 0);
    chairs->mState.mNeeded[0] = chairs->mState.mNeeded[1] = false;
    ASSERT_TRUE(chairs->mBaseTexture);
    int const half = int(chairs->mBaseTexture->GetWidth()) / 2 - 1;
    int const y0 = 560 - int(chairs->mBaseTexture->GetHeight()) / 2 + 1, y1 = 560 + 28;
    chairs->mLocation.x = 400;
    std::vector<TColor32> right = DrawAlone(chairs);
    chairs->mLocation.x = 399;
    std::vector<TColor32> left = DrawAlone(chairs);
    int lit = Lit(right, TRect(400 - half, y0, 400 + half, y1));
    ASSERT_GT(lit, 150) << "the high chairs were drawn";
    EXPECT_GT(Turned(right, 400, left, 399, half, y0, y1), lit * 9 / 10);
    EXPECT_LT(Kept(right, 400, left, 399, half, y0, y1), lit / 2);

    // The mop by its bucket: the bucket's x decides, for both looks.
    TMopStation* mop = mWorld->mMopStation;
    mop->mState.mSpill[0] = mop->mState.mSpill[1] = false;
    mop->mBucketLocation.x = 400;
    mop->mLocation.x = 364;
    std::vector<TColor32> unturned = DrawAlone(mop);
    mop->mBucketLocation.x = 399;
    std::vector<TColor32> turned = DrawAlone(mop);
    int const mopHalf = int(mop->mBaseTexture->GetWidth()) / 2 - 1;
    int const my0 = 562 - int(mop->mBaseTexture->GetHeight()) / 2 + 1, my1 = 562 + 28;
    // The mop's box, above the bucket's.
    int const top = 572 - int(mop->mBucketTexture->GetHeight()) / 2 + 20;
    int mopLit = Lit(unturned, TRect(364 - mopHalf, my0, 364 + mopHalf, top));
    ASSERT_GT(mopLit, 50);
    EXPECT_GT(Turned(unturned, 364, turned, 364, mopHalf, my0, top), mopLit * 9 / 10);
    EXPECT_LT(Kept(unturned, 364, turned, 364, mopHalf, my0, top), mopLit / 2);
    int const bucketHalf = int(mop->mBucketTexture->GetWidth()) / 2 - 1;
    int const by0 = top, by1 = 600;
    int bucketLit = Lit(unturned, TRect(400 - bucketHalf, by0, 400 + bucketHalf, by1));
    ASSERT_GT(bucketLit, 100);

    // While the mop is out only the bucket is drawn.
    mop->mState.mMopOut = true;
    std::vector<TColor32> out = DrawAlone(mop);
    EXPECT_EQ(Lit(out, TRect(364 - mopHalf, my0, 364 + mopHalf, top)), 0);
    EXPECT_GT(Lit(out, TRect(399 - bucketHalf, by0, 399 + bucketHalf, by1)), bucketLit * 9 / 10);
    (void)my1;
}

TEST_F(TavernStations, TheVaseShowsFlowersOnlyWhileSomeTableCouldTakeThem) {
    Open();
    TFlowerStation* vase = mWorld->mFlowerStation;
    TFlowerStation::TFlowerState& st = vase->mState;
    st.mHighlight = false;
    st.mReady = false;
    std::vector<TColor32> refilling = DrawAlone(vase);
    st.mReady = true;
    st.mWantCount[0] = st.mWantCount[1] = 0;
    std::vector<TColor32> unwanted = DrawAlone(vase);
    st.mWantCount[1] = 1;
    std::vector<TColor32> wanted = DrawAlone(vase);
    TRect box(652 - 28, 560 - 30, 652 + 28, 560 + 30);
    EXPECT_GT(Lit(refilling, box), 500);
    EXPECT_EQ(Matches(refilling, 652, unwanted, 652, false, 28, box.top, box.bottom),
              Lit(refilling, box)) << "ready but wanted nowhere: the empty look";
    EXPECT_GT(Lit(wanted, box), Lit(refilling, box) + 100) << "the flowers show";
    // The glow for the local zone, at the pulse of the refill timer: strongest at a half
    // second, gone at a whole one; the flowers stay on top.
    st.mHighlight = true;
    st.mRefreshTimer = 3.0f;
    std::vector<TColor32> dark = DrawAlone(vase);
    st.mRefreshTimer = 3.5f;
    st.mWaitTime = 0;
    std::vector<TColor32> bright = DrawAlone(vase);
    TRect rim(652 - 33, 560 - 35, 652 + 33, 560 + 35);
    EXPECT_EQ(Lit(dark, rim), Lit(wanted, rim));
    EXPECT_GT(Lit(bright, rim), Lit(wanted, rim) + 100);
    EXPECT_EQ(At(bright, 652, 560).value, At(wanted, 652, 560).value);
}

TEST_F(TavernStations, BabiesHighChairsAreFetchedAndPlacedAtTheirTables) {
    Open();
    THighChairStation* chairs = mWorld->mHighChairStation;
    TYoz* yoz = mWorld->mYoz[0];
    // A mother with her baby sits at a table for two: the baby's chair takes the other seat.
    TTable* first = Table(1);
    TTable* second = Table(2);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->GetSeatCount(), 2);
    TParty* mother = Arrive("mom_baby", "r");
    TParty* other = Arrive("mom_baby", "g");
    ASSERT_TRUE(mother && other);
    ASSERT_EQ(mother->NumHighChairsWanted(), 1) << "the tavern's mother carries her baby";
    PlayStep();
    EXPECT_FALSE(chairs->Needed(0)) << "nobody is seated yet";
    Seat(mother, first);
    Seat(other, second);
    PlayStep();
    EXPECT_TRUE(chairs->Needed(0));
    EXPECT_TRUE(chairs->Needed(1));
    EXPECT_GT(chairs->mState.mWaitTime, 0.0f);

    // One in her hands while two tables need one: still glowing, and she may take another.
    Visit(chairs);
    ASSERT_EQ(yoz->NumCarrying(kCarryHighChair), 1);
    EXPECT_EQ(yoz->mState.mHands[0].mExtra, 1000);
    PlayStep();
    EXPECT_TRUE(chairs->Needed(0));
    Visit(chairs);
    ASSERT_EQ(yoz->NumCarrying(kCarryHighChair), 2);
    PlayStep();
    EXPECT_FALSE(chairs->Needed(0)) << "she carries the two her tables need";
    EXPECT_TRUE(chairs->Needed(1));
    EXPECT_FLOAT_EQ(chairs->mState.mWaitTime, 0.0f);

    // Each table takes one; each baby sits in its chair.
    Visit(first);
    EXPECT_EQ(first->NumHighChairs(), 1);
    EXPECT_EQ(mother->NumHighChairsWanted(), 0);
    Visit(second);
    EXPECT_EQ(yoz->NumCarrying(kCarryHighChair), 0);
    EXPECT_EQ(second->NumHighChairs(), 1);
    EXPECT_EQ(other->NumHighChairsWanted(), 0);
    PlayStep();
    EXPECT_FALSE(chairs->Needed(0));
    EXPECT_FALSE(chairs->Needed(1));
    EXPECT_FALSE(chairs->ArrivedAtStation(yoz, nullptr, nullptr, 0));
}

TEST_F(TavernStations, FlowersOnATableCheerItsNextParty) {
    Open();
    TFlowerStation* vase = mWorld->mFlowerStation;
    TScoreManager* score = mWorld->mScoreManager;
    TYoz* yoz = mWorld->mYoz[0];
    TTable* table = Table(1);
    ASSERT_TRUE(table);
    PlayFor(9984);
    EXPECT_FALSE(vase->mState.mReady);
    PlayFor(64);
    ASSERT_TRUE(vase->mState.mReady);
    EXPECT_TRUE(vase->mState.mHighlight);

    Visit(vase);
    ASSERT_EQ(yoz->NumCarrying(kCarryFlowers), 1);
    EXPECT_FALSE(vase->mState.mReady);
    Visit(table);
    ASSERT_TRUE(table->HasFlowers());
    EXPECT_EQ(yoz->NumCarrying(kCarryFlowers), 0);
    PlayStep();
    EXPECT_EQ(vase->mState.mWantCount[0], 5) << "a table with flowers wants no more";

    TParty* guests = Arrive("villager", "rb");
    ASSERT_TRUE(guests);
    int const points = score->mState.mScore[0];
    int const hearts = guests->mState.mHearts;
    Seat(guests, table);
    EXPECT_FALSE(table->HasFlowers()) << "the party has them now";
    EXPECT_EQ(score->mState.mScore[0] - points, score->mState.mActionPoints[TScoreManager::kActionFlowers]);
    EXPECT_GT(score->mState.mActionPoints[TScoreManager::kActionFlowers], 0);
    EXPECT_EQ(guests->mState.mHearts, hearts + vase->mState.mMoodPoints);
}

TEST_F(TavernStations, AShakesSpillIsMoppedAndTheMopPutAwayOnceNoneIsLeft) {
    Open();
    TMopStation* mop = mWorld->mMopStation;
    TScoreManager* score = mWorld->mScoreManager;
    TYoz* yoz = mWorld->mYoz[0];
    TTable* table = Table(2);
    ASSERT_TRUE(table);
    TParty* party = Arrive("villager", "gy");
    ASSERT_TRUE(party);
    Seat(party, table);
    // The next shake comes at once and spills every table it can.
    mWorld->mState.mShakeCountdown = 0.01f;
    mWorld->mState.mShakeSpill = 101.0f;
    for (int i = 0; i < 400 && !table->mState.mSpilled; ++i) {
        PlayStep();
    }
    ASSERT_TRUE(table->mState.mSpilled) << "the shake spilled the table";
    for (int i = 0; i < 600 && !party->mState.mWantsCleanUp; ++i) {
        PlayStep();
    }
    ASSERT_TRUE(party->mState.mWantsCleanUp);
    EXPECT_TRUE(mop->Spill(0));
    EXPECT_FALSE(mop->mState.mMopOut);

    Visit(mop);
    ASSERT_TRUE(yoz->CarryingItem(kCarryMop, -1));
    PlayStep();
    EXPECT_TRUE(mop->mState.mMopOut);
    EXPECT_FALSE(mop->HitTest(0, TPoint(290, 540), nullptr, nullptr)) << "only the bucket stands";
    EXPECT_TRUE(mop->HitTest(0, TPoint(326, 572), nullptr, nullptr));
    Frame("mop_station.png");

    int const points = score->mState.mScore[0];
    int const hearts = party->mState.mHearts;
    Visit(table);
    EXPECT_FALSE(table->mState.mSpilled);
    EXPECT_EQ(score->mState.mScore[0] - points, score->mState.mActionPoints[TScoreManager::kActionMop]);
    EXPECT_GT(party->mState.mHearts, hearts) << "mopping cheers the party";
    PlayStep();
    EXPECT_FALSE(yoz->CarryingItem(kCarryMop, -1)) << "no spill left: she put the mop away";
    EXPECT_FALSE(mop->mState.mMopOut);
    EXPECT_FALSE(mop->Spill(0));
}

TEST_F(TavernStations, TheComputerBringsTheHighChairAndTakesUselessFlowersToTheCart) {
    Open();
    TYoz* yoz = mWorld->mYoz[0];
    TTable* table = Table(1);
    ASSERT_TRUE(table);
    TParty* mother = Arrive("mom_baby", "r");
    ASSERT_TRUE(mother);
    Seat(mother, table);
    mGame->mAutopilot = true;
    bool fetched = false;
    for (int i = 0; i < 1000 && table->NumHighChairs() == 0; ++i) {
        PlayStep();
        fetched = fetched || yoz->CarryingItem(kCarryHighChair, -1);
    }
    EXPECT_TRUE(fetched);
    EXPECT_EQ(table->NumHighChairs(), 1) << "the computer placed the baby's chair";
    EXPECT_EQ(mother->NumHighChairsWanted(), 0);

    // A bunch in her hands that she has no work for goes to the dish cart.
    for (int i = 0; i < 1000 && !yoz->GetDestinations().empty(); ++i) {
        PlayStep();
    }
    ASSERT_TRUE(yoz->PickupItem(kCarryFlowers, 0, 1));
    bool dropped = false;
    for (int i = 0; i < 1000 && !dropped; ++i) {
        PlayStep();
        dropped = !yoz->CarryingItem(kCarryFlowers, -1);
    }
    ASSERT_TRUE(dropped);
    EXPECT_EQ(yoz->mState.mCurrentStation, int(mWorld->mDishCart->GetStationId()));
}

}  // namespace
