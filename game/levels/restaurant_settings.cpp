/*
 * Answers questions about the current restaurant from its parsed "setup.xml" and from a byte map
 * made out of "path.png". InitializeRestaurantSettings chooses the file, and LoadSettings fills
 * the document and then the map. The getters search the document afresh on each call through
 * Element, ItemElement or Attribute, so an absent element leads to a default instead of a failure.
 * For the player's own diner several getters turn to the profile's diner choices or the played
 * layout's folder instead.
 */
#include "levels/restaurant_settings.h"

#include "base/color.h"
#include "base/debug.h"
#include "files/file.h"
#include "graphics/texture.h"
#include "levels/my_diner.h"
#include "levels/restaurant_info.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

TRestaurantSettings* TRestaurantSettings::sInstance = nullptr;

namespace {

char const* const kDefaultCustomerOutfit = "customers/default";

// Indexed by ELocationSettings, so the order must follow the enum: entry 2, "drinkstation",
// belongs to kDrinkStation. An item added to the enum needs its name at the same place here.
char const* const kItemNames[TRestaurantSettings::kNumLocationSettings] = {
    "dessertstation", "dishcart",        "drinkstation",     "podium",
    "radio",          "stereo",          "entertainer",      "entertainerprop",
    "snackstation",   "ticketstation",   "foodstation",      "dirtydishes",
    "closedsign",     "queue",           "highchair",        "mop",
    "mopbucket",      "yoz1",            "yoz2",             "helperstation",
    "flowerstation",  "bench",           "bar",              "fireplacestation",
    "fireplacelogpile", "phonestation",  "phonestationdialog", "simplestation",
};

// The profile's numbers of the diner choices read here.
enum {
    // The numbers also index TMyDiner::kMyDinerDefaults, so a wrong one would fetch another
    // choice's default as well.
    kChoiceDrinkStation = 8,
    kChoiceDessertShelf = 9,
    kChoiceSnackStation = 10,
    kChoiceEntre = 11,
    kChoiceMusic = 12,
    kChoiceSeating = 13,
};

bool IsOwnDiner() {
    return gSettings && gSettings->GetCurrentRestaurantName() == TSettings::kMyDinerName;
}

str RestaurantFolder() { return gSettings ? gSettings->GetCurrentRestaurantFolder() : str(""); }

// The default serves twice: as the fallback given to the profile's lookup, and as the whole answer
// while there is no gSettings.
str DinerChoice(int option) {
    return gSettings ? gSettings->GetMyDinerChoice(option, TMyDiner::kMyDinerDefaults[option])
                     : str(TMyDiner::kMyDinerDefaults[option]);
}

str ValidDinerChoice(int option) {
    return TMyDiner::ValidateMyDinerChoice(option, DinerChoice(option));
}

str OwnDinerLayoutFolder() { return TMyDiner::GetPlayedLayoutFolder(); }

float FloatAttribute(TXmlNode* node, char const* name) {
    return node ? node->GetAttribute(name).to_float() : 0.0f;
}

}  // namespace

str itemToStr(TRestaurantSettings::ELocationSettings item) {
    int index = static_cast<int>(item);
    // kNumLocationSettings is itself a value of the enum but has no name, hence the ">=". Callers
    // take the empty result to mean that there is nothing to look for.
    if (index < 0 || index >= TRestaurantSettings::kNumLocationSettings) {
        return "";
    }
    return kItemNames[index];
}

TRestaurantSettings* TRestaurantSettings::GetInstance() {
    if (!sInstance) {
        sInstance = new TRestaurantSettings();
    }
    return sInstance;
}

void TRestaurantSettings::Release() {
    delete sInstance;
    // With the pointer null, a later GetInstance builds new, empty settings, and
    // CurrentCustomerOutfit gives the default outfit.
    sInstance = nullptr;
}

TRestaurantSettings::TRestaurantSettings() : mPathMap(nullptr), mPathRows(0), mPathColumns(0) {}

TRestaurantSettings::~TRestaurantSettings() { delete[] mPathMap; }

void TRestaurantSettings::InitializeRestaurantSettings() {
    str path;
    if (IsOwnDiner()) {
        // The layout folder comes without a trailing "/", the restaurant folder with one; the two
        // branches join the file name accordingly.
        path = OwnDinerLayoutFolder() + "/setup.xml";
    } else {
        path = RestaurantFolder() + "setup.xml";
    }
    GetInstance()->LoadSettings(path);
}

