// The level being played: set-up, goals, tables, snapshots and the schedule of arriving
// groups, on level files written by each test and a customer file without art. The endless
// draws are checked against a generator seeded like the profile's.
#include <list>
#include <string>
#include <vector>

#include "base/random.h"
#include "levels/level_manager.h"
#include "levels_fixture.h"
#include "people/customer.h"
#include "people/party.h"
#include "people/ram_animation.h"
#include "platform/platform.h"
#include "play/event_logger.h"
#include "stations/table.h"

namespace {

using qztest::LevelsTest;
typedef TLevelManager LM;

char const* const kCustomers =
    "<dataroot>"
    "<customer><id>plain</id><graphicType>man</graphicType></customer>"
    "<customer><id>duo</id><graphicType>pair</graphicType>"
    "<graphicOverride1>a</graphicOverride1><graphicOverride2>b</graphicOverride2></customer>"
    "<customer><id>critic</id><graphicType>judge</graphicType></customer>"
    "<customer><id>lovebird</id><graphicType>lover</graphicType></customer>"
    "</dataroot>";

// Each test writes its level file first, then builds a manager, which reads that file. Tests that
// need tables call Tables() next, and StartLevel() and UpdateQueue() then play the schedule into
// the lists below.
class ScheduleTest : public LevelsTest {
protected:
    // The order matters: the restaurant's info has to be written before ParseRestaurants reads it,
    // and the name can only be made current once it has been parsed.
    void SetUp() override {
        LevelsTest::SetUp();
        WriteInfo("medieval", Info("medieval", 1, "<layout type=\"2\"/>"));
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName("medieval");
        mPlatform.WriteAsset("config/customer.xml", kCustomers);
    }
    // Parties and tables go first, while the platform and settings set up by the base class are
    // still in place.
    void TearDown() override {
        Clear();
        LevelsTest::TearDown();
    }
    // mLine holds pointers to parties that mParties already owns, so it is emptied without
    // deleting. Clearing all three lists also lets a test run several cases in a row, each
    // starting with no parties and no tables.
    void Clear() {
        for (TParty* party : mParties) {
            delete party;
        }
        for (TTable* table : mTables) {
            delete table;
        }
        mParties.clear();
        mLine.clear();
        mTables.clear();
    }
    // Writing the file changes nothing in a manager that already exists; RestartLevel() or a new
    // manager picks the new text up.
    void Level(std::string const& file, std::string const& xml) {
        mPlatform.WriteAsset(Folder("medieval") + "/levels/" + file, xml);
    }
    static std::string Career(std::string const& inside) {
        return "<dataroot><career>" + inside + "</career></dataroot>";
    }
    // Entries for difficulties 0 to 2, all with the same body.
    void Endless(std::string const& body) {
        std::string xml = "<dataroot>";
        for (int level = 1; level <= 3; ++level) {
            // The level number in the file is one above mCurrentLevel: a test that sets
            // mCurrentLevel to 0 plays endless1, and 2 plays endless3.
            xml += "<endless" + std::to_string(level) + "><level>" + std::to_string(level) +
                   "</level>" + body + "</endless" + std::to_string(level) + ">";
        }
        Level("endless.xml", xml + "</dataroot>");
        // The game mode stays endless after this call, so a test that goes on to a career level
        // has to set it back itself.
        mSettings->mGameMode = TSettings::kEndlessMode;
    }
    // Builds the numbered elements of one career group; ms is the gap before it in milliseconds.
    // Group(3, 1000, "duo", "bygp") gives time3, groupType3 and groupDef3.
    static std::string Group(int n, int ms, std::string const& type, std::string const& def) {
        std::string i = std::to_string(n);
        return "<time" + i + ">" + std::to_string(ms) + "</time" + i + "><groupType" + i + ">" +
               type + "</groupType" + i + "><groupDef" + i + ">" + def + "</groupDef" + i + ">";
    }
    // The party holds its customers last first.
    static std::string Colours(TParty* party) {
        std::string letters;
        for (auto it = party->mCustomers.rbegin(); it != party->mCustomers.rend(); ++it) {
            // The colour's number indexes the letters: 0 gives r, 1 gives b and 4 gives p. A
            // colour beyond these five needs its letter added here, or the index runs off the
            // text.
            letters += "rbgyp"[int((*it)->GetColor())];
        }
        return letters;
    }
    // Besides filling mTables, SetupTables counts the tables by size in the manager's state, and
    // the endless draws take their party sizes from those counts. A test that leaves this call out
    // gets parties of two.
    void Tables(LM& manager) {
        std::vector<TBar*> bars;
        manager.SetupTables(&mTables, &bars, "nothing/", nullptr);
    }

