// The diner editor's catalogue without a display: the item files of the download area sorted
// into their lists, the regular restaurants' stations, entrees and music, the new items first,
// one file per step, and the demo's folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/my_diner_editor.h"
#include "levels/levels_fixture.h"
#include "levels/my_diner.h"

namespace {

typedef TMyDiner MD;

std::string const kArea = "downloads/_default/mydiner/";

class CatalogueTest : public qztest::LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        mSettings->CreateNewUser("Ann");
    }
    // The whole scan, as the editor runs it when it opens.
    void Scan(TMyDinerEditor& editor) {
        str cursor;
        int steps = 0;
        while (editor.LoadAssets(cursor)) {
            ASSERT_LT(++steps, 100000) << "the scan does not end";
        }
    }
    // "path icon layout category", one an item, in list order.
    static std::vector<std::string> List(TMyDinerEditor const& editor, int category) {
        std::vector<std::string> items;
        for (TMyDinerAsset const& item : editor.GetAssets(category)) {
            items.push_back(S(item.mPath) + " " + S(item.mIcon) + " " +
                            std::to_string(item.mLayout) + " " + std::to_string(item.mCategory));
        }
        return items;
    }
    static std::vector<std::string> Paths(TMyDinerEditor const& editor, int category) {
        std::vector<std::string> paths;
        for (TMyDinerAsset const& item : editor.GetAssets(category)) {
            paths.push_back(S(item.mPath));
        }
        return paths;
    }
    void Write(std::vector<std::string> const& names) {
        for (std::string const& name : names) {
            mPlatform.WriteAsset(name, "x");
        }
    }
};

