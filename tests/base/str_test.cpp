/*
 * Pins down the behaviour of the base string: its text results and the block management beneath
 * them. Besides ordinary calls, the tests use the probes _capacity(), _refs() and _shares() to
 * tell when a string has no block, when two strings hold the same one and when a write has split
 * them. Most cases build fresh strings and compare their text through S. One test switches the
 * global gbStrAlwaysUnique and has to restore it, because later tests rely on copies sharing.
 */
#include "base/str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Going through c_str() cuts the text at the first NUL, so bytes lying behind a terminator go
// unnoticed here.
std::string S(str const& s) { return std::string(s.c_str()); }

TEST(Str, EmptyFormsAreEqual) {
    str none;
    str fromNull(static_cast<char const*>(nullptr));
    str fromEmpty("");
    EXPECT_EQ(none.length(), 0u);
    EXPECT_EQ(fromNull.length(), 0u);
    // A null pointer still gets a 16-byte block, while a default-constructed string has none and
    // reports capacity 0.
    EXPECT_EQ(fromNull._capacity(), 16u);
    EXPECT_STREQ(none.c_str(), "");
    EXPECT_STREQ(fromNull.c_str(), "");
    EXPECT_EQ(none.compare(fromNull), 0);
    EXPECT_EQ(fromNull.compare(none), 0);
    EXPECT_TRUE(none == fromEmpty);
    // Every string without a record hands out the same static empty text.
    EXPECT_EQ(str().c_str(), none.c_str());
}

TEST(Str, CompareOrdersEmptyFirstAndBytesUnsigned) {
    str none, empty("");
    str a("A"), e("\xC3");
    EXPECT_EQ(empty.compare(none), 0);
    // Against an empty operand the result is exactly 1 or -1; between two non-empty texts only the
    // sign is pinned.
    EXPECT_EQ(a.compare(none), 1);
    EXPECT_EQ(none.compare(a), -1);
    EXPECT_EQ(a.compare(empty), 1);
    // As a signed char 0xC3 would be -61 and sort before 'A' (65); as an unsigned byte it is 195
    // and sorts after.
    EXPECT_LT(a.compare(e), 0);
    EXPECT_GT(e.compare(a), 0);
    EXPECT_TRUE(a < e);
    EXPECT_TRUE(str("abc") == str("abc"));
    EXPECT_TRUE(str("abc") < str("abd"));
}

TEST(Str, CapacitiesOfNewBlocks) {
    // Plain text gets exactly length + 1 bytes (5 + 1 = 6). A counted copy gets at least 16, and
    // more only when count + 1 is larger, as with 40 + 1 = 41.
    EXPECT_EQ(str("hello")._capacity(), 6u);
    EXPECT_EQ(str("hello", 3)._capacity(), 16u);
    EXPECT_EQ(S(str("hello", 3)), "hel");
    EXPECT_EQ(str(std::string(40, 'x').c_str(), 40)._capacity(), 41u);
    EXPECT_EQ((str("ab") + str("cd"))._capacity(), 16u);
    EXPECT_EQ((str("ab") + 'c')._capacity(), 16u);
    // The block is sized from the requested count, 99 + 1, although only the four bytes of "ello"
    // are there to copy.
    EXPECT_EQ(str("hello").substr(1, 99)._capacity(), 100u);
    EXPECT_EQ(str::from_utf32(0xE9)._capacity(), 16u);
    EXPECT_EQ(str::getFormatted("%d", 12345)._capacity(), 6u);
    str s("hello");
    s += str(" world, and more");  // 21 bytes + terminator
    EXPECT_EQ(s._capacity(), 22u);
}

TEST(Str, CountedConstructorStopsAtEmbeddedNul) {
    // The letter c is no octal digit, so the escape ends at \0 and the literal really holds five
    // bytes before its own terminator.
    str s("ab\0cd", 5);
    EXPECT_EQ(s.length(), 2u);
    EXPECT_EQ(S(s), "ab");
}

TEST(Str, CopiesShareUntilWritten) {
    using Mutation = std::function<void(str&)>;
    struct Case {
        char const* name;
        Mutation change;
    };
    // Each change must visibly alter "ABCabc", or the EXPECT_NE below fails; a new mutating method
    // can be covered by adding a row.
    Case const cases[] = {
        {"append", [](str& s) { s += str("!"); }},
        {"replace", [](str& s) { s.replace(str("b"), str("X")); }},
        {"erase", [](str& s) { s.erase(0, 1); }},
        {"downcase", [](str& s) { s.downcase(); }},
        {"overlay", [](str& s) { s.overlay(0, "Z", 1, false); }},
    };
    for (Case const& c : cases) {
        // Both directions matter: whether the original or the copy is written, the writer must
        // move to its own block and leave the other as sole owner with the old text.
        for (bool changeCopy : {false, true}) {
            str original("ABCabc");
            str copy(original);
            EXPECT_TRUE(copy._shares(original)) << c.name;
            EXPECT_EQ(original._refs(), 2) << c.name;
            c.change(changeCopy ? copy : original);
            str const& untouched = changeCopy ? original : copy;
            str const& changed = changeCopy ? copy : original;
            EXPECT_EQ(S(untouched), "ABCabc") << c.name;
            EXPECT_NE(S(changed), "ABCabc") << c.name;
            EXPECT_FALSE(copy._shares(original)) << c.name;
            EXPECT_EQ(untouched._refs(), 1) << c.name;
        }
    }
}

