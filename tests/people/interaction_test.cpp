// The interaction effects on real parties at bare tables: rings, speaker noise, the celebrity
// and flirt searches, the travelling tokens and the parties' wiring that starts them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/random.h"
#include "people/interaction.h"
#include "people/party_fixture.h"
#include "play/score_manager.h"
#include "stations/stations_fixture.h"

namespace qztest {
namespace {

// Tables and parties are owned by the two vectors of the fixture, while mTables and each table's
// mParty hold plain pointers to them. A test fills them through Table, then either builds an
// effect itself and steps it over mTables, or lets a party start one, which lands in
// mInteractions. Since these links don't own anything, TearDown has to undo them in order.
class InteractionTest : public PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        // The two rewards differ, 40 for a star and 30 for a flirt, so the score checks of the
        // token test can tell which reward was paid.
        mPlatform.WriteAsset("config/actionpoints.xml",
                             "<dataroot><actionpoints><starstruck>40</starstruck>"
                             "<flirt>30</flirt></actionpoints></dataroot>");
        gSettings->mReplaying = true;  // silent
    }
    void TearDown() override {
        // Effects started by parties arrive here as raw pointers and are deleted by the fixture.
        // Effects that a test builds on its stack or holds in a unique_ptr must not be put in this
        // list, or they would be deleted twice.
        for (TInteraction* effect : mInteractions) {
            delete effect;
        }
        mInteractions.clear();
        // The link is cut first, so no table is destroyed while it still points to a party.
        for (auto& table : mOwned) {
            table->mParty = nullptr;
        }
        // The plain pointers go before the tables they point to.
        mTables.clear();
        mOwned.clear();
        mParties.clear();
        PartyTest::TearDown();
    }

    // A table at location with its box and noise spot; a party of the type sits there when
    // type is given, with the interaction kind set.
    TTestEatingStation* Table(TPoint location, TRect box, char const* type = nullptr,
                              int kind = 0, TPoint noise = TPoint(-1000, -1000)) {
        // Numbers start at 1 because the size is read before the table is added. The party below
        // reads the size afterwards, so table 1 gets party 101 and table 2 gets party 102, and a
        // table without a party leaves a gap in the party numbers.
        mOwned.emplace_back(new TTestEatingStation(int(mOwned.size()) + 1, 4));
        TTestEatingStation* table = mOwned.back().get();
        table->mLocation = location;
        table->SetBoundingBox(box);
        // An x of -1000 stands for "no spot given" and puts the noise spot at the location. Only x
        // is looked at, so a real spot can't have that x.
        table->mNoiseSpot = noise.x == -1000 ? location : noise;
        if (type) {
            mParties.push_back(Make(type, {kCustomerRed, kCustomerBlue}, 0, -1,
                                    static_cast<unsigned short>(100 + mOwned.size())));
            TParty* party = mParties.back().get();
            // The given kind replaces whatever the party type brought along, so the default of 0
            // also clears a kind that came with the type.
            party->mType.interaction = kind;
            // The party is put at the table directly, so its places are copied from the table by
            // hand.
            party->mState.mNoiseLocation = table->mNoiseSpot;
            party->mState.mLocation = location;
            party->SetState(kStateReadingMenu);
            // This pointer survives growth of mParties, because the vector moves its unique_ptrs
            // and not the parties themselves.
            table->mParty = party;
        }
        mTables.push_back(table);
        return table;
    }

    // A seed whose first gameplay draw gives that skip.
    static unsigned SeedForSkip(unsigned skip) {
        // The low two bits of the first draw make the skip, which is therefore 0 to 3. The loop
        // has no other way out, so a larger skip would never return.
        for (unsigned seed = 1;; ++seed) {
            TRandom r;
            r.Seed(seed);
            if ((r.Rand32() & 3) == skip) {
                return seed;
            }
        }
    }

    // Steps the effect at 60 Hz until it ends; the number of updates it took.
    int RunOut(TInteraction& effect, TScoreManager* score = nullptr) {
        // Counting starts at 1 so that the last update, the one that returns false, is included.
        int n = 1;
        while (effect.Update(1.0f / 60, mTables, score, nullptr)) {
            ++n;
            // An effect that never ends becomes a failed test instead of a hang. EXPECT doesn't
            // leave the loop, hence the break as well.
            EXPECT_LT(n, 10000);
            if (n >= 10000) {
                break;
            }
        }
        return n;
    }

