// The tavern's drink station, dessert shelf and snack basket on the game screen under Xvfb,
// with the restaurant's own art and levels and the platform timer moved by hand: the looks and
// the glow as pixels, the hit boxes at their edges, the waitress's hands, the excess dessert
// given up, what a table makes of each item served, the upgrade hooks, and what the counter
// and the floor draw between two levels.
// The picture of a drinks-ready counter goes to build/artifacts/drink_station.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "game_window_fixture.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "people/party.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "stations/counter.h"
#include "stations/drink_station.h"
#include "stations/eating_station.h"
#include "stations/shelf_station.h"

namespace {

char const* const kFirst = "prehistoric";

class TavernDrinks : public qztest::CustomersWindowTest {
protected:
    // Level n (from 1) of the restaurant, played from its intro; the first restaurant won.
    TGame* Open(char const* restaurant, int level) {
        mManager->SetDrawSuspended(true);
        gSettings->CreateNewUser("Ann");
        for (int n = 0; n < 10; ++n) {
            EXPECT_TRUE(gSettings->RecordLevelScore(kFirst, n, 1000, false));
        }
        gSettings->SetLastCareerLevel(kFirst, 9);
        gSettings->SetCurrentRestaurantByName(restaurant);
        gSettings->SetCurrentLevel(level - 1);
        TGame* game = OpenGame();
        if (game && level > 1) {
            // The career choices come first: offer a.
            EXPECT_GE(StepUntilTop(TGame::kCareerChoicesScript, 200), 0);
            TWindow* card = mManager->GetTopModalWindow();
            for (int i = 0; i < 40; ++i) {
                Step();
            }
            Click(card->GetChildWindow("offer0", -1));
            Step();
            Click(card->GetChildWindow("choose", -1));
            Step();
            EXPECT_GE(StepUntilTop(TGame::kIntroScript, 200), 0);
        }
        if (game) {
            PlayThroughIntro(game);
            mWorld = game->GetGameData();
        }
        mManager->SetDrawSuspended(false);
        return game;
    }
    static TColor32 At(std::vector<TColor32> const& frame, TPoint p) {
        return frame[size_t(p.y) * 800 + size_t(p.x)];
    }
    static int Distance(TColor32 a, TColor32 b) {
        return std::abs(int(a.Red()) - int(b.Red())) + std::abs(int(a.Green()) - int(b.Green())) +
               std::abs(int(a.Blue()) - int(b.Blue()));
    }
    // Pixels of the box that differ clearly between two frames.
    static int Changed(std::vector<TColor32> const& a, std::vector<TColor32> const& b,
                       TRect const& box) {
        int n = 0;
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) {
                n += Distance(At(a, TPoint(x, y)), At(b, TPoint(x, y))) > 30;
            }
        }
        return n;
    }
    // Fills the waitress's free hands with dishes.
    static void FillHands(TYoz* yoz) {
        while (yoz->PickupItem(kCarryDishes, 0, 0)) {
        }
    }

    TGameData* mWorld = nullptr;
};

