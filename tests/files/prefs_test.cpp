// The preferences store on real files in a scratch user folder.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/xml_node.h"
#include "prefs_fixture.h"

namespace {

using Prefs = PrefsTest;
using testing::HasSubstr;

// Takes the length explicitly to keep NULs, or to include the closing one: Bytes("unknown", 8) is
// seven letters and their NUL.
std::string Bytes(char const* text, size_t n) { return std::string(text, n); }

// Asks for the size first, then reads into a buffer of just that size, for which GetBinary answers
// 0. Without bytes to fetch, the answer itself is returned in brackets, such as "<-1>" for a
// missing key, so a failed comparison shows it.
std::string GetBinary(TPrefs& prefs, char const* key, int user) {
    int size = prefs.GetBinary(key, nullptr, 0, user);
    if (size <= 0) {
        return "<" + std::to_string(size) + ">";
    }
    std::vector<char> buffer(static_cast<size_t>(size));
    EXPECT_EQ(prefs.GetBinary(key, buffer.data(), static_cast<unsigned>(size), user), 0);
    return std::string(buffer.data(), buffer.size());
}

TEST_F(Prefs, EmptyStoreAnswersDefaultsAndSavesItsInstallKey) {
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetNumUsers(), 0u);
    EXPECT_STREQ(prefs.GetStr("name", "nobody", -1).c_str(), "nobody");
    EXPECT_STREQ(prefs.GetStr("name", "nobody", 0).c_str(), "nobody");
    EXPECT_EQ(prefs.GetInt("level", 7, 0), 7);
    // The store has no slots yet, not even the global one. That answers 0, whereas a key missing
    // from an existing slot answers -1.
    EXPECT_EQ(prefs.GetBinary("level", nullptr, 0, -1), 0);

    ASSERT_TRUE(prefs.SavePrefs());
    auto chunks = Chunks();
    // One install key stands at the head of the file and names the current group; the second opens
    // the group itself, which has no slots.
    ASSERT_EQ(chunks.size(), 2u);
    for (auto const& chunk : chunks) {
        EXPECT_EQ(chunk.tag, "IKEY");
        // Padding adds at least one byte, so 8 plain bytes grow to 16.
        EXPECT_EQ(chunk.length, 16u);
        EXPECT_EQ(chunk.payload, Bytes("unknown", 8));
    }
}

TEST_F(Prefs, SettersGrowTheSlotsTheGettersRead) {
    TPrefs prefs(false);
    prefs.SetStr("name", "Ann", 0, false);
    // The count covers users alone; the global slot is not part of it.
    EXPECT_EQ(prefs.GetNumUsers(), 1u);
    EXPECT_STREQ(prefs.GetStr("name", "-", 0).c_str(), "Ann");
    EXPECT_STREQ(prefs.GetStr("name", "-", 1).c_str(), "-");
    // User 0's value does not show through in the global slot, and -2, which is no slot, answers
    // the default too.
    EXPECT_STREQ(prefs.GetStr("name", "-", -1).c_str(), "-");
    EXPECT_STREQ(prefs.GetStr("name", "-", -2).c_str(), "-");

    prefs.SetInt("score", -5, 0, false);
    prefs.SetStr("word", "abc", 0, false);
    EXPECT_EQ(prefs.GetInt("score", 9, 0), -5);
    // The default is for missing keys. A value that is present but no number reads as 0.
    EXPECT_EQ(prefs.GetInt("word", 9, 0), 0);
    EXPECT_EQ(prefs.GetInt("missing", 9, 0), 9);
    // Integers are stored as their text.
    EXPECT_STREQ(prefs.GetStr("score", "", 0).c_str(), "-5");

    // A binary value reads as text up to its first NUL.
    prefs.SetBinary("blob", "ab\0cd", 5, -1, false);
    EXPECT_STREQ(prefs.GetStr("blob", "", -1).c_str(), "ab");
}

// GetBinary answers in three ways: the size if the buffer is missing or too small, 0 once the
// bytes are copied, and -1 for a key the slot does not have.
TEST_F(Prefs, GetBinaryAnswersSizesAndCopiesOnlyWhenItFits) {
    TPrefs prefs(false);
    char const stored[] = {1, 0, 2, 0, 3};
    prefs.SetBinary("blob", stored, sizeof stored, 0, false);

    EXPECT_EQ(prefs.GetBinary("blob", nullptr, 0, 0), 5);
    char small[4] = {9, 9, 9, 9};
    EXPECT_EQ(prefs.GetBinary("blob", small, sizeof small, 0), 5);
    // A buffer one byte too short is left as it was, not filled in part.
    EXPECT_EQ(std::string(small, 4), std::string(4, '\x09'));
    char exact[5] = {};
    EXPECT_EQ(prefs.GetBinary("blob", exact, sizeof exact, 0), 0);
    EXPECT_EQ(std::string(exact, 5), std::string(stored, 5));

    EXPECT_EQ(prefs.GetBinary("missing", exact, sizeof exact, 0), -1);
    // User 1 does not exist, which answers 0 like an empty value, not -1.
    EXPECT_EQ(prefs.GetBinary("blob", exact, sizeof exact, 1), 0);
}

