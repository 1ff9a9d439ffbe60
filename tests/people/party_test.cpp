// Parties without art: construction, the state machine with its timings, hearts and tips,
// the requests and reactions, the gameplay generator's draws, the line and snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/random.h"
#include "lua/script.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"
#include "people/party_fixture.h"
#include "play/score_manager.h"

namespace qztest {
namespace {

// Builds parties with Make, puts them into a state with SetState or by writing mState directly,
// advances them with Step, and compares hearts, states and animations with numbers worked out from
// the fixture's type text. Steps of 0.25 s add up exactly in binary floating point, so a test can
// tell the update that lands on a limit from the one just past it. Tests that depend on a draw
// seed gSettings->mRandom first, because parties share that one generator. Customers copies a
// party's list front to back, which makes index 0 the customer created last.
std::vector<TCustomer*> Customers(TParty const& party) {
    return std::vector<TCustomer*>(party.mCustomers.begin(), party.mCustomers.end());
}

// A null c_str() becomes an empty string here, because building a std::string from a null pointer
// is undefined behaviour.
std::string Folder(TCustomer const* customer) {
    return customer->GetArtFolder().c_str() ? customer->GetArtFolder().c_str() : "";
}

// Colours go in as red, blue, green and are read back as green, blue, red, because each customer
// is put at the head of the list. Later tests rely on this order when they index Customers.
TEST_F(PartyTest, ConstructionPutsEachNewCustomerInFront) {
    std::unique_ptr<TParty> party =
        Make("diner", {kCustomerRed, kCustomerBlue, kCustomerGreen}, 25, 4, 9);
    std::vector<TCustomer*> c = Customers(*party);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0]->GetColor(), kCustomerGreen);
    EXPECT_EQ(c[1]->GetColor(), kCustomerBlue);
    EXPECT_EQ(c[2]->GetColor(), kCustomerRed);
    EXPECT_EQ(party->mState.mHearts, 6);
    EXPECT_EQ(party->mState.mId, 9);
    EXPECT_EQ(party->mState.mSnackChance, 25);
    EXPECT_EQ(party->mState.mReservation, 4);
    EXPECT_EQ(party->mState.mSeatingPlayer, -1);
    // The draw list is already filled by the constructor, without a call to CreateDrawList.
    EXPECT_EQ(party->mDrawList.size(), 3u);
    EXPECT_EQ(party->GetState(), kStateInLine);
    for (TCustomer* customer : c) {
        EXPECT_EQ(customer->mState.mHearts, 6);
        // No outfit folder holds the art, so the default one is named.
        EXPECT_EQ(Folder(customer), "customers/default/guest");
        EXPECT_EQ(customer->mLeader, nullptr);
    }
}

// The two links must agree: the later customer's mLeader points at the earlier one, whose
// mFollower points back. Holding hands is a separate flag that also needs the party to be exactly
// a pair.
TEST_F(PartyTest, LovebirdsAreLinkedAtOddPlacesAndHoldHandsOnlyAsAPair) {
    std::unique_ptr<TParty> pair = Make("lovers", {kCustomerRed, kCustomerBlue});
    std::vector<TCustomer*> c = Customers(*pair);
    // c[1] was created first (slot 1), c[0] second (slot 2) and leans on it.
    EXPECT_EQ(Folder(c[1]), "customers/default/lovebird_guy");
    // Slot 2 takes its figure from the type's graphicOverride2, while slot 1 keeps the plain
    // graphicType.
    EXPECT_EQ(Folder(c[0]), "customers/default/lovebird_girl");
    EXPECT_EQ(c[0]->mLeader, c[1]);
    EXPECT_EQ(c[1]->mFollower, c[0]);
    EXPECT_TRUE(pair->mState.mHandHolders);

    std::unique_ptr<TParty> three = Make("lovers", {kCustomerRed, kCustomerBlue, kCustomerGreen});
    c = Customers(*three);
    EXPECT_FALSE(three->mState.mHandHolders);
    EXPECT_EQ(c[1]->mLeader, c[2]);  // the links stay
    // With three customers c[2] has slot 1, c[1] slot 2 and c[0] slot 3. The third one opens a new
    // pair that nobody completes, so it has no leader.
    EXPECT_EQ(c[0]->mLeader, nullptr);
}

// The type text overrides only the sixth figure, so the test shows both that slots 2 to 5 fall
// back to graphicType and that numbers above six reuse the sixth entry.
TEST_F(PartyTest, ASeventhAndEighthCustomerWearTheLastSlot) {
    std::vector<eCustomerColors> colours(8, kCustomerYellow);
    std::unique_ptr<TParty> party = Make("kids", colours);
    std::vector<TCustomer*> c = Customers(*party);
    ASSERT_EQ(c.size(), 8u);
    // In creation order: slots 1 to 5 are the type's, 6 and on the sixth.
    std::vector<std::string> expected = {"kid_boy", "kid_boy",  "kid_boy",  "kid_boy",
                                         "kid_boy", "last_one", "last_one", "last_one"};
    for (size_t i = 0; i < 8; ++i) {
        // List order is the reverse of creation order, so 7 - i turns creation index i into a list
        // index: the first customer created is c[7], the eighth is c[0].
        EXPECT_EQ(Folder(c[7 - i]), "customers/default/" + expected[i]) << i;
    }
}

// Three customers in two parties ask for the same absent folder. The parties must still be built,
// and their figures must answer geometry questions without any picture.
TEST_F(PartyTest, MissingArtIsReportedOncePerFolderAndDegrades) {
    testing::internal::CaptureStderr();
    std::unique_ptr<TParty> a = Make("lost", {kCustomerRed, kCustomerBlue});
    std::unique_ptr<TParty> b = Make("lost", {kCustomerRed});
    std::string err = testing::internal::GetCapturedStderr();
    size_t first = err.find("customers/default/lost_figure");
    ASSERT_NE(first, std::string::npos) << err;
    // The search goes on from the end of the line holding the first mention, so a folder named
    // twice within one message still counts as one report.
    EXPECT_EQ(err.find("customers/default/lost_figure", err.find('\n', first)), std::string::npos)
        << err;

    TCustomer* customer = a->mCustomers.front();
    EXPECT_EQ(customer->GetHalfHeight(), 0);
    // With no picture the half height is 0, and the bounding box and the named anchor both
    // collapse to the standing point. The next checks therefore expect exactly 120 and 300
    // everywhere.
    customer->SetStandLocation(TPoint(120, 300));
    TRect box = customer->BoundingBox(0);
    EXPECT_EQ(box.left, 120);
    EXPECT_EQ(box.right, 120);
    EXPECT_EQ(box.top, 300);
    EXPECT_EQ(box.bottom, 300);
    TPoint anchor = customer->GetFlippedAnchorPoint("smoke");
    EXPECT_EQ(anchor.x, 120);
    EXPECT_EQ(anchor.y, 300);
    // Even a click exactly on the standing point misses, because a figure without art has no area
    // to hit.
    EXPECT_FALSE(a->PickupParty(TPoint(120, 300)));
    EXPECT_FALSE(a->CheckClick(TPoint(120, 300)));
}

