// The entertainer without art: the notes' flight geometry stepped by hand, the hearts of
// landed groups, the timed launches, a phone-called show over an upgraded radio, and its
// snapshot with the notes in flight.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "files/xml_node.h"
#include "people/customer_animations.h"
#include "people/party_fixture.h"
#include "stations/entertainer.h"
#include "stations/stations_fixture.h"

namespace qztest {
namespace {

float const kPi = 3.14159265358979f;

// The fixture owns what the entertainer points at. Tables and parties sit behind unique_ptr, so
// the pointers handed out by Table() stay valid while the vectors grow.
class EntertainerTest : public testing::Test {
protected:
    // The asset files are written before the loaders run, and setup.xml supplies the positions
    // that the tests expect: radio (400, 100), stereo (500, 100), live show (742, 560).
    void SetUp() override {
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        mPlatform.WriteAsset("config/customer.xml", TypeFile());
        mPlatform.WriteAsset("config/actionpoints.xml", StationActionPoints());
        mPlatform.WriteAsset("setup.xml",
                             "<restaurant><radio x=\"400\" y=\"100\"/>"
                             "<stereo x=\"500\" y=\"100\"/>"
                             "<entertainer x=\"742\" y=\"560\" standx=\"-20\" standy=\"0\"/>"
                             "</restaurant>");
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->mGameClock.Reset();
        gSettings->mReplaying = true;
        TCustomerAnimationManager::Initialize();
        TRestaurantSettings::GetInstance()->LoadSettings("setup.xml");
        mTypes.reset(new TCustomerSettings());
        // The counter is static and would otherwise run on from one test to the next. Notes find
        // their tables by station id.
        IStation::mStationIdCounter = 0;
        TXmlNode doc;
        doc.ParseString(
            "<dataroot><globals><entertainerTime>3.5</entertainerTime></globals></dataroot>");
        testing::internal::CaptureStderr();  // the missing art is named once
        // The first point is where the show stands, the second its prop, which is the place a live
        // show's notes start from.
        mMusic.reset(new TEntertainer(&doc, TVec2(742, 560), TVec2(774, 572)));
        testing::internal::GetCapturedStderr();
        // The entertainer keeps a pointer to this list, not a copy, so a table taken out of
        // mStations in a test is gone for the next Update as well.
        mMusic->mEatingStations = &mStations;
    }
    // Users go before what they use: the entertainer points at mStations, the list at the tables
    // and the tables at the parties. The shared settings go last.
    void TearDown() override {
        mMusic.reset();
        mStations.clear();
        mTables.clear();
        mParties.clear();
        mTypes.reset();
        TCustomerAnimationManager::Release();
        TRestaurantSettings::Release();
        TSettings::DeleteSettings();
    }

    // A table whose number sits at the point, with a seated party of two hearts.
    TTestEatingStation* Table(int x, int y) {
        // The size is read before the table is added, so numbers start at 1. Party ids, formed the
        // same way below, start at 0.
        mTables.emplace_back(new TTestEatingStation(int(mTables.size()) + 1, 2));
        TTestEatingStation* table = mTables.back().get();
        table->SetTableNumberLocation(TPoint(x, y));
        TCustomerDef def = mTypes->CreateCustomerDefinition("diner");
        eCustomerColors colours[] = {kCustomerRed, kCustomerBlue};
        mParties.emplace_back(new TParty(uint16_t(mParties.size()), 2, colours, def, 0, -1));
        // A known start value: a group that lands takes the party from 2 hearts to 3.
        mParties.back()->mState.mHearts = 2;
        table->mParty = mParties.back().get();
        mStations.push_back(table);
        return table;
    }
    int Hearts(TEatingStation* table) const { return table->mParty->mState.mHearts; }
    // The radio at (400, 100), with a launch only far away.
    void Radio() { mMusic->EnableEntertainer(TEntertainer::kRadio, 100.0f); }

