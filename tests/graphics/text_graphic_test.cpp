// Text layout and markup on the real font metrics: the built-in font (the fallback of every
// missing font file), a font of box glyphs made for substitution, and a damaged font file.
#include "graphics/text_graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/font_data.h"
#include "graphics/mvec_font.h"
#include "platform/platform.h"
#include "support/mvec_image.h"
#include "support/text_platform.h"

namespace {

// Box glyphs for 'W', 'a' and 'b' and a space: everything else comes from the default font.
std::string BoxFont() {
    // The tests that expect substitution rely on é and the character U+4E00 being absent here:
    // adding them would make the runs stay in this font.
    return qztest::MvecImage({{' ', 0, 0, 0, 0, 30, {8}},
                              {'W', 0, 90, -80, 0, 95, {}},
                              {'a', 0, 50, -50, 0, 55, {}},
                              {'b', 0, 50, -80, 20, 55, {}}});
}

// Texts come from TTextGraphic::Create, so the smart pointer hands them back to its counterpart
// Destroy instead of using plain delete.
struct TDestroy {
    void operator()(TTextGraphic* text) const { TTextGraphic::Destroy(text); }
};
using TTextPtr = std::unique_ptr<TTextGraphic, TDestroy>;

// GoogleTest builds a new fixture for each test, so fonts and platform state start afresh. The
// texts are locals of the test bodies and therefore go before the platform member that they were
// laid out with.
class TextLayout : public testing::Test {
protected:
    // The defaults matter to the expected numbers below: a 400 by 300 box, size 16, opaque white
    // and no alignment flags. A null font ends up under the name "__DEFAULT".
    TTextPtr Layout(str text, unsigned width = 400, unsigned height = 300, unsigned flags = 0,
                    char const* font = nullptr, unsigned size = 16) {
        return TTextPtr(
            TTextGraphic::Create(text, width, height, flags, font, size, TColor(1, 1, 1, 1)));
    }
    // The runs of line k.
    static std::vector<TTextRun> const& Runs(TTextPtr const& text, size_t k) {
        // at() throws for a line that does not exist, which fails the test instead of reading past
        // the end. The reference points into the text's own line, so it must not be used after a
        // setter has laid the text out again or the text is gone.
        return text->GetLines().at(k)->mRuns;
    }
    // The bytes a run covers.
    static std::string RunText(TTextPtr const& text, TTextRun const& run) {
        std::string all = text->GetText().c_str();
        // An empty run has its last index before its first. Without this check a last index two or
        // more below the first would give a negative length, which as size_t would take the whole
        // rest of the text.
        if (run.mLastIndex < run.mFirstIndex)
            return "";
        // Both indices are byte offsets into the raw markup and the last one is inclusive: a run
        // from 2 to 5 covers 4 bytes. A two-byte character counts twice, and the backslash of an
        // escape is part of the result.
        return all.substr(size_t(run.mFirstIndex), size_t(run.mLastIndex - run.mFirstIndex + 1));
    }
    // The line's characters, run by run.
    static std::string LineText(TTextPtr const& text, size_t k) {
        // Tags lie between the runs and so leave no trace here, and empty runs add nothing. A
        // space at which the line was wrapped is missing too.
        std::string out;
        for (TTextRun const& run : Runs(text, k)) out += RunText(text, run);
        return out;
    }
    // The first run covering exactly these bytes.
    static TTextRun const* FindRun(TTextPtr const& text, std::string const& piece) {
        // The bytes must match one whole run, so text that is split by a tag, a line end or a font
        // change is not found and gives null. The pointer is into the text's line, with the same
        // lifetime as the result of Runs.
        for (auto const& line : text->GetLines()) {
            for (TTextRun const& run : line->mRuns) {
                if (RunText(text, run) == piece)
                    return &run;
            }
        }
        return nullptr;
    }
    // The narrowest box in which the text stays on one line.
    int FittingWidth(str text) {
        // Tries each width from 1 upwards with a complete new layout, so the first hit is the
        // smallest. Text that holds a line break of its own never gets down to one line and ends
        // in -1.
        for (int width = 1; width < 2000; ++width) {
            if (Layout(text, unsigned(width))->GetLineCount() == 1)
                return width;
        }
        return -1;
    }
    // Goes through the same platform as the layouts, so that the pointer can be compared directly
    // with the mFont of a run.
    TMvecFont* Font(char const* name) { return mPlatform.Platform()->GetFontData()->GetMvec(name); }

