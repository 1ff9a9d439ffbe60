// Checks of the demo restaurant's data against the rules of its formats: the restaurant's
// info, setup and walking map, its levels and their layouts, the tuning files and the names
// the files give each other. The loaders of the catalogue, the restaurant settings and the
// level files are the first users of this data; until they exist, these checks read the
// documents with the engine's XML reader and apply the loaders' rules themselves. Each test
// says which loader takes its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "asset_checks.h"
#include "base/rect.h"
#include "files/string_table.h"
#include "graphics/animated_texture.h"
#include "graphics/image_file.h"

namespace {

using assetcheck::Attr;
using assetcheck::Children;
using assetcheck::Content;
using assetcheck::Exists;
using assetcheck::IsTutorialRestaurant;

// The restaurant the checks look at: each test runs its checks for every demo restaurant.
std::string kRestaurant;
using assetcheck::ParseAsset;

// atoi gives 0 for text that is empty or no number, so a missing value reads as zero. Checks that
// ask for more than zero catch this by themselves; where zero is legal, the text has to be tested
// as well. It also stops at a decimal point: "2.5" reads as 2.
int Int(std::string const& text) { return atoi(text.c_str()); }
float Float(std::string const& text) { return float(atof(text.c_str())); }

// The folder names a restaurant may have.
std::set<std::string> const kAllowedRestaurants = {"prehistoric", "ancientegpyt", "medieval",
                                                   "pirateship", "future"};

// The catalogue's rules on info.xml. Once the catalogue (TRestaurantInfo) exists, this test
// builds it over the real asset folder and asks it instead.
TEST(RestaurantInfo, TheDemoRestaurantIsTheTutorialRestaurant) {
    kRestaurant = assetcheck::kRestaurant;
    std::string const folder = "downloads/_default/restaurants/";
    // The start value is far above the ids a catalogue uses, so the comparison below holds when no
    // other restaurant gives an id.
    int lowestOther = 1 << 30;
    for (auto const& entry : std::filesystem::directory_iterator(assetcheck::AssetPath(folder))) {
        std::string name = entry.path().filename().string();
        if (name == "prehistoric" || !entry.is_directory()) {
            continue;
        }
        auto other = ParseAsset(folder + name + "/info.xml");
        TXmlNode* r = other ? other->GetChild("restaurant") : nullptr;
        // A neighbour without a readable info.xml or without an id is passed over here: this test
        // judges the tutorial restaurant, and others matter to it through their ids alone.
        if (r && r->GetChild("id")) {
            lowestOther = std::min(lowestOther, Int(Content(r->GetChild("id"))));
        }
    }
    auto doc = ParseAsset(kRestaurant + "info.xml");
    ASSERT_TRUE(doc) << kRestaurant << "info.xml cannot be read";
    TXmlNode* r = doc->GetChild("restaurant");
    ASSERT_TRUE(r) << "info.xml: no \"restaurant\" element";
    EXPECT_EQ(Content(r->GetChild("file")), "prehistoric") << "info.xml: \"file\"";
    EXPECT_EQ(kAllowedRestaurants.count("prehistoric"), 1u);
    ASSERT_TRUE(r->GetChild("id")) << "info.xml: no \"id\"";
    int id = Int(Content(r->GetChild("id")));
    EXPECT_LE(id, 5) << "info.xml: an id above 5 leaves the restaurant out of the catalogue";
    // The comparison is strict. If the others have ids 2 and 4, lowestOther is 2 and the tutorial
    // restaurant needs 1 or less; sharing the 2 would fail.
    EXPECT_LT(id, lowestOther) << "info.xml: another restaurant sorts before the tutorial one";
    EXPECT_EQ(Attr(r->GetChild("lock"), "default"), "0") << "info.xml: \"lock\"";
    EXPECT_EQ(Attr(r->GetChild("score"), "table"), "zarnoby-pellmoor_career")
        << "info.xml: \"score\" is not the career table";
    EXPECT_EQ(Attr(r->GetChild("layout"), "type"), "1") << "info.xml: \"layout\"";
    ASSERT_TRUE(r->GetChild("map")) << "info.xml: no \"map\"";
    // An empty page and the word left in by a template are both refused, since either would pass
    // for a value if the attribute were merely looked for.
    EXPECT_NE(Attr(r->GetChild("map"), "page"), "") << "info.xml: \"map\" has no \"page\"";
    EXPECT_NE(Attr(r->GetChild("map"), "page"), "PLACEHOLDER");
}

// One restaurant's setup.xml, parsed when the object is made from whatever kRestaurant holds then,
// so the folder has to be set first. The document owns its nodes: root, and each node got through
// Item, is valid only while this object lives.
struct TSetup {
    std::unique_ptr<TXmlNode> doc;
    TXmlNode* root = nullptr;

