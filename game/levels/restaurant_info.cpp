/*
 * Keeps the catalogue of playable restaurants and answers questions about it for C++ code and
 * window scripts. The first GetInstance walks the "restaurants" files, turns each accepted
 * "info.xml" into an entry, sorts the entries by id and binds three lookups as Lua globals. The
 * lookups by name, by layout and by neighbour all read that one sorted list, so the id order
 * decides which restaurant comes first. The catalogue owns its entries: pointers it hands out end
 * with Release or a new ParseRestaurants.
 */
#include "levels/restaurant_info.h"

#include <algorithm>
#include <cstring>

#include "base/debug.h"
#include "files/file.h"
#include "files/string_table.h"
#include "files/xml_node.h"
#include "frontend/validate.h"
#include "levels/downloads.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

// ReadRestaurant searches this one string for a folder's name. The line breaks keep a match from
// running across two neighbouring names.
char const* const gRestaurantsAllowed = "prehistoric\nancientegpyt\nmedieval\npirateship\nfuture";
char const* const TRestaurantInfo::kDefaultCareerScoreTable = "zarnoby-pellmoor_career";
TRestaurantInfo* TRestaurantInfo::sInstance = nullptr;

namespace {

// Marks a value in "info.xml" that has not been filled in yet.
char const* const kPlaceholder = "PLACEHOLDER";
unsigned const kInfoFileLength = 9;  // "/info.xml"

// The data checks of cheat mode go to the validation log; normal play reads on without a word.
void Validate(str const& path, char const* message) {
    QZ_VALIDATE(false, "<font size=\"14\"><i>%s</i></font>:\n%s", path.c_str(), message);
}

// The reason is logged only in cheat mode; otherwise the restaurant is left out silently.
void Refused(str const& path, char const* reason) {
    if (TSettings::CheatsEnabled()) {
        WriteDbg("Restaurant %s left out of the catalogue: %s", path.c_str(), reason);
    }
}

// A missing element reads as an empty string, so callers need no null test.
str ChildText(TXmlNode* parent, char const* name) {
    TXmlNode* child = parent->GetChild(name);
    return child ? child->GetContent() : str();
}

// "downloads/_default/restaurants/medieval" gives "medieval", and a name without "/" comes back
// whole. The folder must not end in "/", or the result would be empty.
str LastComponent(str const& folder) {
    int slash = folder.find('/', str::kBackwards);
    return slash < 0 ? folder : folder.substr(static_cast<unsigned>(slash) + 1);
}

// Expects the value on top of the stack. The name is moved beneath it because lua_settable wants
// the key below the value; it then pops both.
void SetGlobal(lua_State* L, char const* name) {
    lua_checkstack(L, 2);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

}  // namespace

TRestaurantInfo* TRestaurantInfo::GetInstance() {
    if (!sInstance) {
        // The pointer is set before parsing, so a GetInstance call made during the parse gets this
        // object instead of starting a second one.
        sInstance = new TRestaurantInfo();
        sInstance->ParseRestaurants();
        sInstance->RegisterScriptFunctions();
    }
    return sInstance;
}

// Lets a caller ask without causing the catalogue to be built.
bool TRestaurantInfo::HasInstance() { return sInstance != nullptr; }

// Entries obtained earlier are dead afterwards; the next GetInstance reads the files anew.
void TRestaurantInfo::Release() {
    delete sInstance;
    sInstance = nullptr;
}

TRestaurantInfo::TRestaurantInfo() {}

TRestaurantInfo::~TRestaurantInfo() { Reset(); }

void TRestaurantInfo::RegisterScriptFunctions() {
    TPlatform* platform = TPlatform::GetInstance();
    TWindowManager* windows = platform ? platform->GetWindowManager() : nullptr;
    TWindowScript* script = windows ? windows->GetScript() : nullptr;
    // Without a window script nothing is bound, and GetInstance does not try again, since it calls
    // this only when it creates the catalogue.
    if (!script) {
        return;
    }
    lua_State* L = script->GetState();
    lua_pushdirectclosure(L, this, &TRestaurantInfo::GetRestaurantFolder);
    SetGlobal(L, "GetRestaurantFolder");
    lua_pushdirectclosure(L, this, &TRestaurantInfo::GetRestaurantMovieMusic);
    SetGlobal(L, "GetRestaurantMovieMusic");
    lua_pushdirectclosure(L, this, &TRestaurantInfo::RestaurantExists);
    SetGlobal(L, "RestaurantExists");
}

void TRestaurantInfo::Reset() {
    for (TRestaurantSetup* entry : mRestaurants) {
        delete entry;
    }
    mRestaurants.clear();
}

void TRestaurantInfo::ParseRestaurants() {
    // Starting from an empty list keeps a second parse from doubling the entries.
    Reset();
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    str path;
    while (GetNextDownloadFile("restaurants", &path)) {
        if (path.find("info.xml") >= 0) {
            if (TRestaurantSetup* entry = ReadRestaurant(path)) {
                mRestaurants.push_back(entry);
            }
        } else if (path.find("strings.xml") >= 0) {
            // Merged even for a restaurant that is refused.
            if (strings) {
                strings->MergeStringTable(path);
            }
        }
    }
    // Stable, so that equal ids keep the order of the walk on every start.
    std::stable_sort(mRestaurants.begin(), mRestaurants.end(),
                     [](TRestaurantSetup const* a, TRestaurantSetup const* b) {
                         return a->mId < b->mId;
                     });
    // Comes last because it looks up finished entries by name.
    LoadWriteFolders();
}

// Returns a new entry that the caller owns, or null when the restaurant is refused. The name is
// tested before the file is opened; id, pack and "file" element are judged after reading.
TRestaurantSetup* TRestaurantInfo::ReadRestaurant(str const& path) {
    // Cuts "/info.xml" off the end: "downloads/_default/restaurants/medieval/info.xml" leaves the
    // folder up to "medieval", whose last part becomes the name.
    str folder = path.substr(0, static_cast<int>(path.length() - kInfoFileLength));
    str name = LastComponent(folder);

    if (TPlatform::IsEnabled(TPlatform::kFirstPeek) && name != "prehistoric" &&
        name != TSettings::kMyDinerName) {
        Refused(path, "a preview build has only the first restaurant");
        return nullptr;
    }
    // A substring search, so that a part of an allowed name passes too.
    if (!name.c_str() || !strstr(gRestaurantsAllowed, name.c_str())) {
        Refused(path, "its folder's name is not an allowed restaurant name");
        return nullptr;
    }

    TRestaurantSetup* entry = new TRestaurantSetup();
    entry->mFolder = folder;
    entry->mName = name;
    // Stands unless a "map" element below names a page.
    entry->mPage = "hidden";
    entry->mWriteFolder = folder + "/";
    // Folders of the built-in pack are written in place; for others "downloads/" becomes
    // "downloadpacks/".
    if (folder.find("/_default/") < 0) {
        entry->mWriteFolder.replace("downloads/", "downloadpacks/");
    }

    TXmlNode document;
    TXmlNode* top = nullptr;
    if (TFile::Exists(path)) {
        document.ParseFile(path.c_str());
        top = document.GetChild("restaurant");
    }
    // A missing file, a failed parse and a wrong top element all end here with a null element.
    if (!top) {
        WriteDbg("Restaurant %s left out: the file is missing, unreadable or has no element "
                 "\"restaurant\"",
                 path.c_str());
        delete entry;
        return nullptr;
    }

    bool fileMatches = ChildText(top, "file") == name;

    if (TXmlNode* id = top->GetChild("id")) {
        if (id->GetContent() == kPlaceholder) {
            Validate(path,
                     "  Replace value of <b>id</b> with the index of the restaurant.  This is "
                     "found by looking at the release order of restaurants.");
            // An unfilled id counts as 0, which passes the limit below and sorts ahead of the
            // positive ids.
            entry->mId = 0;
        } else {
            entry->mId = id->GetContent().to_int();
        }
    }
    if (TXmlNode* lock = top->GetChild("lock")) {
        // Only the value 1 locks; a missing or different attribute leaves the restaurant open.
        entry->mLocked = lock->GetAttribute("default").to_int() == 1;
        entry->mLockRestaurant = lock->GetAttribute("restaurant");
    }
    if (TXmlNode* score = top->GetChild("score")) {
        entry->mScoreTable = score->GetAttribute("table");
    }
    if (TXmlNode* layout = top->GetChild("layout")) {
        str type = layout->GetAttribute("type");
        // Tells a real layout 0 from an entry without a layout, which
        // GetRestaurantFolderWithLayout has to skip.
        entry->mHasLayout = true;
        if (type == kPlaceholder) {
            Validate(path, " Replace value of <b>layout</b> with the index of the counter layout.");
            entry->mLayout = 0;
        } else {
            entry->mLayout = type.to_int();
        }
    }
    if (TXmlNode* map = top->GetChild("map")) {
        entry->mPage = map->GetAttribute("page");
        if (entry->mPage == kPlaceholder) {
            Validate(path,
                     " Replace value of <b>page</b> attribute with the string id of the meta map "
                     "page where this restaurant will be located at.");
        }
    }
    if (TXmlNode* icon = top->GetChild("mpiconpath")) {
        entry->mMPIconPath = icon->GetContent();
    }
    if (TXmlNode* music = top->GetChild("moviemusic")) {
        entry->mIntroMusic = music->GetAttribute("intro");
        entry->mOutroMusic = music->GetAttribute("outro");
    }

    // The first failing test gives the logged reason. An id of 5 still passes and 6 does not;
    // 100000 is taken to mean that no id was given.
    if (entry->mId > 5) {
        Refused(path, entry->mId == 100000 ? "it has no id" : "its id is above 5");
    } else if (path.find("_default") < 0) {
        Refused(path, "it is not in the built-in pack");
    } else if (!fileMatches) {
        Refused(path, "its element \"file\" does not name its folder");
    } else {
        return entry;
    }
    // A refused entry was never handed out, so it is freed here.
    delete entry;
    return nullptr;
}

// In cheat mode, points entries at their folder under "downloadpacks", replacing the write folder
// that ReadRestaurant derived. If several packs hold the same restaurant, the last one found wins.
void TRestaurantInfo::LoadWriteFolders() {
    if (!TSettings::CheatsEnabled()) {
        return;
    }
    str name;
    while (TFile::GetNextFile("downloadpacks", &name, true)) {
        if (name.find("/restaurants/") < 0 || name.find("/info.xml") < 0) {
            continue;
        }
        str folder = name.substr(0, static_cast<int>(name.length() - kInfoFileLength));
        // Restaurants that are not in the catalogue are passed over.
        if (TRestaurantSetup* entry = GetRestaurant(LastComponent(folder))) {
            entry->mWriteFolder = folder + "/";
        }
    }
}

// Hands out the entry at the iterator and steps on; false at the end or for a null iterator. A
// null out just skips an entry. Iterators do not survive ParseRestaurants, which clears the list.
bool TRestaurantInfo::GetNextRestaurant(iterator* it, TRestaurantSetup** out) {
    if (!it || *it == mRestaurants.end()) {
        return false;
    }
    if (out) {
        *out = **it;
    }
    ++*it;
    return true;
}

// Null for an unknown name; the entry still belongs to the catalogue and must not be deleted.
TRestaurantSetup* TRestaurantInfo::GetRestaurant(str name) {
    int index = IndexOf(name);
    return index < 0 ? nullptr : mRestaurants[static_cast<size_t>(index)];
}

// Searches in id order, so of two entries with the same name the one with the lower id is found.
int TRestaurantInfo::IndexOf(str const& name) const {
    for (size_t i = 0; i < mRestaurants.size(); ++i) {
        if (mRestaurants[i]->mName == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool TRestaurantInfo::RestaurantExists(str name) { return GetRestaurant(name) != nullptr; }

// The folder comes without a closing "/", unlike mWriteFolder; an unknown name gives an empty
// string.
str TRestaurantInfo::GetRestaurantFolder(str name) {
    TRestaurantSetup* entry = GetRestaurant(name);
    return entry ? entry->mFolder : str("");
}

// Only "intro" and "outro" are known; another word or an unknown restaurant gives an empty string.
str TRestaurantInfo::GetRestaurantMovieMusic(str name, str which) {
    TRestaurantSetup* entry = GetRestaurant(name);
    if (!entry) {
        return "";
    }
    if (which == "intro") {
        return entry->mIntroMusic;
    }
    if (which == "outro") {
        return entry->mOutroMusic;
    }
    return "";
}

// If several restaurants share a layout, the one with the lowest id is returned; an empty string
// means that none has it.
str TRestaurantInfo::GetRestaurantFolderWithLayout(int layout) {
    for (TRestaurantSetup* entry : mRestaurants) {
        if (entry->mHasLayout && entry->mLayout == layout) {
            return entry->mFolder;
        }
    }
    return "";
}

// The tutorial restaurant is simply the first after sorting, the one with the lowest id.
str TRestaurantInfo::GetTutorialRestaurantName() {
    return mRestaurants.empty() ? str("") : mRestaurants.front()->mName;
}

// With a, b and c in the catalogue, the one after c is a when wrapping and an empty string
// otherwise. Wrapping with a single restaurant returns that same name.
str TRestaurantInfo::GetNextRestaurantName(str name, bool wrap) {
    int index = IndexOf(name);
    if (index < 0) {
        return "";
    }
    size_t next = static_cast<size_t>(index) + 1;
    if (next < mRestaurants.size()) {
        return mRestaurants[next]->mName;
    }
    // The name was found, so the list is not empty and front() is valid.
    return wrap ? mRestaurants.front()->mName : str("");
}

str TRestaurantInfo::GetPreviousRestaurantName(str name, bool wrap) {
    int index = IndexOf(name);
    if (index < 0) {
        return "";
    }
    // Tested before subtracting, because the unsigned index 0 less 1 would become a huge number.
    if (index > 0) {
        return mRestaurants[static_cast<size_t>(index) - 1]->mName;
    }
    return wrap ? mRestaurants.back()->mName : str("");
}