TEST_F(Prefs, FileHoldsTaggedChunksInOrder) {
    TPlatform::SetConfig("installkey", "shop");
    TPrefs prefs(true);
    // A record of exactly 8 bytes: count, "a", NUL and the four bytes of "xyz" with its NUL.
    prefs.SetStr("a", "xyz", -1, false);
    // Count, "b", NUL and two bytes make 6, which pads to 8.
    prefs.SetBinary("b", "\0\1", 2, 0, false);
    prefs.SetStr("c", "", 0, false);
    ASSERT_TRUE(prefs.SavePrefs());

    auto chunks = Chunks();
    ASSERT_EQ(chunks.size(), 7u);
    // The head's install key, the group's install key, then each slot followed by its records: the
    // global slot with "a", user 0 with "b" and "c".
    std::string const tags[] = {"IKEY", "IKEY", "USER", "KVPR", "USER", "KVPR", "KVPR"};
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].tag, tags[i]) << i;
    }
    EXPECT_EQ(chunks[0].payload, Bytes("shop", 5));
    EXPECT_EQ(chunks[1].payload, Bytes("shop", 5));
    // User chunks are not enciphered, so there is no padding.
    EXPECT_EQ(chunks[2].length, 2u);
    EXPECT_EQ(chunks[2].payload, U16(0));
    // The record is already 8 bytes long, and padding adds a whole block.
    EXPECT_EQ(chunks[3].length, 16u);
    EXPECT_EQ(chunks[3].payload, Record("a", Bytes("xyz", 4)));
    EXPECT_EQ(chunks[4].payload, U16(1));
    EXPECT_EQ(chunks[5].length, 8u);
    EXPECT_EQ(chunks[5].payload, Record("b", Bytes("\0\1", 2)));
    // An empty string is stored as its NUL, so the value is one byte and not none.
    EXPECT_EQ(chunks[6].payload, Record("c", Bytes("", 1)));
}

TEST_F(Prefs, SavedGroupsReadBackWhole) {
    std::string const withNuls = Bytes("\0a\0\xff", 4);
    {
        // Each store lives in its own block, so the next one can learn its values from the file
        // alone.
        TPlatform::SetConfig("installkey", "ShopOne");
        TPrefs prefs(true);
        prefs.SetInt("volume", 80, -1, false);
        prefs.SetStr("name", "Ann", 0, false);
        prefs.SetBinary("progress", withNuls.data(), 4, 0, false);
        // No data and size 0 still creates the key. After loading it answers 0, where a key that
        // was not set answers -1.
        prefs.SetBinary("none", nullptr, 0, 0, false);
        prefs.SetStr("name", "Bob", 1, false);
        // The last argument asks for a save, which writes the whole store, including the values
        // set above without one.
        prefs.SetStr("empty", "", 1, true);
    }
    {
        TPlatform::SetConfig("installkey", "shoptwo");
        TPrefs prefs(true);
        // The other group's users are not visible here, but the save below has to carry that group
        // along in the file.
        EXPECT_EQ(prefs.GetNumUsers(), 0u);
        prefs.SetStr("name", "Cy", 0, true);
    }
    // A third spelling of the first key. Install keys are compared and stored in lower case, so it
    // finds the group of "ShopOne".
    TPlatform::SetConfig("installkey", "SHOPONE");
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetNumUsers(), 2u);
    EXPECT_EQ(prefs.GetInt("volume", 0, -1), 80);
    EXPECT_STREQ(prefs.GetStr("name", "", 0).c_str(), "Ann");
    EXPECT_EQ(GetBinary(prefs, "progress", 0), withNuls);
    EXPECT_EQ(prefs.GetBinary("none", nullptr, 0, 0), 0);
    EXPECT_EQ(prefs.GetBinary("missing", nullptr, 0, 0), -1);
    EXPECT_STREQ(prefs.GetStr("name", "", 1).c_str(), "Bob");
    EXPECT_STREQ(prefs.GetStr("empty", "-", 1).c_str(), "");

    // Both groups, in key order, follow the current key.
    std::vector<std::string> keys;
    for (auto const& chunk : Chunks()) {
        if (chunk.tag == "IKEY") {
            keys.push_back(chunk.payload);
        }
    }
    // The head names shoptwo, which saved last. The groups follow in sorted order, shopone before
    // shoptwo.
    EXPECT_EQ(keys, (std::vector<std::string>{Bytes("shoptwo", 8), Bytes("shopone", 8),
                                              Bytes("shoptwo", 8)}));
}

