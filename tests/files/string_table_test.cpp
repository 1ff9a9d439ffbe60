/*
 * Exercises a table that maps labels to texts: filling it from sheets of rows, looking a label up
 * with "%...%" escapes filled in, and listing the flash labels. Most tests build a sheet in
 * memory, merge it and compare the text that GetString returns, with "#####" standing for a failed
 * lookup. Rows gather in the table over several merges, so the order of merges decides which text
 * a repeated label has. Messages go to stderr, which the tests capture around the call they are
 * about.
 */
#include "files/string_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files/zxml.h"
#include "support/test_support.h"

namespace {

// Binary mode keeps the bytes of compressed fixtures unchanged. A path that cannot be opened gives
// an empty string and no error, so a caller has to notice that itself.
std::string ReadBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A sheet in the spreadsheet export's form; rows of one cell are written with one cell.
std::string Sheet(std::vector<std::vector<std::string>> const& rows) {
    std::string out =
        "<?xml version=\"1.0\"?>\n<Workbook><Worksheet ss:Name=\"s\"><Table>\n";
    for (auto const& row : rows) {
        out += "<Row>";
        for (auto const& cell : row) {
            // Cell texts go in unescaped, so a case can hand entities such as "&amp;" or "&#x41;"
            // straight to the reader.
            out += "<Cell><Data ss:Type=\"String\">" + cell + "</Data></Cell>";
        }
        out += "</Row>\n";
    }
    return out + "</Table></Worksheet></Workbook>\n";
}

// One lookup: the text stored under the scratch label, the result expected for it, and a part of
// the message expected with it.
struct TLookup {
    std::string text;
    std::string result;
    std::string stderrHas;  // empty: nothing may be written
};

// The test framework builds a new fixture for each test, so mTable starts empty every time and
// rows do not leak between tests.
class StringTableTest : public testing::Test {
protected:
    // Looks a text up through a scratch label, with the given arguments, and checks the
    // debug output.
    void Check(TLookup const& c, std::vector<std::string> const& argv) {
        // Merging SCRATCH again replaces the text of the previous call, because a later row wins.
        // This lets one table serve a whole list of cases.
        mTable.MergeSheet(Sheet({{"SCRATCH", c.text}}));
        std::vector<str> args;
        for (auto const& a : argv) {
            args.push_back(str(a.c_str()));
        }
        // Started after the merge, so that what is captured comes from the lookup alone.
        testing::internal::CaptureStderr();
        // With no arguments the count is 0 and the pointer is null.
        str got = mTable.GetString(str("SCRATCH"), static_cast<unsigned int>(args.size()),
                                   args.empty() ? nullptr : args.data());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(got.c_str()), c.result) << c.text;
        if (c.stderrHas.empty()) {
            EXPECT_EQ(err, "") << c.text;
        } else {
            EXPECT_NE(err.find(c.stderrHas), std::string::npos) << c.text << ": " << err;
        }
    }

    TStringTable mTable;
};

// Between two percent signs stands either an argument number, counted from 1, or a label. A number
// outside the arguments fails like an unknown label and replaces the whole result with "#####",
// while a "%" without a partner costs only a message.
TEST_F(StringTableTest, SubstitutesArgumentsAndLabels) {
    // The row with the empty label is there on purpose: "100%%" must still give "100%" and not the
    // text "nameless".
    mTable.MergeSheet(Sheet({{"NAME", "Ann"}, {"EMPTY", ""}, {"", "nameless"}}));
    std::string const missing = "Missing string for label 'SCRATCH'";
    std::string const unmatched = "Non-matched percent (%) escape found in string SCRATCH";
    TLookup const cases[] = {
        {"Hi %1%!", "Hi Bob!", ""},
        {"%NAME% wins", "Ann wins", ""},
        {"%2% then %1%", "Ann then Bob", ""},
        {"100%%", "100%", ""},
        {"[%EMPTY%]", "[]", ""},
        {"%NOBODY% wins", "#####", missing},
        {"%0%", "#####", missing},
        {"%3%", "#####", missing},
        {"%99999999999999999999%", "#####", missing},
        // An unmatched "%" is copied as it stands.
        {"Score: %1", "Score: %1", unmatched},
        {"50% off", "50% off", unmatched},
        {"100 %", "100 %", unmatched},
    };
    for (auto const& c : cases) {
        // The second argument is itself a label reference, so "%2% then %1%" gives "Ann then Bob".
        Check(c, {"Bob", "%NAME%"});
    }
}