void TRestaurantSettings::Register() {
    TPlatform* platform = TPlatform::GetInstance();
    TWindowManager* windows = platform ? platform->GetWindowManager() : nullptr;
    TWindowScript* script = windows ? windows->GetScript() : nullptr;
    if (!script) {
        return;
    }
    lua_State* L = script->GetState();
    // Two slots are enough for both functions: each needs a name and a closure, and lua_settable
    // pops the pair before the next is pushed.
    lua_checkstack(L, 2);
    lua_pushstring(L, "InitializeRestaurantSettings");
    // This closure is tied to the instance living now, which is created here if need be. Settings
    // built after a Release need another Register before the script can reach them.
    lua_pushdirectclosure(L, GetInstance(), &TRestaurantSettings::Initialize);
    lua_settable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "GetCustomerOutfit");
    // A static function needs no instance, so this one keeps answering after Release.
    lua_pushdirectclosure(L, &TRestaurantSettings::CurrentCustomerOutfit);
    lua_settable(L, LUA_GLOBALSINDEX);
}

str TRestaurantSettings::CurrentCustomerOutfit() {
    return sInstance ? sInstance->GetCustomerOutfit() : str(kDefaultCustomerOutfit);
}

void TRestaurantSettings::LoadSettings(str path) {
    // The same path is not parsed twice, which makes repeated calls from the script cheap. With
    // cheats enabled the file is read every time, so a changed file takes effect without a change
    // of restaurant.
    if (!TSettings::CheatsEnabled() && path == mLoadedFile) {
        return;
    }
    // Noted before the file is looked for: a missing file counts as loaded too, and is not tried
    // again on the next call with that path.
    mLoadedFile = path;
    // Emptied first, so that a missing file leaves defaults and not the previous restaurant's
    // values.
    mDocument.Clear();
    if (TFile::Exists(path)) {
        mDocument.ParseFile(path.c_str());
    }
    if (!Top()) {
        WriteDbg("Restaurant settings %s are missing, unreadable or have no element "
                 "\"restaurant\": every value is its default",
                 path.c_str());
    }
    delete[] mPathMap;
    // LoadPathMap can return before it allocates anything; a pointer left standing would then
    // refer to the deleted array.
    mPathMap = nullptr;
    LoadPathMap();
}

void TRestaurantSettings::LoadPathMap() {
    str name = IsOwnDiner() ? OwnDinerLayoutFolder() + "/path.png?slow"
                            : RestaurantFolder() + "path.png?slow";
    boost::shared_ptr<TTexture> texture = TTexture::Get(name, 0);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!texture || !texture->Lock(&pixels, &pitch) || !pixels) {
        WriteDbg("Walking map %s is missing or cannot be read: no square is blocked by it",
                 name.c_str());
        return;
    }
    int rows = static_cast<int>(texture->GetHeight());
    int columns = static_cast<int>(texture->GetWidth());
    mPathRows = rows;
    mPathColumns = columns;
    // The map is packed, one byte a square and row after row: with 40 columns, row 2, column 5 is
    // byte 2 * 40 + 5 = 85.
    mPathMap = new uint8_t[static_cast<size_t>(rows) * static_cast<size_t>(columns)];
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < columns; ++k) {
            // Only the red channel is kept. The pitch steps through the pixel array in whole
            // pixels, not bytes, and may be larger than the width, so the source and the map need
            // separate row lengths.
            mPathMap[static_cast<size_t>(r) * columns + k] =
                pixels[static_cast<size_t>(r) * pitch + k].Red();
        }
    }
    texture->Unlock();
}

TXmlNode* TRestaurantSettings::Top() const { return mDocument.GetChild("restaurant"); }

TXmlNode* TRestaurantSettings::Element(char const* name) const {
    TXmlNode* top = Top();
    return top ? top->GetChild(name) : nullptr;
}

// Number 0 tries the plain name first and then the numbered one, "podium" before "podium0". Other
// numbers look only for the numbered element, such as "podium2".
TXmlNode* TRestaurantSettings::ItemElement(ELocationSettings item, int n) const {
    str name = itemToStr(item);
    TXmlNode* top = Top();
    if (!top || name.length() == 0) {
        return nullptr;
    }
    TXmlNode* element = n == 0 ? top->GetChild(name.c_str()) : nullptr;
    if (!element) {
        element = top->GetChild(str::getFormatted("%s%d", name.c_str(), n).c_str());
    }
    return element;
}

str TRestaurantSettings::Attribute(char const* element, char const* attribute) const {
    TXmlNode* node = Element(element);
    return node ? node->GetAttribute(attribute) : str("");
}