TEST(Str, AssignmentSharesAndHandlesSelfAndAliasing) {
    str a("text");
    str b;
    b = a;
    EXPECT_TRUE(b._shares(a));
    // Self-assignment must neither add nor drop a reference: a and b stay the two owners.
    b = b;
    EXPECT_EQ(S(b), "text");
    EXPECT_EQ(a._refs(), 2);

    str tail("hello world");
    // The source points into tail's own block, so the text must be copied before that block is
    // released.
    tail = tail.c_str() + 6;
    EXPECT_EQ(S(tail), "world");

    str self("ab");
    // The two-letter text sits in a 3-byte block and the result needs 5, so the source bytes must
    // survive the move to a larger block.
    self += self;
    EXPECT_EQ(S(self), "abab");
}

TEST(Str, AlwaysUniqueCopiesInsteadOfSharing) {
    gbStrAlwaysUnique = true;
    str a("text");
    str b(a);
    str c;
    c = a;
    str none;
    str emptyCopy(none);
    // Reset before the checks, since the flag is global; the copies they look at have already been
    // made.
    gbStrAlwaysUnique = false;
    EXPECT_FALSE(b._shares(a));
    EXPECT_FALSE(c._shares(a));
    EXPECT_EQ(S(b), "text");
    EXPECT_EQ(S(c), "text");
    // With sharing off, even a string without a block yields a copy that owns one byte, for the
    // terminator.
    EXPECT_EQ(emptyCopy._capacity(), 1u);
}

TEST(Str, IndexAndNumbers) {
    str s("A\xE9");
    EXPECT_EQ(s[0], 'A');
    // Indexing gives a signed value, so 0xE9 reads as -23 rather than 233.
    EXPECT_EQ(s[1], static_cast<signed char>(0xE9));
    EXPECT_EQ(s[2], 0);
    // Any index at or past the length reads as 0, so a caller may scan ahead without a length
    // check.
    EXPECT_EQ(s[100], 0);
    EXPECT_EQ(str()[0], 0);
    EXPECT_EQ(str("-42x").to_int(), -42);
    EXPECT_EQ(str("  12abc").to_int(), 12);
    EXPECT_EQ(str("abc").to_int(), 0);
    EXPECT_EQ(str().to_int(), 0);
    EXPECT_FLOAT_EQ(str("2.5e1").to_float(), 25.0f);
    EXPECT_EQ(str("abc").to_float(), 0.0f);
    EXPECT_EQ(str().to_float(), 0.0f);
}

TEST(Str, FindForwardBackwardAndIgnoringCase) {
    str banana("banana");
    // With kBackwards, start counts bytes left off at the end, while the result still counts from
    // the front. For "an" with start 2 only "bana" is searched, which gives 1; start 5 leaves a
    // single byte, too short for a match. An empty needle matches right at start.
    struct Case {
        char const* what;
        unsigned flags;
        unsigned start;
        int expected;
    } const cases[] = {
        {"an", 0, 2, 3},
        {"an", 0, 0, 1},
        {"AN", str::kIgnoreCase, 0, 1},
        {"AN", 0, 0, -1},
        {"an", str::kBackwards, 0, 3},
        {"an", str::kBackwards, 2, 1},
        {"an", str::kBackwards, 5, -1},
        {"na", 0, 5, -1},
        {"an", 0, 6, -1},
        {"a", str::kBackwards, 6, -1},
        {"", 0, 2, 2},
        {"bananas", 0, 0, -1},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(banana.find(str(c.what), c.flags, c.start), c.expected)
            << c.what << " flags " << c.flags << " start " << c.start;
    }
    EXPECT_EQ(banana.find('a', str::kBackwards, 0), 5);
    EXPECT_EQ(banana.find('a', str::kBackwards, 1), 3);
    EXPECT_EQ(banana.find('n', 0, 3), 4);
    EXPECT_EQ(banana.find('B', str::kIgnoreCase, 0), 0);
    EXPECT_EQ(banana.find('a', 0, 6), -1);
    // The terminator is not part of the searched text.
    EXPECT_EQ(banana.find('\0'), -1);
    EXPECT_EQ(str().find('a'), -1);
    EXPECT_EQ(str().find(str("")), -1);
}