    // Every party made so far, in order of arrival, so back() is the newest. The fixture deletes
    // them.
    std::list<TParty*> mParties;
    std::list<TParty*> mLine;
    std::list<TTable*> mTables;
};

TEST_F(ScheduleTest, CareerGroupsArriveAfterTheirGapsAndPowerupsAreSkipped) {
    Level("level_001.xml",
          Career("<goal>120</goal>" + Group(1, 3000, "plain", "rgbx") +
                 Group(2, 500, "powerup_dash", "r") + Group(3, 1000, "duo", "bygp") +
                 "<groupReservation3>1</groupReservation3>"));
    LM manager(LM::kCareer);
    EXPECT_EQ(manager.GetCurrentGoal(), 120);
    EXPECT_EQ(manager.mState.mStars, 3);
    EXPECT_EQ(manager.mState.mLeavePenalty, -500);
    // 3000 + 500 + 1000 ms: the powerup's gap counts in the total although no party comes of it,
    // and the group itself is counted among the three below.
    EXPECT_FLOAT_EQ(manager.mState.mTotalTime, 4.5f);
    EXPECT_EQ(manager.NumPartiesInLevel(), 3);
    EXPECT_EQ(manager.MaxCustomersPerPartyInLevel(), 4);
    EXPECT_FALSE(manager.IsClosed());

    manager.StartLevel();
    EXPECT_FALSE(manager.UpdateQueue(2.0f, &mParties, &mLine));
    EXPECT_FALSE(manager.UpdateQueue(1.0f, &mParties, &mLine));  // exactly the gap
    // The gap has to be exceeded, not just reached: 2.0 + 1.0 equals 3 s and brings nobody, and
    // the extra millisecond brings the party.
    EXPECT_TRUE(manager.UpdateQueue(0.001f, &mParties, &mLine));
    ASSERT_EQ(mParties.size(), 1u);
    EXPECT_EQ(mLine.size(), 1u);
    // The definition was "rgbx"; the letter x names no colour and comes out as r.
    EXPECT_EQ(Colours(mParties.front()), "rgbr");
    EXPECT_EQ(mParties.front()->mState.mId, 0);
    // The powerup was skipped; the third group follows with its own gap, cut to the type's
    // two overrides.
    EXPECT_EQ(std::string(manager.GetGroupTypeScheduled().c_str()), "duo");
    EXPECT_EQ(std::string(manager.GetGroupColorsScheduled().c_str()), "by");
    EXPECT_EQ(manager.mState.mReservation, 1);
    // The clock starts again from zero at each arrival. Had the 0.001 s left over from the first
    // party been carried on, this call would already pass the 1 s gap.
    EXPECT_FALSE(manager.UpdateQueue(1.0f, &mParties, &mLine));
    EXPECT_TRUE(manager.UpdateQueue(0.001f, &mParties, &mLine));
    ASSERT_EQ(mParties.size(), 2u);
    EXPECT_EQ(Colours(mParties.back()), "by");
    // Ids count parties, not groups: the skipped powerup used none, so group 3 gets id 1.
    EXPECT_EQ(mParties.back()->mState.mId, 1);
    EXPECT_EQ(mParties.back()->mState.mReservation, 1);
    EXPECT_TRUE(manager.IsClosed());
    EXPECT_FALSE(manager.UpdateQueue(100.0f, &mParties, &mLine));
    EXPECT_EQ(mParties.size(), 2u);

    // Reservations: the third group's table gets the time from the level's start.
    TEatingStation first(0, 2, false, false, false, nullptr),
        second(1, 2, false, false, false, nullptr);
    // Leftovers from an earlier set-up, put here to show that SetupTableReservations clears a
    // station's old times and its used count before adding new ones.
    second.mReservationTimes.push_back(7);
    second.mState.mReservationsUsed = 2;
    std::list<TEatingStation*> stations = {&first, &second};
    manager.SetupTableReservations(stations);
    EXPECT_TRUE(first.mReservationTimes.empty());
    ASSERT_EQ(second.mReservationTimes.size(), 1u);
    // The reservation value 1 picks the station built with number 1. Its time is the sum of all
    // gaps up to group 3, 3000 + 500 + 1000 ms, with the powerup's included.
    EXPECT_EQ(second.mReservationTimes[0], 4500u);
    EXPECT_EQ(second.mState.mReservationsUsed, 0);
}

// A level of this kind must report itself closed from the start, or the game would wait for
// customers who never come. The message has to name the file, so that its author can find it.
TEST_F(ScheduleTest, LevelsThatCanNeverProduceAPartyCloseWithOneLine) {
    struct Case {
        char const* what;
        int level;
        std::string file;
    };
    // The second group is complete, yet the level still closes: a first group without colours is
    // enough to stop the schedule.
    Level("level_002.xml",
          Career("<goal>10</goal>" + Group(1, 1000, "plain", "") + Group(2, 1000, "plain", "r")));
    Level("level_003.xml", Career("<goal>10</goal>"));
    // The level is counted from 0 and the file name from 1, so level 0 looks for level_001.xml,
    // which this test leaves unwritten.
    for (Case c : {Case{"no file", 0, "level_001.xml"},
                   Case{"first group without colours", 1, "level_002.xml"},
                   Case{"no groups", 2, "level_003.xml"}}) {
        SCOPED_TRACE(c.what);
        mSettings->SetCurrentLevel(c.level);
        // Capturing begins before the manager is built, so the message is counted whether it comes
        // from the constructor, StartLevel or an update.
        testing::internal::CaptureStderr();
        LM manager(LM::kCareer);
        manager.StartLevel();
        // Repeated updates would show a message printed on every frame; the search below for a
        // second copy then fails the test.
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(manager.UpdateQueue(1.0f, &mParties, &mLine));
            EXPECT_TRUE(manager.IsClosed());
        }
        std::string err = testing::internal::GetCapturedStderr();
        size_t at = err.find("can never produce a party");
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find("can never produce a party", at + 1), std::string::npos) << err;
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        EXPECT_TRUE(mParties.empty());
    }
}

