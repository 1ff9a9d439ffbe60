// The clothing catalogue over colour and package files written into a scratch asset tree: the
// byte rules of both files (with their two pinned quirks), the package cells, the look-ups,
// the unlock status against the profile's progress, and the demo's own files.
#include "people/clothing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "people/paper_doll.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "support/test_platform.h"
#include "support/test_support.h"

namespace {

// Path inside the asset tree, with its closing slash, so that a file name can be appended
// directly. The defaults table at the end also builds its expected paths from it.
char const* const kPaperdoll = "downloads/_default/paperdoll/";

// A str may hand out a null c_str(), and building a std::string from null is undefined. Null
// becomes "", so an unset and an empty str compare equal here.
std::string S(str const& s) { return s.c_str() ? s.c_str() : ""; }

// The search resumes one character after each hit, so overlapping hits would count too. The tests
// pass "\n" to count lines: "a\nb\n" gives 2.
int Count(std::string const& text, std::string const& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The catalogue and the settings outlive a single test, so TearDown drops both. It runs before the
// fixture's members are destroyed, while mPlatform and its scratch files still exist.
class ClothingTest : public testing::Test {
protected:
    void TearDown() override {
        TClothing::Release();
        TSettings::DeleteSettings();
    }

    // The part before "_colors.csv" becomes the package's name: what Package("test", ...) writes
    // is what Find("test") looks for after the next read.
    void Package(std::string const& name, std::string const& bytes) {
        mPlatform.WriteAsset(kPaperdoll + name + "_colors.csv", bytes);
    }

    // Reads the catalogue afresh and returns what it wrote to the debug output.
    std::string Read() {
        // An existing catalogue would be handed back without reading the files again, so it is
        // released first. The capture has to start before GetInstance, because that call does the
        // reading and the complaining.
        TClothing::Release();
        testing::internal::CaptureStderr();
        TClothing::GetInstance();
        return testing::internal::GetCapturedStderr();
    }

    // Compares names exactly and returns null for an unknown package. The pointer belongs to the
    // current catalogue, so look the package up again after a Release or another Read.
    static TClothingPackage* Find(char const* name) {
        for (TClothingPackage* package : gClothing->GetPackages()) {
            if (package->mName == name) {
                return package;
            }
        }
        return nullptr;
    }

    // An unknown name gives -1 in all four channels, a known colour has alpha 0. The expected
    // alpha is therefore derived from the sign of r, and callers pass -1, -1, -1 for "not found".
    static void ExpectColor(char const* name, float r, float g, float b) {
        TColor c = gClothing->GetColor(name);
        EXPECT_FLOAT_EQ(c.r, r) << name;
        EXPECT_FLOAT_EQ(c.g, g) << name;
        EXPECT_FLOAT_EQ(c.b, b) << name;
        EXPECT_FLOAT_EQ(c.a, r < 0 ? -1.0f : 0.0f) << name;
    }

    qztest::TTestPlatform mPlatform;
};

// Each record stands for one rule: header, too few fields, a surplus field, a carriage return, a
// repeated name and a missing final line feed. Changing the order of the lines changes the line
// number expected in the message.
TEST_F(ClothingTest, ColourFileRecords) {
    mPlatform.WriteAsset(TClothing::kColorFile,
                         "skipped,9,9,9\n"
                         "short,1,2\n"
                         "a,1,2,3,extra\n"
                         "b,10,20,30\r\n"
                         "twice,1,1,1\n"
                         "twice,255,0,51\n"
                         "last,4,5,6");
    std::string lines = Read();

    ExpectColor("skipped", -1, -1, -1);  // the first line is a header, whatever it holds
    ExpectColor("short", -1, -1, -1);
    // The fifth field is ignored, and the byte values are divided by 255.
    ExpectColor("a", 1 / 255.0f, 2 / 255.0f, 3 / 255.0f);
    // The carriage return after 30 does not spoil the number.
    ExpectColor("b", 10 / 255.0f, 20 / 255.0f, 30 / 255.0f);
    // The later record replaces the earlier one: 255 / 255 = 1, 0 / 255 = 0 and 51 / 255 = 0.2.
    ExpectColor("twice", 1, 0, 0.2f);
    // Without a final line feed the last record loses its last field, and with it the colour.
    ExpectColor("last", -1, -1, -1);
    ExpectColor("A", -1, -1, -1);  // names are case-sensitive
    // Left are "a", "b" and "twice", the last counted once despite its two records.
    EXPECT_EQ(gClothing->GetColors().size(), 3u);

    // One line for the short record, one for the cut last one, each naming the file.
    EXPECT_NE(lines.find("line 2 of config/clothingcolors.csv has 3 of the four fields"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("last line of config/clothingcolors.csv has no line end"),
              std::string::npos)
        << lines;
    // Exactly two messages: the header, the surplus field, the carriage return and the repeated
    // name pass in silence.
    EXPECT_EQ(Count(lines, "\n"), 2) << lines;
}

TEST_F(ClothingTest, PackageCellsNameWearersAndUnlocks) {
    // The header's empty first cell stands above the colour names, so a row's second cell belongs
    // to top1. "beyond" is the seventh cell under a header of six; it has no item name and yields
    // nothing, as do empty cells.
    Package("test",
            ",top1,shoes1,hair1,apron1,face1\n"
            "red,x,Yoz,MyWaiter,BOTH,Zoo (3)\n"
            "blue,X,,Odd Text,,\n"
            "green,,,,,,beyond\n");
    Package("empty", ",top1\n");
    // Two decoys: the right folder with the wrong file name, then the right ending in another
    // folder. Neither may turn up as a package.
    mPlatform.WriteAsset(std::string(kPaperdoll) + "notes.txt", "red,x\n");
    mPlatform.WriteAsset("downloads/_default/restaurants/other_colors.csv", ",top1\nred,x\n");
    // No colour file was written. That is reported, but the packages are still read, and their
    // items keep colour names that the catalogue cannot resolve.
    EXPECT_NE(Read().find("config/clothingcolors.csv cannot be opened"), std::string::npos);
    EXPECT_TRUE(gClothing->GetColors().empty());

    ASSERT_EQ(gClothing->GetPackages().size(), 2u);
    TClothingPackage* empty = Find("empty");
    ASSERT_NE(empty, nullptr);  // a package without items is still listed
    EXPECT_TRUE(empty->mItems.empty());
    TClothingPackage* test = Find("test");
    ASSERT_NE(test, nullptr);

    // Items come row by row, and within a row from left to right. The keywords match in either
    // case, as "X" and "BOTH" show. Other text is an unlock restaurant in lower case, with the
    // level taken from the brackets: "Zoo (3)" gives "zoo" and 3, "Odd Text" gives level 0. Such
    // items are open to both wearers.
    struct Expected {
        char const* item;
        char const* colour;
        bool heroine, waiter;
        char const* restaurant;
        int level;
    } const expected[] = {
        {"top1", "red", true, true, "", 0},   {"shoes1", "red", true, false, "", 0},
        {"hair1", "red", false, true, "", 0}, {"apron1", "red", true, true, "", 0},
        {"face1", "red", true, true, "zoo", 3}, {"top1", "blue", true, true, "", 0},
        {"hair1", "blue", true, true, "odd text", 0},
    };
    // Five items from the red row and two from the blue. It is an ASSERT because the loop below
    // indexes expected by the item's position.
    ASSERT_EQ(test->mItems.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < test->mItems.size(); ++i) {
        TClothingItem const& item = test->mItems[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(S(item.mItemName), expected[i].item);
        EXPECT_EQ(S(item.mColorName), expected[i].colour);
        EXPECT_EQ(item.mForHeroine, expected[i].heroine);
        EXPECT_EQ(item.mForCustomWaiter, expected[i].waiter);
        EXPECT_EQ(S(item.mUnlockRestaurant), expected[i].restaurant);
        EXPECT_EQ(item.mUnlockLevel, expected[i].level);
    }

    // Look-ups by package and item name, ".anm" dropped.
    std::vector<TClothingItem*> found;
    // The results point into the package's own items. top1 is filled in the red and the blue row,
    // at positions 0 and 5.
    gClothing->GetClothing(found, "test", "top1.anm");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], &test->mItems[0]);
    EXPECT_EQ(found[1], &test->mItems[5]);
    gClothing->GetClothing(found, "test", "hair1");
    EXPECT_EQ(found.size(), 4u);  // appended
    found.clear();
    // The package name is case-sensitive, and the item name must match whole: "top" does not find
    // "top1".
    gClothing->GetClothing(found, "Test", "top1");
    gClothing->GetClothing(found, "test", "top");
    EXPECT_TRUE(found.empty());
}

TEST_F(ClothingTest, CarriageReturnsAndACutLastLineKeepTheirQuirks) {
    Package("crlf", ",top1,hair1\r\nred,x,x\r\n");
    Package("nolf", ",top1,hair1\nred,x,x");
    std::string lines = Read();

    TClothingPackage* crlf = Find("crlf");
    ASSERT_NE(crlf, nullptr);
    ASSERT_EQ(crlf->mItems.size(), 2u);
    // The last header and the last cell of a line keep the carriage return: the item name
    // matches no animation, and the cell reads as an unlock restaurant.
    EXPECT_EQ(S(crlf->mItems[1].mItemName), "hair1\r");
    EXPECT_EQ(S(crlf->mItems[1].mUnlockRestaurant), "x\r");
    // The first cell ends at a comma, not at the line's end, so its "x" stays a plain mark without
    // a restaurant.
    EXPECT_EQ(S(crlf->mItems[0].mUnlockRestaurant), "");
    std::vector<TClothingItem*> found;
    gClothing->GetClothing(found, "crlf", "hair1.anm");
    EXPECT_TRUE(found.empty());

    TClothingPackage* nolf = Find("nolf");
    ASSERT_NE(nolf, nullptr);
    // The header line has its line feed and keeps hair1. The colour row has none and loses its
    // last cell, so the hair1 item is never made.
    ASSERT_EQ(nolf->mItems.size(), 1u);
    EXPECT_EQ(S(nolf->mItems[0].mItemName), "top1");
    EXPECT_NE(lines.find("nolf_colors.csv: the last line has no line end"), std::string::npos)
        << lines;
}

TEST_F(ClothingTest, StatusFollowsTheWearersAndTheProgress) {
    // The key is in the configuration before the settings are created, so they start out with it.
    TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
    ASSERT_NE(TSettings::CreateSettings(), nullptr);
    // Progress is kept per user; the second half of the test relies on that when it changes to
    // another one.
    gSettings->CreateNewUser("Ann");
    Read();

    // Status 1 is the heroine alone and 3 the waiter alone. 2 stands for both, and also for an
    // item with neither flag set.
    struct Case {
        bool heroine, waiter;
        int status;
    } const wearers[] = {{true, true, 2}, {false, true, 3}, {true, false, 1}, {false, false, 2}};
    for (Case const& c : wearers) {
        TClothingItem item;
        item.mForHeroine = c.heroine;
        item.mForCustomWaiter = c.waiter;
        // The three outputs start with wrong values, so the checks below show that GetStatus
        // overwrites each of them and does not just leave a fitting value alone.
        str restaurant = "was";
        int level = 9;
        bool locked = true;
        EXPECT_EQ(gClothing->GetStatus(&item, restaurant, level, locked), c.status);
        // No restaurant and level 0: never locked.
        EXPECT_FALSE(locked);
        EXPECT_EQ(S(restaurant), "");
        EXPECT_EQ(level, 0);
    }

    // A level without a restaurant locks the item, although no progress could be looked up for it.
    TClothingItem byLevel;
    byLevel.mUnlockLevel = 2;
    str restaurant;
    int level = 0;
    bool locked = false;
    gClothing->GetStatus(&byLevel, restaurant, level, locked);
    EXPECT_TRUE(locked);

    TClothingItem zoo;
    zoo.mUnlockRestaurant = "zoo";
    zoo.mUnlockLevel = 3;
    // Scores for levels 0 to 3 leave four levels unlocked. An item asking for level 3 opens when
    // the number of unlocked levels is above 3.
    for (int beaten = 0; beaten < 4; ++beaten) {
        gSettings->RecordLevelScore("zoo", beaten, 100, false);
    }
    ASSERT_EQ(gSettings->GetNumUnlockedLevels("zoo"), 4);
    // Starts locked, so that the check proves GetStatus clears the flag.
    locked = true;
    gClothing->GetStatus(&zoo, restaurant, level, locked);
    EXPECT_FALSE(locked);
    EXPECT_EQ(S(restaurant), "zoo");
    EXPECT_EQ(level, 3);

    // The new user does not inherit the four levels. Three scores give exactly 3 unlocked levels,
    // one short of opening the item.
    gSettings->CreateNewUser("Bob");
    for (int beaten = 0; beaten < 3; ++beaten) {
        gSettings->RecordLevelScore("zoo", beaten, 100, false);
    }
    ASSERT_EQ(gSettings->GetNumUnlockedLevels("zoo"), 3);
    // Both starting values are needed: with one alone, an untouched flag could not be told from
    // one that was written.
    for (bool given : {true, false}) {
        locked = given;
        gClothing->GetStatus(&zoo, restaurant, level, locked);
        EXPECT_EQ(locked, given);  // left as the caller set it
    }
}

TEST_F(ClothingTest, TheDemoFilesReadCompletely) {
    std::string colours = qztest::ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/assets/" +
                                                TClothing::kColorFile);
    std::string offers = qztest::ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/assets/" +
                                               kPaperdoll + "yoz_colors.csv");
    // An empty copy would leave nothing to compare, so the test stops here if a source file could
    // not be read.
    ASSERT_FALSE(colours.empty());
    ASSERT_FALSE(offers.empty());
    mPlatform.WriteAsset(TClothing::kColorFile, colours);
    Package("yoz", offers);
    // Silence means that no line was short and that both files end in a line feed, which the
    // counts below rely on.
    EXPECT_EQ(Read(), "");