    TSetup() : doc(ParseAsset(kRestaurant + "setup.xml")) {
        // When the file is unreadable or has no "restaurant" element, root stays null and Item
        // answers null for each name. The tests therefore check root before they trust any value.
        root = doc ? doc->GetChild("restaurant") : nullptr;
    }
    TXmlNode* Item(char const* name) const { return root ? root->GetChild(name) : nullptr; }
    TPoint Location(char const* name) const {
        TXmlNode* item = Item(name);
        // Coordinates are read as floats and then cut to whole pixels, so "100.7" becomes 100.
        return TPoint(int(Float(Attr(item, "x"))), int(Float(Attr(item, "y"))));
    }
    // The item's position plus its standing spot.
    TPoint Stand(TXmlNode* item) const {
        // The offset is added before the sum is cut to whole pixels: x = 100.6 with standx = 0.6
        // gives 101, where cutting each of them first would give 100.
        return TPoint(int(Float(Attr(item, "x")) + Float(Attr(item, "standx"))),
                      int(Float(Attr(item, "y")) + Float(Attr(item, "standy"))));
    }
};

// The restaurant settings' rules on setup.xml and the names it gives. Once the settings
// (TRestaurantSettings) exist, this test loads the folder through them and asks their getters.
TEST(RestaurantSetup, EveryItemTheFirstBatchNeedsIsThere) {
    for (std::string const& folder : assetcheck::kRestaurants) {
        // TSetup and the other helpers read the folder from this variable and not from an
        // argument, so it has to be set at the top of each round, before any of them is used.
        kRestaurant = folder;
        SCOPED_TRACE(folder);
        TSetup setup;
        ASSERT_TRUE(setup.root) << "setup.xml: no \"restaurant\" element";
        struct {
            char const* item;
            std::vector<char const*> attributes;
        } const items[] = {
            {"queue", {"x", "y", "max_limit", "xspacing", "yspacing", "modifyPathfinding"}},
            {"closedsign", {"x", "y", "endx", "speed"}},
            {"ticketstation", {"x", "y", "standx", "standy", "file"}},
            {"dishcart", {"x", "y", "standx", "standy", "file"}},
            {"bench", {"x", "y"}},
            {"yoz1", {"x", "y"}},
            {"yoz2", {"x", "y"}},
            {"food", {"entre"}},
            {"chef", {"file"}},
            {"counter", {"background"}},
            {"careertuning", {"yozspeed"}},
            // Where the restaurant's miniature puts its stations, whatever the layouts use.
            {"drinkstation", {"x", "y"}},
            {"snackstation", {"x", "y"}},
            {"dessertstation", {"x", "y"}},
            {"fireplacestation", {"x", "y"}},
        };
        for (auto const& item : items) {
            TXmlNode* node = setup.Item(item.item);
            // A missing element ends the whole test, as there is nothing to look into. Missing
            // attributes are only noted, so one run lists all that an element lacks.
            ASSERT_TRUE(node) << "setup.xml: no \"" << item.item << "\"";
            for (char const* attribute : item.attributes) {
                EXPECT_NE(Attr(node, attribute), "")
                    << "setup.xml: \"" << item.item << "\" has no \"" << attribute << "\"";
            }
        }
        // These values are compared as text, so the spelling counts too: "6" passes and "6.0" does
        // not. The limit also sets how many places LinePlaces lays out for the walking tests.
        EXPECT_EQ(Attr(setup.Item("queue"), "max_limit"), "6");
        EXPECT_EQ(Attr(setup.Item("queue"), "modifyPathfinding"), "1");
        EXPECT_EQ(Attr(setup.Item("counter"), "background"), "false");
        EXPECT_FLOAT_EQ(Float(Attr(setup.Item("careertuning"), "yozspeed")), 1.0f);

        auto food = Children(setup.root, "foodstation");
        ASSERT_EQ(food.size(), 3u) << "setup.xml: three \"foodstation\" elements";
        for (auto const& f : food) {
            for (char const* attribute : {"x", "y", "standx", "standy"}) {
                EXPECT_NE(Attr(f.second, attribute), "")
                    << "setup.xml: a foodstation lacks " << attribute;
            }
            // The tray is the restaurant's own only when all three pictures exist.
            std::string tray = kRestaurant + Attr(f.second, "file");
            for (char const* suffix : {".png", "1.png", "2.png"}) {
                EXPECT_TRUE(Exists(tray + suffix)) << "setup.xml: food tray " << tray << suffix;
            }
        }
        // Station art named by the setup: the stations fall back to shared art when it is missing,
        // so a wrong name would go unnoticed in play.
        for (char const* item : {"ticketstation", "dishcart"}) {
            std::string art = kRestaurant + Attr(setup.Item(item), "file") + ".anm";
            EXPECT_TRUE(Exists(art)) << "setup.xml: \"" << item << "\" names " << art;
        }
        // Unlike the trays and the station art, the entree's path starts at the asset root, so the
        // restaurant's folder is not put in front. Its five pictures are numbered from 1.
        std::string entree = Attr(setup.Item("food"), "entre");
        for (int frame = 1; frame <= 5; ++frame) {
            std::string name = entree + "/frame" + std::to_string(frame) + ".png";
            EXPECT_TRUE(Exists(name)) << "setup.xml: the entree lacks " << name;
        }

        // Living decoration: ambients, movers with level ranges, one particle effect.
        auto ambients = Children(setup.root, "ambient");
        auto movers = Children(setup.root, "mover");
        EXPECT_FALSE(ambients.empty()) << "setup.xml: no \"ambient\"";
        EXPECT_FALSE(movers.empty()) << "setup.xml: no \"mover\"";
        bool ranged = false;
        for (auto const& a : ambients) {
            // An ambient is either an animation from "anims" or a still picture from "upgrades".
            // The animation wins when both are named, and the picture is then not looked at.
            std::string anim = Attr(a.second, "anim");
            std::string file = anim.empty()
                                   ? kRestaurant + "upgrades/" + Attr(a.second, "image") + ".png"
                                   : kRestaurant + "anims/" + anim + ".anm";
            EXPECT_TRUE(Exists(file)) << "setup.xml: an ambient names " << file;
        }
        for (auto const& m : movers) {
            std::string file = kRestaurant + "upgrades/" + Attr(m.second, "image") + ".png";
            EXPECT_TRUE(Exists(file)) << "setup.xml: a mover names " << file;
            // One mover with either limit is enough to set this. It is demanded of the tutorial
            // restaurant alone, as the check after the loop shows.
            ranged = ranged || Attr(m.second, "minlevel") != "" || Attr(m.second, "maxlevel") != "";
        }
        EXPECT_TRUE(ranged || !IsTutorialRestaurant(kRestaurant))
            << "setup.xml: no decoration with \"minlevel\" or \"maxlevel\"";
        // A scrolling strip maps 0..1 over the engine's padded square surface: its picture must
        // be a square power of two, or the padding shows.
        for (auto const& strip : Children(setup.root, "uvanim")) {
            std::string file = kRestaurant + "fx/" + Attr(strip.second, "image");
            assetcheck::TPngSize size = assetcheck::PngSize(assetcheck::AssetPath(file));
            // A power of two shares no bit with the number below it: 128 & 127 is 0, while 96 & 95
            // leaves 64. Width and height are equal at this point, so testing the width covers
            // both.
            EXPECT_TRUE(size.ok && size.width == size.height &&
                        (size.width & (size.width - 1)) == 0)
                << "setup.xml: the uvanim picture " << file << " is not a square power of two";
        }
        auto effects = Children(setup.root, "fx");
        ASSERT_EQ(effects.size(), 1u) << "setup.xml: one \"fx\"";
        std::string script = Attr(effects[0].second, "file");
        EXPECT_TRUE(Exists(script)) << "setup.xml: fx names " << script;

        if (IsTutorialRestaurant(kRestaurant)) {
            // The first restaurant has points for some optional stations (its layouts switch
            // none on), but no restaurant-wide scripted station or helper.
            for (auto const& child : Children(setup.root)) {
                for (char const* later : {"simplestation", "helper", "mop", "highchair",
                                          "phonestation", "flowerstation", "noisegenerator"}) {
                    // rfind with position 0 looks at the start of the name only, and gives 0 when
                    // the name begins with the word. Numbered elements such as "simplestation0"
                    // are thus caught by "simplestation".
                    EXPECT_NE(child.first.rfind(later, 0), 0u)
                        << "setup.xml: \"" << child.first << "\" belongs to the tavern";
                }
            }
        } else {
            // The tavern has every location item the optional stations read.
            for (char const* item :
                 {"drinkstation", "dessertstation", "snackstation", "flowerstation", "highchair",
                  "mop", "mopbucket", "podium", "radio", "stereo", "entertainer", "entertainerprop",
                  "phonestation", "phonestationdialog", "fireplacestation", "fireplacelogpile",
                  "bar", "simplestation0"}) {
                TXmlNode* node = setup.Item(item);
                ASSERT_TRUE(node) << "setup.xml: no \"" << item << "\"";
                EXPECT_NE(Attr(node, "x"), "") << item;
                EXPECT_NE(Attr(node, "y"), "") << item;
            }
            EXPECT_TRUE(Exists(kRestaurant + Attr(setup.Item("entertainerprop"), "file") + ".png"));
            for (char const* helper : {"busboy", "drinkserver", "hostess", "entertainer"}) {
                // The telephone names the helpers that can be called through it, one attribute for
                // each, and "1" switches that helper on.
                EXPECT_EQ(Attr(setup.Item("phonestation"), helper), "1") << helper;
            }
            EXPECT_EQ(Attr(setup.Item("helper"), "kind"), "grandma");
            auto noise = Children(setup.root, "noisegenerator");
            ASSERT_EQ(noise.size(), 1u) << "setup.xml: one \"noisegenerator\"";
            EXPECT_EQ(Attr(noise[0].second, "shake"), "true");
            EXPECT_TRUE(Exists(Attr(noise[0].second, "sound")))
                << "setup.xml: the drum " << Attr(noise[0].second, "sound");
            TXmlNode* bell = setup.Item("simplestation0");
            EXPECT_EQ(Attr(bell, "type"), "bell");
            // The hooks are gathered in a set and compared as a whole, so a missing hook and an
            // additional one both fail, while the order in the file does not matter.
            std::set<std::string> hooks;
            for (auto const& hook : Children(bell, "luascript")) {
                hooks.insert(Attr(hook.second, "hook"));
                std::string external = Attr(hook.second, "external");
                // Only a hook that names an external file has one to look for; a hook without that
                // attribute is passed over here.
                if (external != "") {
                    EXPECT_TRUE(Exists(kRestaurant + external))
                        << "setup.xml: the bell's " << external;
                }
            }
            EXPECT_EQ(hooks, (std::set<std::string>{"OnLevelInit", "OnEnter", "OnUpdate"}));
            for (auto const& image : Children(bell, "image")) {
                // The bell's pictures and animations lie in a folder of its own, and the setup
                // gives their names without folder or extension.
                std::string name =
                    kRestaurant + "simplestations/bell/" + Attr(image.second, "name");
                EXPECT_TRUE(Exists(name + ".png")) << name;
            }
            for (auto const& anim : Children(bell, "anim")) {
                std::string name = kRestaurant + "simplestations/bell/" + Attr(anim.second, "name");
                EXPECT_TRUE(Exists(name + ".anm")) << name;
            }
        }
    }
}

// The scene's rules on the upgrade sequence and the career's offers. Once the scene
// (TRestaurant) and the career choices (TCareerChoices) exist, they read these files here.
TEST(RestaurantSetup, UpgradeSequenceAndChoicesNameExistingPictures) {
    for (std::string const& folder : assetcheck::kRestaurants) {
        kRestaurant = folder;
        SCOPED_TRACE(folder);
        auto upgrades = ParseAsset(kRestaurant + "upgrades/upgrades.xml");
        ASSERT_TRUE(upgrades) << "upgrades/upgrades.xml cannot be read";
        TXmlNode* sequence = upgrades->GetChild("sequence");
        ASSERT_TRUE(sequence) << "upgrades.xml: no \"sequence\"";
        TXmlNode* img = sequence->GetChild("img");
        ASSERT_TRUE(img) << "upgrades.xml: no \"img\"";
        EXPECT_NE(Attr(img, "regx"), "");
        EXPECT_NE(Attr(img, "regy"), "");
        // The names are kept with their ".png", as the sequence writes them. The offers further
        // down name their items without it, so it is added before they are looked up here.
        std::set<std::string> frames;
        for (auto const& f : Children(sequence->GetChild("framelist"))) {
            std::string name = Attr(f.second, "name");
            frames.insert(name);
            EXPECT_TRUE(Exists(kRestaurant + "upgrades/" + name))
                << "upgrades.xml: frame " << name << " has no picture";
        }
        EXPECT_EQ(frames.count("counter-default.png"), 1u)
            << "upgrades.xml: no counter-default.png";

        auto choices = ParseAsset(kRestaurant + "upgrades/choices.xml");
        ASSERT_TRUE(choices) << "upgrades/choices.xml cannot be read";
        TXmlNode* root = choices->GetChild("choices");
        ASSERT_TRUE(root) << "choices.xml: no \"choices\"";
        // The functional upgrades are collected before the choice points are walked, because each
        // functional offer is checked against this set.
        std::set<std::string> functional;
        for (auto const& f : Children(root->GetChild("functional"))) {
            functional.insert(f.first);
            EXPECT_FALSE(Children(f.second, "level").empty())
                << "choices.xml: functional \"" << f.first << "\" has no level";
        }
        std::set<std::string> types;
        // Point 1 is never offered: level 1 opens on its intro, and picks count from point 2.
        EXPECT_FALSE(root->GetChild("choice1")) << "choices.xml: choice1 is never offered";
        for (int k = 2; k <= 10; ++k) {
            std::string point = "choice" + std::to_string(k);
            TXmlNode* choice = root->GetChild(point.c_str());
            ASSERT_TRUE(choice) << "choices.xml: no " << point;
            std::string type = Attr(choice, "type");
            types.insert(type);
            for (char letter : {'a', 'b', 'c'}) {
                std::string offerName = std::string("choice_") + letter;
                TXmlNode* offer = choice->GetChild(offerName.c_str());
                ASSERT_TRUE(offer) << "choices.xml: " << point << " has no " << offerName;
                std::string where = point + "/" + offerName;
                std::string icon = Attr(offer, "icon");
                EXPECT_TRUE(Exists(icon + ".png")) << "choices.xml: " << where << " icon " << icon;
                std::vector<std::string> items;
                // An offer names a single item in its own attribute or several through "upgrade"
                // children. The attribute wins when both are present, and every item found goes
                // through the same checks below.
                if (Attr(offer, "item") != "") {
                    items.push_back(Attr(offer, "item"));
                } else {
                    for (auto const& piece : Children(offer, "upgrade")) {
                        items.push_back(Attr(piece.second, "item"));
                    }
                }
                ASSERT_FALSE(items.empty()) << "choices.xml: " << where << " offers nothing";
                for (std::string const& item : items) {
                    // The type of the choice point decides what an item means: an upgrade declared
                    // under "functional", a dish's folder from the asset root, a picture in
                    // "upgrades" that the sequence also places, or a chair level. A type outside
                    // these fails, so a new one needs its own rule here.
                    if (type == "functional") {
                        EXPECT_EQ(functional.count(item), 1u) << "choices.xml: " << where;
                    } else if (type == "entre") {
                        EXPECT_TRUE(Exists(item + "/frame1.png")) << "choices.xml: " << where;
                    } else if (type == "decor" || type == "counter") {
                        EXPECT_TRUE(Exists(kRestaurant + "upgrades/" + item + ".png"))
                            << "choices.xml: " << where << " names " << item;
                        EXPECT_EQ(frames.count(item + ".png"), 1u)
                            << "upgrades.xml does not place " << item;
                    } else if (type == "chair") {
                        // Text that is no number reads as 0 and falls outside 1 to 4, so a chair
                        // offer with a name instead of a level is caught as well.
                        int level = Int(item);
                        EXPECT_TRUE(level >= 1 && level <= 4) << "choices.xml: " << where;
                    } else {
                        ADD_FAILURE() << "choices.xml: " << point << " has type " << type;
                    }
                }
            }
        }
        bool tutorial = IsTutorialRestaurant(kRestaurant);
        for (char const* type : {"functional", "entre", "decor", "counter", "chair"}) {
            // The condition groups as (tutorial or not "entre"): the tutorial restaurant must
            // offer all five types, the tavern all but the entree. The count is compared with 0
            // there, so a tavern that does offer an entree fails too.
            EXPECT_EQ(types.count(type), tutorial || std::string(type) != "entre" ? 1u : 0u)
                << "choices.xml offers no " << type;
        }
        for (char const* upgrade : {"shoes", "oven", "bench", "drinks", "podium", "stereo"}) {
            bool tavern = std::string(upgrade) == "drinks" || std::string(upgrade) == "podium" ||
                          std::string(upgrade) == "stereo";
            // An upgrade is expected exactly when it belongs to the restaurant at hand. For
            // "drinks", tavern is true: in the tavern the sides agree and 1 is wanted, in the
            // tutorial restaurant they differ and 0 is wanted. "shoes" works the other way round.
            EXPECT_EQ(functional.count(upgrade), tavern == !tutorial ? 1u : 0u)
                << "choices.xml: functional " << upgrade;
        }
    }
}

// Customer types by id, from config/customer.xml.
std::map<std::string, TXmlNode*> CustomerTypes(TXmlNode* document) {
    // The map borrows its nodes from the document, so the caller has to keep that alive for as
    // long as it uses the map. If two entries share an id, the later one replaces the earlier.
    std::map<std::string, TXmlNode*> types;
    for (auto const& c :
         Children(document ? document->GetChild("dataroot") : nullptr, "customer")) {
        types[Content(c.second->GetChild("id"))] = c.second;
    }
    return types;
}

// One table as the layout file writes it: its seat count, its cell on the grid of 16 rows and 23
// columns, and a colour letter for each seat.
struct TLayoutTable {
    int seats, row, column;
    std::string colours;
};

// Every level file the restaurant ships, by logical name.
std::vector<std::string> LevelFiles() {
    std::vector<std::string> names;
    for (int n = 1; n <= 10; ++n) {
        char name[64];
        // The number is padded to three digits, giving level_001.xml up to level_010.xml. The
        // career test counts along as it walks this list, so the order has to follow the level
        // numbers.
        snprintf(name, sizeof name, "levels/level_%03d.xml", n);
        names.push_back(kRestaurant + name);
    }
    return names;
}

// The tavern's optional stations, in the order its levels bring them in (level 9 brings a bar
// and level 10 joined tables, no station).
std::set<std::string> TavernStations(int level) {
    std::vector<std::vector<char const*>> const order = {
        {"drinkStation"}, {"dessertStation", "highchairStation"}, {"snackStation"},
        {"flowerStation"}, {"mopStation"}, {"podiumStation"}, {"phoneStation"},
        {"fireplaceStation"}};
    std::set<std::string> on = {"benchStation"};
    // The stations add up: level 2 has the bench, the drinks, the dessert and the highchair. The
    // limit of 8 is the length of the list above, so levels 9 and 10 get the same set as level 8
    // and the index stays inside it.
    for (int k = 0; k < std::min(level, 8); ++k) {
        on.insert(order[size_t(k)].begin(), order[size_t(k)].end());
    }
    return on;
}

// Checks one "xmllayout" as the layout builds it; returns its tables. In the first restaurant
// every flag but the bench's is off; in the tavern the stations of its level (stationLevel)
// are on.
std::vector<TLayoutTable> CheckLayout(TXmlNode* layout, std::string const& where,
                                      bool benchWanted, int stationLevel = 10) {
    std::vector<TLayoutTable> tables;
    // The failures are noted with EXPECT throughout, because the fatal ASSERT forms cannot be used
    // in a function that returns a value. A missing layout therefore has to leave by hand, with no
    // tables.
    EXPECT_TRUE(layout) << where << ": no \"xmllayout\"";
    if (!layout) {
        return tables;
    }
    EXPECT_EQ(Attr(layout, "rows"), "16") << where;
    EXPECT_EQ(Attr(layout, "columns"), "23") << where;
    for (char const* station :
         {"drinkStation", "snackStation", "dessertStation", "mopStation", "highchairStation",
          "phoneStation", "podiumStation", "benchStation", "flowerStation", "fireplaceStation"}) {
        bool bench = std::string(station) == "benchStation";
        // Both answers are complete: a station that should be off must say "0" in the file, so
        // leaving the attribute out fails too. In the tutorial restaurant benchWanted decides
        // about the bench; in the tavern it plays no part, as the bench is in each level's set.
        bool on = IsTutorialRestaurant(kRestaurant) ? bench && benchWanted
                                                    : TavernStations(stationLevel).count(station);
        EXPECT_EQ(Attr(layout, station), on ? "1" : "0") << where << ": " << station;
    }
    EXPECT_EQ(Content(layout), "") << where << ": layout text is for the grid form";
    for (auto const& child : Children(layout)) {
        // A bar is accepted in the tavern alone. In the tutorial restaurant it falls through to
        // the check below and is reported as an element that is no table.
        if (child.first == "bar" && !IsTutorialRestaurant(kRestaurant)) {
            // Eight stools down from its cell, inside the screen.
            EXPECT_EQ(Attr(child.second, "numSeats"), "8") << where;
            EXPECT_EQ(Attr(child.second, "colors").size(), 8u) << where;
            // Callers that pass a station level of 8 or less therefore also rule out a bar. The
            // expert level does so with 8, and endless play reaches 8 at most.
            EXPECT_GE(stationLevel, 9) << where << ": a bar before level 9";
            continue;
        }
        EXPECT_EQ(child.first, "table") << where << ": \"" << child.first << "\" in the layout";
        if (child.first != "table") {
            continue;
        }
        TLayoutTable t{Int(Attr(child.second, "numSeats")), Int(Attr(child.second, "row")),
                       Int(Attr(child.second, "column")), Attr(child.second, "colors")};
        EXPECT_TRUE(t.seats == 2 || t.seats == 4 || t.seats == 6) << where << ": seats";
        // Rows run from 0 to 15 and columns from 0 to 22, matching the 16 and 23 demanded of the
        // layout's own attributes above.
        EXPECT_TRUE(t.row >= 0 && t.row < 16 && t.column >= 0 && t.column < 23)
            << where << ": a table at row " << t.row << ", column " << t.column;
        EXPECT_EQ(t.colours.size(), size_t(t.seats)) << where << ": colours of every seat";
        EXPECT_EQ(t.colours.find_first_not_of("rbgyp"), std::string::npos)
            << where << ": seat colours " << t.colours;
        // A table with a bad value is still added. Its index in the result thus stays its position
        // among the file's tables, which is what the groups' reservations count by.
        tables.push_back(t);
    }
    return tables;
}

// The level files' rules, read as the level manager reads them. Once "Download folders, the
// restaurant catalogue, restaurant settings, music and level files" brings TLevelManager, each
// file is opened through it here and its getters give the values.
TEST(RestaurantLevels, CareerLevelsFollowTheLevelFileRules) {
    for (std::string const& folder : assetcheck::kRestaurants) {
        kRestaurant = folder;
        SCOPED_TRACE(folder);
        auto customers = ParseAsset("config/customer.xml");
        auto types = CustomerTypes(customers.get());
        ASSERT_FALSE(types.empty()) << "config/customer.xml: no customer types";
        // Starting from 0 makes the first goal positive as well. From there each goal has to be
        // strictly above the one before, and two equal goals fail.
        int previousGoal = 0;
        int level = 0;
        std::map<std::string, int> firstLevel;
        for (std::string const& name : LevelFiles()) {
            ++level;
            auto doc = ParseAsset(name);
            ASSERT_TRUE(doc) << name << " cannot be read";
            TXmlNode* root = doc->GetChild("dataroot");
            ASSERT_TRUE(root) << name << ": no \"dataroot\"";
            EXPECT_EQ(Attr(root, "filename"), "") << name << ": a \"filename\" must name its path";
            TXmlNode* career = root->GetChild("career");
            ASSERT_TRUE(career) << name << ": no level node \"career\"";
            int goal = Int(Content(career->GetChild("goal")));
            int expert = Int(Content(career->GetChild("expert")));
            EXPECT_GT(goal, previousGoal) << name << ": goals rise over the levels";
            EXPECT_GT(expert, goal) << name << ": \"expert\" above \"goal\"";
            EXPECT_GT(Int(Content(career->GetChild("leavePenalty"))), 0) << name;
            EXPECT_FALSE(career->GetChild("layout")) << name << ": write layouts as \"xmllayout\"";
            EXPECT_FALSE(career->GetChild("difficulty")) << name;
            previousGoal = goal;

            // The bench comes in with level 4 in the tutorial restaurant, and the level's own
            // number picks the stations expected of the tavern.
            auto tables = CheckLayout(career->GetChild("xmllayout"), name, level >= 4, level);
            ASSERT_FALSE(tables.empty()) << name << ": no tables";
            int largest = 0;
            for (auto const& t : tables) {
                // The biggest table bounds the size of every group below, since a party larger
                // than it could not be seated in this level.
                largest = std::max(largest, t.seats);
            }
            int groups = 0;
            long totalMs = 0;
            // Groups are numbered from 1 without gaps: reading stops at the first number with no
            // type, so whatever follows a gap is left out. A time standing at the stopping number
            // shows that a type was forgotten there.
            for (int g = 1;; ++g) {
                std::string n = std::to_string(g);
                TXmlNode* type = career->GetChild(("groupType" + n).c_str());
                if (!type || Content(type).empty()) {
                    EXPECT_FALSE(career->GetChild(("time" + n).c_str()))
                        << name << ": group " << g << " has a time but no type";
                    break;
                }
                ++groups;
                // emplace leaves an existing entry alone. As the levels are walked in rising
                // order, the number that stays is the first level in which the type turns up.
                firstLevel.emplace(Content(type), level);
                std::string where = name + " group " + n;
                EXPECT_EQ(types.count(Content(type)), 1u)
                    << where << ": type " << Content(type) << " is not in config/customer.xml";
                // The definition holds one colour letter for each customer, so its length is the
                // size of the party: "rgb" is a group of three.
                std::string def = Content(career->GetChild(("groupDef" + n).c_str()));
                EXPECT_FALSE(def.empty()) << where << ": no groupDef";
                EXPECT_LE(def.size(), 6u) << where << ": at most six customers";
                EXPECT_LE(int(def.size()), largest) << where << ": larger than every table";
                EXPECT_EQ(def.find_first_not_of("rgbyp"), std::string::npos)
                    << where << ": " << def;
                // A type with figure overrides makes no party larger than its overrides.
                if (types.count(Content(type))) {
                    int overrides = 0;
                    for (auto const& key : Children(types[Content(type)])) {
                        // The comparison counts as 1 for each key that starts with
                        // "graphicOverride". A type with three such keys can dress parties of up
                        // to three, while a type with none sets no limit.
                        overrides += key.first.rfind("graphicOverride", 0) == 0;
                    }
                    EXPECT_TRUE(overrides == 0 || int(def.size()) <= overrides)
                        << where << ": " << def.size() << " customers, the type dresses "
                        << overrides;
                }
                TXmlNode* time = career->GetChild(("time" + n).c_str());
                EXPECT_TRUE(time) << where << ": no time";
                // Each time is the wait before a group and not a moment on the clock, so the sum
                // is how long the arrivals take: three groups at 15000 give 45000 ms, inside the
                // limit for the first two levels.
                totalMs += Int(Content(time));
                if (TXmlNode* res = career->GetChild(("groupReservation" + n).c_str())) {
                    int table = Int(Content(res));
                    // Reservations count tables from 0 in file order, so with five tables the
                    // highest legal value is 4.
                    EXPECT_TRUE(table >= 0 && table < int(tables.size()))
                        << where << ": reserves table " << table;
                }
            }
            EXPECT_GE(groups, 3) << name;
            if (level <= 2) {
                // Short enough for an end-to-end test to play in real time.
                EXPECT_LE(totalMs, 60000) << name << ": arrivals take " << totalMs << " ms";
            }
        }
        if (folder.find("/medieval/") != std::string::npos) {
            // The tavern brings in its guests one by one over the career.
            std::map<std::string, int> const arrives = {
                {"cellphone", 1},  {"mom_baby", 2},         {"tourist", 3},
                {"kid_outing", 3}, {"lovebirds", 4},        {"celebrity", 6},
                {"primadonna", 6}, {"teen_male_flirt", 7}, {"teen_female_flirt", 7}};
            for (auto const& a : arrives) {
                // The count is asked first so that a type that is missing reads as level 0 and
                // gives a clear mismatch, without adding an entry to the map.
                EXPECT_EQ(firstLevel.count(a.first) ? firstLevel[a.first] : 0, a.second)
                    << "the tavern's first level with " << a.first;
            }
        }
    }
}

TEST(RestaurantLevels, EndlessAndExpertLevels) {
    for (std::string const& folder : assetcheck::kRestaurants) {
        kRestaurant = folder;
        SCOPED_TRACE(folder);
        auto customers = ParseAsset("config/customer.xml");
        auto types = CustomerTypes(customers.get());
        auto endless = ParseAsset(kRestaurant + "levels/endless.xml");
        ASSERT_TRUE(endless) << "levels/endless.xml cannot be read";
        TXmlNode* root = endless->GetChild("dataroot");
        ASSERT_TRUE(root) << "endless.xml: no \"dataroot\"";
        std::set<int> numbers;
        for (auto const& entry : Children(root)) {
            TXmlNode* number = entry.second->GetChild("level");
            ASSERT_TRUE(number) << "endless.xml: \"" << entry.first << "\" has no \"level\"";
            numbers.insert(Int(Content(number)));
            // Entries 1, 2 and 3 are checked against the tavern's stations of levels 4, 6 and 8,
            // so the third has them all. The bench is wanted in each entry, which is what matters
            // in the tutorial restaurant.
            CheckLayout(entry.second->GetChild("xmllayout"), "endless.xml " + entry.first, true,
                        2 + 2 * Int(Content(number)));
            EXPECT_GT(Int(Content(entry.second->GetChild("goal1"))), 0) << entry.first;
            for (auto const& child : Children(entry.second)) {
                // Each child whose name begins with "group" has to hold a customer type's id, so
                // nothing else in an entry may be given a name starting that way.
                if (child.first.rfind("group", 0) == 0) {
                    EXPECT_EQ(types.count(Content(child.second)), 1u)
                        << "endless.xml " << entry.first << ": " << child.first;
                }
            }
        }
        // The entries may stand in any order. As this is a set, a number used twice shows only
        // through the number that is then missing.
        EXPECT_EQ(numbers, (std::set<int>{1, 2, 3})) << "endless.xml: entries 1, 2 and 3";

        auto expert = ParseAsset(kRestaurant + "levels/expertlevel.xml");
        ASSERT_TRUE(expert) << "levels/expertlevel.xml cannot be read";
        TXmlNode* career = expert->GetChild("dataroot")
                               ? expert->GetChild("dataroot")->GetChild("career")
                               : nullptr;
        ASSERT_TRUE(career) << "expertlevel.xml: no \"dataroot\"/\"career\"";
        EXPECT_GT(Int(Content(career->GetChild("goal"))), 0);
        // Played as a one-off level, it moves the player to its own restaurant.
        std::string name = folder.substr(0, folder.size() - 1);
        // With the closing slash cut off, the part behind the last remaining one is the folder's
        // own name: "downloads/_default/restaurants/medieval/" leaves "medieval".
        name = name.substr(name.rfind('/') + 1);
        EXPECT_EQ(Content(career->GetChild("restaurant")), name)
            << "expertlevel.xml: \"restaurant\" names the restaurant";
        CheckLayout(career->GetChild("xmllayout"), "expertlevel.xml", true, 8);
        EXPECT_EQ(types.count(Content(career->GetChild("groupType1"))), 1u);
    }
}

// The tuning files and their rules (score manager, customer settings, world, upgrade picker).
TEST(TuningFiles, ValuesThePlayCodeReads) {
    auto points = ParseAsset("config/actionpoints.xml");
    ASSERT_TRUE(points) << "config/actionpoints.xml cannot be read";
    TXmlNode* ap = points->GetChild("dataroot")
                       ? points->GetChild("dataroot")->GetChild("actionpoints")
                       : nullptr;
    ASSERT_TRUE(ap) << "actionpoints.xml: no \"dataroot\"/\"actionpoints\"";
    for (char const* action :
         {"ticket", "food", "dessert", "dishes", "check", "drinks", "snack", "mop", "camera"}) {
        EXPECT_GT(Int(Content(ap->GetChild(action))), 0)
            << "actionpoints.xml: \"" << action << "\" gives no points";
    }
    EXPECT_GT(Int(Content(ap->GetChild("baseChairBonus"))), 0);
    EXPECT_GT(Int(Content(ap->GetChild("maxChairBonusMultiplier"))), 1);

    auto customers = ParseAsset("config/customer.xml");
    auto types = CustomerTypes(customers.get());
    ASSERT_FALSE(types.empty());
    // These fields are read as whole numbers, and a value such as "2.5" would silently become 2.
    // Their text is therefore checked for a decimal point further down.
    std::set<std::string> const integers = {"dessertMood", "loveEffect", "noiseMood",
                                            "noiseEffect", "numMeals",   "interaction"};
    // The first restaurant's four types are quiet; each guest of the optional stations has
    // its interaction kind, and a noisy kind rings often enough over a table or two around it.
    std::map<std::string, int> const quiet = {
        {"villager", 0}, {"hunter", 0}, {"elder", 0}, {"family", 0}};
    std::map<std::string, int> const kinds = {
        {"cellphone", 1},       {"lovebirds", 2},         {"celebrity", 3},
        {"teen_male_flirt", 4}, {"teen_female_flirt", 5}, {"mom_baby", 6},
        {"primadonna", 7},      {"tourist", 0},           {"kid_outing", 0}};
    // This pass finds named types that the file lacks. The loop after it goes the other way and
    // refuses types that neither map names, so file and maps have to be changed together.
    for (auto const& named : {quiet, kinds}) {
        for (auto const& k : named) {
            EXPECT_EQ(types.count(k.first), 1u) << "config/customer.xml: no type " << k.first;
        }
    }
    bool minds = false, ignores = false;
    for (auto const& t : types) {
        std::string where = "config/customer.xml type " + t.first;
        EXPECT_NE(Content(t.second->GetChild("graphicType")), "") << where;
        if (quiet.count(t.first)) {
            for (char const* off : {"interaction", "noiseRate", "noiseEffect", "loveEffect"}) {
                EXPECT_EQ(Float(Content(t.second->GetChild(off))), 0.0f)
                    << where << ": " << off;
            }
        } else {
            ASSERT_EQ(kinds.count(t.first), 1u) << where << " is not a known type";
            int kind = Int(Content(t.second->GetChild("interaction")));
            EXPECT_EQ(kind, kinds.at(t.first)) << where << ": interaction";
            if (kind != 0) {
                float rate = Float(Content(t.second->GetChild("noiseRate")));
                // A ring has to come every 3 to 15 units of the rate and reach 100 to 300 px each
                // way. Kinds with interaction 0, the tourist and the outing, are not held to this.
                EXPECT_TRUE(rate >= 3.0f && rate <= 15.0f) << where << ": noiseRate " << rate;
                for (char const* range : {"noiseRangeX", "noiseRangeY"}) {
                    float r = Float(Content(t.second->GetChild(range)));
                    EXPECT_TRUE(r >= 100.0f && r <= 300.0f) << where << ": " << range << " " << r;
                }
            }
            if (kind == 2) {
                EXPECT_GT(Float(Content(t.second->GetChild("specialChance"))), 0.0f)
                    << where << ": lovebirds that never smooch";
            }
            int effect = Int(Content(t.second->GetChild("noiseEffect")));
            // These two gather over all the guests: one type must lose by a ring and one must be
            // left cold by it, whichever they are. The quiet types do not count towards either.
            minds = minds || effect > 0;
            ignores = ignores || effect <= 0;
        }
        int overrides = 0;
        for (auto const& key : Children(t.second)) {
            std::string text = Content(key.second);
            if (integers.count(key.first)) {
                EXPECT_EQ(text.find('.'), std::string::npos)
                    << where << ": " << key.first << " is an integer";
            }
            overrides += key.first.rfind("graphicOverride", 0) == 0;
        }
        // Six is also the largest party the level files may ask for, so a type never needs more
        // figures than that.
        EXPECT_LE(overrides, 6) << where;
        EXPECT_GE(Int(Content(t.second->GetChild("numMeals"))), 1) << where;
        EXPECT_GT(Float(Content(t.second->GetChild("check_MadMS"))), 0.0f) << where;
    }
    EXPECT_TRUE(minds && ignores) << "a ring should upset some parties and not others";

    auto global = ParseAsset("config/global.xml");
    TXmlNode* g = global && global->GetChild("dataroot")
                      ? global->GetChild("dataroot")->GetChild("globals")
                      : nullptr;
    ASSERT_TRUE(g) << "config/global.xml: no \"dataroot\"/\"globals\"";
    // One value for both restaurants: the tavern's pairs two rows apart join, nothing of the
    // first restaurant's does.
    EXPECT_EQ(Content(g->GetChild("tablemergedistance")), "100");
    for (char const* key : {"podiumChargeTime", "podiumActiveTime", "podiumDelayTime",
                            "podiumMoodBoost", "entertainerTime"}) {
        EXPECT_GT(Int(Content(g->GetChild(key))), 0) << "global.xml: " << key;
    }
    EXPECT_GT(Float(Content(g->GetChild("waiterSpeed"))), 0.0f);
    EXPECT_GT(Float(Content(g->GetChild("foodReadyMS"))), 0.0f);

    auto colours = ParseAsset("customers/colors.xml");
    TXmlNode* c = colours ? colours->GetChild("colors") : nullptr;
    ASSERT_TRUE(c) << "customers/colors.xml: no \"colors\"";
    for (char const* colour : {"red", "blue", "green", "yellow", "purple", "grey", "black"}) {
        TXmlNode* entry = c->GetChild(colour);
        ASSERT_TRUE(entry) << "colors.xml: no " << colour;
        for (char const* channel : {"r", "g", "b"}) {
            float v = Float(Attr(entry, channel));
            // An empty attribute would read as 0 and pass the range, so its text is tested along
            // with the value.
            EXPECT_TRUE(Attr(entry, channel) != "" && v >= 0 && v <= 255)
                << "colors.xml: " << colour << " " << channel;
        }
    }

    auto upgrades = ParseAsset("config/endlessupgrades.xml");
    TXmlNode* u = upgrades ? upgrades->GetChild("upgrades") : nullptr;
    ASSERT_TRUE(u) << "config/endlessupgrades.xml: no \"upgrades\"";
    for (auto const& up : Children(u)) {
        auto levels = Children(up.second, "level");
        EXPECT_FALSE(levels.empty()) << "endlessupgrades.xml: " << up.first;
        for (auto const& l : levels) {
            std::string icon = Attr(l.second, "icon");
            // An upgrade's icon is a stem for three layered pictures, and the stem already carries
            // its path from the asset root: "x" needs x_a.png, x_b.png and x_c.png.
            for (char const* layer : {"_a", "_b", "_c"}) {
                EXPECT_TRUE(Exists(icon + layer + ".png"))
                    << "endlessupgrades.xml: " << up.first << " icon " << icon << layer;
            }
        }
    }
}

// Pictures: sprites at most 1024 px a side, the scene's pictures exactly the playfield.
TEST(RestaurantArt, PictureSizes) {
    for (std::string const& folder : assetcheck::kRestaurants) {
        kRestaurant = folder;
        SCOPED_TRACE(folder);
        std::vector<std::string> pictures = assetcheck::AssetFiles(".png");
        ASSERT_FALSE(pictures.empty());
        for (std::string const& name : pictures) {
            assetcheck::TPngSize size = assetcheck::PngSize(assetcheck::AssetPath(name));
            ASSERT_TRUE(size.ok) << name << " is not a PNG";
            EXPECT_TRUE(size.width >= 1 && size.width <= 1024 && size.height >= 1 &&
                        size.height <= 1024)
                << name << " is " << size.width << " x " << size.height;
        }
        for (char const* scene : {"path.png", "background.png", "mask.png"}) {
            assetcheck::TPngSize size =
                assetcheck::PngSize(assetcheck::AssetPath(kRestaurant + scene));
            // At 800 x 600 one pixel of these pictures is one pixel of the playfield. The walking
            // tests depend on it when they look up screen positions in path.png without scaling.
            EXPECT_EQ(size.width, 800) << scene;
            EXPECT_EQ(size.height, 600) << scene;
        }
        // The restaurant's art stays small.
        uintmax_t bytes = 0;
        for (auto const& entry :
             std::filesystem::recursive_directory_iterator(assetcheck::AssetPath(kRestaurant))) {
            // Folders are met on the way down and add nothing. The sum is held below 5 MiB for the
            // tutorial restaurant and below 2 MiB for the tavern.
            bytes += entry.is_regular_file() ? entry.file_size() : 0;
        }
        EXPECT_LT(bytes, (IsTutorialRestaurant(kRestaurant) ? 5u : 2u) * 1024 * 1024);
    }
}

// ---------------------------------------------------------------------------------------------
// Walking: the map, the stations' spots and each level's tables on the pathfinder's grid.

constexpr int kGridColumns = 80, kGridRows = 60, kGridSize = 10;

// The walking floor as a flat list of 80 x 60 squares, row after row, with the steps the tests
// build on it: LoadMap fills the list, Block closes squares under furniture, and Reach floods what
// is left. A test blocks squares in a copy, so that mFree remains the bare floor.
class Walking : public assetcheck::RealAssets {
protected:
    // The walking map as the pathfinder samples it: a square is free when the red channel at
    // its point is 128 or more.
    bool LoadMap() {
        unsigned char* pixels = nullptr;
        int width = 0, height = 0, side = 0, alpha = 0;
        if (!EzPngLoadImage((kRestaurant + "path.png").c_str(), &pixels, &width, &height, &side,
                            nullptr, &alpha)) {
            return false;
        }
        mWidth = width;
        mHeight = height;
        // Squares start out blocked, so any that lie beyond a picture smaller than the playfield
        // remain closed and are never read from the pixels.
        mFree.assign(kGridColumns * kGridRows, false);
        for (int i = 0; i < kGridColumns * kGridRows; ++i) {
            // The sample is the square's top left pixel. Square 85 is column 5 of row 1, so it is
            // read at (50, 10).
            int x = (i % kGridColumns) * kGridSize, y = (i / kGridColumns) * kGridSize;
            if (x < width && y < height) {
                // BGRA in memory.
                mFree[i] = pixels[(size_t(y) * side + x) * 4 + 2] >= 128;
            }
        }
        // The reader hands over a buffer that has to be given back. It is released here, once the
        // squares have been copied out.
        EzPngFreeImage(pixels);
        return true;
    }