    // Two font files exist: the box glyphs, and 64 bytes of 'x' that are present but cannot be
    // read as a font. Other names, such as the caption font below, count as missing files.
    qztest::TTextPlatform mPlatform{
        {{"fonts/boxes.mvec", BoxFont()}, {"fonts/broken.mvec", std::string(64, 'x')}}};
};

// Outside quotes spaces are dropped and letters become lower case. After '=' the case is kept, but
// just up to the next space, even inside quotes: 'My Font' turns into 'My font', and a link id
// "Shop Menu" into "Shop menu".
TEST_F(TextLayout, TagTextIsNormalisedBeforeMatching) {
    struct {
        char const* raw;
        char const* normalised;
    } const cases[] = {
        {"FONT Color='#FF00aa' FACE='My Font'", "fontcolor='#FF00aa'face='My font'"},
        // A space after '=' ends the kept case before the value starts.
        {"font color= \"#FFaa00\"", "fontcolor=\"#ffaa00\""},
        {"  B  R ", "br"},
        {"a id=\"Shop Menu\"", "aid=\"Shop menu\""},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(std::string(TTextState::NormaliseTag(c.raw, int(strlen(c.raw))).c_str()),
                  c.normalised)
            << c.raw;
    }
    // 300 characters are more than a tag may hold; the result is cut to exactly the maximum
    // length.
    std::string longTag(300, 'X');
    EXPECT_EQ(TTextState::NormaliseTag(longTag.c_str(), 300).length(),
              unsigned(TTextState::kMaxTagLength));

    // These tags are already in normalised form, without spaces. A pair of double quotes is taken
    // before single ones even if it belongs to a later attribute, hence 9 for the colour. A lone
    // double quote is no pair, so "20'x' falls through to the single quotes and gives x. A value
    // without quotes is not found.
    struct {
        char const* tag;
        char const* name;
        bool found;
        char const* value;
    } const attributes[] = {
        {"fontsize=\"20\"", "size", true, "20"},
        {"tabpos='150'", "pos", true, "150"},
        {"fontcolor='#ff0000'size=\"9\"", "color", true, "9"},  // the first double quotes win
        {"fontsize=20", "size", false, ""},
        {"fontsize=\"20", "size", false, ""},
        {"fontsize=\"20'x'", "size", true, "x"},
        {"font", "size", false, ""},
    };
    for (auto const& a : attributes) {
        str value = "unchanged";
        EXPECT_EQ(TTextState::GetAttribute(a.tag, a.name, &value), a.found) << a.tag;
        // The value is compared just for attributes that were found; what the string holds after a
        // failed search is left open.
        if (a.found) {
            EXPECT_EQ(std::string(value.c_str()), a.value) << a.tag;
        }
    }
}

TEST_F(TextLayout, TagsMatchByPrefixInTableOrder) {
    // Gathers the output arguments of ParseTag, so that one check function per case can look at
    // the state and the outputs together.
    struct TResult {
        bool lineBreak = false, cursor = false, alignChanged = false;
        // The tab position comes out as four times the pos value: pos='150' gives 600. consumed
        // counts the characters from '<' up to and including '>'.
        int pad = 0, tab = 0, consumed = 0;
    };
    // The start of the tag name decides: <BOLD> is bold, <img> is italic and <under> is
    // underlined. A tag that matches nothing, like <marquee>, is still a tag: it is consumed and
    // has no effect. Text without its '<' or its '>' is no tag.
    struct {
        char const* text;
        bool isTag;
        std::function<void(TTextState const&, TResult const&)> check;
    } const cases[] = {
        {"<br pad='5'>x", true,
         [](TTextState const& s, TResult const& r) {
             EXPECT_TRUE(r.lineBreak);
             EXPECT_EQ(r.pad, 5);
             // "br" also starts with the 'b' of bold, so the line break has to be tried first, or
             // this tag would turn on bold text.
             EXPECT_FALSE(s.mBold);
             // The tag itself is 12 characters long; the x behind it is left for the layout.
             EXPECT_EQ(r.consumed, 12);
         }},
        {"<BOLD>", true, [](TTextState const& s, TResult const&) { EXPECT_TRUE(s.mBold); }},
        {"</p>", true, [](TTextState const&, TResult const& r) { EXPECT_TRUE(r.lineBreak); }},
        {"<anchor id='Shop'>", true,
         [](TTextState const& s, TResult const&) { EXPECT_EQ(s.mLinkId, str("Shop")); }},
        {"<img>", true, [](TTextState const& s, TResult const&) { EXPECT_TRUE(s.mItalic); }},
        {"<under>", true, [](TTextState const& s, TResult const&) { EXPECT_TRUE(s.mUnderline); }},
        {"<cursor>", true, [](TTextState const&, TResult const& r) { EXPECT_TRUE(r.cursor); }},
        {"<right>", true,
         [](TTextState const& s, TResult const& r) {
             // An alignment tag reports both: the line has to end, and the alignment for what
             // follows has changed.
             EXPECT_TRUE(r.lineBreak && r.alignChanged);
             EXPECT_EQ(s.CurrentAlignment(), 2);
         }},
        {"<tab pos='150'>", true,
         [](TTextState const&, TResult const& r) { EXPECT_EQ(r.tab, 600); }},
        {"<outline>", true,
         [](TTextState const& s, TResult const&) { EXPECT_EQ(s.mOutlineSize, 2.0f); }},
        {"<outline size='3'>", true,
         [](TTextState const& s, TResult const&) { EXPECT_EQ(s.mOutlineSize, 3.0f); }},
        {"<font size='24' face='fonts/Title.mvec'>", true,
         [](TTextState const& s, TResult const&) {
             // The base style is at depth 0, so one font tag puts its style at depth 1 and leaves
             // the base untouched for the closing tag.
             EXPECT_EQ(s.mStyleDepth, 1);
             EXPECT_EQ(s.CurrentStyle().mSize, 24);
             EXPECT_EQ(s.CurrentStyle().mFont, str("fonts/Title.mvec"));
         }},
        {"<marquee>", true,
         [](TTextState const& s, TResult const& r) {
             // The parser still returns true here and consumes all 9 characters, so the unknown
             // tag does not show up as text.
             EXPECT_FALSE(r.lineBreak || r.cursor || s.mBold || s.mItalic || s.mUnderline);
             EXPECT_EQ(s.mStyleDepth, 0);
             EXPECT_EQ(r.consumed, 9);
         }},
        {"<b", false, nullptr},
        {"b>", false, nullptr},
    };
    for (auto const& c : cases) {
        // A fresh state for each case keeps bold, link and style depth of one tag from leaking
        // into the next check.
        TTextState state;
        TResult r;
        // A value that no case expects, so that a tab left unwritten can be told from one that was
        // cleared.
        r.tab = 77;
        EXPECT_EQ(state.ParseTag(c.text, &r.consumed, &r.lineBreak, &r.pad, &r.cursor,
                                 &r.alignChanged, &r.tab),
                  c.isTag)
            << c.text;
        // The cases without a check are those that are no tags; they show that the outputs are
        // reset even when ParseTag returns false.
        if (c.check) {
            SCOPED_TRACE(c.text);
            c.check(state, r);
        } else {
            EXPECT_EQ(r.tab, 0) << "the tab position is cleared first";
        }
    }
}

TEST_F(TextLayout, ColourValues) {
    struct {
        char const* markup;
        bool link;
        TColor expected;
    } const cases[] = {
        {"<font color='#FF0000'>x", false, TColor(1, 0, 0, 1)},
        {"<font color='FF000080'>x", false, TColor(1, 0, 0, 128 / 255.0f)},
        // Eight digits after the '#' are RRGGBBAA as well.
        {"<font color='#FF000080'>x", false, TColor(1, 0, 0, 128 / 255.0f)},
        {"<font color='00ff00'>x", false, TColor(0, 1, 0, 1)},
        {"<a id='k' color='#0000FF'>x", true, TColor(0, 0, 1, 1)},
        // Link colours carry no alpha: eight digits are read as RRGGBB.
        {"<a id='k' color='FF000080'>x", true, TColor(0, 0, 128 / 255.0f, 1)},
    };
    for (auto const& c : cases) {
        TTextPtr text = Layout(c.markup);
        // The tag closes the empty run in front of it, so the coloured x is in the last run and
        // not in the first.
        TTextRun const& run = Runs(text, 0).back();
        // A link's colour is kept apart from the run's own text colour. For the link value
        // FF000080 the last six digits count: 000080 is blue 128 with full alpha.
        TColor got = c.link ? run.mLinkColor : run.mColor;
        EXPECT_FLOAT_EQ(got.r, c.expected.r) << c.markup;
        EXPECT_FLOAT_EQ(got.g, c.expected.g) << c.markup;
        EXPECT_FLOAT_EQ(got.b, c.expected.b) << c.markup;
        EXPECT_FLOAT_EQ(got.a, c.expected.a) << c.markup;
    }
    // A link without a colour takes the style's; closing it does too.
    TTextPtr text = Layout("<font color='#00FF00'><a id='k'>x</a>y");
    // Each tag starts a new run, even if the one before is empty: run 0 is before the font tag,
    // run 1 between the two opening tags, run 2 holds x and run 3 holds y.
    EXPECT_FLOAT_EQ(Runs(text, 0)[2].mLinkColor.g, 1.0f);
    EXPECT_EQ(Runs(text, 0)[2].mLinkId, str("k"));
    EXPECT_EQ(Runs(text, 0)[3].mLinkId, str(""));
}

TEST_F(TextLayout, NestingDeeperThanTheStacksStaysBalanced) {
    std::string markup, closing;
    // Using the depth as the font size makes it visible which stack entry a run took its style
    // from.
    for (int depth = 1; depth <= 40; ++depth) {
        markup += "<font size='" + std::to_string(depth) + "'><center>";
        closing += "</center></font>";
    }
    // After y come two font closings and one center closing that have nothing left to pop. They
    // must not take the depth below the base style, which z then checks.
    TTextPtr text = Layout((markup + "x" + closing + "y</font></font></center>z").c_str());
    // Levels past the last entry keep the last entry's style.
    ASSERT_NE(FindRun(text, "x"), nullptr);
    // Entry 0 is the base style and entry n holds size n, so the last entry, with index
    // kStackDepth - 1, also has that number as its size.
    EXPECT_EQ(FindRun(text, "x")->mSize, TTextState::kStackDepth - 1);
    // Every push was popped: y and z are in the base style and aligned by the flags again.
    ASSERT_NE(FindRun(text, "y"), nullptr);
    EXPECT_EQ(FindRun(text, "y")->mSize, 16);
    EXPECT_EQ(FindRun(text, "z")->mSize, 16);
    EXPECT_EQ(text->GetLines().back()->mAnchor, 0);
}

TEST_F(TextLayout, AlignmentTagsEndTheLineAndApplyFromTheNext) {
    for (unsigned flags : {0u, unsigned(TTextGraphic::kRight)}) {
        TTextPtr text = Layout("<center>Title</center>body", 400, 300, flags);
        ASSERT_EQ(text->GetLineCount(), 3);
        // The line ended by the opening tag has no characters and takes no height, so an alignment
        // tag at the start does not push the text down. A <br> on an empty line does take a full
        // line.
        EXPECT_EQ(text->GetLines()[0]->mHeight, 0);
        EXPECT_EQ(LineText(text, 1), "Title");
        EXPECT_EQ(text->GetLines()[1]->mAnchor, 200);
        EXPECT_EQ(LineText(text, 2), "body");
        // The anchors in a box 400 wide are 0 for left, 400 / 2 = 200 for centred and 400 - 1 =
        // 399 for right. The closing tag returns to the alignment given by the flags.
        EXPECT_EQ(text->GetLines()[2]->mAnchor, flags ? 399 : 0);
    }
    // A centred line's offset is half its width back from the anchor, less the first glyph's
    // left bearing and plus half a pixel.
    TTextPtr text = Layout("Title", 400, 300, TTextGraphic::kCenter);
    TTextLine const& line = *text->GetLines()[0];
    TTextRun const& run = line.mRuns[0];
    TMvecFont* font = run.mFont;
    // The run's scale includes a factor of 4, so scaled glyph metrics are in quarter pixels.
    // Dividing by 4 below brings the shift to the whole pixels of mXEnd.
    float firstShift = 4 - run.mScale * font->GetGlyphMinX(font->GetGlyphIndex('T'));
    EXPECT_NEAR(line.mOffset, -run.mXEnd * 0.5f + firstShift / 4 + 0.5f, 0.5f);
}

TEST_F(TextLayout, BreaksAndNewlinesMakeFullLines) {
    // In the last form </p> ends the first line and the newline ends the empty second one; the two
    // are not merged into one break.
    for (char const* markup : {"a<br><br>b", "a\n\nb", "a</p>\nb"}) {
        TTextPtr text = Layout(markup);
        ASSERT_EQ(text->GetLineCount(), 3) << markup;
        for (auto const& line : text->GetLines()) EXPECT_EQ(line->mHeight, 16) << markup;
        EXPECT_EQ(text->GetTotalHeight(), 48);
        EXPECT_EQ(LineText(text, 0), "a");
        EXPECT_EQ(LineText(text, 2), "b");
    }
    TTextPtr padded = Layout("a<br pad='7'>b");
    // The padding goes to the line that the break ends: 16 + 7 = 23.
    EXPECT_EQ(padded->GetLines()[0]->mHeight, 23);
}

TEST_F(TextLayout, RunScaleAndBaselineFollowTheFontMetrics) {
    TMvecFont* font = Font("__DEFAULT");
    // At size 16 this is 51.2 divided by ascent plus descent. The size is a plain factor, which is
    // why size 32 below gives exactly twice the scale.
    float scale = 0.8f * 16 * 4 / (font->GetAscent() + font->GetDescent());
    TTextPtr text = Layout("Hello");
    TTextRun const& run = Runs(text, 0)[0];
    EXPECT_EQ(run.mFont, font);
    EXPECT_FLOAT_EQ(run.mScale, scale);
    // The leading is added above the ascent and the product is cut to whole pixels, not rounded.
    // With a single run the line's ascent is the same number.
    EXPECT_EQ(run.mBaseline, int(scale * (font->GetAscent() + font->GetLeading(true))));
    EXPECT_EQ(text->GetLines()[0]->mAscent, run.mBaseline);

    // A missing font file falls back; a name with "lithos" in it is drawn smaller.
    TTextPtr small = Layout("Hello", 400, 300, 0, "fonts/caption-lithos.mvec");
    EXPECT_FLOAT_EQ(Runs(small, 0)[0].mScale, 0.7f * scale);
    TTextPtr sized = Layout("Hello", 400, 300, 0, nullptr, 32);
    EXPECT_FLOAT_EQ(Runs(sized, 0)[0].mScale, 2 * scale);
}

TEST_F(TextLayout, UnclosedTagAndEscapesAreText) {
    TTextPtr open = Layout("a<b");
    ASSERT_EQ(Runs(open, 0).size(), 1u);
    EXPECT_EQ(RunText(open, Runs(open, 0)[0]), "a<b");
    EXPECT_FALSE(Runs(open, 0)[0].mBold);
    TTextPtr escaped = Layout("a\\<b");
    // The backslash takes no room: the escaped text ends at the same place as the plain a<b,
    // although its bytes still belong to the run.
    EXPECT_EQ(Runs(escaped, 0)[0].mXEnd, Runs(open, 0)[0].mXEnd);

    // Outside text shows its tags as typed and changes no style.
    str name = "<font size='90'><b>Bob\\</b><br>";
    str safe = TTextGraphic::EscapeMarkup(name);
    // A backslash goes before each '<' and each existing backslash, while '>' stays as it is. The
    // one backslash after Bob is doubled and the '<' behind it gets its own, which makes three in
    // a row.
    EXPECT_EQ(safe, str("\\<font size='90'>\\<b>Bob\\\\\\</b>\\<br>"));
    TTextPtr shown = Layout(safe);
    ASSERT_EQ(shown->GetLineCount(), 1);
    ASSERT_EQ(Runs(shown, 0).size(), 1u);
    TTextRun const& run = Runs(shown, 0)[0];
    EXPECT_EQ(RunText(shown, run), safe.c_str());
    EXPECT_FALSE(run.mBold);
    EXPECT_EQ(run.mSize, 16);
    // The run must be far wider than the bare name, which shows that the tags are drawn as
    // characters and not swallowed.
    EXPECT_GT(run.mXEnd, Runs(Layout("Bob\\"), 0)[0].mXEnd * 5);
}

TEST_F(TextLayout, WordWrap) {
    // Wide enough for either word alone but not for both, so the wrap has to happen at the space.
    // That space then belongs to neither line.
    int width = std::max(FittingWidth("hello"), FittingWidth("world"));
    ASSERT_GT(width, 0);
    TTextPtr text = Layout("hello world", unsigned(width));
    ASSERT_EQ(text->GetLineCount(), 2);
    EXPECT_EQ(LineText(text, 0), "hello");
    EXPECT_EQ(LineText(text, 1), "world");

    // A space at the very start is no break opportunity; one after a character is.
    int narrow = FittingWidth("abcd");
    EXPECT_EQ(LineText(Layout(" abcdefgh", unsigned(narrow)), 0), " abc");
    EXPECT_EQ(LineText(Layout("a bcdefgh", unsigned(narrow)), 0), "a");

    // An overlong word breaks before the character that does not fit, or after it with the
    // legacy switch; the first character of a line always stays.
    TTextPtr word = Layout("abcdefgh", unsigned(narrow));
    EXPECT_EQ(LineText(word, 0), "abcd");
    // The switch is static and shared by all texts, so it is set back right after this one layout;
    // otherwise later layouts would wrap by the legacy rule as well.
    TTextGraphic::mLegacyLineWrap = true;
    TTextPtr legacy = Layout("abcdefgh", unsigned(narrow));
    TTextGraphic::mLegacyLineWrap = false;
    EXPECT_EQ(LineText(legacy, 0), "abcde");
    // Not even one W fits into 2 pixels. Because the first character stays on its line regardless,
    // the layout still moves on and ends with one letter per line.
    TTextPtr tiny = Layout("WWW", 2);
    ASSERT_EQ(tiny->GetLineCount(), 3);
    EXPECT_EQ(LineText(tiny, 1), "W");
}

TEST_F(TextLayout, WrapReadsMovedTagsAgainInTheirOwnState) {
    // The space lies in an earlier run than the character that does not fit: the runs after
    // it move to the next line and their tags are read again there.
    int width = FittingWidth("<font size='24'>yyyyyy</font>zz");
    // The overflow shows up in the large run or in zz, but the last space is before the font tag.
    // Both tags thus move to the second line and must take effect there exactly once.
    TTextPtr text = Layout("xx <font size='24'>yyyyyy</font>zz", unsigned(width));
    ASSERT_EQ(text->GetLineCount(), 2);
    EXPECT_EQ(LineText(text, 0), "xx");
    EXPECT_EQ(LineText(text, 1), "yyyyyyzz");
    EXPECT_EQ(FindRun(text, "yyyyyy")->mSize, 24);
    EXPECT_EQ(FindRun(text, "zz")->mSize, 16);

    width = FittingWidth("yzzzzzz");
    // Here the break falls inside the bold run while the overflow comes after </b>. The state must
    // go back to what it was at the space: y is bold again, and the z's turn plain when </b> is
    // read a second time.
    TTextPtr bold = Layout("<b>xx y</b>zzzzzz", unsigned(width));
    ASSERT_EQ(bold->GetLineCount(), 2);
    EXPECT_EQ(LineText(bold, 1), "yzzzzzz");
    EXPECT_TRUE(Runs(bold, 1).front().mBold);
    EXPECT_FALSE(Runs(bold, 1).back().mBold);
}

TEST_F(TextLayout, MissingCharactersComeFromTheDefaultFont) {
    TMvecFont* boxes = Font("fonts/boxes.mvec");
    TMvecFont* fallback = Font("fonts/default.mvec");
    // The literal is split because 'b' is a hexadecimal digit and would otherwise be read as part
    // of the \xA9 escape.
    TTextPtr text = Layout(
        "a\xC3\xA9"
        "b",
        400, 300, 0, "fonts/boxes.mvec");
    std::vector<TTextRun> const& runs = Runs(text, 0);
    std::vector<std::string> pieces;
    for (TTextRun const& run : runs) {
        if (run.mLastIndex >= run.mFirstIndex)
            pieces.push_back(RunText(text, run));
    }
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "\xC3\xA9", "b"}));
    for (TTextRun const& run : runs) {
        std::string piece = RunText(text, run);
        if (piece == "\xC3\xA9") {
            // A substituted run remembers the requested font in mStandbyFont. The next character
            // that the requested font does have returns to it, with no standby font set.
            EXPECT_EQ(run.mFont, fallback);
            EXPECT_EQ(run.mStandbyFont, boxes);
        } else if (!piece.empty()) {
            EXPECT_EQ(run.mFont, boxes);
            EXPECT_EQ(run.mStandbyFont, nullptr);
        }
    }
    // A character that neither font holds takes no room.
    TTextPtr absent = Layout(
        "a\xE4\xB8\x80"
        "b",
        400, 300, 0, "fonts/boxes.mvec");
    TTextPtr without = Layout("ab", 400, 300, 0, "fonts/boxes.mvec");
    // Compared by the end of the last run, as the absent character may still have a run of its
    // own, just without width.
    EXPECT_EQ(Runs(absent, 0).back().mXEnd, Runs(without, 0).back().mXEnd);

    // A damaged font has no metrics: its runs take no room and all of the text comes from
    // the default font.
    TTextPtr damaged = Layout("Hello", 400, 300, 0, "fonts/broken.mvec");
    TTextPtr normal = Layout("Hello");
    // The scale is divided by ascent plus descent, which a font without metrics cannot supply; the
    // result must still be a finite number.
    for (TTextRun const& run : Runs(damaged, 0)) EXPECT_TRUE(std::isfinite(run.mScale));
    EXPECT_EQ(Runs(damaged, 0).back().mXEnd, Runs(normal, 0).back().mXEnd);
}

