/*
 * Checks a function that looks through XML text for its first fault and describes it in one
 * sentence with a line number, or returns an empty string for sound text. One test feeds it
 * documents that must pass, the other pairs damaged texts with the exact sentence expected.
 */
#include "files/xml_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace {

// The length goes along with the pointer, so a NUL byte inside a text is examined and does not end
// it.
std::string Fault(std::string const& text) { return qzFindXmlFault(text.data(), text.size()); }

TEST(XmlCheck, SoundDocumentsPass) {
    char const* const sound[] = {
        "<settings><utf8mode>1</utf8mode></settings>",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a > comment -->\n<a x='1>2' y=\"/\">"
        "<b/><c  />text <![CDATA[<not a tag>]]></a>\n",
        "<!DOCTYPE a>\n<a:b ss:Type=\"String\"></a:b>",
        // Two documents one after the other, as string sheets may be joined.
        "<?xml version=\"1.0\"?><a></a>\n<?xml version=\"1.0\"?><b></b>\n",
    };
    for (char const* text : sound) {
        EXPECT_EQ(Fault(text), "") << text;
    }
    for (char const* file : {"xml/strings.xml"}) {
        std::ifstream in(qztest::DataPath(file), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        // An unreadable fixture also comes out empty; stopping here names the file, where the next
        // check would blame its XML.
        ASSERT_FALSE(all.str().empty()) << file;
        EXPECT_EQ(Fault(all.str()), "") << file;
    }
}

TEST(XmlCheck, NamesTheFirstFaultAndItsLine) {
    struct {
        std::string text;
        char const* fault;
    } const cases[] = {
        {"", "line 1: the file is empty"},
        {"  \n\n", "line 3: no element at all"},
        {"<a>\n<b>\n</a>", "line 3: </a> closes <b> of line 2"},
        {"<a>\n<b></b>\n", "line 1: <a> is not closed by the end of the file"},
        {"<a></a>\n</a>", "line 2: </a> closes no element"},
        {"<a>\n<b x=\"1\"\n", "line 2: <b> has no '>' before the end of the file"},
        {"<a>\n<b <c>", "line 2: <b> runs into another tag before its '>'"},
        {"<a>< b</a>", "line 1: a '<' that starts no tag"},
        {"<a>\n<!-- open", "line 2: a comment without its end"},
        {"<?xml version=\"1.0\"", "line 1: a declaration without its end"},
        {"hello <a></a>", "line 1: text outside any element"},
        {"<a></a>\ntrailing", "line 2: text outside any element"},
        {std::string("\x01\x9f\x00<", 4), "line 1: text outside any element"},
        {std::string("\n\0<a></a>", 9), "line 2: a NUL byte outside any element"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(Fault(c.text), c.fault) << c.text;
    }
    // A null pointer is accepted together with a size of zero.
    EXPECT_EQ(qzFindXmlFault(nullptr, 0), "line 1: the file is empty");
}

}  // namespace
