// Level files made to break the game: numbers out of every sane range, sums that overflow,
// layouts that place tables at the far end of int, and files larger than a level can be.
// Each is set up and played to its first step and its first arrival as the world does it;
// the sanitizers of the test build turn any undefined arithmetic into a failure, and each
// refused value is named in one debug line with its file.
#include <functional>
#include <memory>
#include <list>
#include <string>
#include <vector>

#include "files/zxml.h"
#include "levels/level_manager.h"
#include "levels_fixture.h"
#include "people/customer.h"
#include "people/party.h"
#include "play/game_data.h"
#include "stations/table.h"

namespace {

using qztest::LevelsTest;
// Level text is put together from small string builders, written as a level file, and played
// through a TLevelManager while stderr is captured. Write must come before Play, since it also
// sets the game mode and level that the manager's constructor reads. Play returns a TPlayed with
// the log and copies of the results, and can hand over the manager for closer checks. Parties and
// tables stay in the fixture until Clear, so a test that plays several levels releases the manager
// and calls Clear between them.
typedef TLevelManager LM;

// The one customer type there is; the groups in the level texts refer to it by its id, "plain".
char const* const kCustomers =
    "<dataroot><customer><id>plain</id><graphicType>man</graphicType></customer></dataroot>";

// Both ends are included, so 1 to 600 gives 600 pieces, and a start above the end gives an empty
// text. The callback receives the number as decimal text, ready to be appended to an element name.
std::string Repeat(int from, int to, std::function<std::string(std::string const&)> const& one) {
    std::string text;
    for (int i = from; i <= to; ++i) {
        text += one(std::to_string(i));
    }
    return text;
}

// The value is inserted without escaping, so it must not contain characters that XML reserves.
std::string Element(std::string const& name, std::string const& value) {
    return "<" + name + ">" + value + "</" + name + ">";
}

// One career group: its gap in milliseconds, its customer type and its colours. Each letter of
// groupDef stands for one customer, so "rb" is a party of two.
std::string Group(std::string const& n, std::string const& ms) {
    return Element("time" + n, ms) + Element("groupType" + n, "plain") +
           Element("groupDef" + n, "rb");
}

// What playing the level showed.
struct TPlayed {
    // All that went to stderr from the manager's construction to the third reached goal.
    std::string log;
    std::vector<std::string> colours;  // of every party that arrived
    // The default locations in screen pixels, in the order the tables were built.
    std::vector<TPoint> tables;
    unsigned eventPeriod = 0;
    float dash[3] = {0, 0, 0};
    float shake[3] = {0, 0, 0};
};

// Parties and tables are members rather than locals, so TearDown can still free them when a failed
// ASSERT leaves a test early.
class HostileLevelTest : public LevelsTest {
protected:
    // The kind decides the file, the game mode and the manager's mode. A two-player shift is an
    // endless level read from a one-off file, so it shares the endless manager mode.
    enum EKind { kCareer, kEndless, kTwoPlayerShift };

    void SetUp() override {
        LevelsTest::SetUp();
        WriteInfo("medieval", Info("medieval", 1, "<layout type=\"2\"/>"));
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName("medieval");
        mPlatform.WriteAsset("config/customer.xml", kCustomers);
    }
    void TearDown() override {
        // The parties and tables are deleted before the base fixture is taken down.
        Clear();
        LevelsTest::TearDown();
    }
    // mLine holds the same pointers as mParties and is therefore emptied without deleting. Since
    // all three lists end up empty, a second call, such as the one from TearDown, does nothing.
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

