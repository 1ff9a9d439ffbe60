// The shipped items of the player's own diner, read from the committed files: every default
// choice passes the check its option gets, the catalogue's folder rows file every item under
// its own category exactly once, and the pictures keep to their size limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "asset_checks.h"
#include "graphics/animated_texture.h"

namespace fs = std::filesystem;

namespace {

// The final "/" matters: names are joined to it directly, its length is used to cut it off again,
// and it serves as the prefix that tells the diner's files from other assets.
std::string const kMyDiner = "downloads/_default/mydiner/";

// A choice's art exists as the engine looks for it: the name itself, or with ".jpg" or ".png".
bool DinerTextureExists(std::string const& path) {
    // The bare name covers suffixes that already carry an extension, such as ".anm"; one like
    // "/frame1" is found through the added ".png".
    return assetcheck::Exists(path) || assetcheck::Exists(path + ".jpg") ||
           assetcheck::Exists(path + ".png");
}

// One row is one file to look for, made of choice followed by suffix. An option may have several
// rows: option 1 needs its item, the item's ".anm" and the mask.
struct TDefault {
    int option;
    char const* choice;
    char const* suffix;  // what the option's check appends before looking for the file
};

// The defaults shipped so far, with the suffix their option's check appends; the scene also
// appends ".anm" to the items it shows as animations.
TDefault const kDefaults[] = {
    {0, "downloads/_default/mydiner/floor_default/cobblestone-gray/item", ""},
    {1, "downloads/_default/mydiner/scenery_default/clouds/item", ""},
    {1, "downloads/_default/mydiner/scenery_default/clouds/item", ".anm"},
    {3, "downloads/_default/mydiner/wall_arched/archedwall-basicwall_blue/item", ""},
    {3, "downloads/_default/mydiner/wall_arched/archedwall-basicwall_blue/item", ".anm"},
    {2, "downloads/_default/mydiner/path_default/3litglasscubes/item", ".anm"},
    {4, "downloads/_default/mydiner/decor_left_default/banjos_9/item", ".anm"},
    {5, "downloads/_default/mydiner/decor_center_default/archedglass_10/item", ".anm"},
    {6, "downloads/_default/mydiner/decor_right_default/acousticguitars_11/item", ".anm"},
    {7, "downloads/_default/mydiner/counters_walnut/layout_1/item", ".anm"},
    {13, "downloads/_default/mydiner/seating_12/12", "/tables/table1_2top"},
    {8, "downloads/_default/restaurants/zoo/furniture/drinkstation", "_a"},
    {9, "downloads/_default/restaurants/zoo/furniture/dessert_shelf", "_a"},
    {10, "downloads/_default/restaurants/zoo/furniture/snackstation", "_a"},
    {11, "food/entre/kebabs", "/frame1"},
    // The scenery's mask, made from the default wall.
    {1, "downloads/_default/mydiner/wall_arched/archedwall-basicwall_blue/m/item", ".png"},
};

TEST(DinerData, EveryDefaultPassesItsOptionsCheck) {
    for (TDefault const& d : kDefaults) {
        EXPECT_TRUE(DinerTextureExists(std::string(d.choice) + d.suffix))
            << "default of option " << d.option << ": " << d.choice << d.suffix;
    }
}

// The catalogue's folder rows, in the order they are tried.
struct TRow {
    // Written with a leading "/" and no ending; CatalogueCategory adds "/" or "_" itself.
    char const* folder;
    int category;
};
// The first matching row decides, so the order counts for a path that contains more than one of
// these folders. The seating row is last, which means a seating picture turned down there has no
// other row to fall to.
TRow const kRows[] = {{"/floor", 0},         {"/wall", 3},         {"/layout_1", 7},
                      {"/layout_4", 7},      {"/layout_5", 7},     {"/path", 2},
                      {"/music", 12},        {"/drink", 8},        {"/snack", 10},
                      {"/entre", 11},        {"/scenery", 1},      {"/decor_left", 4},
                      {"/decor_center", 5},  {"/decor_right", 6},  {"/dessert", 9},
                      {"/seating", 13}};

// Matches anywhere in the text, not just at its end, and minds upper and lower case.
bool Contains(std::string const& text, std::string const& part) {
    return text.find(part) != std::string::npos;
}

// The category the catalogue files a picture under, or -1 when it ignores it.
int CatalogueCategory(std::string const& path) {
    // Only pictures are filed, so an ".anm" gives -1. A ".png" below an "/m/" folder is a mask and
    // is left out as well; the "/m/" test does not apply to a ".jpg".
    if (!Contains(path, ".jpg") && (!Contains(path, ".png") || Contains(path, "/m/"))) {
        return -1;
    }
    for (TRow const& row : kRows) {
        std::string folder = row.folder;
        // The character after the folder name must be "/" or "_": "/wall_arched/" and "/layout_1/"
        // match their rows, whereas a folder "/wallpaper/" would not match "/wall".
        if (!Contains(path, folder + "/") && !Contains(path, folder + "_")) {
            continue;
        }
        // A seating folder holds many table and chair pictures, but only the first look of the
        // two-seat table stands for the set. "chairs/chair1_base.png" is passed over here and ends
        // as -1, so the set is listed once.
        if (row.category == 13 && !Contains(path, "/table1_2top.png")) {
            continue;
        }
        return row.category;
    }
    return -1;
}

// The category an item's top folder below the diner folder names.
int CategoryOfFolder(std::string const& top) {
    // Counters are recognised by "counters_" here but by their layout folder in kRows, so the two
    // tables reach category 7 by different parts of the path. Categories 8 to 12 have no prefix,
    // and a folder for one of them would give -1.
    static std::vector<std::pair<std::string, int>> const kPrefixes = {
        {"floor_", 0},       {"scenery_", 1},      {"path_", 2},
        {"wall_", 3},        {"decor_left_", 4},   {"decor_center_", 5},
        {"decor_right_", 6}, {"counters_", 7},     {"seating_", 13}};
    for (auto const& [prefix, category] : kPrefixes) {
        // Only the beginning is compared, so callers may pass a whole relative path:
        // "wall_arched/x/item.anm" gives 3 just as "wall_arched" does. A text shorter than the
        // prefix compares unequal.
        if (top.compare(0, prefix.size(), prefix) == 0) {
            return category;
        }
    }
    return -1;
}

// Works out each file's category twice, from its top folder and from the catalogue's rows, and
// requires both to agree; then counts the filed pictures per item folder.
TEST(DinerData, TheCatalogueFilesEveryItemUnderItsFolderCategoryOnce) {
    std::map<std::string, int> itemsPerFolder;
    int items = 0;
    for (auto const& entry :
         fs::recursive_directory_iterator(assetcheck::AssetPath(kMyDiner))) {
        if (!entry.is_regular_file()) {
            continue;
        }
        // Turns the path on disk back into the logical name, which is the form the catalogue's
        // rows are matched against.
        std::string path =
            kMyDiner + fs::relative(entry.path(), assetcheck::AssetPath(kMyDiner)).string();
        // The text between the diner folder and the next "/": "floor_default" for
        // "floor_default/cobblestone-gray/item.png". For a file lying directly in the diner folder
        // no "/" is found, the length becomes huge and top is the file name.
        std::string top = path.substr(kMyDiner.size(), path.find('/', kMyDiner.size()) -
                                                           kMyDiner.size());
        int expected = CategoryOfFolder(top);
        // Checked before the pictures are picked out, so it holds for animations and masks too; a
        // new kind of top folder needs an entry in kPrefixes first.
        ASSERT_NE(expected, -1) << path << ": its folder names no category";
        int category = CatalogueCategory(path);
        if (category == -1) {
            continue;
        }
        EXPECT_EQ(category, expected) << path << " is filed under the wrong category";
        // An item is its folder (a seating item the folder above "/tables/").
        std::string item = path.substr(0, path.rfind('/'));
        // "seating_12/12/tables/table1_2top.png" has already lost its file name; dropping
        // "/tables" leaves "seating_12/12", the folder a choice of seating names.
        if (expected == 13) {
            item = item.substr(0, item.rfind("/tables"));
        }
        // A new key starts at 0. Two filed pictures in one folder, say item.png and item.jpg,
        // bring the count to 2 and fail below.
        ++itemsPerFolder[item];
        ++items;
    }
    EXPECT_GT(items, 0);
    for (auto const& [item, count] : itemsPerFolder) {
        // Only folders with a filed picture are in the map, so a count is at least 1 and this
        // check is about duplicates.
        EXPECT_EQ(count, 1) << item << " is listed " << count << " times";
    }
}

// Adds up the bytes of every file in the listed folders, whatever its type, while the limit of
// 1024 pixels a side is applied to the PNGs alone.
TEST(DinerData, PicturesKeepToTheirSizesAndTheBudget) {
    uintmax_t total = 0;
    for (char const* folder : {"downloads/_default/mydiner", "downloads/_default/restaurants/zoo",
                               "food/entre/kebabs", "audio/intro", "mydinerui"}) {
        // The directory iterator throws on a folder that does not exist, so an absent one is
        // skipped and adds nothing to the total.
        if (!fs::exists(assetcheck::AssetPath(folder))) {
            continue;
        }
        for (auto const& entry : fs::recursive_directory_iterator(assetcheck::AssetPath(folder))) {
            if (!entry.is_regular_file()) {
                continue;
            }
            total += entry.file_size();
            if (entry.path().extension() == ".png") {
                assetcheck::TPngSize size = assetcheck::PngSize(entry.path().string());
                ASSERT_TRUE(size.ok) << entry.path();
                EXPECT_LE(size.width, 1024) << entry.path();
                EXPECT_LE(size.height, 1024) << entry.path();
            }
        }
    }
    // The budget is 3 x 1024 x 1024 = 3145728 bytes for all the folders together, and the total
    // has to stay below it.
    EXPECT_LT(total, 3u * 1024 * 1024);
    // The floors are the one full-screen picture of a diner.
    for (auto const& entry : fs::directory_iterator(assetcheck::AssetPath(kMyDiner))) {
        if (CategoryOfFolder(entry.path().filename().string()) != 0) {
            continue;
        }
        for (auto const& item : fs::recursive_directory_iterator(entry.path())) {
            if (item.path().extension() == ".png") {
                assetcheck::TPngSize size = assetcheck::PngSize(item.path().string());
                // An unreadable header gives 0 x 0, so it fails here without a separate check of
                // ok.
                EXPECT_TRUE(size.width == 800 && size.height == 600) << item.path();
            }
        }
    }
}

// The counter of each diner layout, as the scene's counter defaults name it.
char const* const kCounterDefaults[] = {
    "downloads/_default/mydiner/counters_walnut/layout_1/item",
    "downloads/_default/mydiner/counters_walnut/layout_1/item",
    "downloads/_default/mydiner/counters_walnut/layout_4/item",
    "downloads/_default/mydiner/counters_walnut/layout_4/item",
    "downloads/_default/mydiner/counters_walnut/layout_5/item",
};

// The default stations' art, with the props and requests customers load whatever the layout.
TEST(DinerData, TheDefaultStationsHaveAllTheirPictures) {
    std::string const f = "downloads/_default/restaurants/zoo/furniture/";
    for (char const* name :
         {"drinkstation_a", "drinkstation_b", "drinkstation_c", "drinkstation_cup",
          "drinkstation_customercup", "dessert_shelf_a", "dessert_shelf_b", "dessert_shelf_prop",
          "dessert_shelf_request", "dessert_shelf_plate_a", "dessert_shelf_plate_b",
          "dessert_shelf_plate_c", "snackstation_a", "snackstation_b", "snackstation_prop",
          "snackstation_request"}) {
        // PngSize reports ok only after finding the PNG signature and the IHDR chunk, so a
        // missing, cut off or wrongly typed file fails as well, which a plain test for existence
        // would not show.
        EXPECT_TRUE(assetcheck::PngSize(assetcheck::AssetPath(f + name + ".png")).ok) << name;
    }
    // "zoo" only holds defaults: it is never a catalogue restaurant.
    EXPECT_FALSE(assetcheck::Exists("downloads/_default/restaurants/zoo/info.xml"));
}

// The default entree in the form the oven and the trays read: five plates of one size.
TEST(DinerData, TheDefaultEntreeHasItsFivePlatesAndIcon) {
    assetcheck::TPngSize first = assetcheck::PngSize(assetcheck::AssetPath(
        "food/entre/kebabs/frame1.png"));
    // The other frames are measured against this one, so the test stops if it cannot be read.
    ASSERT_TRUE(first.ok);
    for (int k = 2; k <= 5; ++k) {
        std::string name = "food/entre/kebabs/frame" + std::to_string(k) + ".png";
        assetcheck::TPngSize size = assetcheck::PngSize(assetcheck::AssetPath(name));
        EXPECT_TRUE(size.ok && size.width == first.width && size.height == first.height) << name;
    }
    // The icon only has to be a readable PNG; its size is not tied to the plates.
    EXPECT_TRUE(assetcheck::PngSize(assetcheck::AssetPath("food/entre/kebabs/icon.png")).ok);
}

// The default music folder holds a piece, and the diner's intro lies at the asset root.
TEST(DinerData, TheDinerHasItsMusicAndIntro) {
    int pieces = 0;
    for (auto const& entry : fs::directory_iterator(
             assetcheck::AssetPath("downloads/_default/restaurants/zoo/audio/music"))) {
        // Adds 1 for a file that both ends in ".ogg" and begins with "OggS", the mark that opens
        // an Ogg page. The extension is tested first, so other files are not read.
        pieces += entry.path().extension() == ".ogg" &&
                  qztest::ReadWholeFile(entry.path().string()).compare(0, 4, "OggS") == 0;
    }
    EXPECT_GE(pieces, 1);
    // An empty or shorter text compares unequal, so a file that cannot be read fails here too.
    EXPECT_EQ(qztest::ReadWholeFile(assetcheck::AssetPath("audio/intro/music_intro.ogg"))
                  .compare(0, 4, "OggS"),
              0);
}

// The editor's and diner screen's pictures at the sizes their buttons are laid out for.
TEST(DinerData, TheDinerInterfacePicturesHaveTheirSizes) {
    struct TWanted {
        // Borrowed, not copied: the string it points to must outlive the list.
        char const* name;
        int width, height;  // 0: any
    };
    std::vector<TWanted> wanted = {{"iconbox_a", 100, 100},          {"iconbox_b", 100, 100},
                                   {"iconbox_background", 100, 100}, {"mydiner_unknown", 200, 150},
                                   {"newitem", 0, 0},                {"category_plate", 0, 0},
                                   {"walldecor_note", 0, 0}};
    // Static so that the strings stay alive while wanted holds pointers into them. The lambda
    // fills it once with 4 arrows x 3 states = 12 names, from "iconleft_a" to "categoryright_c".
    static std::vector<std::string> const kButtons = [] {
        std::vector<std::string> names;
        for (char const* arrow : {"iconleft", "iconright", "categoryleft", "categoryright"}) {
            for (char const* state : {"_a", "_b", "_c"}) {
                names.push_back(std::string(arrow) + state);
            }
        }
        return names;
    }();
    for (std::string const& name : kButtons) {
        wanted.push_back({name.c_str(), 0, 0});
    }
    for (TWanted const& w : wanted) {
        assetcheck::TPngSize size =
            assetcheck::PngSize(assetcheck::AssetPath(std::string("mydinerui/") + w.name + ".png"));
        ASSERT_TRUE(size.ok) << w.name;
        // A width of 0 means any size, and the height is then not looked at either; the picture
        // still had to be readable.
        if (w.width) {
            EXPECT_TRUE(size.width == w.width && size.height == w.height) << w.name;
        }
    }
}

// Layouts may share a counter, so the same files can be checked more than once. The animation and
// its sheet are both required.
TEST(DinerData, EveryLayoutsDefaultCounterExists) {
    for (char const* counter : kCounterDefaults) {
        EXPECT_TRUE(assetcheck::Exists(std::string(counter) + ".anm")) << counter;
        EXPECT_TRUE(assetcheck::Exists(std::string(counter) + ".png")) << counter;
    }
}

// The animations are opened by logical name, which needs the working directory and the resource
// scan that RealAssets sets up; the plain tests above go through full paths and do without it.
class DinerAnimations : public assetcheck::RealAssets {};

// Every seating folder holds what a table reads, with the frames, anchors and pictures the
// restaurants' own tables and chairs carry.
TEST_F(DinerAnimations, EverySeatingFolderHoldsWhatATableReads) {
    std::vector<std::string> folders;
    for (auto const& entry : fs::directory_iterator(assetcheck::AssetPath(kMyDiner))) {
        if (CategoryOfFolder(entry.path().filename().string()) != 13) {
            continue;
        }
        // Each entry of a seating folder is taken as one complete set, such as "seating_12/12/",
        // so nothing else may lie at this level.
        for (auto const& sub : fs::directory_iterator(entry.path())) {
            folders.push_back(kMyDiner + entry.path().filename().string() + "/" +
                              sub.path().filename().string() + "/");
        }
    }
    // Guards against a listing that finds too little, which would leave the loop below with
    // nothing to check.
    ASSERT_GE(folders.size(), 2u);
    for (std::string const& f : folders) {
        // Three table sizes in four looks make 12 pictures, "table1_2top.png" to
        // "table4_6top.png"; the chairs add 4 looks x 2 layers = 8.
        for (int seats : {2, 4, 6}) {
            for (int look = 1; look <= 4; ++look) {
                EXPECT_TRUE(assetcheck::Exists(f + "tables/table" + std::to_string(look) + "_" +
                                               std::to_string(seats) + "top.png"))
                    << f << " look " << look << " of " << seats;
            }
        }
        for (int look = 1; look <= 4; ++look) {
            for (char const* layer : {"_base.png", "_tint.png"}) {
                EXPECT_TRUE(assetcheck::Exists(f + "chairs/chair" + std::to_string(look) + layer))
                    << f << " chair " << look << layer;
            }
        }
        struct TWanted {
            std::string name;
            // The image handed to ParseAnimation in place of the file's own; empty keeps the one
            // the file names.
            std::string image;
            std::vector<std::string> anchors;
        };
        std::vector<TWanted> wanted = {{"tables/2top.anm", "", {}},
                                       {"tables/4top.anm", "", {}},
                                       {"tables/6top.anm", "", {}},
                                       {"tables/2_2top.anm", "", {}},
                                       {"chairs/chairinfo.anm", "chair1_base", {"sit", "flag"}}};
        // Every seat needs a chair and a plate anchor, numbered from 1, so the file for 4 seats
        // must have 4 + 2 x 4 = 12 anchors.
        for (int seats : {2, 4, 6}) {
            std::vector<std::string> anchors = {"shadow", "heart", "number", "dirt"};
            for (int k = 1; k <= seats; ++k) {
                anchors.push_back("chair" + std::to_string(k));
                anchors.push_back("plate" + std::to_string(k));
            }
            wanted.push_back({"tables/" + std::to_string(seats) + "topinfo.anm",
                              "table1_" + std::to_string(seats) + "top", anchors});
        }
        // Joined tables number their seats through both halves: {4, 2} stands for
        // "tables/4_2top.anm" with chair1 to chair6 and plate1 to plate6, and adds the "table"
        // anchor that single tables are not asked for.
        for (auto [upper, lower] : {std::pair<int, int>{2, 4}, {4, 2}, {4, 4}}) {
            std::vector<std::string> anchors = {"shadow", "heart", "number", "dirt", "table"};
            for (int k = 1; k <= upper + lower; ++k) {
                anchors.push_back("chair" + std::to_string(k));
                anchors.push_back("plate" + std::to_string(k));
            }
            wanted.push_back({"tables/" + std::to_string(upper) + "_" + std::to_string(lower) +
                                  "top.anm",
                              "table1_2top", anchors});
        }
        for (TWanted const& w : wanted) {
            std::string name = f + w.name;
            TAnimatedTexture anim(str(name.c_str()));
            ASSERT_TRUE(anim.ParseAnimation(str(w.image.c_str()), "")) << name;
            EXPECT_EQ(anim.GetNumFrames(), 1) << name;
            for (std::string const& a : w.anchors) {
                // Null is passed for both coordinates because only the anchor's presence is asked
                // about.
                EXPECT_TRUE(anim.GetAnchorPoint(0, str(a.c_str()), nullptr, nullptr))
                    << name << ": no anchor " << a;
            }
            std::string image = std::string(anim.GetPath().c_str()) +
                                std::string(anim.GetAnimation().image.c_str());
            // Passed names such as "table1_2top" have no extension while a file's own image may
            // have one, so ".png" is added only where it is lacking.
            if (image.find(".png") == std::string::npos) {
                image += ".png";
            }
            assetcheck::TPngSize size = assetcheck::PngSize(assetcheck::AssetPath(image));
            ASSERT_TRUE(size.ok) << name << ": no picture " << image;
            TRect r = anim.GetFrameRect(0);
            // The frame has to end inside the sheet but need not fill it, since joined tables use
            // a rectangle of the small table's picture.
            EXPECT_TRUE(r.right <= size.width && r.bottom <= size.height) << name;
        }
    }
}

// Layouts 1 and 2 draw the counter mirrored at 800 - x - width; there the default counter must
// cover the kitchen of the restaurant the layout's settings come from.
TEST_F(DinerAnimations, TheMirroredCountersCoverTheirRestaurantsKitchens) {
    struct TCase {
        char const* counter;
        std::string restaurant;
    };
    // The index into kCounterDefaults is the layout number, so layout 1 is checked against the
    // first restaurant and layout 2 against the second.
    TCase const cases[] = {{kCounterDefaults[1], assetcheck::kRestaurants[0]},
                           {kCounterDefaults[2], assetcheck::kRestaurants[1]}};
    for (TCase const& t : cases) {
        TAnimatedTexture anim(str((std::string(t.counter) + ".anm").c_str()));
        ASSERT_TRUE(anim.ParseAnimation("", "")) << t.counter;
        ASSERT_EQ(anim.GetNumFrames(), 1) << t.counter;
        TAnimation const& a = anim.GetAnimation();
        // Taking the first frame relies on the frame count having just been asserted to be 1. Both
        // references point into anim and are valid only as long as it lives.
        TAnimationFrame const& f = a.frames[0];
        int width = f.width;
        // The unmirrored left edge is a.regX - f.regX. With that at 100 and a width of 400, the
        // mirrored edge is 800 - 100 - 400 = 300. Mirroring is sideways only, so top needs no such
        // step.
        int left = 800 - (a.regX - f.regX) - width;
        int top = a.regY - f.regY;
        std::unique_ptr<TXmlNode> doc = assetcheck::ParseAsset(t.restaurant + "setup.xml");
        ASSERT_TRUE(doc) << t.restaurant;
        TXmlNode* root = doc->GetChild("restaurant");
        ASSERT_NE(root, nullptr) << t.restaurant;
        int spots = 0;
        for (char const* kind : {"ticketstation", "foodstation", "drinkstation"}) {
            for (auto const& [name, node] : assetcheck::Children(root, kind)) {
                // std::stoi throws on text without a number, so a station lacking its x or y ends
                // the test and is not taken to stand at 0.
                int x = std::stoi(assetcheck::Attr(node, "x"));
                int y = std::stoi(assetcheck::Attr(node, "y"));
                ++spots;
                // Left and top edges count as inside, right and bottom edges as outside: for left
                // 300 and width 400, x may be 300 to 699.
                EXPECT_TRUE(x >= left && x < left + width && y >= top && y < top + f.height)
                    << t.counter << " mirrored (" << left << ", " << top << ", " << width
                    << " x " << f.height << ") misses the " << kind << " of " << t.restaurant
                    << " at (" << x << ", " << y << ")";
            }
        }
        // Counted over the three kinds together, so a setup file whose stations are not found
        // cannot pass unnoticed.
        EXPECT_GE(spots, 5) << t.restaurant;
    }
}

// Every item animation is one frame over its whole sheet, which lies beside it under the same
// name, so the sheet reads as the item's picture; every wall carries the scenery's mask.
TEST_F(DinerAnimations, EveryItemIsOneFrameOverItsSheetAndEveryWallHasItsMask) {
    int animations = 0;
    for (std::string const& name : assetcheck::AssetFiles(".anm")) {
        // Keeps to the diner's own files. Seating is left out because its animations are not named
        // after their sheets and have a test of their own above.
        if (name.compare(0, kMyDiner.size(), kMyDiner) != 0 || Contains(name, "/seating_")) {
            continue;
        }
        ++animations;
        TAnimatedTexture anim(str(name.c_str()));
        ASSERT_TRUE(anim.ParseAnimation("", "")) << name << " does not parse";
        EXPECT_EQ(anim.GetNumFrames(), 1) << name;
        std::string base = name.substr(0, name.size() - 4);
        // The file must name its sheet without a folder and with the extension:
        // "layout_1/item.anm" has to say "item.png".
        EXPECT_EQ(std::string(anim.GetAnimation().image.c_str()),
                  base.substr(base.rfind('/') + 1) + ".png")
            << name;
        assetcheck::TPngSize size = assetcheck::PngSize(assetcheck::AssetPath(base + ".png"));
        ASSERT_TRUE(size.ok) << name;
        TRect r = anim.GetFrameRect(0);
        // Equality on all four sides, stricter than the seating check: the sheet is also shown as
        // a plain picture of the item, so any margin or second frame would appear in it.
        EXPECT_TRUE(r.left == 0 && r.top == 0 && r.right == size.width &&
                    r.bottom == size.height)
            << name;
        if (CategoryOfFolder(name.substr(kMyDiner.size())) == 3) {
            // Puts "/m" between folder and name, so "wall_arched/archedwall-basicwall_blue/item"
            // leads to "wall_arched/archedwall-basicwall_blue/m/item.png".
            std::string mask = base.substr(0, base.rfind('/')) + "/m" +
                               base.substr(base.rfind('/')) + ".png";
            assetcheck::TPngSize maskSize = assetcheck::PngSize(assetcheck::AssetPath(mask));
            EXPECT_TRUE(maskSize.ok) << name << " has no mask " << mask;
        }
    }
    EXPECT_GT(animations, 0);
    // Every picture of the items shown as overlays has its animation beside it.
    for (std::string const& name : assetcheck::AssetFiles(".png")) {
        // Masks are plain pictures without an animation, so they are excluded before the check
        // below.
        if (name.compare(0, kMyDiner.size(), kMyDiner) != 0 || Contains(name, "/m/")) {
            continue;
        }
        int category = CategoryOfFolder(name.substr(kMyDiner.size()));
        // Categories 1 to 7 leave out the floors (0), which are plain pictures, and the seating
        // (13), whose many pictures share a few animations.
        if (category >= 1 && category <= 7) {
            EXPECT_TRUE(assetcheck::Exists(name.substr(0, name.size() - 4) + ".anm")) << name;
        }
    }
}

}  // namespace
