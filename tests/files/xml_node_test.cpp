/*
 * Tests a lenient XML reader and writer from the bottom up. Text is split into tokens, entities
 * are decoded, and the tokens build a tree of TXmlNode objects, which can be changed through its
 * methods and written out again. Many cases fix what the reader makes of input that a strict
 * parser would refuse, because callers see those results. Walking children or attributes uses a
 * cursor kept in the node, so it has to be reset before a walk. The last groups cover the
 * compressed container and a large document from the system.
 */
#include "files/xml_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files/zxml.h"
#include "support/test_support.h"

namespace {

// Reads in binary mode, so compressed fixtures keep their bytes. A file that cannot be opened
// gives an empty string.
std::string ReadBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// What the tokenizer reports for one token. The escaped flag says that its first character came
// from an entity, which tells the text "&lt;b&gt;" from a real tag.
struct TToken {
    std::string text;
    bool quoted;
    bool escaped;
};

// Runs the tokenizer to the end of the input and collects what it returns.
std::vector<TToken> Tokens(std::string const& input) {
    TGetCharString source(input.data(), input.size());
    std::vector<TToken> out;
    for (;;) {
        bool quoted;
        bool escaped;
        int length;
        str token = qzGetToken(&source, &quoted, &escaped, &length);
        // Length zero alone does not mean the end: the value in x="" is an empty token too, and
        // the quoted flag is what tells the two apart.
        if (length == 0 && !quoted) {
            return out;
        }
        out.push_back({std::string(token.c_str(), static_cast<size_t>(length)), quoted, escaped});
    }
}

// Tokens written as text: quoted ones in double quotes, escaped-first ones after a '!'.
std::string Spell(std::vector<TToken> const& tokens) {
    std::string out;
    for (TToken const& t : tokens) {
        if (!out.empty()) {
            out += ' ';
        }
        // The mark stands outside the quotes. The input "&quot;q&quot;" in quotes is therefore
        // spelled as !, a quote, "q" with its own quotes, and a closing quote.
        out += t.escaped ? "!" : "";
        out += t.quoted ? "\"" + t.text + "\"" : t.text;
    }
    return out;
}

std::string Dump(TXmlNode& node) { return node.AsString().c_str(); }

// The characters <, >, / and = are tokens of their own outside double quotes, while blanks merely
// separate. Single quotes have no meaning to the tokenizer, and a double quote left open runs to
// the end of the input.
TEST(XmlTokenizer, SplitsLikeTheReader) {
    struct {
        char const* input;
        char const* tokens;
    } const cases[] = {
        {"name/>", "name / >"},
        {"<a x=1/>", "< a x = 1 / >"},
        {"<br />", "< br / >"},
        {"/>", "/ >"},
        {"a=b c>d", "a = b c > d"},
        {"  \t\n spaced\r\nout  ", "spaced out"},
        {"\"x y <=>\" z", "\"x y <=>\" z"},
        {"'a b'", "'a b'"},
        {"\"\" next", "\"\" next"},
        {"\"open to the end", "\"open to the end\""},
        {"&lt;b&gt;", "!<b>"},
        {"x&lt; &amp;y", "x< !&y"},
        {"\"&quot;q&quot;\"", "!\"\"q\"\""},
        // Multi-byte characters are stepped back whole at a token's start and its end.
        {"\xC3\x89mile<\xE2\x82\xAC>", "\xC3\x89mile < \xE2\x82\xAC >"},
        // A truncated sequence at the end reads its missing bytes as 0xFF.
        {"ab\xE2\x82", "ab\xE2\x82\xFF"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(Spell(Tokens(c.input)), c.tokens) << "input: " << c.input;
    }
}

TEST(XmlTokenizer, TruncatedCharacterAtTokenStartDoesNotStepBackTooFar) {
    // The lone lead byte is pushed back as the one byte read, so the space before it is not
    // read again (which would end the token empty and look like the end of the input).
    auto tokens = Tokens("a \xC3");
    // Had the space been read again, the second token would be empty and unquoted, Tokens would
    // stop there, and the size would be 1.
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1].text, "\xC3\xFF");
}