// An argument that begins with "%" is looked up as a label before it is put in; one with a "%"
// further on, such as "a%b%", is copied as it stands. A failed reference in an argument spoils the
// whole result, not just its own place.
TEST_F(StringTableTest, ArgumentForms) {
    mTable.MergeSheet(Sheet({{"NAME", "Ann"}, {"", "nameless"}}));
    std::string const missing = "Missing string for label 'SCRATCH'";
    struct {
        char const* arg;
        char const* result;
        bool fails;
    } const cases[] = {
        {"Bob", "[Bob]", false},
        {"", "[]", false},
        {"%NAME%", "[Ann]", false},
        {"%%", "[%]", false},
        {"%", "[nameless]", false},  // a single "%" names the empty label
        {"%MISSING%", "#####", true},
        {"%NAME", "#####", true},
        {"a%b%", "[a%b%]", false},
    };
    for (auto const& c : cases) {
        // The brackets around the escape show an empty argument as "[]", which sets it apart from
        // a failed lookup.
        Check({"[%1%]", c.result, c.fails ? missing : ""}, {c.arg});
    }

    // The five-argument form counts five.
    mTable.MergeSheet(Sheet({{"FIVE", "%1%%5%"}, {"SIX", "%6%"}}));
    // In "%1%%5%" the two middle signs close one escape and open the next, so they are no literal
    // percent. The empty arguments still take places 2 to 4, which leaves "e" as number 5.
    EXPECT_STREQ(mTable.GetString(str("FIVE"), str("a"), str(""), str(""), str(""), str("e"))
                     .c_str(),
                 "ae");
    // Number 6 is one past the five arguments, so it fails like a missing label.
    testing::internal::CaptureStderr();
    EXPECT_STREQ(mTable.GetString(str("SIX"), str("a"), str("b"), str("c"), str("d"), str("e"))
                     .c_str(),
                 "#####");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("'SIX'"), std::string::npos);

    // Texts brought in through a label are not substituted again.
    mTable.MergeSheet(Sheet({{"INNER", "%1%"}, {"OUTER", "x%INNER%"}}));
    // The argument is supplied so that a second round of substitution would show: the result would
    // then be "xno" and not "x%1%".
    str args[1] = {str("no")};
    EXPECT_STREQ(mTable.GetString(str("OUTER"), 1, args).c_str(), "x%1%");
}

TEST_F(StringTableTest, MissingLabelGivesHashes) {
    testing::internal::CaptureStderr();
    EXPECT_STREQ(mTable.GetString(str("NOPE"), 0, nullptr).c_str(), "#####");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              " ##### : Missing string for label 'NOPE'\n");
}

TEST_F(StringTableTest, SheetRows) {
    // The first cell of a row is the label and the second its text. Entities are decoded in both,
    // so "X&#x41;" is found as XA, and a reference to byte 0 vanishes from the label "NUL&#0;".
    std::string sheet = Sheet({
        {"A", "first"},
        {"B", "kept", "third cell ignored"},
        {"A", "second"},         // later row wins
        {"ONE_CELL"},            // empty text, not "#####"
        {},                      // no cell: nothing
        {"SPACES", "  two  words &amp; &#10;line &lt;b&gt;  "},
        {"X&#x41;", "hex"},
        {"NUL&#0;", "dropped"},
    });
    mTable.MergeSheet(sheet);
    EXPECT_STREQ(mTable.GetString(str("A"), 0, nullptr).c_str(), "second");
    EXPECT_STREQ(mTable.GetString(str("B"), 0, nullptr).c_str(), "kept");
    EXPECT_STREQ(mTable.GetString(str("ONE_CELL"), 0, nullptr).c_str(), "");
    // Spaces at the ends and between words survive, unlike in the content of a TXmlNode, where
    // words are joined by single spaces.
    EXPECT_STREQ(mTable.GetString(str("SPACES"), 0, nullptr).c_str(),
                 "  two  words & \nline <b>  ");
    EXPECT_STREQ(mTable.GetString(str("XA"), 0, nullptr).c_str(), "hex");
    EXPECT_STREQ(mTable.GetString(str("NUL"), 0, nullptr).c_str(), "dropped");

    // A later sheet wins over an earlier one.
    mTable.MergeSheet(Sheet({{"A", "third"}}));
    EXPECT_STREQ(mTable.GetString(str("A"), 0, nullptr).c_str(), "third");
}

// Fixes the byte positions at which the sheet scan goes on, using rows without closing tags and
// cells that are cut off.
TEST_F(StringTableTest, ScanOffsets) {
    // The second cell is searched from two bytes after the "<" that ended the first value:
    // a value ended directly by the next "<Data" hides that cell.
    mTable.MergeSheet("<Row><Data>L1<Data>hidden</Data>"
                      "<Row><Data>L2</Data><Data>shown</Data>"
                      "<Row><Data no bracket"
                      "<Row>  <Data>L3</Data> <Data>T3");
    // After "L1" the search starts at "ata>hidden", so that cell is missed. It also stops at the
    // end of the row: otherwise L1 would get "L2" from the next one.
    EXPECT_STREQ(mTable.GetString(str("L1"), 0, nullptr).c_str(), "");
    // Here the value is ended by "</Data>", and two bytes further on is "Data><Data>shown", where
    // the next cell is still ahead.
    EXPECT_STREQ(mTable.GetString(str("L2"), 0, nullptr).c_str(), "shown");
    // A cell without a closing "<" is no cell.
    EXPECT_STREQ(mTable.GetString(str("L3"), 0, nullptr).c_str(), "");

    // Texts that end right after a cell's "<" are not read past.
    struct {
        char const* sheet;
        char const* label;
        char const* text;
    } const tails[] = {
        {"<Row><Data>x<", "x", ""},
        {"<Row><Data>x</", "x", ""},
        {"<Row><Data>x</Data><Data>y<", "x", "y"},
        {"<Row><Data>", "", "#####"},
        {"<Row", "", "#####"},
    };
    // In the first tail the "<" is the last byte, so two bytes further on lies outside the text;
    // the second tail ends exactly at that point. The last two must not create a row under the
    // empty label, hence "#####".
    for (auto const& c : tails) {
        TStringTable t;
        t.MergeSheet(c.sheet);
        testing::internal::CaptureStderr();
        EXPECT_STREQ(t.GetString(str(c.label), 0, nullptr).c_str(), c.text) << c.sheet;
        testing::internal::GetCapturedStderr();
    }
}