    // One colour per line feed, less the header. This holds only while the demo file has no blank
    // lines and no repeated names.
    EXPECT_EQ(gClothing->GetColors().size(), size_t(Count(colours, "\n") - 1));
    ExpectColor("default_face", 241 / 255.0f, 201 / 255.0f, 165 / 255.0f);
    ExpectColor("charcoal", 70 / 255.0f, 64 / 255.0f, 60 / 255.0f);
    TClothingPackage* yoz = Find("yoz");
    ASSERT_NE(yoz, nullptr);
    // One item per filled cell: offered to both, locked or kept for the heroine.
    size_t cells = 0;
    for (size_t row = offers.find('\n'); row + 1 < offers.size();
         row = offers.find('\n', row + 1)) {
        // row is the line feed before the line, so starting at the first one skips the header. At
        // the file's final line feed row + 1 equals the size and the loop ends.
        std::string line = offers.substr(row + 1, offers.find('\n', row + 1) - row - 1);
        // A cell is filled if a character other than a comma follows its comma: "red,x,,y" counts
        // 2. A comma at the end of the line counts nothing.
        for (size_t at = line.find(','); at != std::string::npos; at = line.find(',', at + 1)) {
            cells += at + 1 < line.size() && line[at + 1] != ',';
        }
    }
    EXPECT_EQ(yoz->mItems.size(), cells);
    // The wardrobe's three special cells read as locks and as the heroine's own.
    int prehistoric = 0, medieval = 0, heroineOnly = 0;
    for (TClothingItem const& item : yoz->mItems) {
        prehistoric += item.mUnlockRestaurant == "prehistoric" && item.mUnlockLevel == 3;
        medieval += item.mUnlockRestaurant == "medieval" && item.mUnlockLevel == 0;
        heroineOnly += item.mForHeroine && !item.mForCustomWaiter;
    }
    EXPECT_GT(prehistoric, 0);
    EXPECT_GT(medieval, 0);
    EXPECT_GT(heroineOnly, 0);
    // Every default colour of the default model is offered for its default item.
    for (bool alternative : {false, true}) {
        for (int slot = 0; slot < TPaperDoll::kNumClothingItems; ++slot) {
            TPaperDoll::EClothingItems s = TPaperDoll::EClothingItems(slot);
            std::string file = S(TPaperDoll::GetDefaultClothing(s, "yoz", alternative));
            // Some slots have no default item, such as the apron of the alternative set, and so
            // nothing to look up.
            if (file.empty()) {
                continue;
            }
            // Cuts the path to its file name, for example "top2.anm"; GetClothing drops the ending
            // itself.
            std::string stem = file.substr(file.rfind('/') + 1);
            std::vector<TClothingItem*> found;
            gClothing->GetClothing(found, "yoz", stem.c_str());
            str colour = TPaperDoll::GetDefaultColor(s, "yoz", alternative);
            bool offered = false;
            // The item comes once for each colour it is offered in, so one match among them is
            // enough.
            for (TClothingItem* item : found) {
                offered = offered || item->mColorName == colour;
            }
            EXPECT_TRUE(offered) << stem << " in " << S(colour);
        }
    }