    // The file of the kind, with body inside its level node; its logical name.
    std::string Write(EKind kind, std::string const& body) {
        // These three are reset for every kind, so that a career case following a two-player one
        // does not go on reading the one-off file.
        mSettings->mCurrentLevel = 0;
        mSettings->SetLevelMode(0);
        mSettings->SetMultiplayerLevelTestMode(false);
        switch (kind) {
        case kCareer:
            mSettings->mGameMode = TSettings::kCareerMode;
            // Level index 0 is stored in the file numbered 001.
            mPlatform.WriteAsset(Folder("medieval") + "/levels/level_001.xml",
                                 "<dataroot><career>" + body + "</career></dataroot>");
            return Folder("medieval") + "/levels/level_001.xml";
        case kEndless:
            mSettings->mGameMode = TSettings::kEndlessMode;
            mPlatform.WriteAsset(Folder("medieval") + "/levels/endless.xml",
                                 "<dataroot><endless1><level>1</level>" + body +
                                     "</endless1></dataroot>");
            return Folder("medieval") + "/levels/endless.xml";
        case kTwoPlayerShift:
            mSettings->mGameMode = TSettings::kEndlessMode;
            mSettings->SetOneOffLevelName("mplevels/hostile.xml");
            mSettings->SetLevelMode(2);
            // Test mode stays on after this function returns, because the manager that reads it is
            // constructed later, in Play. The next Write turns it off.
            mSettings->SetMultiplayerLevelTestMode(true);
            mSettings->mMultiplayerMode = 1;
            mPlatform.WriteAsset("mplevels/hostile.xml",
                                 "<dataroot><endless>" + body + "</endless></dataroot>");
            return "mplevels/hostile.xml";
        }
        return "";
    }

    // Set-up, tables, reservations and the power-ups as the world takes them, the first
    // 16 ms step, then long enough for a group to arrive, and three goals reached.
    TPlayed Play(EKind kind, std::unique_ptr<LM>* keep = nullptr) {
        TPlayed played;
        // Capture starts before the manager is constructed, since a level's values are read and
        // refused during construction. No ASSERT stands between here and the end of the capture,
        // so the capture is always closed.
        testing::internal::CaptureStderr();
        std::unique_ptr<LM> manager(new LM(kind == kCareer ? LM::kCareer : LM::kEndless));
        std::vector<TBar*> bars;
        manager->SetupTables(&mTables, &bars, "nothing/", nullptr);
        // A view of the same tables through their base type; it owns nothing.
        std::list<TEatingStation*> stations(mTables.begin(), mTables.end());
        manager->SetupTableReservations(stations);
        // The results of these two calls are dropped on purpose: they run the sums over all
        // groups, so that the sanitizers see that arithmetic.
        manager->MaxCustomersPerPartyInLevel();
        manager->NumPartiesInLevel();
        manager->GetDashBarValue(&played.dash[0], &played.dash[1], &played.dash[2]);
        manager->GetShakeValue(&played.shake[0], &played.shake[1], &played.shake[2]);
        float life = 0, avail = 0;
        manager->Get4HandValue(&life, &avail);
        played.eventPeriod =
            TGameData::EventPeriod(manager->mState.mTotalTime, kind == kTwoPlayerShift);
        manager->StartLevel();
        // A call brings in at most one group here: 500 groups with no gap still yield two parties,
        // one per call. The second call's 3600 s equal 3600000 ms, the longest gap these tests
        // expect to be accepted.
        manager->UpdateQueue(0.016f, &mParties, &mLine);
        manager->UpdateQueue(3600.0f, &mParties, &mLine);
        // Three steps carry an endless level past goal2 and goal3 and then repeat goal3, which
        // tests the growing sum beyond the goals listed in the file.
        for (int i = 0; i < 3; ++i) {
            manager->GoalReached();
        }
        played.log = testing::internal::GetCapturedStderr();
        for (TParty* party : mParties) {
            std::string letters;
            for (auto* customer : party->mCustomers) {
                // The colour's number indexes the string, so this relies on the colours being
                // numbered from 0 in the order r, b, g, y, p.
                letters += "rbgyp"[int(customer->GetColor())];
            }
            played.colours.push_back(letters);
        }
        for (TTable* table : mTables) {
            played.tables.push_back(table->mDefaultLocation);
        }
        // Without keep the manager is destroyed on return, while the parties and tables live on in
        // the fixture. A caller that keeps it releases it before calling Clear.
        if (keep) {
            *keep = std::move(manager);
        }
        return played;
    }