TEST_F(PartyTest, AdjustedTimesFollowTheFactorsAndTheMinimum) {
    // How the expected values come about, for factors 2 (time), 1.5 (wait) and 0.5 (line): the
    // line takes 4 * 2 * 0.5 = 4 s, reading 3 * 2 = 6 s, and ready to order 5 * 2 * 1.5 = 15 s.
    // The wait factor thus touches neither the line nor reading. Results under 1 s are raised to 1
    // s, such as dessert at 3 * 0.1. Leaving takes 1.5 s whatever the factors, and an unknown type
    // gives 0 without the minimum.
    struct TCase {
        char const* type;
        float timeFactor, waitFactor, lineFactor;
        int reservation;
        eCustomerStates state;
        bool happy;
        float expected;
    } const cases[] = {
        {"diner", 1, 1, 1, -1, kStateInLine, false, 4.0f},
        {"diner", 1, 1, 1, -1, kStateInLine, true, 1.0f},  // no happy time: the minimum
        {"diner", 1, 1, 1, 3, kStateInLine, false, 2.0f},
        {"diner", 2, 1.5f, 0.5f, -1, kStateInLine, false, 4.0f},
        {"diner", 2, 1.5f, 0.5f, 0, kStateInLine, false, 2.0f},
        {"diner", 1, 1, 1, -1, kStateReadingMenu, false, 3.0f},
        {"diner", 2, 1.5f, 0.5f, -1, kStateReadingMenu, false, 6.0f},
        {"diner", 2, 1.5f, 0.5f, -1, kStateReadyToOrder, false, 15.0f},
        {"diner", 2, 1.5f, 0.5f, -1, kStateReadyToOrder, true, 6.0f},
        {"diner", 2, 1.5f, 0.5f, -1, kStateEating, false, 10.0f},
        {"diner", 1, 1.5f, 1, -1, kStateSnackRequest, false, 6.0f},
        {"diner", 1, 1.5f, 1, -1, kStatePhotoRequest, true, 3.0f},
        {"diner", 1, 1, 1, -1, kStatePaying, false, 1.0f},
        {"diner", 5, 5, 5, -1, kStateLeaving, false, 1.5f},
        {"diner", 0.1f, 1, 1, -1, kStateLeavingAngry, false, 1.5f},
        {"diner", 0.1f, 1, 1, -1, kStateEatingDessert, false, 1.0f},
        {"grumpy", 1, 1, 1, -1, kStateWantsCheck, false, 5.0f},  // the absolute value
        {"unknown", 1, 1, 1, -1, kStateReadyToOrder, false, 0.0f},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " state " + std::to_string(c.state));
        // Reservation 0 counts as a reservation and halves the line's time; only the -1 of the
        // other rows stands for none here.
        std::unique_ptr<TParty> party = Make(c.type, {kCustomerRed}, 0, c.reservation);
        party->mState.mTimeFactor = c.timeFactor;
        party->mState.mWaitFactor = c.waitFactor;
        party->mState.mLineFactor = c.lineFactor;
        EXPECT_FLOAT_EQ(party->GetAdjustedTimeForState(c.state, c.happy), c.expected);
    }
}

// Waiting states end strictly after their length, timed states at it; steps are exact
// quarter seconds.
TEST_F(PartyTest, APartyGoesThroughEveryStateOnItsTimers) {
    // Receives the coins of the paying stage. The steps in between pass no score manager, so
    // Update has to cope with a null one in those states.
    TScoreManager score;
    std::unique_ptr<TParty> party = Make("diner", {kCustomerRed, kCustomerBlue});
    TParty& p = *party;
    p.mState.mLocation = TPoint(300, 200);

    // The line's patience is 4 s. Sixteen steps make exactly 4.0 s and cost nothing, and the
    // seventeenth step takes the heart.
    struct TStage {
        char const* what;
        int steps;
        eCustomerStates state;
        int hearts;
    } const line[] = {
        {"the line's period exactly", 16, kStateInLine, 6},
        {"just past it", 1, kStateInLine, 5},
    };
    for (auto const& s : line) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(Step(p, s.steps, 0.25f, true, false, &score));
        EXPECT_EQ(p.GetState(), s.state);
        EXPECT_EQ(p.mState.mHearts, s.hearts);
    }

    p.SetState(kStateReadingMenu);  // seated: the line earns no bonus
    EXPECT_EQ(p.mState.mHearts, 5);
    // Reading is a timed state, so its twelfth step, at exactly 3.0 s, already ends it. One more
    // second as ready to order stays inside the 2 s happy time, which is what earns the bonus on
    // the next state change.
    struct TStage const table[] = {
        {"reading, short of 3 s", 11, kStateReadingMenu, 5},
        {"reading ends at 3 s", 1, kStateReadyToOrder, 5},
        {"ready, within its happy time", 4, kStateReadyToOrder, 5},
    };
    for (auto const& s : table) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(Step(p, s.steps, 0.25f, true, false, &score));
        EXPECT_EQ(p.GetState(), s.state);
        EXPECT_EQ(p.mState.mHearts, s.hearts);
    }
    p.SetState(kStateWaitingForFood);  // served within 2 s: + timeMood
    EXPECT_EQ(p.mState.mHearts, 7);
    // The patience for food is 6 s, so 24 steps land exactly on it and keep all 7 hearts; the next
    // one costs a heart.
    ASSERT_TRUE(Step(p, 24));
    EXPECT_EQ(p.mState.mHearts, 7);
    ASSERT_TRUE(Step(p, 1));
    EXPECT_EQ(p.mState.mHearts, 6);
    p.SetState(kStateEating);  // 6.25 s after the order: no bonus
    EXPECT_EQ(p.mState.mHearts, 6);
    EXPECT_EQ(p.mState.mMealsEaten, 1);
    // The meal takes 5 s, or 20 steps. The first 19 must leave the state alone, and the last one
    // makes the choice between dessert and the check.
    ASSERT_TRUE(Step(p, 19));
    EXPECT_EQ(p.GetState(), kStateEating);
    ASSERT_TRUE(Step(p, 1));
    EXPECT_EQ(p.GetState(), kStateWantsDessert);  // 6 hearts > dessertMood 5
    // Dessert is served in the same instant it is wanted, so timeMood adds 2 to the 6 hearts.
    p.SetState(kStateEatingDessert);
    EXPECT_EQ(p.mState.mHearts, 8);
    ASSERT_TRUE(Step(p, 12));
    EXPECT_EQ(p.GetState(), kStateWantsCheck);
    // Three heart losses take 8 hearts to 5.
    ASSERT_TRUE(Step(p, 3 * 21));
    EXPECT_EQ(p.mState.mHearts, 5);
    p.mState.mTipPlayer = 1;
    p.SetState(kStatePaying);
    // Paying has no time in the type and gets the 1 s minimum: three steps stay within it and the
    // fourth ends it.
    ASSERT_TRUE(Step(p, 3, 0.25f, true, false, &score));
    EXPECT_EQ(p.GetState(), kStatePaying);
    EXPECT_TRUE(p.Leaving());
    ASSERT_TRUE(Step(p, 1, 0.25f, true, false, &score));
    EXPECT_EQ(p.GetState(), kStateLeaving);
    // Two customers, 5 hearts, base 10, mood 2.5: 20 + 12.5, truncated.
    ASSERT_EQ(score.mCoins.size(), 1u);
    EXPECT_EQ(score.mCoins.front()->mState.mAmount, 32);
    EXPECT_EQ(score.mCoins.front()->mState.mPlayer, 1);
    EXPECT_EQ(score.mCoins.front()->mState.mX, 300);

    // The clock is set by hand, so 4321 can only come from reading the game clock when the party
    // goes, not from adding up the steps. Leaving takes 1.5 s, so five steps keep the party and
    // the sixth makes Update return false.
    gSettings->mGameClock.SetTime(4321);
    ASSERT_TRUE(Step(p, 5));
    EXPECT_FALSE(p.mState.mGone);
    EXPECT_FALSE(Step(p, 1));
    EXPECT_TRUE(p.mState.mGone);
    EXPECT_EQ(p.mState.mGoneTime, 4321);
}

