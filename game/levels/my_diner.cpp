/*
 * Builds the player's own diner from the choices stored in the settings. Each choice passes
 * through ValidateMyDinerChoice, which may replace it with a default, and SetupChoice then turns
 * it into the background texture, the counter sprite or an ambient overlay. The layout comes from
 * GetPlayedLayout, which can differ from the stored one when the catalogue has no restaurant for
 * it; the default counter and its mirroring follow the played layout. Initialize sets up the
 * choices first and tells the overlays last whether the layout is flipped.
 */
#include "levels/my_diner.h"

#include "base/debug.h"
#include "files/file.h"
#include "files/xml_node.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/texture.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "levels/static_overlay.h"
#include "profile/settings.h"

// Indexed by the option value, so the order of the entries must match eMyDinerOptions.
char const* const TMyDiner::kMyDinerDefaults[TMyDiner::kNumMyDinerOptions] = {
    "downloads/_default/mydiner/floor_default/cobblestone-gray/item",
    "downloads/_default/mydiner/scenery_default/clouds/item",
    "downloads/_default/mydiner/path_default/3litglasscubes/item",
    "downloads/_default/mydiner/wall_arched/archedwall-basicwall_blue/item",
    "downloads/_default/mydiner/decor_left_default/banjos_9/item",
    "downloads/_default/mydiner/decor_center_default/archedglass_10/item",
    "downloads/_default/mydiner/decor_right_default/acousticguitars_11/item",
    "downloads/_default/mydiner/counters_walnut/layout_1/item",
    "downloads/_default/restaurants/zoo/furniture/drinkstation",
    "downloads/_default/restaurants/zoo/furniture/dessert_shelf",
    "downloads/_default/restaurants/zoo/furniture/snackstation",
    "food/entre/kebabs",
    "downloads/_default/restaurants/zoo/audio/music",
    "downloads/_default/mydiner/seating_12/12",
};

// Indexed by the played layout, from 0 to kNumLayouts - 1.
char const* const TMyDiner::kMyDinerCounterDefaults[TMyDiner::kNumLayouts] = {
    "downloads/_default/mydiner/counters_walnut/layout_1/item",
    "downloads/_default/mydiner/counters_walnut/layout_1/item",
    "downloads/_default/mydiner/counters_walnut/layout_4/item",
    "downloads/_default/mydiner/counters_walnut/layout_4/item",
    "downloads/_default/mydiner/counters_walnut/layout_5/item",
};

namespace {

char const* const kDefaultEntre = "food/entre/kebabs";
char const* const kUpgradesFolder = "/upgrades/";
// A waiting line right of this x means the layout is the mirrored one.
float const kFlipLine = 400.0f;
float const kFloorWidth = 800.0f;

// The stored and played layouts last reported, so that a diner load reports a difference
// once; -1 when nothing was reported since the last load.
int sReportedStored = -1;
int sReportedPlayed = -1;

// Choices are usually stored without an extension, so the bare path is tried first and then the
// two image extensions.
bool sDinerTextureExists(str path) {
    return TFile::Exists(path) || TFile::Exists(path + ".jpg") || TFile::Exists(path + ".png");
}

int StoredLayout() { return gSettings ? gSettings->GetMyDinerLayout() : 0; }

bool CatalogueHasLayout(int layout) {
    return TRestaurantInfo::GetInstance()->GetRestaurantFolderWithLayout(layout).length() > 0;
}

// The counter default of the played layout; a layout past the table takes the first entry.
str CounterDefault() {
    int layout = TMyDiner::GetPlayedLayout();
    if (layout < 0 || layout >= TMyDiner::kNumLayouts) {
        layout = 0;
    }
    return TMyDiner::kMyDinerCounterDefaults[layout];
}

// Layouts 1 and 2 draw the counter mirrored.
bool CounterMirrored() {
    int layout = TMyDiner::GetPlayedLayout();
    return layout == 1 || layout == 2;
}

// Looks for ".anm" anywhere in the path, not just at its end; find gives a negative result when it
// is absent.
bool HasAnimation(str const& choice) { return choice.find(str(".anm")) >= 0; }

}  // namespace

TMyDiner::TMyDiner() {
    for (TStaticOverlay*& overlay : mChoiceOverlays) {
        overlay = nullptr;
    }
}

// The ambient list destroys the choice overlays.
TMyDiner::~TMyDiner() {}

int TMyDiner::GetChairUpgrade() { return gSettings ? gSettings->GetMyDinerSeatLevel() : 0; }