// Covers the named entities, decimal and hexadecimal references, and near misses, which are left
// as they stand. A number ends at the first character that is no digit, and the rest up to the ";"
// is dropped: "&#65 junk;z" gives "Az".
TEST(XmlEntities, DecodeInPlace) {
    struct {
        char const* input;
        char const* output;
        bool escapedFirst;
    } const cases[] = {
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'", true},
        {"a&lt;", "a<", false},
        {"&#233;", "\xE9", true},
        {"&#321;", "A", true},  // low eight bits of 321
        {"&#x41;", "A", true},
        {"x&#xe9;y", "x\xE9y", false},
        {"&#0;x", "x", true},      // a reference to byte 0 is dropped, not a terminator
        {"a&#x100;b", "ab", false},
        {"&nbsp;", "&nbsp;", false},
        {"AT&T", "AT&T", false},
        {"&#12", "&#12", false},
        {"&amp", "&amp", false},
        {"&#65 junk;z", "Az", true},
    };
    for (auto const& c : cases) {
        str text(c.input);
        int length = static_cast<int>(text.length());
        // Starts as the opposite of the expected value, so the case fails if the function leaves
        // the flag alone.
        bool escaped = !c.escapedFirst;
        // References are cut to one byte: 0x100 is 256, whose low eight bits are 0, so "a&#x100;b"
        // loses the reference and becomes "ab".
        removeXMLEscapeChars(text, &length, &escaped);
        EXPECT_EQ(std::string(text.c_str(), static_cast<size_t>(length)), c.output) << c.input;
        // The shortened length is reported twice, through the parameter and by the string itself,
        // and the two must agree.
        EXPECT_EQ(static_cast<int>(text.length()), length) << c.input;
        EXPECT_EQ(escaped, c.escapedFirst) << c.input;
    }
}

TEST(XmlEntities, SafeStringEscapesAndReadsBack) {
    EXPECT_STREQ(xmlSafeString(nullptr).c_str(), "");
    EXPECT_STREQ(xmlSafeString("a<b>&\"c'").c_str(), "a&lt;b&gt;&amp;&quot;c&apos;");
    // Escaping works byte by byte, so the two UTF-8 bytes of one letter become two references, 195
    // and 169. Read back, they give the same two bytes.
    EXPECT_STREQ(xmlSafeString("caf\xC3\xA9").c_str(), "caf&#195;&#169;");
    EXPECT_STREQ(xmlSafeString("tab\there\x7F").c_str(), "tab&#9;here\x7F");

    // Every byte survives escaping and reading back, but NUL, and space and "=", which the
    // reader takes as word breaks.
    std::string all;
    // Starts at 1 because the text is handed over as a C string, which a NUL would end. Without
    // the space and "=" that leaves 253 bytes.
    for (int b = 1; b < 256; ++b) {
        if (b != ' ' && b != '=') {
            all += static_cast<char>(b);
        }
    }
    str escaped = xmlSafeString(all.c_str());
    TXmlNode root;
    // As content of <t> the escaped text passes through the tokenizer and the entity decoder.
    // Control bytes such as tab and line feed arrive as references and do not act as word breaks.
    std::string doc = "<t>" + std::string(escaped.c_str()) + "</t>";
    root.ParseString(doc.c_str());
    ASSERT_NE(root.GetChild("t"), nullptr);
    EXPECT_EQ(std::string(root.GetChild("t")->GetContent().c_str()), all);
}

// The reader has no special place for declarations or comments: they become children named after
// their first word, and they end at their ">" without waiting for a closing tag.
TEST(XmlParse, DeclarationCommentAndElementAreThreeChildren) {
    TXmlNode root;
    root.ParseString(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved by the editor -->\n"
        "<dataroot><a>1</a></dataroot>");
    std::vector<std::string> names;
    root.ResetChildren();
    str name;
    TXmlNode* child;
    while (root.GetNextChild(&name, &child)) {
        names.push_back(name.c_str());
        // Were the declaration or the comment left open, the elements after it would become its
        // children.
        EXPECT_FALSE(child->HasChildren() && name != str("dataroot"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"?xml", "!--", "dataroot"}));
    TXmlNode* decl = root.GetChild("?xml");
    bool quoted = false;
    EXPECT_STREQ(decl->GetAttribute("version", &quoted).c_str(), "1.0");
    EXPECT_TRUE(quoted);
    EXPECT_STREQ(decl->GetAttribute("encoding").c_str(), "UTF-8");
    EXPECT_STREQ(root.GetChild("dataroot")->GetChild("a")->GetContent().c_str(), "1");

    // A name runs on to the next blank or markup character, so without a space the comment's text
    // becomes part of the name.
    TXmlNode glued;
    glued.ParseString("<!--note--><!DOCTYPE html><x/>");
    EXPECT_NE(glued.GetChild("!--note--"), nullptr);
    EXPECT_NE(glued.GetChild("!DOCTYPE"), nullptr);
    EXPECT_NE(glued.GetChild("x"), nullptr);
}

