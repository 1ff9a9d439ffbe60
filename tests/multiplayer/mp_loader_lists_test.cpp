// The outfit and diner lists two loaders exchange, as written and as read back from a
// partner who may send anything, and the version texts they compare.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levels/my_diner.h"
#include "multiplayer/mp_loader.h"
#include "multiplayer/mp_loader_lists.h"

namespace {

using namespace MPLoaderLists;

std::string S(str const& text) { return text.c_str() ? text.c_str() : ""; }

// "slot:item:colour" per entry, joined by "|".
std::string Clothing(char const* list, bool* opened = nullptr) {
    std::vector<TClothingEntry> entries;
    bool const open = ParseClothingList(list, &entries);
    if (opened) {
        *opened = open;
    }
    std::string out;
    for (TClothingEntry const& entry : entries) {
        out += (out.empty() ? "" : "|") + std::to_string(entry.slot) + ":" + S(entry.item) + ":" +
               S(entry.colour);
    }
    return out;
}

TEST(MPLoaderLists, ClothingListsAreReadAsFarAsTheyParseAndOnlyPlainNamesAreTaken) {
    struct {
        char const* list;
        char const* entries;
    } const cases[] = {
        // Seven empty slots: the model in slot 7, then empty items and colours.
        {"(7-yoz-,0--,1--,2--,3--,4--,5--,6--)", "7:yoz:|0::|1::|2::|3::|4::|5::|6::"},
        {"(7-yoz-,2-downloads/_default/paperdoll/yoz_top2/top2-red)",
         "7:yoz:|2:downloads/_default/paperdoll/yoz_top2/top2:red"},
        // Cut in the middle: what parsed stays.
        {"(7-yoz-,0-shoes-blue,1-skirt", "7:yoz:|0:shoes:blue"},
        {"(7-yoz-,0-shoes", "7:yoz:"},
        // Slots outside 0 to 7 and names that lead elsewhere are skipped, the rest read on.
        {"(9-hat-red,8-x-y,-1-a-b,0-ok-green)", "0:ok:green"},
        {"(x-hat-red,0-user:prefs.dat-red,1-../x-red,2-/etc/passwd-red,3-a/../../b-red,"
         "4-COMMON:f-red,5-::final.txt-red,6-@x-red,6-&x-red,6-\\\\host\\x-red,6-fine-red)",
         "6:fine:red"},
        {"()", ""},
        {"(", ""},
    };
    for (auto const& c : cases) {
        bool opened = false;
        EXPECT_EQ(Clothing(c.list, &opened), c.entries) << c.list;
        EXPECT_TRUE(opened) << c.list;
    }
    // Without "(" there is nothing to read (the loader only clears the outfit).
    bool opened = true;
    EXPECT_EQ(Clothing("7-yoz-,0-a-b)", &opened), "");
    EXPECT_FALSE(opened);
}

TEST(MPLoaderLists, DinerListsReadTheHeaderAndTheFourteenChoices) {
    str choices[kDinerOptions];
    for (int i = 0; i < kDinerOptions; ++i) {
        choices[i] = TMyDiner::kMyDinerDefaults[i];
    }
    choices[3] = "downloads/_default/mydiner/wall_arched/archedwall-basicwall_red/item";
    str const written = WriteDinerList(2, 3, false, choices);
    TDinerList list;
    ASSERT_TRUE(ParseDinerList(str("@MYDINER=") + written, &list));
    EXPECT_TRUE(list.hasLayout && list.hasSeatLevel && list.hasWallDecor);
    EXPECT_EQ(list.layout, 2);
    EXPECT_EQ(list.seatLevel, 3);
    EXPECT_FALSE(list.wallDecor);
    for (int i = 0; i < kDinerOptions; ++i) {
        EXPECT_TRUE(list.hasChoice[i]) << i;
        EXPECT_EQ(S(list.choices[i]), S(choices[i])) << i;
    }

    struct {
        char const* text;
        int layout, seat;
        bool hasSeat, hasWall, wall;
        char const* choices;  // "-" for an option not in the list
    } const cases[] = {
        // A missing "-" ends the header; the choices still follow.
        {"(3,a,b)", 3, 0, false, false, false, "a|b|-|-|-|-|-|-|-|-|-|-|-|-"},
        {"(3-2,a)", 3, 2, true, false, false, "a|-|-|-|-|-|-|-|-|-|-|-|-|-"},
        // A seat level outside 0 to 3 reads 0; the wall decor is on for 1 only; a layout is
        // kept as sent.
        {"(-7-9-1)", -7, 0, true, true, true, "-|-|-|-|-|-|-|-|-|-|-|-|-|-"},
        {"(1-2-2,x,y)", 1, 2, true, true, false, "x|y|-|-|-|-|-|-|-|-|-|-|-|-"},
        // A missing "," after the last choice skips the rest; a choice without an end is
        // skipped.
        {"(0-0-1,a,b", 0, 0, true, true, true, "a|-|-|-|-|-|-|-|-|-|-|-|-|-"},
        // Names that lead elsewhere read as the option's default ("D").
        {"(0-1-1,../x,user:prefs.dat,/etc/passwd,ok)", 0, 1, true, true, true,
         "D|D|D|ok|-|-|-|-|-|-|-|-|-|-"},
    };
    for (auto const& c : cases) {
        ASSERT_TRUE(ParseDinerList(c.text, &list)) << c.text;
        EXPECT_EQ(list.layout, c.layout) << c.text;
        EXPECT_EQ(list.hasSeatLevel, c.hasSeat) << c.text;
        EXPECT_EQ(list.seatLevel, c.seat) << c.text;
        EXPECT_EQ(list.hasWallDecor, c.hasWall) << c.text;
        EXPECT_EQ(list.wallDecor, c.wall) << c.text;
        std::string got;
        for (int i = 0; i < kDinerOptions; ++i) {
            std::string one = "-";
            if (list.hasChoice[i]) {
                one = S(list.choices[i]) == TMyDiner::kMyDinerDefaults[i] ? "D"
                                                                          : S(list.choices[i]);
            }
            got += (i ? "|" : "") + one;
        }
        EXPECT_EQ(got, c.choices) << c.text;
    }
    EXPECT_FALSE(ParseDinerList("@MYDINER=0-1-1,a)", &list));
    EXPECT_FALSE(list.hasLayout);
}

TEST(MPLoaderLists, TheListsAreWrittenByteForByte) {
    str const items[kClothingSlots] = {"shoes", "<off>", "top", "apron", "face", "hair", ""};
    str const colours[kClothingSlots] = {"red", "", "blue", "white", "skin1", "brown", ""};
    EXPECT_EQ(S(WriteClothingList("yoz", items, colours)),
              "(7-yoz-,0-shoes-red,1-<off>-,2-top-blue,3-apron-white,4-face-skin1,5-hair-brown,"
              "6--)");
    str choices[kDinerOptions];
    for (int i = 0; i < kDinerOptions; ++i) {
        choices[i] = std::to_string(i).c_str();
    }
    EXPECT_EQ(S(WriteDinerList(4, 1, true, choices)),
              "(4-1-1,0,1,2,3,4,5,6,7,8,9,10,11,12,13)");
}

TEST(MPLoaderVersion, VersionTextsSplitIntoFourNumbersMissingPartsReadingZero) {
    struct {
        char const* text;
        int parts[4];
    } const cases[] = {
        {"1.2.0.0", {1, 2, 0, 0}}, {"1.2", {1, 2, 0, 0}}, {"", {0, 0, 0, 0}},
        {"a.b.c.d", {0, 0, 0, 0}}, {"3.4.5.6.7", {3, 4, 5, 6}}, {"10..2", {10, 0, 2, 0}},
    };
    for (auto const& c : cases) {
        int a = -1, b = -1, cc = -1, d = -1;
        sParseVersion(c.text, a, b, cc, d);
        EXPECT_EQ(a, c.parts[0]) << c.text;
        EXPECT_EQ(b, c.parts[1]) << c.text;
        EXPECT_EQ(cc, c.parts[2]) << c.text;
        EXPECT_EQ(d, c.parts[3]) << c.text;
    }
}

}  // namespace