// Prefers the stored layout, then its twin, then the tutorial restaurant's layout, and takes 0 if
// that restaurant is not found. The answer is worked out anew on each call and the stored setting
// is left alone.
int TMyDiner::GetPlayedLayout() {
    int stored = StoredLayout();
    int played = stored;
    if (!CatalogueHasLayout(stored)) {
        // 0 and 1 share a counter, and so do 2 and 3.
        int twin = -1;
        // Flipping the lowest bit pairs 0 with 1 and 2 with 3. Any other layout, such as 4, has no
        // twin and goes straight to the tutorial's.
        if (stored >= 0 && stored <= 3) {
            twin = stored ^ 1;
        }
        if (twin >= 0 && CatalogueHasLayout(twin)) {
            played = twin;
        } else {
            TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
            TRestaurantSetup* tutorial =
                catalogue->GetRestaurant(catalogue->GetTutorialRestaurantName());
            played = tutorial ? tutorial->mLayout : 0;
        }
    }
    // This runs several times during one load, so a pair of layouts that was just reported is not
    // written again.
    if (played != stored && (stored != sReportedStored || played != sReportedPlayed)) {
        sReportedStored = stored;
        sReportedPlayed = played;
        WriteDbg("The diner's layout %d has no restaurant in the catalogue: it is played in "
                 "layout %d",
                 stored, played);
    }
    return played;
}

str TMyDiner::GetPlayedLayoutFolder() {
    return TRestaurantInfo::GetInstance()->GetRestaurantFolderWithLayout(GetPlayedLayout());
}

// Checks one file that stands for the whole choice: the texture itself for floor, scenery, wall
// and counter, the "_a" picture for stations, the first frame for an entre and one table for
// seating. Options not listed come back unchecked.
str TMyDiner::ValidateMyDinerChoice(int option, str choice) {
    switch (option) {
    case kFloor:
    case kScenery:
    case kWall:
        return sDinerTextureExists(choice) ? choice : str(kMyDinerDefaults[option]);
    case kCounter:
        return sDinerTextureExists(choice) ? choice : CounterDefault();
    case kDrinkStation:
    case kDessertShelf:
    case kSnackStation:
        return sDinerTextureExists(choice + "_a") ? choice : str(kMyDinerDefaults[option]);
    case kEntre:
        return sDinerTextureExists(choice + "/frame1") ? choice : str(kDefaultEntre);
    case kSeating:
        return sDinerTextureExists(choice + "/tables/table1_2top") ? choice
                                                                   : str(kMyDinerDefaults[option]);
    default:
        return choice;
    }
}

int TMyDiner::TriggerMyDinerAssetRequests() { return 0; }

void TMyDiner::Initialize() {
    // A new load reports a layout difference again.
    sReportedStored = -1;
    sReportedPlayed = -1;
    TRestaurant::Initialize();
    static eMyDinerOptions const kOrder[] = {kFloor,      kScenery, kDecorLeft, kDecorCenter,
                                             kDecorRight, kPath,    kWall,      kCounter};
    for (eMyDinerOptions option : kOrder) {
        // A diner without a counter choice gets the counter made for its layout.
        str fallback = option == kCounter ? CounterDefault() : str(kMyDinerDefaults[option]);
        // The fallback covers a missing setting; SetupChoice still validates the result, which
        // covers a stored choice whose files are gone.
        str choice = gSettings ? gSettings->GetMyDinerChoice(option, fallback) : fallback;
        SetupChoice(option, choice);
    }
    // Has to follow the loop, since it marks just the overlays that exist by then.
    SetupForLayout();
}

