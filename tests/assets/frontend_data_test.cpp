// Checks of the front end's data in the shipped asset folder: picture sizes, the map's spots
// and pictures, the endless upgrades' icons and table layouts, the credits text and the size
// budget. The screens that read these files check the rest as they arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "asset_checks.h"
#include "graphics/image_file.h"

namespace {

using assetcheck::AssetPath;
using assetcheck::Attr;
using assetcheck::Children;
using assetcheck::Exists;
using assetcheck::ParseAsset;
using assetcheck::PngSize;

namespace fs = std::filesystem;

// Checks the asset files on disk against what the front end's screens expect, one GoogleTest test
// per topic. FrontEndFiles builds one list of logical names, which the picture size test and the
// size budget test both walk. PlacedMapPictures turns a restaurant's states.xml into rectangles on
// the map page, and the placement test compares these across restaurants. The pixel test uses the
// FrontEndPictures fixture and loads its pictures by logical name, where the others go through
// AssetPath or ParseAsset. The data shared here is constant, so no test depends on another having
// run first.
std::string const kRestaurants = "downloads/_default/restaurants/";
// The demo restaurants that stand on the map.
std::vector<std::string> const kMapRestaurants = {"prehistoric", "medieval"};

// atof gives 0 for text that does not start with a number, so an empty attribute reads as 0.
// Callers that need the attribute check for empty text separately.
float Float(std::string const& text) { return float(atof(text.c_str())); }

// Every file below a folder of the asset folder, by logical name; none when it is missing.
std::vector<std::string> FilesBelow(std::string const& folder) {
    std::vector<std::string> names;
    // The directory iterator throws when its folder does not exist, so a missing folder leaves
    // here with an empty list.
    if (!fs::is_directory(AssetPath(folder))) {
        return names;
    }
    for (auto const& entry : fs::recursive_directory_iterator(AssetPath(folder))) {
        if (entry.is_regular_file()) {
            // Names are kept relative to the asset root, so a result can go back into AssetPath,
            // Exists or PngSize unchanged.
            names.push_back(fs::relative(entry.path(), AssetPath("")).string());
        }
    }
    // Directory iteration has no fixed order; sorting keeps the order of failure messages the same
    // from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

bool EndsWith(std::string const& s, std::string const& tail) {
    // The length test must come first: the sizes are unsigned, so a shorter s would wrap the start
    // position and compare would throw. For "a.png" and ".png" the start is 5 - 4 = 1 and the last
    // four characters are compared.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The front end's files: its pictures, each restaurant's map and icon, the preloaded
// waitress, the new icons, sounds and the credits.
std::vector<std::string> FrontEndFiles() {
    // The list mixes two kinds of names: those found by walking folders, and those written out by
    // hand, which are listed whether or not the file exists. A name added by hand must not lie in
    // a folder walked here, or the size budget would count it twice.
    std::vector<std::string> names = FilesBelow("images");
    for (std::string const& r : kMapRestaurants) {
        for (char const* folder : {"/map", "/icon"}) {
            for (std::string const& name : FilesBelow(kRestaurants + r + folder)) {
                names.push_back(name);
            }
        }
        for (char const* layer : {"_a", "_b", "_c"}) {
            names.push_back(kRestaurants + r + "/upgrades/icon_table" + layer + ".png");
        }
    }
    for (std::string const& name : FilesBelow("yoz")) {
        names.push_back(name);
    }
    for (char const* icon : {"maitred", "drinks", "podium", "stereo"}) {
        for (char const* layer : {"_a", "_b", "_c"}) {
            names.push_back(std::string("ui/icons/endless_") + icon + layer + ".png");
        }
    }
    for (char const* name : {"audio/sfx/keystroke2.ogg", "audio/sfx/map_ui_bar.ogg",
                             "audio/music/mpmusic.ogg", "credits.txt"}) {
        names.push_back(name);
    }
    return names;
}

TEST(FrontEndData, PicturesAreAtMost1024PixelsAndTheBackdropsFillTheScreen) {
    int pictures = 0;
    for (std::string const& name : FrontEndFiles()) {
        // Names from the walked folders were just found on disk, so this catches the names written
        // out by hand.
        ASSERT_TRUE(Exists(name)) << name << " is missing";
        if (!EndsWith(name, ".png")) {
            continue;
        }
        ++pictures;
        assetcheck::TPngSize size = PngSize(AssetPath(name));
        ASSERT_TRUE(size.ok) << name << " is not a PNG";
        EXPECT_TRUE(size.width > 0 && size.width <= 1024 && size.height > 0 &&
                    size.height <= 1024)
            << name << " is " << size.width << " x " << size.height;
    }
    // A missing folder adds no names and so fails nothing in the loop above; this count catches
    // it. The names written out by hand give 2 * 3 + 4 * 3 = 18 pictures, so at least 43 must come
    // from the folders.
    EXPECT_GT(pictures, 60);
    for (char const* name : {"images/map/valley.png", "images/mainmenu_background.png",
                             "images/credits_background.png", "images/hiscore_background.png"}) {
        assetcheck::TPngSize size = PngSize(AssetPath(name));
        EXPECT_TRUE(size.ok && size.width == 800 && size.height == 600)
            << name << " is " << size.width << " x " << size.height << ", not the screen";
    }
}

// A rectangle in page pixels. The right and bottom edges are exclusive, being left plus width and
// top plus height.
struct TPlaced {
    std::string frame;
    int left, top, right, bottom;
};

// The map pictures of a restaurant where the map draws them: offset = the page's registration
// point minus the frame's.
std::vector<TPlaced> PlacedMapPictures(std::string const& restaurant) {
    // EXPECT is used throughout because GoogleTest's ASSERT macros return without a value and do
    // not compile in a function that returns one. Failures are recorded and the function carries
    // on where it can.
    std::vector<TPlaced> placed;
    std::string folder = kRestaurants + restaurant + "/map/";
    auto doc = ParseAsset(folder + "states.xml");
    EXPECT_TRUE(doc) << folder << "states.xml cannot be read";
    TXmlNode* sequence = doc ? doc->GetChild("sequence") : nullptr;
    EXPECT_TRUE(sequence) << folder << "states.xml: no \"sequence\"";
    // The empty result makes the caller's check for three pictures stop the test before it indexes
    // them.
    if (!sequence) {
        return placed;
    }
    TXmlNode* img = sequence->GetChild("img");
    EXPECT_TRUE(img && Attr(img, "regx") != "" && Attr(img, "regy") != "")
        << folder << "states.xml: \"img\" without its registration point";
    float regx = Float(Attr(img, "regx")), regy = Float(Attr(img, "regy"));
    std::vector<std::string> names;
    for (auto const& frame : Children(sequence->GetChild("framelist"))) {
        std::string name = Attr(frame.second, "name");
        names.push_back(name);
        EXPECT_NE(Attr(frame.second, "regx"), "") << folder << name;
        EXPECT_NE(Attr(frame.second, "regy"), "") << folder << name;
        assetcheck::TPngSize size = PngSize(AssetPath(folder + name));
        EXPECT_TRUE(size.ok) << folder << name << " is missing";
        // The registration points are subtracted as floats and the result is cut toward zero to
        // whole pixels. With a page point of 400 and a frame point of 150, left is 250, and a
        // picture 120 wide ends at 370.
        int x = int(regx - Float(Attr(frame.second, "regx")));
        int y = int(regy - Float(Attr(frame.second, "regy")));
        placed.push_back({name, x, y, x + size.width, y + size.height});
    }
    // The order matters as well as the names: the placement test takes index 0 as map_a and index
    // 2 as map_d.
    EXPECT_EQ(names, (std::vector<std::string>{"map_a.png", "map_b.png", "map_d.png"}))
        << folder << "states.xml: its frames";
    return placed;
}

TEST(FrontEndData, EachRestaurantStandsOnTheMapPageClearOfTheOther) {
    std::map<std::string, std::vector<TPlaced>> spots;
    for (std::string const& r : kMapRestaurants) {
        spots[r] = PlacedMapPictures(r);
        for (TPlaced const& p : spots[r]) {
            EXPECT_TRUE(p.left >= 0 && p.top >= 0 && p.right <= 800 && p.bottom <= 600)
                << r << " " << p.frame << " lies at (" << p.left << ", " << p.top << ") - ("
                << p.right << ", " << p.bottom << "), off the page";
        }
        // The bright and the dark picture are one shape at one place.
        ASSERT_EQ(spots[r].size(), 3u);
        EXPECT_TRUE(spots[r][0].left == spots[r][2].left && spots[r][0].top == spots[r][2].top &&
                    spots[r][0].right == spots[r][2].right &&
                    spots[r][0].bottom == spots[r][2].bottom)
            << r << ": map_a and map_d differ in place or size";
        // The page a restaurant's catalogue entry names (the medieval entry arrives with the
        // restaurant itself).
        auto info = ParseAsset(kRestaurants + r + "/info.xml");
        TXmlNode* entry = info ? info->GetChild("restaurant") : nullptr;
        // A restaurant without a readable entry skips the page check instead of failing it.
        if (entry) {
            EXPECT_EQ(Attr(entry->GetChild("map"), "page"), "map_page_valley") << r;
        }
    }
    // Runs after both restaurants are placed and compares each of the three pictures of one with
    // each of the three of the other, nine pairs in all.
    for (TPlaced const& a : spots["prehistoric"]) {
        for (TPlaced const& b : spots["medieval"]) {
            // Two rectangles are apart when one ends before the other begins on either axis.
            // Because right and bottom are exclusive, touching edges count as apart: a right of
            // 300 next to a left of 300 passes.
            bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top ||
                         b.bottom <= a.top;
            EXPECT_TRUE(apart) << "prehistoric " << a.frame << " overlaps medieval " << b.frame;
        }
    }
}

// The pictures are read through the file layer, as the game reads them.
class FrontEndPictures : public assetcheck::RealAssets {};

TEST_F(FrontEndPictures, TheBrightMapPictureIsClearAroundAndSolidInTheMiddle) {
    for (std::string const& r : kMapRestaurants) {
        std::string name = kRestaurants + r + "/map/map_a.png";
        unsigned char* pixels = nullptr;
        int width = 0, height = 0, side = 0, alpha = 0;
        // A failed load must end the test here, since the lines below read through pixels.
        ASSERT_TRUE(EzPngLoadImage(name.c_str(), &pixels, &width, &height, &side, nullptr, &alpha))
            << name;
        // Each pixel takes four bytes with alpha last, and a row is side pixels long, which need
        // not equal width. With a side of 128, the pixel at (2, 1) has its alpha at byte (128 + 2)
        // * 4 + 3 = 523.
        auto alphaAt = [&](int x, int y) { return int(pixels[(size_t(y) * side + x) * 4 + 3]); };
        int const corners[4][2] = {{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}};
        for (auto const& c : corners) {
            EXPECT_EQ(alphaAt(c[0], c[1]), 0) << r << " map_a at (" << c[0] << ", " << c[1] << ")";
        }
        // The map's hit test counts alpha above 50: the middle must be a hit.
        EXPECT_EQ(alphaAt(width / 2, height / 2), 255) << r << " map_a's middle";
        // The checks above are EXPECTs, so a wrong pixel still reaches this line and the buffer is
        // released for each restaurant.
        EzPngFreeImage(pixels);
    }
}

TEST(FrontEndData, EveryUpgradeIconAndTheTableIconHaveTheirThreeLayers) {
    auto doc = ParseAsset("config/endlessupgrades.xml");
    TXmlNode* root = doc ? doc->GetChild("upgrades") : nullptr;
    ASSERT_TRUE(root) << "config/endlessupgrades.xml: no \"upgrades\"";
    // Collected in file order, because the final comparison fixes positions too: index 2 must be
    // bench and index 3 maitred.
    std::vector<std::string> ids;
    for (auto const& up : Children(root)) {
        std::string id = Attr(up.second, "id");
        ids.push_back(id);
        auto levels = Children(up.second, "level");
        EXPECT_GE(levels.size(), 2u) << id << ": fewer than two levels";
        for (auto const& level : levels) {
            for (char const* key : {"name", "description", "icon", "price", "unlock"}) {
                EXPECT_NE(Attr(level.second, key), "") << id << ": a level without " << key;
            }
            EXPECT_TRUE(level.second->GetChild("props")) << id << ": a level without props";
            std::string icon = Attr(level.second, "icon");
            for (std::string const& r : kMapRestaurants) {
                for (char const* layer : {"_a", "_b", "_c"}) {
                    // The restaurant's folder first, then the plain name.
                    std::string own = kRestaurants + r + "/" + icon + layer + ".png";
                    // Either place is enough, and each layer is looked up on its own. An icon
                    // value of "x/y" is sought for medieval as
                    // "downloads/_default/restaurants/medieval/x/y_a.png", then as "x/y_a.png".
                    EXPECT_TRUE(Exists(own) || Exists(icon + layer + ".png"))
                        << id << ": no " << icon << layer << " for " << r;
                }
            }
        }
    }
    // The endless tutorial offers the upgrades at indexes 2 and 3.
    EXPECT_EQ(ids, (std::vector<std::string>{"shoes", "oven", "bench", "maitred", "drinks",
                                             "podium", "stereo"}));
    // The new-table icon belongs to no entry in the upgrades list, so the loop above does not
    // reach it. It has no plain-name fallback here: each restaurant must have its own.
    for (std::string const& r : kMapRestaurants) {
        for (char const* layer : {"_a", "_b", "_c"}) {
            EXPECT_TRUE(Exists(kRestaurants + r + "/upgrades/icon_table" + layer + ".png"))
                << r << ": no new-table icon " << layer;
        }
        EXPECT_TRUE(Exists(kRestaurants + r + "/icon/icon.png")) << r << ": no expert icon";
    }
}

// A table of a layout, as the text of its attributes.
std::vector<std::string> Tables(TXmlNode* layout) {
    // Four seats at row 7, column 12 become "4@7,12". Plain text lets the layouts be compared with
    // == and put into a set.
    std::vector<std::string> tables;
    for (auto const& t : Children(layout, "table")) {
        tables.push_back(Attr(t.second, "numSeats") + "@" + Attr(t.second, "row") + "," +
                         Attr(t.second, "column"));
    }
    return tables;
}

TEST(FrontEndData, EachEndlessShiftOffersTheNewTableTwice) {
    auto doc = ParseAsset(kRestaurants + "prehistoric/levels/endless.xml");
    ASSERT_TRUE(doc && doc->GetChild("dataroot"));
    auto shifts = Children(doc->GetChild("dataroot"));
    ASSERT_EQ(shifts.size(), 3u);
    for (auto const& shift : shifts) {
        // The shift's starting layout. Each stage is compared with the one before it, so a start
        // of 5 tables must grow to 6 and then 7.
        std::vector<std::string> before = Tables(shift.second->GetChild("xmllayout"));
        ASSERT_FALSE(before.empty()) << shift.first;
        for (char const* stage : {"xmllayout1", "xmllayout2"}) {
            TXmlNode* layout = shift.second->GetChild(stage);
            ASSERT_TRUE(layout) << shift.first << ": no " << stage;
            // Attributes are compared as text, so the file must spell the number exactly this way.
            EXPECT_EQ(Attr(layout, "rows"), "16") << shift.first << " " << stage;
            EXPECT_EQ(Attr(layout, "columns"), "23") << shift.first << " " << stage;
            std::vector<std::string> after = Tables(layout);
            // This must be an ASSERT placed before std::equal, which reads as many items from
            // after as before holds and would run past the end of a shorter list.
            ASSERT_EQ(after.size(), before.size() + 1) << shift.first << " " << stage;
            // The old tables must come first and in the same order, with the new one added at the
            // end.
            EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()))
                << shift.first << " " << stage << ": not the layout before plus one table";
            // A set drops repeats, so a smaller size means two tables have the same seats, row and
            // column.
            std::set<std::string> places(after.begin(), after.end());
            EXPECT_EQ(places.size(), after.size()) << shift.first << " " << stage;
            // Moves the baseline on, so xmllayout2 is measured against xmllayout1 and not against
            // the starting layout.
            before = after;
        }
    }
}

TEST(FrontEndData, TheCreditsHaveShortLinesBalancedMarksAndTheirNames) {
    std::string text = qztest::ReadWholeFile(AssetPath("credits.txt"));
    ASSERT_FALSE(text.empty()) << "credits.txt is missing";
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The size is in bytes, so a character outside ASCII in UTF-8 counts more than once.
        EXPECT_LE(line.size(), 1023u) << "credits.txt line " << number << " is too long";
        // Starts again at 0 on each line, so a bracket pair cannot run over a line break.
        int depth = 0;
        for (char ch : line) {
            if (ch == '|') {
                EXPECT_EQ(depth, 0) << "credits.txt line " << number << ": \"|\" inside [ ]";
            }
            // "[a]" gives depths 1, 1, 0 and passes. A leading "]" gives -1 and a nested "[["
            // gives 2, and both fail the range check below.
            depth += ch == '[' ? 1 : ch == ']' ? -1 : 0;
            EXPECT_TRUE(depth == 0 || depth == 1)
                << "credits.txt line " << number << ": brackets out of order";
        }
        EXPECT_EQ(depth, 0) << "credits.txt line " << number << ": an unclosed \"[\"";
    }
    for (char const* name : {"SDL2", "Lua 5.1", "libpng", "libjpeg-turbo", "zlib", "Ogg Vorbis",
                             "libcurl", "cairo", "sox", "DejaVu"}) {
        // The search is case-sensitive and takes the name anywhere in the text, even inside a
        // longer word.
        EXPECT_NE(text.find(name), std::string::npos) << "credits.txt does not name " << name;
    }
}

TEST(FrontEndData, TheFrontEndsFilesStayUnderThreeMegabytes) {
    uintmax_t total = 0;
    for (std::string const& name : FrontEndFiles()) {
        // file_size throws for a missing file, so a missing name ends the test here with its name
        // in the message.
        ASSERT_TRUE(Exists(name)) << name;
        total += fs::file_size(AssetPath(name));
    }
    // The limit is 3145728 bytes, and a total of exactly that many already fails.
    EXPECT_LT(total, 3u * 1024 * 1024);
}

}  // namespace
