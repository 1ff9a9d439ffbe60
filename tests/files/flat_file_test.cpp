// Flat archives written by the packer's code: which entries map, and reading their slices.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/file.h"
#include "support/file_fixture.h"

namespace {

using Archive = FileLayerTest;

// Builds the four bytes of a number with the lowest first. The cast to unsigned comes before the
// shift, so negative values shift as plain bit patterns: Int32(5) gives 05 00 00 00 and Int32(-3)
// gives FD FF FF FF.
std::string Int32(int32_t value) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>(static_cast<uint32_t>(value) >> shift);
    }
    return out;
}

// One directory entry: a length byte, the name, then offset and size. Entry("good", 0, 4) is 1 + 4
// + 8 = 13 bytes. The name goes in without checks, so tests can write names that the packer's own
// writer might not, including one with a NUL inside.
std::string Entry(std::string const& name, int32_t offset, int32_t size) {
    return static_cast<char>(name.size()) + name + Int32(offset) + Int32(size);
}

TEST_F(Archive, LaterArchiveWinsAndLooseFileWinsOverBoth) {
    Pack("assets/a.qzp", {{"logo.png", "from a"}, {"only_a.txt", "A"}});
    Pack("assets/b.qzp", {{"logo.png", "from b"}});
    TFile::ScanForResources();
    EXPECT_EQ(ReadAll("logo.png"), "from b");
    EXPECT_EQ(ReadAll("only_a.txt"), "A");
    // Archives are files of their folder too.
    EXPECT_EQ(Lookup("a.qzp"), "assets/a.qzp");
    // The list follows the order in which the archives were mapped, which is why b's logo.png
    // replaced a's.
    EXPECT_EQ(TFlatFile::mFlatFiles, (std::vector<str>{"::assets/a.qzp", "::assets/b.qzp"}));

    // The loose copy goes in after the first scan, so the next scan has to put it in place of the
    // archived one.
    Write("assets/logo.png", "loose");
    TFile::ScanForResources();
    EXPECT_EQ(ReadAll("logo.png"), "loose");
    // Every scan lists the archives again; older indices stay valid.
    EXPECT_EQ(TFlatFile::mFlatFiles.size(), 4u);
    // The entry still opens although the list now holds a.qzp twice.
    EXPECT_EQ(ReadAll("only_a.txt"), "A");
}

// Four near misses. The first two fail on the file name: an ending after .qzp, and an upper-case
// one even with the right magic. The third has a wrong last magic byte. The fourth is a real
// archive whose count is negative, so it is listed but maps nothing.
TEST_F(Archive, CandidatesAndMagic) {
    Write("assets/notes.qzp.txt", "just notes");
    Write("assets/upper.QZP", "QZPK");
    // Apart from the magic, count and entry are well formed, so nothing else can explain why
    // bad.txt stays unmapped.
    Write("assets/bad.qzp", "QZPX" + Int32(1) + Entry("bad.txt", 0, 1));
    Write("assets/negative.qzp", "QZPK" + Int32(-3) + Entry("neg.txt", 0, 1));
    TFile::ScanForResources();
    EXPECT_EQ(TFlatFile::mFlatFiles, (std::vector<str>{"::assets/negative.qzp"}));
    EXPECT_EQ(ReadAll("notes.qzp.txt"), "just notes");
    EXPECT_EQ(Lookup("bad.txt"), "<none>");
    EXPECT_EQ(Lookup("neg.txt"), "<none>");
}

TEST_F(Archive, EntryNamesAreLowerCased) {
    // Both names become images/big.png, so the entry mapped last wins. 'M' (0x4D) sorts before 'm'
    // (0x6D), which puts "IMAGES/big.png" first and "Images/Big.PNG" last; the content read back
    // is therefore "first", although it is also first in this list.
    Pack("assets/a.qzp", {{"Images/Big.PNG", "first"}, {"IMAGES/big.png", "second"}});
    TFile::ScanForResources();
    // The packer writes entries in byte-wise order: "IMAGES/..." before "Images/...".
    EXPECT_EQ(ReadAll("images/big.png"), "first");
}