TEST_F(Prefs, InstallFileChoosesTheGroup) {
    {
        TPlatform::SetConfig("installkey", "Alpha");
        TPrefs prefs(true);
        prefs.SetStr("name", "Ann", 0, true);
    }
    {
        TPlatform::SetConfig("installkey", "beta");
        TPrefs prefs(true);
        prefs.SetStr("name", "Bob", 0, true);
    }
    // The file now begins with "beta". An empty install file takes the key from there.
    TPlatform::SetConfig("installkey", "alpha");
    // Empty content and no file at all mean different things: without the file, the configured
    // "alpha" would choose the group.
    WriteInstallFile("");
    {
        // Saving is off, so the head of the file keeps naming beta for the next step.
        TPrefs prefs(false);
        EXPECT_STREQ(prefs.GetStr("name", "", 0).c_str(), "Bob");
    }
    // A named install key wins over the configured one, lower-cased, with or without a file.
    WriteInstallFile("ALPHA");
    {
        TPrefs prefs(false);
        EXPECT_STREQ(prefs.GetStr("name", "", 0).c_str(), "Ann");
    }
    // Removes the two groups, so the first chunk below can come from the new store alone.
    std::filesystem::remove(PrefsPath());
    WriteInstallFile("GammaShop");
    {
        TPrefs prefs(true);
        prefs.SetStr("name", "Cy", 0, true);
    }
    // The name came from the install file, although "alpha" is still configured: nine letters in
    // lower case and the NUL.
    EXPECT_EQ(Chunks().front().payload, Bytes("gammashop", 10));
}

TEST_F(Prefs, DeletingAUserMovesTheLaterOnesDown) {
    TPrefs prefs(false);
    prefs.SetStr("global", "g", -1, false);
    prefs.SetStr("name", "Ann", 0, false);
    prefs.SetStr("name", "Bob", 1, false);
    prefs.SetStr("only", "bob's", 1, false);

    // The users are 0 and 1, so index 2 names nobody and nothing changes.
    prefs.DeleteUser(2);
    EXPECT_EQ(prefs.GetNumUsers(), 2u);
    // Bob moves from 1 to 0 with all his keys, including the one Ann did not have.
    prefs.DeleteUser(0);
    EXPECT_EQ(prefs.GetNumUsers(), 1u);
    EXPECT_STREQ(prefs.GetStr("name", "", 0).c_str(), "Bob");
    EXPECT_STREQ(prefs.GetStr("only", "", 0).c_str(), "bob's");
    // Valid before the deletion, this index is now one past the last user.
    prefs.DeleteUser(1);
    EXPECT_EQ(prefs.GetNumUsers(), 1u);
    prefs.DeleteUser(0);
    EXPECT_EQ(prefs.GetNumUsers(), 0u);
    // Deleting the last user leaves the global slot alone.
    EXPECT_STREQ(prefs.GetStr("global", "", -1).c_str(), "g");
}

