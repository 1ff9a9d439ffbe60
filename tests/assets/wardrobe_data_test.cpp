// The wardrobe's committed files checked as the wardrobe will read them: every item's three
// files and its sheets, the doll pictures against the doll, the category the scan reads from
// an item name, the package's colours, skins and locks, the rack and interface pictures'
// sizes and tint shades, and the size of it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "asset_checks.h"

namespace {

using assetcheck::Exists;
using assetcheck::Parsed;
using assetcheck::TPicture;

// Both prefixes end in a slash because stems and file names are appended to them directly.
std::string const kPaperdoll = "downloads/_default/paperdoll/";
std::string const kClosetUi = "yozscloset/ui/";
// The scan's category words, in the order it tries them.
std::vector<std::string> const kCategoryWords = {"shoes", "bottom", "top",      "apron",
                                                 "face",  "hair",   "accessory"};
// Item names kept for the grandmother's outfit and for the heroine's own apron.
std::vector<std::string> const kReserved = {"face8", "hair12", "shoes12", "bottom13", "top16",
                                            "apron3"};

// The bytes run blue, green, red, with alpha in p[3]. A pixel counts as tint mask when red and
// blue lie within 44 of each other and green differs from red by at least 3. Red 200, green 100,
// blue 180 passes (differences 20 and 100), while the grey 128, 128, 128 fails because red minus
// green is 0. Alpha plays no part here; MaskShare tests it first.
bool IsMask(unsigned char const* p) {
    int r = p[2], g = p[1], b = p[0];
    return std::abs(r - b) <= 44 && std::abs(r - g) >= 3;
}

// The share of a picture's opaque pixels in the tint mask; -1 when it has none.
double MaskShare(TPicture const& pic) {
    int opaque = 0, masked = 0;
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            unsigned char const* p = pic.At(x, y);
            // Only full opacity counts, so soft edges with an alpha of 254 or less enter neither
            // number.
            if (p[3] == 255) {
                ++opaque;
                masked += IsMask(p);
            }
        }
    }
    // The cast comes before the division, so 1 of 3 gives 0.33 and not 0. The -1 avoids a division
    // by zero and lies below the thresholds the tests compare with, so a picture without opaque
    // pixels fails them.
    return opaque ? double(masked) / opaque : -1;
}

// Comma-separated records, each line LF-ended; empty when a record is not.
std::vector<std::vector<std::string>> Records(std::string const& name) {
    std::vector<std::vector<std::string>> records;
    std::string text = qztest::ReadWholeFile(assetcheck::AssetPath(name));
    // A carriage return anywhere rejects the whole text. The tests ask for at least two records
    // before they index into the result, which turns the empty answer into a failure instead of a
    // read past the end.
    if (text.empty() || text.back() != '\n' || text.find('\r') != std::string::npos) {
        return records;
    }
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::string field;
        // getline yields no field after a final comma, so the added one keeps a trailing empty
        // cell: "a,b," becomes "a,b,," and gives "a", "b" and "". An empty line gives one empty
        // field, so a record always has a field 0. Quotes have no special meaning.
        std::istringstream cells(line + ",");
        while (std::getline(cells, field, ',')) {
            fields.push_back(field);
        }
        records.push_back(fields);
    }
    return records;
}

// The leaf of a "yoz_<item>/<item>" stem.
std::string ItemOf(std::string const& stem) { return stem.substr(stem.find('/') + 1); }

// The category the wardrobe's scan files an item name under: the first word of its list
// found anywhere in the name; empty for none.
std::string ScanCategory(std::string const& item) {
    // The order of the list decides, not the position in the name, so reordering kCategoryWords
    // changes the category of a name that contains two of the words.
    for (std::string const& word : kCategoryWords) {
        if (item.find(word) != std::string::npos) {
            return word;
        }
    }
    return "";
}