    TTestPlatform mPlatform;
    std::unique_ptr<TCustomerSettings> mTypes;
    std::unique_ptr<TEntertainer> mMusic;
    std::vector<std::unique_ptr<TTestEatingStation>> mTables;
    std::vector<std::unique_ptr<TParty>> mParties;
    // Holds plain pointers and owns nothing. Its order is also the order in which LaunchNotes
    // makes the groups.
    std::list<TEatingStation*> mStations;
};

TEST_F(EntertainerTest, BuiltOffAsTheLiveShowWithTheLevelsInterval) {
    TEntertainer::TEntertainerState const& s = mMusic->mState;
    EXPECT_FALSE(s.mOn);
    EXPECT_EQ(s.mKind, TEntertainer::kLive);
    EXPECT_FLOAT_EQ(s.mNoteInterval, 3.5f);
    EXPECT_FLOAT_EQ(s.mDefaultNoteInterval, 3.5f);
    // The standing spot is the position plus standx from setup.xml: 742 - 20 = 722.
    EXPECT_EQ(mMusic->GetStandingSpot().x, 722);
    EXPECT_FALSE(mMusic->HitTest(0, TPoint(742, 560), nullptr, nullptr));
    // No live figure in this restaurant: the phone never offers it.
    EXPECT_FALSE(mMusic->Available());
    // With no level document the interval falls back to 5 seconds.
    TEntertainer plain(nullptr, TVec2(), TVec2());
    EXPECT_FLOAT_EQ(plain.mState.mNoteInterval, 5.0f);
}

// Radio and stereo send notes from their own position and ignore the prop. The live show uses the
// prop unless its x is -1, when it falls back to its position. A prop at (0, 0) still counts as a
// place.
TEST_F(EntertainerTest, PositionsAndNoteOriginFollowTheKind) {
    struct TCase {
        int kind;
        TVec2 prop, position, origin;
    };
    std::vector<TCase> const cases = {
        {TEntertainer::kRadio, TVec2(774, 572), TVec2(400, 100), TVec2(400, 100)},
        {TEntertainer::kStereo, TVec2(774, 572), TVec2(500, 100), TVec2(500, 100)},
        {TEntertainer::kLive, TVec2(774, 572), TVec2(742, 560), TVec2(774, 572)},
        {TEntertainer::kLive, TVec2(-1, 572), TVec2(742, 560), TVec2(742, 560)},
        {TEntertainer::kLive, TVec2(0, 0), TVec2(742, 560), TVec2(0, 0)}};
    for (TCase const& c : cases) {
        mMusic->mPropLocation = c.prop;
        mMusic->mState.mKind = c.kind;
        mMusic->SetPositions();
        EXPECT_EQ(mMusic->mState.mPosition.x, c.position.x) << c.kind;
        EXPECT_EQ(mMusic->mState.mPosition.y, c.position.y) << c.kind;
        EXPECT_EQ(mMusic->mState.mNoteOrigin.x, c.origin.x) << c.kind << " " << c.prop.x;
        EXPECT_EQ(mMusic->mState.mNoteOrigin.y, c.origin.y) << c.kind << " " << c.prop.x;
    }
}

// The angle points from the table back to the origin, in radians from 0 up to 2 pi, with y growing
// downwards; the direction is the opposite way. For the table at (500, 200) the way back is (-100,
// -100), which gives 5 pi / 4, while the note flies along (0.7071, 0.7071). Notes are flipped for
// tables to the right of the origin, not for those straight above or below.
TEST_F(EntertainerTest, LaunchAnglesPointTheNotesAtEachTable) {
    struct TCase {
        int x, y;
        float angle;
        bool flipped;
        float dirX, dirY;
    };
    // From the radio at (400, 100).
    std::vector<TCase> const cases = {{400, 300, 3 * kPi / 2, false, 0, 1},
                                      {400, 20, kPi / 2, false, 0, -1},
                                      {200, 100, 0, false, -1, 0},
                                      {600, 100, kPi, true, 1, 0},
                                      {500, 200, kPi / 4 + kPi, true, 0.7071f, 0.7071f},
                                      {300, 0, kPi / 4, false, -0.7071f, -0.7071f}};
    Radio();
    for (TCase const& c : cases) {
        Table(c.x, c.y);
    }
    mMusic->LaunchNotes(&mStations);
    ASSERT_EQ(mMusic->mNotes.size(), cases.size());
    // There is one group per table in list order, so the notes and the cases can be walked side by
    // side.
    auto note = mMusic->mNotes.begin();
    for (TCase const& c : cases) {
        EXPECT_NEAR(note->mAngle, c.angle, 1e-5) << c.x << "," << c.y;
        EXPECT_EQ(note->mFlipped, c.flipped) << c.x << "," << c.y;
        EXPECT_NEAR(note->mDirX, c.dirX, 1e-4) << c.x << "," << c.y;
        EXPECT_NEAR(note->mDirY, c.dirY, 1e-4) << c.x << "," << c.y;
        // A launch starts just the first note of a group; the next one follows when this one has
        // flown far enough.
        EXPECT_TRUE(note->mActive[0]);
        EXPECT_FALSE(note->mActive[1]);
        EXPECT_FLOAT_EQ(note->mScale[0], 0.6f);
        ++note;
    }
}

// Here d is the distance left before a move and range the whole flight, 100 px. Each 0.1 s update
// covers 25 px, so d runs 100, 75, 50, 25, 0. The second note starts once range - d is more than
// 50, and a note lands when its step is longer than d.
TEST_F(EntertainerTest, NotesFlyTwentyFiveAPixelsAStepAndLandWithoutMoving) {
    Radio();
    TTestEatingStation* below = Table(400, 200);  // 100 px straight down
    mMusic->LaunchNotes(&mStations);
    // A reference into the entertainer's own list, so it shows each update. It dies with the group
    // and must not be read after the loop below.
    TEntertainer::TNote const& note = mMusic->mNotes.front();
    mMusic->Update(0.1f);
    EXPECT_NEAR(note.mY[0], 125, 1e-4);
    EXPECT_NEAR(note.mX[0], 400, 1e-4);
    // Range - d was 0 before this move: the next note waits; the sway is sideways only.
    EXPECT_FALSE(note.mActive[1]);
    EXPECT_NEAR(note.mDrawY[0], 125, 1e-4);
    EXPECT_NEAR(note.mDrawX[0], 400, 1e-4);
    mMusic->Update(0.1f);
    mMusic->Update(0.1f);  // d 50 before the move: range - d = 50, not more
    EXPECT_FALSE(note.mActive[1]);
    EXPECT_NEAR(note.mY[0], 175, 1e-4);
    // Size grows from 0.6 at the origin towards 1.0 at the table. With d = 50 it is 0.5 * 0.4 +
    // 0.6 = 0.8.
    EXPECT_NEAR(note.mScale[0], (1 - 50.0f / 100) * 0.4f + 0.6f, 1e-5);
    // Sway 20 sin(50 / 40) perpendicular to the downward flight.
    EXPECT_NEAR(note.mDrawX[0], 400 - 20 * std::sin(50.0f / 40), 1e-3);
    mMusic->Update(0.1f);  // d 25: a step of 25 is not more than that, so it moves
    EXPECT_TRUE(note.mActive[1]);
    EXPECT_NEAR(note.mY[0], 200, 1e-4);
    // Within the last 50 px the note fades as d / 50, here 25 / 50.
    EXPECT_NEAR(note.mAlpha[0], 0.5f, 1e-5);
    // The note is on the table's spot but has not landed yet, and the heart waits for the whole
    // group.
    EXPECT_EQ(Hearts(below), 2);
    mMusic->Update(0.1f);  // note 0 lands (d 0) without moving; note 1 still flies
    EXPECT_FALSE(note.mActive[0]);
    EXPECT_NEAR(note.mY[0], 200, 1e-4);
    ASSERT_EQ(mMusic->mNotes.size(), 1u);
    // The bound keeps a group that never finishes from hanging the test.
    for (int i = 0; i < 40 && !mMusic->mNotes.empty(); ++i) {
        mMusic->Update(0.1f);
    }
    EXPECT_TRUE(mMusic->mNotes.empty());
    // One heart for the group, however many notes landed.
    EXPECT_EQ(Hearts(below), 3);
}

TEST_F(EntertainerTest, ANearTableGetsOneFadingNoteAndItsHeartInTheLandingStep) {
    Radio();
    TTestEatingStation* near = Table(440, 100);  // 40 px
    TTestEatingStation* far = Table(400, 300);
    mMusic->LaunchNotes(&mStations);
    // From d = 40 the alpha is 40 / 50 = 0.8, and the move leaves 15 px. That is less than the
    // next step, so the note lands then. Range - d reaches only 25, so no second note is ever
    // started and the group is complete with one.
    mMusic->Update(0.1f);
    TEntertainer::TNote const& note = mMusic->mNotes.front();
    EXPECT_NEAR(note.mAlpha[0], 0.8f, 1e-5);
    EXPECT_FALSE(note.mActive[1]);
    EXPECT_EQ(Hearts(near), 2);
    mMusic->Update(0.1f);  // 15 px left: landed, and the group is complete
    EXPECT_EQ(Hearts(near), 3);
    EXPECT_EQ(mMusic->mNotes.size(), 1u);
    // The near table's group has been removed, which leaves the far one in front; the reference
    // taken above is no longer valid.
    EXPECT_EQ(mMusic->mNotes.front().mTarget, far->GetStationId());
}

TEST_F(EntertainerTest, GroupsLandingTogetherGiveEachPartyOneHeart) {
    Radio();
    // All three tables lie within one 25 px step of the radio, so their groups land in the first
    // update.
    TTestEatingStation* a = Table(420, 100);
    TTestEatingStation* b = Table(380, 100);
    TTestEatingStation* empty = Table(400, 90);
    empty->mParty = nullptr;
    mMusic->LaunchNotes(&mStations);
    mMusic->Update(0.1f);
    EXPECT_EQ(Hearts(a), 3);
    EXPECT_EQ(Hearts(b), 3);
    EXPECT_TRUE(mMusic->mNotes.empty());  // the group of the empty table goes all the same
}

TEST_F(EntertainerTest, ATargetOnTheOriginLandsAtOnceAndGoneTargetsAreDropped) {
    Radio();
    TTestEatingStation* on = Table(400, 100);
    TTestEatingStation* gone = Table(400, 400);
    mMusic->LaunchNotes(&mStations);
    // The table object lives on in mTables; only its place in the list is gone, and that is enough
    // to drop its group.
    mStations.remove(gone);
    // Even a step of no time: there is no range to scale by, and it has landed.
    mMusic->Update(0.0f);
    EXPECT_EQ(Hearts(on), 3);
    EXPECT_TRUE(mMusic->mNotes.empty());
}

TEST_F(EntertainerTest, TimedLaunchesComeEveryIntervalAndAHandLaunchOnlyOnce) {
    mMusic->EnableEntertainer(TEntertainer::kStereo, 1.0f);
    Table(500, 400);
    Table(100, 400);
    EXPECT_FLOAT_EQ(mMusic->mState.mShowTimeLeft, 1.0f);
    EXPECT_TRUE(mMusic->mState.mPermanent);
    mMusic->Update(1.0f);  // countdown 0: not below it
    EXPECT_TRUE(mMusic->mNotes.empty());
    // The countdown falls to -0.1 and launches for both tables. It then starts again from the full
    // interval; the 0.1 s overshoot is not carried over.
    mMusic->Update(0.1f);
    EXPECT_EQ(mMusic->mNotes.size(), 2u);
    EXPECT_FLOAT_EQ(mMusic->mState.mLaunchCountdown, 1.0f);
    // A permanent show does not run out.
    EXPECT_FLOAT_EQ(mMusic->mState.mShowTimeLeft, 1.0f);

    // A hand launch adds one more group per table and sets mClicked, which refuses a second one
    // until a timed launch clears it.
    EXPECT_TRUE(mMusic->ArrivedAtStation(nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(mMusic->mNotes.size(), 4u);
    EXPECT_TRUE(mMusic->mState.mClicked);
    EXPECT_FALSE(mMusic->ArrivedAtStation(nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(mMusic->mNotes.size(), 4u);
    mMusic->Update(1.05f);  // the next timed launch clears the click
    EXPECT_FALSE(mMusic->mState.mClicked);
    mMusic->Reset();
    // The click was already cleared above, so it is the reset that causes this refusal.
    EXPECT_FALSE(mMusic->ArrivedAtStation(nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(mMusic->mNotes.empty());
    EXPECT_EQ(mMusic->mState.mKind, TEntertainer::kLive);
    EXPECT_FLOAT_EQ(mMusic->mState.mNoteInterval, 3.5f);
}

TEST_F(EntertainerTest, APhoneShowOverTheRadioEndsAndTheRadioResumes) {
    mMusic->EnableEntertainer(TEntertainer::kRadio, 2.0f);
    Table(300, 300);
    mMusic->Update(1.25f);  // countdown 0.75 left
    // Activate puts the radio's state aside, including the 0.75 s left on its countdown, and runs
    // the live show with the level's interval of 3.5 instead of the radio's 2.
    mMusic->Activate(60.0f);
    EXPECT_EQ(mMusic->mState.mKind, TEntertainer::kLive);
    EXPECT_FALSE(mMusic->mState.mPermanent);
    EXPECT_FLOAT_EQ(mMusic->mState.mNoteInterval, 3.5f);
    // Halfway between the position (742, 560) and the prop (774, 572).
    EXPECT_FLOAT_EQ(mMusic->mState.mPoofPosition.x, 758);
    EXPECT_FLOAT_EQ(mMusic->mState.mPoofPosition.y, 566);
    // 240 quarter seconds add up to exactly 60 in binary, so the show stands right on its limit
    // without passing it.
    for (int i = 0; i < 240; ++i) {
        mMusic->Update(0.25f);
    }
    EXPECT_EQ(mMusic->mState.mKind, TEntertainer::kLive);  // 60 s, not past yet
    EXPECT_FALSE(mMusic->mNotes.empty());
    mMusic->Update(0.1f);
    EXPECT_EQ(mMusic->mState.mKind, TEntertainer::kRadio);
    EXPECT_TRUE(mMusic->mState.mOn);
    EXPECT_TRUE(mMusic->mState.mPermanent);
    EXPECT_FLOAT_EQ(mMusic->mState.mNoteInterval, 2.0f);
    // The radio's countdown stood still during the show and goes on from where it was put aside.
    EXPECT_FLOAT_EQ(mMusic->mState.mLaunchCountdown, 0.75f);
    EXPECT_TRUE(mMusic->mNotes.empty());
    EXPECT_FALSE(mMusic->HasSavedState());
}

TEST_F(EntertainerTest, ASavedStateOfAnEndedLevelIsNotRestored) {
    mMusic->EnableEntertainer(TEntertainer::kRadio, 2.0f);
    mMusic->Activate(1.0f);
    // The next level starts while the show runs.
    mMusic->ForgetSavedStates();
    // The saved radio has to be forgotten as well as the state reset, or the end of the next show
    // would bring back the old level's radio.
    mMusic->Reset();
    mMusic->Activate(1.0f);
    mMusic->Update(1.5f);
    EXPECT_FALSE(mMusic->mState.mOn);
    EXPECT_EQ(mMusic->mState.mKind, TEntertainer::kLive);
}

TEST_F(EntertainerTest, TheSnapshotHoldsTheNotesAndTheSavedShow) {
    Radio();
    TTestEatingStation* a = Table(400, 300);
    TTestEatingStation* b = Table(100, 100);
    // A short live show over the saved radio, so the snapshot has to carry both states. Both
    // tables are more than 400 px from the prop, which keeps their notes in the air.
    mMusic->Activate(0.5f);
    mMusic->LaunchNotes(&mStations);
    mMusic->Update(0.25f);
    ASSERT_EQ(mMusic->mNotes.size(), 2u);
    TStateList records;
    mMusic->SaveState(records);
    // Copied by value, since the notes themselves are dropped before the comparison.
    float y = mMusic->mNotes.front().mY[0];

    // Later the show ends: its notes are dropped and the radio comes back.
    mMusic->Update(0.5f);
    EXPECT_EQ(mMusic->mState.mKind, TEntertainer::kRadio);
    EXPECT_TRUE(mMusic->mNotes.empty());

    // Back: table b is gone meanwhile, and its group goes with it.
    mStations.remove(b);
    TStateCursor at(records);
    ASSERT_TRUE(mMusic->RestoreState(at));
    // The records of the dropped group must be read too, or whatever is restored next from the
    // same list would start in the wrong place.
    EXPECT_TRUE(at.AtEnd());
    EXPECT_EQ(mMusic->mState.mKind, TEntertainer::kLive);
    ASSERT_EQ(mMusic->mNotes.size(), 1u);
    EXPECT_EQ(mMusic->mNotes.front().mTarget, a->GetStationId());
    EXPECT_FLOAT_EQ(mMusic->mNotes.front().mY[0], y);
    EXPECT_TRUE(mMusic->HasSavedState());
    // The restored show has 0.25 s left, so this step ends it a second time.
    mMusic->Update(0.5f);
    EXPECT_EQ(mMusic->mState.mKind, TEntertainer::kRadio);  // the saved radio came back
    EXPECT_FLOAT_EQ(mMusic->mState.mNoteInterval, 100.0f);
    // The records belong to the caller and are freed once the cursor is done with them.
    for (TStateBufferBase* r : records) delete r;
}

}  // namespace
}  // namespace qztest
