// Damaged stores and failed saves: the profile keeps working on what it has, and nothing a
// player did is lost once saving works again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "profile_fixture.h"
#include "qz_version.h"
#include "support/test_support.h"

namespace {

using qztest::ProfileTest;

class FailureTest : public ProfileTest {
protected:
    std::filesystem::path UserDir() { return S(TFile::mUserDir); }
    std::filesystem::path PrefsPath() { return UserDir() / "prefs.dat"; }

    std::string Logged(std::function<void()> const& steps) {
        testing::internal::CaptureStderr();
        steps();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(FailureTest, ACutStoreKeepsWhatItRead) {
    TSettings* s = Create();
    s->CreateNewUser("Ann");
    s->RecordLevelScore("first", 0, 500, false);
    s->CreateNewUser("Bob");
    s->CreateNewUser("Cat");
    TSettings::DeleteSettings();
    std::string whole = qztest::ReadWholeFile(PrefsPath());
    ASSERT_GT(whole.size(), 200u);

    // Cut in the middle, then damaged in place: each start keeps a prefix of the players.
    for (size_t length : {whole.size() * 2 / 3, whole.size() / 3, size_t(5), size_t(0)}) {
        {
            std::ofstream out(PrefsPath(), std::ios::binary | std::ios::trunc);
            out.write(whole.data(), static_cast<std::streamsize>(length));
        }
        std::string log = Logged([&] { s = Create(); });
        EXPECT_LE(s->GetNumUsers(), 3) << length;
        EXPECT_GE(s->GetCurrentUser(), s->GetNumUsers() > 0 ? 0 : -1);
        // Whatever was read, every question answers and a new player can be made.
        s->GetNumUnlockedLevels("first");
        s->GetLevelScore("first", 0);
        s->GetGlobalStrSetting("x", "");
        s->CreateNewUser("New");
        EXPECT_EQ(S(s->GetCurrentUserName()), "New");
        TSettings::DeleteSettings();
    }
    // Damage in the last player's last record: the players before it are whole, and the
    // last one, though it lacks its "version" (read last), stays.
    std::string damaged = whole;
    for (size_t i = whole.size() - 16; i < whole.size(); ++i) {
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    }
    {
        std::ofstream out(PrefsPath(), std::ios::binary | std::ios::trunc);
        out << damaged;
    }
    std::string log = Logged([&] { s = Create(); });
    EXPECT_NE(log.find("damaged"), std::string::npos) << log;
    ASSERT_EQ(s->GetNumUsers(), 3);
    EXPECT_EQ(S(s->GetIndexedUserName(0)), "Ann");
    EXPECT_EQ(S(s->GetIndexedUserName(1)), "Bob");
    EXPECT_EQ(S(s->GetIndexedUserName(2)), "Cat");
    s->SetCurrentUser(0, true);
    EXPECT_EQ(s->GetLevelScore("first", 0), 500);
}

TEST_F(FailureTest, AStoreCutBeforeTheLastPlayersVersionKeepsThatPlayerAndTheirScores) {
    TSettings* s = Create();
    s->CreateNewUser("Ann");
    s->CreateNewUser("Bob");
    s->RecordLevelScore("first", 0, 700, false);
    s->RecordLevelScore("first", 1, 650, true);
    TSettings::DeleteSettings();
    std::string whole = qztest::ReadWholeFile(PrefsPath());

    // Chunks are a 4-byte tag and a 4-byte little-endian length; the file ends with the last
    // player's records, "version" sorting last among them.
    size_t at = 0;
    size_t lastChunk = 0;
    while (at + 8 <= whole.size()) {
        unsigned char const* p = reinterpret_cast<unsigned char const*>(whole.data() + at + 4);
        size_t length = p[0] | (p[1] << 8) | (p[2] << 16) | (size_t(p[3]) << 24);
        lastChunk = at;
        at += 8 + length;
    }
    ASSERT_EQ(at, whole.size());
    {
        std::ofstream out(PrefsPath(), std::ios::binary | std::ios::trunc);
        out.write(whole.data(), static_cast<std::streamsize>(lastChunk + 5));
    }
    ASSERT_EQ(OnDisk("version", 1), "<none>");
    ASSERT_EQ(OnDisk("name", 1), "Bob");

    std::string log = Logged([&] { s = Create(); });
    EXPECT_NE(log.find("Player Bob lost its version"), std::string::npos) << log;
    ASSERT_EQ(s->GetNumUsers(), 2);
    EXPECT_EQ(S(s->GetIndexedUserName(1)), "Bob");
    EXPECT_EQ(S(s->GetCurrentUserName()), "Bob");
    EXPECT_EQ(s->GetLevelScore("first", 0), 700);
    EXPECT_EQ(s->GetLevelScore("first", 1), 650);
    // The next start finds this build's version on the player.
    s = Restart();
    EXPECT_EQ(OnDisk("version", 1), QZ_VERSION);
    ASSERT_EQ(s->GetNumUsers(), 2);
    EXPECT_EQ(S(s->GetCurrentUserName()), "Bob");
    EXPECT_EQ(s->GetLevelScore("first", 1), 650);
}

TEST_F(FailureTest, ADamagedStoreIsKeptBesideTheNewOneOnce) {
    TSettings* s = Create();
    s->CreateNewUser("Ann");
    s->RecordLevelScore("first", 0, 500, false);
    s->CreateNewUser("Bob");
    TSettings::DeleteSettings();
    std::string whole = qztest::ReadWholeFile(PrefsPath());
    std::filesystem::path kept = UserDir() / "prefs.dat.damaged";

    std::string tail = whole;
    for (size_t i = whole.size() - 16; i < whole.size(); ++i) {
        tail[i] = static_cast<char>(tail[i] ^ 0x5A);
    }
    struct TCase {
        char const* what;
        std::string bytes;
        unsigned users;  // read from it
    } const cases[] = {
        {"damaged in its last record", tail, 2},
        {"not a store at all", "these are not the preferences", 0},
    };
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(PrefsPath(), std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        std::string log = Logged([&] { s = Create(); });
        EXPECT_EQ(unsigned(s->GetNumUsers()), c.users);
        log += Logged([&] { s->CreateNewUser("Cat"); });
        EXPECT_NE(log.find("kept as user:prefs.dat.damaged"), std::string::npos) << log;
        // The older kept file is replaced; the new store holds what was read and the new
        // player.
        EXPECT_EQ(qztest::ReadWholeFile(kept), c.bytes);
        EXPECT_EQ(UsersOnDisk(), c.users + 1);
        log = Logged([&] { s->CreateNewUser("Dan"); });
        EXPECT_EQ(log.find("kept as"), std::string::npos) << log;
        EXPECT_EQ(qztest::ReadWholeFile(kept), c.bytes);
        TSettings::DeleteSettings();
    }
    // A store that reads whole puts nothing aside.
    std::filesystem::remove(kept);
    s = Create();
    s->CreateNewUser("Eve");
    TSettings::DeleteSettings();
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST_F(FailureTest, AFileWhereTheUserFolderShouldBe) {
    TSettings* s = Create();
    s->CreateNewUser("Ann");
    std::filesystem::path user = UserDir();
    std::filesystem::path moved = user.string() + ".away";
    std::filesystem::rename(user, moved);
    { std::ofstream(user) << "in the way"; }

    std::string log = Logged([&] {
        s->RecordLevelScore("first", 2, 70, true);
        s->EnterUnlockable("story");
        s->SetGlobalStrSetting("colour", "blue");
        s->CreateNewUser("Bob");
    });
    EXPECT_NE(log, "");  // each failed save says so
    // Everything is still there in memory.
    EXPECT_EQ(S(s->GetCurrentUserName()), "Bob");
    s->SetCurrentUser(0, false);
    EXPECT_EQ(s->GetLevelScore("first", 2), 70);
    EXPECT_TRUE(s->GotExpert("first", 2));
    EXPECT_EQ(S(s->GetGlobalStrSetting("colour", "")), "blue");

    // The next save that works writes it all.
    std::filesystem::remove(user);
    std::filesystem::rename(moved, user);
    s->SaveSettings();
    EXPECT_EQ(UsersOnDisk(), 2u);
    s = Restart();
    EXPECT_EQ(s->GetNumUsers(), 2);
    EXPECT_EQ(S(s->GetCurrentUserName()), "Ann");
    EXPECT_EQ(s->GetLevelScore("first", 2), 70);
    EXPECT_TRUE(s->EnteredUnlockable("story"));
    EXPECT_EQ(S(s->GetGlobalStrSetting("colour", "")), "blue");
}

TEST_F(FailureTest, AFullDiskKeepsTheOldFileAndTheValues) {
    TSettings* s = Create();
    s->CreateNewUser("Ann");
    std::string before = qztest::ReadWholeFile(PrefsPath());

    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    struct rlimit limit, saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    limit.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string log = Logged([&] {
        s->RecordLevelScore("first", 0, 900, false);
        s->ChangeCurrentUserName("Annie");
    });
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_NE(log, "");
    EXPECT_EQ(qztest::ReadWholeFile(PrefsPath()), before);  // the old file stays whole
    EXPECT_EQ(S(s->GetCurrentUserName()), "Annie");
    s = Restart();  // the final save of the shutdown works again
    EXPECT_EQ(S(s->GetCurrentUserName()), "Annie");
    EXPECT_EQ(s->GetLevelScore("first", 0), 900);
}

}  // namespace