    std::list<TParty*> mParties;
    std::list<TParty*> mLine;
    std::list<TTable*> mTables;
};

// A single endless candidate, "a", with a gap of 1000 ms. It has no weight yet: a case adds
// frequency1_a itself, which lets it choose a valid or an extreme one.
std::string const kCandidate = "<time1>1000</time1><group1_a>plain</group1_a>";

TEST_F(HostileLevelTest, OutOfRangeNumbersTakeTheirDefaultsAndAreNamedWithTheFile) {
    struct TCase {
        char const* what;
        HostileLevelTest::EKind kind;
        std::string body;
        // Null means that nothing in the file may be reported as out of range. A case with several
        // bad values names just one here and covers the others in its check.
        char const* refused;  // the element named in the debug line
        std::function<void(LM&, TPlayed const&)> check;
    };
    // A refused difficulty becomes 0, and at 0 parties are drawn from red and blue alone. The list
    // must not be empty, or the loop would pass without looking at a colour.
    auto onlyRedAndBlue = [](LM& m, TPlayed const& p) {
        EXPECT_EQ(m.GetLevelDifficulty(), 0);
        ASSERT_FALSE(p.colours.empty());
        for (std::string const& c : p.colours) {
            EXPECT_EQ(c.find_first_not_of("rb"), std::string::npos) << c;
        }
    };
    // A valid shift of six customers; the cases below add nothing but the difficulty, so that is
    // the one value that can be refused.
    std::string const shift = "<numShiftCustomers>6</numShiftCustomers>" + kCandidate +
                              "<frequency1_a>1</frequency1_a>";
    TCase const cases[] = {
        // k + 1 = 0: the colour draw divided by zero when play started.
        {"two-player difficulty -2", kTwoPlayerShift, shift + "<difficulty>-2</difficulty>",
         "difficulty", onlyRedAndBlue},
        {"two-player difficulty 2147483647", kTwoPlayerShift,
         shift + "<difficulty>2147483647</difficulty>", "difficulty", onlyRedAndBlue},
        {"a difficulty past int", kTwoPlayerShift,
         shift + "<difficulty>99999999999999</difficulty>", "difficulty", onlyRedAndBlue},
        // The gaps' sum passed int.
        {"gaps of 2147483647 ms", kCareer, Group("1", "2147483647") + Group("2", "2147483647"),
         "time1",
         [](LM& m, TPlayed const& p) {
             // Both gaps are refused and count as 0, so the total is 0 s. The event period is
             // still 60, not 0, and the two groups arrive one per UpdateQueue call.
             EXPECT_EQ(m.mState.mTotalTime, 0.0f);
             EXPECT_EQ(m.GetGroupTime(0), 0);
             EXPECT_EQ(p.eventPeriod, 60u);
             EXPECT_EQ(p.colours.size(), 2u);
         }},
        {"gaps that add up past int", kCareer,
         Repeat(1, 600, [](std::string const& n) { return Group(n, "3600000"); }), nullptr,
         [](LM& m, TPlayed const& p) {
             // Each gap is allowed, but 600 x 3600000 ms is 2160000000, more than the int limit of
             // 2147483647. The total is kept in seconds, 2160000, and the event period comes out
             // at a third of that.
             EXPECT_FLOAT_EQ(m.mState.mTotalTime, 2160000.0f);
             EXPECT_EQ(p.eventPeriod, 720000u);
             EXPECT_EQ(m.NumPartiesInLevel(), 600);
         }},
        // Its negation overflowed.
        {"leave penalty -2147483648", kCareer,
         "<leavePenalty>-2147483648</leavePenalty>" + Group("1", "10"), "leavePenalty",
         [](LM& m, TPlayed const&) { EXPECT_EQ(m.mState.mLeavePenalty, -500); }},
        {"endless leave penalty -2147483648", kEndless,
         "<leavePenalty>-2147483648</leavePenalty>" + kCandidate +
             "<frequency1_a>1</frequency1_a>",
         "leavePenalty",
         [](LM& m, TPlayed const&) { EXPECT_EQ(m.mState.mLeavePenalty, -500); }},
        // The candidates' weights added up past int.
        {"endless weights of 2147483647", kEndless,
         kCandidate +
             "<group1_b>plain</group1_b><frequency1_a>2147483647</frequency1_a>"
             "<frequency1_b>2147483647</frequency1_b><frequency1_c>5</frequency1_c>"
             "<group1_c>plain</group1_c>",
         "frequency1_a",
         [](LM&, TPlayed const& p) {
             // Only "c" keeps its weight; a group arrives at the first step and one after
             // the gap.
             EXPECT_EQ(p.colours.size(), 2u);
         }},
        {"endless weights at their limit", kEndless,
         Repeat(0, 3,
                [](std::string const& i) {
                    // Indices 0 to 3 become the candidates "a" to "d", all with the largest weight
                    // allowed. None may be refused, and their sum must still be usable for the
                    // draw.
                    std::string c(1, char('a' + std::stoi(i)));
                    return Element("group1_" + c, "plain") +
                           Element("frequency1_" + c, std::to_string(LM::kMaxFrequency));
                }) +
             "<time1>1000</time1>",
         nullptr, [](LM&, TPlayed const& p) { EXPECT_EQ(p.colours.size(), 2u); }},
        // Rows and columns of 1 put these tables 2147483647 screens away.
        {"tables at row and column 2147483647", kCareer,
         "<xmllayout rows=\"1\" columns=\"1\">"
         "<table numSeats=\"2\" row=\"2147483647\" column=\"1\" colors=\"rb\"/>"
         "<table numSeats=\"2\" row=\"1\" column=\"2147483647\" colors=\"rb\"/>"
         "<table numSeats=\"2\" row=\"-2147483648\" column=\"99999999999\" zone=\"7\"/>"
         "</xmllayout>" +
             Group("1", "10"),
         "row",
         [](LM&, TPlayed const& p) {
             // A refused row or column becomes 0 and the valid one beside it is kept. On a grid of
             // 1 by 1 a cell is the whole 800 by 600 screen, so column 1 gives x = 800 and row 1
             // gives y = 600. The third table has both refused and lands at the origin.
             ASSERT_EQ(p.tables.size(), 3u);
             EXPECT_EQ(p.tables[0].x, 800);
             EXPECT_EQ(p.tables[0].y, 0);
             EXPECT_EQ(p.tables[1].x, 0);
             EXPECT_EQ(p.tables[1].y, 600);
             EXPECT_EQ(p.tables[2].x, 0);
             EXPECT_EQ(p.tables[2].y, 0);
         }},
        {"layout of 2147483647 rows", kCareer,
         "<xmllayout rows=\"2147483647\" columns=\"-1\">"
         "<table numSeats=\"2000000000\" row=\"3\" column=\"10\"/></xmllayout>" +
             Group("1", "10"),
         "rows",
         [](LM& m, TPlayed const& p) {
             // Both grid sizes are refused and fall back to 16 rows and 23 columns. Column 10 then
             // gives x = 10 * 800 / 23 = 347 and row 3 gives y = 3 * 600 / 16 = 112, both rounded
             // down.
             EXPECT_EQ(m.GetLayout().mRows, 16);
             EXPECT_EQ(m.GetLayout().mColumns, 23);
             ASSERT_EQ(p.tables.size(), 1u);
             EXPECT_EQ(p.tables[0].x, 347);
             EXPECT_EQ(p.tables[0].y, 112);
         }},
        // The rest of the endless tuning: each keeps the arithmetic it feeds defined.
        {"endless tuning out of range", kEndless,
         kCandidate +
             "<frequency1_a>1</frequency1_a><numStars>2147483648</numStars>"
             "<difficultyIncreaseMS>-5</difficultyIncreaseMS>"
             "<startingTimeMultiplier>nan</startingTimeMultiplier>"
             "<timeMultiplierDecrease>inf</timeMultiplierDecrease>"
             "<timeMultiplierMinimum>-1e39</timeMultiplierMinimum>"
             "<combinableProbabilities kOne=\"nan\" kThree=\"1e30\"/>"
             "<goal1>2147483647</goal1><goal2>100000000</goal2><goal3>100000000</goal3>"
             "<snackChance>1000</snackChance>",
         "numStars",
         [](LM& m, TPlayed const&) {
             // 2147483648 is one more than int can hold, so the default of 3 stars is used. The
             // values after it cover a negative interval, nan, infinity and a number beyond
             // float's range; each falls back to its own default, not to a common zero.
             EXPECT_EQ(m.mState.mStars, 3);
             EXPECT_EQ(m.mState.mStepInterval, 0.0f);
             EXPECT_EQ(m.mState.mTimeMultiplier, 1.0f);
             EXPECT_EQ(m.mState.mMultiplierDecrease, 0.0f);
             EXPECT_EQ(m.mState.mMultiplierMinimum, 1.0f);
             EXPECT_EQ(m.mState.mSizeWeights[0], 0.0f);
             EXPECT_EQ(m.mState.mSizeWeights[2], 0.25f);
             // goal1 refused; goal2 and goal3 added, then goal3 again.
             EXPECT_EQ(m.GetCurrentGoal(), 300000000);
         }},
        {"power-ups, shakes and reservations out of range", kCareer,
         "<dashpower>1e38</dashpower><dashlength>-3</dashlength><dashavail>nan</dashavail>"
         "<shakefreq>inf</shakefreq><shakespill>5</shakespill><goal>-1</goal>"
         "<expert>3000000000</expert><snackChance>-1</snackChance>"
         "<groupReservation1>-7</groupReservation1>" +
             Group("1", "-100"),
         "dashpower",
         [](LM& m, TPlayed const& p) {
             // Every value is judged by itself: the three dash values and shakefreq are refused
             // and become 0, while shakespill, a valid 5 in the same file, is kept.
             EXPECT_EQ(p.dash[0], 0.0f);
             EXPECT_EQ(p.dash[1], 0.0f);
             EXPECT_EQ(p.dash[2], 0.0f);
             EXPECT_EQ(p.shake[0], 0.0f);
             EXPECT_EQ(p.shake[2], 5.0f);
             EXPECT_EQ(m.GetCurrentGoal(), 0);
             EXPECT_EQ(m.GetCurrentExpert(), 0);
             EXPECT_EQ(m.mState.mSnackChance, 0);
             // -1 is what a refused reservation reads as, where the gap and the goals fall back to
             // 0.
             EXPECT_EQ(m.GetGroupReservation(0), -1);
             EXPECT_EQ(m.GetGroupTime(0), 0);
         }},
        {"a shift of more parties than are counted", kTwoPlayerShift,
         kCandidate + "<frequency1_a>1</frequency1_a><numShiftCustomers>70000</numShiftCustomers>",
         "numShiftCustomers",
         [](LM& m, TPlayed const&) { EXPECT_EQ(m.mState.mShiftCustomers, 0); }},
    };
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = Write(c.kind, c.body);
        std::unique_ptr<LM> manager;
        TPlayed played = Play(c.kind, &manager);
        if (c.refused) {
            // The space after the element name keeps "time1" from matching a report about
            // "time10".
            EXPECT_NE(played.log.find("Level file " + file + ": " + c.refused + " "),
                      std::string::npos)
                << played.log;
        } else {
            EXPECT_EQ(played.log.find("out of range"), std::string::npos) << played.log;
        }
        c.check(*manager, played);
        // The manager goes first, then the parties and tables it filled in. Without Clear the next
        // case would add to the same lists and count this case's parties and tables as its own.
        manager.reset();
        Clear();
    }
}