// Losing the last heart ends a party in two ways. A party in line is gone in that same update and
// keeps its state, while a seated one first passes through kStateLeavingAngry, during which Update
// still returns true.
TEST_F(PartyTest, RunningOutOfHearts) {
    // In line: gone at once, without leaving angry.
    std::unique_ptr<TParty> line = Make("diner", {kCustomerRed});
    line->mState.mHearts = 1;
    EXPECT_TRUE(Step(*line, 16));
    EXPECT_FALSE(Step(*line, 1));
    EXPECT_EQ(line->GetState(), kStateInLine);
    EXPECT_TRUE(line->mState.mGone);

    // At a table: 1.5 s of leaving angry first.
    std::unique_ptr<TParty> seated = Make("diner", {kCustomerRed});
    seated->SetState(kStateReadyToOrder);
    seated->mState.mHearts = 1;
    // The patience when ready to order is 5 s, so the 21st step takes the last heart and changes
    // the state. The six steps that follow make up the 1.5 s of leaving.
    EXPECT_TRUE(Step(*seated, 21));
    EXPECT_EQ(seated->GetState(), kStateLeavingAngry);
    EXPECT_FALSE(seated->mState.mGone);
    EXPECT_TRUE(Step(*seated, 5));
    EXPECT_FALSE(Step(*seated, 1));
    EXPECT_TRUE(seated->mState.mGone);
}

TEST_F(PartyTest, HeartRulesAtTheEdges) {
    // A reservation halves the line's patience.
    std::unique_ptr<TParty> reserved = Make("diner", {kCustomerRed}, 0, 2);
    std::unique_ptr<TParty> walkIn = Make("diner", {kCustomerRed});
    // With a patience of 2 s the reserved party loses a heart on every ninth step, four times in
    // 36 steps. The walk-in loses one on every seventeenth, which makes two.
    EXPECT_TRUE(Step(*reserved, 36));
    EXPECT_TRUE(Step(*walkIn, 36));
    EXPECT_EQ(reserved->mState.mHearts, 2);
    EXPECT_EQ(walkIn->mState.mHearts, 4);

    // A negative mad time grows hearts each period, up to 10.
    std::unique_ptr<TParty> grumpy = Make("grumpy", {kCustomerRed});
    grumpy->SetState(kStateWantsCheck);
    EXPECT_TRUE(Step(*grumpy, 21));
    EXPECT_EQ(grumpy->mState.mHearts, 7);
    // Five more periods would lead from 7 hearts to 12, so this also shows the limit on hearts
    // gained by waiting.
    EXPECT_TRUE(Step(*grumpy, 21 * 5));
    EXPECT_EQ(grumpy->mState.mHearts, 10);

    // Exactly dessertMood hearts asks for no dessert; neither does a level without dessert.
    struct TCase {
        int hearts;
        bool dessert;
        eCustomerStates next;
    } const cases[] = {
        {5, true, kStateWantsCheck}, {6, true, kStateWantsDessert}, {6, false, kStateWantsCheck}};
    for (auto const& c : cases) {
        std::unique_ptr<TParty> party = Make("diner", {kCustomerRed});
        party->SetState(kStateEating);
        // The hearts are written after SetState so that no bonus of the state change can move them
        // off the value under test.
        party->mState.mHearts = c.hearts;
        EXPECT_TRUE(Step(*party, 20, 0.25f, c.dessert));
        EXPECT_EQ(party->GetState(), c.next) << c.hearts << " " << c.dessert;
    }

    // HeartBoost stops at 10 and does nothing while paying or leaving; a negative loss
    // raises hearts past it.
    std::unique_ptr<TParty> p = Make("diner", {kCustomerRed});
    // Starting from 6 hearts, a boost of 9 would give 15 and is cut to 10. LoseHeart with -3 then
    // reaches 13, because that path has no upper limit.
    p->HeartBoost(9, false);
    EXPECT_EQ(p->mState.mHearts, 10);
    p->LoseHeart(-3, 1, mInteractions);
    EXPECT_EQ(p->mState.mHearts, 13);
    p->SetState(kStatePaying);
    p->HeartBoost(1, true);
    p->LoseHeart(5, -1, mInteractions);
    EXPECT_EQ(p->mState.mHearts, 13);
}