    // Tables dropped from mTables by a test with several cases stay alive here until TearDown.
    std::vector<std::unique_ptr<TTestEatingStation>> mOwned;
    // The last element belongs to the table seated most recently; the token test relies on that to
    // reach a party its table has let go.
    std::vector<std::unique_ptr<TParty>> mParties;
};

// At 60 Hz a regular frame is worth 200 / 60 = 3.3333 px per elapsed frame. An in-between frame
// averages the last in-between radius with the last regular one: frame 2 gives (0 + 3.3333) / 2 =
// 1.6667, and frame 4 gives (1.6667 + 10) / 2 = 5.8333. The fade is linear over the last fifth of
// the range, so at frame 73 alpha is (1 - 0.8111) / 0.2 = 0.9444. Covering 300 px takes 90 frames,
// and one more ends the wave, which makes 182 for both.
TEST_F(InteractionTest, ARingGrowsInTwoWavesAtTwoHundredPixelsASecond) {
    TNoiseRing ring(TVec2(400, 300), 300, 100, 1.0f, false);
    struct TFrame {
        int frame;
        float radiusX;
        float alpha;
        int wave;
    } const frames[] = {
        {1, 3.3333f, 1.0f, 0},    // regular: 200 px/s
        {2, 1.6667f, 1.0f, 0},    // in-between: halfway from the held radius
        {3, 10.0f, 1.0f, 0},      //
        {4, 5.8333f, 1.0f, 0},    //
        {73, 243.333f, 0.9444f, 0},  // ratio 0.81: the fade has started
        {89, 296.667f, 0.0556f, 0},
        {91, 0.0f, 0.0f, 1},      // full size: the second wave starts from the centre
        {92, 3.3333f, 1.0f, 1},
        {93, 1.6667f, 1.0f, 1},
    };
    // The count carries on from row to row, so the rows must be in rising frame order and the same
    // ring is stepped throughout.
    int frame = 0;
    for (TFrame const& f : frames) {
        SCOPED_TRACE(f.frame);
        while (frame < f.frame) {
            ASSERT_TRUE(ring.Update(1.0f / 60, mTables, nullptr, nullptr));
            ++frame;
        }
        EXPECT_NEAR(ring.mState.mRadiusX, f.radiusX, 5e-3f);
        // On the restart frame only the x radius and the wave are checked; the alpha in that row
        // is not compared.
        if (f.frame != 91) {
            // The ranges are 300 and 100, so the ring is an ellipse a third as high as it is wide.
            EXPECT_NEAR(ring.mState.mRadiusY, f.radiusX / 3, 5e-3f);
            EXPECT_NEAR(ring.mState.mAlpha, f.alpha, 1e-3f);
        }
        EXPECT_EQ(ring.mState.mWave, f.wave);
        if (f.wave == 0) {
            EXPECT_EQ(ring.mState.mTestedRadiusX, 0.0f);  // no table test in the first wave
        }
    }
    // Gone after three seconds (and a frame for each wave's last step).
    EXPECT_EQ(frame + RunOut(ring), 182);
    // A step of no time changes nothing.
    TNoiseRing idle(TVec2(400, 300), 300, 100, 1.0f, false);
    EXPECT_TRUE(idle.Update(0, mTables, nullptr, nullptr));
    EXPECT_EQ(idle.mState.mTime, 0.0f);
}