TEST_F(CatalogueTest, ItemFilesGoToTheListOfTheFirstFolderTheyName) {
    Write({kArea + "floor_default/cobblestone-gray/item.png",
           // The same item as a JPEG is not listed again.
           kArea + "floor_default/cobblestone-gray/item.jpg",
           // A mask folder's PNG is no item; a JPEG is taken anywhere.
           kArea + "wall_arched/brick/m/item.png", kArea + "wall_arched/brick/item.png",
           kArea + "floor_wood/m/oak.jpg", kArea + "floor_wood/notes.txt",
           kArea + "floor_wood/item.anm",
           // Rows in table order: "/wall" before "/layout_1", "/entre" before "/scenery".
           kArea + "wall_tall/layout_1/item.png", kArea + "scenery_hills/entre/item.png",
           // The counters of layouts 1 and 4 serve two layouts each, that of layout 5 one.
           kArea + "counters_walnut/layout_1/item.png", kArea + "counters_walnut/layout_4/item.png",
           kArea + "counters_walnut/layout_5/item.png",
           // A seating folder is its table1_2top picture; its other files are passed over.
           kArea + "seating_oak/oak/tables/table1_2top.png",
           kArea + "seating_oak/oak/tables/table2_2top.png",
           kArea + "seating_oak/oak/chairs/chair1_base.png", kArea + "seating_bare/table1_2top.png",
           // Folders the table does not name.
           kArea + "lamps_default/glow/item.png", kArea + "floors/stone/item.png",
           // Outside the area.
           "downloads/_default/clothing/floor_x/item.png", "mydiner/floor_y/item.png"});
    TMyDinerEditor editor;
    Scan(editor);

    std::string const floor = kArea + "floor_default/cobblestone-gray/";
    std::string const walnut = kArea + "counters_walnut/";
    struct Case {
        int category;
        std::vector<std::string> items;
    } const cases[] = {
        {MD::kFloor,
         {floor + "item " + floor + "icons/item 0 0",
          kArea + "floor_wood/m/oak " + kArea + "floor_wood/m/icons/oak 0 0"}},
        {MD::kWall,
         {kArea + "wall_arched/brick/item " + kArea + "wall_arched/brick/icons/item 0 3",
          kArea + "wall_tall/layout_1/item " + kArea + "wall_tall/layout_1/icons/item 0 3"}},
        {MD::kEntre,
         {kArea + "scenery_hills/entre/item " + kArea + "scenery_hills/entre/icons/item 0 11"}},
        {MD::kScenery, {}},
        {MD::kCounter,
         {walnut + "layout_1/item " + walnut + "layout_1/icons/item 0 7",
          walnut + "layout_1/item " + walnut + "layout_1/icons/item 1 7",
          walnut + "layout_4/item " + walnut + "layout_4/icons/item 3 7",
          walnut + "layout_4/item " + walnut + "layout_4/icons/item 2 7",
          walnut + "layout_5/item " + walnut + "layout_5/icons/item 4 7"}},
        {MD::kSeating,
         {kArea + "seating_bare/table1_2top.png " + kArea + "seating_bare/table1_2top.png 0 13",
          kArea + "seating_oak/oak " + kArea + "seating_oak/oak/tables/table1_2top.png 0 13"}},
        {MD::kPath, {}},
        {MD::kMusic, {}},
        {MD::kDecorLeft, {}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(List(editor, c.category), c.items) << c.category;
    }
    for (TMyDinerAsset const& item : editor.GetAssets(MD::kSeating)) {
        EXPECT_EQ(item.mSeatLevel, 0);
        EXPECT_FALSE(item.mNew);
    }
    EXPECT_TRUE(editor.GetAssets(14).empty());
    EXPECT_TRUE(editor.GetAssets(-1).empty());
    EXPECT_TRUE(editor.AssetsLoaded());
}

TEST_F(CatalogueTest, RegularRestaurantsGiveStationsAndEntreesAndMusicOnlyWhenPlayable) {
    AddRestaurant("prehistoric", "career");
    // Locked until the first restaurant is beaten: no playable level.
    AddRestaurant("medieval", "career", true, "prehistoric");
    std::string const stone = Folder("prehistoric");
    std::string const tavern = Folder("medieval");
    Write({stone + "/food/entre/stew/frame1.png", stone + "/food/entre/stew/frame2.png",
           stone + "/food/entre/stew/icon.png", tavern + "/food/entre/pies/apple/frame1.png",
           tavern + "/food/entre/pies/frame2.png", "food/entre/kebabs/frame1.png",
           "food/entre/kebabs/icon.png"});
    TMyDinerEditor editor;
    Scan(editor);

    struct Case {
        int category;
        std::vector<std::string> items;
    } const cases[] = {
        {MD::kMusic, {stone + "/audio/music " + stone + "/icon/icon 0 14"}},
        {MD::kDessertShelf,
         {tavern + "/furniture/dessert_shelf " + tavern + "/furniture/dessert_shelf_a 0 14",
          stone + "/furniture/dessert_shelf " + stone + "/furniture/dessert_shelf_a 0 14"}},
        {MD::kDrinkStation,
         {tavern + "/furniture/drinkstation " + tavern + "/furniture/drinkstation_a 0 14",
          stone + "/furniture/drinkstation " + stone + "/furniture/drinkstation_a 0 14"}},
        {MD::kSnackStation,
         {tavern + "/furniture/snackstation " + tavern + "/furniture/snackstation_a 0 14",
          stone + "/furniture/snackstation " + stone + "/furniture/snackstation_a 0 14"}},
        // Each folder once, with its icon beside the frames when it has one.
        {MD::kEntre,
         {tavern + "/food/entre/pies/apple " + tavern + "/food/entre/pies/apple/frame1.png 0 14",
          stone + "/food/entre/stew " + stone + "/food/entre/stew/icon.png 0 14",
          "food/entre/kebabs food/entre/kebabs/icon.png 0 14"}},
        {MD::kFloor, {}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(List(editor, c.category), c.items) << c.category;
    }
}

TEST_F(CatalogueTest, NewItemsComeFirstAndEachGroupByPath) {
    AddRestaurant("prehistoric", "career");
    Write({kArea + "floor_a/stone/item.png", kArea + "floor_c/stone/item.png",
           Folder("prehistoric") + "/furniture/drinkstation_a.png"});
    mSettings->UpdateDownloadedFiles(false);
    Write({kArea + "floor_b/stone/item.png", kArea + "floor_d/stone/item.jpg",
           Folder("future") + "/furniture/drinkstation_a.png",
           kArea + "seating_new/oak/tables/table1_2top.png"});
    mSettings->UpdateDownloadedFiles(true);
    AddRestaurant("future", "career");

    TMyDinerEditor editor;
    Scan(editor);
    EXPECT_EQ(Paths(editor, MD::kFloor),
              (std::vector<std::string>{kArea + "floor_b/stone/item", kArea + "floor_d/stone/item",
                                        kArea + "floor_a/stone/item", kArea + "floor_c/stone/item"}));
    std::vector<bool> news;
    for (TMyDinerAsset const& item : editor.GetAssets(MD::kFloor)) {
        news.push_back(item.mNew);
    }
    EXPECT_EQ(news, (std::vector<bool>{true, true, false, false}));
    // An item read by a step of the item scan alone is marked and placed by the next step.
    std::vector<std::string> floors = Paths(editor, MD::kFloor);
    str cursor;
    ASSERT_TRUE(editor.LoadAssets(cursor));
    ASSERT_TRUE(editor.ParseAssets(cursor));
    while (editor.LoadAssets(cursor)) {
    }
    EXPECT_EQ(Paths(editor, MD::kFloor), floors);
    EXPECT_TRUE(editor.GetAssets(MD::kFloor)[0].mNew);
    // A station is new by its picture, a seating by its table picture.
    EXPECT_EQ(Paths(editor, MD::kDrinkStation),
              (std::vector<std::string>{Folder("future") + "/furniture/drinkstation",
                                        Folder("prehistoric") + "/furniture/drinkstation"}));
    EXPECT_TRUE(editor.GetAssets(MD::kDrinkStation)[0].mNew);
    EXPECT_FALSE(editor.GetAssets(MD::kDrinkStation)[1].mNew);
    ASSERT_EQ(editor.GetAssets(MD::kSeating).size(), 1u);
    EXPECT_TRUE(editor.GetAssets(MD::kSeating)[0].mNew);
}

TEST_F(CatalogueTest, EachStepTakesOneFileAndAScanAgainGivesTheSameLists) {
    AddRestaurant("prehistoric", "career");
    Write({kArea + "floor_b/stone/item.png", kArea + "floor_b/stone/readme.txt",
           kArea + "lamps_default/glow/item.png", kArea + "floor_a/stone/item.jpg",
           kArea + "wall_x/brick/m/item.png"});
    TMyDinerEditor editor;
    // The files in name order: two floors and one file that no row names.
    str cursor;
    std::vector<size_t> floors;
    while (editor.ParseAssets(cursor)) {
        floors.push_back(editor.GetAssets(MD::kFloor).size());
    }
    EXPECT_EQ(floors, (std::vector<size_t>{1, 2, 2}));
    EXPECT_TRUE(editor.GetAssets(MD::kDrinkStation).empty());

    std::vector<std::vector<std::string>> first;
    cursor = str();
    int steps = 0;
    while (editor.LoadAssets(cursor)) {
        ++steps;
    }
    EXPECT_EQ(steps, 3);
    for (int k = 0; k < TMyDinerEditor::kNumLists; ++k) {
        first.push_back(List(editor, k));
    }
    // Sorted by path at the end.
    EXPECT_EQ(Paths(editor, MD::kFloor),
              (std::vector<std::string>{kArea + "floor_a/stone/item", kArea + "floor_b/stone/item"}));
    EXPECT_EQ(editor.GetAssets(MD::kDrinkStation).size(), 1u);

    // Another step past the end adds nothing twice; a new scan starts from empty lists.
    EXPECT_FALSE(editor.LoadAssets(cursor));
    for (int k = 0; k < TMyDinerEditor::kNumLists; ++k) {
        EXPECT_EQ(List(editor, k), first[size_t(k)]) << k;
    }
    Scan(editor);
    for (int k = 0; k < TMyDinerEditor::kNumLists; ++k) {
        EXPECT_EQ(List(editor, k), first[size_t(k)]) << k;
    }
}

TEST_F(CatalogueTest, TheDemoFolderOffersEveryDefaultAndTwoOfEachChoice) {
    CopyGameAssets();
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    TMyDinerEditor editor;
    Scan(editor);
    for (int k = 0; k < TMyDinerEditor::kNumLists; ++k) {
        if (k != MD::kMusic) {
            EXPECT_GE(editor.GetAssets(k).size(), 2u) << k;
        }
        std::string choice = MD::kMyDinerDefaults[k];
        if (choice.rfind(kArea, 0) == 0 || k == MD::kEntre) {
            std::vector<std::string> paths = Paths(editor, k);
            EXPECT_NE(std::find(paths.begin(), paths.end(), choice), paths.end()) << choice;
        }
    }
    // The stone-age diner is open to a new player: its music only.
    EXPECT_EQ(Paths(editor, MD::kMusic),
              (std::vector<std::string>{Folder("prehistoric") + "/audio/music"}));
}

}  // namespace