TEST_F(TextLayout, LinksArePickedAndHovered) {
    TTextPtr text = Layout("see <a id='x'>link</a> here");
    TTextLine const& line = *text->GetLines()[0];
    TTextRun const* link = nullptr;
    for (TTextRun const& run : line.mRuns) {
        if (RunText(text, run) == "link")
            link = &run;
    }
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->mLinkId, str("x"));
    // The middle of the link in box coordinates: run positions are relative to the line, so the
    // line's anchor and offset have to be added.
    int middle = int(line.mAnchor + (link->mXStart + link->mXEnd) / 2 + line.mOffset);
    EXPECT_EQ(text->Pick(TPoint(middle, 8), 0), str("x"));
    // x = 2 is over the word "see", and y = 40 in the next check is below the single line of
    // height 16.
    EXPECT_EQ(text->Pick(TPoint(2, 8), 0), str(""));
    EXPECT_EQ(text->Pick(TPoint(middle, 40), 0), str(""));
    // Line spacing widens a line's reach upwards.
    EXPECT_EQ(text->Pick(TPoint(middle, -3), 0), str(""));
    EXPECT_EQ(text->Pick(TPoint(middle, -3), 4), str("x"));

    TPoint over(middle, 8);
    // Rollover reports a change of the hovered link, not that there is one: entering gives true,
    // staying gives false, and leaving through a null point gives true again with an empty id.
    EXPECT_TRUE(text->Rollover(&over, 0));
    EXPECT_FALSE(text->Rollover(&over, 0));
    EXPECT_EQ(text->GetHoveredLink(), str("x"));
    EXPECT_TRUE(text->Rollover(nullptr, 0));
    EXPECT_EQ(text->GetHoveredLink(), str(""));
}