// Can also replace a single choice after the load: an overlay already held for the option is
// removed and the new one takes its place. The floor and the music have their own members and
// return early.
void TMyDiner::SetupChoice(eMyDinerOptions option, str choice) {
    choice = ValidateMyDinerChoice(option, choice);
    if (option == kFloor) {
        mBackground = TTexture::Get(choice, 0);
        if (!mBackground) {
            WriteDbg("The diner's floor %s does not load", choice.c_str());
        }
        return;
    }
    if (option == kMusic) {
        mMusic.Initialize();
        return;
    }
    // The remaining overlay options must lie between kScenery and kCounter in the enum;
    // RefillAmbients and SetupForLayout walk the same range.
    if (option < kScenery || option > kCounter) {
        return;
    }

    TStaticOverlay* overlay = nullptr;
    int upgrades = choice.find(str(kUpgradesFolder));
    if (upgrades >= 0) {
        // Keeps the path through "/upgrades/": "a/upgrades/lamp" gives "a/upgrades/upgrades.xml"
        // as the document and "lamp" as the overlay's name.
        str folder = choice.substr(0, upgrades + int(str(kUpgradesFolder).length()));
        boost::shared_ptr<TXmlNode> document(new TXmlNode());
        str file = folder + "upgrades.xml";
        if (TFile::Exists(file)) {
            document->ParseFile(file.c_str());
        } else {
            WriteDbg("The diner's upgrade document %s is missing: %s is placed at (0, 0)",
                     file.c_str(), choice.c_str());
        }
        str name = choice.substr(choice.find('/', str::kBackwards) + 1);
        overlay = new TStaticOverlay(2, name, choice, document.get(), "");
        // The refresh task keeps the document: it lives as long as the overlay.
        overlay->mDocument = document;
    } else {
        if (!HasAnimation(choice)) {
            choice += ".anm";
        }
        str mask;
        if (option == kScenery) {
            // The scenery is masked by the wall in front of it, so the wall is validated here too
            // and the mask belongs to the wall really shown.
            str wall = ValidateMyDinerChoice(
                kWall, gSettings ? gSettings->GetMyDinerChoice(kWall, kMyDinerDefaults[kWall])
                                 : str(kMyDinerDefaults[kWall]));
            int slash = wall.find('/', str::kBackwards);
            str folder = slash >= 0 ? wall.substr(0, slash) : str("");
            str tail = slash >= 0 ? wall.substr(slash) : "/" + wall;
            // The mask sits in an "m" folder beside the wall: "x/arch/item" gives
            // "x/arch/m/item.png", and an ".anm" ending is exchanged for ".png".
            mask = folder + "/m" + tail;
            if (HasAnimation(mask)) {
                mask.replace(".anm", ".png");
            } else {
                mask += ".png";
            }
        }
        overlay = new TStaticOverlay(2, choice, choice, nullptr, mask);
    }

    if (option == kCounter) {
        mCounter = TAnimatedSprite::Create(0);
        boost::shared_ptr<TTexture> texture;
        if (HasAnimation(choice)) {
            texture = TAnimatedTexture::Get(choice, "", "");
        } else {
            texture = TTexture::Get(choice, 0);
        }
        if (!texture) {
            WriteDbg("The diner's counter %s does not load", choice.c_str());
        }
        mCounter->SetTexture(texture);
        // The counter is drawn by its own sprite. The overlay serves just to read the position of
        // frame 0 and is deleted below, so it never reaches mChoiceOverlays.
        mCounterPosition = overlay->GetFrameLocation(0);
        mCounterMirrored = CounterMirrored();
        if (mCounterMirrored) {
            float width = texture ? float(texture->GetWidth()) : 0.0f;
            // Mirrors the left edge within the floor width: x 100 and a width of 200 give 800 -
            // 100 - 200 = 500. A texture that did not load counts as width 0.
            mCounterPosition.x = kFloorWidth - mCounterPosition.x - width;
        }
        delete overlay;
        return;
    }

    // The path art is drawn for the unflipped layout and the side decor for the flipped one, so
    // they mirror in opposite cases.
    if (option == kPath) {
        overlay->mMirrorWhenFlipped = true;
    } else if (option == kDecorLeft || option == kDecorRight) {
        overlay->mMirrorWhenNotFlipped = true;
    }
    // The layout has not changed: the new overlay is mirrored as the old one was.
    TStaticOverlay*& held = mChoiceOverlays[option];
    if (held) {
        overlay->mLayoutFlipped = held->mLayoutFlipped;
        // Taken off the ambient list before the delete, so that the list does not hold a pointer
        // to a destroyed overlay.
        mAmbientOverlays.remove(held);
        delete held;
    }
    held = overlay;
    RefillAmbients();
}

// Rebuilds the list in option order, so a replaced choice returns to its own place instead of the
// end. Empty slots are skipped.
void TMyDiner::RefillAmbients() {
    mAmbientOverlays.clear();
    for (int i = kScenery; i <= kCounter; ++i) {
        if (mChoiceOverlays[i]) {
            mAmbientOverlays.push_back(mChoiceOverlays[i]);
        }
    }
}

void TMyDiner::SetupForLayout() {
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    // The first queue location tells the side: an x of exactly 400 still counts as not flipped.
    bool flipped = settings->GetLocation(TRestaurantSettings::kQueue, 0).x > kFlipLine;
    for (int i = kScenery; i <= kCounter; ++i) {
        if (mChoiceOverlays[i]) {
            mChoiceOverlays[i]->mLayoutFlipped = flipped;
        }
    }
}
