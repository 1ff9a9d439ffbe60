// XML documents and string sheets read through the file layer: loose files, archive slices
// and memory blocks, plain and compressed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "files/file.h"
#include "files/string_table.h"
#include "files/xml_node.h"
#include "files/zxml.h"
#include "support/file_fixture.h"

namespace {

// Binary mode matters here, since the tests compare line endings and compressed bytes. A missing
// file reads as an empty string.
std::string ReadBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string Fixture(char const* name) { return ReadBytes(qztest::DataPath(name)); }

// Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb". The input must have
// bare line feeds: one that already had "\r\n" would end up with "\r\r\n".
std::string Crlf(std::string const& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// The text is copied into the returned string before the temporary that AsString gives is
// destroyed.
std::string Dump(TXmlNode& node) { return node.AsString().c_str(); }

std::string DumpOfString(std::string const& text) {
    TXmlNode root;
    root.ParseString(text.data(), text.size());
    return Dump(root);
}

// A file that cannot be read leaves the root empty, so the failure shows up as a difference from
// the reference dump.
std::string DumpOfFile(char const* name) {
    TXmlNode root;
    root.ParseFile(name);
    return Dump(root);
}

// Comes from the system's shared-mime-info package. Without it the test using this path fails with
// a message naming the package; it is not skipped.
char const kMimeDatabase[] = "/usr/share/mime/packages/freedesktop.org.xml";

using XmlFile = FileLayerTest;

// Where a document comes from, how its lines end and whether it is compressed must make no
// difference to the tree. One dump of the plain text is the yardstick for the other sources.
TEST_F(XmlFile, EverySourceGivesTheSameTree) {
    std::string const plain = Fixture("xml/hand_sample.xml");
    // Made by the zxml tool.
    std::string const packed = Fixture("xml/hand_sample.zxml");
    std::string const crlf = Crlf(plain);
    std::string const reference = DumpOfString(plain);
    // If the fixture were missing, every source could agree on an empty tree; this makes sure that
    // the yardstick has content.
    ASSERT_NE(reference.find("<restaurant"), std::string::npos);

    Write("assets/levels/sample.xml", plain);
    Write("assets/levels/crlf.xml", crlf);
    Write("assets/levels/sample.zxml", packed);
    Pack("assets/data.qzp", {{"arc/crlf.xml", crlf}, {"arc/sample.zxml", packed}});
    // The scan comes after the loose files and the archive are written, so that it can find them.
    TFile::ScanForResources();
    TFile::AddMemoryFile("mem/crlf.xml", const_cast<char*>(crlf.data()),
                         static_cast<unsigned int>(crlf.size()));
    TFile::AddMemoryFile("mem/sample.zxml", const_cast<char*>(packed.data()),
                         static_cast<unsigned int>(packed.size()));

    // The names also show how files are found: "Levels/Crlf.xml" reaches levels/crlf.xml in spite
    // of its capitals, "assets/" is left out of an ordinary name, and a name after "::" is used as
    // a path as it stands.
    for (char const* name : {"levels/sample.xml", "Levels/Crlf.xml", "levels/sample.zxml",
                             "::assets/levels/sample.xml", "arc/crlf.xml", "arc/sample.zxml",
                             "mem/crlf.xml", "mem/sample.zxml"}) {
        EXPECT_EQ(DumpOfFile(name), reference) << name;
    }
    // A null block of size zero replaces each registration while crlf and packed still exist, so
    // nothing registered refers to them after the test.
    TFile::AddMemoryFile("mem/crlf.xml", nullptr, 0);
    TFile::AddMemoryFile("mem/sample.zxml", nullptr, 0);
}

// A document of more than a megabyte goes beyond what the small fixture can show, such as reads
// that arrive in several pieces or bytes altered on the way.
TEST_F(XmlFile, LargeDocumentFromDiskArchiveAndMemory) {
    std::string const plain = ReadBytes(kMimeDatabase);
    ASSERT_GT(plain.size(), 1000000u) << "shared-mime-info is not installed";
    std::string const reference = DumpOfString(plain);
    std::string packed;
    ASSERT_TRUE(qzZxmlPack(plain.data(), plain.size(), &packed));
    // Carriage-return bytes in the stream: a text-mode read would lose them.
    ASSERT_NE(packed.find('\r'), std::string::npos);

    // The name ends in .xml although the bytes are a container: compression is recognised by the
    // content and not by the extension.
    Pack("assets/mime.qzp", {{"mime/packed.xml", packed}});
    TFile::ScanForResources();
    TFile::AddMemoryFile("mime/memory.xml", const_cast<char*>(packed.data()),
                         static_cast<unsigned int>(packed.size()));

    EXPECT_EQ(DumpOfFile((std::string("::") + kMimeDatabase).c_str()), reference);
    EXPECT_EQ(DumpOfFile("mime/packed.xml"), reference);
    EXPECT_EQ(DumpOfFile("mime/memory.xml"), reference);
    TFile::AddMemoryFile("mime/memory.xml", nullptr, 0);
}

// Covers three kinds of failure: a file that is absent, one that is empty, and one that starts as
// a container but cannot be unpacked. The first two are silent, the third writes a message.
TEST_F(XmlFile, MissingEmptyAndDamagedFilesAddNothing) {
    std::string const packed = Fixture("xml/hand_sample.zxml");
    std::string huge = packed;
    // Sets the claimed text size in bytes 8 to 11 to 0xFFFFFFFF, which is 4294967295 and over the
    // limit.
    huge[8] = huge[9] = huge[10] = huge[11] = static_cast<char>(0xFF);
    Write("assets/empty.xml", "");
    Write("assets/truncated.zxml", packed.substr(0, packed.size() - 5));
    Write("assets/huge.zxml", huge);
    // The four letters alone are enough for the file to be treated as a container, which is then
    // found too short to be one.
    Write("assets/magic_only.xml", "ZXML");
    TFile::ScanForResources();

    struct {
        char const* name;
        char const* message;  // null: nothing is written
    } const cases[] = {
        {"absent.xml", nullptr},
        {"::absent.xml", nullptr},
        {"empty.xml", nullptr},
        {"truncated.zxml", "only"},
        {"huge.zxml", "limit"},
        {"magic_only.xml", "not a compressed"},
    };
    for (auto const& c : cases) {
        TXmlNode root;
        // The root gets a child before parsing, so the comparison shows that a failed read neither
        // adds to the tree nor empties it.
        root.CreateChild("kept")->SetAttribute("a", 1);
        std::string before = Dump(root);
        testing::internal::CaptureStderr();
        root.ParseFile(c.name);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Dump(root), before) << c.name;
        if (c.message) {
            EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
        } else {
            EXPECT_EQ(err, "") << c.name;
        }
    }
}

using StringTableFile = FileLayerTest;

// Follows sheets from the file layer into the table, and fixes how loading and merging differ:
// loading starts from an empty table, merging keeps the rows that the new sheet does not name.
TEST_F(StringTableFile, SheetsFromDiskArchiveAndMemory) {
    std::string const plain = Fixture("xml/strings.xml");
    std::string const packed = Fixture("xml/strings.zxml");
    Write("assets/strings.xml", plain);
    Write("assets/packed_strings.xml", packed);
    // The rows have no closing tag, which the sheet scan does not need. The "\r\n" inside the text
    // would come out changed if the archive were read in text mode.
    Pack("assets/loc.qzp", {{"loc/strings_fr.xml",
                             "<Row><Data>Hello</Data><Data>Salut %1%\r\n!</Data>"
                             "<Row><Data>NEW</Data><Data>nouveau</Data>"}});
    TFile::ScanForResources();
    // Uses the label NEW once more, so that merging it after the archive's sheet has a text to
    // replace.
    std::string const memory = "<Row><Data>NEW</Data><Data>from memory</Data>";
    TFile::AddMemoryFile("mem/strings.xml", const_cast<char*>(memory.data()),
                         static_cast<unsigned int>(memory.size()));

    str bob[1] = {str("Bob")};
    for (char const* sheet : {"strings.xml", "packed_strings.xml"}) {
        TStringTable table;
        ASSERT_TRUE(table.LoadStringTable(str(sheet))) << sheet;
        EXPECT_STREQ(table.GetString(str("Hello"), 1, bob).c_str(), "Hi Bob!") << sheet;
        EXPECT_STREQ(table.GetString(str("TWO_LINES"), 0, nullptr).c_str(),
                     "  Fish & chips\ncaf\xE9  ")
            << sheet;
        std::list<str> flash;
        table.GetFlashStrings(flash);
        // Exactly one label is listed, so the other labels of the sheet must stay out.
        ASSERT_EQ(flash.size(), 1u) << sheet;
        EXPECT_STREQ(flash.front().c_str(), "FLASH_INTRO");
    }

    TStringTable table;
    ASSERT_TRUE(table.LoadStringTable(str("strings.xml")));
    // Merged later, the archive's sheet wins; its bytes arrive unchanged (binary mode).
    ASSERT_TRUE(table.MergeStringTable(str("loc/strings_fr.xml")));
    EXPECT_STREQ(table.GetString(str("Hello"), 1, bob).c_str(), "Salut Bob\r\n!");
    // The archive's sheet has no WINS row, so the text from the first sheet is still there.
    EXPECT_STREQ(table.GetString(str("WINS"), 0, nullptr).c_str(), "Ann wins");
    ASSERT_TRUE(table.MergeStringTable(str("mem/strings.xml")));
    EXPECT_STREQ(table.GetString(str("NEW"), 0, nullptr).c_str(), "from memory");

    // An unreadable sheet fails and leaves the table as it was.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(table.MergeStringTable(str("absent.xml")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("absent.xml"), std::string::npos);
    EXPECT_STREQ(table.GetString(str("NEW"), 0, nullptr).c_str(), "from memory");
    // Loading empties the table first, whatever the result.
    testing::internal::CaptureStderr();
    // A failed load is thus not the same as a failed merge: here the earlier rows are gone, and a
    // caller that wants to keep them has to merge.
    EXPECT_FALSE(table.LoadStringTable(str("absent.xml")));
    EXPECT_STREQ(table.GetString(str("NEW"), 0, nullptr).c_str(), "#####");
    testing::internal::GetCapturedStderr();

    // Done before memory goes out of scope, as the block registered under this name belongs to
    // that string.
    TFile::AddMemoryFile("mem/strings.xml", nullptr, 0);
}

}  // namespace