// The demo's burst: hearts fly for half a second, then the effect stops emitting, and each
// lives 1.2 s. Every boost, also one during a burst and one long after, shows the same
// particles step by step as an effect updated at every step, until the last is gone. The
// first boost builds nothing inside the step: the draw that follows it does.
TEST_F(PartyTest, EveryHeartBoostShowsItsBurstToTheEnd) {
    std::ifstream file(std::string(QZ_SOURCE_DIR) + "/assets/fx/heartboost.lua");
    std::stringstream effect;
    effect << file.rdbuf();
    // The comparison needs an effect that turns off its own emission. If the asset loses this
    // line, the test stops here instead of failing later on particle counts.
    ASSERT_NE(effect.str().find("gEmitParticles = false"), std::string::npos);
    mPlatform.WriteAsset("fx/heartboost.lua", effect.str());

    std::unique_ptr<TParty> party = Make("diner", {kCustomerRed});
    // Made at the first boost: nothing shows before it.
    ASSERT_TRUE(Step(*party, 10, 0.032f));
    EXPECT_EQ(party->mHeartBoost, nullptr);
    TLuaParticleSystem everyStep(nullptr);
    ASSERT_TRUE(everyStep.Init("fx/heartboost.lua"));
    // A freshly loaded effect would emit at once. The reference is silenced so that it starts as
    // quiet as the party, which has no effect yet.
    everyStep.GetScript()->DoLuaString("gEmitParticles = false;", -1, 0);
    int most = 0;
    for (int step = 0; step < 260; ++step) {
        // At 32 ms a step, the second boost comes after 0.26 s, inside the first burst. The third
        // comes at 0.96 s, when emission has stopped but particles still live, and the fourth at
        // 4.8 s, when nothing is left.
        if (step == 0 || step == 8 || step == 30 || step == 150) {
            // The count is read afresh because the party is still in line and loses hearts to its
            // 4 s patience during these steps. The total stays below 10, so each boost can really
            // add one.
            int const hearts = party->mState.mHearts;
            party->HeartBoost(1, false);
            ASSERT_EQ(party->mState.mHearts, hearts + 1);
            if (step == 0) {
                EXPECT_EQ(party->mHeartBoost, nullptr);
            }
            everyStep.GetScript()->DoLuaString("gEmitParticles=true", -1, 0);
        }
        // As DrawHearts does before drawing, between the steps.
        party->PrepareHeartBoost();
        ASSERT_TRUE(Step(*party, 1, 0.032f));
        // The reference takes milliseconds while the party takes seconds; both must advance by the
        // same 32 ms or their counts drift apart.
        everyStep.Update(32);
        ASSERT_NE(party->mHeartBoost, nullptr);
        int const live = party->mHeartBoost->GetCollection()->GetCount();
        ASSERT_EQ(live, everyStep.GetCollection()->GetCount()) << "step " << step;
        most = std::max(most, live);
    }
    // Half a second at 36 particles a second is 18, and the bound leaves room for one fewer
    // because of the step size. It also keeps the comparison from passing with two effects that
    // show nothing.
    EXPECT_GE(most, 17);  // 36 a second for half a second
    // The last burst starts at step 150 and its particles are gone about 1.7 s later, near step
    // 203, well before the loop ends at 260.
    EXPECT_EQ(party->mHeartBoost->GetCollection()->GetCount(), 0);
}

// A replay must repeat the gain in hearts but not the visual effect, so the two halves of
// HeartBoost are checked separately.
TEST_F(PartyTest, AReplaysHeartBoostBuildsNoBurst) {
    mPlatform.WriteAsset("fx/heartboost.lua", "gEmitParticles = false;");
    std::unique_ptr<TParty> party = Make("diner", {kCustomerRed});
    gSettings->mReplaying = true;
    int const hearts = party->mState.mHearts;
    party->HeartBoost(1, false);
    EXPECT_EQ(party->mState.mHearts, hearts + 1);
    gSettings->mReplaying = false;
    // Asking again after the replay shows that the suppressed burst was dropped, not kept for
    // later. Only the boost that follows leaves something for PrepareHeartBoost to build.
    party->PrepareHeartBoost();
    EXPECT_EQ(party->mHeartBoost, nullptr);
    party->HeartBoost(1, false);
    EXPECT_EQ(party->mHeartBoost, nullptr);
    party->PrepareHeartBoost();
    ASSERT_NE(party->mHeartBoost, nullptr);
    EXPECT_TRUE(party->mHeartBoostShowing);
}

// Half of 7 hearts is rounded down to 3, so slots 0 to 2 wait with delays of 0, 0.2 and 0.4 s and
// the last two slots stay idle.
TEST_F(PartyTest, APayingPartyFlipsHalfItsHeartsIntoCoins) {
    std::unique_ptr<TParty> party = Make("diner", {kCustomerRed});
    party->SetHeartLocation(TPoint(200, 100), false);
    party->SetState(kStateReadingMenu);
    // Set after the state change and directly before paying, since SetState(kStatePaying) takes
    // the number of coins from the hearts at that moment.
    party->mState.mHearts = 7;
    party->SetState(kStatePaying);
    THeartFlip* f = party->mHeartFlips;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(f[i].mState.mWaiting) << i;
        EXPECT_FLOAT_EQ(f[i].mState.mDelay, 0.2f * i);
    }
    EXPECT_FALSE(f[3].mState.mWaiting);
    EXPECT_FALSE(f[4].mState.mWaiting);

    struct TCheck {
        int step;  // of 0.1 s
        bool playing[3];
    } const checks[] = {{1, {true, false, false}}, {2, {true, true, false}},
                        {3, {true, true, false}},  {5, {true, true, true}},
                        {11, {false, true, true}}, {16, {false, false, false}}};
    // Steps are counted across the whole table, so each row only advances the difference to the
    // one before. Paying ends after 1 s, so the rows for steps 11 and 16 also show that the flips
    // keep running while the party leaves.
    int done = 0;
    for (auto const& c : checks) {
        for (; done < c.step; ++done) {
            Step(*party, 1, 0.1f);
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(f[i].IsPlaying(), c.playing[i]) << "step " << c.step << " slot " << i;
        }
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f[i].mState.mDone, i < 3) << i;
    }
    EXPECT_FLOAT_EQ(f[0].mState.mHomeY, 100.0f);
}

// Half of 14 hearts would be 7 flips, but the array has kNumHeartFlips entries. The count has to
// be limited or the flips would run past its end.
TEST_F(PartyTest, HeartsAboveTenTurnOnlyTheFiveSlots) {
    std::unique_ptr<TParty> party = Make("diner", {kCustomerRed});
    party->SetState(kStateReadingMenu);
    party->LoseHeart(-8, 0, mInteractions);
    ASSERT_EQ(party->mState.mHearts, 14);
    party->SetState(kStatePaying);
    for (int i = 0; i < TParty::kNumHeartFlips; ++i) {
        EXPECT_TRUE(party->mHeartFlips[i].mState.mWaiting) << i;
    }
    // Two seconds are enough for the last slot, which starts after 0.8 s, and still short of the
    // 2.5 s that paying and leaving take together, so Update goes on returning true.
    EXPECT_TRUE(Step(*party, 20, 0.1f));
    for (int i = 0; i < TParty::kNumHeartFlips; ++i) {
        EXPECT_TRUE(party->mHeartFlips[i].mState.mDone) << i;
    }
}