TEST_F(Prefs, SettersRefuseWhatCouldNotBeReadBack) {
    TPrefs prefs(true);
    // One byte more than a key may have.
    std::string const longKey(TPrefs::kMaxKeyLength + 1, 'k');
    // The largest value whose record still pads to the chunk limit, under the key "big".
    unsigned const largest = TPrefs::kMaxChunkLength - 1 - 2 - 4;
    // One byte more than the largest value, for the refused case. The record adds 2 bytes of count
    // and 4 for "big" with its NUL, which leaves room for the one byte of padding that is always
    // needed.
    std::vector<char> big(largest + 1, 'v');

    // Each case breaks one limit and keeps to the others, so the refusal has a single cause.
    struct {
        char const* what;
        std::string key;
        unsigned size;
        int user;
    } const refused[] = {
        {"user below the global slot", "name", 1, -2},
        {"user beyond the last slot", "name", 1, static_cast<int>(TPrefs::kMaxSlot)},
        {"key too long", longKey, 1, 0},
        {"value too long", "big", largest + 1, 0},
    };
    for (auto const& c : refused) {
        testing::internal::CaptureStderr();
        prefs.SetBinary(c.key.c_str(), big.data(), c.size, c.user, false);
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("not stored")) << c.what;
        // The check has to come before the slots grow; a refused value must not leave an empty
        // user behind.
        EXPECT_EQ(prefs.GetNumUsers(), 0u) << c.what;
    }

    // The limits themselves are kept and read back.
    int const lastUser = static_cast<int>(TPrefs::kMaxSlot) - 1;
    // Users are counted from 0 and slots from the global one, so the last user is kMaxSlot - 1.
    // Setting only that user creates the ones before it.
    prefs.SetStr("name", "Last", lastUser, false);
    prefs.SetBinary("big", big.data(), largest, 0, false);
    ASSERT_TRUE(prefs.SavePrefs());
    TPrefs again(false);
    // The empty users in between survive the save, or the last one would come back under a lower
    // index.
    EXPECT_EQ(again.GetNumUsers(), TPrefs::kMaxSlot);
    EXPECT_STREQ(again.GetStr("name", "", lastUser).c_str(), "Last");
    EXPECT_EQ(again.GetBinary("big", nullptr, 0, 0), static_cast<int>(largest));
}

TEST_F(Prefs, SavingDisabledWritesNothing) {
    TPrefs prefs(false);
    prefs.SetStr("name", "Ann", 0, true);
    // With saving off, a save counts as done although nothing is written.
    EXPECT_TRUE(prefs.SavePrefs());
    EXPECT_FALSE(PrefsExist());
}

TEST_F(Prefs, HeldSavesWaitAndTheReleaseSavesEachWaitingStoreOnce) {
    // The hold is static and applies to all stores, so it has to be released before the test ends,
    // or later tests in the process would wait too.
    TPrefs::HoldSaves(true);
    {
        // A store gone before the release is not saved.
        TPrefs gone(true);
        gone.SetStr("name", "Gone", 0, true);
    }
    TPrefs prefs(true);
    prefs.SetStr("name", "Ann", 0, true);
    prefs.SetInt("level", 3, 0, true);
    // A held save reports success; the file appears at the release.
    EXPECT_TRUE(prefs.SavePrefs());
    EXPECT_FALSE(PrefsExist());
    TPrefs::HoldSaves(false);
    ASSERT_TRUE(PrefsExist());
    // A second store reads the file, so the values cannot come from the first one's memory.
    TPrefs again(true);
    EXPECT_STREQ(again.GetStr("name", "", 0).c_str(), "Ann");
    EXPECT_EQ(again.GetInt("level", 0, 0), 3);

    // Released, saves are written at once again.
    prefs.SetStr("name", "Bob", 0, true);
    // There was no release after this change, so finding Bob in the file shows that the setter
    // wrote it.
    TPrefs after(true);
    EXPECT_STREQ(after.GetStr("name", "", 0).c_str(), "Bob");
}

TEST_F(Prefs, ASaveOfWhatTheFileHoldsLeavesTheFileAlone) {
    // A save replaces the file by a new one; a second name linked to the file sees whether
    // that happened (inode numbers are reused at once).
    std::string link = mRoot.Join("home/user/seen");
    auto hold = [&] {
        // The old link goes first, since creating one over an existing name fails. From then on
        // the link stands for the file as it is now.
        std::filesystem::remove(link);
        std::filesystem::create_hard_link(PrefsPath(), link);
    };
    // True as long as both names lead to the same file. Replacing prefs.dat leaves the link on the
    // old one, even if the bytes are equal.
    auto untouched = [&] { return std::filesystem::equivalent(PrefsPath(), link); };

    TPrefs prefs(true);
    prefs.SetStr("name", "Ann", 0, true);
    std::string saved = ReadPrefs();
    hold();
    EXPECT_TRUE(prefs.SavePrefs());
    // Setting the value it already has, with a save, leaves the file in place too.
    prefs.SetStr("name", "Ann", 0, true);
    EXPECT_TRUE(untouched());

    prefs.SetStr("name", "Bob", 0, true);
    EXPECT_FALSE(untouched());
    EXPECT_NE(ReadPrefs(), saved);
    saved = ReadPrefs();

    // Changed, cut short or grown outside the game, or removed, the file is written again.
    std::string changed = saved;
    // Flips one bit and keeps the length, so comparing sizes would not notice it.
    changed[changed.size() - 1] ^= 0x40;
    // The same length, one byte less, one byte more.
    std::string const outside[] = {changed, saved.substr(0, saved.size() - 1), saved + "x"};
    for (std::string const& bytes : outside) {
        WritePrefs(bytes);
        hold();
        EXPECT_TRUE(prefs.SavePrefs());
        EXPECT_FALSE(untouched());
        // The store still holds its values in memory, so the save brings back the same bytes.
        EXPECT_EQ(ReadPrefs(), saved);
    }
    std::filesystem::remove(PrefsPath());
    EXPECT_TRUE(prefs.SavePrefs());
    EXPECT_EQ(ReadPrefs(), saved);
}