// Positions.

TVec2 TRestaurantSettings::GetLocation(ELocationSettings item, int n) {
    TXmlNode* element = ItemElement(item, n);
    return TVec2(FloatAttribute(element, "x"), FloatAttribute(element, "y"));
}

TVec2 TRestaurantSettings::GetOffscreenLocation(ELocationSettings item, int n) {
    TXmlNode* element = ItemElement(item, n);
    return TVec2(FloatAttribute(element, "offscreenx"), FloatAttribute(element, "offscreeny"));
}

TVec2 TRestaurantSettings::GetStandLocation(ELocationSettings item, int n) {
    TVec2 base = GetLocation(item, 0);
    TXmlNode* top = Top();
    str name = itemToStr(item);
    if (!top || name.length() == 0) {
        return base;
    }
    // Here the plain element wins whatever n is; the numbered one is asked for only without it. A
    // podium at (100, 200) with "standx" 10 and "standy" -5 gives the stand spot (110, 195).
    TXmlNode* offset = top->GetChild(name.c_str());
    if (!offset) {
        offset = top->GetChild(str::getFormatted("%s%d", name.c_str(), n).c_str());
    }
    return base + TVec2(FloatAttribute(offset, "standx"), FloatAttribute(offset, "standy"));
}

// Both lists grow in step, so the entry at a given place in one belongs to the same place in the
// other. Neither is cleared first, and without a document both stay as they were.
void TRestaurantSettings::GetFoodStationLocations(std::list<TVec2>& positions,
                                                  std::list<TVec2>& standSpots) {
    TXmlNode* top = Top();
    if (!top) {
        return;
    }
    str name;
    TXmlNode* child;
    // The walk's position is kept in the node itself, so it has to be rewound, or the loop would
    // go on from where an earlier walk stopped.
    top->ResetChildren();
    while (top->GetNextChild(&name, &child)) {
        // Takes every element with exactly this name, unlike GetLocation, which finds a single
        // one; a numbered "foodstation1" is passed over.
        if (name != "foodstation") {
            continue;
        }
        TVec2 at(FloatAttribute(child, "x"), FloatAttribute(child, "y"));
        positions.push_back(at);
        standSpots.push_back(at +
                             TVec2(FloatAttribute(child, "standx"), FloatAttribute(child, "standy")));
    }
}

TVec2 TRestaurantSettings::GetQueueSpacing() {
    TXmlNode* queue = Element("queue");
    return TVec2(FloatAttribute(queue, "xspacing"), FloatAttribute(queue, "yspacing"));
}

void TRestaurantSettings::GetClosedSignEnding(float& endx, float& speed) {
    // Without the element neither output is written, so the caller must give both a value
    // beforehand.
    if (TXmlNode* sign = Element("closedsign")) {
        endx = FloatAttribute(sign, "endx");
        speed = FloatAttribute(sign, "speed");
    }
}

// Files and folders.

str TRestaurantSettings::GetArtFolder() {
    return IsOwnDiner() ? OwnDinerLayoutFolder() + "/" : RestaurantFolder();
}

str TRestaurantSettings::GetFilePath(ELocationSettings item) {
    str name = itemToStr(item);
    TXmlNode* element = name.length() != 0 ? Element(name.c_str()) : nullptr;
    str file = element ? element->GetAttribute("file") : str();
    if (file.length() == 0) {
        return "";
    }
    if (!IsOwnDiner()) {
        return RestaurantFolder() + file;
    }
    str layout = GetArtFolder() + file;
    // The setup file may name art without its extension, so the known ones are tried, and last the
    // name as it stands. The extension serves only for the test: if "bar.png" exists in the layout
    // folder, the result still ends in "bar".
    for (char const* extension : {".png", ".jpg", ".anm", ""}) {
        if (TFile::Exists(layout + extension)) {
            return layout;
        }
    }
    return file;
}