// The table on the right is hit once, in wave 1. The one named atCentre has its location exactly
// on the ring's centre, although its box lies 40 to 100 px to the left, and isn't upset. The third
// lies within reach too, but its party is a diner and doesn't react.
TEST_F(InteractionTest, OnlyTheSecondWaveUpsetsATableOnceFromTheCentresSide) {
    TTestEatingStation* right = Table(TPoint(530, 300), TRect(500, 280, 560, 320), "noisy");
    TTestEatingStation* atCentre = Table(TPoint(400, 300), TRect(300, 280, 360, 320), "noisy");
    TTestEatingStation* deaf = Table(TPoint(270, 300), TRect(240, 280, 300, 320), "diner");
    TParty* p = right->mParty;
    TNoiseRing ring(TVec2(400, 300), 300, 300, 1.0f, false);
    int reactions = 0;
    int wave = -1;
    int others = 0;
    bool more = true;
    while (more) {
        more = ring.Update(1.0f / 60, mTables, nullptr, nullptr);
        // The party isn't updated in this loop, so the flag would stay up. Lowering it by hand
        // lets a second hit show as a second reaction.
        if (p->mState.mNoiseReaction) {
            ++reactions;
            wave = ring.mState.mWave;
            EXPECT_EQ(p->mState.mNoiseSource.x, 400);
            EXPECT_EQ(p->mState.mNoiseSource.y, 300);
            p->mState.mNoiseReaction = false;
        }
        // These flags are left as they are; a single one raised at any time makes the sum nonzero.
        others += atCentre->mParty->mState.mNoiseReaction + deaf->mParty->mState.mNoiseReaction;
    }
    EXPECT_EQ(reactions, 1);
    EXPECT_EQ(wave, 1);
    EXPECT_EQ(others, 0);
    // The party's next update turns it into its noise loss, turned towards the centre.
    p->mState.mNoiseReaction = true;
    int hearts = p->mState.mHearts;
    ASSERT_TRUE(Step(*p, 1, 0.01f));
    EXPECT_EQ(p->mState.mHearts, hearts - 2);
}

// The table below starts at y 410, 110 px from the centre: out of a reach of 100, but inside 100 *
// 1.2 = 120. The table at the side starts at x 710, 310 px away. A scaled x range of 360 would
// reach it, so its staying calm shows that the scale is left out of the x range.
TEST_F(InteractionTest, TheBigTablesScaleReachesFartherOnlyUpAndDown) {
    struct TCase {
        float scale;
        bool below;
        bool side;
    } const cases[] = {{1.0f, false, false}, {1.2f, true, false}};
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.scale);
        // Tables of the previous case must leave the list, or they would be tested again along
        // with the new ones.
        mTables.clear();
        TTestEatingStation* below = Table(TPoint(400, 430), TRect(380, 410, 420, 450), "noisy");
        TTestEatingStation* side = Table(TPoint(720, 300), TRect(710, 280, 750, 320), "noisy");
        TNoiseRing ring(TVec2(400, 300), 300, 100, c.scale, false);
        bool sawBelow = false;
        bool sawSide = false;
        while (ring.Update(1.0f / 60, mTables, nullptr, nullptr)) {
            sawBelow = sawBelow || below->mParty->mState.mNoiseReaction;
            sawSide = sawSide || side->mParty->mState.mNoiseReaction;
        }
        EXPECT_EQ(sawBelow, c.below);
        EXPECT_EQ(sawSide, c.side);
    }
}

// The box begins at x 400, right at the centre, so even a tiny radius would touch it. Both a zero
// and a negative range have to end in the first update.
TEST_F(InteractionTest, AnEffectWithoutRangeEndsAtOnceUpsettingNoOne) {
    TTestEatingStation* right = Table(TPoint(530, 300), TRect(400, 280, 560, 320), "noisy");
    TNoiseRing ring(TVec2(400, 300), 0, 100, 1.0f, false);
    EXPECT_FALSE(ring.Update(1.0f / 60, mTables, nullptr, nullptr));
    TSpeakerNoise speaker(TVec2(400, 300), -5, 0);
    EXPECT_FALSE(speaker.Update(1.0f / 60, mTables, nullptr, nullptr));
    EXPECT_FALSE(right->mParty->mState.mNoiseReaction);
}

