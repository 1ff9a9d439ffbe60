// The file layer on real files: name resolution, disk and memory files, the plain functions.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file.h"
#include "support/file_fixture.h"

namespace {

using File = FileLayerTest;

TEST_F(File, ResolutionRules) {
    Write("assets/images/logo.png", "png");
    Write("present.txt", "here");
    // Map keys are lower case. A requested name is lowered, its backslashes are turned and a
    // leading "assets/" is dropped before the lookup, so "Assets\images/logo.png" ends up at this
    // key. "assetsx/" is not the whole folder name and stays, so it finds nothing.
    TFile::mResourceMap["images/logo.png"] = "assets/images/logo.png";
    TFile::mIgnoredFiles.insert("images/masked.png");
    TFile::mResourceMap["images/maskedbutmapped.png"] = "assets/images/logo.png";
    TFile::mIgnoredFiles.insert("images/maskedbutmapped.png");

    // An empty location means that the name does not resolve.
    struct {
        char const* name;
        bool forReading;
        char const* location;
    } const cases[] = {
        {"images/logo.png", true, "assets/images/logo.png"},
        {"IMAGES/Logo.PNG", true, "assets/images/logo.png"},
        {"assets/Images/logo.png", true, "assets/images/logo.png"},
        {"Assets\\images/logo.png", true, "assets/images/logo.png"},
        {"assets", true, ""},
        {"assetsx/images/logo.png", true, ""},
        {"images/missing.png", true, ""},
        {"images/masked.png", true, ""},
        // A map hit is not tested against the masks.
        {"images/maskedbutmapped.png", true, "assets/images/logo.png"},
        {"::present.txt", true, "present.txt"},
        {"::present.txt", false, "present.txt"},
        {"::absent.txt", false, ""},
        // The asset folder's name never leads to a fixed name.
        {"assets/::present.txt", true, ""},
    };
    for (auto const& c : cases) {
        EXPECT_STREQ(TFile::TranslateResource(c.name, c.forReading).c_str(), c.location)
            << c.name << (c.forReading ? " (read)" : " (write)");
    }
    std::string absolute = "::" + Path("present.txt");
    EXPECT_EQ(ReadAll(absolute.c_str()), "here");
    // A name after "::" must already exist, even for writing, so this open fails and creates
    // nothing.
    EXPECT_EQ(qz_open("::absent.txt", kFileWrite), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Path("absent.txt")));
}

TEST_F(File, UserNamesResolveLowerCaseAndAreRemembered) {
    UseUserFolders();
    Write("home/user/save.dat", "s");
    std::string expected = Path("home/user/save.dat");
    EXPECT_EQ(TFile::TranslateResource("user:SAVE.dat", true).c_str(), expected);
    // The first lookup stored the full path in the map under the lower-case name.
    EXPECT_EQ(Lookup("user:save.dat"), expected);
    EXPECT_TRUE(TFile::Exists("user:save.dat"));

    // Once resolved, the name is a map hit without an access test.
    ASSERT_EQ(unlink(expected.c_str()), 0);
    EXPECT_TRUE(TFile::Exists("user:save.dat"));
    // Exists answers from the map, but opening goes to the disk and finds the file gone.
    EXPECT_EQ(ReadAll("user:save.dat"), "<closed>");

    EXPECT_FALSE(TFile::Exists("user:never.dat"));
    EXPECT_EQ(Lookup("user:never.dat"), "<none>");
    // No desktop folder is set at this point, so the prefix leads nowhere. Once it is set, a name
    // resolves for writing although no such file was made.
    EXPECT_TRUE(TFile::TranslateResource("desktop:shot.png", false).length() == 0);
    TFile::mDesktopDir = Path("desk").c_str();
    EXPECT_EQ(TFile::TranslateResource("desktop:Shot.png", false).c_str(), Path("desk/shot.png"));
}