// Content is put together from tokens, so spacing is not preserved: "a=b" comes back as "a = b",
// and double quotes are lost though the spaces between them stay.
TEST(XmlParse, ContentIsWordsJoinedBySingleSpaces) {
    struct {
        char const* doc;
        char const* content;
    } const cases[] = {
        {"<t>  lots   of\n\tspace  </t>", "lots of space"},
        {"<t>say \"hello there\" twice</t>", "say hello there twice"},
        {"<t>a=b c>d</t>", "a = b c > d"},
        {"<t>&lt;b&gt; bold</t>", "<b> bold"},
        {"<t>&#233;t&#233;</t>", "\xE9t\xE9"},
        {"<t>'single quoted'</t>", "'single quoted'"},
        // Two double quotes with nothing between add nothing and do not close the element.
        {"<t>a \"\" b</t>", "a b"},
    };
    for (auto const& c : cases) {
        TXmlNode root;
        root.ParseString(c.doc);
        ASSERT_NE(root.GetChild("t"), nullptr) << c.doc;
        EXPECT_STREQ(root.GetChild("t")->GetContent().c_str(), c.content) << c.doc;
        EXPECT_FALSE(root.GetChild("t")->HasChildren()) << c.doc;
    }
}

// An empty quoted word has the same length as the end of the input. If they were confused, <a>
// would end early and <b/> would not be found inside it.
TEST(XmlParse, EmptyQuotedWordDoesNotCloseTheElement) {
    TXmlNode root;
    root.ParseString("<a>\"\"<b/></a><c/>");
    ASSERT_NE(root.GetChild("a"), nullptr);
    EXPECT_NE(root.GetChild("a")->GetChild("b"), nullptr);
    EXPECT_NE(root.GetChild("c"), nullptr);
}

// Shows which spellings give an attribute and whether its value counts as quoted. A bare name
// without "=" gives none, and single quotes do not hold a value together: 'a b' leaves just "'a".
TEST(XmlParse, AttributeForms) {
    struct {
        char const* doc;
        bool present;
        char const* value;
        bool quoted;
    } const cases[] = {
        {"<e x=1/>", true, "1", false},
        {"<e x=\"1\"/>", true, "1", true},
        {"<e x = \"1\" />", true, "1", true},
        {"<e x=\"\"/>", true, "", true},
        {"<e x/>", false, "", false},
        {"<e x='a b'/>", true, "'a", false},
        {"<e x=\"a &amp; b\">", true, "a & b", true},
    };
    for (auto const& c : cases) {
        TXmlNode root;
        root.ParseString(c.doc);
        TXmlNode* e = root.GetChild("e");
        ASSERT_NE(e, nullptr) << c.doc;
        // Set to the wrong answer beforehand, so that GetAttribute has to write it.
        bool quoted = !c.quoted;
        str value = e->GetAttribute("x", &quoted);
        e->ResetAttributes();
        str name;
        str first;
        // GetAttribute returns an empty string both for a missing attribute and for x="", so
        // presence is checked by walking the attributes.
        EXPECT_EQ(e->GetNextAttribute(&name, &first), c.present) << c.doc;
        if (c.present) {
            EXPECT_STREQ(name.c_str(), "x") << c.doc;
            EXPECT_STREQ(value.c_str(), c.value) << c.doc;
            EXPECT_EQ(quoted, c.quoted) << c.doc;
        }
        EXPECT_FALSE(e->HasChildren()) << c.doc;
    }

    // Repeated names keep every record; the first one answers.
    TXmlNode root;
    // The parser adds a record without looking for an earlier one; SetAttribute, by contrast,
    // replaces the value.
    root.ParseString("<e k=1 k=2/>");
    EXPECT_STREQ(root.GetChild("e")->GetAttribute("k").c_str(), "1");
}