TEST_F(Archive, ArchivesOfOtherFoldersAreReadFromThere) {
    Pack("assets/sub/inner.qzp", {{"inner.txt", "inner"}});
    UseUserFolders();
    Pack("home/user/patch.qzp", {{"patched.txt", "patched"}});
    TFile::ScanForResources();
    // Entries are named from the root of the asset tree, not from the archive's folder: it is
    // inner.txt, not sub/inner.txt.
    EXPECT_EQ(ReadAll("inner.txt"), "inner");
    EXPECT_EQ(ReadAll("patched.txt"), "patched");
    // The archive in the user folder maps under the user: prefix, while the entry inside it was
    // found without one.
    EXPECT_EQ(Lookup("user:patch.qzp"), Path("home/user/patch.qzp"));
}

TEST_F(Archive, EntriesOutsideTheFileAreLeftOut) {
    std::string data = "0123456789";
    // Every entry's fields have the same length whatever their values.
    auto directory = [&](int32_t at) {
        // With the directory at 81 bytes and 10 bytes of data, the file ends at 91. "tail" covers
        // 88 to 91 and just fits; "pastend" would need 88 to 92 and is one byte too long.
        int32_t end = at + static_cast<int32_t>(data.size());
        return "QZPK" + Int32(5) + Entry("good", at, 4) + Entry("negoff", -1, 4) +
               Entry("negsize", at, -4) + Entry("pastend", end - 3, 4) +
               Entry("tail", end - 3, 3);
    };
    // The offsets depend on the directory's length, so it is built once with 0 just to measure it:
    // 8 bytes of header and 73 of entries make 81.
    int32_t at = static_cast<int32_t>(directory(0).size());
    Write("assets/damaged.qzp", directory(at) + data);
    testing::internal::CaptureStderr();
    TFile::ScanForResources();
    std::string debug = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadAll("good"), "0123");
    EXPECT_EQ(ReadAll("tail"), "789");
    for (char const* name : {"negoff", "negsize", "pastend"}) {
        EXPECT_EQ(Lookup(name), "<none>") << name;
    }
    // One line for the archive, not one per entry.
    EXPECT_NE(debug.find("damaged.qzp: 3 entries"), std::string::npos) << debug;
    // A single newline, at the very end, means one line. Empty output would also pass here, since
    // both sides would be npos; the check above rules that out.
    EXPECT_EQ(debug.find('\n'), debug.size() - 1) << debug;
}

TEST_F(Archive, EntriesNamedOutsideTheAssetTreeAreLeftOut) {
    UseUserFolders();
    // This is the file that the first foreign entry tries to replace.
    Write("home/user/prefs.dat", "real");
    // Names that leave the asset tree: a folder prefix, an absolute path, parent steps with either
    // slash, and a NUL. The last one needs its length given, or the string would end at "nul".
    std::vector<std::string> const foreign = {"user:prefs.dat", "::/etc/passwd", "../up.txt",
                                   "fx/../../up.txt", "/abs.txt", "\\abs.txt",
                                   "fx\\..\\up.txt", std::string("nul\0.txt", 8)};
    // Dots are harmless unless a whole path part is "..": "..x", "dots..txt" and "..." are
    // ordinary names.
    std::vector<std::string> const kept = {"good.txt", "fx/..x/dots..txt", "fx/.../three.txt"};
    std::string directory;
    int count = 0;
    // The foreign names come first, so the report's "the first is" must name user:prefs.dat.
    for (auto const* names : {&foreign, &kept}) {
        for (std::string const& name : *names) {
            // Each slice is the archive's own first four bytes. It lies inside the file, so the
            // name alone decides whether an entry is kept, and a kept one reads as the magic.
            directory += Entry(name, 0, 4);
            ++count;
        }
    }
    Write("assets/hostile.qzp", "QZPK" + Int32(count) + directory);
    testing::internal::CaptureStderr();
    TFile::ScanForResources();
    std::string debug = testing::internal::GetCapturedStderr();
    for (std::string const& name : kept) {
        EXPECT_EQ(ReadAll(name.c_str()), "QZPK") << name;
    }
    // No entry came in under the foreign names, nor under their parts before a NUL.
    for (std::string const& name : foreign) {
        EXPECT_NE(Lookup(name.c_str())[0], '@') << name;
    }
    // The player's own file is still the one behind its name.
    EXPECT_EQ(ReadAll("user:prefs.dat"), "real");
    EXPECT_NE(debug.find("hostile.qzp: 8 entries are not named as files of the asset tree"),
              std::string::npos)
        << debug;
    EXPECT_NE(debug.find("the first is user:prefs.dat"), std::string::npos) << debug;
    EXPECT_EQ(debug.find('\n'), debug.size() - 1) << debug;
}