TEST_F(ScheduleTest, GoalsStarsAndLevels) {
    Endless(
        "<numStars>0</numStars><goal1>1000</goal1><goal2>1500</goal2>"
        "<difficultyIncreaseMS>2500</difficultyIncreaseMS><doubleUpGroups>1</doubleUpGroups>"
        "<startingTimeMultiplier>1.5</startingTimeMultiplier>");
    {
        LM manager(LM::kEndless);
        // A star count of 0 in the file turns into 5, while a file without the element gives 3, as
        // the second manager below shows.
        EXPECT_EQ(manager.mState.mStars, 5);
        std::vector<int> goals = {manager.GetCurrentGoal()};
        std::vector<int> sections;
        for (int i = 0; i < 3; ++i) {
            manager.GoalReached();
            goals.push_back(manager.GetCurrentGoal());
            sections.push_back(manager.mState.mGroupIndex);
            EXPECT_EQ(manager.mState.mEndlessLevel, i + 1);
        }
        // Each goal is added to the one before: 1000, then 1000 + 1500 = 2500. With no third goal
        // in the file the last step of 1500 is used again, giving 4000 and 5500.
        EXPECT_EQ(goals, (std::vector<int>{1000, 2500, 4000, 5500}));
        // The file has two sections, so the index stops at 1 while mEndlessLevel goes on counting.
        EXPECT_EQ(sections, (std::vector<int>{1, 1, 1}));
        EXPECT_EQ(std::string(manager.GetCurrentLevelStr().c_str()), "4");
        // The odd starting values show that every output is written: decrease and shift begin at 9
        // and must come back as the default 0, and minimum begins at 0 and must come back as 1.
        int interval = 0, shift = 9;
        float start = 0, minimum = 0, decrease = 9;
        bool doubleUp = false;
        manager.GetLevelTuningInformation(&interval, &start, &minimum, &decrease, &shift,
                                          &doubleUp);
        EXPECT_EQ(interval, 2500);
        EXPECT_FLOAT_EQ(start, 1.5f);
        EXPECT_FLOAT_EQ(minimum, 1.0f);
        EXPECT_FLOAT_EQ(decrease, 0.0f);
        EXPECT_EQ(shift, 0);
        EXPECT_TRUE(doubleUp);
        EXPECT_EQ(manager.MaxCustomersPerPartyInLevel(), 4);
        EXPECT_EQ(manager.NumPartiesInLevel(), 0);
        EXPECT_FALSE(manager.IsClosed());
    }
    Endless("<goal1>700</goal1>");
    {
        LM manager(LM::kEndless);
        EXPECT_EQ(manager.mState.mStars, 3);
        EXPECT_EQ(manager.GetCurrentGoal(), 700);
    }
    // A career level in the endless game mode.
    Level("level_001.xml", Career("<goal>900</goal>" + Group(1, 10, "plain", "r")));
    LM career(LM::kCareer);
    // The 900 in the file is not used while the game mode is endless. It appears further down,
    // once the mode is career and RestartLevel has read the level again.
    EXPECT_EQ(career.GetCurrentGoal(), 100);
    career.GoalReached();
    EXPECT_EQ(career.GetCurrentGoal(), 2500);

    mSettings->mGameMode = TSettings::kCareerMode;
    mSettings->SetCurrentLevel(9);
    // A refused advance returns false and must leave the current level where it was.
    EXPECT_FALSE(career.AdvanceLevel());
    EXPECT_EQ(mSettings->mCurrentLevel, 9);
    mSettings->SetCurrentLevel(0);
    career.RestartLevel();
    EXPECT_EQ(career.GetCurrentGoal(), 900);
    // This test writes no level_002.xml, and still the advance succeeds; the missing file shows
    // only in the goal of 0.
    EXPECT_TRUE(career.AdvanceLevel());
    EXPECT_EQ(mSettings->mCurrentLevel, 1);
    EXPECT_EQ(career.GetCurrentGoal(), 0);
    EXPECT_EQ(std::string(career.GetCurrentLevelStr().c_str()), "2");
}