// The "/" before ">" must close the element in each spelling, whether it follows a value, a space
// or a quoted string. If one were left open, the elements after it would be its children and
// missing from this list.
TEST(XmlParse, SelfClosedElementsAreChildless) {
    TXmlNode root;
    root.ParseString("<p><e x=1/><f /><g a=\"b\"/><h>text</h></p>");
    TXmlNode* p = root.GetChild("p");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> names;
    p->ResetChildren();
    str name;
    TXmlNode* child;
    while (p->GetNextChild(&name, &child)) {
        names.push_back(name.c_str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"e", "f", "g", "h"}));
    EXPECT_STREQ(p->GetChild("h")->GetContent().c_str(), "text");
}

TEST(XmlParse, ClosingTagsAreNotMatchedByName) {
    TXmlNode root;
    // "</c>" closes <b>, the innermost open element, so <d> becomes a second child of <a> and not
    // a child of <b>.
    root.ParseString("<a><b>1</c><d>2</d></a>");
    TXmlNode* a = root.GetChild("a");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->GetChild("b"), nullptr);
    EXPECT_NE(a->GetChild("d"), nullptr);

    // A closing tag at the top level ends the whole parse.
    TXmlNode top;
    // The stray closing tag has no open element to end, so parsing stops there and <y/> is not
    // read.
    top.ParseString("<x/></stray><y/>");
    EXPECT_NE(top.GetChild("x"), nullptr);
    EXPECT_EQ(top.GetChild("y"), nullptr);
}

// The comment ends at its first ">". What follows is read as content of <p>: the words "b" and
// "--" and a single ">", joined by spaces.
TEST(XmlParse, GreaterThanInsideCommentLeaksIntoParent) {
    TXmlNode root;
    root.ParseString("<p><!-- a > b --></p>");
    TXmlNode* p = root.GetChild("p");
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->GetChild("!--"), nullptr);
    EXPECT_STREQ(p->GetContent().c_str(), "b -- >");
}

TEST(XmlParse, AppendsToTheNodeAndToleratesTruncation) {
    TXmlNode root;
    root.ParseString("<a>1</a>");
    // The value is still open when the text ends. The element is kept with what was read, next to
    // the child left by the first parse.
    root.ParseString("<b x=\"open");
    EXPECT_NE(root.GetChild("a"), nullptr);
    ASSERT_NE(root.GetChild("b"), nullptr);
    EXPECT_STREQ(root.GetChild("b")->GetAttribute("x").c_str(), "open");
}