    static int Square(TPoint p) {
        // Points off the screen give -1 and no square, so a caller has to test the result before
        // using it as an index.
        if (p.x < 0 || p.y < 0 || p.x >= 800 || p.y >= 600) {
            return -1;
        }
        // The point (205, 330) lies in row 33 and column 20, which gives 33 * 80 + 20 = 2660.
        return (p.y / kGridSize) * kGridColumns + p.x / kGridSize;
    }

    // The pathfinder's rectangle blocking, with its margin left and right.
    static void Block(std::vector<bool>& free, TRect const& r, int margin) {
        // The walk begins at the rectangle's own edge and not at the grid, and the 5 px added at
        // the far side catch the last square. With left 100, right 160 and a margin of 5, x runs
        // from 95 to 165 and closes columns 9 to 16.
        for (int y = r.top; y < r.bottom + 5; y += kGridSize) {
            for (int x = r.left - margin; x < r.right + margin + 5; x += kGridSize) {
                int square = Square(TPoint(x, y));
                // Furniture may overlap the screen's edge; the points outside are dropped, and the
                // rest of the rectangle still blocks.
                if (square >= 0) {
                    free[size_t(square)] = false;
                }
            }
        }
    }

    // Squares reachable from the start, stepping to the four neighbours.
    static std::vector<bool> Reach(std::vector<bool> const& free, int start) {
        std::vector<bool> seen(free.size(), false);
        std::queue<int> todo;
        // A start that is off the screen or blocked leaves the result false throughout, so each
        // spot is then reported as out of reach.
        if (start >= 0 && free[size_t(start)]) {
            seen[size_t(start)] = true;
            todo.push(start);
        }
        while (!todo.empty()) {
            int s = todo.front();
            todo.pop();
            int x = s % kGridColumns, y = s / kGridColumns;
            int const next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (auto const& n : next) {
                // Column and row are tested apart. On the flat index alone, a step right from
                // column 79 would come out at column 0 of the next row.
                if (n[0] < 0 || n[1] < 0 || n[0] >= kGridColumns || n[1] >= kGridRows) {
                    continue;
                }
                int i = n[1] * kGridColumns + n[0];
                if (free[size_t(i)] && !seen[size_t(i)]) {
                    // A square is marked when it is queued and not when it is taken out, so it
                    // enters the queue once, however many neighbours lead to it.
                    seen[size_t(i)] = true;
                    todo.push(i);
                }
            }
        }
        return seen;
    }