TEST_F(HostileLevelTest, EachRefusedValueIsReportedOnceAndTheReportsEnd) {
    // 500 groups with a bad gap and a bad reservation each make 1000 values to refuse, far more
    // than are reported.
    std::string file = Write(kCareer, Repeat(1, 500, [](std::string const& n) {
                                 return Group(n, "-1") + Element("groupReservation" + n, "-9");
                             }));
    TPlayed played = Play(kCareer);
    size_t lines = 0;
    // Counting the file's name counts the lines, as a report names its file once.
    for (size_t at = played.log.find(file); at != std::string::npos;
         at = played.log.find(file, at + 1)) {
        ++lines;
    }
    // Sixteen values, then the line that says the rest are not reported.
    EXPECT_EQ(lines, 17u) << played.log;
    EXPECT_NE(played.log.find("Level file " + file + ": time1 \"-1\" is out of range; 0 is used"),
              std::string::npos)
        << played.log;
    EXPECT_NE(played.log.find("more values are out of range"), std::string::npos);
    // Values past the reporting limit are still replaced: the gaps count as 0 and play goes on as
    // usual.
    EXPECT_EQ(played.colours.size(), 2u);
}

TEST_F(HostileLevelTest, ALevelAtTheGroupLimitPlaysAndOneGroupMoreIsRefused) {
    // Without whole, a group is just its groupType. That is enough to be counted against the limit
    // and keeps the oversized text shorter.
    auto groups = [](int n, bool whole) {
        return Repeat(1, n, [whole](std::string const& i) {
            return Element("groupType" + i, "plain") +
                   (whole ? Element("groupDef" + i, "r") : std::string());
        });
    };
    // Every group is looked at once per question, not once per group: at the limit the
    // set-up's questions answer at once.
    std::string file = Write(kCareer, "<time1>5</time1>" + groups(LM::kMaxGroups, true));
    std::unique_ptr<LM> manager;
    TPlayed played = Play(kCareer, &manager);
    EXPECT_EQ(manager->NumPartiesInLevel(), LM::kMaxGroups);
    EXPECT_EQ(manager->MaxCustomersPerPartyInLevel(), 1);
    // Only the first group has a gap, 5 ms, and a missing gap adds nothing, so the total of 100000
    // groups is 0.005 s.
    EXPECT_FLOAT_EQ(manager->mState.mTotalTime, 0.005f);
    EXPECT_EQ(played.colours.size(), 2u);
    EXPECT_EQ(played.log.find("refused"), std::string::npos);
    manager.reset();
    Clear();

    // One group too many refuses the whole level rather than cutting it to the limit.
    Write(kCareer, groups(LM::kMaxGroups + 1, false));
    played = Play(kCareer, &manager);
    EXPECT_NE(
        played.log.find("Level file " + file + " is refused: 100001 groups, more than 100000"),
        std::string::npos)
        << played.log;
    EXPECT_EQ(manager->GetLevelNode(), nullptr);
    EXPECT_EQ(manager->NumPartiesInLevel(), 0);
    EXPECT_TRUE(played.colours.empty());
    // With no groups to wait for, a refused level counts as closed, so play ends instead of
    // running on empty.
    EXPECT_TRUE(manager->IsClosed());
}