// The same sheet is read once as text and once from its container. The loop shows that both tables
// agree, and the fixed texts after it show that what they agree on is right.
TEST_F(StringTableTest, HandWrittenSheetPlainAndCompressed) {
    std::string plain = ReadBytes(qztest::DataPath("xml/strings.xml"));
    std::string packed = ReadBytes(qztest::DataPath("xml/strings.zxml"));
    // Without this check a fixture that had become plain text would pass the comparison without
    // touching the unpacking.
    ASSERT_TRUE(qzIsZxml(packed.data(), packed.size()));
    TStringTable fromPlain;
    fromPlain.MergeSheet(plain);
    mTable.MergeSheet(packed);
    for (char const* label : {"Label", "Hello", "NAME", "WINS", "TWO_LINES", "EMPTY",
                              "FLASH_INTRO"}) {
        EXPECT_STREQ(mTable.GetString(str(label), 0, nullptr).c_str(),
                     fromPlain.GetString(str(label), 0, nullptr).c_str())
            << label;
    }
    str bob[1] = {str("Bob")};
    EXPECT_STREQ(mTable.GetString(str("Hello"), 1, bob).c_str(), "Hi Bob!");
    EXPECT_STREQ(mTable.GetString(str("WINS"), 0, nullptr).c_str(), "Ann wins");
    EXPECT_STREQ(mTable.GetString(str("TWO_LINES"), 0, nullptr).c_str(),
                 "  Fish & chips\ncaf\xE9  ");
    EXPECT_STREQ(mTable.GetString(str("EMPTY"), 0, nullptr).c_str(), "");

    // A damaged container adds nothing.
    std::string damaged = packed;
    // Bytes 8 to 11 hold the size of the text, lowest byte first. They become 0x7FFFFFFF, a claim
    // of 2147483647 bytes, which is refused as over the limit.
    damaged[8] = static_cast<char>(0xFF);
    damaged[9] = static_cast<char>(0xFF);
    damaged[10] = static_cast<char>(0xFF);
    damaged[11] = static_cast<char>(0x7F);
    TStringTable t;
    testing::internal::CaptureStderr();
    t.MergeSheet(damaged);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("limit"), std::string::npos);
    std::list<str> labels;
    // An empty list of labels stands in for a look at the table itself, which gives no count of
    // its rows here.
    t.GetFlashStrings(labels);
    EXPECT_TRUE(labels.empty());
}

// The answer depends on what else the table holds, not on the label alone: "flash01_02" is left
// out beside "FLASH_A" but listed from the second table, where the empty label and "fla" come out
// as well.
TEST_F(StringTableTest, FlashStrings) {
    // Copies the labels into standard strings, which can be compared as one vector and outlive the
    // local list.
    auto labels = [](TStringTable const& t) {
        std::list<str> out;
        t.GetFlashStrings(out);
        std::vector<std::string> names;
        for (str const& s : out) {
            names.push_back(s.c_str());
        }
        return names;
    };
    mTable.MergeSheet(Sheet({{"flash01_02", "a"}, {"FLASH_A", "b"}, {"other", "c"}}));
    EXPECT_EQ(labels(mTable), (std::vector<std::string>{"FLASH_A"}));

    TStringTable t;
    t.MergeSheet(Sheet({{"flash01_02", "a"},
                        {"flash 7", "b"},
                        {"flashy", "c"},
                        {"fla", "d"},
                        {"", "e"},
                        {"other", "f"},
                        {"flash", "g"}}));
    // The order is that of the bytes, not of the sheet: "flash" is the last row but comes third,
    // and "flash 7" precedes "flash01_02" because a space sorts before "0".
    EXPECT_EQ(labels(t), (std::vector<std::string>{"", "fla", "flash", "flash 7", "flash01_02"}));

    // Appended to what the list holds.
    std::list<str> out = {str("kept")};
    // mTable yields one label, FLASH_A, so the list grows from one entry to two.
    mTable.GetFlashStrings(out);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_STREQ(out.front().c_str(), "kept");
}

}  // namespace