    int mWidth = 0, mHeight = 0;
    std::vector<bool> mFree;
};

// A place the walking tests want to reach. The text is more than a label: the level test cuts it
// at "'s stand" to find which station it belongs to, so that ending has to stay as it is.
struct TSpot {
    std::string what;
    TPoint point;
};

std::vector<TSpot> FixedSpots(TSetup const& setup) {
    std::vector<TSpot> spots;
    // The ticket station has to stay first, because the tests start their flood of the floor from
    // spots[0].
    spots.push_back({"ticket station's stand", setup.Stand(setup.Item("ticketstation"))});
    spots.push_back({"dish cart's stand", setup.Stand(setup.Item("dishcart"))});
    int n = 0;
    for (auto const& f : Children(setup.root, "foodstation")) {
        // Food stations share one element name, so they are numbered for the messages. The space
        // in "food station 1" also keeps the level test from taking them for a station that a
        // layout can switch off.
        spots.push_back(
            {"food station " + std::to_string(++n) + "'s stand", setup.Stand(f.second)});
    }
    spots.push_back({"queue head", setup.Location("queue")});
    spots.push_back({"yoz1", setup.Location("yoz1")});
    spots.push_back({"yoz2", setup.Location("yoz2")});
    // Every other station's standing spot, the optional ones too.
    for (auto const& child : Children(setup.root)) {
        // The three stations left out here were added above. For the rest the element's own name
        // goes into the text, since the level test derives the layout's flag from it.
        if (Attr(child.second, "standx") != "" && child.first != "foodstation" &&
            child.first != "ticketstation" && child.first != "dishcart") {
            spots.push_back({child.first + "'s stand", setup.Stand(child.second)});
        }
    }
    return spots;
}

// The places of the waiting line, from its head: one for every party it holds.
std::vector<TPoint> LinePlaces(TSetup const& setup) {
    TXmlNode* q = setup.Item("queue");
    std::vector<TPoint> places;
    for (int k = 0; k < Int(Attr(q, "max_limit")); ++k) {
        // The spacing is multiplied out before the sum is cut to whole pixels, so fractions do not
        // build up: from x = 100 with a spacing of -12.5 the next places are at 87 and 75.
        places.emplace_back(int(Float(Attr(q, "x")) + k * Float(Attr(q, "xspacing"))),
                            int(Float(Attr(q, "y")) + k * Float(Attr(q, "yspacing"))));
    }
    return places;
}

// Once TRestaurantSettings and TPathfinder exist, the map comes from GetPathInfo and the
// blocking from the pathfinder's own SetTables.
TEST_F(Walking, SpotsLieOnTheWalkingMapAndReachEachOther) {
    for (std::string const& folder : assetcheck::kRestaurants) {
        kRestaurant = folder;
        SCOPED_TRACE(folder);
        ASSERT_TRUE(LoadMap()) << kRestaurant << "path.png cannot be read with the image reader";
        EXPECT_EQ(mWidth, 800);
        EXPECT_EQ(mHeight, 600);
        TSetup setup;
        ASSERT_TRUE(setup.root);
        std::vector<TSpot> spots = FixedSpots(setup);
        for (TSpot const& s : spots) {
            int square = Square(s.point);
            // This has to be fatal: the squares of the same spots are used as indexes further
            // down, and -1 would lie far outside the list.
            ASSERT_GE(square, 0) << s.what << " is off the screen";
            EXPECT_TRUE(mFree[size_t(square)]) << s.what << " at (" << s.point.x << ", "
                                               << s.point.y << ") is blocked in path.png";
        }
        // One flood is enough to show that the spots reach each other. Steps go both ways, so two
        // spots that are reached from the first are also joined to one another.
        std::vector<bool> reach = Reach(mFree, Square(spots[0].point));
        for (TSpot const& s : spots) {
            EXPECT_TRUE(reach[size_t(Square(s.point))]) << s.what << " cannot be reached";
        }
        // The waiting line: every place on the floor; the party behind hides at most half of
        // the one ahead (a customer's cell is 96 x 128); the line's own rectangle, which blocks
        // walking, cuts no spot off.
        std::vector<TPoint> places = LinePlaces(setup);
        TRect line(places[0].x, places[0].y, places[0].x, places[0].y);
        for (size_t k = 0; k < places.size(); ++k) {
            int square = Square(places[k]);
            ASSERT_GE(square, 0) << "line place " << k << " is off the screen";
            EXPECT_TRUE(mFree[size_t(square)] && reach[size_t(square)])
                << "line place " << k << " at (" << places[k].x << ", " << places[k].y
                << ") is not on the walkable floor";
            // Each place enters as a rectangle of one pixel, so the result spans the places'
            // points from the head to the tail and not the full size of the customers standing
            // there.
            line.Union(line, TRect(places[k].x, places[k].y, places[k].x + 1, places[k].y + 1));
            if (k > 0) {
                int dx = std::abs(places[k].x - places[k - 1].x);
                int dy = std::abs(places[k].y - places[k - 1].y);
                // Two cells shifted by (50, 20) share 46 * 108 = 4968 px, and twice that is within
                // 12288. A shift of (30, 20) shares 7128 and fails. The maxima stop two negative
                // sides from multiplying into a positive area.
                int overlap = std::max(0, 96 - dx) * std::max(0, 128 - dy);
                EXPECT_LE(overlap * 2, 96 * 128) << "line place " << k << " hides the one ahead";
            }
        }
        std::vector<bool> free = mFree;
        Block(free, line, 5);
        reach = Reach(free, Square(spots[0].point));
        for (TSpot const& s : spots) {
            // The head of the line lies inside the rectangle just blocked, so it cannot be reached
            // any more and is left out. All other spots have to be.
            if (s.what != "queue head") {
                EXPECT_TRUE(reach[size_t(Square(s.point))]) << s.what << " is cut off by the line";
            }
        }
    }
}

// Each level's tables stand on the floor as the table builds them: placed at their cell,
// moved up until the info frame's top lies on the grid, blocked by the info frame and the
// chairs; the spots and a square before every table stay reachable.
TEST_F(Walking, EveryLevelLeavesTheSpotsAndTablesReachable) {
    for (std::string const& folder : assetcheck::kRestaurants) {
        kRestaurant = folder;
        SCOPED_TRACE(folder);
        ASSERT_TRUE(LoadMap());
        TSetup setup;
        std::vector<TSpot> spots = FixedSpots(setup);
        TAnimatedTexture chair(str((kRestaurant + "chairs/chairinfo.anm").c_str()));
        ASSERT_TRUE(chair.ParseAnimation("chair1_base", "")) << "chairs/chairinfo.anm";
        // The box is relative to the chair's own point, so one box serves for every chair once a
        // seat's position is added to it.
        TRect chairBox = chair.GetAnimationBoundingBox();

        std::vector<std::string> files = LevelFiles();
        files.push_back(kRestaurant + "levels/expertlevel.xml");
        // Every layout by the name of its file (and its shift and stage in endless play).
        std::vector<std::unique_ptr<TXmlNode>> docs;
        std::vector<std::pair<std::string, TXmlNode*>> layouts;
        for (std::string const& name : files) {
            docs.push_back(ParseAsset(name));
            ASSERT_TRUE(docs.back() && docs.back()->GetChild("dataroot")) << name;
            layouts.emplace_back(name, docs.back()->GetChild("dataroot")->GetChild("career")->GetChild(
                                           "xmllayout"));
        }
        docs.push_back(ParseAsset(kRestaurant + "levels/endless.xml"));
        ASSERT_TRUE(docs.back() && docs.back()->GetChild("dataroot"));
        for (auto const& shift : Children(docs.back()->GetChild("dataroot"))) {
            layouts.emplace_back("endless.xml " + shift.first, shift.second->GetChild("xmllayout"));
            // The bigger stages of endless play, where the restaurant has them.
            for (char const* stage : {"xmllayout1", "xmllayout2"}) {
                // The bigger stages are optional, so a missing one is no failure; those that exist
                // go through the same checks as the first layout.
                if (TXmlNode* more = shift.second->GetChild(stage)) {
                    layouts.emplace_back("endless.xml " + shift.first + " " + stage, more);
                }
            }
        }
        for (auto const& [name, layout] : layouts) {
            ASSERT_TRUE(layout) << name << ": no layout";
            // Each layout starts from the bare floor again, so that the tables of one do not block
            // the way in the next.
            std::vector<bool> free = mFree;
            std::vector<TSpot> fronts;
            int number = 0;
            for (auto const& t : Children(layout, "table")) {
                int seats = Int(Attr(t.second, "numSeats"));
                std::string info = kRestaurant + "tables/" + std::to_string(seats) + "topinfo.anm";
                TAnimatedTexture art(str(info.c_str()));
                ASSERT_TRUE(art.ParseAnimation("", "")) << info;
                int row = Int(Attr(t.second, "row")), column = Int(Attr(t.second, "column"));
                // The cell is turned into pixels and cut to whole ones: column 10 of 23 gives x =
                // 347 and row 5 of 16 gives y = 187.
                TPoint at(int(float(column) / 23 * 800), int(float(row) / 16 * 600));
                TRect frame = art.GetBoundingBox(0);
                // With at.y = 187 and a frame top of -30 the edge lies at 157, and seven steps
                // bring it to 150, leaving at.y = 180. At most nine steps are needed.
                while ((at.y + frame.top) % kGridSize != 0) {
                    at.y -= 1;
                }
                TRect box(frame.left + at.x, frame.top + at.y, frame.right + at.x,
                          frame.bottom + at.y);
                for (int k = 1; k <= seats; ++k) {
                    int ax = 0, ay = 0;
                    ASSERT_TRUE(art.GetAnchorPoint(0, str::getFormatted("chair%d", k), &ax, &ay))
                        << info << ": chair" << k;
                    // A chair's anchor is relative to the table, and the chair's box is relative
                    // to that anchor, so the three are added to get its place on the screen.
                    TRect c(chairBox.left + at.x + ax, chairBox.top + at.y + ay,
                            chairBox.right + at.x + ax, chairBox.bottom + at.y + ay);
                    box.Union(box, c);
                }
                // The chairs widen the box to the sides and downwards only. Its top returns to the
                // info frame, which lies on the grid, and its bottom is raised by 20 px, so the
                // backs above and the lowest strip do not block.
                box.top = frame.top + at.y;
                box.bottom -= 20;
                EXPECT_TRUE(box.left >= 0 && box.right <= 800 && box.top >= 0 && box.bottom <= 600)
                    << name << ": table " << number << " reaches off the screen";
                Block(free, box, 5);
                // The top is a multiple of ten, so ten pixels above it is the next row of squares,
                // which this table's own blocking leaves open. Another table or a wall can still
                // close it or cut it off.
                fronts.push_back({"the square before table " + std::to_string(number),
                                  TPoint(box.left + (box.right - box.left) / 2, box.top - 10)});
                ++number;
            }
            for (auto const& b : Children(layout, "bar")) {
                // The bar's counter and its stools, from its cell.
                std::string file = kRestaurant + "furniture/bar.anm";
                TAnimatedTexture art(str(file.c_str()));
                ASSERT_TRUE(art.ParseAnimation("", "")) << file;
                TAnimatedTexture stool(str("furniture/barstools/green.anm"));
                ASSERT_TRUE(stool.ParseAnimation("green_base", "")) << "barstools/green.anm";
                TRect stoolBox = stool.GetAnimationBoundingBox();
                // The bar is placed from its cell like a table, but it is not moved up to the grid
                // afterwards, and its box keeps the full height of counter and stools.
                TPoint at(int(float(Int(Attr(b.second, "column"))) / 23 * 800),
                          int(float(Int(Attr(b.second, "row"))) / 16 * 600));
                TRect frame = art.GetBoundingBox(0);
                TRect box(frame.left + at.x, frame.top + at.y, frame.right + at.x,
                          frame.bottom + at.y);
                for (int k = 1; k <= 8; ++k) {
                    int ax = 0, ay = 0;
                    ASSERT_TRUE(art.GetAnchorPoint(0, str::getFormatted("chair%d", k), &ax, &ay));
                    box.Union(box, TRect(stoolBox.left + at.x + ax, stoolBox.top + at.y + ay,
                                         stoolBox.right + at.x + ax, stoolBox.bottom + at.y + ay));
                }
                EXPECT_TRUE(box.left >= 0 && box.right <= 800 && box.top >= 0 && box.bottom <= 600)
                    << name << ": the bar reaches off the screen";
                Block(free, box, 5);
                // Blocking reaches less than 10 px past the box on the right, so a point 35 px
                // away stands clear of the bar itself, at the middle of its height.
                fronts.push_back(
                    {"the bar's stand", TPoint(box.right + 35, (box.top + box.bottom) / 2)});
            }
            std::vector<bool> reach = Reach(free, Square(spots[0].point));
            for (TSpot const& s : spots) {
                // An optional station the layout leaves off has no stand to reach: the bigger
                // endless layouts put tables where the first restaurant's dessert and snack
                // stations would stand.
                std::string item = s.what.substr(0, s.what.find("'s stand"));
                // The setup writes "dessertstation" where the layout's flag is "dessertStation",
                // so the last seven letters are exchanged before the flag is read. A spot is
                // skipped on an explicit "0" alone: the ticket station and others without a flag
                // among the layout's attributes are still checked.
                if (item.size() > 7 && item.compare(item.size() - 7, 7, "station") == 0 &&
                    Attr(layout, (item.substr(0, item.size() - 7) + "Station").c_str()) == "0") {
                    continue;
                }
                EXPECT_TRUE(reach[size_t(Square(s.point))])
                    << name << ": " << s.what << " is cut off by the tables";
            }
            for (TSpot const& s : fronts) {
                int square = Square(s.point);
                // The square before a table may be off the screen, for one placed at the very top.
                // That gives -1, which counts as out of reach and is tested before the lookup.
                EXPECT_TRUE(square >= 0 && reach[size_t(square)])
                    << name << ": " << s.what << " cannot be reached";
            }
        }
    }
}

// Where a table of an XML layout stands: its cell's point, moved up until its info frame's
// top lies on the walking grid.
TPoint TablePlace(TAnimatedTexture& info, int row, int column) {
    // This is the same placement as in the test above, and the two have to agree. The info
    // animation must be parsed before it comes here, because its first frame's box decides how far
    // the table moves up.
    TPoint at(int(float(column) / 23 * 800), int(float(row) / 16 * 600));
    TRect frame = info.GetBoundingBox(0);
    while ((at.y + frame.top) % kGridSize != 0) {
        at.y -= 1;
    }
    return at;
}

// Tables join when two small ones stand at one x less than "tablemergedistance" apart: none
// of the first restaurant's do, the tavern's last level has its two pairs, and each pair's
// distance is the joined art's "table" anchor, where it draws the lower partner.
TEST_F(Walking, OnlyTheTavernsPairTablesJoin) {
    auto global = ParseAsset("config/global.xml");
    int merge = Int(Content(global->GetChild("dataroot")->GetChild("globals")->GetChild(
        "tablemergedistance")));
    for (std::string const& folder : assetcheck::kRestaurants) {
        kRestaurant = folder;
        SCOPED_TRACE(folder);
        TAnimatedTexture joined(str((kRestaurant + "tables/2_2top.anm").c_str()));
        ASSERT_TRUE(joined.ParseAnimation("table1_2top", ""));
        int ox = 0, oy = 0;
        // A missing anchor is not a failure yet. It matters only once a pair is found, and the
        // check there asks for it.
        bool anchored = joined.GetAnchorPoint(0, "table", &ox, &oy);
        std::vector<std::string> files = LevelFiles();
        files.push_back(kRestaurant + "levels/expertlevel.xml");
        for (std::string const& name : files) {
            auto doc = ParseAsset(name);
            TXmlNode* layout = doc->GetChild("dataroot")->GetChild("career")->GetChild("xmllayout");
            std::vector<std::pair<int, TPoint>> small;
            for (auto const& t : Children(layout, "table")) {
                int seats = Int(Attr(t.second, "numSeats"));
                std::string info = kRestaurant + "tables/" + std::to_string(seats) + "topinfo.anm";
                TAnimatedTexture art(str(info.c_str()));
                ASSERT_TRUE(art.ParseAnimation("", "")) << info;
                // Tables of two and four seats count as small. Those of six never join and are
                // left out of the pairing.
                if (seats < 5) {
                    small.push_back({seats, TablePlace(art, Int(Attr(t.second, "row")),
                                                       Int(Attr(t.second, "column")))});
                }
            }
            int pairs = 0;
            for (size_t i = 0; i < small.size(); ++i) {
                // The second index starts behind the first, so each pair is looked at once and no
                // table is paired with itself.
                for (size_t j = i + 1; j < small.size(); ++j) {
                    TPoint a = small[i].second, b = small[j].second;
                    // Equal x means the same column. Two rows are 75 px, which the move to the
                    // grid turns into 70 or 80 for like tables, below the limit of 100. Three rows
                    // come to 110 or 120 and stay apart.
                    if (a.x == b.x && std::abs(a.y - b.y) < merge) {
                        ++pairs;
                        EXPECT_TRUE(small[i].first == 2 && small[j].first == 2) << name;
                        // The joined picture draws its lower half at the anchor, so the anchor has
                        // to be straight below and exactly as far down as the second table stood,
                        // or that half would jump when the two join.
                        EXPECT_TRUE(anchored && ox == 0 && oy == std::abs(a.y - b.y))
                            << name << ": the pair stands " << std::abs(a.y - b.y)
                            << " px apart, the joined art draws it " << oy << " apart";
                    }
                }
            }
            bool last = name == kRestaurant + "levels/level_010.xml";
            // The condition covers both halves of the rule: two pairs in the tavern's tenth level
            // and none in any other file, the expert level included.
            EXPECT_EQ(pairs, !IsTutorialRestaurant(kRestaurant) && last ? 2 : 0)
                << name << ": tables that join";
        }
    }
}

// Each chair's flag, in both facings of the chair, lies over that chair and over no other
// chair of its table; the spill, drawn before the table above its middle, shows at least
// half of its last frame past the table top of a two- and a four-seat table.
TEST_F(Walking, FlagsMarkTheirOwnChairAndSpillsShowPastTheTable) {
    for (std::string const& folder : assetcheck::kRestaurants) {
        kRestaurant = folder;
        SCOPED_TRACE(folder);
        TAnimatedTexture chair(str((kRestaurant + "chairs/chairinfo.anm").c_str()));
        ASSERT_TRUE(chair.ParseAnimation("chair1_base", ""));
        TRect box = chair.GetAnimationBoundingBox();
        int fx = 0, fy = 0;
        // The flag's position is relative to the chair's point, like the box above, so both can be
        // moved to a seat by adding its anchor.
        ASSERT_TRUE(chair.GetAnchorPoint(0, "flag", &fx, &fy));
        std::vector<std::string> tables = {"2topinfo", "4topinfo", "6topinfo", "2_4top",
                                           "4_2top", "4_4top"};
        if (!IsTutorialRestaurant(kRestaurant)) {
            tables.push_back("2_2top");
        }
        for (std::string const& table : tables) {
            TAnimatedTexture info(str((kRestaurant + "tables/" + table + ".anm").c_str()));
            // An underscore in the name marks the art of joined tables, which is parsed with an
            // image name, while the info animations of single tables are parsed without one.
            ASSERT_TRUE(
                info.ParseAnimation(table.find('_') != std::string::npos ? "table1_2top" : "", ""))
                << table;
            std::vector<TPoint> seats;
            int ax = 0, ay = 0;
            // The seats are counted by asking for chair1, chair2 and so on until one is missing. A
            // gap in the numbers would hide the chairs behind it; the check that follows asks for
            // two at least.
            for (int k = 1; info.GetAnchorPoint(0, str::getFormatted("chair%d", k), &ax, &ay);
                 ++k) {
                seats.emplace_back(ax, ay);
            }
            ASSERT_GE(seats.size(), 2u) << table;
            auto inside = [&](TPoint p, TPoint seat) {
                // The right and bottom edges are outside, so where two boxes merely touch, a point
                // on the border belongs to one chair and not to both.
                return p.x >= seat.x + box.left && p.x < seat.x + box.right &&
                       p.y >= seat.y + box.top && p.y < seat.y + box.bottom;
            };
            for (size_t k = 0; k < seats.size(); ++k) {
                for (int facing : {1, -1}) {
                    // Turning a chair round mirrors the flag's x about the seat and leaves its
                    // height: with fx = 10 it is tried 10 px to the right and then 10 px to the
                    // left.
                    TPoint flag(seats[k].x + facing * fx, seats[k].y + fy);
                    EXPECT_TRUE(inside(flag, seats[k]))
                        << table << ": chair" << k + 1 << "'s flag is off its chair";
                    for (size_t other = 0; other < seats.size(); ++other) {
                        EXPECT_TRUE(other == k || !inside(flag, seats[other]))
                            << table << ": chair" << k + 1 << "'s flag lies over chair"
                            << other + 1;
                    }
                }
            }
        }
        // The spill's last frame against the table top's opaque pixels.
        TAnimatedTexture spill(str("furniture/spill.anm"));
        ASSERT_TRUE(spill.ParseAnimation("", ""));
        int last = spill.GetNumFrames() - 1;
        // Two rectangles describe one frame: where its pixels lie on the sheet, and where they are
        // drawn relative to the spill's own point. The loop below needs both.
        TRect sheetRect = spill.GetFrameRect(last);
        TRect spillBox = spill.GetBoundingBox(last);
        assetcheck::TAlphaMap puddle = assetcheck::LoadAlpha("furniture/spill.png");
        ASSERT_GT(puddle.width, 0);
        for (int seats : {2, 4}) {
            std::string name = kRestaurant + "tables/" + std::to_string(seats) + "topinfo.anm";
            TAnimatedTexture info(str(name.c_str()));
            ASSERT_TRUE(info.ParseAnimation("", ""));
            TRect tableBox = info.GetBoundingBox(0);
            int sx = 0, sy = 0;
            ASSERT_TRUE(info.GetAnchorPoint(0, "shadow", &sx, &sy));
            assetcheck::TAlphaMap top = assetcheck::LoadAlpha(
                kRestaurant + "tables/table1_" + std::to_string(seats) + "top.png");
            ASSERT_GT(top.width, 0);
            int shown = 0, all = 0;
            for (int y = sheetRect.top; y < sheetRect.bottom; ++y) {
                for (int x = sheetRect.left; x < sheetRect.right; ++x) {
                    // Pixels less than half opaque do not count as part of the puddle, so its soft
                    // rim changes neither total. The table top is judged by the same limit below.
                    if (puddle.At(x, y) < 128) {
                        continue;
                    }
                    ++all;
                    // Relative to the table's place: the spill point 20 px above the shadow's.
                    int px = sx + spillBox.left + (x - sheetRect.left);
                    int py = sy - 20 + spillBox.top + (y - sheetRect.top);
                    // Subtracting the info frame's corner turns the position into a pixel of the
                    // table's picture. The comparison adds 1 where the table is not opaque there
                    // and the spill shows.
                    shown += top.At(px - tableBox.left, py - tableBox.top) < 128;
                }
            }
            // Without this an empty last frame would pass, since none of no pixels is still at
            // least half.
            ASSERT_GT(all, 0);
            // Doubling keeps the test in whole numbers: of 101 puddle pixels 51 have to show,
            // because 50 give only 100.
            EXPECT_GE(shown * 2, all) << seats << "-seat table: " << shown << " of " << all
                                      << " pixels of the spill show";
        }
    }
}

}  // namespace