// The draws of one endless group, taken from a generator seeded like the profile's: only
// for levels whose sizes need no world.
struct Expected {
    std::string type;
    std::string colours;
};

TEST_F(ScheduleTest, EndlessGroupsRepeatTheGeneratorDrawForDraw) {
    // Weights 3 and 1: with the running sum compared greater-or-equal, "b" is never chosen.
    // Two six-seat tables and one four-seat table; the weights send every four-seat draw to
    // size 3 or 4.
    Endless(
        "<time1>5000</time1><goal1>100</goal1>"
        "<group1_a>plain</group1_a><frequency1_a>3</frequency1_a>"
        "<group1_b>critic</group1_b><frequency1_b>1</frequency1_b>"
        "<combinableProbabilities kOne=\"0.5\" kTwo=\"0.1\" kThree=\"0.2\" kFour=\"0.3\" "
        "kFive=\"0.4\" kSix=\"\"/>"
        "<layout>" +
        std::string(69, '-') + std::string(23 * 2, '.') + "..r6b...r6b...r4b......" +
        "..r6b...r6b...r4b......" + "..r6b...r6b............" + "</layout>");
    mSettings->mCurrentLevel = 0;
    LM manager(LM::kEndless);
    Tables(manager);
    // The layout text is read in rows of 23 characters, the 69 dashes being the first three. Marks
    // repeated down the same columns belong to one table, so the eight marks make three tables.
    ASSERT_EQ(mTables.size(), 3u);
    // Index 1 counts the four-seat tables and index 2 the six-seat ones; the array left in the
    // reference below uses the same order.
    EXPECT_EQ(manager.mState.mTablesBySize[2], 2);
    EXPECT_EQ(manager.mState.mTablesBySize[1], 1);
    EXPECT_EQ(manager.mState.mTablesBySize[0], 0);
    EXPECT_FLOAT_EQ(manager.mState.mSizeWeights[0], 0.5f);
    // The empty kSix attribute reads as weight 0.
    EXPECT_FLOAT_EQ(manager.mState.mSizeWeights[5], 0.0f);

    // Seeding comes after the set-up and just before StartLevel, which draws the first group. Any
    // other draw from the profile's generator in between, or between groups, would shift every
    // later result.
    mSettings->mRandom.Seed(77);
    TRandom reference;
    reference.Seed(77);
    int left[3] = {0, 1, 2};
    std::vector<Expected> expected;
    for (int g = 0; g < 24; ++g) {
        // The remainder is 0 to 3 and the running sum for "a" is already 3, so "a" wins even at 3.
        // The number must still be drawn here, or the reference would fall one draw behind.
        EXPECT_LT(reference.Rand32() % 4u, 4u);  // draw A: every pick chooses "a"
        // Each group uses up one table. After three groups the counts are all 0 and start again
        // from the tables present, so 24 groups go through eight rounds.
        if (left[0] + left[1] + left[2] <= 0) {
            left[1] = 1;
            left[2] = 2;
        }
        // The draw picks among the tables left, smaller ones first. With one four-seat and two
        // six-seat tables left, r = 0 takes the four-seat one and r = 1 or 2 a six-seat one.
        unsigned r = reference.Rand32() % unsigned(left[0] + left[1] + left[2]);
        int size;
        if (left[1] >= 1 && r < unsigned(left[1])) {
            unsigned v = reference.Rand32();
            // The factor is 1 / 2^32, which scales the draw to a fraction; the largest 32-bit
            // value is taken as 0.
            float f = float(v == 4294967295u ? 0 : v) * 2.3283064e-10f;
            // A fraction of 0.05 gives 3 even though it lies within kTwo alone; 0.45 falls in
            // kFour's share and gives 4, and 0.9, past that share, gives 4 as well.
            size = f < 0.3f ? 3 : 4;  // kTwo + kThree, then kFour; five needs a world
            left[1] -= 1;
        } else {
            // A six-seat table seats 5 or 6, chosen by the lowest bit of one draw; the weights
            // play no part.
            size = 5 + int(reference.Rand32() & 1u);
            left[2] -= 1;
        }
        std::string colours;
        for (int i = 0; i < size; ++i) {
            // One draw per customer, made after the size is known. Difficulty 0 uses red and blue
            // only.
            colours += "rb"[reference.Rand32() % 2u];
        }
        expected.push_back({"plain", colours});
    }

    manager.StartLevel();
    EXPECT_FLOAT_EQ(manager.mState.mArrivalGap, 0.0f);
    // The first endless group does not wait for time1: its gap is 0, so the smallest step brings
    // it. Those after it need more than 5 s each.
    EXPECT_TRUE(manager.UpdateQueue(0.001f, &mParties, &mLine));
    for (int g = 1; g < 24; ++g) {
        EXPECT_FALSE(manager.UpdateQueue(5.0f, &mParties, &mLine));
        EXPECT_TRUE(manager.UpdateQueue(0.001f, &mParties, &mLine));
    }
    ASSERT_EQ(mParties.size(), 24u);
    int g = 0;
    for (TParty* party : mParties) {
        SCOPED_TRACE(g);
        EXPECT_EQ(party->mState.mId, g);
        EXPECT_EQ(std::string(party->mType.graphicType), "man");
        EXPECT_EQ(Colours(party), expected[size_t(g)].colours);
        ++g;
    }
}