    // Released and asked for again, the catalogue reads the files anew.
    Package("yoz", ",top1\nred,x\n");
    TClothing::Release();
    // No GetInstance stands between the Release and this look-up: using gClothing brings the
    // catalogue back by itself.
    ASSERT_NE(Find("yoz"), nullptr);
    EXPECT_EQ(Find("yoz")->mItems.size(), 1u);
}

// A plain TEST without the fixture: the defaults are static look-ups that need neither asset files
// nor a catalogue.
TEST(PaperDollDefaults, TablesByModelAndSet) {
    typedef TPaperDoll D;
    // item is relative to kPaperdoll, and "" means the slot stays bare. A bare slot can still have
    // a colour, as the robot's shoes do. Model names are case-sensitive, so "Yoz" falls through to
    // the robot.
    struct Case {
        D::EClothingItems slot;
        char const* model;
        bool alternative;
        char const* item;
        char const* colour;
    } const cases[] = {
        {D::kShoes, "yoz", false, "yoz_shoes1/shoes1.anm", "default_shoes"},
        {D::kFace, "yoz", false, "yoz_face1/face1.anm", "default_face"},
        {D::kTop, "yoz", true, "yoz_top2/top2.anm", "lightgreen"},
        {D::kApron, "yoz", true, "", ""},
        {D::kHair, "yoz", true, "yoz_hair5/hair5.anm", "black"},
        {D::kFace, "male_waiter", false, "male_waiter_face2/face2.anm", "skin_01"},
        // The flag matters only for the default model.
        {D::kApron, "male_waiter", true, "male_waiter_apron1/apron1.anm", "default_apron"},
        // Any other model is the robot, with the male waiter's colours and no shoes.
        {D::kShoes, "yoz_bot", false, "", "default_shoes"},
        {D::kHair, "robot", true, "yoz_bot_hair1/hair1.anm", "black"},
        {D::kFace, "Yoz", false, "yoz_bot_face1/face1.anm", "skin_01"},
        {D::kSeventhLayer, "yoz", false, "", ""},
        {D::kSeventhLayer, "male_waiter", false, "", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.slot));
        std::string item = S(D::GetDefaultClothing(c.slot, c.model, c.alternative));
        // A slot without an item must give an empty string, not the bare directory.
        EXPECT_EQ(item, *c.item ? std::string(kPaperdoll) + c.item : "");
        EXPECT_EQ(S(D::GetDefaultColor(c.slot, c.model, c.alternative)), c.colour);
    }
    // The directory is dropped, ".anm" becomes ".png" and the number follows a question mark. The
    // second case shows that a bare file name works and a minus sign is kept.
    EXPECT_EQ(S(D::TextureName("downloads/_default/paperdoll/yoz_top1/top1.anm", 2)),
              "top1.png?2");
    EXPECT_EQ(S(D::TextureName("hat.anm", -3)), "hat.png?-3");
}

}  // namespace