TEST_F(InteractionTest, SpeakerNoiseSweepsOneWayAndDrawsOnceForEachHit) {
    // The engine's rotation turns clockwise on the screen: 90 degrees points down.
    TVec2 down = TSpeakerNoise::CalcTarget(100, 90);
    // With y growing downwards, a length of 100 at 90 degrees gives (0, 100), and at 180 degrees
    // (-100, 0).
    EXPECT_NEAR(down.x, 0, 1e-3f);
    EXPECT_NEAR(down.y, 100, 1e-3f);
    TVec2 left = TSpeakerNoise::CalcTarget(100, 180);
    EXPECT_NEAR(left.x, -100, 1e-3f);
    EXPECT_NEAR(left.y, 0, 1e-3f);

    struct TCase {
        float direction;
        bool right, below, left;
    } const cases[] = {{0, true, false, false}, {90, false, true, false},
                       {180, false, false, true}};
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.direction);
        mTables.clear();
        // A braced list is evaluated from left to right, so the tables are made in index order:
        // right, below, left, the same order as the expected flags.
        TTestEatingStation* tables[3] = {
            Table(TPoint(530, 300), TRect(500, 280, 560, 320), "noisy"),
            Table(TPoint(400, 430), TRect(380, 400, 420, 450), "noisy"),
            Table(TPoint(270, 300), TRect(240, 280, 300, 320), "noisy")};
        bool const expected[3] = {c.right, c.below, c.left};
        // Two generators start from the same seed, and the reference is advanced once for each hit
        // seen. If their next numbers agree at the end, the noise has drawn as often as it hit,
        // here twice.
        gSettings->mRandom.Seed(7);
        TRandom reference;
        reference.Seed(7);
        TSpeakerNoise noise(TVec2(400, 300), 300, c.direction);
        int hits[3] = {0, 0, 0};
        while (noise.Update(1.0f / 60, mTables, nullptr, nullptr)) {
            for (int i = 0; i < 3; ++i) {
                if (tables[i]->mParty->mState.mNoiseReaction) {
                    ++hits[i];
                    // The flag is lowered so that the hit on a later frame is counted too.
                    tables[i]->mParty->mState.mNoiseReaction = false;
                    EXPECT_EQ(noise.mState.mWave, 1);
                    reference.Rand32();  // the spill draw of this hit
                }
            }
        }
        // The in-between frame falls back below the last regular radius, so the edge enters
        // a table on two regular frames.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(hits[i], expected[i] ? 2 : 0) << i;
        }
        EXPECT_EQ(gSettings->mRandom.Rand32(), reference.Rand32());
    }
}

// The three diners' boxes each begin 90 px from the centre, inside the range of 100, and stand in
// the list as right, left, below. Skip 0 therefore takes the right one and skip 2 the one below.
// Skip 3 runs out of matches and keeps the last.
TEST_F(InteractionTest, ASearchTakesTheMatchAfterSkipMatchesOrTheLast) {
    TTestEatingStation* own = Table(TPoint(400, 300), TRect(360, 260, 440, 340), "noisy", 3);
    TTestEatingStation* right = Table(TPoint(530, 300), TRect(490, 280, 560, 320), "diner");
    TTestEatingStation* left = Table(TPoint(270, 300), TRect(240, 280, 310, 320), "diner");
    TTestEatingStation* below = Table(TPoint(400, 430), TRect(380, 390, 420, 450), "diner");
    TVec2 const centre(400, 300);
    // Direction -1 looks to all sides; 0 is left, 1 right, 2 up and 3 down. The helper returns the
    // table found, or null, after checking the token's ids.
    auto search = [&](unsigned skip, int direction) -> TEatingStation* {
        gSettings->mRandom.Seed(SeedForSkip(skip));
        TRandom reference;
        reference.Seed(SeedForSkip(skip));
        // One number is thrown away to match the skip draw, so the comparison below holds even
        // when the search finds nothing.
        reference.Rand32();
        std::unique_ptr<TCelebrityNoise> found(TCelebrityNoise::CheckForNoise(
            own, mTables, centre, 100, 100, 1.0f, direction, 0));
        EXPECT_EQ(gSettings->mRandom.Rand32(), reference.Rand32());  // one draw, always
        if (!found) {
            return nullptr;
        }
        EXPECT_EQ(found->mState.mOriginTable, own->GetStationId());
        EXPECT_EQ(found->mState.mOriginParty, own->mParty->mState.mId);
        // Only a search limited to one direction makes a chained token.
        EXPECT_EQ(found->mState.mChained, direction != -1);
        // A token keeps station and party ids instead of pointers, so the target has to be looked
        // up in the list.
        for (TEatingStation* table : mTables) {
            if (table->GetStationId() == found->mState.mTargetTable) {
                EXPECT_EQ(found->mState.mTargetParty, table->mParty->mState.mId);
                EXPECT_EQ(found->GetDirection(mTables),
                          table == right ? 1 : table == left ? 0 : 3);
                return table;
            }
        }
        ADD_FAILURE() << "the target is not a table of the list";
        return nullptr;
    };
    EXPECT_EQ(search(2, -1), below);
    EXPECT_EQ(search(0, -1), right);
    EXPECT_EQ(search(3, -1), below);  // fewer matches than skip: the last
    EXPECT_EQ(search(3, 0), left);    // only one to the left, whatever skip is
    EXPECT_EQ(search(0, 2), nullptr);  // nothing above
    // Celebrities and prima donnas are never star-struck; a diner celebrity is no searcher.
    right->mParty->mType.interaction = 3;
    left->mParty->mType.interaction = 7;
    // With kinds 3 and 7 on the right and left, one match remains, so skip 0 now lands on the
    // table below.
    EXPECT_EQ(search(0, -1), below);
    below->mParty->mType.interaction = 3;
    EXPECT_EQ(search(0, -1), nullptr);
    own->mParty->mType.interaction = 0;
    EXPECT_EQ(TCelebrityNoise::CheckForNoise(own, mTables, centre, 100, 100, 1, -1, 0), nullptr);
    // A prima donna shoots stars only while happier than her mood.
    own->mParty->mType.interaction = 7;
    own->mParty->mType.noiseMood = 5;
    own->mParty->mState.mHearts = 5;
    EXPECT_EQ(TCelebrityNoise::CheckForNoise(own, mTables, centre, 100, 100, 1, -1, 0), nullptr);
}