TEST_F(File, UserFileMustBeWritableToResolveForReading) {
    UseUserFolders();
    Write("home/user/locked.txt", "l");
    Write("home/user/open.txt", "o");
    ASSERT_EQ(chmod(Path("home/user/locked.txt").c_str(), 0444), 0);
    ASSERT_EQ(chmod(Path("home/user/open.txt").c_str(), 0666), 0);
    // The child below runs as another user and must be able to enter the root folder, or open.txt
    // would fail along with locked.txt.
    ASSERT_EQ(chmod(mRoot.Path().c_str(), 0755), 0);
    // Root passes every access test: the check runs in a child without privileges.
    auto check = [] {
        if (geteuid() == 0 && setuid(65534) != 0) {
            _exit(9);
        }
        // Each fault has its own bit: 1 for a locked file found for reading, 2 for an open file
        // not found, 4 for a locked name refused for writing. Exit code 5 would mean the first and
        // the last. The sum is at most 7, so 9 can only mean that setuid failed.
        int faults = 0;
        faults |= TFile::Exists("user:locked.txt") ? 1 : 0;
        faults |= TFile::Exists("user:open.txt") ? 0 : 2;
        // For writing, the name resolves without a test of the file's permissions.
        faults |= TFile::TranslateResource("user:locked.txt", false).length() != 0 ? 0 : 4;
        _exit(faults);
    };
    // The check runs in a child process, so giving up privileges there does not affect the tests
    // that follow.
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

TEST_F(File, NamesFromOutsideStayInTheirFolder) {
    UseUserFolders();
    TFile::mDesktopDir = Path("desk").c_str();
    Write("home/secret.txt", "secret");
    // The names step up at the start, in the middle or as a bare "..", or put an absolute path
    // behind the prefix. "user:a/../../secret.txt" enters a, returns to the user folder and then
    // leaves it for home/secret.txt.
    char const* const refused[] = {
        "user:../secret.txt", "user:a/../../secret.txt", "common:..", "desktop:../x",
        "user:/etc/passwd",   "common:/x",               "user:..",
    };
    for (char const* name : refused) {
        EXPECT_EQ(TFile::TranslateResource(name, false).length(), 0u) << name;
        EXPECT_EQ(TFile::TranslateResource(name, true).length(), 0u) << name;
        TFile* file = qz_open(name, kFileWrite);
        EXPECT_EQ(file, nullptr) << name;
        // Closing a null handle is allowed, so the loop can go on to the next name whatever the
        // open gave.
        qz_close(file);
        EXPECT_FALSE(TFile::DeleteFile(name)) << name;
    }
    EXPECT_EQ(mRoot.ReadFile("home/secret.txt"), "secret");
    // No refused name may be remembered, because a name in the map resolves by its entry the next
    // time.
    EXPECT_TRUE(TFile::mResourceMap.empty());

    // Dots inside a name are not a step up.
    EXPECT_EQ(TFile::TranslateResource("user:a..b/..c", false).c_str(),
              Path("home/user/a..b/..c"));

    // Without a folder there is no place behind the prefix, never the root.
    TFile::mUserDir = "";
    EXPECT_EQ(TFile::TranslateResource("user:x", false).length(), 0u);
    EXPECT_EQ(qz_open("user:x", kFileWrite), nullptr);
}

TEST_F(File, WritingMakesFoldersBelowTheUserFolder) {
    UseUserFolders();
    TFile* file = qz_open("user:Saves/Slot1/game.dat", kFileWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(qz_write(file, "abc", 3), 3u);
    qz_close(file);
    // The folders were made in lower case, so this spelling reaches the same file. Appending "de"
    // to "abc" gives "abcde".
    file = qz_open("user:saves/slot1/game.dat", kFileAppend);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(qz_write(file, "de", 2), 2u);
    qz_close(file);
    EXPECT_EQ(mRoot.ReadFile("home/user/saves/slot1/game.dat"), "abcde");
    EXPECT_EQ(ReadAll("user:saves/slot1/game.dat"), "abcde");

    // The shared folder never gets world-writable folders, whatever the creation mask.
    mode_t oldMask = umask(0);
    file = qz_open("common:scores/table.dat", kFileWrite);
    // The mask belongs to the whole process, so it is put back before an assert can leave the
    // test.
    umask(oldMask);
    ASSERT_NE(file, nullptr);
    qz_close(file);
    struct stat info;
    ASSERT_EQ(stat(Path("home/common/scores").c_str(), &info), 0);
    // 0002 is the write permission for others. With a mask of 0 nothing but the mode given when
    // the folder is made keeps it off.
    EXPECT_EQ(info.st_mode & 0002, 0u);
}

TEST_F(File, FailedWriteLeavesNoName) {
    UseUserFolders();
    // "blocker" is a file, so no folder can be made there.
    Write("home/user/blocker", "b");
    EXPECT_EQ(qz_open("user:blocker/x.dat", kFileWrite), nullptr);
    // A name left in the map by the failed open would make Exists report a file that was never
    // written.
    EXPECT_FALSE(TFile::Exists("user:blocker/x.dat"));
    EXPECT_EQ(Lookup("user:blocker/x.dat"), "<none>");

    // The user folder itself is not made by a write.
    TFile::mUserDir = Path("nowhere").c_str();
    EXPECT_EQ(qz_open("user:x.dat", kFileWrite), nullptr);
    EXPECT_FALSE(TFile::Exists("user:x.dat"));
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));
}

