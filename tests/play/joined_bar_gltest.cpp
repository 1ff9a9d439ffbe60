// The tavern's last two levels under Xvfb with their own art: the joined tables of level 10
// (candidates, looks, seats round the pair, spills, a pair shown twice, a table added later)
// and a foursome dragged over a small table; the bar of level 9 split by a pair dragged onto
// its stools, with the dividers showing. Pictures go to build/artifacts/joined_table.png and
// build/artifacts/bar.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game_window_fixture.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/text_graphic.h"
#include "people/customer.h"
#include "people/party.h"
#include "people/yoz.h"
#include "stations/bar.h"
#include "stations/chair.h"
#include "stations/food_station.h"
#include "stations/joined_table.h"
#include "stations/table.h"

namespace {

char const* const kFirst = "prehistoric";

TPoint Centre(TRect const& r) { return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

class TavernSeating : public qztest::CustomersWindowTest {
protected:
    // Level n (from 1) of the tavern, played from its intro; the first restaurant won.
    TGame* Open(int level) {
        mManager->SetDrawSuspended(true);
        gSettings->CreateNewUser("Ann");
        for (int n = 0; n < 10; ++n) {
            EXPECT_TRUE(gSettings->RecordLevelScore(kFirst, n, 1000, false));
        }
        gSettings->SetLastCareerLevel(kFirst, 9);
        gSettings->SetCurrentRestaurantByName("medieval");
        gSettings->SetCurrentLevel(level - 1);
        TGame* game = OpenGame();
        if (game && level > 1) {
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
        mGame = game;
        return game;
    }
    bool StepUntil(std::function<bool()> const& done, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            Step();
        }
        return done();
    }
    TParty* InLine(size_t customers) {
        for (TParty* party : mWorld->mLine) {
            if (party->mCustomers.size() == customers && !party->mState.mOnBench) {
                return party;
            }
        }
        return nullptr;
    }
    // Pressed on the party, moved over the point, let go there, as a player does.
    void Drag(TParty* party, TPoint to) {
        TPoint from = Centre(party->mCustomers.front()->BoundingBox(0));
        Send(TEvent::kMouseMove, from.x, from.y);
        Send(TEvent::kMouseDown, from.x, from.y);
        Send(TEvent::kMouseMove, (from.x + to.x) / 2, (from.y + to.y) / 2);
        Send(TEvent::kMouseMove, to.x, to.y);
    }
    void Drop(TPoint at) { Send(TEvent::kMouseUp, at.x, at.y); }
    TTable* TableAt(int seats, int x, int y) {
        for (TTable* table : mWorld->mTables) {
            if (table->GetSeatCount() == seats && table->mDefaultLocation.x == x &&
                table->mDefaultLocation.y == y) {
                return table;
            }
        }
        return nullptr;
    }
    TJoinedTable* Pair(TEatingStation* first, TEatingStation* second) {
        for (TJoinedTable* joined : mWorld->mJoinedTables) {
            if (joined->GetFirst() == first && joined->GetSecond() == second) {
                return joined;
            }
        }
        return nullptr;
    }
    static TColor32 At(std::vector<TColor32> const& frame, TPoint p) {
        return frame[size_t(p.y) * 800 + size_t(p.x)];
    }
    static int Changed(std::vector<TColor32> const& a, std::vector<TColor32> const& b,
                       TRect const& box) {
        int n = 0;
        for (int y = std::max(box.top, 0); y < std::min(box.bottom, 600); ++y) {
            for (int x = std::max(box.left, 0); x < std::min(box.right, 800); ++x) {
                TColor32 p = At(a, TPoint(x, y)), q = At(b, TPoint(x, y));
                n += std::abs(int(p.Red()) - int(q.Red())) +
                         std::abs(int(p.Green()) - int(q.Green())) +
                         std::abs(int(p.Blue()) - int(q.Blue())) >
                     30;
            }
        }
        return n;
    }

    // Stools 2 and 3 taken and the bar split as a seat splits it: the pair's section
    // (returned) between the free ones before and after it.
    TEatingStation* SplitAtStoolsTwoAndThree(TBar* bar) {
        TEatingStation* stools = bar->mStations.front();
        stools->OccupyChair(2, true);
        stools->OccupyChair(3, true);
        bar->SplitEatingStation(stools, mWorld->mOven);
        mWorld->BuildStationList();
        return stools;
    }
    TEatingStation* Section(TBar* bar, int first) {
        for (TEatingStation* section : bar->mStations) {
            if (section->GetFirstSeat() == first) {
                return section;
            }
        }
        return nullptr;
    }

    TGame* mGame = nullptr;
    TGameData* mWorld = nullptr;
};

TEST_F(TavernSeating, TheColumnsPairsJoinRoundThePairAndComeApartAgain) {
    ASSERT_NE(Open(10), nullptr);
    // Two pairs of two-seat tables, 75 px apart in a column: two candidates each.
    ASSERT_EQ(mWorld->mJoinedTables.size(), 4u);
    TTable* upper = TableAt(2, 313, 262);
    TTable* lower = TableAt(2, 313, 337);
    ASSERT_TRUE(upper && lower);
    TJoinedTable* joined = Pair(upper, lower);
    TJoinedTable* reverse = Pair(lower, upper);
    ASSERT_TRUE(joined && reverse);
    for (TJoinedTable* j : mWorld->mJoinedTables) {
        EXPECT_TRUE(j->IsHidden());
        EXPECT_EQ(j->GetSeatCount(), 4);
        EXPECT_TRUE(j->mJoinedArt);
        EXPECT_EQ(j->mZoneMarks[0], TEatingStation::GetArt("furniture/zone2-2top_a"));
        EXPECT_EQ(j->mZoneMarks[2], TEatingStation::GetArt("furniture/zone2-2top_c"));
        // The upper table (smaller y) is the bottom partner, whichever was given first, and
        // the joined table stands at its place.
        TEatingStation* bottom = j->GetBottomStation();
        TEatingStation* top = j->GetTopStation();
        EXPECT_EQ(bottom->mDefaultLocation.y, 262);
        EXPECT_EQ(top->mDefaultLocation.y, 337);
        EXPECT_EQ(j->GetLocation().y, bottom->GetLocation().y);
        // The box is clipped to both tables' columns and reaches from one to the other.
        TRect box = j->BoundingBox(), b = bottom->BoundingBox(), t = top->BoundingBox();
        EXPECT_GE(box.left, std::max(b.left, t.left));
        EXPECT_LE(box.right, std::min(b.right, t.right));
        EXPECT_GE(box.top, b.top);
        EXPECT_LE(box.bottom, t.bottom);
        EXPECT_GT(box.bottom, b.bottom);
    }
    EXPECT_EQ(joined->GetTableNumber(), upper->GetTableNumber());
    EXPECT_EQ(reverse->GetTableNumber(), lower->GetTableNumber());

    // Seats round the pair: the upper table's first seat, the lower table's two, then the
    // upper's second.
    upper->mChairs[0]->mState.mColor = 0;
    upper->mChairs[1]->mState.mColor = 1;
    lower->mChairs[0]->mState.mColor = 2;
    lower->mChairs[1]->mState.mColor = 3;
    lower->mChairs[1]->mState.mChain = 2;
    upper->mState.mSpilled = 1;
    mWorld->ActivateJoinedTable(joined, false);
    EXPECT_FALSE(joined->IsHidden());
    EXPECT_TRUE(upper->IsHidden() && lower->IsHidden());
    std::vector<int> colours;
    for (int k = 0; k < 4; ++k) {
        colours.push_back(joined->GetChairColor(k));
    }
    EXPECT_EQ(colours, (std::vector<int>{0, 2, 3, 1}));
    EXPECT_EQ(joined->mChairs[2]->GetChain(), 2);
    // The spill already there shows at once, at its last frame.
    EXPECT_TRUE(joined->mState.mSpilled);
    ASSERT_TRUE(joined->mSpill && joined->mSpill->GetAnimatedTexture());
    EXPECT_EQ(joined->mSpill->GetCurrentFrame(), joined->mSpill->GetNumFrames() - 1);
    mWorld->mState.mShakeEnabled = false;
    Step();
    Frame("joined_table_shown.png");

    // The other order shown too: taking the first apart leaves both tables hidden.
    joined->mState.mSpilled = 0;
    upper->mState.mSpilled = 0;
    joined->mChairs[1]->mState.mColor = 4;
    mWorld->ActivateJoinedTable(reverse, false);
    mWorld->DeactivateJoinedTable(joined, false);
    EXPECT_TRUE(upper->IsHidden() && lower->IsHidden());
    mWorld->DeactivateJoinedTable(reverse, false);
    EXPECT_FALSE(upper->IsHidden() || lower->IsHidden());
    // The colours go back by the same order (the second unjoin hands back its own copy).
    EXPECT_EQ(upper->GetChairColor(0), 0);
    EXPECT_EQ(upper->GetChairColor(1), 1);
    EXPECT_EQ(lower->GetChairColor(1), 3);

    // A shared table with one of player 1's makes a joined table of player 1's.
    upper->SetZone(1, true);
    lower->SetZone(-1, true);
    TJoinedTable zoned(lower, upper, true, nullptr);
    EXPECT_EQ(zoned.mState.mZone, 1);
    upper->SetZone(0, true);
    lower->SetZone(0, true);
}

TEST_F(TavernSeating, ATableAddedLaterJoinsItsColumnAndSixSeatsTakeTheirOwnLook) {
    ASSERT_NE(Open(10), nullptr);
    TTable* four = TableAt(4, 313, 450);
    ASSERT_NE(four, nullptr);
    int colours[8] = {0, 1, 5, 5, 5, 5, 5, 5};
    TTable* added = new TTable(gSettings->GetCurrentRestaurantFolder(), 6, 2, colours, TPoint(313, 520),
                       false, 0, mWorld->mOven);
    mWorld->mTables.push_back(added);
    size_t before = mWorld->mJoinedTables.size();
    mWorld->AmmendJoinedTables(added);
    ASSERT_EQ(mWorld->mJoinedTables.size(), before + 1);
    TJoinedTable* six = mWorld->mJoinedTables.back();
    EXPECT_EQ(six->GetFirst(), four);
    EXPECT_EQ(six->GetSecond(), added);
    EXPECT_EQ(six->GetSeatCount(), 6);
    EXPECT_TRUE(six->mJoinedArt);
    EXPECT_EQ(six->mDirtMark, TEatingStation::GetArt("furniture/dirt6top"));
    EXPECT_EQ(six->mZoneMarks[1], TEatingStation::GetArt("furniture/zone2-4top_b"));
    // A table of six seats joins nothing.
    TTable* big = new TTable(gSettings->GetCurrentRestaurantFolder(), 7, 6, colours,
                             TPoint(313, 560), false, 0, mWorld->mOven);
    mWorld->mTables.push_back(big);
    mWorld->AmmendJoinedTables(big);
    EXPECT_EQ(mWorld->mJoinedTables.size(), before + 1);
    mWorld->BuildStationList();
}

TEST_F(TavernSeating, AFoursomeOverATwoSeatTableSitsAtThePushedTogetherPair) {
    ASSERT_NE(Open(10), nullptr);
    mWorld->mState.mShakeEnabled = false;
    ASSERT_TRUE(StepUntil([&] { return InLine(4) != nullptr; }));
    TParty* four = InLine(4);
    for (int i = 0; i < 120; ++i) {
        Step();
    }
    TTable* upper = TableAt(2, 313, 262);
    TTable* lower = TableAt(2, 313, 337);
    ASSERT_TRUE(upper && lower);
    TPoint over = Centre(upper->MouseOverBox());
    Drag(four, over);
    ASSERT_EQ(mWorld->mHeldParty, four);
    TJoinedTable* joined = mWorld->FindJoinedTable(mWorld->mTryoutTable);
    ASSERT_NE(joined, nullptr);
    EXPECT_FALSE(joined->IsHidden());
    EXPECT_TRUE(upper->IsHidden() && lower->IsHidden());
    Frame("joined_table_preview.png");
    // Moved away, the pair comes apart again.
    Send(TEvent::kMouseMove, 700, 100);
    EXPECT_TRUE(joined->IsHidden());
    EXPECT_FALSE(upper->IsHidden() || lower->IsHidden());
    Send(TEvent::kMouseMove, over.x, over.y);
    joined = mWorld->FindJoinedTable(mWorld->mTryoutTable);
    ASSERT_NE(joined, nullptr);
    Drop(over);
    ASSERT_TRUE(StepUntil([&] { return joined->mParty == four; }, 20));
    EXPECT_FALSE(joined->IsHidden());
    EXPECT_TRUE(upper->IsHidden() && lower->IsHidden());
    // Seated, it stays shown from step to step.
    for (int i = 0; i < 60; ++i) {
        Step();
    }
    EXPECT_FALSE(joined->IsHidden());
    Frame("joined_table.png");
    // Emptied and clean, the next step takes the pair apart.
    joined->mParty = nullptr;
    joined->mState.mDirty = 0;
    joined->mState.mSpilled = 0;
    Step();
    EXPECT_TRUE(joined->IsHidden());
    EXPECT_FALSE(upper->IsHidden() || lower->IsHidden());
    four->SetVisible(false);
}

TEST_F(TavernSeating, APartyOverAFourSeatPartnerMakesNoJoinedTable) {
    ASSERT_NE(Open(10), nullptr);
    ASSERT_TRUE(StepUntil([&] { return InLine(4) != nullptr; }));
    TParty* four = InLine(4);
    int colours[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    struct TCase {
        int seats;
        bool joins;
    } const cases[] = {{2, true}, {3, true}, {4, false}};
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.seats);
        // A two-seat table with a partner of c.seats seats, 60 px below it.
        TTable* small = new TTable(gSettings->GetCurrentRestaurantFolder(), 20, 2, colours,
                                   TPoint(700, 100), false, 0, mWorld->mOven);
        TTable* partner = new TTable(gSettings->GetCurrentRestaurantFolder(), 21, c.seats,
                                     colours, TPoint(700, 160), false, 0, mWorld->mOven);
        mWorld->mTables.push_back(small);
        mWorld->mTables.push_back(partner);
        mWorld->AmmendJoinedTables(partner);
        mWorld->BuildStationList();
        TJoinedTable* joined = mGame->TryToMergeTables(four, small);
        EXPECT_EQ(joined != nullptr, c.joins);
        if (joined) {
            EXPECT_FALSE(joined->IsHidden());
            mWorld->DeactivateJoinedTable(joined, false);
        }
        // Bar stools are never joined.
        for (TBar* bar : mWorld->mBars) {
            EXPECT_EQ(mGame->TryToMergeTables(four, bar->mStations.front()), nullptr);
        }
        mWorld->DestroyJoinedTables();
        mWorld->mTables.remove(small);
        mWorld->mTables.remove(partner);
        delete small;
        delete partner;
        mWorld->BuildJoinedTables();
        mWorld->BuildStationList();
    }
}

TEST_F(TavernSeating, APairOnTheBarsStoolsSplitsItAndTheDividersShow) {
    ASSERT_NE(Open(9), nullptr);
    mWorld->mState.mShakeEnabled = false;
    ASSERT_EQ(mWorld->mBars.size(), 1u);
    TBar* bar = mWorld->mBars.front();
    ASSERT_EQ(bar->mStations.size(), 1u);
    TEatingStation* stools = bar->mStations.front();
    EXPECT_EQ(stools->GetTableNumber(), 100);
    ASSERT_EQ(stools->mChairs.size(), 8u);
    ASSERT_TRUE(StepUntil([&] { return InLine(2) != nullptr; }));
    TParty* pair = InLine(2);
    for (int i = 0; i < 120; ++i) {
        Step();
    }
    std::vector<TColor32> before = Frame();
    // Over the middle stools.
    TPoint over((stools->BoundingBox().left + stools->BoundingBox().right) / 2,
                stools->mChairs[3]->GetLocation(nullptr).y);
    Drag(pair, over);
    ASSERT_EQ(mWorld->mTryoutTable, stools);
    Drop(over);
    ASSERT_TRUE(StepUntil([&] { return stools->mParty == pair; }, 20));
    // Split: the pair's section and free sections on either side, all in the lists.
    ASSERT_GE(bar->mStations.size(), 2u);
    EXPECT_EQ(stools->GetSeatCount(), 2);
    int seats = 0;
    for (TEatingStation* section : bar->mStations) {
        seats += section->GetSeatCount();
        EXPECT_NE(std::find(mWorld->mEatingStations.begin(), mWorld->mEatingStations.end(),
                            section),
                  mWorld->mEatingStations.end());
        EXPECT_EQ(section->GetTableNumber() / 100, 1);
    }
    EXPECT_EQ(seats, 8);
    for (int i = 0; i < 30; ++i) {
        Step();
    }
    std::vector<TColor32> after = Frame("bar.png");
    // A divider shows where the pair's section ends.
    int ax = 0, ay = 0;
    ASSERT_TRUE(bar->mSprite->GetAnimatedTexture()->GetAnchorPoint(
        0, str::getFormatted("divider%d", stools->GetEndSeat()), &ax, &ay));
    TPoint divider(bar->mLocation.x + ax, bar->mLocation.y + ay);
    EXPECT_GT(Changed(before, after, TRect(divider.x - 12, divider.y - 2, divider.x + 12,
                                           divider.y + 3)),
              20);
    // Once the pair is gone and the counter cleared, the sections merge again.
    stools->mParty = nullptr;
    stools->mState.mDirty = 0;
    for (int seat = 0; seat < 8; ++seat) {
        stools->OccupyChair(seat, false);
    }
    pair->SetVisible(false);
    Step();
    EXPECT_EQ(bar->mStations.size(), 1u);
    EXPECT_EQ(bar->mStations.front()->GetSeatCount(), 8);
}

TEST_F(TavernSeating, TheTraysOfTheStoolsOrdersCarryTheStoolsLetters) {
    ASSERT_NE(Open(9), nullptr);
    TBar* bar = mWorld->mBars.front();
    SplitAtStoolsTwoAndThree(bar);
    ASSERT_EQ(bar->mStations.size(), 3u);
    ASSERT_FALSE(mWorld->mFoodStations.empty());
    TFoodStation* counter = mWorld->mFoodStations.front();
    TYoz* yoz = mWorld->mYoz[0];
    std::string letters;
    for (TEatingStation* section : bar->mStations) {
        SCOPED_TRACE(section->GetTableNumber());
        ASSERT_NE(section->mNumberText, nullptr);
        std::string const shown = section->mNumberText->GetText().c_str();
        letters += shown;
        counter->PlaceOrder(0, section->GetTableNumber(), -1);
        Frame();
        EXPECT_EQ(std::string(counter->mTray.mNumberText->GetText().c_str()), shown);
        // In her hands the tray tells the same stool.
        ASSERT_TRUE(yoz->PickupItem(kCarryFood, section->GetTableNumber(), -1));
        Frame();
        TYoz::THandState const* tray = nullptr;
        for (TYoz::THandState const& hand : yoz->mState.mHands) {
            tray = hand.mKind == kCarryFood && hand.mTray ? &hand : tray;
        }
        ASSERT_NE(tray, nullptr);
        EXPECT_EQ(std::string(tray->mTray->mNumberText->GetText().c_str()), shown);
        yoz->DropItem(kCarryFood, section->GetTableNumber(), nullptr);
    }
    // In the bar's order: the pair's section kept the first slot, the free stools before it
    // took the second and those after it the third.
    EXPECT_EQ(letters, "ABC");
}

TEST_F(TavernSeating, AVisitQueuedToASectionThatMergesAwayIsDropped) {
    ASSERT_NE(Open(9), nullptr);
    TBar* bar = mWorld->mBars.front();
    TEatingStation* pair = SplitAtStoolsTwoAndThree(bar);
    TEatingStation* after = Section(bar, pair->GetEndSeat());
    ASSERT_NE(after, nullptr);
    ASSERT_FALSE(mWorld->mTables.empty());
    TTable* table = mWorld->mTables.front();
    TYoz* yoz = mWorld->mYoz[0];
    // The free stools after the pair first, then a table.
    mWorld->HandleStationClickEvent(0, after->GetStationId(), 0);
    mWorld->HandleStationClickEvent(0, table->GetStationId(), 0);
    ASSERT_EQ(yoz->GetNextDestination(), after);
    // The stools are free again: the next step merges the sections into the pair's.
    pair->OccupyChair(2, false);
    pair->OccupyChair(3, false);
    Step();
    ASSERT_EQ(bar->mStations.size(), 1u);
    ASSERT_EQ(yoz->GetDestinations().size(), 1u);
    EXPECT_EQ(yoz->GetNextDestination(), table);
    Frame();
    // She goes on to the table.
    ASSERT_TRUE(StepUntil([&] { return yoz->GetDestinations().empty(); }, 600));
    EXPECT_EQ(yoz->mState.mCurrentStation, int(table->GetStationId()));
}

}  // namespace