// The girl's box ends at y 170, 130 px above the centre and beyond the range of 100. Her noise
// spot at y 180 reaches down to 280, past the own table's top at 260, and that is enough for a
// match. The boy is in range but has the same kind, 4, as the searcher; a pair needs a 4 and a 5.
TEST_F(InteractionTest, FlirtsMatchTheOtherKindAlsoFromTheirNoiseSpot) {
    TTestEatingStation* own = Table(TPoint(400, 300), TRect(360, 260, 440, 340), "noisy", 4);
    TTestEatingStation* boy = Table(TPoint(530, 300), TRect(490, 280, 560, 320), "diner", 4);
    // Out of the centre's reach, but its noise spot reaches into the own table.
    TTestEatingStation* girl =
        Table(TPoint(400, 150), TRect(380, 130, 420, 170), "diner", 5, TPoint(400, 180));
    gSettings->mRandom.Seed(SeedForSkip(0));
    std::unique_ptr<TFlirtNoise> flirt(
        TFlirtNoise::CheckForFlirt(own, mTables, TVec2(400, 300), 100, 100, 1, -1, 0));
    ASSERT_NE(flirt, nullptr);
    EXPECT_EQ(flirt->mState.mTargetTable, girl->GetStationId());
    EXPECT_EQ(TFlirtNoise::GetDirection(flirt.get(), mTables), 2);
    // Two boys never flirt.
    girl->mParty->mType.interaction = 4;
    EXPECT_EQ(TFlirtNoise::CheckForFlirt(own, mTables, TVec2(400, 300), 100, 100, 1, -1, 0),
              nullptr);
    (void)boy;
    // A token whose table is gone has no direction.
    TFlirtNoise lost(TVec2(400, 300), 100, 100, 1, 1, 2, own->GetStationId(), 9999, false, 0);
    EXPECT_EQ(lost.GetDirection(mTables), -1);
}