TEST(Str, FindFirstOf) {
    EXPECT_EQ(str("a;b").find_first_of(str(",;")), 1u);
    // A miss returns the length, not -1 as find does, and a start past the end also gives the
    // length rather than the start.
    EXPECT_EQ(str("ab").find_first_of(str(",;")), 2u);
    EXPECT_EQ(str("a;b;c").find_first_of(str(";"), 2), 3u);
    EXPECT_EQ(str("ab").find_first_of(str(""), 0), 2u);
    EXPECT_EQ(str("ab").find_first_of(str(";"), 5), 2u);
    EXPECT_EQ(str().find_first_of(str(";")), 0u);
}

TEST(Str, SubstrAndErase) {
    str hello("hello");
    // A count of -1 means everything up to the end.
    EXPECT_EQ(S(hello.substr(2, -1)), "llo");
    EXPECT_EQ(S(hello.substr(9, 3)), "");
    EXPECT_EQ(S(hello.substr(1, 99)), "ello");
    EXPECT_EQ(S(hello.substr(1, 0)), "");
    EXPECT_EQ(S(hello.substr(0, 2)), "he");

    struct Case {
        unsigned pos;
        int count;
        char const* expected;
    } const cases[] = {{1, -1, "h"}, {1, 2, "hlo"}, {7, 1, "hello"}, {3, 2, "hel"}, {0, 5, ""}};
    for (auto const& c : cases) {
        str s("hello");
        unsigned capacity = s._capacity();
        s.erase(c.pos, c.count);
        EXPECT_EQ(S(s), c.expected) << c.pos << "," << c.count;
        // The tail is moved down inside the existing block, so the capacity stays even when the
        // text becomes empty.
        EXPECT_EQ(s._capacity(), capacity);
    }
}

TEST(Str, ConcatenationLeavesOperandsAlone) {
    str a("foo");
    str b("bar");
    EXPECT_EQ(S(a + b), "foobar");
    EXPECT_EQ(S(a + '!'), "foo!");
    EXPECT_EQ(S("<" + a), "<foo");
    EXPECT_EQ(S(a), "foo");
    str c;
    c += 'x';
    c += str("yz");
    EXPECT_EQ(S(c), "xyz");
    EXPECT_EQ(c._capacity(), 16u);
}

TEST(Str, ReplaceFirstAllAndNoRescan) {
    str s("aba");
    // The replacement contains the needle, so the search has to resume behind the inserted text;
    // rescanning it would never end.
    s.replace(str("a"), str("aa"), str::kReplaceAll);
    EXPECT_EQ(S(s), "aabaa");

    str first("one two one");
    first.replace(str("one"), str("1"));
    EXPECT_EQ(S(first), "1 two one");

    str all("one two one");
    unsigned capacity = all._capacity();
    all.replace(str("one"), str("1"), str::kReplaceAll);
    EXPECT_EQ(S(all), "1 two 1");
    EXPECT_EQ(all._capacity(), capacity);  // shrinks in place

    str grow("x-x");
    grow.replace(str("x"), str("long text"), str::kReplaceAll);
    EXPECT_EQ(S(grow), "long text-long text");

    str caseless("Hello HELLO");
    caseless.replace(str("hello"), str("bye"), str::kReplaceAll | str::kIgnoreCase);
    EXPECT_EQ(S(caseless), "bye bye");

    str from("a.a.a");
    // The last argument is the search start: offset 1 passes over the "a" at 0.
    from.replace(str("a"), str("b"), str::kReplaceAll, 1);
    EXPECT_EQ(S(from), "a.b.b");

    str last("a.a.a");
    last.replace(str("a"), str("b"), str::kBackwards);
    EXPECT_EQ(S(last), "a.a.b");

    str backAll("a.aa.a");
    backAll.replace(str("a"), str("aa"), str::kBackwards | str::kReplaceAll);
    EXPECT_EQ(S(backAll), "aa.aaaa.aa");

    str insert("abc");
    insert.replace(str(""), str("-"), 0, 1);
    EXPECT_EQ(S(insert), "a-bc");
    insert.replace(str(""), str("+"), str::kReplaceAll, 0);  // one insertion, no endless loop
    EXPECT_EQ(S(insert), "+a-bc");

    str none;
    none.replace(str("x"), str("y"));
    EXPECT_EQ(S(none), "");
}