TEST_F(File, DiskFileReadSeekUnget) {
    Write("assets/data.bin", std::string("ab\r\n\xff", 5));
    TFile::mResourceMap["data.bin"] = "assets/data.bin";
    // Disk files deliver the same bytes in text mode.
    EXPECT_EQ(ReadAll("data.bin", kFileReadText), std::string("ab\r\n\xff", 5));

    // The positions are 0 'a', 1 'b', 2 '\r', 3 '\n' and 4 the byte 0xff.
    TFile file;
    ASSERT_TRUE(file.Open("data.bin", kFileRead));
    EXPECT_EQ(file.Size(), 5);
    EXPECT_EQ(qz_getc(&file), 'a');
    EXPECT_EQ(qz_getc(&file), 'b');
    file.Unget();
    // Unget takes back one byte per read: from 2 it goes to 1 and stays there.
    file.Unget();  // a second step back does nothing
    EXPECT_EQ(file.Tell(), 1);
    EXPECT_EQ(qz_getc(&file), 'b');
    // After a seek the last byte read no longer lies behind the position.
    file.Seek(4, kSeekStart);
    file.Unget();
    EXPECT_EQ(file.Tell(), 4);
    // The byte 0xff comes back as 255, which keeps it apart from the -1 that marks the end.
    EXPECT_EQ(qz_getc(&file), 255);
    // Reading the last byte does not yet set the end of a disk file; only the next, failing read
    // does.
    EXPECT_FALSE(file.AtEOF());
    EXPECT_EQ(qz_getc(&file), -1);
    EXPECT_TRUE(file.AtEOF());
    EXPECT_EQ(qz_eof(&file), 1);
    // Two back from the end of 5 bytes is position 3, and one step on is the 0xff at 4.
    file.Seek(-2, kSeekEnd);
    EXPECT_EQ(file.Tell(), 3);
    file.Seek(1, kSeekCurrent);
    EXPECT_EQ(qz_getc(&file), 255);
    file.Close();
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Size(), 0);

    // A folder is not a file.
    TFile::mResourceMap["folder"] = "assets";
    // Linux lets a folder be opened for reading, so Open has to refuse it by itself.
    EXPECT_FALSE(file.Open("folder", kFileRead));
}