TEST_F(Prefs, StartingRemovesTheFilesOfSavesCutShortAndKeepsThePreferences) {
    {
        TPrefs prefs(true);
        prefs.SetStr("name", "Ann", 0, true);
    }
    std::string saved = ReadPrefs();
    // A save killed between its writing and its rename leaves its temporary file behind.
    mRoot.WriteFile("home/user/prefs.dat.k3Xq9Z", saved);
    // Shares the start of its name with the unfinished save, so removing by that start alone would
    // take it too.
    mRoot.WriteFile("home/user/prefs.dat.old", "kept");
    {
        // A store that never saves leaves them.
        TPrefs readOnly(false);
    }
    EXPECT_TRUE(std::filesystem::exists(PrefsPath() + ".k3Xq9Z"));
    testing::internal::CaptureStderr();
    // Construction alone does the removal, as saving is on; no save is asked for.
    TPrefs prefs(true);
    std::string debug = testing::internal::GetCapturedStderr();
    EXPECT_THAT(debug, HasSubstr("removed 1 unfinished earlier saves"));
    EXPECT_FALSE(std::filesystem::exists(PrefsPath() + ".k3Xq9Z"));
    EXPECT_TRUE(std::filesystem::exists(PrefsPath() + ".old"));
    EXPECT_STREQ(prefs.GetStr("name", "", 0).c_str(), "Ann");
    // The leftover is dropped and not taken over, and the real file keeps its bytes.
    EXPECT_EQ(ReadPrefs(), saved);
}

TEST_F(Prefs, MissingEncryptionKeyIsReportedAndTheStoreStillWorks) {
    TPlatform::SetConfig("encryptionkey", "");
    testing::internal::CaptureStderr();
    {
        // The block ends the first store, so the one below depends on what was saved.
        TPrefs prefs(true);
        prefs.SetStr("name", "Ann", 0, true);
    }
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("ERROR: No encryption key set before TPrefs construction!"));
    // The second store is built under the same setting. Its output is caught to keep the test log
    // quiet and is not checked.
    testing::internal::CaptureStderr();
    TPrefs prefs(false);
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(prefs.GetStr("name", "", 0).c_str(), "Ann");
}

// ---- damaged files ----

// A good file of three users, and what it holds.
class DamagedPrefs : public PrefsTest {
protected:
    // Writes twelve chunks: two install keys, the global slot without records, then for each of
    // three users a user chunk and two records. Each value contains its user's number, so Load can
    // tell if one ends up with the wrong user.
    void SetUp() override {
        PrefsTest::SetUp();
        TPrefs prefs(true);
        for (int user = 0; user < 3; ++user) {
            prefs.SetStr("name", ("player" + std::to_string(user)).c_str(), user, false);
            prefs.SetInt("level", 10 + user, user, false);
        }
        ASSERT_TRUE(prefs.SavePrefs());
        mGood = ReadPrefs();
    }

    // Loads the file, returning the debug output; *values counts the values read.
    std::string Load(int* values) {
        testing::internal::CaptureStderr();
        {
            // Saving is off, so loading a damaged file cannot replace it before the test has
            // looked at it.
            TPrefs prefs(false);
            *values = 0;
            // Counts what came through, at most two per user. An empty name and a level of -1 are
            // the defaults and mean the value was lost; whatever is there must be right.
            for (int user = 0; user < static_cast<int>(prefs.GetNumUsers()); ++user) {
                str name = prefs.GetStr("name", "", user);
                int level = prefs.GetInt("level", -1, user);
                if (name.length() != 0) {
                    EXPECT_EQ(name.c_str(), "player" + std::to_string(user));
                    ++*values;
                }
                if (level != -1) {
                    EXPECT_EQ(level, 10 + user);
                    ++*values;
                }
            }
        }
        // The block above has ended the store, so its output up to destruction is included.
        return testing::internal::GetCapturedStderr();
    }

    std::string mGood;
};