// The reader limits the depth of nesting and writes a message when it is reached; what was read up
// to there stays in the tree.
TEST(XmlParse, DeepNestingIsCutOffWithoutCrashing) {
    std::string doc;
    for (int i = 0; i < 100000; ++i) {
        doc += "<a>";
    }
    TXmlNode root;
    testing::internal::CaptureStderr();
    root.ParseString(doc.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nested deeper than"), std::string::npos);
    int depth = 0;
    for (TXmlNode* n = root.GetChild("a"); n; n = n->GetChild("a")) {
        ++depth;
    }
    // The bounds are wide on purpose, so the limit can change without this test: it must let
    // ordinary documents through and cut in long before 100000.
    EXPECT_GT(depth, 100);
    EXPECT_LT(depth, 100000);
}

// Reads a fixture that mixes most features: declaration, comment, attributes with and without
// quotes, entities, self-closed tags and multi-byte letters.
TEST(XmlParse, HandWrittenSample) {
    TXmlNode root;
    std::string text = ReadBytes(qztest::DataPath("xml/hand_sample.xml"));
    root.ParseString(text.c_str());
    ASSERT_NE(root.GetChild("?xml"), nullptr);
    ASSERT_NE(root.GetChild("!--"), nullptr);
    TXmlNode* restaurant = root.GetChild("dataroot")->GetChild("restaurant");
    ASSERT_NE(restaurant, nullptr);
    // Starts as true because id is written without quotes, so the check after the call proves that
    // the flag was set.
    bool quoted = true;
    EXPECT_STREQ(restaurant->GetAttribute("id", &quoted).c_str(), "1");
    EXPECT_FALSE(quoted);
    EXPECT_STREQ(restaurant->GetAttribute("name").c_str(), "Corner Diner");
    EXPECT_STREQ(restaurant->GetChild("chef")->GetContent().c_str(),
                 "\xC3\x89mile Br\xC3\xBBl\xC3\xA9");
    EXPECT_STREQ(restaurant->GetChild("title")->GetContent().c_str(), "Caf\xC3\xA9 & Bistro");

    TXmlNode* level = restaurant->GetChild("level");
    EXPECT_STREQ(level->GetChild("duration")->GetContent().c_str(), "180000");
    EXPECT_STREQ(level->GetChild("intro")->GetContent().c_str(), "Welcome to the first day!");
    int customers = 0;
    level->ResetChildren();
    str name;
    TXmlNode* child;
    while (level->GetNextChild(&name, &child)) {
        if (name == str("customer")) {
            ++customers;
            // The customers are self-closed, so one with children would have swallowed the
            // elements after it.
            EXPECT_FALSE(child->HasChildren());
        }
    }
    EXPECT_EQ(customers, 2);
    EXPECT_STREQ(level->GetChild("station")->GetAttribute("kind").c_str(), "coffee");

    // The second level follows the first, which the self-closed tags did not leave open.
    restaurant->ResetChildren();
    // Walks on to the end instead of stopping at the match, so a later level with the number 2
    // would replace an earlier one.
    TXmlNode* second = nullptr;
    while (restaurant->GetNextChild(&name, &child)) {
        if (name == str("level") && child->GetAttribute("number") == str("2")) {
            second = child;
        }
    }
    ASSERT_NE(second, nullptr);
    // The tag here comes from entities and must stay text. The escaped flag of the token is what
    // keeps it from opening an element.
    EXPECT_STREQ(second->GetChild("note")->GetContent().c_str(), "<b> is text, not a tag");
    EXPECT_STREQ(second->GetChild("ratio")->GetContent().c_str(), "tips = 10");
}

// Cuts the text after each byte in turn, from nothing to the whole, so the end of the input falls
// inside tags, names, values, entities and characters.
TEST(XmlParse, EveryTruncationOfTheSampleParses) {
    std::string text = ReadBytes(qztest::DataPath("xml/hand_sample.xml"));
    for (size_t n = 0; n <= text.size(); ++n) {
        TXmlNode root;
        // Passed with a length, because the prefix is not followed by a NUL.
        root.ParseString(text.data(), n);
        // Each element needs a "<" of its own in the input.
        std::function<size_t(TXmlNode*)> count = [&](TXmlNode* node) {
            // Starts at 1 for the node itself, which is why the root is taken off again in the
            // comparison.
            size_t total = 1;
            node->ResetChildren();
            str name;
            TXmlNode* child;
            while (node->GetNextChild(&name, &child)) {
                total += count(child);
            }
            return total;
        };
        size_t brackets = std::count(text.begin(), text.begin() + static_cast<long>(n), '<');
        EXPECT_LE(count(&root) - 1, brackets) << "prefix of " << n << " bytes";
    }
}

// The seed is fixed, so a failing round comes up again in the next run.
TEST(XmlParse, RandomBytesNeitherCrashNorLoop) {
    std::mt19937 rng(1234);
    // Mostly markup characters, to reach the odd branches often, and the lead bytes of two-,
    // three- and four-byte UTF-8 characters, which frequently lack the bytes that should follow.
    std::string alphabet = "<>=/\"?!-& #;x0a\n\xC3\xE2\xF0\x80";
    for (int round = 0; round < 300; ++round) {
        std::string doc;
        size_t n = rng() % 400;
        for (size_t i = 0; i < n; ++i) {
            doc += alphabet[rng() % alphabet.size()];
        }
        TXmlNode root;
        root.ParseString(doc.data(), doc.size());
        // Whatever came out can be written and read again.
        str written = root.AsString();
        // Even an empty root is written as an opening and a closing tag on lines of their own, so
        // there is a least length.
        EXPECT_GE(written.length(), 6u);
    }
}

// The layout is compared byte for byte: an attribute stands on its own line, one step deeper than
// its tag, while content stands at the depth of the tag itself. An element without children or
// content still gets both tags.
TEST(XmlWrite, ExactLayout) {
    TXmlNode level("level");
    level.SetAttribute("id", 3);
    level.SetContent("x");
    unsigned int position = 0;
    str out;
    // This form appends to a string and moves position along as it writes; the last argument is
    // the depth at which the indent starts.
    level.AsString(&out, &position, 0);
    EXPECT_STREQ(out.c_str(), "<level\n    id=\"3\">\nx\n</level>\n");
    EXPECT_EQ(position, out.length());

    TXmlNode doc("dataroot");
    doc.CreateChild("empty");
    TXmlNode* item = doc.CreateChild("item");
    // The false marks the value as unquoted, and it is written that way, as bare=1. SetAttribute
    // gives a quoted value.
    item->OnAttribute(str("bare"), str("1"), false);
    item->SetAttribute("name", "Fish & chips");
    item->SetContent("caf\xC3\xA9 <b>");
    EXPECT_STREQ(doc.AsString().c_str(),
                 "<dataroot>\n"
                 "    <empty>\n"
                 "    </empty>\n"
                 "    <item\n"
                 "        bare=1\n"
                 "        name=\"Fish &amp; chips\">\n"
                 "    caf&#195;&#169; &lt;b&gt;\n"
                 "    </item>\n"
                 "</dataroot>\n");
}

TEST(XmlWrite, WrittenDocumentReadsBackTheSame) {
    TXmlNode root;
    std::string text = ReadBytes(qztest::DataPath("xml/hand_sample.xml"));
    root.ParseString(text.c_str());
    TXmlNode* data = root.GetChild("dataroot");
    // Just the dataroot element is written, since the root also holds the declaration and the
    // comment, which are not written in the form they were read in.
    std::string first = Dump(*data);

    TXmlNode again;
    again.ParseString(first.c_str());
    ASSERT_NE(again.GetChild("dataroot"), nullptr);
    EXPECT_EQ(Dump(*again.GetChild("dataroot")), first);
}

// The node remembers how much room its last text needed, so that writing it again can reserve it
// at once.
TEST(XmlWrite, SizeHintGrowsToTheDocument) {
    TXmlNode doc("dataroot");
    EXPECT_EQ(doc.SizeHint(), 4096u);
    // An entry takes at least 43 bytes in this layout, so 400 of them need 17200 or more, well
    // past the first guess of 4096.
    for (int i = 0; i < 400; ++i) {
        doc.CreateChild("entry")->SetAttribute("value", i);
    }
    str out = doc.AsString();
    // The extra one is for the terminating NUL.
    EXPECT_EQ(doc.SizeHint(), out.length() + 1);
    str again = doc.AsString();
    // The second text has exactly the capacity of the hint, so it did not have to grow.
    EXPECT_EQ(again._capacity(), out.length() + 1);
    EXPECT_TRUE(again == out);
    // Clearing empties the node but keeps the hint.
    doc.Clear();
    EXPECT_EQ(doc.SizeHint(), out.length() + 1);
}

// Goes through the tree without a parser: looking up, walking, deleting and detaching children,
// and setting, replacing and clearing attributes and content.
TEST(XmlTree, ChildrenAttributesAndOwnership) {
    TXmlNode root;
    TXmlNode* a = root.CreateChild("a");
    TXmlNode* b = root.CreateChild("b");
    TXmlNode* a2 = root.CreateChild("a");
    // Two children may share a name; a lookup by name returns the first of them, and names are
    // matched with regard to case.
    EXPECT_EQ(root.GetChild("a"), a);
    EXPECT_EQ(root.GetChild("A"), nullptr);
    EXPECT_EQ(root.GetChild("missing"), nullptr);

    // A fresh cursor gives nothing until it is reset.
    str name;
    TXmlNode* child = nullptr;
    EXPECT_FALSE(root.GetNextChild(&name, &child));

    // Deleting the child under the cursor leaves the cursor on the next one.
    root.ResetChildren();
    ASSERT_TRUE(root.GetNextChild(&name, &child));
    // After the first step the cursor stands on b. Deleting b must move it to a2, or the next step
    // would use freed memory.
    root.DeleteChild(b);
    ASSERT_TRUE(root.GetNextChild(&name, &child));
    EXPECT_EQ(child, a2);
    EXPECT_FALSE(root.GetNextChild(&name, &child));

    // Detaches the child without freeing it, so ownership passes to the test, which deletes it.
    // DeleteChild does both.
    root.OrphanChild(a);
    EXPECT_EQ(root.GetChild("a"), a2);
    delete a;

    // A node that is not a child is neither removed nor deleted.
    TXmlNode stranger("stranger");
    testing::internal::CaptureStderr();
    // The stranger is a local object, so deleting it would corrupt memory. The node has to search
    // its children before it frees anything.
    root.DeleteChild(&stranger);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a child"), std::string::npos);
    EXPECT_STREQ(stranger.GetName().c_str(), "stranger");

    TXmlNode e("e");
    EXPECT_STREQ(e.GetAttribute("k").c_str(), "");
    e.OnAttribute(str("k"), str("1"), false);
    // Replaces the record with the same name, and the value becomes quoted though it was stored
    // unquoted before.
    e.SetAttribute("k", "2");
    bool quoted = false;
    EXPECT_STREQ(e.GetAttribute("k", &quoted).c_str(), "2");
    EXPECT_TRUE(quoted);
    e.SetAttribute("n", -7);
    EXPECT_STREQ(e.GetAttribute("n").c_str(), "-7");

    e.SetContent("text");
    // A further piece of content is joined to the earlier one by a space. After Clear the first
    // piece gets none in front of it.
    e.OnContent(str("more"), 4);
    EXPECT_STREQ(e.GetContent().c_str(), "text more");
    e.Clear();
    EXPECT_STREQ(e.GetName().c_str(), "");
    EXPECT_STREQ(e.GetContent().c_str(), "");
    EXPECT_STREQ(e.GetAttribute("k").c_str(), "");
    e.ResetAttributes();
    EXPECT_FALSE(e.GetNextAttribute(&name, &name));
    e.OnContent(str("fresh"), 5);
    EXPECT_STREQ(e.GetContent().c_str(), "fresh");
}

TEST(Zxml, ContainerParsesLikeItsText) {
    std::string text = ReadBytes(qztest::DataPath("xml/hand_sample.xml"));
    TXmlNode plain;
    plain.ParseString(text.c_str());

    std::string packed;
    ASSERT_TRUE(qzZxmlPack(text.data(), text.size(), &packed));
    TXmlNode fromMemory;
    // ParseString recognises the container by its first bytes and unpacks it, so callers need not
    // know which form they hold.
    fromMemory.ParseString(packed.data(), packed.size());
    EXPECT_EQ(Dump(fromMemory), Dump(plain));

    // The fixture made by the zxml tool holds the same document.
    std::string fixture = ReadBytes(qztest::DataPath("xml/hand_sample.zxml"));
    TXmlNode fromTool;
    fromTool.DecompressAndParse(fixture.data(), fixture.size());
    EXPECT_EQ(Dump(fromTool), Dump(plain));
}

// Each case spoils a different part of the container, and the word expected in the message shows
// which check caught it.
TEST(Zxml, DamagedContainersAddNothing) {
    std::string text = "<a>hello hello hello hello</a>";
    std::string packed;
    ASSERT_TRUE(qzZxmlPack(text.data(), text.size(), &packed));
    // Writes a four-byte number, lowest byte first, into a copy. The word at 4 is the size of the
    // compressed stream and the word at 8 the size of the text, so writing 5 at 8 gives the bytes
    // 05 00 00 00.
    auto setWord = [](std::string s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
        }
        return s;
    };
    std::string stream = packed;
    stream[packed.size() / 2] ^= 0x55;
    struct {
        char const* what;
        std::string bytes;
        char const* message;
    } const cases[] = {
        {"claims more compressed bytes than follow", setWord(packed, 4, 0x7FFFFFF0u), "only"},
        {"claims an absurd text size", setWord(packed, 8, 0xFFFFFFF0u), "limit"},
        {"claims a smaller text than the stream holds", setWord(packed, 8, 5), "zlib"},
        {"truncated", packed.substr(0, packed.size() - 3), "only"},
        {"header only", packed.substr(0, 10), "not a compressed"},
        {"damaged stream", stream, "zlib"},
    };
    for (auto const& c : cases) {
        TXmlNode root;
        testing::internal::CaptureStderr();
        root.ParseString(c.bytes.data(), c.bytes.size());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(root.HasChildren()) << c.what;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    }

    // A NUL-terminated text cannot hold a container: its NULs cut it short.
    TXmlNode root;
    testing::internal::CaptureStderr();
    // The compressed size is below 256, so the byte at offset 5 is already zero and at most five
    // bytes reach the parser.
    root.ParseString(packed.c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(root.HasChildren());
}

TEST(Zxml, EmptyText) {
    std::string packed;
    ASSERT_TRUE(qzZxmlPack("", 0, &packed));
    // Filled beforehand to show that unpacking replaces the old text even when the result is
    // empty, and that an empty result still counts as success.
    std::string text = "unchanged";
    EXPECT_TRUE(qzZxmlUnpack(packed.data(), packed.size(), &text));
    EXPECT_EQ(text, "");
}

// Every element of that name at any depth, in document order.
void FindAll(TXmlNode* node, char const* name, std::vector<TXmlNode*>* found) {
    // The cursor lives in the node, so the recursion into a child does not disturb the walk over
    // its parent. The pointers collected belong to the tree and are valid as long as it is.
    node->ResetChildren();
    str childName;
    TXmlNode* child;
    while (node->GetNextChild(&childName, &child)) {
        if (childName == str(name)) {
            found->push_back(child);
        }
        FindAll(child, name, found);
    }
}

size_t Occurrences(std::string const& text, std::string const& what) {
    size_t n = 0;
    // The search goes on one byte after the last match, so overlapping matches count separately:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(XmlLarge, RealWorldDocumentFromDebian) {
    // shared-mime-info's database source: 2.4 MB, some 850 types with comments, entities,
    // namespaces, many languages and an internal document type subset. Much of it lies
    // outside the dialect ("<!ELEMENT" is an ordinary tag, a comment ends at its first ">"),
    // so the tree is not the one a full XML reader builds; but every tag is an element.
    std::string text = ReadBytes("/usr/share/mime/packages/freedesktop.org.xml");
    ASSERT_GT(text.size(), 1000000u) << "shared-mime-info is not installed";
    TXmlNode root;
    root.ParseString(text.data(), text.size());
    ASSERT_NE(root.GetChild("?xml"), nullptr);
    EXPECT_STREQ(root.GetChild("?xml")->GetAttribute("encoding").c_str(), "UTF-8");

    std::vector<TXmlNode*> types;
    FindAll(&root, "mime-type", &types);
    // The space in the search text keeps out longer names that merely begin the same way. The
    // equal counts show that no type was lost or swallowed, however the comments around it were
    // read.
    EXPECT_EQ(types.size(), Occurrences(text, "<mime-type "));
    TXmlNode* html = nullptr;
    for (TXmlNode* t : types) {
        if (t->GetAttribute("type") == str("text/html")) {
            html = t;
        }
    }
    ASSERT_NE(html, nullptr);
    EXPECT_STREQ(html->GetChild("comment")->GetContent().c_str(), "HTML document");
    // The "<" of the value is an entity in the file; inside quotes it is decoded and opens no tag.
    EXPECT_STREQ(html->GetChild("magic")->GetChild("match")->GetAttribute("value").c_str(),
                 "<!DOCTYPE HTML");

    // Comment elements are written as a start and an end tag, and the end tag would close
    // their parent when read again: the round trip is made on an element without them.
    std::string written = Dump(*html);
    TXmlNode again;
    again.ParseString(written.data(), written.size());
    ASSERT_NE(again.GetChild("mime-type"), nullptr);
    EXPECT_EQ(Dump(*again.GetChild("mime-type")), written);
}

}  // namespace