// Each reaction is a substate on top of the party's state, with 0 meaning none. While one runs,
// the state's own period time must not advance, so a reaction never costs the player patience
// time.
TEST_F(PartyTest, ReactionsHoldTheTimersAndGrantDrinks) {
    struct TCase {
        char const* what;
        int substate;
        float length;
    } const cases[] = {{"drink", 1, 0.75f},     {"smile", 3, 1.5f},  {"star-struck", 4, 1.25f},
                       {"flirt", 5, 1.25f},     {"stars", 6, 0.72f}, {"flirt chain", 7, 1.25f},
                       {"star chain", 8, 0.72f}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TParty> p = Make("diner", {kCustomerRed});
        p->SetState(kStateReadyToOrder);
        switch (c.substate) {
        case 1:
            p->TakeDrink(2);
            break;
        case 3:
            p->TakePicture();
            break;
        case 4:
            p->GetStarStruck();
            break;
        case 5:
            p->Flirt(0);
            break;
        case 6:
            p->ShootStars(1);
            break;
        default:
            // A chain as seating starts it; with no partner found it ends after one reaction.
            p->mState.mSubstate = c.substate;
            p->mState.mChainStep = 0;
            break;
        }
        // Read after the reaction has started, so the gain checked at the end shows that a drink's
        // hearts arrive when it is finished and not when it is handed over.
        int hearts = p->mState.mHearts;
        EXPECT_EQ(p->mState.mSubstate, c.substate);
        // Steps of 0.01 s until the reaction ends; the state's clock stands still.
        int steps = 0;
        // The bound of 1000 steps, or 10 s, keeps a reaction that never ends from hanging the
        // test; the length check below then fails.
        while (p->mState.mSubstate != 0 && steps < 1000) {
            Step(*p, 1, 0.01f);
            ++steps;
            if (p->mState.mSubstate != 0) {
                EXPECT_EQ(p->mState.mPeriodTime, 0.0f);
            }
        }
        // The tolerance is one step of 0.01 s plus a little for rounding, as a reaction can only
        // end on a step.
        EXPECT_NEAR(steps * 0.01f, c.length, 0.0101f);
        EXPECT_EQ(p->mState.mPeriodTime, 0.0f);
        EXPECT_EQ(p->mState.mHearts, hearts + (c.substate == 1 ? 2 : 0));
    }

    // A flirt replacing a drink grants it first; a new drink replaces one without granting.
    std::unique_ptr<TParty> p = Make("diner", {kCustomerRed});
    p->SetState(kStateReadyToOrder);
    p->TakeDrink(2);
    p->Flirt(1);
    EXPECT_EQ(p->mState.mHearts, 8);
    EXPECT_EQ(p->mState.mSubstate, 5);
    p->TakeDrink(1);
    p->TakeDrink(3);
    // The first of the two drinks has already replaced the flirt. Replacing it in turn loses its
    // heart, so the count stays at 8.
    EXPECT_EQ(p->mState.mHearts, 8);
    p->SetState(kStateWaitingForFood);  // a state change grants the running drink
    EXPECT_EQ(p->mState.mHearts, 10);
    EXPECT_EQ(p->mState.mSubstate, 0);
    // A drink ends a flirt chain: its reaction replaces the chain's.
    p->mState.mSubstate = 7;
    p->TakeDrink(1);
    EXPECT_EQ(p->mState.mSubstate, 1);
    // No reactions while paying.
    p->SetState(kStatePaying);
    p->TakeDrink(2);
    p->Flirt(0);
    EXPECT_EQ(p->mState.mSubstate, 0);
}

TEST_F(PartyTest, RequestsShowAndCost) {
    // A snack request always pending, shown after its start; ignoring it costs a heart.
    gSettings->mRandom.Seed(77);
    // With a chance of 100 any draw from 0 to 99 counts as a snack, so the seed only decides when
    // the request appears.
    std::unique_ptr<TParty> p = Make("diner", {kCustomerRed, kCustomerBlue}, 100);
    p->SetState(kStateReadingMenu);
    ASSERT_TRUE(p->mState.mSnackPending);
    EXPECT_FLOAT_EQ(p->mState.mRequestLength, 4.0f);
    float start = p->mState.mRequestStart;
    // The start is the draw in hundredths of 3 s, so it can be 2.97 s at the latest.
    EXPECT_LT(start, 3.0f);
    while (!p->mState.mSnackShown) {
        ASSERT_TRUE(Step(*p, 1, 0.25f));
    }
    EXPECT_GT(p->mState.mStateTime, start);
    EXPECT_EQ(p->mCustomers.front()->GetCurrentAnimation(), str("CallWaiter"));
    float stateTime = p->mState.mStateTime;
    ASSERT_TRUE(Step(*p, 16));  // 4 s left exactly: still shown
    EXPECT_TRUE(p->mState.mSnackShown);
    // The state's clock stands still while the request shows, so the 4 s spent on the snack do not
    // use up the reading time.
    EXPECT_EQ(p->mState.mStateTime, stateTime);
    ASSERT_TRUE(Step(*p, 1));
    EXPECT_FALSE(p->mState.mSnackShown);
    EXPECT_EQ(p->mState.mHearts, 5);

    // Delivered within the happy time: timeMood + 1; later: 1.
    for (float shown : {1.0f, 2.5f}) {
        std::unique_ptr<TParty> q = Make("diner", {kCustomerRed}, 100);
        q->SetState(kStateReadingMenu);
        // The request is put on show by hand to fix how long it has been visible. mRequestLeft
        // counts down, so 1 s shown leaves 3 of the 4 s. Within the 2 s happy time the delivery
        // gives 2 + 1 hearts, after that only 1.
        q->mState.mSnackPending = false;
        q->mState.mSnackShown = true;
        q->mState.mRequestLeft = q->mState.mRequestLength - shown;
        q->DeliverSnack();
        EXPECT_EQ(q->mState.mHearts, shown < 2 ? 9 : 7) << shown;
        EXPECT_FALSE(q->mState.mSnackShown);
    }

    // An ignored photo costs nothing.
    std::unique_ptr<TParty> t = Make("tourists", {kCustomerRed});
    t->SetState(kStateReadingMenu);
    ASSERT_TRUE(t->mState.mPhotoPending);
    ASSERT_TRUE(t->mState.mPhotoAsked);
    while (!t->mState.mPhotoShown) {
        ASSERT_TRUE(Step(*t, 1));
    }
    // The photo request lasts 4 s like the snack and ends on the seventeenth step, but here all 6
    // hearts stay.
    ASSERT_TRUE(Step(*t, 17));
    EXPECT_FALSE(t->mState.mPhotoShown);
    EXPECT_EQ(t->mState.mHearts, 6);
    // Asked once per party.
    t->SetState(kStateWantsCheck);
    EXPECT_FALSE(t->mState.mPhotoPending);
}