TEST_F(TavernDrinks, DrinksGlowOnTheCounterAndRefillAfterAPickUp) {
    TGame* game = Open("medieval", 1);
    ASSERT_TRUE(game && mWorld && mWorld->mDrinkStation);
    TDrinkStation& drinks = *mWorld->mDrinkStation;
    ASSERT_TRUE(drinks.mReadyTexture && drinks.mHighlightTexture && drinks.mRefillTexture);
    EXPECT_TRUE(drinks.mState.mEnabled);
    EXPECT_EQ(mWorld->mCounter->mDrinkStation, &drinks);
    // The level's own values: none given, so 10 s and no mood points.
    EXPECT_FLOAT_EQ(drinks.mState.mRefreshTime, 10.0f);
    EXPECT_FALSE(drinks.mState.mReady);

    TPoint const centre(int(drinks.mLocation.x), int(drinks.mLocation.y));
    std::vector<TColor32> refilling = Frame("drink_station_refill.png");
    // The first update past the refresh time brings the drinks; then half a second on, the
    // glow at its brightest.
    drinks.mState.mRefreshTimer = 10.0f;
    drinks.Update(0.0f, nullptr);
    EXPECT_FALSE(drinks.mState.mReady) << "exactly the refresh time is not enough";
    drinks.mState.mRefreshTimer = 10.25f;
    drinks.Update(0.25f, nullptr);
    ASSERT_TRUE(drinks.mState.mReady);
    EXPECT_FLOAT_EQ(drinks.HighlightAlpha(), 1.0f);
    std::vector<TColor32> bright = Frame("drink_station.png");
    drinks.mState.mRefreshTimer = 11.0f;
    EXPECT_FLOAT_EQ(drinks.HighlightAlpha(), 0.0f);
    std::vector<TColor32> dark = Frame();
    // Ready and refilling look different on the tray (the mugs); the glow shows only past the
    // ready look, which is drawn again on top of it.
    TRect const box = drinks.Box();
    EXPECT_GT(Changed(refilling, bright, box), 20) << "the ready drinks look as the refill";
    EXPECT_LE(Distance(At(bright, centre), At(dark, centre)), 6);
    int glow = 0;
    for (int y = box.top - 12; y < box.bottom + 12; ++y) {
        for (int x = box.left - 12; x < box.right + 12; ++x) {
            glow += Distance(At(bright, TPoint(x, y)), At(dark, TPoint(x, y))) > 30;
        }
    }
    EXPECT_GT(glow, 20) << "no glow about the ready drinks";

    // The box: the ready look's size about the truncated location, edges inclusive on the
    // top-left only.
    int const w = int(drinks.mReadyTexture->GetWidth());
    int const h = int(drinks.mReadyTexture->GetHeight());
    EXPECT_EQ(box.left, centre.x + (-w) / 2);
    EXPECT_EQ(box.right, centre.x + w / 2);
    EXPECT_EQ(box.bottom, centre.y + h / 2);
    unsigned char detail = 7;
    EXPECT_TRUE(drinks.HitTest(0, TPoint(box.left, box.top), nullptr, &detail));
    EXPECT_EQ(detail, 0);
    EXPECT_TRUE(drinks.HitTest(0, TPoint(box.right - 1, box.bottom - 1), nullptr, nullptr));
    EXPECT_FALSE(drinks.HitTest(0, TPoint(box.right, box.top), nullptr, nullptr));
    EXPECT_FALSE(drinks.HitTest(0, TPoint(box.left - 1, box.top), nullptr, nullptr));
    EXPECT_FALSE(drinks.HitTest(0, TPoint(box.left, box.bottom), nullptr, nullptr));

    // Full hands: refused, the drinks keep waiting.
    TYoz* yoz = mWorld->mYoz[0];
    FillHands(yoz);
    float const waited = drinks.mState.mWaitTime;
    EXPECT_FALSE(drinks.ArrivedAtStation(yoz, mWorld->mScoreManager, nullptr, 0));
    EXPECT_TRUE(drinks.mState.mReady);
    drinks.Update(0.5f, nullptr);
    EXPECT_FLOAT_EQ(drinks.mState.mWaitTime, waited + 0.5f);
    // A free hand takes them with the mood points; the tray shows refilling again.
    while (yoz->DropItem(kCarryDishes, -1, nullptr) != -1) {
    }
    drinks.mState.mMoodPoints = 3;
    EXPECT_TRUE(drinks.ArrivedAtStation(yoz, mWorld->mScoreManager, nullptr, 0));
    EXPECT_TRUE(yoz->CarryingItem(kCarryDrinks, 3));
    EXPECT_FALSE(drinks.mState.mReady);
    EXPECT_FLOAT_EQ(drinks.mState.mRefreshTimer, 0.0f);
    // Her hands as they were in the first picture, which she stands in front of.
    yoz->DropItem(kCarryDrinks, -1, nullptr);
    std::vector<TColor32> again = Frame();
    EXPECT_EQ(Changed(again, refilling, box), 0);
}