TEST_F(DamagedPrefs, TruncationKeepsEveryPlayerBeforeTheCut) {
    auto chunks = DecodeChunks(mGood, kTestKey);
    // Tries every length short of the whole file. The last chunk is therefore never complete, and
    // at most five of the six values are expected.
    for (size_t cut = 0; cut < mGood.size(); ++cut) {
        WritePrefs(mGood.substr(0, cut));
        int values;
        std::string debug = Load(&values);
        int complete = 0;
        // An empty file counts as a clean end, like a cut between two chunks.
        bool boundary = cut == 0;
        for (auto const& chunk : chunks) {
            // A record counts if its chunk ends at or before the cut; one that is cut open is lost
            // whole.
            if (chunk.end <= cut && chunk.tag == "KVPR") {
                ++complete;
            }
            boundary = boundary || chunk.end == cut;
        }
        EXPECT_EQ(values, complete) << "cut at " << cut;
        // After a cut between chunks the file looks like a shorter good one, so no message is
        // required there.
        if (!boundary) {
            EXPECT_THAT(debug, HasSubstr("prefs.dat")) << "cut at " << cut;
        }
    }
}

TEST_F(DamagedPrefs, DamagedChunkEndsReadingAndKeepsWhatCameBefore) {
    // The good file up to the end of user 0's records, then a damaged chunk, then user 1's
    // name, which must not be read.
    auto chunks = DecodeChunks(mGood, kTestKey);
    // These two checks pin the layout used below: chunk 3 opens user 0, and chunks 4 and 5 are
    // that user's records.
    ASSERT_EQ(chunks[3].payload, U16(1));
    ASSERT_EQ(chunks[5].tag, "KVPR");
    std::string const before = mGood.substr(0, chunks[5].end);
    // Slot 2 is user 1. If reading went on past the damage, this name would be counted as a third
    // value.
    std::string const after = UserChunk(2) + EncipheredChunk("KVPR", Record("name", "player1"));

    // Cipher text of 8 bytes whose last plain byte is out of range as a pad count.
    std::string const badPad = EncipheredChunk("KVPR", "ABCDEFG\x50").substr(0, 8 + 8);
    // Eight plain bytes encipher to two blocks, the second being padding. Keeping just the first
    // makes its last byte, 0x50 or 80, the pad count, which is more than a block of 8 holds. The
    // header is made anew so that the length matches.
    std::string badPadChunk = "KVPR" + U32(8) + badPad.substr(8);

    struct {
        char const* what;
        std::string chunk;
    } const cases[] = {
        {"length 0", "KVPR" + U32(0)},
        {"length above 4 MiB", "KVPR" + U32(TPrefs::kMaxChunkLength + 1) + std::string(64, 'x')},
        {"length past the end", "KVPR" + U32(64) + std::string(16, 'x')},
        {"user index above the limit", UserChunk(TPrefs::kMaxSlot + 1)},
        {"user payload of one byte", "USER" + U32(1) + "x"},
        {"unknown tag", EncipheredChunk("ZZZZ", Record("name", "x"))},
        {"padding out of range", badPadChunk},
        {"key count beyond the record", EncipheredChunk("KVPR", U16(200) + "name")},
        {"record of one byte", EncipheredChunk("KVPR", "n")},
    };
    // The cases damage one property each: the length, the slot index, the tag, the padding or the
    // record's inner count. The length of 64 really passes the end, since 16 bytes and the 34 of
    // the rest make 50.
    for (auto const& c : cases) {
        WritePrefs(before + c.chunk + after);
        int values;
        std::string debug = Load(&values);
        // User 0's name and level, read before the damage.
        EXPECT_EQ(values, 2) << c.what;
        EXPECT_THAT(debug, HasSubstr("damaged")) << c.what;
    }
    // The same file without damage reads on to the end.
    WritePrefs(before + after);
    int values;
    // The control: without a damaged chunk the rest is read in silence, so the stops above are due
    // to the damage and not to the way the file was joined.
    EXPECT_EQ(Load(&values), "");
    EXPECT_EQ(values, 3);
}

TEST_F(DamagedPrefs, FileNotBeginningWithAnInstallKeyLoadsNothing) {
    // A slot first, a record first, and a bare tag. In the last, the good file's own "IKEY" falls
    // where the length should be and reads as 0x59454B49, far above the limit.
    for (std::string const& start : {UserChunk(0), EncipheredChunk("KVPR", Record("a", "b")),
                                     std::string("IKEY")}) {
        WritePrefs(start + mGood);
        int values;
        EXPECT_THAT(Load(&values), HasSubstr("install key"));
        // Nothing is loaded, even though a whole good file follows the bad start.
        EXPECT_EQ(values, 0);
    }
}

// ---- failed saves ----