TEST_F(PartyTest, LovebirdsSmoochAtTheirDrawnTime) {
    gSettings->mRandom.Seed(11);
    std::unique_ptr<TParty> p = Make("lovers", {kCustomerRed, kCustomerBlue});
    // The type has a chance of 0.5. Raising it on this party makes the smooch certain while its
    // time is still drawn.
    p->mType.specialChance = 1.0f;
    p->SetState(kStateReadyToOrder);
    ASSERT_TRUE(p->mState.mSmoochPending);
    float at = p->mState.mSmoochTime;
    EXPECT_LT(at, 3.0f);
    while (p->mState.mSubstate == 0) {
        ASSERT_TRUE(Step(*p, 1, 0.05f));
    }
    EXPECT_EQ(p->mState.mSubstate, 2);
    EXPECT_GT(p->mState.mPeriodTime, at);
    // The smooch starts on the first step past its drawn time, so the overshoot is at most one
    // step; the extra 1e-4 covers float rounding.
    EXPECT_LE(p->mState.mPeriodTime, at + 0.05f + 1e-4f);
    EXPECT_FALSE(p->mState.mSmoochPending);
    for (TCustomer* c : p->mCustomers) {
        EXPECT_EQ(c->GetCurrentAnimation(), str("LeanIn"));
    }
    // A loving ring spreads from the table.
    ASSERT_EQ(mInteractions.size(), 1u);
    // The step put the ring into the caller's list. The test only looks at it, because the
    // fixture's TearDown deletes what the list holds.
    TNoiseRing* ring = TInteraction::GetCast<TNoiseRing>(mInteractions.front());
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->mState.mSmooch);
    ASSERT_TRUE(Step(*p, 45, 0.05f));  // 2.25 s
    EXPECT_EQ(p->mState.mSubstate, 2);
    // The smooch is still running at 2.25 s and over one step of 0.05 s later.
    ASSERT_TRUE(Step(*p, 1, 0.05f));
    EXPECT_EQ(p->mState.mSubstate, 0);
    // In line and for other kinds of art there is no smooch, and no draw.
    std::unique_ptr<TParty> line = Make("lovers", {kCustomerRed, kCustomerBlue});
    line->mType.specialChance = 1.0f;
    TRandom reference;
    reference.Seed(5);
    // Seeded after Make, so the comparison covers just the state change and the lost heart. If
    // either drew a number, the two generators would be out of step at the final Rand32.
    gSettings->mRandom.Seed(5);
    line->SetState(kStateInLine);
    line->LoseHeart(1, -1, mInteractions);
    EXPECT_FALSE(line->mState.mSmoochPending);
    EXPECT_EQ(gSettings->mRandom.Rand32(), reference.Rand32());
}

// The last two arguments of Step say whether the level has dessert and whether the table is
// spilled on. The party holds no spill of its own here, so the test wets and mops the table just
// by switching that flag.
TEST_F(PartyTest, ASpilledTableAsksForTheMopAndCostsAHeartWhenIgnored) {
    std::unique_ptr<TParty> p = Make("spillers", {kCustomerRed});
    p->SetState(kStateReadyToOrder);
    p->mState.mHearts = 8;
    // The spill timer is 2 s: asked strictly after it.
    ASSERT_TRUE(Step(*p, 8, 0.25f, true, true));
    EXPECT_FALSE(p->mState.mWantsCleanUp);
    ASSERT_TRUE(Step(*p, 1, 0.25f, true, true));
    EXPECT_TRUE(p->mState.mWantsCleanUp);
    float period = p->mState.mPeriodTime;
    // The snack patience (4 s) passes: a heart, and asked again after the timer.
    ASSERT_TRUE(Step(*p, 17, 0.25f, true, true));
    EXPECT_FALSE(p->mState.mWantsCleanUp);
    EXPECT_EQ(p->mState.mPeriodTime, period);
    EXPECT_EQ(p->mState.mHearts, 7);
    // Nine steps again run strictly past the 2 s timer. The period clock was held during the
    // request and so reaches only 4.5 s, under the 5 s patience, which means the heart lost above
    // is the spill's alone.
    ASSERT_TRUE(Step(*p, 9, 0.25f, true, true));
    EXPECT_TRUE(p->mState.mWantsCleanUp);
    // Mopped: one heart back.
    ASSERT_TRUE(Step(*p, 1, 0.25f, true, false));
    EXPECT_FALSE(p->mState.mWantsCleanUp);
    EXPECT_EQ(p->mState.mHearts, 8);
}

// The direction comes from the larger of the two distances between the source and mLocation, and
// the heart change from noiseEffect or, for a smooch, loveEffect. From 6 hearts the three cases
// lead through 6 - 2 = 4 and 4 - 2 = 2 to 2 + 1 = 3.
TEST_F(PartyTest, NoiseReachesThePartyFromItsDirection) {
    EXPECT_TRUE(Make("diner", {kCustomerRed})->IgnoreNoise());
    std::unique_ptr<TParty> p = Make("noisy", {kCustomerRed});
    EXPECT_FALSE(p->IgnoreNoise());
    p->SetState(kStateReadyToOrder);
    p->mState.mLocation = TPoint(300, 200);
    struct TCase {
        TPoint source;
        bool smooch;
        char const* animation;
        int hearts;
    } const cases[] = {
        {TPoint(100, 150), false, "BuzzLeftMad", 4},  // farther across than down: left
        {TPoint(350, 400), false, "BuzzDownMad", 2},
        {TPoint(330, 0), true, "BuzzUpMad", 3},  // a negative love effect raises hearts
    };
    for (auto const& c : cases) {
        p->TriggerNoiseReaction(c.source, c.smooch);
        // Overwritten so that the animation checked below must have been set by the following
        // step.
        p->mCustomers.front()->mAnimations.mCurrentAnimation = "none";
        ASSERT_TRUE(Step(*p, 1));
        EXPECT_FALSE(p->mState.mNoiseReaction);
        EXPECT_EQ(p->mState.mHearts, c.hearts);
        EXPECT_EQ(p->mCustomers.front()->GetCurrentAnimation(), str(c.animation));
    }
    EXPECT_EQ(p->mState.mPeriodTime, 0.0f);  // noise frames hold the state's clock
    // The counter starts below zero by the argument times the type's noiseRate: 2 * 3 gives -6.
    p->ResetNoiseCounter(2);
    EXPECT_FLOAT_EQ(p->mState.mNoiseCounter, -6.0f);
}

// The party's draws against a generator seeded the same way.
TEST_F(PartyTest, GameplayDrawsComeInTheirOrder) {
    // The reference repeats each draw the party should make, in the same order. One draw too many
    // or too few anywhere shifts all later numbers, so adding a gameplay draw means adding it here
    // in the same place.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        TRandom reference;
        reference.Seed(seed);
        gSettings->mRandom.Seed(seed);

        // The snack: one draw decides and places it; with no snack, the photo draws next.
        std::unique_ptr<TParty> t = Make("tourists", {kCustomerRed}, 50);
        t->SetState(kStateReadingMenu);
        unsigned snack = reference.Rand32() % 100;
        EXPECT_EQ(t->mState.mSnackPending, snack < 50);
        if (snack < 50) {
            // The draw that allowed the snack also sets its time: 40 is below 50 and places it at
            // 40 / 100 * 3 = 1.2 s.
            EXPECT_FLOAT_EQ(t->mState.mRequestStart, snack / 100.0f * 3.0f);
            EXPECT_FALSE(t->mState.mPhotoPending);
        } else {
            // A tourist's chance of 1.0 accepts any photo draw, so this number matters only for
            // the start time.
            unsigned photo = reference.Rand32() % 100;
            EXPECT_TRUE(t->mState.mPhotoPending);
            EXPECT_FLOAT_EQ(t->mState.mRequestStart, photo / 100.0f * 3.0f);
        }

        // The smooch: a second draw only when the first lets it happen.
        std::unique_ptr<TParty> l = Make("lovers", {kCustomerRed, kCustomerBlue});
        l->SetState(kStateReadyToOrder);
        unsigned first = reference.Rand32() % 100;
        EXPECT_EQ(l->mState.mSmoochPending, first < 50);
        if (first < 50) {
            unsigned second = reference.Rand32() % 100;
            EXPECT_FLOAT_EQ(l->mState.mSmoochTime, second / 100.0f * 3.0f);
        }

        // A spill: one draw.
        std::unique_ptr<TParty> s = Make("spillers", {kCustomerRed});
        // Both sides draw, but from separate generators, so the order in which the arguments are
        // evaluated makes no difference.
        EXPECT_EQ(s->DoSpill(), reference.Rand32() % 100 < 30);

        // Cosmetic choices draw nothing of it: a dessert bubble, a clean-up request,
        // line waves, and a state without requests.
        std::unique_ptr<TParty> d = Make("diner", {kCustomerRed, kCustomerBlue, kCustomerGreen});
        d->SetState(kStateWantsDessert);
        d->SetState(kStateReadyToOrder);
        Step(*d, 12, 0.25f, true, true);
        d->SetState(kStateInLine);
        d->StartWave(0);
        Step(*d, 6);
        // Equal next numbers prove that nothing since the spill has touched the gameplay
        // generator. Cosmetic choices that drew from it would change the course of the game.
        EXPECT_EQ(gSettings->mRandom.Rand32(), reference.Rand32());
    }
}