TEST_F(TavernDrinks, UpgradesSwitchTheDrinksOnWhereTheLayoutHasNone) {
    // The first restaurant's levels have no drink station.
    TGame* game = Open(kFirst, 2);
    ASSERT_TRUE(game && mWorld && mWorld->mDrinkStation);
    TDrinkStation& drinks = *mWorld->mDrinkStation;
    EXPECT_FALSE(drinks.mState.mEnabled);
    EXPECT_FALSE(drinks.HitTest(0, TPoint(int(drinks.mLocation.x), int(drinks.mLocation.y)),
                                nullptr, nullptr));
    drinks.ForceActive();
    EXPECT_FALSE(drinks.mState.mReady);
    drinks.mState.mReady = true;
    game->EnableDrinkStation(6.0f, 2);
    EXPECT_TRUE(drinks.mState.mEnabled);
    EXPECT_FALSE(drinks.mState.mReady);
    EXPECT_FLOAT_EQ(drinks.mState.mRefreshTime, 6.0f);
    EXPECT_EQ(drinks.mState.mMoodPoints, 2);
    drinks.ForceActive();
    EXPECT_TRUE(drinks.mState.mReady);
}

TEST_F(TavernDrinks, TheShelvesGlowWhileWantedAndTakeBackWhatIsNoLongerWanted) {
    TGame* game = Open("medieval", 3);
    ASSERT_TRUE(game && mWorld && mWorld->mDessertStation && mWorld->mSnackStation);
    TDessertStation& dessert = *mWorld->mDessertStation;
    EXPECT_TRUE(dessert.mState.mEnabled);
    EXPECT_TRUE(mWorld->mSnackStation->mState.mEnabled);
    ASSERT_TRUE(dessert.mBaseTexture && dessert.mHighlightTexture);
    ASSERT_FALSE(mWorld->mEatingStations.empty());
    TEatingStation* table = mWorld->mEatingStations.front();
    TYoz* yoz = mWorld->mYoz[0];

    // Nobody wants dessert: the shelf can be clicked but gives nothing.
    dessert.Update(0.25f, &mWorld->mEatingStations, mWorld->mYoz, false, 0);
    TPoint const centre(int(dessert.mLocation.x), int(dessert.mLocation.y));
    EXPECT_TRUE(dessert.HitTest(0, centre, nullptr, nullptr));
    EXPECT_FALSE(dessert.ArrivedAtStation(yoz, mWorld->mScoreManager, nullptr, 0));
    std::vector<TColor32> plain = Frame("dessert_shelf_plain.png");

    // A party at the table wants dessert: one a visit, never more than one for one party.
    std::vector<eCustomerColors> colours = {kCustomerRed, kCustomerBlue};
    TCustomerSettings types;
    TCustomerDef def = types.CreateCustomerDefinition("family");
    TParty party(uint16_t(900), 2, colours.data(), def, 0, -1);
    table->mParty = &party;
    party.SetState(kStateWantsDessert);
    dessert.Update(0.5f, &mWorld->mEatingStations, mWorld->mYoz, false, 0);
    EXPECT_EQ(dessert.mState.mWantCount[0], 1);
    EXPECT_FLOAT_EQ(dessert.HighlightAlpha(), 1.0f);
    std::vector<TColor32> glowing = Frame("dessert_shelf_wanted.png");
    TRect const box = dessert.Box();
    int glow = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            glow += Distance(At(plain, TPoint(x, y)), At(glowing, TPoint(x, y))) > 30;
        }
    }
    EXPECT_GT(glow, 20) << "the wanted shelf does not glow";
    EXPECT_TRUE(dessert.ArrivedAtStation(yoz, mWorld->mScoreManager, nullptr, 0));
    EXPECT_EQ(yoz->NumCarrying(kCarryDessert), 1);
    EXPECT_FALSE(dessert.ArrivedAtStation(yoz, mWorld->mScoreManager, nullptr, 0));
    EXPECT_EQ(yoz->NumCarrying(kCarryDessert), 1);

    // The party stops wanting it: the next update takes it out of her hands.
    party.SetState(kStateWantsCheck);
    dessert.Update(0.25f, &mWorld->mEatingStations, mWorld->mYoz, false, 0);
    EXPECT_EQ(yoz->NumCarrying(kCarryDessert), 0);
    EXPECT_FLOAT_EQ(dessert.mState.mWaitTime, 0.0f);
    table->mParty = nullptr;
    (void)game;
}