str TRestaurantSettings::GetStationAsset(ELocationSettings item) {
    // The own diner has a choice for just these three stations; the other items get an empty name.
    if (IsOwnDiner()) {
        switch (item) {
        case kDrinkStation:
            return ValidDinerChoice(kChoiceDrinkStation);
        case kSnackStation:
            return ValidDinerChoice(kChoiceSnackStation);
        case kDessertStation:
            return ValidDinerChoice(kChoiceDessertShelf);
        default:
            return "";
        }
    }
    char const* asset = nullptr;
    switch (item) {
    case kDessertStation:
        asset = "furniture/dessert_shelf";
        break;
    case kDrinkStation:
        asset = "furniture/drinkstation";
        break;
    case kSnackStation:
        asset = "furniture/snackstation";
        break;
    case kBench:
        // For the bench the answer is just the furniture folder, not a single piece of art as for
        // the other stations.
        asset = "furniture";
        break;
    case kFireplaceStation:
        asset = "anims/fire";
        break;
    case kFireplaceLogPile:
        asset = "furniture/logstation";
        break;
    case kPhoneStation:
        asset = "furniture/phone_station";
        break;
    default:
        return "";
    }
    return RestaurantFolder() + asset;
}

str TRestaurantSettings::GetMusicFolder() {
    if (IsOwnDiner()) {
        // The choice is itself the folder that holds the music, so no restaurant folder goes
        // before it.
        return DinerChoice(kChoiceMusic);
    }
    return RestaurantFolder() + "audio/music";
}

str TRestaurantSettings::GetSeatingFolder() {
    if (IsOwnDiner()) {
        return ValidDinerChoice(kChoiceSeating) + "/";
    }
    return RestaurantFolder();
}

str TRestaurantSettings::GetEntre() {
    if (IsOwnDiner()) {
        return ValidDinerChoice(kChoiceEntre);
    }
    return Attribute("food", "entre");
}

str TRestaurantSettings::GetCustomerOutfit() {
    TXmlNode* customer = Element("customer");
    if (!customer) {
        return kDefaultCustomerOutfit;
    }
    str outfit = customer->GetAttribute("outfit");
    // A path with "downloads/" in it is already complete. Other outfits are names below
    // "customers": "summer" becomes "customers/summer".
    if (outfit.find("downloads/") >= 0) {
        return outfit;
    }
    return "customers/" + outfit;
}

str TRestaurantSettings::GetChefFile() { return Attribute("chef", "file"); }

str TRestaurantSettings::GetFlaslightFile() { return Attribute("flashlight", "file"); }

void TRestaurantSettings::GetPathInfo(uint8_t** map, int& rows, int& columns) {
    // A caller who wants only the size may pass null. The array handed out lasts until
    // LoadSettings next reads a file or the settings are released, so it must not be kept beyond
    // that.
    if (map) {
        *map = mPathMap;
    }
    rows = mPathRows;
    columns = mPathColumns;
}

// Flags and numbers.

int TRestaurantSettings::GetQueueMaximum() {
    str limit = Attribute("queue", "max_limit");
    // The text is tested before it is converted, so that a limit of "0" stays 0 and only an absent
    // or empty one becomes 7.
    return limit.length() == 0 ? 7 : limit.to_int();
}

bool TRestaurantSettings::DoesQueueModifyPathfinding() {
    return Attribute("queue", "modifyPathfinding").to_int() != 0;
}

bool TRestaurantSettings::GetChefFlipped() { return Attribute("chef", "flip") == "true"; }

bool TRestaurantSettings::BackgroundCounter() {
    return Attribute("counter", "background") == "true";
}

float TRestaurantSettings::GetCareerTuning(ERestaurantTuning t) {
    // Only the Yoz speed has a tuning value. It falls back to 1 when the attribute is absent,
    // while an unknown tuning gives 0.
    if (t != kYozSpeed) {
        return 0.0f;
    }
    str speed = Attribute("careertuning", "yozspeed");
    return speed.length() == 0 ? 1.0f : speed.to_float();
}

str TRestaurantSettings::GetHelperType() {
    return IsOwnDiner() ? str("") : Attribute("helper", "kind");
}

int TRestaurantSettings::GetHelperMode() {
    if (IsOwnDiner()) {
        return 0;
    }
    str kind = Attribute("helper", "kind");
    // The "||" binds tighter than the "?", so either of the two kinds gives mode 1 and everything
    // else mode 0.
    return kind == "grandma" || kind == "yozbot" ? 1 : 0;
}

bool TRestaurantSettings::IsPhoneStationHelperEnabled(TPhoneStation::EPhoneCall call) {
    char const* const kCalls[] = {"busboy", "drinkserver", "hostess", "entertainer"};
    // The call's number picks the attribute: 0 reads "busboy" and 3 reads "entertainer". The order
    // of the names must therefore follow EPhoneCall, and numbers outside 0 to 3 count as not
    // enabled.
    int index = static_cast<int>(call);
    if (index < 0 || index > 3) {
        return false;
    }
    return Attribute("phonestation", kCalls[index]).to_int() != 0;
}