// Paths come back relative to the folder, without directories, and sorted because the iterator's
// own order is unspecified. A folder that does not exist makes the iterator throw.
std::vector<std::string> FilesBelow(std::string const& folder) {
    std::vector<std::string> names;
    for (auto const& entry :
         std::filesystem::recursive_directory_iterator(assetcheck::AssetPath(folder))) {
        if (entry.is_regular_file()) {
            names.push_back(
                std::filesystem::relative(entry.path(), assetcheck::AssetPath(folder)).string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Wardrobe : public assetcheck::RealAssets {};

TEST_F(Wardrobe, EveryItemHasItsLayerDollPictureRackPictureAndSheets) {
    std::vector<std::string> items = assetcheck::WardrobeItems();
    std::map<std::string, int> perCategory;
    for (std::string const& stem : items) {
        SCOPED_TRACE(stem);
        std::string item = ItemOf(stem);
        for (char const* suffix : {".anm", ".png", "_closet.anm", "_closet.png", "_ui.png"}) {
            EXPECT_TRUE(Exists(kPaperdoll + stem + suffix)) << suffix;
        }
        // An item without a category word is counted under the empty key, which is looked up after
        // the loop.
        ++perCategory[ScanCategory(item)];
    }
    // The rack has nine slots: the tops fill a second page.
    EXPECT_GE(perCategory["top"], 11);
    for (char const* word : {"bottom", "apron", "hair"}) {
        // operator[] adds a zero for a word that never came up, so an absent category fails the
        // comparison.
        EXPECT_GE(perCategory[word], 3) << word;
    }
    EXPECT_GE(perCategory["face"], 4);
    EXPECT_GE(perCategory["accessory"], 2);
    EXPECT_EQ(perCategory.count(""), 0u) << "an item folder names no category";

    // Every item of the package has its animation.
    auto package = Records(kPaperdoll + "yoz_colors.csv");
    // That is the header row and at least one colour row. The assertion has to end the test here
    // because package[0] is indexed next.
    ASSERT_GE(package.size(), 2u) << "yoz_colors.csv is unreadable or not LF-ended";
    // Column 0 belongs to the colour names, so the items start at 1.
    for (size_t i = 1; i < package[0].size(); ++i) {
        std::string const& item = package[0][i];
        EXPECT_TRUE(Exists(kPaperdoll + "yoz_" + item + "/" + item + ".anm")) << item;
    }
    // The names kept for others have no wardrobe pictures.
    for (std::string const& item : kReserved) {
        std::string stem = kPaperdoll + "yoz_" + item + "/" + item;
        EXPECT_FALSE(Exists(stem + "_closet.anm")) << item;
        EXPECT_FALSE(Exists(stem + "_ui.png")) << item;
        // Whole cells are compared, so an item "top1" in the header does not count as the reserved
        // "top16". The two checks above cover only the doll animation and the rack picture; a
        // plain .anm or .png under a reserved name passes.
        EXPECT_EQ(std::count(package[0].begin(), package[0].end(), item), 0) << item;
    }
}

TEST_F(Wardrobe, EveryDollPictureParsesAndSitsOnTheDoll) {
    auto doll = Parsed(kPaperdoll + "yoz_base/base_closet.anm");
    ASSERT_TRUE(doll);
    ASSERT_GE(doll->GetNumFrames(), 1);
    TRect d = doll->GetFrameRect(0);
    int height = d.bottom - d.top;
    EXPECT_TRUE(height >= 250 && height <= 350) << "the doll is " << height << " px tall";
    TPicture dollSheet(kPaperdoll + "yoz_base/base_closet.png");
    ASSERT_TRUE(dollSheet.pixels);
    for (std::string const& stem : assetcheck::WardrobeItems()) {
        SCOPED_TRACE(stem);
        auto closet = Parsed(kPaperdoll + stem + "_closet.anm");
        ASSERT_TRUE(closet);
        // Equal registration values and equal frame sizes let an item's picture be drawn at the
        // doll's own position and line up without an offset per item.
        EXPECT_EQ(closet->GetAnimation().regX, doll->GetAnimation().regX);
        EXPECT_EQ(closet->GetAnimation().regY, doll->GetAnimation().regY);
        // This is an assertion because the loop takes the doll's frame count to index both
        // animations.
        ASSERT_EQ(closet->GetNumFrames(), doll->GetNumFrames());
        for (int i = 0; i < doll->GetNumFrames(); ++i) {
            // Only width and height are compared, so a frame may lie elsewhere on its own sheet:
            // left 10, right 110 matches left 200, right 300, both 100 wide.
            TRect a = closet->GetFrameRect(i), b = doll->GetFrameRect(i);
            EXPECT_EQ(a.right - a.left, b.right - b.left) << "frame " << i;
            EXPECT_EQ(a.bottom - a.top, b.bottom - b.top) << "frame " << i;
            TPoint p = closet->GetRegistrationPoint(i), q = doll->GetRegistrationPoint(i);
            EXPECT_TRUE(p.x == q.x && p.y == q.y) << "frame " << i;
        }
        TPicture sheet(kPaperdoll + stem + "_closet.png");
        ASSERT_TRUE(sheet.pixels);
        EXPECT_GT(MaskShare(sheet), 1.0 / 3) << "too little of the doll picture takes its colour";
    }
}

TEST_F(Wardrobe, TheScanFilesEveryPackageItemUnderTheCategoryOfItsName) {
    auto package = Records(kPaperdoll + "yoz_colors.csv");
    ASSERT_GE(package.size(), 2u);
    for (size_t i = 1; i < package[0].size(); ++i) {
        std::string const& item = package[0][i];
        // The name's own word, before its number, is what its folder and drawing mean.
        std::string word = item.substr(0, item.find_first_of("0123456789"));
        // For "bottom13" the digits start at index 6, which leaves "bottom"; a name without digits
        // is kept whole.
        EXPECT_EQ(ScanCategory(item), word) << item;
        // A name that starts with a digit and holds no category word has an empty word, which
        // equals the empty scan result above; only this search rejects it.
        EXPECT_NE(std::find(kCategoryWords.begin(), kCategoryWords.end(), word),
                  kCategoryWords.end())
            << item;
    }
    // The rule itself, as the scan applies it.
    EXPECT_EQ(ScanCategory("laptopbag"), "top");
    // Both words occur, and "top" wins although it comes later in the name, because it is tried
    // before "hair".
    EXPECT_EQ(ScanCategory("hairtop1"), "top");
    EXPECT_EQ(ScanCategory("cape1"), "");
}

TEST_F(Wardrobe, ThePackageNamesKnownColoursOffersEverySkinAndLocksAsPlanned) {
    auto colours = Records("config/clothingcolors.csv");
    ASSERT_GE(colours.size(), 2u) << "clothingcolors.csv is unreadable or not LF-ended";
    std::set<std::string> known, skins;
    for (size_t r = 1; r < colours.size(); ++r) {
        known.insert(colours[r][0]);
        // With start position 0, rfind can match only at the front, so this is a prefix test:
        // "skin_01" passes and "oldskin_01" does not.
        if (colours[r][0] == "default_face" || colours[r][0].rfind("skin_", 0) == 0) {
            skins.insert(colours[r][0]);
        }
    }
    EXPECT_GE(skins.size(), 6u);
    for (char const* tone : {"default_face", "skin_01", "skin_02", "skin_03"}) {
        EXPECT_EQ(skins.count(tone), 1u) << tone;
    }
    auto package = Records(kPaperdoll + "yoz_colors.csv");
    ASSERT_GE(package.size(), 2u);
    std::map<std::string, std::set<std::string>> offered;  // item: its colours
    std::map<std::string, std::string> cells;               // special cell: the item
    for (size_t r = 1; r < package.size(); ++r) {
        std::string const& colour = package[r][0];
        EXPECT_EQ(known.count(colour), 1u) << colour;
        // Both lengths bound the loop: a row shorter than the header leaves its missing cells
        // unoffered, and cells beyond the header have no item to belong to.
        for (size_t i = 1; i < package[r].size() && i < package[0].size(); ++i) {
            std::string const& cell = package[r][i];
            if (cell.empty()) {
                continue;
            }
            offered[package[0][i]].insert(colour);
            if (cell != "x") {
                // Where the same text stands in several cells, the last one read, row by row,
                // decides the item tested below.
                cells[cell] = package[0][i];
            }
        }
    }
    for (size_t i = 1; i < package[0].size(); ++i) {
        std::string const& item = package[0][i];
        EXPECT_FALSE(offered[item].empty()) << item << " is offered in no colour";
        if (ScanCategory(item) == "face") {
            // The tones come from clothingcolors.csv, so a new skin row there also needs a filled
            // cell for each face item in yoz_colors.csv.
            for (std::string const& tone : skins) {
                EXPECT_EQ(offered[item].count(tone), 1u) << item << " lacks " << tone;
            }
        }
    }
    // The key is counted first because operator[] would insert an empty item name for an absent
    // one.
    ASSERT_EQ(cells.count("prehistoric (3)"), 1u);
    EXPECT_EQ(ScanCategory(cells["prehistoric (3)"]), "top");
    ASSERT_EQ(cells.count("medieval"), 1u);
    EXPECT_EQ(ScanCategory(cells["medieval"]), "hair");
    ASSERT_EQ(cells.count("yoz"), 1u);
    EXPECT_EQ(ScanCategory(cells["yoz"]), "accessory");
}

TEST_F(Wardrobe, PicturesKeepTheirSizesAndPaintTheirTintInTheMaskShades) {
    for (std::string const& stem : assetcheck::WardrobeItems()) {
        SCOPED_TRACE(stem);
        TPicture rack(kPaperdoll + stem + "_ui.png");
        ASSERT_TRUE(rack.pixels);
        EXPECT_EQ(rack.width, 64);
        EXPECT_EQ(rack.height, 64);
        for (int corner : {0, 1, 2, 3}) {
            // The remainder picks the column and the quotient the row: 0 is (0, 0), 1 is (63, 0),
            // 2 is (0, 63) and 3 is (63, 63). Each must be fully transparent.
            EXPECT_EQ(rack.At(corner % 2 ? 63 : 0, corner / 2 ? 63 : 0)[3], 0) << corner;
        }
        EXPECT_GT(MaskShare(rack), 1.0 / 3) << "too little of the rack picture takes its colour";
    }
    TPicture swatch(kClosetUi + "color_swatch.png");
    ASSERT_TRUE(swatch.pixels);
    EXPECT_GT(MaskShare(swatch), 0.5);
    TPicture card(kClosetUi + "mywaiter_unknown.png");
    ASSERT_TRUE(card.pixels);
    EXPECT_TRUE(card.width == 100 && card.height == 150);
    TPicture backdrop(kClosetUi + "closet_background.png");
    ASSERT_TRUE(backdrop.pixels);
    EXPECT_TRUE(backdrop.width == 800 && backdrop.height == 600);
    // Only presence matters here; the sweep at the end of this test opens the .png files it finds.
    for (char const* name : {"clothes_locked.png", "highlight.png", "color_swatch_highlight.png",
                             "pallette_tray.png", "lockedicon.png", "arrow_left_normal.png",
                             "arrow_right_pressed.png", "remove_hover.png", "shuffle_normal.png",
                             "save_normal.png", "cancel_pressed.png",
                             "category_accessory_hover.png"}) {
        EXPECT_TRUE(Exists(kClosetUi + name)) << name;
    }
    TPicture highlight(kClosetUi + "highlight.png");
    ASSERT_TRUE(highlight.pixels);
    EXPECT_TRUE(highlight.width == 64 && highlight.height == 64) << "not the rack button's size";
    // Every picture a sprite at most 1024 px a side.
    for (std::string const& folder : {kPaperdoll, kClosetUi}) {
        for (std::string const& name : FilesBelow(folder)) {
            // The length test comes first because size() - 4 is unsigned: for a shorter name it
            // would wrap to a huge offset and compare would throw.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
                TPicture pic(folder + name);
                ASSERT_TRUE(pic.pixels) << name;
                EXPECT_TRUE(pic.width <= 1024 && pic.height <= 1024) << name;
            }
        }
    }
}

TEST_F(Wardrobe, TheWardrobesFilesStayUnderThreeMegabytes) {
    // The doll and rack pictures of every item, the new items' folders and the interface.
    std::set<std::string> firstSets = {"yoz_base",    "yoz_shoes1", "yoz_bottom1", "yoz_top1",
                                       "yoz_apron1",  "yoz_face1",  "yoz_hair1",   "yoz_shoes2",
                                       "yoz_bottom2", "yoz_top2",   "yoz_face3",   "yoz_hair5"};
    uintmax_t total = 0;
    for (std::string const& name : FilesBelow(kPaperdoll)) {
        std::string folder = name.substr(0, name.find('/'));
        // Folders in firstSets count only with their doll and rack pictures:
        // "yoz_top1/top1_ui.png" is added and "yoz_top1/top1.png" is not, while
        // "yoz_top3/top3.png" is added whole. The slash is tested because a file lying directly in
        // the folder, such as yoz_colors.csv, would otherwise pass for a folder missing from the
        // set.
        bool wardrobe = name.find("_closet.") != std::string::npos ||
                        name.find("_ui.png") != std::string::npos ||
                        (name.find('/') != std::string::npos && firstSets.count(folder) == 0);
        if (wardrobe) {
            total += std::filesystem::file_size(assetcheck::AssetPath(kPaperdoll + name));
        }
    }
    for (std::string const& name : FilesBelow(kClosetUi)) {
        total += std::filesystem::file_size(assetcheck::AssetPath(kClosetUi + name));
    }
    // Without this, a sum over no files at all would pass the limit below, which is 3145728 bytes,
    // exclusive.
    EXPECT_GT(total, 0u);
    EXPECT_LT(total, 3u * 1024 * 1024);
}

}  // namespace