// The trip takes one second at even speed, along whichever axis has the larger distance. For the
// fan that is 130 px in x against 40 in y, so half a second gives an offset of 65 and y stays 0.
TEST_F(InteractionTest, TokensFlyAlongOneAxisAndChangeTheirTargetOnArrival) {
    TScoreManager score;
    TTestEatingStation* own = Table(TPoint(400, 300), TRect(360, 260, 440, 340), "noisy", 3);
    TTestEatingStation* fan = Table(TPoint(530, 340), TRect(490, 280, 560, 360), "diner");
    TParty* target = fan->mParty;
    target->mState.mHearts = 4;
    struct TCase {
        bool chained;
        int points;
    } const cases[] = {{false, 0}, {true, 40}};
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.chained);
        // Both cases start from the same party state, since the first arrival has changed it.
        target->mState.mHearts = 4;
        target->mState.mSubstate = 0;
        // The score runs on through the whole test, so each check compares against the value
        // before its own token.
        int before = score.GetScore(0);
        TCelebrityNoise stars(TVec2(400, 300), 100, 100, 1, own->mParty->mState.mId,
                              target->mState.mId, own->GetStationId(), fan->GetStationId(),
                              c.chained, 0);
        ASSERT_TRUE(stars.Update(0.5f, mTables, &score, nullptr));
        EXPECT_FLOAT_EQ(stars.mState.mOffsetX, 65);  // |dy| <= |dx|: along x only
        EXPECT_EQ(stars.mState.mOffsetY, 0);
        EXPECT_EQ(target->mState.mHearts, 4);
        // The arriving update applies the heart, the reaction and any points before it returns
        // false. Only the chained token pays points.
        EXPECT_FALSE(stars.Update(0.5f, mTables, &score, nullptr));
        EXPECT_FLOAT_EQ(stars.mState.mOffsetX, 130);
        EXPECT_EQ(target->mState.mHearts, 5);
        EXPECT_EQ(target->mState.mSubstate, 4);  // star-struck
        EXPECT_EQ(score.GetScore(0) - before, c.points);
    }

    // A replay draws nothing: the stars' particles wait for the first update after it.
    TCelebrityNoise replayed(TVec2(400, 300), 100, 100, 1, own->mParty->mState.mId,
                             target->mState.mId, own->GetStationId(), fan->GetStationId(), false,
                             0);
    ASSERT_TRUE(replayed.Update(0.1f, mTables, &score, nullptr));
    EXPECT_FALSE(replayed.mStarted);
    // Replaying is switched off for a single update and back on afterwards, so the rest of the
    // test stays silent.
    gSettings->mReplaying = false;
    ASSERT_TRUE(replayed.Update(0.1f, mTables, &score, nullptr));
    EXPECT_TRUE(replayed.mStarted);
    gSettings->mReplaying = true;

    // A flirt upwards: the heart rises; the origin keeps quiet two noise periods, the target
    // one.
    TTestEatingStation* girl = Table(TPoint(410, 100), TRect(380, 80, 440, 120), "noisy", 5);
    // The own party was a star shooter, kind 3, until now; as kind 4 it pairs with the girl's 5.
    own->mParty->mType.interaction = 4;
    TFlirtNoise heart(TVec2(400, 300), 100, 100, 1, own->mParty->mState.mId,
                      girl->mParty->mState.mId, own->GetStationId(), girl->GetStationId(), true,
                      0);
    int before = score.GetScore(0);
    ASSERT_TRUE(heart.Update(0.25f, mTables, &score, nullptr));
    EXPECT_EQ(heart.mState.mOffsetX, 0);
    EXPECT_FLOAT_EQ(heart.mState.mOffsetY, -50);
    // The time is now 1.25 s, past the end of the trip, yet the offset stops at the full distance
    // of -200 and doesn't overshoot to -250.
    EXPECT_FALSE(heart.Update(1.0f, mTables, &score, nullptr));
    EXPECT_FLOAT_EQ(heart.mState.mOffsetY, -200);
    // A counter of 0 leaves one whole period to wait, and -3 puts another in front of it, the
    // period being 3 here.
    EXPECT_FLOAT_EQ(own->mParty->mState.mNoiseCounter, -3.0f);
    EXPECT_FLOAT_EQ(girl->mParty->mState.mNoiseCounter, 0.0f);
    EXPECT_EQ(score.GetScore(0) - before, 30);
    // A zoned target table scores for its zone's player.
    girl->mState.mZoned = 1;
    girl->mState.mZone = 1;
    TFlirtNoise zoned(TVec2(400, 300), 100, 100, 1, own->mParty->mState.mId,
                      girl->mParty->mState.mId, own->GetStationId(), girl->GetStationId(), true,
                      0);
    // A single step of a whole second covers the trip, so the token arrives and ends in its first
    // update.
    EXPECT_FALSE(zoned.Update(1.0f, mTables, &score, nullptr));
    EXPECT_EQ(score.GetScore(1), 30);

    // The target's party leaves before the heart arrives: the token vanishes, doing nothing.
    TFlirtNoise vanishing(TVec2(400, 300), 100, 100, 1, own->mParty->mState.mId,
                          girl->mParty->mState.mId, own->GetStationId(), girl->GetStationId(),
                          true, 0);
    ASSERT_TRUE(vanishing.Update(0.5f, mTables, &score, nullptr));
    int hearts = girl->mParty->mState.mHearts;
    // The party is only unlinked from the table and lives on in mParties, so its hearts can still
    // be compared after the token has gone.
    girl->mParty = nullptr;
    EXPECT_FALSE(vanishing.Update(0.1f, mTables, &score, nullptr));
    EXPECT_EQ(mParties.back()->mState.mHearts, hearts);
    girl->mParty = mParties.back().get();
}

