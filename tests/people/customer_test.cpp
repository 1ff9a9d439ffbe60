// Customer figures without art: the animation chosen for each state and event, walking,
// and the snapshot record.
#include <gtest/gtest.h>

#include <string>

#include "people/party_fixture.h"

namespace qztest {
namespace {

// The figures are built without art, so the tests judge them by the name of the current animation
// and by the fields of mState.
class CustomerTest : public PartyTest {
protected:
    // A new figure is standing in line and has already chosen its standing animation from the
    // hearts; with the default of 6 that is the plain "Stand".
    std::unique_ptr<TCustomer> Figure(char const* graphic = "guest", int hearts = 6) {
        return std::unique_ptr<TCustomer>(
            new TCustomer(kCustomerBlue, "customers/default", graphic, hearts));
    }
    static std::string Anim(TCustomer const& c) {
        // The local keeps the text alive until it has been copied into the returned string. A name
        // without text becomes an empty string, so comparisons never see a null pointer.
        str name = c.GetCurrentAnimation();
        return name.c_str() ? name.c_str() : "";
    }
};

TEST_F(CustomerTest, EachStateHasItsAnimation) {
    struct TCase {
        // Kept as an int so that the table can include 13, which gives "Idle" just as 8 does.
        int state;
        // Mood limits seen in the table: standing turns from "StandUnhappy" to "Stand" between 4
        // and 5 hearts, and waiting in state 3 turns from "IdleSad" to "Idle" between 3 and 4.
        int hearts;
        bool baby;
        char const* animation;
        // The expected mStanding after the call. A new figure stands, so the false rows show that
        // StartAnimation clears the flag.
        bool standing;
    } const cases[] = {
        {0, 1, false, "StandMad", true},
        {0, 4, false, "StandUnhappy", true},
        {0, 5, false, "Stand", true},
        {1, 6, false, "ReadMenu", false},
        {1, 6, true, "ReadMenu_Baby", false},
        {2, 6, false, "CallWaiter", false},
        {5, 6, true, "CallWaiter_Baby", false},
        {7, 6, false, "CallWaiter", false},
        {11, 6, false, "CallWaiter", false},
        {12, 6, false, "CallWaiter", false},
        {4, 6, false, "Eat", false},
        {6, 6, true, "Eat_Baby", false},
        {3, 3, false, "IdleSad", false},
        {3, 4, false, "Idle", false},
        {3, 3, true, "IdleSad_Baby", false},
        {3, 4, true, "Idle_Baby", false},
        {8, 6, false, "Idle", false},
        {13, 6, false, "Idle", false},
        {9, 6, false, "Leave2", true},
        {10, 6, false, "Ditch1", true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + c.animation);
        std::unique_ptr<TCustomer> f = Figure("guest", c.hearts);
        f->mState.mCarriesBaby = c.baby;
        // Set beforehand so that the last check proves that starting a state's animation ends the
        // anger.
        f->mState.mAngry = true;
        f->StartAnimation(eCustomerStates(c.state));
        EXPECT_EQ(Anim(*f), c.animation);
        EXPECT_EQ(f->mState.mStanding, c.standing);
        EXPECT_EQ(f->mState.mState, c.state);
        EXPECT_FALSE(f->mState.mAngry);
    }
}

TEST_F(CustomerTest, StandingChangesOnlyWhenTheMoodDoes) {
    std::unique_ptr<TCustomer> f = Figure("guest", 4);
    EXPECT_EQ(Anim(*f), "StandUnhappy");
    f->SetHearts(5);
    // False means start only if the mood has changed. Going from 4 to 5 hearts changes it, so
    // "Stand" begins.
    f->PlayStandingAnimation(false);
    EXPECT_EQ(Anim(*f), "Stand");
    // No animation has this name, so it survives only if the next call starts nothing.
    f->mAnimations.mCurrentAnimation = "marker";
    f->PlayStandingAnimation(false);
    EXPECT_EQ(Anim(*f), "marker");  // nothing started
    // True restarts the animation even though the mood is the same.
    f->PlayStandingAnimation(true);
    EXPECT_EQ(Anim(*f), "Stand");
    // While in rollover nothing changes.
    f->SetRollover(true);
    EXPECT_EQ(Anim(*f), "StandRollover");
    f->SetHearts(1);
    // Even a forced call is ignored during rollover.
    f->PlayStandingAnimation(true);
    EXPECT_EQ(Anim(*f), "StandRollover");
    f->SetRollover(false);
    // Leaving rollover chooses by the hearts of this moment, so the drop to 1 made during rollover
    // is not lost.
    EXPECT_EQ(Anim(*f), "StandMad");
}

TEST_F(CustomerTest, EventsPlayTheirAnimations) {
    struct TCase {
        char const* what;
        bool mirrored;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*act)(TCustomer&);
        // "marker" here means that the event must start nothing, as with an unknown direction.
        // Directions are 0 left, 1 right, 2 up and 3 down; a mirrored figure swaps left and right,
        // and up stays up.
        char const* animation;
    } const cases[] = {
        {"flirt left", false, [](TCustomer& c) { c.TriggerFlirtAnimation(0); }, "FlirtLeft"},
        {"flirt left mirrored", true, [](TCustomer& c) { c.TriggerFlirtAnimation(0); },
         "FlirtRight"},
        {"flirt right mirrored", true, [](TCustomer& c) { c.TriggerFlirtAnimation(1); },
         "FlirtLeft"},
        {"flirt up", true, [](TCustomer& c) { c.TriggerFlirtAnimation(2); }, "FlirtUp"},
        {"flirt other", false, [](TCustomer& c) { c.TriggerFlirtAnimation(7); }, "marker"},
        {"stars right", false, [](TCustomer& c) { c.TriggerShootStars(1); }, "ShootStarsRight"},
        {"stars down", false, [](TCustomer& c) { c.TriggerShootStars(3); }, "ShootStarsDown"},
        {"anger", false, [](TCustomer& c) { c.TriggerAngerSmoke(true, -1); }, "SitAngry"},
        {"buzz left mirrored", true, [](TCustomer& c) { c.TriggerAngerSmoke(false, 0); },
         "BuzzRightMad"},
        {"buzz other", false, [](TCustomer& c) { c.TriggerAngerSmoke(false, 9); }, "marker"},
        {"lean", false, [](TCustomer& c) { c.LeanIn(); }, "LeanIn"},
        {"smile", false, [](TCustomer& c) { c.SmileForCamera(); }, "CameraSmile"},
        {"star-struck", false, [](TCustomer& c) { c.TriggerStarStruckAnimation(); }, "StarStruck"},
        {"drink", false, [](TCustomer& c) { c.TriggerDrinkingAnimation(); }, "Drink"},
        {"clean-up", false, [](TCustomer& c) { c.TriggerWantCleanUp(true); }, "CallWaiter"},
        {"scoring happy", false,
         [](TCustomer& c) {
             // 8 hearts is the least that earns the happy animation; the next case shows 7 falling
             // back to "Idle".
             c.SetHearts(8);
             c.StartScoringAnimation();
         },
         "Leave1"},
        {"scoring", false,
         [](TCustomer& c) {
             c.SetHearts(7);
             c.StartScoringAnimation();
         },
         "Idle"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TCustomer> f = Figure();
        f->SetLocation(TPoint(0, 0), c.mirrored, false);
        // Planted after SetLocation, so that only the event itself can replace it.
        f->mAnimations.mCurrentAnimation = "marker";
        c.act(*f);
        EXPECT_EQ(Anim(*f), c.animation);
    }
    // Kids never drink; the angry flag follows the smoke.
    std::unique_ptr<TCustomer> kid = Figure("kid_boy");
    kid->mAnimations.mCurrentAnimation = "marker";
    kid->TriggerDrinkingAnimation();
    EXPECT_EQ(Anim(*kid), "marker");
    kid->TriggerAngerSmoke(false, 2);
    // The flag is set for the short buzz as well, not only for the looping smoke.
    EXPECT_TRUE(kid->IsAngry());
    EXPECT_EQ(Anim(*kid), "BuzzUpMad");
    kid->KillAngerSmoke();
    EXPECT_FALSE(kid->IsAngry());
}

TEST_F(CustomerTest, AWalkLandsOnItsTargetAndTurnsPastHalfWay) {
    std::unique_ptr<TCustomer> f = Figure();
    f->SetLocation(TPoint(100, 50), false, false);
    // The last argument makes the figure walk instead of jump. The new facing waits for the turn
    // point, half way between start and target: (100 + 400) / 2 = 250.
    f->SetLocation(TPoint(400, 50), true, true);
    EXPECT_FLOAT_EQ(f->mState.mTurnX, 250.0f);
    // 0.1 seconds moves the figure 70 pixels. The last step would reach 450 and is cut to the 20
    // pixels that remain.
    float const xs[] = {170, 240, 310, 380, 400};
    bool const mirrored[] = {false, false, true, true, true};
    for (int i = 0; i < 5; ++i) {
        // The step that lands still returns true; only the next call, with nothing left to move,
        // returns false.
        EXPECT_TRUE(f->UpdateMovement(0.1f)) << i;
        EXPECT_NEAR(f->GetPosition().x, xs[i], 0.001f) << i;
        EXPECT_EQ(f->mState.mMirrored, mirrored[i]) << i;
    }
    EXPECT_EQ(f->GetPosition().x, 400.0f);  // exactly on it
    EXPECT_FALSE(f->UpdateMovement(0.1f));
    EXPECT_EQ(f->GetPosition().x, 400.0f);

    // Landing exactly on the turn point does not turn yet; both axes move at once.
    f->SetLocation(TPoint(100, 0), false, false);
    // The turn point is (100 + 240) / 2 = 170, exactly where the first step of 70 ends. The 35
    // pixels in y are covered in that same step.
    f->SetLocation(TPoint(240, 35), true, true);
    EXPECT_TRUE(f->UpdateMovement(0.1f));
    EXPECT_NEAR(f->GetPosition().x, 170.0f, 0.001f);
    EXPECT_EQ(f->GetPosition().y, 35.0f);
    EXPECT_FALSE(f->mState.mMirrored);
    EXPECT_TRUE(f->UpdateMovement(0.1f));
    EXPECT_TRUE(f->mState.mMirrored);

    // Leftwards, the turn comes once x is below the turn point.
    f->SetLocation(TPoint(400, 0), true, false);
    f->SetLocation(TPoint(100, 0), false, true);
    // 0.2 seconds is 140 pixels, from 400 to 260, still right of the turn point at 250. The next
    // step ends at 190 and turns the figure.
    f->UpdateMovement(0.2f);
    EXPECT_TRUE(f->mState.mMirrored);  // 260: not yet
    f->UpdateMovement(0.1f);
    EXPECT_FALSE(f->mState.mMirrored);
}

TEST_F(CustomerTest, RestoringAStandingRecordReplaysTheStandingAnimation) {
    std::unique_ptr<TCustomer> f = Figure("guest", 3);
    TStateList saved;
    f->SaveState(saved);  // standing, in line
    // Makes the figure sit, so that the restore has to bring it back to standing.
    f->StartAnimation(kStateEating);
    EXPECT_FALSE(f->mState.mStanding);
    f->mState.mPosition = TVec2(5, 6);
    TStateCursor at(saved);
    ASSERT_TRUE(f->RestoreState(at));
    // The restore has to consume its whole record, or whatever is read next from the same cursor
    // would start in the wrong place.
    EXPECT_TRUE(at.AtEnd());
    EXPECT_EQ(Anim(*f), "StandUnhappy");
    EXPECT_EQ(f->GetPosition().x, 0.0f);
    // A standing figure restored standing keeps its animation.
    f->mAnimations.mCurrentAnimation = "marker";
    // The first cursor is at its end, so the same list needs a new one.
    TStateCursor again(saved);
    ASSERT_TRUE(f->RestoreState(again));
    EXPECT_EQ(Anim(*f), "marker");
    // A cursor without a figure record changes nothing.
    TStateList empty;
    TStateCursor none(empty);
    // Captured only to keep the expected complaint out of the test output; the text is not
    // checked.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(f->RestoreState(none));
    testing::internal::GetCapturedStderr();
    // The list holds plain pointers to the saved records, so they are deleted here, after the last
    // cursor has used them.
    for (auto* r : saved) delete r;
}

}  // namespace
}  // namespace qztest