// Entry "a" is complete and points at the magic. The next one announces a name of five bytes, but
// three are left, so one entry is mapped before the directory ends.
TEST_F(Archive, DirectoryCutShort) {
    // The count promises far more entries than the file holds: the scan ends at the file's end.
    Write("assets/short.qzp", "QZPK" + Int32(INT32_MAX) + Entry("a", 0, 4) + "\x05nam");
    testing::internal::CaptureStderr();
    TFile::ScanForResources();
    std::string debug = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadAll("a"), "QZPK");
    EXPECT_NE(debug.find("short.qzp: the directory ends after 1 of"), std::string::npos) << debug;
}

TEST_F(Archive, SliceReading) {
    // The second entry puts other bytes into the same archive, so the slice has to keep to its own
    // six: a, b, CR, LF, c, d at positions 0 to 5.
    Pack("assets/a.qzp", {{"text.txt", "ab\r\ncd"}, {"next.bin", "NEXT"}});
    TFile::ScanForResources();

    // Text mode drops the CR of a line end; the plain mode below hands over the bytes as stored.
    EXPECT_EQ(ReadAll("text.txt", kFileReadText), "ab\ncd");
    EXPECT_EQ(ReadAll("text.txt", kFileRead), "ab\r\ncd");

    TFile* file = qz_open("text.txt", kFileRead);
    ASSERT_NE(file, nullptr);
    // Stepping back at the start must not move into the bytes that lie before the slice in the
    // archive.
    qz_ungetc(file);
    EXPECT_EQ(qz_tell(file), 0);
    char buffer[16];
    EXPECT_EQ(qz_read(file, buffer, 4), 4u);
    // Four of six bytes are read, so the end is not reached yet.
    EXPECT_EQ(qz_eof(file), 0);
    // From position 4 back to 3, which holds the LF.
    qz_ungetc(file);
    EXPECT_EQ(qz_getc(file), '\n');
    // More than is left: the rest, then the end.
    EXPECT_EQ(qz_read(file, buffer, 10), 2u);
    EXPECT_EQ(std::string(buffer, 2), "cd");
    // The read asked for ten bytes and got two; running short is what sets the flag.
    EXPECT_EQ(qz_eof(file), 1);
    EXPECT_EQ(qz_getc(file), -1);
    // Past the end: the position stays at the size and the flag as it was.
    qz_seek(file, 3, kSeekEnd);
    EXPECT_EQ(qz_tell(file), 6);
    EXPECT_EQ(qz_eof(file), 1);
    // Two before the end is position 4, the 'c'. A seek to a place inside the slice clears the end
    // flag.
    qz_seek(file, -2, kSeekEnd);
    EXPECT_EQ(qz_eof(file), 0);
    EXPECT_EQ(qz_getc(file), 'c');
    qz_seek(file, -1, kSeekCurrent);
    EXPECT_EQ(qz_getc(file), 'c');
    // A target before the start is held at 0.
    qz_seek(file, -100, kSeekStart);
    EXPECT_EQ(qz_tell(file), 0);
    // After a seek, stepping back still lands on the byte before the position.
    qz_seek(file, 3, kSeekStart);
    // From position 3 back to 2, the CR.
    qz_ungetc(file);
    EXPECT_EQ(qz_getc(file), '\r');
    // Slices are read-only: nothing is written and the count is 0.
    EXPECT_EQ(qz_write(file, "x", 1), 0u);
    qz_close(file);

    char line[16];
    file = qz_open("text.txt", kFileReadText);
    ASSERT_NE(file, nullptr);
    qz_gets(file, line, sizeof line);
    EXPECT_STREQ(line, "ab\n");
    // The last line has no line end and still counts as a line; the call after it returns null.
    EXPECT_NE(qz_gets(file, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(qz_gets(file, line, sizeof line), nullptr);
    qz_close(file);
}

TEST_F(Archive, ShortArchiveDeliversWhatIsThere) {
    Pack("assets/a.qzp", {{"big.bin", std::string(100, 'x')}});
    TFile::ScanForResources();
    // The archive loses its tail after the scan.
    ASSERT_EQ(truncate(Path("assets/a.qzp").c_str(), 8 + 1 + 7 + 8 + 60), 0);
    // The cut leaves 8 bytes of header, 16 of directory entry and 60 of the 100 data bytes. The
    // map still says 100, because no scan has run since.
    TFile* file = qz_open("big.bin", kFileRead);
    ASSERT_NE(file, nullptr);
    char buffer[100];
    EXPECT_EQ(qz_read(file, buffer, 100), 60u);
    // The position counts the bytes delivered, not the 100 asked for.
    EXPECT_EQ(qz_tell(file), 60);
    EXPECT_EQ(qz_eof(file), 1);
    qz_close(file);
}

TEST_F(Archive, DamagedSliceLocations) {
    Pack("assets/a.qzp", {{"x", "x"}});
    TFile::ScanForResources();
    // A location is "@archive:offset,size". The scan listed one archive, so index 0 is valid and 1
    // is not. The others have a negative field, lack the size, have an index that is no number, or
    // a size beyond 32 bits.
    char const* const damaged[] = {"@1:0,1", "@-1:0,1", "@0:-1,1", "@0:0,-1", "@0:0", "@x:0,1",
                                   "@0:0,99999999999"};
    for (char const* location : damaged) {
        // Writing to the map directly goes around the checks of the scan, so the open itself has
        // to refuse these.
        TFile::mResourceMap["bad"] = location;
        EXPECT_EQ(ReadAll("bad"), "<closed>") << location;
    }
    // An archive that is gone fails the open.
    ASSERT_EQ(unlink(Path("assets/a.qzp").c_str()), 0);
    // The name is still mapped; the open is what finds the archive missing.
    EXPECT_EQ(ReadAll("x"), "<closed>");
}

TEST_F(Archive, WriterRefusesWhatTheFormatCannotHold) {
    TFlatArchiveWriter writer;
    // The name's length is stored in one byte, so 1 to 255 bytes fit. A length of 256 would be
    // written as 0.
    EXPECT_FALSE(writer.AddEntry("", "x", 1));
    EXPECT_FALSE(writer.AddEntry(std::string(256, 'n').c_str(), "x", 1));
    EXPECT_TRUE(writer.AddEntry(std::string(255, 'n').c_str(), "x", 1));
    EXPECT_FALSE(writer.Write(Path("no/such/folder/a.qzp").c_str()));
    // A failed write does not create the folders that are missing on the way.
    EXPECT_FALSE(std::filesystem::exists(Path("no")));

    EXPECT_FALSE(TFlatArchiveWriter().AddFolder(Path("no").c_str()));

    // A folder packed whole, read back through the scan.
    Write("src/Top.txt", "top");
    // The content starts with a NUL, so its length has to be given.
    Write("src/deep/er/leaf.bin", std::string("\0\1\2", 3));
    TFlatArchiveWriter folder;
    ASSERT_TRUE(folder.AddFolder(Path("src").c_str()));
    // Files are counted, folders are not.
    EXPECT_EQ(folder.Count(), 2u);
    std::filesystem::create_directories(Path("assets"));
    ASSERT_TRUE(folder.Write(Path("assets/packed.qzp").c_str()));
    EXPECT_FALSE(std::filesystem::exists(Path("assets/packed.qzp.partial")));
    TFile::ScanForResources();
    // Names are relative to the packed folder, and Top.txt answers to its lower-case form.
    EXPECT_EQ(ReadAll("top.txt"), "top");
    EXPECT_EQ(ReadAll("deep/er/leaf.bin"), std::string("\0\1\2", 3));
}

}  // namespace