TEST_F(Prefs, SaveIntoAFolderThatCannotExistFails) {
    mRoot.WriteFile("blocked", "a regular file where the user folder should be");
    // The user folder's path leads to a regular file, so no file can be created below it.
    TFile::mUserDir = mRoot.Join("blocked").c_str();
    TPrefs prefs(true);
    prefs.SetStr("name", "Ann", 0, false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(prefs.SavePrefs());
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("not saved"));
    // A failed save must not map the preferences file, or later lookups would find a name with
    // nothing behind it.
    EXPECT_TRUE(TFile::mResourceMap.empty());
}

// Files of the process may grow no larger than a limit for as long as it lives.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &mOld);
        // Writing past the limit raises this signal; ignored, the write fails instead.
        mOldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mOld;
        // Lowers the soft limit alone. The hard limit stays, so the destructor may raise the soft
        // one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        // The limit goes back before the handler. The other way round, a write in between could
        // raise the signal with its old handling in place.
        setrlimit(RLIMIT_FSIZE, &mOld);
        signal(SIGXFSZ, mOldHandler);
    }

private:
    // What the process had before, for the destructor to put back.
    rlimit mOld;
    sighandler_t mOldHandler;
};

TEST_F(Prefs, FailedWriteKeepsThePreviousFile) {
    TPrefs prefs(true);
    prefs.SetStr("name", "Ann", 0, true);
    // The state that has to survive the failed save.
    std::string const good = ReadPrefs();

    // Well above the limit of 512 bytes set below, so the write is sure to fail.
    std::string const long_value(4096, 'x');
    prefs.SetStr("story", long_value.c_str(), 0, false);
    bool saved;
    std::string debug;
    {
        // The limit lasts for this block, so the checks after it run without it.
        TFileSizeLimit limit(512);
        // GoogleTest captures into a temporary file, which is under the limit as well, so the
        // message has to fit into 512 bytes.
        testing::internal::CaptureStderr();
        saved = prefs.SavePrefs();
        debug = testing::internal::GetCapturedStderr();
    }
    EXPECT_FALSE(saved);
    EXPECT_THAT(debug, HasSubstr("not saved"));
    EXPECT_EQ(ReadPrefs(), good);
    std::vector<std::string> left;
    // Looks through the folder for a temporary file left by the failed save. Directory order is
    // not defined, hence the sort before comparing.
    for (auto const& entry : std::filesystem::directory_iterator(mRoot.Join("home/user"))) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".keep", "prefs.dat"}));

    TPrefs again(false);
    EXPECT_STREQ(again.GetStr("name", "", 0).c_str(), "Ann");
    // The long value is not in the file, while the store in memory still has it.
    EXPECT_STREQ(again.GetStr("story", "-", 0).c_str(), "-");
    // Once writing works again the same store saves.
    EXPECT_TRUE(prefs.SavePrefs());
    TPrefs third(false);
    EXPECT_EQ(third.GetStr("story", "", 0).length(), long_value.size());
}

// ---- the older XML form ----

struct TOldInstall {
    char const* key;
    // One list of attributes per slot. The first is the global slot and the next is user 0, so an
    // install without global values needs an empty list in front.
    std::vector<std::vector<std::pair<char const*, char const*>>> slots;
};

// The document as the older writer made it: an unnamed root holding the installs.
std::string OldDocument(std::vector<TOldInstall> const& installs) {
    TXmlNode root;
    for (auto const& install : installs) {
        TXmlNode* node = root.CreateChild("install");
        node->SetAttribute("qzinstallkey", install.key);
        for (auto const& slot : install.slots) {
            // Slots carry no index; their order in the document is what identifies them, so empty
            // ones are written too.
            TXmlNode* slotNode = node->CreateChild("user");
            for (auto const& value : slot) {
                slotNode->SetAttribute(value.first, value.second);
            }
        }
    }
    return root.AsString().c_str();
}

// XORs the bytes into a 32-bit word, shifted by 0, 8, 16 and 24 in turn: "abcde" gives 0x64636261,
// and the fifth byte then changes the low byte from 0x61 to 0x04. Bytes are sign-extended first,
// so 0xE9 at position 0 enters as 0xFFFFFFE9. The explicit signed char makes this the same on
// platforms where char is unsigned.
int32_t OldCheck(std::string const& text) {
    uint32_t check = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        check ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])))
                 << (8 * (i % 4));
    }
    return static_cast<int32_t>(check);
}

