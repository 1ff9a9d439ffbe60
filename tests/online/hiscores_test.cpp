// The local hiscore tables, their ranks and limits, and the enciphered file that keeps them:
// read back by a new service, ignored when damaged or foreign, kept whole when a save fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/file.h"
#include "online/hiscores.h"
#include "platform/platform.h"
#include "support/test_platform.h"
#include "support/test_support.h"

namespace {

// The fixture's cipher key. A file written under it can only be read by a service that has the
// same key in the config, which the foreign-file case relies on when it swaps the key.
constexpr char kKey[] = "Qz0Score9Key";

// One row as GetScore reports it, copied out so that a test can compare a whole table after the
// service has moved on.
struct TRow {
    int rank;
    int score;
    std::string name;
};

class HiscoresTest : public testing::Test {
protected:
    // The key has to be in the config before a test calls Make, because the saved file is read and
    // deciphered while Make runs.
    void SetUp() override { TPlatform::SetConfig(TPlatform::kEncryptionKey, kKey); }

    // Stands for a new run of the game over the same user folder: whatever an earlier service
    // saved is loaded here, and load messages are logged here too. The player and table are set at
    // once because RecordScore takes neither as an argument and uses the current ones.
    std::unique_ptr<TQzHiscores> Make(char const* player = "Ann",
                                      char const* table = "game_career", bool save = true) {
        std::unique_ptr<TQzHiscores> h(new TQzHiscores(save));
        h->SetProperty(TQzHiscores::kUserName, player);
        h->SetProperty(TQzHiscores::kGameModeTable, table);
        return h;
    }

    // Reads the current local table through the public calls, in table order; the first argument,
    // true, asks for the local rows. A failed expectation in here marks the test failed but does
    // not stop the loop.
    static std::vector<TRow> Rows(TQzHiscores& h) {
        std::vector<TRow> rows;
        for (int i = 0; i < h.GetScoreCount(true); ++i) {
            int rank = 0, score = 0;
            char name[32];
            bool anonymous = false;
            EXPECT_TRUE(h.GetScore(true, i, &rank, name, sizeof(name), &anonymous, &score,
                                   nullptr, 0));
            EXPECT_TRUE(anonymous);
            rows.push_back({rank, score, name});
        }
        return rows;
    }
    static std::vector<int> Ranks(TQzHiscores& h) {
        std::vector<int> ranks;
        for (TRow const& row : Rows(h)) {
            ranks.push_back(row.rank);
        }
        return ranks;
    }
    static std::vector<int> Scores(TQzHiscores& h) {
        std::vector<int> scores;
        for (TRow const& row : Rows(h)) {
            scores.push_back(row.score);
        }
        return scores;
    }
    // Goes past the public calls to the stored table, for fields GetScore does not report, such as
    // the GUID, the submitted flag and the server data. The tests call it only once the current
    // table has a row, and the pointer must not outlive the service it came from.
    static TQzHiscoreTable* Table(TQzHiscores& h) {
        return GetCurrentLocalTable(h.mData->mLocalTables, h.mData->mTableId.c_str());
    }