TEST_F(HostileLevelTest, FilesLargerThanALevelAreRefusedBeforeTheyAreRead) {
    struct TCase {
        char const* what;
        std::string bytes;
        // The part of the refusal that gives its reason, so that a case cannot pass by being
        // refused for another limit.
        char const* said;
    };
    // A text of a million and one empty elements, and containers whose text would be larger
    // than a level may be.
    std::string tags = "<dataroot><career>" + Group("1", "10");
    // These elements alone reach the tag limit, and the ones around them push the count over it.
    // At four bytes each they take about 4 MB, well below the byte limit, so the tag count is what
    // refuses the file.
    for (long i = 0; i < LM::kMaxTags; ++i) {
        tags += "<a/>";
    }
    tags += "</career></dataroot>";
    std::string small;
    std::string const five = "<dataroot><career><goal>5</goal></career></dataroot>";
    ASSERT_TRUE(qzZxmlPack(five.data(), five.size(), &small));
    std::string claims = small;
    unsigned long plain = LM::kMaxFileBytes + 1;
    // Bytes 8 to 11 of the container give the length of its text, lowest byte first: 33554433 is
    // written as 01 00 00 02. The packed data is untouched and small, so the claimed length is all
    // there is to refuse.
    for (int i = 0; i < 4; ++i) {
        claims[8 + i] = char((plain >> (8 * i)) & 0xFF);
    }
    std::string big(size_t(LM::kMaxFileBytes) + 1, ' ');
    // The opening is 18 characters long and replaces 18 spaces, so the size stays one byte over
    // the limit. The elements are never closed, but the size is reported before that could matter.
    big.replace(0, 18, "<dataroot><career>");
    TCase const cases[] = {
        {"too many tags", tags, "tags, more than 1000000"},
        {"a container claiming too large a text", claims, "its text is 33554433 bytes"},
        {"a file over the byte limit", big, "33554433 bytes, more than 33554432"},
    };
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty level is written for its side effects, the settings and the file name; the
        // next line overwrites its content.
        std::string file = Write(kCareer, "");
        mPlatform.WriteAsset(file, c.bytes);
        std::unique_ptr<LM> manager;
        TPlayed played = Play(kCareer, &manager);
        EXPECT_NE(played.log.find("Level file " + file + " is refused: "), std::string::npos)
            << played.log.substr(0, 2000);
        EXPECT_NE(played.log.find(c.said), std::string::npos) << played.log.substr(0, 2000);
        // Not even a root node exists, as the file is turned down before it is parsed, and the
        // goal reads as 0.
        EXPECT_EQ(manager->GetRoot(), nullptr);
        EXPECT_EQ(manager->GetCurrentGoal(), 0);
        EXPECT_TRUE(played.colours.empty());
        manager.reset();
        Clear();
    }
    // The same container within the limits is read.
    std::string file = Write(kCareer, "");
    mPlatform.WriteAsset(file, small);
    std::unique_ptr<LM> manager(new LM(LM::kCareer));
    // This container differs from the refused one in the four length bytes alone, so the goal of 5
    // shows that the format itself is accepted.
    EXPECT_EQ(manager->GetCurrentGoal(), 5);
}

}  // namespace