TEST_F(File, MemoryFiles) {
    static char const kBytes[] = {'a', '\r', '\n', 'b'};
    // The map entry holds the address and size of the caller's bytes, not a copy, so the memory
    // must live as long as the name is in use.
    TFile::AddMemoryFile("Mem/Text.TXT", const_cast<char*>(kBytes), 4);
    EXPECT_EQ(Lookup("mem/text.txt"),
              str::getFormatted("&%lu,%lu", reinterpret_cast<unsigned long>(kBytes), 4ul).c_str());

    char out[8];
    TFile* file = qz_open("mem/text.txt", kFileReadText);
    ASSERT_NE(file, nullptr);
    // Text mode turns "\r\n" into "\n" in a memory file, so four bytes give three characters. A
    // disk file keeps both bytes.
    EXPECT_EQ(qz_read(file, out, 4), 3u);
    EXPECT_EQ(std::string(out, 3), "a\nb");
    EXPECT_EQ(qz_eof(file), 1);
    qz_close(file);

    file = qz_open("mem/text.txt", kFileRead);
    ASSERT_NE(file, nullptr);
    qz_ungetc(file);  // at the start: nothing
    EXPECT_EQ(qz_tell(file), 0);
    EXPECT_EQ(qz_read(file, out, 8), 4u);
    EXPECT_EQ(std::string(out, 4), std::string(kBytes, 4));
    qz_seek(file, 2, kSeekStart);
    // In a memory file Unget steps back from 2 to 1 even after a seek, where a disk file would
    // stay put.
    qz_ungetc(file);
    EXPECT_EQ(qz_getc(file), '\r');
    // Seeks are held within the file: from 2, ten forward stops at 4, and ten back from the end
    // stops at 0. Reaching the end this way counts as the end at once, without a failing read.
    qz_seek(file, 10, kSeekCurrent);
    EXPECT_EQ(qz_tell(file), 4);
    EXPECT_EQ(qz_eof(file), 1);
    qz_seek(file, -10, kSeekEnd);
    EXPECT_EQ(qz_tell(file), 0);
    // Memory files are read only: a write stores no bytes, and opening one for writing fails.
    EXPECT_EQ(qz_write(file, "x", 1), 0u);
    qz_close(file);

    EXPECT_EQ(qz_open("mem/text.txt", kFileWrite), nullptr);
    // Deleting a memory file forgets the name and leaves the memory alone.
    EXPECT_TRUE(TFile::DeleteFile("MEM/text.txt"));
    EXPECT_FALSE(TFile::Exists("mem/text.txt"));
    EXPECT_EQ(kBytes[0], 'a');

    TFile::AddMemoryFile("gone.bin", const_cast<char*>(kBytes), 4);
    // Adding a null block removes the earlier entry, and the different case of the name makes no
    // difference.
    TFile::AddMemoryFile("Gone.bin", nullptr, 0);
    EXPECT_FALSE(TFile::Exists("gone.bin"));

    // Damaged memory locations fail to open.
    char const* const damaged[] = {"&", "&123", "&0,4", "&-5,4", "&12,x", "&12,99999999999"};
    // The locations lack the address or the size, have a zero or negative address, or give a size
    // that is no number or too large. Each must be refused before the address is read.
    for (char const* location : damaged) {
        TFile::mResourceMap["bad"] = location;
        EXPECT_EQ(ReadAll("bad"), "<closed>") << location;
    }
}

TEST_F(File, GetsReturnsTheEndOfEachLine) {
    static char const kText[] = "one\ntwo\rlast";
    Write("assets/lines.txt", kText);
    TFile::mResourceMap["lines.txt"] = "assets/lines.txt";
    TFile::AddMemoryFile("lines.mem", const_cast<char*>(kText), strlen(kText));

    // The same text goes through a disk file and a memory file, and both must split it alike.
    for (char const* name : {"lines.txt", "lines.mem"}) {
        SCOPED_TRACE(name);
        TFile* file = qz_open(name, kFileRead);
        ASSERT_NE(file, nullptr);
        char line[16];
        // A buffer of 1 has room for the terminator only. The result is an empty string and not
        // null, and nothing is consumed, since the next call still reads "one".
        char* end = qz_gets(file, line, 1);
        EXPECT_EQ(end, line);
        EXPECT_STREQ(line, "");
        end = qz_gets(file, line, sizeof line);
        EXPECT_STREQ(line, "one\n");
        // The returned pointer is the place of the terminator, so end - line is the length: 4 for
        // "one\n".
        EXPECT_EQ(end, line + 4);
        // A lone '\r' ends a line too and is kept in the buffer.
        qz_gets(file, line, sizeof line);
        EXPECT_STREQ(line, "two\r");
        // The last line has no line end and is still a line.
        end = qz_gets(file, line, 3);
        EXPECT_STREQ(line, "la");
        EXPECT_EQ(end, line + 2);
        end = qz_gets(file, line, sizeof line);
        EXPECT_STREQ(line, "st");
        EXPECT_EQ(end, line + 2);
        // Null comes only when no byte is left to read.
        EXPECT_EQ(qz_gets(file, line, sizeof line), nullptr);
        qz_close(file);
    }
}

