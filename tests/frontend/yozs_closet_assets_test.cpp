// The wardrobe's asset scan over paper-doll folders and clothing packages written by the test:
// which items are found, under which model and category, with which colours and lock, and in
// which order the racks list them.
#include "frontend/yozs_closet_assets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "people/clothing.h"
#include "profile/profile_fixture.h"

namespace {

char const* const kPaperdoll = "downloads/_default/paperdoll/";

class ClosetScanTest : public qztest::ProfileTest {
protected:
    void TearDown() override {
        TClothing::Release();
        ProfileTest::TearDown();
    }

    // The three files of an item, leaving out the ones named in skip ("anm", "ui", "closet").
    void Item(std::string const& folder, std::string const& item, std::string const& skip = "") {
        std::string base = kPaperdoll + folder + "/" + item;
        if (skip.find("anm") == std::string::npos) {
            mPlatform.WriteAsset(base + ".anm", "a");
        }
        if (skip.find("ui") == std::string::npos) {
            mPlatform.WriteAsset(base + "_ui.png", "p");
        }
        if (skip.find("closet") == std::string::npos) {
            mPlatform.WriteAsset(base + "_closet.anm", "c");
        }
    }

    // Runs a whole scan and lists every item found, one a line:
    // "model/category path colours [restaurant id level]".
    std::string Scan(bool ownWaiter, int* steps = nullptr) {
        TClothing::Release();
        str cursor;
        int n = 1;
        while (mScan.BuildAssetList(cursor, ownWaiter)) {
            ++n;
        }
        if (steps) {
            *steps = n;
        }
        std::string out;
        for (int m = 0; m < TClosetScan::kNumModels; ++m) {
            for (int c = 0; c < TClosetScan::kNumCategories; ++c) {
                EXPECT_GE(size_t(mScan.mItemCounts[m][c]), mScan.mOutfit[m][c].mItems.size());
                for (TAssetInfo const& info : mScan.mOutfit[m][c].mItems) {
                    out += std::to_string(m) + "/" + std::to_string(c) + " " + S(info.mPath);
                    for (str const& colour : info.mColours) {
                        out += " " + S(colour);
                    }
                    for (TLockedInfo const& lock : info.mLocks) {
                        out += " [" + S(lock.mRestaurant) + " " + std::to_string(lock.mRestaurantId) +
                               " " + std::to_string(lock.mLevel) + "]";
                    }
                    if (info.mColours.empty()) {
                        EXPECT_EQ(S(info.mColour), "");
                    } else {
                        bool known = false;
                        for (str const& colour : info.mColours) {
                            known = known || colour == info.mColour;
                        }
                        EXPECT_TRUE(known) << S(info.mColour);
                    }
                    EXPECT_EQ(S(info.mIconPath) + ".png",
                              S(info.mPath).substr(0, S(info.mPath).size() - 4) + "_ui.png");
                    out += "\n";
                }
            }
        }
        return out;
    }