TEST_F(TavernDrinks, ServedAtTheTableDrinksCheerLaterAndEveryRequestIsAnswered) {
    TGame* game = Open("medieval", 3);
    ASSERT_TRUE(game && mWorld && mWorld->mDrinkStation && mWorld->mDessertStation &&
                mWorld->mSnackStation);
    ASSERT_FALSE(mWorld->mEatingStations.empty());
    TEatingStation* table = mWorld->mEatingStations.front();
    TYoz* yoz = mWorld->mYoz[0];
    TScoreManager* scores = mWorld->mScoreManager;
    TCustomerSettings types;
    std::vector<eCustomerColors> colours = {kCustomerRed, kCustomerBlue};
    // One step of the party at its table, as the play update makes it.
    auto live = [&](TParty& party, float seconds) {
        return party.Update(seconds, table, mWorld->mEatingStations, scores, nullptr,
                            mWorld->mInteractions, false, true);
    };
    auto points = [&](TScoreManager::eScoreAction action) {
        return scores->mState.mActionPoints[action];
    };

    {
        SCOPED_TRACE("drinks");
        TCustomerDef def = types.CreateCustomerDefinition("family");
        TParty party(uint16_t(900), 2, colours.data(), def, 0, -1);
        table->mParty = &party;
        party.SetState(kStateEating);
        party.mState.mHearts = 4;
        // Drinks from the counter, with the station's mood points as the cheer.
        TDrinkStation& drinks = *mWorld->mDrinkStation;
        drinks.mState.mMoodPoints = 3;
        drinks.ForceActive();
        ASSERT_TRUE(drinks.ArrivedAtStation(yoz, scores, nullptr, 0));
        ASSERT_TRUE(yoz->CarryingItem(kCarryDrinks, 3));
        int const before = scores->GetScore(0);
        ASSERT_GT(points(TScoreManager::kActionDrinks), 0);
        EXPECT_TRUE(table->ArrivedAtStation(yoz, scores, nullptr, 0));
        EXPECT_EQ(scores->GetScore(0) - before, points(TScoreManager::kActionDrinks));
        EXPECT_FALSE(yoz->CarryingItem(kCarryDrinks, -1));
        EXPECT_EQ(party.mState.mSubstate, 1);
        // The hearts come once the drinking is over: not at 0.75 s, the first step after it.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(live(party, 0.25f));
        }
        EXPECT_EQ(party.mState.mHearts, 4) << "cheered before the drinks were drunk";
        EXPECT_EQ(party.mState.mSubstate, 1);
        ASSERT_TRUE(live(party, 0.05f));
        EXPECT_EQ(party.mState.mHearts, 7);
        EXPECT_EQ(party.mState.mSubstate, 0);
        table->mParty = nullptr;
    }
    {
        SCOPED_TRACE("dessert");
        TCustomerDef def = types.CreateCustomerDefinition("family");
        TParty party(uint16_t(901), 2, colours.data(), def, 0, -1);
        table->mParty = &party;
        party.SetState(kStateWantsDessert);
        TDessertStation& dessert = *mWorld->mDessertStation;
        dessert.Update(0.25f, &mWorld->mEatingStations, mWorld->mYoz, false, 0);
        ASSERT_TRUE(dessert.ArrivedAtStation(yoz, scores, nullptr, 0));
        int const before = scores->GetScore(0);
        EXPECT_TRUE(table->ArrivedAtStation(yoz, scores, nullptr, 0));
        EXPECT_EQ(party.GetState(), kStateEatingDessert);
        EXPECT_EQ(yoz->NumCarrying(kCarryDessert), 0);
        EXPECT_EQ(scores->GetScore(0) - before, points(TScoreManager::kActionDessert));
        table->mParty = nullptr;
    }
    {
        SCOPED_TRACE("snack");
        TCustomerDef def = types.CreateCustomerDefinition("family");
        TParty party(uint16_t(902), 2, colours.data(), def, 100, -1);
        table->mParty = &party;
        party.SetState(kStateEating);
        ASSERT_TRUE(party.mState.mSnackPending) << "a snack chance of 100 asks every time";
        party.mState.mHearts = 4;
        // The request shows once its start has passed.
        TSnackStation& snack = *mWorld->mSnackStation;
        while (!party.mState.mSnackShown && party.mState.mStateTime < 60.0f) {
            ASSERT_TRUE(live(party, 0.1f));
        }
        ASSERT_TRUE(party.mState.mSnackShown);
        snack.Update(0.1f, &mWorld->mEatingStations, mWorld->mYoz, false, 0);
        EXPECT_EQ(snack.mState.mWantCount[0], 1);
        ASSERT_TRUE(snack.ArrivedAtStation(yoz, scores, nullptr, 0));
        ASSERT_EQ(yoz->NumCarrying(kCarrySnack), 1);
        int const before = scores->GetScore(0);
        EXPECT_TRUE(table->ArrivedAtStation(yoz, scores, nullptr, 0));
        EXPECT_FALSE(party.mState.mSnackShown);
        EXPECT_FALSE(party.mState.mSnackPending);
        EXPECT_EQ(yoz->NumCarrying(kCarrySnack), 0);
        EXPECT_GT(party.mState.mHearts, 4);
        EXPECT_EQ(party.GetState(), kStateEating);
        EXPECT_EQ(scores->GetScore(0) - before, points(TScoreManager::kActionSnack));
        snack.Update(0.1f, &mWorld->mEatingStations, mWorld->mYoz, false, 0);
        EXPECT_EQ(snack.mState.mWantCount[0], 0);
        table->mParty = nullptr;
    }
    {
        SCOPED_TRACE("photo");
        TCustomerDef def = types.CreateCustomerDefinition("tourist");
        TParty party(uint16_t(903), 2, colours.data(), def, 0, -1);
        table->mParty = &party;
        // Asked for on reading the menu or at the check, half the time each: the first
        // of these draws that asks.
        for (int i = 0; i < 40 && !party.mState.mPhotoPending; ++i) {
            party.mState.mPhotoAsked = false;
            party.SetState(i % 2 ? kStateWantsCheck : kStateReadingMenu);
        }
        ASSERT_TRUE(party.mState.mPhotoPending) << "the tourists never ask for a photo";
        eCustomerStates const asked = party.GetState();
        party.mState.mHearts = 4;
        while (!party.mState.mPhotoShown && party.mState.mStateTime < 60.0f) {
            ASSERT_TRUE(live(party, 0.1f));
        }
        ASSERT_TRUE(party.mState.mPhotoShown);
        // A free hand takes the camera; the party poses and asks no more.
        int const before = scores->GetScore(0);
        EXPECT_TRUE(table->ArrivedAtStation(yoz, scores, nullptr, 0));
        EXPECT_FALSE(party.mState.mPhotoShown);
        EXPECT_FALSE(party.mState.mPhotoPending);
        EXPECT_EQ(party.mState.mSubstate, 3);
        EXPECT_EQ(party.GetState(), asked);
        EXPECT_GT(party.mState.mHearts, 4);
        EXPECT_TRUE(yoz->CarryingItem(kCarryCamera, -1));
        EXPECT_EQ(scores->GetScore(0) - before, points(TScoreManager::kActionCamera));
        table->mParty = nullptr;
    }
}

TEST_F(TavernDrinks, BetweenLevelsOnlyTheStationsOfTheLevelBeforeAreDrawn) {
    TGame* game = Open("medieval", 1);
    ASSERT_TRUE(game && mWorld);
    // The states between two levels: no new items.
    mWorld->mGameState = TGame::kStateCareerChoicesOpen;
    ASSERT_FALSE(mWorld->DrawNewItems());
    Frame();
    EXPECT_TRUE(mWorld->mCounter->mDrawDrinkStation) << "level 1 has a drink station";
    mWorld->mLevelManager->mHasDrinkStation = false;
    Frame();
    EXPECT_FALSE(mWorld->mCounter->mDrawDrinkStation);
    // The dessert shelf only with its shown-before flag.
    TDessertStation& dessert = *mWorld->mDessertStation;
    dessert.mState.mEnabled = true;
    TPoint const centre(int(dessert.mLocation.x), int(dessert.mLocation.y) - 4);
    mWorld->mState.mPrevStationFlags[2] = false;
    std::vector<TColor32> without = Frame();
    mWorld->mState.mPrevStationFlags[2] = true;
    std::vector<TColor32> with = Frame();
    EXPECT_GT(Distance(At(without, centre), At(with, centre)), 30);
}

}  // namespace