TEST_F(TextLayout, BoundsScrollAndVerticalPlacement) {
    TTextPtr text = Layout("a<br>b<br>c<br>d<br>eeee", 400, 40);
    // Five lines of 16 in a box of 40: two fit, so 5 - 2 = 3 lines can be scrolled away. At scale
    // 0.5 all five take exactly 40 and nothing scrolls. With spacing 8 a line takes 24, one fits,
    // and the result is 4.
    EXPECT_EQ(text->GetMaxScroll(1, 0), 3);
    EXPECT_EQ(text->GetMaxScroll(0.5f, 0), 0);
    EXPECT_EQ(text->GetMaxScroll(1, 8), 4);
    TTextPtr cramped = Layout("a<br>b", 400, 10);
    // Not even one line fits into a height of 10, so the maximum is the full line count.
    EXPECT_EQ(cramped->GetMaxScroll(1, 0), 2);

    TRect bounds;
    text->GetTextBounds(&bounds, 1);
    TTextLine const& last = *text->GetLines().back();
    EXPECT_EQ(bounds.right, int(last.mAnchor + last.mOffset + last.mRuns.back().mXEnd));
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.bottom, 80);
    text->mScroll = 4.5f;  // only the last line counts
    text->GetTextBounds(&bounds, 2);
    // The scale applies to the offset and the run positions but not to the anchor, which is a
    // place in the box.
    EXPECT_EQ(bounds.left, int(last.mAnchor + 2 * (last.mOffset + last.mRuns[0].mXStart)));
    // The height still covers all five lines, 2 * 80 = 160: scrolling narrows the horizontal
    // bounds but not the bottom.
    EXPECT_EQ(bounds.bottom, 160);

    TTextPtr centred = Layout("a<br>b", 400, 100, TTextGraphic::kVerticalCenter);
    EXPECT_EQ(centred->GetVerticalAnchor(), 50);
    // Half of the total height of 32, upwards from the anchor at 50. The text thus reaches from 50
    // - 16 = 34 to 34 + 32 = 66.
    EXPECT_FLOAT_EQ(centred->GetVerticalOffset(), -16);
    centred->GetTextBounds(&bounds, 1);
    EXPECT_EQ(bounds.top, 34);
    EXPECT_EQ(bounds.bottom, 66);
    TTextPtr bottom = Layout("<a id='q'>a</a>", 400, 100, TTextGraphic::kBottom);
    // The 16-pixel line sits at the lower edge, from 84 to 100, so y = 90 hits it and y = 8 does
    // not.
    EXPECT_EQ(bottom->Pick(TPoint(3, 90), 0), str("q"));
    EXPECT_EQ(bottom->Pick(TPoint(3, 8), 0), str(""));
}