// Saves a party in the middle of paying, lets it go on until it is gone, restores it, and saves
// again. The two snapshots must match byte for byte, so state that SaveState writes but
// RestoreState misses shows up as a difference.
TEST_F(PartyTest, ASnapshotRestoresTheWholeParty) {
    std::unique_ptr<TParty> p = Make("diner", {kCustomerRed, kCustomerBlue}, 0, -1, 3);
    p->SetInLine(TPoint(100, 400), true);
    p->SetState(kStateReadingMenu);
    Step(*p, 5);
    p->mState.mHearts = 7;
    p->SetState(kStatePaying);
    Step(*p, 3, 0.1f);  // two coins in the air, one waiting
    p->mState.mHeldCustomer = p->mCustomers.back();
    p->mCustomers.front()->SetLocation(TPoint(50, 60), true, true);

    TStateList saved;
    p->SaveState(saved);
    // One record for the party, one for each of its two customers, and one for each of the five
    // heart flips, including the idle ones.
    EXPECT_EQ(saved.size(), 1u + 2u + 5u);

    // Another party's record is left where it is.
    std::unique_ptr<TParty> other = Make("diner", {kCustomerRed}, 0, -1, 4);
    TParty::TPartyState before = other->mState;
    TStateCursor miss(saved);
    // The record at the cursor belongs to party 3 and this is party 4. The refusal must move
    // neither the cursor nor any of the party's state, so that the right party can still read the
    // record.
    EXPECT_FALSE(other->RestoreState(miss));
    EXPECT_EQ(miss.Position(), saved.begin());
    EXPECT_EQ(std::memcmp(&before, &other->mState, sizeof before), 0);

    // Four seconds are more than paying and leaving need, so the party goes for good on the way
    // and Step returns early. The restore therefore has to bring back even a party that was gone.
    Step(*p, 40, 0.1f, true, false);
    p->SetState(kStateLeavingAngry);
    p->mState.mHeldCustomer = nullptr;
    TStateCursor at(saved);
    ASSERT_TRUE(p->RestoreState(at));
    // The restore has to use up all eight records, or whatever is read next from the list would
    // start at the wrong place.
    EXPECT_TRUE(at.AtEnd());

    TStateList again;
    p->SaveState(again);
    ASSERT_EQ(again.size(), saved.size());
    auto a = saved.begin();
    auto b = again.begin();
    EXPECT_EQ(std::memcmp(dynamic_cast<TStateBuffer<TParty::TPartyState>*>(*a)->mOne,
                          dynamic_cast<TStateBuffer<TParty::TPartyState>*>(*b)->mOne,
                          sizeof(TParty::TPartyState)),
              0);
    for (++a, ++b; a != saved.end(); ++a, ++b) {
        // A failed cast gives null, which is how a customer's record is told from a heart flip's;
        // the record at the same place in the second list must be of the same kind.
        auto* ca = dynamic_cast<TStateBuffer<TCustomer::TCustomerState>*>(*a);
        if (ca) {
            auto* cb = dynamic_cast<TStateBuffer<TCustomer::TCustomerState>*>(*b);
            ASSERT_NE(cb, nullptr);
            EXPECT_EQ(std::memcmp(ca->mOne, cb->mOne, sizeof(TCustomer::TCustomerState)), 0);
            continue;
        }
        auto* fa = dynamic_cast<TStateBuffer<THeartFlip::THeartFlipState>*>(*a);
        auto* fb = dynamic_cast<TStateBuffer<THeartFlip::THeartFlipState>*>(*b);
        ASSERT_NE(fa, nullptr);
        ASSERT_NE(fb, nullptr);
        EXPECT_EQ(std::memcmp(fa->mOne, fb->mOne, sizeof(THeartFlip::THeartFlipState)), 0);
    }
    EXPECT_EQ(p->mState.mHeldCustomer, p->mCustomers.back());
    EXPECT_EQ(p->GetState(), kStatePaying);
    EXPECT_TRUE(p->mHeartFlips[0].IsPlaying());
    EXPECT_TRUE(p->mHeartFlips[2].mState.mWaiting);
    // And it goes on from there as it did the first time.
    Step(*p, 8, 0.1f);
    EXPECT_EQ(p->GetState(), kStateLeaving);
    // SaveState leaves the records to the caller, so the test deletes both lists itself.
    for (auto* r : saved) delete r;
    for (auto* r : again) delete r;
}

TEST_F(PartyTest, TheLineWavesAndPlacesTheCustomers) {
    std::unique_ptr<TParty> pair = Make("lovers", {kCustomerRed, kCustomerBlue});
    pair->SetInLine(TPoint(100, 400), false);
    std::vector<TCustomer*> c = Customers(*pair);
    EXPECT_EQ(c[0]->GetPosition().x, 100);
    EXPECT_EQ(c[1]->GetPosition().x, 132);  // hand holders stand closer together
    EXPECT_EQ(pair->GetLocation().x, 100);
    EXPECT_EQ(pair->mState.mNoiseLocation.y, 400);
    // The heart spot lies 50 to the right of the place in line and 90 above it: 100 + 50 and 400 -
    // 90.
    EXPECT_EQ(pair->mState.mHeartSpot.x, 150);
    EXPECT_EQ(pair->mState.mHeartSpot.y, 310);

    std::unique_ptr<TParty> three = Make("diner", {kCustomerRed, kCustomerBlue, kCustomerGreen});
    three->SetInLine(TPoint(10, 50), false);
    c = Customers(*three);
    EXPECT_EQ(c[2]->GetPosition().x, 60);

    // A wave: rollover from the end of the delay for one second.
    three->StartWave(0.5f);
    Step(*three, 1);
    EXPECT_FALSE(c[0]->mState.mRollover);
    Step(*three, 1);
    EXPECT_TRUE(c[0]->mState.mRollover);
    EXPECT_EQ(c[0]->GetCurrentAnimation(), str("StandRollover"));
    Step(*three, 4);
    EXPECT_FALSE(c[0]->mState.mRollover);
    EXPECT_EQ(c[0]->GetCurrentAnimation(), str("Stand"));
    // A delay of 0 is stored as 0.001 s, and the next step already passes it, so the rollover
    // shows after a single update.
    three->StartWave(0);
    EXPECT_FLOAT_EQ(three->mState.mWaveDelay, 0.001f);
    Step(*three, 1);
    EXPECT_TRUE(c[1]->mState.mRollover);
    three->CancelWave();
    EXPECT_FALSE(c[1]->mState.mRollover);
    EXPECT_EQ(three->mState.mWaveTime, 0.0f);

    // Picked up once; a second pick-up by the other player changes nothing.
    three->SetPickedUp(true, 1);
    three->SetPickedUp(true, 0);
    EXPECT_EQ(three->mState.mPickingPlayer, 1);
    // Putting the party down does not ask who holds it: player 0 ends the pick-up made by player
    // 1.
    three->SetPickedUp(false, 0);
    EXPECT_FALSE(three->mState.mPickedUp);
}

