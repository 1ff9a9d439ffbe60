// String sheets read through the file layer: damaged and empty files name themselves.
#include <gtest/gtest.h>

#include <string>

#include "files/string_table.h"
#include "files/zxml.h"
#include "support/file_fixture.h"

namespace {

using StringTableFile = FileLayerTest;

char const kSheet[] =
    "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n"
    "<Row><Cell><Data>HELLO</Data></Cell><Cell><Data>Hello</Data></Cell></Row>\n"
    "<Row><Cell><Data>BYE</Data></Cell><Cell><Data>Bye</Data></Cell></Row>\n"
    "</Table></Worksheet></Workbook>\n";

// A bad sheet is reported on stderr but does not make loading fail. The exact text is compared, so
// a change of wording in the messages has to be made here too.
TEST_F(StringTableFile, DamagedOrEmptySheetsSayWhatIsWrong) {
    std::string sheet = kSheet;
    std::string packed;
    ASSERT_TRUE(qzZxmlPack(sheet.data(), sheet.size(), &packed));
    // Losing the last four bytes leaves the start of the container as it was, so the file is still
    // taken for a compressed sheet and fails only when it is unpacked.
    std::string cutPacked = packed.substr(0, packed.size() - 4);
    struct {
        char const* what;
        std::string bytes;
        char const* line;  // empty: nothing written
        char const* hello;
    } const cases[] = {
        {"sound", sheet, "", "Hello"},
        {"compressed", packed, "", "Hello"},
        {"empty", "",
         "TStringTable: 'strings.xml' is damaged at line 1: the file is empty; 0 rows read\n",
         "#####"},
        {"cut after the first row", sheet.substr(0, sheet.find("<Row><Cell><Data>BYE")),
         "TStringTable: 'strings.xml' is damaged at line 2: <Table> is not closed by the end "
         "of the file; 1 rows read\n",
         "Hello"},
        {"random bytes", std::string("\x9c\x11\xfe<\x02\x80zz\x01", 9),
         "TStringTable: 'strings.xml' is damaged at line 1: text outside any element; 0 rows "
         "read\n",
         "#####"},
        {"no rows", "<Workbook><Worksheet></Worksheet></Workbook>",
         "TStringTable: 'strings.xml' holds no rows; nothing added\n", "#####"},
    };
    // The same path is rewritten and scanned again for each case, and a new table keeps rows of an
    // earlier case from answering the lookup.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Write("assets/strings.xml", c.bytes);
        TFile::ScanForResources();
        TStringTable table;
        testing::internal::CaptureStderr();
        // True even for the empty and damaged sheets, because the file itself could be read. The
        // rows before the damage are kept: the cut sheet still answers HELLO.
        EXPECT_TRUE(table.LoadStringTable("strings.xml"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        // A second capture swallows the missing-label message of the "#####" cases, which would
        // otherwise land in the test output.
        testing::internal::CaptureStderr();
        EXPECT_STREQ(table.GetString("HELLO", 0, nullptr).c_str(), c.hello);
        testing::internal::GetCapturedStderr();
    }

    // A compressed sheet that does not unpack: the container's own line, then the file's.
    Write("assets/strings.xml", cutPacked);
    TFile::ScanForResources();
    TStringTable table;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(table.LoadStringTable("strings.xml"));
    std::string log = testing::internal::GetCapturedStderr();
    // Searched for rather than compared whole, since the container's own line stands in the same
    // output.
    EXPECT_NE(log.find("TStringTable: 'strings.xml' is damaged: its compressed text does not "
                       "unpack; nothing added\n"),
              std::string::npos)
        << log;
}

}  // namespace