TEST_F(TextLayout, SettersLayOutOnlyOnChange) {
    TTextPtr text = Layout("Hello");
    // The address of the first line stands for the layout: a new layout makes new line objects. It
    // is just compared and never read through, since the line may be gone by then.
    TTextLine const* first = text->GetLines()[0].get();
    text->SetText("Hello");
    text->SetFont("__DEFAULT");
    text->SetColor(TColor(1, 1, 1, 1));
    EXPECT_EQ(text->GetLines()[0].get(), first);
    text->SetColor(TColor(1, 0, 0, 1));
    EXPECT_NE(text->GetLines()[0].get(), first);
    EXPECT_FLOAT_EQ(Runs(text, 0)[0].mColor.g, 0);
    text->SetFont(nullptr);
    EXPECT_EQ(text->GetFont(), str("__DEFAULT"));
    text->SetText("");
    // Empty text has no lines at all, so code that takes the first or last line must check the
    // count first.
    EXPECT_EQ(text->GetLineCount(), 0);
}

TEST_F(TextLayout, ArbitraryMarkupLaysOutWithinTheText) {
    // Mixes lone markup characters, complete tags, closing tags without an opening one, a negative
    // padding, valid characters of two and three bytes, and a lead byte \xF0 whose following bytes
    // are missing.
    char const* pieces[] = {"<",
                            ">",
                            "\\",
                            " ",
                            "a",
                            "W",
                            "\n",
                            "<b>",
                            "</b>",
                            "<i>",
                            "</i>",
                            "<font size='40'>",
                            "</font>",
                            "<center>",
                            "</center>",
                            "<br pad='-3'>",
                            "<tab pos='30'>",
                            "<cursor>",
                            "<a id='q'>",
                            "</a>",
                            "<outline>",
                            "\xC3\xA9",
                            "\xE4\xB8\x80",
                            "\xF0",
                            "'",
                            "\"",
                            "<font face='fonts/boxes.mvec'>",
                            "<u>"};
    // The fixed seed makes each run of the test produce the same markup, so a failure can be
    // repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        std::string markup;
        // From 0 to 39 pieces, so empty text comes up as well. The widths below go from 1 to 200,
        // and the flags cover the values 0 to 15.
        int count = int(random() % 40);
        for (int k = 0; k < count; ++k)
            markup += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        unsigned width = 1 + random() % 200;
        TTextPtr text = Layout(markup.c_str(), width, 100, random() % 16);
        int total = 0;
        for (auto const& line : text->GetLines()) {
            // Stops at the first line without a run, since code that reads the first or last run
            // of a line depends on there being one.
            ASSERT_FALSE(line->mRuns.empty()) << markup;
            total += line->mHeight;
            for (TTextRun const& run : line->mRuns) {
                EXPECT_GE(run.mFirstIndex, 0) << markup;
                // Only the upper bound is checked for the last index: in an empty run it is below
                // the first one and may be -1.
                EXPECT_LT(run.mLastIndex, int(markup.size())) << markup;
                EXPECT_TRUE(std::isfinite(line->mOffset)) << markup;
            }
        }
        EXPECT_EQ(total, text->GetTotalHeight()) << markup;
    }
}

}  // namespace
