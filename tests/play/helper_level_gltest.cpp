// The tavern's first level in the real game window under Xvfb, on the hand-driven timer: the
// grandmother follows the waitress around the tables carrying her third and fourth items, and
// in a two-player game neither waitress has a helper. Pictures go to build/artifacts/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "people/yoz.h"
#include "people/yoz_helper.h"
#include "play/score_manager.h"
#include "stations/table.h"
#include "online_fixture.h"

namespace {

// Levels are opened here in two ways: OpenSingle builds the single player's window by hand and
// leaves it in mModal, mGame and mWorld, while the two-player test goes through OpenLevel. The
// test of the computer's play uses neither and goes through the title's script and the intro card.
class HelperLevel : public qztest::OnlineLevelTest {
protected:
    void SetUp() override {
        OnlineLevelTest::SetUp();
        TCustomerAnimationManager::Initialize();
        TCustomerSettings::LoadCustomerColors();
        gSettings->SetCurrentRestaurantByName("medieval");
    }
    void TearDown() override {
        // The level's guests go before the animation manager is released. This also runs when no
        // level is open, as after the two-player test, which closes its own.
        CloseLevel();
        TCustomerAnimationManager::Release();
        OnlineLevelTest::TearDown();
    }
    // The first level as a single player's, play started.
    void OpenSingle() {
        gSettings->SetCurrentLevel(0);
        gSettings->SetMultiplayer("single");
        gSettings->SetMultiplayerLevelTestMode(false);
        mModal = new TModalWindow();
        mModal->SetName(TGame::kGameModalName);
        // The window goes on the stack before its script runs. The script then builds the game
        // window as its child, which is why the lookup by name comes last.
        mManager->PushModal(mModal);
        ASSERT_TRUE(mManager->RunScript(mModal, TGame::kGameModalName));
        mGame = TWindow::GetCast<TGame>(mModal->GetChildWindow(TGame::kGameWindowName, -1));
        ASSERT_NE(mGame, nullptr);
        mWorld = mGame->GetGameData();
        // The tutorial is switched off before play starts. No intro card is shown on this path, so
        // the test can click stations at once.
        mWorld->mTutorial.SetActive(false);
        mGame->StartGamePlay();
        gSettings->mReplaying = true;  // silent
        // With the autopilot off, the waitress walks only where the test sends her.
        mGame->mAutopilot = false;
    }
    // Pixels that differ inside the box.
    static int Differing(std::vector<TColor32> const& a, std::vector<TColor32> const& b,
                         TRect box) {
        // The box is clamped to the 800 by 600 frame, its right and bottom edges excluded, so a
        // box that hangs over the screen's edge is still valid. Rows follow each other from the
        // top: the pixel at (5, 2) is entry 1605. Only the low 24 bits of a pixel are compared.
        int count = 0;
        for (int y = std::max(0, box.top); y < std::min(600, box.bottom); ++y) {
            for (int x = std::max(0, box.left); x < std::min(800, box.right); ++x) {
                size_t i = size_t(y) * 800 + size_t(x);
                count += (a[i].value & 0xffffff) != (b[i].value & 0xffffff) ? 1 : 0;
            }
        }
        return count;
    }
};

TEST_F(HelperLevel, TheGrandmotherFollowsTheWaitressAroundTheTablesWithHerThirdAndFourthItems) {
    OpenSingle();
    ASSERT_NE(mWorld->mYoz[0], nullptr);
    TYoz& yoz = *mWorld->mYoz[0];
    TYozHelper* grandma = yoz.GetHelper();
    ASSERT_NE(grandma, nullptr);
    EXPECT_NE(dynamic_cast<TGrandma*>(grandma), nullptr);
    EXPECT_EQ(grandma->GetPosition().x, yoz.mState.mPosition.x + 35.0f);
    // Slots 0 and 1 are the waitress's own hands; slots 2 and 3 exist only with a helper, and what
    // they hold is what the grandmother carries.
    ASSERT_TRUE(yoz.PickupItem(kCarryTicket, 0, -1));
    ASSERT_TRUE(yoz.PickupItem(kCarryTicket, 1, -1));
    ASSERT_TRUE(yoz.PickupItem(kCarryDishes, 2, -1));
    ASSERT_TRUE(yoz.PickupItem(kCarryFood, 3, 0));
    EXPECT_EQ(grandma->GetCurrentAnim(), "TwoHandForward");

    // To the table farthest from her, and back to the one nearest.
    ASSERT_GE(mWorld->mTables.size(), 2u);
    auto distance = [&](TTable* t) {
        TPoint s = t->GetStandingSpot();
        return std::hypot(float(s.x) - yoz.mState.mPosition.x, float(s.y) - yoz.mState.mPosition.y);
    };
    // Sorted on a copy while the waitress stands still, farthest first. Both ends of the list are
    // therefore measured from her starting place, not from where the first walk leaves her.
    std::vector<TTable*> tables(mWorld->mTables.begin(), mWorld->mTables.end());
    std::sort(tables.begin(), tables.end(),
              [&](TTable* a, TTable* b) { return distance(a) > distance(b); });
    bool walked = false;
    for (TTable* table : {tables.front(), tables.back()}) {
        mWorld->HandleStationClickEvent(0, table->GetStationId(), 0);
        int steps = 0;
        // The step limit turns a walk that never ends into a failure: when it runs out, steps is
        // 3001 and the check after the loop stops the test.
        while ((!yoz.GetDestinations().empty() || grandma->GetPathfinder().IsDone()) &&
               steps++ < 3000) {
            Step();
            // Taken once, 40 steps into a walk, while both are on their way.
            if (steps == 40 && !walked) {
                walked = true;
                EXPECT_GT(std::hypot(grandma->GetPosition().x - yoz.mState.mPosition.x,
                                     grandma->GetPosition().y - yoz.mState.mPosition.y),
                          0.0f);
                Frame("helper_walking.png");
            }
        }
        ASSERT_LT(steps, 3000);
        // Beside her and a little behind.
        EXPECT_NEAR(grandma->GetPosition().x, yoz.mState.mPosition.x + 35.0f, 20.0f);
        // Smaller y is higher on the screen: she must stand 5 to 55 pixels above the waitress's
        // position.
        EXPECT_NEAR(grandma->GetPosition().y, yoz.mState.mPosition.y - 30.0f, 25.0f);
    }
    EXPECT_EQ(yoz.NumActiveHands(), 4);
    EXPECT_EQ(grandma->GetCurrentAnim(), "TwoHandForward");
    std::vector<TColor32> carrying = Frame("helper.png");
    EXPECT_EQ(grandma->GetItemsShown(), 2);

    // Her items are the waitress's beyond two: when those go, her hands empty.
    yoz.DropItem(kCarryFood, 3, nullptr);
    // No step runs between the drops and the check, so her animation has to change with the drop
    // itself.
    yoz.DropItem(kCarryDishes, 2, nullptr);
    EXPECT_EQ(grandma->GetCurrentAnim(), "IdleForward");
    std::vector<TColor32> empty = Frame("helper_empty.png");
    EXPECT_EQ(grandma->GetItemsShown(), 0);
    TRect box = grandma->BoundingBox();
    // Widened so that items held out beyond her own outline are counted too. No time passes
    // between the two frames, which leaves the emptied hands as the difference.
    box = TRect(box.left - 60, box.top - 20, box.right + 60, box.bottom + 20);
    EXPECT_GT(Differing(carrying, empty, box), 300);
}

TEST_F(HelperLevel, TheComputerPlaysTheFirstLevelToItsGoalWithTheGrandmotherAlongside) {
    unsigned const seed = 5101u;
    // Both generators get the same fixed seed, so that the computer's game repeats from run to
    // run.
    mData->mRandom.Seed(seed);
    gSettings->mRandom.Seed(seed);
    ASSERT_TRUE(mPlatform->InitSound());
    mManager->SetDrawSuspended(true);
    gSettings->CreateNewUser("Ann");
    gSettings->SetCurrentLevel(0);
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    PlayThroughIntro(game);
    ASSERT_FALSE(HasFatalFailure());
    if (world->mTutorial.IsActive()) {
        game->DoSkipTutorial();  // the computer seats nobody under the tutorial
    }
    ASSERT_TRUE(world->mYoz[0] && world->mYoz[0]->GetHelper());
    TYoz& yoz = *world->mYoz[0];
    TYozHelper& grandma = *yoz.GetHelper();
    int const goal = world->mLevelManager->GetCurrentGoal();
    game->mAutopilot = true;
    int apart = 0, mismatched = 0;
    // The clock's limit of ten minutes ends a game that never finishes. The state is then still
    // play, and the check after the loop fails.
    while (world->mGameState == TGame::kStatePlay &&
           gSettings->mGameClock.GetTime() < 10u * 60u * 1000u) {
        // Two frame steps of 16 ms for each idle event.
        mTimer.Advance(32);
        Send(TEvent::kIdle);
        // No frame is drawn in this loop, so the waitress is prepared for drawing by hand before
        // the items shown are compared.
        yoz.PrepareForDraw();
        // Exactly what the waitress holds beyond what she draws herself.
        int own = yoz.mState.mActiveHands - grandma.GetExtraHands();
        mismatched += grandma.GetItemsShown() != std::max(0, yoz.NumActiveHands() - own) ? 1 : 0;
        TVec2 d(grandma.GetPosition().x - yoz.mState.mPosition.x,
                grandma.GetPosition().y - yoz.mState.mPosition.y);
        // The widest gap of the whole game is kept. Standing at her usual offset of 35 and 30
        // pixels she is about 46 away, so the limit of 150 leaves room for her to trail on a walk.
        apart = std::max(apart, int(std::hypot(d.x, d.y)));
    }
    ASSERT_EQ(world->mGameState, TGame::kStateLevelOverOpen);
    TScoreManager* scores = world->mScoreManager;
    // Only the points earned in this level count towards the goal, so the score at its start is
    // taken off.
    EXPECT_GE(scores->mState.mScore[0] - scores->mState.mLevelStartScore[0], goal);
    EXPECT_EQ(mismatched, 0);
    EXPECT_LT(apart, 150) << "she fell far behind";
}

TEST_F(HelperLevel, NeitherWaitressHasAHelperInATwoPlayerGame) {
    for (EKind kind : {kOnline, kLocalTwoPlayer}) {
        SCOPED_TRACE(kind == kOnline ? "online" : "two players at one machine");
        OpenLevel(kind, 0);
        for (TYoz* yoz : mWorld->mYoz) {
            ASSERT_NE(yoz, nullptr);
            EXPECT_EQ(yoz->GetHelper(), nullptr);
            EXPECT_EQ(yoz->mState.mActiveHands, 2);
            EXPECT_TRUE(yoz->PickupItem(kCarryTicket, 0, -1));
            EXPECT_TRUE(yoz->PickupItem(kCarryTicket, 1, -1));
            // The third item is refused because both active hands are full and there is no helper
            // to add more.
            EXPECT_FALSE(yoz->PickupItem(kCarryTicket, 2, -1));
        }
        CloseLevel();
    }
}

}  // namespace