    std::filesystem::path UserDir() { return TFile::mUserDir.c_str(); }
    std::filesystem::path FilePath() { return UserDir() / "hiscore.dat"; }
    // Returns what the steps wrote to standard error. Only one capture can be open at a time, so
    // the steps must not call Logged themselves.
    std::string Logged(std::function<void()> const& steps) {
        testing::internal::CaptureStderr();
        steps();
        return testing::internal::GetCapturedStderr();
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so the key is set
    // with the test platform already in place.
    qztest::TTestPlatform mPlatform;
};

TEST_F(HiscoresTest, RecordingKeepsTheRowsInOrderWithSharedRanks) {
    struct TStep {
        char const* player;
        int score;
    };
    // The steps are played in order on one table, and the scores and ranks are those expected
    // after the last step. With keepBest a player holds one row; without it each score gets its
    // own.
    struct TCase {
        char const* what;
        bool keepBest;
        std::vector<TStep> steps;
        std::vector<int> scores;
        std::vector<int> ranks;
    } const cases[] = {
        {"the first score makes the table", true, {{"Ann", 50}}, {50}, {1}},
        {"keep-best keeps a higher row", true, {{"Ann", 100}, {"Ann", 80}}, {100}, {1}},
        {"keep-best replaces a lower row", true, {{"Ann", 100}, {"Ann", 80}, {"Ann", 120}},
         {120}, {1}},
        {"keep-best is per player", true, {{"Ann", 100}, {"Bob", 150}, {"Ann", 90}},
         {150, 100}, {1, 2}},
        {"endless adds every score", false, {{"Ann", 100}, {"Ann", 80}, {"Ann", 120}},
         {120, 100, 80}, {1, 2, 3}},
        {"equal scores share a rank", false,
         {{"Ann", 300}, {"Bob", 200}, {"Cat", 200}, {"Dan", 100}}, {300, 200, 200, 100},
         {1, 2, 2, 4}},
        {"a new equal score goes below the others", false,
         {{"Ann", 300}, {"Bob", 200}, {"Cat", 200}, {"Dan", 100}, {"Eve", 200}},
         {300, 200, 200, 200, 100}, {1, 2, 2, 2, 5}},
    };
    for (TCase const& c : cases) {
        // Each step saves, so without this the next case would load the rows of the case before
        // it.
        std::filesystem::remove(FilePath());
        std::unique_ptr<TQzHiscores> h = Make();
        for (TStep const& step : c.steps) {
            h->SetProperty(TQzHiscores::kUserName, step.player);
            // A true answer does not mean that the table changed: Ann's 80 after her 100 is turned
            // down by keep-best and still answers true.
            EXPECT_TRUE(h->RecordScore(step.score, c.keepBest, "lev:1;", nullptr)) << c.what;
        }
        EXPECT_EQ(Scores(*h), c.scores) << c.what;
        EXPECT_EQ(Ranks(*h), c.ranks) << c.what;
    }
    // The later equal score is the one placed below.
    std::unique_ptr<TQzHiscores> h = Make();
    // This service loaded the last case's file: Ann 300, then Bob, Cat and Eve with 200, then Dan
    // 100. Index 3 is therefore the last of the three equal scores.
    EXPECT_EQ(Rows(*h)[3].name, "Eve");
}

TEST_F(HiscoresTest, KeepBestReplacesTheRowButKeepsItsGuid) {
    std::unique_ptr<TQzHiscores> h = Make();
    h->RecordScore(100, true, "lev:1;", nullptr);
    str first = Table(*h)->mRows[0].mGuid;
    EXPECT_EQ(first.length(), 32u);
    // 80 is below the stored 100, so nothing of the row may change; the game data still being
    // lev:1 shows that the new data was not taken either.
    h->RecordScore(80, true, "lev:2;", nullptr);
    EXPECT_EQ(Table(*h)->mRows[0].mGuid, first);
    EXPECT_EQ(Table(*h)->mRows[0].mGameData, str("lev:1;"));
    // A higher score overwrites the score's game data and server data in place, while the GUID
    // stays that of the first recording.
    h->RecordScore(120, true, "lev:3;", "<medal/>");
    ASSERT_EQ(h->GetScoreCount(true), 1);
    EXPECT_EQ(Table(*h)->mRows[0].mGuid, first);
    EXPECT_EQ(Table(*h)->mRows[0].mGameData, str("lev:3;"));
    EXPECT_EQ(Table(*h)->mRows[0].mServerData, str("<medal/>"));
    // Endless rows each get a GUID of their own.
    h->SetProperty(TQzHiscores::kGameModeTable, "game_easy");
    // The table was just switched to one without rows, so these two equal scores become its rows 0
    // and 1.
    h->RecordScore(10, false, "", nullptr);
    h->RecordScore(10, false, "", nullptr);
    EXPECT_NE(Table(*h)->mRows[0].mGuid, Table(*h)->mRows[1].mGuid);
}

TEST_F(HiscoresTest, AFullTableRefusesALowerScoreAndDropsItsLastRowForAHigherOne) {
    // Saving is off, so the 502 recordings below leave no file behind.
    std::unique_ptr<TQzHiscores> h = Make("Ann", "game_easy", false);
    // Fills the table with 1000 down to 501. All scores differ, so the ranks run from 1 to 500
    // without sharing.
    for (int i = 0; i < TQzHiscoreTable::kMaxLocalRows; ++i) {
        h->RecordScore(1000 - i, false, "", nullptr);
    }
    ASSERT_EQ(h->GetScoreCount(true), 500);
    EXPECT_EQ(Scores(*h).back(), 501);
    // 100 is below the last row's 501, and a full table has no place for it.
    h->RecordScore(100, false, "", nullptr);
    EXPECT_EQ(h->GetScoreCount(true), 500);
    EXPECT_EQ(Scores(*h).back(), 501);
    // 2000 goes in at the front and pushes out 501, so the count stays at 500 and 502 becomes the
    // last row, with rank 500.
    h->RecordScore(2000, false, "", nullptr);
    EXPECT_EQ(h->GetScoreCount(true), 500);
    EXPECT_EQ(Scores(*h).front(), 2000);
    EXPECT_EQ(Scores(*h).back(), 502);
    EXPECT_EQ(Ranks(*h).back(), 500);
    // Out of range asks answer false.
    EXPECT_FALSE(h->GetScore(true, 500, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(h->GetScore(true, -1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));
}

TEST_F(HiscoresTest, TheBestScoreIsThePlayersFirstUnsubmittedRow) {
    std::unique_ptr<TQzHiscores> h = Make("Ann", "game_easy");
    int score = -1, rank = -1;
    // Shorter than the game data on purpose: of "lev:7;" three characters fit beside the
    // terminator.
    char data[4];
    EXPECT_FALSE(h->GetUserBestScore(0, &score, &rank, data, sizeof(data)));
    h->RecordScore(300, false, "lev:12;", nullptr);
    h->RecordScore(200, false, "lev:7;", nullptr);
    h->SetProperty(TQzHiscores::kUserName, "Bob");
    h->RecordScore(250, false, "", nullptr);
    h->SetProperty(TQzHiscores::kUserName, "Ann");
    // The rows are now Ann 300, Bob 250, Ann 200. With the 300 marked as submitted, Ann's best
    // open row is the 200; its rank is still 3, because rank counts the whole table, including
    // Bob's row and the submitted one.
    Table(*h)->mRows[0].mSubmitted = true;
    ASSERT_TRUE(h->GetUserBestScore(0, &score, &rank, data, sizeof(data)));
    EXPECT_EQ(score, 200);
    EXPECT_EQ(rank, 3);
    EXPECT_STREQ(data, "lev");  // cut to the buffer, terminated
    // The server's rows come with the hiscore screens: none yet, so kind 1 answers false.
    EXPECT_FALSE(h->GetUserBestScore(1, &score, &rank, nullptr, 0));
    EXPECT_FALSE(h->GetUserBestScore(2, &score, &rank, nullptr, 0));
    // A table nobody has scored in answers false and counts zero rows, although Ann still has an
    // open row in the other table.
    h->SetProperty(TQzHiscores::kGameModeTable, "game_hard");
    EXPECT_FALSE(h->GetUserBestScore(0, &score, &rank, nullptr, 0));
    EXPECT_EQ(h->GetScoreCount(true), 0);
}

TEST_F(HiscoresTest, TheFileKeepsTablesLoginsAndMedalsAcrossRuns) {
    {
        // The inner scope ends this service before the second one reads the file, so what is
        // checked below can only have come from disk.
        std::unique_ptr<TQzHiscores> h = Make("Ann", "game_easy");
        TQzHiscoreUserInfo* login = new TQzHiscoreUserInfo();
        login->mPlayer = "Ann";
        // The quote here and the angle brackets and ampersand in the password have meaning in
        // tagged text, so they come back unchanged only if saving escapes them and loading undoes
        // it.
        login->mAccount = "ann\"account";
        login->mPassword = "p<w>&";
        h->mData->mRememberedUsers["Ann"] = login;
        TQzMedalsTable* medals = new TQzMedalsTable();
        for (char const* name : {"zeta", "alpha"}) {
            TQzMedal* medal = new TQzMedal();
            medal->mName = name;
            medal->mPer = "game";
            // zeta counts as submitted and alpha does not, which leaves one medal to submit after
            // the reload.
            medal->mSubmitted = name[0] == 'z';
            medals->Append(medal);
        }
        h->mData->mMedals["Ann"] = medals;
        h->RecordScore(40, false, "lev:2;", "<medal name=\"x\" per=\"game\"/>");
        h->SetProperty(TQzHiscores::kGameModeTable, "game_career");
        h->SetProperty(TQzHiscores::kUserName, "Bob");
        h->RecordScore(70, true, "lev:5;", nullptr);
        // Setting the flag directly does not save anything, hence the explicit SavePreferences
        // that follows.
        h->mData->mLocalTables["game_career"]->mRows[0].mSubmitted = true;
        h->SavePreferences();
    }
    std::string bytes = qztest::ReadWholeFile(FilePath().string());
    EXPECT_EQ(bytes.find("game_easy"), std::string::npos);  // enciphered
    // The file is a whole number of eight-byte units. The cut-short case of the damage test breaks
    // this by dropping one byte.
    EXPECT_EQ(bytes.size() % 8, 0u);

    std::unique_ptr<TQzHiscores> h = Make("Ann", "game_easy");
    ASSERT_EQ(h->GetScoreCount(true), 1);
    TQzHiscoreRow const& row = Table(*h)->mRows[0];
    EXPECT_EQ(row.mScore, 40);
    EXPECT_EQ(row.mName, str("Ann"));
    EXPECT_EQ(row.mGameData, str("lev:2;"));
    EXPECT_EQ(row.mServerData, str("<medal name=\"x\" per=\"game\"/>"));
    // The test sets no version itself: recording stamped the row with the configured game version,
    // and the stamp went through the file.
    EXPECT_EQ(row.mVersion, TPlatform::GetConfig(TPlatform::kGameVersion, ""));
    EXPECT_EQ(row.mGuid.length(), 32u);
    EXPECT_FALSE(row.mSubmitted);
    h->SetProperty(TQzHiscores::kGameModeTable, "game_career");
    ASSERT_EQ(h->GetScoreCount(true), 1);
    EXPECT_TRUE(Table(*h)->mRows[0].mSubmitted);

    str account, password;
    ASSERT_TRUE(h->GetRememberedUserInfo(&account, &password));
    EXPECT_EQ(account, str("ann\"account"));
    EXPECT_EQ(password, str("p<w>&"));
    EXPECT_EQ(h->GetNumMedalsToSubmit(), 1);
    // With true the string leaves out medals already submitted, so zeta is missing from it.
    EXPECT_EQ(h->mData->mMedals["Ann"]->GenerateServerString(true),
              str("<medal name=\"alpha\" per=\"game\"/>"));
    // Logins and medals are looked up by player name; Bob has a score in the file but neither of
    // these.
    h->SetProperty(TQzHiscores::kUserName, "Bob");
    EXPECT_FALSE(h->GetRememberedUserInfo(&account, nullptr));
    EXPECT_EQ(h->GetNumMedalsToSubmit(), 0);
}

TEST_F(HiscoresTest, ADamagedShortOrForeignFileIsIgnoredAndReplacedByTheNextSave) {
    {
        std::unique_ptr<TQzHiscores> h = Make();
        h->RecordScore(500, true, "", nullptr);
    }
    std::string good = qztest::ReadWholeFile(FilePath().string());
    // Makes sure the last eight bytes and the first eight do not overlap, so the two damaged
    // copies below are hurt in different places.
    ASSERT_GT(good.size(), 16u);
    std::string damagedCheck = good;
    // One flipped bit within the last eight bytes, where the check lies.
    damagedCheck[damagedCheck.size() - 3] ^= 0x40;
    std::string damagedBody = good;
    // One flipped bit near the start, in the text, with the check left as it was.
    damagedBody[5] ^= 0x01;
    // The eight-byte case is the tail of a good file, a check with no text before it. All five
    // cases must end the same way: an empty table and the checksum message.
    struct TCase {
        char const* what;
        std::string bytes;
    } const cases[] = {
        {"empty", ""},
        {"eight bytes", good.substr(good.size() - 8)},
        {"damaged check", damagedCheck},
        {"damaged text", damagedBody},
        {"cut short", good.substr(0, good.size() - 1)},
    };
    for (TCase const& c : cases) {
        {
            // The scope closes the stream, so the bytes are on disk before Make reads them.
            std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        std::unique_ptr<TQzHiscores> h;
        std::string log = Logged([&] { h = Make(); });
        EXPECT_EQ(h->GetScoreCount(true), 0) << c.what;
        EXPECT_NE(log.find("HiScores: Checksum did not match! Ignoring saved score data."),
                  std::string::npos)
            << c.what << ": " << log;
    }
    // A file written under another key.
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out << good;
    }
    // The bytes on disk are the good ones again; only the key differs, and that alone must make
    // the check fail.
    TPlatform::SetConfig(TPlatform::kEncryptionKey, "Other9Key0ab");
    std::unique_ptr<TQzHiscores> h;
    std::string log = Logged([&] { h = Make(); });
    EXPECT_EQ(h->GetScoreCount(true), 0);
    EXPECT_NE(log.find("Checksum did not match"), std::string::npos) << log;
    // This save writes the file under the new key. The old service is then released and a new one
    // must find 60 alone, with nothing left of the 500.
    h->RecordScore(60, true, "", nullptr);
    h.reset();
    h = Make();
    EXPECT_EQ(Scores(*h), std::vector<int>{60});
}

TEST_F(HiscoresTest, ASaveDisabledServiceReadsButNeverWrites) {
    { Make()->RecordScore(500, true, "", nullptr); }
    std::string before = qztest::ReadWholeFile(FilePath().string());
    std::unique_ptr<TQzHiscores> h = Make("Ann", "game_career", false);
    EXPECT_EQ(Scores(*h), std::vector<int>{500});
    // With saving disabled, skipping the write is not a failure, so the answer is true; the byte
    // comparison below shows that the file was left alone.
    EXPECT_TRUE(h->RecordScore(900, true, "", nullptr));
    EXPECT_EQ(qztest::ReadWholeFile(FilePath().string()), before);
}

TEST_F(HiscoresTest, AFailedSaveKeepsTheOldFileAndTheTablesAndSaysSo) {
    std::unique_ptr<TQzHiscores> h = Make();
    h->RecordScore(100, true, "", nullptr);
    std::string before = qztest::ReadWholeFile(FilePath().string());

    // A file too large for the process's limit.
    struct sigaction ignore = {}, oldAction = {};
    // By default SIGXFSZ ends the process when a write passes the file size limit. Ignored, the
    // write fails with an error instead, which is what the service has to handle.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &oldAction);
    struct rlimit saved, limit;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    limit = saved;
    // Room for the debug line (standard error is captured to a file) but not for the file.
    limit.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Starts as true, so the false expected later must have come from RecordScore.
    bool saved200 = true;
    std::string log = Logged([&] { saved200 = h->RecordScore(200, true, "", nullptr); });
    // The limit and the signal action go back before the checks, so neither gets in the way of the
    // test's own output and files.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &oldAction, nullptr);
    EXPECT_FALSE(saved200);
    EXPECT_NE(log.find("not saved"), std::string::npos) << log;
    EXPECT_EQ(qztest::ReadWholeFile(FilePath().string()), before);
    EXPECT_EQ(Scores(*h), std::vector<int>{200});  // memory keeps the new score

    // A regular file where the user folder should be.
    std::filesystem::path user = UserDir();
    std::filesystem::path moved = user.string() + ".moved";
    // With the folder renamed and a plain file under its name, no path below it can be opened for
    // writing.
    std::filesystem::rename(user, moved);
    { std::ofstream(user.string()) << "not a folder"; }
    bool saved300 = true;
    log = Logged([&] { saved300 = h->RecordScore(300, true, "", nullptr); });
    // The plain file must go first, as a folder cannot be renamed onto it. The old hiscore file is
    // then back at its usual path for the comparison.
    std::filesystem::remove(user);
    std::filesystem::rename(moved, user);
    EXPECT_FALSE(saved300);
    EXPECT_NE(log.find("could not be saved"), std::string::npos) << log;
    EXPECT_EQ(qztest::ReadWholeFile(FilePath().string()), before);

    // Once saving works again the tables in memory reach the file.
    EXPECT_TRUE(h->RecordScore(50, true, "", nullptr));
    // The 50 just recorded lost to the 300 in memory, yet the call saved the tables all the same.
    // That is how the 300, whose own save had failed, is found by the new service.
    h = Make();
    EXPECT_EQ(Scores(*h), std::vector<int>{300});
}

TEST_F(HiscoresTest, AFileThatCannotBeReadIsKeptAsideOnceByTheNextSave) {
    { Make()->RecordScore(500, true, "", nullptr); }
    std::string good = qztest::ReadWholeFile(FilePath().string());
    std::filesystem::path kept = UserDir() / "hiscore.dat.damaged";
    // Two copies damaged at different bytes, so the check on the kept file can tell which of them
    // it holds.
    std::string first = good, second = good;
    first[5] ^= 0x01;
    second[9] ^= 0x10;
    for (std::string const& damaged : {first, second}) {
        { std::ofstream(FilePath(), std::ios::binary | std::ios::trunc) << damaged; }
        std::unique_ptr<TQzHiscores> h = Make();
        EXPECT_EQ(h->GetScoreCount(true), 0);
        // Reading changes nothing on disk.
        EXPECT_EQ(qztest::ReadWholeFile(FilePath().string()), damaged);
        // The first save after an unreadable load puts the damaged file aside before writing the
        // new one.
        std::string log = Logged([&] { h->RecordScore(70, true, "", nullptr); });
        EXPECT_NE(log.find("kept as user:hiscore.dat.damaged"), std::string::npos) << log;
        // The older kept file is replaced by the newer damaged one.
        EXPECT_EQ(qztest::ReadWholeFile(kept.string()), damaged);
        // The file on disk is now the service's own, so a second save keeps nothing aside and the
        // damaged copy stays as it was.
        log = Logged([&] { h->RecordScore(80, true, "", nullptr); });
        EXPECT_EQ(log.find("kept as"), std::string::npos) << log;
        EXPECT_EQ(qztest::ReadWholeFile(kept.string()), damaged);
        h = Make();
        EXPECT_EQ(Scores(*h), std::vector<int>{80});
    }
    // A readable file is never put aside, and an empty one holds nothing to keep.
    std::filesystem::remove(kept);
    Make()->RecordScore(90, true, "", nullptr);
    { std::ofstream(FilePath(), std::ios::binary | std::ios::trunc); }
    Make()->RecordScore(95, true, "", nullptr);
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST_F(HiscoresTest, AFileLargerThanFullTablesIsRefusedUnreadAndTablesKeepTheirRowLimit) {
    // More bytes than the tables can need: refused before it is read or deciphered.
    std::string big(size_t(TQzHiscores::kMaxFileBytes) + 1, '\0');
    // A fixed formula fills the buffer, so each run writes the same bytes.
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = char((i * 2654435761u) >> 13);
    }
    { std::ofstream(FilePath(), std::ios::binary | std::ios::trunc) << big; }
    std::unique_ptr<TQzHiscores> h;
    std::string log = Logged([&] { h = Make(); });
    EXPECT_NE(log.find("is 8388609 bytes, more than 8388608"), std::string::npos) << log;
    EXPECT_EQ(h->GetScoreCount(true), 0);
    h->RecordScore(10, true, "", nullptr);
    // The refused file is treated like a damaged one: the next save keeps it aside at its full
    // size.
    EXPECT_EQ(std::filesystem::file_size(UserDir() / "hiscore.dat.damaged"), big.size());

    // A table of 2000 rows, as no run of the game writes it: the first 500 are kept.
    TQzHiscoreRow* rows = new TQzHiscoreRow[2000];
    for (int i = 0; i < 2000; ++i) {
        rows[i].mScore = 2000 - i;
        rows[i].mRank = i + 1;
        rows[i].mName = "P";
    }
    Table(*h)->AdoptRows(rows, 2000);
    // Saving writes all 2000 rows; the row limit is applied when the file is loaded.
    ASSERT_TRUE(h->SavePreferences());
    log = Logged([&] { h = Make(); });
    EXPECT_NE(log.find("table game_career has 2000 rows; the first 500 are kept"),
              std::string::npos)
        << log;
    std::vector<int> scores = Scores(*h);
    ASSERT_EQ(scores.size(), 500u);
    EXPECT_EQ(scores.front(), 2000);
    // Rows 0 to 499 are kept, and row 499 holds 2000 - 499 = 1501.
    EXPECT_EQ(scores.back(), 1501);

    // Within the bytes but beyond the elements a file of written rows can hold.
    rows = new TQzHiscoreRow[100001];
    Table(*h)->AdoptRows(rows, 100001);
    ASSERT_TRUE(h->SavePreferences());
    ASSERT_LE(std::filesystem::file_size(FilePath()), uintmax_t(TQzHiscores::kMaxFileBytes));
    log = Logged([&] { h = Make(); });
    EXPECT_NE(log.find("tags, more than 200000"), std::string::npos) << log;
    // Too many tags refuse the whole file, whereas too many rows only shorten the table.
    EXPECT_EQ(h->GetScoreCount(true), 0);
}

}  // namespace