    TClosetScan mScan;
};

TEST_F(ClosetScanTest, ItemsColoursLocksAndWearers) {
    Create();
    AddRestaurant("prehistoric", "t");  // id 1
    AddRestaurant("medieval", "t");     // id 2
    AddRestaurant("future", "t");       // id 3
    mPlatform.WriteAsset(std::string(kPaperdoll) + "yoz_colors.csv",
                         ",top1,top2,hair1,shoes2,face1,apron2\n"
                         "red,x,future (2),yoz,x,x,mywaiter\n"
                         "blue,x,medieval (9),yoz,,,\n"
                         "notint,,,,x,,\n");
    mPlatform.WriteAsset(std::string(kPaperdoll) + "male_waiter_colors.csv",
                         ",my_accessory1\n"
                         "green,nowhere (1)\n");
    Item("yoz_top", "top1");
    Item("yoz_top", "top2");
    Item("yoz_top", "top3", "ui");          // no rack picture: never offered
    Item("yoz_top", "top4", "anm");         // no profile name: never offered
    Item("yoz_top", "hairtop1");            // "top" comes before "hair"
    Item("yoz_hair", "hair1");
    Item("yoz_hair", "wig1");               // no category word: ignored
    Item("yoz_shoes", "shoes2");            // "notint" is no colour
    Item("yoz_face", "face1");
    Item("yoz_apron", "apron2");            // the own waiter's only
    Item("male_waiter_top", "my_accessory1");
    mPlatform.WriteAsset(std::string(kPaperdoll) + "yoz_top/notes_closet.txt", "x");

    int steps = 0;
    EXPECT_EQ(Scan(false, &steps),
              "0/0 downloads/_default/paperdoll/yoz_shoes/shoes2.anm red\n"
              "0/2 downloads/_default/paperdoll/yoz_top/top1.anm red blue\n"
              "0/2 downloads/_default/paperdoll/yoz_top/top2.anm [medieval 2 9]\n"
              "0/4 downloads/_default/paperdoll/yoz_face/face1.anm red\n"
              "0/5 downloads/_default/paperdoll/yoz_hair/hair1.anm red blue\n"
              "1/6 downloads/_default/paperdoll/male_waiter_top/my_accessory1.anm [nowhere 0 1]\n");
    // One step per "_closet.anm" file, plus the last one that sorts.
    EXPECT_EQ(steps, 11 + 1);
    // Every item with its three files counts, offered or not.
    EXPECT_EQ(mScan.mItemCounts[0][2], 3);
    EXPECT_EQ(mScan.mItemCounts[1][6], 1);
    EXPECT_TRUE(mScan.mFreshScan);

    // The own waiter: the heroine's face and hair stay hers; an item missing from the
    // catalogue is hers to wear, the heroine's only ones are not.
    EXPECT_EQ(Scan(true),
              "0/0 downloads/_default/paperdoll/yoz_shoes/shoes2.anm red\n"
              "0/2 downloads/_default/paperdoll/yoz_top/hairtop1.anm <notint>\n"
              "0/2 downloads/_default/paperdoll/yoz_top/top1.anm red blue\n"
              "0/2 downloads/_default/paperdoll/yoz_top/top2.anm [medieval 2 9]\n"
              "0/3 downloads/_default/paperdoll/yoz_apron/apron2.anm red\n"
              "1/6 downloads/_default/paperdoll/male_waiter_top/my_accessory1.anm [nowhere 0 1]\n");
    EXPECT_EQ(mScan.mItemCounts[0][5], 0);
    EXPECT_EQ(mScan.mItemCounts[0][4], 0);
}

TEST_F(ClosetScanTest, LocksKeepTheEarliestUnlock) {
    Create();
    AddRestaurant("prehistoric", "t");  // id 1
    AddRestaurant("medieval", "t");     // id 2
    AddRestaurant("future", "t");       // id 3
    struct Case {
        char const* cells;
        char const* lock;
    } const cases[] = {
        {"future (2),medieval (9)", "[medieval 2 9]"},
        {"medieval (9),future (2)", "[medieval 2 9]"},
        {"medieval (9),medieval (4)", "[medieval 2 4]"},
        {"medieval (4),gone (1)", "[gone 0 1]"},    // an unknown restaurant takes over
        {"gone (1),prehistoric (7)", "[gone 0 1]"},    // and is not replaced by a known one
        {"prehistoric (7),x", ""},                     // one unlocked colour: available
    };
    Item("yoz_top", "top1");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.cells);
        std::string cells = c.cells;
        size_t comma = cells.find(',');
        mPlatform.WriteAsset(std::string(kPaperdoll) + "yoz_colors.csv",
                             ",top1\nred," + cells.substr(0, comma) + "\nblue," +
                                 cells.substr(comma + 1) + "\n");
        std::string found = Scan(true);
        std::string lock = c.lock;
        EXPECT_EQ(found, "0/2 downloads/_default/paperdoll/yoz_top/top1.anm" +
                             (lock.empty() ? std::string(" blue") : " " + lock) + "\n");
    }
}

TEST_F(ClosetScanTest, TheSortPutsAvailableItemsFirstThenLocksInUnlockOrder) {
    auto Info = [](char const* path, int id = -1, int level = 0) {
        TAssetInfo info;
        info.mPath = path;
        if (id >= 0) {
            TLockedInfo lock;
            lock.mRestaurantId = id;
            lock.mLevel = level;
            info.mLocks.push_back(lock);
        }
        return info;
    };
    std::vector<TAssetInfo> items = {Info("b"),       Info("a", 2, 1), Info("Z", 1, 5),
                                     Info("a"),       Info("c", 1, 5), Info("B"),
                                     Info("d", 1, 2), Info("e", 0, 9)};
    std::sort(items.begin(), items.end(), SYozsClosetAssetSort());
    std::string order;
    for (TAssetInfo const& info : items) {
        order += S(info.mPath) + " ";
    }
    // Byte order: upper case before lower case.
    EXPECT_EQ(order, "B a b e d Z c a ");
    EXPECT_EQ(StrToModel("yoz"), 0);
    EXPECT_EQ(StrToModel("male_waiter"), 1);
    EXPECT_EQ(StrToModel(""), 1);
}

}  // namespace