TEST_F(ScheduleTest, EndlessSizesByTypeTablesAndDifficulty) {
    struct Case {
        char const* what;
        std::string type;
        std::string layout;
        int difficulty;
        bool doubleUp;
        std::vector<int> sizes;  // allowed sizes
        std::string letters;     // allowed colours
    };
    std::string fours = std::string(69, '-') + std::string(23 * 5, '.') + "..r4b...r4b............";
    // The allowed letters grow with difficulty: red and blue at 0, green added at 1, yellow at 2.
    // The critic comes alone and the lovebird in twos even though four-seat tables are there.
    std::vector<Case> cases = {
        {"no tables", "plain", "", 2, false, {2}, "rbgy"},
        {"critic", "critic", fours, 1, false, {1}, "rbg"},
        {"lovebird", "lovebird", fours, 0, false, {2}, "rb"},
        {"two overrides", "duo", fours, 0, false, {2}, "rb"},
        {"double up", "plain", fours, 0, true, {3, 4}, "rb"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        Endless("<time1>1000</time1><group1_a>" + c.type +
                "</group1_a><frequency1_a>1</frequency1_a>" +
                (c.doubleUp ? "<doubleUpGroups>1</doubleUpGroups>" : "") +
                (c.layout.empty() ? "" : "<layout>" + c.layout + "</layout>"));
        mSettings->mCurrentLevel = c.difficulty;
        LM manager(LM::kEndless);
        Tables(manager);
        manager.StartLevel();
        for (int i = 0; i < 20; ++i) {
            // With a gap of 1 s a step of 1.5 s brings exactly one group each time, so 20 calls
            // give 20 parties, or 40 when groups are doubled.
            manager.UpdateQueue(1.5f, &mParties, &mLine);
        }
        ASSERT_EQ(mParties.size(), c.doubleUp ? 40u : 20u);
        TParty* previous = nullptr;
        for (TParty* party : mParties) {
            int size = int(party->mCustomers.size());
            std::string colours = Colours(party);
            // Draws above 3 drop a customer only at difficulty 3 and more.
            EXPECT_NE(std::find(c.sizes.begin(), c.sizes.end(), size), c.sizes.end()) << size;
            EXPECT_EQ(colours.find_first_not_of(c.letters), std::string::npos) << colours;
            // A doubled group takes two ids in a row starting with an even one, so 0 and 1 are a
            // pair while 1 and 2 belong to different groups.
            if (c.doubleUp && previous && previous->mState.mId % 2 == 0 &&
                party->mState.mId == previous->mState.mId + 1) {
                EXPECT_EQ(Colours(previous), colours);
            }
            previous = party;
        }
        if (c.doubleUp) {
            // Two tables: each four-seat draw takes two, so the counts refill every group.
            EXPECT_EQ(manager.mState.mDrawsLeftBySize[1], 0);
        }
    }
}

TEST_F(ScheduleTest, EndlessGapsShrinkAfterTheLastSection) {
    Endless(
        "<time1>5000</time1><goal1>100</goal1><group1_a>plain</group1_a><frequency1_a>1</"
        "frequency1_a>");
    mSettings->mCurrentLevel = 2;
    LM manager(LM::kEndless);
    manager.GoalReached();
    manager.GoalReached();
    manager.ScheduleNextGroup();
    // Two goals past the only section take 1.2 s off the 5 s of time1.
    EXPECT_NEAR(manager.mState.mArrivalGap, 3.8f, 1e-5f);
    for (int i = 0; i < 6; ++i) {
        manager.GoalReached();
    }
    manager.ScheduleNextGroup();
    // At the same rate eight goals would take off 4.8 s and leave 0.2 s; the gap stops at 1 s
    // instead.
    EXPECT_FLOAT_EQ(manager.mState.mArrivalGap, 1.0f);
}

TEST_F(ScheduleTest, ASnapshotBringsBackTheCountTheGroupAndTheDraws) {
    Endless(
        "<time1>1000</time1><group1_a>plain</group1_a><frequency1_a>1</frequency1_a>"
        "<layout>" +
        std::string(69, '-') + std::string(23 * 5, '.') + "..r4b...r2b...r6b......</layout>");
    mSettings->mCurrentLevel = 1;
    LM manager(LM::kEndless);
    Tables(manager);
    manager.StartLevel();
    manager.UpdateQueue(0.5f, &mParties, &mLine);
    manager.UpdateQueue(1.5f, &mParties, &mLine);
    TSnapShot snapshot;
    TStateList& states = snapshot.mStates;
    manager.SaveState(&states);
    // The three records are the state, the type and the colours of the scheduled group, in that
    // order. That group is already drawn, so playing the generator again could not bring it back.
    EXPECT_EQ(states.size(), 3u);
    // The first call, without a buffer, returns the size needed, and the second returns 0 when all
    // is written. The generator belongs to the settings and is not among the manager's records, so
    // the test keeps it separately.
    std::vector<unsigned char> generator(mSettings->mRandom.SaveState(nullptr, 0));
    ASSERT_EQ(mSettings->mRandom.SaveState(generator.data(), unsigned(generator.size())), 0u);
    int created = manager.mState.mPartiesCreated;
    std::string colours = manager.GetGroupColorsScheduled().c_str();
    std::vector<int> left(manager.mState.mDrawsLeftBySize, manager.mState.mDrawsLeftBySize + 3);

    for (int i = 0; i < 5; ++i) {
        manager.UpdateQueue(1.5f, &mParties, &mLine);
    }
    EXPECT_EQ(manager.mState.mPartiesCreated, created + 5);
    // A list cut after its first record, and one in the wrong order, are refused, the manager
    // unchanged.
    {
        TStateList cut;
        // Only the state is stored, so a restore that wrote each record as it read it would change
        // the counts before finding the type missing.
        SaveStateRecord(cut, manager.mState);
        TStateList swapped;
        SaveStateArray(swapped, "plain", 6);
        SaveStateRecord(swapped, manager.mState);
        SaveStateArray(swapped, "rr", 3);
        for (TStateList* list : {&cut, &swapped}) {
            int const before = manager.mState.mPartiesCreated;
            std::string const type = manager.GetGroupTypeScheduled().c_str();
            TStateCursor bad(*list);
            testing::internal::CaptureStderr();
            EXPECT_FALSE(manager.RestoreState(bad));
            testing::internal::GetCapturedStderr();
            // A refused restore also puts the cursor back where it began.
            EXPECT_EQ(bad.Position(), list->begin());
            EXPECT_EQ(manager.mState.mPartiesCreated, before);
            EXPECT_EQ(std::string(manager.GetGroupTypeScheduled().c_str()), type);
            // The list holds plain pointers, so these hand-made records are deleted by the test.
            for (TStateBufferBase* record : *list) {
                delete record;
            }
        }
    }
    TStateCursor at(states);
    ASSERT_TRUE(manager.RestoreState(at));
    EXPECT_TRUE(at.AtEnd());
    EXPECT_EQ(manager.mState.mPartiesCreated, created);
    EXPECT_EQ(std::string(manager.GetGroupTypeScheduled().c_str()), "plain");
    EXPECT_EQ(std::string(manager.GetGroupColorsScheduled().c_str()), colours);
    EXPECT_EQ(
        std::vector<int>(manager.mState.mDrawsLeftBySize, manager.mState.mDrawsLeftBySize + 3),
        left);
    // Played on from the snapshot, the same parties come again.
    mSettings->mRandom.RestoreState(generator.data());
    for (int i = 0; i < 5; ++i) {
        manager.UpdateQueue(1.5f, &mParties, &mLine);
    }
    // Restoring the manager removes no parties from the list: it holds the 2 from before the
    // snapshot, 5 from the first run and 5 from the replay.
    ASSERT_EQ(mParties.size(), size_t(created + 10));
    std::vector<std::string> first, again;
    // Skips the parties older than the snapshot; the next five are the first run and the five
    // after those the replay.
    auto party = std::next(mParties.begin(), created);
    for (int i = 0; i < 10; ++i, ++party) {
        (i < 5 ? first : again).push_back(Colours(*party));
    }
    EXPECT_EQ(again, first);
}

TEST_F(ScheduleTest, UpgradesAddOnlyTheNewTablesAndMergingMarksThem) {
    Endless(
        "<goal1>100</goal1>"
        "<xmllayout rows=\"16\" columns=\"23\"><table numSeats=\"2\" row=\"5\" column=\"5\" "
        "colors=\"rb\"/>"
        "<table numSeats=\"4\" row=\"9\" column=\"5\"/></xmllayout>"
        "<xmllayout1 rows=\"16\" columns=\"23\"><table numSeats=\"2\" row=\"5\" column=\"5\"/>"
        "<table numSeats=\"4\" row=\"9\" column=\"5\"/><table numSeats=\"6\" row=\"9\" "
        "column=\"12\"/></xmllayout1>"
        "<layout2>" +
        std::string(69, '-') + "</layout2>");
    LM manager(LM::kEndless);
    std::vector<TBar*> bars;
    // A table already standing where the layout puts its four-seat one. The merge must keep it and
    // add only the missing two-seat table, which ends up ahead of it in the list.
    mTables.push_back(new TTable("nothing/", 0, 4, nullptr,
                                 manager.GetLayout().GetTableLocation(9, 5, 4), false, 0, nullptr));
    manager.MergeLayouts(&mTables, &bars, "nothing/", nullptr);
    ASSERT_EQ(mTables.size(), 2u);
    EXPECT_TRUE(mTables.front()->mNewTable);
    EXPECT_FALSE(mTables.back()->mNewTable);
    // The table the test made itself is counted as well, since the draws depend on every table
    // present.
    EXPECT_EQ(manager.mState.mTablesBySize[1], 1);

    EXPECT_TRUE(manager.TableUpgradeAvailable());
    manager.TableUpgrade(&mTables, &bars, "nothing/", nullptr);
    EXPECT_EQ(manager.mState.mUpgradeIndex, 1);
    // Layout 1 repeats the two tables already there, so only its six-seat one is added. Table
    // numbers start at 0, which makes it number 2.
    ASSERT_EQ(mTables.size(), 3u);
    EXPECT_EQ(mTables.back()->GetSeatCount(), 6);
    EXPECT_EQ(mTables.back()->GetTableNumber(), 2);
    EXPECT_EQ(manager.mState.mTablesBySize[2], 1);
    // The grid form of layout 2 differs from layout 1's XML text; it adds nothing.
    EXPECT_TRUE(manager.TableUpgradeAvailable());
    manager.TableUpgrade(&mTables, &bars, "nothing/", nullptr);
    // The index moves on even though the layout brought no table. The next call finds no further
    // layout and leaves it at 2.
    EXPECT_EQ(manager.mState.mUpgradeIndex, 2);
    EXPECT_EQ(mTables.size(), 3u);
    EXPECT_FALSE(manager.TableUpgradeAvailable());
    manager.TableUpgrade(&mTables, &bars, "nothing/", nullptr);
    EXPECT_EQ(manager.mState.mUpgradeIndex, 2);

    // The editor's view of a layout, and the recorded layout.
    manager.SetTableUpgrade(5);
    EXPECT_FALSE(manager.GetLayout().GetXmlNode());
    manager.SetTableUpgrade(1);
    EXPECT_TRUE(manager.GetLayout().GetXmlNode());
    manager.RecordLevelLayout(2, &mTables, &bars);
    // Recording replaces the grid text of layout 2 with an XML node, so the level does not keep
    // two forms of the same layout. The three children are the three tables now in play.
    EXPECT_FALSE(manager.GetLevelNode()->GetChild("layout2"));
    TXmlNode* recorded = manager.GetLevelNode()->GetChild("xmllayout2");
    ASSERT_TRUE(recorded);
    int children = 0;
    str name;
    TXmlNode* child;
    recorded->ResetChildren();
    while (recorded->GetNextChild(&name, &child)) {
        ++children;
    }
    EXPECT_EQ(children, 3);
}

TEST_F(ScheduleTest, TextsComeFromTheLevelFileOrTheStringTable) {
    Endless("<text><intro>Go on</intro><succeed>Well</succeed></text>");
    LM endless(LM::kEndless);
    EXPECT_EQ(std::string(endless.GetLevelIntroText().c_str()), "Go on");
    EXPECT_EQ(std::string(endless.GetLevelOverText(true).c_str()), "Well");
    // The file has no text for losing, and the result is an empty string rather than the winning
    // text.
    EXPECT_EQ(std::string(endless.GetLevelOverText(false).c_str()), "");
    // Endless() left the endless mode on, so it is set back here; level mode 1 then selects the
    // one-off level, whose intro is the description held in the settings.
    mSettings->mGameMode = TSettings::kCareerMode;
    mSettings->SetLevelMode(1);
    mSettings->mOneOffLevelDescription = "A one-off";
    LM oneOff(LM::kCareer);
    EXPECT_EQ(std::string(oneOff.GetLevelIntroText().c_str()), "A one-off");
}

TEST_F(ScheduleTest, TheOneOffLevelsRestaurantBecomesTheCurrentOne) {
    WriteInfo("pirateship", Info("pirateship", 2));
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    mPlatform.WriteAsset("oneoff.xml", Career("<restaurant>pirateship</restaurant>"));
    mSettings->SetOneOffLevelName("oneoff.xml");
    mSettings->SetLevelMode(1);
    // The restaurant must be parsed, and the file name and level mode set, before this call, which
    // reads the level through a manager of its own to find the restaurant's name.
    TSettings::SetLevelInfoToOneOffLevel();
    EXPECT_EQ(std::string(mSettings->GetCurrentRestaurantName().c_str()), "pirateship");
    // The short-lived manager is gone; its script function answers 0.
    EXPECT_EQ(Lua("return GetTableType()"), "0");
}

TEST_F(ScheduleTest, DoubledGroupsAreTwoEqualPartiesEachLogged) {
    TPlatform::SetConfig(TEventLogger::kEventLogKey, "user:events.txt");
    TEventLogger::Create(0);
    Endless(
        "<time1>1000</time1><group1_a>plain</group1_a><frequency1_a>1</frequency1_a>"
        "<doubleUpGroups>1</doubleUpGroups><startingTimeMultiplier>0.5</startingTimeMultiplier>"
        "<timeMultiplierMinimum>0.25</timeMultiplierMinimum>");
    mSettings->mCurrentLevel = 2;
    mSettings->mReplaying = true;
    LM manager(LM::kEndless);
    manager.StartLevel();
    EXPECT_TRUE(manager.UpdateQueue(0.01f, &mParties, &mLine));
    // The logger is released before the file is read, so that everything it wrote is there.
    TEventLogger::Free();
    ASSERT_EQ(mParties.size(), 2u);
    TParty* first = mParties.front();
    TParty* second = mParties.back();
    EXPECT_EQ(first->mState.mId, 0);
    EXPECT_EQ(second->mState.mId, 1);
    EXPECT_EQ(Colours(first), Colours(second));
    EXPECT_EQ(Colours(first).size(), 2u);  // no tables: two customers
    // The factor is the starting multiplier, still above its minimum of 0.25, and the second party
    // of the pair carries it too.
    EXPECT_FLOAT_EQ(second->mState.mTimeFactor, 0.5f);
    std::string log = qztest::ReadWholeFile(std::string(TFile::mUserDir.c_str()) + "/events.txt");
    EXPECT_EQ(log,
              "0: Party Created (0): man, 2 customers\n0: Party Created (1): man, 2 customers\n");
}

TEST_F(ScheduleTest, AnEntryWithoutALayoutAfterAnXmlOneKeepsNoStaleLayout) {
    // Called for the endless game mode it sets; the file it writes is replaced straight away.
    Endless("<goal1>5</goal1>");
    Level("endless.xml",
          "<dataroot><endless1><level>1</level><xmllayout rows=\"16\" columns=\"23\">"
          "<table numSeats=\"2\" row=\"5\" column=\"5\"/></xmllayout></endless1>"
          "<endless2><level>2</level></endless2></dataroot>");
    mSettings->mCurrentLevel = 0;
    LM manager(LM::kEndless);
    EXPECT_TRUE(manager.GetLayout().GetXmlNode());
    mSettings->mCurrentLevel = 1;
    // The same manager reads the second entry over the first, so a layout node left from the first
    // would show here, and its table would appear in the merge below.
    manager.RestartLevel();
    EXPECT_FALSE(manager.GetLayout().GetXmlNode());
    std::vector<TBar*> bars;
    manager.MergeLayouts(&mTables, &bars, "nothing/", nullptr);
    EXPECT_TRUE(mTables.empty());
}

TEST_F(ScheduleTest, EverySetUpEmptiesTheAnimationFrameCache) {
    Level("level_001.xml", Career(Group(1, 10, "plain", "r")));
    // An empty texture pointer will do, because the test looks only at the number of entries. The
    // cache is static and outlives any manager, so both the constructor and RestartLevel have to
    // empty it.
    TRamAnimation::AddCachedTexture("anim.anm", 3, boost::shared_ptr<TTexture>());
    ASSERT_EQ(TRamAnimation::GetCacheSize(), 1u);
    LM manager(LM::kCareer);
    EXPECT_EQ(TRamAnimation::GetCacheSize(), 0u);
    TRamAnimation::AddCachedTexture("anim.anm", 4, boost::shared_ptr<TTexture>());
    manager.RestartLevel();
    EXPECT_EQ(TRamAnimation::GetCacheSize(), 0u);
}

}  // namespace