TEST(Str, OverlayAppendsAndDoublesCapacity) {
    str s("012345678901234", 15);  // 15 bytes in a 16-byte block
    ASSERT_EQ(s._capacity(), 16u);
    // Position -1 means the end. The result is the offset just behind the written bytes, 15 + 1 =
    // 16; with the terminator that needs 17 bytes, so the block doubles to 32.
    EXPECT_EQ(s.overlay(-1, "X", 1, true), 16u);
    EXPECT_EQ(s._capacity(), 32u);
    EXPECT_EQ(S(s), "012345678901234X");

    str built;
    unsigned end = built.overlay(0, "abc", 3, false);
    EXPECT_EQ(built._capacity(), 16u);
    // The returned end serves as the next position, so pieces can be chained: 0 + 3, then 3 + 3.
    end = built.overlay(static_cast<int>(end), "def", 3, true);
    EXPECT_EQ(end, 6u);
    EXPECT_EQ(S(built), "abcdef");

    str mid("hello");
    mid.overlay(1, "EL", 2, false);
    EXPECT_EQ(S(mid), "hELlo");
}

TEST(Str, DowncaseKeepsNonAscii) {
    // C3 89 is a capital E with acute accent in UTF-8. Only A to Z are mapped, so multi-byte
    // sequences are never damaged.
    str s("MiXeD \xC3\x89");
    s.downcase();
    EXPECT_EQ(S(s), "mixed \xC3\x89");
    str none;
    none.downcase();
    // Nothing to change means no block is allocated.
    EXPECT_EQ(none._capacity(), 0u);
}

TEST(Str, FormattingShortAndLongPaths) {
    EXPECT_EQ(S(str::getFormatted("%s-%d-%.2f", "x", 7, 1.5)), "x-7-1.50");

    // This text and the next differ by one byte around 4096 with the terminator counted; both must
    // end up in a block of exactly length + 1.
    std::string shortText(4095, 'a');
    str shortOut = str::getFormatted("%s", shortText.c_str());
    EXPECT_EQ(shortOut.length(), 4095u);
    EXPECT_EQ(shortOut._capacity(), 4096u);

    std::string longText(4096, 'b');
    str longOut = str::getFormatted("%s", longText.c_str());
    EXPECT_EQ(S(longOut), longText);
    EXPECT_EQ(longOut._capacity(), 4097u);

    std::string veryLong(20000, 'c');
    // The trailing 42 would come out wrong if a second formatting pass went on with an already
    // consumed argument list.
    str twice = str::getFormatted("%s|%s|%d", veryLong.c_str(), veryLong.c_str(), 42);
    EXPECT_EQ(S(twice), veryLong + "|" + veryLong + "|42");

    str s("old");
    s.format("%d items", 3);
    EXPECT_EQ(S(s), "3 items");
}

TEST(Str, Utf8Conversions) {
    str e = str::from_utf32(0xE9);
    ASSERT_EQ(e.length(), 2u);
    // 0xE9 is 11 101001 in binary: the top bits go into 110 00011 (C3), the low six into 10 101001
    // (A9).
    EXPECT_EQ(static_cast<unsigned char>(e[0]), 0xC3);
    EXPECT_EQ(static_cast<unsigned char>(e[1]), 0xA9);
    EXPECT_EQ(str::to_utf32(e.c_str()), 0xE9u);

    // The values sit at the edges of the encoded lengths: 0x7FF is the last of two bytes, 0x800
    // the first of three, 0x10000 the first of four. The surrogate 0xD800 passes through as well.
    unsigned const roundTrip[] = {0x41, 0x7FF, 0x800, 0x20AC, 0xD800, 0xFFFD, 0x10000, 0x10FFFF};
    for (unsigned cp : roundTrip) {
        EXPECT_EQ(str::to_utf32(str::from_utf32(cp).c_str()), cp) << std::hex << cp;
    }
    EXPECT_EQ(str::from_utf32(0x20AC).length(), 3u);
    EXPECT_EQ(str::from_utf32(0x10000).length(), 4u);
    // The byte order mark, the two noncharacters and anything above 0x10FFFF encode to an empty
    // string.
    for (unsigned cp : {0xFEFFu, 0xFFFEu, 0xFFFFu, 0x110000u}) {
        EXPECT_EQ(str::from_utf32(cp).length(), 0u) << std::hex << cp;
    }
    // Malformed input decodes to 0, the same answer as for empty text, so callers cannot tell the
    // two apart.
    EXPECT_EQ(str::to_utf32("\x80"), 0u);
    EXPECT_EQ(str::to_utf32("\xC3\x41"), 0u);
    EXPECT_EQ(str::to_utf32("\xE2\x82"), 0u);  // cut short by the terminator
    EXPECT_EQ(str::to_utf32(""), 0u);
    EXPECT_EQ(str::to_utf32("z"), static_cast<unsigned>('z'));
}

}  // namespace