TEST_F(File, ClosedAndMissingHandles) {
    TFile closed;
    char buffer[4] = "xyz";
    EXPECT_EQ(qz_getc(&closed), -1);
    EXPECT_EQ(qz_tell(&closed), -1);
    EXPECT_EQ(qz_eof(&closed), 1);
    EXPECT_EQ(qz_error(&closed), 1);
    EXPECT_EQ(qz_read(&closed, buffer, 4), 0u);
    EXPECT_EQ(qz_write(&closed, buffer, 4), 0u);
    EXPECT_EQ(qz_gets(&closed, buffer, 4), nullptr);
    // A null handle counts as an error, just like a closed file.
    EXPECT_EQ(qz_error(nullptr), 1);
    qz_close(nullptr);
    EXPECT_EQ(qz_open("nothing.txt", kFileRead), nullptr);
    Write("assets/x.txt", "x");
    TFile::mResourceMap["x.txt"] = "assets/x.txt";
    // The file is there and opens with kFileRead below, so these two opens fail because of the
    // mode alone.
    EXPECT_EQ(qz_open("x.txt", 6), nullptr);
    EXPECT_EQ(qz_open("x.txt", -1), nullptr);
    TFile* file = qz_open("x.txt", kFileRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(qz_error(file), 0);
    qz_close(file);
}

TEST_F(File, GetNextFileWalksOneFolder) {
    // "audio.ogg" and "audiobook.txt" begin with the same letters as the folder but do not lie in
    // it, so comparing the bare prefix would list them wrongly.
    for (char const* key : {"audio.ogg", "audio/a.ogg", "audio/music/b.ogg", "audio/z.ogg",
                            "audiobook.txt", "b.txt", "user:strings.xml", "user:saves/1.dat"}) {
        TFile::mResourceMap[key] = "somewhere";
    }
    auto list = [](char const* folder, bool recurse) {
        std::string all;
        str name;
        // The name is both the place reached and the result: empty it asks for the first match,
        // and each name found is passed back in to get the one after it.
        while (TFile::GetNextFile(folder, &name, recurse)) {
            all += std::string(name.c_str()) + " ";
        }
        return all;
    };
    // Without recursion the walk passes over "audio/music/b.ogg" but must still go on to
    // "audio/z.ogg".
    EXPECT_EQ(list("audio", false), "audio/a.ogg audio/z.ogg ");
    EXPECT_EQ(list("Audio", true), "audio/a.ogg audio/music/b.ogg audio/z.ogg ");
    EXPECT_EQ(list("audio/", false), "audio/a.ogg audio/z.ogg ");
    // A prefix such as "user:" serves as a folder without a slash.
    EXPECT_EQ(list("user:", false), "user:strings.xml ");
    EXPECT_EQ(list("user:", true), "user:saves/1.dat user:strings.xml ");
    EXPECT_EQ(list("video", true), "");
}

TEST_F(File, DeleteFile) {
    UseUserFolders();
    Write("home/user/old.dat", "o");
    Write("home/common/shared.dat", "s");
    Write("assets/keep.txt", "k");
    // These two names lie outside the user and shared folders, so DeleteFile must refuse them and
    // leave the disk file alone.
    TFile::mResourceMap["keep.txt"] = "assets/keep.txt";
    TFile::mResourceMap["packed.png"] = "@0:8,4";

    EXPECT_TRUE(TFile::Exists("user:old.dat"));
    EXPECT_TRUE(TFile::DeleteFile("user:old.dat"));
    EXPECT_FALSE(std::filesystem::exists(Path("home/user/old.dat")));
    // A successful delete removes the map entry together with the file; otherwise Exists would go
    // on answering from the map.
    EXPECT_EQ(Lookup("user:old.dat"), "<none>");
    EXPECT_FALSE(TFile::DeleteFile("user:old.dat"));
    // The name has not been looked up before: DeleteFile resolves it by itself.
    EXPECT_TRUE(TFile::DeleteFile("common:shared.dat"));

    EXPECT_FALSE(TFile::DeleteFile("keep.txt"));
    EXPECT_FALSE(TFile::DeleteFile("packed.png"));
    EXPECT_TRUE(std::filesystem::exists(Path("assets/keep.txt")));
}

TEST_F(File, ReplaceFileSwapsWholeFilesOnDiskOnly) {
    UseUserFolders();
    // A new file below folders that do not exist yet.
    ASSERT_TRUE(TFile::ReplaceFile("user:saves/slot.dat", "first", 5));
    EXPECT_EQ(ReadAll("user:saves/slot.dat"), "first");

    // A replaced file keeps its permissions.
    ASSERT_EQ(chmod(Path("home/user/saves/slot.dat").c_str(), 0640), 0);
    ASSERT_TRUE(TFile::ReplaceFile("user:saves/slot.dat", "second", 6));
    EXPECT_EQ(ReadAll("user:saves/slot.dat"), "second");
    struct stat info;
    ASSERT_EQ(stat(Path("home/user/saves/slot.dat").c_str(), &info), 0);
    // The mask 07777 drops the file type and leaves the permission bits to compare.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // One entry in the folder means that the replacement left no temporary file beside the saved
    // one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("home/user/saves")),
                            std::filesystem::directory_iterator()),
              1);

    // The block is a writable array, so a wrong write into it would show up as changed text below.
    char block[] = "memory";
    TFile::AddMemoryFile("block.txt", block, 6);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TFile::ReplaceFile("block.txt", "x", 1));
    EXPECT_FALSE(TFile::ReplaceFile("nowhere.txt", "x", 1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not saved"), std::string::npos);
    EXPECT_STREQ(block, "memory");
    EXPECT_EQ(Lookup("nowhere.txt"), "<none>");
}

TEST_F(File, ReplacingRemovesWhatCutShortSavesOfThatFileLeft) {
    UseUserFolders();
    // A leftover has the saved file's name, a dot and exactly six letters or digits.
    std::vector<std::string> const stale = {"prefs.dat.Ab12Cd", "prefs.dat.XYZ789",
                                            "prefs.dat.000000"};
    // Each of these misses that pattern in one way: 3, 7 or 5 characters instead of six, a '-'
    // among them, another file's name, a letter in front, or no dot. "prefs.dat" is the saved file
    // itself.
    std::vector<std::string> const others = {
        "prefs.dat",        "prefs.dat.bak",    "prefs.dat.Ab12Cd7", "prefs.dat.Ab12C",
        "prefs.dat.Ab-2Cd", "other.dat.Ab12Cd", "xprefs.dat.Ab12Cd", "prefs.datAb12Cd"};
    // Both halves of the test start from this full set, because the first half removes the stale
    // names.
    auto leftovers = [&] {
        for (auto const* names : {&stale, &others}) {
            for (std::string const& leaf : *names) {
                Write("home/user/" + leaf, leaf);
            }
        }
        Write("home/user/saves/prefs.dat.Ab12Cd", "another folder");
    };
    auto remaining = [&] {
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(Path("home/user"))) {
            names.push_back(entry.path().filename().string());
        }
        // Directory entries come in no fixed order, so both lists are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    };
    std::vector<std::string> expected = others;
    // The user folder also holds ".keep" and the "saves" folder, and neither may be touched.
    expected.push_back(".keep");
    expected.push_back("saves");
    std::sort(expected.begin(), expected.end());

    // At a save.
    leftovers();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(TFile::ReplaceFile("user:prefs.dat", "new", 3));
    std::string debug = testing::internal::GetCapturedStderr();
    EXPECT_EQ(remaining(), expected);
    EXPECT_EQ(ReadAll("user:prefs.dat"), "new");
    EXPECT_NE(debug.find("user:prefs.dat: removed 3 unfinished earlier saves"), std::string::npos)
        << debug;
    // The name fits the pattern but lies in another folder; only the saved file's own folder is
    // cleaned.
    EXPECT_TRUE(std::filesystem::exists(Path("home/user/saves/prefs.dat.Ab12Cd")));

    // At a start, before anything is saved; the name is not left in the map.
    leftovers();
    // The save above put the name in the map. Clearing it makes the next call resolve the name
    // afresh and lets the later lookup show that the call left nothing behind.
    TFile::mResourceMap.clear();
    testing::internal::CaptureStderr();
    TFile::RemoveStaleReplacements("user:prefs.dat");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(remaining(), expected);
    EXPECT_EQ(Lookup("user:prefs.dat"), "<none>");
    // Nothing to remove says nothing; names without a disk place are left alone.
    testing::internal::CaptureStderr();
    TFile::RemoveStaleReplacements("user:prefs.dat");
    TFile::RemoveStaleReplacements("nowhere.txt");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