// Saving appends the records of both effects to one list, and restoring walks it with one cursor.
// The effects must therefore be read back in the order they were written, each into an empty
// object made from its class id.
TEST_F(InteractionTest, EffectsRestoreFromTheirRecordsByClass) {
    TStateList records;
    TNoiseRing smooch(TVec2(400, 300), 300, 100, 1.2f, true);
    // One step of 0.4 s at 200 px a second gives the radius of 80 that is expected after the
    // restore.
    smooch.Update(0.4f, mTables, nullptr, nullptr);
    TFlirtNoise flirt(TVec2(10, 20), 100, 100, 1, 1, 2, 3, 4, true, 1);
    flirt.mState.mTravelTime = 0.5f;
    TInteraction* made[2] = {&smooch, &flirt};
    for (TInteraction* effect : made) {
        effect->SaveState(records);
    }
    TStateCursor at(records);
    int const classes[2] = {TInteraction::ClassIdOf(&smooch), TInteraction::ClassIdOf(&flirt)};
    EXPECT_EQ(classes[0], TNoiseRing::ClassId());
    EXPECT_EQ(classes[1], TFlirtNoise::ClassId());
    EXPECT_NE(TNoiseRing::ClassId(), TSpeakerNoise::ClassId());
    std::unique_ptr<TInteraction> ring(TInteraction::CreateFromId(classes[0]));
    std::unique_ptr<TInteraction> token(TInteraction::CreateFromId(classes[1]));
    ASSERT_TRUE(ring && token);
    EXPECT_STREQ(ring->GetTypeName(), "TNoiseRing");
    // A cast to a sibling class gives null, while a cast to the common base succeeds.
    EXPECT_EQ(TInteraction::GetCast<TFlirtNoise>(ring.get()), nullptr);
    EXPECT_NE(TInteraction::GetCast<TInteraction>(ring.get()), nullptr);
    ASSERT_TRUE(ring->RestoreState(at));
    ASSERT_TRUE(token->RestoreState(at));
    // The cursor ending exactly here shows that each class read as many records as it had written.
    EXPECT_TRUE(at.AtEnd());
    TNoiseRing* back = TInteraction::GetCast<TNoiseRing>(ring.get());
    EXPECT_EQ(back->mState.mTime, smooch.mState.mTime);
    EXPECT_FLOAT_EQ(back->mState.mRadiusX, 80.0f);
    EXPECT_TRUE(back->mState.mSmooch);
    EXPECT_EQ(back->mInfo.mScale, 1.2f);
    EXPECT_NE(back->mSmoochSprite, nullptr);  // the smooch sprite comes back with it
    EXPECT_EQ(TInteraction::GetCast<TFlirtNoise>(token.get())->mState.mTravelTime, 0.5f);
    // A record of another kind stops the restore.
    TStateCursor wrong(records);
    // This cursor stands at the ring's record, which a flirt token must refuse.
    EXPECT_FALSE(token->RestoreState(wrong));
    EXPECT_EQ(TInteraction::CreateFromId(-7), nullptr);
    // The list holds raw pointers, so its records are deleted by hand, after the last cursor has
    // used them.
    for (TStateBufferBase* r : records) {
        delete r;
    }
}