// Wraps the enciphered document in an outer one, with the text in data1 and the check in data2.
// The check is passed in and not computed here, so a test can give a wrong one.
std::string OldEnciphered(std::string const& inner, int32_t check) {
    TEncrypt cipher(kTestKey);
    TXmlNode root;
    root.CreateChild("data1")->SetAttribute("data", cipher.EncryptStr(inner.c_str()).c_str());
    root.CreateChild("data2")->SetAttribute("data", check);
    return root.AsString().c_str();
}

// The first install has a global value and two users, the second one user and an empty global
// slot. The name with an ampersand and quotes has to survive XML escaping as well.
std::vector<TOldInstall> const kOldInstalls = {
    {"ShopOne", {{{"volume", "5"}}, {{"name", "Ann"}, {"level", "3"}}, {{"name", "B & \"o\""}}}},
    {"Other", {{}, {{"name", "Cy"}}}},
};

// Reads both installs through stores that do not save. It leaves "other" configured, so a caller
// that goes on has to set the install key again.
void ExpectOldValues(char const* what) {
    TPlatform::SetConfig("installkey", "shopone");
    {
        TPrefs prefs(false);
        EXPECT_EQ(prefs.GetNumUsers(), 2u) << what;
        EXPECT_EQ(prefs.GetInt("volume", 0, -1), 5) << what;
        EXPECT_STREQ(prefs.GetStr("name", "", 0).c_str(), "Ann") << what;
        EXPECT_EQ(prefs.GetInt("level", 0, 0), 3) << what;
        EXPECT_STREQ(prefs.GetStr("name", "", 1).c_str(), "B & \"o\"") << what;
    }
    // The second group must have been imported too, although the store that did the import was
    // opened for the first.
    TPlatform::SetConfig("installkey", "other");
    TPrefs other(false);
    EXPECT_EQ(other.GetNumUsers(), 1u) << what;
    EXPECT_STREQ(other.GetStr("name", "", 0).c_str(), "Cy") << what;
}

TEST_F(Prefs, OlderXmlFormIsImportedAndRewritten) {
    std::string const inner = OldDocument(kOldInstalls);
    // The unnamed root makes the text begin with "<>", which the check after the import relies on
    // to tell the two forms apart.
    ASSERT_EQ(inner.substr(0, 2), "<>");
    struct {
        char const* what;
        char const* key;
        std::string file;
    } const cases[] = {
        {"plain", "", inner},
        {"enciphered", kTestKey, OldEnciphered(inner, OldCheck(inner))},
    };
    for (auto const& c : cases) {
        TPlatform::SetConfig("encryptionkey", c.key);
        // Set in every round, because ExpectOldValues ends the one before with another key.
        TPlatform::SetConfig("installkey", "shopone");
        WritePrefs(c.file);
        testing::internal::CaptureStderr();
        {
            // Construction with saving on is enough to rewrite the file; no save is called for.
            TPrefs prefs(true);
            EXPECT_EQ(prefs.GetNumUsers(), 2u) << c.what;
        }
        // Read back from the chunk form it was rewritten in.
        EXPECT_NE(ReadPrefs().substr(0, 2), "<>") << c.what;
        ExpectOldValues(c.what);
        // Ends the capture; the messages of an import are not part of this test.
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(Prefs, OlderXmlFormTakesTheInstallKeyFromTheFirstInstall) {
    // The configured key would lead to Cy. The empty install file makes the document's first
    // install, ShopOne, decide, so the name is Ann.
    TPlatform::SetConfig("installkey", "other");
    WriteInstallFile("");
    std::string const inner = OldDocument(kOldInstalls);
    WritePrefs(OldEnciphered(inner, OldCheck(inner)));
    TPrefs prefs(false);
    EXPECT_STREQ(prefs.GetStr("name", "", 0).c_str(), "Ann");
}

TEST_F(Prefs, OlderXmlFormFailingItsCheckLoadsNoUsersAndStays) {
    std::string const inner = OldDocument(kOldInstalls);
    // The first file deciphers properly and fails by a check that is one too high.
    std::string const files[] = {
        OldEnciphered(inner, OldCheck(inner) + 1),
        // Plain text where the enciphered form is expected.
        inner,
    };
    for (std::string const& file : files) {
        WritePrefs(file);
        TPlatform::SetConfig("installkey", "shopone");
        testing::internal::CaptureStderr();
        {
            // Saving is on, as in the import test, so the store would be able to replace the file.
            TPrefs prefs(true);
            EXPECT_EQ(prefs.GetNumUsers(), 0u);
        }
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("check"));
        // What could not be verified stays on disk byte for byte and is not overwritten by an
        // empty store.
        EXPECT_EQ(ReadPrefs(), file);
    }
}

}  // namespace