// The list is ordered from small to large y, so customers farther down the screen are drawn later
// and cover those behind them.
TEST_F(PartyTest, TheDrawListIsSortedByTruncatedYAndStable) {
    std::unique_ptr<TParty> p = Make("diner", {kCustomerRed, kCustomerBlue, kCustomerGreen});
    std::vector<TCustomer*> c = Customers(*p);
    c[0]->SetLocation(TPoint(0, 30), false, false);
    c[1]->SetLocation(TPoint(0, 10), false, false);
    c[2]->SetLocation(TPoint(0, 30), false, false);
    c[2]->mState.mPosition.y = 30.9f;  // truncated to 30: keeps its list place
    p->CreateDrawList();
    std::vector<TCustomer*> order(p->mDrawList.begin(), p->mDrawList.end());
    // With y values of 10, 30 and 30, c[1] comes first, and c[0] and c[2] keep the order they have
    // in the party's list.
    EXPECT_EQ(order, (std::vector<TCustomer*>{c[1], c[0], c[2]}));
}

// A type that is not in the file has no times at all. Zero means "never" for a waiting state and
// "at once" for a timed one, so such a party can still be served and sent off without getting
// stuck.
TEST_F(PartyTest, AnUnknownTypeStillArrivesAndLeaves) {
    std::unique_ptr<TParty> p = Make("nobody", {kCustomerRed, kCustomerBlue});
    // In these 25 s a diner would have lost five hearts.
    ASSERT_TRUE(Step(*p, 100));  // the line never runs out
    EXPECT_EQ(p->mState.mHearts, 6);
    p->SetState(kStateReadingMenu);
    ASSERT_TRUE(Step(*p, 1));
    EXPECT_EQ(p->GetState(), kStateReadyToOrder);  // a timed state ends in the next frame
    ASSERT_TRUE(Step(*p, 100));
    EXPECT_EQ(p->GetState(), kStateReadyToOrder);  // waiting states never run out
    p->SetState(kStateEating);
    ASSERT_TRUE(Step(*p, 1));
    EXPECT_EQ(p->GetState(), kStateWantsDessert);
    // The 1 s minimum for paying does not apply to an unknown type, so one step of 0.25 s is
    // enough to move on to leaving.
    p->SetState(kStatePaying);
    ASSERT_TRUE(Step(*p, 1));
    EXPECT_EQ(p->GetState(), kStateLeaving);
    ASSERT_TRUE(Step(*p, 5));  // leaving lasts 1.5 s whatever the type
    EXPECT_FALSE(Step(*p, 1));
    EXPECT_TRUE(p->mState.mGone);
}

TEST_F(PartyTest, PatienceStageAndMood) {
    std::unique_ptr<TParty> p = Make("diner", {kCustomerRed, kCustomerBlue});
    EXPECT_FLOAT_EQ(p->GetStagePercent(), 0.0f);
    p->SetState(kStateEating);
    Step(*p, 10);
    EXPECT_FLOAT_EQ(p->GetStagePercent(), 0.5f);  // half of the 5-s meal
    // A high chair's patience stretches the waiting entries only.
    p->ApplyPatience(2.0f);
    EXPECT_FLOAT_EQ(p->GetAdjustedTimeForState(kStateReadyToOrder, false), 10.0f);
    EXPECT_FLOAT_EQ(p->GetAdjustedTimeForState(kStateReadyToOrder, true), 4.0f);
    EXPECT_FLOAT_EQ(p->GetAdjustedTimeForState(kStateEating, false), 5.0f);
    EXPECT_FALSE(p->IsAngry());
    p->SetState(kStateWaitingForFood);
    p->LoseHeart(1, -1, mInteractions);
    EXPECT_TRUE(p->IsAngry());
    EXPECT_EQ(p->mCustomers.back()->GetCurrentAnimation(), str("SitAngry"));
    p->SetState(kStateEating);  // a new state ends the anger
    EXPECT_FALSE(p->IsAngry());
    for (eCustomerStates s : {kStatePaying, kStateLeaving, kStateLeavingAngry}) {
        p->SetState(s);
        EXPECT_TRUE(p->Leaving());
    }
    // Leaving answers for the current state and keeps no memory of earlier ones, so going back to
    // an ordinary state clears it.
    p->SetState(kStateWantsCheck);
    EXPECT_FALSE(p->Leaving());
}

// Without a baby in the party the colour asked for is grey, so callers get a usable answer even
// when no high chair is wanted.
TEST_F(PartyTest, BabiesAndHighChairs) {
    std::unique_ptr<TParty> p = Make("diner", {kCustomerRed, kCustomerBlue, kCustomerGreen});
    EXPECT_EQ(p->NumHighChairsWanted(), 0);
    EXPECT_EQ(p->GetBabyColor(), kCustomerGrey);
    std::vector<TCustomer*> c = Customers(*p);
    c[1]->mState.mCarriesBaby = c[1]->mState.mBabyArt = true;
    c[2]->mState.mCarriesBaby = c[2]->mState.mBabyArt = true;
    c[1]->SetLocation(TPoint(0, 50), false, false);
    c[2]->SetLocation(TPoint(0, 20), false, false);
    // Rebuilt after the customers have moved, because the baby questions go by drawing order. At y
    // 20, c[2] now comes before c[1] at 50.
    p->CreateDrawList();
    EXPECT_EQ(p->NumHighChairsWanted(), 2);
    EXPECT_EQ(p->GetBabyColor(), kCustomerRed);  // the first in drawing order: c[2]
    // Seats one baby per call, the one whose colour GetBabyColor has just named, and the next call
    // for the colour then finds c[1].
    p->SeatBaby();
    EXPECT_FALSE(c[2]->CarriesBaby());
    EXPECT_EQ(p->NumHighChairsWanted(), 1);
    EXPECT_EQ(p->GetBabyColor(), kCustomerBlue);
}

}  // namespace
}  // namespace qztest