TEST_F(InteractionTest, PartiesStartTheirEffects) {
    // A celebrity seated beside a table starts a chained star effect at once; the chain tries
    // the next direction when the reaction ends.
    TTestEatingStation* own = Table(TPoint(400, 300), TRect(360, 260, 440, 340), "noisy", 3);
    Table(TPoint(270, 300), TRect(240, 280, 310, 320), "diner");
    Table(TPoint(530, 300), TRect(490, 280, 560, 320), "diner");
    TParty* star = own->mParty;
    // Both neighbours' boxes begin 90 px from the centre, so a range of 100 takes in either.
    star->mType.noiseRangeX = 100;
    star->mType.noiseRangeY = 100;
    star->mState.mSeatingPlayer = 0;
    star->CheckInitialInteractions(own, mTables, mInteractions);
    ASSERT_EQ(mInteractions.size(), 1u);
    TCelebrityNoise* first = TInteraction::GetCast<TCelebrityNoise>(mInteractions.front());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->mState.mChained);
    // The left side, 0, is tried first and the right side, 1, follows as the next step of the
    // chain, each finding its one diner.
    EXPECT_EQ(first->GetDirection(mTables), 0);
    EXPECT_EQ(star->mState.mSubstate, 8);
    EXPECT_EQ(star->mState.mChainStep, 0);
    // A long noise period keeps the party's regular noise from adding an effect while the chain is
    // being waited for.
    star->mType.noiseRate = 100;
    // Fourteen steps of 0.055 s make 0.77 s, while thirteen make 0.715, just short of the 0.72
    // checked below. The loop stops early once the second effect appears.
    for (int i = 0; i < 14 && mInteractions.size() < 2; ++i) {
        star->Update(0.055f, own, mTables, nullptr, nullptr, mInteractions, false, false);
    }
    ASSERT_EQ(mInteractions.size(), 2u);
    EXPECT_EQ(TInteraction::GetCast<TCelebrityNoise>(mInteractions.back())->GetDirection(mTables),
              1);
    EXPECT_GE(star->mState.mAge, 0.72f);
    EXPECT_EQ(star->mState.mChainStep, 1);

    // A cellphone rings at its noise period while unhappy enough.
    TTestEatingStation* phone = Table(TPoint(100, 100), TRect(80, 80, 120, 120), "noisy", 1);
    TParty* caller = phone->mParty;
    caller->mType.noiseMood = 10;
    caller->mType.noiseRate = 1;
    // Effects from the earlier parts are still in the list, so each later part counts from the
    // size it finds.
    size_t had = mInteractions.size();
    ASSERT_TRUE(Step(*caller, 5, 0.25f));
    ASSERT_EQ(mInteractions.size(), had + 1);
    TNoiseRing* ring = TInteraction::GetCast<TNoiseRing>(mInteractions.back());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->mInfo.mPosition.x, 100);
    EXPECT_FALSE(ring->mState.mSmooch);

    // A seated baby that loses a heart after its high chair came cries.
    TTestEatingStation* cot = Table(TPoint(700, 100), TRect(680, 80, 720, 120), "noisy", 6);
    had = mInteractions.size();
    // Crying depends on no high chair being wanted any more, so that is made sure of before the
    // heart is taken.
    ASSERT_EQ(cot->mParty->NumHighChairsWanted(), 0);
    cot->mParty->LoseHeart(1, -1, mInteractions);
    EXPECT_EQ(mInteractions.size(), had + 1);
    // Not in line.
    std::unique_ptr<TParty> waiting = Make("noisy", {kCustomerRed});
    waiting->mType.interaction = 6;
    // This party has the baby's kind and loses a heart in the same way, but sits at no table, so
    // the list must not grow.
    waiting->LoseHeart(1, -1, mInteractions);
    EXPECT_EQ(mInteractions.size(), had + 1);
}

}  // namespace
}  // namespace qztest
